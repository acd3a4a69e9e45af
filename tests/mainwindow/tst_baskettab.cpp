/*
 * Drives the main window's basket tab against a single ReferenceServer shared by every test. The
 * tests check totals, which grid columns each role sees, mark toggling, Excel export, sending an
 * order, failed and dropped sends, and deleting lines. initTestCase adds handlers for the
 * selection and order operations that record into the global g_log, and that log can make order
 * storage fail on demand. Each test logs a window in through window(), shows the tab with
 * showBasket, answers message boxes through a Messages instance, and handles modal dialogs with
 * ModalWatcher timers, because the code under test blocks in their event loops. Results are
 * checked against the server's store, read directly.
 */
#include "../widgets/WeightRule.h"
#include "BasketTab.h"
#include "ConnectionRetry.h"
#include "DataGrid.h"
#include "NumberFormat.h"
#include "RadioGroup.h"
#include "ReferenceServer.h"
#include "dialogs/ONAYSIPU.h"
#include "dialogs/stokayarintiU.h"
#include "mainwindow/Unit1.h"
#include "utils.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QSemaphore>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

using vorpa::BasketTab;
using vorpa::DataSet;
using vorpa::MessageKind;
using vorpa::MessageRequest;

namespace {

// What the server heard of selections and orders, and whether it refuses to store orders.
struct ServerLog {
    // Guards selections and orders: handlers write them on server threads while the test thread
    // reads.
    QMutex mutex;
    QList<QPair<int, int>> selections; // line, mark
    // Counts every SiparisKaydet call, including those refused through failOrders.
    int orders = 0;
    // Atomic because the test thread sets it while a server thread reads it; while true, the
    // handler answers false without calling the real method, so nothing is stored.
    std::atomic<bool> failOrders{false};

    void selection(int line, int mark)
    {
        QMutexLocker lock(&mutex);
        selections << qMakePair(line, mark);
    }
    // Tests note selectionCount() first and ask for what came after, so calls made by earlier
    // tests don't count; with from equal to the size the result is empty.
    QList<QPair<int, int>> selectionsSince(qsizetype from)
    {
        QMutexLocker lock(&mutex);
        return selections.mid(from);
    }
    qsizetype selectionCount()
    {
        QMutexLocker lock(&mutex);
        return selections.size();
    }
};
// Global because the handlers are registered once in initTestCase and must reach the log from any
// test.
ServerLog g_log;

// Answers message boxes through a function of the request (OK unless told) and keeps them.
struct Messages {
    // Every request in arrival order, including those answered with the default Ok.
    QList<MessageRequest> asked;
    // Tests replace this to answer confirmations differently, for example Yes, No or Cancel.
    std::function<int(const MessageRequest &)> answer = [](const MessageRequest &) { return vorpa::ModalResult::Ok; };
    Messages()
    {
        // The handler captures this, so the object must not move while installed; the destructor
        // removes it, so no later test reaches a destroyed object.
        vorpa::setMessageHandler([this](const MessageRequest &r) {
            asked << r;
            return answer(r);
        });
    }
    ~Messages() { vorpa::setMessageHandler({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const MessageRequest &r : asked)
            t << r.text;
        return t;
    }
};

// Handles every modal dialog of type T that opens while it lives, from the event loop.
template <typename T>
class ModalWatcher {
public:
    // Polls every 10 ms for the active modal widget, because a dialog shown modally blocks the
    // test's code until it closes; only this timer, run by the dialog's own event loop, can act on
    // it.
    explicit ModalWatcher(std::function<void(T &)> handle)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, handle] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            // A dialog of another type is ignored. m_seen keeps one dialog from being handled
            // twice while it is still visible, for example after handle clicked a button but
            // before the dialog hid.
            if (!dialog || !dialog->isVisible() || m_seen.contains(dialog))
                return;
            m_seen << dialog;
            handle(*dialog);
        });
        m_timer.start();
    }
    // Counts distinct dialogs handled, not timer ticks.
    int count() const { return int(m_seen.size()); }

private:
    QTimer m_timer;
    // QPointer entries turn null when a dialog is deleted, but they stay in the list and still
    // count.
    QList<QPointer<T>> m_seen;
};

// A loopback relay in front of the reference server that loses one exchange of a named
// operation, as a connection that drops at the wrong moment: either the call never reaches the
// server, or the server stores and answers it but the client's side is closed before the answer
// is forwarded. Runs on a thread of its own, since the client waits for its answers blocking.
class LossyRelay : public QThread {
public:
    // Call drops the connection instead of forwarding the matching request; Answer forwards it,
    // then drops the connection when the server's reply comes back.
    enum class Lose { Call, Answer };

    // Blocks on the semaphore until run() is listening and has set m_port, so port() is valid once
    // the constructor returns.
    explicit LossyRelay(quint16 target) : m_target(target)
    {
        start();
        m_ready.acquire();
    }
    // quit ends run()'s event loop, and wait lets the thread and its sockets finish before the
    // members they use are destroyed.
    ~LossyRelay() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }
    // Arms the relay for one exchange: the first client read containing the operation name
    // triggers the loss and clears the name, so later calls pass through untouched.
    void lose(Lose what, const QByteArray &operation)
    {
        QMutexLocker lock(&m_mutex);
        m_lose = what;
        m_operation = operation;
    }
    int lost() const { return m_lost; }

protected:
    void run() override
    {
        // The listening server and every socket live in this thread, so their signals are handled
        // by exec() here, not by the blocked test thread.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("relay did not listen");
        m_port = server.serverPort();
        // Capturing server by reference holds because exec() does not return, and server is not
        // destroyed, until quit.
        QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
            while (QTcpSocket *client = server.nextPendingConnection())
                relay(client);
        });
        // Released only after m_port is set, which the constructor waits for.
        m_ready.release();
        exec();
    }

private:
    // Wires one accepted client socket to a new socket towards the real server. upstream is a
    // child of client, so deleting client deletes upstream as well.
    void relay(QTcpSocket *client)
    {
        auto *upstream = new QTcpSocket(client);
        // Holds client bytes that arrive before upstream has connected; the connected handler
        // writes them and empties the buffer.
        auto pending = std::make_shared<QByteArray>();
        // Set when the armed Answer operation passes through this connection; the next reply from
        // upstream is then discarded along with the connection.
        auto doomed = std::make_shared<bool>(false);
        // Aborts both sides without flushing, so the client sees a lost connection instead of any
        // partial answer.
        const auto cut = [client, upstream] {
            client->abort();
            upstream->abort();
            client->deleteLater();
        };
        QObject::connect(upstream, &QTcpSocket::connected, [upstream, pending] {
            upstream->write(*pending);
            pending->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, [this, client, upstream, pending, doomed, cut] {
            const QByteArray bytes = client->readAll();
            bool loseCall = false;
            {
                QMutexLocker lock(&m_mutex);
                // Matching looks only at the bytes of this single read, as a plain byte search for
                // the operation name.
                if (!m_operation.isEmpty() && bytes.contains(m_operation)) {
                    (m_lose == Lose::Call ? loseCall : *doomed) = true;
                    // Cleared under the lock, so exactly one exchange is lost however many
                    // connections are open.
                    m_operation.clear();
                }
            }
            // The request is never forwarded, so the server never sees the call.
            if (loseCall) {
                ++m_lost;
                return cut();
            }
            // Writes straight through once connected; before that the bytes join pending for the
            // connected handler.
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(bytes);
            else
                *pending += bytes;
        });
        // With doomed set the server has already received and handled the call, so only its answer
        // goes missing.
        QObject::connect(upstream, &QTcpSocket::readyRead, [this, client, upstream, doomed, cut] {
            const QByteArray bytes = upstream->readAll();
            if (*doomed) {
                ++m_lost;
                return cut();
            }
            client->write(bytes);
        });
        // With client as the context object, Qt removes this connection if client is deleted
        // first.
        QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
        // A close from the server side is passed on to the client.
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        // Connecting starts only after every handler is wired, so the connected signal cannot be
        // missed.
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }

    const quint16 m_target;
    // Atomic because the relay thread writes it and the test thread reads it.
    std::atomic<quint16> m_port{0};
    QSemaphore m_ready;
    QMutex m_mutex;
    Lose m_lose = Lose::Answer;
    QByteArray m_operation;
    // Incremented on the relay thread and read by the test thread.
    std::atomic<int> m_lost{0};
};

// Formats as the tab shows amounts, using the default locale that initTestCase sets to Turkish:
// 159.89 gives "159,89".
QString money(double value)
{
    return vorpa::formatFloat(value, vorpa::AmountFormat, QLocale());
}

int column(const DataSet &rows, const char *field)
{
    return rows.fieldIndexOrThrow(QString::fromLatin1(field));
}

} // namespace

// Data persists in the shared server from test to test, so every test compares against counts it
// reads first rather than fixed totals.
class TestBasketTab : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReferenceServer> m_server;

    // The main window logged in as a sample user, the basket tab not shown yet.
    std::unique_ptr<TForm1> window(const char *user)
    {
        auto form = std::make_unique<TForm1>();
        // The session is fetched for workstation "VORPA-" plus user, and the connection is pointed
        // at that same user, so the window's calls are made as them.
        form->sbilgi().Kopyala(m_server->session(QStringLiteral("VORPA-") + QString::fromLatin1(user)));
        m_server->pointAt(form->bagc(), QString::fromLatin1(user));
        form->ApplyRoleRules();
        form->resize(1300, 800);
        form->show();
        return form;
    }
    static QWidget *page(TForm1 &form) { return form.findChild<QWidget *>(QStringLiteral("ssepet")); }
    static QString caption(TForm1 &form) { return form.sPageControl1()->tabText(form.sPageControl1()->indexOf(page(form))); }
    // Shows the basket tab and waits for its reload and its warning.
    static bool showBasket(TForm1 &form)
    {
        // Both spies exist before the tab switch, so signals emitted during setCurrentWidget
        // itself are caught; the isEmpty checks cover that case before any waiting.
        QSignalSpy loaded(&form.basketTab(), &BasketTab::loadFinished);
        QSignalSpy warned(&form.basketTab(), &BasketTab::warningShown);
        form.sPageControl1()->setCurrentWidget(page(form));
        // False if either signal fails to arrive within its own 30 s.
        return (!loaded.isEmpty() || loaded.wait(30000)) && (!warned.isEmpty() || warned.wait(30000));
    }
    int scalar(const QString &sql, const QVariantList &values = {})
    {
        return m_server->store().scalar(sql, values).toInt();
    }
    // Sorted so two lists compare equal whatever order the query returned.
    QList<int> stocks(const QString &sql, int carino)
    {
        QList<int> result;
        QSqlQuery q = m_server->store().run(sql, {carino});
        while (q.next())
            result << q.value(0).toInt();
        std::sort(result.begin(), result.end());
        return result;
    }
    // The grand total of the customer's selected lines as the server holds them.
    QString serverGrandTotal(int carino)
    {
        QSqlQuery q = m_server->store().run(QStringLiteral(
            "SELECT COALESCE(SUM(TUTAR), 0) - COALESCE(SUM(INDIRIMTUTAR), 0) + COALESCE(SUM(VERGITUTARI), 0)"
            " FROM sepet WHERE CARINO = ? AND SEC = 1"), {carino});
        q.next();
        return money(std::round(q.value(0).toDouble() * 100) / 100);
    }
    // The single click focuses the cell before the double-click; scrollTo keeps the cell's
    // rectangle inside the viewport.
    static void chooseCellAndDoubleClick(BasketTab &tab, int row, const char *field)
    {
        vorpa::DataGrid *grid = tab.cxGrid2();
        grid->setFocusedRow(row);
        grid->setFocusedColumn(QString::fromLatin1(field));
        const QModelIndex cell = grid->view()->currentIndex();
        grid->view()->scrollTo(cell);
        const QPoint centre = grid->view()->visualRect(cell).center();
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, centre);
    }
    // The first row carrying the mark, or -1 if no row does.
    static int rowWithMark(const DataSet &rows, int mark)
    {
        for (int row = 0; row < rows.recordCount(); ++row)
            if (rows.intValue(row, column(rows, "SEC")) == mark)
                return row;
        return -1;
    }
    static QAction *menuEntry(BasketTab &tab, const QString &text)
    {
        for (QAction *a : tab.PopupMenu1()->actions())
            if (a->text() == text)
                return a;
        // Null when no entry has exactly this text.
        return nullptr;
    }
    // The cargo type with exactly one company.
    int singleCompanyType()
    {
        // Among the types with exactly one company the smallest TURID comes first, so the company
        // an order must carry is unambiguous.
        return scalar(QStringLiteral("SELECT TURID FROM kargo_firma GROUP BY TURID HAVING COUNT(*) = 1 ORDER BY TURID"));
    }
    static void chooseType(TONAYSIP &dialog, int type)
    {
        // Clicks each button whose item id equals the type; if none matches, nothing is clicked.
        for (int i = 0; i < dialog.boxkargo->count(); ++i)
            if (dialog.boxkargo->itemId(i) == type)
                dialog.boxkargo->button(i)->click();
    }

private slots:
    void initTestCase()
    {
        // Makes amounts appear with a decimal comma, such as "0,00", in both the tab and money().
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::InstallRetryMessages();
        // No wait between retries, so the dropped-connection test finishes quickly.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        // The hook adds handlers that record selection updates and order calls into g_log before
        // handing them to the methods object.
        m_server = std::make_unique<ReferenceServer>([](vorpa::Dispatcher &d, ServerMethods1 &m) {
            using P = const vorpa::CallParams &;
            d.registerOperation(QStringLiteral("SepetSecimGuncelle"), [&m](P p) {
                g_log.selection(p.integer(0), p.integer(1));
                m.SepetSecimGuncelle(p.integer(0), p.integer(1));
                return vorpa::CallResult::none();
            });
            d.registerOperation(QStringLiteral("SiparisKaydet"), [&m](P p) {
                {
                    // Counted before the failOrders check, so refused calls are counted too.
                    QMutexLocker lock(&g_log.mutex);
                    ++g_log.orders;
                }
                if (g_log.failOrders)
                    return vorpa::CallResult::boolean(false);
                return vorpa::CallResult::boolean(m.SiparisKaydet(p.record<TSonucBilgisi>(0).get(), p.integer(1),
                                                                  p.integer(2), p.integer(3), p.string(4),
                                                                  p.integer(5), p.integer(6)));
            });
        });
    }
    void cleanupTestCase() { m_server.reset(); }

    void totalsCountSelectedLinesRoundedAtEveryStep_data()
    {
        // Rows are listed in field order; the expected totals are the texts of the five labels.
        QTest::addColumn<QList<QList<double>>>("lines"); // SEC, TUTAR, INDIRIMTUTAR, VERGITUTARI
        QTest::addColumn<QStringList>("totals");         // gross, discount, net, tax, grand
        // Only SEC 1 lines count: gross 100 + 50.5 = 150.50, discount 15.00, net 135.50, tax 16.2
        // + 8.19 = 24.39, grand 159.89; the 900 line is left out.
        QTest::newRow("two selected, one not")
            << QList<QList<double>>{{1, 100, 10, 16.2}, {1, 50.5, 5, 8.19}, {0, 900, 90, 145.8}}
            << QStringList{"150,50", "15,00", "135,50", "24,39", "159,89"};
        // Each 0.005 is expected to become 0.01 per line before summing, so gross and tax are 0.02
        // each, not 0.01 from rounding the sum, and the grand total is 0.04.
        QTest::newRow("half cents rounded per line")
            << QList<QList<double>>{{1, 0.005, 0, 0.005}, {1, 0.005, 0, 0.005}}
            << QStringList{"0,02", "0,00", "0,02", "0,02", "0,04"};
        // With no line selected every total shows zero.
        QTest::newRow("nothing selected") << QList<QList<double>>{{0, 10, 1, 2}}
                                          << QStringList{"0,00", "0,00", "0,00", "0,00", "0,00"};
    }
    void totalsCountSelectedLinesRoundedAtEveryStep()
    {
        QFETCH(QList<QList<double>>, lines);
        QFETCH(QStringList, totals);
        // No server is involved: the totals are worked out from the rows alone.
        TForm1 form;
        DataSet rows({{QStringLiteral("SIRANO"), vorpa::FieldType::Int32}, {QStringLiteral("SEC"), vorpa::FieldType::Int32},
                      {QStringLiteral("TUTAR"), vorpa::FieldType::Double},
                      {QStringLiteral("INDIRIMTUTAR"), vorpa::FieldType::Double},
                      {QStringLiteral("VERGITUTARI"), vorpa::FieldType::Double}});
        for (const QList<double> &l : lines)
            rows.appendRow({rows.recordCount() + 1, int(l[0]), l[1], l[2], l[3]});
        // Assigning the window's data set is enough; SepetToplamHesapla reads it directly.
        form.sepet = rows;
        BasketTab &tab = form.basketTab();
        tab.SepetToplamHesapla();
        QCOMPARE((QStringList{tab.aratoplaml->text(), tab.indiriml->text(), tab.nettutarl->text(), tab.vergil->text(),
                              tab.geneltoplaml->text()}),
                 totals);
        // Computing totals alone never shows the message group.
        QVERIFY(tab.mesajGrup->isHidden());
    }

    void roleRulesReachTheBasketGrid_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("kalan");
        QTest::addColumn<bool>("durum");
        // DEMO sees DURUM but not KALAN, MARMARA sees neither, SATIS sees both; SEC is never
        // offered for any role.
        QTest::newRow("dealer") << QStringLiteral("DEMO") << false << true;
        QTest::newRow("dealer without status") << QStringLiteral("MARMARA") << false << false;
        QTest::newRow("sales staff") << QStringLiteral("SATIS") << true << true;
    }
    void roleRulesReachTheBasketGrid()
    {
        QFETCH(QString, user);
        QFETCH(bool, kalan);
        QFETCH(bool, durum);
        // Only the window is built; the tab is never shown here.
        const auto form = window(user.toLatin1().constData());
        vorpa::DataGrid *grid = form->basketTab().cxGrid2();
        QCOMPARE(grid->isColumnVisible(QStringLiteral("KALAN")), kalan);
        QCOMPARE(grid->isColumnOffered(QStringLiteral("KALAN")), kalan);
        QCOMPARE(grid->isColumnVisible(QStringLiteral("DURUM")), durum);
        QCOMPARE(grid->isColumnOffered(QStringLiteral("DURUM")), durum);
        QVERIFY(!grid->isColumnOffered(QStringLiteral("SEC")));
    }

    // Showing the tab: line count in the caption, totals of the server's selected lines, the
    // overdue warning in red under the grid, the grid usable again.
    void showingTheTabLoadsBasketTotalsAndWarning()
    {
        Messages messages;
        const auto form = window("DEMO");
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int carino = form->sbilgi().CARINO();
        const int lines = scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino});
        QVERIFY(lines >= 2);
        // The caption is the line count followed by "=Sepet", for example "5=Sepet".
        QCOMPARE(caption(*form), QString::number(lines) + QStringLiteral("=Sepet"));
        QCOMPARE(form->sepet.recordCount(), lines);
        // Compared with the total worked out from the server's own rows, not with a fixed value.
        QCOMPARE(tab.geneltoplaml->text(), serverGrandTotal(carino));
        QVERIFY(tab.cxGrid2()->isEnabled());
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("gifsepet"))->isHidden());
        // The first summary cell shows the same line count.
        QCOMPARE(tab.cxGrid2()->summaryText(0), QString::number(lines));

        const QString warning = m_server->methods().CariVadeGunGecmismiBul(carino);
        QVERIFY(!warning.isEmpty());
        QCOMPARE(tab.lbluyarbakiye->text(), warning);
        tab.lbluyarbakiye->ensurePolished();
        // ensurePolished makes the style apply before the label's palette is read.
        QCOMPARE(tab.lbluyarbakiye->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(messages.asked.isEmpty());

        // Excel export of the basket through the grid's save dialog.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sepet.xlsx"));
        // The hook returns a fixed path so no file dialog opens; it is reset afterwards so later
        // tests get the normal dialog.
        vorpa::DataGrid::setSaveDialogHook([file](QWidget *, const QString &, const QString &) { return file; });
        tab.excelKaydet->click();
        vorpa::DataGrid::setSaveDialogHook({});
        QVERIFY(QFileInfo(file).size() > 0);
    }

    void layoutFollowsTheScreenWidth_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("byWeight");
        // 1152 is the widest screen that still fits columns to their contents; from 1153 on,
        // widths are shared by weight, which weightRuleFault reports with no fault.
        QTest::newRow("1152: fitted to contents") << 1152 << false;
        QTest::newRow("1153: shared by weight") << 1153 << true;
    }
    void layoutFollowsTheScreenWidth()
    {
        QFETCH(int, screen);
        QFETCH(bool, byWeight);
        const auto form = window("DEMO");
        BasketTab &tab = form->basketTab();
        // Must be set before showing the tab, when the layout is chosen.
        tab.setScreenWidth(screen);
        QVERIFY(showBasket(*form));
        vorpa::DataGrid *grid = tab.cxGrid2();
        QCOMPARE(weightRuleFault(*grid).isEmpty(), byWeight);
        // A disabled grid (while the basket loads) keeps its widths on a resize.
        const int before = grid->columnWidth(QStringLiteral("STOKADI"));
        const int gridWidth = grid->width();
        // Disabled as while loading; the column must keep its width through the resize.
        grid->setEnabled(false);
        form->resize(1100, 700);
        // QTRY waits until the layout has actually applied the new size.
        QTRY_VERIFY(grid->width() != gridWidth);
        QCOMPARE(grid->columnWidth(QStringLiteral("STOKADI")), before);
        grid->setEnabled(true);
        form->resize(1300, 800);
        // Once enabled again, restoring the size must bring the layout rule back.
        QTRY_COMPARE(grid->width(), gridWidth);
        QTRY_COMPARE(weightRuleFault(*grid).isEmpty(), byWeight);
    }

    // A double-click on the "Seç" cell flips the mark here and on the server and recomputes the
    // totals; on "Miktar" it opens the line instead.
    void doubleClickTogglesMarkOrOpensLine()
    {
        Messages messages;
        const auto form = window("EGE");
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int carino = form->sbilgi().CARINO();
        // The first row marked 1, whose mark the double-click turns to 0.
        const int row = rowWithMark(form->sepet, 1);
        QVERIFY(row >= 0);
        const int line = int(form->sepet.intValue(row, column(form->sepet, "SIRANO")));
        const QString before = tab.geneltoplaml->text();
        // The count before the click, so only selection calls made by this test are checked.
        const qsizetype sent = g_log.selectionCount();

        chooseCellAndDoubleClick(tab, row, "SEC");
        // Exactly one call, for this line, with mark 0.
        QCOMPARE(g_log.selectionsSince(sent), (QList<QPair<int, int>>{{line, 0}}));
        QCOMPARE(form->sepet.intValue(row, column(form->sepet, "SEC")), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT SEC FROM sepet WHERE SIRANO = ?"), {line}), 0);
        QCOMPARE(tab.geneltoplaml->text(), serverGrandTotal(carino));
        QVERIFY(tab.geneltoplaml->text() != before);

        int opened = 0;
        QString shown;
        // Records the line dialog's barcode and rejects it, so nothing is changed.
        ModalWatcher<Tstokayarinti> lineDialog([&](Tstokayarinti &d) {
            ++opened;
            shown = d.barkod->text();
            d.reject();
        });
        chooseCellAndDoubleClick(tab, row, "MIKTAR");
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 10000);
        QCOMPARE(shown, form->sepet.stringValue(row, column(form->sepet, "BARKOD")));
        // Opening the line sends no further selection call and no basket add or update.
        QCOMPARE(g_log.selectionsSince(sent).size(), 1);
        QVERIFY(m_server->basketCalls().isEmpty());

        // "Hepsini Seç" marks every line with one call each and gives the search field the focus.
        const qsizetype beforeAll = g_log.selectionCount();
        auto *araedit = form->findChild<QLineEdit *>(QStringLiteral("araedit"));
        araedit->setText(QStringLiteral("FREN"));
        // The grid has the focus first, so the check below shows that hepsiniSec moves it to the
        // search field.
        tab.cxGrid2()->view()->setFocus();
        tab.hepsiniSec->click();
        const auto calls = g_log.selectionsSince(beforeAll);
        // One selection call per line in the basket.
        QCOMPARE(calls.size(), form->sepet.recordCount());
        QVERIFY(std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c.second == 1; }));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ? AND SEC = 0"), {carino}), 0);
        QCOMPARE(tab.geneltoplaml->text(), serverGrandTotal(carino));
        QCOMPARE(form->focusWidget(), araedit);
        // The search text is left selected as well as focused.
        QCOMPARE(araedit->selectedText(), QStringLiteral("FREN"));
        tab.secimleriKaldir->click();
        // After removing every selection, the grand total drops to zero.
        QCOMPARE(tab.geneltoplaml->text(), QStringLiteral("0,00"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ? AND SEC = 1"), {carino}), 0);
        QVERIFY(messages.asked.isEmpty());
    }

    void nothingToSend_data()
    {
        QTest::addColumn<QString>("user");
        // KARADENIZ has an empty basket; AKDENIZ has lines but none selected.
        QTest::newRow("empty basket") << QStringLiteral("KARADENIZ");
        QTest::newRow("no line selected") << QStringLiteral("AKDENIZ");
    }
    void nothingToSend()
    {
        QFETCH(QString, user);
        Messages messages;
        const auto form = window(user.toLatin1().constData());
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        // Catches any confirmation dialog; none may open when there is nothing to send.
        ModalWatcher<TONAYSIP> confirmation([](TONAYSIP &d) { d.reject(); });
        tab.gonder->click();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Gönderilecek Parça Yok ")});
        QCOMPARE(messages.asked.first().kind, MessageKind::Warning);
        // Gives the watcher's 10 ms timer a chance to run before checking its count.
        QTest::qWait(50);
        QCOMPARE(confirmation.count(), 0);

        // Only for the empty basket: deleting all and selecting all must then ask nothing and send
        // nothing.
        if (form->sepet.isEmpty()) {
            const qsizetype sent = g_log.selectionCount();
            menuEntry(tab, QStringLiteral("Hepsini Sil"))->trigger();
            tab.hepsiniSec->click();
            QCOMPARE(messages.asked.size(), 1);
            QCOMPARE(g_log.selectionCount(), sent);
        }
    }

    // The whole path: one line unselected, the order confirmed with a delivery kind, cargo type,
    // company and message; the stored order holds exactly the selected lines.
    void orderThroughTheServerHoldsTheSelectedLines()
    {
        Messages messages;
        const auto form = window("DEMO");
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int carino = form->sbilgi().CARINO();
        const QString shownCaption = caption(*form);
        const int row = rowWithMark(form->sepet, 1);
        tab.cxGrid2()->setFocusedRow(row);
        tab.cxGrid2()->setFocusedColumn(QStringLiteral("SEC"));
        // Flips the focused selected line to unselected through the context menu, leaving both
        // selected and unselected lines.
        menuEntry(tab, QStringLiteral("Satır Değiştir"))->trigger();
        const QList<int> selected =
            stocks(QStringLiteral("SELECT STOKNO FROM sepet WHERE CARINO = ? AND SEC = 1"), carino);
        const QList<int> kept = stocks(QStringLiteral("SELECT STOKNO FROM sepet WHERE CARINO = ? AND SEC = 0"), carino);
        QVERIFY(!selected.isEmpty() && !kept.isEmpty());
        const int ordersBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino});
        const int calls = g_log.orders;
        // A single-company type makes the expected KARGOFIRMANO known in advance.
        const int type = singleCompanyType();
        const QString message = QStringLiteral("Öğleden önce teslim lütfen");

        QString warningInDialog, totalInDialog;
        int delivery = 0, company = 0;
        ModalWatcher<TONAYSIP> confirmation([&](TONAYSIP &d) {
            warningInDialog = d.Label3->text();
            totalInDialog = d.Label2->text();
            // A second "Gönder" while this one waits for its confirmation does nothing.
            tab.Gonder();
            chooseType(d, type);
            d.aciklamagir->setPlainText(message);
            // The delivery kind left as the dialog's default, read back to compare with the stored
            // order.
            delivery = d.teslimbox->itemId(d.teslimbox->itemIndex());
            company = scalar(QStringLiteral("SELECT SIRANO FROM kargo_firma WHERE TURID = ?"), {type});
            // Confirms the order; the send continues once the dialog has closed.
            d.Button1->click();
        });
        tab.gonder->click();
        // Exactly one confirmation: the nested Gönder opened no second dialog.
        QCOMPARE(confirmation.count(), 1);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Siparişiniz Gönderildi !")});
        QCOMPARE(messages.asked.first().kind, MessageKind::Information);
        QCOMPARE(g_log.orders, calls + 1);
        QCOMPARE(warningInDialog, tab.lbluyarbakiye->text());
        QVERIFY(!warningInDialog.isEmpty());
        // The dialog's text ends with the same grand total the tab shows.
        QVERIFY(totalInDialog.endsWith(QStringLiteral("Tutar    : ") + tab.geneltoplaml->text()));

        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}), ordersBefore + 1);
        const int order = scalar(QStringLiteral("SELECT MAX(IDNO) FROM siparis WHERE CARINO = ?"), {carino});
        // The stored order lines are exactly the stock numbers that were selected.
        QCOMPARE(stocks(QStringLiteral("SELECT STOKNO FROM siparis_satir WHERE SIPARISNO = ?"), order), selected);
        QSqlQuery header = m_server->store().run(
            QStringLiteral("SELECT TESLIMID, KARGOID, KARGOFIRMANO, ACIKLAMA FROM siparis WHERE IDNO = ?"), {order});
        QVERIFY(header.next());
        QCOMPARE(header.value(0).toInt(), delivery);
        QCOMPARE(header.value(1).toInt(), type);
        QCOMPARE(header.value(2).toInt(), company);
        QCOMPARE(header.value(3).toString(), message);

        // The basket copy was reloaded; the caption keeps its count until the tab is shown again.
        QList<int> left;
        for (int r = 0; r < form->sepet.recordCount(); ++r)
            left << int(form->sepet.intValue(r, column(form->sepet, "STOKNO")));
        std::sort(left.begin(), left.end());
        // After the reload only the unselected lines remain in the window's copy.
        QCOMPARE(left, kept);
        QCOMPARE(caption(*form), shownCaption);
    }

    void failedOrderLeavesTheBasket()
    {
        Messages messages;
        const auto form = window("CUKUROVA");
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int carino = form->sbilgi().CARINO();
        const int lines = form->sepet.recordCount();
        const int orders = scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino});
        const int loads = m_server->basketLoads();
        const int type = singleCompanyType();
        // Set only around the click: the click returns after the whole send, including the dialog
        // and the server call, has finished.
        g_log.failOrders = true;
        ModalWatcher<TONAYSIP> confirmation([&](TONAYSIP &d) {
            chooseType(d, type);
            d.Button1->click();
        });
        tab.gonder->click();
        g_log.failOrders = false;
        QCOMPARE(confirmation.count(), 1);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Sipariş Göndermede Hata")});
        QCOMPARE(messages.asked.first().kind, MessageKind::Error);
        // Reloaded once to see whether the order arrived after all: its lines are all still there.
        QCOMPARE(m_server->basketLoads(), loads + 1);
        QCOMPARE(form->sepet.recordCount(), lines);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino}), lines);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}), orders);
        // The send button is usable again after the failure.
        QVERIFY(tab.gonder->isEnabled());
    }

    // A send whose connection drops. When the server stored the order and only its answer was
    // lost, the reloaded basket lacks the sent line: the user is told the order most likely
    // arrived and to look at "Önceki Siparişler"; a second "Gönder" finds nothing to send, and the
    // server itself never stores the order twice. When the call itself was lost, the line stays
    // and the transport failure is what the user sees.
    void droppedConnectionWhileSending_data()
    {
        QTest::addColumn<int>("lose");
        QTest::addColumn<bool>("stored");
        QTest::newRow("answer lost") << int(LossyRelay::Lose::Answer) << true;
        QTest::newRow("call lost") << int(LossyRelay::Lose::Call) << false;
    }
    void droppedConnectionWhileSending()
    {
        QFETCH(int, lose);
        QFETCH(bool, stored);
        Messages messages;
        // The relay sits between the window and the real server; only the window's connection goes
        // through it.
        LossyRelay relay(m_server->port());
        const auto form = window("AKDENIZ");
        // The session was fetched directly; only the later calls use the relay's port.
        form->bagc().setPort(relay.port());
        const int carino = form->sbilgi().CARINO();
        // A selected line joins this dealer's unselected basket: the order takes it alone.
        const int line = m_server->store().run(QStringLiteral(
            "INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, INDIRIMORANI1, INDIRIMORANI2,"
            " INDIRIMORANI3, INDIRIMORANI4, INDIRIMYAZI, KDV, TUTAR, INDIRIMTUTAR, VERGITUTARI, NETBIRIMFIYAT, NETTUTAR,"
            " SEC, K, VERENIDNO, TARIH) SELECT ?, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, INDIRIMORANI1,"
            " INDIRIMORANI2, INDIRIMORANI3, INDIRIMORANI4, INDIRIMYAZI, KDV, TUTAR, INDIRIMTUTAR, VERGITUTARI,"
            " NETBIRIMFIYAT, NETTUTAR, 1, K, ?, TARIH FROM sepet WHERE SIRANO = (SELECT MIN(SIRANO) FROM sepet)"),
            {carino, form->sbilgi().Sirano()}).lastInsertId().toInt();
        QVERIFY(line > 0);
        // The inserted line is the only selected one, so the order must contain it alone.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ? AND SEC = 1"), {carino}), 1);
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int lines = form->sepet.recordCount();
        const int orders = scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino});
        const int type = singleCompanyType();

        // Armed after the tab has loaded, so only the order call's exchange is affected.
        relay.lose(LossyRelay::Lose(lose), "SiparisKaydet");
        ModalWatcher<TONAYSIP> confirmation([&](TONAYSIP &d) {
            chooseType(d, type);
            d.Button1->click();
        });
        tab.gonder->click();
        QCOMPARE(confirmation.count(), 1);
        // Exactly one exchange was dropped, so retries got through the relay.
        QCOMPARE(relay.lost(), 1);
        // The user sees exactly one message in both cases.
        QCOMPARE(messages.asked.size(), 1);
        const auto linePresent = [&] {
            for (int r = 0; r < form->sepet.recordCount(); ++r)
                if (form->sepet.intValue(r, column(form->sepet, "SIRANO")) == line)
                    return true;
            return false;
        };
        if (stored) {
            QCOMPARE(messages.asked.first().text, BasketTab::LostAnswerText);
            QVERIFY(messages.asked.first().text.contains(QStringLiteral("\"Önceki Siparişler\"")));
            QCOMPARE(messages.asked.first().kind, MessageKind::Warning);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}), orders + 1);
            // The reload no longer shows the ordered line.
            QCOMPARE(form->sepet.recordCount(), lines - 1);
        } else {
            QVERIFY(messages.asked.first().text != BasketTab::LostAnswerText);
            QVERIFY(!messages.asked.first().text.isEmpty());
            QCOMPARE(messages.asked.first().kind, MessageKind::Error);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}), orders);
            // The call never arrived, so the basket is unchanged.
            QCOMPARE(form->sepet.recordCount(), lines);
        }
        QCOMPARE(linePresent(), !stored);
        QVERIFY(tab.gonder->isEnabled());

        // "Gönder" again: with the order stored there is nothing left to send.
        messages.asked.clear();
        ModalWatcher<TONAYSIP> again([&](TONAYSIP &d) {
            chooseType(d, type);
            d.Button1->click();
        });
        tab.gonder->click();
        // With the order stored nothing is selected any more, so no confirmation opens.
        if (stored) {
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Gönderilecek Parça Yok ")});
            QCOMPARE(again.count(), 0);
        } else {
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Siparişiniz Gönderildi !")});
        }
        // In both cases exactly one order exists after the second Gönder.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}), orders + 1);

        // A client whose screen was never reloaded may call again: the server stores nothing.
        vorpa::DSConnection direct;
        // Bypasses the relay and acts as a client that never reloaded its basket.
        m_server->pointAt(direct, form->sbilgi().ADI());
        direct.Open();
        TServerMethods1Client proxy(direct);
        TSonucBilgisi copy;
        copy.Kopyala(form->sbilgi());
        const int delivery = scalar(QStringLiteral("SELECT MIN(ID) FROM teslim"));
        const int company = scalar(QStringLiteral("SELECT SIRANO FROM kargo_firma WHERE TURID = ?"), {type});
        // Asking again for this customer's order must be refused, since the selected line has
        // already been ordered.
        QVERIFY(!proxy.SiparisKaydet(&copy, carino, delivery, type, QString(), copy.Sirano(), company));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}), orders + 1);
        // The latest order holds the single line that was selected.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM siparis_satir WHERE CARINO = ? AND SIPARISNO = "
                                       "(SELECT MAX(IDNO) FROM siparis WHERE CARINO = ?)"), {carino, carino}), 1);
    }

    void deletingALine_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(vorpa::ModalResult::No);
        // Closing the box counts as not deleting.
        QTest::newRow("box closed") << int(vorpa::ModalResult::Cancel);
        QTest::newRow("yes") << int(vorpa::ModalResult::Yes);
    }
    void deletingALine()
    {
        QFETCH(int, answer);
        Messages messages;
        // Only confirmations get the tested answer; every other box gets Ok.
        messages.answer = [answer](const MessageRequest &r) {
            return r.kind == MessageKind::Confirmation ? answer : int(vorpa::ModalResult::Ok);
        };
        const auto form = window("MARMARA");
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int carino = form->sbilgi().CARINO();
        const int lines = form->sepet.recordCount();
        const QString shownCaption = caption(*form);
        const QString total = tab.geneltoplaml->text();
        // The last row, whose barcode and name identify it in the deletion record.
        const int row = lines - 1;
        const int line = int(form->sepet.intValue(row, column(form->sepet, "SIRANO")));
        // The deletion record is expected to hold BARKOD, a dash, then STOKADI.
        const QString text = form->sepet.stringValue(row, column(form->sepet, "BARKOD")) + QLatin1Char('-')
            + form->sepet.stringValue(row, column(form->sepet, "STOKADI"));
        tab.cxGrid2()->setFocusedRow(row);
        menuEntry(tab, QStringLiteral("Satır Sil"))->trigger();

        QCOMPARE(messages.asked.first().text, QStringLiteral("Satırı silmek istiyor musunuz "));
        // The confirmation defaults to No, so pressing Enter does not delete.
        QCOMPARE(messages.asked.first().defaultButton, vorpa::MessageButton::No);
        const bool deleted = answer == vorpa::ModalResult::Yes;
        QCOMPARE(messages.texts().mid(1),
                 deleted ? QStringList{QStringLiteral("Satır silindi !")} : QStringList{});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino}), lines - int(deleted));
        QCOMPARE(form->sepet.recordCount(), lines - int(deleted));
        if (deleted)
            QCOMPARE(m_server->store().scalar(QStringLiteral("SELECT ACIKLAMA FROM sepet_silinen WHERE SATIRNO = ?"), {line})
                         .toString(),
                     text);
        // Caption and totals wait for the next showing or selection change.
        QCOMPARE(caption(*form), shownCaption);
        QCOMPARE(tab.geneltoplaml->text(), total);
    }

    void deletingTheWholeBasket()
    {
        Messages messages;
        // Cancel first, to check that nothing is deleted; the same handler then answers Yes.
        int answer = vorpa::ModalResult::Cancel;
        messages.answer = [&answer](const MessageRequest &r) {
            return r.kind == MessageKind::Confirmation ? answer : int(vorpa::ModalResult::Ok);
        };
        const auto form = window("MARMARA");
        BasketTab &tab = form->basketTab();
        QVERIFY(showBasket(*form));
        const int carino = form->sbilgi().CARINO();
        const int lines = form->sepet.recordCount();
        QVERIFY(lines > 0);
        QAction *all = menuEntry(tab, QStringLiteral("Hepsini Sil"));
        all->trigger();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz ")});
        QCOMPARE(messages.asked.first().defaultButton, vorpa::MessageButton::No);
        // After Cancel every line is still on the server.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino}), lines);

        answer = vorpa::ModalResult::Yes;
        all->trigger();
        QCOMPARE(messages.texts().last(), QStringLiteral("Sepet Silindi !"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino}), 0);
        QCOMPARE(form->sepet.recordCount(), 0);
        // The emptied data set stays active with no rows.
        QVERIFY(form->sepet.isActive());
    }
};

// Creates the QApplication the window needs and runs every private slot in declaration order.
QTEST_MAIN(TestBasketTab)
#include "tst_baskettab.moc"
