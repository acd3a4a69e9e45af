#include "Store.h"

#include "LogText.h"
#include "PostgresLink.h"
#include "Schema.h"
#include "StoreError.h"

#include <QAtomicInt>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>

namespace vorpa {

namespace {

QAtomicInt nextStoreId{0};

struct CachedStatement {
    sqlite3_stmt *statement = nullptr;
    bool inHand = false;
};

// Enough for every hot statement (the search has one text per number of tokens); beyond it the
// cache starts again rather than grow with texts that are not reused.
constexpr int kMaxCachedStatements = 64;

/// Removes the connections a thread opened when that thread ends, since a connection may only
/// be closed by the thread that opened it; their kept statements are finalized first, as SQLite
/// does not close a connection that still has statements.
struct ThreadConnections {
    QStringList names;
    QHash<QString, QHash<QByteArray, CachedStatement>> statements; // by connection name, then text
    ~ThreadConnections()
    {
        for (const QString &name : names) {
            forget(name);
            QSqlDatabase::removeDatabase(name);
        }
    }
    void forget(const QString &name)
    {
        const auto kept = statements.take(name);
        for (const CachedStatement &c : kept)
            sqlite3_finalize(c.statement);
    }
};

thread_local ThreadConnections threadConnections;

// How often a write PostgreSQL rolled back for a deadlock is run again before the caller
// is told the server is busy; each try waits a little longer, at random, so the two part ways.
constexpr int kConflictRetries = 12;

bool isPostgresDriver(const QSqlDriver *driver)
{
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

QString errorText(const QSqlError &error, const QSqlDriver *driver = nullptr)
{
    if (isPostgresDriver(driver))
        return pg::failureText(error.nativeErrorCode(), error.text().trimmed());
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return Store::failureText(ok ? code : SQLITE_ERROR, error.text().trimmed());
}

struct FailureKind {
    const char *cause;  // one log line a minute per cause
    const char *caller; // what the caller sees
    const char *log;    // what the operator reads
};

/// The failures that are the machine's rather than the request's: the caller is told in Turkish
/// that nothing was stored, and the operator hears of it.
const FailureKind *failureKind(int primaryCode)
{
    static const FailureKind full{"SQLITE_FULL",
        "Sunucuda yer kalmadı; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.",
        "Veritabanına yazılamadı: diskte yer kalmadı; işlem geri alındı"};
    static const FailureKind io{"SQLITE_IOERR",
        "Sunucuda disk hatası oluştu; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.",
        "Veritabanına yazılamadı: disk hatası; işlem geri alındı"};
    static const FailureKind readOnly{"SQLITE_READONLY",
        "Sunucu veritabanına yazamıyor; işleminiz kaydedilmedi, lütfen firmamıza bildiriniz.",
        "Veritabanına yazılamadı: dosya salt okunur ya da erişim izni yok; işlem geri alındı"};
    static const FailureKind corrupt{"SQLITE_CORRUPT",
        "Sunucunun veritabanında bir bozulma var; işleminiz kaydedilmedi, lütfen firmamıza bildiriniz.",
        "Veritabanı bozuk görünüyor (PRAGMA integrity_check ile denetleyiniz); işlem geri alındı"};
    static const FailureKind memory{"SQLITE_NOMEM",
        "Sunucuda bellek yetmedi; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.",
        "Veritabanı işlemi için bellek yetmedi; işlem geri alındı"};
    static const FailureKind busy{"SQLITE_BUSY",
        "Sunucu şu anda çok yoğun; işleminiz kaydedilmedi, lütfen biraz sonra tekrar deneyiniz.",
        "Veritabanı kilidi 30 saniyede alınamadı; işlem geri alındı"};
    switch (primaryCode) {
    case SQLITE_FULL: return &full;
    case SQLITE_IOERR: return &io;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return &readOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return &corrupt;
    case SQLITE_NOMEM: return &memory;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return &busy;
    default: return nullptr;
    }
}

} // namespace

Store::Store(const QString &databaseName, const QString &driver)
    : m_databaseName(databaseName)
    , m_driver(!driver.isEmpty() ? driver : pg::isUri(databaseName) ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"))
    , m_prefix(QStringLiteral("vorpa-store-%1-").arg(nextStoreId.fetchAndAddRelaxed(1)))
{
}

Store::~Store()
{
    closeThreadConnection();
}

void Store::closeThreadConnection() const
{
    const QString name = connectionName();
    threadConnections.forget(name);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        threadConnections.names.removeAll(name);
    }
}

QString Store::connectionName() const
{
    return m_prefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
}

QSqlDatabase Store::database() const
{
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A PostgreSQL server restarted or lost under an open connection: a new one is opened.
        if (db.isOpen() && !(isPostgres() && pg::isBroken(db)))
            return db;
        db.close();
    }
    // Statements kept for a connection that is no longer open cannot be used again.
    threadConnections.forget(name);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(m_driver, name);
    if (!threadConnections.names.contains(name))
        threadConnections.names << name;
    if (isPostgres())
        pg::configure(db, m_databaseName);
    else
        db.setDatabaseName(m_databaseName);
    if (isSqlite())
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open()) {
        if (isPostgres())
            throw StoreError(pg::failureText(QStringLiteral("08001"), db.lastError().text().trimmed()).toStdString());
        throw StoreError(errorText(db.lastError()).toStdString());
    }
    if (isPostgres()) {
        // Reals go out in their shortest exact form whatever the server is set to, so that every
        // double comes back to the bit.
        direct(db, QStringLiteral("SET extra_float_digits = 3"));
        // "already exists, skipping" and the like are not for the server's log.
        direct(db, QStringLiteral("SET client_min_messages = warning"));
    }
    if (isSqlite()) {
        QSqlQuery pragma(db);
        // WAL lets readers go on while one connection writes; it is a property of the file.
        // synchronous=FULL syncs the log at every commit: an order the dealer was told is stored
        // survives a power cut (NORMAL may lose the last commits then).
        // Mapping the file lets every serving thread read the shared page cache of the system
        // instead of copying pages into its own small cache with a read call each.
        for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON",
                                "PRAGMA mmap_size=268435456", "PRAGMA temp_store=MEMORY"})
            pragma.exec(QString::fromLatin1(sql));
        // Plans that do not depend on bound values: otherwise each new GLOB or LIKE pattern bound
        // to a statement makes SQLite compile it a second time. No pattern here can use an index
        // prefix anyway (they all start with a wildcard).
        const QVariant handle = db.driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
                sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        }
    }
    return db;
}

bool Store::hasSchema() const
{
    return database().tables().contains(QStringLiteral("stok"));
}

void Store::createSchema()
{
    const QStringList statements = schemaStatements(isSqlite());
    write([&](QSqlDatabase &db) {
        for (const QString &sql : statements)
            direct(db, sql);
    });
}

bool Store::ensureSearchIndex()
{
    if (isPostgres()) {
        const QStringList statements = postgresSearchIndexStatements();
        write([&](QSqlDatabase &db) {
            for (const QString &sql : statements)
                direct(db, sql);
        });
        return false;
    }
    if (!isSqlite() || database().tables().contains(QLatin1String(kSearchIndexTable)))
        return false;
    const QStringList statements = searchIndexStatements();
    write([&](QSqlDatabase &db) {
        for (const QString &sql : statements)
            direct(db, sql);
    });
    return true;
}

void Store::ensureStockOrderIndexes()
{
    const QStringList statements = stockOrderIndexStatements();
    write([&](QSqlDatabase &db) {
        for (const QString &sql : statements)
            direct(db, sql);
    });
}

void Store::setupOnce(const std::function<void()> &work) const
{
    if (!isPostgres()) {
        work();
        return;
    }
    // Several servers started at once on a new database: one creates it, the others wait and then
    // find it made.
    static const QString key = QStringLiteral("7612024");
    QSqlDatabase db = database();
    direct(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(key));
    try {
        work();
    } catch (...) {
        QSqlQuery unlock(db);
        unlock.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(key));
        throw;
    }
    direct(db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(key));
}

void Store::write(const std::function<void(QSqlDatabase &)> &work) const
{
    if (isPostgres()) {
        writeOneAtATime(work);
        return;
    }
    QSqlDatabase db = database();
    // An immediate transaction takes the write lock at once, so two writers queue on the busy
    // time-out instead of one failing when it upgrades a read lock.
    if (isSqlite())
        run(db, QStringLiteral("BEGIN IMMEDIATE"));
    else if (!db.transaction())
        throw StoreError(errorText(db.lastError()).toStdString());
    try {
        work(db);
    } catch (...) {
        if (isSqlite()) {
            QSqlQuery rollback(db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        } else {
            db.rollback();
        }
        throw;
    }
    if (isSqlite()) {
        try {
            run(db, QStringLiteral("COMMIT"));
        } catch (...) {
            // A commit that fails (a full disk) may leave the transaction open, and with it the
            // write lock: every later writer would wait on it. Nothing of it is kept.
            const QVariant handle = db.driver()->handle();
            sqlite3 *connection = qstrcmp(handle.typeName(), "sqlite3*") == 0
                ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
            if (!connection || !sqlite3_get_autocommit(connection)) {
                QSqlQuery rollback(db);
                rollback.exec(QStringLiteral("ROLLBACK"));
            }
            throw;
        }
    } else if (!db.commit()) {
        throw StoreError(errorText(db.lastError()).toStdString());
    }
}

void Store::writeOneAtATime(const std::function<void(QSqlDatabase &)> &work) const
{
    // One writer at a time, whichever server process it is in, as SQLite has it: every write
    // transaction first takes the same transaction lock (waiting up to 30 seconds, as SQLite's
    // writers wait), and each of its statements then reads what the writers before it committed.
    // Serializable transactions without it made concurrent basket writes of different dealers
    // fail each other over and over (PostgreSQL locks whole small tables for them). Reads are
    // not held up. A transaction PostgreSQL still rolls back for a deadlock runs again.
    for (int attempt = 1;; ++attempt) {
        QSqlDatabase db = database();
        try {
            direct(db, QStringLiteral("BEGIN"));
            try {
                direct(db, QStringLiteral("SET LOCAL lock_timeout = '30s'"));
                direct(db, QStringLiteral("SELECT pg_advisory_xact_lock(7612025)"));
                work(db);
                direct(db, QStringLiteral("COMMIT"));
            } catch (...) {
                QSqlQuery rollback(db);
                rollback.exec(QStringLiteral("ROLLBACK"));
                throw;
            }
            return;
        } catch (const StoreConflict &conflict) {
            if (attempt >= kConflictRetries)
                throw StoreError(pg::failureText(QStringLiteral("40001"), QString::fromUtf8(conflict.what())).toStdString());
            QThread::usleep(QRandomGenerator::global()->bounded(1000u, 1000u + 4000u * unsigned(attempt)));
        }
    }
}

QString Store::failureText(int sqliteCode, const QString &detail)
{
    const FailureKind *kind = failureKind(sqliteCode & 0xff);
    if (!kind)
        return QStringLiteral("Veritabanı hatası: %1").arg(detail);
    text::logForOperator(QString::fromLatin1(kind->cause),
                         QStringLiteral("%1 (%2: %3)").arg(QString::fromUtf8(kind->log), QString::fromLatin1(kind->cause), detail));
    return QString::fromUtf8(kind->caller);
}

sqlite3 *Store::sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(handle.constData()))
        throw StoreError("Veritabanı hatası: SQLite bağlantısı açık değil.");
    return *static_cast<sqlite3 *const *>(handle.constData());
}

sqlite3_stmt *Store::takeStatement(QSqlDatabase &db, const QByteArray &sql)
{
    sqlite3 *handle = sqliteHandle(db);
    auto &kept = threadConnections.statements[db.connectionName()];
    const auto found = kept.find(sql);
    if (found != kept.end() && !found->inHand) {
        found->inHand = true;
        return found->statement;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(handle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw StoreError(failureText(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle))).toStdString());
    }
    if (found == kept.end()) {
        if (kept.size() >= kMaxCachedStatements) {
            for (auto it = kept.begin(); it != kept.end();) {
                if (it->inHand) {
                    ++it;
                } else {
                    sqlite3_finalize(it->statement);
                    it = kept.erase(it);
                }
            }
        }
        kept.insert(sql, CachedStatement{statement, true});
    }
    return statement;
}

void Store::releaseStatement(QSqlDatabase &db, const QByteArray &sql, sqlite3_stmt *statement)
{
    // Reset at once: a statement left stepping holds its read snapshot open.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    auto &kept = threadConnections.statements[db.connectionName()];
    const auto found = kept.find(sql);
    if (found != kept.end() && found->statement == statement)
        found->inHand = false;
    else
        sqlite3_finalize(statement);
}

QSqlQuery Store::prepare(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    // On PostgreSQL a forward-only query leaves its rows pending on the connection until read to
    // the end; read whole, the connection is free at once for the statements libpq runs on it.
    query.setForwardOnly(!isPostgresDriver(db.driver()));
    if (!query.prepare(sql))
        throw StoreError(errorText(query.lastError(), db.driver()).toStdString());
    return query;
}

void Store::bind(QSqlQuery &query, int position, const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        query.bindValue(position, QStringLiteral(""));
    else
        query.bindValue(position, value);
}

void Store::exec(QSqlQuery &query)
{
    if (query.exec())
        return;
    const QSqlError error = query.lastError();
    if (isPostgresDriver(query.driver()) && pg::isConflict(error.nativeErrorCode()))
        throw StoreConflict(error.text().trimmed().toStdString());
    throw StoreError(errorText(error, query.driver()).toStdString());
}

void Store::direct(QSqlDatabase &db, const QString &sql)
{
    // Transaction control cannot be prepared on PostgreSQL.
    QSqlQuery query(db);
    if (query.exec(sql))
        return;
    const QSqlError error = query.lastError();
    if (isPostgresDriver(db.driver()) && pg::isConflict(error.nativeErrorCode()))
        throw StoreConflict(error.text().trimmed().toStdString());
    throw StoreError(errorText(error, db.driver()).toStdString());
}

int Store::returnedId(QSqlQuery &query)
{
    if (!query.next())
        throw StoreError("Veritabanı hatası: eklenen kaydın numarası alınamadı.");
    const int id = query.value(0).toInt();
    // The rest of the statement's rows are read so that a kept statement is done with.
    while (query.next()) {
    }
    return id;
}

QSqlQuery Store::run(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = prepare(db, sql);
    int i = 0;
    for (const QVariant &value : values)
        bind(query, i++, value);
    exec(query);
    return query;
}

QSqlQuery Store::run(const QString &sql, const QVariantList &values) const
{
    QSqlDatabase db = database();
    return run(db, sql, values);
}

QVariant Store::scalar(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                       const QVariant &fallback)
{
    QSqlQuery query = run(db, sql, values);
    if (query.next()) {
        const QVariant v = query.value(0);
        return v.isNull() ? fallback : v;
    }
    return fallback;
}

QVariant Store::scalar(const QString &sql, const QVariantList &values, const QVariant &fallback) const
{
    QSqlDatabase db = database();
    return scalar(db, sql, values, fallback);
}

} // namespace vorpa
