/*
 * Drives the customer selection dialog Tseccari against a local TestServer. initTestCase seeds one
 * user and workstation for the whole run. init builds a fresh connection, session record and
 * dialog for each test, and cleanup destroys the dialog and the desktop recorder. The tests check
 * the search-text normalisation, the counters the dialog reads from the server, the listing and
 * detail panel, choosing and cancelling, and the error path on a refused port. Expected values
 * come from store() queries on the same database the dialog reads, and the recorder's messages and
 * exits lists stand in for real message boxes.
 */
#include "../app/LoginTestSupport.h"
#include "../app/TestServer.h"

#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "baglantiu.h"
#include "staff/seccariu.h"

#include "../RefusedPort.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>

namespace {

// Looks a control up by object name and type. qFatal ends the whole run when it is missing, so a
// renamed or retyped control fails at once rather than as a null dereference later.
template<typename T>
T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

class TestSeccari : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every QLocale() built afterwards, including the ones the tests use to format expected
        // amounts, uses Turkish separators.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        server = std::make_unique<TestServer>();
        QVERIFY(server->started());
        QVERIFY(server->addUser("YONETICI", "ABC123", 2));
        // The user's SIRANO is read back after addUser because init copies it into the session
        // record. It must be positive for that record to be meaningful.
        staffNumber = server->store().scalar("SELECT SIRANO FROM kullanici WHERE ADI = 'YONETICI'").toInt();
        QVERIFY(staffNumber > 0);
        // init logs in with TestServer::Workstation as the workstation name, so it has to be
        // registered for this user first.
        QVERIFY(server->registerWorkstation("YONETICI"));
    }

    // Runs before every test, so a result, a chosen CARINO or a recorded message never carries
    // over. The dialog only gets raw pointers to bag and session, which the fixture owns.
    void init()
    {
        desktop = std::make_unique<DesktopRecorder>();
        bag = std::make_unique<vorpa::DSConnection>();
        bag->setHostName("127.0.0.1");
        bag->setPort(QString::number(server->port()));
        bag->setCredentials(QString::fromLatin1(TestServer::Workstation), "YONETICI", "ABC123");
        session = std::make_unique<TSonucBilgisi>();
        session->setSirano(staffNumber);
        session->setADI("YONETICI");
        session->setSIFRE("ABC123");
        session->setMusteriTipi(2);
        // CARINO starts at 0 so the tests that choose nothing can check that it stays 0.
        session->setCARINO(0);
        window = std::make_unique<Tseccari>();
        window->bag = bag.get();
        window->bilgim = session.get();
    }

    void cleanup()
    {
        // The dialog goes first because it holds pointers into the fixture. bag and session are
        // only replaced by the next init, after the old dialog is gone.
        window.reset();
        desktop.reset();
    }

    // Only the ends are trimmed, as " A  B " becomes "A  B". Blanks alone give an empty string. In
    // the first row the dotless ı becomes i while ş is kept.
    void searchText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("dotless i") << "ılık ışık" << "ilik işik";
        QTest::newRow("trimmed") << "  FORD  " << "FORD";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("inner blanks kept") << " A  B " << "A  B";
    }

    void searchText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(Tseccari::AramaMetni(typed), sent);
    }

    void countersShowTheServersNumbers()
    {
        // With no DURUM 5 orders left, the parcalihazirlandi button must read "0" both in the loop
        // and in the fixed check below. The delete persists into later tests.
        server->execute("DELETE FROM siparis WHERE DURUM = 5");
        window->SepetSayisiYaz();
        window->TusSonuclari();
        QVERIFY(desktop->messages.isEmpty());
        const int baskets =
            server->store().scalar("SELECT COUNT(DISTINCT CARINO) FROM sepet").toInt();
        QVERIFY(baskets > 0);
        QCOMPARE(child<QToolButton>(window.get(), "sepettus")->text(), QString::number(baskets));
        // Each counter button is paired with the DURUM value whose order count it must show.
        const std::pair<const char *, int> buttons[] = {{"alinditus", 2},         {"onaylanditus", 3},
                                                        {"goruldutus", 4},        {"parcalihazirlandi", 5},
                                                        {"hazirlanditus", 6},     {"sevktus", 7}};
        for (const auto &[name, status] : buttons) {
            const int orders = server->store()
                                   .scalar("SELECT COUNT(*) FROM siparis WHERE DURUM = ?", {status})
                                   .toInt();
            QCOMPARE(child<QToolButton>(window.get(), name)->text(), QString::number(orders));
        }
        // A zero order count is still written as "0". The basket button is different and is left
        // blank, as emptyBasketsLeaveTheBasketButtonBlank checks.
        QCOMPARE(child<QToolButton>(window.get(), "parcalihazirlandi")->text(), QStringLiteral("0"));
        QCOMPARE(child<QToolButton>(window.get(), "sBitBtn2")->text(), QString());
        QCOMPARE(child<QToolButton>(window.get(), "sepettus")->toolTip(),
                 QStringLiteral("Sipariş sepetinde \r\nstok olan carileri listeler."));
    }

    void searchListsAndShowsTheFocusedCustomer()
    {
        auto *edit = child<QLineEdit>(window.get(), "NEdit1");
        QVERIFY(child<QGroupBox>(window.get(), "CariBilgileri")->isHidden());
        // Three blanks trim to an empty search, which must list every row of cari.
        QTest::keyClicks(edit, "   ");
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(desktop->messages.isEmpty());
        const int customers = server->store().scalar("SELECT COUNT(*) FROM cari").toInt();
        QCOMPARE(window->CARILER.recordCount(), customers);
        auto *grid = child<vorpa::DataGrid>(window.get(), "cxGrid1");
        QCOMPARE(grid->summaryText(0), QString::number(customers));
        QCOMPARE(grid->view()->currentIndex().row(), 0);
        QVERIFY(!child<QGroupBox>(window.get(), "CariBilgileri")->isHidden());

        const auto field = [&](const char *name) {
            return window->CARILER.fieldByName(QString::fromLatin1(name));
        };
        // Positions the dataset on the row the details panel should be showing, so field() reads
        // the expected values.
        window->CARILER.setRecNo(0);
        QCOMPARE(child<QLabel>(window.get(), "carikod")->text(), field("CARIKOD").toString());
        QCOMPARE(child<QLabel>(window.get(), "cariadi")->text(), field("CARIADI").toString());
        // The ilce label joins ILCE and IL with a slash, and the bakiye label is the amount with
        // two decimals, a space, then DURUM.
        QCOMPARE(child<QLabel>(window.get(), "ilce")->text(),
                 field("ILCE").toString() + "/" + field("IL").toString());
        QCOMPARE(child<QLabel>(window.get(), "bakiye")->text(),
                 QLocale().toString(field("TLBAKIYE").toDouble(), 'f', 2) + " " + field("DURUM").toString());

        // Shown and hidden columns.
        const auto *model = grid->model();
        QStringList shown;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!grid->view()->isColumnHidden(c))
                shown << model->headerData(c, Qt::Horizontal).toString();
        }
        // Only these columns stay visible, in this order. The rest are hidden but still offered in
        // the column chooser.
        QCOMPARE(shown, (QStringList{"CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "SEPET", "ALINDI",
                                     "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"}));

        // The details follow the focused row.
        grid->setFocusedRow(1);
        window->CARILER.setRecNo(1);
        QCOMPARE(child<QLabel>(window.get(), "carikod")->text(), field("CARIKOD").toString());
        // After a search the whole edit text is left selected.
        QCOMPARE(edit->selectedText(), edit->text());
    }

    void choosingWritesTheSessionRecord()
    {
        window->CariSepetVer(1);
        QVERIFY(window->CARILER.recordCount() > 0);
        auto *grid = child<vorpa::DataGrid>(window.get(), "cxGrid1");
        // Picks the last row, which must have a non-zero SEPET count, so choosing it has a basket
        // behind it.
        grid->setFocusedRow(window->CARILER.recordCount() - 1);
        window->CARILER.setRecNo(window->CARILER.recordCount() - 1);
        const int carino = window->CARILER.fieldByName("CARINO").toInt();
        const QString code = window->CARILER.fieldByName("CARIKOD").toString();
        const QString name = window->CARILER.fieldByName("CARIADI").toString();
        QVERIFY(window->CARILER.fieldByName("SEPET").toInt() > 0);
        child<QPushButton>(window.get(), "Button1")->click();
        QCOMPARE(window->result(), 1);
        // Choosing copies CARINO, carikod and CariAdi into the session, while the login fields ADI
        // and MusteriTipi stay as init set them.
        QCOMPARE(session->CARINO(), carino);
        QCOMPARE(session->carikod(), code);
        QCOMPARE(session->CariAdi(), name);
        QCOMPARE(session->ADI(), QStringLiteral("YONETICI"));
        QCOMPARE(session->MusteriTipi(), 2);
    }

    void customerGridSearchesByTypingAndChoosesByDoubleClick()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->CariAra();
        auto *grid = child<vorpa::DataGrid>(window.get(), "cxGrid1");
        const int rows = window->CARILER.recordCount();
        QVERIFY(rows > 2);
        QCOMPARE(grid->look().gridLineColor, QColor(143, 170, 220));
        QCOMPARE(grid->view()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(grid->summaries().size(), 1);
        QCOMPARE(grid->summaries().first().column, QStringLiteral("CARIKOD"));

        // A header filter set on one list does not hide rows of the next.
        grid->setColumnFilter("CARIKOD", {grid->model()->cellText(0, grid->columnIndex("CARIKOD"))});
        QCOMPARE(grid->rowCount(), 1);
        window->CariAra();
        QVERIFY(!grid->hasFilters());
        QCOMPARE(grid->rowCount(), rows);
        QCOMPARE(grid->focusedRow(), 0);

        // Amounts in the amount format; columns fitted to what they hold.
        const int balance = grid->columnIndex("TLBAKIYE");
        window->CARILER.setRecNo(0);
        QCOMPARE(grid->model()->cellText(0, balance),
                 QLocale().toString(window->CARILER.fieldByName("TLBAKIYE").toDouble(), 'f', 2));
        const int name = grid->columnIndex("CARIADI");
        int widest = 0;
        for (int r = 0; r < rows; ++r)
            widest = std::max(widest, QFontMetrics(grid->look().font).horizontalAdvance(grid->model()->cellText(r, name)));
        QVERIFY2(grid->columnWidth("CARIADI") >= widest, qPrintable(QString::number(widest)));

        // The hidden columns are offered to the user, unticked; the shown ones ticked.
        std::unique_ptr<QMenu> chooser = grid->createColumnChooser();
        QHash<QString, bool> ticked;
        for (const QAction *action : chooser->actions())
            ticked.insert(action->text(), action->isChecked());
        // The chooser holds one action per grid column, checked for shown columns and unchecked
        // for hidden ones.
        QCOMPARE(ticked.size(), grid->columns().size());
        QCOMPARE(ticked.value("CARIKOD"), true);
        for (const char *hidden : {"CARINO", "KOD5", "VADEKONTROLAY", "EMAIL"}) {
            QVERIFY2(ticked.contains(hidden), hidden);
            QVERIFY2(!ticked.value(hidden), hidden);
        }

        // Typing in the grid finds a customer by its code; the details follow.
        const int wanted = rows - 1;
        window->CARILER.setRecNo(wanted);
        const QString code = window->CARILER.fieldByName("CARIKOD").toString();
        const int carino = window->CARILER.fieldByName("CARINO").toInt();
        grid->view()->setFocus();
        QTest::keyClicks(grid->view(), code);
        QCOMPARE(grid->focusedRow(), wanted);
        QCOMPARE(child<QLabel>(window.get(), "carikod")->text(), code);

        // A double-click chooses the customer under the pointer.
        const QModelIndex cell = grid->view()->currentIndex();
        grid->view()->scrollTo(cell);
        const QPoint centre = grid->view()->visualRect(cell).center();
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, centre); // a double click's first press
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(window->result(), 1);
        QCOMPARE(session->CARINO(), carino);
        QCOMPARE(session->carikod(), code);
    }

    void emptyListHidesTheDetailsAndChoosesNothing()
    {
        window->CariAra();
        QVERIFY(!child<QGroupBox>(window.get(), "CariBilgileri")->isHidden());
        // No customer matches this text, so the list is empty. The details must hide, and Button1
        // must close with result 0 and leave CARINO at 0.
        child<QLineEdit>(window.get(), "NEdit1")->setText("QQQZZZ YOK");
        window->CariAra();
        QCOMPARE(window->CARILER.recordCount(), 0);
        QVERIFY(child<QGroupBox>(window.get(), "CariBilgileri")->isHidden());
        child<QPushButton>(window.get(), "Button1")->click();
        QCOMPARE(window->result(), 0);
        QCOMPARE(session->CARINO(), 0);
    }

    void failingCallReachesTheErrorReportAndKeepsTheCounter()
    {
        // The first call, on the working port, sets the counter text. Pointing the connection at a
        // refusing port must then produce exactly one Error message and leave that text unchanged.
        window->SepetSayisiYaz();
        const QString before = child<QToolButton>(window.get(), "sepettus")->text();
        RefusedPort closed;
        bag->setPort(QString::number(closed.port()));
        window->SepetSayisiYaz();
        QCOMPARE(desktop->messages.size(), 1);
        QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Error));
        QCOMPARE(child<QToolButton>(window.get(), "sepettus")->text(), before);
    }

    void geometryAndCancel()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect area = window->screen()->availableGeometry();
        // The dialog fills the screen's available area inset by 50 pixels on each side.
        QCOMPARE(window->geometry(), QRect(area.x() + 50, area.y() + 50, area.width() - 100, area.height() - 100));
        QCOMPARE(window->windowTitle(), QStringLiteral("Cari Seçimi"));
        child<QPushButton>(window.get(), "Button2")->click();
        // Cancelling records exit code 0 and hides the dialog.
        QCOMPARE(desktop->exits, QList<int>{0});
        QVERIFY(!window->isVisible());
    }

    void emptyBasketsLeaveTheBasketButtonBlank()
    {
        // QtTest runs the slots in declaration order, and this one comes last. The earlier tests
        // that need baskets still see rows, and an empty sepet table must blank the basket button.
        server->execute("DELETE FROM sepet");
        window->SepetSayisiYaz();
        QCOMPARE(child<QToolButton>(window.get(), "sepettus")->text(), QString());
    }

private:
    // Created once in initTestCase and shared by all tests, so the rows one test deletes stay
    // deleted for the tests after it.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<DesktopRecorder> desktop;
    std::unique_ptr<vorpa::DSConnection> bag;
    std::unique_ptr<TSonucBilgisi> session;
    std::unique_ptr<Tseccari> window;
    int staffNumber = 0;
};

QTEST_MAIN(TestSeccari)
#include "tst_seccari.moc"
