/*
 * Reads query results into a DataSet or into the EncodedTable wire form, choosing the path by
 * driver name: SQLite through raw sqlite3 statements, QPSQL through the pg:: functions, any other
 * driver through QSqlQuery via Store::run. On SQLite, BoundStatement takes a kept statement from
 * Store, binds the values and hands it back on every exit, so each read is a bind, a step loop and
 * a release. The SQLite and generic paths map the same FieldType cases, and sqliteQueryToPacket
 * applies the same 32-bit range check as pg::queryToPacket.
 */
#include "QueryTable.h"

#include "DateText.h"
#include "PostgresLink.h"
#include "Store.h"
#include "StoreError.h"

#include <QByteArrayView>
#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vorpa {

namespace {

// Builds the message from the handle's extended error code and text, so it must run right after
// the failing sqlite3 call, before another call on the handle replaces them.
[[noreturn]] void fail(sqlite3 *handle)
{
    throw StoreError(Store::failureText(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle))).toStdString());
}

void bindValue(sqlite3 *handle, sqlite3_stmt *statement, int position, const QVariant &value)
{
    // position is 1-based, as sqlite3_bind_* expects.
    int rc = SQLITE_OK;
    switch (value.metaType().id()) {
    // Booleans are bound as the integers 1 or 0, the form the integer and boolean reads take back.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(statement, position, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(statement, position, value.toDouble());
        break;
    default:
        if (value.metaType().id() != QMetaType::QString && value.isNull()) {
            rc = sqlite3_bind_null(statement, position);
        } else {
            // A null text is bound as an empty text, as everywhere else in the store.
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because text is destroyed at
            // the end of this block, before the statement steps.
            rc = sqlite3_bind_text(statement, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    if (rc != SQLITE_OK)
        fail(handle);
}

QString textOf(sqlite3_stmt *statement, int column)
{
    // sqlite3_column_text is called before sqlite3_column_bytes, so the count is the size of the
    // UTF-8 form after any conversion of a number or blob to text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

} // namespace

// Path for drivers without a raw reader: reads every remaining row of an already executed query
// into the fields' columns by position.
DataSet queryToDataSet(QSqlQuery &query, const QList<FieldDef> &fields)
{
    DataSet data(fields);
    const int count = int(fields.size());
    while (query.next()) {
        const int row = data.appendRow();
        for (int c = 0; c < count; ++c) {
            const QVariant v = query.value(c);
            if (v.isNull()) {
                data.setNull(row, c);
                continue;
            }
            switch (fields.at(c).type) {
            case FieldType::Int32:
            case FieldType::Int64:
                // Int32 and Int64 both store a 64-bit integer here, without the 32-bit range check
                // the packet paths apply.
                data.setInt(row, c, v.toLongLong());
                break;
            case FieldType::Double:
                data.setDouble(row, c, v.toDouble());
                break;
            case FieldType::DateTime:
                data.setDouble(row, c, dates::toNumber(v.toString()));
                break;
            case FieldType::Boolean:
                data.setBool(row, c, v.toLongLong() != 0);
                break;
            case FieldType::Bytes:
                data.setBytes(row, c, v.toByteArray());
                break;
            case FieldType::String:
                data.setString(row, c, v.toString());
                break;
            }
        }
    }
    // Called before returning, as sqliteQueryToDataSet does.
    data.first();
    return data;
}

} // namespace vorpa

namespace vorpa {

namespace {

/// A kept statement of the connection, bound and ready to step; handed back (and reset) when
/// it goes out of scope, also when the copy raises.
class BoundStatement {
public:
    // Members are initialised in declaration order and takeStatement reads m_sql, so m_db, m_sql,
    // m_handle and m_statement must stay declared in this order.
    BoundStatement(QSqlDatabase &db, const QString &sql, const QVariantList &values)
        : m_db(db)
        , m_sql(sql.toUtf8())
        , m_handle(Store::sqliteHandle(db))
        , m_statement(Store::takeStatement(db, m_sql))
    {
        try {
            for (int i = 0; i < values.size(); ++i)
                bindValue(m_handle, m_statement, i + 1, values.at(i));
        } catch (...) {
            // A constructor that throws runs no destructor, so the statement is handed back here
            // before the error goes on.
            Store::releaseStatement(m_db, m_sql, m_statement);
            throw;
        }
    }
    ~BoundStatement() { Store::releaseStatement(m_db, m_sql, m_statement); }
    // Copies are forbidden so each statement is released exactly once.
    BoundStatement(const BoundStatement &) = delete;
    BoundStatement &operator=(const BoundStatement &) = delete;

    sqlite3_stmt *get() const { return m_statement; }
    /// Raises StoreError unless the last step finished the rows.
    void expectDone(int rc) const
    {
        if (rc != SQLITE_DONE)
            fail(m_handle);
    }

private:
    QSqlDatabase &m_db;
    QByteArray m_sql;
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement;
};

bool isUtf8AsQtWritesIt(const char *text, qsizetype size)
{
    // Qt would replace what is not UTF-8; a leading byte order mark is left to Qt as well.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        return false;
    return QByteArrayView(text, size).isValidUtf8();
}

} // namespace

DataSet sqliteQueryToDataSet(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                             const QList<FieldDef> &fields)
{
    BoundStatement statement(db, sql, values);
    sqlite3_stmt *raw = statement.get();
    DataSet data(fields);
    const int count = int(fields.size());
    int rc;
    // Steps until SQLite stops returning rows; rc then holds SQLITE_DONE or the error code, which
    // expectDone turns into a StoreError.
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const int row = data.appendRow();
        for (int c = 0; c < count; ++c) {
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                data.setNull(row, c);
                continue;
            }
            switch (fields.at(c).type) {
            case FieldType::Int32:
            case FieldType::Int64:
                data.setInt(row, c, sqlite3_column_int64(raw, c));
                break;
            case FieldType::Double:
                data.setDouble(row, c, sqlite3_column_double(raw, c));
                break;
            case FieldType::DateTime:
                data.setDouble(row, c, dates::toNumber(textOf(raw, c)));
                break;
            case FieldType::Boolean:
                data.setBool(row, c, sqlite3_column_int64(raw, c) != 0);
                break;
            case FieldType::Bytes:
                // A zero-length blob may come back as a null pointer, which with size 0 gives an
                // empty QByteArray.
                data.setBytes(row, c, QByteArray(static_cast<const char *>(sqlite3_column_blob(raw, c)),
                                                 sqlite3_column_bytes(raw, c)));
                break;
            case FieldType::String:
                data.setString(row, c, textOf(raw, c));
                break;
            }
        }
    }
    statement.expectDone(rc);
    data.first();
    return data;
}

QVariantList firstRow(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (db.driverName() == QLatin1String("QPSQL"))
        return pg::firstRow(db, sql, values);
    QVariantList out;
    if (db.driverName() != QLatin1String("QSQLITE")) {
        QSqlQuery query = Store::run(db, sql, values);
        if (query.next()) {
            for (int c = 0; c < query.record().count(); ++c)
                out << (query.isNull(c) ? QVariant() : query.value(c));
        }
        return out;
    }
    BoundStatement statement(db, sql, values);
    sqlite3_stmt *raw = statement.get();
    // Only one step is taken; any further rows are dropped when the statement is released and
    // reset.
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const int count = sqlite3_column_count(raw);
        out.reserve(count);
        for (int c = 0; c < count; ++c) {
            // The QVariant type follows what the cell holds, not the column's declared type.
            switch (sqlite3_column_type(raw, c)) {
            case SQLITE_INTEGER: out << QVariant(qlonglong(sqlite3_column_int64(raw, c))); break;
            case SQLITE_FLOAT: out << QVariant(sqlite3_column_double(raw, c)); break;
            case SQLITE_TEXT: out << QVariant(textOf(raw, c)); break;
            case SQLITE_BLOB:
                out << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(raw, c)),
                                           sqlite3_column_bytes(raw, c)));
                break;
            default: out << QVariant(); break;
            }
        }
        return out;
    }
    // No row gives an empty list when the step finished cleanly, and a StoreError when it failed.
    statement.expectDone(rc);
    return out;
}

EncodedTable sqliteQueryToPacket(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                 const QList<FieldDef> &fields)
{
    BoundStatement statement(db, sql, values);
    sqlite3_stmt *raw = statement.get();
    EncodedTable table(fields);
    const int count = int(fields.size());
    // The field types are copied once so the inner loop avoids a QList lookup per cell.
    std::vector<FieldType> types;
    types.reserve(size_t(count));
    for (const FieldDef &f : fields)
        types.push_back(f.type);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        table.startRow();
        for (int c = 0; c < count; ++c) {
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                table.null();
                continue;
            }
            switch (types[size_t(c)]) {
            case FieldType::Int32: {
                const qint64 v = sqlite3_column_int64(raw, c);
                // A stored 3000000000, for instance, raises DataSetError rather than being cut to
                // 32 bits.
                if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                    throw DataSetError(QStringLiteral("%1 is not a valid 32-bit integer value").arg(v).toStdString());
                table.int32(qint32(v));
                break;
            }
            case FieldType::Int64:
                table.int64(sqlite3_column_int64(raw, c));
                break;
            case FieldType::Double:
                table.real(sqlite3_column_double(raw, c));
                break;
            case FieldType::DateTime:
                table.real(dates::toNumber(textOf(raw, c)));
                break;
            case FieldType::Boolean:
                table.boolean(sqlite3_column_int64(raw, c) != 0);
                break;
            case FieldType::Bytes:
                table.bytes(static_cast<const char *>(sqlite3_column_blob(raw, c)), sqlite3_column_bytes(raw, c));
                break;
            case FieldType::String: {
                // The stored UTF-8 goes out as it is; only text Qt would write differently (not
                // valid UTF-8) takes the way through QString.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
                const int size = sqlite3_column_bytes(raw, c);
                if (isUtf8AsQtWritesIt(text, size))
                    table.utf8(text, size);
                else
                    table.text(QString::fromUtf8(text, size));
                break;
            }
            }
        }
    }
    // A step error after some rows raises instead of returning a partial table.
    statement.expectDone(rc);
    return table;
}

EncodedTable queryToPacket(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                           const QList<FieldDef> &fields)
{
    if (db.driverName() == QLatin1String("QSQLITE"))
        return sqliteQueryToPacket(db, sql, values, fields);
    if (db.driverName() == QLatin1String("QPSQL"))
        return pg::queryToPacket(db, sql, values, fields);
    // Drivers other than SQLite and PostgreSQL build a DataSet first, which fromDataSet then
    // encodes.
    QSqlQuery query = Store::run(db, sql, values);
    return EncodedTable::fromDataSet(queryToDataSet(query, fields));
}

} // namespace vorpa
