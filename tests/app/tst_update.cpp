/*
 * Tests the self-update window Tdosyaindir against a local TestHttpServer that serves the setup at
 * /exe/VorpaSetup.exe, while a DesktopRecorder captures the files the window opens, the messages
 * it shows and the exit codes it asks for. init builds a fresh recorder and server for every test
 * and points the current ServerEndpoint at the server root, so each window made by Yeni downloads
 * from it; cleanup drops both. The tests check the progress text under a Turkish locale, that the
 * old setup is deleted before the download, that a whole body is saved and run with /silent, and
 * that cut-off, undecodable or refused downloads leave no file, show one error and still exit with
 * 0.
 */
#include "../widgets/TestHttpServer.h"
#include "LoginTestSupport.h"

#include "app/ClientOptions.h"
#include "app/dosyaindiru.h"

#include "../RefusedPort.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>

#include <zlib.h>

namespace {

// The body compressed as a server would send it: windowBits 31 gzip, 15 zlib ("deflate" as
// written), -15 the bare stream some servers send as "deflate".
QByteArray compressed(const QByteArray &body, int windowBits)
{
    // Value-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound is an upper bound for the whole input, so one deflate call with Z_FINISH can
    // finish the stream; the buffer is then trimmed to total_out.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // Anything short of a finished stream yields an empty array, which the caller rejects with
    // QVERIFY.
    return status == Z_STREAM_END ? out : QByteArray();
}

// Looks up a descendant widget by objectName, searching recursively.
template<typename T>
T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// WriteOnly truncates, so this replaces any existing file; tests use it to plant an old setup and
// then check that it is removed.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the marker "<yok>", so a comparison shows that value
    // instead of matching an empty expected body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<yok>");
}

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode makes QStandardPaths use test-specific locations.
        QStandardPaths::setTestModeEnabled(true);
        // The Turkish locale supplies the decimal comma the expected progress texts use.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void init()
    {
        desktop = std::make_unique<DesktopRecorder>();
        http = std::make_unique<TestHttpServer>();
        // The third field is the test server root, which SetupUrl resolves against.
        vorpa::ServerEndpoint::setCurrent({"127.0.0.1", 9090, http->root()});
    }

    void cleanup()
    {
        desktop.reset();
        http.reset();
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("text");
        // 1572864/3145728 is one half, giving %50,00; in megabytes, 1572864/1048576 is 1,50 and
        // 3145728/1048576 is 3,00.
        QTest::newRow("half") << qint64(1572864) << qint64(3145728) << "Bilgi: %50,00  İndirilen: 1,50/3,00 Mb";
        QTest::newRow("start") << qint64(0) << qint64(1048576) << "Bilgi: %0,00  İndirilen: 0,00/1,00 Mb";
        // 349525/1048576 is 0.33333, so both the percentage and the megabytes round to two
        // decimals: %33,33 and 0,33.
        QTest::newRow("a third") << qint64(349525) << qint64(1048576) << "Bilgi: %33,33  İndirilen: 0,33/1,00 Mb";
        // 2621440000/1048576 is 2500, which is printed as 2500,00 with no thousands separator,
        // even though the Turkish locale groups digits.
        QTest::newRow("no grouping") << qint64(2621440000) << qint64(5242880000)
                                     << "Bilgi: %50,00  İndirilen: 2500,00/5000,00 Mb";
    }

    void progressText()
    {
        QFETCH(qint64, read);
        QFETCH(qint64, length);
        QFETCH(QString, text);
        QCOMPARE(Tdosyaindir::ProgressText(read, length), text);
    }

    void versionLineServerFirst()
    {
        // The number passed to Yeni shows up in the label as "Version: 7-5", and a window that has
        // not been shown has not started downloading.
        const auto update = Tdosyaindir::Yeni(nullptr, 7);
        QCOMPARE(child<QLabel>(update.get(), "sLabel1")->text(),
                 QStringLiteral("Vorpa Otomotiv B2B Programının\r\nYeni versiyonu indirilecektir\r\nLütfen "
                                "Bekleyiniz...!\r\nVersion: 7-5"));
        QCOMPARE(update->windowTitle(), QStringLiteral("Dosya İndir"));
        QVERIFY(!update->basladi);
        // SetupUrl appends exe/VorpaSetup.exe to a base that ends with a slash.
        QCOMPARE(Tdosyaindir::SetupUrl("http://sunucu:8080/"), QUrl("http://sunucu:8080/exe/VorpaSetup.exe"));
    }

    void downloadsOnceSavesAndStartsTheSetup()
    {
        const QByteArray setup = QByteArray("MZ") + QByteArray(300000, 'x');
        // This answer is held, so the request waits on the server until release is called, which
        // keeps the download in flight.
        http->answer("/exe/VorpaSetup.exe", {"200 OK", "application/octet-stream", setup, true, true});
        writeFile(Tdosyaindir::SetupFileName(), "eski kurulum");

        const auto update = Tdosyaindir::Yeni(nullptr, 6);
        update->show();
        // Once the request has reached the server, the old setup must already be gone.
        QTRY_COMPARE_WITH_TIMEOUT(http->heldCount(), 1, 30000);
        // The old setup is gone before the new one arrives.
        QVERIFY(!QFile::exists(Tdosyaindir::SetupFileName()));
        // Two activations and a direct DownloadSetup call arrive while a download is running; the
        // count of 1 checked below shows that none of them starts a second request.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(update.get(), &activate);
        QCoreApplication::sendEvent(update.get(), &activate);
        update->DownloadSetup();
        http->release("/exe/VorpaSetup.exe");
        // Finishing the download ends the program once, with code 0.
        QTRY_COMPARE_WITH_TIMEOUT(desktop->exits, QList<int>{0}, 30000);

        QCOMPARE(http->count("/exe/VorpaSetup.exe"), 1);
        QCOMPARE(readFile(Tdosyaindir::SetupFileName()), setup);
        QCOMPARE(desktop->opened, QStringList{Tdosyaindir::SetupFileName() + " /silent"});
        QVERIFY(desktop->messages.isEmpty());
        // At the end, the label and the progress bar both show the full size of the received body.
        QCOMPARE(child<QLabel>(update.get(), "bilgi")->text(), Tdosyaindir::ProgressText(setup.size(), setup.size()));
        QCOMPARE(child<QProgressBar>(update.get(), "ProgressBar1")->maximum(), setup.size());
        QCOMPARE(child<QProgressBar>(update.get(), "ProgressBar1")->value(), setup.size());
        QVERIFY(!update->isVisible());

        // Header names are compared in lower case.
        const auto &headers = http->requests().first().headers;
        QCOMPARE(headers.value("user-agent"), QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                                         "(KHTML, like Gecko) Chrome/60.0.3112.32 Safari/537.36"));
        QCOMPARE(headers.value("accept-language"), QByteArray("en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"));
        QVERIFY(headers.value("accept").startsWith("text/html,application/xhtml+xml"));
        QCOMPARE(headers.value("accept-encoding"), QByteArray("gzip, deflate"));
        QVERIFY(!headers.contains("cookie"));
    }

    void anErrorPageIsSavedAndStartedToo()
    {
        // No answer is registered for the setup path, yet the body the server returns is still
        // saved and started.
        const auto update = Tdosyaindir::Yeni(nullptr, 6);
        update->show();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->exits, QList<int>{0}, 30000);
        QCOMPARE(readFile(Tdosyaindir::SetupFileName()), QByteArray("<html>yok</html>"));
        QCOMPARE(desktop->opened.size(), 1);
    }

    // A setup that did not arrive whole is neither saved nor started: the failure is reported
    // and the program ends, as for a network failure.
    void cutOffSetupIsNeverStarted_data()
    {
        // The ending is carried as an int and cast back to the enum in the test.
        QTest::addColumn<int>("ending");
        QTest::newRow("connection reset after half the body")
            << int(TestHttpServer::Answer::Ending::ResetMidBody);
        QTest::newRow("closed early, length announced for the whole")
            << int(TestHttpServer::Answer::Ending::ClosedShort);
    }

    void cutOffSetupIsNeverStarted()
    {
        QFETCH(int, ending);
        // Of a 200002-byte body, only 100000 bytes are sent before the chosen ending.
        TestHttpServer::Answer answer{"200 OK", "application/octet-stream", QByteArray("MZ") + QByteArray(200000, 'x')};
        answer.ending = TestHttpServer::Answer::Ending(ending);
        answer.sentBytes = 100000;
        http->answer("/exe/VorpaSetup.exe", answer);
        writeFile(Tdosyaindir::SetupFileName(), "eski kurulum");

        const auto update = Tdosyaindir::Yeni(nullptr, 6);
        update->show();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->exits, QList<int>{0}, 30000);
        QVERIFY(desktop->opened.isEmpty());
        QVERIFY(!QFile::exists(Tdosyaindir::SetupFileName()));
        QCOMPARE(desktop->messages.size(), 1);
        const QString text = desktop->messages.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: ")), qPrintable(text));
        // Besides the fixed prefix, the message must also carry a non-empty error detail.
        QVERIFY2(text.size() > QStringLiteral("Hata Oluştu !\r\nHata: ").size(), qPrintable(text));
        QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Error));
    }

    // A server that compresses the setup hands over the setup itself, not the compressed bytes;
    // what cannot be decoded whole is never started.
    void compressedSetupIsSavedDecoded_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("windowBits");
        QTest::addColumn<int>("cutTo"); // bytes of the compressed body sent (0: all)
        QTest::addColumn<bool>("started");
        QTest::newRow("gzip") << QByteArray("gzip") << 31 << 0 << true;
        QTest::newRow("deflate, zlib wrapper") << QByteArray("deflate") << 15 << 0 << true;
        QTest::newRow("deflate, bare stream") << QByteArray("deflate") << -15 << 0 << true;
        QTest::newRow("gzip, upper case") << QByteArray("GZIP") << 31 << 0 << true;
        // Only the first 200 compressed bytes are sent, with a length that matches them, so the
        // truncation can be found only by decoding.
        QTest::newRow("gzip cut short, length matching") << QByteArray("gzip") << 31 << 200 << false;
        // br was not offered in Accept-Encoding, so gzip bytes labelled br must not be saved as
        // the setup.
        QTest::newRow("an encoding not asked for") << QByteArray("br") << 31 << 0 << false;
    }
    void compressedSetupIsSavedDecoded()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(int, windowBits);
        QFETCH(int, cutTo);
        QFETCH(bool, started);
        QByteArray setup = QByteArray("MZ");
        // The residues of i*7919 mod 10007 give varied text, which compresses to far more than the
        // 200 bytes of the cut case.
        for (int i = 0; i < 20000; ++i)
            setup += QByteArray::number(i * 7919 % 10007) + ' ';
        QByteArray sent = compressed(setup, windowBits);
        QVERIFY(!sent.isEmpty());
        if (cutTo > 0)
            sent.truncate(cutTo);
        TestHttpServer::Answer answer{"200 OK", "application/octet-stream", sent};
        answer.contentEncoding = encoding;
        http->answer("/exe/VorpaSetup.exe", answer);
        const auto update = Tdosyaindir::Yeni(nullptr, 6);
        update->show();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->exits, QList<int>{0}, 30000);
        // Every case offers only gzip and deflate, whatever encoding the server then answers with.
        QCOMPARE(http->requests().first().headers.value("accept-encoding"), QByteArray("gzip, deflate"));
        if (started) {
            QVERIFY2(desktop->messages.isEmpty(), qPrintable(desktop->texts().join(u'|')));
            QCOMPARE(readFile(Tdosyaindir::SetupFileName()), setup);
            QCOMPARE(desktop->opened, QStringList{Tdosyaindir::SetupFileName() + " /silent"});
        } else {
            QCOMPARE(desktop->messages.size(), 1);
            QVERIFY2(desktop->messages.first().text.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: ")),
                     qPrintable(desktop->messages.first().text));
            QVERIFY(desktop->opened.isEmpty());
            QVERIFY(!QFile::exists(Tdosyaindir::SetupFileName()));
        }
    }

    void failedRequestSavesNothingAndEnds()
    {
        // RefusedPort supplies a port with nothing listening on it, so the request fails to
        // connect.
        RefusedPort closed;
        vorpa::ServerEndpoint::setCurrent({"127.0.0.1", 9090, QStringLiteral("http://127.0.0.1:%1/").arg(closed.port())});
        writeFile(Tdosyaindir::SetupFileName(), "eski kurulum");

        const auto update = Tdosyaindir::Yeni(nullptr, 6);
        update->show();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->exits, QList<int>{0}, 30000);
        QCOMPARE(desktop->messages.size(), 1);
        QVERIFY(desktop->messages.first().text.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: ")));
        QVERIFY(desktop->messages.first().text.size() > QStringLiteral("Hata Oluştu !\r\nHata: ").size());
        QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Error));
        QVERIFY(desktop->opened.isEmpty());
        // Even when the request fails, the old setup has been deleted.
        QVERIFY(!QFile::exists(Tdosyaindir::SetupFileName()));
    }

private:
    // Both fields are recreated by init for each test function and released in cleanup.
    std::unique_ptr<DesktopRecorder> desktop;
    std::unique_ptr<TestHttpServer> http;
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot as a test.
QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
