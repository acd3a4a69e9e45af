/*
 * Turns a stock row's four prices into the multi-line "Fiyat Bilgisi" text, paints it into a grid
 * cell and measures the width that column needs. fromRow reads the prices from a row,
 * PriceInfoText formats them, and both DrawPriceInfoCell and PriceInfoWidth build on that same
 * text, so any change to the lines changes painting and sizing alike.
 */
#include "PriceInfoCell.h"

#include "DataSet.h"
#include "GridColumn.h"
#include "NumberFormat.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vorpa {

PriceInfo PriceInfo::fromRow(const RowValues &row)
{
    PriceInfo p;
    p.listeFiyat = row.doubleValue(QStringLiteral("LISTEFIYAT1"));
    p.kampFiyat = row.doubleValue(QStringLiteral("KAMPFIYAT"));
    p.netFiyat = row.doubleValue(QStringLiteral("NETFIYAT"));
    p.kdvDahil = row.doubleValue(QStringLiteral("KDVDAHIL"));
    return p;
}

QString PriceInfoText(const PriceInfo &prices, const QLocale &locale)
{
    // Each line ends in "\r\n", so the text always has a trailing line break.
    const auto line = [&locale](const QString &caption, double value) {
        return caption + formatFloat(value, AmountFormat, locale) + QStringLiteral("\r\n");
    };
    QString text = line(QStringLiteral("Liste Fiyatı: "), prices.listeFiyat);
    // Prices of 100, 0, 80 and 96 give three lines with no campaign line; a campaign price of 90
    // would add one after the list price.
    if (prices.kampFiyat > 0)
        text += line(QStringLiteral("Kampanyalı Fiyat: "), prices.kampFiyat);
    text += line(QStringLiteral("NetFiyat: "), prices.netFiyat);
    text += line(QStringLiteral("KDV li Fiyat: "), prices.kdvDahil);
    return text;
}

void DrawPriceInfoCell(QPainter *painter, const QRect &cell, const RowValues &row, const CellStyle &style)
{
    QColor background = style.evenBackground;
    // Selection wins over the row colour; rows 0, 2, 4 and so on take the even background.
    if (style.selected)
        background = style.selectedBackground;
    else if (row.row() % 2 != 0)
        background = style.oddBackground;
    // Saving and restoring leaves the painter's font and pen as they were for the next cell.
    painter->save();
    painter->fillRect(cell, background);
    painter->setFont(style.font);
    painter->setPen(style.selected ? style.selectedTextColor : style.textColor);
    // The painter breaks lines at '\n' only; the carriage returns would otherwise show as boxes.
    QString text = PriceInfoText(PriceInfo::fromRow(row));
    text.remove(u'\r');
    // The trailing break is dropped so vertical centring does not count an empty last line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // The 10-pixel inset on each side matches the 20 added in PriceInfoWidth.
    painter->drawText(cell.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}

int PriceInfoWidth(const DataSet &stock, const QFont &font, const QLocale &locale)
{
    if (stock.recordCount() == 0)
        return 0;
    // Each line is its caption and one amount: the largest amount makes the widest line.
    PriceInfo widest;
    // widest starts at zero, so the campaign line is measured only if some row has a campaign
    // price above 0.
    for (int row = 0; row < stock.recordCount(); ++row) {
        const PriceInfo p = PriceInfo::fromRow(RowValues(&stock, row));
        widest.listeFiyat = std::max(widest.listeFiyat, p.listeFiyat);
        widest.kampFiyat = std::max(widest.kampFiyat, p.kampFiyat);
        widest.netFiyat = std::max(widest.netFiyat, p.netFiyat);
        widest.kdvDahil = std::max(widest.kdvDahil, p.kdvDahil);
    }
    const QFontMetrics fm(font);
    int width = 0;
    // SkipEmptyParts drops the empty piece after the final "\r\n".
    for (const QString &line : PriceInfoText(widest, locale).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        width = std::max(width, fm.horizontalAdvance(line));
    // The 20 is the 10-pixel inset on each side that DrawPriceInfoCell leaves.
    return width + 20;
}

} // namespace vorpa
