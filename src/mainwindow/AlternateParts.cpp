/*
 * Gathers the items that share an OEM number with a set of codes out of several stock search
 * results into one dataset. oemNumbers reads a row's five OEM columns through
 * QuickOrderMatch::searchText. merge keeps each row whose own numbers meet a wanted code, takes
 * each STOK_STOKNO from the first result that holds it, ranks it with availabilityRank, sorts by
 * rank and copies the rows into a dataset laid out like the first result that has a STOK_STOKNO
 * column.
 */
#include "AlternateParts.h"

#include "QuickOrderMatch.h"

#include <QSet>

#include <algorithm>

namespace vorpa::AlternateParts {

namespace {

// The order here is the order of the codes that oemNumbers returns.
const char *const OemFields[] = {"OEMNO", "OEM1", "OEM2", "OEM3", "OEM4"};

} // namespace

QStringList oemNumbers(const DataSet &rows, int row)
{
    QStringList codes;
    if (row < 0 || row >= rows.recordCount())
        return codes;
    for (const char *name : OemFields) {
        const int column = rows.fieldIndex(QString::fromLatin1(name));
        // A result without one of these columns still gives its other numbers.
        if (column < 0)
            continue;
        const QString code = QuickOrderMatch::searchText(rows.stringValue(row, column));
        // Blank and repeated numbers are dropped, so an OEMNO "A1" that comes again in OEM2 gives
        // one entry.
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

int availabilityRank(int durum)
{
    // A lower rank sorts first; a status such as 3 falls in the middle rank.
    switch (durum) {
    case 1: return 0; // "Var"
    case 0: return 2; // "Yok"
    default: return 1; // on its way, to ask, special order, being supplied
    }
}

DataSet merge(const QList<DataSet> &results, const QStringList &codes, int stokno)
{
    struct Pick {
        int result;
        int row;
        int rank;
    };
    const QSet<QString> wanted(codes.begin(), codes.end());
    QList<Pick> picks;
    // Stock numbers are tracked across all results, so an item found by two searches keeps the row
    // of the first result that matched.
    QSet<int> seen;
    const DataSet *fieldsFrom = nullptr;
    for (int r = 0; r < results.size(); ++r) {
        const DataSet &rows = results.at(r);
        const int stockNo = rows.fieldIndex(QStringLiteral("STOK_STOKNO"));
        const int durum = rows.fieldIndex(QStringLiteral("DURUM"));
        // A result without STOK_STOKNO gives no rows and no layout.
        if (stockNo < 0)
            continue;
        if (!fieldsFrom)
            fieldsFrom = &rows;
        for (int row = 0; row < rows.recordCount(); ++row) {
            const int item = rows.value(row, stockNo).toInt();
            if (seen.contains(item))
                continue;
            const QStringList own = oemNumbers(rows, row);
            // A row the search returned is still dropped unless one of its own numbers is a wanted
            // code; it is not marked seen, so the same item may still match in a later result.
            if (std::none_of(own.begin(), own.end(), [&](const QString &code) { return wanted.contains(code); }))
                continue;
            seen.insert(item);
            // The original item gets -1 to come before items in stock (0); without a DURUM column
            // a row counts as status 0 and so ranks 2, last.
            const int rank = item == stokno ? -1 : availabilityRank(durum < 0 ? 0 : rows.value(row, durum).toInt());
            picks << Pick{r, row, rank};
        }
    }
    // No result had a STOK_STOKNO column, so an empty dataset is returned.
    if (!fieldsFrom)
        return {};
    // Being stable, the sort keeps the search order among rows of equal rank.
    std::stable_sort(picks.begin(), picks.end(), [](const Pick &a, const Pick &b) { return a.rank < b.rank; });
    const QList<FieldDef> fields = fieldsFrom->fields();
    DataSet out(fields);
    out.reserve(int(picks.size()));
    for (const Pick &pick : std::as_const(picks)) {
        const DataSet &rows = results.at(pick.result);
        QVariantList values;
        values.reserve(int(fields.size()));
        for (const FieldDef &field : fields) {
            // Fields are matched by name because results may order their columns differently; a
            // field a result lacks stays null.
            const int column = rows.fieldIndex(field.name);
            values << (column < 0 ? QVariant() : rows.value(pick.row, column));
        }
        out.appendRow(values);
    }
    // Display formats are copied by index, which matches because out was built from the same field
    // list.
    for (int column = 0; column < out.fieldCount(); ++column)
        out.setDisplayFormat(column, fieldsFrom->displayFormat(column));
    return out;
}

} // namespace vorpa::AlternateParts
