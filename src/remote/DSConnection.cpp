#include "DSConnection.h"

#include "FrameCompression.h"
#include "NetworkErrorText.h"
#include "ProtocolError.h"
#include "RemoteError.h"
#include "operations.h"

#include <QDeadlineTimer>
#include <QThreadStorage>
#include <QThread>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QMutex>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <limits>
#include <mutex>
#include <vector>

namespace vorpa {

namespace {

const QString GreetingStep = QStringLiteral("el sıkışma");
// How an older server refuses a greeting of a later version.
const QString OlderServerRefusal = QStringLiteral("Desteklenmeyen protokol sürümü");

// Servers (host:port) that refused a newer greeting, and the newest version each accepted;
// offered that version from then on. Shared by every connection of the process, whichever thread
// opens it.
QMutex g_olderLock;
QHash<QString, quint16> g_olderServers;

quint16 knownOlderServer(const QString &target)
{
    QMutexLocker lock(&g_olderLock);
    return g_olderServers.value(target, 0);
}

void rememberOlderServer(const QString &target, quint16 version)
{
    QMutexLocker lock(&g_olderLock);
    g_olderServers.insert(target, version);
}

// Certificate complaints that only say the certificate is not from a known authority or not for
// this name: a pinned certificate answers them.
bool pinningExcuses(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
        return true;
    default:
        return false;
    }
}

int waitSlice(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left < 0)
        return std::numeric_limits<int>::max();
    return int(std::min<qint64>(left, std::numeric_limits<int>::max()));
}

} // namespace

DSConnection::DSConnection()
{
    m_params = {
        {QStringLiteral("ConnectionName"), QStringLiteral("DataSnapCONNECTION")},
        {QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
        {QStringLiteral("CommunicationProtocol"), QStringLiteral("tcp/ip")},
        {QStringLiteral("HostName"), QString()},
        {QStringLiteral("Port"), QStringLiteral("9090")},
        {QStringLiteral("DSContext"), QStringLiteral("datasnap/")},
        {QStringLiteral("Filters"), QStringLiteral("{}")},
    };
}

DSConnection::~DSConnection() { Close(); }

QString DSConnection::target() const { return QStringLiteral("%1:%2").arg(HostName(), Port()); }

void DSConnection::Open()
{
    if (Connected())
        return;
    drop();
    if (HostName().trimmed().isEmpty())
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("Sunucu adresi belirtilmemiş"));
    bool ok = false;
    const uint port = Port().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("Geçersiz sunucu portu: \"%1\"").arg(Port()));
    m_reused = false;
    if (m_keepConnection && takeKept())
        return;

    // The greeting (and the TLS handshake) share the connect time-out: a silent peer must not
    // hold Open() for a whole call time-out.
    m_deadlineMs = m_connectTimeoutMs;
    m_deadline = QDeadlineTimer(m_deadlineMs);
    connectSocket(quint16(port));
    const quint16 older = knownOlderServer(target());
    quint16 offer = older != 0 ? std::min(older, m_protocolVersion) : m_protocolVersion;
    while (!greet(offer)) {
        // An older server refused the newer greeting and closed: greet it again one version
        // lower, within the same time-out, and remember what it took for the next connections.
        if (offer <= FrameCodec::OldestProtocolVersion)
            breakWith(QStringLiteral("Sunucu el sıkışmayı kabul etmedi (%1)").arg(target()));
        --offer;
        connectSocket(quint16(port));
        rememberOlderServer(target(), offer);
    }
}

bool DSConnection::wantsUncompressed() const
{
    if (m_compression != Compression::Auto)
        return m_compression == Compression::Off;
    const QString host = HostName().trimmed();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

void DSConnection::setCredentials(const QString &workstation, const QString &user, const QString &password)
{
    if (workstation == m_workstation && user == m_user && password == m_password)
        return;
    // A connection open under other credentials would go on speaking for them.
    Close();
    m_workstation = workstation;
    m_user = user;
    m_password = password;
}

bool DSConnection::greet(quint16 version)
{
    HelloMessage hello{version, m_workstation, m_user, m_password};
    hello.uncompressed = wantsUncompressed();
    send(FrameCodec::encode(hello), GreetingStep);
    Message answer;
    try {
        answer = FrameCodec::decode(receive(GreetingStep));
    } catch (const ProtocolError &e) {
        breakWith(QStringLiteral("Sunucunun el sıkışma yanıtı geçersiz (%1): %2").arg(target(), QString::fromUtf8(e.what())));
    }
    if (const auto *failure = std::get_if<FailureMessage>(&answer)) {
        const QString text = failure->message;
        drop();
        if (version > FrameCodec::OldestProtocolVersion && text.startsWith(OlderServerRefusal))
            return false;
        throw RemoteError(RemoteError::Kind::Server, text);
    }
    const auto *welcome = std::get_if<WelcomeMessage>(&answer);
    if (!welcome)
        breakWith(QStringLiteral("Sunucu el sıkışmaya beklenmeyen bir iletiyle yanıt verdi (%1)").arg(target()));
    if (welcome->version != version)
        breakWith(QStringLiteral("Sunucunun protokol sürümü (%1) bu programınkiyle (%2) uyuşmuyor")
                      .arg(welcome->version)
                      .arg(version));
    m_version = version;
    m_userVerified = welcome->userVerified;
    m_nextId = 1;
    m_inStep = true;
    return true;
}

void DSConnection::connectSocket(quint16 port)
{
    m_buffer = std::make_unique<FrameBuffer>(m_maxMessageSize);
    QSslSocket *tls = nullptr;
    if (m_tlsTrust.isEmpty()) {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(HostName(), port);
    } else {
        auto socket = std::make_unique<QSslSocket>();
        tls = socket.get();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Only the given certificates are trusted, not the system's authorities.
        configuration.setCaCertificates(m_tlsTrust);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setProtocol(QSsl::TlsV1_2OrLater);
        tls->setSslConfiguration(configuration);
        // The very certificate given is trusted as it is, whoever issued it and whatever name it
        // carries; an expired or revoked one still is not. Runs inside waitForEncrypted().
        QObject::connect(tls, &QSslSocket::sslErrors, [tls, trusted = m_tlsTrust](const QList<QSslError> &errors) {
            if (!trusted.contains(tls->peerCertificate()))
                return;
            for (const QSslError &error : errors) {
                if (!pinningExcuses(error.error()))
                    return;
            }
            tls->ignoreSslErrors();
        });
        tls->connectToHostEncrypted(HostName(), port);
        m_socket = std::move(socket);
    }
    if (!m_socket->waitForConnected(waitSlice(m_deadline))) {
        const QString cause = m_socket->error() == QAbstractSocket::SocketTimeoutError
            ? QStringLiteral("%1 ms içinde yanıt yok").arg(m_connectTimeoutMs)
            : socketErrorText(m_socket->error());
        drop();
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("Sunucuya bağlanılamadı (%1): %2").arg(target(), cause));
    }
    if (tls && !tls->waitForEncrypted(waitSlice(m_deadline))) {
        QString cause = sslErrorsText(tls->sslHandshakeErrors());
        if (cause.isEmpty()) {
            cause = tls->error() == QAbstractSocket::SocketTimeoutError
                ? QStringLiteral("%1 ms içinde yanıt yok").arg(m_connectTimeoutMs)
                : tls->error() == QAbstractSocket::SslHandshakeFailedError
                ? QStringLiteral("Sunucu şifreli bağlantıyı kabul etmedi (şifresiz çalışıyor olabilir)")
                : socketErrorText(tls->error());
        }
        drop();
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("Sunucuyla güvenli bağlantı kurulamadı (%1): %2").arg(target(), cause));
    }
}

namespace {

// A connection left idle by Close(), waiting on its thread for the next Open() with its settings.
struct KeptConnection {
    QString key;
    std::unique_ptr<QTcpSocket> socket;
    quint16 version = 0;
    bool userVerified = false;
    quint32 nextId = 1;
    QElapsedTimer idle;
};

struct KeptConnections {
    std::vector<KeptConnection> idle; // oldest first
    ~KeptConnections()
    {
        for (KeptConnection &k : idle)
            k.socket->abort();
    }
};

// Per thread, because a blocking socket belongs to the thread that made it. QThreadStorage ends
// a thread's connections while its event dispatcher still exists; the main thread's go when the
// application ends.
QThreadStorage<KeptConnections *> g_kept;

void dropMainThreadKept() { g_kept.setLocalData(nullptr); }

KeptConnections *keptOfThisThread(bool create)
{
    if (!g_kept.hasLocalData()) {
        if (!create)
            return nullptr;
        g_kept.setLocalData(new KeptConnections);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            static std::once_flag once;
            std::call_once(once, [] { qAddPostRoutine(dropMainThreadKept); });
        }
    }
    return g_kept.localData();
}

} // namespace

QString DSConnection::keptKey() const
{
    QString key = QStringLiteral("%1|%2|%3|%4").arg(target()).arg(m_protocolVersion).arg(m_maxMessageSize).arg(wantsUncompressed());
    for (const QSslCertificate &c : m_tlsTrust)
        key += QLatin1Char('|') + QString::fromLatin1(c.digest(QCryptographicHash::Sha256).toHex());
    // A kept connection speaks for whoever greeted on it: only the same credentials take it. The
    // password goes in as a digest, so the key held beside the socket does not carry it.
    QCryptographicHash who(QCryptographicHash::Sha256);
    for (const QString &part : {m_workstation, m_user, m_password}) {
        const QByteArray bytes = part.toUtf8();
        who.addData(QByteArray::number(bytes.size()) + ':' + bytes);
    }
    key += QLatin1Char('|') + QString::fromLatin1(who.result().toHex());
    return key;
}

bool DSConnection::takeKept()
{
    KeptConnections *kept = keptOfThisThread(false);
    if (!kept)
        return false;
    const QString key = keptKey();
    for (auto it = kept->idle.end(); it != kept->idle.begin();) {
        --it;
        if (it->key != key)
            continue;
        KeptConnection k = std::move(*it);
        kept->idle.erase(it);
        // A connection the server (or a balancer) has closed meanwhile shows its end when polled;
        // one idle for long may have been dropped without a word, and one with unasked-for bytes
        // is out of step. Either way it is closed here, before anything is sent on it.
        bool usable = k.idle.elapsed() < KeptIdleMs && k.socket->state() == QAbstractSocket::ConnectedState;
        if (usable && k.socket->bytesAvailable() == 0)
            k.socket->waitForReadyRead(0);
        usable = usable && k.socket->state() == QAbstractSocket::ConnectedState && k.socket->bytesAvailable() == 0;
        if (!usable) {
            k.socket->abort();
            it = kept->idle.end(); // the erase moved the rest
            continue;
        }
        m_socket = std::move(k.socket);
        m_buffer = std::make_unique<FrameBuffer>(m_maxMessageSize);
        m_version = k.version;
        m_userVerified = k.userVerified;
        m_nextId = k.nextId;
        m_inStep = true;
        m_reused = true;
        return true;
    }
    return false;
}

void DSConnection::Close()
{
    const bool keep = m_keepConnection && m_inStep && m_socket && m_buffer && m_buffer->pending() == 0
        && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0
        && m_socket->bytesToWrite() == 0 && QCoreApplication::instance();
    if (keep) {
        KeptConnections *kept = keptOfThisThread(true);
        KeptConnection k;
        k.key = keptKey();
        k.socket = std::move(m_socket);
        k.version = m_version;
        k.userVerified = m_userVerified;
        k.nextId = m_nextId;
        k.idle.start();
        kept->idle.push_back(std::move(k));
        while (kept->idle.size() > size_t(KeptPerThread)) {
            kept->idle.front().socket->abort();
            kept->idle.erase(kept->idle.begin());
        }
    }
    drop();
}

void DSConnection::drop()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_buffer.reset();
    m_inStep = false;
}

bool DSConnection::Connected() const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // Nobody runs an event loop for this socket between calls, so a peer that went away is only
    // noticed when the socket is polled.
    if (m_socket->bytesAvailable() == 0)
        m_socket->waitForReadyRead(0);
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

std::unique_ptr<DSConnection> DSConnection::CloneConnection() const
{
    auto copy = std::make_unique<DSConnection>();
    copy->m_params = m_params;
    copy->m_loginPrompt = m_loginPrompt;
    copy->m_connectTimeoutMs = m_connectTimeoutMs;
    copy->m_callTimeoutMs = m_callTimeoutMs;
    copy->m_maxMessageSize = m_maxMessageSize;
    copy->m_protocolVersion = m_protocolVersion;
    copy->m_keepConnection = m_keepConnection;
    copy->m_compression = m_compression;
    copy->m_tlsTrust = m_tlsTrust;
    copy->m_workstation = m_workstation;
    copy->m_user = m_user;
    copy->m_password = m_password;
    return copy;
}

void DSConnection::breakWith(const QString &text)
{
    drop();
    throw RemoteError(RemoteError::Kind::Transport, text);
}

void DSConnection::send(const QByteArray &frame, const QString &what)
{
    m_socket->write(frame);
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(waitSlice(m_deadline))) {
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                m_peerClosed = true;
                breakWith(QStringLiteral("Sunucu bağlantısı kesildi (%1, %2): %3")
                              .arg(target(), what, socketErrorText(m_socket->error())));
            }
            breakWith(QStringLiteral("Sunucuya %1 ms içinde gönderilemedi (%2, %3)").arg(m_deadlineMs).arg(target(), what));
        }
    }
}

QByteArray DSConnection::receive(const QString &what)
{
    for (;;) {
        try {
            if (std::optional<QByteArray> body = m_buffer->next())
                return *body;
        } catch (const ProtocolError &e) {
            breakWith(QStringLiteral("Sunucudan geçersiz yanıt (%1, %2): %3").arg(target(), what, QString::fromUtf8(e.what())));
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_peerClosed = true;
            // A TLS server drops a plain greeting without a word.
            const bool plainGreeting = what == GreetingStep && m_tlsTrust.isEmpty();
            breakWith(QStringLiteral("Sunucu bağlantıyı yanıt vermeden kapattı (%1, %2)%3")
                          .arg(target(), what,
                               plainGreeting ? QStringLiteral("; sunucu şifreli bağlantı (TLS) bekliyorsa "
                                                              "sertifikasını --tls-ca ile veriniz")
                                             : QString()));
        }
        if (m_deadline.hasExpired())
            breakWith(QStringLiteral("Sunucu %1 ms içinde yanıt vermedi (%2, %3)").arg(m_deadlineMs).arg(target(), what));
        m_socket->waitForReadyRead(waitSlice(m_deadline));
        m_buffer->append(m_socket->readAll());
    }
}

bool DSConnection::isRepeatable(QStringView method)
{
    static const QStringList writes = {
        QStringLiteral("SepetEkle2"),      QStringLiteral("SepetGuncelle2"),      QStringLiteral("SepetSatirSil"),
        QStringLiteral("SepetHepsiniSil"), QStringLiteral("SepetSecimGuncelle"),  QStringLiteral("SiparisKaydet"),
        QStringLiteral("BakiyeDuzenle"),   QStringLiteral("BakiyeDegistir"),      QStringLiteral("BakiyeFiyatDegistir"),
        QStringLiteral("MailGonserCari"),  QStringLiteral("MailGonserCariNormal"), QStringLiteral("SanalposSiranoVer"),
    };
    const QLatin1StringView prefix(ServerClassPrefix);
    const QStringView name = method.startsWith(prefix) ? method.mid(prefix.size()) : method;
    return findOperation(name) != nullptr && !writes.contains(name);
}

ReplyMessage DSConnection::call(const QString &method, const QList<WireValue> &params)
{
    try {
        return callOnce(method, params);
    } catch (const RemoteError &e) {
        if (e.kind() != RemoteError::Kind::Transport || !m_peerClosed || !isRepeatable(method))
            throw;
        // No server to ask again (the only one is gone): what happened to the call is the
        // failure to tell, not the refused connection after it.
        try {
            Open();
        } catch (const std::exception &) {
            throw e;
        }
    }
    return callOnce(method, params);
}

ReplyMessage DSConnection::callOnce(const QString &method, const QList<WireValue> &params)
{
    m_peerClosed = false;
    if (!Connected())
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("Sunucu bağlantısı açık değil (%1)").arg(method));
    CallMessage message{m_nextId++, method, params};
    QByteArray frame;
    try {
        frame = FrameCodec::encode(message);
    } catch (const ProtocolError &e) {
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("%1: %2").arg(method, QString::fromUtf8(e.what())));
    }
    // Below version 3 the greeting cannot ask for nothing compressed; the server compresses, and
    // so may this side.
    const bool plain = m_version >= FrameCodec::IdentityVersion && wantsUncompressed();
    frame = FrameCompression::pack(frame, plain ? 0 : FrameCompression::methodFor(m_version));
    m_deadlineMs = m_callTimeoutMs;
    m_deadline = QDeadlineTimer(m_deadlineMs);
    // Until its answer is in, the connection is out of step and is never kept.
    m_inStep = false;
    send(frame, method);
    Message answer;
    try {
        const QByteArray body = receive(method);
        answer = FrameCodec::decode(m_version >= 2 ? FrameCompression::unpack(body, m_maxMessageSize) : body);
    } catch (const ProtocolError &e) {
        breakWith(QStringLiteral("Sunucudan geçersiz yanıt (%1, %2): %3").arg(target(), method, QString::fromUtf8(e.what())));
    }
    if (auto *reply = std::get_if<ReplyMessage>(&answer)) {
        if (reply->id != message.id)
            breakWith(QStringLiteral("Sunucu başka bir çağrıya yanıt verdi (%1)").arg(method));
        m_inStep = true;
        return std::move(*reply);
    }
    if (const auto *failure = std::get_if<FailureMessage>(&answer)) {
        const QString text = failure->message;
        // Id 0 is the server refusing the connection itself; it closes its side.
        if (failure->id == 0)
            drop();
        else if (failure->id != message.id)
            breakWith(QStringLiteral("Sunucu başka bir çağrıya yanıt verdi (%1)").arg(method));
        else
            m_inStep = true;
        throw RemoteError(RemoteError::Kind::Server, text);
    }
    breakWith(QStringLiteral("Sunucu beklenmeyen bir iletiyle yanıt verdi (%1)").arg(method));
}

} // namespace vorpa
