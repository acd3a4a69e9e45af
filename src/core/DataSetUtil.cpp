/*
 * Small helpers over a vorpa::DataSet: an amount display format for Double columns, checks for
 * rows and for a selected row, and reads by field name that fall back to 0 or an empty string when
 * the field is missing.
 */
#include "DataSetUtil.h"

#include "NumberFormat.h"

void SetFloatDisplayFormat(vorpa::DataSet &dataSet)
{
    for (int c = 0; c < dataSet.fieldCount(); ++c)
        if (dataSet.field(c).type == vorpa::FieldType::Double)
            dataSet.setDisplayFormat(c, vorpa::AmountFormat);
}

bool HasRows(const vorpa::DataSet &dataSet) { return dataSet.isActive() && dataSet.recordCount() > 0; }

bool HasSelectedRows(vorpa::DataSet &dataSet)
{
    if (!HasRows(dataSet))
        return false;
    const int sec = dataSet.fieldIndexOrThrow(QStringLiteral("SEC"));
    // This walk moves the dataset's cursor, so a caller that needs the current row must position
    // it again afterwards.
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        if (!dataSet.isNull(dataSet.recNo(), sec) && dataSet.intValue(dataSet.recNo(), sec) == 1)
            return true;
    return false;
}

double NumberByName(const vorpa::DataSet &rows, int row, const char *field)
{
    const int column = rows.fieldIndex(QString::fromLatin1(field));
    // A missing field is not an error here; the caller cannot tell it apart from a stored 0.
    return column < 0 ? 0.0 : rows.doubleValue(row, column);
}

QString TextByName(const vorpa::DataSet &rows, int row, const char *field)
{
    const int column = rows.fieldIndex(QString::fromLatin1(field));
    return column < 0 ? QString() : rows.stringValue(row, column);
}
