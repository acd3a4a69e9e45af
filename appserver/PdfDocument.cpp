/*
 * Renders a titled A4 report into an in-memory PDF: a title line with today's date, a label/value
 * header block, an optional table and bold footer lines. Table columns share the page width in
 * proportion to the given widths. Drawing moves a running y down the page and starts a new page
 * when the next line would pass the viewport's height. setTable only stores its lists, and toPdf
 * reads them along with the title, header, rows and footer the class holds.
 */
#include "PdfDocument.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vorpa {

void PdfDocument::setTable(const QStringList &columns, const QList<int> &widths, const QList<bool> &rightAligned)
{
    m_columns = columns;
    m_widths = widths;
    m_right = rightAligned;
}

QByteArray PdfDocument::toPdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 96 dots per inch one unit is about 0.26 mm, so a line height of 18 is about 4.8 mm.
        writer.setResolution(96);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Vorpa Otomotiv B2B"));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);

        QPainter p(&writer);
        const QRect page = p.viewport();
        const int width = page.width();
        QFont titleFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
        QFont bodyFont(QStringLiteral("DejaVu Sans"), 8);
        QFont boldFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold);
        const int lineHeight = 18;
        int y = 0;

        // Used before header, table and footer lines. The title is always drawn at the top of the
        // first page.
        auto newPageIfNeeded = [&](int needed) {
            if (y + needed > page.height()) {
                writer.newPage();
                y = 0;
            }
        };

        p.setFont(titleFont);
        p.drawText(QRect(0, y, width, 30), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setFont(bodyFont);
        // Uses the same rectangle as the title but aligned right, so both share the first line.
        p.drawText(QRect(0, y, width, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Vorpa Otomotiv — ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        y += 40;

        for (const auto &[label, value] : m_header) {
            newPageIfNeeded(lineHeight);
            p.setFont(boldFont);
            p.drawText(QRect(0, y, width / 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
            p.setFont(bodyFont);
            p.drawText(QRect(width / 4, y, width * 3 / 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, value);
            y += lineHeight;
        }
        y += 10;

        if (!m_columns.isEmpty()) {
            int total = 0;
            for (const int w : m_widths)
                total += w;
            QList<int> xs;
            int x = 0;
            // Each column starts where the previous one ended, scaled as width*w/total with
            // integer division. Widths 1, 2, 1 on a 700-wide page give starts 0, 175 and 525, and
            // the appended end of 700 lets the last column absorb rounding.
            for (const int w : m_widths) {
                xs << x;
                // When all widths add up to 0, every column starts at 0.
                x += total > 0 ? width * w / total : 0;
            }
            xs << width;
            auto drawRow = [&](const QStringList &cells, bool header) {
                newPageIfNeeded(lineHeight);
                p.setFont(header ? boldFont : bodyFont);
                if (header)
                    p.fillRect(QRect(0, y, width, lineHeight), QColor(225, 228, 235));
                // A row draws only as many cells as both it and the column list hold. Each cell is
                // inset by 3 units on both sides and elided with '…' when its text does not fit.
                for (int c = 0; c < m_columns.size() && c < cells.size(); ++c) {
                    const QRect cell(xs[c] + 3, y, xs[c + 1] - xs[c] - 6, lineHeight);
                    const bool right = c < m_right.size() && m_right[c]; // headers sit over their numbers
                    p.drawText(cell, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                               p.fontMetrics().elidedText(cells[c], Qt::ElideRight, cell.width()));
                }
                y += lineHeight;
            };
            drawRow(m_columns, true);
            for (const QStringList &row : m_rows)
                drawRow(row, false);
            // An empty table still shows its header row, followed by a no-records line.
            if (m_rows.isEmpty()) {
                p.setFont(bodyFont);
                p.drawText(QRect(0, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("Kayıt bulunamadı."));
                y += lineHeight;
            }
            y += 10;
        }

        p.setFont(boldFont);
        for (const QString &line : m_footer) {
            newPageIfNeeded(lineHeight);
            p.drawText(QRect(0, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
        // Ends the painting explicitly, before the writer goes out of scope at the end of the
        // block.
        p.end();
    }
    return bytes;
}

} // namespace vorpa
