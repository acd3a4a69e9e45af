/*
 * Exercises the balance-orders window Tbakiyesiparisler, its balance-change and price-change
 * dialogs, the three ways it is opened, and the server operations behind them, all against one
 * ReferenceServer built in initTestCase. The server keeps its own methods but two operations are
 * re-registered: the order footer counts every call in footerCalls, and the balance list answers
 * FixtureCustomer with totalsFixture. The shared connection bag is pointed back at the server
 * before each test by init, since some tests log it in as another user. Message boxes are answered
 * by a Messages instance, and modal dialogs are driven by whenModal timers that run inside the
 * blocking call that opens them.
 */
#include "../widgets/WeightRule.h"
#include "../mainwindow/ReferenceServer.h"

#include "DataGrid.h"
#include "MorvaneStyle.h"
#include "NumberFormat.h"
#include "RemoteError.h"
#include "mainwindow/Unit1.h"
#include "staff/bakiyedegistiru.h"
#include "staff/bakiyesiparisleru.h"
#include "staff/fiyatdegistiru.h"
#include "staff/seccariu.h"
#include "utils.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

using vorpa::DataSet;
using vorpa::FieldType;
using Acan = Tbakiyesiparisler::Acan;

// Lets Acan be a QTest data column, so roleRules_data can add it and roleRules can QFETCH it.
Q_DECLARE_METATYPE(Tbakiyesiparisler::Acan)

namespace {

// A customer the server answers with a fixed list, for the totals.
constexpr int FixtureCustomer = 900;

// Two lines of one order: amounts 250 and 150, discounts 50 and 0, line tax rates that are not
// the flat 20 %.
DataSet totalsFixture(int order)
{
    DataSet rows({{QStringLiteral("SIRANO"), FieldType::Int32},
                  {QStringLiteral("IDNO"), FieldType::Int32},
                  {QStringLiteral("VERILISTARIHI"), FieldType::DateTime},
                  {QStringLiteral("BARKOD"), FieldType::String},
                  {QStringLiteral("MIKTAR"), FieldType::Double},
                  {QStringLiteral("TUTAR"), FieldType::Double},
                  {QStringLiteral("INDIRIMTUTAR"), FieldType::Double},
                  {QStringLiteral("KDV"), FieldType::Double},
                  {QStringLiteral("KALAN"), FieldType::Double}});
    // Values follow the field order above. Both lines carry the same IDNO, so the first line's
    // footer asks for that order. MIKTAR 5 + 3 and KALAN 2 + 3 give the 8,00 and 5,00 that
    // loadShowsTotalsAndFooter expects in the grid footer.
    rows.appendRow({1, order, 45000.0, QStringLiteral("FRN-1"), 5.0, 250.0, 50.0, 10.0, 2.0});
    rows.appendRow({2, order, 45001.0, QStringLiteral("FLT-2"), 3.0, 150.0, 0.0, 18.0, 3.0});
    return rows;
}

// Answers every message box with one result and keeps what was asked.
struct Messages {
    // Every request in the order it was made; tests index it to check the question and then the
    // result message.
    QList<vorpa::MessageRequest> asked;
    explicit Messages(int answer)
    {
        // Installs a global handler that captures this, so the instance must live as long as any
        // message can appear. A later Messages takes over from an earlier one, which is how
        // changeRoundTrip counts the declined question only in no. Destroying any instance clears
        // the handler rather than restoring the one before.
        vorpa::setMessageHandler([this, answer](const vorpa::MessageRequest &r) {
            asked << r;
            // The fixed answer becomes the box's result; for example, Yes lets a confirmation go
            // ahead and No stops it.
            return answer;
        });
    }
    ~Messages() { vorpa::setMessageHandler({}); }
    // Only the texts, in order; comparing them with an empty list shows that no message was
    // raised.
    QStringList texts() const
    {
        QStringList t;
        for (const vorpa::MessageRequest &r : asked)
            t << r.text;
        return t;
    }
};

// Runs handle on the first modal dialog of type T once it is up. A dialog still open a while
// after handle is rejected, so that a test fails instead of hanging.
template <typename T>
QPointer<QTimer> whenModal(std::function<void(T &)> handle)
{
    // Parented to qApp so the poller survives even if it never finds a dialog. It polls every 10
    // ms because the call that opens the dialog does not return until the dialog closes, so the
    // handler has to run from inside that dialog's event loop.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        // qobject_cast gives null when no modal widget is up or when it is of another type; the
        // timer then keeps polling. A dialog that is active but not yet visible is also left for a
        // later tick.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping before handle runs means handle runs once. deleteLater is used instead of
        // delete because this code runs inside the timer's own timeout slot.
        timer->stop();
        timer->deleteLater();
        // handle may close the dialog, and some windows free themselves when closed, so the 5 s
        // check reaches the dialog only through a QPointer.
        QPointer<T> guard(dialog);
        handle(*dialog);
        QTimer::singleShot(5000, [guard] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    timer->start();
    // A poller still running after 15 s removes itself. Using the timer as context drops this shot
    // if the timer was deleted earlier. The returned QPointer lets a caller delete a poller that
    // found nothing, and reads null once it is gone.
    QTimer::singleShot(15000, timer, [timer] { timer->deleteLater(); });
    return timer;
}

// Returns the first descendant button whose text equals caption exactly. On no match, qFatal
// aborts the whole run instead of failing one test.
QPushButton *button(QWidget *window, const QString &caption)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    qFatal("no button %s", qPrintable(caption));
}

// Replaces the whole text of a spin box by typing, as a keyboard would.
void retype(QAbstractSpinBox *box, const QString &text)
{
    // Focus comes first because the price dialog updates its labels as focus moves between fields.
    // Ctrl+A selects the whole text and Backspace clears it. An empty text leaves the box empty,
    // which the dialogs treat as unreadable.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(box, text);
}

// Linear search for the first row whose field, read as an integer, equals value; returns -1 when
// no row matches.
int rowWhere(const DataSet &rows, const QString &field, qint64 value)
{
    const int column = rows.fieldIndex(field);
    for (int row = 0; row < rows.recordCount(); ++row)
        if (rows.intValue(row, column) == value)
            return row;
    return -1;
}

QVariant lineValue(const DataSet &rows, int sirano, const char *field)
{
    const int row = rowWhere(rows, QStringLiteral("SIRANO"), sirano);
    return row < 0 ? QVariant() : rows.value(row, rows.fieldIndex(QString::fromLatin1(field)));
}

// Looks the name up first as a QLabel and then as a QPlainTextEdit, because some values, such as
// the order footer texts, sit in text boxes. An unknown name aborts the run.
QString labelText(QWidget *window, const char *name)
{
    if (auto *label = window->findChild<QLabel *>(QString::fromLatin1(name)))
        return label->text();
    if (auto *text = window->findChild<QPlainTextEdit *>(QString::fromLatin1(name)))
        return text->toPlainText();
    qFatal("no control %s", name);
}

} // namespace

// Slots run in declaration order, with init before each test. They share server, bag, footerCalls
// and fixtureOrder.
class TestBakiyeSiparisler : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any window is built, so numbers format with a decimal comma and dot grouping,
        // as in "1.250,50", which the expected strings rely on.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::setBeepHandler([](vorpa::BeepKind) {});
        // The callback receives the dispatcher and the server methods, so re-registered operations
        // can count calls or swap in fixture data and still reach the real implementation.
        server = std::make_unique<ReferenceServer>([this](vorpa::Dispatcher &d, ServerMethods1 &m) {
            using P = const vorpa::CallParams &;
            // Counts every footer request the window sends; tests compare the count to the number
            // of focus changes.
            d.registerOperation(QStringLiteral("SiparisAytintisiDip"), [this, &m](P p) {
                footerCalls.fetch_add(1);
                return vorpa::CallResult::record(m.SiparisAytintisiDip(p.integer(0), p.integer(1)).get());
            });
            // Only FixtureCustomer gets the two fixed lines, tied to fixtureOrder; every other
            // customer is answered from the store.
            d.registerOperation(QStringLiteral("BakiyelerVer2"), [this, &m](P p) {
                if (p.integer(0) == FixtureCustomer)
                    return vorpa::CallResult::reader(totalsFixture(fixtureOrder));
                return vorpa::CallResult::reader(m.BakiyelerVer2(p.integer(0)));
            });
        });
        // The fixture lines need a real order for their footer, so fixtureOrder is customer 2's
        // smallest order id. A result of 0 means the sample data holds no such order, and every
        // later footer check would be meaningless.
        fixtureOrder = server->store().scalar(QStringLiteral("SELECT MIN(IDNO) FROM siparis WHERE CARINO = 2")).toInt();
        QVERIFY(fixtureOrder > 0);
        server->pointAt(bag);
    }

    void cleanupTestCase() { vorpa::setBeepHandler({}); }

    // The documentation's picture of the tab, made only when asked for:
    //     VORPA_SCREENSHOT_DIR=docs/screenshots xvfb-run -a -s "-screen 0 1920x1080x24"
    //         build/tests/staff/tst_bakiyesiparisler screenshot
    // (one command line)
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VORPA_SCREENSHOT_DIR not set");
        // Applies the style that the documentation picture shows; the other tests run without it.
        vorpa::ApplyNamedStyle(*qApp, "morvane");
        Messages messages(vorpa::ModalResult::Ok);
        TForm1 form;
        // TForm1 has its own connection and session record, so both are pointed at the test server
        // before AnaBilgiAl loads the main data.
        server->pointAt(form.bagc());
        form.sbilgi().Kopyala(server->session());
        form.AnaBilgiAl();
        form.resize(1860, 900);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Showing the balances tab is what builds the embedded window (see balancesTab); the wait
        // lets it load and paint before the grab.
        form.sPageControl1()->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("sTabbakiyeler")));
        QTest::qWait(500);
        QVERIFY(form.grab().save(dir + QStringLiteral("/balances-tab.png")));
    }

    // The shared connection speaks for the sample dealer unless a test logs in as another user.
    void init()
    {
        // Resets the counter so each test counts from zero, and re-points bag because tests such
        // as changeRoundTrip log it in as another user.
        footerCalls = 0;
        server->pointAt(bag);
    }

    // The totals are rounded at every step and taxed at a flat 20 %.
    void totals_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QList<double>>("discounts");
        QTest::addColumn<QList<double>>("expected"); // Toplam, İndirim, Ara, Vergi, Genel
        // Traced: 250 + 150 = 400, discounts 50, 400 − 50 = 350, 20 % of 350 = 70, 350 + 70 = 420.
        QTest::newRow("two lines") << QList<double>{250, 150} << QList<double>{50, 0}
                                   << QList<double>{400, 50, 350, 70, 420};
        QTest::newRow("no lines") << QList<double>{} << QList<double>{} << QList<double>{0, 0, 0, 0, 0};
        // Rounding once at the end would give 0,02 instead of 0,03.
        QTest::newRow("rounded at every step") << QList<double>{0.005, 0.005, 0.005} << QList<double>{0, 0, 0}
                                               << QList<double>{0.03, 0, 0.03, 0.01, 0.04};
    }
    // In the rounded row, 0,03 is three lines of 0,01 each, and 20 % of 0,03 is 0,006, shown as
    // 0,01, so Genel is 0,04.
    void totals()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(QList<double>, discounts);
        QFETCH(QList<double>, expected);
        // Only TUTAR and INDIRIMTUTAR are given, which shows that Hesapla reads no other field.
        DataSet lines({{QStringLiteral("TUTAR"), FieldType::Double}, {QStringLiteral("INDIRIMTUTAR"), FieldType::Double}});
        // discounts must be at least as long as amounts; each data row gives both the same length.
        for (qsizetype i = 0; i < amounts.size(); ++i)
            lines.appendRow({amounts[i], discounts[i]});
        const Tbakiyesiparisler::Toplamlar t = Tbakiyesiparisler::Hesapla(lines, QLocale());
        QCOMPARE(t.toplam, expected[0]);
        QCOMPARE(t.indirim, expected[1]);
        QCOMPARE(t.ara, expected[2]);
        QCOMPARE(t.vergi, expected[3]);
        QCOMPARE(t.genel, expected[4]);
    }

    // After loading: the "Tutar" group, the grid's footer and the first line's order footer;
    // an empty list shows zeros and leaves the order footer alone.
    void loadShowsTotalsAndFooter_data()
    {
        QTest::addColumn<int>("customer");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("calls");
        // One footer call, because loading focuses the first line.
        QTest::newRow("two lines") << FixtureCustomer
                                   << QStringList{"400,00", "50,00", "350,00", "70,00", "420,00"} << "2" << 1;
        // Customer 7 has no balances (serverRules checks this), so nothing is focused and no
        // footer is asked for.
        QTest::newRow("no balances") << 7 << QStringList{"0,00", "0,00", "0,00", "0,00", "00,00"} << "0" << 0;
    }
    void loadShowsTotalsAndFooter()
    {
        QFETCH(int, customer);
        QFETCH(QStringList, totals);
        QFETCH(QString, count);
        QFETCH(int, calls);
        // Answering Ok records any error box, and the next check requires that none appeared.
        Messages messages(vorpa::ModalResult::Ok);
        // The manager: the fixture customers are no dealer's own.
        TSonucBilgisi session = server->session(QStringLiteral("VORPA-MUDUR"));
        // Logs the shared connection in as the manager's user, so the server lets it read
        // customers that belong to no dealer.
        server->pointAt(bag, session.ADI());
        session.setCARINO(customer);
        // A null parent with Acan::Menu gives a free-standing window, owned by the returned
        // pointer.
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        QCOMPARE(messages.texts(), QStringList());
        QStringList shown;
        // The five labels are read in the order whose expected values are Toplam, İndirim, Ara,
        // Vergi and Genel.
        for (const char *name : {"aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml"})
            shown << labelText(window.get(), name);
        QCOMPARE(shown, totals);
        // Summary 0 is the row count, shown as a bare integer without decimals.
        QCOMPARE(window->cxGrid1->summaryText(0), count);
        QCOMPARE(footerCalls.load(), calls);
        // With no lines, the order footer labels are never filled and stay empty.
        if (calls == 0) {
            QCOMPARE(labelText(window.get(), "_sipdurun"), QString());
            return;
        }
        QCOMPARE(window->cxGrid1->summaryText(1), QStringLiteral("8,00"));
        QCOMPARE(window->cxGrid1->summaryText(2), QStringLiteral("5,00"));
        // The expected footer for fixtureOrder, the IDNO that both fixture lines carry.
        const auto footer = server->methods().SiparisAytintisiDip(0, fixtureOrder);
        QCOMPARE(labelText(window.get(), "_sipdurun"), footer->Durumu());
        QCOMPARE(labelText(window.get(), "_kargo"), footer->Kargo());
        QCOMPARE(labelText(window.get(), "_sizin"), footer->SizinMesaj());
    }

    // Moving through the grid asks for the footer once per newly focused line, and never for
    // a repaint or a resize.
    void footerOncePerNewlyFocusedLine()
    {
        Messages messages(vorpa::ModalResult::Ok);
        TSonucBilgisi session = server->session();
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // At least three rows are needed for the two Down moves below.
        QVERIFY(window->bakiyesepet.recordCount() >= 3);
        QCOMPARE(footerCalls.load(), 1);
        QTableView *view = window->cxGrid1->view();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        // Rows 0, 1 and 2 have each been focused once, giving three calls.
        QCOMPARE(footerCalls.load(), 3);
        // A resize and a forced repaint must not count as focus changes; the short wait lets any
        // queued event run first.
        window->resize(window->width() - 40, window->height() - 20);
        view->viewport()->repaint();
        QTest::qWait(50);
        QCOMPARE(footerCalls.load(), 3);
        QTest::keyClick(view, Qt::Key_Up);
        // Going back to an already visited line asks again, so there is no caching per line: 0, 1,
        // 2, 1 gives four calls.
        QCOMPARE(footerCalls.load(), 4);
        const int order = window->cxGrid1->focusedValue(QStringLiteral("IDNO")).toInt();
        QCOMPARE(labelText(window.get(), "_veren"), server->methods().SiparisAytintisiDip(0, order)->Veren());
        QCOMPARE(messages.texts(), QStringList());
    }

    // Each opener and role shows its own columns and the price entry.
    void roleRules_data()
    {
        QTest::addColumn<Acan>("opener");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("firstPrice"); // "İlk Fiyat" and "Fiyat Değiştir"
        QTest::addColumn<bool>("inHand");     // "Eldeki"
        QTest::addColumn<bool>("orders");     // "ALINANSIPARIS" and "VERILENSIPARIS"
        QTest::addColumn<bool>("status");     // "Durum"
        // The rows say that the first price and F1 are only for role 2; Eldeki is only for roles 1
        // and 2; the two order columns are only for roles 1 and 2 opened as Sekme or CariSecimi;
        // and Durum is hidden only for role 3.
        QTest::newRow("menu, dealer") << Acan::Menu << 0 << false << false << false << true;
        QTest::newRow("menu, salesperson") << Acan::Menu << 1 << false << true << false << true;
        QTest::newRow("menu, manager") << Acan::Menu << 2 << true << true << false << true;
        QTest::newRow("menu, role 3") << Acan::Menu << 3 << false << false << false << false;
        QTest::newRow("tab, salesperson") << Acan::Sekme << 1 << false << true << true << true;
        QTest::newRow("tab, manager") << Acan::Sekme << 2 << true << true << true << true;
        QTest::newRow("tab, role 3") << Acan::Sekme << 3 << false << false << false << false;
        QTest::newRow("tab, role 4") << Acan::Sekme << 4 << false << false << false << true;
        QTest::newRow("selection, salesperson") << Acan::CariSecimi << 1 << false << true << true << true;
        QTest::newRow("selection, manager") << Acan::CariSecimi << 2 << true << true << true << true;
    }
    void roleRules()
    {
        QFETCH(Acan, opener);
        QFETCH(int, role);
        QFETCH(bool, firstPrice);
        QFETCH(bool, inHand);
        QFETCH(bool, orders);
        QFETCH(bool, status);
        // A default session with just the role is enough, since nothing is loaded from the server
        // here.
        TSonucBilgisi session;
        session.setMusteriTipi(role);
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, opener);
        vorpa::DataGrid *grid = window->cxGrid1;
        // A column counts only when it is both shown and offered in the column chooser, so a
        // column that is hidden but can be chosen fails.
        const auto available = [&](const char *field) {
            const QString key = QString::fromLatin1(field);
            return grid->isColumnVisible(key) && grid->isColumnOffered(key);
        };
        QCOMPARE(available("ILKFIYAT"), firstPrice);
        QCOMPARE(window->F1->isVisible(), firstPrice);
        QCOMPARE(available("ELDEKI"), inHand);
        QCOMPARE(available("ALINANSIPARIS"), orders);
        QCOMPARE(available("VERILENSIPARIS"), orders);
        QCOMPARE(available("DURUM"), status);
        // A column taken away cannot be brought back through the column chooser.
        QStringList choosable;
        // The chooser menu is created on request and owned by the returned pointer; its entries
        // are column captions.
        const std::unique_ptr<QMenu> chooser = grid->createColumnChooser();
        for (QAction *a : chooser->actions())
            choosable << a->text();
        QCOMPARE(choosable.contains(QStringLiteral("Durum")), status);
    }

    void columnsAndLegend()
    {
        TSonucBilgisi session;
        session.setMusteriTipi(0);
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        QStringList captions;
        QList<int> weights;
        for (const vorpa::GridColumn &c : window->cxGrid1->columns())
            if (window->cxGrid1->isColumnVisible(c.name)) {
                captions << c.caption;
                weights << c.weight;
            }
        QCOMPARE(captions, (QStringList{"Sipariş Tarihi", "Barkod", "FinishKod", "OEMNo", "Stok Açıklama", "Miktar",
                                         "Birim Fiyat", "Tutar", "İn.Oranı%", "Net Fiyat", "KDV", "Vergi Tutarı",
                                         "Net Tutar", "Veren", "Teslim Edilen", "Kalan Bakiye", "Durum"}));
        // These weights add up to 23, the total that widthRule expects.
        QCOMPARE(weights, (QList<int>{1, 2, 2, 2, 3, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
        QStringList legend;
        // Labels without text inside the legend panel are left out. The spaces around the captions
        // are part of the expected texts.
        for (QLabel *label : window->findChild<QWidget *>(QStringLiteral("durumPanel"))->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                legend << label->text();
        QCOMPARE(legend, (QStringList{"Durum Açıklaması:    ", " Stok mevcut  ", " Telefon Açınız  ", " Yolda  ",
                                       " Tedarik Sürecinde ", " Özel Sipariş  ", " Yok  "}));
        QStringList menu;
        // Separators are written as "-" so that the menu order, separators included, is compared.
        for (QAction *a : window->popbakiye->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(menu, (QStringList{"Bakiyeyi Sil", "-", "Bakiye Değiştir", "-", "Fiyat Değiştir"}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Bakiye Siparişler"));
    }

    // Wider screens share the grid's width by weight; 1152 pixels or less fit the contents.
    void widthRule()
    {
        Messages messages(vorpa::ModalResult::Ok);
        TSonucBilgisi session = server->session();
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        window->resize(1400, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        vorpa::DataGrid *grid = window->cxGrid1;
        const auto width = [&](const char *field) { return grid->columnWidth(QString::fromLatin1(field)); };
        // 1153 is the smallest width that still shares by weight; Yerlestir takes the width to lay
        // out for, not the window's own size.
        window->Yerlestir(1153);
        int weights = 0;
        for (const vorpa::GridColumn &c : grid->columns())
            weights += grid->isColumnVisible(c.name) ? c.weight : 0;
        QCOMPARE(weights, 23);
        // An empty fault text means the column widths follow the weights.
        QCOMPARE(weightRuleFault(*grid), QString());
        window->Yerlestir(1152);
        // The width of the stock-name column when fitted to the contents, kept to compare after
        // the window shrinks.
        const int fitted = width("STOKADI");
        QVERIFY(!weightRuleFault(*grid).isEmpty());
        // Fitted to the contents, the widths no longer follow the grid's width.
        window->resize(1000, 700);
        // Waits until the layout has actually narrowed the grid before fitting again.
        QTRY_VERIFY(grid->width() < 1000);
        window->Yerlestir(1152);
        QCOMPARE(width("STOKADI"), fitted);
    }

    void balanceDialogKeys()
    {
        Tbakiyedegistir dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Bakiye Değiştir"));
        QCOMPARE(dialog.adet->value(), 1);
        QCOMPARE(dialog.adet->minimum(), 1);
        QCOMPARE(dialog.adet->maximum(), 1000);
        // The quantity box must have focus when the dialog opens, so typing goes straight into it.
        QCOMPARE(QApplication::focusWidget(), dialog.adet);

        // 0 is below the minimum of 1, so Return leaves the dialog open, and result() still reads
        // 0.
        retype(dialog.adet, QStringLiteral("0"));
        QTest::keyClick(dialog.adet, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);

        retype(dialog.adet, QStringLiteral("12"));
        QTest::keyClick(dialog.adet, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), vorpa::ModalResult::Ok);
        QCOMPARE(dialog.YeniBakiye(), 12);

        // A fresh dialog, because the first has already closed with Ok.
        Tbakiyedegistir other;
        other.show();
        retype(other.adet, QStringLiteral("7"));
        // Vazgeç cancels even after a valid 7 has been typed.
        button(&other, QStringLiteral("Vazgeç"))->click();
        QCOMPARE(other.result(), vorpa::ModalResult::Cancel);
    }

    void priceDialogLabels_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("withTax");
        // A field left empty takes its last value back when the other gets the focus, so the
        // empty one is typed last.
        QTest::newRow("10 %") << "100" << "10" << "90,00" << "108,00";
        QTest::newRow("0 %") << "100" << "0" << "100,00" << "120,00";
        // An empty rate counts as no discount: 100 gives 100,00 and 120,00.
        QTest::newRow("rate unreadable") << "100" << "" << "100,00" << "120,00";
        QTest::newRow("price unreadable") << "" << "10" << "00,00" << "00,00";
        // Typed with Turkish grouping: 1250,50 less 20 % is 1000,40, and 1000,40 × 1,20 is
        // 1200,48.
        QTest::newRow("grouped price") << "1.250,50" << "20" << "1.000,40" << "1.200,48";
    }
    void priceDialogLabels()
    {
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QFETCH(QString, net);
        QFETCH(QString, withTax);
        Tfiyatdegistir dialog;
        // The price text carries a " TL" suffix, while the net label shows the bare number; with a
        // rate of 0 the net equals the price.
        dialog.Ac(55.5, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog._fiyat->text(), QStringLiteral("55,50 TL"));
        QCOMPARE(dialog.LBLNET->text(), QStringLiteral("55,50"));
        // Opened again with rate 50, so a typed rate has to replace a value that is not zero.
        dialog.Ac(55.5, 50);
        if (price.isEmpty()) {
            retype(dialog._iskonto, rate);
            retype(dialog._fiyat, price);
        } else {
            retype(dialog._fiyat, price);
            retype(dialog._iskonto, rate);
        }
        QCOMPARE(dialog.LBLNET->text(), net);
        QCOMPARE(dialog.LABELKDV->text(), withTax);
    }

    void priceDialogRateAtMost100()
    {
        Tfiyatdegistir dialog;
        // A rate above 100 is held at 100.
        dialog.Ac(100, 250);
        QCOMPARE(dialog.Iskonto(), 100.0);
        QCOMPARE(dialog.LBLNET->text(), QStringLiteral("00,00"));
    }

    // "Hayır" sends nothing; "Evet" drops the balance on the server and reloads, without a message.
    void deleteRoundTrip()
    {
        TSonucBilgisi session = server->session();
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        const int before = window->bakiyesepet.recordCount();
        QVERIFY(before >= 2);
        // shownRows maps the grid's display order to data rows, so the second line on screen is
        // focused whatever the sort.
        window->cxGrid1->setFocusedRow(window->cxGrid1->shownRows().at(1));
        const int line = window->cxGrid1->focusedValue(QStringLiteral("SIRANO")).toInt();
        {
            Messages no(vorpa::ModalResult::No);
            window->BakiyeyiSil();
            // The question defaults to No, so pressing Enter without thinking keeps the balance.
            QCOMPARE(no.texts(), QStringList{QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?")});
            QCOMPARE(no.asked[0].defaultButton, vorpa::MessageButton::No);
            QCOMPARE(no.asked[0].kind, vorpa::MessageKind::Confirmation);
            QCOMPARE(window->bakiyesepet.recordCount(), before);
        }
        Messages yes(vorpa::ModalResult::Yes);
        window->BakiyeyiSil();
        // Only the question; a delete that works shows no message afterwards.
        QCOMPARE(yes.asked.size(), 1);
        QCOMPARE(window->bakiyesepet.recordCount(), before - 1);
        // The line is gone from the reloaded list, and the count in the footer follows it.
        QCOMPARE(rowWhere(window->bakiyesepet, QStringLiteral("SIRANO"), line), -1);
        QCOMPARE(window->cxGrid1->summaryText(0), QString::number(before - 1));
        // On the server the line's KALAN reads 0 after the delete.
        QCOMPARE(server->store().scalar(QStringLiteral("SELECT KALAN FROM siparis_satir WHERE SIRANO = ?"), {line})
                     .toDouble(), 0.0);
    }

    // The dialog shows the line, "Elimizde" only for staff; the new balance reaches the server
    // and the reloaded list, then "Bakiye Değiştirildi !".
    void changeRoundTrip_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("inHandShown");
        QTest::newRow("dealer") << "VORPA-DEMO" << false;
        QTest::newRow("manager") << "VORPA-MUDUR" << true;
    }
    void changeRoundTrip()
    {
        QFETCH(QString, workstation);
        QFETCH(bool, inHandShown);
        TSonucBilgisi session = server->session(workstation);
        server->pointAt(bag, session.ADI());
        // Customer 1 is the sample customer whose lines the dealer and the manager both see.
        session.setCARINO(1);
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        const DataSet &rows = window->bakiyesepet;
        const int line = window->cxGrid1->focusedValue(QStringLiteral("SIRANO")).toInt();
        // Kept to check that MIKTAR becomes delivered plus the new balance; for example, 2
        // delivered and a new balance of 4 give 6.
        const double delivered = lineValue(rows, line, "TESLIMEDILEN").toDouble();
        const QString code = lineValue(rows, line, "BARKOD").toString();
        // Formatted as the dialog shows the old balance, so the two texts can be compared exactly.
        const QString remaining = vorpa::formatGeneral(lineValue(rows, line, "KALAN").toDouble(), QLocale());

        // Yes answers both the confirmation and the information box that follows.
        Messages messages(vorpa::ModalResult::Yes);
        bool seen = false;
        whenModal<Tbakiyedegistir>([&](Tbakiyedegistir &dialog) {
            seen = true;
            QCOMPARE(dialog.barkod->text(), code);
            QCOMPARE(dialog.eskibakiye->text(), remaining);
            QCOMPARE(dialog.adet->value(), 1);
            // isVisibleTo checks against the dialog itself, so the result does not depend on
            // whether the dialog was visible at that moment.
            QCOMPARE(dialog.elimizde->isVisibleTo(&dialog), inHandShown);
            retype(dialog.adet, QStringLiteral("4"));
            button(&dialog, QStringLiteral("Değiştir"))->click();
        });
        window->BakiyeDegistir();
        QVERIFY(seen);
        QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"),
                                                QStringLiteral("Bakiye Değiştirildi !")}));
        QCOMPARE(messages.asked[0].defaultButton, vorpa::MessageButton::Yes);
        QCOMPARE(messages.asked[1].kind, vorpa::MessageKind::Information);
        // Read from the reloaded list, so they show what the server stored.
        QCOMPARE(lineValue(rows, line, "KALAN").toDouble(), 4.0);
        QCOMPARE(lineValue(rows, line, "MIKTAR").toDouble(), delivered + 4);
        // The reload keeps the focus on the changed line.
        QCOMPARE(window->cxGrid1->focusedValue(QStringLiteral("SIRANO")).toInt(), line);

        // Cancelling the dialog sends nothing.
        whenModal<Tbakiyedegistir>([](Tbakiyedegistir &dialog) {
            retype(dialog.adet, QStringLiteral("9"));
            button(&dialog, QStringLiteral("Vazgeç"))->click();
        });
        window->BakiyeDegistir();
        QCOMPARE(lineValue(rows, line, "KALAN").toDouble(), 4.0);
        // Three questions so far: the two from the first change plus this round's confirmation,
        // with no information box after Vazgeç.
        QCOMPARE(messages.asked.size(), 3);

        // Declining the question opens no dialog.
        Messages no(vorpa::ModalResult::No);
        bool opened = false;
        // The watcher is kept so it can be removed: no dialog opens, and a poller left running
        // could catch a later test's dialog within its 15 s.
        QPointer<QTimer> watch = whenModal<Tbakiyedegistir>([&](Tbakiyedegistir &dialog) {
            opened = true;
            dialog.reject();
        });
        window->BakiyeDegistir();
        // Deleting through data() is harmless if the poller has already deleted itself, because
        // the QPointer then gives null.
        delete watch.data();
        QVERIFY(!opened);
        // Only the declined confirmation reached no, because no replaced messages as the handler.
        QCOMPARE(no.asked.size(), 1);
    }

    // "Değiştir" sends what the box holds, a typed 0 included: the server refuses it, the user sees
    // that refusal, and nothing is reported as changed.
    void zeroBalanceIsSentAndRefused()
    {
        TSonucBilgisi session = server->session();
        session.setCARINO(1);
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        const DataSet &rows = window->bakiyesepet;
        const int line = window->cxGrid1->focusedValue(QStringLiteral("SIRANO")).toInt();
        const double remaining = lineValue(rows, line, "KALAN").toDouble();
        // A positive balance is needed, or the check that the server value is unchanged could not
        // tell a refused 0 from a stored 0.
        QVERIFY(remaining > 0);

        Messages messages(vorpa::ModalResult::Yes);
        int closedWith = -1;
        whenModal<Tbakiyedegistir>([&](Tbakiyedegistir &dialog) {
            // 0 is below the box's minimum, yet it is still what gets sent.
            retype(dialog.adet, QStringLiteral("0"));
            // A real click, which would move the focus out of the box.
            QTest::mouseClick(button(&dialog, QStringLiteral("Değiştir")), Qt::LeftButton);
            closedWith = dialog.result();
        });
        window->BakiyeDegistir();
        // The dialog closes with Ok even with 0, which shows that the check is made by the server
        // rather than the dialog.
        QCOMPARE(closedWith, int(vorpa::ModalResult::Ok));
        // The confirmation, then the server's refusal shown as an error.
        QCOMPARE(messages.asked.size(), 2);
        QCOMPARE(messages.asked[1].kind, vorpa::MessageKind::Error);
        QVERIFY2(messages.asked[1].text.contains(QStringLiteral("Geçersiz bakiye")), qPrintable(messages.asked[1].text));
        QVERIFY(!messages.texts().contains(QStringLiteral("Bakiye Değiştirildi !")));
        // The server's KALAN is still the value from before the change.
        QCOMPARE(server->store().scalar(QStringLiteral("SELECT KALAN FROM siparis_satir WHERE SIRANO = ?"), {line})
                     .toDouble(), remaining);
    }

    void excelExport()
    {
        Messages messages(vorpa::ModalResult::Ok);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bakiyeler.xlsx"));
        // Stands in for the file dialog: it returns the temporary path only when an Excel filter
        // is offered, and an empty name otherwise.
        vorpa::DataGrid::setSaveDialogHook([&](QWidget *, const QString &, const QString &filter) {
            return filter.contains(QStringLiteral("*.xls*")) ? path : QString();
        });
        TSonucBilgisi session = server->session();
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::Menu);
        window->BakiyeAlalim();
        // Button2 runs the export of the grid through the hooked save dialog.
        window->Button2->click();
        // Reset straight after the click, before any check that could end the test early and leave
        // the hook in place.
        vorpa::DataGrid::setSaveDialogHook({});
        // A non-empty file shows the export wrote something; the temporary directory removes it
        // when the test ends.
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(messages.texts(), QStringList());
    }

    // The sales manager's new price and rate reach the line; its first price stays.
    void priceRoundTrip()
    {
        TSonucBilgisi session = server->session(QStringLiteral("VORPA-MUDUR"));
        server->pointAt(bag, session.ADI());
        session.setCARINO(1);
        // The manager opening from the customer selection is one case where roleRules shows the
        // price entry.
        auto window = Tbakiyesiparisler::Ac(nullptr, bag, session, Acan::CariSecimi);
        window->BakiyeAlalim();
        const DataSet &rows = window->bakiyesepet;
        int changedBefore = 0;
        // Each comparison adds 1 when a line's first price differs from its unit price.
        for (int row = 0; row < rows.recordCount(); ++row)
            changedBefore += rows.value(row, rows.fieldIndex(QStringLiteral("ILKFIYAT")))
                                     != rows.value(row, rows.fieldIndex(QStringLiteral("BIRIMFIYAT")));
        QVERIFY2(changedBefore > 0, "the sample data should show a changed price");
        const int line = window->cxGrid1->focusedValue(QStringLiteral("SIRANO")).toInt();
        const double firstPrice = lineValue(rows, line, "ILKFIYAT").toDouble();
        const double price = lineValue(rows, line, "BIRIMFIYAT").toDouble();

        Messages messages(vorpa::ModalResult::Ok);
        bool seen = false;
        whenModal<Tfiyatdegistir>([&](Tfiyatdegistir &dialog) {
            seen = true;
            // The dialog opens on the line's current unit price.
            QCOMPARE(dialog._fiyat->value(), price);
            retype(dialog._fiyat, QStringLiteral("200"));
            retype(dialog._iskonto, QStringLiteral("10"));
            button(&dialog, QStringLiteral("Değiştir"))->click();
        });
        window->FiyatDegistir();
        QVERIFY(seen);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Fiyat Değiştirildi !")});
        QCOMPARE(messages.asked[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(messages.asked[0].kind, vorpa::MessageKind::Information);
        QCOMPARE(lineValue(rows, line, "BIRIMFIYAT").toDouble(), 200.0);
        QCOMPARE(lineValue(rows, line, "INDIRIMORANI1").toDouble(), 10.0);
        // 200 less 10 % is 180.
        QCOMPARE(lineValue(rows, line, "NETBIRIMFIYAT").toDouble(), 180.0);
        QCOMPARE(lineValue(rows, line, "ILKFIYAT").toDouble(), firstPrice);
    }

    // A failing load is reported and the list shown before stays.
    void failedLoadKeepsTheList()
    {
        TSonucBilgisi session = server->session();
        // A connection of its own, so changing its port below leaves bag untouched for later
        // tests.
        vorpa::DSConnection connection;
        server->pointAt(connection);
        auto window = Tbakiyesiparisler::Ac(nullptr, connection, session, Acan::Menu);
        window->BakiyeAlalim();
        const int rows = window->bakiyesepet.recordCount();
        QVERIFY(rows > 0);
        const QString total = labelText(window.get(), "geneltoplaml");
        // Points the connection at another port, so the next load cannot reach the server.
        connection.setPort(1);
        // Built after the first load, so only the failure's box is recorded.
        Messages messages(vorpa::ModalResult::Ok);
        window->BakiyeAlalim();
        QCOMPARE(messages.asked.size(), 1);
        QCOMPARE(messages.asked[0].kind, vorpa::MessageKind::Error);
        // Neither the rows nor the totals are cleared by the failed load.
        QCOMPARE(window->bakiyesepet.recordCount(), rows);
        QCOMPARE(labelText(window.get(), "geneltoplaml"), total);
    }

    // "Sipariş Bakiyeleriniz": the session's own balances, modal and placed by the screen;
    // freed when closed.
    void menuOpener()
    {
        Messages messages(vorpa::ModalResult::Ok);
        TSonucBilgisi session = server->session(QStringLiteral("VORPA-SATIS"));
        server->pointAt(bag, session.ADI());
        session.setCARINO(3);
        // The owner becomes the window's parent, which the handler checks.
        QWidget owner;
        bool seen = false;
        QPointer<Tbakiyesiparisler> opened;
        whenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler &window) {
            seen = true;
            opened = &window;
            QVERIFY(window.isModal());
            // The menu opener uses the caller's own session record, not a copy.
            QCOMPARE(window.bilgi, &session);
            QCOMPARE(window.parentWidget(), &owner);
            const QRect screen = window.screen()->geometry();
            // Placed 50 pixels from the screen's left edge, as wide as the screen less 100 but no
            // narrower than its least width, and as tall as the screen less 150.
            QCOMPARE(window.geometry().x(), screen.x() + 50);
            // The test screen is narrower than the window's least width.
            QCOMPARE(window.width(), qMax(screen.width() - 100, window.minimumSizeHint().width()));
            QCOMPARE(window.height(), screen.height() - 150);
            // The list holds the session customer's balances, beginning with customer 3.
            QCOMPARE(rowWhere(window.bakiyesepet, QStringLiteral("CARINO"), 3), 0);
            QVERIFY(window.cxGrid1->isColumnVisible(QStringLiteral("ELDEKI")));
            QVERIFY(!window.cxGrid1->isColumnVisible(QStringLiteral("ALINANSIPARIS")));
            QVERIFY(!window.F1->isVisible());
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        // Blocks until the window closes; the QPointer then shows that the window was freed.
        Tbakiyesiparisler::SiparisBakiyeleriniz(&owner, bag, session);
        QVERIFY(seen);
        QVERIFY(!opened);
        QCOMPARE(messages.texts(), QStringList());
    }

    // From the customer selection: modal and maximised, for the focused customer, on a copy of
    // the session record that is gone afterwards.
    void customerSelectionOpener()
    {
        Messages messages(vorpa::ModalResult::Ok);
        TSonucBilgisi session = server->session(QStringLiteral("VORPA-MUDUR"));
        server->pointAt(bag, session.ADI());
        Tseccari selection;
        // These are plain fields and must be set before CariAra can query the server.
        selection.bag = &bag;
        selection.bilgim = &session;
        selection.CariAra();
        auto *grid = selection.findChild<vorpa::DataGrid *>(QStringLiteral("cxGrid1"));
        QStringList entries;
        for (QAction *a : selection.PopupMenu1->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("Cari Özeti Göster"), QStringLiteral("-"),
                                       QStringLiteral("Bakiyelerini Göster"), QStringLiteral("-"),
                                       QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"),
                                       QStringLiteral("Cari Toplu Alacak Vadeleri")}));
        // The customer whose balances are opened; the handler checks that the window shows this
        // customer.
        const int row = rowWhere(selection.CARILER, QStringLiteral("CARINO"), 2);
        QVERIFY(row >= 0);
        grid->setFocusedRow(row);

        bool seen = false;
        QPointer<Tbakiyesiparisler> opened;
        whenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler &window) {
            seen = true;
            opened = &window;
            QVERIFY(window.windowState() & Qt::WindowMaximized);
            QCOMPARE(window.bilgi->CARINO(), 2);
            // The window works on a copy of the session with the focused customer set. The
            // original keeps CARINO 0, which is checked after the window is gone.
            QVERIFY(window.bilgi != &session);
            QVERIFY(window.bakiyesepet.recordCount() > 0);
            QCOMPARE(rowWhere(window.bakiyesepet, QStringLiteral("CARINO"), 2), 0);
            QVERIFY(window.cxGrid1->isColumnVisible(QStringLiteral("ELDEKI")));
            QVERIFY(window.cxGrid1->isColumnVisible(QStringLiteral("VERILENSIPARIS")));
            QVERIFY(window.F1->isVisible());
            // Button1 closes the free-standing window; in the tab it is hidden.
            window.Button1->click();
        });
        selection.BakiyeleriniGoster();
        QVERIFY(seen);
        QVERIFY(!opened);
        QCOMPARE(session.CARINO(), 0);
        QCOMPARE(messages.texts(), QStringList());
    }

    // The tab holds one embedded window while it is shown: freed on leaving, made anew on return.
    void balancesTab()
    {
        Messages messages(vorpa::ModalResult::Ok);
        TForm1 form;
        // The form has its own connection and session record, separate from bag.
        server->pointAt(form.bagc());
        form.sbilgi().Kopyala(server->session());
        QTabWidget *tabs = form.sPageControl1();
        auto *page = form.findChild<QWidget *>(QStringLiteral("sTabbakiyeler"));
        form.resize(1200, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // No balances window exists until the tab is shown.
        QVERIFY(page->findChildren<Tbakiyesiparisler *>().isEmpty());

        tabs->setCurrentWidget(page);
        QList<Tbakiyesiparisler *> windows = page->findChildren<Tbakiyesiparisler *>();
        QCOMPARE(windows.size(), 1);
        QPointer<Tbakiyesiparisler> first = windows.first();
        // Embedded in the page rather than as a top-level window, it hides its close button and
        // fills the page once the layout settles.
        QVERIFY(!first->isWindow());
        QVERIFY(first->isVisible());
        QVERIFY(first->Button1->isHidden());
        QTRY_COMPARE(first->geometry(), page->rect());
        QVERIFY(first->bakiyesepet.recordCount() > 0);
        // Escape does not close the embedded window.
        QTest::keyClick(first->cxGrid1->view(), Qt::Key_Escape);
        QVERIFY(first->isVisible());

        // Leaving the tab frees the window, which the QPointer shows by reading null.
        tabs->setCurrentIndex(0);
        QVERIFY(!first);
        tabs->setCurrentWidget(page);
        windows = page->findChildren<Tbakiyesiparisler *>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->bakiyesepet.recordCount() > 0);
        QCOMPARE(messages.texts(), QStringList());
    }

    // The server: a salesperson only for their own customers; the sample data shows a customer
    // without balances and a partly delivered line; a change keeps the order's totals whole.
    void serverRules()
    {
        // Read as the manager, changed as the salesperson.
        vorpa::DSConnection connection;
        // Each connection logs in as its own user: the manager reads the lines, and the
        // salesperson tries the changes.
        server->pointAt(connection, QStringLiteral("MUDUR"));
        connection.Open();
        TServerMethods1Client proxy(connection);
        vorpa::DSConnection sellerConnection;
        server->pointAt(sellerConnection, QStringLiteral("SATIS"));
        sellerConnection.Open();
        TServerMethods1Client sellerProxy(sellerConnection);
        // Customer 7 has no balances, and a partly delivered line has TESLIMEDILEN above 0.
        QCOMPARE(proxy.BakiyelerVer2(7)->toDataSet().recordCount(), 0);
        DataSet demo = proxy.BakiyelerVer2(1)->toDataSet();
        bool partly = false;
        for (int row = 0; row < demo.recordCount(); ++row)
            partly = partly || (demo.doubleValue(row, demo.fieldIndex(QStringLiteral("TESLIMEDILEN"))) > 0);
        QVERIFY(partly);

        TSonucBilgisi seller = server->session(QStringLiteral("VORPA-SATIS"));
        // Reads the keys of a customer's first balance line as the manager; BakiyeDegistir needs
        // them to name the line.
        const auto firstLine = [&](int customer) {
            DataSet rows = proxy.BakiyelerVer2(customer)->toDataSet();
            rows.first();
            return std::tuple{rows.fieldByName(QStringLiteral("STOK_STOKNO")).toInt(),
                              rows.fieldByName(QStringLiteral("SIRANO")).toInt(),
                              rows.fieldByName(QStringLiteral("STOKHAR_NO")).toInt(),
                              rows.fieldByName(QStringLiteral("BARKOD")).toString(),
                              rows.fieldByName(QStringLiteral("IDNO")).toInt()};
        };
        vorpa::Store &store = server->store();
        // The test treats SATICINO 1 as the salesperson's own. Customer 7 is excluded because it
        // has no balances, so firstLine would find no row.
        const int otherSellers = store.scalar(QStringLiteral("SELECT MIN(CARINO) FROM cari WHERE SATICINO <> 1")).toInt();
        const int own =
            store.scalar(QStringLiteral("SELECT MAX(CARINO) FROM cari WHERE SATICINO = 1 AND CARINO <> 7")).toInt();
        {
            const auto [stock, line, move, code, order] = firstLine(otherSellers);
            seller.setCARINO(otherSellers);
            // A change to another seller's customer is refused with a RemoteError.
            QVERIFY_THROWS_EXCEPTION(vorpa::RemoteError, sellerProxy.BakiyeDegistir(&seller, stock, line, move, 2, 2, code));
        }
        const auto [stock, line, move, code, order] = firstLine(own);
        seller.setCARINO(own);
        // On its own customer the call returns 1 and the change goes through.
        QCOMPARE(sellerProxy.BakiyeDegistir(&seller, stock, line, move, 2, 2, code), 1);
        const double lines =
            store.scalar(QStringLiteral("SELECT SUM(TUTAR) FROM siparis_satir WHERE SIPARISNO = ?"), {order}).toDouble();
        const double head = store.scalar(QStringLiteral("SELECT TUTAR FROM siparis WHERE IDNO = ?"), {order}).toDouble();
        // After the change, the order head's TUTAR still equals the sum of its lines' TUTAR.
        QCOMPARE(head, lines);
        connection.Close();
    }

private:
    // Built once in initTestCase and shared by every test.
    std::unique_ptr<ReferenceServer> server;
    // The shared connection, pointed back at the server by init before each test.
    vorpa::DSConnection bag;
    // Incremented by the footer operation and reset to 0 by init.
    std::atomic<int> footerCalls{0};
    // The order id that the fixture lines carry, set in initTestCase.
    int fixtureOrder = 0;
};

// Creates the application object and runs every private slot in order; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBakiyeSiparisler)
#include "tst_bakiyesiparisler.moc"
