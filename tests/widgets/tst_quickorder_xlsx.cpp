/*
 * Tests reading the first worksheet of an .xlsx workbook with readFirstXlsxSheet and turning its
 * rows into order lines with QuickOrderInput::parseRows. The workbooks come from the grid's own
 * Excel export, from a Python script using openpyxl, and from a file that is no workbook at all.
 * describe flattens the parsed lines into short strings so each case compares as one list.
 */
#include "DataGrid.h"
#include "DataSet.h"
#include "QuickOrderInput.h"
#include "XlsxSheetReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vorpa;

namespace {

// A good line becomes "code=quantity" and a rejected one "!" plus its source line; QString::number
// prints 2.5 as "2.5" and 1000.0 as "1000".
QStringList describe(const QList<QuickOrderLine> &lines)
{
    QStringList out;
    for (const QuickOrderLine &line : lines)
        out << (line.ok() ? QStringLiteral("%1=%2").arg(line.code, QString::number(line.quantity))
                          : QStringLiteral("!%1").arg(line.sourceLine));
    return out;
}

} // namespace

// Reorder lists saved as Excel workbooks, by this program's own export and by another program.
class tst_QuickOrderXlsx : public QObject {
    Q_OBJECT
private slots:
    // Runs every test under the Turkish locale, whose decimal separator is a comma, while the
    // expected quantities still read 2.5.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }
    void readsTheGridExport();
    void readsAWorkbookOfAnotherProgram();
    void refusesWhatIsNoWorkbook();
};

void tst_QuickOrderXlsx::readsTheGridExport()
{
    DataSet ds;
    ds.setFields({{"BARKOD", FieldType::String}, {"ADI", FieldType::String}, {"MIKTAR", FieldType::Double}});
    ds.appendRow({"AB-100", QStringLiteral("Fren balatası"), 2.0});
    ds.appendRow({QStringLiteral("ŞİŞ-7"), "Filtre", 2.5});
    // The code is stored as a string, so its leading zeros survive into "00123=1000".
    ds.appendRow({"00123", "Conta", 1000.0});
    DataGrid grid;
    grid.setColumns({{"Stok Kodu", "BARKOD", 2, Shown, Offered, ColumnKind::Text},
                     {"Açıklama", "ADI", 3, Shown, Offered, ColumnKind::Text},
                     {"Miktar", "MIKTAR", 1, Shown, Offered, ColumnKind::Number}});
    grid.setDataSet(&ds);
    QTemporaryDir dir;
    const QString path = dir.filePath("liste.xlsx");
    QString error;
    QVERIFY2(grid.exportToExcel(path, &error), qPrintable(error));

    const XlsxSheet sheet = readFirstXlsxSheet(path);
    QVERIFY2(sheet.ok(), qPrintable(sheet.error));
    // The first row holds the column captions; parseRows yields no line for it, since only three
    // lines are expected.
    QCOMPARE(sheet.rows.value(0).value(0), QStringLiteral("Stok Kodu"));
    QCOMPARE(describe(QuickOrderInput::parseRows(sheet.rows)),
             (QStringList{"AB-100=2", QStringLiteral("ŞİŞ-7=2.5"), "00123=1000"}));
}

void tst_QuickOrderXlsx::readsAWorkbookOfAnotherProgram()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("siparis.xlsx");
    // A sheet that is not the first in the package, shared and inline strings, numbers stored as
    // numbers, a skipped row and an unreadable quantity.
    // Debian's interpreter, where Debian's openpyxl lives, even when another python3 comes first.
    const QString interpreter =
        QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    QProcess python;
    // Sheet rows: 1 captions, 2 AB-100, 3 the number 4711, 4 empty, 5 CD-200 with the text "iki"
    // as quantity, 6 nothing, 7 EF-300 with a formula. Hence "!5" below, and no line for rows 4
    // and 6.
    python.start(interpreter, {"-c",
                             "import sys, openpyxl\n"
                             "wb = openpyxl.Workbook()\n"
                             "ws = wb.active\n"
                             "ws.title = 'Liste'\n"
                             "ws.append(['Parça Kodu', 'Adet'])\n"
                             "ws.append(['AB-100', 3])\n"
                             "ws.append([4711, 2.5])\n"
                             "ws.append([])\n"
                             "ws.append(['CD-200', 'iki'])\n"
                             "ws['A7'] = 'EF-300'\n"
                             "ws['B7'] = '=1+1'\n"
                             "wb.create_sheet('Ikinci').append(['XX', 9])\n"
                             "wb.save(sys.argv[1])\n",
                             path});
    // Waits up to 60 seconds; on a non-zero exit the script's error output becomes the failure
    // message.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    const XlsxSheet sheet = readFirstXlsxSheet(path);
    QVERIFY2(sheet.ok(), qPrintable(sheet.error));
    // The formula has no cached result in a file written without a spreadsheet program, so it
    // reads as an empty quantity: one piece.
    QCOMPARE(describe(QuickOrderInput::parseRows(sheet.rows)),
             (QStringList{"AB-100=3", "4711=2.5", "!5", "EF-300=1"}));
}

void tst_QuickOrderXlsx::refusesWhatIsNoWorkbook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bozuk.xlsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("AB-100;2\n");
    file.close();
    // A plain text file must give no rows and a failed result.
    const XlsxSheet sheet = readFirstXlsxSheet(path);
    QVERIFY(!sheet.ok());
    QVERIFY(sheet.rows.isEmpty());
    // A missing file reports this exact message.
    QCOMPARE(readFirstXlsxSheet(dir.filePath("yok.xlsx")).error, QStringLiteral("Excel dosyası açılamadı."));
}

QTEST_MAIN(tst_QuickOrderXlsx)
#include "tst_quickorder_xlsx.moc"
