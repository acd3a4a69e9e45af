/*
 * Tests text helpers: hex picture text, comma text, URL encoding and the Excel file name rule.
 * Picture text decodes two hex digits of either case into each byte, and throws ConversionError
 * naming the bad piece. Comma text is checked in both directions, so each written form reads back
 * to its lines. URL encoding is checked on fixed rows and must leave its own output unchanged.
 */
#include "ConversionError.h"
#include "PictureText.h"
#include "TextUtil.h"

#include <QTest>

class TestTextUtil : public QObject {
    Q_OBJECT

private slots:
    void pictureText_data();
    void pictureText();
    void badPictureText_data();
    void badPictureText();
    void pictureTextRoundTrip();
    void commaText_data();
    void commaText();
    void commaTextLines_data();
    void commaTextLines();
    void commaTextLinesFromOtherWriters_data();
    void commaTextLinesFromOtherWriters();
    void urlEncode_data();
    void urlEncode();
    void excelFileName_data();
    void excelFileName();
};

void TestTextUtil::pictureText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("lower case") << "ff00" << QByteArray("\xff\x00", 2);
    // An odd length ends in one lone digit that becomes a byte by itself: "ABC" gives 0xAB, then
    // 0x0C.
    QTest::newRow("odd length ends in a lone digit") << "ABC" << QByteArray("\xab\x0c", 2);
    QTest::newRow("one digit") << "7" << QByteArray("\x07", 1);
    QTest::newRow("jpeg start") << "FFD8FFE0" << QByteArray("\xff\xd8\xff\xe0", 4);
    QTest::newRow("mixed case") << "aBcD" << QByteArray("\xab\xcd", 2);
}

void TestTextUtil::pictureText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(DecodePictureText(text), bytes);
}

void TestTextUtil::badPictureText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // The message quotes the failing two-character piece, such as 'zz' after the good FF and 00.
    QTest::newRow("letter past F") << "G1" << "'G1' is not a valid integer value";
    QTest::newRow("bad piece after good ones") << "FF00zz" << "'zz' is not a valid integer value";
    QTest::newRow("blank inside") << "A B0" << "'A ' is not a valid integer value";
    QTest::newRow("lone bad digit at the end") << "00g" << "'g' is not a valid integer value";
    QTest::newRow("sign") << "-1" << "'-1' is not a valid integer value";
    // Non-ASCII digits are refused; only the end of the message is matched, not the quoted piece.
    QTest::newRow("non-ASCII digit") << "٣٣" << "is not a valid integer value";
}

void TestTextUtil::badPictureText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        const QByteArray partial = DecodePictureText(text);
        // Reaching this point means no exception was thrown, so the hex of what was decoded goes
        // into the failure message.
        QFAIL(qPrintable("decoded to " + partial.toHex()));
    } catch (const vorpa::ConversionError &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(message), e.what());
    }
}

void TestTextUtil::pictureTextRoundTrip()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = EncodePictureText(all);
    // Two upper-case hex digits per byte: 256 bytes give 512 characters.
    QCOMPARE(text.size(), 512);
    QVERIFY(text.startsWith("000102") && text.endsWith("FDFEFF"));
    QCOMPARE(DecodePictureText(text), all);
    QCOMPARE(EncodePictureText({}), QString());
}

void TestTextUtil::commaText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no lines") << QStringList{} << "";
    // A single empty line is written as "" so it differs from no lines at all, while two empty
    // lines are just one comma.
    QTest::newRow("one empty line") << QStringList{""} << "\"\"";
    QTest::newRow("plain lines") << QStringList{"Merhaba", "Sipariş"} << "Merhaba,Sipariş";
    QTest::newRow("blank") << QStringList{"iyi günler", "x"} << "\"iyi günler\",x";
    QTest::newRow("comma") << QStringList{"a,b"} << "\"a,b\"";
    // A quote inside an item is doubled and the whole item is quoted.
    QTest::newRow("quote doubled") << QStringList{"5\" boru"} << "\"5\"\" boru\"";
    QTest::newRow("lone quote") << QStringList{"\""} << "\"\"\"\"";
    // A tab, like any control character, forces quotes.
    QTest::newRow("control character") << QStringList{"a\tb"} << "\"a\tb\"";
    QTest::newRow("empty lines between") << QStringList{"a", "", "b", ""} << "a,,b,";
    QTest::newRow("two empty lines") << QStringList{"", ""} << ",";
    QTest::newRow("leading blank") << QStringList{" a"} << "\" a\"";
}

void TestTextUtil::commaText()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    QCOMPARE(CommaText(lines), expected);
}

// Every written comma text reads back as the lines it was made from.
void TestTextUtil::commaTextLines_data()
{
    // Reuses every commaText row, so each expected text must read back to its own lines, plus one
    // row that mixes the quoting cases.
    commaText_data();
    QTest::newRow("Turkish, quote, comma and blank together")
        << QStringList{"Merhaba,", "5\" \"boru\"", "", "Çarşı"} << "\"Merhaba,\",\"5\"\" \"\"boru\"\"\",,Çarşı";
}

void TestTextUtil::commaTextLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    QCOMPARE(CommaText(lines), expected);
    QCOMPARE(CommaTextLines(expected), lines);
}

void TestTextUtil::commaTextLinesFromOtherWriters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("unquoted blanks stay in the line") << "Siparişim ne zaman gelir?"
                                                      << QStringList{"Siparişim ne zaman gelir?"};
    // Lenient reading: an unclosed quote runs to the end, text after a closing quote joins the
    // item, and a quote inside an unquoted item stays as a character.
    QTest::newRow("quote left open runs to the end") << "a,\"b,c" << QStringList{"a", "b,c"};
    QTest::newRow("text after a closing quote is kept") << "\"a\"b,c" << QStringList{"ab", "c"};
    QTest::newRow("quote inside an unquoted item") << "a\"b" << QStringList{"a\"b"};
    QTest::newRow("lone comma") << "," << QStringList{"", ""};
}

void TestTextUtil::commaTextLinesFromOtherWriters()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(CommaTextLines(text), lines);
}

void TestTextUtil::urlEncode_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("already plain") << "http://sunucu:8080/resimgoster.ashx?id=15"
                                   << "http://sunucu:8080/resimgoster.ashx?id=15";
    QTest::newRow("blank value in query")
        << "http://sunucu/formmailgonder.aspx?carino=0&kullanici= &id=AB12"
        << "http://sunucu/formmailgonder.aspx?carino=0&kullanici=%20&id=AB12";
    QTest::newRow("Turkish letters as UTF-8")
        << "http://sunucu/tesvarkart.html?carino=5&unvan=Şahin Oto Ç"
        << "http://sunucu/tesvarkart.html?carino=5&unvan=%C5%9Eahin%20Oto%20%C3%87";
    QTest::newRow("path encoded") << "http://sunucu/ödeme sayfası/a.html"
                                  << "http://sunucu/%C3%B6deme%20sayfas%C4%B1/a.html";
    // Only the path, query and fragment are encoded; the scheme, host and port keep their case.
    QTest::newRow("host and port kept as written") << "HTTP://Sunucu.Local:9191/x y"
                                                   << "HTTP://Sunucu.Local:9191/x%20y";
    QTest::newRow("existing escapes kept") << "http://h/a%20b?x=%C5%9F" << "http://h/a%20b?x=%C5%9F";
    // A percent not followed by two hex digits becomes %25, while valid escapes such as %20 are
    // kept. This is what lets a second UrlEncode leave its result unchanged.
    QTest::newRow("stray percent escaped") << "http://h/?oran=%5 indirim" << "http://h/?oran=%255%20indirim";
    QTest::newRow("no path") << "http://h:81" << "http://h:81";
    QTest::newRow("fragment") << "http://h/p#bölüm 2" << "http://h/p#b%C3%B6l%C3%BCm%202";
}

void TestTextUtil::urlEncode()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const QString encoded = UrlEncode(url);
    QCOMPARE(encoded, expected);
    // Encoding an already encoded URL must give the same text.
    QCOMPARE(UrlEncode(encoded), encoded);
}

void TestTextUtil::excelFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/ev/sepet" << "/ev/sepet.xlsx";
    QTest::newRow("xls becomes xlsx") << "/ev/siparis.xls" << "/ev/siparis.xlsx";
    // .xls or .xlsx in any case becomes lower-case .xlsx; any other extension is kept and .xlsx is
    // added after it.
    QTest::newRow("XLS in capitals") << "/ev/SIPARIS.XLS" << "/ev/SIPARIS.xlsx";
    QTest::newRow("xlsx kept") << "/ev/siparis.xlsx" << "/ev/siparis.xlsx";
    QTest::newRow("XLSX in capitals") << "/ev/Siparis.XLSX" << "/ev/Siparis.xlsx";
    QTest::newRow("another extension") << "/ev/liste.csv" << "/ev/liste.csv.xlsx";
    // Only the last path part is examined, so a folder named 2024.xls is left alone.
    QTest::newRow("dot in a folder name") << "/ev/2024.xls/rapor" << "/ev/2024.xls/rapor.xlsx";
    QTest::newRow("Turkish letters") << "/ev/Sipariş Listesi.xls" << "/ev/Sipariş Listesi.xlsx";
}

void TestTextUtil::excelFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(vorpa::ExcelFileName(chosen), written);
}

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
