/*
 * Qt Test suite that drives the stock list tab through StockListHarness against a ReferenceServer,
 * which initTestCase starts once and shares through m_server and m_dealer; a few cases build their
 * own server with operations replaced. Searches start with Return in the search field and are
 * awaited through the tab's searchFinished signal, whose first argument tells success. MessageLog
 * captures message boxes. whenModal answers modal dialogs from a timer, so it must be armed before
 * the action that opens the dialog, because that dialog blocks in its own event loop. Each
 * data-driven slot has a _data slot that QTest runs first to supply its rows.
 */
#include "../widgets/WeightRule.h"
#include "ConnectionRetry.h"
#include "DataGrid.h"
#include "Dispatcher.h"
#include "ImageControl.h"
#include "ModalWatch.h"
#include "MorvaneStyle.h"
#include "PriceInfoCell.h"
#include "ReferenceServer.h"
#include "RemoteServer.h"
#include "StockListGrid.h"
#include "StockListHarness.h"
#include "dialogs/AmountEdit.h"
#include "dialogs/stokayarintiU.h"
#include "staff/hareket_stoku.h"
#include "staff/tumsiparislerU.h"
#include "utils.h"

#include "../RefusedPort.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <functional>

using vorpa::MessageRequest;

namespace {

// Answers every message box with OK and keeps what it was asked.
struct MessageLog {
    // Every request in arrival order; tests clear it to ignore messages raised during setup.
    QList<MessageRequest> requests;
    // Installs the handler on construction, so only one MessageLog should be alive at a time: a
    // nested one replaces the outer handler, and its destructor then clears the handler for both.
    MessageLog()
    {
        // Answering Ok lets code waiting on a modal answer continue without a real dialog; the
        // lambda captures this, so the log must outlive every message raised.
        vorpa::setMessageHandler([this](const MessageRequest &r) {
            requests << r;
            return vorpa::ModalResult::Ok;
        });
    }
    // Restores an empty handler so later tests never write into a destroyed log.
    ~MessageLog() { vorpa::setMessageHandler({}); }
    // Collects only the texts, in order, so tests can compare whole lists or count repeats of one
    // text.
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
    // Parented to the application so it outlives the caller's frame; handle is copied into the
    // lambda for the same reason.
    auto *timer = new QTimer(qApp);
    // Polls every 10 ms because the dialog appears only once the code under test enters its modal
    // loop, which blocks the caller.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // Keeps polling while no dialog, another kind of modal widget or a not yet shown dialog is
        // active; if no T ever appears, the timer runs until the application ends.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped and queued for deletion before handle runs, so the handler fires at most once,
        // even if handle re-enters the event loop.
        timer->stop();
        timer->deleteLater();
        handle(*dialog);
    });
    timer->start();
}

// Types text key by key, as a keyboard would (the test library only types ASCII itself).
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes out as a press and a release with Qt::Key_unknown and the character as
    // text, so the widget gets the same text a keyboard would give for letters such as ş or İ.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Starts a search with Return and waits up to 60 s for searchFinished; returns the signal's flag,
// or false when the signal never came.
bool search(StockListHarness &h)
{
    // The spy must exist before the key press so that it also records a signal emitted
    // synchronously.
    QSignalSpy finished(h.tab.get(), &vorpa::StockListTab::searchFinished);
    QTest::keyClick(h.araedit, Qt::Key_Return);
    // wait returns false when the emission was recorded before it started, so only an empty spy
    // means a timeout.
    if (!finished.wait(60000) && finished.isEmpty())
        return false;
    // The first argument of the first emission is the success flag.
    return finished.first().first().toBool();
}

// Linear scan for the row whose STOK_STOKNO equals stokno; the first match wins if a number
// repeats, and -1 means none.
int rowOfStock(const vorpa::DataSet &rows, int stokno)
{
    const int column = rows.fieldIndex(QStringLiteral("STOK_STOKNO"));
    for (int row = 0; row < rows.recordCount(); ++row)
        if (rows.intValue(row, column) == stokno)
            return row;
    return -1;
}

} // namespace

// Each case builds a fresh StockListHarness, so widgets and data sets never carry over between
// cases; only the shared server's logs do.
class TestStockList : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test.
    void initTestCase()
    {
        // The expected texts below use this locale's formats, for example 1.250,00.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::InstallRetryMessages();
        // A zero retry delay keeps the failure cases from waiting between connection attempts.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        m_server = std::make_unique<ReferenceServer>();
        m_dealer = m_server->session();
        // Guards the shared session: every test using m_dealer assumes the DEMO dealer of the
        // sample data.
        QCOMPARE(m_dealer.ADI(), QStringLiteral("DEMO"));
    }
    // Destroys the shared server after the last test.
    void cleanupTestCase() { m_server.reset(); }

    // Each row pairs what the keyboard types with what the field must show and the server must
    // receive.
    void typedTextIsSearchedAsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Typed şöçğ must appear as SOCG: capitals without accents.
        QTest::newRow("turkish letters") << QStringLiteral("şöçğ") << QStringLiteral("SOCG");
        QTest::newRow("dotless and dotted i") << QStringLiteral("ıiİ") << QStringLiteral("III");
        QTest::newRow("capitals") << QStringLiteral("ĞÜŞÇÖ") << QStringLiteral("GUSCO");
        // Leading blanks are trimmed neither in the field nor in the request.
        QTest::newRow("leading blanks kept") << QStringLiteral("  fren") << QStringLiteral("  FREN");
        QTest::newRow("empty field still searches") << QString() << QString();
    }
    // Checks one search end to end: field text, exactly one new server search carrying that text,
    // caption with the row count, grid rows, a re-enabled field, a hidden busy indicator and no
    // message.
    void typedTextIsSearchedAsShown()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        MessageLog messages;
        StockListHarness h(m_dealer);
        // pointAt directs the harness connection bagc to the shared server; every test that
        // searches needs it.
        m_server->pointAt(h.bagc);
        h.window.show();
        typeText(h.araedit, typed);
        QCOMPARE(h.araedit->text(), sent);
        // Counting from the current size keeps the check independent of searches that earlier
        // tests left in the shared server's log.
        const int before = m_server->searches().size();
        QVERIFY(search(h));
        QCOMPARE(m_server->searches().size(), before + 1);
        QCOMPARE(m_server->searches().last(), sent);
        // The caption is the record count, "=" and the plain title; 12 rows would give "12=Stok
        // Listesi".
        QCOMPARE(h.caption(), QString::number(h.stok.recordCount()) + QStringLiteral("=Stok Listesi"));
        QCOMPARE(h.tab->cxGrid1()->rowCount(), h.stok.recordCount());
        QVERIFY(h.araedit->isEnabled());
        QVERIFY(h.gifstokara->isHidden());
        QVERIFY(messages.requests.isEmpty());
    }

    // Pasted text is upper-cased but keeps its accents, unlike typed text in the previous test.
    void pastedTextIsOnlyUpperCased()
    {
        StockListHarness h(m_dealer);
        QGuiApplication::clipboard()->setText(QStringLiteral("şöç"));
        h.araedit->paste();
        QCOMPARE(h.araedit->text(), QStringLiteral("ŞÖÇ"));
    }

    // A search switches to the first tab, disables the field and shows gifstokara until it ends; a
    // second Ara and a click on temizle during the run are both ignored.
    void searchFieldIsDisabledWhileSearching()
    {
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.window.show();
        h.tabs->setCurrentIndex(1);
        QSignalSpy finished(h.tab.get(), &vorpa::StockListTab::searchFinished);
        h.tab->Ara();
        QCOMPARE(h.tabs->currentIndex(), 0);
        QVERIFY(!h.araedit->isEnabled());
        QVERIFY(!h.gifstokara->isHidden());
        // A second search would emit a second searchFinished; the count of 1 checked below shows
        // none started.
        h.tab->Ara(); // ignored while one runs
        h.temizle->click();
        // Waits for the only search to end.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(h.stok.recordCount() > 0); // "Temizle" did not clear during the search
    }

    // Every kind of failure empties the list, says so once and puts the plain caption back.
    void failedSearch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("server down") << QStringLiteral("down");
        QTest::newRow("server refuses") << QStringLiteral("refuse");
        QTest::newRow("result without IND1") << QStringLiteral("no IND1");
    }
    // Each case first fills the list with a good search, so the checks after the failing search
    // prove the list was emptied rather than never filled.
    void failedSearch()
    {
        QFETCH(QString, kind);
        MessageLog messages;
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.window.show();
        QTest::keyClicks(h.araedit, QStringLiteral("fren"));
        QVERIFY(search(h));
        QVERIFY(h.stok.recordCount() > 0);

        // This dispatcher answers VorpaStokAraGetir with a packet holding only STOK_STOKNO, which
        // makes the "no IND1" case.
        vorpa::Dispatcher dispatcher;
        dispatcher.registerOperation(QStringLiteral("VorpaStokAraGetir"), [](const vorpa::CallParams &) {
            return vorpa::CallResult::packet(vorpa::DataSet({{QStringLiteral("STOK_STOKNO"), vorpa::FieldType::Int32}}));
        });
        // Built for every row but listens only in the "no IND1" case.
        vorpa::RemoteServer partial(dispatcher);
        if (kind == QLatin1String("down")) {
            // Static, so the refused port stays reserved for the whole run and every row reuses
            // it.
            static RefusedPort closed;
            h.bagc.setPort(closed.port());
        } else if (kind == QLatin1String("refuse")) {
            // The test expects the shared server to refuse a search text of 201 characters.
            h.araedit->setText(QString(201, u'A'));
        } else {
            QVERIFY(partial.listen(QHostAddress::LocalHost, 0));
            h.bagc.setPort(partial.port());
        }
        // Drops the first search's messages so that only the failing one is counted.
        messages.requests.clear();
        QVERIFY(!search(h));
        QCOMPARE(h.stok.recordCount(), 0);
        QCOMPARE(h.caption(), QStringLiteral("Stok Listesi"));
        QVERIFY(h.araedit->isEnabled());
        QVERIFY(!messages.requests.isEmpty());
        const MessageRequest &last = messages.requests.last();
        QCOMPARE(last.text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QCOMPARE(last.kind, std::optional(vorpa::MessageKind::Error));
        // Exactly one copy of the connection error, whatever number of retries ran.
        QCOMPARE(messages.texts().count(last.text), 1);
    }

    // Clearing empties the data set, drops column filters the user set, returns to the first tab
    // and empties the search field.
    void clearEmptiesListAndField()
    {
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.window.show();
        QTest::keyClicks(h.araedit, QStringLiteral("fren"));
        QVERIFY(search(h));
        // Filters MARKA on the first row's value so the grid has a filter to lose.
        h.tab->cxGrid1()->setColumnFilter(QStringLiteral("MARKA"), {h.stok.stringValue(0, h.stok.fieldIndex(QStringLiteral("MARKA")))});
        QVERIFY(h.tab->cxGrid1()->hasFilters());
        h.tabs->setCurrentIndex(1);
        h.temizle->click();
        QCOMPARE(h.stok.recordCount(), 0);
        QCOMPARE(h.caption(), QStringLiteral("Stok Listesi"));
        QCOMPARE(h.tabs->currentIndex(), 0);
        QVERIFY(!h.tab->cxGrid1()->hasFilters());
        QVERIFY(h.araedit->text().isEmpty());
    }

    // A customer change empties the list but keeps a count in the caption, "0=Stok Listesi",
    // unlike a clear or a failure, which show the plain title.
    void customerChangeLeavesEmptyList()
    {
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.window.show();
        QVERIFY(search(h));
        h.tabs->setCurrentIndex(1);
        h.tab->CariDegisti();
        QCOMPARE(h.stok.recordCount(), 0);
        QCOMPARE(h.caption(), QStringLiteral("0=Stok Listesi"));
        QCOMPARE(h.tabs->currentIndex(), 0);
    }

    // The boundary lies between 1152 and 1153 pixels of window width; 900 and 1600 check cases far
    // from it.
    void layoutFollowsWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1152 narrow") << 1152 << false;
        QTest::newRow("1153 wide") << 1153 << true;
        QTest::newRow("1600 wide") << 1600 << true;
        QTest::newRow("900 narrow") << 900 << false;
    }
    // The wide layout shows the four price columns at row height 60; the narrow one hides them,
    // shows the single price information column and uses row height 100.
    void layoutFollowsWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        StockListHarness h(m_dealer, 1000);
        m_server->pointAt(h.bagc);
        vorpa::DataGrid *grid = h.tab->cxGrid1();
        // Making OEM2 visible lets the narrow branch check that a column the user showed gets
        // width 80.
        grid->setColumnVisible(QStringLiteral("OEM2"), true); // as the user may choose
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        // Searching for "A" brings many rows, so prices of every length get measured.
        h.araedit->setText(QStringLiteral("A")); // rows with prices of every size
        QVERIFY(search(h));
        QVERIFY(h.stok.recordCount() > 0);
        h.window.resize(width, 800);
        // QTRY_COMPARE polls because the layout follows the resize through the event loop.
        QTRY_COMPARE(grid->rowHeight(), wide ? 60 : 100);
        for (const char *field : {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"})
            QCOMPARE(grid->isColumnVisible(QString::fromLatin1(field)), wide);
        QCOMPARE(grid->isColumnVisible(vorpa::StockListGrid::PriceInfoColumn), !wide);
        if (!wide) {
            // 150 pixels, widened where the largest prices would be cut.
            const int priceWidth = grid->columnWidth(vorpa::StockListGrid::PriceInfoColumn);
            QVERIFY(priceWidth >= 150);
            const QFontMetrics fm(grid->look().font);
            for (int row = 0; row < h.stok.recordCount(); ++row)
                for (const QString &line : vorpa::PriceInfoText(vorpa::PriceInfo::fromRow(vorpa::RowValues(&h.stok, row)))
                                               .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                    QVERIFY2(fm.horizontalAdvance(line) + 20 <= priceWidth, qPrintable(line));
            QCOMPARE(grid->columnWidth(QStringLiteral("OEM2")), 80);
        } else {
            // By weight, no column narrower than its caption or its numbers.
            QCOMPARE(weightRuleFault(*grid), QString());
        }
    }

    // A disabled search field marks a running search; the narrowing resize must leave the row
    // height alone while it lasts.
    void layoutWaitsWhileSearching()
    {
        StockListHarness h(m_dealer, 1300);
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        // Starts from the wide layout at 1300 pixels, with row height 60.
        QTRY_COMPARE(h.tab->cxGrid1()->rowHeight(), 60);
        h.araedit->setEnabled(false);
        h.window.resize(1000, 800);
        // 50 ms lets any queued layout run; the height must still be 60 afterwards.
        QTest::qWait(50);
        QCOMPARE(h.tab->cxGrid1()->rowHeight(), 60);
    }

    // Each row gives list, campaign, net and VAT-inclusive prices and the expected text.
    void priceInformationText_data()
    {
        QTest::addColumn<double>("list");
        QTest::addColumn<double>("campaign");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<QString>("text");
        QTest::newRow("no campaign") << 1250.0 << 0.0 << 1000.0 << 1200.0
                                     << QStringLiteral("Liste Fiyatı: 1.250,00\r\nNetFiyat: 1.000,00\r\nKDV li Fiyat: 1.200,00\r\n");
        // A negative campaign price drops the campaign line just as zero does.
        QTest::newRow("negative campaign") << 10.0 << -5.0 << 9.5 << 11.4
                                           << QStringLiteral("Liste Fiyatı: 10,00\r\nNetFiyat: 9,50\r\nKDV li Fiyat: 11,40\r\n");
        // Two-decimal output: 1234567.891 gives 1.234.567,89 and 0.005 gives 0,01; the positive
        // campaign 0.5 adds the Kampanyalı line, and a zero net still prints 0,00.
        QTest::newRow("campaign") << 1234567.891 << 0.5 << 0.0 << 0.005
                                  << QStringLiteral("Liste Fiyatı: 1.234.567,89\r\nKampanyalı Fiyat: 0,50\r\n"
                                                    "NetFiyat: 0,00\r\nKDV li Fiyat: 0,01\r\n");
    }
    void priceInformationText()
    {
        QFETCH(double, list);
        QFETCH(double, campaign);
        QFETCH(double, net);
        QFETCH(double, withVat);
        QFETCH(QString, text);
        // The braced values fill the price info in the same order as the data columns.
        QCOMPARE(vorpa::PriceInfoText({list, campaign, net, withVat}), text);
    }

    // The drawn cell fills with the colour of its row's state and leaves the margins empty.
    void priceInformationCellBackground_data()
    {
        // Row 0 takes the even colour and row 1 the odd one, so counting starts at zero as even.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("even row") << 0 << false << QColor(239, 239, 239);
        QTest::newRow("odd row") << 1 << false << QColor(255, 255, 255);
        QTest::newRow("selected") << 1 << true << QColor(210, 240, 249);
    }
    void priceInformationCellBackground()
    {
        QFETCH(int, row);
        QFETCH(bool, selected);
        QFETCH(QColor, expected);
        vorpa::DataSet rows({{QStringLiteral("LISTEFIYAT1"), vorpa::FieldType::Double},
                             {QStringLiteral("KAMPFIYAT"), vorpa::FieldType::Double},
                             {QStringLiteral("NETFIYAT"), vorpa::FieldType::Double},
                             {QStringLiteral("KDVDAHIL"), vorpa::FieldType::Double}});
        rows.appendRow({1250.0, 0.0, 1000.0, 1200.0});
        rows.appendRow({1250.0, 0.0, 1000.0, 1200.0});
        // The style background is red and the image starts blue, so either colour in the result
        // means a wrong fill or an unpainted area.
        vorpa::CellStyle style;
        style.evenBackground = QColor(239, 239, 239);
        style.oddBackground = QColor(255, 255, 255);
        style.selectedBackground = QColor(210, 240, 249);
        style.background = Qt::red; // must not be used: the cell picks its own colour
        style.textColor = Qt::black;
        style.selectedTextColor = Qt::black;
        style.selected = selected;
        // 150 by 100 pixels matches the narrow layout's minimum column width and row height
        // checked above.
        QImage image(150, 100, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        vorpa::DrawPriceInfoCell(&painter, image.rect(), vorpa::RowValues(&rows, row), style);
        painter.end();
        // (2,2) lies in the top-left corner and (145,50) in the right margin; both must carry the
        // row colour, so the fill covers the whole rect.
        QCOMPARE(QColor(image.pixel(2, 2)), expected);
        QCOMPARE(QColor(image.pixel(145, 50)), expected); // inside the right margin
        // Right-aligned: some text ink close to the right margin, none close to the left.
        bool inkRight = false;
        // Scans x from 120 to 139 on every line for a pixel that is not the background, which can
        // only be text, and stops after the first line that has one.
        for (int y = 0; y < 100 && !inkRight; ++y)
            for (int x = 120; x < 140; ++x)
                inkRight = inkRight || QColor(image.pixel(x, y)) != expected;
        QVERIFY(inkRight);
    }

    // Double-click on an item already in the basket opens that line with the basket's quantity;
    // cancelling sends and reloads nothing, confirming changes the line with its own rates.
    void itemInBasketOpensItsLine()
    {
        MessageLog messages;
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.window.show();
        // Loads the basket first to read one of its lines before searching.
        QVERIFY(h.basket.SepetiYenile());
        QVERIFY(h.sepet.recordCount() > 0);
        h.sepet.first();
        const int stokno = int(h.sepet.fieldByName(QStringLiteral("STOKNO")).toLongLong());
        const int sirano = int(h.sepet.fieldByName(QStringLiteral("SIRANO")).toLongLong());
        const int miktar = qRound(h.sepet.fieldByName(QStringLiteral("MIKTAR")).toDouble());
        const QString barkod = h.sepet.fieldByName(QStringLiteral("BARKOD")).toString();
        const double ind1 = h.sepet.fieldByName(QStringLiteral("INDIRIMORANI1")).toDouble();
        // Closed so the test can see the tab reload the basket by itself.
        h.sepet.close(); // the list loads the basket itself when it needs it

        // Searching by the line's barcode brings that item into the results.
        h.araedit->setText(barkod);
        QVERIFY(search(h));
        const int row = rowOfStock(h.stok, stokno);
        QVERIFY(row >= 0);
        h.tab->cxGrid1()->setFocusedRow(row);

        // Armed before the double click, because the dialog's loop blocks until this handler
        // closes it.
        int shownQuantity = -1;
        whenModal<Tstokayarinti>([&](Tstokayarinti &d) {
            shownQuantity = d.adet->value();
            // ParcaliTus2 closes the dialog without adding; the checks below show that no basket
            // call was made.
            d.ParcaliTus2->click();
        });
        const int callsBefore = m_server->basketCalls().size();
        // Returns only after the handler above has closed the modal dialog.
        emit h.tab->cxGrid1()->rowDoubleClicked(row, 0);
        QCOMPARE(shownQuantity, miktar);
        QCOMPARE(m_server->basketCalls().size(), callsBefore);
        // Counted after the cancel, so the later check sees only loads caused by the confirmation.
        const int loads = m_server->basketLoads();

        whenModal<Tstokayarinti>([&](Tstokayarinti &d) {
            d.adet->setValue(miktar + 4);
            // The rate is raised by 7 in the dialog, yet the call must still carry the line's
            // stored ind1.
            d.edindirim1->setValue(ind1 + 7); // typed rates are not what is sent for a basket line
            d.ParcaliTus1->click();
        });
        // SepeteEkle on the focused row opens the same dialog for the existing line.
        h.tab->SepeteEkle();
        const QList<ReferenceServer::BasketCall> calls = m_server->basketCalls();
        QCOMPARE(calls.size(), callsBefore + 1);
        QCOMPARE(calls.last().operation, QStringLiteral("SepetGuncelle2"));
        // SepetGuncelle2 names the line by its sirano with stokno 0, and carries the new quantity,
        // miktar plus 4.
        QCOMPARE(calls.last().stokno, 0);
        QCOMPARE(calls.last().sirano, sirano);
        QCOMPARE(calls.last().miktar, double(miktar + 4));
        QCOMPARE(calls.last().ind[0], ind1);
        // The reload after the change is what brings the new quantity into sepet.
        QVERIFY(m_server->basketLoads() > loads);
        QVERIFY(h.sepet.locate(QStringLiteral("SIRANO"), sirano));
        QCOMPARE(h.sepet.fieldByName(QStringLiteral("MIKTAR")).toDouble(), double(miktar + 4));
        QVERIFY(messages.requests.isEmpty());
    }

    // An item not in the basket opens a new line filled from its row; confirming adds it.
    void newItemAddsLine_data()
    {
        // staff is false in both rows, so GridPanel2 must stay hidden for these sessions.
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("staff");
        QTest::newRow("dealer") << QString::fromLatin1(vorpa::SampleData::DemoWorkstation) << false;
        QTest::newRow("dealer role 3") << QStringLiteral("VORPA-MARMARA") << false;
    }
    void newItemAddsLine()
    {
        QFETCH(QString, workstation);
        QFETCH(bool, staff);
        MessageLog messages;
        StockListHarness h(m_server->session(workstation));
        // mid(6) passes the workstation name from its seventh character on.
        m_server->pointAt(h.bagc, workstation.mid(6));
        h.window.show();
        QVERIFY(search(h));
        QVERIFY(h.basket.SepetiYenile());
        int row = -1;
        // Picks the first result row whose STOK_STOKNO is not in the basket.
        for (int r = 0; r < h.stok.recordCount() && row < 0; ++r) {
            const int stokno = int(h.stok.intValue(r, h.stok.fieldIndex(QStringLiteral("STOK_STOKNO"))));
            if (!h.sepet.locate(QStringLiteral("STOKNO"), stokno))
                row = r;
        }
        QVERIFY(row >= 0);
        // Moves the current record so that fieldByName reads this row.
        h.stok.setRecNo(row);
        const int stokno = int(h.stok.fieldByName(QStringLiteral("STOK_STOKNO")).toLongLong());
        const double fiyat = h.stok.fieldByName(QStringLiteral("FIYAT")).toDouble();
        const int k = int(h.stok.fieldByName(QStringLiteral("K")).toLongLong());
        h.tab->cxGrid1()->setFocusedRow(row);

        bool panelShown = true;
        QString caption;
        whenModal<Tstokayarinti>([&](Tstokayarinti &d) {
            panelShown = d.GridPanel2->isVisible();
            caption = d.indirimoran->text();
            d.adet->setValue(3);
            d.ParcaliTus1->click();
        });
        h.tab->SepeteEkle();
        QCOMPARE(panelShown, staff);
        // The rate caption depends on K: a positive K gives the Kampanyalı prefix, any other the
        // İndirim percentage.
        QVERIFY(caption.startsWith(k > 0 ? QStringLiteral("Kampanyalı ") : QStringLiteral("İndirim: %")));
        const ReferenceServer::BasketCall call = m_server->basketCalls().last();
        // A new line goes out as SepetEkle2 with the row's stock number, FIYAT and K and the typed
        // quantity of 3.
        QCOMPARE(call.operation, QStringLiteral("SepetEkle2"));
        QCOMPARE(call.stokno, stokno);
        QCOMPARE(call.miktar, 3.0);
        QCOMPARE(call.fiyat, fiyat);
        QCOMPARE(call.k, k);
        QVERIFY(h.sepet.locate(QStringLiteral("STOKNO"), stokno));
        QVERIFY(messages.requests.isEmpty());
    }

    // With no focused row in a grid that was never searched, all three actions return without
    // loading the basket or opening a modal window.
    void noFocusedRowDoesNothing()
    {
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        const int loads = m_server->basketLoads();
        // Records modal windows opened while it lives; its list must stay empty.
        ModalWatch watch;
        h.tab->SepeteEkle();
        h.tab->StokHareketleri();
        h.tab->SiparisleriGoster();
        QCOMPARE(m_server->basketLoads(), loads);
        QCOMPARE(watch.opened, QStringList());
    }

    // A server whose SepetEkle2 answers 0 to every call.
    void addRefusedWithZeroChangesNothing()
    {
        ReferenceServer refusing([](vorpa::Dispatcher &d, ServerMethods1 &) {
            d.registerOperation(QStringLiteral("SepetEkle2"),
                                [](const vorpa::CallParams &) { return vorpa::CallResult::integer(0); });
        });
        MessageLog messages;
        StockListHarness h(refusing.session());
        refusing.pointAt(h.bagc);
        QVERIFY(search(h));
        QVERIFY(h.basket.SepetiYenile());
        const int lines = h.sepet.recordCount();
        const int loads = refusing.basketLoads();
        h.stok.first();
        // The first stock row is added straight through the basket; a 0 answer must leave the
        // basket unloaded and unchanged, with no message.
        h.basket.SatirEkle(h.stok, 2, 10, 0, 0, 0, 0);
        QCOMPARE(refusing.basketLoads(), loads);
        QCOMPARE(h.sepet.recordCount(), lines);
        QVERIFY(messages.requests.isEmpty());
    }

    // Answer kinds for ResimVer5 and what each must do to an ImageControl that already holds a 5
    // by 5 picture.
    void stockPicture_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole picture") << QStringLiteral("whole") << true << QString();
        // A stream that announces 10 more bytes than it carries.
        QTest::newRow("shorter than announced") << QStringLiteral("short") << false << QString();
        // Messages are matched as prefixes, so the rest of the text may vary.
        QTest::newRow("not a JPEG") << QStringLiteral("garbage") << false << QStringLiteral("PictureDecodeError: ");
        QTest::newRow("server error") << QStringLiteral("error") << false << QStringLiteral("RemoteError: Resim yok");
    }
    void stockPicture()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QFETCH(QString, message);
        // Wraps the real ResimVer5 of ServerMethods1 and alters its result according to the row.
        ReferenceServer server([answer](vorpa::Dispatcher &d, ServerMethods1 &m) {
            d.registerOperation(QStringLiteral("ResimVer5"), [answer, &m](const vorpa::CallParams &p) {
                const QByteArray jpeg = m.ResimVer5(p.integer(0));
                if (answer == QLatin1String("short"))
                    return vorpa::CallResult::stream(jpeg, jpeg.size() + 10);
                if (answer == QLatin1String("garbage"))
                    return vorpa::CallResult::stream(QByteArray(3000, 'x'));
                if (answer == QLatin1String("error"))
                    throw std::runtime_error("Resim yok");
                return vorpa::CallResult::stream(jpeg);
            });
        });
        MessageLog messages;
        StockListHarness h(server.session());
        server.pointAt(h.bagc);
        vorpa::ImageControl picture;
        // The green 5 by 5 pixmap marks the previous picture: a change of size means it was
        // replaced.
        QPixmap builtIn(5, 5);
        builtIn.fill(Qt::green);
        picture.setPicture(builtIn);
        // Lowest stock number that has a row in stok_resim.
        const int withPicture = server.store().scalar(QStringLiteral("SELECT MIN(STOKNO) FROM stok_resim")).toInt();
        QVERIFY(withPicture > 0);
        h.basket.StokResmiAl(withPicture, &picture);
        QCOMPARE(picture.picture().size() != builtIn.size(), replaced);
        if (message.isEmpty()) {
            QVERIFY(messages.requests.isEmpty());
        } else {
            QCOMPARE(messages.requests.size(), 1);
            QVERIFY2(messages.requests.first().text.startsWith(message), qPrintable(messages.requests.first().text));
            // Picture messages carry no kind, unlike the connection error, whose kind is Error.
            QVERIFY(!messages.requests.first().kind.has_value());
        }
        // The connection is not left open after a picture fetch, whatever the outcome.
        QVERIFY(!h.bagc.Connected());
    }

    // The pop-up menu: its entries in order; the two movement windows open on the focused item.
    void popupMenu()
    {
        StockListHarness h(m_dealer);
        m_server->pointAt(h.bagc);
        h.window.show();
        QVERIFY(search(h));
        QStringList entries;
        // Separators are written as "-" so that entries and separators are compared in one ordered
        // list.
        for (QAction *a : h.tab->popstok()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("Sepete Ekle"), QStringLiteral("-"),
                                        QStringLiteral("Sipariş Bakiyeleriniz"), QStringLiteral("-"),
                                        QStringLiteral("Siparişleri Göster"), QStringLiteral("-"),
                                        QStringLiteral("Stok Hareketleri"), QStringLiteral("-"),
                                        QStringLiteral("Muadillerini Göster")}));
        h.tab->cxGrid1()->setFocusedRow(0);
        const int stokno = int(h.stok.intValue(0, h.stok.fieldIndex(QStringLiteral("STOK_STOKNO"))));

        {
            ModalWatch watch;
            // Indices count separators: entries sit at 0, 2, 4, 6 and 8 with separators between
            // them.
            h.tab->popstok()->actions().at(2)->trigger(); // "Sipariş Bakiyeleriniz": nothing opens
            QCoreApplication::processEvents();
            QCOMPARE(watch.opened, QStringList());
        }

        int shownStock = -1;
        // The window opened from index 4 must show the focused row's stock number.
        whenModal<Ttumsiparisler>([&](Ttumsiparisler &w) {
            shownStock = w.stokno;
            w.reject();
        });
        h.tab->popstok()->actions().at(4)->trigger();
        QCOMPARE(shownStock, stokno);

        bool movementsShown = false;
        whenModal<Thareket_stok>([&](Thareket_stok &w) {
            // The window from index 6 must open with its har data set already active.
            movementsShown = w.har.isActive();
            w.reject();
        });
        h.tab->popstok()->actions().at(6)->trigger();
        QVERIFY(movementsShown);
    }

    // "Muadillerini Göster": a part sold under three brands with one OEM number lists the other
    // two, in stock first, below the part itself, whose row is marked; a part without OEM
    // numbers offers nothing.
    void alternatesOfAPart()
    {
        // Its own server, so the stock changes below leave the shared one untouched.
        ReferenceServer server;
        vorpa::Store &store = server.store();
        // One of the sample data's alternate groups of three.
        const QString oem = store.scalar(QStringLiteral(
            "SELECT OEMNO FROM stok WHERE OEMNO <> '' GROUP BY OEMNO HAVING COUNT(*) = 3 ORDER BY MIN(STOKNO) LIMIT 1")).toString();
        // Fails if the sample data has no group of exactly three parts sharing an OEM number.
        QVERIFY(!oem.isEmpty());
        QList<int> group;
        QStringList brands;
        QSqlQuery q = store.run(QStringLiteral("SELECT STOKNO, MARKA FROM stok WHERE OEMNO = ? ORDER BY STOKNO"), {oem});
        while (q.next()) {
            group << q.value(0).toInt();
            brands << q.value(1).toString();
        }
        QCOMPARE(group.size(), 3);
        // The three parts must belong to three different brands.
        QCOMPARE(QSet<QString>(brands.begin(), brands.end()).size(), 3);
        // The first alternate out of stock, the second in stock: the second comes first.
        store.run(QStringLiteral("UPDATE stok SET DURUM = 0 WHERE STOKNO IN (?, ?)"), {group.at(0), group.at(1)});
        store.run(QStringLiteral("UPDATE stok SET DURUM = 1 WHERE STOKNO = ?"), {group.at(2)});
        const QString barkod = store.scalar(QStringLiteral("SELECT BARKOD FROM stok WHERE STOKNO = ?"), {group.at(0)}).toString();

        StockListHarness h(server.session());
        server.pointAt(h.bagc);
        h.window.show();
        h.araedit->setText(barkod);
        QVERIFY(search(h));
        const int original = rowOfStock(h.stok, group.at(0));
        QVERIFY(original >= 0);
        h.tab->cxGrid1()->setFocusedRow(original);
        // The last menu entry; aboutToShow is emitted by hand so the menu updates the entry for
        // the focused row without being shown.
        QAction *alternates = h.tab->popstok()->actions().constLast();
        emit h.tab->popstok()->aboutToShow();
        QVERIFY(alternates->isEnabled());
        // Moves to the second tab, so that the later check for tab 0 proves the tab switched back.
        h.tabs->setCurrentIndex(1);
        {
            MessageLog messages;
            QSignalSpy finished(h.tab.get(), &vorpa::StockListTab::searchFinished);
            alternates->trigger();
            QVERIFY(finished.wait(60000));
            QVERIFY(finished.first().first().toBool());
            QCOMPARE(messages.texts(), QStringList());
        }
        const int stockNo = h.stok.fieldIndex(QStringLiteral("STOK_STOKNO"));
        QList<int> shown;
        for (int row = 0; row < h.stok.recordCount(); ++row)
            shown << h.stok.value(row, stockNo).toInt();
        // The original first, then group.at(2) with DURUM 1 ahead of group.at(1) with DURUM 0.
        QCOMPARE(shown, (QList<int>{group.at(0), group.at(2), group.at(1)}));
        QCOMPARE(h.caption(), QStringLiteral("3=Stok Listesi"));
        QCOMPARE(h.tabs->currentIndex(), 0);
        // The marked stock number is the original part's.
        QCOMPARE(h.tab->markedStockNo(), group.at(0));
        // Only the part being replaced is painted in the mark's colour.
        h.tab->cxGrid1()->setFocusedRow(2);
        // Focus moved to row 2 and 50 ms given to repaint, so rows 0 and 1 are not drawn as
        // selected.
        QTest::qWait(50);
        const QImage picture = h.tab->cxGrid1()->view()->viewport()->grab().toImage();
        auto rowColour = [&](int row) {
            // Samples 2 pixels inside the top-left corner of the ADI cell.
            const QRect cell = h.tab->cxGrid1()->view()->visualRect(h.tab->cxGrid1()->view()->model()->index(row, h.tab->cxGrid1()->columnIndex(QStringLiteral("ADI"))));
            return picture.pixelColor(cell.left() + 2, cell.top() + 2);
        };
        QCOMPARE(rowColour(0), vorpa::StockListTab::MarkedRowColor);
        QVERIFY(rowColour(1) != vorpa::StockListTab::MarkedRowColor);

        // A new search takes the mark away.
        QVERIFY(search(h));
        // 0 means that no row is marked.
        QCOMPARE(h.tab->markedStockNo(), 0);

        // A part without OEM numbers: the entry is not offered, and asked anyway it only says so.
        store.run(QStringLiteral("UPDATE stok SET OEMNO = '', OEM1 = '', OEM2 = '', OEM3 = '', OEM4 = '' WHERE STOKNO = ?"),
                  {group.at(0)});
        // Searching again picks up the emptied OEM columns.
        QVERIFY(search(h));
        h.tab->cxGrid1()->setFocusedRow(rowOfStock(h.stok, group.at(0)));
        emit h.tab->popstok()->aboutToShow();
        QVERIFY(!alternates->isEnabled());
        const int searches = int(server.searches().size());
        MessageLog messages;
        // Called directly, past the disabled action.
        h.tab->MuadilleriGoster();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Bu parçanın OEM numarası yok; muadili aranamaz.")});
        // No search ran, and the current list stays as it was.
        QCOMPARE(int(server.searches().size()), searches);
        QVERIFY(rowOfStock(h.stok, group.at(0)) >= 0);
    }

    // The README's picture of a part's alternates, made only when asked:
    //     VORPA_SCREENSHOT_DIR=docs/screenshots build/tests/mainwindow/tst_stocklist alternatesScreenshot
    void alternatesScreenshot()
    {
        // Skipped unless the variable names an output folder, so normal runs write no file.
        const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VORPA_SCREENSHOT_DIR not set");
        // Applies the morvane named style before the window is built.
        vorpa::ApplyNamedStyle(*qApp, "morvane");
        ReferenceServer server;
        // A part out of stock that three other brands sell under its OEM number.
        const QString oem = server.store().scalar(QStringLiteral(
            "SELECT OEMNO FROM stok WHERE OEMNO <> '' GROUP BY OEMNO HAVING COUNT(*) = 4 ORDER BY MIN(STOKNO) LIMIT 1")).toString();
        QVERIFY(!oem.isEmpty());
        // The lowest stock number in the group of four is taken as the original part.
        const int original = server.store().scalar(QStringLiteral("SELECT MIN(STOKNO) FROM stok WHERE OEMNO = ?"), {oem}).toInt();
        // 1400 pixels wide, on the wide side of the 1152/1153 boundary.
        StockListHarness h(server.session(), 1400);
        server.pointAt(h.bagc);
        h.window.resize(1400, 640);
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.araedit->setText(server.store().scalar(QStringLiteral("SELECT BARKOD FROM stok WHERE STOKNO = ?"), {original}).toString());
        QVERIFY(search(h));
        h.tab->cxGrid1()->setFocusedRow(rowOfStock(h.stok, original));
        QSignalSpy finished(h.tab.get(), &vorpa::StockListTab::searchFinished);
        h.tab->MuadilleriGoster();
        QVERIFY(finished.wait(60000));
        // Row 1 is focused so that the marked row 0 is drawn in its mark colour rather than as the
        // selection.
        h.tab->cxGrid1()->setFocusedRow(1);
        // 300 ms for painting to settle before the grab.
        QTest::qWait(300);
        // The test fails when the image cannot be saved, for example when the folder does not
        // exist.
        QVERIFY(h.window.grab().save(dir + QStringLiteral("/alternates.png")));
    }

private:
    // Shared reference server for tests that do not build their own; reset in cleanupTestCase.
    std::unique_ptr<ReferenceServer> m_server;
    // Session of the DEMO dealer, checked in initTestCase.
    TSonucBilgisi m_dealer;
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot in order;
// the moc include is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestStockList)
#include "tst_stocklist.moc"
