// The web side under the requests of an attacker: huge bodies, URLs and headers, slow clients,
// connections kept after "Connection: close". It runs in the server's process together with the
// remote-call port, so that port must go on answering; the server runs as its own process here so
// that its memory can be read.

#include "AppServer.h"
#include "DSConnection.h"
#include "proxim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Shared limit in milliseconds (60 s) for the connects, writes, reads, process start and process
// finish below.
constexpr int Wait = 60000;

/// The server's resident memory in KiB, from /proc.
qint64 residentKiB(qint64 pid)
{
    // Reads the Linux per-process status file. If it cannot be opened, -1 comes back, and the
    // callers treat that as failure through their before > 0 check.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The VmRSS line looks like "VmRSS:    12345 kB": mid(6) drops the tag, trimmed drops the
    // blanks, and the first blank-separated word, 12345, is returned.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    // A status file with no VmRSS line also gives -1.
    return -1;
}

// Takes the status code from the first line of an answer: for "HTTP/1.1 413 Payload Too Large" the
// second word gives 413. An answer with fewer than two words on its first line, such as an empty
// one, gives 0.
int statusOf(const QByteArray &answer)
{
    const QList<QByteArray> parts = answer.left(answer.indexOf('\n')).split(' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

/// Slow clients in a thread of their own: each socket sends one byte of an endless header block
/// every half second, from another loopback address than the test's own requests (as an attacker
/// on a network would); with reconnect, a dropped one connects again at once.
class SlowClients {
public:
    // The thread starts here and runs until the destructor. The count sockets are opened inside
    // that thread, not in the constructor.
    SlowClients(quint16 port, int count, bool reconnect)
        : m_port(port)
        , m_reconnect(reconnect)
    {
        m_thread = std::thread([this, count] { run(count); });
    }
    // The destructor is what ends the sockets: run sees the stop flag between rounds and in each
    // 100 ms sleep step, then closes every socket it still holds before join returns.
    ~SlowClients()
    {
        m_stop = true;
        m_thread.join();
    }
    // Counts every connect attempt, the first ones and each reconnect, whatever the server did
    // with it. It is atomic, so the test thread can read it while run is still going.
    int connects() const { return m_connects.load(); }

private:
    int open()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
        ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        // Counted whether or not connect succeeded; only a failure to create the socket returns
        // before this line.
        ++m_connects;
        return fd;
    }

    void run(int count)
    {
        // A header block that never ends: 33 bytes of request line and headers, then 100000
        // letters and no blank line. The server never gets a complete head, and sent modulo its
        // size would only wrap after 100033 bytes.
        static const QByteArray request = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + QByteArray(100000, 'a');
        std::vector<int> fds;
        // Bytes already sent per socket, so each one continues where it left off and starts again
        // from 0 after a reconnect.
        std::vector<int> sent(count, 0);
        for (int i = 0; i < count; ++i)
            fds.push_back(open());
        while (!m_stop) {
            for (int i = 0; i < count; ++i) {
                if (fds[i] < 0)
                    continue;
                // MSG_NOSIGNAL stops a send on a socket the server has closed from raising
                // SIGPIPE, which would end the whole test process; the failure comes back as an
                // error code instead.
                const ssize_t n = ::send(fds[i], request.constData() + sent[i] % request.size(), 1, MSG_NOSIGNAL);
                // A full buffer (EAGAIN, EWOULDBLOCK) or a handshake still under way (EINPROGRESS,
                // ENOTCONN) leaves the socket for the next round. Any other error, such as a close
                // or reset by the server, drops it.
                if (n == 1) {
                    ++sent[i];
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS
                           && errno != ENOTCONN) {
                    ::close(fds[i]);
                    // With reconnect, a new socket takes the slot at once. Without it, the slot
                    // stays -1 and is skipped from then on, so the number of held connections
                    // never rises again.
                    fds[i] = m_reconnect ? open() : -1;
                    sent[i] = 0;
                }
            }
            // Half a second between rounds, slept in five 100 ms steps so a stop from the
            // destructor is seen within about 100 ms.
            for (int i = 0; i < 5 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }

    quint16 m_port;
    bool m_reconnect;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connects{0};
    std::thread m_thread;
};

} // namespace

class TestAppServerWebFloods : public QObject {
    Q_OBJECT

private:
    // Holds the server's database file for the whole run.
    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    quint16 webPort = 0;
    // Id of the first stock item found in initTestCase whose picture has bytes; picture() asks the
    // web side for it.
    int pictureStock = 0;

    /// Sends one request on a connection of its own (or on keep) and reads one answer, by its
    /// length.
    QByteArray exchange(const QByteArray &request, QTcpSocket *keep = nullptr, quint16 to = 0)
    {
        // own is used only when no keep socket is given, and it closes when exchange returns. A
        // kept socket stays open for the caller's next request.
        QTcpSocket own;
        QTcpSocket &s = keep ? *keep : own;
        // A kept socket that is already connected is reused as it stands, which is how a second
        // request travels on the same connection.
        if (s.state() != QAbstractSocket::ConnectedState) {
            s.connectToHost(QHostAddress::LocalHost, to ? to : webPort);
            if (!s.waitForConnected(Wait))
                return {};
        }
        s.write(request);
        QByteArray answer;
        QElapsedTimer timer;
        timer.start();
        // Reads until the body matches Content-Length, the peer closes, or Wait runs out.
        while (timer.elapsed() < Wait) {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end >= 0) {
                // Done once the bytes after the blank line reach Content-Length: with the blank
                // line found at index 200 and Content-Length 1000, 200 + 4 + 1000 = 1204 bytes are
                // needed. An answer without Content-Length ends only when the peer closes or time
                // runs out.
                const QRegularExpressionMatch length =
                    QRegularExpression(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)")).match(QString::fromLatin1(answer.left(end)));
                if (length.hasMatch() && answer.size() >= end + 4 + length.captured(1).toLongLong())
                    break;
            }
            // A quiet second on a socket that is no longer connected means the server closed: what
            // is left is read and the loop ends. A quiet second on a live socket just waits again.
            if (!s.waitForReadyRead(1000) && s.state() != QAbstractSocket::ConnectedState) {
                answer += s.readAll();
                break;
            }
            answer += s.readAll();
        }
        return answer;
    }

    // A plain GET on a fresh connection for the picture found in initTestCase. A 200 from it is
    // the sign that the web side still serves.
    QByteArray picture() { return exchange("GET /resimgoster.ashx?id=" + QByteArray::number(pictureStock) + " HTTP/1.1\r\nHost: x\r\n\r\n"); }

    // Opens a fresh remote-call connection with Wait as its call time-out and makes one call. Any
    // exception, from connecting or from the call, is logged and counted as no answer.
    bool remotePortAnswers()
    {
        try {
            vorpa::DSConnection conn;
            conn.setHostName(QStringLiteral("127.0.0.1"));
            conn.setPort(port);
            conn.setCallTimeout(Wait);
            conn.setCredentials(QStringLiteral("VORPA-DEMO"), QStringLiteral("DEMO"), QStringLiteral("1234"));
            conn.Open();
            TServerMethods1Client proxy(conn);
            return proxy.BuyukGetir(QStringLiteral("VORPA-DEMO"))->Varmi();
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
            return false;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The server's path comes from a compile-time definition.
        server.setProgram(QStringLiteral(VORPA_APPSERVER_EXE));
        // A long web time-out: a connection the server does not close of its own accord would
        // outlast every wait below.
        server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--web-port"), QStringLiteral("0"),
                             QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--catalogue-size"),
                             QStringLiteral("200"), QStringLiteral("--quiet"), QStringLiteral("--web-timeout"),
                             QStringLiteral("300"), QStringLiteral("--database"), dir.filePath(QStringLiteral("w.db"))});
        // Only standard error is forwarded; standard output stays readable, because the listening
        // line is read from it below.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start();
        QVERIFY(server.waitForStarted(Wait));
        QByteArray first;
        // Reads output until a whole first line has arrived, allowing up to 120 s for each wait.
        while (!first.contains('\n') && server.waitForReadyRead(120000))
            first += server.readAllStandardOutput();
        // Port 0 was asked for on both sides, so the real ports come from the printed line, for
        // example "listening tcp=40123 web=40124".
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^listening tcp=(\\d+) web=(\\d+)")).match(QString::fromLatin1(first));
        QVERIFY2(match.hasMatch(), first.constData());
        port = quint16(match.captured(1).toUInt());
        webPort = quint16(match.captured(2).toUInt());

        // Ids 1 to 200 are tried in order over the remote-call port, and the loop stops at the
        // first one whose stream has a positive size.
        vorpa::DSConnection conn;
        conn.setHostName(QStringLiteral("127.0.0.1"));
        conn.setPort(port);
        conn.setCredentials(QStringLiteral("VORPA-DEMO"), QStringLiteral("DEMO"), QStringLiteral("1234"));
        conn.Open();
        TServerMethods1Client proxy(conn);
        for (int id = 1; id <= 200 && pictureStock == 0; ++id) {
            qint64 size = 0;
            QIODevice *stream = proxy.ResimVer5(id, size);
            if (stream && size > 0)
                pictureStock = id;
        }
        QVERIFY(pictureStock > 0);
        // The picture must be served before any flood, so the later 200 checks compare against a
        // known good start.
        QCOMPARE(statusOf(picture()), 200);
    }

    void cleanupTestCase()
    {
        // terminate sends SIGTERM; the wait lets the server exit before the test process ends.
        server.terminate();
        server.waitForFinished(Wait);
    }

    // Each is refused from its head alone: the server reads no more than the limits, so its
    // memory stays where it was, and the remote-call port goes on answering.
    void oversizedRequestsAreRefusedWithoutMemory_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<int>("status");
        // The head announces 64 MiB, so 413 can be decided from the head alone. The body is then
        // sent only for as long as no answer has come.
        QTest::newRow("64 MiB POST") << QByteArray("POST /formmailgonder.aspx?id=PC-1 HTTP/1.1\r\nHost: x\r\n"
                                                   "Content-Type: application/x-www-form-urlencoded\r\n"
                                                   "Content-Length: 67108864\r\n\r\n")
                                     << qint64(64) * 1024 * 1024 << 413;
        // A 1 MiB query makes the request line itself too long.
        QTest::newRow("1 MiB URL") << "GET /tesvarkart.html?carino=" + QByteArray(1024 * 1024, '1') + " HTTP/1.1\r\nHost: x\r\n\r\n"
                                   << qint64(0) << 414;
        // 4000 lines of about 265 bytes each make roughly 1 MiB of headers.
        QByteArray headers = "GET / HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < 4000; ++i)
            headers += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(250, 'b') + "\r\n";
        QTest::newRow("1 MiB of headers") << headers + "\r\n" << qint64(0) << 431;
        // 200 lines of 6 bytes are only 1200 bytes, so the 431 here depends on the number of
        // headers, not their size.
        QTest::newRow("too many headers") << "GET / HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(200) + "\r\n"
                                          << qint64(0) << 431;
        // A chunked body is expected to be refused with 501 rather than read.
        QTest::newRow("chunked body") << QByteArray("POST /formmailgonder.aspx HTTP/1.1\r\nHost: x\r\n"
                                                    "Transfer-Encoding: chunked\r\n\r\n")
                                      << qint64(0) << 501;
    }

    void oversizedRequestsAreRefusedWithoutMemory()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        QFETCH(int, status);
        // Resident memory before the row, to compare with the highest value sampled during it.
        const qint64 before = residentKiB(server.processId());
        QVERIFY(before > 0);
        qint64 peak = before;

        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, webPort);
        QVERIFY(s.waitForConnected(Wait));
        const QByteArray piece(1024 * 1024, 'a');
        QByteArray all = head;
        qint64 sent = 0;
        QByteArray answer;
        // Sent a mebibyte at a time while the answer is watched for, as a browser would.
        for (qint64 offset = 0; offset < all.size() + bodyBytes && answer.isEmpty() && s.state() == QAbstractSocket::ConnectedState;) {
            // While offset is inside the head, the next mebibyte of the head is sent; past the
            // head, filler bytes up to the announced body length. For the 64 MiB POST this is the
            // whole head first, then 64 chunks of 1 MiB.
            const QByteArray chunk = offset < all.size() ? all.mid(offset, piece.size()) : piece.left(int(qMin<qint64>(piece.size(), all.size() + bodyBytes - offset)));
            s.write(chunk);
            offset += chunk.size();
            // Waits until each chunk has been handed to the system, so the pace follows what the
            // server takes in. If the server stops reading, the wait times out and the loop goes
            // on.
            while (s.bytesToWrite() > 0 && s.state() == QAbstractSocket::ConnectedState)
                if (!s.waitForBytesWritten(Wait))
                    break;
            sent = offset;
            // A 10 ms look for an answer after each chunk; the loop ends as soon as any answer
            // byte arrives or the connection drops.
            s.waitForReadyRead(10);
            answer += s.readAll();
            peak = qMax(peak, residentKiB(server.processId()));
        }
        QElapsedTimer timer;
        timer.start();
        // After sending, waits up to Wait for the whole head of the answer.
        while (!answer.contains("\r\n\r\n") && s.state() == QAbstractSocket::ConnectedState && timer.elapsed() < Wait) {
            s.waitForReadyRead(200);
            answer += s.readAll();
            peak = qMax(peak, residentKiB(server.processId()));
        }
        answer += s.readAll();
        QVERIFY2(statusOf(answer) == status, answer.left(300).constData());
        // The refusal must carry either an HTML page or a Content-Length header.
        QVERIFY(QString::fromUtf8(answer).contains(QStringLiteral("</html>")) || answer.contains("Content-Length"));
        // sent counts the bytes handed to the socket. For the 64 MiB row it must stop short of
        // head plus body, which shows the refusal came while the body was still being sent.
        if (bodyBytes > 0)
            QVERIFY2(sent < head.size() + bodyBytes, "the whole body was taken in before the refusal");
        peak = qMax(peak, residentKiB(server.processId()));
        // Resident memory may rise by less than 16 MiB (16 × 1024 KiB), far below the 64 MiB or 1
        // MiB the requests carry.
        QVERIFY2(peak - before < 16 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(peak - before)));
        // Each row ends by showing that both ports still serve.
        QVERIFY(remotePortAnswers());
        QCOMPARE(statusOf(picture()), 200);
    }

    // Answered and closed: the connection is not held until the time-out (300 s here).
    void connectionCloseIsHonoured()
    {
        QTcpSocket s;
        // The socket is kept so that its closing can be watched after the answer.
        const QByteArray answer = exchange("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", &s);
        QCOMPARE(statusOf(answer), 200);
        QVERIFY(answer.contains("Connection: close"));
        QElapsedTimer timer;
        timer.start();
        // waitForReadyRead also returns when the peer closes, so the loop ends once the server
        // drops the connection, long before the 300 s web time-out.
        while (s.state() == QAbstractSocket::ConnectedState && timer.elapsed() < Wait)
            s.waitForReadyRead(200);
        QCOMPARE(s.state(), QAbstractSocket::UnconnectedState);

        // Without it the connection serves a second request.
        QTcpSocket kept;
        QCOMPARE(statusOf(exchange("GET / HTTP/1.1\r\nHost: x\r\n\r\n", &kept)), 200);
        QCOMPARE(statusOf(exchange("GET /resimgoster.ashx?id=" + QByteArray::number(pictureStock) + " HTTP/1.1\r\nHost: x\r\n\r\n", &kept)), 200);
    }

    // At the cap of an address, a newcomer is let in by closing the oldest idle kept-alive
    // connection, before an unfinished request that is older still.
    void idleConnectionsMakeRoomFirst()
    {
        // A second server inside the test process, so its web limits can be set directly: 4
        // connections per address, with five-minute time-outs so that no connection is dropped for
        // slowness during the test.
        vorpa::AppServer::Options options;
        options.database = dir.filePath(QStringLiteral("idle.db"));
        options.catalogueSize = 100;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        options.webPort = 0;
        options.logCalls = false;
        options.web.maxPerAddress = 4;
        options.web.headTimeout = std::chrono::minutes(5);
        options.web.requestTimeout = std::chrono::minutes(5);
        options.web.idleTimeout = std::chrono::minutes(5);
        vorpa::AppServer small(options);
        small.prepareStore();
        QVERIFY(small.start());
        const QByteArray get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

        // The oldest connection holds a head that is never finished and takes one of the 4 places.
        QTcpSocket unfinished;
        unfinished.connectToHost(QHostAddress::LocalHost, small.webPort());
        QVERIFY(unfinished.waitForConnected(Wait));
        unfinished.write("GET / HTTP/1.1\r\n");
        QVERIFY(unfinished.waitForBytesWritten(Wait));
        // Three connections each finish one request and stay open idle; with the unfinished one
        // they fill the cap of 4.
        QTcpSocket idle[3];
        for (QTcpSocket &s : idle) {
            QCOMPARE(statusOf(exchange(get, &s, small.webPort())), 200);
            QTest::qWait(20); // distinct ages
        }
        // A fifth connection goes over the cap; its 200 shows that room was made.
        QTcpSocket fresh;
        QCOMPARE(statusOf(exchange(get, &fresh, small.webPort())), 200);
        // idle[0], the oldest idle connection, is the one closed, even though the unfinished
        // connection is older still. It may already be closed or close within Wait.
        QVERIFY(idle[0].state() == QAbstractSocket::UnconnectedState || idle[0].waitForDisconnected(Wait));
        // idle[1] and the unfinished connection must still be open after 300 ms.
        QVERIFY(!idle[1].waitForDisconnected(300));
        QVERIFY(!unfinished.waitForDisconnected(300));
        // The next newcomer takes the next oldest idle one's place.
        QTcpSocket another;
        // The sixth connection closes idle[1], and the unfinished one is still spared.
        QCOMPARE(statusOf(exchange(get, &another, small.webPort())), 200);
        QVERIFY(idle[1].state() == QAbstractSocket::UnconnectedState || idle[1].waitForDisconnected(Wait));
        QCOMPARE(unfinished.state(), QAbstractSocket::ConnectedState);
    }

    // 200 clients sending a byte every half second hold what they may, yet the pictures are
    // served and the remote-call port answers; also when they reconnect whenever dropped.
    void slowClientsLeavePicturesServed_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("slow clients") << false;
        QTest::newRow("slow clients reconnecting") << true;
    }

    void slowClientsLeavePicturesServed()
    {
        QFETCH(bool, reconnect);
        SlowClients attack(webPort, 200, reconnect);
        // 1.5 s lets the slow sockets connect and send about three bytes each before any picture
        // is asked for.
        QTest::qWait(1500);
        // Twenty pictures 100 ms apart, with the remote-call port checked at i = 0, 5, 10 and 15.
        for (int i = 0; i < 20; ++i) {
            const QByteArray answer = picture();
            QVERIFY2(statusOf(answer) == 200 && answer.contains("image/jpeg"), answer.left(200).constData());
            if (i % 5 == 0)
                QVERIFY(remotePortAnswers());
            QTest::qWait(100);
        }
        // Each of the 200 first opens is counted unless creating the socket fails, and reconnects
        // only add to the count.
        QVERIFY(attack.connects() >= 200);
    }
};

QTEST_MAIN(TestAppServerWebFloods)
#include "tst_appserver_webfloods.moc"
