// The server side under hostile or careless callers: connection limit, time-outs, one call in
// hand per connection, the memory partial messages may hold, id 0 failures and invalid UTF-8.

#include "EchoServer.h"
#include "FrameBuffer.h"
#include "RemoteError.h"
#include "WireWriter.h"
#include "proxim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <atomic>

using namespace vorpa;
using namespace std::chrono_literals;

namespace {

// The time limit in ms for every blocking wait in these tests.
constexpr int Wait = 20000;

// Prefixes the body with its length as 4 big-endian bytes, the framing the server reads, so
// hand-made bodies are sent without FrameCodec checking them.
QByteArray frameOf(const QByteArray &body)
{
    QByteArray f(4, '\0');
    qToBigEndian(quint32(body.size()), f.data());
    return f + body;
}

/// A whole call frame whose method and parameters are written as given (so they may be broken).
QByteArray rawCall(quint32 id, const QByteArray &method, const QByteArray &params, quint16 count)
{
    // Written in order: kind byte, id, method length, method bytes, parameter count, then params
    // as given. count is written apart from params, so it need not agree with them.
    WireWriter w;
    w.u8(quint8(FrameCodec::Kind::Call));
    w.u32(id);
    w.u32(quint32(method.size()));
    QByteArray body = w.take() + method;
    WireWriter tail;
    tail.u16(count);
    return frameOf(body + tail.take() + params);
}

// A string value: type byte, 4-byte length, then the bytes unchanged, so invalid UTF-8 reaches the
// server as it is.
QByteArray textValue(const QByteArray &utf8)
{
    WireWriter w;
    w.u8(quint8(WireValue::Type::String));
    w.u32(quint32(utf8.size()));
    return w.take() + utf8;
}

// A client that speaks the frame protocol by hand with blocking QTcpSocket calls, so tests can
// send malformed or partial bytes and read exactly what the server answers. m_ok records whether
// the connect worked and, when greet is true, whether the hello was welcomed; with greet false the
// server sees no hello at all.
class Raw {
public:
    explicit Raw(quint16 port, bool greet = true)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_ok = m_socket.waitForConnected(Wait);
        if (m_ok && greet) {
            // Version 1: the answers come as they are, so their sizes are what the limits see.
            send(FrameCodec::encode(HelloMessage{FrameCodec::OldestProtocolVersion}));
            m_ok = std::holds_alternative<WelcomeMessage>(next());
        }
    }
    bool ok() const { return m_ok; }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(Wait);
    }
    /// The next message; a FailureMessage with id 0xFFFFFFFF when the connection closed first.
    Message next(int waitMs = Wait)
    {
        QElapsedTimer timer;
        timer.start();
        // Returns a whole frame that is already buffered first; otherwise waits for the time left
        // and appends what arrived. The closed sentinel is returned only when nothing more came
        // and nothing was read, so a frame that arrived together with the close is still returned.
        for (;;) {
            if (std::optional<QByteArray> body = m_buffer.next())
                return FrameCodec::decode(*body);
            const int left = int(waitMs - timer.elapsed());
            const bool more = left > 0 && m_socket.waitForReadyRead(left);
            // Bytes that came in with the close are still to be read.
            const QByteArray bytes = m_socket.readAll();
            if (!more && bytes.isEmpty())
                return FailureMessage{0xFFFFFFFFu, QStringLiteral("<kapandı>")};
            m_buffer.append(bytes);
        }
    }
    /// Waits until the server has closed the connection; true when it did within waitMs.
    bool closedWithin(int waitMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Reading while waiting lets the socket notice the close; whatever arrives is kept in
        // m_buffer for next().
        while (m_socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < waitMs) {
            if (m_socket.waitForReadyRead(50))
                m_buffer.append(m_socket.readAll());
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    FrameBuffer m_buffer{FrameCodec::DefaultMaxMessageSize};
    bool m_ok = false;
};

// Turns any other message into a failure with id 0xFFFFFFFE, so id comparisons fail visibly
// instead of the test breaking on std::get.
FailureMessage failureOf(const Message &m)
{
    if (const auto *f = std::get_if<FailureMessage>(&m))
        return *f;
    return FailureMessage{0xFFFFFFFEu, QStringLiteral("<başarısızlık değil>")};
}

// Reads the Threads: line of /proc/self/status; mid(8) skips the 8 characters of "Threads:".
// Returns -1 when the file cannot be opened or has no such line.
int processThreads()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// Short idle and read time-outs so the time-out rows finish quickly.
ServerLimits quickLimits()
{
    ServerLimits limits;
    limits.idleTimeout = 800ms;
    limits.readTimeout = 800ms;
    limits.writeTimeout = 2s;
    return limits;
}

} // namespace

class tst_ServerLimits : public QObject {
    Q_OBJECT

private slots:
    void connectionLimitRefusesWhenAllAreBusy();
    void aNewClientTakesTheLongestWaitingPlace();
    void threadsDoNotGrowWithConnections();
    void timeouts_data();
    void timeouts();
    void activeClientIsNotTimedOut();
    void unreadAnswersDoNotPileUp();
    void partialMessagesShareOneBudget();
    void connectionFailuresCarryIdZeroAndClose_data();
    void connectionFailuresCarryIdZeroAndClose();
    void invalidUtf8IsRefused_data();
    void invalidUtf8IsRefused();
};

// Two calls held inside the handler by the semaphore keep both places busy. A third connection
// must then get an id 0 busy failure and be closed instead of displacing either one; release(2)
// lets both handlers finish, so b's reply arrives.
void tst_ServerLimits::connectionLimitRefusesWhenAllAreBusy()
{
    echo::EchoServer server;
    std::atomic<int> started{0};
    QSemaphore release;
    server.override(QStringLiteral("KayanYaziGetir"), [&](const CallParams &) {
        ++started;
        release.acquire();
        return CallResult::string(QStringLiteral("kayan"));
    });
    ServerLimits limits;
    limits.maxConnections = 2;
    server.server().setLimits(limits);
    QVERIFY(server.start());

    // Two connections each with a call in hand: neither may be given up for a newcomer.
    Raw a(server.port()), b(server.port());
    QVERIFY(a.ok() && b.ok());
    a.send(FrameCodec::encode(CallMessage{1, QStringLiteral("TServerMethods1.KayanYaziGetir"), {}}));
    b.send(FrameCodec::encode(CallMessage{1, QStringLiteral("TServerMethods1.KayanYaziGetir"), {}}));
    QTRY_COMPARE_WITH_TIMEOUT(started.load(), 2, Wait);

    Raw refused(server.port(), false);
    QVERIFY(refused.ok());
    const FailureMessage busy = failureOf(refused.next());
    QCOMPARE(busy.id, 0u);
    QCOMPARE(busy.message, QStringLiteral("Sunucu meşgul, lütfen tekrar deneyiniz."));
    QVERIFY(refused.closedWithin(Wait));
    release.release(2);
    QVERIFY(std::holds_alternative<ReplyMessage>(b.next()));

    // Once a place is free, a real client is served.
    a.socket().abort();
    QTRY_COMPARE_WITH_TIMEOUT(server.server().connectionCount(), 1, Wait);
    DSConnection conn;
    conn.setHostName(QStringLiteral("127.0.0.1"));
    conn.setPort(server.port());
    conn.Open();
    TServerMethods1Client proxy(&conn);
    QCOMPARE(proxy.AcilisReklamAdet(), 1000);
}

// With both places held by idle connections, the newcomer displaces the oldest: oldest is closed,
// newer stays open for at least 200 ms, and the third is served. The 50 ms wait gives the first
// two connections distinct ages.
void tst_ServerLimits::aNewClientTakesTheLongestWaitingPlace()
{
    echo::EchoServer server;
    ServerLimits limits;
    limits.maxConnections = 2;
    server.server().setLimits(limits);
    QVERIFY(server.start());
    Raw oldest(server.port());
    QVERIFY(oldest.ok());
    QTest::qWait(50);
    Raw newer(server.port());
    QVERIFY(newer.ok());

    Raw third(server.port());
    QVERIFY(third.ok());
    QVERIFY(oldest.closedWithin(Wait));
    QVERIFY(!newer.closedWithin(200));
    third.send(FrameCodec::encode(CallMessage{1, QStringLiteral("TServerMethods1.AcilisReklamAdet"), {}}));
    QVERIFY(std::holds_alternative<ReplyMessage>(third.next()));
    QCOMPARE(server.server().connectionCount(), 2);
}

void tst_ServerLimits::threadsDoNotGrowWithConnections()
{
#ifndef Q_OS_LINUX
    QSKIP("thread count read from /proc");
#endif
    echo::EchoServer server;
    QVERIFY(server.start());
    const int before = processThreads();
    std::vector<std::unique_ptr<Raw>> clients;
    for (int i = 0; i < 60; ++i) {
        clients.push_back(std::make_unique<Raw>(server.port()));
        QVERIFY(clients.back()->ok());
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.server().connectionCount(), 60, Wait);
    // 60 open connections may add at most one thread to the process.
    QVERIFY2(processThreads() <= before + 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(processThreads())));
}

// An empty failure means the connection is closed without a word (idle between calls); the other
// rows expect an id 0 failure before the close. The hex rows send frames cut short, so the server
// waits until its read time-out.
void tst_ServerLimits::timeouts_data()
{
    QTest::addColumn<bool>("greet");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("failure"); // empty: closed without a word

    QTest::newRow("idle between calls") << true << QByteArray() << QString();
    QTest::newRow("greeting never sent") << false << QByteArray()
                                         << QStringLiteral("İleti zamanında tamamlanmadı; bağlantı kapatıldı.");
    QTest::newRow("half-sent greeting") << false << QByteArray::fromHex("000000070156")
                                        << QStringLiteral("İleti zamanında tamamlanmadı; bağlantı kapatıldı.");
    QTest::newRow("half-sent call") << true << QByteArray::fromHex("00000040030000000100")
                                    << QStringLiteral("İleti zamanında tamamlanmadı; bağlantı kapatıldı.");
}

void tst_ServerLimits::timeouts()
{
    QFETCH(bool, greet);
    QFETCH(QByteArray, sent);
    QFETCH(QString, failure);
    echo::EchoServer server;
    server.server().setLimits(quickLimits());
    QVERIFY(server.start());
    Raw raw(server.port(), greet);
    QVERIFY(raw.ok());
    if (!sent.isEmpty())
        raw.send(sent);
    if (!failure.isEmpty()) {
        const FailureMessage f = failureOf(raw.next());
        QCOMPARE(f.id, 0u);
        QCOMPARE(f.message, failure);
    }
    QVERIFY(raw.closedWithin(Wait));
    QTRY_COMPARE_WITH_TIMEOUT(server.server().connectionCount(), 0, Wait);
}

// Eight calls 400 ms apart span 3.2 s, beyond the 2 s idle and read time-outs, so those time-outs
// must run from the last activity, not from the start of the connection.
void tst_ServerLimits::activeClientIsNotTimedOut()
{
    // Calls spread over more than the idle and read time-outs keep the connection.
    echo::EchoServer server;
    ServerLimits limits;
    limits.idleTimeout = 2s;
    limits.readTimeout = 2s;
    server.server().setLimits(limits);
    QVERIFY(server.start());
    DSConnection conn;
    conn.setHostName(QStringLiteral("127.0.0.1"));
    conn.setPort(server.port());
    conn.Open();
    TServerMethods1Client proxy(&conn);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(proxy.AcilisReklamAdet(), 1000);
        QTest::qWait(400);
    }
    QVERIFY(conn.Connected());
}

// 200 pipelined calls, each answered with 512 KiB. With small client buffers the server must stop
// running calls once their answers cannot be written, so fewer than 40 run in 1.5 s. Then the read
// buffer limit is lifted (0 means unlimited in Qt), every answer arrives in order, and all 200
// calls run.
void tst_ServerLimits::unreadAnswersDoNotPileUp()
{
    echo::EchoServer server;
    std::atomic<int> ran{0};
    const QByteArray picture(512 * 1024, 'x');
    server.override(QStringLiteral("ResimVer5"), [&](const CallParams &) {
        ++ran;
        return CallResult::stream(picture);
    });
    QVERIFY(server.start());
    Raw raw(server.port());
    QVERIFY(raw.ok());
    // Small buffers on this side, so that what the server may run ahead is not hidden in them.
    raw.socket().setReadBufferSize(4096);
    raw.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);

    constexpr int Calls = 200;
    QByteArray pipelined;
    for (int i = 1; i <= Calls; ++i)
        pipelined += FrameCodec::encode(CallMessage{quint32(i), QStringLiteral("TServerMethods1.ResimVer5"),
                                                    {WireValue::fromInt32(i)}});
    raw.send(pipelined);
    QTest::qWait(1500);
    // Only as many calls ran as the answers the network buffers could take; the rest wait unread.
    QVERIFY2(ran.load() < 40, qPrintable(QString::number(ran.load())));

    raw.socket().setReadBufferSize(0);
    for (int i = 1; i <= Calls; ++i) {
        const Message m = raw.next();
        const auto *reply = std::get_if<ReplyMessage>(&m);
        QVERIFY2(reply, qPrintable(QStringLiteral("answer %1").arg(i)));
        QCOMPARE(reply->id, quint32(i));
    }
    QCOMPARE(ran.load(), Calls);
}

// Two connections each announce a 1 MiB frame and send 700 KiB of it: 1400 KiB together is over
// the 1 MiB shared budget. Exactly one must be refused with the busy text and closed, while the
// other stays open. Each pass of the loop polls both connections for 100 ms.
void tst_ServerLimits::partialMessagesShareOneBudget()
{
    echo::EchoServer server;
    ServerLimits limits;
    limits.partialFrameBudget = 1024 * 1024;
    server.server().setLimits(limits);
    QVERIFY(server.start());
    const QByteArray header = QByteArray::fromHex("00100000") + QByteArray(1, '\3'); // announces 1 MiB
    const QByteArray part(700 * 1024, '\0');

    // Together they would hold more than the budget: whichever goes beyond it first is refused,
    // the other keeps its place.
    Raw first(server.port()), second(server.port());
    QVERIFY(first.ok() && second.ok());
    first.send(header + part);
    second.send(header + part);
    QList<Raw *> refused;
    QElapsedTimer timer;
    timer.start();
    while (refused.isEmpty() && timer.elapsed() < Wait) {
        for (Raw *raw : {&first, &second}) {
            const FailureMessage f = failureOf(raw->next(100));
            if (f.id == 0u) {
                QCOMPARE(f.message, RemoteServer::busyText());
                refused << raw;
            }
        }
    }
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first()->closedWithin(Wait));
    QVERIFY(!(refused.first() == &first ? second : first).closedWithin(300));

    // A new connection is still served after the refusal.
    Raw third(server.port());
    QVERIFY(third.ok());
    third.send(FrameCodec::encode(CallMessage{4, QStringLiteral("TServerMethods1.AcilisReklamAdet"), {}}));
    QVERIFY(std::holds_alternative<ReplyMessage>(third.next()));
}

// Each row breaks the protocol outside any single call: the server must answer with id 0, mention
// the given fragment, close the connection and run no call.
void tst_ServerLimits::connectionFailuresCarryIdZeroAndClose_data()
{
    QTest::addColumn<bool>("greet");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("call before greeting")
        << false << FrameCodec::encode(CallMessage{7, QStringLiteral("TServerMethods1.KargoVer"), {}})
        << QStringLiteral("el sıkışma");
    QTest::newRow("undecodable non-call after greeting") << true << frameOf("\x02xyz") << QStringLiteral("Geçersiz ileti");
    QTest::newRow("unknown kind after greeting") << true << frameOf("\x09") << QStringLiteral("Geçersiz ileti");
    QTest::newRow("a reply sent to the server") << true
                                                << FrameCodec::encode(ReplyMessage{3, {}, WireValue::null()})
                                                << QStringLiteral("beklemiyordu");
    // A call numbered 0 is refused as a connection failure.
    QTest::newRow("call numbered 0")
        << true << FrameCodec::encode(CallMessage{0, QStringLiteral("TServerMethods1.KargoVer"), {}})
        << QStringLiteral("0 olamaz");
}

void tst_ServerLimits::connectionFailuresCarryIdZeroAndClose()
{
    QFETCH(bool, greet);
    QFETCH(QByteArray, sent);
    QFETCH(QString, mentions);
    echo::EchoServer server;
    QVERIFY(server.start());
    Raw raw(server.port(), greet);
    QVERIFY(raw.ok());
    raw.send(sent);
    const FailureMessage f = failureOf(raw.next());
    QCOMPARE(f.id, 0u);
    QVERIFY2(f.message.contains(mentions), qPrintable(f.message));
    QVERIFY(raw.closedWithin(Wait));
    QVERIFY(server.calls().isEmpty());
}

// Each row puts invalid UTF-8 in a different place: a parameter's text, the method name, or text
// inside a record value.
void tst_ServerLimits::invalidUtf8IsRefused_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("lone continuation byte in a parameter")
        << rawCall(5, "TServerMethods1.MobilCariBilgisiGetir",
                   QByteArray::fromHex("0100000000") + textValue("VORPA-\x80"), 2);
    QTest::newRow("overlong encoding")
        << rawCall(5, "TServerMethods1.MobilCariBilgisiGetir",
                   QByteArray::fromHex("0100000000") + textValue("\xc0\xaf"), 2);
    QTest::newRow("encoded surrogate")
        << rawCall(5, "TServerMethods1.MobilCariBilgisiGetir",
                   QByteArray::fromHex("0100000000") + textValue("\xed\xa0\x80"), 2);
    QTest::newRow("cut multi-byte sequence")
        << rawCall(5, "TServerMethods1.MobilCariBilgisiGetir",
                   QByteArray::fromHex("0100000000") + textValue("\xc5"), 2);
    QTest::newRow("method name") << rawCall(5, "TServerMethods1.Kayan\xff", {}, 0);
    QTest::newRow("record text")
        << rawCall(5, "TServerMethods1.BalonGetir",
                   QByteArray(1, '\6') + textValue("{\"type\":\"baglantiu.TSonucBilgisi\",\"id\":1,\"fields\":{\"FADI\":\"\xfe\"}}"),
                   1);
}

void tst_ServerLimits::invalidUtf8IsRefused()
{
    QFETCH(QByteArray, frame);
    echo::EchoServer server;
    QVERIFY(server.start());
    Raw raw(server.port());
    QVERIFY(raw.ok());
    raw.send(frame);
    const FailureMessage f = failureOf(raw.next());
    // The failure carries the call's own id 5, not 0: the call is refused but the connection is
    // kept.
    QCOMPARE(f.id, 5u);
    QVERIFY2(f.message.startsWith(QStringLiteral("Geçersiz ileti")), qPrintable(f.message));
    QVERIFY(server.calls().isEmpty());
    // The stream is still in step: the next call is answered.
    raw.send(FrameCodec::encode(CallMessage{6, QStringLiteral("TServerMethods1.AcilisReklamAdet"), {}}));
    const Message m = raw.next();
    QVERIFY(std::holds_alternative<ReplyMessage>(m));
    QCOMPARE(std::get<ReplyMessage>(m).id, 6u);
}

QTEST_GUILESS_MAIN(tst_ServerLimits)
#include "tst_server_limits.moc"
