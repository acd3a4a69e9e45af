/*
 * Tests the main window's new-item, campaign and announcement tabs end to end against one
 * ReferenceServer that initTestCase starts for the whole run. The server's handlers for three list
 * operations read atomic switches, and init resets those switches before each test, so a test can
 * make the answers sample, empty, malformed or refused. Helpers in the anonymous namespace record
 * message boxes, answer modal dialogs from a polling timer, switch tabs and wait for the load
 * signal, and look up rows in data sets. Each test builds its own TForm1, points its connection at
 * the server and gives it a session. It then checks captions, grids, dialogs, the sepet calls sent
 * and the logged messages, and it undoes any store rows it changed before it returns.
 */
#include "AnnouncementsTab.h"
#include "ConnectionRetry.h"
#include "DataGrid.h"
#include "Dispatcher.h"
#include "ItemListTab.h"
#include "PictureText.h"
#include "ReferenceServer.h"
#include "../widgets/WeightRule.h"
#include "StartupFeeds.h"
#include "StockListTab.h"
#include "StoreError.h"
#include "dialogs/AmountEdit.h"
#include "dialogs/stokayarintiU.h"
#include "mainwindow/Unit1.h"
#include "mobilstokunit.h"
#include "utils.h"

#include "../RefusedPort.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>

using vorpa::MessageRequest;

namespace {

// Answers every message box with OK and keeps what it was asked.
struct MessageLog {
    // Every request, in the order received. Tests read last() for the newest text and kind.
    QList<MessageRequest> requests;
    MessageLog()
    {
        // The handler is global and captures this, so only one log should be alive at a time. In
        // failedLoads the inner log is destroyed before the outer one installs its handler again.
        vorpa::setMessageHandler([this](const MessageRequest &r) {
            requests << r;
            // Returning Ok lets any code that waits on a message box carry on as if the user
            // confirmed it.
            return vorpa::ModalResult::Ok;
        });
    }
    // Sets an empty handler rather than restoring an earlier one, so overlapping logs would leave
    // no handler once the inner log goes away.
    ~MessageLog() { vorpa::setMessageHandler({}); }
    // Just the texts, so tests can count exact matches, for example how many times
    // ConnectionFailedText appeared.
    QStringList texts() const
    {
        QStringList t;
        for (const MessageRequest &r : requests)
            t << r.text;
        return t;
    }
};

// Runs handle on the first modal dialog of type T that opens, from the event loop.
template <typename T>
void whenModal(std::function<void(T &)> handle)
{
    // The timer is parented to qApp, so it outlives this call. It polls every 10 ms because the
    // dialog opens only after the caller has triggered the code under test and that code has
    // entered its modal loop.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // Ticks with no modal widget, with a modal widget of another type, or with a dialog not
        // yet visible are ignored, and polling goes on.
        if (!dialog || !dialog->isVisible())
            return;
        // Stops the timer and schedules its deletion before running the handler, so a handler that
        // clicks a button and closes the dialog cannot be run a second time from a later tick.
        timer->stop();
        timer->deleteLater();
        // answerDialog captures its DialogSeen by reference, so the caller's struct must stay
        // alive until the dialog has been handled.
        handle(*dialog);
    });
    timer->start();
}

// Looks the page up by object name among all descendants of the form. Returns null when there is
// no such child.
QWidget *page(TForm1 &form, const char *name)
{
    return form.findChild<QWidget *>(QString::fromLatin1(name));
}

QString caption(TForm1 &form, const char *name)
{
    // Tab text of the named page. For the list tabs it carries the row count before '=', as in
    // "7=Yeni Stoklar".
    return form.sPageControl1()->tabText(form.sPageControl1()->indexOf(page(form, name)));
}

// Shows a tab and waits until the load its showing started has finished.
template <typename Tab>
bool showAndWait(TForm1 &form, const char *name, Tab &tab)
{
    // The spy is created before the tab is switched, so a load that finishes inside
    // setCurrentWidget is still caught. The isEmpty check then avoids waiting for a second
    // emission.
    QSignalSpy finished(&tab, &Tab::loadFinished);
    form.sPageControl1()->setCurrentWidget(page(form, name));
    // Gives up after 60 s and reports false, the same as a failed load.
    if (finished.isEmpty() && !finished.wait(60000))
        return false;
    // The first argument of the first emission is the tab's success flag.
    return finished.first().first().toBool();
}

// Linear scan comparing QVariants in one column. Returns -1 when no row matches.
int rowOf(const vorpa::DataSet &rows, const char *field, const QVariant &value)
{
    const int column = rows.fieldIndex(QString::fromLatin1(field));
    for (int row = 0; row < rows.recordCount(); ++row)
        if (rows.value(row, column) == value)
            return row;
    return -1;
}

// QImageReader detects the format from the bytes themselves, not from a file name, so the same
// picture data gives the same answer wherever it came from.
QByteArray formatOf(const QByteArray &picture)
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

// Reads the first column of each result row as an int. A query with no rows gives an empty list.
QList<int> numbers(vorpa::Store &store, const QString &sql)
{
    QList<int> result;
    QSqlQuery q = store.run(sql);
    while (q.next())
        result << q.value(0).toInt();
    return result;
}

// What a stock line dialog showed before the test answered it.
struct DialogSeen {
    bool shown = false;
    QString label2;
    QString indirimoran;
    // True when the dialog's birimfiyat field was not read-only.
    bool priceEditable = false;
    bool panelShown = false;
    // The adet value as the dialog opened, read before answerDialog changes it.
    int quantity = 0;
};

// Answers the next stock line dialog: records it, optionally sets quantity and price, then
// confirms or cancels.
void answerDialog(DialogSeen &seen, bool confirm, int quantity = 0, double price = -1)
{
    // The other arguments are captured by value. A quantity of 0 or less and a negative price mean
    // that field is left alone.
    whenModal<Tstokayarinti>([&seen, confirm, quantity, price](Tstokayarinti &d) {
        seen.shown = true;
        seen.label2 = d.Label2->text();
        seen.indirimoran = d.indirimoran->text();
        seen.priceEditable = !d.birimfiyat->isReadOnly();
        seen.panelShown = d.GridPanel2->isVisible();
        seen.quantity = d.adet->value();
        // For example, answerDialog(seen, true, 2) records the dialog's starting quantity of 1 and
        // then sets it to 2 before confirming.
        if (quantity > 0)
            d.adet->setValue(quantity);
        if (price >= 0)
            d.birimfiyat->setValue(price);
        (confirm ? d.ParcaliTus1 : d.ParcaliTus2)->click();
    });
}

} // namespace

// Slots run in declaration order. initTestCase sets m_server and m_dealer for every test, and init
// runs again before each data row.
class TestItemLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Default locale for every test, so locale-dependent text in the code under test follows
        // Turkish rules.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::InstallRetryMessages();
        // With no retry delay, the unreachable-port cases in failedLoads finish quickly.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        // Registers handlers for three operation names on the server's dispatcher. Each one
        // forwards to m for the normal answer unless a test switch says otherwise.
        m_server = std::make_unique<ReferenceServer>([this](vorpa::Dispatcher &d, ServerMethods1 &m) {
            d.registerOperation(QStringLiteral("AcilisEkranlarVer2"), [this, &m](const vorpa::CallParams &) {
                ++m_announcementCalls;
                TAcilisEkranlariki answer;
                // Sample forwards m's result and None answers with an empty object. BadPicture
                // answers with one entry whose picture text announcementAnswers expects to yield
                // no picture. Refused falls through to the refusal.
                switch (m_announcementMode.load()) {
                case Announcements::Sample:
                    return vorpa::CallResult::record(m.AcilisEkranlarVer2().get());
                case Announcements::None:
                    return vorpa::CallResult::record(&answer);
                case Announcements::BadPicture: {
                    TAcilisEkran entry;
                    entry.setBaslik(QStringLiteral("Bozuk"));
                    entry.setResim(QStringLiteral("G1"));
                    // The search target that announcementAnswers expects to see in araedit after a
                    // double-click on this row.
                    entry.setArama(QStringLiteral("BOSCH"));
                    answer.addEkran(entry);
                    return vorpa::CallResult::record(&answer);
                }
                case Announcements::Refused:
                    break;
                }
                // Reached only in Refused mode, since every other case returns. failedLoads
                // matches this text.
                vorpa::refuse(QStringLiteral("Duyurular okunamadı."));
            });
            d.registerOperation(QStringLiteral("YenilerVer2"), [this, &m](const vorpa::CallParams &p) {
                // One switch makes both list operations refuse, each with its own text, which
                // failedLoads compares against.
                if (m_refuseLists)
                    vorpa::refuse(QStringLiteral("Yeni stoklar okunamadı."));
                return vorpa::CallResult::packet(m.YenilerVer2(p.integer(0)));
            });
            d.registerOperation(QStringLiteral("KampanyaliVer2"), [this, &m](const vorpa::CallParams &p) {
                // Counted so that announcementTargets can require exactly one campaign fetch per
                // jump to the campaigns tab.
                ++m_campaignCalls;
                if (m_refuseLists)
                    vorpa::refuse(QStringLiteral("Kampanyalar okunamadı."));
                return vorpa::CallResult::packet(m.KampanyaliVer2(p.integer(0), p.integer(1)));
            });
        });
        // The default dealer session that most tests copy into their form. Checking its ADI makes
        // wrong sample data fail here, once, instead of in every test.
        m_dealer = m_server->session();
        QCOMPARE(m_dealer.ADI(), QStringLiteral("DEMO"));
    }
    void cleanupTestCase() { m_server.reset(); }
    void init()
    {
        // Reset for each test because failedLoads sets both switches and leaves them set.
        m_announcementMode = Announcements::Sample;
        m_refuseLists = false;
    }

    // Each showing fetches the list anew: the caption carries its count, the animation is gone
    // and the grid usable again.
    void listsLoadEachTimeShown_data()
    {
        // campaigns picks the tab, where is the SQL condition that counts its rows, and suffix is
        // the caption after the count.
        QTest::addColumn<bool>("campaigns");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("new items") << false << QStringLiteral("Y = 1") << QStringLiteral("=Yeni Stoklar");
        QTest::newRow("campaigns") << true << QStringLiteral("K > 0") << QStringLiteral("=Kampanyalı");
    }
    void listsLoadEachTimeShown()
    {
        QFETCH(bool, campaigns);
        QFETCH(QString, where);
        QFETCH(QString, suffix);
        MessageLog messages;
        TForm1 form;
        // Both calls come before show, so the first load already runs against the reference server
        // as the dealer.
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.resize(1300, 800);
        form.show();
        vorpa::ItemListTab &tab = campaigns ? form.campaigns() : form.newItems();
        const char *name = campaigns ? "skampanyali" : "syeniler";
        const char *busy = campaigns ? "gifkampanyali" : "gifyeniler";
        // The form's own data set behind the chosen tab's grid.
        vorpa::DataSet &list = campaigns ? form.kampstok : form.YENILER;
        // The expected count comes straight from the store, for example with "SELECT COUNT(*) FROM
        // stok WHERE K > 0".
        const int expected = m_server->store().scalar(QStringLiteral("SELECT COUNT(*) FROM stok WHERE ") + where).toInt();
        // At least two rows, so that after one flag is cleared the list still has rows and the
        // caption goes from N to N-1.
        QVERIFY(expected >= 2);

        // Armed before the tab is shown, because showing the tab is what starts the load.
        QSignalSpy finished(&tab, &vorpa::ItemListTab::loadFinished);
        form.sPageControl1()->setCurrentWidget(page(form, name));
        // Checked immediately after the switch, so the load must still be running: the animation
        // page visible and the grid disabled.
        QVERIFY(!page(form, busy)->isHidden());
        QVERIFY(!tab.grid()->isEnabled());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(list.recordCount(), expected);
        QCOMPARE(tab.grid()->rowCount(), expected);
        // For example, 7 rows give "7=Kampanyalı".
        QCOMPARE(caption(form, name), QString::number(expected) + suffix);
        // The summary at column 0 shows the row count.
        QCOMPARE(tab.grid()->summaryText(0), QString::number(expected));
        QVERIFY(page(form, busy)->isHidden());
        QVERIFY(tab.grid()->isEnabled());
        // Amounts carry the common display format.
        QCOMPARE(list.displayFormat(list.fieldIndex(QStringLiteral("NETFIYAT"))), QStringLiteral("#,###,##0.00"));

        // Shown again: fetched again, now with one item fewer.
        m_server->store().run(QStringLiteral("UPDATE stok SET %1 WHERE STOKNO = ?")
                                  .arg(campaigns ? QStringLiteral("K = 0") : QStringLiteral("Y = 0")),
                              {list.intValue(0, list.fieldIndex(QStringLiteral("STOK_STOKNO")))});
        // Leaving the tab first matters because QTabWidget reports no change when a page that is
        // already current is set again, so no new load would start.
        form.sPageControl1()->setCurrentIndex(0);
        QVERIFY(showAndWait(form, name, tab));
        QCOMPARE(caption(form, name), QString::number(expected - 1) + suffix);
        QVERIFY(messages.requests.isEmpty());
        m_server->store().run(QStringLiteral("UPDATE stok SET %1 WHERE STOKNO = ?")
                                  .arg(campaigns ? QStringLiteral("K = 1") : QStringLiteral("Y = 1")),
                              {list.intValue(0, list.fieldIndex(QStringLiteral("STOK_STOKNO")))});
    }

    // A connection that cannot be opened says so once and keeps the rows; an error of the call
    // itself is shown with its own text instead.
    void failedLoads_data()
    {
        // serverDown points the connection at a port that refuses it. Otherwise the server stays
        // reachable but refuses the call.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("message");
        // The connection failure gives the same text for all three tabs, and refusals give each
        // operation's own text.
        const QString failed = vorpa::ConnectionFailedText;
        QTest::newRow("new items, no connection") << "syeniler" << true << failed;
        QTest::newRow("campaigns, no connection") << "skampanyali" << true << failed;
        QTest::newRow("announcements, no connection") << "sTabSheetduyuru" << true << failed;
        QTest::newRow("new items, refused") << "syeniler" << false << "Yeni stoklar okunamadı.";
        QTest::newRow("campaigns, refused") << "skampanyali" << false << "Kampanyalar okunamadı.";
        QTest::newRow("announcements, refused") << "sTabSheetduyuru" << false << "Duyurular okunamadı.";
    }
    void failedLoads()
    {
        QFETCH(QString, tab);
        QFETCH(bool, serverDown);
        QFETCH(QString, message);
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.show();
        // Kept as a QByteArray so that constData stays valid inside the lambdas for the whole
        // test.
        const QByteArray name = tab.toLatin1();
        std::function<bool()> load;
        std::function<int()> rows;
        if (tab == QLatin1String("sTabSheetduyuru")) {
            // Captures by reference because form and name outlive both lambdas.
            load = [&] { return showAndWait(form, name.constData(), form.announcements()); };
            rows = [&] { return form.announcements().cxGridduyuru()->rowCount(); };
        } else {
            vorpa::ItemListTab &list = tab == QLatin1String("syeniler") ? form.newItems() : form.campaigns();
            load = [&form, &list, name] { return showAndWait(form, name.constData(), list); };
            rows = [&list] { return list.grid()->rowCount(); };
        }
        {
            // The first, successful load runs under its own log, and that log is destroyed before
            // messages starts counting.
            MessageLog quiet;
            QVERIFY(load());
        }
        // Must be non-empty so that "keeps the rows" is checked against real rows.
        const int before = rows();
        QVERIFY(before > 0);
        const QString captionBefore = caption(form, name.constData());
        // Leaves the tab so that load() shows it again and starts a new fetch.
        form.sPageControl1()->setCurrentIndex(0);

        // Lives to the end of the test, so its port keeps refusing while the retries run.
        RefusedPort closed;
        if (serverDown) {
            form.bagc().setPort(QString::number(closed.port()));
        } else {
            m_refuseLists = true;
            // Announcements use the mode switch; the two list operations use m_refuseLists.
            m_announcementMode = Announcements::Refused;
        }
        MessageLog messages;
        // False here means the tab reported failure, or no result came within the wait.
        QVERIFY(!load());
        // The message can arrive after the load signal, so this polls for up to 10 s. contains
        // allows extra text around the expected message.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.requests.isEmpty() && messages.requests.last().text.contains(message), 10000);
        // Across all retries the connection failure is shown exactly once, and a refusal never
        // shows it.
        QCOMPARE(messages.texts().count(vorpa::ConnectionFailedText), serverDown ? 1 : 0);
        QCOMPARE(messages.requests.last().kind, std::optional(vorpa::MessageKind::Error));
        QCOMPARE(rows(), before);
        QCOMPARE(caption(form, name.constData()), captionBefore);
        // Whichever tab failed, every grid is enabled again and all three animation pages are
        // hidden.
        for (auto *grid : form.findChildren<vorpa::DataGrid *>())
            QVERIFY(grid->isEnabled());
        for (const char *busy : {"gifyeniler", "gifkampanyali", "gifduyuru"})
            QVERIFY(page(form, busy)->isHidden());
    }

    // A new item opens a new line with captions by its campaign flag; confirming adds it with
    // the dialog's quantity and the item's price and rates.
    void newItemOpensNewLine_data()
    {
        // Each K value also takes a different trigger path below.
        QTest::addColumn<int>("k");
        QTest::newRow("K = 0") << 0;
        QTest::newRow("K = 1") << 1;
    }
    void newItemOpensNewLine()
    {
        QFETCH(int, k);
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.show();
        QVERIFY(showAndWait(form, "syeniler", form.newItems()));
        // Only new items with the given K that are not yet in the dealer's sepet, so the dialog
        // opens a new line. campaignItemInBasketOpensItsLine covers the other case.
        const QList<int> candidates = numbers(m_server->store(), QStringLiteral(
            "SELECT STOKNO FROM stok WHERE Y = 1 AND K = %1 AND STOKNO NOT IN (SELECT STOKNO FROM sepet WHERE CARINO = %2)"
            " ORDER BY STOKNO").arg(k).arg(m_dealer.CARINO()));
        QVERIFY(!candidates.isEmpty());
        const int stokno = candidates.first();
        vorpa::DataSet &list = form.YENILER;
        const int row = rowOf(list, "STOK_STOKNO", stokno);
        QVERIFY(row >= 0);
        // The cursor is moved only to read the row's fields. first() then moves it away, so the
        // add must follow the focused grid row, not the data set's cursor.
        list.setRecNo(row);
        const QString discount = list.fieldByName(QStringLiteral("INDIRIMYAZI")).toString();
        const double price = list.fieldByName(QStringLiteral("FIYAT")).toDouble();
        const double ind1 = list.fieldByName(QStringLiteral("IND1")).toDouble();
        list.first();
        form.sepet.close(); // the list loads the basket itself when it needs it
        form.newItems().grid()->setFocusedRow(row);

        DialogSeen seen;
        // Armed before the trigger, because the dialog is modal and the trigger call does not
        // return until it closes.
        answerDialog(seen, true, 2);
        const int calls = m_server->basketCalls().size();
        // K = 1 goes through the Enter key and K = 0 through the double-click signal, so both
        // paths are covered.
        if (k > 0)
            QTest::keyClick(form.newItems().grid()->view(), Qt::Key_Enter); // the keyboard's way
        else
            emit form.newItems().grid()->rowDoubleClicked(row, 0);
        // These checks are valid only because the trigger returns after the modal dialog has been
        // answered.
        QVERIFY(seen.shown);
        QCOMPARE(seen.label2, k > 0 ? QStringLiteral("Kampanyalı Fiyat:") : QStringLiteral("Fiyat:"));
        QCOMPARE(seen.indirimoran, (k > 0 ? QStringLiteral("Kampanyalı ") : QStringLiteral("İndirim:  % ")) + discount);
        QVERIFY(!seen.priceEditable);
        QVERIFY(!seen.panelShown);
        // The dialog opened at 1. The call sent below must carry the 2 set by answerDialog, with
        // the row's FIYAT and IND1 and the item's K.
        QCOMPARE(seen.quantity, 1);
        const QList<ReferenceServer::BasketCall> sent = m_server->basketCalls();
        QCOMPARE(sent.size(), calls + 1);
        QCOMPARE(sent.last().operation, QStringLiteral("SepetEkle2"));
        QCOMPARE(sent.last().stokno, stokno);
        QCOMPARE(sent.last().miktar, 2.0);
        QCOMPARE(sent.last().fiyat, price);
        QCOMPARE(sent.last().ind[0], ind1);
        QCOMPARE(sent.last().k, k);
        // sepet was closed earlier, so finding the stock number here shows it was reopened and now
        // holds the new line.
        QVERIFY(form.sepet.locate(QStringLiteral("STOKNO"), stokno));
        QVERIFY(messages.requests.isEmpty());
        // Removes the added line so later runs find the same candidate again.
        m_server->store().run(QStringLiteral("DELETE FROM sepet WHERE CARINO = ? AND STOKNO = ?"),
                              {m_dealer.CARINO(), stokno});
    }

    // A campaign item already in the basket opens its basket line, not a new one.
    void campaignItemInBasketOpensItsLine()
    {
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.show();
        QVERIFY(showAndWait(form, "skampanyali", form.campaigns()));
        // Any sepet line of the dealer whose stock has K > 0. The test fails if the sample data
        // has none.
        QSqlQuery line = m_server->store().run(QStringLiteral(
            "SELECT b.STOKNO, b.MIKTAR FROM sepet b JOIN stok s ON s.STOKNO = b.STOKNO WHERE b.CARINO = ? AND s.K > 0"),
            {m_dealer.CARINO()});
        QVERIFY(line.next());
        const int stokno = line.value(0).toInt();
        // MIKTAR is rounded so it can be compared with the dialog's integer quantity.
        const int quantity = qRound(line.value(1).toDouble());
        const int row = rowOf(form.kampstok, "STOK_STOKNO", stokno);
        QVERIFY(row >= 0);
        // The sepet is closed before the double-click and must be active after it.
        QVERIFY(!form.sepet.isActive());
        form.campaigns().grid()->setFocusedRow(row);

        DialogSeen seen;
        // Cancelled, so the number of sepet calls must stay the same.
        answerDialog(seen, false);
        const int calls = m_server->basketCalls().size();
        emit form.campaigns().grid()->rowDoubleClicked(row, 0);
        QVERIFY(seen.shown);
        QCOMPARE(seen.quantity, quantity);
        QCOMPARE(seen.label2, QStringLiteral("Fiyat:")); // the basket line's own captions
        QVERIFY(form.sepet.isActive());
        QCOMPARE(m_server->basketCalls().size(), calls);
        QVERIFY(messages.requests.isEmpty());
    }

    // Staff may change a campaign item's price; the discount rates stay out of sight.
    void staffAddsCampaignItem()
    {
        MessageLog messages;
        TForm1 form;
        // Connects as SATIS with the VORPA-SATIS session, then puts the dealer's CARINO on it so
        // the line goes to the dealer's sepet, the one the candidate query looks at.
        m_server->pointAt(form.bagc(), QStringLiteral("SATIS"));
        form.sbilgi().Kopyala(m_server->session(QStringLiteral("VORPA-SATIS")));
        form.sbilgi().setCARINO(m_dealer.CARINO());
        form.show();
        QVERIFY(showAndWait(form, "skampanyali", form.campaigns()));
        const QList<int> candidates = numbers(m_server->store(), QStringLiteral(
            "SELECT STOKNO FROM stok WHERE K > 0 AND STOKNO NOT IN (SELECT STOKNO FROM sepet WHERE CARINO = %1)"
            " ORDER BY STOKNO").arg(m_dealer.CARINO()));
        QVERIFY(!candidates.isEmpty());
        const int stokno = candidates.first();
        const int row = rowOf(form.kampstok, "STOK_STOKNO", stokno);
        QVERIFY(row >= 0);
        form.kampstok.setRecNo(row);
        const QString discount = form.kampstok.fieldByName(QStringLiteral("INDIRIMYAZI")).toString();
        form.campaigns().grid()->setFocusedRow(row);

        DialogSeen seen;
        // Confirms with quantity 1 and a typed price of 99.5.
        answerDialog(seen, true, 1, 99.5);
        emit form.campaigns().grid()->rowDoubleClicked(row, 0);
        QVERIFY(seen.shown);
        QVERIFY(seen.priceEditable);
        QVERIFY(!seen.panelShown);
        QCOMPARE(seen.label2, QStringLiteral("Kampanyalı Fiyat:"));
        QCOMPARE(seen.indirimoran, QStringLiteral("Kampanyalı ") + discount);
        const ReferenceServer::BasketCall call = m_server->basketCalls().last();
        QCOMPARE(call.operation, QStringLiteral("SepetEkle2"));
        QCOMPARE(call.stokno, stokno);
        // For staff, the typed price is sent, not the row's FIYAT as in the dealer's case.
        QCOMPARE(call.fiyat, 99.5);
        QVERIFY(messages.requests.isEmpty());
        m_server->store().run(QStringLiteral("DELETE FROM sepet WHERE CARINO = ? AND STOKNO = ?"),
                              {m_dealer.CARINO(), stokno});
    }

    // The announcements come in the server's order as pictures of any format; one without a
    // picture still gets its row.
    void announcementsShowEveryEntry()
    {
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.show();
        vorpa::AnnouncementsTab &tab = form.announcements();
        QVERIFY(showAndWait(form, "sTabSheetduyuru", tab));
        // Ordered by SIRANO, the order the tab must keep. Column 0 holds the RESIM bytes, column 1
        // BASLIK and column 2 ARAMA.
        QSqlQuery q = m_server->store().run(QStringLiteral("SELECT BASLIK, ARAMA, RESIM FROM acilis_ekran ORDER BY SIRANO"));
        int row = 0;
        QSet<QByteArray> formats;
        bool withoutPicture = false;
        while (q.next()) {
            QVERIFY(row < tab.rows().recordCount());
            QCOMPARE(tab.rows().stringValue(row, 1), q.value(0).toString());
            QCOMPARE(tab.rows().stringValue(row, 2), q.value(1).toString());
            const QByteArray picture = tab.rows().bytesValue(row, 0);
            // The tab keeps the stored bytes unchanged.
            QCOMPARE(picture, q.value(2).toByteArray());
            if (picture.isEmpty()) {
                withoutPicture = true;
            } else {
                // Every non-empty picture must decode, whatever its format.
                QVERIFY(!QImage::fromData(picture).isNull());
                formats << formatOf(picture);
            }
            ++row;
        }
        // After the loop, an exact count also rules out extra rows.
        QCOMPARE(tab.rows().recordCount(), row);
        QVERIFY(withoutPicture);
        // At least three distinct formats, as detected by formatOf.
        QVERIFY(formats.size() >= 3);
        QCOMPARE(tab.cxGridduyuru()->rowCount(), row);
        // Fixed sizes that the tab sets for the picture row and column.
        QCOMPARE(tab.cxGridduyuru()->view()->rowHeight(0), 405);
        QCOMPARE(tab.cxGridduyuru()->columnWidth(vorpa::AnnouncementsTab::PictureColumn), 605);
        QVERIFY(!tab.cxGridduyuru()->isColumnVisible(vorpa::AnnouncementsTab::TargetColumn));
        QVERIFY(messages.requests.isEmpty());
    }

    // An empty answer empties the grid; a picture text that is not hexadecimal gives a row
    // without a picture whose target still works.
    void announcementAnswers()
    {
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.show();
        vorpa::AnnouncementsTab &tab = form.announcements();
        QVERIFY(showAndWait(form, "sTabSheetduyuru", tab));
        QVERIFY(tab.rows().recordCount() > 0);

        // Empty answer next. Leaving the tab makes the following show fetch again.
        m_announcementMode = Announcements::None;
        form.sPageControl1()->setCurrentIndex(0);
        QVERIFY(showAndWait(form, "sTabSheetduyuru", tab));
        QCOMPARE(tab.rows().recordCount(), 0);
        QCOMPARE(tab.cxGridduyuru()->rowCount(), 0);

        // One entry whose picture text gives no bytes, and it must raise no message.
        m_announcementMode = Announcements::BadPicture;
        form.sPageControl1()->setCurrentIndex(0);
        QVERIFY(showAndWait(form, "sTabSheetduyuru", tab));
        QCOMPARE(tab.rows().recordCount(), 1);
        QVERIFY(tab.rows().bytesValue(0, 0).isEmpty());
        QVERIFY(messages.requests.isEmpty());
        tab.cxGridduyuru()->setFocusedRow(0);
        // The row's target still works: its text goes to araedit and a stock search starts.
        emit tab.cxGridduyuru()->rowDoubleClicked(0, 0);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("araedit"))->text(), QStringLiteral("BOSCH"));
        // Waits for that search to end before the test returns.
        QTRY_VERIFY_WITH_TIMEOUT(!form.stockList().isSearching(), 60000);
    }

    // A double-click leads where the announcement points; only the exact marks lead to tabs.
    void announcementTargets_data()
    {
        // target is the row's ARAMA text and page is the tab expected afterwards. searches says
        // whether a stock search must run, and byEnter uses Return instead of a double-click.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("searches");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("campaigns") << QStringLiteral("#KAMPANYA#") << QStringLiteral("skampanyali") << false << false;
        QTest::newRow("new items") << QStringLiteral("#YENİ#") << QStringLiteral("syeniler") << false << true;
        // A leading blank makes the mark an ordinary search text.
        QTest::newRow("mark after a blank") << QStringLiteral(" #YENİ#") << QStringLiteral("sstoklistesi") << true << false;
        QTest::newRow("search text") << QStringLiteral("MANN") << QStringLiteral("sstoklistesi") << true << true;
        // Blanks only: no jump, no search, and the announcements tab stays current.
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("sTabSheetduyuru") << false << false;
    }
    void announcementTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, page);
        QFETCH(bool, searches);
        QFETCH(bool, byEnter);
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.show();
        vorpa::AnnouncementsTab &tab = form.announcements();
        QVERIFY(showAndWait(form, "sTabSheetduyuru", tab));
        // The sample data must hold an announcement with exactly this target.
        const int row = rowOf(tab.rows(), "arama", target);
        QVERIFY(row >= 0);
        tab.cxGridduyuru()->setFocusedRow(row);
        auto *araedit = form.findChild<QLineEdit *>(QStringLiteral("araedit"));
        // Preset so that targets which do not search can be shown to leave araedit alone.
        araedit->setText(QStringLiteral("ÖNCEKİ"));
        const int searchCount = m_server->searches().size();
        const int campaignCalls = m_campaignCalls;
        QSignalSpy newItemsLoaded(&form.newItems(), &vorpa::ItemListTab::loadFinished);
        QSignalSpy campaignsLoaded(&form.campaigns(), &vorpa::ItemListTab::loadFinished);

        if (byEnter)
            QTest::keyClick(tab.cxGridduyuru()->view(), Qt::Key_Return);
        else
            emit tab.cxGridduyuru()->rowDoubleClicked(row, 0);
        // The tab switch happens during the trigger, before any wait.
        QCOMPARE(form.sPageControl1()->currentWidget()->objectName(), page);
        if (searches) {
            QCOMPARE(araedit->text(), target);
            // The search is asynchronous. Once it ends, the server must have seen exactly one more
            // search, with the target unchanged, for example " #YENİ#" keeping its blank.
            QTRY_VERIFY_WITH_TIMEOUT(!form.stockList().isSearching(), 60000);
            QCOMPARE(m_server->searches().size(), searchCount + 1);
            QCOMPARE(m_server->searches().last(), target);
        } else {
            QCOMPARE(araedit->text(), QStringLiteral("ÖNCEKİ"));
            QCOMPARE(m_server->searches().size(), searchCount);
        }
        if (page == QLatin1String("syeniler"))
            QVERIFY(newItemsLoaded.wait(60000));
        if (page == QLatin1String("skampanyali")) {
            QVERIFY(campaignsLoaded.wait(60000));
            // Exactly one campaign fetch for the jump.
            QCOMPARE(m_campaignCalls, campaignCalls + 1);
        }
        QVERIFY(messages.requests.isEmpty());
    }

    // Staff see the order quantity columns; role 4 has no campaign tab, no campaign columns
    // among the new items, and a campaign announcement leads nowhere.
    void roleRules_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("campaigns");
        QTest::newRow("staff") << QStringLiteral("VORPA-SATIS") << true << true;
        QTest::newRow("dealer") << QString::fromLatin1(vorpa::SampleData::DemoWorkstation) << false << true;
        QTest::newRow("role 4") << QStringLiteral("VORPA-KARADENIZ") << false << false;
    }
    void roleRules()
    {
        QFETCH(QString, workstation);
        QFETCH(bool, staff);
        QFETCH(bool, campaigns);
        TForm1 form;
        // mid(6) drops the first six characters, so "VORPA-SATIS" becomes "SATIS".
        m_server->pointAt(form.bagc(), workstation.mid(6));
        form.sbilgi().Kopyala(m_server->session(workstation));
        if (staff)
            form.sbilgi().setCARINO(m_dealer.CARINO());
        // Role rules are applied before show, and the checks below read their effect.
        form.ApplyRoleRules();
        form.show();
        QTabWidget *tabs = form.sPageControl1();
        QCOMPARE(tabs->isTabVisible(tabs->indexOf(page(form, "skampanyali"))), campaigns);
        for (vorpa::DataGrid *grid : {form.newItems().grid(), form.campaigns().grid()})
            for (const char *field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
                // Both grids treat all three columns the same way.
                QCOMPARE(grid->isColumnVisible(QString::fromLatin1(field)), staff);
                QCOMPARE(grid->isColumnOffered(QString::fromLatin1(field)), staff);
            }
        // Only the new items grid is checked for the campaign columns.
        for (const char *field : {"K", "KAMPFIYAT"}) {
            QCOMPARE(form.newItems().grid()->isColumnVisible(QString::fromLatin1(field)), campaigns);
            QCOMPARE(form.newItems().grid()->isColumnOffered(QString::fromLatin1(field)), campaigns);
        }

        MessageLog messages;
        vorpa::AnnouncementsTab &tab = form.announcements();
        QVERIFY(showAndWait(form, "sTabSheetduyuru", tab));
        const int row = rowOf(tab.rows(), "arama", QStringLiteral("#KAMPANYA#"));
        QVERIFY(row >= 0);
        tab.cxGridduyuru()->setFocusedRow(row);
        emit tab.cxGridduyuru()->rowDoubleClicked(row, 0);
        // Without a campaigns tab, the campaign announcement leaves the current page as it was.
        QCOMPARE(tabs->currentWidget() == page(form, "skampanyali"), campaigns);
        if (campaigns)
            QTRY_VERIFY_WITH_TIMEOUT(!form.campaigns().isLoading(), 60000);
        QVERIFY(messages.requests.isEmpty());
    }

    // "Muadillerini Göster" on a new item lists the parts of other brands that share its OEM
    // number in the stock list tab, the new item first and marked.
    void alternatesFromTheNewItems()
    {
        vorpa::Store &store = m_server->store();
        // The smallest stock number whose non-empty OEMNO is shared by at least two stock rows.
        const int leader = store.scalar(QStringLiteral(
            "SELECT MIN(s.STOKNO) FROM stok s WHERE s.OEMNO <> '' AND s.K >= 0"
            " AND (SELECT COUNT(*) FROM stok t WHERE t.OEMNO = s.OEMNO) >= 2")).toInt();
        QVERIFY(leader > 0);
        const int wasNew = store.scalar(QStringLiteral("SELECT Y FROM stok WHERE STOKNO = ?"), {leader}).toInt();
        store.run(QStringLiteral("UPDATE stok SET Y = 1 WHERE STOKNO = ?"), {leader});
        // The scope guard restores the original Y on any return, including when a check fails.
        const auto restore = qScopeGuard([&] { store.run(QStringLiteral("UPDATE stok SET Y = ? WHERE STOKNO = ?"), {wasNew, leader}); });
        // The group size includes the leader itself.
        const int group = store.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM stok WHERE OEMNO = (SELECT OEMNO FROM stok WHERE STOKNO = ?)"), {leader}).toInt();

        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.ApplyRoleRules();
        form.show();
        QVERIFY(showAndWait(form, "syeniler", form.newItems()));
        vorpa::DataGrid *grid = form.newItems().grid();
        const int row = rowOf(*grid->dataSet(), "STOK_STOKNO", leader);
        QVERIFY(row >= 0);
        grid->setFocusedRow(row);
        QStringList entries;
        for (QAction *a : form.newItems().popupMenu()->actions())
            entries << a->text();
        // The popup offers exactly one entry on a new item.
        QCOMPARE(entries, QStringList{QStringLiteral("Muadillerini Göster")});
        QSignalSpy finished(&form.stockList(), &vorpa::StockListTab::searchFinished);
        form.newItems().popupMenu()->actions().constFirst()->trigger();
        QVERIFY(finished.wait(60000));
        QVERIFY(finished.first().first().toBool());
        QCOMPARE(form.sPageControl1()->currentWidget(), page(form, "sstoklistesi"));
        // The leader is marked, placed in the first row, and the list holds the whole group. For
        // example, a group of 3 gives "3=Stok Listesi".
        QCOMPARE(form.stockList().markedStockNo(), leader);
        QCOMPARE(form.stok.recordCount(), group);
        QCOMPARE(form.stok.intValue(0, form.stok.fieldIndex(QStringLiteral("STOK_STOKNO"))), leader);
        QCOMPARE(caption(form, "sstoklistesi"), QStringLiteral("%1=Stok Listesi").arg(group));
    }

    // The screen's width decides, not the window's: a wide screen lays the new items and the
    // campaign items out by weight (no column under its minimum), a narrow one fits every column
    // to its content, whatever the window's size.
    void itemListsLayoutFollowTheScreen()
    {
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.resize(1400, 800);
        // Both tabs start with a narrow screen width while the window itself is wide.
        form.newItems().setScreenWidth(1000);
        form.campaigns().setScreenWidth(1000);
        form.show();
        for (auto [name, tab] : {std::pair{"syeniler", &form.newItems()}, std::pair{"skampanyali", &form.campaigns()}}) {
            QVERIFY(showAndWait(form, name, *tab));
            vorpa::DataGrid *grid = tab->grid();
            // A narrow screen: fitted to contents, which leaves the wide window's room unused.
            QTRY_VERIFY(!weightRuleFault(*grid).isEmpty());
            tab->setScreenWidth(1400);
            // The resize triggers a new layout after the screen width changes.
            form.resize(1380, 800);
            QTRY_COMPARE(weightRuleFault(*grid), QString());
            // Under weights, the ADI column gets more room than BIRIM.
            QVERIFY(grid->columnWidth(QStringLiteral("ADI")) > grid->columnWidth(QStringLiteral("BIRIM")));
        }
        QVERIFY(messages.requests.isEmpty());
    }

    // The documentation's picture of the announcements tab, taken only when asked for.
    void screenshot()
    {
        // Runs only when the variable names a directory; otherwise the test is skipped.
        const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VORPA_SCREENSHOT_DIR not set");
        MessageLog messages;
        TForm1 form;
        m_server->pointAt(form.bagc());
        form.sbilgi().Kopyala(m_dealer);
        form.resize(1280, 860);
        form.show();
        QTimer closer;
        closer.setInterval(10);
        // Every 10 ms, any modal QDialog is rejected, so dialogs opened by StartFeeds cannot block
        // the test.
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *advert = QApplication::activeModalWidget())
                if (auto *dialog = qobject_cast<QDialog *>(advert))
                    dialog->reject();
        });
        closer.start();
        form.StartFeeds();
        // The picture is taken only after the feeds have finished.
        QTRY_VERIFY_WITH_TIMEOUT(!form.feeds().isRunning(), 60000);
        // The short waits give pending painting time to finish before the grab.
        QTest::qWait(300);
        QVERIFY(showAndWait(form, "sTabSheetduyuru", form.announcements()));
        QTest::qWait(500);
        QVERIFY(form.grab().save(dir + QStringLiteral("/announcements.png")));
    }

private:
    enum class Announcements { Sample, None, BadPicture, Refused };
    std::unique_ptr<ReferenceServer> m_server;
    TSonucBilgisi m_dealer;
    // Atomic because the server's handlers read these while the tests set them.
    std::atomic<Announcements> m_announcementMode{Announcements::Sample};
    std::atomic<bool> m_refuseLists{false};
    std::atomic<int> m_announcementCalls{0};
    std::atomic<int> m_campaignCalls{0};
};

// QTEST_MAIN creates the QApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestItemLists)
#include "tst_itemlists.moc"
