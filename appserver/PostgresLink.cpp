/*
 * Runs the store's statements on a PostgreSQL connection through libpq directly, taking the PGconn
 * from the Qt QPSQL driver, and turns the results into the same values the SQLite path yields. A
 * statement flows from queryToPacket or firstRow into execute, which rewrites ? placeholders to $n
 * with numbered, binds the values as libpq parameters and hands them to run. run prepares each
 * distinct text once per connection, up to a cap, and keeps the names in thread-local state keyed
 * by the connection pointer. Cells are read back by their server type number with wholeOf, realOf
 * and bytesOf, failures are mapped from SQLSTATE to caller and operator texts, and configure and
 * isBroken set up and check the connection itself.
 */
#include "PostgresLink.h"

#include "DateText.h"
#include "LogText.h"
#include "StoreError.h"

#include <QByteArrayView>
#include <QHash>
#include <QSqlDriver>
#include <QLocale>
#include <QStringList>

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vorpa::pg {

namespace {

// Type numbers of pg_type the reads tell apart.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// Lets a Result own a PGresult, so every exit path clears it with PQclear, thrown errors included.
struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Returns false for an invalid QVariant, which handleOf and isBroken get when the database has no
// driver.
bool isConnectionHandle(const QVariant &handle)
{
    // The driver's handle is a PGconn*, named after the struct it stands for.
    return handle.isValid()
        && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
}

PGconn *handleOf(const QSqlDatabase &db)
{
    // A database with no driver yields an invalid QVariant, which the check below turns into the
    // same StoreError as a null PGconn.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!isConnectionHandle(handle) || !*static_cast<PGconn *const *>(handle.constData()))
        throw StoreError("Veritabanı hatası: PostgreSQL bağlantısı açık değil.");
    return *static_cast<PGconn *const *>(handle.constData());
}

/// The statement with $1, $2... for the ? placeholders the store's statements are written with
/// (none of them holds a ? inside a quoted text or name, but those are skipped all the same).
QByteArray numbered(const QString &sql)
{
    // Works on the UTF-8 bytes: the placeholder and quote characters are ASCII and never occur
    // inside a multibyte sequence. Example: "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b =
    // '?' AND c = $2".
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    // Holds the opening quote character while inside a quoted text or name, and 0 outside; a
    // doubled quote closes and reopens at once, so '' inside a text keeps the state right.
    char quote = 0;
    for (const char c : in) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

/// The statements a connection has prepared, by text: the hot reads are parsed and planned once
/// per connection instead of at every call. Kept by connection; a connection opened anew at the
/// same address is told apart by the server's "no such statement" and starts over.
struct PreparedStatements {
    // Numbered statement text to its server-side statement name.
    QHash<QByteArray, QByteArray> names;
    // Counter for fresh names; it advances even when a prepare fails, so a name is never handed
    // out twice on one connection.
    int next = 0;
};
// Kept per thread and per PGconn pointer; a later connection at a reused pointer finds stale
// names, which run drops on SQLSTATE 26000.
thread_local QHash<PGconn *, PreparedStatements> preparedByConnection;

// Enough for every hot statement (the search has one text per number of tokens).
constexpr int kMaxPrepared = 64;

// Uses a kept prepared name when there is one, prepares the text while fewer than kMaxPrepared are
// kept, and otherwise runs it unprepared; parameter types are passed as nullptr, so the server
// infers them.
Result run(PGconn *conn, const QByteArray &statement, int count, const char *const *values, const int *lengths,
           const int *formats)
{
    PreparedStatements &kept = preparedByConnection[conn];
    QByteArray name = kept.names.value(statement);
    // Once the cap is reached, new texts are never prepared and take the PQexecParams path below,
    // while those already kept stay prepared.
    if (name.isEmpty() && kept.names.size() < kMaxPrepared) {
        const QByteArray fresh = "vorpa_s" + QByteArray::number(++kept.next);
        Result made(PQprepare(conn, fresh.constData(), statement.constData(), count, nullptr));
        // A failed prepare (null result or an error status) is not kept and leaves name empty, so
        // the statement falls back to PQexecParams.
        if (made && PQresultStatus(made.get()) == PGRES_COMMAND_OK) {
            kept.names.insert(statement, fresh);
            name = fresh;
        }
    }
    if (!name.isEmpty()) {
        Result result(PQexecPrepared(conn, name.constData(), count, values, lengths, formats, 0));
        const char *state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        // Any result but an unknown-statement error is returned as it is, errors included, for
        // execute to judge.
        if (!state || std::strcmp(state, "26000") != 0)
            return result;
        // The server no longer knows this connection's names, so all of them are forgotten and
        // later calls prepare afresh; this call runs unprepared below.
        preparedByConnection.remove(conn);
    }
    // Not kept (or not preparable, as in a failed transaction): the error, if any, comes from here.
    return Result(PQexecParams(conn, statement.constData(), count, nullptr, values, lengths, formats, 0));
}

/// Runs one statement with its values as libpq parameters: numbers and texts in text form,
/// bytes in binary form. Raises StoreError (StoreConflict for a lost race) on failure.
Result execute(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    PGconn *conn = handleOf(db);
    const QByteArray statement = numbered(sql);
    const int count = int(values.size());
    // Each value becomes one $n parameter in order; texts holds the bytes so the pointers handed
    // to libpq stay valid until run returns.
    std::vector<QByteArray> texts(static_cast<size_t>(count));
    std::vector<const char *> pointers(size_t(count), nullptr);
    std::vector<int> lengths(size_t(count), 0);
    std::vector<int> formats(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const QVariant &v = values.at(i);
        QByteArray &text = texts[size_t(i)];
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            // Booleans go as "1" or "0", which PostgreSQL accepts as boolean input.
            text = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Every integer type is sent in decimal through toLongLong, e.g. 42 as "42".
            text = QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double:
            // The shortest text that reads back to the same double, e.g. 0.1 as "0.1" rather than
            // a 17-digit form.
            text = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        case QMetaType::QByteArray:
            text = v.toByteArray();
            // Format 1 sends the bytes in binary, so no bytea escaping is needed and lengths
            // carries their exact size.
            formats[size_t(i)] = 1;
            break;
        default:
            // A null of any type but QString leaves its pointer at nullptr, which libpq sends as
            // SQL NULL; continue skips setting pointer and length.
            if (v.metaType().id() != QMetaType::QString && v.isNull())
                continue; // NULL
            // A null text is bound as an empty text, as everywhere else in the store.
            text = v.toString().toUtf8();
            break;
        }
        pointers[size_t(i)] = text.constData();
        lengths[size_t(i)] = int(text.size());
    }
    // count is the number of values, so the statement must hold exactly that many placeholders.
    Result result = run(conn, statement, count, pointers.data(), lengths.data(), formats.data());
    // A null result, as libpq gives when it cannot build one, is treated as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return result;
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) : QString();
    // Without a result the error text comes from the connection instead.
    const QString detail = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)).trimmed();
    // When no SQLSTATE came but the connection is bad, 08006 is used so failureText reports a lost
    // connection rather than a generic error.
    const QString text = failureText(state.isEmpty() && PQstatus(conn) == CONNECTION_BAD ? QStringLiteral("08006") : state,
                                     detail);
    // Serialization failures and deadlocks raise StoreConflict, so the caller may rerun the
    // transaction.
    if (isConflict(state))
        throw StoreConflict(text.toStdString());
    throw StoreError(text.toStdString());
}

template<typename T>
bool parseWhole(const char *text, int size, T &out)
{
    // Succeeds only when from_chars reports no error and consumes every byte, so "12abc" or "3.5"
    // is rejected for an integer T.
    const auto [end, ec] = std::from_chars(text, text + size, out);
    return ec == std::errc() && end == text + size;
}

// Parses a cell as a double; text it cannot read gives 0.
double realOf(const char *text, int size)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text, text + size, v);
    if (ec == std::errc() && end == text + size)
        return v;
    // PostgreSQL spells the special values out.
    if (std::strcmp(text, "Infinity") == 0)
        return std::numeric_limits<double>::infinity();
    if (std::strcmp(text, "-Infinity") == 0)
        return -std::numeric_limits<double>::infinity();
    if (std::strcmp(text, "NaN") == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return 0;
}

/// A cell as a whole number, as SQLite reads any value into an integer column: a boolean as 1 or
/// 0, a fraction cut towards zero.
qint64 wholeOf(const char *text, int size, Oid type)
{
    // A boolean cell arrives as "t" or "f" in text form, so only the first byte is checked.
    if (type == kBool)
        return text[0] == 't' ? 1 : 0;
    qint64 v = 0;
    if (parseWhole(text, size, v))
        return v;
    // Not a whole integer: "3.7" parses as 3.7 and is cut to 3, "-2.5" to -2, while infinity and
    // NaN give 0 below.
    const double d = realOf(text, size);
    if (!std::isfinite(d))
        return 0;
    return qint64(std::trunc(d));
}

QByteArray bytesOf(const char *text)
{
    size_t length = 0;
    // Text-format bytea arrives escaped; PQunescapeBytea allocates the raw bytes, which are copied
    // into out and then freed with PQfreemem.
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
    if (!raw)
        throw StoreError("Veritabanı hatası: bellek yetmedi.");
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(length));
    PQfreemem(raw);
    return out;
}

// Decides whether a text cell can be copied straight into the packet: only valid UTF-8 without a
// leading byte order mark qualifies, and anything else goes through QString so the output matches
// the SQLite path's for the same bytes.
bool isUtf8AsQtWritesIt(const char *text, qsizetype size)
{
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        return false;
    return QByteArrayView(text, size).isValidUtf8();
}

// cause is the key the operator log is filed under, caller the text returned to the caller, log
// the line written for the operator.
struct FailureKind {
    const char *cause;
    const char *caller;
    const char *log;
};

// Returns one of the static kinds for SQLSTATEs of machine-side failures (disk, I/O, read-only,
// corruption, memory or connection limits, contention, lost connection), or nullptr when the
// failure lies with the statement itself.
const FailureKind *failureKind(const QString &state)
{
    static const FailureKind full{"PG_DISK_FULL",
        "Sunucuda yer kalmadı; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.",
        "Veritabanına yazılamadı: PostgreSQL sunucusunda diskte yer kalmadı; işlem geri alındı"};
    static const FailureKind io{"PG_IO_ERROR",
        "Sunucuda disk hatası oluştu; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.",
        "Veritabanına yazılamadı: PostgreSQL sunucusunda disk hatası; işlem geri alındı"};
    static const FailureKind readOnly{"PG_READ_ONLY",
        "Sunucu veritabanına yazamıyor; işleminiz kaydedilmedi, lütfen firmamıza bildiriniz.",
        "Veritabanına yazılamadı: salt okunur (yedek sunucu ya da yetki yok); işlem geri alındı"};
    static const FailureKind corrupt{"PG_CORRUPT",
        "Sunucunun veritabanında bir bozulma var; işleminiz kaydedilmedi, lütfen firmamıza bildiriniz.",
        "PostgreSQL veri bozulması bildirdi; işlem geri alındı"};
    static const FailureKind memory{"PG_OUT_OF_MEMORY",
        "Sunucuda bellek yetmedi; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.",
        "PostgreSQL işlem için bellek ya da bağlantı yetmedi; işlem geri alındı"};
    static const FailureKind busy{"PG_BUSY",
        "Sunucu şu anda çok yoğun; işleminiz kaydedilmedi, lütfen biraz sonra tekrar deneyiniz.",
        "Eşzamanlı yazmalar yüzünden işlem defalarca yinelenip tamamlanamadı ya da kilit alınamadı; işlem geri alındı"};
    static const FailureKind lost{"PG_CONNECTION",
        "Sunucu veritabanına ulaşamıyor; işleminiz kaydedilmedi, lütfen biraz sonra tekrar deneyiniz.",
        "PostgreSQL bağlantısı yok ya da koptu; işlem geri alındı"};
    if (state == QLatin1String("53100"))
        return &full;
    if (state == QLatin1String("58030"))
        return &io;
    if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        return &readOnly;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return &corrupt;
    if (state == QLatin1String("53200") || state == QLatin1String("53300"))
        return &memory;
    // Conflicts and 55P03, a lock that could not be taken, are both reported as the server being
    // busy.
    if (isConflict(state) || state == QLatin1String("55P03"))
        return &busy;
    // The whole 08 class of connection exceptions, plus the shutdown and start-up codes 57P01 to
    // 57P03, count as a lost connection.
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        return &lost;
    return nullptr;
}

} // namespace

bool isUri(const QString &database)
{
    // Only the two libpq URI prefixes, matched case-sensitively; a key=value string or a file path
    // gives false.
    return database.startsWith(QLatin1String("postgresql://")) || database.startsWith(QLatin1String("postgres://"));
}

void configure(QSqlDatabase &db, const QString &uri)
{
    char *error = nullptr;
    // PQconninfoParse returns every option libpq knows, with val null for those the URI does not
    // give.
    PQconninfoOption *options = PQconninfoParse(uri.toUtf8().constData(), &error);
    if (!options) {
        // error stays null when parsing failed for lack of memory.
        const QString why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("bellek yetmedi");
        PQfreemem(error);
        throw StoreError(QStringLiteral("PostgreSQL adresi geçersiz: %1").arg(why).toStdString());
    }
    QStringList others;
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromLatin1(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (key == QLatin1String("password")) {
            // The password is only noted here; the throw comes after PQconninfoFree, so the parsed
            // options are freed either way.
            password = true;
        } else if (key == QLatin1String("host")) {
            db.setHostName(value);
        } else if (key == QLatin1String("port")) {
            // A port that is not a number becomes 0.
            db.setPort(value.toInt());
        } else if (key == QLatin1String("user")) {
            db.setUserName(value);
        } else if (key == QLatin1String("dbname")) {
            db.setDatabaseName(value);
        } else {
            // The driver joins the options with blanks, as libpq reads them; quoted for any blank.
            QString quoted = value;
            quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
            // Backslashes and single quotes are escaped inside the quotes, e.g. application_name
            // my'app becomes application_name='my\'app'.
            others << QStringLiteral("%1='%2'").arg(key, quoted);
        }
    }
    PQconninfoFree(options);
    if (password)
        throw StoreError("PostgreSQL şifresi adreste verilemez (işlem listesinde görünür); PGPASSFILE, ~/.pgpass ya da "
                         "PGPASSWORD kullanınız.");
    // Qt's QPSQL driver takes its connect options separated by semicolons.
    db.setConnectOptions(others.join(u';'));
}

bool isBroken(const QSqlDatabase &db)
{
    // No driver, a foreign handle type or a null PGconn all count as broken, so the store opens a
    // new connection.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!isConnectionHandle(handle))
        return true;
    PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
    if (!conn)
        return true;
    // Reads what the server sent while the connection was idle (libpq's socket never blocks): a
    // server that restarted has closed it, and the connection is found broken before a call
    // fails on it.
    // A server stopping sends its last message first; the end of the stream comes with the next
    // read.
    for (int read = 0; read < 3 && PQstatus(conn) != CONNECTION_BAD; ++read) {
        pollfd socket{PQsocket(conn), POLLIN, 0};
        // A zero poll timeout never waits; no waiting data, an invalid socket or a failed
        // PQconsumeInput ends the loop, and PQstatus is read again after it.
        if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0 || !PQconsumeInput(conn))
            break;
    }
    return PQstatus(conn) == CONNECTION_BAD;
}

QString failureText(const QString &sqlState, const QString &detail)
{
    // Unknown SQLSTATEs, an empty one included, give the generic text with the server's detail and
    // are not logged.
    const FailureKind *kind = failureKind(sqlState);
    if (!kind)
        return QStringLiteral("Veritabanı hatası: %1").arg(detail);
    // Machine failures are logged for the operator under the kind's cause, with SQLSTATE and
    // detail, while the caller sees only the kind's text.
    text::logForOperator(QString::fromLatin1(kind->cause), QStringLiteral("%1 (SQLSTATE %2: %3)")
                                                               .arg(QString::fromUtf8(kind->log), sqlState, detail));
    return QString::fromUtf8(kind->caller);
}

bool isConflict(const QString &sqlState)
{
    return sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01");
}

EncodedTable queryToPacket(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                           const QList<FieldDef> &fields)
{
    // execute raises on failure, so r holds a successful result from here on.
    const Result result = execute(db, sql, values);
    PGresult *r = result.get();
    EncodedTable table(fields);
    const int count = int(fields.size());
    // A result with fewer columns than fields is refused; extra columns are ignored.
    if (PQnfields(r) < count)
        throw StoreError("Veritabanı hatası: sorgu beklenen sütunları vermedi.");
    // Column types are looked up once per result, not once per cell.
    std::vector<FieldType> types;
    std::vector<Oid> stored;
    for (int c = 0; c < count; ++c) {
        types.push_back(fields.at(c).type);
        stored.push_back(PQftype(r, c));
    }
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row) {
        table.startRow();
        for (int c = 0; c < count; ++c) {
            if (PQgetisnull(r, row, c)) {
                table.null();
                continue;
            }
            const char *text = PQgetvalue(r, row, c);
            const int size = PQgetlength(r, row, c);
            switch (types[size_t(c)]) {
            case FieldType::Int32: {
                const qint64 v = wholeOf(text, size, stored[size_t(c)]);
                // Values outside qint32, e.g. 3000000000, raise DataSetError with the same text as
                // the SQLite path.
                if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                    throw DataSetError(QStringLiteral("%1 is not a valid 32-bit integer value").arg(v).toStdString());
                table.int32(qint32(v));
                break;
            }
            case FieldType::Int64:
                table.int64(wholeOf(text, size, stored[size_t(c)]));
                break;
            case FieldType::Double:
                // A boolean column read as a real gives 1.0 or 0.0, as SQLite's stored 1 or 0
                // would.
                table.real(stored[size_t(c)] == kBool ? (text[0] == 't' ? 1.0 : 0.0) : realOf(text, size));
                break;
            case FieldType::DateTime:
                // Dates come as text and go through dates::toNumber as on the SQLite path.
                table.real(dates::toNumber(QString::fromUtf8(text, size)));
                break;
            case FieldType::Boolean:
                // Any nonzero whole value, or "t" from a boolean column, gives true.
                table.boolean(wholeOf(text, size, stored[size_t(c)]) != 0);
                break;
            case FieldType::Bytes:
                // Only bytea needs unescaping; the text bytes of any other type are sent as they
                // are.
                if (stored[size_t(c)] == kBytea) {
                    const QByteArray bytes = bytesOf(text);
                    table.bytes(bytes.constData(), bytes.size());
                } else {
                    table.bytes(text, size);
                }
                break;
            case FieldType::String:
                if (isUtf8AsQtWritesIt(text, size))
                    table.utf8(text, size);
                else
                    table.text(QString::fromUtf8(text, size));
                break;
            }
        }
    }
    return table;
}

QVariantList firstRow(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    const Result result = execute(db, sql, values);
    PGresult *r = result.get();
    QVariantList out;
    // No row gives an empty list; errors never reach here because execute throws.
    if (PQntuples(r) == 0)
        return out;
    const int count = PQnfields(r);
    out.reserve(count);
    for (int c = 0; c < count; ++c) {
        if (PQgetisnull(r, 0, c)) {
            out << QVariant();
            continue;
        }
        const char *text = PQgetvalue(r, 0, c);
        const int size = PQgetlength(r, 0, c);
        // The server's column type picks the QVariant type: booleans and integers become qlonglong
        // (true as 1), float and numeric become double, bytea gives bytes, and every other type,
        // dates included, the cell's text.
        switch (PQftype(r, c)) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8: out << QVariant(qlonglong(wholeOf(text, size, PQftype(r, c)))); break;
        case kFloat4:
        case kFloat8:
        case kNumeric: out << QVariant(realOf(text, size)); break;
        case kBytea: out << QVariant(bytesOf(text)); break;
        default: out << QVariant(QString::fromUtf8(text, size)); break;
        }
    }
    return out;
}

} // namespace vorpa::pg
