#include "RemoteServer.h"

#include "Dispatcher.h"
#include "FrameBuffer.h"
#include "FrameCompression.h"
#include "LoginThrottle.h"
#include "ProtocolError.h"
#include "TlsSupport.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QSslSocket>
#include <QTimer>
#include <QWaitCondition>
#include <QtEndian>

#include <atomic>
#include <deque>
#include <unordered_map>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vorpa {

namespace {

using std::chrono::milliseconds;

struct ServerSettings {
    const Dispatcher *dispatcher = nullptr;
    std::function<void()> started;
    std::function<void()> finished;
    quint32 maxMessageSize = FrameCodec::DefaultMaxMessageSize;
    quint16 protocolVersion = FrameCodec::ProtocolVersion;
    ServerLimits limits;
    RemoteServer::SocketFactory socketFactory;
    RemoteServer::Authenticator authenticator;
    bool allowAnonymous = false;
};

// What a greeting may carry; anything longer is no real caller's.
constexpr qsizetype kMaxIdentityText = 256;

LoginThrottle::Policy throttlePolicy(const ServerLimits &limits)
{
    LoginThrottle::Policy policy;
    policy.firstDelay = limits.loginFirstDelay;
    policy.maxDelay = limits.loginMaxDelay;
    return policy;
}

// Bytes read from the socket at a time; Qt's own buffer holds no more, so a connection that is
// not being read leaves the rest in the kernel and the sender is slowed down by TCP itself.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// Refused connections still being told why; beyond this they are simply closed.
constexpr int kMaxRefusing = 128;

QTcpSocket *plainSocket(qintptr descriptor, QObject *parent)
{
    auto *socket = new QTcpSocket(parent);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
#ifdef Q_OS_UNIX
        ::close(int(descriptor));
#endif
        return nullptr;
    }
    return socket;
}

// A fixed set of threads running queued jobs; the hooks run on each thread at its start and end.
class WorkerPool {
public:
    WorkerPool(int threads, const std::function<void()> &started, const std::function<void()> &finished)
    {
        for (int i = 0; i < qMax(1, threads); ++i) {
            m_threads.emplace_back(QThread::create([this, started, finished] {
                if (started)
                    started();
                work();
                if (finished)
                    finished();
            }));
            m_threads.back()->setObjectName(QStringLiteral("vorpa-worker-%1").arg(i + 1));
            m_threads.back()->start();
        }
    }

    ~WorkerPool() { stop(); }

    void post(std::function<void()> job)
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(job));
        m_wake.wakeOne();
    }

    /// Drops the jobs not yet started, lets the running ones finish and joins the threads.
    void stop()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_jobs.clear();
            m_wake.wakeAll();
        }
        for (auto &thread : m_threads)
            thread->wait();
        m_threads.clear();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                QMutexLocker lock(&m_mutex);
                while (!m_stopping && m_jobs.empty())
                    m_wake.wait(&m_mutex);
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

class Listener;

// One client connection. Lives on the I/O thread; its operation runs on a worker.
class Connection : public QObject {
public:
    Connection(Listener &owner, quint64 id, QTcpSocket *socket);

    /// The answer to the call in hand, from a worker.
    void deliver(const QByteArray &frame);
    /// The authenticator's verdict on the greeting, from a worker.
    void welcome(std::shared_ptr<const CallerIdentity> identity);
    /// The greeting is not taken: the client is told why and the connection closed.
    void refuseGreeting(const QString &text) { refuse(0, text); }
    /// Drops the connection at once (server shutting down, or its place is needed).
    void drop();
    /// Since when (monotonic ms) the connection waits for its client without holding anything
    /// (no call, no partial message); -1 while it does hold something.
    qint64 waitingSince() const { return m_waitingSince; }

private:
    enum class State { Reading, Running, Writing };

    void pump();
    void handle(const QByteArray &body);
    void greet(const HelloMessage &hello);
    void sendAnswer(const QByteArray &frame);
    void refuse(quint32 id, const QString &text);
    void closeQuietly();
    void onBytesWritten();
    void account();
    void arm();
    void onTimeout();
    void finish();

    Listener &m_owner;
    const ServerSettings &m_settings;
    quint64 m_id;
    QTcpSocket *m_socket;
    FrameBuffer m_buffer;
    QTimer m_timer;
    QElapsedTimer m_frameStarted; // since the first byte of the message being read came in
    qint64 m_accounted = 0;       // this connection's share of the partial-message budget
    qint64 m_waitingSince = -1;
    State m_state = State::Reading;
    bool m_greeted = false;
    quint16 m_version = 0; // the greeting's version
    quint8 m_compression = 0; // the method answers are sent with: none for version 1 or when asked
    std::shared_ptr<const CallerIdentity> m_identity;
    bool m_closing = false;
    bool m_finished = false;
};

// The listening socket and every connection, living on the server's I/O thread.
class Listener : public QTcpServer {
public:
    explicit Listener(const ServerSettings &settings)
        : m_settings(settings)
        , m_pool(settings.limits.workerThreads, settings.started, settings.finished)
    {
        setMaxPendingConnections(1024);
        // Out of descriptors, Qt stops accepting; try again shortly instead of never.
        QObject::connect(this, &QTcpServer::acceptError, this, [this] {
            QTimer::singleShot(200, this, [this] { resumeAccepting(); });
        });
    }

    const ServerSettings &settings() const { return m_settings; }
    int sessionCount() const { return m_count.load(); }

    void dispatch(quint64 id, CallMessage call, quint8 compression, std::shared_ptr<const CallerIdentity> identity)
    {
        const Dispatcher *dispatcher = m_settings.dispatcher;
        m_pool.post([this, id, dispatcher, compression, identity = std::move(identity), call = std::move(call)] {
            QByteArray frame = dispatcher->answer(call, identity.get());
            // Compressed on the worker, not on the I/O thread every connection shares.
            frame = FrameCompression::pack(frame, compression);
            // The listener outlives every job: shutdown() joins the pool before it is deleted.
            QMetaObject::invokeMethod(
                this, [this, id, frame = std::move(frame)] { deliver(id, frame); }, Qt::QueuedConnection);
        });
    }

    /// Checks a greeting's user and password with the authenticator on a worker, after the
    /// delay its workstation and address have earned; the verdict goes to the connection.
    void authenticate(quint64 id, CallerIdentity claimed)
    {
        const QStringList keys = throttleKeys(claimed);
        // Which password was tried, without keeping it: a client's own connections side by side
        // carry the same one.
        const QByteArray proof = QCryptographicHash::hash(
            (claimed.user + QChar(0) + claimed.password).toUtf8(), QCryptographicHash::Sha256);
        const auto wait = m_throttle.admit(keys, proof, QDeadlineTimer::current().deadline());
        if (!wait) {
            const auto it = m_connections.find(id);
            if (it != m_connections.end())
                it->second->refuseGreeting(RemoteServer::tooManyAttemptsText());
            return;
        }
        auto check = [this, id, keys, proof, claimed = std::move(claimed)] {
            m_pool.post([this, id, keys, proof, claimed] {
                CallerIdentity verdict;
                try {
                    verdict = m_settings.authenticator(claimed);
                } catch (const std::exception &) {
                    verdict = claimed;
                    verdict.userId = 0;
                }
                if (!verdict.verified())
                    verdict.password.clear();
                auto identity = std::make_shared<const CallerIdentity>(std::move(verdict));
                QMetaObject::invokeMethod(
                    this, [this, id, keys, proof, identity] { verdictReached(id, keys, proof, identity); },
                    Qt::QueuedConnection);
            });
        };
        // The wait runs on this thread's timers: nobody's thread sleeps through it.
        if (wait->count() > 0)
            QTimer::singleShot(*wait, this, check);
        else
            check();
    }

    /// Adds bytes (negative: releases them) to what partial messages hold; false when the
    /// budget is exceeded.
    bool reserve(qint64 delta)
    {
        m_partialBytes += delta;
        return delta <= 0 || m_partialBytes <= m_settings.limits.partialFrameBudget;
    }

    void ended(quint64 id)
    {
        if (m_connections.erase(id) > 0)
            m_count.fetch_sub(1);
    }

    void shutdown()
    {
        QTcpServer::close();
        auto connections = std::move(m_connections);
        m_connections.clear();
        for (auto &[id, connection] : connections)
            connection->drop();
        m_count.store(0);
        m_pool.stop();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = m_settings.socketFactory ? m_settings.socketFactory(descriptor, this)
                                                      : plainSocket(descriptor, this);
        if (!socket)
            return;
        if (m_count.load() >= m_settings.limits.maxConnections && !evictLongestWaiting()) {
            refuseBusy(socket);
            return;
        }
        const quint64 id = ++m_nextId;
        m_count.fetch_add(1);
        m_connections.emplace(id, new Connection(*this, id, socket));
    }

private:
    static QStringList throttleKeys(const CallerIdentity &claimed)
    {
        // Trimmed as the store looks it up, so that blanks around it make no new key.
        return {QStringLiteral("bilgisayar:") + claimed.workstation.trimmed(),
                QStringLiteral("adres:") + claimed.address.toString()};
    }

    void verdictReached(quint64 id, const QStringList &keys, const QByteArray &proof,
                        const std::shared_ptr<const CallerIdentity> &identity)
    {
        m_throttle.finished(keys, proof, identity->verified());
        const auto it = m_connections.find(id);
        if (it != m_connections.end())
            it->second->welcome(identity);
    }

    void deliver(quint64 id, const QByteArray &frame)
    {
        const auto it = m_connections.find(id);
        if (it != m_connections.end())
            it->second->deliver(frame);
        // Otherwise the client went away while its operation ran: the answer is dropped.
    }

    // At the limit, a new client takes the place of the connection that has waited longest for
    // its client; such a client notices the closed connection and connects again when it has
    // something to ask. Only when every connection is busy is the newcomer refused.
    bool evictLongestWaiting()
    {
        Connection *longest = nullptr;
        for (const auto &[id, connection] : m_connections) {
            const qint64 since = connection->waitingSince();
            if (since >= 0 && (!longest || since < longest->waitingSince()))
                longest = connection;
        }
        if (!longest)
            return false;
        longest->drop();
        return true;
    }

    void refuseBusy(QTcpSocket *socket)
    {
        if (m_refusing >= kMaxRefusing) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++m_refusing;
        QObject::connect(socket, &QObject::destroyed, this, [this] { --m_refusing; });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(m_settings.limits.writeTimeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->write(FrameCodec::encode(FailureMessage{0, RemoteServer::busyText()}));
        socket->disconnectFromHost();
    }

    const ServerSettings &m_settings;
    WorkerPool m_pool;
    LoginThrottle m_throttle{throttlePolicy(m_settings.limits)};
    std::unordered_map<quint64, Connection *> m_connections;
    std::atomic<int> m_count{0};
    quint64 m_nextId = 0;
    qint64 m_partialBytes = 0;
    int m_refusing = 0;
};

Connection::Connection(Listener &owner, quint64 id, QTcpSocket *socket)
    : QObject(&owner)
    , m_owner(owner)
    , m_settings(owner.settings())
    , m_id(id)
    , m_socket(socket)
    , m_buffer(owner.settings().maxMessageSize)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { onTimeout(); });
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { pump(); });
    QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { onBytesWritten(); });
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
    // The greeting is read under the read time-out from the moment of connecting.
    m_frameStarted.start();
    arm();
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    else if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void Connection::deliver(const QByteArray &frame)
{
    if (m_finished || m_closing || m_state != State::Running)
        return;
    sendAnswer(frame);
}

void Connection::welcome(std::shared_ptr<const CallerIdentity> identity)
{
    if (m_finished || m_closing || m_state != State::Running)
        return;
    const bool verified = identity->verified();
    m_identity = std::move(identity);
    m_greeted = true;
    sendAnswer(FrameCodec::encode(WelcomeMessage{m_version, verified}));
}

void Connection::drop()
{
    m_closing = true;
    m_socket->abort();
    finish();
}

void Connection::pump()
{
    while (!m_finished && !m_closing && m_state == State::Reading) {
        std::optional<QByteArray> body;
        try {
            body = m_buffer.next();
        } catch (const ProtocolError &e) {
            // The framing itself is broken: nothing after this point can be trusted.
            m_buffer.clear();
            account();
            refuse(0, QString::fromUtf8(e.what()));
            return;
        }
        if (body) {
            account();
            // What is left over is the start of the next message; its time runs from now.
            if (m_buffer.pending() > 0)
                m_frameStarted.start();
            else
                m_frameStarted.invalidate();
            handle(*body);
            continue;
        }
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            break;
        if (m_buffer.pending() == 0 && m_greeted)
            m_frameStarted.start();
        m_buffer.append(m_socket->read(available));
        if (!m_owner.reserve(m_buffer.pending() - m_accounted)) {
            // Given back at once, so that the others do not pay for this one while it closes.
            m_owner.reserve(-m_buffer.pending());
            m_accounted = 0;
            m_buffer.clear();
            refuse(0, RemoteServer::busyText());
            return;
        }
        m_accounted = m_buffer.pending();
    }
    arm();
}

void Connection::account()
{
    const qint64 held = m_buffer.pending();
    m_owner.reserve(held - m_accounted);
    m_accounted = held;
}

void Connection::handle(const QByteArray &body)
{
    Message message;
    try {
        // A compressed frame (version 2 and later) holds the call; inflating it is limited like an
        // incoming frame: by the message limit and by what partial messages may hold.
        const quint32 limit = quint32(std::min<qint64>(m_settings.maxMessageSize, m_settings.limits.partialFrameBudget));
        message = FrameCodec::decode(m_version >= 2 ? FrameCompression::unpack(body, limit) : body);
    } catch (const ProtocolError &e) {
        const QString text = QStringLiteral("Geçersiz ileti: %1").arg(QString::fromUtf8(e.what()));
        // A whole call frame that cannot be decoded leaves the stream in step: it is answered
        // under its own id and the connection goes on. Anything else concerns the connection.
        quint32 id = 0;
        if (body.size() >= 5 && quint8(body[0]) == quint8(FrameCodec::Kind::Call))
            id = qFromBigEndian<quint32>(body.constData() + 1);
        if (m_greeted && id != 0)
            sendAnswer(FrameCodec::encode(FailureMessage{id, text}));
        else
            refuse(0, text);
        return;
    }
    if (auto *hello = std::get_if<HelloMessage>(&message)) {
        if (m_greeted) {
            refuse(0, QStringLiteral("Sunucu bu iletiyi beklemiyordu"));
            return;
        }
        greet(*hello);
        return;
    }
    if (auto *call = std::get_if<CallMessage>(&message)) {
        if (!m_greeted) {
            refuse(0, QStringLiteral("Çağrıdan önce el sıkışma yapılmadı"));
            return;
        }
        if (call->id == 0) {
            // Id 0 is reserved for failures of the connection itself.
            refuse(0, QStringLiteral("Geçersiz ileti: çağrı numarası 0 olamaz"));
            return;
        }
        m_state = State::Running;
        m_timer.stop();
        m_owner.dispatch(m_id, std::move(*call), m_compression, m_identity);
        return;
    }
    refuse(0, QStringLiteral("Sunucu bu iletiyi beklemiyordu"));
}

void Connection::greet(const HelloMessage &hello)
{
    // Every version from the oldest up to this server's is spoken, in the client's choice.
    if (hello.version < FrameCodec::OldestProtocolVersion || hello.version > m_settings.protocolVersion) {
        refuse(0, QStringLiteral("Desteklenmeyen protokol sürümü: %1 (sunucu %2 sürümünü konuşur)")
                      .arg(hello.version)
                      .arg(m_settings.protocolVersion));
        return;
    }
    m_version = hello.version;
    m_compression = hello.uncompressed ? 0 : FrameCompression::methodFor(m_version);
    auto claimed = std::make_shared<CallerIdentity>();
    claimed->version = hello.version;
    claimed->workstation = hello.workstation;
    claimed->user = hello.user;
    claimed->address = m_socket->peerAddress();
    if (m_settings.authenticator && claimed->anonymous() && !m_settings.allowAnonymous) {
        refuse(0, RemoteServer::anonymousRefusedText());
        return;
    }
    if (hello.workstation.size() > kMaxIdentityText || hello.user.size() > kMaxIdentityText
        || hello.password.size() > kMaxIdentityText) {
        refuse(0, QStringLiteral("Geçersiz ileti: kimlik bilgileri çok uzun"));
        return;
    }
    if (!m_settings.authenticator || hello.user.isEmpty()) {
        // Nobody to prove: the connection speaks for its workstation (or, anonymous, for nobody).
        m_identity = std::move(claimed);
        m_greeted = true;
        sendAnswer(FrameCodec::encode(WelcomeMessage{m_version, false}));
        return;
    }
    claimed->password = hello.password;
    m_state = State::Running;
    m_timer.stop();
    m_owner.authenticate(m_id, std::move(*claimed));
}

void Connection::sendAnswer(const QByteArray &frame)
{
    m_state = State::Writing;
    m_socket->write(frame);
    arm();
}

void Connection::onBytesWritten()
{
    if (m_socket->bytesToWrite() > 0 || m_state != State::Writing) {
        arm(); // progress: the write time-out starts again
        return;
    }
    m_state = State::Reading;
    pump();
}

void Connection::refuse(quint32 id, const QString &text)
{
    if (m_closing)
        return;
    m_socket->write(FrameCodec::encode(FailureMessage{id, text}));
    m_closing = true;
    m_socket->disconnectFromHost();
    arm();
}

void Connection::closeQuietly()
{
    m_closing = true;
    m_socket->disconnectFromHost();
    arm();
}

void Connection::arm()
{
    if (m_finished)
        return;
    const ServerLimits &limits = m_settings.limits;
    const bool waiting = !m_closing && m_state == State::Reading && m_buffer.pending() == 0;
    if (!waiting)
        m_waitingSince = -1;
    else if (m_waitingSince < 0)
        m_waitingSince = QDeadlineTimer::current().deadline();
    if (m_closing || m_state == State::Writing) {
        m_timer.start(limits.writeTimeout);
    } else if (m_state == State::Running) {
        m_timer.stop();
    } else if (!m_greeted || m_buffer.pending() > 0) {
        if (!m_frameStarted.isValid())
            m_frameStarted.start();
        m_timer.start(qMax(milliseconds(0), limits.readTimeout - milliseconds(m_frameStarted.elapsed())));
    } else {
        m_frameStarted.invalidate();
        m_timer.start(limits.idleTimeout);
    }
}

void Connection::onTimeout()
{
    if (m_finished)
        return;
    // A TLS handshake not done within the read time-out: nothing can be said to such a client
    // (a refusal would wait, unsent, for the handshake), so the connection is cut.
    if (const auto *tls = qobject_cast<QSslSocket *>(m_socket); tls && !tls->isEncrypted()) {
        m_socket->abort();
        finish();
        return;
    }
    if (m_closing || m_state == State::Writing) {
        // The client does not take what it is sent: nothing more is owed to it.
        m_socket->abort();
        finish();
    } else if (m_state == State::Reading && (!m_greeted || m_buffer.pending() > 0)) {
        m_buffer.clear();
        account();
        refuse(0, QStringLiteral("İleti zamanında tamamlanmadı; bağlantı kapatıldı."));
    } else if (m_state == State::Reading) {
        closeQuietly();
    }
}

void Connection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_buffer.clear();
    m_owner.reserve(-m_accounted);
    m_accounted = 0;
    m_owner.ended(m_id);
    deleteLater();
}

} // namespace

struct RemoteServer::Impl {
    ServerSettings settings;
    QThread thread;
    Listener *listener = nullptr;
    quint16 port = 0;
    QString error;
};

RemoteServer::RemoteServer(const Dispatcher &dispatcher)
    : d(std::make_unique<Impl>())
{
    d->settings.dispatcher = &dispatcher;
    d->thread.setObjectName(QStringLiteral("vorpa-io"));
}

RemoteServer::~RemoteServer() { close(); }

QString RemoteServer::busyText() { return QStringLiteral("Sunucu meşgul, lütfen tekrar deneyiniz."); }

QString RemoteServer::tooManyAttemptsText()
{
    return QStringLiteral("Çok sayıda hatalı giriş denemesi yapıldı; lütfen biraz sonra tekrar deneyiniz.");
}

QString RemoteServer::anonymousRefusedText()
{
    return QStringLiteral("Bu sunucu yalnızca kullanıcısını bildiren bağlantıları kabul ediyor; "
                          "lütfen Vorpa B2B programının güncel sürümünü kurunuz.");
}

void RemoteServer::setAuthenticator(Authenticator authenticator, bool allowAnonymous)
{
    d->settings.authenticator = std::move(authenticator);
    d->settings.allowAnonymous = allowAnonymous;
}

void RemoteServer::setThreadHooks(std::function<void()> started, std::function<void()> finished)
{
    d->settings.started = std::move(started);
    d->settings.finished = std::move(finished);
}

void RemoteServer::setMaxMessageSize(quint32 bytes) { d->settings.maxMessageSize = bytes; }

void RemoteServer::setProtocolVersion(quint16 version) { d->settings.protocolVersion = version; }

void RemoteServer::setLimits(const ServerLimits &limits) { d->settings.limits = limits; }

const ServerLimits &RemoteServer::limits() const { return d->settings.limits; }

void RemoteServer::setSocketFactory(SocketFactory factory) { d->settings.socketFactory = std::move(factory); }

void RemoteServer::setTlsIdentity(std::shared_ptr<const TlsIdentity> identity)
{
    if (!identity) {
        d->settings.socketFactory = {};
        return;
    }
    d->settings.socketFactory = [identity](qintptr descriptor, QObject *parent) {
        return acceptConnection(descriptor, identity.get(), parent);
    };
}

bool RemoteServer::listen(const QHostAddress &address, quint16 port)
{
    if (d->listener)
        return true;
    d->thread.start();
    Listener *listener = nullptr;
    bool ok = false;
    QObject context;
    context.moveToThread(&d->thread);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            listener = new Listener(d->settings);
            listener->setListenBacklogSize(1024);
            ok = listener->listen(address, port);
            d->port = listener->serverPort();
            d->error = listener->errorString();
            if (!ok) {
                listener->shutdown();
                delete listener;
                listener = nullptr;
            }
            context.moveToThread(nullptr);
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        d->thread.quit();
        d->thread.wait();
        return false;
    }
    d->listener = listener;
    return true;
}

bool RemoteServer::isListening() const { return d->listener != nullptr; }

quint16 RemoteServer::port() const { return d->port; }

QString RemoteServer::errorString() const { return d->error; }

int RemoteServer::connectionCount() const { return d->listener ? d->listener->sessionCount() : 0; }

void RemoteServer::close()
{
    if (!d->listener)
        return;
    Listener *listener = d->listener;
    d->listener = nullptr;
    QMetaObject::invokeMethod(
        listener,
        [listener] {
            listener->shutdown();
            delete listener;
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

} // namespace vorpa
