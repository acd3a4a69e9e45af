#pragma once

#include "CallerIdentity.h"
#include "FrameCodec.h"

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QTcpSocket;

namespace vorpa {

class Dispatcher;
struct TlsIdentity;

/// What keeps the server up whatever its callers do. Defaults are what a deployment uses;
/// tests shorten the time-outs.
struct ServerLimits {
    /// Connections served at once; one more is answered "Sunucu meşgul, lütfen tekrar deneyiniz."
    /// and closed. Each costs one open file, so keep it well under the process's open-file limit.
    int maxConnections = 500;
    /// Threads that run operations, shared by every connection (each has its own database
    /// connection through the thread hooks).
    int workerThreads = 4;
    /// A connection without a call for this long is closed.
    std::chrono::milliseconds idleTimeout = std::chrono::minutes(10);
    /// The greeting, and every message once its first byte is in, must be complete within this.
    std::chrono::milliseconds readTimeout = std::chrono::seconds(30);
    /// An answer the client does not take must make progress within this, else the connection
    /// is dropped.
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(60);
    /// What the incomplete incoming messages of all connections may hold together; the
    /// connection whose bytes would go beyond it is refused as busy.
    qint64 partialFrameBudget = 32ll * 1024 * 1024;
    /// Login attempts (greetings with a user name) from one workstation or one address that
    /// have had no success are checked no sooner than this after the previous one once two have
    /// been made, twice as long with each further attempt, up to loginMaxDelay (LoginThrottle).
    /// The maximum stays below the client's connect time-out (10 s), which the greeting shares.
    std::chrono::milliseconds loginFirstDelay = std::chrono::milliseconds(250);
    std::chrono::milliseconds loginMaxDelay = std::chrono::seconds(5);
};

/// Accepts client connections on a TCP port and serves them through a Dispatcher (see
/// Dispatcher.h for how to use it). All sockets are served by one I/O thread with Qt's event
/// loop; operations run on a fixed set of worker threads, so the thread count does not grow with
/// the number of clients. A connection has at most one call in hand: its next message is not read
/// until the answer to the previous one has been written out. The owner's thread may block (a
/// test calling through the client proxy, for instance).
class RemoteServer {
public:
    /// Makes the socket of an accepted connection; the one place where a connection's transport
    /// is chosen (a TLS socket that has started its server handshake may be returned). Runs on
    /// the I/O thread; the socket gets the given parent. nullptr refuses the connection.
    using SocketFactory = std::function<QTcpSocket *(qintptr descriptor, QObject *parent)>;
    /// Decides who a greeting of version 3 or later speaks for: gets what the greeting said (and
    /// the peer's address) and returns it with userId set when the user and password are right,
    /// the password cleared when they are not. Runs on a worker thread; may be slow.
    using Authenticator = std::function<CallerIdentity(const CallerIdentity &claimed)>;

    /// The dispatcher must outlive the server and not change while it listens.
    explicit RemoteServer(const Dispatcher &dispatcher);
    ~RemoteServer();
    RemoteServer(const RemoteServer &) = delete;
    RemoteServer &operator=(const RemoteServer &) = delete;

    /// Run on each worker thread when it starts and when it ends (set before listen()).
    void setThreadHooks(std::function<void()> started, std::function<void()> finished);
    /// Larger length prefixes are refused and the connection closed (default 256 MiB).
    void setMaxMessageSize(quint32 bytes);
    /// The newest protocol version spoken (default FrameCodec::ProtocolVersion); 1 serves exactly
    /// as a server of version 1 does, refusing later greetings. Set before listen().
    void setProtocolVersion(quint16 version);
    /// Set before listen().
    void setLimits(const ServerLimits &limits);
    const ServerLimits &limits() const;
    /// Set before listen(); the default makes a plain QTcpSocket.
    void setSocketFactory(SocketFactory factory);
    /// With an identity every connection is encrypted with TLS, and a client that does not
    /// complete the handshake is dropped (set before listen()). Without one: plain TCP.
    void setTlsIdentity(std::shared_ptr<const TlsIdentity> identity);

    /// With an authenticator, a greeting that names a user is checked by it (after the delay
    /// of repeated failures, see ServerLimits) before it is welcomed, and every call runs with
    /// the connection's identity (currentCaller()). A greeting of a version before
    /// FrameCodec::IdentityVersion is then refused with anonymousRefusedText() unless
    /// allowAnonymous. Without one (the default) every greeting is welcomed as it is and no user
    /// is ever proven. Set before listen().
    void setAuthenticator(Authenticator authenticator, bool allowAnonymous = false);

    /// Port 0 picks a free port; port() tells which.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;
    /// Connections being served right now.
    int connectionCount() const;
    /// Stops accepting, drops every connection, lets running operations finish and waits for
    /// the threads. Safe to call twice.
    void close();

    /// The text a connection beyond the limits is refused with.
    static QString busyText();
    /// The text an anonymous greeting is refused with when identities are required.
    static QString anonymousRefusedText();
    /// The text a login attempt is refused with when the attempts before it from its workstation
    /// or address already wait for longer than a minute.
    static QString tooManyAttemptsText();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vorpa
