/*
 * Tests the grid's Excel export from end to end. Most tests fill the same three-row DataSet and
 * bind it to a DataGrid with the same seven columns. They then write an .xlsx and read its first
 * worksheet back through python3 into a map from cell reference to type, value and style. The
 * message and save-dialog hooks are installed once in initTestCase: they record texts, count calls
 * and answer with m_dialogAnswer, and init resets all three before each test. The checks cover
 * cell types, icon texts, footers, groups, filters, file naming, failures and replacing a file.
 */
#include "DataGrid.h"
#include "DataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vorpa;

namespace {

// One parsed <c> element of the worksheet XML.
struct Cell {
    QString type;  // the cell's t attribute: empty for numbers, "inlineStr"/"s"/"b" otherwise
    QString value; // number or text
    // Index from the s attribute; toInt on an empty capture gives 0 when the attribute is absent.
    int style = 0;
};

// Reads the first worksheet back with python3's zipfile, as another program would.
QMap<QString, Cell> readSheet(const QString &path)
{
    QProcess python;
    // Needs python3 on PATH. The script's testzip assertion makes a corrupt archive exit non-zero.
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "sys.stdout.write(z.read('xl/worksheets/sheet1.xml').decode('utf-8'))\n",
                             path});
    // A timeout, a failed assertion or a missing sheet gives an empty map, which the tests catch
    // with isEmpty or with default Cell lookups.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    const QString xml = QString::fromUtf8(python.readAllStandardOutput());
    QMap<QString, Cell> cells;
    // Matches both self-closing and paired cells: group 1 is the reference, group 2 the
    // attributes, and group 3 the inner XML, which is empty for a self-closing cell.
    static const QRegularExpression cellRe(R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>(.*?)</c>))re");
    static const QRegularExpression typeRe(R"re(t="([^"]+)")re");
    static const QRegularExpression styleRe(R"re(s="([0-9]+)")re");
    // Takes the first <v> or <t>, so an inline string's <is><t>…</t></is> yields its text.
    static const QRegularExpression textRe(R"re(<(?:v|t)[^>]*>(.*?)</(?:v|t)>)re");
    for (auto it = cellRe.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        Cell cell;
        cell.type = typeRe.match(m.captured(2)).captured(1);
        cell.style = styleRe.match(m.captured(2)).captured(1).toInt();
        QString text = textRe.match(m.captured(3)).captured(1);
        // Turns the escaped form of "A-1 & <x>" back into the plain text the tests compare.
        text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        cell.value = text;
        cells.insert(m.captured(1), cell);
    }
    return cells;
}

void fill(DataSet &ds)
{
    ds.setFields({{"BARKOD", FieldType::String},
                  {"DURUM", FieldType::Int32},
                  {"DEPO2", FieldType::String},
                  {"FIYAT", FieldType::Double},
                  {"TARIH", FieldType::DateTime},
                  {"STOKNO", FieldType::Int32},
                  {"RESIM", FieldType::Int32}});
    // The ampersand and angle brackets check escaping; the dates are serial numbers stored as
    // doubles.
    ds.appendRow({"A-1 & <x>", 1, "VAR", 1234.5, 45366.0, 1001, 1});
    ds.appendRow({"=SUM(A1)", 2, "YOK", -0.25, 45367.5, 1002, 0});
    // A null date, which must produce no cell.
    ds.appendRow({"C-3", 0, "VAR", 99.99, QVariant(), 1003, 1});
    ds.setDisplayFormat(3, "#,###,##0.00");
}

QList<GridColumn> columns()
{
    // Six columns are shown and STOKNO is hidden, so the sheet spans A to F with Resim in F.
    return {{"Barkod", "BARKOD", 2, Shown, Offered, ColumnKind::Text},
            {"Durum", "DURUM", 1, Shown, Offered, ColumnKind::StatusIcon},
            {"Depo", "DEPO2", 1, Shown, Offered, ColumnKind::TextIcon},
            {"Fiyat", "FIYAT", 2, Shown, Offered, ColumnKind::Number},
            {"Tarih", "TARIH", 1, Shown, Offered, ColumnKind::Text},
            {"", "STOKNO", 1, Hidden, NotOffered, ColumnKind::Number},
            {"Resim", "RESIM", 1, Shown, Offered, ColumnKind::PictureFlag}};
}

// Includes hidden files, so any temporary file an export leaves behind would show up.
QStringList leftovers(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class tst_GridExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writesNumbersDatesAndIconTexts();
    void exportsFilteredRowsAndGroupsExpanded();
    void dialogAddsExtensionAndCancelWritesNothing();
    void unwritablePathGivesMessageAndNoFile();
    void replacesAnExistingFile();
    void yesOnlyFlagExportsNothingForNo();

private:
    QStringList m_messages;
    QString m_dialogAnswer;
    int m_dialogCalls = 0;
};

void tst_GridExport::initTestCase()
{
    // Must be set before any grid formats values; it makes footer sums read like "1.334,24".
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    DataGrid::setMessageHook([this](QWidget *, const QString &text) { m_messages << text; });
    DataGrid::setSaveDialogHook([this](QWidget *, const QString &caption, const QString &filter) {
        ++m_dialogCalls;
        // QCOMPARE and QVERIFY return void on failure, so they run inside a void lambda and the
        // hook can still return its answer.
        [&] {
            QCOMPARE(caption, QString("Excel Kaydet"));
            QVERIFY(filter.contains("*.xls*"));
        }();
        // An empty answer stands for a cancelled dialog.
        return m_dialogAnswer;
    });
}

void tst_GridExport::init()
{
    m_messages.clear();
    m_dialogAnswer.clear();
    m_dialogCalls = 0;
}

void tst_GridExport::writesNumbersDatesAndIconTexts()
{
    QTemporaryDir dir;
    DataSet ds;
    fill(ds);
    DataGrid grid;
    grid.setColumns(columns());
    grid.setSummaries({{SummaryKind::Count, "BARKOD"}, {SummaryKind::Sum, "FIYAT"}});
    grid.setDataSet(&ds);
    const QString path = dir.filePath("liste.xlsx");
    QString error;
    QVERIFY2(grid.exportToExcel(path, &error), qPrintable(error));
    const QMap<QString, Cell> cells = readSheet(path);
    QVERIFY(!cells.isEmpty());

    // Captions of the shown columns, in order; the hidden column is left out.
    QCOMPARE(cells["A1"].value, QString("Barkod"));
    QCOMPARE(cells["E1"].value, QString("Tarih"));
    QCOMPARE(cells["F1"].value, QString("Resim"));
    // Without the hidden STOKNO column there is no seventh header.
    QVERIFY(!cells.contains("G1"));
    // Texts stay texts, even when they look like a formula.
    QCOMPARE(cells["A2"].value, QString("A-1 & <x>"));
    QCOMPARE(cells["A3"].value, QString("=SUM(A1)"));
    // A type attribute means the text is stored as a string, not as a formula.
    QVERIFY(!cells["A3"].type.isEmpty());
    // Icons as their descriptions.
    QCOMPARE(cells["B2"].value, QString("Var"));
    // Row 2 has DURUM 2; DURUM 1 in row 1 gave "Var".
    QCOMPARE(cells["B3"].value, QString("Telefon Açınız"));
    QCOMPARE(cells["C3"].value, QString("Yok"));
    QCOMPARE(cells["F2"].value, QString("Var"));
    QCOMPARE(cells["F3"].value, QString("Yok"));
    // Numbers and dates as numbers (no type attribute), with a format.
    QCOMPARE(cells["D2"].type, QString());
    QCOMPARE(cells["D2"].value.toDouble(), 1234.5);
    QCOMPARE(cells["D3"].value.toDouble(), -0.25);
    // A non-zero style index means a number format was applied.
    QVERIFY(cells["D2"].style > 0);
    QCOMPARE(cells["E2"].type, QString());
    QCOMPARE(cells["E2"].value.toDouble(), 45366.0);
    QVERIFY(cells["E2"].style > 0);
    // The third data row is sheet row 4, after the header.
    QVERIFY(!cells.contains("E4")); // a null date stays empty
    // The footer row after the data.
    QCOMPARE(cells["A5"].value, QString("3"));
    QCOMPARE(cells["D5"].value, QString("1.334,24"));
}

void tst_GridExport::exportsFilteredRowsAndGroupsExpanded()
{
    QTemporaryDir dir;
    DataSet ds;
    fill(ds);
    DataGrid grid;
    grid.setColumns(columns());
    grid.setSummaries({{SummaryKind::Sum, "FIYAT"}});
    grid.setDataSet(&ds);
    grid.setGroupBy("DEPO2");
    // Collapsing first shows that the export ignores collapsed state.
    grid.collapseAll(); // export opens every group
    const QString path = dir.filePath("gruplu.xlsx");
    QString error;
    QVERIFY2(grid.exportToExcel(path, &error), qPrintable(error));
    QMap<QString, Cell> cells = readSheet(path);
    // Depo "Var" (rows 1 and 3), then "Yok" (row 2); each with its sum.
    QCOMPARE(cells["A2"].value, QString("Depo : Var"));
    QCOMPARE(cells["A3"].value, QString("A-1 & <x>"));
    QCOMPARE(cells["A4"].value, QString("C-3"));
    QCOMPARE(cells["D5"].value, QString("1.334,49"));
    QCOMPARE(cells["A6"].value, QString("Depo : Yok"));
    QCOMPARE(cells["A7"].value, QString("=SUM(A1)"));
    QCOMPARE(cells["D8"].value, QString("-0,25"));
    QCOMPARE(cells["D9"].value, QString("1.334,24")); // grand total

    grid.setGroupBy(QString());
    // The filter matches by icon description; only C-3 has DURUM 0, shown as "Yok".
    grid.setColumnFilter("DURUM", {"Yok"});
    QVERIFY2(grid.exportToExcel(path, &error), qPrintable(error));
    cells = readSheet(path);
    QCOMPARE(cells["A2"].value, QString("C-3"));
    QCOMPARE(cells["D3"].value, QString("99,99"));
    // One data row, then the footer in row 3, and nothing after it.
    QVERIFY(!cells.contains("A4"));
}

void tst_GridExport::dialogAddsExtensionAndCancelWritesNothing()
{
    QTemporaryDir dir;
    DataSet ds;
    fill(ds);
    DataGrid grid;
    grid.setColumns(columns());
    grid.setDataSet(&ds);

    // Cancel must call the dialog once, write no file and show no message.
    m_dialogAnswer.clear(); // cancelled
    grid.exportWithDialog(&grid);
    QCOMPARE(m_dialogCalls, 1);
    QVERIFY(leftovers(dir.path()).isEmpty());
    QVERIFY(m_messages.isEmpty());

    // A name without an extension gets ".xlsx" appended.
    m_dialogAnswer = dir.filePath("sepet");
    grid.exportWithDialog(&grid);
    QVERIFY(QFileInfo::exists(dir.filePath("sepet.xlsx")));
    QCOMPARE(readSheet(dir.filePath("sepet.xlsx"))["A2"].value, QString("A-1 & <x>"));
    // The exact list proves no temporary or extra files remain.
    QCOMPARE(leftovers(dir.path()), QStringList({"sepet.xlsx"}));
    QVERIFY(m_messages.isEmpty());

    // A typed ".xls" is written as ".xlsx": the workbook is Office Open XML, and Excel would warn
    // about a name that says otherwise.
    m_dialogAnswer = dir.filePath("siparis.xls");
    grid.exportWithDialog(&grid);
    QCOMPARE(leftovers(dir.path()), QStringList({"sepet.xlsx", "siparis.xlsx"}));
    QCOMPARE(readSheet(dir.filePath("siparis.xlsx"))["A2"].value, QString("A-1 & <x>"));
    QVERIFY(m_messages.isEmpty());
}

void tst_GridExport::unwritablePathGivesMessageAndNoFile()
{
    QTemporaryDir dir;
    DataSet ds;
    fill(ds);
    DataGrid grid;
    grid.setColumns(columns());
    grid.setDataSet(&ds);

    // A folder that does not exist.
    m_dialogAnswer = dir.filePath("yok/liste.xlsx");
    grid.exportWithDialog(&grid);
    // A missing folder gives exactly one message and no file.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().startsWith("Excel dosyası kaydedilemedi."));
    QVERIFY(!QFileInfo::exists(m_dialogAnswer));

    // A folder without write permission (root may write anywhere: then only the first case counts).
    const QString locked = dir.filePath("kilitli");
    QVERIFY(QDir().mkdir(locked));
    // Owner read and execute only, so creating files inside should fail.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A probe write; when it succeeds, as for root, the locked case is skipped.
    const bool canWrite = QFile(locked + "/deneme").open(QIODevice::WriteOnly);
    if (!canWrite) {
        QString error;
        QVERIFY(!grid.exportToExcel(locked + "/liste.xlsx", &error));
        QVERIFY(error.contains("yazılamıyor"));
        QVERIFY(leftovers(locked).isEmpty());
    }
    // Write permission is restored so QTemporaryDir can remove the folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A name that is a folder.
    QString error;
    // A directory as the target must fail with a non-empty error.
    QVERIFY(!grid.exportToExcel(dir.path(), &error));
    QVERIFY(!error.isEmpty());
}

void tst_GridExport::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("eski.xlsx");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski içerik");
    }
    DataSet ds;
    fill(ds);
    DataGrid grid;
    grid.setColumns(columns());
    grid.setDataSet(&ds);
    QString error;
    QVERIFY2(grid.exportToExcel(path, &error), qPrintable(error));
    QCOMPARE(readSheet(path)["A1"].value, QString("Barkod"));
    // The file is replaced in place, with no backup or temporary copy left.
    QCOMPARE(leftovers(dir.path()), QStringList({"eski.xlsx"}));
}

void tst_GridExport::yesOnlyFlagExportsNothingForNo()
{
    QTemporaryDir dir;
    DataSet ds({{"Y", FieldType::Int32}, {"K", FieldType::Int32}});
    ds.appendRow({1, 1});
    ds.appendRow({0, 0});
    DataGrid grid;
    grid.setColumns({{"Yeni", "Y", 1, Shown, Offered, ColumnKind::YesNo},
                     {"Kampanyalı", "K", 1, Shown, Offered, ColumnKind::YesOnly}});
    grid.setDataSet(&ds);
    const QString path = dir.filePath("bayrak.xlsx");
    QString error;
    QVERIFY2(grid.exportToExcel(path, &error), qPrintable(error));
    const QMap<QString, Cell> cells = readSheet(path);
    QCOMPARE(cells["A2"].value, QString("Evet"));
    QCOMPARE(cells["B2"].value, QString("Evet"));
    QCOMPARE(cells["A3"].value, QString("Hayır"));
    // YesOnly leaves 0 blank, while YesNo writes "Hayır".
    QVERIFY(cells["B3"].value.isEmpty());
}

QTEST_MAIN(tst_GridExport)
#include "tst_grid_export.moc"
