/*
 * Tests the previous-orders, account-statement and virtual-POS tabs and their detail windows,
 * partly through calculations on DataSets built here and partly against one ReferenceServer
 * started in initTestCase and shared by every slot. HistoryHarness builds the tab widget, pages,
 * connection, session and DataSets the tab classes work on; a tab loads when its page is made
 * current or Doldur is called, and reports through loadFinished(bool). MessageLog, ShellLog and
 * ModalWatch take over message boxes, shell opens and modal dialogs while they live. HOME points
 * at a temporary directory so receipt files land there, and a loopback port nothing listens on
 * drives the failure cases.
 */
#include "AccountStatementTab.h"
#include "ConnectionRetry.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "EmbeddedBrowser.h"
#include "HistoryDetails.h"
#include "NumberFormat.h"
#include "PreviousOrdersTab.h"
#include "ReferenceServer.h"
#include "../widgets/WeightRule.h"
#include "TextUtil.h"
#include "VirtualPosTab.h"
#include "app/ClientOptions.h"
#include "app/formistekyeniu.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "staff/tumsiparislerU.h"
#include "utils.h"

#include "../RefusedPort.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <functional>

using vorpa::AccountStatementTab;
using vorpa::DataSet;
using vorpa::FieldDef;
using vorpa::FieldType;
using vorpa::MessageRequest;

namespace {

using Entries = QList<std::pair<double, double>>;

// Answers every message box with OK and keeps what it was asked.
struct MessageLog {
    // Every request in the order it was made.
    QList<MessageRequest> requests;
    MessageLog()
    {
        // Errors and warnings are answered Ok like any other box, so no load waits on a user.
        vorpa::setMessageHandler([this](const MessageRequest &r) {
            requests << r;
            return vorpa::ModalResult::Ok;
        });
    }
    ~MessageLog() { vorpa::setMessageHandler({}); }
    // Just the texts, in request order, for comparing or counting.
    QStringList texts() const
    {
        QStringList t;
        for (const MessageRequest &r : requests)
            t << r.text;
        return t;
    }
};

// Records what the desktop was asked to open, opening nothing.
struct ShellLog {
    QList<QStringList> opened; // target, then its arguments
    ShellLog()
    {
        vorpa::setShellOpenHandler([this](const QString &target, const QStringList &arguments) {
            // One list per call: the target first, then its arguments.
            opened << (QStringList{target} + arguments);
            return true;
        });
    }
    ~ShellLog() { vorpa::setShellOpenHandler({}); }
};

// While it lives, every modal dialog that opens is handed to the handler (which should close
// it) and counted, so a test fails rather than hangs when a window opens that should not.
class ModalWatch {
public:
    // The handler is copied into the timer's lambda; with an empty handler each dialog is only
    // recorded and rejected.
    explicit ModalWatch(std::function<void(QDialog &)> handle = {})
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, handle] {
            // Polled every 10 ms; nothing happens unless a visible QDialog is the active modal
            // widget.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The class name is taken before the handler runs, so seen() lists every dialog in
            // opening order, also those the handler closes itself.
            m_seen << QString::fromLatin1(dialog->metaObject()->className());
            if (handle)
                handle(*dialog);
            // A dialog the handler leaves open is rejected, so the modal call that opened it
            // returns.
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start();
    }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

// A browser engine stand-in that remembers the address it was given.
class FakeBrowser : public vorpa::BrowserControl {
public:
    using BrowserControl::BrowserControl;
    // Only stores the address, so the test can read back what the page was told to show.
    void navigate(const QString &address) override { m_address = address; }
    QString address() const override { return m_address; }

private:
    QString m_address;
};

// Each row starts with BAKIYE 12345 and D "?", so a test can see that the balance calculation
// overwrote both; TURADI is always "Fatura".
DataSet statementFixture(const Entries &entries)
{
    DataSet data({FieldDef{QStringLiteral("TURADI"), FieldType::String}, FieldDef{QStringLiteral("BORC"), FieldType::Double},
                  FieldDef{QStringLiteral("ALACAK"), FieldType::Double}, FieldDef{QStringLiteral("BAKIYE"), FieldType::Double},
                  FieldDef{QStringLiteral("D"), FieldType::String}});
    for (const auto &[borc, alacak] : entries)
        data.appendRow({QStringLiteral("Fatura"), borc, alacak, 12345.0, QStringLiteral("?")});
    return data;
}

// Reads one double column, row by row, by its Latin-1 name.
QList<double> column(const DataSet &data, const char *field)
{
    QList<double> values;
    const int c = data.fieldIndex(QString::fromLatin1(field));
    for (int row = 0; row < data.recordCount(); ++row)
        values << data.doubleValue(row, c);
    return values;
}

// The name is read as UTF-8, so non-ASCII field names can be passed.
QStringList textColumn(const DataSet &data, const char *field)
{
    QStringList values;
    const int c = data.fieldIndex(QString::fromUtf8(field));
    for (int row = 0; row < data.recordCount(); ++row)
        values << data.stringValue(row, c);
    return values;
}

// The tab widget of the main window with the pages the history tabs work on.
struct HistoryHarness {
    QWidget window;
    // Pages become children of the tab widget once added; busy is the one busy indicator shared by
    // the orders and statement tabs, hidden at the start.
    QTabWidget *tabs = new QTabWidget(&window);
    QWidget *stockPage = new QWidget;
    QWidget *ordersPage = new QWidget;
    QWidget *statementPage = new QWidget;
    QWidget *posPage = new QWidget;
    QWidget *busy = new QWidget(&window);
    // Connection, session and DataSets are handed to the tabs, and being declared before the
    // unique_ptrs they are destroyed after the tabs; the window goes last.
    vorpa::DSConnection bagc;
    TSonucBilgisi sbilgi;
    DataSet ONCEKILER;
    DataSet EKSTRE;
    std::unique_ptr<vorpa::PreviousOrdersTab> orders;
    std::unique_ptr<AccountStatementTab> statement;
    std::unique_ptr<vorpa::VirtualPosTab> pos;

    explicit HistoryHarness(const TSonucBilgisi &session)
    {
        // The session is copied before any tab is built, so each tab sees it from the start.
        sbilgi.Kopyala(session);
        (new QVBoxLayout(&window))->addWidget(tabs);
        tabs->addTab(stockPage, QStringLiteral("Stok Listesi"));
        tabs->addTab(ordersPage, QStringLiteral("Önceki Siparişler"));
        tabs->addTab(statementPage, QStringLiteral("Cari Ekstre"));
        tabs->addTab(posPage, QStringLiteral("Sanal Pos"));
        busy->hide();
        orders = std::make_unique<vorpa::PreviousOrdersTab>(
            vorpa::PreviousOrdersTab::Controls{&window, tabs, ordersPage, busy}, bagc, sbilgi, ONCEKILER);
        statement = std::make_unique<AccountStatementTab>(
            AccountStatementTab::Controls{&window, tabs, statementPage, busy}, bagc, sbilgi, EKSTRE);
        // The POS tab gets the stock page too; when the payment page cannot open, that page is
        // made current again.
        pos = std::make_unique<vorpa::VirtualPosTab>(vorpa::VirtualPosTab::Controls{tabs, posPage, stockPage}, bagc,
                                                     sbilgi);
        // Room enough for the grids to lay out their columns.
        window.resize(1300, 800);
    }
};

bool waitLoaded(QObject *tab)
{
    // String-based SIGNAL, since the tabs are passed as plain QObject; true only if loadFinished
    // arrives within 20 s and exactly once by then.
    QSignalSpy spy(tab, SIGNAL(loadFinished(bool)));
    return spy.wait(20000) && spy.count() == 1;
}

/// A loopback port nothing listens on, for the whole run.
quint16 closedPort()
{
    // Static, so it is made on the first call and every test gets the same refused port for the
    // whole run.
    static RefusedPort refused;
    return refused.port();
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY(m_home.isValid());
        // HOME is the temporary directory and both XDG variables are unset, so the receipt path
        // falls under HOME/Documents, as receiptDownload checks.
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DOCUMENTS_DIR");
        vorpa::InstallRetryMessages();
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        // One server for every slot; its receipt operation is replaced so m_shortReceipt can cut
        // the stream.
        m_server = std::make_unique<ReferenceServer>([this](vorpa::Dispatcher &d, ServerMethods1 &m) {
            // The receipt can be made to arrive a byte short of its announced length.
            d.registerOperation(QStringLiteral("SAnalPosPdfVer"), [this, &m](const vorpa::CallParams &p) {
                const QByteArray pdf = m.SAnalPosPdfVer(p.integer(0));
                if (m_shortReceipt)
                    return vorpa::CallResult::stream(pdf.left(pdf.size() - 1), pdf.size());
                return vorpa::CallResult::stream(pdf);
            });
        });
        // The default session is the dealer with CARINO 1, which the SQL queries below select on.
        m_dealer = m_server->session();
        QCOMPARE(m_dealer.CARINO(), 1);
    }
    void cleanupTestCase()
    {
        // The browser factory is cleared and the server stopped before m_home goes away.
        vorpa::setEmbeddedBrowser({}, 0);
        m_server.reset();
    }

    // --- running balance and entry kinds --------------------------------------------------

    void runningBalance_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<QStringList>("sides");
        // The balance runs as BORC minus ALACAK row by row, and D is "B" above zero, "A" below and
        // a blank at exactly zero: 100, then 100-30=70, then 70-90=-20 with "A".
        QTest::newRow("debit, then into credit") << Entries{{100, 0}, {0, 30}, {0, 90}}
                                                 << QList<double>{100, 70, -20} << QStringList{"B", "B", "A"};
        QTest::newRow("exactly settled") << Entries{{250.75, 0}, {0, 250.75}, {10, 0}}
                                         << QList<double>{250.75, 0, 10} << QStringList{"B", " ", "B"};
        // The expected value is the same double sum 0.1+0.2, so no rounding is applied to the
        // balance.
        QTest::newRow("cents are not rounded") << Entries{{0.1, 0}, {0.2, 0}}
                                               << QList<double>{0.1, 0.1 + 0.2} << QStringList{"B", "B"};
        // No rows: nothing to compute and both columns stay empty.
        QTest::newRow("empty statement") << Entries{} << QList<double>{} << QStringList{};
    }
    void runningBalance()
    {
        QFETCH(Entries, entries);
        DataSet data = statementFixture(entries);
        AccountStatementTab::EkstreBakiyeHesapla(data);
        QTEST(column(data, "BAKIYE"), "balances");
        QTEST(textColumn(data, "D"), "sides");
    }

    void entryKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // Only exact, case-sensitive names count: Tediye and Tahsilat give 1, the two sales
        // invoice names give 2; a longer name, lower case or a trailing blank gives 0.
        QTest::newRow("payment") << "Tediye" << 1;
        QTest::newRow("collection") << "Tahsilat" << 1;
        QTest::newRow("sales invoice") << QStringLiteral("Satış Faturası") << 2;
        QTest::newRow("return invoice") << QStringLiteral("Satış İade Faturası") << 2;
        QTest::newRow("receipt is neither") << "Tahsilat Makbuzu" << 0;
        QTest::newRow("lower-case invoice") << "fatura" << 0;
        QTest::newRow("collection with a blank") << "Tahsilat " << 0;
        QTest::newRow("opening balance") << "Devir" << 0;
    }
    void entryKinds()
    {
        QFETCH(QString, name);
        QTEST(AccountStatementTab::EvrakTuru(name), "kind");
    }

    // --- the order detail window ------------------------------------------------------------

    void orderTotals_data()
    {
        QTest::addColumn<Entries>("lines"); // TUTAR, INDIRIMTUTAR
        QTest::addColumn<QStringList>("shown"); // Toplam, İndirim, Ara, Vergi, Genel
        // Tax is 20% of the discounted subtotal whatever the rows' KDV of 8: 100-10=90, 20% of 90
        // is 18, 90+18=108.
        QTest::newRow("flat tax whatever the line's rate") << Entries{{100, 10}}
                                                           << QStringList{"100,00", "10,00", "90,00", "18,00", "108,00"};
        QTest::newRow("empty order") << Entries{}
                                     << QStringList{"0,00", "0,00", "0,00", "0,00", "00,00"};
        // Lines are rounded before summing: 10.005 becomes 10.01 and 0.125 becomes 0.13, so
        // 20.02-0.26=19.76, tax 3.95, total 23.71.
        QTest::newRow("rounded after every line")
            << Entries{{10.005, 0.125}, {10.005, 0.125}}
            << QStringList{"20,02", "0,26", "19,76", "3,95", "23,71"};
        QTest::newRow("grouped thousands") << Entries{{12500, 0}}
                                           << QStringList{"12.500,00", "0,00", "12.500,00", "2.500,00", "15.000,00"};
    }
    void orderTotals()
    {
        QFETCH(Entries, lines);
        Tayrinti_siparis window;
        // KDV is present and set to 8 in every row, and the expected tax still follows the flat
        // rate.
        window.sepet = DataSet({FieldDef{QStringLiteral("TUTAR"), FieldType::Double},
                                FieldDef{QStringLiteral("INDIRIMTUTAR"), FieldType::Double},
                                FieldDef{QStringLiteral("KDV"), FieldType::Double}});
        for (const auto &[tutar, indirim] : lines)
            window.sepet.appendRow(QVariantList{tutar, indirim, 8.0});
        window.SepetHesapla();
        const QStringList shown{window.aratoplaml->text(), window.indiriml->text(), window.nettutarl->text(),
                                window.vergil->text(), window.geneltoplaml->text()};
        QTEST(shown, "shown");
    }

    void sellersNote_data()
    {
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("shown");
        // A note of blanks adds nothing; any other note is appended unchanged after a dash line
        // and "Satıcı Notu:", with a newline before the dash line only when our note is non-empty.
        QTest::newRow("no note") << "Hazırlandı" << "" << "Hazırlandı";
        QTest::newRow("blanks only add nothing") << "Hazırlandı" << "   " << "Hazırlandı";
        QTest::newRow("note kept as written") << "Hazırlandı" << " Acil " << QStringLiteral(
            "Hazırlandı\n----------------------\nSatıcı Notu:\n Acil ");
        QTest::newRow("note without our note") << "" << "Kargo yarın" << QStringLiteral(
            "----------------------\nSatıcı Notu:\nKargo yarın");
    }
    void sellersNote()
    {
        Tayrinti_siparis window;
        QFETCH(QString, ours);
        QFETCH(QString, note);
        // The three texts are set on asagi, and SepetHesapla fills both message boxes from them.
        window.asagi->setBizimMesaj(ours);
        window.asagi->setSaticiNotu(note);
        window.asagi->setSizinMesaj(QStringLiteral("Mesajım"));
        window.SepetHesapla();
        QTEST(window._bizim->toPlainText(), "shown");
        QCOMPARE(window._sizin->toPlainText(), QStringLiteral("Mesajım"));
    }

    void orderColumnsByWeight()
    {
        Tayrinti_siparis window;
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        vorpa::DataGrid *grid = window.cxGrid1;
        // The 16 shown columns weigh 22 together; no column narrower than its caption or numbers.
        int weights = 0;
        // A column is keyed by its name, or by its field when the name is empty, and only visible
        // columns add their weight.
        for (const vorpa::GridColumn &c : grid->columns())
            weights += grid->isColumnVisible(c.name.isEmpty() ? c.field : c.name) ? c.weight : 0;
        QCOMPARE(weights, 22);
        // weightRuleFault gives an empty string when the grid meets the rule; QTRY waits for the
        // layout after showing.
        QTRY_COMPARE(weightRuleFault(*grid), QString());
        QVERIFY(grid->columnWidth(QStringLiteral("STOKADI")) > grid->columnWidth(QStringLiteral("MIKTAR")));
        const int before = grid->width();
        window.resize(1000, 700);
        // After shrinking the window the grid must narrow and still keep the rule.
        QTRY_VERIFY(grid->width() < before);
        QTRY_COMPARE(weightRuleFault(*grid), QString());

        // Only the weightless order number left: nothing is sized, nothing divides by zero.
        for (const vorpa::GridColumn &c : grid->columns())
            grid->setColumnVisible(c.name.isEmpty() ? c.field : c.name, c.field == QLatin1String("SIPARISNO"));
        grid->setColumnWidth(QStringLiteral("SIPARISNO"), 77);
        window.resize(900, 700);
        QTRY_VERIFY(grid->width() < 900);
        QCOMPARE(grid->columnWidth(QStringLiteral("SIPARISNO")), 77);
    }

    // --- the tabs against the reference server ---------------------------------------------

    void previousOrdersAndTheirDetail()
    {
        HistoryHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.tabs->setCurrentWidget(h.ordersPage);
        QVERIFY(waitLoaded(h.orders.get()));
        // At least seven orders for dealer 1 in the reference data.
        QVERIFY(h.ONCEKILER.recordCount() >= 7);
        QVERIFY(h.orders->cxGrid3()->isEnabled());
        QCOMPARE(h.orders->cxGrid3()->columnWidth(QStringLiteral("ALANNOTU")), 200);
        // KURTL is not even offered in the column choice.
        QVERIFY(!h.orders->cxGrid3()->isColumnOffered(QStringLiteral("KURTL")));

        QStringList entries;
        for (QAction *a : h.orders->poponceki()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{"Siparişi İncele", "-", "Sipariş Bakiyeleriniz", "-", "Tüm Siparişler", "-",
                                       "Siparişi Tekrarla"}));
        // The balances entry only emits orderBalancesRequested, once per trigger.
        QSignalSpy balances(h.orders.get(), &vorpa::PreviousOrdersTab::orderBalancesRequested);
        h.orders->siparisBakiyeleri()->trigger();
        QCOMPARE(balances.count(), 1);

        // The oldest order carries a seller's note of blanks only; it adds nothing.
        const int oldest = m_server->store().scalar(QStringLiteral("SELECT MIN(IDNO) FROM siparis WHERE CARINO = 1")).toInt();
        const std::unique_ptr<Tayrinti_siparis> blank = h.orders->SiparisAyrintisi(oldest);
        QVERIFY(blank->sepet.recordCount() > 0);
        QVERIFY(!blank->_bizim->toPlainText().contains(QStringLiteral("Satıcı Notu:")));
        QVERIFY(!blank->_sipdurun->text().isEmpty());
        QCOMPARE(blank->_veren->text(), QStringLiteral("DEMO"));
        // Hesapla does the same sum SepetHesapla shows, so the label equals its total formatted
        // with two digits in the default locale.
        const auto totals = Tayrinti_siparis::Hesapla(blank->sepet);
        QCOMPARE(blank->geneltoplaml->text(), vorpa::formatFloat(totals.genel, vorpa::TwoDigitAmountFormat, QLocale()));

        const int noted = m_server->store().scalar(QStringLiteral(
            "SELECT MIN(IDNO) FROM siparis WHERE CARINO = 1 AND TRIM(SATICINOTU) <> ''")).toInt();
        QVERIFY(noted > 0);
        const std::unique_ptr<Tayrinti_siparis> withNote = h.orders->SiparisAyrintisi(noted);
        QVERIFY(withNote->_bizim->toPlainText().contains(QStringLiteral("----------------------\nSatıcı Notu:\n")));

        // "Siparişi Tekrarla", from the menu and from the detail window's button, hands the
        // focused order's lines on; closing the detail window hands on nothing.
        h.orders->cxGrid3()->setFocusedRow(0);
        // The focused order's line count, read straight from the store, is what each reorder must
        // hand on.
        const int focusedOrder = h.orders->cxGrid3()->focusedValue(QStringLiteral("IDNO")).toInt();
        const int focusedLines = m_server->store().scalar(
            QStringLiteral("SELECT COUNT(*) FROM siparis_satir WHERE SIPARISNO = ?"), {focusedOrder}).toInt();
        QVERIFY(focusedLines > 0);
        QSignalSpy reorder(h.orders.get(), &vorpa::PreviousOrdersTab::reorderRequested);
        // The last menu entry is "Siparişi Tekrarla".
        QAction *again = h.orders->poponceki()->actions().constLast();
        again->trigger();
        QCOMPARE(reorder.count(), 1);
        // The signal's first argument is a DataSet with exactly the focused order's lines.
        QCOMPARE(reorder.at(0).at(0).value<vorpa::DataSet>().recordCount(), focusedLines);
        bool buttonShown = false;
        {
            // Each ModalWatch sits in its own block, so its timer is gone before the next watch
            // starts and no two act on one dialog.
            ModalWatch pressAgain([&](QDialog &d) {
                if (auto *detail = qobject_cast<Tayrinti_siparis *>(&d)) {
                    buttonShown = detail->tekrarla->isVisible();
                    detail->tekrarla->click();
                }
            });
            // SiparisiIncele opens the detail modally and returns once the watch has pressed
            // tekrarla or closed the window.
            h.orders->SiparisiIncele();
        }
        QVERIFY(buttonShown);
        QCOMPARE(reorder.count(), 2);
        QCOMPARE(reorder.at(1).at(0).value<vorpa::DataSet>().recordCount(), focusedLines);
        {
            // No handler: the detail window is only rejected, so no reorder follows.
            ModalWatch closeOnly;
            h.orders->SiparisiIncele();
        }
        QCOMPARE(reorder.count(), 2);

        // Double-click opens the focused order modally; "Tüm Siparişler" every order line.
        int shownLines = -1;
        // This watch lives to the end of the test and records both windows opened below.
        ModalWatch watch([&](QDialog &d) {
            if (auto *detail = qobject_cast<Tayrinti_siparis *>(&d))
                shownLines = detail->sepet.recordCount();
        });
        h.orders->cxGrid3()->setFocusedRow(0);
        // The signal's row and column are 0, 0; the focused row set above decides which order
        // opens.
        emit h.orders->cxGrid3()->rowDoubleClicked(0, 0);
        QVERIFY(shownLines > 0);
        h.orders->TumSiparisler();
        // The double-click opens the order detail and TumSiparisler the list of all orders, in
        // that order.
        QCOMPARE(watch.seen(), (QStringList{"Tayrinti_siparis", "Ttumsiparisler"}));

    }

    void statementWithDocuments()
    {
        HistoryHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.tabs->setCurrentWidget(h.statementPage);
        QVERIFY(waitLoaded(h.statement.get()));
        DataSet &e = h.EKSTRE;
        QVERIFY(e.recordCount() > 10);
        // Sorting stays off on the statement grid.
        QVERIFY(!h.statement->cxGrid5()->isSortingEnabled());

        // The sample statement settles to exactly 0 once and holds a receipt entry.
        const QStringList sides = textColumn(e, "D");
        // Exactly one entry where the balance is exactly zero, and the last one is on the debit
        // side.
        QCOMPARE(sides.count(QStringLiteral(" ")), 1);
        QCOMPARE(sides.last(), QStringLiteral("B"));
        const QStringList kinds = textColumn(e, "TURADI");
        const int receipt = int(kinds.indexOf(QStringLiteral("Tahsilat Makbuzu")));
        QVERIFY(receipt >= 0);

        // A failed check inside the handler only returns from it; the failure is recorded and the
        // watch still rejects the dialog.
        ModalWatch watch([&](QDialog &d) {
            if (auto *invoice = qobject_cast<Tayrinti_fatura *>(&d)) {
                QVERIFY(invoice->fatura.recordCount() > 1);
                QCOMPARE(invoice->alt.recordCount(), 1);
            }
        });
        // The receipt entry opens nothing; an invoice and a collection open their windows.
        h.statement->cxGrid5()->setFocusedRow(receipt);
        // The receipt entry opens no dialog at all.
        h.statement->HareketIncele();
        QCOMPARE(watch.seen(), QStringList());
        h.statement->cxGrid5()->setFocusedRow(int(kinds.indexOf(QStringLiteral("Satış Faturası"))));
        h.statement->HareketIncele();
        h.statement->cxGrid5()->setFocusedRow(int(kinds.indexOf(QStringLiteral("Tahsilat"))));
        // The double-click's arguments are 0, 0; the focused Tahsilat row decides which window
        // opens.
        emit h.statement->cxGrid5()->rowDoubleClicked(0, 0);
        QCOMPARE(watch.seen(), (QStringList{"Tayrinti_fatura", "Tayrinti_tahsilat"}));
    }

    void dealerInCredit()
    {
        // The second dealer is CARINO 5 and is reached under its own ADI.
        const TSonucBilgisi other = m_server->session(QStringLiteral("VORPA-AKDENIZ"));
        QCOMPARE(other.CARINO(), 5);
        HistoryHarness h(other);
        m_server->pointAt(h.bagc, other.ADI());
        // Doldur starts the load directly, without making the statement page current.
        h.statement->Doldur();
        QVERIFY(waitLoaded(h.statement.get()));
        // This dealer ends in credit: last side "A" and a negative last balance.
        QCOMPARE(textColumn(h.EKSTRE, "D").last(), QStringLiteral("A"));
        QVERIFY(column(h.EKSTRE, "BAKIYE").last() < 0);
    }

    void invoiceDetail()
    {
        // The first sales invoice of dealer 1 and its document number, read from the store to
        // compare with the window.
        const int invoice = m_server->store().scalar(QStringLiteral(
            "SELECT MIN(IDNO) FROM cari_hareket WHERE CARINO = 1 AND TURADI = 'Satış Faturası'")).toInt();
        const QString documentNo = m_server->store().scalar(QStringLiteral(
            "SELECT EVRAK FROM cari_hareket WHERE IDNO = ?"), {invoice}).toString();
        vorpa::DSConnection bagc;
        m_server->pointAt(bagc);
        // No parent; the window is built and filled but not shown, and the test owns it.
        const std::unique_ptr<Tayrinti_fatura> window = vorpa::HistoryDetails::Fatura(nullptr, bagc, m_dealer, invoice);
        QVERIFY(window->fatura.recordCount() > 1);
        QCOMPARE(window->_evrakno->text(), documentNo);
        QCOMPARE(window->_evrakcinsi->text(), QStringLiteral("Satış Faturası"));
        QVERIFY(!window->_tarih->text().isEmpty());
        const DataSet &alt = window->alt;
        // Both totals come from row 0 of alt, formatted with AmountFormat in the default locale.
        QCOMPARE(window->geneltoplaml->text(),
                 vorpa::formatFloat(alt.doubleValue(0, alt.fieldIndex(QStringLiteral("KDVDAHIL"))), vorpa::AmountFormat, QLocale()));
        QCOMPARE(window->nettutarl->text(),
                 vorpa::formatFloat(alt.doubleValue(0, alt.fieldIndex(QStringLiteral("MATRAH"))), vorpa::AmountFormat, QLocale()));
        const int miktar = window->fatura.fieldIndex(QStringLiteral("STOKHAR_MIKTAR"));
        QCOMPARE(window->fatura.displayFormat(miktar), vorpa::AmountFormat);
        // The connection is closed again once the window is filled.
        QVERIFY(!bagc.Connected());
    }

    void collectionsWithAndWithoutCard()
    {
        // A collection paid by card has a sanalpos row; the cash one is a Tahsilat with none.
        const int card = m_server->store().scalar(QStringLiteral(
            "SELECT MIN(s.TAHSILATNO) FROM sanalpos s JOIN cari_hareket h ON h.IDNO = s.TAHSILATNO WHERE h.CARINO = 1")).toInt();
        const int cash = m_server->store().scalar(QStringLiteral(
            "SELECT MIN(IDNO) FROM cari_hareket WHERE CARINO = 1 AND TURADI = 'Tahsilat'"
            " AND IDNO NOT IN (SELECT TAHSILATNO FROM sanalpos)")).toInt();
        vorpa::DSConnection bagc;
        m_server->pointAt(bagc);

        const std::unique_ptr<Tayrinti_tahsilat> paid = vorpa::HistoryDetails::Tahsilat(nullptr, bagc, card);
        QVERIFY(!paid->belgeyaz->isHidden());
        // A card payment keeps its positive sirano and the connection it came through, for the
        // receipt download.
        QVERIFY(paid->sirano > 0);
        QCOMPARE(paid->con, &bagc);
        // The reader's non-ASCII column names arrive as they were declared.
        for (const char *name : {"Türü", "Açıklama", "Döviz Tutar"})
            QVERIFY2(paid->TAH.fieldIndex(QString::fromUtf8(name)) >= 0, name);
        QCOMPARE(paid->TAH.recordCount(), 1);
        // The "Döviz Tutar" column is never offered, though the field is there.
        QVERIFY(!paid->cxGrid1->isColumnOffered(QStringLiteral("Döviz Tutar")));
        QVERIFY(paid->cxGrid1->isColumnVisible(QStringLiteral("Türü")));
        QCOMPARE(paid->TAH.displayFormat(paid->TAH.fieldIndex(QStringLiteral("Tutar"))), vorpa::AmountFormat);

        const std::unique_ptr<Tayrinti_tahsilat> cashed = vorpa::HistoryDetails::Tahsilat(nullptr, bagc, cash);
        // Without a card payment the download button stays hidden and sirano stays 0.
        QVERIFY(cashed->belgeyaz->isHidden());
        QCOMPARE(cashed->sirano, 0);
        QCOMPARE(cashed->TAH.recordCount(), 1);
    }

    void receiptDownload()
    {
        const int sirano = m_server->store().scalar(QStringLiteral(
            "SELECT MIN(s.SIRANO) FROM sanalpos s JOIN cari_hareket h ON h.IDNO = s.TAHSILATNO WHERE h.CARINO = 1")).toInt();
        const QString file = Tayrinti_tahsilat::MakbuzDosyasi(sirano);
        // The path is HOME/Documents/sanalposodeme<sirano>.pdf; with sirano 7 it ends in
        // sanalposodeme7.pdf.
        QCOMPARE(file, QDir(m_home.path()).filePath(QStringLiteral("Documents/sanalposodeme%1.pdf").arg(sirano)));
        vorpa::DSConnection con;
        m_server->pointAt(con);
        Tayrinti_tahsilat window;
        window.con = &con;
        window.sirano = sirano;
        ShellLog shell;
        MessageLog messages;

        // The first click saves the receipt and opens that file, with no arguments.
        window.belgeyazClick();
        QCOMPARE(shell.opened, QList<QStringList>{{file}});
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray pdf = saved.readAll();
        saved.close();
        QVERIFY(pdf.startsWith("%PDF"));
        // The saved bytes equal the PDF the server's methods produce for this payment.
        QCOMPARE(pdf, m_server->methods().SAnalPosPdfVer(sirano));
        // The connection is closed again after the download.
        QVERIFY(!con.Connected());

        // A stream a byte short: the old copy is gone, nothing is saved, nothing opens or says so.
        m_shortReceipt = true;
        window.belgeyazClick();
        // The flag goes back down at once, so later downloads get the full stream.
        m_shortReceipt = false;
        QVERIFY(!QFile::exists(file));
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(messages.requests.size(), 0);

        // An unknown payment number raises on the server: swallowed alike.
        window.sirano = 999999;
        window.belgeyazClick();
        QVERIFY(!QFile::exists(Tayrinti_tahsilat::MakbuzDosyasi(999999)));
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(messages.requests.size(), 0);

        // No connection: the old copy is already gone, the error is reported, nothing opens.
        window.sirano = sirano;
        // A good download first, so there is a copy that the failing one can remove.
        window.belgeyazClick();
        QVERIFY(QFile::exists(file));
        // Only the port changes, to one where nothing listens.
        con.setPort(QString::number(closedPort()));
        window.belgeyazClick();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(shell.opened.size(), 2);
        // One more open from the good download, and one box, an error, from the failed one.
        QCOMPARE(messages.requests.size(), 1);
        QVERIFY(messages.requests.first().kind == vorpa::MessageKind::Error);
    }

    void failedLoadsKeepWhatWasShown()
    {
        HistoryHarness h(m_dealer);
        h.bagc.setHostName(QStringLiteral("127.0.0.1"));
        h.bagc.setPort(QString::number(closedPort()));
        // Both DataSets are filled by hand before the loads, so the failed loads can be seen
        // keeping them.
        h.ONCEKILER = DataSet({FieldDef{QStringLiteral("IDNO"), FieldType::Int32}});
        h.ONCEKILER.appendRow({41});
        h.EKSTRE = statementFixture({{100, 0}, {0, 100}});
        MessageLog messages;

        h.orders->Doldur();
        QVERIFY(waitLoaded(h.orders.get()));
        // The last box is the connection failure, as an error; the grid stays enabled with its one
        // row.
        QCOMPARE(messages.texts().last(), vorpa::ConnectionFailedText);
        QVERIFY(messages.requests.last().kind == vorpa::MessageKind::Error);
        QCOMPARE(h.ONCEKILER.recordCount(), 1);
        QVERIFY(h.orders->cxGrid3()->isEnabled());
        QCOMPARE(h.orders->cxGrid3()->rowCount(), 1);

        h.statement->Doldur();
        QVERIFY(waitLoaded(h.statement.get()));
        QCOMPARE(messages.texts().last(), vorpa::ConnectionFailedText);
        // The fixture's 12345 and "?" are replaced, so the kept rows still go through the balance
        // calculation: 100, then 100-100=0 with a blank side.
        QCOMPARE(column(h.EKSTRE, "BAKIYE"), (QList<double>{100, 0}));
        QCOMPARE(textColumn(h.EKSTRE, "D"), (QStringList{"B", " "}));
    }

    void detailsWithoutConnection()
    {
        vorpa::DSConnection bagc;
        bagc.setHostName(QStringLiteral("127.0.0.1"));
        bagc.setPort(QString::number(closedPort()));
        MessageLog messages;
        // Each fetch is skipped after its retries; the windows still open, empty.
        const std::unique_ptr<Tayrinti_siparis> order = vorpa::HistoryDetails::Siparis(nullptr, bagc, m_dealer, 1);
        QCOMPARE(order->sepet.recordCount(), 0);
        // An empty order shows "00,00" as its total, as in orderTotals.
        QCOMPARE(order->geneltoplaml->text(), QStringLiteral("00,00"));
        QCOMPARE(messages.texts().count(vorpa::ConnectionFailedText), 2);
        const std::unique_ptr<Tayrinti_tahsilat> collection = vorpa::HistoryDetails::Tahsilat(nullptr, bagc, 1);
        QVERIFY(collection->belgeyaz->isHidden());
        QCOMPARE(collection->sirano, 0);
        // The collection adds one more failure report, three in all.
        QCOMPARE(messages.texts().count(vorpa::ConnectionFailedText), 3);
        // Over the three failed fetches the boxes total three times ConnectionAttempts + 1.
        QCOMPARE(messages.requests.size(), 3 * (vorpa::ConnectionAttempts + 1));
    }

    // --- the card payment page ---------------------------------------------------------------

    void paymentPage_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<bool>("browserOnPath");
        // Three ways to show the page: an embedded engine, a browser found on PATH, or neither.
        QTest::newRow("embedded engine") << true << true;
        QTest::newRow("system browser") << false << true;
        QTest::newRow("no browser at all") << false << false;
    }
    void paymentPage()
    {
        QFETCH(bool, embedded);
        QFETCH(bool, browserOnPath);
        QTemporaryDir bin;
        // When browserOnPath is set, an executable shell script named firefox is put in a
        // temporary directory.
        const QString browser = bin.filePath(QStringLiteral("firefox"));
        if (browserOnPath) {
            QFile script(browser);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH is just that directory while the page opens and is restored right after.
        qputenv("PATH", bin.path().toUtf8());
        if (embedded)
            vorpa::setEmbeddedBrowser([](QWidget *parent) { return new FakeBrowser(parent); }, 102);

        TSonucBilgisi session;
        session.Kopyala(m_dealer);
        // A customer name with "&", blanks and non-ASCII letters, to check how the address is
        // built and encoded.
        session.setCariAdi(QStringLiteral("Kaya & Oğulları Oto"));
        HistoryHarness h(session);
        m_server->pointAt(h.bagc);
        ShellLog shell;
        MessageLog messages;
        // Making the POS page current is what fetches the balance and opens the payment page.
        h.tabs->setCurrentWidget(h.posPage);
        qputenv("PATH", path);
        vorpa::setEmbeddedBrowser({}, 0);

        const QString balance = m_server->methods().CariDurumVer(1);
        // The expected address carries the name raw, as the path and query after webRoot.
        const QString address = vorpa::ServerEndpoint::current().webRoot
                                + QStringLiteral("tesvarkart.html?carino=1&sube=MERKEZ&firmasi=Kaya & Oğulları Oto&bakiye=")
                                + balance;
        QCOMPARE(vorpa::VirtualPosTab::OdemeAdresi(vorpa::ServerEndpoint::current().webRoot, 1,
                                                   session.CariAdi(), balance), address);
        if (embedded) {
            QVERIFY(h.pos->sitem());
            // With the engine the page opens inside posPage, and nothing goes to the shell or a
            // box.
            QCOMPARE(h.pos->sitem()->address(), address);
            QCOMPARE(h.pos->sitem()->parentWidget(), h.posPage);
            QCOMPARE(shell.opened.size(), 0);
            QCOMPARE(messages.requests.size(), 0);
        } else if (browserOnPath) {
            QVERIFY(!h.pos->sitem());
            // UrlEncode leaves "&" alone but encodes blanks as %20 and non-ASCII letters as their
            // UTF-8 bytes, as the expected fragment shows.
            const QString encoded = UrlEncode(address);
            QVERIFY(encoded.contains(QStringLiteral("Kaya%20&%20O%C4%9Fullar%C4%B1%20Oto")));
            // The browser is started by its full path with the encoded address as its one
            // argument.
            QCOMPARE(shell.opened, (QList<QStringList>{{browser, encoded}}));
            QCOMPARE(messages.requests.size(), 0);
        } else {
            QCOMPARE(shell.opened.size(), 0);
            QCOMPARE(messages.texts(), QStringList{vorpa::VirtualPosTab::TarayiciYok});
            // With no browser at all only a warning with TarayiciYok is shown.
            QVERIFY(messages.requests.first().kind == vorpa::MessageKind::Warning);
        }
        // In every case the POS page stays current.
        QCOMPARE(h.tabs->currentWidget(), h.posPage);
    }

    void paymentPageWithoutBalance()
    {
        HistoryHarness h(m_dealer);
        h.bagc.setHostName(QStringLiteral("127.0.0.1"));
        h.bagc.setPort(QString::number(closedPort()));
        ShellLog shell;
        MessageLog messages;
        h.tabs->setCurrentWidget(h.posPage);
        // Without a balance the page reports BaglantiHatasi, goes back to the stock page and opens
        // nothing.
        QCOMPARE(messages.texts().last(), vorpa::VirtualPosTab::BaglantiHatasi);
        QCOMPARE(h.tabs->currentWidget(), h.stockPage);
        QCOMPARE(shell.opened.size(), 0);
    }

    void accessRequestShownInside()
    {
        vorpa::setEmbeddedBrowser([](QWidget *parent) { return new FakeBrowser(parent); }, 102);
        ShellLog shell;
        Tformistekyeni form;
        // The address is built from a web root and a workstation name, then shown in the form's
        // embedded engine rather than by the shell.
        const QString address = Tformistekyeni::AccessRequestAddress(QStringLiteral("http://s:8080/"), QStringLiteral("WS-1"));
        form.Navigate(address);
        vorpa::setEmbeddedBrowser({}, 0);
        QVERIFY(form.sitem());
        QCOMPARE(form.sitem()->address(), address);
        QCOMPARE(shell.opened.size(), 0);
    }

private:
    // Made when the test object is constructed; initTestCase checks it is valid before pointing
    // HOME at it.
    QTemporaryDir m_home;
    std::unique_ptr<ReferenceServer> m_server;
    TSonucBilgisi m_dealer;
    // Atomic, as it is set in the test and read inside the server's receipt operation.
    std::atomic<bool> m_shortReceipt{false};
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
