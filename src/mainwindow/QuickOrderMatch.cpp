/*
 * Normalises a code the way the stock search field sends it, and uses that form to find the rows
 * of a stock search result that carry the code exactly in one of several code columns. rowsOf then
 * copies the chosen rows, with the source's fields and display formats, into a new dataset.
 */
#include "QuickOrderMatch.h"

#include "SearchFieldInput.h"

namespace vorpa::QuickOrderMatch {

QString searchText(const QString &code)
{
    return SearchFieldInput::upperCase(SearchFieldInput::substitute(code.trimmed()));
}

QList<int> exactMatches(const DataSet &result, const QString &code)
{
    // A key the result lacks is skipped, so a result with only some of these columns still matches
    // on the ones it has.
    static const char *const keys[] = {"BARKOD", "FINISHKOD", "OEMNO", "OEM1", "OEM2", "OEM3", "OEM4"};
    const QString wanted = searchText(code);
    QList<int> columns;
    for (const char *key : keys) {
        const int column = result.fieldIndex(QString::fromLatin1(key));
        if (column >= 0)
            columns << column;
    }
    QList<int> rows;
    // A blank code matches nothing, rather than every row that has an empty code column.
    if (wanted.isEmpty())
        return rows;
    for (int row = 0; row < result.recordCount(); ++row) {
        for (const int column : columns) {
            if (searchText(result.stringValue(row, column)) == wanted) {
                rows << row;
                // A row is listed once, even when several of its columns carry the code.
                break;
            }
        }
    }
    return rows;
}

DataSet rowsOf(const DataSet &result, const QList<int> &rows)
{
    DataSet out(result.fields());
    out.reserve(int(rows.size()));
    for (const int row : rows) {
        QVariantList values;
        values.reserve(result.fieldCount());
        for (int column = 0; column < result.fieldCount(); ++column)
            values << result.value(row, column);
        out.appendRow(values);
    }
    for (int column = 0; column < result.fieldCount(); ++column)
        out.setDisplayFormat(column, result.displayFormat(column));
    return out;
}

} // namespace vorpa::QuickOrderMatch
