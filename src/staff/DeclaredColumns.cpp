/*
 * Checks a loaded DataSet against the columns a window declared and copies it into a new DataSet
 * with the declared types. adopt looks each declared column up by name and checks its type. It
 * then compares the result's column names with those of the first accepted result and copies every
 * non-null cell, converting each by its target type. Every mismatch throws DeclaredColumnsError
 * before m_firstOrder is touched, so only a result that passes every check fixes the order.
 */
#include "DeclaredColumns.h"

#include <limits>

namespace vorpa {

namespace {

QString typeText(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64: return QStringLiteral("tam sayı");
    case FieldType::Double: return QStringLiteral("ondalık sayı");
    case FieldType::String: return QStringLiteral("metin");
    case FieldType::DateTime: return QStringLiteral("tarih");
    case FieldType::Boolean: return QStringLiteral("mantıksal");
    case FieldType::Bytes: return QStringLiteral("ikili veri");
    }
    return QStringLiteral("bilinmeyen");
}

bool compatible(FieldType declared, FieldType given)
{
    switch (declared) {
    // A declared Double also accepts integer columns. A declared integer accepts either width, and
    // an Int64 arriving for an Int32 column is range-checked value by value in adopt.
    case FieldType::Double: return given == FieldType::Double || given == FieldType::Int32 || given == FieldType::Int64;
    case FieldType::Int32:
    case FieldType::Int64: return given == FieldType::Int32 || given == FieldType::Int64;
    default: return given == declared;
    }
}

QStringList namesOf(const DataSet &data)
{
    QStringList names;
    for (int c = 0; c < data.fieldCount(); ++c)
        names << data.field(c).name.toUpper();
    return names;
}

} // namespace

DataSet DeclaredColumns::emptyDataSet() const
{
    QList<FieldDef> fields;
    for (const Column &column : m_columns)
        fields.append({column.name, column.type});
    return DataSet(fields);
}

DataSet DeclaredColumns::adopt(const DataSet &result)
{
    QList<FieldDef> fields = result.fields();
    for (const Column &column : m_columns) {
        const int index = result.fieldIndex(column.name);
        if (index < 0)
            throw DeclaredColumnsError(
                QStringLiteral("Rapor sonucunda \"%1\" sütunu yok; liste gösterilemedi.").arg(column.name));
        const FieldType given = result.field(index).type;
        if (!compatible(column.type, given))
            throw DeclaredColumnsError(
                QStringLiteral("Rapor sonucundaki \"%1\" sütunu %2 olarak geldi, %3 bekleniyordu; liste gösterilemedi.")
                    .arg(column.name, typeText(given), typeText(column.type)));
        // Only declared columns are retyped; the others keep the type they came with.
        fields[index].type = column.type;
    }
    const QStringList order = namesOf(result);
    // On the first load m_firstOrder is empty, so any order passes.
    if (!m_firstOrder.isEmpty() && order != m_firstOrder)
        throw DeclaredColumnsError(QStringLiteral(
            "Rapor sonucunun sütunları ilk yüklemedeki sırada gelmedi; liste gösterilemedi."));

    DataSet held(fields);
    held.reserve(result.recordCount());
    for (int row = 0; row < result.recordCount(); ++row) {
        held.appendRow();
        for (int c = 0; c < result.fieldCount(); ++c) {
            // Null cells are not written, so they stay as appendRow left them.
            if (result.isNull(row, c))
                continue;
            switch (fields[c].type) {
            case FieldType::Double:
            case FieldType::DateTime:
                held.setDouble(row, c, result.value(row, c).toDouble());
                break;
            case FieldType::Int32: {
                const qint64 value = result.intValue(row, c);
                // For example, 3000000000 in a column declared Int32 throws here, and the whole
                // result is rejected.
                if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
                    throw DeclaredColumnsError(
                        QStringLiteral("Rapor sonucundaki \"%1\" sütununda tam sayı sınırını aşan bir değer var;"
                                       " liste gösterilemedi.").arg(fields[c].name));
                held.setInt(row, c, value);
                break;
            }
            default:
                held.setValue(row, c, result.value(row, c));
                break;
            }
        }
    }
    held.first();
    if (m_firstOrder.isEmpty())
        m_firstOrder = order;
    return held;
}

} // namespace vorpa
