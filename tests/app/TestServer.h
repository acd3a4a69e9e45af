/*
 * Starts an in-process reference server on loopback with its database inside a temporary
 * directory, swaps the process-wide system sources for fixed ones so the workstation identity is
 * known, and points the client's current endpoint at the server. The constructor works in that
 * order: identity first, then options, store preparation, start and endpoint. The destructor stops
 * the server and puts the previous sources back. The helpers run administrator subcommands and SQL
 * against the server's own store, so tests can add users, register the workstation and change rows
 * directly.
 */
#pragma once

#include "AdminCommands.h"
#include "AppServer.h"
#include "ConnectionRetry.h"
#include "Store.h"
#include "SystemSources.h"
#include "app/ClientOptions.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

// The reference server on loopback ports with a fresh small database, this client pointed at it,
// and the workstation identity fixed so the tests can register it.
class TestServer
{
public:
    static constexpr const char *Workstation = "TEST-WS-0042";

    // With a certificate and key, the remote-call port speaks TLS.
    explicit TestServer(const QString &tlsCertificate = {}, const QString &tlsKey = {})
    {
        // The fixed disk serial is what the client reports as its workstation id;
        // registerWorkstation passes the same constant, so the server's registration matches the
        // client.
        m_sources.disk = QString::fromLatin1(Workstation);
        // Kept so the destructor can restore it; a second TestServer alive at once restores the
        // first one's sources, not the originals.
        m_previousSources = &vorpa::systemSources();
        vorpa::setSystemSources(&m_sources);
        vorpa::AppServer::Options options;
        options.database = m_dir.filePath(QStringLiteral("vorpa.sqlite"));
        options.catalogueSize = 300;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick free ports for both servers; port() and webRoot() read the
        // ports actually bound after start.
        options.port = 0;
        options.webPort = 0;
        options.logCalls = false;
        options.weakPasswordHashes = true;
        options.tlsCertificate = tlsCertificate;
        options.tlsKey = tlsKey;
        m_server = std::make_unique<vorpa::AppServer>(options);
        m_server->prepareStore();
        QString error;
        m_started = m_server->start(&error);
        // A failed start is only logged, so each test must check started() itself.
        if (!m_started)
            qWarning("test server did not start: %s", qPrintable(error));
        pointClientAtServer();
    }

    ~TestServer()
    {
        m_server->stop();
        // A second server in one test must hand back the first one's identity.
        vorpa::setSystemSources(m_previousSources);
    }

    bool started() const { return m_started; }
    vorpa::Store &store() { return m_server->store(); }
    quint16 port() const { return m_server->port(); }
    QString webRoot() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server->webPort()); }

    // Called again by tests after another TestServer (a TLS one, say) has pointed the client
    // elsewhere.
    void pointClientAtServer() { vorpa::ServerEndpoint::setCurrent({QStringLiteral("127.0.0.1"), port(), webRoot()}); }

    // Runs an administrator's subcommand; QFAIL-worthy output comes back on failure.
    bool admin(const QString &command, const vorpa::AdminCommands::Arguments &args)
    {
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int code = vorpa::AdminCommands::run(command, args, store(), out, err);
        if (code != 0)
            qWarning("%s failed: %s", qPrintable(command), qPrintable(errText));
        // True only for exit code 0; on any other code the error stream's text goes to the warning
        // log.
        return code == 0;
    }

    bool addUser(const QString &name, const QString &password, int role, int customer = 0)
    {
        vorpa::AdminCommands::Arguments args;
        args.name = name;
        args.password = password;
        args.role = QString::number(role);
        // Roles 1 and 2 get an empty customer; any other role gets the number, so role 0 with
        // customer 5 passes "5".
        args.customer = role == 1 || role == 2 ? QString() : QString::number(customer);
        return admin(QStringLiteral("add-user"), args);
    }

    bool registerWorkstation(const QString &user)
    {
        vorpa::AdminCommands::Arguments args;
        args.workstation = QString::fromLatin1(Workstation);
        args.user = user;
        return admin(QStringLiteral("register-workstation"), args);
    }

    void execute(const QString &sql, const QVariantList &values = {})
    {
        // Runs inside the store's write call; the values bind to the statement's placeholders in
        // order.
        store().write([&](QSqlDatabase &db) { vorpa::Store::run(db, sql, values); });
    }

    // The lowest customer number above zero in the cari table; the login tests require it to be
    // positive before adding users to it.
    int firstCustomer() { return store().scalar(QStringLiteral("SELECT MIN(CARINO) FROM cari WHERE CARINO > 0")).toInt(); }

private:
    // Answers every identity question with fixed values, which the login tests compare against:
    // the workstation constant as disk serial, no adapter address, "test-pc" and "tester".
    class FixedSources : public vorpa::SystemSources
    {
    public:
        QString disk;
        QString diskSerialNumber() const override { return disk; }
        QString adapterAddress() const override { return {}; }
        QString hostName() const override { return QStringLiteral("test-pc"); }
        QString userName() const override { return QStringLiteral("tester"); }
    };

    // Declared first, so it is destroyed last and the database directory outlives the server.
    QTemporaryDir m_dir;
    FixedSources m_sources;
    const vorpa::SystemSources *m_previousSources = nullptr;
    std::unique_ptr<vorpa::AppServer> m_server;
    bool m_started = false;
};
