/*
 * Exercises the remote connection component against in-process servers: default settings, cloning,
 * failures to open, the greeting time-out, the retry helper with its message sink and delay, the
 * per-thread kept connection, and which calls are sent again when a server drops mid-call. Each
 * test builds its own DSConnection and server. The retry delay and sink are global settings, so
 * tests that change them put them back afterwards, through SinkGuard's destructor or by clearing
 * the sink by hand. VanishingServer uses raw sockets on its own thread because the client's calls
 * block the test thread.
 */
#include "ConnectionRetry.h"
#include "FrameCodec.h"
#include "EchoServer.h"
#include "RemoteError.h"
#include "proxim.h"

#include "../RefusedPort.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorpa;
using namespace std::chrono_literals;

namespace {

/// A loopback port nothing listens on, for the whole run.
quint16 closedPort()
{
    // Function-local static: the port is reserved on the first call and held until the process
    // ends, so every test that asks gets the same refused port.
    static RefusedPort refused;
    return refused.port();
}

// One report from the retry sink: its text and whether it was flagged as the final error.
struct Sunk {
    QString text;
    bool finalError;
};

/// Collects what OpenConnectionWithRetry reports and restores the defaults afterwards.
class SinkGuard {
public:
    // onMessage, when given, runs after each report is recorded and receives the new count (1 for
    // the first report), which lets a test act between attempts.
    explicit SinkGuard(std::chrono::milliseconds delay, std::function<void(int)> onMessage = {})
    {
        setRetryDelay(delay);
        // The sink captures this, so the guard must outlive every OpenConnectionWithRetry call
        // that may report; the destructor removes the sink before messages is destroyed.
        setRetryMessageSink([this, onMessage](const QString &text, bool finalError) {
            messages.append({text, finalError});
            if (onMessage)
                onMessage(int(messages.size()));
        });
    }
    ~SinkGuard()
    {
        setRetryMessageSink({});
        setRetryDelay(500ms);
    }
    QList<Sunk> messages;
};

/// A server that goes away in the middle of a call, as a stopped process behind a balancer does:
/// the first connection's call is read, then the connection is closed without an answer; later
/// connections are answered. Plain sockets on a thread of their own, because the client's
/// blocking calls hold the test's thread.
class VanishingServer {
public:
    // Binds to port 0 on loopback so the kernel picks a free port, and getsockname reads it back
    // into port; the accept thread starts only after port is set.
    VanishingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(m_listen, 4);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &size);
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    // Shutting down the listening socket makes the blocked accept fail, so run returns and join
    // can finish; the descriptor is closed only after join, so it cannot be reused while the
    // thread may still call accept on it.
    ~VanishingServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        // A client may still hold (or keep) its connection: the thread must not wait for it.
        const int client = m_client.load();
        if (client >= 0)
            ::shutdown(client, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }

    quint16 port = 0;
    // Counts every CallMessage received on any connection, including the one dropped without an
    // answer; atomic because the server thread writes it and the test reads it.
    std::atomic<int> calls{0};

private:
    // recv may return fewer bytes than asked, hence the loop; false on error or when the peer
    // closes (recv returns 0), including a close in the middle of a frame.
    static bool readExactly(int fd, char *into, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::recv(fd, into, size, 0);
            if (n <= 0)
                return false;
            into += n;
            size -= size_t(n);
        }
        return true;
    }
    static std::optional<Message> readMessage(int fd)
    {
        char head[4];
        if (!readExactly(fd, head, 4))
            return std::nullopt;
        // A frame is a 4-byte big-endian body length followed by the body; a length of 0 gives an
        // empty body, and readExactly returns true at once for it.
        QByteArray body(qFromBigEndian<quint32>(head), '\0');
        if (!readExactly(fd, body.data(), size_t(body.size())))
            return std::nullopt;
        return FrameCodec::decode(body);
    }
    // MSG_NOSIGNAL keeps a write to a peer that has gone from raising SIGPIPE, which would end the
    // whole test process.
    static void write(int fd, const QByteArray &frame) { ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL); }

    // n counts accepted connections, so only the first one (n == 0) vanishes; m_client is
    // published so the destructor can shut it down while serve blocks in recv.
    void run()
    {
        for (int n = 0;; ++n) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            m_client = fd;
            serve(fd, n == 0);
            m_client = -1;
            ::close(fd);
        }
    }
    // Answers a HelloMessage with a WelcomeMessage that echoes the client's version, then loops
    // over calls; anything other than a call, or a closed stream, ends the connection. On the
    // vanishing connection the call is counted and the function returns, so run closes the socket
    // without a reply.
    void serve(int fd, bool vanish)
    {
        const std::optional<Message> hello = readMessage(fd);
        if (!hello || !std::holds_alternative<HelloMessage>(*hello))
            return;
        write(fd, FrameCodec::encode(WelcomeMessage{std::get<HelloMessage>(*hello).version, false}));
        while (const std::optional<Message> message = readMessage(fd)) {
            const auto *call = std::get_if<CallMessage>(&*message);
            if (!call)
                return;
            ++calls;
            if (vanish)
                return;
            // Every call on a later connection gets the same string whatever the method, so the
            // tests learn only whether the client sent the call again.
            write(fd, FrameCodec::encode(ReplyMessage{call->id, {}, WireValue::fromString(QStringLiteral("tamam"))}));
        }
    }

    int m_listen = -1;
    std::atomic<int> m_client{-1};
    std::thread m_thread;
};

} // namespace

class tst_Connection : public QObject {
    Q_OBJECT
private slots:
    void defaultSettings_data();
    void defaultSettings();
    void cloneHasSameSettingsAndIsNotOpen();
    void openFailures_data();
    void openFailures();
    void silentPeerTimesOutDuringGreeting();
    void droppedServerReadsAsNotConnected();
    void retryGivesUpAfterElevenAttemptsWithRealDelay();
    void retryMessages_data();
    void retryMessages();
    void retrySucceedsOnceTheServerComesUp();
    void keptConnectionIsReused();
    void keptConnectionClosedByServerIsReplacedWithoutError();
    void connectionOutOfStepIsNotKept();
    void readIsAskedAgainWhenTheServerVanishesMidCall();
    void writeIsNeverSentTwice();
};

void tst_Connection::defaultSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("ConnectionName") << "ConnectionName" << "DataSnapCONNECTION";
    QTest::newRow("DriverName") << "DriverName" << "DataSnap";
    QTest::newRow("CommunicationProtocol") << "CommunicationProtocol" << "tcp/ip";
    QTest::newRow("Port") << "Port" << "9090";
    QTest::newRow("DSContext") << "DSContext" << "datasnap/";
    QTest::newRow("Filters") << "Filters" << "{}";
}

// Each row also rechecks the defaults that are not parameters: no login prompt, not connected, a
// 10000 ms connect time-out and a 60000 ms call time-out.
void tst_Connection::defaultSettings()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    DSConnection c;
    QCOMPARE(c.param(name), value);
    QVERIFY(!c.LoginPrompt());
    QVERIFY(!c.Connected());
    QCOMPARE(c.connectTimeout(), 10000);
    QCOMPARE(c.callTimeout(), 60000);
}

// The clone copies the parameters and the call time-out but not the open state, and it is
// independent afterwards: changing its host leaves the original's host and open connection alone.
void tst_Connection::cloneHasSameSettingsAndIsNotOpen()
{
    echo::EchoServer server;
    QVERIFY(server.start());
    DSConnection bagc;
    bagc.setHostName(QStringLiteral("127.0.0.1"));
    bagc.setPort(server.port());
    bagc.setCallTimeout(1234);
    bagc.Open();
    QVERIFY(bagc.Connected());

    std::unique_ptr<DSConnection> copy = bagc.CloneConnection();
    QVERIFY(!copy->Connected());
    QCOMPARE(copy->params(), bagc.params());
    QCOMPARE(copy->callTimeout(), 1234);
    copy->Open();
    TServerMethods1Client proxy(copy.get());
    // An answer from the echo server shows that the clone opened on its own.
    QCOMPARE(proxy.SanalposSiranoVer(7), 1007);
    copy->setHostName(QStringLiteral("baska.sunucu"));
    QCOMPARE(bagc.HostName(), QStringLiteral("127.0.0.1"));
    QVERIFY(bagc.Connected());
}

void tst_Connection::openFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text");
    QTest::newRow("no host") << "" << "9090" << "Sunucu adresi belirtilmemiş";
    QTest::newRow("port not a number") << "127.0.0.1" << "dokuz" << "Geçersiz sunucu portu: \"dokuz\"";
    QTest::newRow("port out of range") << "127.0.0.1" << "70000" << "Geçersiz sunucu portu: \"70000\"";
    const QString refused = QString::number(closedPort());
    // Expected texts are prefixes, because the refused message goes on past this prefix with the
    // system's connect error, whose wording varies.
    QTest::newRow("refused") << "127.0.0.1" << refused
                             << QStringLiteral("Sunucuya bağlanılamadı (127.0.0.1:%1): ").arg(refused);
}

void tst_Connection::openFailures()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, text);
    DSConnection c;
    c.setHostName(host);
    c.setPort(port);
    try {
        c.Open();
        QFAIL("opened");
    } catch (const RemoteError &e) {
        QVERIFY2(e.text().startsWith(text), e.what());
    }
    QVERIFY(!c.Connected());
}

// The TCP connect itself succeeds, so the failure can only come from the 300 ms wait for the
// greeting, and the error text must name that value.
void tst_Connection::silentPeerTimesOutDuringGreeting()
{
    QTcpServer silent; // accepts (the kernel does) and never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    DSConnection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(silent.serverPort());
    c.setConnectTimeout(300);
    try {
        c.Open();
        QFAIL("opened");
    } catch (const RemoteError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("300 ms içinde yanıt vermedi")), e.what());
    }
    QVERIFY(!c.Connected());
}

// Destroying the server drops the connection, and Connected() must notice this without any call
// being made; hence the check is polled for up to 30 s.
void tst_Connection::droppedServerReadsAsNotConnected()
{
    auto server = std::make_unique<echo::EchoServer>();
    QVERIFY(server->start());
    const quint16 port = server->port();
    DSConnection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(port);
    c.Open();
    QVERIFY(c.Connected());
    server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!c.Connected(), 30000);

    // The same component opens again once a server is back.
    echo::EchoServer again;
    QVERIFY(again.start());
    c.setPort(again.port());
    c.Open();
    TServerMethods1Client proxy(c);
    QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("KayanYaziGetir:"));
}

// The one test that waits for real: 11 failed attempts, 500 ms apart.
void tst_Connection::retryGivesUpAfterElevenAttemptsWithRealDelay()
{
    // Sets the delay and sink by hand instead of using SinkGuard, and clears the sink before any
    // QVERIFY can return early, so no sink is left pointing at this dead local list.
    setRetryDelay(500ms);
    QList<Sunk> messages;
    setRetryMessageSink([&](const QString &text, bool finalError) { messages.append({text, finalError}); });
    DSConnection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(closedPort());
    QElapsedTimer t;
    t.start();
    const bool open = OpenConnectionWithRetry(c, 1);
    const qint64 elapsed = t.elapsed();
    setRetryMessageSink({});
    QVERIFY(!open);
    // 12 messages: 11 attempt failures plus the final message that flag 1 asks for.
    QCOMPARE(messages.size(), 12);
    // Only a lower bound on the elapsed time, which shows the delay was really slept; an upper
    // bound would depend on machine load.
    QVERIFY2(elapsed >= 5400, qPrintable(QString::number(elapsed)));
    QCOMPARE(messages.last().text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
}

void tst_Connection::retryMessages_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("expected");
    // Only flag 1 adds the final message; 0 and 2 both give the 11 attempt failures alone.
    QTest::newRow("final message wanted") << 1 << 12;
    QTest::newRow("no final message") << 0 << 11;
    QTest::newRow("any other flag is no") << 2 << 11;
}

void tst_Connection::retryMessages()
{
    QFETCH(int, flag);
    QFETCH(int, expected);
    // A zero delay keeps the 11 attempts fast; the guard restores 500 ms on return.
    SinkGuard sink(0ms);
    DSConnection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    const quint16 port = closedPort();
    c.setPort(port);
    QVERIFY(!OpenConnectionWithRetry(c, flag));
    QCOMPARE(sink.messages.size(), expected);
    // The first 11 messages are the per-attempt failures, none flagged final, each naming this
    // host and port.
    for (int k = 0; k < 11; ++k) {
        QVERIFY(!sink.messages[k].finalError);
        QVERIFY2(sink.messages[k].text.startsWith(QStringLiteral("Sunucuya bağlanılamadı (127.0.0.1:%1)").arg(port)),
                 qPrintable(sink.messages[k].text));
    }
    if (expected == 12) {
        QVERIFY(sink.messages.last().finalError);
        QCOMPARE(sink.messages.last().text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    }
    QVERIFY(!c.Connected());
}

// During the third report the sink frees the reserved port and brings the server up on it, so the
// fourth attempt connects: three reports, and the open succeeds.
void tst_Connection::retrySucceedsOnceTheServerComesUp()
{
    RefusedPort refused;
    const quint16 port = refused.port();
    echo::EchoServer server;
    SinkGuard sink(0ms, [&](int count) {
        if (count == 3) {
            // The port is given up first so that listen can bind it.
            refused.release();
            QVERIFY(server.server().listen(QHostAddress::LocalHost, port));
        }
    });
    DSConnection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(port);
    QVERIFY(OpenConnectionWithRetry(c, 1));
    QCOMPARE(sink.messages.size(), 3);
    QVERIFY(c.Connected());

    // Already open: closed first, then opened again without a message.
    QVERIFY(OpenConnectionWithRetry(c, 1));
    QCOMPARE(sink.messages.size(), 3);
    TServerMethods1Client proxy(c);
    QCOMPARE(proxy.AcilisReklamAdet(), 1000);
}


namespace {

// Returns a connection to loopback at port that is configured but not opened.
std::unique_ptr<DSConnection> connectionTo(quint16 port)
{
    auto c = std::make_unique<DSConnection>();
    c->setHostName(QStringLiteral("127.0.0.1"));
    c->setPort(port);
    return c;
}

} // namespace

// The windows open a copy, call and close for every step: the copies share one kept connection.
void tst_Connection::keptConnectionIsReused()
{
    echo::EchoServer server;
    QVERIFY(server.start());
    auto base = connectionTo(server.port());
    for (int step = 0; step < 3; ++step) {
        std::unique_ptr<DSConnection> copy = base->CloneConnection();
        QVERIFY(OpenConnectionWithRetry(*copy, 1));
        // Step 0 opens a real connection; steps 1 and 2 take the kept one, as reusedConnection
        // reports.
        QCOMPARE(copy->reusedConnection(), step > 0);
        TServerMethods1Client proxy(*copy);
        QCOMPARE(proxy.AcilisReklamAdet(), 1000);
        copy->Close();
        QVERIFY(!copy->Connected());
    }
    // One server-side connection served all three open and close cycles, and each call still
    // reached the server once.
    QCOMPARE(server.server().connectionCount(), 1);
    QCOMPARE(server.calls().size(), 3);

    // Another thread has its own connections.
    bool reusedThere = true;
    // reusedThere starts true so the check fails if the thread never sets it; it is read only
    // after join.
    std::thread other([&] {
        auto c = base->CloneConnection();
        c->Open();
        reusedThere = c->reusedConnection();
        TServerMethods1Client proxy(*c);
        proxy.AcilisReklamAdet();
    });
    other.join();
    QVERIFY(!reusedThere);

    // Without keeping, Close() really closes.
    auto plain = base->CloneConnection();
    plain->setKeepConnection(false);
    plain->Open();
    QVERIFY(!plain->reusedConnection());
    // QTRY because the server counts the new connection on its own thread; 2 is the kept
    // connection plus this one.
    QTRY_COMPARE(server.server().connectionCount(), 2);
    plain->Close();
    // Back to 1 once the server sees the close, while the kept connection stays open.
    QTRY_COMPARE(server.server().connectionCount(), 1);
}

// The server's 300 ms idle time-out ends the kept connection while the client holds it closed. The
// next open must notice and make a new connection silently, with no retry report and no call sent
// twice.
void tst_Connection::keptConnectionClosedByServerIsReplacedWithoutError()
{
    echo::EchoServer server;
    ServerLimits limits = server.server().limits();
    limits.idleTimeout = 300ms;
    server.server().setLimits(limits);
    QVERIFY(server.start());
    auto c = connectionTo(server.port());
    // A sink that must stay empty: any report would mean the dead kept connection surfaced as a
    // failed attempt.
    SinkGuard sink(10ms);
    QVERIFY(OpenConnectionWithRetry(*c, 1));
    {
        TServerMethods1Client proxy(*c);
        QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("KayanYaziGetir:"));
    }
    c->Close();
    // The server ends the idle connection while it is kept.
    QTRY_COMPARE_WITH_TIMEOUT(server.server().connectionCount(), 0, 10000);

    QVERIFY(OpenConnectionWithRetry(*c, 1));
    QVERIFY(!c->reusedConnection());
    TServerMethods1Client proxy(*c);
    QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("KayanYaziGetir:"));
    QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.value(0).text));
    // Each call reached the server exactly once.
    QCOMPARE(server.calls().size(), 2);
}

// The first call sleeps 600 ms, past the 200 ms call time-out, so its answer arrives after the
// client gave up; a connection still owing that answer must not be kept. ran counts executions, so
// an answer of 2 on the next call proves it did not receive the stale 1.
void tst_Connection::connectionOutOfStepIsNotKept()
{
    echo::EchoServer server;
    std::atomic<int> ran{0};
    server.override(QStringLiteral("AcilisReklamAdet"), [&ran](const CallParams &) {
        if (++ran == 1)
            QThread::msleep(600);
        return CallResult::integer(ran.load());
    });
    QVERIFY(server.start());
    auto c = connectionTo(server.port());
    c->setCallTimeout(200);
    c->Open();
    {
        TServerMethods1Client proxy(*c);
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy.AcilisReklamAdet());
    }
    c->Close();
    // The late answer went to a closed connection: the next call gets its own answer.
    c->setCallTimeout(5000);
    c->Open();
    QVERIFY(!c->reusedConnection());
    TServerMethods1Client proxy(*c);
    QCOMPARE(proxy.AcilisReklamAdet(), 2);

    // A failure of the call itself leaves it in step, and so it is kept.
    server.override(QStringLiteral("KayanYaziGetir"), [](const CallParams &) -> CallResult {
        throw std::runtime_error("Kayan yazı yok");
    });
    // The server-side exception comes back as a RemoteError, but a reply did arrive, so the
    // connection is still in step and is reused after reopening.
    QVERIFY_THROWS_EXCEPTION(RemoteError, proxy.KayanYaziGetir());
    c->Close();
    c->Open();
    QVERIFY(c->reusedConnection());
}

// KayanYaziGetir is sent again on a new connection after the first one drops; calls == 2 counts
// the delivery that was dropped and the one that was answered.
void tst_Connection::readIsAskedAgainWhenTheServerVanishesMidCall()
{
    VanishingServer server;
    auto c = connectionTo(server.port);
    c->Open();
    TServerMethods1Client proxy(*c);
    // The first server takes the call and goes away; the read is asked again on a new connection
    // and the caller sees only the answer.
    QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("tamam"));
    QCOMPARE(server.calls.load(), 2);
}

void tst_Connection::writeIsNeverSentTwice()
{
    // SepetSecimGuncelle is not sent again, so only the vanishing connection ever sees it and the
    // broken connection reaches the caller as a RemoteError.
    VanishingServer server;
    auto c = connectionTo(server.port);
    c->Open();
    TServerMethods1Client proxy(*c);
    // A change that may have run is not sent again: the caller learns of the broken connection.
    QVERIFY_THROWS_EXCEPTION(RemoteError, proxy.SepetSecimGuncelle(7, 1));
    QCOMPARE(server.calls.load(), 1);
    // isRepeatable takes the qualified method name; a name it does not know counts as not
    // repeatable.
    QVERIFY(!DSConnection::isRepeatable(u"TServerMethods1.SiparisKaydet"));
    QVERIFY(DSConnection::isRepeatable(u"TServerMethods1.VorpaStokAraGetir"));
    QVERIFY(!DSConnection::isRepeatable(u"Bilinmeyen"));
}

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_connection.moc"
