/*
 * Tests that GridLayoutMemory writes the column layout a user leaves on a grid to a file and puts
 * it back when a new window attaches to that file. The layout covers hidden columns, column order,
 * widths and sort. Each test builds a Window fixture and attaches the memory with a file path
 * inside a fresh temporary folder, a user name and a grid name. It then changes the grid through
 * the column chooser menu, header calls or synthetic mouse events, and reads the result back
 * through the grid, its header or the memory's remembered record.
 */
#include "DataGrid.h"
#include "DataSet.h"
#include "GridLayoutMemory.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vorpa;

namespace {

// A grid as a window declares it: five columns by weight, one hidden but offered, one a role
// rule has hidden and withdrawn.
struct Window {
    // Declared before grid because members are initialised in declaration order, and grid's
    // initialiser needs this widget to exist as its parent.
    QWidget widget;
    DataGrid *grid = new DataGrid(&widget);
    // Declared after widget, so it is destroyed before widget deletes the grid; the destructor
    // detaches it first so the grid never points at a destroyed data set.
    DataSet rows;

    Window()
    {
        // Each entry gives caption, field key and weight, and optionally visibility, whether the
        // chooser offers it, and kind; Durum is both hidden and not offered.
        grid->setColumns({{QStringLiteral("Kod"), QStringLiteral("KOD"), 2},
                          {QStringLiteral("Açıklama"), QStringLiteral("ADI"), 4},
                          {QStringLiteral("Marka"), QStringLiteral("MARKA"), 2},
                          {QStringLiteral("Fiyat"), QStringLiteral("FIYAT"), 2, Shown, Offered, ColumnKind::Number},
                          {QStringLiteral("Model"), QStringLiteral("MODEL"), 2, Hidden, Offered},
                          {QStringLiteral("Durum"), QStringLiteral("DURUM"), 1, Hidden, NotOffered}});
        rows.setFields({{QStringLiteral("KOD"), FieldType::String},
                        {QStringLiteral("ADI"), FieldType::String},
                        {QStringLiteral("MARKA"), FieldType::String},
                        {QStringLiteral("FIYAT"), FieldType::Double},
                        {QStringLiteral("MODEL"), FieldType::String},
                        {QStringLiteral("DURUM"), FieldType::Int32}});
        // FIYAT is 10*(5-i), so rows 0 to 4 cost 50, 40, 30, 20 and 10; row 4 is the cheapest,
        // which the sort check later relies on.
        for (int i = 0; i < 5; ++i)
            rows.appendRow({QStringLiteral("K-%1").arg(i), QStringLiteral("Parça %1").arg(i), QStringLiteral("BOSCH"),
                            10.0 * (5 - i), QStringLiteral("M%1").arg(i), i % 2});
        grid->setDataSet(&rows);
        grid->setLayoutMode(DataGrid::LayoutMode::ByWeight);
        widget.resize(900, 400);
        grid->resize(900, 400);
        widget.show();
        // The window must be exposed before header sections have real positions and sizes for
        // dragBorder to read.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
    ~Window() { grid->setDataSet(nullptr); }
    QHeaderView *header() const { return grid->view()->horizontalHeader(); }
    int column(const char *key) const { return grid->columnIndex(QString::fromLatin1(key)); }
    // Returns null when no action has exactly this text, which is how a column missing from the
    // chooser is detected.
    QAction *chooserEntry(QMenu &menu, const QString &text) const
    {
        for (QAction *action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Drags the right border of a column by dx pixels, as the mouse does.
    void dragBorder(const char *key, int dx)
    {
        QWidget *target = header()->viewport();
        const int c = column(key);
        // The press lands on the last pixel of the section, the border the header resizes from, at
        // half the header's height.
        const QPoint from(header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1, header()->height() / 2);
        const QPoint to = from + QPoint(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, target->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // In steps, as a hand drags it.
        for (int step = 1; step <= 3; ++step) {
            // Integer division moves the cursor in thirds; for dx = 60 the offsets are 20, 40 and
            // 60, so the last move ends where the release happens.
            const QPoint at = from + QPoint(dx * step / 3, 0);
            // No button changes state during a move, but the left button is reported as held,
            // which is what a drag looks like to the header.
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(target, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
};

// Every test uses its own QTemporaryDir, so no test sees another test's file.
QString layoutsPath(const QTemporaryDir &dir)
{
    return dir.filePath(GridLayoutMemory::FileName);
}

} // namespace

class TestGridMemory : public QObject {
    Q_OBJECT

private slots:
    // Hide a column, move one, widen one, sort: a new window shows them as they were left, the
    // rules lay out the rest, and "Varsayılan Düzen" puts the declared layout back.
    void changesComeBackAfterARestart()
    {
        // The folder is declared outside the first window's block so the file outlives that window
        // and the second window can read it.
        QTemporaryDir dir;
        int widened = 0;
        int defaultWidth = 0;
        {
            Window w;
            GridLayoutMemory *memory =
                GridLayoutMemory::attach(*w.grid, layoutsPath(dir), QStringLiteral("demo"), QStringLiteral("stok"));
            // Taken before any change, so that after the reset the restored width can be compared
            // against it.
            defaultWidth = w.grid->columnWidth(QStringLiteral("MARKA"));
            std::unique_ptr<QMenu> chooser = w.grid->createColumnChooser();
            QVERIFY(w.chooserEntry(*chooser, QStringLiteral("Durum")) == nullptr);
            w.chooserEntry(*chooser, QStringLiteral("Açıklama"))->setChecked(false);
            w.chooserEntry(*chooser, QStringLiteral("Model"))->setChecked(true);
            w.header()->moveSection(w.header()->visualIndex(w.column("FIYAT")), 0);
            const int before = w.grid->columnWidth(QStringLiteral("MARKA"));
            // The spy starts just before the drag, so it counts only the saves the drag causes.
            QSignalSpy saves(memory, &GridLayoutMemory::saved);
            w.dragBorder("MARKA", 60);
            QCOMPARE(saves.count(), 1); // once the border is let go, not at every step
            widened = w.grid->columnWidth(QStringLiteral("MARKA"));
            // The released border sits exactly dx pixels further right, so the column grows by the
            // whole drag.
            QCOMPARE(widened, before + 60);
            // keptWidth reports the width the user set, which the weight rule later leaves
            // untouched.
            QCOMPARE(w.grid->keptWidth(w.column("MARKA")), widened);
            w.header()->setSortIndicator(w.column("FIYAT"), Qt::AscendingOrder);
        }
        QFile file(layoutsPath(dir));
        QVERIFY(file.exists());
        // Masking out group and other read and write bits must leave nothing, so the saved file is
        // readable and writable only by its owner.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                       | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        Window w;
        GridLayoutMemory *memory =
            GridLayoutMemory::attach(*w.grid, layoutsPath(dir), QStringLiteral("DEMO"), QStringLiteral("stok"));
        QVERIFY(!w.grid->isColumnVisible(QStringLiteral("ADI")));
        QVERIFY(w.grid->isColumnVisible(QStringLiteral("MODEL")));
        QVERIFY(!w.grid->isColumnVisible(QStringLiteral("DURUM")));
        // Moving FIYAT to visual position 0 pushes KOD, formerly first, to position 1.
        QCOMPARE(w.header()->logicalIndex(0), w.column("FIYAT"));
        QCOMPARE(w.header()->logicalIndex(1), w.column("KOD"));
        QCOMPARE(w.grid->columnWidth(QStringLiteral("MARKA")), widened);
        QCOMPARE(w.header()->sortIndicatorSection(), w.column("FIYAT"));
        // Ascending by price puts row 4, priced 10, first.
        QCOMPARE(w.grid->shownRows().front(), 4); // the cheapest first
        // The weight rule still sizes the others, around the kept width, when the window grows.
        const int codeWidth = w.grid->columnWidth(QStringLiteral("KOD"));
        w.widget.resize(1300, 400);
        w.grid->resize(1300, 400);
        QTRY_VERIFY(w.grid->columnWidth(QStringLiteral("KOD")) > codeWidth);
        QCOMPARE(w.grid->columnWidth(QStringLiteral("MARKA")), widened);

        // Another user of the workstation has his own layout: the declared one.
        {
            Window other;
            // Same file and same grid name under a different user: none of the first user's
            // changes apply, so the declared order and visibility show.
            GridLayoutMemory::attach(*other.grid, layoutsPath(dir), QStringLiteral("ELIF"), QStringLiteral("stok"));
            QVERIFY(other.grid->isColumnVisible(QStringLiteral("ADI")));
            QCOMPARE(other.header()->logicalIndex(0), other.column("KOD"));
        }

        std::unique_ptr<QMenu> chooser = w.grid->createColumnChooser();
        QCOMPARE(chooser->actions().constLast()->text(), QStringLiteral("Varsayılan Düzen"));
        QVERIFY(chooser->actions().at(chooser->actions().size() - 2)->isSeparator());
        // Triggering the last chooser entry resets visibility, order, sort and kept widths, and
        // empties the remembered record.
        chooser->actions().constLast()->trigger();
        QVERIFY(w.grid->isColumnVisible(QStringLiteral("ADI")));
        QVERIFY(!w.grid->isColumnVisible(QStringLiteral("MODEL")));
        QCOMPARE(w.header()->logicalIndex(0), w.column("KOD"));
        QCOMPARE(w.header()->sortIndicatorSection(), -1);
        QCOMPARE(w.grid->keptWidth(w.column("MARKA")), 0);
        // Back at the original width, the weight rule must give MARKA the same width it had before
        // any change.
        w.widget.resize(900, 400);
        w.grid->resize(900, 400);
        QTRY_COMPARE(w.grid->columnWidth(QStringLiteral("MARKA")), defaultWidth);
        QVERIFY(memory->remembered().isEmpty());
    }

    // A column a role rule hid and withdrew from the chooser stays hidden, whatever the file says.
    void aWithdrawnColumnNeverComesBack()
    {
        QTemporaryDir dir;
        // The layout asks to show and put first the withdrawn DURUM, next to the offered but
        // hidden MODEL.
        const QJsonObject layout{{QStringLiteral("shown"), QJsonArray{QStringLiteral("DURUM"), QStringLiteral("MODEL")}},
                                 {QStringLiteral("order"), QJsonArray{QStringLiteral("DURUM")}}};
        QFile file(layoutsPath(dir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has a format marker, version 1, and a users object keyed by user, then by grid
        // name.
        file.write(QJsonDocument(QJsonObject{
                                     {QStringLiteral("format"), QStringLiteral("vorpa-izgara-duzeni")},
                                     {QStringLiteral("version"), 1},
                                     {QStringLiteral("users"),
                                      QJsonObject{{QStringLiteral("DEMO"), QJsonObject{{QStringLiteral("stok"), layout}}}}}})
                       .toJson());
        file.close();
        Window w;
        GridLayoutMemory::attach(*w.grid, layoutsPath(dir), QStringLiteral("DEMO"), QStringLiteral("stok"));
        // DURUM stays hidden while MODEL is shown, so the file was read, and only the withdrawn
        // column was refused.
        QVERIFY(!w.grid->isColumnVisible(QStringLiteral("DURUM")));
        QVERIFY(w.grid->isColumnVisible(QStringLiteral("MODEL")));
    }

    void damagedOrForeignFilesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The explicit size keeps the leading zero byte, which would otherwise end the data at
        // once.
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13garbage{{{", 14);
        QTest::newRow("cut short") << QByteArray("{\"format\":\"vorpa-izgara-duzeni\",\"version\":1,\"users\":{\"DEMO\":{\"st");
        QTest::newRow("an array") << QByteArray("[1, 2, 3]");
        // Looks like a layout file but has no format marker.
        QTest::newRow("another program's") << QByteArray("{\"users\":{\"DEMO\":{\"stok\":{\"hidden\":[\"ADI\"]}}}}");
        // Right format marker, but a version number the reader does not accept.
        QTest::newRow("a later version")
            << QByteArray("{\"format\":\"vorpa-izgara-duzeni\",\"version\":9,\"users\":{\"DEMO\":{\"stok\":{\"hidden\":[\"ADI\"]}}}}");
        // Valid header with every field of the wrong shape: hidden is a string, order holds
        // non-strings, widths hold a string, a huge number and an unknown column, and sort is an
        // array.
        QTest::newRow("wrong types")
            << QByteArray("{\"format\":\"vorpa-izgara-duzeni\",\"version\":1,\"users\":{\"DEMO\":{\"stok\":"
                          "{\"hidden\":\"ADI\",\"order\":[7,null,{}],\"widths\":{\"MARKA\":\"wide\",\"KOD\":999999,"
                          "\"YOK\":50},\"sort\":[\"FIYAT\"]}}}}");
    }
    void damagedOrForeignFilesAreIgnored()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile file(layoutsPath(dir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Window w;
        // Measured before attaching, so any width taken from the file would show as a difference.
        const int codeWidth = w.grid->columnWidth(QStringLiteral("KOD"));
        GridLayoutMemory *memory =
            GridLayoutMemory::attach(*w.grid, layoutsPath(dir), QStringLiteral("DEMO"), QStringLiteral("stok"));
        QVERIFY(w.grid->isColumnVisible(QStringLiteral("ADI")));
        QCOMPARE(w.header()->logicalIndex(0), w.column("KOD"));
        QCOMPARE(w.grid->columnWidth(QStringLiteral("KOD")), codeWidth);
        QCOMPARE(w.header()->sortIndicatorSection(), -1);
        // The next change is kept in a sound file.
        std::unique_ptr<QMenu> chooser = w.grid->createColumnChooser();
        w.chooserEntry(*chooser, QStringLiteral("Marka"))->setChecked(false);
        // The record holds only the new change, so nothing from the rejected file was carried
        // over.
        QCOMPARE(memory->remembered().value(QStringLiteral("hidden")).toArray(), QJsonArray{QStringLiteral("MARKA")});
    }
};

QTEST_MAIN(TestGridMemory)
#include "tst_grid_memory.moc"
