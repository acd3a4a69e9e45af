/*
 * Tests StartupFeeds, which fills the main window's labels, marquees, banners and tab captions
 * from server operations, and OpeningAdvertisement, which shows a modal advert and acts on a
 * click. FeedServer registers one handler per operation on a Dispatcher and serves them on a
 * loopback RemoteServer, and each handler answers from a FeedAnswers value that a test can alter.
 * FeedHarness builds a window with the controls StartupFeeds is given and runs Start until
 * finished. MessageLog answers every message box with OK and keeps its text, so tests can check
 * which errors were shown. initTestCase sets the Turkish locale and a zero retry delay before any
 * test runs.
 */
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "Dispatcher.h"
#include "GifEncoder.h"
#include "ImageControl.h"
#include "Marquee.h"
#include "ModalWatch.h"
#include "OpeningAdvertisement.h"
#include "PictureText.h"
#include "ReferenceServer.h"
#include "RemoteServer.h"
#include "StartupFeeds.h"
#include "baglantiu.h"
#include "gifresim.h"
#include "mobilstokunit.h"
#include "requests/acilisreklamu.h"
#include "utils.h"

#include "../RefusedPort.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

// A solid-colour BMP; at 400×60 it is the lower banner, which image3 later holds at that size.
QByteArray bitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A two-frame GIF, white then black, so the upper banner can be checked as a playing animation.
QByteArray gif(int width, int height)
{
    QImage a(width, height, QImage::Format_RGB32);
    a.fill(Qt::white);
    QImage b = a;
    b.fill(Qt::black);
    return vorpa::GifEncoder::encode({a, b}, 20);
}

// The picture sent with each opening advert.
QByteArray jpeg()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// What the feed server answers; an empty optional makes the operation fail.
struct FeedAnswers {
    QString scrollingText = QStringLiteral("<b>Hoş geldiniz</b>");
    QByteArray upper = gif(320, 30);
    // A value of 0 or more is sent as the stream's announced length instead; partialFeeds
    // announces one byte more than is sent.
    qint64 upperAnnounced = -1; // -1: the bytes' own length
    QByteArray lower = bitmap(400, 60);
    qint64 lowerAnnounced = -1;
    std::optional<int> adverts = 3;
    // Read in order as SEPET, YENI, KAMPANYA, DUYURU and BAKIYE; the first four are cut to int,
    // and 2.5 stays a double for the balance.
    std::optional<QList<double>> counters = QList<double>{4, 12, 7, 5, 2.5};
};

// A loopback server answering the start-up feeds' operations as told.
class FeedServer {
public:
    explicit FeedServer(const FeedAnswers &answers) : m_answers(answers)
    {
        using P = const vorpa::CallParams &;
        using vorpa::CallResult;
        m_dispatcher.registerOperation(QStringLiteral("KayanYaziGetir"),
                                       [this](P) { return CallResult::string(m_answers.scrollingText); });
        m_dispatcher.registerOperation(QStringLiteral("BannerResimVer2"), [this](P) {
            return m_answers.upperAnnounced < 0 ? CallResult::stream(m_answers.upper)
                                                : CallResult::stream(m_answers.upper, m_answers.upperAnnounced);
        });
        m_dispatcher.registerOperation(QStringLiteral("BannerResimVer3"), [this](P) {
            return m_answers.lowerAnnounced < 0 ? CallResult::stream(m_answers.lower)
                                                : CallResult::stream(m_answers.lower, m_answers.lowerAnnounced);
        });
        m_dispatcher.registerOperation(QStringLiteral("AcilisReklamAdet"), [this](P) {
            if (!m_answers.adverts)
                throw std::runtime_error("Reklamlar okunamadı");
            return CallResult::integer(*m_answers.adverts);
        });
        m_dispatcher.registerOperation(QStringLiteral("BalonGetir"), [this](P) {
            if (!m_answers.counters)
                throw std::runtime_error("Sayaçlar okunamadı");
            vorpa::DataSet row({{QStringLiteral("SEPET"), vorpa::FieldType::Int32},
                                {QStringLiteral("YENI"), vorpa::FieldType::Int32},
                                {QStringLiteral("KAMPANYA"), vorpa::FieldType::Int32},
                                {QStringLiteral("DUYURU"), vorpa::FieldType::Int32},
                                {QStringLiteral("BAKIYE"), vorpa::FieldType::Double}});
            const QList<double> &c = *m_answers.counters;
            row.appendRow({int(c[0]), int(c[1]), int(c[2]), int(c[3]), c[4]});
            return CallResult::reader(std::move(row));
        });
        // Answers one advert per call, with SiraNo set to the requested index plus one and Arama
        // set to whatever setSearch stored.
        m_dispatcher.registerOperation(QStringLiteral("AcilisREklamVer"), [this](P p) {
            TAcilisEkran entry;
            entry.setSiraNo(p.integer(0) + 1);
            entry.setBaslik(QStringLiteral("Reklam"));
            entry.setResim(EncodePictureText(jpeg()));
            entry.setArama(m_search);
            return CallResult::record(&entry);
        });
        m_server = std::make_unique<vorpa::RemoteServer>(m_dispatcher);
        // Port 0 lets the system pick a free port, which port() reads back for the client.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("feed server did not listen");
    }
    // Stops listening before the dispatcher that the server was built on is destroyed.
    ~FeedServer() { m_server->close(); }
    quint16 port() const { return m_server->port(); }
    void setSearch(const QString &search) { m_search = search; }

private:
    FeedAnswers m_answers;
    QString m_search;
    vorpa::Dispatcher m_dispatcher;
    std::unique_ptr<vorpa::RemoteServer> m_server;
};

// The main window's controls the feeds fill.
struct FeedHarness {
    // window owns every control through its parent, and the pages are reparented to tabs when they
    // are added.
    QWidget window;
    QLabel *kullanici = new QLabel(&window);
    QLabel *cari = new QLabel(&window);
    QLabel *satici = new QLabel(&window);
    TGifResim *upper = new TGifResim(&window);
    QTabWidget *tabs = new QTabWidget(&window);
    QWidget *panel5 = new QWidget(&window);
    // kayanyazi, lowerStrip and image3 sit in panel5, whose height the feeds set to 40 plus the
    // lower strip's height: 100 for a 60-pixel banner.
    vorpa::Marquee *kayanyazi = new vorpa::Marquee(panel5);
    vorpa::Marquee *lowerStrip = new vorpa::Marquee(panel5);
    vorpa::ImageControl *image3 = new vorpa::ImageControl(panel5);
    QList<QWidget *> pages;
    vorpa::DSConnection bagc;
    TSonucBilgisi sbilgi;
    int acilisadet = 0;
    std::unique_ptr<vorpa::StartupFeeds> feeds;

    FeedHarness()
    {
        const QStringList captions = {QStringLiteral("Stok Listesi"), QStringLiteral("Sepet"),
                                      QStringLiteral("Önceki Siparişler"), QStringLiteral("Cari Ekstre"),
                                      QStringLiteral("Yeni Stoklar"), QStringLiteral("Kampanyalı Stoklar"),
                                      QStringLiteral("Duyurular"), QStringLiteral("Bakiyeler"), QStringLiteral("Sanal Pos")};
        for (const QString &caption : captions) {
            pages << new QWidget;
            tabs->addTab(pages.last(), caption);
        }
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(kullanici), static_cast<QWidget *>(upper),
                           static_cast<QWidget *>(tabs), panel5})
            layout->addWidget(w);
        // The upper banner starts at height 0, panel5 at 40 and the lower strip hidden, so any
        // growth the feeds cause can be measured.
        upper->setFixedHeight(0);
        panel5->setFixedHeight(40);
        lowerStrip->hide();
        lowerStrip->setFixedHeight(0);
        image3->hide();
        sbilgi.setADI(QStringLiteral("DEMO"));
        sbilgi.setCariAdi(QStringLiteral("Anadolu Oto"));
        sbilgi.setSaticiAdi(QStringLiteral("Ahmet Yılmaz"));
        sbilgi.setSaticiTelefon(QStringLiteral("0532 411 20 01"));
        sbilgi.setSaticiMail(QStringLiteral("ahmet@vorpa.com.tr"));
        // Pages 1, 4, 5, 6 and 7 (Sepet, Yeni Stoklar, Kampanyalı Stoklar, Duyurular, Bakiyeler)
        // are the ones whose captions get counts; tab 0 is not passed and keeps its caption.
        feeds = std::make_unique<vorpa::StartupFeeds>(
            vorpa::StartupFeeds::Controls{kullanici, cari, satici, kayanyazi, upper, panel5, lowerStrip, image3, tabs,
                                          pages[1], pages[4], pages[5], pages[6], pages[7]},
            bagc, sbilgi, acilisadet);
        window.resize(1200, 800);
        window.show();
    }
    QString caption(int tab) const { return tabs->tabText(tab); }
    // The spy is attached before Start so that an early finished signal is not missed; the result
    // is true only if finished arrives within 60 seconds and the callback ran.
    bool run()
    {
        QSignalSpy finished(feeds.get(), &vorpa::StartupFeeds::finished);
        bool whenDoneRan = false;
        feeds->Start([&whenDoneRan] { whenDoneRan = true; });
        return finished.wait(60000) && whenDoneRan;
    }
};

// Answers message boxes with OK and keeps their texts.
struct MessageLog {
    QStringList texts;
    // The handler is global and captures this, so the destructor clears it before the log is gone.
    MessageLog()
    {
        vorpa::setMessageHandler([this](const vorpa::MessageRequest &r) {
            texts << r.text;
            return vorpa::ModalResult::Ok;
        });
    }
    ~MessageLog() { vorpa::setMessageHandler({}); }
};

} // namespace

class TestStartupFeeds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The Turkish locale makes the 2.5 balance read "2,5" in the caption.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        vorpa::InstallRetryMessages();
        // Failed connections are retried without waiting, which keeps the unreachable-server test
        // short.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
    }

    void everyFeedArrives()
    {
        MessageLog messages;
        FeedServer server{FeedAnswers{}};
        FeedHarness h;
        h.bagc.setHostName(QStringLiteral("127.0.0.1"));
        h.bagc.setPort(server.port());
        QVERIFY(h.run());
        QCOMPARE(h.kullanici->text(), QStringLiteral("DEMO"));
        QCOMPARE(h.cari->text(), QStringLiteral("Anadolu Oto"));
        // The seller line joins name, phone and email from sbilgi with fixed Turkish labels.
        QCOMPARE(h.satici->text(),
                 QStringLiteral("Ahmet Yılmaz Telefonu: 0532 411 20 01 email: ahmet@vorpa.com.tr"));
        QCOMPARE(h.kayanyazi->itemCount(), 1);
        QVERIFY(h.kayanyazi->isStarted());
        QVERIFY(h.upper->holdsGif());
        QVERIFY(h.upper->isPlaying());
        // The upper banner takes the GIF's own height of 30.
        QCOMPARE(h.upper->height(), 30);
        QVERIFY(h.lowerStrip->isVisible());
        QVERIFY(h.lowerStrip->isStarted());
        QCOMPARE(h.lowerStrip->itemCount(), 1);
        QCOMPARE(h.lowerStrip->height(), 60);
        QCOMPARE(h.panel5->height(), 100);
        QCOMPARE(h.image3->picture().size(), QSize(400, 60));
        // The advert count of 3 goes into acilisadet and the Duyurular caption; the counters'
        // DUYURU value of 5 is not shown there.
        QCOMPARE(h.acilisadet, 3);
        QCOMPARE(h.caption(6), QStringLiteral("3=Duyurular"));
        QCOMPARE(h.caption(1), QStringLiteral("4=Sepet"));
        QCOMPARE(h.caption(4), QStringLiteral("12=Yeni Stoklar"));
        // Tab 5's caption is shortened to "Kampanyalı" once it carries a count.
        QCOMPARE(h.caption(5), QStringLiteral("7=Kampanyalı"));
        QCOMPARE(h.caption(7), QStringLiteral("2,5=Bakiyeler"));
        QCOMPARE(h.caption(0), QStringLiteral("Stok Listesi"));
        QVERIFY(messages.texts.isEmpty());
    }

    // Answers that leave parts of the window as they were (or collapse them).
    void partialFeeds_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("blank scrolling text") << QStringLiteral("blank text");
        QTest::newRow("no banners") << QStringLiteral("no banners");
        QTest::newRow("incomplete banners") << QStringLiteral("incomplete banners");
        QTest::newRow("lower banner under 11 bytes") << QStringLiteral("tiny lower banner");
        QTest::newRow("advert count fails") << QStringLiteral("no adverts");
        QTest::newRow("whole balance") << QStringLiteral("whole balance");
    }
    void partialFeeds()
    {
        QFETCH(QString, change);
        FeedAnswers answers;
        if (change == QLatin1String("blank text"))
            answers.scrollingText = QStringLiteral("   \t ");
        if (change == QLatin1String("no banners")) {
            answers.upper.clear();
            answers.lower.clear();
        }
        if (change == QLatin1String("incomplete banners")) {
            // Announcing one byte more than is sent makes both banners incomplete, so neither is
            // shown.
            answers.upperAnnounced = answers.upper.size() + 1;
            answers.lowerAnnounced = answers.lower.size() + 1;
        }
        // Ten bytes counts as too short for the lower banner; the upper banner is untouched and
        // keeps its height of 30.
        if (change == QLatin1String("tiny lower banner"))
            answers.lower = answers.lower.left(10);
        if (change == QLatin1String("no adverts"))
            answers.adverts.reset();
        // A whole balance of 2 is shown as "2", with no decimal part.
        if (change == QLatin1String("whole balance"))
            answers.counters = QList<double>{0, 0, 0, 0, 2};
        MessageLog messages;
        FeedServer server(answers);
        FeedHarness h;
        h.bagc.setHostName(QStringLiteral("127.0.0.1"));
        h.bagc.setPort(server.port());
        // Starting at 77 tells a collapse to 40 apart from a panel that was left alone.
        h.panel5->setFixedHeight(77); // so that a collapse to 40 shows
        QVERIFY(h.run());
        // None of these changes shows a message, not even the failed advert count.
        QVERIFY(messages.texts.isEmpty());
        if (change == QLatin1String("blank text")) {
            QCOMPARE(h.kayanyazi->itemCount(), 0);
            QVERIFY(h.kayanyazi->isStarted());
            QVERIFY(!h.kayanyazi->isTicking());
        } else if (change == QLatin1String("no banners")) {
            QCOMPARE(h.upper->height(), 0);
            QVERIFY(h.upper->picture().isNull());
            QCOMPARE(h.panel5->height(), 40);
            QVERIFY(h.lowerStrip->isHidden());
        } else if (change == QLatin1String("incomplete banners") || change == QLatin1String("tiny lower banner")) {
            QCOMPARE(h.panel5->height(), 77);
            QVERIFY(h.lowerStrip->isHidden());
            QVERIFY(h.image3->picture().isNull());
            QCOMPARE(h.upper->height(), change == QLatin1String("tiny lower banner") ? 30 : 0);
        } else if (change == QLatin1String("no adverts")) {
            QCOMPARE(h.acilisadet, 0);
            QCOMPARE(h.caption(6), QStringLiteral("Duyurular"));
            QCOMPARE(h.caption(1), QStringLiteral("4=Sepet")); // the later step still ran
        } else {
            QCOMPARE(h.caption(7), QStringLiteral("2=Bakiyeler"));
        }
    }

    // A failing counters call ends the job; the end still comes and the error is shown after it.
    void failingCountersEndTheJob()
    {
        FeedAnswers answers;
        answers.counters.reset();
        MessageLog messages;
        FeedServer server(answers);
        FeedHarness h;
        h.bagc.setHostName(QStringLiteral("127.0.0.1"));
        h.bagc.setPort(server.port());
        QVERIFY(h.run());
        // The error is shown after finished, so the message list is polled rather than read at
        // once.
        QTRY_COMPARE(messages.texts, QStringList{QStringLiteral("Sayaçlar okunamadı")});
        // The failed counters leave Sepet bare, but the advert count from the step before still
        // reached Duyurular.
        QCOMPARE(h.caption(1), QStringLiteral("Sepet"));
        QCOMPARE(h.caption(6), QStringLiteral("3=Duyurular"));
    }

    // With the server unreachable every step after the header is skipped with its messages.
    void unreachableServerSkipsSteps()
    {
        MessageLog messages;
        FeedHarness h;
        RefusedPort closed;
        h.bagc.setHostName(QStringLiteral("127.0.0.1"));
        h.bagc.setPort(closed.port());
        QVERIFY(h.run());
        QCOMPARE(h.kullanici->text(), QStringLiteral("DEMO"));
        // Each step that needs the server shows the connection-failure text once: five in all,
        // while the user label comes from sbilgi alone.
        QCOMPARE(messages.texts.count(vorpa::ConnectionFailedText), 5);
        QCOMPARE(h.acilisadet, 0);
        QCOMPARE(h.caption(1), QStringLiteral("Sepet"));
    }

    void referenceServerFeeds()
    {
        MessageLog messages;
        ReferenceServer server;
        FeedHarness h;
        // Copies the reference server's session so the feeds ask for that server's user and data.
        h.sbilgi.Kopyala(server.session());
        server.pointAt(h.bagc);
        QVERIFY(h.run());
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(h.kullanici->text(), QStringLiteral("DEMO"));
        QCOMPARE(h.kayanyazi->itemCount(), 1);
        QVERIFY(h.upper->height() > 0);
        // The lower strip's height is not fixed here, so only its relation to panel5 is checked.
        QCOMPARE(h.panel5->height(), h.lowerStrip->height() + 40);
        const int adverts = server.store().scalar(QStringLiteral("SELECT COUNT(*) FROM acilis_ekran")).toInt();
        QCOMPARE(h.acilisadet, adverts);
        QCOMPARE(h.caption(6), QString::number(adverts) + QStringLiteral("=Duyurular"));
        // Every tab given to the feeds must carry a count once the reference data arrives.
        for (int tab : {1, 4, 5, 7})
            QVERIFY2(h.caption(tab).contains(u'='), qPrintable(h.caption(tab)));
    }

    // Where a clicked advertisement leads.
    void advertisementLeadsOn_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("outcome");
        // "#YENİ#" leads to new items, "#KAMPANYA#" to campaigns, other text to a search, and
        // blank text or Escape to nothing.
        QTest::newRow("new items") << QStringLiteral("#YENİ#") << true << QStringLiteral("new");
        QTest::newRow("campaigns") << QStringLiteral("#KAMPANYA#") << true << QStringLiteral("campaign");
        QTest::newRow("search text") << QStringLiteral("FREN BALATASI") << true << QStringLiteral("search:FREN BALATASI");
        QTest::newRow("blank search text") << QStringLiteral("  ") << true << QString();
        QTest::newRow("closed with Escape") << QStringLiteral("#YENİ#") << false << QString();
    }
    void advertisementLeadsOn()
    {
        QFETCH(QString, search);
        QFETCH(bool, click);
        QFETCH(QString, outcome);
        FeedServer server{FeedAnswers{}};
        server.setSearch(search);
        vorpa::DSConnection bagc;
        bagc.setHostName(QStringLiteral("127.0.0.1"));
        bagc.setPort(server.port());
        TSonucBilgisi sbilgi;
        QWidget owner;
        QString happened;
        bool windowGoneFirst = false;
        const vorpa::OpeningAdvertisement::Actions actions{
            [&] { happened = QStringLiteral("campaign"); },
            [&] { happened = QStringLiteral("new"); },
            [&](const QString &text) {
                // Records whether the advert window had already closed by the time the search
                // action ran.
                windowGoneFirst = !QApplication::activeModalWidget();
                happened = QStringLiteral("search:") + text;
            }};
        // Goster blocks in the modal window's loop, so this timer polls every 10 ms for the loaded
        // advert window and then clicks its image or presses Escape.
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, [&] {
            auto *window = qobject_cast<Tacilisreklam *>(QApplication::activeModalWidget());
            if (!window || window->isLoading() || window->Label1->text().isEmpty())
                return;
            driver.stop();
            if (click)
                QTest::mouseClick(window->cxImage1, Qt::LeftButton);
            else
                QTest::keyClick(window, Qt::Key_Escape);
        });
        driver.start();
        // A count of 1 asks for one advert; the call returns only after the window has closed.
        vorpa::OpeningAdvertisement::Goster(&owner, 1, bagc, sbilgi, actions);
        QCOMPARE(happened, outcome);
        if (outcome.startsWith(QLatin1String("search:")))
            QVERIFY(windowGoneFirst);
    }

    void noAdvertisementsShowNothing()
    {
        vorpa::DSConnection bagc;
        TSonucBilgisi sbilgi;
        bool anything = false;
        ModalWatch watch;
        // With a count of 0 no window opens and no action runs, even though bagc points at no
        // server.
        vorpa::OpeningAdvertisement::Goster(nullptr, 0, bagc, sbilgi,
                                            {[&] { anything = true; }, [&] { anything = true; },
                                             [&](const QString &) { anything = true; }});
        QVERIFY(!anything);
        QCOMPARE(watch.opened, QStringList());
    }
};

QTEST_MAIN(TestStartupFeeds)
#include "tst_startupfeeds.moc"
