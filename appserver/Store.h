#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace vorpa {

/// The server's one database: opens a connection per calling thread (connections cannot cross
/// threads), creates the schema, and runs every change inside one transaction.
class Store {
public:
    /// databaseName: a SQLite file, or a libpq URI (postgresql://USER@HOST:PORT/DBNAME) for a
    /// PostgreSQL server; driver: a QtSql driver name, chosen from databaseName when empty.
    explicit Store(const QString &databaseName, const QString &driver = QString());
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const QString &databaseName() const { return m_databaseName; }
    bool isSqlite() const { return m_driver == QLatin1String("QSQLITE"); }
    bool isPostgres() const { return m_driver == QLatin1String("QPSQL"); }

    /// The calling thread's open connection; raises StoreError when the database cannot be opened.
    QSqlDatabase database() const;

    /// Closes the calling thread's connection (run when a serving thread ends).
    void closeThreadConnection() const;

    /// True when the schema's tables exist.
    bool hasSchema() const;
    /// Creates every table and index (in one transaction).
    void createSchema();
    /// Adds the stock search index to a SQLite database made before it existed; true when it did.
    bool ensureSearchIndex();
    /// Adds the indexes the stock lists are read along to a database made before them.
    void ensureStockOrderIndexes();

    /// Runs work inside one write transaction: committed when it returns, rolled back when it
    /// raises (the exception goes on). Writers wait for each other instead of failing, also
    /// those of other server processes on one PostgreSQL database; there a transaction rolled
    /// back for a deadlock runs work again, so work must start from nothing each time.
    void write(const std::function<void(QSqlDatabase &)> &work) const;

    /// Runs work (creating the schema and the sample data) while no other server process does the
    /// same on this database.
    void setupOnce(const std::function<void()> &work) const;

    /// Prepares and runs one statement with positional bound values; raises StoreError on failure.
    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const;
    static QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    static QSqlQuery prepare(QSqlDatabase &db, const QString &sql);
    /// Binds a value by position; a null text is bound as an empty text, not as NULL.
    static void bind(QSqlQuery &query, int position, const QVariant &value);
    static void exec(QSqlQuery &query);
    /// Runs one statement as it is, unprepared (transaction control, session settings).
    static void direct(QSqlDatabase &db, const QString &sql);
    /// The key an executed INSERT ... RETURNING gave back (both engines; QPSQL has no last id).
    static int returnedId(QSqlQuery &query);

    /// The first column of the first row of a query, or fallback when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {},
                    const QVariant &fallback = {}) const;
    static QVariant scalar(QSqlDatabase &db, const QString &sql, const QVariantList &values = {},
                           const QVariant &fallback = {});

    /// What the caller is told of a failed statement with this SQLite result code: for the
    /// failures that are the machine's (disk full, disk error, read-only or corrupt file, memory,
    /// a lock not had in time) a Turkish text saying that nothing was stored, and one line in the
    /// server's log, even under --quiet, at most once a minute per cause; otherwise
    /// "Veritabanı hatası: " and detail.
    static QString failureText(int sqliteCode, const QString &detail);

    /// The SQLite handle of an open connection; raises StoreError when it has none.
    static sqlite3 *sqliteHandle(const QSqlDatabase &db);
    /// A compiled statement of db, a SQLite connection of the calling thread: compiled on its
    /// first use and kept until the connection closes, so that the hot statements are not parsed
    /// and planned again on every call. Hand it back with releaseStatement (it is then reset and
    /// its bindings cleared); a statement already in hand gives a fresh one. Raises StoreError.
    static sqlite3_stmt *takeStatement(QSqlDatabase &db, const QByteArray &sql);
    static void releaseStatement(QSqlDatabase &db, const QByteArray &sql, sqlite3_stmt *statement);

private:
    QString connectionName() const;
    void writeOneAtATime(const std::function<void(QSqlDatabase &)> &work) const;

    QString m_databaseName;
    QString m_driver;
    QString m_prefix;
};

} // namespace vorpa
