#pragma once

#include "FrameBuffer.h"
#include "FrameCodec.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>

#include <memory>

class QTcpSocket;

namespace vorpa {

/// The client's connection component: named connection settings, a blocking TCP connection to
/// the application server used by whichever single thread owns it, and one call at a time.
class DSConnection {
public:
    static constexpr int DefaultConnectTimeoutMs = 10000;
    static constexpr int DefaultCallTimeoutMs = 60000;

    DSConnection();
    ~DSConnection();
    DSConnection(const DSConnection &) = delete;
    DSConnection &operator=(const DSConnection &) = delete;

    // Named settings: ConnectionName "DataSnapCONNECTION", DriverName "DataSnap",
    // CommunicationProtocol "tcp/ip", HostName, Port "9090", DSContext "datasnap/", Filters "{}",
    // LoginPrompt "False". Only HostName and Port affect the connection.
    QString param(const QString &name) const { return m_params.value(name); }
    void setParam(const QString &name, const QString &value) { m_params.insert(name, value); }
    const QMap<QString, QString> &params() const { return m_params; }

    QString HostName() const { return param(QStringLiteral("HostName")); }
    void setHostName(const QString &host) { setParam(QStringLiteral("HostName"), host); }
    QString Port() const { return param(QStringLiteral("Port")); }
    void setPort(const QString &port) { setParam(QStringLiteral("Port"), port); }
    void setPort(quint16 port) { setPort(QString::number(port)); }
    bool LoginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool value) { m_loginPrompt = value; }

    int connectTimeout() const { return m_connectTimeoutMs; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    int callTimeout() const { return m_callTimeoutMs; }
    void setCallTimeout(int ms) { m_callTimeoutMs = ms; }
    quint32 maxMessageSize() const { return m_maxMessageSize; }
    void setMaxMessageSize(quint32 bytes) { m_maxMessageSize = bytes; }

    /// The protocol version offered in the greeting (default FrameCodec::ProtocolVersion): 1 is
    /// the uncompressed protocol, 2 adds compression, 3 says who is calling (setCredentials). An
    /// older server refusing the offer is greeted again one version lower at once, and that host
    /// and port get the version it took from then on.
    quint16 protocolVersion() const { return m_protocolVersion; }
    void setProtocolVersion(quint16 version) { m_protocolVersion = version; }
    /// Whether answers (and calls) travel compressed on versions that allow it. Auto, the
    /// default: yes, unless the host is this machine (a loopback address or "localhost"), where
    /// there is no line to save and compressing only costs both sides time. From version 3 the
    /// greeting asks the server accordingly; to an older server it always offers compression.
    enum class Compression { Auto, On, Off };
    Compression compression() const { return m_compression; }
    void setCompression(Compression compression) { m_compression = compression; }
    /// True when this connection's greeting asks for nothing compressed.
    bool wantsUncompressed() const;

    /// The version the open connection speaks (0 while closed).
    quint16 negotiatedVersion() const { return m_socket ? m_version : 0; }

    /// Who the connection speaks for, said in every greeting of version 3 or later: the
    /// workstation identifier, and once the user has typed them, the user name and password
    /// (copied by CloneConnection, so background jobs' connections say the same). The server
    /// checks them; a wrong or missing password leaves a connection that may only ask who the
    /// workstation belongs to. The password travels as it is: use TLS off the local machine.
    void setCredentials(const QString &workstation, const QString &user, const QString &password);
    const QString &workstation() const { return m_workstation; }
    const QString &user() const { return m_user; }
    /// True when the server accepted the user and password of the open connection's greeting.
    bool userVerified() const { return m_socket && m_userVerified; }

    /// With certificates, the connection is encrypted with TLS and trusts exactly these: a server
    /// whose certificate is one of them, or was issued by one of them for the host name, is
    /// accepted; any other is refused. Empty (the default): plain TCP.
    const QList<QSslCertificate> &tlsTrust() const { return m_tlsTrust; }
    void setTlsTrust(const QList<QSslCertificate> &certificates) { m_tlsTrust = certificates; }

    /// Kept connections (on by default): Close() leaves a connection that is open and in step
    /// with the server idle, kept by the calling thread for up to KeptIdleMs, and the next Open()
    /// of a connection with the same settings on that thread takes it instead of connecting and
    /// greeting again. One the server has closed meanwhile is noticed before any call is sent on
    /// it and replaced by a new connection; nothing is ever sent twice.
    static constexpr int KeptIdleMs = 30000;
    static constexpr int KeptPerThread = 4;
    bool keepConnection() const { return m_keepConnection; }
    void setKeepConnection(bool keep) { m_keepConnection = keep; }

    /// Connects and greets the server (or takes a kept connection); does nothing when already
    /// connected. Raises RemoteError (transport) with a Turkish text naming the host, port and
    /// cause.
    void Open();
    /// Ends the use of the connection: kept for the next Open() when it is in step (see
    /// keepConnection()), closed otherwise. Connected() reads false afterwards either way.
    void Close();
    /// True when the last Open() took a kept connection.
    bool reusedConnection() const { return m_reused; }
    /// True while the socket is connected and has not broken; a dropped peer reads as false.
    bool Connected() const;

    /// Same settings and time-outs, not open; owned by the caller.
    std::unique_ptr<DSConnection> CloneConnection() const;

    /// Sends one call and waits for its answer. A server failure raises RemoteError(Server) with
    /// the server's text and leaves the connection usable; a transport failure or a malformed
    /// answer raises RemoteError(Transport) and closes the connection. A read whose server
    /// closed the connection before answering (stopped, restarted, lost behind a balancer) is
    /// sent once more on a new connection; a call that changes something never is, since it may
    /// have run.
    ReplyMessage call(const QString &method, const QList<WireValue> &params);

    /// True for the operations that only read: asking twice changes nothing.
    static bool isRepeatable(QStringView method);

private:
    ReplyMessage callOnce(const QString &method, const QList<WireValue> &params);
    QByteArray receive(const QString &what);
    void send(const QByteArray &frame, const QString &what);
    [[noreturn]] void breakWith(const QString &text);
    void drop();
    QString keptKey() const;
    bool takeKept();
    QString target() const;
    void connectSocket(quint16 port);
    bool greet(quint16 version);

    QMap<QString, QString> m_params;
    bool m_loginPrompt = false;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    int m_callTimeoutMs = DefaultCallTimeoutMs;
    quint32 m_maxMessageSize = FrameCodec::DefaultMaxMessageSize;
    quint16 m_protocolVersion = FrameCodec::ProtocolVersion;
    quint16 m_version = 0;
    bool m_keepConnection = true;
    Compression m_compression = Compression::Auto;
    bool m_inStep = false; // greeted, and no call left half done
    bool m_reused = false;
    bool m_peerClosed = false; // the last failure was the server closing the connection
    QList<QSslCertificate> m_tlsTrust;
    QString m_workstation;
    QString m_user;
    QString m_password;
    bool m_userVerified = false;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<FrameBuffer> m_buffer;
    quint32 m_nextId = 1;
    int m_deadlineMs = 0;
    QDeadlineTimer m_deadline;
};

} // namespace vorpa
