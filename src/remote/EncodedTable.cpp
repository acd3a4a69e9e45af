/*
 * Builds a table in wire packet form row by row. The constructor writes the field count, each
 * field's name and type, then a zero row count. startRow() raises that count in place, and values
 * are appended after it. toDataSet() puts the Packet tag back and decodes the bytes through
 * WireReader.
 */
#include "EncodedTable.h"

#include "ProtocolError.h"
#include "WireReader.h"
#include "WireWriter.h"

#include <limits>

namespace vorpa {

EncodedTable::EncodedTable(const QList<FieldDef> &fields)
    : m_fields(fields)
{
    if (fields.size() > std::numeric_limits<quint16>::max())
        throw ProtocolError("Tablonun sütun sayısı fazla büyük");
    WireWriter header;
    header.u16(quint16(fields.size()));
    for (const FieldDef &f : fields) {
        header.string(f.name);
        header.u8(quint8(f.type));
    }
    // Offset of the 32-bit row count, so that startRow() can overwrite it.
    m_countAt = header.data().size();
    header.u32(0);
    m_data = header.take();
}

EncodedTable EncodedTable::fromDataSet(const DataSet &rows)
{
    WireWriter w;
    w.value(WireValue::packet(rows));
    EncodedTable table(rows.fields());
    // The writer's first byte is the type tag, and the table keeps its bytes without a tag.
    table.m_data = w.take().mid(1); // without the type tag
    table.m_rows = rows.recordCount();
    return table;
}

void EncodedTable::startRow()
{
    // m_rows is an int, so its largest value is the limit.
    if (m_rows == std::numeric_limits<int>::max())
        throw ProtocolError("Tablonun satır sayısı fazla büyük");
    ++m_rows;
    qToBigEndian(quint32(m_rows), m_data.data() + m_countAt);
}

void EncodedTable::text(const QString &v)
{
    const QByteArray utf8 = v.toUtf8();
    counted(utf8.constData(), utf8.size());
}

void EncodedTable::counted(const char *data, qsizetype size)
{
    if (quint64(size) > std::numeric_limits<quint32>::max())
        throw ProtocolError("Değer bir ileti için fazla büyük");
    // A byte 1, a big-endian 32-bit length, then the bytes: "ab" takes 7 bytes.
    char *p = grow(5 + size);
    p[0] = 1;
    qToBigEndian(quint32(size), p + 1);
    if (size > 0)
        std::memcpy(p + 5, data, size_t(size));
}

DataSet EncodedTable::toDataSet() const
{
    QByteArray tagged;
    tagged.reserve(m_data.size() + 1);
    tagged.append(char(WireValue::Type::Packet));
    tagged.append(m_data);
    WireReader reader(tagged);
    WireValue value = reader.value();
    // Bytes left after the packet are an error.
    reader.expectEnd();
    return value.takeTable();
}

} // namespace vorpa
