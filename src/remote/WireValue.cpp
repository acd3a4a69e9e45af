/*
 * Holds one typed value in a variant, with m_type as the wire tag. Each factory pairs a tag with
 * one variant alternative, and each accessor checks the tag before it takes that alternative,
 * throwing ProtocolError when they differ. Tables are held by shared_ptr, either as a DataSet or
 * as an EncodedTable already in wire form. table() turns an encoded table into a DataSet on first
 * use and stores it, which is why m_value is mutable. Copies of a WireValue share one table
 * object.
 */
#include "WireValue.h"

#include "EncodedTable.h"
#include "ProtocolError.h"

namespace vorpa {

namespace {

[[noreturn]] void wrongType(WireValue::Type want, WireValue::Type got)
{
    // Both type names come from typeName(), so the message reads "<wanted> bekleniyordu, <got>
    // geldi".
    throw ProtocolError(QStringLiteral("%1 bekleniyordu, %2 geldi")
                            .arg(WireValue::typeName(want), WireValue::typeName(got))
                            .toStdString());
}

} // namespace

// The variant alternative follows the argument's C++ type, while the tag is given separately; as()
// relies on each factory matching the two.
WireValue WireValue::fromInt32(qint32 v) { return WireValue(Type::Int32, v); }
WireValue WireValue::fromInt64(qint64 v) { return WireValue(Type::Int64, v); }
WireValue WireValue::fromDouble(double v) { return WireValue(Type::Double, v); }
WireValue WireValue::fromString(const QString &v) { return WireValue(Type::String, v); }
WireValue WireValue::fromBool(bool v) { return WireValue(Type::Boolean, v); }
WireValue WireValue::fromRecord(const QJsonObject &v) { return WireValue(Type::Record, v); }
WireValue WireValue::stream(const QByteArray &bytes) { return WireValue(Type::Stream, bytes); }

WireValue WireValue::reader(DataSet rows)
{
    return WireValue(Type::Reader, std::make_shared<DataSet>(std::move(rows)));
}

WireValue WireValue::packet(DataSet rows)
{
    return WireValue(Type::Packet, std::make_shared<DataSet>(std::move(rows)));
}

WireValue WireValue::packet(EncodedTable rows)
{
    return WireValue(Type::Packet, std::make_shared<const EncodedTable>(std::move(rows)));
}

template<typename T>
const T &WireValue::as(Type want) const
{
    // Only the tag is compared; because the factories pair tags with alternatives, std::get then
    // finds the matching alternative.
    if (m_type != want)
        wrongType(want, m_type);
    return std::get<T>(m_value);
}

qint32 WireValue::toInt32() const { return as<qint32>(Type::Int32); }
qint64 WireValue::toInt64() const { return as<qint64>(Type::Int64); }
double WireValue::toDouble() const { return as<double>(Type::Double); }
QString WireValue::toString() const { return as<QString>(Type::String); }
bool WireValue::toBool() const { return as<bool>(Type::Boolean); }
const QJsonObject &WireValue::record() const { return as<QJsonObject>(Type::Record); }
const QByteArray &WireValue::bytes() const { return as<QByteArray>(Type::Stream); }

const DataSet &WireValue::table() const
{
    // Reader and Packet are both accepted, but a mismatch is reported with Packet as the wanted
    // type.
    if (!isTable())
        wrongType(Type::Packet, m_type);
    if (const auto *encoded = std::get_if<std::shared_ptr<const EncodedTable>>(&m_value))
        m_value = std::make_shared<DataSet>((*encoded)->toDataSet());
    return *std::get<std::shared_ptr<DataSet>>(m_value);
}

const EncodedTable *WireValue::encodedTable() const
{
    const auto *encoded = std::get_if<std::shared_ptr<const EncodedTable>>(&m_value);
    return encoded ? encoded->get() : nullptr;
}

DataSet WireValue::takeTable()
{
    // Called first so the variant is known to hold a DataSet before std::get.
    table();
    auto &p = std::get<std::shared_ptr<DataSet>>(m_value);
    // With one holder the rows are moved out, which leaves a moved-from DataSet in this value;
    // when copies share it, the caller gets a copy and the copies are untouched.
    if (p.use_count() == 1)
        return std::move(*p);
    return *p;
}

// These names appear only in the error messages, and tags outside the enum give "?".
QString WireValue::typeName(Type type)
{
    switch (type) {
    case Type::Null: return QStringLiteral("null");
    case Type::Int32: return QStringLiteral("Integer");
    case Type::Int64: return QStringLiteral("Int64");
    case Type::Double: return QStringLiteral("Double");
    case Type::String: return QStringLiteral("string");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Record: return QStringLiteral("kayıt");
    case Type::Reader: return QStringLiteral("okuyucu");
    case Type::Packet: return QStringLiteral("veri paketi");
    case Type::Stream: return QStringLiteral("akış");
    }
    return QStringLiteral("?");
}

bool sameTable(const DataSet &a, const DataSet &b)
{
    // Field count, record count, each column's name and type, and then every cell's null flag and
    // value must all match.
    if (a.fieldCount() != b.fieldCount() || a.recordCount() != b.recordCount())
        return false;
    for (int c = 0; c < a.fieldCount(); ++c) {
        if (a.field(c).name != b.field(c).name || a.field(c).type != b.field(c).type)
            return false;
    }
    for (int r = 0; r < a.recordCount(); ++r) {
        for (int c = 0; c < a.fieldCount(); ++c) {
            if (a.isNull(r, c) != b.isNull(r, c) || a.value(r, c) != b.value(r, c))
                return false;
        }
    }
    return true;
}

bool WireValue::operator==(const WireValue &other) const
{
    // The tags are compared first, so a Reader and a Packet holding the same rows are unequal.
    // Tables are compared by content, which decodes any encoded table, and every other type by
    // variant equality.
    if (m_type != other.m_type)
        return false;
    if (isTable())
        return sameTable(table(), other.table());
    return m_value == other.m_value;
}

} // namespace vorpa
