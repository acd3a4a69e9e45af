/*
 * Tests the quick order window against a ReferenceServer whose store the tests also query directly
 * with SQL, to build pasted input and to check what ended up in the sepet table. Harness points a
 * connection at the server, copies its session and builds the window over them and an empty sepet
 * DataSet. Its match and add helpers feed text or press the button, then wait for matchingFinished
 * or addingFinished. init installs a message handler that records every message text so add
 * summaries can be compared, and cleanup removes it. The two screenshot tests skip unless
 * VORPA_SCREENSHOT_DIR is set.
 */
#include "BasketLines.h"
#include "BasketTab.h"
#include "Unit1.h"
#include "DSConnection.h"
#include "DataSet.h"
#include "PreviousOrdersTab.h"
#include "QuickOrderMatch.h"
#include "QuickOrderWindow.h"
#include "ReferenceServer.h"
#include "baglantiu.h"
#include "proxim.h"
#include "DataGrid.h"
#include <QRadioButton>
#include "MorvaneStyle.h"
#include "utils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace vorpa;
using State = QuickOrderWindow::State;

namespace {

// One catalogue row; fiyat and ind1 are later compared with the BIRIMFIYAT and INDIRIMORANI1 that
// an add stores for the item.
struct StockItem {
    int stokno;
    QString barkod;
    double fiyat;
    double ind1;
};

// Items of the sample catalogue, in stock-number order.
QList<StockItem> catalogue(ReferenceServer &server, int count)
{
    QList<StockItem> items;
    // Only rows with K >= 0 are taken, and LIMIT is bound to count, so fewer items come back when
    // the table holds fewer; callers that need an exact number check the size.
    QSqlQuery q = server.store().run(QStringLiteral("SELECT STOKNO, BARKOD, FIYAT, IND1 FROM stok WHERE K >= 0"
                                                    " ORDER BY STOKNO LIMIT ?"),
                                     {count});
    while (q.next())
        items << StockItem{q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()};
    return items;
}

// Sum of a customer's sepet rows for one stock number: lines counts the rows, miktar adds their
// quantities, and fiyat and ind1 keep the last row's values.
struct BasketRow {
    int lines = 0;
    double miktar = 0;
    double fiyat = 0;
    double ind1 = 0;
};

// The stored basket of a customer, item by item.
QHash<int, BasketRow> storedBasket(ReferenceServer &server, int carino)
{
    QHash<int, BasketRow> rows;
    QSqlQuery q = server.store().run(
        QStringLiteral("SELECT STOKNO, MIKTAR, BIRIMFIYAT, INDIRIMORANI1 FROM sepet WHERE CARINO = ?"), {carino});
    while (q.next()) {
        BasketRow &row = rows[q.value(0).toInt()];
        ++row.lines;
        row.miktar += q.value(1).toDouble();
        row.fiyat = q.value(2).toDouble();
        row.ind1 = q.value(3).toDouble();
    }
    return rows;
}

// The parts of the main window the quick order works with.
struct Harness {
    // The window is declared last, so it is built after and destroyed before the connection,
    // session, sepet and owner it was built with.
    vorpa::DSConnection bagc;
    TSonucBilgisi sbilgi;
    DataSet sepet;
    QWidget owner;
    std::unique_ptr<QuickOrderWindow> window;

    explicit Harness(ReferenceServer &server)
    {
        // The connection and session must be set up before the window is made, because it takes
        // them by reference in its constructor.
        server.pointAt(bagc);
        sbilgi.Kopyala(server.session());
        window = std::make_unique<QuickOrderWindow>(&owner, bagc, sbilgi, sepet);
    }
    bool match(const QString &text)
    {
        // The spy exists before the click, so an emission during eslestirClick itself is counted;
        // wait only sees a later emission, hence the count check first.
        QSignalSpy done(window.get(), &QuickOrderWindow::matchingFinished);
        window->setInputText(text);
        window->eslestirClick();
        return done.count() > 0 || done.wait(30000);
    }
    bool add()
    {
        QSignalSpy done(window.get(), &QuickOrderWindow::addingFinished);
        // Clicking the button rather than calling sepeteEkleClick means a disabled button adds
        // nothing. The helper returns false if no addingFinished arrives within 60 seconds.
        window->findChild<QPushButton *>("sepeteEkle")->click();
        return done.wait(60000);
    }
    const QuickOrderWindow::Item &item(int i) const { return window->items().at(i); }
};

// A reference server whose catalogue no longer offers the item withdrawn names: the stock search
// leaves it out, while old orders still name it.
ReferenceServer::Customise withdrawing(std::shared_ptr<std::atomic<int>> withdrawn)
{
    // The returned hook registers its own VorpaStokAraGetir. It runs the server's real search,
    // then drops every row whose STOK_STOKNO equals the value held in withdrawn. The value is
    // loaded on each call, so a test can store the stock number after the server is built. The
    // starting 0 removes only rows numbered 0.
    return [withdrawn](vorpa::Dispatcher &dispatcher, ServerMethods1 &methods) {
        dispatcher.registerOperation(QStringLiteral("VorpaStokAraGetir"), [withdrawn, &methods](const vorpa::CallParams &p) {
            const DataSet rows = methods.VorpaStokAraGetir(p.string(0), p.record<TSonucBilgisi>(1).get()).toDataSet();
            QList<int> kept;
            // kept lists the indexes of surviving rows, and rowsOf packs just those rows into the
            // reply.
            const int stokno = rows.fieldIndex(QStringLiteral("STOK_STOKNO"));
            for (int row = 0; row < rows.recordCount(); ++row)
                if (rows.value(row, stokno).toInt() != withdrawn->load())
                    kept << row;
            return vorpa::CallResult::packet(QuickOrderMatch::rowsOf(rows, kept));
        });
    };
}

// The lines of an order of the customer, as the order detail fetches them.
DataSet orderLines(ReferenceServer &server, int carino, int order)
{
    // A connection of its own, opened here, so fetching an order's lines leaves the harness's
    // connection untouched.
    vorpa::DSConnection bagc;
    server.pointAt(bagc);
    bagc.Open();
    TServerMethods1Client proxy(bagc);
    return proxy.SiparisAyrintisi2(carino, order)->toDataSet();
}

} // namespace

class tst_QuickOrder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exactCodesWinOverLooseResults();
    void matchesOneSeveralAndNone();
    void aCancelledMatchLeavesNoLineWaiting();
    void fiftyLinesGoIntoTheBasketWithCatalogueTerms();
    void anItemAlreadyInTheBasketIsUpdatedOrSkipped();
    void aServerThatGoesAwayLeavesConfirmedLinesAndFailsTheRest();
    void theBasketButtonAndTheShortcutOpenIt();
    void aRepeatedOrderComesBackAtTodaysTermsWithAWithdrawnItemMarked();
    void thePreviousOrdersMenuOpensTheRepeatedOrder();
    // The README's picture of the preview, made only when asked:
    //     VORPA_SCREENSHOT_DIR=docs/screenshots xvfb-run -a build/tests/mainwindow/tst_quickorder screenshot
    void screenshot();
    //     VORPA_SCREENSHOT_DIR=docs/screenshots build/tests/mainwindow/tst_quickorder reorderScreenshot
    void reorderScreenshot();

private:
    // Texts of every message shown during one test, in order; the add summary is read from it with
    // value(0) or last().
    QStringList m_messages;
};

void tst_QuickOrder::init()
{
    m_messages.clear();
    // Answering Ok at once keeps any message from blocking the test on a dialog.
    vorpa::setMessageHandler([this](const MessageRequest &request) {
        m_messages << request.text;
        return ModalResult::Ok;
    });
}

void tst_QuickOrder::cleanup()
{
    // Removing the handler keeps its lambda, which captures this, from being called after the test
    // ends.
    vorpa::setMessageHandler({});
}

void tst_QuickOrder::exactCodesWinOverLooseResults()
{
    // A hand-built result that needs no server. "ab-100" is expected to match row 1 through OEM1
    // and row 3 through FINISHKOD "ab-100 ", so case and surrounding spaces are ignored. Rows 0
    // and 2 only begin with the text, so they do not match.
    DataSet result({{"BARKOD", FieldType::String}, {"FINISHKOD", FieldType::String}, {"OEMNO", FieldType::String},
                    {"OEM1", FieldType::String}, {"OEM4", FieldType::String}});
    result.appendRow({"AB-1001", "", "", "", ""});
    result.appendRow({"AB-1002", "", "", "ab-100", ""});
    result.appendRow({"AB-100X", "", "", "", ""});
    result.appendRow({"XY", "ab-100 ", "", "", "0 986 452 041"});
    QCOMPARE(QuickOrderMatch::exactMatches(result, QStringLiteral("ab-100")), (QList<int>{1, 3}));
    // Inner spaces count as written: the OEM4 value matches only row 3.
    QCOMPARE(QuickOrderMatch::exactMatches(result, QStringLiteral("0 986 452 041")), (QList<int>{3}));
    // A prefix of every code still matches none of them.
    QCOMPARE(QuickOrderMatch::exactMatches(result, QStringLiteral("AB-10")), QList<int>{});
    // Typed Turkish letters are searched as their plain capitals.
    QCOMPARE(QuickOrderMatch::searchText(QStringLiteral(" şığ-1 ")), QStringLiteral("SIG-1"));
}

void tst_QuickOrder::matchesOneSeveralAndNone()
{
    ReferenceServer server;
    Harness h(server);
    const QList<StockItem> items = catalogue(server, 2);
    const QString exact = items.at(0).barkod;
    const QString partial = exact.left(exact.size() - 2);
    // Six input lines: a header, the exact code in lower case ×2, the code without its last two
    // characters ×1, an unknown code, the exact code again ×3, and a line with no readable
    // quantity. The header gives no item, so four items are expected.
    QVERIFY(h.match(QStringLiteral("Stok Kodu\tMiktar\n%1\t2\n%2\t1\nYOKBOYLEKOD987\t1\n%3\t3\nbozuk satır;x\n")
                        .arg(exact.toLower(), partial, exact)));
    QCOMPARE(h.window->items().size(), 4);

    // The same code twice is one line with the quantities summed.
    QCOMPARE(h.item(0).state, State::Ready);
    QCOMPARE(h.item(0).line.quantity, 5.0);
    QVERIFY(h.item(0).ticked);
    // The preview shows the catalogue's barkod in its own case, although the first occurrence was
    // typed in lower case.
    QCOMPARE(h.window->preview().stringValue(0, h.window->preview().fieldIndex("BARKOD")), exact);
    QCOMPARE(h.window->preview().stringValue(0, h.window->preview().fieldIndex("ISLEM")), QStringLiteral("Hazır"));

    // The shortened code matches several items, so it waits unticked for a choice.
    QCOMPARE(h.item(1).state, State::NeedsChoice);
    QVERIFY(!h.item(1).ticked);
    QVERIFY(h.item(1).candidates.recordCount() > 1);
    QCOMPARE(h.item(2).state, State::NotFound);
    QCOMPARE(h.item(3).state, State::Invalid);
    // Item 3 is the "bozuk satır;x" line, whose quantity "x" is not a number.
    QVERIFY(QuickOrderWindow::stateText(h.item(3)).startsWith(QStringLiteral("Hata: Miktar okunamadı")));

    // Settling the unclear code through the drop-down ticks it; "Bulunamadı" unticks it again.
    h.window->findChild<DataGrid *>("onizleme")->setFocusedRow(1);
    QComboBox *choice = h.window->findChild<QComboBox *>("secim");
    QVERIFY(choice->isEnabled());
    QCOMPARE(choice->count(), h.item(1).candidates.recordCount() + 1);
    // The combo has one more entry than there are candidates; index 2 selects candidate 1, so
    // combo index i stands for candidate i - 1. activated is emitted by hand because
    // setCurrentIndex emits only currentIndexChanged.
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    QCOMPARE(h.item(1).state, State::Ready);
    QCOMPARE(h.item(1).chosen, 1);
    QVERIFY(h.item(1).ticked);
    // A choice of -1 undoes the selection and puts the line back into NeedsChoice.
    h.window->choose(1, -1);
    QCOMPARE(h.item(1).state, State::NeedsChoice);
    QVERIFY(!h.item(1).ticked);
    // Lines without a match cannot be ticked.
    h.window->toggle(2);
    QVERIFY(!h.item(2).ticked);
}

void tst_QuickOrder::aCancelledMatchLeavesNoLineWaiting()
{
    ReferenceServer server;
    Harness h(server);
    QString text;
    // 150 lines, so that lookups are still running when cancel is pressed straight after the
    // start.
    for (const StockItem &item : catalogue(server, 150))
        text += item.barkod + QStringLiteral("\t1\n");
    QSignalSpy done(h.window.get(), &QuickOrderWindow::matchingFinished);
    h.window->setInputText(text);
    h.window->eslestirClick();
    // Matching runs on after eslestirClick returns, which is what lets the cancel arrive mid-run.
    QVERIFY(h.window->busy());
    h.window->findChild<QPushButton *>("iptal")->click();
    QVERIFY(done.wait(30000));
    int cancelled = 0;
    for (const auto &item : h.window->items()) {
        // After a cancel each line is either matched or marked with the cancel reason; no line
        // stays Waiting.
        QVERIFY(item.state == State::Ready || item.state == State::LookupFailed);
        if (item.state == State::LookupFailed) {
            QCOMPARE(item.reason, QStringLiteral("Eşleştirme iptal edildi"));
            ++cancelled;
        }
    }
    // Four lookups at most were under way when the cancel came.
    QVERIFY2(cancelled >= 150 - 2 * QuickOrderWindow::LookupWorkers, qPrintable(QString::number(cancelled)));
    QVERIFY(!h.window->busy());
    QVERIFY(h.window->findChild<QPushButton *>("eslestir")->isEnabled());
}

void tst_QuickOrder::fiftyLinesGoIntoTheBasketWithCatalogueTerms()
{
    ReferenceServer server;
    Harness h(server);
    const int carino = h.sbilgi.CARINO();
    const QHash<int, BasketRow> before = storedBasket(server, carino);
    QList<StockItem> items;
    // The first 50 of 120 catalogue items that are not yet in the customer's sepet, so every line
    // must end as a new single row; the QCOMPARE below guards against the catalogue having too
    // few.
    for (const StockItem &item : catalogue(server, 120))
        if (!before.contains(item.stokno) && items.size() < 50)
            items << item;
    QCOMPARE(items.size(), 50);
    QString text;
    for (int i = 0; i < items.size(); ++i)
        text += QStringLiteral("%1;%2\n").arg(items.at(i).barkod).arg(i % 7 + 1);
    QVERIFY(h.match(text));
    for (const auto &item : h.window->items())
        QCOMPARE(item.state, State::Ready);

    QVERIFY(h.add());
    const QHash<int, BasketRow> after = storedBasket(server, carino);
    // Exactly 50 new stock numbers, each with one row, its quantity and the catalogue's price and
    // discount.
    QCOMPARE(after.size(), before.size() + 50);
    for (int i = 0; i < items.size(); ++i) {
        const BasketRow row = after.value(items.at(i).stokno);
        QCOMPARE(row.lines, 1);
        QCOMPARE(row.miktar, double(i % 7 + 1));
        QCOMPARE(row.fiyat, items.at(i).fiyat);
        QCOMPARE(row.ind1, items.at(i).ind1);
        QCOMPARE(h.item(i).state, State::Added);
        QVERIFY(!h.item(i).ticked);
    }
    // The main window's basket copy was reloaded once, at the end.
    QCOMPARE(h.sepet.recordCount(), after.size());
    // The summary is the first message shown, with CRLF between its three counts.
    QCOMPARE(m_messages.value(0), QStringLiteral("Eklenen: 50\r\nGüncellenen: 0\r\nEklenemeyen: 0"));

    // A second press adds nothing twice.
    QVERIFY(!h.window->findChild<QPushButton *>("sepeteEkle")->isEnabled());
    h.window->sepeteEkleClick();
    QCOMPARE(storedBasket(server, carino).size(), after.size());
}

void tst_QuickOrder::anItemAlreadyInTheBasketIsUpdatedOrSkipped()
{
    ReferenceServer server;
    Harness h(server);
    const int carino = h.sbilgi.CARINO();
    const QHash<int, BasketRow> before = storedBasket(server, carino);
    // stokno 0 marks "none found", which the QVERIFY below rejects.
    StockItem inBasket{0, {}, 0, 0};
    for (const StockItem &item : catalogue(server, 50))
        if (!before.contains(item.stokno)) {
            inBasket = item;
            break;
        }
    QVERIFY(inBasket.stokno > 0);
    QVERIFY(h.match(inBasket.barkod + QStringLiteral("\t2")));
    QVERIFY(h.add());
    QCOMPARE(storedBasket(server, carino).value(inBasket.stokno).miktar, 2.0);

    // A second add of the same item merges into its existing row: 2 + 3 = 5, still one row, and
    // the item reads Updated.
    QVERIFY(h.match(inBasket.barkod + QStringLiteral("\t3")));
    QVERIFY(h.add());
    BasketRow row = storedBasket(server, carino).value(inBasket.stokno);
    QCOMPARE(row.lines, 1);
    QCOMPARE(row.miktar, 5.0);
    QCOMPARE(h.item(0).state, State::Updated);

    // With "atla" checked, an item already in the sepet is left alone, so adding 4 keeps 5.
    h.window->findChild<QRadioButton *>("atla")->setChecked(true);
    QVERIFY(h.match(inBasket.barkod + QStringLiteral("\t4")));
    QVERIFY(h.add());
    row = storedBasket(server, carino).value(inBasket.stokno);
    QCOMPARE(row.miktar, 5.0);
    QCOMPARE(h.item(0).state, State::Skipped);
}

void tst_QuickOrder::aServerThatGoesAwayLeavesConfirmedLinesAndFailsTheRest()
{
    ReferenceServer server;
    Harness h(server);
    const int carino = h.sbilgi.CARINO();
    const QHash<int, BasketRow> before = storedBasket(server, carino);
    QList<StockItem> items;
    // 60 items from the first 200 that are not yet in the sepet, so any stored row can only come
    // from this add.
    for (const StockItem &item : catalogue(server, 200))
        if (!before.contains(item.stokno) && items.size() < 60)
            items << item;
    QString text;
    for (const StockItem &item : items)
        text += item.barkod + QStringLiteral("\t1\n");
    QVERIFY(h.match(text));

    // The spy is made before the add starts. The count check later catches an addingFinished that
    // fires before wait is reached.
    QSignalSpy done(h.window.get(), &QuickOrderWindow::addingFinished);
    h.window->sepeteEkleClick();
    // The lines go one after another on one connection: once the eleventh has reached the
    // server, the first ten have been answered (the tenth alone could still be unanswered).
    QTRY_VERIFY_WITH_TIMEOUT(server.basketCalls().size() >= 11, 30000);
    // Stopping the server mid-run makes the remaining basket calls fail.
    server.stop();
    QVERIFY(done.count() > 0 || done.wait(60000));

    const QHash<int, BasketRow> after = storedBasket(server, carino);
    int added = 0;
    int failed = 0;
    for (int i = 0; i < items.size(); ++i) {
        const auto &item = h.item(i);
        // A line counts as stored when its stock number appears in the sepet afterwards.
        const bool stored = after.contains(items.at(i).stokno);
        if (item.state == State::Added) {
            ++added;
            QVERIFY2(stored, qPrintable(items.at(i).barkod));
        } else {
            QCOMPARE(item.state, State::Failed);
            // Failed lines stay ticked, and the button is enabled again, so a second press retries
            // them.
            QVERIFY(item.ticked);
            ++failed;
            // A line whose answer was lost may be stored; every other failed line is not.
            QVERIFY(!stored || item.uncertain);
        }
    }
    // At least the first ten lines were answered before the stop, per the comment above.
    QVERIFY(added >= 10);
    QVERIFY(failed > 0);
    QVERIFY(m_messages.last().contains(QStringLiteral("Eklenemeyen: %1").arg(failed)));
    QVERIFY(h.window->findChild<QPushButton *>("sepeteEkle")->isEnabled());
}

void tst_QuickOrder::theBasketButtonAndTheShortcutOpenIt()
{
    ReferenceServer server;
    // The full main form, with session and connection set before it is shown.
    TForm1 form;
    form.sbilgi().Kopyala(server.session());
    server.pointAt(form.bagc());
    form.resize(1300, 800);
    form.show();

    // "Listeden Ekle" stands under "Gönder" and "Excel Kaydet".
    QVBoxLayout *buttons = form.basketTab().tusPaneli;
    QStringList captions;
    for (int i = 0; i < buttons->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(buttons->itemAt(i)->widget()))
            captions << button->text();
    QCOMPARE(captions, (QStringList{"Gönder", "Excel Kaydet", "Listeden Ekle"}));

    // Every modal quick order window that opens is noted with its input and closed.
    QStringList opened;
    // The modal window runs its own loop, so click() returns only after it closes. This timer
    // polls every 20 ms, records the input of any open quick order window and rejects it, which
    // ends that loop and lets the comparison below run.
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *window = qobject_cast<QuickOrderWindow *>(QApplication::activeModalWidget())) {
            opened << window->findChild<QPlainTextEdit *>("yapistirAlani")->toPlainText();
            QCOMPARE(window->windowTitle(), QStringLiteral("Hızlı Sipariş"));
            window->reject();
        }
    });
    closer.start();
    form.basketTab().listedenEkle->click();
    // The button opens the window with an empty input.
    QCOMPARE(opened, QStringList{QString()});

    QApplication::clipboard()->setText(QStringLiteral("AB-100\t2"));
    QShortcut *shortcut = nullptr;
    // The shortcut is found among the form's children by its key sequence; emitting activated
    // below opens the window without a key event, and it is expected to start with the clipboard
    // text.
    for (QShortcut *candidate : form.findChildren<QShortcut *>())
        if (candidate->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V))
            shortcut = candidate;
    QVERIFY(shortcut);
    emit shortcut->activated();
    QCOMPARE(opened, (QStringList{QString(), QStringLiteral("AB-100\t2")}));
}

void tst_QuickOrder::aRepeatedOrderComesBackAtTodaysTermsWithAWithdrawnItemMarked()
{
    auto withdrawn = std::make_shared<std::atomic<int>>(0);
    // withdrawn starts at 0, so searches are unfiltered until a stock number is stored in it.
    ReferenceServer server(withdrawing(withdrawn));
    Harness h(server);
    const int carino = h.sbilgi.CARINO();
    // Emptying the customer's sepet lets the size check after the add count only these lines.
    server.store().run(QStringLiteral("DELETE FROM sepet WHERE CARINO = ?"), {carino});

    // An order of five lines: the customer's first order, its lines naming five catalogue items.
    const QList<StockItem> items = catalogue(server, 5);
    QCOMPARE(items.size(), 5);
    // The customer's lowest IDNO in siparis is used as the order.
    const int order = server.store().scalar(QStringLiteral("SELECT MIN(IDNO) FROM siparis WHERE CARINO = ?"), {carino}).toInt();
    QVERIFY(order > 0);
    const DataSet lines = orderLines(server, carino, order);
    QVERIFY(lines.recordCount() > 0);
    const int stoknoField = lines.fieldIndex(QStringLiteral("STOKNO"));
    const int barkodField = lines.fieldIndex(QStringLiteral("BARKOD"));
    const int miktarField = lines.fieldIndex(QStringLiteral("MIKTAR"));
    const int priceField = lines.fieldIndex(QStringLiteral("BIRIMFIYAT"));
    // Five rows copy every column of the order's first line, then replace stock number, barkod,
    // quantity (1 to 5) and an old price of 1.0.
    DataSet five(lines.fields());
    for (int i = 0; i < 5; ++i) {
        QVariantList values;
        for (int column = 0; column < lines.fieldCount(); ++column)
            values << lines.value(0, column);
        values[stoknoField] = items.at(i).stokno;
        values[barkodField] = items.at(i).barkod;
        values[miktarField] = i + 1;
        values[priceField] = 1.0; // the price then, which today's replaces
        five.appendRow(values);
    }
    // Withdrawing item 2 only now leaves the order rows above untouched; only the search stops
    // offering it.
    withdrawn->store(items.at(2).stokno);
    // Today's terms differ from the catalogue's first ones.
    server.store().run(QStringLiteral("UPDATE stok SET FIYAT = FIYAT + 7, IND1 = 5 WHERE STOKNO = ?"), {items.at(0).stokno});

    QSignalSpy done(h.window.get(), &QuickOrderWindow::matchingFinished);
    h.window->reorder(five);
    QVERIFY(done.count() > 0 || done.wait(30000));
    QCOMPARE(h.window->items().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const auto &item = h.item(i);
        QCOMPARE(item.stokno, items.at(i).stokno);
        QCOMPARE(item.line.quantity, double(i + 1));
        if (i == 2) {
            QCOMPARE(item.state, State::NotInCatalogue);
            QVERIFY(!item.ticked);
            QCOMPARE(h.window->preview().stringValue(i, h.window->preview().fieldIndex("ISLEM")),
                     QStringLiteral("Katalogda artık yok"));
        } else {
            QCOMPARE(item.state, State::Ready);
            QVERIFY(item.ticked);
        }
    }
    // The input shows the order as a list, so the dealer sees what was read.
    QCOMPARE(h.window->findChild<QPlainTextEdit *>("yapistirAlani")->toPlainText().count(QLatin1Char('\n')), 4);

    QVERIFY(h.add());
    const QHash<int, BasketRow> basket = storedBasket(server, carino);
    // The withdrawn item stays unticked and is not added, leaving four rows.
    QCOMPARE(basket.size(), 4);
    QVERIFY(!basket.contains(items.at(2).stokno));
    QSqlQuery today = server.store().run(QStringLiteral("SELECT FIYAT, IND1 FROM stok WHERE STOKNO = ?"), {items.at(0).stokno});
    QVERIFY(today.next());
    // Item 0 is stored at today's FIYAT and IND1 5, not the 1.0 of the order.
    QCOMPARE(basket.value(items.at(0).stokno).fiyat, today.value(0).toDouble());
    QCOMPARE(basket.value(items.at(0).stokno).ind1, 5.0);
    for (const int i : {1, 3, 4}) {
        QCOMPARE(basket.value(items.at(i).stokno).miktar, double(i + 1));
        QCOMPARE(basket.value(items.at(i).stokno).fiyat, items.at(i).fiyat);
    }
    QCOMPARE(m_messages.value(0), QStringLiteral("Eklenen: 4\r\nGüncellenen: 0\r\nEklenemeyen: 0"));
}

void tst_QuickOrder::thePreviousOrdersMenuOpensTheRepeatedOrder()
{
    ReferenceServer server;
    TForm1 form;
    form.sbilgi().Kopyala(server.session());
    server.pointAt(form.bagc());
    form.resize(1300, 800);
    form.show();
    PreviousOrdersTab &orders = form.previousOrders();
    QSignalSpy loaded(&orders, &PreviousOrdersTab::loadFinished);
    // Doldur loads asynchronously, so the test waits for loadFinished before reading the grid.
    orders.Doldur();
    QVERIFY(loaded.wait(30000));
    orders.cxGrid3()->setFocusedRow(0);
    const int order = orders.cxGrid3()->focusedValue(QStringLiteral("IDNO")).toInt();
    QList<int> ordered;
    // The expected items are those of the focused order, in SIRANO order, each stock number once.
    QSqlQuery q = server.store().run(QStringLiteral("SELECT DISTINCT STOKNO FROM siparis_satir WHERE SIPARISNO = ? ORDER BY SIRANO"),
                                     {order});
    while (q.next())
        ordered << q.value(0).toInt();
    QVERIFY(!ordered.isEmpty());

    // The quick order opens modally with the order's items, each matched before the dealer looks.
    QList<int> opened;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        auto *window = qobject_cast<QuickOrderWindow *>(QApplication::activeModalWidget());
        // The window is left open until matching has finished and its first item is no longer
        // Waiting, so the check sees matched lines.
        if (!window || window->busy())
            return;
        if (window->items().isEmpty() || window->items().constFirst().state == State::Waiting)
            return;
        for (const auto &item : window->items()) {
            QCOMPARE(item.state, State::Ready);
            opened << item.stokno;
        }
        window->reject();
    });
    closer.start();
    // The last action of the poponceki menu opens the repeated order for the focused row.
    orders.poponceki()->actions().constLast()->trigger();
    QCOMPARE(opened, ordered);
}

void tst_QuickOrder::screenshot()
{
    const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("VORPA_SCREENSHOT_DIR not set");
    // The Turkish locale is set so that the "1,5" line below is read with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    vorpa::ApplyNamedStyle(*qApp, "morvane");
    ReferenceServer server;
    Harness h(server);
    // Twenty lines as a spreadsheet copies them: a header, codes in upper and lower case, Turkish
    // quantities, one code naming several items and one naming none.
    QString text = QStringLiteral("Stok Kodu\tAdet\n");
    const QList<StockItem> items = catalogue(server, 40);
    // Seventeen lines use the items at even indexes 0 to 32; every third line, starting with the
    // first, is lower case, and quantities run 1 to 4. For example, i = 5 gives items[10] in upper
    // case with quantity 2.
    for (int i = 0; i < 17; ++i)
        text += QStringLiteral("%1\t%2\n").arg(i % 3 ? items.at(i * 2).barkod : items.at(i * 2).barkod.toLower())
                    .arg(i % 4 + 1);
    text += items.at(0).barkod.left(items.at(0).barkod.size() - 2) + QStringLiteral("\t2\n");
    text += QStringLiteral("YOK-12345\t1\n");
    // Item 3 has an odd index, so this line does not repeat any of the seventeen.
    text += items.at(3).barkod + QStringLiteral("\t1,5\n");
    h.window->resize(1280, 760);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QVERIFY(h.match(text));
    // Row 17 is the shortened code, the header giving no row, so the shot shows a line that still
    // needs a choice.
    h.window->findChild<DataGrid *>("onizleme")->setFocusedRow(17);
    // The short wait lets the window repaint before it is grabbed.
    QTest::qWait(300);
    QVERIFY(h.window->grab().save(dir + QStringLiteral("/quick-order.png")));
}

void tst_QuickOrder::reorderScreenshot()
{
    const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("VORPA_SCREENSHOT_DIR not set");
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    vorpa::ApplyNamedStyle(*qApp, "morvane");
    auto withdrawn = std::make_shared<std::atomic<int>>(0);
    ReferenceServer server(withdrawing(withdrawn));
    Harness h(server);
    const int carino = h.sbilgi.CARINO();
    // The customer's largest order, one of its items since withdrawn from the catalogue.
    const int order = server.store().scalar(QStringLiteral(
        "SELECT SIPARISNO FROM siparis_satir WHERE CARINO = ? GROUP BY SIPARISNO ORDER BY COUNT(*) DESC, SIPARISNO LIMIT 1"),
        {carino}).toInt();
    const DataSet lines = orderLines(server, carino, order);
    QVERIFY(lines.recordCount() >= 2);
    // The stock number of the order's second line is withdrawn, so the shot shows one line no
    // longer in the catalogue.
    withdrawn->store(lines.intValue(1, lines.fieldIndex(QStringLiteral("STOKNO"))));
    h.window->resize(1280, 760);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QSignalSpy done(h.window.get(), &QuickOrderWindow::matchingFinished);
    h.window->reorder(lines);
    QVERIFY(done.count() > 0 || done.wait(30000));
    h.window->findChild<DataGrid *>("onizleme")->setFocusedRow(0);
    QTest::qWait(300);
    QVERIFY(h.window->grab().save(dir + QStringLiteral("/reorder.png")));
}

// QTEST_MAIN creates the application object that these widget tests need.
QTEST_MAIN(tst_QuickOrder)
#include "tst_quickorder.moc"
