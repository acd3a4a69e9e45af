/*
 * Builds a vorpa::AppServer on loopback, with ports chosen by the system. Its store is either a
 * SQLite file in the fixture's temporary folder or a throwaway PostgreSQL cluster, chosen by
 * VORPA_TEST_STORE. The cluster is made once, before the first start, and outlives restarts, so
 * restart() reopens the same data. connect() and login() reach the running server's port with a
 * sample user's workstation, name and password.
 */
#include "ServerFixture.h"

#include "SampleData.h"
#include "proxim.h"

#include <stdexcept>

ServerFixture::ServerFixture(int catalogueSize, const QString &setupFile)
    : m_catalogueSize(catalogueSize)
    , m_setupFile(setupFile)
{
    // A cluster that did not start aborts the fixture at once, before a server is made with an
    // empty URI.
    if (postgresWanted()) {
        m_postgres = std::make_unique<PostgresCluster>();
        if (!m_postgres->isRunning())
            throw std::runtime_error("PostgreSQL: " + m_postgres->error().toStdString());
    }
    start();
}

bool ServerFixture::postgresWanted()
{
    return qEnvironmentVariable("VORPA_TEST_STORE") == QLatin1String("postgresql");
}

QString ServerFixture::databasePath() const
{
    return m_postgres ? m_postgres->uri() : m_dir.filePath(QStringLiteral("test.db"));
}

ServerFixture::~ServerFixture()
{
    // Stops the server before the PostgreSQL cluster and the temporary folder are torn down.
    m_server.reset();
}

vorpa::AppServer::Options ServerFixture::options(const QString &database)
{
    vorpa::AppServer::Options options;
    options.database = database;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    options.webPort = 0;
    options.logCalls = false;
    options.weakPasswordHashes = true;
    return options;
}

void ServerFixture::start()
{
    vorpa::AppServer::Options options = ServerFixture::options(databasePath());
    options.catalogueSize = m_catalogueSize;
    options.setupFile = m_setupFile;
    m_server = std::make_unique<vorpa::AppServer>(options);
    // prepareStore runs before start, so the store is ready before the server begins to listen.
    m_server->prepareStore();
    QString error;
    if (!m_server->start(&error))
        throw std::runtime_error(error.toStdString());
}

void ServerFixture::restart()
{
    // The old server is destroyed before the new one is made, so it has let go of the database
    // before the same file or URI is opened again.
    m_server.reset();
    start();
}

QString ServerFixture::webRoot() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server->webPort());
}

std::unique_ptr<vorpa::DSConnection> ServerFixture::connect(const QString &user) const
{
    auto connection = std::make_unique<vorpa::DSConnection>();
    // Without a user name the connection carries no credentials at all, and speaks for no one.
    if (!user.isEmpty())
        connection->setCredentials(QStringLiteral("VORPA-") + user, user, vorpa::SampleData::samplePassword(user));
    connection->setHostName(QStringLiteral("127.0.0.1"));
    connection->setPort(port());
    connection->setCallTimeout(120000);
    connection->Open();
    return connection;
}

TSonucBilgisi ServerFixture::login(const QString &user) const
{
    auto connection = connect(user);
    TServerMethods1Client proxy(*connection);
    TSonucBilgisi session;
    // BuyukGetir is asked for the same "VORPA-" workstation the connection was greeted with. An
    // answer whose Varmi() is false counts as an unknown user.
    const TSonucBilgisi *answer = proxy.BuyukGetir(QStringLiteral("VORPA-") + user);
    if (!answer || !answer->Varmi())
        throw std::runtime_error("no such sample user");
    // Copies the answer into a local record and returns that copy, so the caller owns its own
    // record.
    session.Kopyala(*answer);
    return session;
}
