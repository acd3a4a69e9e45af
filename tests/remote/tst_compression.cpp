// Protocol versions and compressed frames: what each side sends and accepts, an answer that
// travels compressed (zlib or Zstandard) arrives as the same table, clients and servers of
// versions 1 to 3 work with each other, and a hostile compressed frame is refused without the
// memory it claims.

#include "DSConnection.h"
#include "EchoServer.h"
#include "FrameBuffer.h"
#include "FrameCodec.h"
#include "FrameCompression.h"
#include "ProtocolError.h"
#include "RemoteError.h"
#include "proxim.h"

#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>
#include <zstd.h>

using namespace vorpa;

namespace {

// A stock-search-like table: repetitive text and numbers, as the real answers are.
DataSet searchTable(int rows)
{
    DataSet t({{QStringLiteral("STOKNO"), FieldType::Int32},
               {QStringLiteral("STOKADI"), FieldType::String},
               {QStringLiteral("FIYAT"), FieldType::Double},
               {QStringLiteral("MARKA"), FieldType::String}});
    for (int r = 0; r < rows; ++r) {
        const int row = t.appendRow();
        t.setInt(row, 0, 10000 + r);
        t.setString(row, 1, QStringLiteral("FREN BALATASI ÖN TAKIM %1").arg(r % 97));
        t.setDouble(row, 2, 125.5 + r);
        if (r % 5)
            t.setString(row, 3, QStringLiteral("BOSCH"));
    }
    return t;
}

QByteArray replyFrame(const DataSet &t)
{
    return FrameCodec::encode(ReplyMessage{7, {}, WireValue::reader(t)});
}

void compareTables(const DataSet &a, const DataSet &b)
{
    QCOMPARE(a.fieldCount(), b.fieldCount());
    QCOMPARE(a.recordCount(), b.recordCount());
    for (int r = 0; r < a.recordCount(); ++r)
        for (int c = 0; c < a.fieldCount(); ++c)
            QCOMPARE(a.value(r, c), b.value(r, c));
}

// A compressed body by hand: kind 6, the announced size, the method, then the bytes.
QByteArray compressedBody(quint32 announced, const QByteArray &stream, quint8 method = FrameCompression::Zlib)
{
    QByteArray body(6, '\0');
    body[0] = char(FrameCompression::Kind);
    qToBigEndian(announced, body.data() + 1);
    body[5] = char(method);
    return body + stream;
}

QByteArray zlibOf(const QByteArray &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
              uLong(bytes.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

// 64 MiB of zeros as a zlib stream of about 64 KB, made in pieces so that the test itself never
// holds the 64 MiB.
QByteArray zlibBomb()
{
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(256 * 1024, '\0');
    for (int i = 0; i < 64; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        const int flush = i == 63 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(chunk.data());
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A Zstandard frame of the bytes. Without a stated content size it is what a streaming sender
// writes; windowLog 0 leaves the level's own window.
QByteArray zstdOf(const QByteArray &bytes, bool statesSize = true, int windowLog = 0)
{
    ZSTD_CCtx *c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
    if (windowLog)
        ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, windowLog);
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))) + 64, '\0');
    ZSTD_outBuffer o{out.data(), size_t(out.size()), 0};
    ZSTD_inBuffer i{bytes.constData(), size_t(bytes.size()), 0};
    if (statesSize)
        ZSTD_CCtx_setPledgedSrcSize(c, bytes.size());
    else
        ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 0);
    while (ZSTD_compressStream2(c, &o, &i, ZSTD_e_end) != 0) {
    }
    ZSTD_freeCCtx(c);
    out.resize(qsizetype(o.pos));
    return out;
}

// 64 MiB of zeros as one Zstandard frame of a few kilobytes, made in pieces; with or without the
// size in its header.
QByteArray zstdBomb(bool statesSize)
{
    ZSTD_CCtx *c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 19);
    ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, FrameCompression::ZstdWindowLog);
    if (statesSize)
        ZSTD_CCtx_setPledgedSrcSize(c, 64ull << 20);
    else
        ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 0);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(256 * 1024, '\0');
    for (int n = 0; n < 64; ++n) {
        ZSTD_inBuffer i{zeros.constData(), size_t(zeros.size()), 0};
        const ZSTD_EndDirective end = n == 63 ? ZSTD_e_end : ZSTD_e_continue;
        size_t left = 0;
        do {
            ZSTD_outBuffer o{chunk.data(), size_t(chunk.size()), 0};
            left = ZSTD_compressStream2(c, &o, &i, end);
            out.append(chunk.constData(), qsizetype(o.pos));
        } while (end == ZSTD_e_end ? left != 0 : i.pos < i.size);
    }
    ZSTD_freeCCtx(c);
    return out;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Greets the server with a protocol version, sends one compressed body as a frame, and reads
// until the server closes: the server's answer to a frame a client of ours would never send.
QByteArray sendRawCompressedFrame(QTcpSocket &socket, quint16 port, quint16 version, const QByteArray &body)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(FrameCodec::encode(HelloMessage{version}));
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(body.size()), frame.data());
    socket.write(frame + body);
    QByteArray received;
    while (socket.waitForReadyRead(5000))
        received += socket.readAll();
    return received + socket.readAll();
}

} // namespace

class tst_Compression : public QObject {
    Q_OBJECT
private slots:
    void compressedAnswerDecodesToTheSameTable();
    void smallAndIncompressibleFramesTravelAsTheyAre();
    void hostileCompressedBodiesAreRefused_data();
    void hostileCompressedBodiesAreRefused();
    void bombIsRefusedWithoutTakingItsMemory();
    void versionsWorkWithEachOther_data();
    void versionsWorkWithEachOther();
    void versionOneConnectionTakesNoCompressedFrame();
    void hostileCompressedCallClosesTheServerConnection();
    void clientOnTheServersMachineAsksForNothingCompressed_data();
    void clientOnTheServersMachineAsksForNothingCompressed();
    void uncompressedGreetingGetsPlainAnswers();
};

void tst_Compression::compressedAnswerDecodesToTheSameTable()
{
    const DataSet table = searchTable(2000);
    const QByteArray plain = replyFrame(table);
    for (const quint8 method : {FrameCompression::Zlib, FrameCompression::Zstd}) {
        const QByteArray packed = FrameCompression::pack(plain, method);
        QVERIFY2(packed.size() * 3 < plain.size(), qPrintable(QStringLiteral("%1 -> %2").arg(plain.size()).arg(packed.size())));
        QCOMPARE(qFromBigEndian<quint32>(packed.constData()), quint32(packed.size() - 4));
        QCOMPARE(FrameCompression::methodOf(packed.mid(4)), method);
        const QByteArray body = FrameCompression::unpack(packed.mid(4), FrameCodec::DefaultMaxMessageSize);
        QCOMPARE(body, plain.mid(4));
    }
    // Zstandard's frame may also come from another sender: with no size in its header, with a
    // smaller window.
    for (const bool statesSize : {true, false}) {
        const QByteArray inner = plain.mid(4);
        const QByteArray body = compressedBody(quint32(inner.size()), zstdOf(inner, statesSize, 17), FrameCompression::Zstd);
        QCOMPARE(FrameCompression::unpack(body, FrameCodec::DefaultMaxMessageSize), inner);
    }

    // And through a real server and client: version 3 gets it with Zstandard, version 2 with
    // zlib, version 1 plain, and all read the same table.
    echo::EchoServer server;
    QString searched; // the worker has finished with it before the answer arrives
    server.override(QStringLiteral("VorpaStokAraGetir"), [&table, &searched](const CallParams &p) {
        searched = p.at(0).toString();
        return CallResult::packet(table);
    });
    QVERIFY(server.start());
    for (const quint16 version : {quint16(3), quint16(2), quint16(1)}) {
        DSConnection c;
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(server.port());
        c.setProtocolVersion(version);
        // The server is on this machine, where the client would ask for nothing compressed.
        c.setCompression(DSConnection::Compression::On);
        c.Open();
        QCOMPARE(c.negotiatedVersion(), version);
        TServerMethods1Client proxy(c);
        // A long search text makes the call itself large enough to travel compressed too.
        const QString text = QStringLiteral("BALATA ").repeated(400);
        const DataSet received = proxy.VorpaStokAraGetir(text, nullptr);
        compareTables(received, table);
        QCOMPARE(searched, text);
    }
}

void tst_Compression::smallAndIncompressibleFramesTravelAsTheyAre()
{
    const QByteArray small = replyFrame(searchTable(3));
    const QByteArray big = replyFrame(searchTable(500));
    for (const quint8 method : {FrameCompression::Zlib, FrameCompression::Zstd})
        QCOMPARE(FrameCompression::pack(small, method), small);
    // Version 1 connections send nothing compressed.
    QCOMPARE(FrameCompression::methodFor(1), quint8(0));
    QCOMPARE(FrameCompression::pack(big, FrameCompression::methodFor(1)), big);
    QByteArray noise(64 * 1024, '\0');
    quint32 x = 12345;
    for (char &c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const QByteArray stream = FrameCodec::encode(ReplyMessage{3, {WireValue::fromInt64(noise.size())}, WireValue::stream(noise)});
    for (const quint8 method : {FrameCompression::Zlib, FrameCompression::Zstd})
        QCOMPARE(FrameCompression::pack(stream, method), stream);
    // What Zstandard would squeeze past the ratio every receiver accepts goes as zlib.
    const QByteArray zeros = FrameCodec::encode(ReplyMessage{4, {}, WireValue::stream(QByteArray(8 << 20, '\0'))});
    const QByteArray packedZeros = FrameCompression::pack(zeros, FrameCompression::Zstd);
    QCOMPARE(FrameCompression::methodOf(packedZeros.mid(4)), FrameCompression::Zlib);
    QCOMPARE(FrameCompression::unpack(packedZeros.mid(4), FrameCodec::DefaultMaxMessageSize), zeros.mid(4));
    // A plain body passes unpack untouched.
    QCOMPARE(FrameCompression::unpack(small.mid(4), 1024), small.mid(4));
}

void tst_Compression::hostileCompressedBodiesAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<QString>("complaint");

    const QByteArray inner = replyFrame(searchTable(50)).mid(4);
    const QByteArray stream = zlibOf(inner);
    const quint32 size = quint32(inner.size());
    const quint32 big = 256u * 1024 * 1024;
    QTest::newRow("header cut") << compressedBody(size, {}).left(4) << big << "başlığı tam değil";
    QTest::newRow("size 0") << compressedBody(0, stream) << big << "boş";
    QTest::newRow("above the frame limit") << compressedBody(size, stream) << size - 1 << "çok büyük";
    QTest::newRow("unknown method") << compressedBody(size, stream, 3) << big << "yöntemi";
    QTest::newRow("small frame, huge claim") << compressedBody(200u * 1024 * 1024, stream.left(40)) << big
                                             << "açılamaz";
    QTest::newRow("fewer bytes than announced") << compressedBody(size + 1, stream) << big << "bildirilen boyutta değil";
    QTest::newRow("more bytes than announced") << compressedBody(size - 1, stream) << big << "uzun";
    QTest::newRow("stream cut") << compressedBody(size, stream.left(stream.size() - 5)) << big << "bozuk";
    QTest::newRow("bytes after the stream") << compressedBody(size, stream + "xy") << big << "bildirilen boyutta değil";
    QTest::newRow("not zlib") << compressedBody(size, QByteArray(64, 'q')) << big << "bozuk";
    const QByteArray nested = compressedBody(size, stream);
    QTest::newRow("compressed inside compressed")
        << compressedBody(quint32(nested.size()), zlibOf(nested)) << big << "yine sıkıştırılmış";

    const quint8 zstd = FrameCompression::Zstd;
    const QByteArray frame = zstdOf(inner);
    const QByteArray unsized = zstdOf(inner, false);
    QTest::newRow("zstd: header states another size") << compressedBody(size + 1, frame, zstd) << big << "bildirilen boyutta değil";
    QTest::newRow("zstd: unsized, fewer bytes than announced") << compressedBody(size + 1, unsized, zstd) << big << "bildirilen boyutta değil";
    QTest::newRow("zstd: unsized, more bytes than announced") << compressedBody(size - 1, unsized, zstd) << big << "uzun";
    QTest::newRow("zstd: frame cut") << compressedBody(size, frame.left(frame.size() - 5), zstd) << big << "bozuk";
    QTest::newRow("zstd: bytes after the frame") << compressedBody(size, frame + "xy", zstd) << big << "bildirilen boyutta değil";
    QTest::newRow("zstd: a zlib stream") << compressedBody(size, stream, zstd) << big << "bozuk";
    QByteArray noise(3 << 19, '\0');
    quint32 x = 777;
    for (char &c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    QTest::newRow("zstd: window above 1 MiB")
        << compressedBody(quint32(noise.size()), zstdOf(noise, false, 23), zstd) << big << "bozuk";
    QTest::newRow("zstd: compressed inside compressed")
        << compressedBody(quint32(nested.size()), zstdOf(nested), zstd) << big << "yine sıkıştırılmış";
}

void tst_Compression::hostileCompressedBodiesAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(quint32, limit);
    QFETCH(QString, complaint);
    try {
        FrameCompression::unpack(body, limit);
        QFAIL("accepted");
    } catch (const ProtocolError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(complaint), e.what());
    }
}

void tst_Compression::bombIsRefusedWithoutTakingItsMemory()
{
    // Streams of kilobytes that inflate to 64 MiB: announced as what they are, above the limit or
    // beyond the ratio; announced small, inflating stops at the announced size (or is refused
    // at once when the frame's header says otherwise). None of it may take the 64 MiB.
    const QByteArray zlibStream = zlibBomb();
    const QByteArray zstdSized = zstdBomb(true);
    const QByteArray zstdUnsized = zstdBomb(false);
    QVERIFY(zlibStream.size() < 256 * 1024);
    QVERIFY(zstdSized.size() < 64 * 1024);
    const long before = peakKilobytes();
    const quint8 zlib = FrameCompression::Zlib;
    const quint8 zstd = FrameCompression::Zstd;
    const struct {
        const QByteArray &stream;
        quint8 method;
        quint32 announced;
        quint32 limit;
        const char *complaint;
    } cases[] = {
        {zlibStream, zlib, 64u << 20, 16u << 20, "çok büyük"},
        {zlibStream, zlib, 1u << 20, 256u << 20, "uzun"},
        {zlibStream, zlib, 250u << 20, 256u << 20, "açılamaz"},
        {zstdSized, zstd, 64u << 20, 256u << 20, "açılamaz"},
        {zstdSized, zstd, 1u << 20, 256u << 20, "bildirilen boyutta değil"},
        {zstdUnsized, zstd, 1u << 20, 256u << 20, "uzun"},
    };
    for (const auto &c : cases) {
        try {
            FrameCompression::unpack(compressedBody(c.announced, c.stream, c.method), c.limit);
            QFAIL("bomb accepted");
        } catch (const ProtocolError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.complaint)), e.what());
        }
    }
    QVERIFY2(peakKilobytes() - before < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(peakKilobytes() - before)));
}

void tst_Compression::versionsWorkWithEachOther_data()
{
    QTest::addColumn<quint16>("client");
    QTest::addColumn<quint16>("server");
    QTest::addColumn<quint16>("spoken");
    // (client offers, server speaks up to, spoken)
    const quint16 rows[][3] = {{3, 3, 3}, {2, 3, 2}, {1, 3, 1}, {3, 2, 2}, {3, 1, 1}, {2, 2, 2}, {2, 1, 1}, {1, 1, 1}};
    for (const auto &r : rows)
        QTest::addRow("client %d, server %d", r[0], r[1]) << r[0] << r[1] << r[2];
}

void tst_Compression::versionsWorkWithEachOther()
{
    QFETCH(quint16, client);
    QFETCH(quint16, server);
    QFETCH(quint16, spoken);
    const DataSet table = searchTable(1500);
    echo::EchoServer s;
    s.server().setProtocolVersion(server);
    s.override(QStringLiteral("KargolarVer"), [&table](const CallParams &) { return CallResult::reader(table); });
    QVERIFY(s.start());
    DSConnection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(s.port());
    c.setProtocolVersion(client);
    // Twice: an older server is greeted again at once, a version lower each time, the first
    // time, and offered its own version straight away the next.
    for (int round = 0; round < 2; ++round) {
        c.Close();
        c.Open();
        QCOMPARE(c.negotiatedVersion(), spoken);
        TServerMethods1Client proxy(c);
        ResultReader *rows = proxy.KargolarVer(3);
        QVERIFY(rows);
        int n = 0;
        while (rows->next())
            ++n;
        QCOMPARE(n, table.recordCount());
        QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("KayanYaziGetir:"));
    }
}

void tst_Compression::versionOneConnectionTakesNoCompressedFrame()
{
    // On a version 1 connection a compressed frame is an unknown message kind, as it was.
    echo::EchoServer s;
    QVERIFY(s.start());
    const QByteArray call = FrameCodec::encode(CallMessage{1, QStringLiteral("TServerMethods1.KayanYaziGetir"), {}});
    QTcpSocket socket;
    const QByteArray received =
        sendRawCompressedFrame(socket, s.port(), 1, compressedBody(quint32(call.size() - 4), zlibOf(call.mid(4))));
    QVERIFY(received.startsWith(FrameCodec::encode(WelcomeMessage{1})));
    const Message answer = FrameCodec::decode(received.mid(11 + 4));
    QCOMPARE(std::get<FailureMessage>(answer).id, 0u);
    QVERIFY2(std::get<FailureMessage>(answer).message.contains(QStringLiteral("Bilinmeyen ileti türü: 6")),
             qPrintable(std::get<FailureMessage>(answer).message));
}

void tst_Compression::hostileCompressedCallClosesTheServerConnection()
{
    echo::EchoServer s;
    QVERIFY(s.start());
    // 100 MiB claimed by a few bytes: above the server's 32 MiB for incoming messages.
    QTcpSocket socket;
    const QByteArray received =
        sendRawCompressedFrame(socket, s.port(), 2, compressedBody(100u << 20, zlibOf(QByteArray(1000, 'a'))));
    QVERIFY(received.startsWith(FrameCodec::encode(WelcomeMessage{2})));
    const Message answer = FrameCodec::decode(received.mid(11 + 4));
    QCOMPARE(std::get<FailureMessage>(answer).id, 0u);
    QVERIFY2(std::get<FailureMessage>(answer).message.startsWith(QStringLiteral("Geçersiz ileti: İleti çok büyük")),
             qPrintable(std::get<FailureMessage>(answer).message));
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
}

void tst_Compression::clientOnTheServersMachineAsksForNothingCompressed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<DSConnection::Compression>("setting");
    QTest::addColumn<bool>("uncompressed");
    using C = DSConnection::Compression;
    QTest::newRow("127.0.0.1") << "127.0.0.1" << C::Auto << true;
    QTest::newRow("127.0.1.1") << "127.0.1.1" << C::Auto << true;
    QTest::newRow("::1") << "::1" << C::Auto << true;
    QTest::newRow("localhost") << "LocalHost" << C::Auto << true;
    QTest::newRow("another machine") << "192.0.2.10" << C::Auto << false;
    QTest::newRow("a name") << "b2b.vorpa.example" << C::Auto << false;
    QTest::newRow("loopback, on") << "127.0.0.1" << C::On << false;
    QTest::newRow("a name, off") << "b2b.vorpa.example" << C::Off << true;
}

void tst_Compression::clientOnTheServersMachineAsksForNothingCompressed()
{
    QFETCH(QString, host);
    QFETCH(DSConnection::Compression, setting);
    QFETCH(bool, uncompressed);
    DSConnection c;
    c.setHostName(host);
    c.setCompression(setting);
    QCOMPARE(c.wantsUncompressed(), uncompressed);
    QCOMPARE(c.CloneConnection()->wantsUncompressed(), uncompressed);
}

void tst_Compression::uncompressedGreetingGetsPlainAnswers()
{
    // The same large answer, asked for by a version 3 greeting with and without the wish for
    // nothing compressed: the kind byte of the reply's body tells how it travelled.
    const DataSet table = searchTable(1500);
    echo::EchoServer s;
    s.override(QStringLiteral("KargolarVer"), [&table](const CallParams &) { return CallResult::reader(table); });
    QVERIFY(s.start());
    for (const bool uncompressed : {false, true}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, s.port());
        QVERIFY(socket.waitForConnected(5000));
        HelloMessage hello{3, QStringLiteral("VORPA-DEMO")};
        hello.uncompressed = uncompressed;
        socket.write(FrameCodec::encode(hello));
        socket.write(FrameCodec::encode(CallMessage{1, QStringLiteral("TServerMethods1.KargolarVer"), {WireValue::fromInt32(3)}}));
        FrameBuffer buffer(FrameCodec::DefaultMaxMessageSize);
        QList<QByteArray> bodies;
        while (bodies.size() < 2 && socket.waitForReadyRead(5000)) {
            buffer.append(socket.readAll());
            while (std::optional<QByteArray> body = buffer.next())
                bodies.append(*body);
        }
        QCOMPARE(bodies.size(), 2);
        QVERIFY(std::holds_alternative<WelcomeMessage>(FrameCodec::decode(bodies.at(0))));
        QCOMPARE(FrameCompression::isCompressed(bodies.at(1)), !uncompressed);
        const Message reply = FrameCodec::decode(FrameCompression::unpack(bodies.at(1), FrameCodec::DefaultMaxMessageSize));
        QVERIFY(std::holds_alternative<ReplyMessage>(reply));
    }
}

QTEST_GUILESS_MAIN(tst_Compression)
#include "tst_compression.moc"
