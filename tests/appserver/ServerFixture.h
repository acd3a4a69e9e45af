#pragma once

#include "AppServer.h"
#include "DSConnection.h"
#include "PostgresCluster.h"
#include "baglantiu.h"

#include <QTemporaryDir>

#include <memory>

/// A reference server on a fresh small sample database, listening on free loopback ports, with
/// helpers to connect to it and to log in as one of the sample users. The database is a SQLite
/// file, or a throwaway PostgreSQL server's when VORPA_TEST_STORE=postgresql (the suite runs the
/// store-dependent tests once on each).
class ServerFixture {
public:
    explicit ServerFixture(int catalogueSize = 400, const QString &setupFile = QString());
    ~ServerFixture();

    /// Stops the server and starts a new one on the same database file.
    void restart();

    vorpa::AppServer &server() { return *m_server; }
    /// The SQLite file, or the PostgreSQL URI.
    QString databasePath() const;
    bool onPostgres() const { return m_postgres != nullptr; }
    /// True when the tests run on PostgreSQL.
    static bool postgresWanted();
    quint16 port() const { return m_server->port(); }
    QString webRoot() const;

    /// An open connection to the server; with a sample user's name it speaks for that user (the
    /// workstation "VORPA-" + name, the name and the password), without one for no one.
    std::unique_ptr<vorpa::DSConnection> connect(const QString &user = QString()) const;
    /// The session record of a sample user, fetched as the login does (workstation "VORPA-" + name).
    TSonucBilgisi login(const QString &user) const;
    /// The arguments a fixture's server is made with: quick password hashes.
    static vorpa::AppServer::Options options(const QString &database);

private:
    void start();

    QTemporaryDir m_dir;
    std::unique_ptr<PostgresCluster> m_postgres;
    int m_catalogueSize;
    QString m_setupFile;
    std::unique_ptr<vorpa::AppServer> m_server;
};
