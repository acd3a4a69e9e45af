/*
 * Tests the reports window Traporform, the date dialog Ttarihsec and the report entries of the
 * customer list Tseccari against a ReferenceServer whose report operations are wrapped by
 * recordReportCalls. The wrappers write each call's arguments into the shared Calls record and can
 * spoil the order list's columns on request. Tests can therefore check both what was sent and how
 * the window reacts to a result that does not fit. HOME points at a temporary folder so that
 * report PDFs land in a private documents folder, and a fresh DesktopRecorder per test collects
 * message boxes and opened files. init resets Calls before every test, and openWindow must run
 * before show.
 */
#include "../app/LoginTestSupport.h"
#include "../appserver/PdfText.h"
#include "../mainwindow/ReferenceServer.h"

#include "ConnectionRetry.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "GroupingModel.h"
#include "Unit1.h"
#include "staff/CustomerReports.h"
#include "staff/raporformu.h"
#include "staff/seccariu.h"
#include "staff/tarihsecu.h"

#include "../RefusedPort.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using vorpa::CallParams;
using vorpa::CallResult;
using vorpa::DataSet;
using vorpa::FieldType;

namespace {

// What the server was asked, and how it should spoil the next list report.
struct Calls {
    // The ways spoilt can change the order list: drop the TUTAR column, send TUTAR as text, or
    // reverse the column order.
    enum Spoil { None, DropTotal, TotalAsText, Reversed };
    QMutex mutex;
    // Each pair holds the two date arguments (reals 1 and 2) of one order or stock list call, in
    // call order.
    QList<QPair<double, double>> orders;
    QList<QPair<double, double>> stocks;
    QVariantList lastReport; // raporno, bolum, idno, carino, saticiadi, tarih1, tarih2
    // Number of RaporGetir calls since init.
    int reports = 0;
    Spoil spoil = None;
};
// One global record, because the wrappers are set up by a free function with no test object to
// write into. Every access from the helpers below goes through its mutex, since handlers fill it
// while the test reads it.
Calls calls;

// The same rows with the columns spoilt the way the test asked for.
DataSet spoilt(const DataSet &data, Calls::Spoil spoil)
{
    // None returns the data untouched; otherwise order lists the source column indexes to keep.
    // For fields A, TUTAR, B, DropTotal gives [0, 2] and Reversed gives [2, 1, 0].
    if (spoil == Calls::None)
        return data;
    QList<int> order;
    for (int c = 0; c < data.fieldCount(); ++c)
        if (!(spoil == Calls::DropTotal && data.field(c).name == QLatin1String("TUTAR")))
            order << c;
    if (spoil == Calls::Reversed)
        std::reverse(order.begin(), order.end());
    QList<vorpa::FieldDef> fields;
    for (const int c : order) {
        vorpa::FieldDef field = data.field(c);
        // TotalAsText keeps TUTAR in place but types it as a string; the copy loop below turns its
        // values into text to match.
        if (spoil == Calls::TotalAsText && field.name == QLatin1String("TUTAR"))
            field.type = FieldType::String;
        fields << field;
    }
    DataSet out(fields);
    for (int row = 0; row < data.recordCount(); ++row) {
        // appendRow adds an empty row, which setValue then fills column by column in the new
        // order.
        out.appendRow();
        for (int i = 0; i < order.size(); ++i)
            out.setValue(row, i, fields[i].type == FieldType::String ? QVariant(data.value(row, order[i]).toString())
                                                                      : data.value(row, order[i]));
    }
    return out;
}

void recordReportCalls(vorpa::Dispatcher &d, ServerMethods1 &m)
{
    using P = const CallParams &;
    // Only the order list passes through spoilt, using whatever calls.spoil holds at the moment of
    // the call.
    d.registerOperation(QStringLiteral("RaporAlinanSiparisler"), [&m](P p) {
        QMutexLocker lock(&calls.mutex);
        calls.orders << qMakePair(p.real(1), p.real(2));
        // The first argument is the session record and the second and third are the dates; all are
        // handed on unchanged to the real method.
        return CallResult::reader(spoilt(m.RaporAlinanSiparisler(p.record<TSonucBilgisi>(0).get(), p.real(1), p.real(2)),
                                         calls.spoil));
    });
    d.registerOperation(QStringLiteral("RaporEnCokSatilanStoklar"), [&m](P p) {
        QMutexLocker lock(&calls.mutex);
        calls.stocks << qMakePair(p.real(1), p.real(2));
        return CallResult::reader(m.RaporEnCokSatilanStoklar(p.record<TSonucBilgisi>(0).get(), p.real(1), p.real(2)));
    });
    d.registerOperation(QStringLiteral("RaporGetir"), [&m](P p) {
        {
            QMutexLocker lock(&calls.mutex);
            ++calls.reports;
            calls.lastReport = {p.integer(0), p.integer(1), p.integer(2), p.integer(3), p.string(4), p.real(5), p.real(6)};
        }
        return CallResult::stream(
            m.RaporGetir(p.integer(0), p.integer(1), p.integer(2), p.integer(3), p.string(4), p.real(5), p.real(6)));
    });
}

double dayNumber(const QDate &day)
{
    // Counts days from 1899-12-30, so 1900-01-01 gives 2. List calls send their dates in this
    // form, as whole days with no fraction.
    return double(QDate(1899, 12, 30).daysTo(day));
}

QString money(double value)
{
    // Two decimals in the default locale, which is Turkish after initTestCase: 1234.5 gives
    // "1.234,50", matching the grids' amount footers.
    return QLocale().toString(value, 'f', 2);
}

QString dayText(const QDate &day)
{
    // The day form expected in the report PDF's date line.
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

class TestRaporform : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    std::unique_ptr<ReferenceServer> server;
    // Replaced in init, so each test starts with no recorded messages or opened files.
    std::unique_ptr<DesktopRecorder> desktop;
    // Shared connection that pointAt aims at a given user; windows receive clones of it rather
    // than the connection itself.
    std::unique_ptr<vorpa::DSConnection> bagc;
    TSonucBilgisi manager;
    TSonucBilgisi salesperson;
    // Reset in cleanup before the recorder.
    std::unique_ptr<Traporform> window;

    // Reads the user's SIRANO from the kullanici table by name; a name missing there gives 0,
    // which initTestCase rejects.
    TSonucBilgisi staff(const char *name, const char *password, int role)
    {
        TSonucBilgisi s;
        s.setSirano(server->store().scalar(QStringLiteral("SELECT SIRANO FROM kullanici WHERE ADI = ?"),
                                           {QString::fromLatin1(name)}).toInt());
        s.setADI(QString::fromLatin1(name));
        s.setSIFRE(QString::fromLatin1(password));
        s.setMusteriTipi(role);
        return s;
    }

    // The window gets a clone of bagc, pointed at this user first, and keeps a pointer to session.
    // Later changes to that session reach the window's next request.
    void openWindow(TSonucBilgisi &session)
    {
        window = std::make_unique<Traporform>();
        server->pointAt(*bagc, session.ADI());
        window->bag = bagc->CloneConnection();
        window->sbilgi = &session;
    }

    // Clicking Göster loads only the tab in front, with these two dates.
    void show(QDate from, QDate to)
    {
        window->tarih1->setDate(from);
        window->tarih2->setDate(to);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
    }

    int orderCalls()
    {
        QMutexLocker lock(&calls.mutex);
        return int(calls.orders.size());
    }
    int stockCalls()
    {
        QMutexLocker lock(&calls.mutex);
        return int(calls.stocks.size());
    }
    int reportCalls()
    {
        QMutexLocker lock(&calls.mutex);
        return calls.reports;
    }

    // Documents folder under the temporary HOME, where report files are written.
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }

private slots:
    void initTestCase()
    {
        // Reports are saved in the documents folder: a private one for the test.
        qputenv("HOME", home.path().toUtf8());
        // Without XDG_CONFIG_HOME, the documents folder is looked up under the new HOME; the next
        // line checks that it really is.
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(DocumentsFolder().startsWith(home.path()));
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // 1 ms between attempts keeps the unreachable-server test short, and InstallRetryMessages
        // turns each attempt's failure into a message the recorder sees.
        vorpa::setRetryDelay(std::chrono::milliseconds(1));
        vorpa::InstallRetryMessages();
        server = std::make_unique<ReferenceServer>(recordReportCalls, 100);
        bagc = std::make_unique<vorpa::DSConnection>();
        server->pointAt(*bagc);
        // MUDUR with role 2 and SATIS with role 1 must both exist in the reference store.
        manager = staff("MUDUR", "9999", 2);
        salesperson = staff("SATIS", "4321", 1);
        QVERIFY(manager.Sirano() > 0 && salesperson.Sirano() > 0);
    }

    void init()
    {
        desktop = std::make_unique<DesktopRecorder>();
        QMutexLocker lock(&calls.mutex);
        calls.orders.clear();
        calls.stocks.clear();
        calls.reports = 0;
        calls.lastReport.clear();
        calls.spoil = Calls::None;
    }

    void cleanup()
    {
        // The window is destroyed first, while the recorder is still alive.
        window.reset();
        desktop.reset();
    }

    void opensMaximisedOnAPrivateConnection()
    {
        bool checked = false;
        // whenModal runs the callback once the window is shown modally. The guard closes it so
        // that Ac returns, and checked confirms the callback ran before that.
        whenModal<Traporform>([&](Traporform *shown) {
            const auto closing = qScopeGuard([shown] { shown->close(); }); // also when a check fails
            QCOMPARE(shown->windowTitle(), QStringLiteral("Raporlar"));
            QVERIFY(shown->windowState() & Qt::WindowMaximized);
            // The window must hold a clone, not bagc itself.
            QVERIFY(shown->bag && shown->bag.get() != bagc.get());
            QCOMPARE(shown->sbilgi, &manager);
            QCOMPARE(shown->tarih1->date(), QDate::currentDate());
            QCOMPARE(shown->tarih2->date(), QDate::currentDate());
            QCOMPARE(shown->PageControl1->tabText(0), QStringLiteral("Alınan Siparişler"));
            QCOMPARE(shown->PageControl1->tabText(1), QStringLiteral("Satılan Stoklar"));
            QCOMPARE(shown->PageControl1->currentIndex(), 0);
            QCOMPARE(shown->Button1->text(), QStringLiteral("Göster"));
            checked = true;
        });
        server->pointAt(*bagc, manager.ADI());
        Traporform::Ac(nullptr, *bagc, manager);
        QVERIFY(checked);
        QCOMPARE(orderCalls() + stockCalls(), 0); // nothing loads before "Göster"
    }

    void generalMenuOpensTheReports()
    {
        TForm1 form;
        QAction *entry = nullptr;
        // Keeps the last action titled Raporlar; a menu without one fails the next check.
        for (QAction *a : form.generalMenu()->actions())
            if (a->text() == QLatin1String("Raporlar"))
                entry = a;
        QVERIFY(entry);
        bool shown = false;
        whenModal<Traporform>([&](Traporform *reports) {
            const auto closing = qScopeGuard([reports] { reports->close(); });
            shown = true;
            QCOMPARE(reports->parentWidget(), &form);
            QCOMPARE(reports->sbilgi, &form.sbilgi());
            QVERIFY(reports->bag && reports->bag.get() != &form.bagc());
            // The clone points at the same host as the main form's connection.
            QCOMPARE(reports->bag->HostName(), form.bagc().HostName());
        });
        entry->trigger();
        QVERIFY(shown);
    }

    // The first view is one line per salesperson, with that salesperson's sum and count.
    void ordersGroupedBySalespersonAndCollapsed()
    {
        openWindow(manager);
        const QDate from = QDate::currentDate().addDays(-400);
        const QDate to = QDate::currentDate();
        show(from, to);
        QVERIFY2(desktop->messages.isEmpty(), qPrintable(desktop->texts().join(u'\n')));
        QCOMPARE(orderCalls(), 1);
        QCOMPARE(stockCalls(), 0);
        // Dates are sent as the day numbers from dayNumber, with no time of day.
        QCOMPARE(calls.orders.first(), qMakePair(dayNumber(from), dayNumber(to))); // whole days

        // The expected groups come from SQL using the same rule: orders from the first day up to,
        // but not including, the day after the last, so the whole end day counts. Customers
        // without a salesperson fall into a group with an empty name.
        QSqlQuery q = server->store().run(QStringLiteral(
            "SELECT COALESCE(sa.ADI, ''), COUNT(*), SUM(o.TUTAR) FROM siparis o JOIN cari c ON c.CARINO = o.CARINO"
            " LEFT JOIN satici sa ON sa.SATICINO = c.SATICINO WHERE o.TARIH >= ? AND o.TARIH < ?"
            " GROUP BY COALESCE(sa.ADI, '') ORDER BY 1"),
            {from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)});
        QStringList sellers;
        QStringList counts;
        QStringList sums;
        int total = 0;
        while (q.next()) {
            sellers << q.value(0).toString();
            counts << q.value(1).toString();
            sums << money(q.value(2).toDouble());
            total += q.value(1).toInt();
        }
        // At least two groups, so that group order and per-group footers are really exercised.
        QVERIFY(sellers.size() >= 2);
        QCOMPARE(window->siparis.recordCount(), total);

        vorpa::DataGrid *grid = window->cxGrid1;
        QVERIFY(!grid->isColumnVisible(QStringLiteral("SATICIADI")));
        QCOMPARE(grid->groupBy(), QStringLiteral("SATICIADI"));
        auto *groups = qobject_cast<vorpa::GroupingModel *>(grid->view()->model());
        QVERIFY(groups);
        QCOMPARE(groups->groupCount(), sellers.size());
        QCOMPARE(groups->rowCount(), 2 * sellers.size()); // a caption and a footer each, no rows
        const int tutar = grid->columnIndex(QStringLiteral("TUTAR"));
        const int tarih = grid->columnIndex(QStringLiteral("TARIH"));
        for (int g = 0; g < groups->groupCount(); ++g) {
            QCOMPARE(groups->groupText(g), sellers[g]);
            QVERIFY(!groups->isExpanded(g));
            // Group footers show the group's sum under TUTAR in money format and its order count
            // under TARIH.
            QCOMPARE(groups->groupFooterText(g, tutar), sums[g]);
            QCOMPARE(groups->groupFooterText(g, tarih), counts[g]);
        }
        // Grand footer 1 is the count of all orders.
        QCOMPARE(grid->summaryText(1), QString::number(total));

        // The other tab was left alone.
        QCOMPARE(window->stok.recordCount(), 0);
        QCOMPARE(window->cxGrid2->rowCount(), 0);
    }

    // "Göster" loads only the tab in front; switching tabs loads nothing.
    void eachTabLoadsOnlyItself()
    {
        openWindow(manager);
        const QDate from = QDate::currentDate().addDays(-400);
        show(from, QDate::currentDate());
        const int orders = window->siparis.recordCount();
        QVERIFY(orders > 0);

        // Switching tabs alone makes no call; the total stays at the single order call.
        window->PageControl1->setCurrentIndex(1);
        QCOMPARE(orderCalls() + stockCalls(), 1);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QVERIFY(desktop->messages.isEmpty());
        QCOMPARE(orderCalls(), 1);
        QCOMPARE(stockCalls(), 1);
        QCOMPARE(window->siparis.recordCount(), orders);
        QVERIFY(window->stok.recordCount() > 0);
        // The stock cursor is left on the first row.
        QCOMPARE(window->stok.recNo(), 0);

        // The four stock footers are sums of MIKTAR, NETTUTAR, TLVERGI and TUTAR over every row,
        // in money format.
        double sums[4] = {0, 0, 0, 0};
        const char *fields[4] = {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"};
        for (int row = 0; row < window->stok.recordCount(); ++row)
            for (int i = 0; i < 4; ++i)
                sums[i] += window->stok.doubleValue(row, window->stok.fieldIndex(QString::fromLatin1(fields[i])));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(window->cxGrid2->summaryText(i), money(sums[i]));

        window->PageControl1->setCurrentIndex(0);
        QCOMPARE(orderCalls() + stockCalls(), 2);
    }

    // A result that does not fit the declared columns never half-fills the grid.
    void unfitResults_data()
    {
        // With firstLoad false, a clean list is loaded first, so the spoilt result must match the
        // columns the grid already holds. With true, the spoilt result arrives on the first load.
        QTest::addColumn<int>("spoil");
        QTest::addColumn<bool>("firstLoad");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("declared column missing") << int(Calls::DropTotal) << false
                                                 << "Rapor sonucunda \"TUTAR\" sütunu yok; liste gösterilemedi.";
        QTest::newRow("incompatible type") << int(Calls::TotalAsText) << false
                                           << "Rapor sonucundaki \"TUTAR\" sütunu metin olarak geldi, ondalık sayı bekleniyordu;"
                                              " liste gösterilemedi.";
        QTest::newRow("order differs from the first load")
            << int(Calls::Reversed) << false << "Rapor sonucunun sütunları ilk yüklemedeki sırada gelmedi; liste gösterilemedi.";
        // On the first load any column order is accepted; only later loads must keep the order.
        QTest::newRow("any order on the first load") << int(Calls::Reversed) << true << "";
    }

    void unfitResults()
    {
        QFETCH(int, spoil);
        QFETCH(bool, firstLoad);
        QFETCH(QString, message);
        openWindow(manager);
        const QDate from = QDate::currentDate().addDays(-400);
        int before = 0;
        if (!firstLoad) {
            show(from, QDate::currentDate());
            before = window->siparis.recordCount();
            QVERIFY(before > 0);
        }
        // Every order list call from here on is spoilt, until init resets it.
        calls.spoil = Calls::Spoil(spoil);
        show(from, QDate::currentDate());
        if (message.isEmpty()) {
            QVERIFY(desktop->messages.isEmpty());
            QVERIFY(window->siparis.recordCount() > 0);
            QCOMPARE(window->cxGrid1->summaryText(0).isEmpty(), false);
            return;
        }
        QCOMPARE(desktop->texts(), QStringList{message});
        QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Error));
        // A rejected result leaves the earlier rows, the row count and the count footer untouched.
        // With firstLoad false, before is the clean load's count.
        QCOMPARE(window->siparis.recordCount(), before);
        QCOMPARE(window->cxGrid1->rowCount(), before);
        QCOMPARE(window->cxGrid1->summaryText(1), QString::number(before));
    }

    // A refused call is told with the server's own words, and the rows shown stay.
    void refusedCallKeepsTheGrid()
    {
        // A copy, so changing its password below does not touch the shared manager session.
        TSonucBilgisi session = manager;
        openWindow(session);
        show(QDate::currentDate().addDays(-400), QDate::currentDate());
        const int before = window->siparis.recordCount();
        QVERIFY(before > 0 && desktop->messages.isEmpty());
        // The window holds a pointer to this session, so its next call goes out with the wrong
        // password.
        session.setSIFRE(QStringLiteral("yanlış"));
        QString refusal;
        // The same call made directly on a fresh connection yields the refusal text, which the
        // window must show word for word.
        try {
            vorpa::DSConnection direct;
            server->pointAt(direct, session.ADI());
            direct.Open();
            TServerMethods1Client proxy(direct);
            proxy.RaporAlinanSiparisler(&session, 1, 2);
        } catch (const std::exception &error) {
            refusal = QString::fromUtf8(error.what());
        }
        QVERIFY(!refusal.isEmpty());
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(desktop->texts(), QStringList{refusal});
        QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Error));
        QCOMPARE(window->siparis.recordCount(), before);
        QCOMPARE(window->cxGrid1->rowCount(), before);
    }

    void endBeforeStartIsSentAsChosenAndShowsNothing()
    {
        openWindow(manager);
        const QDate from = QDate::currentDate();
        // to lies 30 days before from; the dates are sent in that order and no rows come back.
        const QDate to = from.addDays(-30);
        show(from, to);
        QVERIFY(desktop->messages.isEmpty());
        QCOMPARE(calls.orders.first(), qMakePair(dayNumber(from), dayNumber(to)));
        QCOMPARE(window->siparis.recordCount(), 0);
        QCOMPARE(window->cxGrid1->summaryText(1), QStringLiteral("0"));
        // With no rows, the count footer shows "0" while footer 0 stays empty.
        QCOMPARE(window->cxGrid1->summaryText(0), QString());
    }

    void unreachableServerKeepsTheGrid()
    {
        openWindow(salesperson);
        show(QDate::currentDate().addDays(-400), QDate::currentDate());
        const int before = window->siparis.recordCount();
        QVERIFY(before > 0);
        // A salesperson sees only their own customers' orders.
        QCOMPARE(before, server->store().scalar(QStringLiteral(
            "SELECT COUNT(*) FROM siparis o JOIN cari c ON c.CARINO = o.CARINO WHERE c.SATICINO = 1"
            " AND o.TARIH >= ?"), {QDate::currentDate().addDays(-400).toString(Qt::ISODate)}).toInt());
        // The count check above assumes the SATIS user is salesperson 1 in the store. A port that
        // refuses connections is held until the function ends, and only the window's clone is
        // moved to it, so bagc keeps the live port.
        RefusedPort closed;
        const quint16 port = closed.port();
        window->bag->setPort(port);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        // Each attempt's own failure is told; the closing error is not, and nothing more.
        QCOMPARE(desktop->messages.size(), vorpa::ConnectionAttempts);
        // Per-attempt messages carry no kind, and none of them is the closing
        // ConnectionFailedText.
        for (const vorpa::MessageRequest &message : desktop->messages) {
            QVERIFY(!message.kind.has_value());
            QVERIFY(message.text != vorpa::ConnectionFailedText);
        }
        QCOMPARE(window->siparis.recordCount(), before);
        QCOMPARE(window->cxGrid1->summaryText(1), QString::number(before));
    }

    void dateWindowResults_data()
    {
        // Closing by Escape or by the title bar gives the same result, which differs from the Seç
        // button's.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Seç") << "button" << 1;
        QTest::newRow("Escape") << "escape" << 2;
        QTest::newRow("title-bar close") << "close" << 2;
    }

    void dateWindowResults()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        Ttarihsec dates;
        QCOMPARE(dates.windowTitle(), QStringLiteral("Tarih Seç"));
        QCOMPARE(dates.Tarih1(), QDate::currentDate());
        QCOMPARE(dates.Tarih2(), QDate::currentDate());
        // Once exec shows the dialog, the callback leaves it in the way the data row names.
        whenModal<Ttarihsec>([how](Ttarihsec *shown) {
            if (how == QLatin1String("button"))
                QTest::mouseClick(shown->Button1, Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                shown->close();
        });
        QCOMPARE(dates.exec(), result);
    }

    void reportFileName()
    {
        // The file number is the report number plus the customer number: 6 + 15 gives rapor21.pdf,
        // and customer 0 leaves rapor6.pdf.
        QCOMPARE(QFileInfo(vorpa::CustomerReports::DosyaAdi(6, 15)).fileName(), QStringLiteral("rapor21.pdf"));
        QCOMPARE(QFileInfo(vorpa::CustomerReports::DosyaAdi(6, 0)).fileName(), QStringLiteral("rapor6.pdf"));
        QCOMPARE(QFileInfo(vorpa::CustomerReports::DosyaAdi(6, 0)).absolutePath(), documents());
    }

    // Each entry of the customer list's menu: its arguments, its dates, its file, its PDF.
    void customerReports_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("sessionCustomer");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("sent");   // "row", "session" or "none"
        QTest::addColumn<QString>("seller"); // sent as saticiadi
        QTest::addColumn<bool>("twoDates");
        // The summary entry sends the focused row's customer. The sales table sends the session's
        // customer when one is set and 0 otherwise. The bulk entry sends no customer, with "." as
        // seller for the manager and the user's own name for the salesperson. twoDates says
        // whether the date window shows its second picker.
        QTest::newRow("summary") << "Cari Özeti Göster" << "MUDUR" << 0 << 6 << "row" << "row" << false;
        QTest::newRow("sales table, customer chosen")
            << "Cari Alış Satış Tablosu (Satıcılı)" << "MUDUR" << 2 << 7 << "session" << "row" << true;
        QTest::newRow("sales table, none chosen")
            << "Cari Alış Satış Tablosu (Satıcılı)" << "SATIS" << 0 << 7 << "none" << "row" << true;
        QTest::newRow("bulk, manager") << "Cari Toplu Alacak Vadeleri" << "MUDUR" << 0 << 6 << "none" << "." << false;
        QTest::newRow("bulk, salesperson") << "Cari Toplu Alacak Vadeleri" << "SATIS" << 0 << 6 << "none" << "SATIS"
                                           << false;
    }

    void customerReports()
    {
        QFETCH(QString, entry);
        QFETCH(QString, user);
        QFETCH(int, sessionCustomer);
        QFETCH(int, number);
        QFETCH(QString, sent);
        QFETCH(QString, seller);
        QFETCH(bool, twoDates);
        TSonucBilgisi session = user == QLatin1String("MUDUR") ? manager : salesperson;
        session.setCARINO(sessionCustomer);
        Tseccari selection;
        server->pointAt(*bagc, session.ADI());
        selection.bag = bagc.get();
        selection.bilgim = &session;
        // CariAra fills the customer list; at least two rows are needed to focus the second one
        // below.
        selection.CariAra();
        QVERIFY(selection.CARILER.recordCount() > 1);
        // The second row, so that the focus was really moved.
        auto *grid = selection.findChild<vorpa::DataGrid *>(QStringLiteral("cxGrid1"));
        // shownRows lists data rows in shown order; focusing the second moves the focus away from
        // wherever the grid put it first.
        const int row = grid->shownRows().at(1);
        grid->setFocusedRow(row);
        const int rowCustomer = int(selection.CARILER.intValue(row, selection.CARILER.fieldIndex(QStringLiteral("CARINO"))));
        const QString rowSeller = selection.CARILER.stringValue(row, selection.CARILER.fieldIndex(QStringLiteral("SATICISI")));
        const QString rowName = selection.CARILER.stringValue(row, selection.CARILER.fieldIndex(QStringLiteral("CARIADI")));
        // Picks the customer number the entry is expected to send, following the sent column of
        // the data row.
        const int customer = sent == QLatin1String("row") ? rowCustomer : sent == QLatin1String("session") ? sessionCustomer : 0;
        const QString sellerSent = seller == QLatin1String("row") ? rowSeller : seller;

        // For example, report 6 with a row customer of 9 gives rapor15.pdf.
        const QString path = documents() + QStringLiteral("/rapor%1.pdf").arg(number + customer);
        QDir().mkpath(documents());
        // An older file with other content is written first, so the %PDF check below proves the
        // report replaced it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older report");
        old.close();

        const QDate first = QDate::currentDate().addDays(-300);
        const QDate second = QDate::currentDate().addDays(-1);
        bool secondShown = true;
        // Both pickers are set even when the second is hidden; with one date, the end that is sent
        // equals the first.
        whenModal<Ttarihsec>([&](Ttarihsec *dates) {
            secondShown = dates->DateTimePicker2->isVisible() && dates->Label2->isVisible();
            dates->DateTimePicker1->setDate(first);
            dates->DateTimePicker2->setDate(second);
            QTest::mouseClick(dates->Button1, Qt::LeftButton);
        });
        QAction *action = nullptr;
        for (QAction *a : selection.PopupMenu1->actions())
            if (a->text() == entry)
                action = a;
        QVERIFY(action);
        action->trigger();

        QCOMPARE(secondShown, twoDates);
        QVERIFY2(desktop->messages.isEmpty(), qPrintable(desktop->texts().join(u'\n')));
        QCOMPARE(reportCalls(), 1);
        const QDate end = twoDates ? second : first;
        // The seven recorded arguments: the report number twice, the user's SIRANO, the customer,
        // the seller name, and both dates as day numbers.
        QCOMPARE(calls.lastReport, (QVariantList{number, number, session.Sirano(), customer, sellerSent, dayNumber(first),
                                                 dayNumber(end)}));
        // Exactly one file is opened, at the expected path.
        QCOMPARE(desktop->opened, QStringList{path});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray pdf = saved.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        QString error;
        // The date line reads "first - end" when two dates are used and shows the first date alone
        // otherwise.
        const QString text = pdfText(pdf, &error);
        QVERIFY2(!text.isEmpty(), qPrintable(error));
        QVERIFY2(text.contains(twoDates ? dayText(first) + QStringLiteral(" - ") + dayText(end) : dayText(first)),
                 qPrintable(text));
        // Only entries that send the row's customer are checked for its name.
        if (sent == QLatin1String("row"))
            QVERIFY2(text.contains(rowName), qPrintable(text));
    }

    void cancelledDateWindowSendsNothing()
    {
        TSonucBilgisi session = manager;
        Tseccari selection;
        server->pointAt(*bagc, session.ADI());
        selection.bag = bagc.get();
        selection.bilgim = &session;
        const QString path = documents() + QStringLiteral("/rapor6.pdf");
        QDir().mkpath(documents());
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        old.close();
        bool shown = false;
        whenModal<Ttarihsec>([&](Ttarihsec *dates) {
            // Closing without Seç cancels the date window.
            const auto closing = qScopeGuard([dates] { dates->close(); });
            shown = true;
            QVERIFY(!dates->DateTimePicker2->isVisible());
        });
        // Triggers the bulk entry, which asks for a single date.
        for (QAction *a : selection.PopupMenu1->actions())
            if (a->text() == QLatin1String("Cari Toplu Alacak Vadeleri"))
                a->trigger();
        QVERIFY(shown);
        QCOMPARE(reportCalls(), 0);
        QVERIFY(desktop->opened.isEmpty());
        // Cancelling leaves the older file in place, unlike the refused report below.
        QVERIFY(QFile::exists(path));
    }

    // A report the server refuses simply does not open, and the older file is gone.
    void refusedReportOpensNothing()
    {
        TSonucBilgisi session = salesperson;
        // The lowest-numbered customer not handled by salesperson 1, so the SATIS session asks for
        // a customer outside its own.
        session.setCARINO(server->store().scalar(QStringLiteral("SELECT MIN(CARINO) FROM cari WHERE SATICINO <> 1")).toInt());
        const QString path = vorpa::CustomerReports::DosyaAdi(7, session.CARINO());
        QDir().mkpath(documents());
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older report");
        old.close();
        const vorpa::CustomerReports::Request request = vorpa::CustomerReports::AlisSatisTablosu(session, QStringLiteral("Ahmet Yılmaz"));
        server->pointAt(*bagc, session.ADI());
        // GetirVeAc returns the path of the opened file, or an empty string when nothing was
        // opened.
        const QString opened = vorpa::CustomerReports::GetirVeAc(*bagc, session, request, QDate::currentDate(),
                                                                 QDate::currentDate());
        QCOMPARE(opened, QString());
        QCOMPARE(reportCalls(), 1);
        QVERIFY(desktop->messages.isEmpty());
        QVERIFY(desktop->opened.isEmpty());
        // The older file is removed even though no new report takes its place.
        QVERIFY(!QFile::exists(path));
    }

    void entriesNeedACustomerRow()
    {
        TSonucBilgisi session = manager;
        Tseccari selection; // no list yet: no focused row
        server->pointAt(*bagc, session.ADI());
        selection.bag = bagc.get();
        selection.bilgim = &session;
        QStringList texts;
        for (QAction *a : selection.PopupMenu1->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts.first(), QStringLiteral("Cari Özeti Göster"));
        QCOMPARE(texts.mid(texts.size() - 3),
                 (QStringList{QStringLiteral("-"), QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"),
                              QStringLiteral("Cari Toplu Alacak Vadeleri")}));
        // Closes a date window should one appear, so that the test fails instead of waiting.
        bool asked = false;
        // Polls every 20 ms for an active modal Ttarihsec; the timer stops when watch goes out of
        // scope.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *dates = qobject_cast<Ttarihsec *>(QApplication::activeModalWidget())) {
                asked = true;
                dates->close();
            }
        });
        watch.start();
        for (QAction *a : selection.PopupMenu1->actions())
            if (a->text() == QLatin1String("Cari Özeti Göster") || a->text().startsWith(QLatin1String("Cari Alış")))
                a->trigger();
        // Without a focused customer row, neither entry opens the date window or calls the server.
        QVERIFY(!asked);
        QCOMPARE(reportCalls(), 0);
    }
};

QTEST_MAIN(TestRaporform)
#include "tst_raporform.moc"
