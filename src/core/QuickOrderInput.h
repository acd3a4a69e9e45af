#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorpa {

/// One item read from a reorder list: a part code and a quantity, or the reason the line could
/// not be read. Lines that cannot be read are kept so that the user sees them.
struct QuickOrderLine {
    int sourceLine = 0;   // 1-based line (or sheet row) the item came from
    QString code;
    double quantity = 0;
    QString error;        // empty when the line was read
    QString sourceText;   // what the line said, shown for a line that could not be read

    bool ok() const { return error.isEmpty(); }
    bool operator==(const QuickOrderLine &) const = default;
};

/// Reads reorder lists pasted from anywhere, saved as CSV or as an Excel workbook into code and
/// quantity pairs. A missing quantity means one piece; blank lines and a header row are skipped.
namespace QuickOrderInput {

/// A quantity as dealers write it: "2", "2,5", "2.5", "1.000" (a Turkish thousands group),
/// "1.250,5". Nothing else, and nothing that is not above zero.
std::optional<double> parseQuantity(const QString &text);

/// Pasted text, one item a line; code and quantity separated by a tab, a semicolon, blanks or a
/// comma (tried in that order, so "0 986 452 041 2" keeps the blanks of the code).
QList<QuickOrderLine> parseText(const QString &text);

/// A CSV file in UTF-8 (with or without a byte order mark) or Windows-1254; the separator is
/// detected; a header row naming the code and quantity columns places them.
QList<QuickOrderLine> parseCsv(const QByteArray &bytes);

/// Rows of cells, as a spreadsheet's first sheet gives them (empty cells as empty strings).
QList<QuickOrderLine> parseRows(const QList<QStringList> &rows);

/// Decodes Windows-1254 (the Turkish Windows code page).
QString decodeWindows1254(const QByteArray &bytes);

/// Sums the quantities of lines with the same code (compared in upper case, blanks trimmed),
/// keeping the first line's position; lines that could not be read are kept as they are.
QList<QuickOrderLine> mergeDuplicates(const QList<QuickOrderLine> &lines);

} // namespace QuickOrderInput

} // namespace vorpa
