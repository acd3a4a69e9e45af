/*
 * Checks the binary wire format end to end: single values written by WireWriter and read back by
 * WireReader, whole messages through FrameCodec::encode and decode, exact byte layouts, and
 * refusal with ProtocolError of truncated, malformed or oversized input. FrameCodec::encode yields
 * a complete frame with its length header, while decode and FrameBuffer::next deal only in bodies,
 * so tests strip the header with body() before decoding. FrameBuffer is tested separately as the
 * piece that cuts a byte stream back into those bodies and enforces a size limit.
 */
#include "FrameBuffer.h"
#include "FrameCodec.h"
#include "ProtocolError.h"
#include "WireReader.h"
#include "WireWriter.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QtTest>

#include <limits>

using namespace vorpa;

// Registering WireValue as a metatype lets QTest::addColumn and QFETCH carry it through the
// data-driven round-trip test.
Q_DECLARE_METATYPE(vorpa::WireValue)

namespace {

// One table covering every field type, used wherever a non-trivial reader or packet value is
// needed.
DataSet sampleTable()
{
    DataSet t({{QStringLiteral("SIRANO"), FieldType::Int32},
               {QStringLiteral("BUYUK"), FieldType::Int64},
               {QStringLiteral("FIYAT"), FieldType::Double},
               {QStringLiteral("ADI"), FieldType::String},
               {QStringLiteral("TARIH"), FieldType::DateTime},
               {QStringLiteral("SEC"), FieldType::Boolean},
               {QStringLiteral("RESIM"), FieldType::Bytes}});
    // The string holds Turkish letters outside Latin-1, and the bytes include a zero and 0xff, so
    // text encoding and binary cells are both exercised.
    t.appendRow({-7, Q_INT64_C(9000000000), 12.5, QStringLiteral("Fren Balatası ĞÜŞİÖÇ ığüşöç"), 45000.75, true,
                 QByteArray("\x00\xff\x10", 3)});
    // Called without values, appendRow leaves every cell of the new row null, which covers the
    // encoding of null cells.
    const int r = t.appendRow(); // a row of nulls
    Q_UNUSED(r);
    // Boundary values: the smallest Int32, the largest Int64, negative zero, an empty string and
    // an empty byte array.
    t.appendRow({std::numeric_limits<int>::min(), std::numeric_limits<qint64>::max(), -0.0, QString(), 0.0, false,
                 QByteArray()});
    return t;
}

// Drops the frame's length header so the result is the same body that FrameBuffer::next hands out.
QByteArray body(const QByteArray &frame) { return frame.mid(FrameCodec::HeaderSize); }

// Builds a raw frame whose big-endian length prefix may disagree with the bytes that follow, so
// FrameBuffer's length checks can be fed lies.
QByteArray frameOf(quint32 length, const QByteArray &rest = {})
{
    QByteArray f(4, '\0');
    qToBigEndian(length, f.data());
    return f + rest;
}

} // namespace

class tst_Codec : public QObject {
    Q_OBJECT
private slots:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void messagesRoundTrip();
    void workedExampleBytes();
    void greetingIdentityByVersion();
    void everyTruncationIsRefused();
    void malformedBodies_data();
    void malformedBodies();
    void hugeRowCountRefusedWithoutAllocating();
    void frameBufferReassemblesSplitFrames();
    void frameBufferRefusesBadLengths_data();
    void frameBufferRefusesBadLengths();
};

void tst_Codec::valuesRoundTrip_data()
{
    QTest::addColumn<WireValue>("value");
    QTest::newRow("null") << WireValue::null();
    QTest::newRow("int32 min") << WireValue::fromInt32(std::numeric_limits<qint32>::min());
    QTest::newRow("int64 max") << WireValue::fromInt64(std::numeric_limits<qint64>::max());
    QTest::newRow("double") << WireValue::fromDouble(-1234.5678e-9);
    QTest::newRow("empty string") << WireValue::fromString(QString());
    QTest::newRow("turkish string") << WireValue::fromString(QStringLiteral("İĞÜŞÖÇ ığüşöç \"#YENİ#\""));
    QTest::newRow("true") << WireValue::fromBool(true);
    QTest::newRow("false") << WireValue::fromBool(false);
    QTest::newRow("record") << WireValue::fromRecord(QJsonObject{
        {"type", "baglantiu.TTusSonuclari"}, {"id", 1}, {"fields", QJsonObject{{"FAlindi", 3}}}});
    QTest::newRow("reader") << WireValue::reader(sampleTable());
    QTest::newRow("packet") << WireValue::packet(sampleTable());
    QTest::newRow("empty table") << WireValue::packet(DataSet({{QStringLiteral("A"), FieldType::String}}));
    QTest::newRow("stream") << WireValue::stream(QByteArray(5000, 'x'));
    QTest::newRow("empty stream") << WireValue::stream(QByteArray());
}

// atEnd proves the reader consumed exactly the bytes the writer produced, and the equality check
// proves nothing was lost on the way.
void tst_Codec::valuesRoundTrip()
{
    QFETCH(WireValue, value);
    WireWriter w;
    w.value(value);
    WireReader r(w.data());
    const WireValue back = r.value();
    QVERIFY(r.atEnd());
    QVERIFY(back == value);
}

void tst_Codec::messagesRoundTrip()
{
    const CallMessage call{77, QStringLiteral("TServerMethods1.SepetEkle2"),
                           {WireValue::null(), WireValue::fromInt32(5), WireValue::fromDouble(2.5),
                            WireValue::fromString(QStringLiteral("ABC"))}};
    // decode returns a variant; std::get throws if the decoded kind differs from the encoded one,
    // which fails the test.
    const auto decodedCall = std::get<CallMessage>(FrameCodec::decode(body(FrameCodec::encode(call))));
    QCOMPARE(decodedCall.id, 77u);
    QCOMPARE(decodedCall.method, call.method);
    QVERIFY(decodedCall.params == call.params);

    const ReplyMessage reply{78, {WireValue::fromInt64(11)}, WireValue::stream("0123456789")};
    const auto decodedReply = std::get<ReplyMessage>(FrameCodec::decode(body(FrameCodec::encode(reply))));
    QCOMPARE(decodedReply.id, 78u);
    QVERIFY(decodedReply.outs == reply.outs);
    QVERIFY(decodedReply.result == reply.result);

    const auto failure = std::get<FailureMessage>(
        FrameCodec::decode(body(FrameCodec::encode(FailureMessage{9, QStringLiteral("Stok bulunamadı")}))));
    QCOMPARE(failure.id, 9u);
    QCOMPARE(failure.message, QStringLiteral("Stok bulunamadı"));

    QCOMPARE(std::get<HelloMessage>(FrameCodec::decode(body(FrameCodec::encode(HelloMessage{1})))).version, 1);
    QCOMPARE(std::get<WelcomeMessage>(FrameCodec::decode(body(FrameCodec::encode(WelcomeMessage{1})))).version, 1);
}

// The same bytes are shown in docs/protocol.md; this keeps the document honest.
void tst_Codec::workedExampleBytes()
{
    // The 0x2b (43) length counts the kind byte 03, the 4-byte id, the 4-byte name length and its
    // 27 bytes, the 2-byte parameter count and the 5-byte Int32 parameter, whose tag is 01.
    const QByteArray call = FrameCodec::encode(
        CallMessage{1, QStringLiteral("TServerMethods1.KargolarVer"), {WireValue::fromInt32(2)}});
    QCOMPARE(call.toHex(' '),
             QByteArray("00 00 00 2b 03 00 00 00 01 00 00 00 1b 54 53 65 72 76 65 72 4d 65 74 68 6f 64 73 31 2e 4b 61 "
                        "72 67 6f 6c 61 72 56 65 72 00 01 01 00 00 00 02"));

    DataSet rows({{QStringLiteral("ADI"), FieldType::String}, {QStringLiteral("SIRANO"), FieldType::Int32}});
    rows.appendRow({QStringLiteral("Aras Kargo"), 5});
    const QByteArray reply = FrameCodec::encode(ReplyMessage{1, {}, WireValue::reader(rows)});
    // After kind 04 and the id come a zero out-parameter count, tag 07 for a reader, two columns
    // as name plus type byte (04 String, 01 Int32), a row count of 1, then each cell as a 01
    // present-flag followed by its value.
    QCOMPARE(reply.toHex(' '),
             QByteArray("00 00 00 35 04 00 00 00 01 00 00 07 00 02 00 00 00 03 41 44 49 04 00 00 00 06 53 49 52 41 4e "
                        "4f 01 00 00 00 01 01 00 00 00 0a 41 72 61 73 20 4b 61 72 67 6f 01 00 00 00 05"));

    // A greeting body is the kind byte 01, a four-byte magic and a 2-byte big-endian version.
    QCOMPARE(FrameCodec::encode(HelloMessage{1}).toHex(' '), QByteArray("00 00 00 07 01 56 52 50 41 00 01"));

    // Version 3: who is calling and the options, and whether the user was verified.
    HelloMessage hello{3, QStringLiteral("VORPA-DEMO"), QStringLiteral("DEMO"), QStringLiteral("1234")};
    // The 0x26 (38) length is 7 bytes of kind, magic and version, plus three length-prefixed
    // strings (14, 8 and 8 bytes), plus one trailing flag byte that is 00 here.
    QCOMPARE(FrameCodec::encode(hello).toHex(' '),
             QByteArray("00 00 00 26 01 56 52 50 41 00 03 00 00 00 0a 56 4f 52 50 41 2d 44 45 4d 4f 00 00 00 04 44 45 4d "
                        "4f 00 00 00 04 31 32 33 34 00"));
    // Setting uncompressed only flips that trailing flag byte to 01.
    hello.uncompressed = true;
    QVERIFY(FrameCodec::encode(hello).endsWith(QByteArray("1234\x01", 5)));
    QVERIFY(std::get<HelloMessage>(FrameCodec::decode(FrameCodec::encode(hello).mid(4))).uncompressed);
    // A version 3 welcome is one byte longer than version 1, the extra byte being userVerified.
    QCOMPARE(FrameCodec::encode(WelcomeMessage{3, true}).toHex(' '), QByteArray("00 00 00 08 02 56 52 50 41 00 03 01"));
}

// The identity fields belong to version 3 greetings only: they round-trip there, an older
// greeting carrying them (or a version 3 one without them) is malformed.
void tst_Codec::greetingIdentityByVersion()
{
    const HelloMessage hello{3, QStringLiteral("İSTASYON-1"), QStringLiteral("ŞEYHOĞLU"), QStringLiteral("IĞDIR1")};
    const auto back = std::get<HelloMessage>(FrameCodec::decode(body(FrameCodec::encode(hello))));
    QCOMPARE(back.workstation, hello.workstation);
    QCOMPARE(back.user, hello.user);
    QCOMPARE(back.password, hello.password);
    QCOMPARE(std::get<WelcomeMessage>(FrameCodec::decode(body(FrameCodec::encode(WelcomeMessage{3, true})))).userVerified,
             true);
    QCOMPARE(std::get<WelcomeMessage>(FrameCodec::decode(body(FrameCodec::encode(WelcomeMessage{3, false})))).userVerified,
             false);
    // Version 2 sends none of them, whatever the message holds.
    QCOMPARE(FrameCodec::encode(HelloMessage{2, QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}),
             FrameCodec::encode(HelloMessage{2}));

    QByteArray older = body(FrameCodec::encode(hello));
    // Offset 6 is the low byte of the version that follows the kind byte and magic, so this
    // relabels a version 3 greeting as version 2 while the identity strings remain.
    older[6] = 2; // the version's low byte
    QVERIFY_THROWS_EXCEPTION(ProtocolError, FrameCodec::decode(older));
    // The reverse case: a version 2 body relabelled as version 3, so the identity fields it now
    // requires are absent.
    const QByteArray bare = body(FrameCodec::encode(HelloMessage{2})).replace(6, 1, "\x03");
    QVERIFY_THROWS_EXCEPTION(ProtocolError, FrameCodec::decode(bare));
}

void tst_Codec::everyTruncationIsRefused()
{
    const QList<QByteArray> bodies = {
        body(FrameCodec::encode(CallMessage{3, QStringLiteral("TServerMethods1.CariAra"),
                                            {WireValue::fromRecord(QJsonObject{{"type", "x"}}),
                                             WireValue::fromString(QStringLiteral("ışık"))}})),
        body(FrameCodec::encode(ReplyMessage{4, {WireValue::fromInt64(3)}, WireValue::packet(sampleTable())})),
        body(FrameCodec::encode(FailureMessage{5, QStringLiteral("hata")})),
    };
    for (const QByteArray &whole : bodies) {
        // Every proper prefix, from the empty body up to one byte short, must throw; with the
        // trailing-byte check below this shows decode accepts exactly the encoded length and
        // nothing else.
        for (int n = 0; n < whole.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(ProtocolError, FrameCodec::decode(whole.left(n)));
        QVERIFY_THROWS_EXCEPTION(ProtocolError, FrameCodec::decode(whole + '\0'));
    }
}

void tst_Codec::malformedBodies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");
    // A call with id 1, the 3-byte method name "abc" and one parameter; each row appends just that
    // parameter's bytes, and mentions is a fragment the ProtocolError text must contain.
    const QByteArray callHead = QByteArray::fromHex("03 00000001 00000003") + "abc" + QByteArray::fromHex("0001");
    QTest::newRow("unknown message kind") << QByteArray::fromHex("63") << QStringLiteral("ileti türü");
    QTest::newRow("unknown value tag") << callHead + QByteArray::fromHex("2a") << QStringLiteral("değer türü");
    QTest::newRow("Boolean other than 0 or 1") << callHead + QByteArray::fromHex("05 02") << QStringLiteral("Boolean");
    // Announces 0x7fffffff string bytes while only one is present, so the length must be checked
    // against the remaining bytes.
    QTest::newRow("string longer than message") << callHead + QByteArray::fromHex("04 7fffffff 41")
                                                << QStringLiteral("bildirildi");
    QTest::newRow("invalid JSON record") << callHead + QByteArray::fromHex("06 00000005") + "{\"a\":"
                                         << QStringLiteral("JSON");
    QTest::newRow("JSON array as record") << callHead + QByteArray::fromHex("06 00000002") + "[]"
                                          << QStringLiteral("nesnesi");
    QTest::newRow("unknown column type") << callHead + QByteArray::fromHex("08 0001 00000001 41 09 00000000")
                                         << QStringLiteral("sütun türü");
    // Tag 08 packet with one Int32 column and one row whose cell flag is 07 instead of a present
    // or null flag.
    QTest::newRow("bad null flag") << callHead + QByteArray::fromHex("08 0001 00000001 41 01 00000001 07 00000001")
                                   << QStringLiteral("hücre");
    // A packet with no columns cannot have rows, so announcing one row is refused.
    QTest::newRow("rows without columns") << callHead + QByteArray::fromHex("08 0000 00000001")
                                          << QStringLiteral("satır");
    // Announces 65535 parameters with only one byte left.
    QTest::newRow("more parameters than bytes") << QByteArray::fromHex("03 00000001 00000000 ffff 00")
                                                << QStringLiteral("parametre");
    QTest::newRow("bad greeting magic") << QByteArray::fromHex("01 58585858 0001") << QStringLiteral("Vorpa");
}

void tst_Codec::malformedBodies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    try {
        FrameCodec::decode(bytes);
        QFAIL("decoded without complaint");
    } catch (const ProtocolError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(mentions), e.what());
    }
}

void tst_Codec::hugeRowCountRefusedWithoutAllocating()
{
    // 65535 columns and 4 billion rows announced in a few hundred kilobytes: refused at once.
    WireWriter w;
    // Assembles a reply body by hand: id 1, no out-parameters, and a packet result whose 65535
    // String columns take about 393 KB, followed by a row count of 0xffffffff and no cells.
    w.u8(quint8(FrameCodec::Kind::Reply));
    w.u32(1);
    w.u16(0);
    w.u8(quint8(WireValue::Type::Packet));
    w.u16(0xffff);
    for (int c = 0; c < 0xffff; ++c) {
        w.string(QStringLiteral("C"));
        w.u8(quint8(FieldType::String));
    }
    w.u32(0xffffffffu);
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(ProtocolError, FrameCodec::decode(w.data()));
    // The 5-second bound is what shows the row count was rejected rather than rows times columns
    // being set up first.
    QVERIFY(t.elapsed() < 5000);
}

void tst_Codec::frameBufferReassemblesSplitFrames()
{
    const QByteArray a = FrameCodec::encode(FailureMessage{1, QStringLiteral("bir")});
    const QByteArray b = FrameCodec::encode(ReplyMessage{2, {}, WireValue::packet(sampleTable())});
    const QByteArray stream = a + b + a;
    FrameBuffer buffer(FrameCodec::DefaultMaxMessageSize);
    QList<QByteArray> got;
    // Feeding one byte at a time forces every frame header and body to arrive in pieces; the inner
    // loop drains all frames completed by each byte, since next yields an empty optional until a
    // frame is whole.
    for (char byte : stream) {
        buffer.append(QByteArray(1, byte));
        while (auto m = buffer.next())
            got.append(*m);
    }
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0], body(a));
    QCOMPARE(got[1], body(b));
    QCOMPARE(got[2], body(a));
    // No bytes remain buffered after the third frame, so frame boundaries were not misplaced.
    QCOMPARE(buffer.pending(), 0);
}

void tst_Codec::frameBufferRefusesBadLengths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // With a limit of 1024, a zero length, 1025 announced before any body byte has arrived, and a
    // 4 GiB prefix must all throw from next.
    QTest::newRow("zero length") << frameOf(0);
    QTest::newRow("one over the limit, header only") << frameOf(1024 + 1);
    QTest::newRow("4 GiB prefix") << frameOf(0xffffffffu, "xyz");
}

void tst_Codec::frameBufferRefusesBadLengths()
{
    QFETCH(QByteArray, bytes);
    FrameBuffer buffer(1024);
    buffer.append(bytes);
    QVERIFY_THROWS_EXCEPTION(ProtocolError, buffer.next());

    FrameBuffer exact(1024);
    // A body of exactly the limit passes, so the limit is inclusive.
    exact.append(frameOf(1024, QByteArray(1024, 'a')));
    QCOMPARE(exact.next()->size(), 1024);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_Codec)
#include "tst_codec.moc"
