// Every window with a grid, opened against the reference server with its sample rows on the
// screen this test program runs on (one ctest entry per screen size): each shown grid has room
// for all its columns, fills its view, shows every number and date whole and every caption word.
// With VORPA_SCREENSHOT_DIR set, each window is also saved there as a picture.

#include "BalancesTab.h"
#include "BasketTab.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "GridColumnSizing.h"
#include "HistoryDetails.h"
#include "MorvaneStyle.h"
#include "ReferenceServer.h"
#include "StockListTab.h"
#include "Unit1.h"
#include "WebSite.h"
#include "WrappingTabWidget.h"
#include "utils.h"
#include "app/ClientOptions.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "dialogs/AmountEdit.h"
#include "dialogs/ONAYSIPU.h"
#include "dialogs/stokayarintiU.h"
#include "requests/acilisreklamu.h"
#include "requests/kullanicikayitu.h"
#include "requests/mailformu.h"
#include "staff/bakiyesiparisleru.h"
#include "staff/raporformu.h"
#include "staff/seccariu.h"
#include "staff/tarihsecu.h"
#include "staff/tumsiparislerU.h"
#include "../widgets/WeightRule.h"

#include <QScopeGuard>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>

using vorpa::DataGrid;

namespace {

// Builds a tag such as "1366x768" from the primary screen's full size. Picture names end with it,
// so the ctest entries for different screen sizes write to different files.
QString screenName()
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Does nothing unless VORPA_SCREENSHOT_DIR is set, so ordinary runs write no files. A picture
// lands at dir/name-size.png, for example "/tmp/shots/sepet-1366x768.png". The bool that save()
// returns is not checked, so a directory that cannot be written never fails the test.
void savePicture(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, screenName()));
}

// The busy animations are hidden and every shown grid is enabled again: the loads are done.
bool settled(QWidget *window)
{
    // Any visible child whose objectName starts with "gif" counts as a load still running.
    for (QWidget *w : window->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^gif"))))
        if (w->isVisible())
            return false;
    // A grid that is visible but disabled is still waiting for its rows. Grids that are hidden,
    // such as those on other tabs, do not hold the wait.
    for (DataGrid *grid : window->findChildren<DataGrid *>())
        if (grid->isVisible() && !grid->isEnabled())
            return false;
    return true;
}

// The first short wait lets a load that starts on show() put up its animation. Without it,
// settled() could see nothing busy and return true before the load has begun. The function returns
// false if the window does not settle within 30 seconds.
bool waitSettled(QWidget *window)
{
    QTest::qWait(50);
    if (!QTest::qWaitFor([&] { return settled(window); }, 30000))
        return false;
    QTest::qWait(100); // the grids lay themselves out once the rows are in
    return true;
}

// Captions may wrap between words, so only the widest single word has to fit. Whitespace runs are
// the split points and empty parts are dropped. For "Birim  Fiyat" the result is the larger
// advance of the two words, and an empty caption gives 0.
int longestWord(const QString &caption, const QFontMetrics &fm)
{
    int widest = 0;
    for (const QString &word : caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

// What a person sees of one grid: the failures, one line each.
QStringList gridFaults(DataGrid *grid, const QString &where)
{
    QStringList faults;
    QTableView *view = grid->view();
    const vorpa::DataSetModel &model = *grid->model();
    // A grid with no rows is reported, but its columns are still checked for width and caption.
    if (grid->rowCount() == 0)
        faults << where + QStringLiteral(": no rows to look at");
    // Cell text is measured in bold when selected rows draw bold. The width check then holds for a
    // row even while it is selected.
    QFont cellFont = grid->look().font;
    cellFont.setBold(grid->look().selectedTextBold);
    const QFontMetrics cells(cellFont);
    const QFontMetrics header(grid->look().headerFont);
    int total = 0;
    int shown = 0;
    for (int c = 0; c < model.columnCount(); ++c) {
        // Hidden columns neither count towards "shown" nor add to the total width.
        if (view->isColumnHidden(c))
            continue;
        ++shown;
        const int width = view->columnWidth(c);
        total += width;
        const vorpa::GridColumn &col = model.column(c);
        const QString name = QStringLiteral("%1 column \"%2\"").arg(where, col.caption.isEmpty() ? col.field : col.caption);
        // Twenty pixels is the floor for any shown column, whatever it holds.
        if (width < 20)
            faults << QStringLiteral("%1 is %2 pixels wide").arg(name).arg(width);
        // The header draws inside 4 pixels each side, left of the filter button when it has one.
        const int captionRoom = width - 8 - (grid->filterButtonsVisible() ? 19 : 0);
        const QString caption = model.headerData(c, Qt::Horizontal).toString();
        if (longestWord(caption, header) > captionRoom)
            faults << QStringLiteral("%1: caption cut (%2 pixels)").arg(name).arg(width);
        // Only columns of numbers or dates have their cell texts checked, because a cut number or
        // date misleads. Text columns stop after the caption check.
        if (!vorpa::ColumnSizing::holdsNumbersOrDates(model, c))
            continue;
        // At most the first 500 rows are measured. The loop stops at the first value that does not
        // fit, so each column gives at most one such fault.
        for (int row = 0; row < std::min(model.rowCount(), 500); ++row) {
            const QString text = model.cellText(row, c);
            // The same 4-pixel margin on each side as the header, so the text needs width - 8
            // pixels.
            if (cells.horizontalAdvance(text) > width - 8) {
                faults << QStringLiteral("%1: \"%2\" cut to %3 pixels").arg(name, text).arg(width);
                break;
            }
        }
    }
    // Grids that share out their width (fitted to it, or by weight) fill it; a grid fitted to
    // its contents may leave room at the right.
    const bool sharesWidth = grid->layoutMode() != DataGrid::LayoutMode::Manual || weightRuleFault(*grid).isEmpty();
    const int room = view->viewport()->width();
    // Integer arithmetic: with a 1000-pixel viewport the columns must total at least 900. The rule
    // is skipped when the grid shows no columns, or when a horizontal scroll bar shows the columns
    // are wider than the view.
    if (sharesWidth && shown > 0 && total < room * 9 / 10 && !view->horizontalScrollBar()->isVisible())
        faults << QStringLiteral("%1: columns take %2 of %3 pixels").arg(where).arg(total).arg(room);
    return faults;
}

// Checks each visible grid that has columns, naming its faults "where / objectName". A window with
// no such grid is itself a fault, so a window that failed to show its grid cannot pass.
QStringList windowFaults(QWidget *window, const QString &where)
{
    QStringList faults;
    int grids = 0;
    for (DataGrid *grid : window->findChildren<DataGrid *>()) {
        if (!grid->isVisible() || grid->model()->columnCount() == 0)
            continue;
        ++grids;
        faults << gridFaults(grid, QStringLiteral("%1 / %2").arg(where, grid->objectName()));
    }
    if (grids == 0)
        faults << where + QStringLiteral(": no grid shown");
    return faults;
}

// A staff user acting for the sample dealer's customer.
TSonucBilgisi staffSession(ReferenceServer &server, const TSonucBilgisi &dealer, const char *name,
                           const char *password, int role)
{
    TSonucBilgisi s;
    s.Kopyala(dealer);
    s.setSirano(server.store().scalar(QStringLiteral("SELECT SIRANO FROM kullanici WHERE ADI = ?"),
                                      {QString::fromLatin1(name)}).toInt());
    s.setADI(QString::fromLatin1(name));
    s.setSIFRE(QString::fromLatin1(password));
    s.setMusteriTipi(role);
    return s;
}

} // namespace

// The server, web site, connection and dealer session are made once in initTestCase. Every later
// test slot shares them.
class tst_WindowLayout : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReferenceServer> m_server;
    std::unique_ptr<vorpa::WebSite> m_web;
    // This connection speaks for the dealer. staffWindows points it at a manager for a while and
    // restores it on leaving.
    vorpa::DSConnection m_bagc;
    TSonucBilgisi m_dealer;

private slots:
    // The Turkish locale makes numbers and dates format as the windows show them to users, for
    // example "1.234,56". The width checks depend on that text. The style is applied before any
    // window exists. The message handler logs each message and answers Ok, so no modal box stops
    // the run.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::ApplyNamedStyle(*qApp, QStringLiteral("morvane"));
        vorpa::setMessageHandler([](const vorpa::MessageRequest &request) {
            qWarning("message: %s", qUtf8Printable(request.text));
            return vorpa::ModalResult::Ok;
        });
        m_server = std::make_unique<ReferenceServer>();
        m_web = std::make_unique<vorpa::WebSite>(m_server->store(), QString());
        // Port 0 lets the system pick a free port. The endpoint is then set from the port actually
        // bound.
        const quint16 webPort = m_web->listen(QHostAddress::LocalHost, 0);
        vorpa::ServerEndpoint::setCurrent(
            {QStringLiteral("127.0.0.1"), m_server->port(), QStringLiteral("http://127.0.0.1:%1/").arg(webPort)});
        // The shared connection is pointed at the server only after the endpoint is set.
        m_server->pointAt(m_bagc);
        m_dealer = m_server->session();
    }

    // The fonts the windows name reach the controls that draw them, whatever the program's style
    // sheet says; and a label holds Turkish capitals with their dots whole.
    void fontsAsNamed()
    {
        // An empty family means only size and boldness are checked for that control.
        struct Expect {
            const char *window;
            QWidget *control;
            QString family;
            int pixels;
            bool bold;
        };
        QList<Expect> expected;
        TForm1 form;
        form.sbilgi().Kopyala(m_dealer);
        m_server->pointAt(form.bagc());
        // The dialog is released from its owner and marked WA_DeleteOnClose, so line->close() at
        // the end deletes it. The confirm dialog below is released too and deleted by hand.
        Tstokayarinti *line = Tstokayarinti::Ac(&form, 1).release();
        line->setAttribute(Qt::WA_DeleteOnClose);
        Ttarihsec dates(&form);
        TONAYSIP *confirm = TONAYSIP::Ac(&form, m_bagc, QString(), m_dealer, QStringLiteral("1.234,56")).release();
        Tkullanicikayit request(&form);
        Tmailform mail(&form);
        const QString tahoma = QStringLiteral("Tahoma");
        for (QWidget *w : {static_cast<QWidget *>(line->adet), static_cast<QWidget *>(line->birimfiyat),
                           static_cast<QWidget *>(line->geneltutar), static_cast<QWidget *>(line->edindirim1),
                           line->findChild<QWidget *>(QStringLiteral("Label1"))})
            expected.append({"Sepete Ekle", w, tahoma, 20, false});
        for (QWidget *w : {static_cast<QWidget *>(dates.DateTimePicker1), static_cast<QWidget *>(dates.Label2),
                           static_cast<QWidget *>(dates.Button1)})
            expected.append({"Tarih", w, tahoma, 13, true});
        expected.append({"Sipariş Onay", confirm->findChild<QWidget *>(QStringLiteral("Label2")),
                         QStringLiteral("Courier New"), 16, true});
        expected.append({"Sipariş Onay", confirm->findChild<QWidget *>(QStringLiteral("Label1")), QString(), 20, true});
        for (QWidget *w : request.findChildren<QLineEdit *>())
            expected.append({"Şifre", w, tahoma, 13, true});
        for (QWidget *w : mail.findChildren<QPushButton *>())
            expected.append({"Mail", w, tahoma, 11, false});
        expected.append({"Ana pencere", form.findChild<QWidget *>(QStringLiteral("araedit")), tahoma, 20, false});
        expected.append({"Ana pencere", form.findChild<QWidget *>(QStringLiteral("kayanyazi")), QStringLiteral("Arial"), 24, false});
        expected.append({"Sepet", form.basketTab().lbluyarbakiye, tahoma, 16, true});
        // Only status labels that hold text are expected to use the named font.
        for (QLabel *w : form.findChild<QWidget *>(QStringLiteral("durumPanel"))->findChildren<QLabel *>())
            if (!w->text().isEmpty())
                expected.append({"Durum Açıklaması", w, QStringLiteral("MS Sans Serif"), 11, true});
        Tacilisreklam advertisement(&form);
        for (QWidget *w : {static_cast<QWidget *>(advertisement.Label1), static_cast<QWidget *>(advertisement.Label2),
                           static_cast<QWidget *>(advertisement.Button1xxx)})
            expected.append({"Açılış reklamı", w, tahoma, 11, false});

        // Each window is shown first, so its fonts and geometry are resolved before they are
        // measured.
        for (QWidget *w : {static_cast<QWidget *>(&form), static_cast<QWidget *>(line), static_cast<QWidget *>(&dates),
                           static_cast<QWidget *>(confirm), static_cast<QWidget *>(&request), static_cast<QWidget *>(&mail),
                           static_cast<QWidget *>(&advertisement)})
            w->show();
        QStringList faults;
        // Every dialog is wholly on the screen, its title bar included.
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        // height() excludes the window frame, so 32 pixels are allowed for a title bar. On a
        // 768-pixel available height, a 740-pixel dialog gives 772 and is reported.
        for (QWidget *w : {static_cast<QWidget *>(line), static_cast<QWidget *>(&dates), static_cast<QWidget *>(confirm),
                           static_cast<QWidget *>(&request), static_cast<QWidget *>(&mail),
                           static_cast<QWidget *>(&advertisement)})
            if (w->width() > screen.width() || w->height() + 32 > screen.height())
                faults << QStringLiteral("%1: %2x%3 on a %4x%5 screen")
                              .arg(w->windowTitle()).arg(w->width()).arg(w->height()).arg(screen.width()).arg(screen.height());
        for (const Expect &e : expected) {
            // A control that findChild did not find stops the test here, with the window's name as
            // the message.
            QVERIFY2(e.control, e.window);
            // QFontInfo reports the font actually matched, so pixel size and boldness are what is
            // drawn. The family is compared against the requested family on font().
            const QFontInfo drawn(e.control->font());
            const QString name = QStringLiteral("%1 / %2").arg(QString::fromUtf8(e.window), e.control->objectName());
            if (drawn.pixelSize() != e.pixels || drawn.bold() != e.bold
                || (!e.family.isEmpty() && e.control->font().family() != e.family))
                faults << QStringLiteral("%1: %2 %3 px%4, not %5 %6 px%7")
                              .arg(name, e.control->font().family()).arg(drawn.pixelSize())
                              .arg(drawn.bold() ? QStringLiteral(" bold") : QString(), e.family).arg(e.pixels)
                              .arg(e.bold ? QStringLiteral(" bold") : QString());
        }

        // "Açıklama" of the line dialog with capitals that carry dots: tall enough to show them.
        line->adi->setText(QStringLiteral("SÜPÜRGESİ KÖRÜĞÜ"));
        // Lets the new text take effect before the label's rectangle and the text's bounds are
        // compared.
        QTest::qWait(50);
        const QFontMetrics fm(line->adi->font());
        if (line->adi->contentsRect().height() < fm.boundingRect(line->adi->text()).height())
            faults << QStringLiteral("Sepete Ekle / adi: %1 pixels high for capitals of %2")
                          .arg(line->adi->contentsRect().height()).arg(fm.boundingRect(line->adi->text()).height());
        savePicture(line, QStringLiteral("stokayarinti"));
        savePicture(&dates, QStringLiteral("tarihsec"));
        // Closing deletes the line dialog. The stack-held dialogs are destroyed before their
        // parent form, in reverse order of declaration.
        line->close();
        delete confirm;
        // All faults are gathered before the one check, so a single run reports every font and
        // size problem at once.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every tab of the main window, maximised on this screen, each switched to after the window
    // was shown (its grid was hidden until then).
    void mainWindowTabs()
    {
        TForm1 form;
        form.sbilgi().Kopyala(m_dealer);
        m_server->pointAt(form.bagc());
        form.AnaBilgiAl();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Setting the geometry to the available area maximises the window on this screen without
        // depending on the window manager.
        form.setGeometry(screen);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The whole window is on the screen: nothing at its foot (the legend, the marquee) is
        // below the screen's edge.
        QVERIFY2(form.height() <= screen.height() && form.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(form.width()).arg(form.height()).arg(screen.width()).arg(screen.height())));

        QTabWidget *tabs = form.sPageControl1();
        QStringList faults;
        // Every tab is on the bar without scroll arrows.
        auto *bar = qobject_cast<vorpa::WrappingTabBar *>(tabs->tabBar());
        QVERIFY(bar);
        for (int i = 0; i < bar->count(); ++i)
            if (!bar->rect().contains(bar->wrappedTabRect(i)))
                faults << QStringLiteral("tab %1 is not wholly on the bar").arg(bar->tabText(i));
        // The spy is made before the search starts, so a search that finishes quickly is not
        // missed. The search for "FREN" gives the stock tab rows to measure.
        QSignalSpy searched(&form.stockList(), &vorpa::StockListTab::searchFinished);
        form.stockList().AraMetin(QStringLiteral("FREN"));
        QVERIFY(searched.wait(30000));

        // Names follow the tab order and also serve as fault prefixes and picture names. An empty
        // name skips that tab.
        const QStringList names{QStringLiteral("stok"), QStringLiteral("sepet"), QStringLiteral("onceki-siparisler"),
                                QStringLiteral("cari-ekstre"), QStringLiteral("yeni-stoklar"),
                                QStringLiteral("kampanyali"), QString(), QStringLiteral("bakiyeler")};
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).isEmpty())
                continue; // the announcements are pictures, not columns
            tabs->setCurrentIndex(i);
            QVERIFY2(waitSettled(&form), qPrintable(names.at(i)));
            // Only the current tab's page is searched, so grids on other tabs are not counted
            // twice or checked while hidden.
            faults << windowFaults(tabs->currentWidget(), names.at(i));
            savePicture(&form, names.at(i));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void documentWindows()
    {
        QStringList faults;
        // The newest order of customer 1 must exist, or there is nothing to open.
        const int order = m_server->store().scalar(QStringLiteral("SELECT MAX(IDNO) FROM siparis WHERE CARINO = 1")).toInt();
        QVERIFY(order > 0);
        {
            const std::unique_ptr<Tayrinti_siparis> window = vorpa::HistoryDetails::Siparis(nullptr, m_bagc, m_dealer, order);
            window->show();
            QVERIFY(waitSettled(window.get()));
            faults << windowFaults(window.get(), QStringLiteral("siparis-ayrintisi"));
            savePicture(window.get(), QStringLiteral("siparis-ayrintisi"));
        }
        {
            const int invoice = m_server->store().scalar(QStringLiteral(
                "SELECT MAX(IDNO) FROM cari_hareket WHERE CARINO = 1 AND TURADI = 'Satış Faturası'")).toInt();
            const std::unique_ptr<Tayrinti_fatura> window = vorpa::HistoryDetails::Fatura(nullptr, m_bagc, m_dealer, invoice);
            window->show();
            QVERIFY(waitSettled(window.get()));
            faults << windowFaults(window.get(), QStringLiteral("evrak-ayrintisi"));
            savePicture(window.get(), QStringLiteral("evrak-ayrintisi"));
        }
        {
            const int collection = m_server->store().scalar(QStringLiteral(
                "SELECT MIN(s.TAHSILATNO) FROM sanalpos s JOIN cari_hareket h ON h.IDNO = s.TAHSILATNO WHERE h.CARINO = 1")).toInt();
            // The collection window is opened without a session, from the connection and the
            // number alone.
            const std::unique_ptr<Tayrinti_tahsilat> window = vorpa::HistoryDetails::Tahsilat(nullptr, m_bagc, collection);
            window->show();
            QVERIFY(waitSettled(window.get()));
            faults << windowFaults(window.get(), QStringLiteral("tahsilat-ayrintisi"));
            savePicture(window.get(), QStringLiteral("tahsilat-ayrintisi"));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void staffWindows()
    {
        QStringList faults;
        TSonucBilgisi manager = staffSession(*m_server, m_dealer, "MUDUR", "9999", 2);
        // The staff windows' connections speak for the manager, then for the dealer again.
        m_server->pointAt(m_bagc, manager.ADI());
        // The guard points the connection back at the dealer on every way out, including an early
        // return from a failed QVERIFY.
        const auto dealerAgain = qScopeGuard([this] { m_server->pointAt(m_bagc); });
        {
            std::unique_ptr<Ttumsiparisler> window = Ttumsiparisler::Ac(nullptr, manager, 0, m_bagc);
            QVERIFY(window);
            window->show(); // its opener shows it modally
            QVERIFY(waitSettled(window.get()));
            faults << windowFaults(window.get(), QStringLiteral("siparis-hareketleri"));
            savePicture(window.get(), QStringLiteral("siparis-hareketleri"));
        }
        {
            Traporform reports;
            reports.bag = m_bagc.CloneConnection();
            reports.sbilgi = &manager;
            reports.setWindowState(Qt::WindowNoState);
            // Not maximised: the window sits 50 pixels inside each edge and 100 above the bottom.
            // On a 1366x728 available area, that makes it 1266x578.
            reports.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(50, 50, -50, -100));
            reports.show();
            // Starting a year back gives the reports rows to show.
            reports.tarih1->setDate(QDate::currentDate().addDays(-365));
            // "Göster" on each tab; the second tab's grid was hidden until then.
            for (int i = 0; i < reports.PageControl1->count(); ++i) {
                reports.PageControl1->setCurrentIndex(i);
                // The button is pressed on each tab in turn, and each tab is measured after it
                // settles.
                reports.Button1->click();
                QVERIFY(waitSettled(&reports));
                const QString name = QStringLiteral("raporlar-%1").arg(i + 1);
                faults << windowFaults(reports.PageControl1->currentWidget(), name);
                savePicture(&reports, name);
            }
        }
        {
            Tseccari selection;
            // The selection window gets its own cloned connection. It keeps only a raw pointer to
            // it.
            const std::unique_ptr<vorpa::DSConnection> bag = m_bagc.CloneConnection();
            selection.bag = bag.get();
            selection.bilgim = &manager;
            selection.show();
            // The search is started after show(), so the grid is visible when waitSettled polls
            // it.
            selection.CariAra();
            QVERIFY(waitSettled(&selection));
            faults << windowFaults(&selection, QStringLiteral("cari-secimi"));
            savePicture(&selection, QStringLiteral("cari-secimi"));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// QTEST_MAIN builds the application and runs the private slots in order, initTestCase first. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_WindowLayout)
#include "tst_window_layout.moc"
