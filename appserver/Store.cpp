#include "Store.h"

#include "Schema.h"
#include "StoreError.h"

#include <QAtomicInt>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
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

QString errorText(const QSqlError &error)
{
    return QStringLiteral("Veritabanı hatası: %1").arg(error.text().trimmed());
}

} // namespace

Store::Store(const QString &databaseName, const QString &driver)
    : m_databaseName(databaseName)
    , m_driver(driver)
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
        if (db.isOpen())
            return db;
    }
    // Statements kept for a connection that is no longer open cannot be used again.
    threadConnections.forget(name);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(m_driver, name);
    if (!threadConnections.names.contains(name))
        threadConnections.names << name;
    db.setDatabaseName(m_databaseName);
    if (isSqlite())
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open())
        throw StoreError(errorText(db.lastError()).toStdString());
    if (isSqlite()) {
        QSqlQuery pragma(db);
        // WAL lets readers go on while one connection writes; it is a property of the file.
        // Mapping the file lets every serving thread read the shared page cache of the system
        // instead of copying pages into its own small cache with a read call each.
        for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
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
            run(db, sql);
    });
}

bool Store::ensureSearchIndex()
{
    if (!isSqlite() || database().tables().contains(QLatin1String(kSearchIndexTable)))
        return false;
    const QStringList statements = searchIndexStatements();
    write([&](QSqlDatabase &db) {
        for (const QString &sql : statements)
            run(db, sql);
    });
    return true;
}

void Store::ensureStockOrderIndexes()
{
    const QStringList statements = stockOrderIndexStatements();
    write([&](QSqlDatabase &db) {
        for (const QString &sql : statements)
            run(db, sql);
    });
}

void Store::write(const std::function<void(QSqlDatabase &)> &work) const
{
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
    if (isSqlite())
        run(db, QStringLiteral("COMMIT"));
    else if (!db.commit())
        throw StoreError(errorText(db.lastError()).toStdString());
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
        throw StoreError(QStringLiteral("Veritabanı hatası: %1").arg(QString::fromUtf8(sqlite3_errmsg(handle))).toStdString());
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
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw StoreError(errorText(query.lastError()).toStdString());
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
    if (!query.exec())
        throw StoreError(errorText(query.lastError()).toStdString());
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
