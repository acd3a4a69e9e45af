/*
 * Drives the opening-advertisement window Tacilisreklam against a loopback server. AdvertServer
 * registers the count and entry operations on a Dispatcher and serves them through a RemoteServer
 * on a free port. It logs each entry index asked for and can hold answers at a semaphore, so a
 * test can act while the window is mid-load. Each test opens a window with Ac on the server's
 * connection, waits for loadFinished, then pages with arrow keys and buttons and checks the
 * labels, counter, picture colour, search text and dialog result. initTestCase routes message
 * boxes and retry messages into member lists with no retry delay. cleanup waits for the global
 * thread pool before clearing those lists.
 */
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "Dispatcher.h"
#include "PictureText.h"
#include "RemoteServer.h"
#include "baglantiu.h"
#include "gifresim.h"
#include "mobilstokunit.h"
#include "requests/acilisreklamu.h"
#include "utils.h"

#include "../RefusedPort.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace {

// One advertisement as the server hands it out; search is what the window keeps as arama and
// returns on a picture click.
struct Entry {
    QString title;
    QString pictureText;
    QString search;
};

// A uniform colour saved as JPEG at quality 95 keeps its centre pixel within near()'s tolerance
// after decoding. The bytes are wrapped with EncodePictureText, the form the server sends.
QString jpegPictureText(const QColor &colour, const QSize &size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return EncodePictureText(bytes);
}

// A loopback server answering the two advertisement operations from a list of entries, with a
// gate that can hold an entry's answer back and a log of the entries asked for.
class AdvertServer {
public:
    explicit AdvertServer(std::vector<Entry> entries) : m_entries(std::move(entries))
    {
        // The count always reports the list size, even when a test has made the window expect
        // more.
        m_dispatcher.registerOperation(QStringLiteral("AcilisReklamAdet"), [this](const vorpa::CallParams &) {
            return vorpa::CallResult::integer(qint32(m_entries.size()));
        });
        // The index is logged before the gate, so asked() shows a request as soon as it arrives,
        // even while its answer is held. An index outside the list gets a null record. SiraNo is
        // one-based, so index 0 is sent as 1.
        m_dispatcher.registerOperation(QStringLiteral("AcilisREklamVer"), [this](const vorpa::CallParams &p) {
            const int index = p.integer(0);
            {
                QMutexLocker lock(&m_mutex);
                m_asked.push_back(index);
            }
            if (m_holdBack)
                m_gate.acquire();
            if (index < 0 || index >= int(m_entries.size()))
                return vorpa::CallResult::nullRecord();
            TAcilisEkran entry;
            entry.setSiraNo(index + 1);
            entry.setBaslik(m_entries[size_t(index)].title);
            entry.setResim(m_entries[size_t(index)].pictureText);
            entry.setArama(m_entries[size_t(index)].search);
            return vorpa::CallResult::record(&entry);
        });
        m_server = std::make_unique<vorpa::RemoteServer>(m_dispatcher);
        // Port 0 lets the system choose a free port, which the connection then takes over.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        m_connection.setHostName(QStringLiteral("127.0.0.1"));
        m_connection.setPort(m_server->port());
    }
    // The 100 permits wake any answers still held at the gate before the server is closed.
    ~AdvertServer()
    {
        m_gate.release(100);
        m_server->close();
    }

    const vorpa::DSConnection &connection() const { return m_connection; }
    std::vector<int> asked()
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }
    // This is never switched off, so from here on every answer waits for its own letGo(), and each
    // letGo() frees exactly one.
    void holdBack() { m_holdBack = true; }
    void letGo() { m_gate.release(); }

private:
    std::vector<Entry> m_entries;
    vorpa::Dispatcher m_dispatcher;
    std::unique_ptr<vorpa::RemoteServer> m_server;
    vorpa::DSConnection m_connection;
    QMutex m_mutex;
    std::vector<int> m_asked;
    // It is set by the test and read inside the handlers, hence atomic, as m_asked is guarded by
    // m_mutex.
    std::atomic<bool> m_holdBack{false};
    QSemaphore m_gate;
};

// This returns at once when no load is running; otherwise it waits up to 30 s for loadFinished.
bool waitForLoad(Tacilisreklam &window)
{
    if (!window.isLoading())
        return true;
    QSignalSpy spy(&window, &Tacilisreklam::loadFinished);
    return spy.wait(30000);
}

// For the 64×48 test pictures this samples pixel (32, 24).
QRgb centreColour(const QPixmap &picture)
{
    const QImage image = picture.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Each channel may differ by at most 11, enough for JPEG colour error on a flat fill.
bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 12 && qAbs(qGreen(a) - b.green()) < 12 && qAbs(qBlue(a) - b.blue()) < 12;
}

} // namespace

class AcilisReklamTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void oneEntryCannotBePagedAway();
    void pagingStopsAtBothEnds();
    void arrowsDoNothingWhileLoading();
    void invalidPictureKeepsPictureAndCounter();
    void missingEntryLeavesEverything();
    void otherKeysCloseWithTwo_data();
    void otherKeysCloseWithTwo();
    void pictureClickResult_data();
    void pictureClickResult();
    void closingDuringLoadDiscardsTheResult();
    void unreachableServerReportsAndReenables();

private:
    // Every message request the window raises is stored here and answered with Ok.
    std::vector<vorpa::MessageRequest> m_messages;
    QMutex m_retryMutex;
    // Each retry message is stored with a flag telling whether it is the final error; writes are
    // guarded by m_retryMutex.
    std::vector<std::pair<QString, bool>> m_retryMessages;
};

void AcilisReklamTest::initTestCase()
{
    vorpa::setMessageHandler([this](const vorpa::MessageRequest &request) {
        m_messages.push_back(request);
        return vorpa::ModalResult::Ok;
    });
    // A zero delay lets the unreachable-server test run through all its attempts without waiting.
    vorpa::setRetryDelay(std::chrono::milliseconds(0));
    vorpa::setRetryMessageSink([this](const QString &text, bool finalError) {
        QMutexLocker lock(&m_retryMutex);
        m_retryMessages.emplace_back(text, finalError);
    });
}

void AcilisReklamTest::cleanup()
{
    // Pending loads in the global pool are waited out before the lists are cleared, so a late
    // message from one test cannot land in the next test's lists.
    QThreadPool::globalInstance()->waitForDone(60000);
    m_messages.clear();
    m_retryMessages.clear();
}

void AcilisReklamTest::oneEntryCannotBePagedAway()
{
    AdvertServer server({{QStringLiteral("Yaz kampanyası"), jpegPictureText(Qt::red), QStringLiteral("FREN")}});
    TSonucBilgisi session;
    Tacilisreklam window;
    // Ac starts loading at once, so the state before loading finishes can be checked before the
    // window is even shown.
    window.Ac(nullptr, server.connection(), session);
    // Loading: the counter is still empty and the buttons are off.
    QVERIFY(window.isLoading());
    QCOMPARE(window.Label2->text(), QString());
    QVERIFY(!window.Button1->isEnabled());
    QVERIFY(!window.Button2->isEnabled());
    window.show();
    QVERIFY(waitForLoad(window));

    QCOMPARE(window.Label2->text(), QStringLiteral("1 / 1"));
    QCOMPARE(window.Label1->text(), QStringLiteral("Yaz kampanyası"));
    QCOMPARE(window.arama, QStringLiteral("FREN"));
    QCOMPARE(window.adet, 1);
    // No caption text, also not the program's name, which the window system puts in place of an
    // empty title: the title handed to it is blank but not empty.
    QVERIFY(window.windowHandle());
    QVERIFY(!window.windowHandle()->title().isEmpty());
    QCOMPARE(window.windowHandle()->title().trimmed(), QString());
    QVERIFY(near(centreColour(window.picture()), Qt::red));
    QVERIFY(window.Button1->isEnabled() && window.Button2->isEnabled());
    QVERIFY(window.gifstokara->isHidden());

    // All four paging inputs are tried; with a count of 1 none of them asks the server, as asked()
    // still holding only {0} shows.
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Left);
    QVERIFY(!window.isLoading());
    QCOMPARE(window.sirasi, 1);
    QCOMPARE(window.Label2->text(), QStringLiteral("1 / 1"));
    QVERIFY(window.isVisible()); // arrows are consumed, not closing keys
    QCOMPARE(server.asked(), std::vector<int>{0});
}

void AcilisReklamTest::pagingStopsAtBothEnds()
{
    AdvertServer server({{QStringLiteral("Bir"), jpegPictureText(Qt::red), QString()},
                         {QStringLiteral("İki"), jpegPictureText(Qt::green), QString()},
                         {QStringLiteral("Üç"), jpegPictureText(Qt::blue), QString()}});
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, server.connection(), session);
    window.show();
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label2->text(), QStringLiteral("1 / 3"));

    QTest::keyClick(&window, Qt::Key_Left); // first entry: nothing
    QVERIFY(!window.isLoading());

    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QVERIFY(window.isLoading());
    QCOMPARE(window.Label2->text(), QStringLiteral("2 / 3")); // set at once
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label1->text(), QStringLiteral("İki"));
    QVERIFY(near(centreColour(window.picture()), Qt::green));

    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label2->text(), QStringLiteral("3 / 3"));
    QCOMPARE(window.Label1->text(), QStringLiteral("Üç"));

    QTest::keyClick(&window, Qt::Key_Right); // last entry: nothing
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QVERIFY(!window.isLoading());
    QCOMPARE(window.sirasi, 3);

    QTest::keyClick(&window, Qt::Key_Left);
    QCOMPARE(window.Label2->text(), QStringLiteral("2 / 3"));
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label1->text(), QStringLiteral("İki"));
    // Index 1 is asked for twice, because paging back fetches the entry again instead of reusing
    // it.
    QCOMPARE(server.asked(), (std::vector<int>{0, 1, 2, 1}));
}

void AcilisReklamTest::arrowsDoNothingWhileLoading()
{
    AdvertServer server({{QStringLiteral("Bir"), jpegPictureText(Qt::red), QString()},
                         {QStringLiteral("İki"), jpegPictureText(Qt::green), QString()},
                         {QStringLiteral("Üç"), jpegPictureText(Qt::blue), QString()}});
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, server.connection(), session);
    window.show();
    QVERIFY(waitForLoad(window));

    // From here every answer waits at the gate, so the first Right leaves the window loading. The
    // second Right and the Left are then ignored: sirasi stays 2 and only index 1 is requested.
    server.holdBack();
    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(window.isLoading());
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_Left);
    QVERIFY(!window.Button2->isEnabled());
    QCOMPARE(window.sirasi, 2);
    QVERIFY(window.isVisible());
    server.letGo();
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label2->text(), QStringLiteral("2 / 3"));
    QCOMPARE(server.asked(), (std::vector<int>{0, 1}));
}

void AcilisReklamTest::invalidPictureKeepsPictureAndCounter()
{
    // The first entry's picture text is not hexadecimal: title and search text still count,
    // the counter stays empty and the picture area too.
    AdvertServer server({{QStringLiteral("Bozuk"), QStringLiteral("G1FF"), QStringLiteral("#YENİ#")},
                         {QStringLiteral("İyi"), jpegPictureText(Qt::blue), QStringLiteral("  ")},
                         {QStringLiteral("Resimsiz"), QString(), QStringLiteral("#KAMPANYA#")},
                         {QStringLiteral("Bayt"), QStringLiteral("00FF00FF"), QStringLiteral("BUJI")}});
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, server.connection(), session);
    window.show();
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label1->text(), QStringLiteral("Bozuk"));
    QCOMPARE(window.arama, QStringLiteral("#YENİ#"));
    QCOMPARE(window.adet, 4);
    QCOMPARE(window.Label2->text(), QString());
    QVERIFY(window.picture().isNull());

    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(waitForLoad(window));
    QVERIFY(near(centreColour(window.picture()), Qt::blue));
    // The cache key identifies this pixmap, so equal keys later show the picture was not replaced.
    const qint64 blue = window.picture().cacheKey();

    // No picture, then bytes that are no picture: the blue one stays, the texts move on.
    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label1->text(), QStringLiteral("Resimsiz"));
    QCOMPARE(window.arama, QStringLiteral("#KAMPANYA#"));
    QCOMPARE(window.picture().cacheKey(), blue);
    QCOMPARE(window.Label2->text(), QStringLiteral("3 / 4"));

    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(waitForLoad(window));
    QCOMPARE(window.Label1->text(), QStringLiteral("Bayt"));
    QCOMPARE(window.picture().cacheKey(), blue);

    // A click on the (old) picture uses the entry's own search text.
    QTest::mouseClick(window.cxImage1, Qt::LeftButton);
    // A click with a search text that is not blank ends the dialog with Secildi.
    QCOMPARE(window.result(), int(Tacilisreklam::Secildi));
    QCOMPARE(window.arama, QStringLiteral("BUJI"));
}

void AcilisReklamTest::missingEntryLeavesEverything()
{
    // The server counts two entries but has only one to give.
    AdvertServer server({{QStringLiteral("Tek"), jpegPictureText(Qt::red), QStringLiteral("FILTRE")}});
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, server.connection(), session);
    window.show();
    QVERIFY(waitForLoad(window));
    // Raising adet lets Right page to index 1, which the server answers with a null record.
    window.adet = 2; // as if the count had grown since
    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(waitForLoad(window));
    // The window asks for the count again and gets 1, while the title, search text and picture of
    // entry 0 remain and no message or retry is raised.
    QCOMPARE(window.adet, 1); // the count is taken anew
    QCOMPARE(window.Label1->text(), QStringLiteral("Tek"));
    QCOMPARE(window.arama, QStringLiteral("FILTRE"));
    QCOMPARE(window.Label2->text(), QStringLiteral("2 / 2")); // set when paging, not reverted
    QVERIFY(near(centreColour(window.picture()), Qt::red));
    QVERIFY(m_messages.empty());
    QVERIFY(m_retryMessages.empty());
}

void AcilisReklamTest::otherKeysCloseWithTwo_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Shift") << int(Qt::Key_Shift);
    QTest::newRow("letter") << int(Qt::Key_A);
    QTest::newRow("Down") << int(Qt::Key_Down);
}

void AcilisReklamTest::otherKeysCloseWithTwo()
{
    QFETCH(int, key);
    AdvertServer server({{QStringLiteral("Bir"), jpegPictureText(Qt::red), QStringLiteral("#YENİ#")}});
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, server.connection(), session);
    QSignalSpy loaded(&window, &Tacilisreklam::loadFinished);
    // The single shot runs inside exec()'s event loop, waits for the load, then sends the key to a
    // child button.
    QTimer::singleShot(0, &window, [&] {
        QVERIFY(loaded.count() > 0 || loaded.wait(30000));
        // Keys reach the window first, whichever child has the focus.
        QTest::keyClick(window.Button2, Qt::Key(key));
    });
    QCOMPARE(window.exec(), int(Tacilisreklam::Kapatildi));
}

void AcilisReklamTest::pictureClickResult_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("result");
    // Search texts that are not blank give result 1; blank or empty ones give 2, as these rows
    // expect.
    QTest::newRow("new items") << QStringLiteral("#YENİ#") << 1;
    QTest::newRow("campaign") << QStringLiteral("#KAMPANYA#") << 1;
    QTest::newRow("search text") << QStringLiteral(" FREN DISKI ") << 1;
    QTest::newRow("blanks only") << QStringLiteral("   ") << 2;
    QTest::newRow("empty") << QString() << 2;
}

void AcilisReklamTest::pictureClickResult()
{
    QFETCH(QString, search);
    QFETCH(int, result);
    AdvertServer server({{QStringLiteral("Bir"), jpegPictureText(Qt::red), search}});
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, server.connection(), session);
    QSignalSpy loaded(&window, &Tacilisreklam::loadFinished);
    QTimer::singleShot(0, &window, [&] {
        QVERIFY(loaded.count() > 0 || loaded.wait(30000));
        QTest::mouseClick(window.cxImage1, Qt::LeftButton);
    });
    QCOMPARE(window.exec(), result);
    // The search text is compared untrimmed, blanks included.
    QCOMPARE(window.arama, search); // handed over as received
}

void AcilisReklamTest::closingDuringLoadDiscardsTheResult()
{
    AdvertServer server({{QStringLiteral("Bir"), jpegPictureText(Qt::red), QStringLiteral("X")}});
    server.holdBack();
    TSonucBilgisi session;
    auto window = std::make_unique<Tacilisreklam>();
    window->Ac(nullptr, server.connection(), session);
    window->show();
    // The window is surely mid-load once the server has logged the request, because its answer is
    // held at the gate.
    QTRY_VERIFY_WITH_TIMEOUT(!server.asked().empty(), 30000);

    // Closed and kept: the late result is not applied.
    QTest::mouseClick(window->Button1xxx, Qt::LeftButton);
    QCOMPARE(window->result(), int(Tacilisreklam::Kapatildi));
    server.letGo();
    QThreadPool::globalInstance()->waitForDone(60000);
    QCoreApplication::processEvents();
    // The late answer must change neither the title nor the search text.
    QCOMPARE(window->Label1->text(), QString());
    QCOMPARE(window->arama, QString());

    // Freed while loading: the load ends without touching the destroyed window.
    window = std::make_unique<Tacilisreklam>();
    window->Ac(nullptr, server.connection(), session);
    // Two requests in total, because holdBack stays on and this window's request is now held as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(server.asked().size() == 2, 30000);
    // The window is destroyed while its answer is still held. The answer is let through
    // afterwards, and the pool and queued events are drained; the case passes if nothing touches
    // the freed window.
    window.reset();
    server.letGo();
    QThreadPool::globalInstance()->waitForDone(60000);
    QCoreApplication::processEvents();
}

void AcilisReklamTest::unreachableServerReportsAndReenables()
{
    // Nothing listens there.
    RefusedPort refused;
    // RefusedPort supplies a port on which nothing accepts connections.
    const quint16 port = refused.port();
    vorpa::DSConnection connection;
    connection.setHostName(QStringLiteral("127.0.0.1"));
    connection.setPort(port);
    TSonucBilgisi session;
    Tacilisreklam window;
    window.Ac(nullptr, connection, session);
    QVERIFY(waitForLoad(window));
    // Each attempt's own failure, then the closing error.
    QCOMPARE(int(m_retryMessages.size()), vorpa::ConnectionAttempts + 1);
    QVERIFY(!m_retryMessages.front().second);
    QVERIFY(m_retryMessages.back().second);
    QCOMPARE(m_retryMessages.back().first, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    QVERIFY(window.Button1->isEnabled() && window.Button2->isEnabled());
    QVERIFY(window.gifstokara->isHidden());
    QCOMPARE(window.Label2->text(), QString());
    // The count stays 0 after the failure, so Right has no entry to page to and sirasi stays 1.
    QCOMPARE(window.adet, 0);
    // With the count unknown there is nothing to page to.
    QTest::keyClick(&window, Qt::Key_Right);
    QVERIFY(!window.isLoading());
    QCOMPARE(window.sirasi, 1);
}

// QTEST_MAIN creates a full application object, which the window and its widgets need.
QTEST_MAIN(AcilisReklamTest)
#include "tst_acilisreklam.moc"
