/*
 * Starts a real AppServer on a temporary database on loopback, replaces the acilis_ekran rows with
 * two of its own, and drives a Tacilisreklam window through them. One row carries a JPEG that
 * decodes and the other carries bytes that are not an image. Every page change is awaited on
 * loadFinished before the labels, the page counter and the picture are checked. Clicking the
 * picture ends exec with Secildi and sets arama to Tacilisreklam::YeniArama.
 */
#include "AppServer.h"
#include "DSConnection.h"
#include "Store.h"
#include "SampleData.h"
#include "baglantiu.h"
#include "requests/acilisreklamu.h"
#include "utils.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

// The advertisement window against the reference server with advertisements of its own.
class AcilisReklamSunucuTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesThroughTheServersAdverts();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<vorpa::AppServer> m_server;
    vorpa::DSConnection m_connection;
};

void AcilisReklamSunucuTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Any message the window tries to show is logged and answered Ok, so no dialog can block the
    // test.
    vorpa::setMessageHandler([](const vorpa::MessageRequest &request) {
        qWarning("unexpected message: %s", qPrintable(request.text));
        return vorpa::ModalResult::Ok;
    });
    vorpa::AppServer::Options options;
    options.database = m_dir.filePath(QStringLiteral("vorpa.db"));
    options.catalogueSize = 50;
    options.address = QHostAddress::LocalHost;
    // Port 0 lets the system pick free ports; the real one is read back through m_server->port()
    // after start.
    options.port = 0;
    options.webPort = 0;
    options.logCalls = false;
    options.weakPasswordHashes = true;
    m_server = std::make_unique<vorpa::AppServer>(options);
    // The rows below are written after prepareStore and before start, so the server already holds
    // them when the first call arrives.
    m_server->prepareStore();

    // A small red image is encoded as JPEG in memory, giving the first row a picture that decodes.
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPEG"));
    vorpa::Store &store = m_server->store();
    // The table is emptied first, so adet is exactly 2 whatever rows prepareStore left there.
    store.run(QStringLiteral("DELETE FROM acilis_ekran"));
    store.run(QStringLiteral("INSERT INTO acilis_ekran (SIRANO, BASLIK, ARAMA, RESIM) VALUES (?, ?, ?, ?)"),
              {1, QStringLiteral("Yeni ürünler"), QStringLiteral("#YENİ#"), jpeg});
    // This row's RESIM is plain text, so decoding it as an image fails.
    store.run(QStringLiteral("INSERT INTO acilis_ekran (SIRANO, BASLIK, ARAMA, RESIM) VALUES (?, ?, ?, ?)"),
              {2, QStringLiteral("Bozuk resim"), QStringLiteral("AMORTISOR"), QByteArray("no picture here")});

    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_connection.setHostName(QStringLiteral("127.0.0.1"));
    m_connection.setPort(m_server->port());
    // As after the login of a sample dealer.
    m_connection.setCredentials(QString::fromLatin1(vorpa::SampleData::DemoWorkstation),
                                QString::fromLatin1(vorpa::SampleData::DemoDealerUser),
                                QString::fromLatin1(vorpa::SampleData::DemoDealerPassword));
}

void AcilisReklamSunucuTest::cleanupTestCase()
{
    // Calls still running on pool threads finish before the server stops.
    QThreadPool::globalInstance()->waitForDone(60000);
    if (m_server)
        m_server->stop();
}

void AcilisReklamSunucuTest::pagesThroughTheServersAdverts()
{
    TSonucBilgisi session;
    Tacilisreklam window;
    QSignalSpy loaded(&window, &Tacilisreklam::loadFinished);
    window.Ac(nullptr, m_connection, session);
    QVERIFY(loaded.wait(60000));
    QCOMPARE(window.adet, 2);
    QCOMPARE(window.Label1->text(), QStringLiteral("Yeni ürünler"));
    QCOMPARE(window.Label2->text(), QStringLiteral("1 / 2"));
    QVERIFY(!window.picture().isNull());
    // The cache key is kept to prove later that the same image is still shown.
    const qint64 first = window.picture().cacheKey();

    // The second entry's bytes are no picture: its texts count, the picture stays.
    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(loaded.wait(60000));
    QCOMPARE(window.Label1->text(), QStringLiteral("Bozuk resim"));
    QCOMPARE(window.arama, QStringLiteral("AMORTISOR"));
    QCOMPARE(window.picture().cacheKey(), first);
    QCOMPARE(window.Label2->text(), QStringLiteral("2 / 2"));

    QTest::keyClick(&window, Qt::Key_Left);
    QVERIFY(loaded.wait(60000));
    QCOMPARE(window.arama, QStringLiteral("#YENİ#"));
    // The click is queued with a zero timer so it runs inside the event loop that exec starts;
    // called directly, it would come before the dialog runs, and after exec it would never run.
    QTimer::singleShot(0, &window, [&] { QTest::mouseClick(window.cxImage1, Qt::LeftButton); });
    QCOMPARE(window.exec(), int(Tacilisreklam::Secildi));
    QCOMPARE(window.arama, Tacilisreklam::YeniArama);
}

QTEST_MAIN(AcilisReklamSunucuTest)
#include "tst_acilisreklam_sunucu.moc"
