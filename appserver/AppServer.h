#pragma once

#include "RemoteServer.h"
#include "WebFront.h"

#include <QHostAddress>
#include <QString>

#include <chrono>

#include <memory>

class ServerMethods1;

namespace vorpa {

class Dispatcher;
class Store;

/// The whole reference server in one object: the store (created with sample data when new), the
/// operations behind the remote-call port, and the web side on its own thread.
class AppServer {
public:
    struct Options {
        QString database;
        QString setupFile;
        quint32 seed = 1;
        int catalogueSize = 20000;
        QHostAddress address = QHostAddress::Any;
        quint16 port = 9090;
        quint16 webPort = 8080;
        bool logCalls = true;
        /// Connections, workers, time-outs and memory of the remote-call port.
        ServerLimits limits;
        /// Sizes, deadlines, connection caps and memory of the web side.
        WebLimits web;
        // Both set: the remote-call port speaks TLS with this PEM certificate (chain) and key.
        QString tlsCertificate;
        QString tlsKey;
        /// Migration aid, off by default: clients of protocol versions 1 and 2 (which say nothing
        /// about their user) are served, trusted as before for the operations without a session
        /// record. Otherwise they are refused at their greeting.
        bool allowAnonymous = false;
        /// Tests only: passwords hashed at libsodium's smallest cost (passwords::setWeakCostForTests).
        bool weakPasswordHashes = false;
    };

    explicit AppServer(const Options &options);
    ~AppServer();
    AppServer(const AppServer &) = delete;
    AppServer &operator=(const AppServer &) = delete;

    /// Creates the schema and the sample data when the database is new (true), or brings an older
    /// database up to the current indexes and hashes the passwords it still keeps in clear (false).
    bool prepareStore();
    /// Listens on both ports; false with a Turkish reason in error when either fails.
    bool start(QString *error = nullptr);
    /// Stops both sides and waits for their threads. Safe to call twice.
    void stop();

    quint16 port() const;
    /// The connection limit in force (the configured one, lowered to fit the open-file limit).
    int maxConnections() const;
    quint16 webPort() const { return m_webPort; }
    Store &store() { return *m_store; }

private:
    struct WebThread;

    Options m_options;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ServerMethods1> m_methods;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<RemoteServer> m_remote;
    std::unique_ptr<WebThread> m_web;
    quint16 m_webPort = 0;
};

} // namespace vorpa
