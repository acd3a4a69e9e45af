/*
 * Drives the main window TForm1 through its built layout, general menu, role rules, closing
 * question, advertisement clicks, start feeds and customer change, mostly against a
 * ReferenceServer. DesktopLog and Answers replace the exit, shell-open and message handlers while
 * they live, so no box blocks and no process ends. Tests that need them build them before the
 * form, so the form's calls land in them. Modal windows the form opens are found by QTimer polls
 * of QApplication::activeModalWidget and clicked or closed from there, because the calls that open
 * them only return once they close.
 */
#include "ConnectionRetry.h"
#include "DataGrid.h"
#include "Dispatcher.h"
#include "ItemListTab.h"
#include "PictureText.h"
#include "ReferenceServer.h"
#include "RemoteServer.h"
#include "StartupFeeds.h"
#include "StockListTab.h"
#include "mainwindow/Unit1.h"
#include "mobilstokunit.h"
#include "requests/acilisreklamu.h"
#include "staff/seccariu.h"
#include "utils.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Records what the desktop was asked to do instead of doing it.
struct DesktopLog {
    // Exit codes passed to the exit handler, in call order; an exit is only recorded, so the test
    // process keeps running.
    QList<int> exits;
    // Targets handed to the shell-open handler; their arguments are dropped.
    QStringList opened;
    DesktopLog()
    {
        // Both handlers capture this, so the log must stay where it is while they are installed;
        // the destructor takes them out again.
        vorpa::setExitHandler([this](int code) { exits << code; });
        vorpa::setShellOpenHandler([this](const QString &target, const QStringList &) {
            opened << target;
            return true;
        });
    }
    ~DesktopLog()
    {
        // Empty handlers are put back on destruction, so later code no longer calls into a
        // destroyed log.
        vorpa::setExitHandler({});
        vorpa::setShellOpenHandler({});
    }
};

// Answers every message box with a fixed result and keeps the requests.
struct Answers {
    QList<vorpa::MessageRequest> asked;
    explicit Answers(int result)
    {
        // The result is captured by value, and every box gets it whatever its kind or buttons.
        vorpa::setMessageHandler([this, result](const vorpa::MessageRequest &r) {
            asked << r;
            return result;
        });
    }
    ~Answers() { vorpa::setMessageHandler({}); }
};

QTabWidget *tabs(TForm1 &form)
{
    return form.sPageControl1();
}

// Caption of the tab holding the child named page; if no child has that name, indexOf gets null
// and returns -1, and tabText(-1) yields an empty string.
QString tabCaption(TForm1 &form, const char *page)
{
    QTabWidget *t = tabs(form);
    return t->tabText(t->indexOf(form.findChild<QWidget *>(QString::fromLatin1(page))));
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Turkish locale as default, so formatting inside the form follows that locale in every
        // slot.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::InstallRetryMessages();
        // Zero retry delay lets connection retries run through without waiting.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
    }

    // Checks the form as constructed, before role rules or feeds: the nine tab captions in order,
    // the first page current, every busy indicator and musteritus hidden, and the legend labels of
    // durumPanel.
    void layoutAsBuilt()
    {
        TForm1 form;
        QStringList captions;
        for (int i = 0; i < tabs(form)->count(); ++i)
            captions << tabs(form)->tabText(i);
        QCOMPARE(captions, (QStringList{QStringLiteral("Stok Listesi"), QStringLiteral("Sepet"),
                                         QStringLiteral("Önceki Siparişler"), QStringLiteral("Cari Ekstre"),
                                         QStringLiteral("Yeni Stoklar"), QStringLiteral("Kampanyalı Stoklar"),
                                         QStringLiteral("Duyurular"), QStringLiteral("Bakiyeler"),
                                         QStringLiteral("Sanal Pos")}));
        QCOMPARE(tabs(form)->currentWidget()->objectName(), QStringLiteral("sstoklistesi"));
        for (const char *busy : {"gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru", "gifoncekiler", "gifsepet",
                                 "gifekstre"})
            QVERIFY(form.findChild<QWidget *>(QString::fromLatin1(busy))->isHidden());
        QVERIFY(form.findChild<QWidget *>(QStringLiteral("musteritus"))->isHidden());
        // The heights 0 for RxGIFAnimator2 and 40 for Panel5 are the limits the built form is
        // expected to carry.
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("RxGIFAnimator2"))->maximumHeight(), 0);
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("Panel5"))->maximumHeight(), 40);
        QStringList legend;
        // Labels with empty text are skipped; the rest must come in findChildren order, with their
        // leading and trailing blanks.
        for (QLabel *label : form.findChild<QWidget *>(QStringLiteral("durumPanel"))->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                legend << label->text();
        QCOMPARE(legend, (QStringList{QStringLiteral("Durum Açıklaması:    "), QStringLiteral(" Stok mevcut  "),
                                       QStringLiteral(" Kritik Seviye "), QStringLiteral(" Telefon Açınız  "),
                                       QStringLiteral(" Yolda  "), QStringLiteral(" Tedarik Sürecinde "),
                                       QStringLiteral(" Özel Sipariş  "), QStringLiteral(" Yok  ")}));
    }

    void generalMenu()
    {
        DesktopLog desktop;
        TForm1 form;
        QStringList entries;
        // Separators are recorded as "-" so the whole menu layout is compared as one list.
        for (QAction *a : form.generalMenu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Entry 4 is the site entry, whose text is not fixed here; the test takes it from the
        // menu, requires it to be non-empty, and later expects that text to be what gets opened.
        const QString site = entries.value(4);
        QVERIFY(!site.isEmpty());
        QCOMPARE(entries, (QStringList{QStringLiteral("Mail Gönder"), QStringLiteral("-"),
                                        QStringLiteral("Şifre Değiştirme İsteği"), QStringLiteral("-"), site,
                                        QStringLiteral("-"), QStringLiteral("Çıkış"), QStringLiteral("-"),
                                        QStringLiteral("Raporlar")}));
        auto *araedit = form.findChild<QLineEdit *>(QStringLiteral("araedit"));
        // Text is typed into the search edit first, so the check after the trigger can see that
        // the site entry leaves it selected.
        araedit->setText(QStringLiteral("FREN"));
        form.generalMenu()->actions().at(4)->trigger();
        // Exactly one shell open, with the entry's own text as the target.
        QCOMPARE(desktop.opened, QStringList{site});
        QCOMPARE(araedit->selectedText(), QStringLiteral("FREN"));
    }

    void rolesShapeTheWindow_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("campaigns");
        // Roles 1 and 2 behave as staff; 0, 3 and 4 do not, and only role 4 loses the campaign tab
        // and the K column.
        QTest::newRow("staff 1") << 1 << true << true;
        QTest::newRow("staff 2") << 2 << true << true;
        QTest::newRow("dealer 0") << 0 << false << true;
        QTest::newRow("dealer 3") << 3 << false << true;
        QTest::newRow("dealer 4") << 4 << false << false;
    }
    void rolesShapeTheWindow()
    {
        QFETCH(int, role);
        QFETCH(bool, staff);
        QFETCH(bool, campaigns);
        TForm1 form;
        form.sbilgi().setMusteriTipi(role);
        // ApplyRoleRules runs after setMusteriTipi; every check below reads the state it leaves.
        form.ApplyRoleRules();
        QCOMPARE(!form.findChild<QWidget *>(QStringLiteral("musteritus"))->isHidden(), staff);
        QCOMPARE(form.findChild<QAction *>(QStringLiteral("R1"))->isVisible(), staff);
        // Index 5 is "Kampanyalı Stoklar" in the built layout.
        QCOMPARE(tabs(form)->isTabVisible(5), campaigns);
        vorpa::DataGrid *grid = form.stockList().cxGrid1();
        QCOMPARE(grid->isColumnVisible(QStringLiteral("KALAN")), staff);
        // ALINANSIPARIS is checked for being offered at all, not only for being visible.
        QCOMPARE(grid->isColumnOffered(QStringLiteral("ALINANSIPARIS")), staff);
        QCOMPARE(grid->isColumnVisible(QStringLiteral("K")), campaigns);
    }

    void closingQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ends");
        // Only Yes ends the program; No and a closed box (Cancel) leave it running.
        QTest::newRow("Evet") << vorpa::ModalResult::Yes << true;
        QTest::newRow("Hayır") << vorpa::ModalResult::No << false;
        QTest::newRow("box closed") << vorpa::ModalResult::Cancel << false;
    }
    void closingQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, ends);
        DesktopLog desktop;
        Answers answers(answer);
        TForm1 form;
        form.show();
        form.findChild<QAction *>(QStringLiteral("G1"))->trigger(); // "Çıkış" asks the same
        // The exit question is asked exactly once, with the text, kind, buttons and default button
        // below.
        QCOMPARE(answers.asked.size(), 1);
        const vorpa::MessageRequest &q = answers.asked.first();
        QCOMPARE(q.text, QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
        QCOMPARE(q.kind, std::optional(vorpa::MessageKind::Confirmation));
        QCOMPARE(q.buttons, vorpa::YesNoButtons);
        QCOMPARE(q.defaultButton, vorpa::MessageButton::Yes);
        // Yes records one exit with code 0, the other answers none; the form stays visible in
        // every case since the exit handler only records.
        QCOMPARE(desktop.exits, ends ? QList<int>{0} : QList<int>{});
        QVERIFY(form.isVisible());
    }

    // A click on an advertisement whose search text is "#YENİ#" leads to the new items tab; any
    // other text is searched for in the stock list.
    void advertisementLeadsToTab_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("page");
        QTest::newRow("new items") << QStringLiteral("#YENİ#") << 0 << QStringLiteral("syeniler");
        QTest::newRow("campaigns") << QStringLiteral("#KAMPANYA#") << 0 << QStringLiteral("skampanyali");
        QTest::newRow("search") << QStringLiteral("fren") << 0 << QStringLiteral("sstoklistesi");
        // Role 4 has no campaign tab: the click leads nowhere and the tab bar stays as it was.
        QTest::newRow("campaigns, role 4") << QStringLiteral("#KAMPANYA#") << 4 << QString();
    }
    void advertisementLeadsToTab()
    {
        QFETCH(QString, search);
        QFETCH(int, role);
        QFETCH(QString, page);
        // The server gets two operations: the count reports one advertisement, and the entry is
        // the server's advertisement 0 with its search text replaced by the row's text.
        ReferenceServer server([search](vorpa::Dispatcher &d, ServerMethods1 &m) {
            d.registerOperation(QStringLiteral("AcilisReklamAdet"),
                                [](const vorpa::CallParams &) { return vorpa::CallResult::integer(1); });
            d.registerOperation(QStringLiteral("AcilisREklamVer"), [search, &m](const vorpa::CallParams &) {
                std::unique_ptr<TAcilisEkran> entry = m.AcilisREklamVer(0);
                entry->setArama(search);
                return vorpa::CallResult::record(entry.get());
            });
        });
        TForm1 form;
        // The connection is pointed at the server and the session copied from it before the role
        // rules, so AcilisReklaminiGoster talks to this server as the chosen role.
        server.pointAt(form.bagc());
        form.sbilgi().Kopyala(server.session());
        form.sbilgi().setMusteriTipi(role);
        form.ApplyRoleRules();
        form.show();
        // AcilisReklaminiGoster shows the advertisement window modally, so this 10 ms timer waits
        // until that window is active, done loading and has a search text, then stops itself and
        // clicks the image once.
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, [&] {
            auto *window = qobject_cast<Tacilisreklam *>(QApplication::activeModalWidget());
            if (!window || window->isLoading() || window->arama.isEmpty())
                return;
            driver.stop();
            QTest::mouseClick(window->cxImage1, Qt::LeftButton);
        });
        driver.start();
        // Tab 1 is made current first, so a click that leads nowhere shows up as that page staying
        // current.
        tabs(form)->setCurrentIndex(1);
        // The advertisement count is set directly rather than through the feeds.
        form._acilisadet = 1;
        // The number of searches so far, so only the search caused by the click is counted.
        const int searches = server.searches().size();
        const QString before = tabs(form)->currentWidget()->objectName();
        const int campaignTab = tabs(form)->indexOf(form.findChild<QWidget *>(QStringLiteral("skampanyali")));
        form.AcilisReklaminiGoster();
        // An empty page in the row means the page current before the call must still be current.
        QCOMPARE(tabs(form)->currentWidget()->objectName(), page.isEmpty() ? before : page);
        QCOMPARE(tabs(form)->isTabVisible(campaignTab), role != 4);
        // The tab bar's own index must agree with the tab widget's, also when the campaign tab is
        // hidden.
        QCOMPARE(tabs(form)->tabBar()->currentIndex(), tabs(form)->currentIndex());
        // The tab shown loads its list; the load ends while the server is still there.
        QTRY_VERIFY_WITH_TIMEOUT(!form.newItems().isLoading() && !form.campaigns().isLoading(), 60000);
        if (page == QLatin1String("sstoklistesi")) {
            QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("araedit"))->text(), QStringLiteral("fren"));
            QTRY_VERIFY_WITH_TIMEOUT(!form.stockList().isSearching(), 60000);
            // Exactly one new search, carrying the advertisement's text.
            QCOMPARE(server.searches().size(), searches + 1);
            QCOMPARE(server.searches().last(), QStringLiteral("fren"));
        }
    }

    // The whole start: feeds fill the window, and with the server's advertisements the window
    // opens once they are done.
    void startFeedsThenAdvertisement()
    {
        ReferenceServer server;
        // Every box is answered Ok and recorded; the last check requires that none was asked.
        Answers answers(vorpa::ModalResult::Ok);
        TForm1 form;
        server.pointAt(form.bagc());
        form.sbilgi().Kopyala(server.session());
        bool advertShown = false;
        QTimer closer;
        closer.setInterval(10);
        // The closer keeps running for the whole test; whenever the advertisement window is the
        // active modal it is noted and rejected.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *window = qobject_cast<Tacilisreklam *>(QApplication::activeModalWidget())) {
                advertShown = true;
                window->reject();
            }
        });
        closer.start();
        form.show();
        // StartFeeds returns before the feeds are done; the test waits up to 60 s for feeds() to
        // stop running.
        form.StartFeeds();
        QTRY_VERIFY_WITH_TIMEOUT(!form.feeds().isRunning(), 60000);
        QVERIFY(advertShown);
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("kullanicilbl"))->text(), QStringLiteral("DEMO"));
        QVERIFY(form._acilisadet > 0);
        // The announcements caption is the advertisement count, then "=Duyurular": a count of 3
        // gives "3=Duyurular".
        QCOMPARE(tabCaption(form, "sTabSheetduyuru"), QString::number(form._acilisadet) + QStringLiteral("=Duyurular"));
        // The basket caption carries a count too, which is not fixed here.
        QVERIFY(tabCaption(form, "ssepet").endsWith(QStringLiteral("=Sepet")));
        QVERIFY(answers.asked.isEmpty());
    }

    // A customer change resets header, basket and stock list, also when nothing was chosen.
    void customerChange()
    {
        ReferenceServer server;
        DesktopLog desktop;
        TForm1 form;
        // The server is reached as SATIS with the VORPA-SATIS session; CARINO and customer name
        // are then set by hand as the customer chosen before.
        server.pointAt(form.bagc(), QStringLiteral("SATIS"));
        form.sbilgi().Kopyala(server.session(QStringLiteral("VORPA-SATIS")));
        form.sbilgi().setCARINO(1);
        form.sbilgi().setCariAdi(QStringLiteral("Önceki Cari"));
        form.show();
        // The spy exists before Ara starts, so the end of the search cannot be missed.
        QSignalSpy searched(&form.stockList(), &vorpa::StockListTab::searchFinished);
        form.stockList().Ara();
        QVERIFY(searched.wait(60000));
        // The stock list must hold rows, so that the reset after the customer change can be seen.
        QVERIFY(form.stok.recordCount() > 0);
        // Tab 2 current, so the switch back to the stock list is observable.
        tabs(form)->setCurrentIndex(2);
        const int loads = server.basketLoads();
        QTimer closer;
        closer.setInterval(10);
        // The customer-choice dialog is rejected as soon as it is active, so no customer is
        // chosen.
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *window = qobject_cast<Tseccari *>(QApplication::activeModalWidget())) {
                closer.stop();
                window->reject();
            }
        });
        closer.start();
        // Even with no choice made: stock rows cleared, caption "0=Stok Listesi", stock page
        // current, the earlier customer name kept, the basket loaded exactly once more and active.
        form.musteritusClick();
        QCOMPARE(form.stok.recordCount(), 0);
        QCOMPARE(tabCaption(form, "sstoklistesi"), QStringLiteral("0=Stok Listesi"));
        QCOMPARE(tabs(form)->currentWidget()->objectName(), QStringLiteral("sstoklistesi"));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("cariadilbl"))->text(), QStringLiteral("Önceki Cari"));
        QCOMPARE(server.basketLoads(), loads + 1);
        QVERIFY(form.sepet.isActive());
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
