/*
 * Runs the server's operations on a loopback port over a throwaway sample database, so tests talk
 * to it through real client connections. The constructor creates the store in a temporary
 * directory and fills it with sample data. It registers the standard operations, then adds
 * handlers for the search and basket operations that log each call under a mutex before calling
 * the same ServerMethods1 method. A caller's hook runs after all of that, and only then does the
 * server start listening. pointAt and session give a client the connection settings and session
 * record of a sample user, and the log getters return copies taken under the same mutex.
 */
#pragma once

#include "DSConnection.h"
#include "Dispatcher.h"
#include "OperationBindings.h"
#include "PasswordHash.h"
#include "RemoteServer.h"
#include "SampleData.h"
#include "ServerMethods1.h"
#include "Store.h"
#include "baglantiu.h"
#include "proxim.h"

#include <QMutex>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The reference server's operations over a small sample database on a loopback port, with a log
// of the basket and search calls it received. Tests may replace operations before it listens.
class ReferenceServer {
public:
    // One logged basket call, filled from the call's parameters before the real method runs; ind
    // gets parameters 8, 11, 12 and 13, in that order.
    struct BasketCall {
        QString operation; // "SepetEkle2" or "SepetGuncelle2"
        int stokno = 0;
        QString barkod;
        double miktar = 0;
        double kdv = 0;
        double fiyat = 0;
        double ind[4] = {0, 0, 0, 0};
        int k = 0;       // SepetEkle2
        int sirano = 0;  // SepetGuncelle2
    };
    using Customise = std::function<void(vorpa::Dispatcher &, ServerMethods1 &)>;

    // Member order matters: m_dir is declared before m_store, so the temporary directory exists
    // when the store's file path is taken. catalogueSize is passed to SampleData::generate
    // together with 7.
    explicit ReferenceServer(const Customise &customise = {}, int catalogueSize = 300)
        : m_store(m_dir.filePath(QStringLiteral("vorpa.db"))), m_methods(m_store)
    {
        vorpa::passwords::setWeakCostForTests(true);
        // The schema must exist before generate writes the sample rows into it.
        m_store.createSchema();
        vorpa::SampleData::generate(m_store, {7, catalogueSize});
        vorpa::registerOperations(m_dispatcher, m_methods);
        using P = const vorpa::CallParams &;
        // Parameter 0 is the search text, which is logged; parameter 1 is a session record whose
        // pointer is passed on to the method.
        m_dispatcher.registerOperation(QStringLiteral("VorpaStokAraGetir"), [this](P p) {
            // log holds m_mutex only around the append, not around the method call, so readers of
            // the log are never held up by a slow search.
            log([&] { m_searches << p.string(0); });
            return vorpa::CallResult::packet(
                m_methods.VorpaStokAraGetir(p.string(0), p.record<TSonucBilgisi>(1).get()));
        });
        // Each basket load only bumps a counter; tests compare it before and after an action to
        // tell whether the client reloaded its basket.
        m_dispatcher.registerOperation(QStringLiteral("SepetVer2"), [this](P p) {
            log([&] { ++m_basketLoads; });
            return vorpa::CallResult::packet(m_methods.SepetVer2(p.integer(0)));
        });
        m_dispatcher.registerOperation(QStringLiteral("SepetEkle2"), [this](P p) {
            // The log entry is built and stored before the real method runs, so the call is
            // recorded whatever the method then returns.
            BasketCall call{QStringLiteral("SepetEkle2"), p.integer(2), p.string(3), p.real(5), p.real(6), p.real(7),
                            {p.real(8), p.real(11), p.real(12), p.real(13)}, p.integer(10), 0};
            log([&] { m_basketCalls << call; });
            // All fourteen parameters are forwarded in their original order; the log keeps only
            // some of them.
            return vorpa::CallResult::integer(m_methods.SepetEkle2(
                p.record<TSonucBilgisi>(0).get(), p.integer(1), p.integer(2), p.string(3), p.string(4), p.real(5),
                p.real(6), p.real(7), p.real(8), p.integer(9), p.integer(10), p.real(11), p.real(12), p.real(13)));
        });
        // Same parameter layout as SepetEkle2, except that parameter 10 is logged as sirano and k
        // stays 0.
        m_dispatcher.registerOperation(QStringLiteral("SepetGuncelle2"), [this](P p) {
            BasketCall call{QStringLiteral("SepetGuncelle2"), p.integer(2), p.string(3), p.real(5), p.real(6),
                            p.real(7), {p.real(8), p.real(11), p.real(12), p.real(13)}, 0, p.integer(10)};
            log([&] { m_basketCalls << call; });
            return vorpa::CallResult::integer(m_methods.SepetGuncelle2(
                p.record<TSonucBilgisi>(0).get(), p.integer(1), p.integer(2), p.string(3), p.string(4), p.real(5),
                p.real(6), p.real(7), p.real(8), p.integer(9), p.integer(10), p.real(11), p.real(12), p.real(13)));
        });
        // Runs after every built-in registration and before listen, so the hook sees the complete
        // dispatcher.
        if (customise)
            customise(m_dispatcher, m_methods);
        m_server = std::make_unique<vorpa::RemoteServer>(m_dispatcher);
        // The second hook closes the store's database connection belonging to the calling thread.
        m_server->setThreadHooks([] {}, [this] { m_store.closeThreadConnection(); });
        // Each caller's claimed identity is checked by the methods object against the users in
        // this store.
        m_server->setAuthenticator([this](const vorpa::CallerIdentity &claimed) { return m_methods.authenticate(claimed); });
        // Port 0 lets the system choose a free port, which port() then reports; a failure to
        // listen ends the whole test run.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("reference server did not listen");
    }
    // Closing here stops the listener before the dispatcher, methods and store it refers to are
    // destroyed.
    ~ReferenceServer() { m_server->close(); }
    // Stops listening and drops every connection, as a server that went away would.
    void stop() { m_server->close(); }

    quint16 port() const { return m_server->port(); }
    // Points the connection at this server, speaking for a sample user (as after their login).
    void pointAt(vorpa::DSConnection &connection,
                 const QString &user = QString::fromLatin1(vorpa::SampleData::DemoDealerUser)) const
    {
        connection.setHostName(QStringLiteral("127.0.0.1"));
        connection.setPort(port());
        // The workstation name is "VORPA-" followed by the user, the same prefix session() strips
        // off again.
        connection.setCredentials(QStringLiteral("VORPA-") + user, user, vorpa::SampleData::samplePassword(user));
    }
    // The session record the login would have fetched for a sample workstation ("VORPA-" + user).
    TSonucBilgisi session(const QString &workstation = QString::fromLatin1(vorpa::SampleData::DemoWorkstation)) const
    {
        vorpa::DSConnection connection;
        // Drops the first six characters, the length of "VORPA-": "VORPA-DEMO" becomes the user
        // "DEMO", whose credentials pointAt then sets.
        pointAt(connection, workstation.mid(int(qstrlen("VORPA-"))));
        // Goes through the listening server like a real client, so the record comes back over the
        // same path a login uses.
        connection.Open();
        TServerMethods1Client proxy(connection);
        TSonucBilgisi record;
        // The record is filled from what BuyukGetir returned before the proxy and the connection
        // go out of scope.
        record.Kopyala(*proxy.BuyukGetir(workstation));
        return record;
    }
    vorpa::Store &store() { return m_store; }
    ServerMethods1 &methods() { return m_methods; }

    QStringList searches() const
    {
        // Handlers append from the server's threads, so every read takes the mutex and returns a
        // copy.
        QMutexLocker lock(&m_mutex);
        return m_searches;
    }
    QList<BasketCall> basketCalls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_basketCalls;
    }
    int basketLoads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_basketLoads;
    }

private:
    template <typename F>
    void log(F f)
    {
        QMutexLocker lock(&m_mutex);
        f();
    }

    // Must stay first among the members: m_store's initialiser reads a path from it.
    QTemporaryDir m_dir;
    vorpa::Store m_store;
    ServerMethods1 m_methods;
    vorpa::Dispatcher m_dispatcher;
    std::unique_ptr<vorpa::RemoteServer> m_server;
    // Mutable so the const getters can lock it.
    mutable QMutex m_mutex;
    QStringList m_searches;
    QList<BasketCall> m_basketCalls;
    int m_basketLoads = 0;
};
