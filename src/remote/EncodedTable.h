#pragma once

#include "DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstring>

namespace vorpa {

/// A table already in its wire form (what WireWriter writes for a dataset), built cell by cell
/// by a producer that reads its rows from elsewhere, such as the server straight from its store.
/// A large answer is then written once, without a dataset and without a UTF-16 copy of every
/// text in between. Cells go in row order: startRow(), then one cell call per column.
class EncodedTable {
public:
    explicit EncodedTable(const QList<FieldDef> &fields);
    /// The encoding of a filled dataset; the same bytes WireWriter writes for it.
    static EncodedTable fromDataSet(const DataSet &rows);

    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int recordCount() const { return m_rows; }

    void startRow();
    void null() { *grow(1) = 0; }
    void int32(qint32 v) { putBig<quint32>(quint32(v)); }
    void int64(qint64 v) { putBig<quint64>(quint64(v)); }
    void real(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        putBig<quint64>(bits);
    }
    void boolean(bool v)
    {
        char *p = grow(2);
        p[0] = 1;
        p[1] = v ? 1 : 0;
    }
    /// Text already in UTF-8, written as it is.
    void utf8(const char *text, qsizetype size) { counted(text, size); }
    void text(const QString &v);
    void bytes(const char *data, qsizetype size) { counted(data, size); }

    /// The table's wire bytes (without the value's type tag), row count included.
    const QByteArray &bytes() const { return m_data; }
    /// The rows read back into a dataset.
    DataSet toDataSet() const;

private:
    /// Room for n more bytes at the end; grows geometrically, as appending would.
    char *grow(qsizetype n)
    {
        const qsizetype at = m_data.size();
        if (m_data.capacity() - at < n)
            m_data.reserve(qMax(at + n, at * 2));
        m_data.resize(at + n);
        return m_data.data() + at;
    }
    template<typename T>
    void putBig(T v)
    {
        char *p = grow(1 + qsizetype(sizeof(T)));
        p[0] = 1;
        qToBigEndian(v, p + 1);
    }
    void counted(const char *data, qsizetype size);

    QList<FieldDef> m_fields;
    QByteArray m_data;
    qsizetype m_countAt = 0;
    int m_rows = 0;
};

} // namespace vorpa
