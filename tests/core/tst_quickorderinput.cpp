/*
 * Tests the quick-order reader that turns pasted text and CSV bytes into lines of code and
 * quantity. parseQuantity accepts Turkish and English thousand and decimal marks and refuses
 * anything that is not a positive number. parseText and parseCsv split lines into columns, skip
 * headers and blank lines, and keep unreadable lines as errors with their line numbers.
 * mergeDuplicates sums repeated codes. describe turns each result into one short string, so a
 * whole list compares at once.
 */
#include "QuickOrderInput.h"

#include <QTest>

using namespace vorpa;
using namespace vorpa::QuickOrderInput;

namespace {

// "code=quantity" for a read line, "!line:reason-start" for one that could not be read.
QStringList describe(const QList<QuickOrderLine> &lines)
{
    QStringList out;
    for (const QuickOrderLine &line : lines) {
        // Only the part of an error before the first colon is kept, so an error carrying the bad
        // text after a colon compares equal to the bare message.
        if (line.ok())
            out << QStringLiteral("%1=%2").arg(line.code, QString::number(line.quantity));
        else
            out << QStringLiteral("!%1:%2").arg(line.sourceLine).arg(line.error.section(u':', 0, 0));
    }
    return out;
}

} // namespace

class tst_QuickOrderInput : public QObject {
    Q_OBJECT
private slots:
    void quantities_data();
    void quantities();
    void pastedText_data();
    void pastedText();
    void csvFiles_data();
    void csvFiles();
    void unreadableLinesStayWithTheirLineNumbers();
    void duplicatesAreSummedInFirstPosition();
};

void tst_QuickOrderInput::quantities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // 0: refused
    QTest::newRow("whole") << "2" << 2.0;
    QTest::newRow("turkish decimal") << "2,5" << 2.5;
    QTest::newRow("plain decimal") << "2.5" << 2.5;
    // One dot followed by exactly three digits is read as a thousands mark, while "2.5", with one
    // digit after the dot, stays 2.5.
    QTest::newRow("turkish thousands") << "1.000" << 1000.0;
    QTest::newRow("two groups") << "12.500.000" << 12500000.0;
    QTest::newRow("turkish full") << "1.250,5" << 1250.5;
    QTest::newRow("english full") << "1,250.5" << 1250.5;
    QTest::newRow("blanks around") << "  3 " << 3.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("negative") << "-2" << 0.0;
    QTest::newRow("letters") << "2 adet" << 0.0;
    // A group after a thousands dot must have three digits, so "1.00,5" is refused.
    QTest::newRow("bad groups") << "1.00,5" << 0.0;
    QTest::newRow("two decimal points") << "1.2.3" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void tst_QuickOrderInput::quantities()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const auto value = parseQuantity(text);
    // Refused rows expect an empty optional; value_or(-1) puts any value that did come back into
    // the failure message.
    if (expected == 0) {
        QVERIFY2(!value, qPrintable(QString::number(value.value_or(-1))));
    } else {
        QVERIFY(value);
        QCOMPARE(*value, expected);
    }
}

void tst_QuickOrderInput::pastedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("spreadsheet copy") << "AB-100\t2\r\nCD-200\t3,5\r\n"
                                      << QStringList{"AB-100=2", "CD-200=3.5"};
    QTest::newRow("semicolon, extra columns")
        << "AB-100;4;Fren balatası\nCD-200;;1" << QStringList{"AB-100=4", "CD-200=1"};
    QTest::newRow("comma with turkish decimal") << "AB-100,2\nCD-200,2,5" << QStringList{"AB-100=2", "CD-200=2.5"};
    // With blanks as separators, only the last word is the quantity and the blanks inside the code
    // stay: "0 986 452 041 2" gives code "0 986 452 041" and quantity 2.
    QTest::newRow("blanks keep the code's blanks")
        << "0 986 452 041 2\nAB-100   1.000" << QStringList{"0 986 452 041=2", "AB-100=1000"};
    QTest::newRow("blank with turkish decimal") << "AB-100 2,5" << QStringList{"AB-100=2.5"};
    // A line with a code and no quantity counts as one piece.
    QTest::newRow("code alone is one piece") << "AB-100\n" << QStringList{"AB-100=1"};
    QTest::newRow("header and blank lines skipped")
        << "\n  \nStok Kodu\tMiktar\nAB-100\t2\n\nCD-200\t1\n" << QStringList{"AB-100=2", "CD-200=1"};
    QTest::newRow("header in turkish capitals") << "PARÇA KODU;ADET\nX1;5" << QStringList{"X1=5"};
    QTest::newRow("a code with a header word is no header")
        << "OEM-5512\nSTOK 7 2\n" << QStringList{"OEM-5512=1", "STOK 7=2"};
    QTest::newRow("first line that only looks odd is kept")
        << "AB-100\tiki\nCD-200\t1" << QStringList{"!1:Miktar okunamadı", "CD-200=1"};
}

void tst_QuickOrderInput::pastedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(parseText(text)), expected);
}

void tst_QuickOrderInput::csvFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("utf-8 with mark, semicolons, header")
        << QByteArray("\xEF\xBB\xBFKod;A\xC3\xA7\xC4\xB1klama;Miktar\r\nAB-100;Fren balatas\xC4\xB1;2\r\n"
                      "CD-200;\"Yağ; filtre\";3,5\r\n")
        << QStringList{"AB-100=2", "CD-200=3.5"};
    // "ŞİŞ-1" and "ĞÜ-2" in Windows-1254 bytes.
    QTest::newRow("windows-1254")
        << QByteArray("Stok Kodu;Adet\r\n\xDE\xDD\xDE-1;2\r\n\xD0\xDC-2;1.000\r\n")
        << QStringList{QStringLiteral("ŞİŞ-1=2"), QStringLiteral("ĞÜ-2=1000")};
    // The quoted field keeps its comma, so "2,5" is one field and reads as 2.5.
    QTest::newRow("commas, quoted decimal, no header")
        << QByteArray("AB-100,\"2,5\"\nCD-200,4\n") << QStringList{"AB-100=2.5", "CD-200=4"};
    // The header names choose the columns: the code comes from the third column, headed Barkod.
    QTest::newRow("header places the columns")
        << QByteArray("Açıklama\tMiktar\tBarkod\nFren\t2\tAB-100\n") << QStringList{"AB-100=2"};
    // Without a header, the description between the code and the quantity is passed over.
    QTest::newRow("description before the quantity, no header")
        << QByteArray("AB-100;Fren balatası;6\n") << QStringList{"AB-100=6"};
    QTest::newRow("a first row with a code is data")
        << QByteArray("Parça-100;2\nKOD-7;1\n") << QStringList{QStringLiteral("Parça-100=2"), "KOD-7=1"};
    QTest::newRow("unreadable quantity is an error row")
        << QByteArray("AB-100;2\nCD-200;bir\n") << QStringList{"AB-100=2", "!2:Miktar okunamadı"};
}

void tst_QuickOrderInput::csvFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(parseCsv(bytes)), expected);
}

void tst_QuickOrderInput::unreadableLinesStayWithTheirLineNumbers()
{
    const QList<QuickOrderLine> lines = parseText(QStringLiteral("AB-100\t2\n\n\t5\nCD-200\t0\n"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1).sourceLine, 3);
    QCOMPARE(lines.at(1).error, QStringLiteral("Parça kodu yok"));
    QCOMPARE(lines.at(2).sourceLine, 4);
    QCOMPARE(lines.at(2).error, QStringLiteral("Miktar okunamadı: \"0\""));
    QCOMPARE(lines.at(2).sourceText, QStringLiteral("CD-200\t0"));
}

void tst_QuickOrderInput::duplicatesAreSummedInFirstPosition()
{
    // Codes match regardless of case and trailing blanks, so ab-100 and "AB-100 " sum to 5 under
    // the first spelling and place. CD-200 sums 1 and 1,5 to 2.5, and the error line is not merged
    // and keeps line number 4.
    const QList<QuickOrderLine> merged =
        mergeDuplicates(parseText(QStringLiteral("ab-100\t2\nCD-200\t1\nAB-100 \t3\nXX\tbozuk\nCD-200\t1,5")));
    QCOMPARE(describe(merged), (QStringList{"ab-100=5", "CD-200=2.5", "!4:Miktar okunamadı"}));
}

QTEST_GUILESS_MAIN(tst_QuickOrderInput)
#include "tst_quickorderinput.moc"
