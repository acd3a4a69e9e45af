/*
 * Runs the password change request window Tkullanicikayit and the mail window Tmailform against a
 * TestServer that has a dealer user BAYI and a registered workstation, and reads sent mails back
 * through the administrator outbox listing or a row count of mail_kutusu. One message handler
 * installed in initTestCase records every shown message in shown, and init clears it and onMessage
 * before each test, so each test counts messages exactly. Failure paths use a closed loopback
 * port, or GatedServer, a small Dispatcher and RemoteServer whose account lookup waits on a
 * semaphore so a send can be watched while it runs. The last test triggers the main window's menu
 * actions while a timer closes whichever modal dialog is active.
 */
#include "../app/TestServer.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "Dispatcher.h"
#include "RemoteServer.h"
#include "baglantiu.h"
#include "mainwindow/Unit1.h"
#include "mobilstokunit.h"
#include "requests/kullanicikayitu.h"
#include "requests/mailformu.h"
#include "utils.h"
#include "MorvaneStyle.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <functional>

namespace {

// One recorded message: its title, its text and its kind when the request carried one.
struct Shown {
    QString title;
    QString text;
    std::optional<vorpa::MessageKind> kind;
};

// A loopback server whose account lookup waits at a gate, so a send can be caught while it runs.
class GatedServer {
public:
    // Held makes each lookup wait for open() or the destructor, and Open lets lookups pass at
    // once.
    enum Kind { Held, Open, Empty }; // Empty: knows no operation at all, so every call fails
    explicit GatedServer(Kind kind = Held)
    {
        // 100 permits let up to 100 lookups through without calling open().
        if (kind == Open)
            m_gate.release(100);
        if (kind != Empty)
            registerOperations();
        m_server = std::make_unique<vorpa::RemoteServer>(m_dispatcher);
        // Port 0 picks a free port; a failing QVERIFY here records the failure and returns from
        // the constructor only.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        connection.setHostName(QStringLiteral("127.0.0.1"));
        connection.setPort(m_server->port());
    }
    // Releasing 100 permits wakes any lookup still blocked in acquire; otherwise waitForDone would
    // wait the full 30 seconds on that thread.
    ~GatedServer()
    {
        m_gate.release(100);
        QThreadPool::globalInstance()->waitForDone(30000);
        m_server->close();
    }
    // One permit lets exactly one waiting lookup through.
    void open() { m_gate.release(); }
    QStringList subjects()
    {
        // m_subjects is appended on server threads under the same mutex; the caller gets a copy.
        QMutexLocker lock(&m_mutex);
        return m_subjects;
    }

    vorpa::DSConnection connection;

private:
    void registerOperations()
    {
        m_dispatcher.registerOperation(QStringLiteral("MobilCariBilgisiGetir"), [this](const vorpa::CallParams &) {
            // Each lookup takes one permit, so on a Held server it blocks until open() or
            // destruction.
            m_gate.acquire();
            TMobilCariBilgisi cari;
            cari.setCARIADI(QStringLiteral("Kapı Oto"));
            return vorpa::CallResult::record(&cari);
        });
        m_dispatcher.registerOperation(QStringLiteral("MailGonserCariNormal"), [this](const vorpa::CallParams &p) {
            QMutexLocker lock(&m_mutex);
            // Parameter 1 is recorded as the subject; mailWindowStaysWhileSending compares it with
            // the typed baslik.
            m_subjects << p.string(1);
            return vorpa::CallResult::integer(1);
        });
    }

    vorpa::Dispatcher m_dispatcher;
    std::unique_ptr<vorpa::RemoteServer> m_server;
    // Starts with no permits, which is what makes Held block.
    QSemaphore m_gate;
    QMutex m_mutex;
    QStringList m_subjects;
};

} // namespace

// The password change request and the mail window against the reference server, read back
// through the administrator's outbox listing.
class IstekMailTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestPrefillsFromServerAndSession();
    void requestPrefillWithServerDown();
    void requestChecks_data();
    void requestChecks();
    void requestSendsFieldsAsTyped();
    void requestServerFailures();
    void mailChecks_data();
    void mailChecks();
    void mailBodyArrivesAsLinesTwiceFromOneWindow();
    void mailWithoutAccountFails();
    void mailWithServerDownFails();
    void mailWindowStaysWhileSending();
    void generalMenuOpensBothModally();

private:
    QString outbox();
    // Counts rows straight from the store, to prove that a check stopped a send or let exactly one
    // through.
    int mailCount() { return server->store().scalar(QStringLiteral("SELECT COUNT(*) FROM mail_kutusu")).toInt(); }
    void fillRequest(Tkullanicikayit &w);
    bool waitForSend(Tmailform &w);
    static void pointAtClosedPort(vorpa::DSConnection &c);

    std::unique_ptr<TestServer> server;
    vorpa::DSConnection connection;
    TSonucBilgisi session;
    QList<Shown> shown;
    // An optional per-test hook, called from the message handler while a message is shown, to look
    // at widget state at that moment.
    std::function<void(const vorpa::MessageRequest &)> onMessage;
    int customer = 0;
    QString customerName, address, salespersonMail;
};

void IstekMailTest::initTestCase()
{
    vorpa::setMessageHandler([this](const vorpa::MessageRequest &request) {
        shown << Shown{request.title, request.text, request.kind};
        if (onMessage)
            onMessage(request);
        return vorpa::ModalResult::Ok;
    });
    // With the program's style sheet, as the windows are seen (it stops fonts passing to controls).
    QVERIFY(vorpa::ApplyNamedStyle(*qApp, QStringLiteral("morvane")));
    // Retries are reported as messages and happen without delay, so a closed port yields
    // ConnectionAttempts messages and then the final error at once.
    vorpa::InstallRetryMessages();
    vorpa::setRetryDelay(std::chrono::milliseconds(0));
    server = std::make_unique<TestServer>();
    QVERIFY(server->started());
    customer = server->firstCustomer();
    QVERIFY(server->addUser(QStringLiteral("BAYI"), QStringLiteral("GIZLI1"), 0, customer));
    QVERIFY(server->registerWorkstation(QStringLiteral("BAYI")));
    vorpa::Store &store = server->store();
    // Expected values come from the store rather than from literals, so the tests follow whatever
    // sample data the server holds.
    customerName = store.scalar(QStringLiteral("SELECT CARIADI FROM cari WHERE CARINO = ?"), {customer}).toString();
    address = store.scalar(QStringLiteral("SELECT ADRES1 FROM cari WHERE CARINO = ?"), {customer}).toString();
    salespersonMail = store.scalar(QStringLiteral(
        "SELECT sa.MAIL FROM cari c JOIN satici sa ON sa.SATICINO = c.SATICINO WHERE c.CARINO = ?"), {customer}).toString();
    // Without an address and a salesperson mail, the prefill and recipient checks would compare
    // empty strings and prove nothing.
    QVERIFY(!address.isEmpty() && !salespersonMail.isEmpty());
    connection.setHostName(QStringLiteral("127.0.0.1"));
    connection.setPort(server->port());
    connection.setCredentials(QString::fromLatin1(TestServer::Workstation), QStringLiteral("BAYI"), QStringLiteral("GIZLI1"));
    // The session supplies the user and company name; requestPrefillWithServerDown shows both
    // still appear when the server is unreachable.
    session.setADI(QStringLiteral("BAYI"));
    session.setCariAdi(customerName);
}

void IstekMailTest::init()
{
    // QtTest runs init before each test function, so every test starts with no recorded messages
    // and no hook.
    shown.clear();
    onMessage = nullptr;
}

void IstekMailTest::cleanupTestCase()
{
    // Calls still running on pool threads finish before the server is destroyed.
    QThreadPool::globalInstance()->waitForDone(60000);
    server.reset();
}

// Runs the administrator outbox command on the server's store and returns its text; a failure is
// only logged, and the callers' contains checks then fail on the short listing.
QString IstekMailTest::outbox()
{
    QString listing, errors;
    QTextStream out(&listing), err(&errors);
    if (vorpa::AdminCommands::run(QStringLiteral("outbox"), {}, server->store(), out, err) != 0)
        qWarning("outbox failed: %s", qPrintable(errors));
    // QTextStream buffers, so without the flush the listing could be missing its tail.
    out.flush();
    return listing;
}

// Fills every required field that the server does not prefill, so after Ac and fillRequest the
// form passes all checks.
void IstekMailTest::fillRequest(Tkullanicikayit &w)
{
    w.adres1->setText(QStringLiteral("Sanayi Sitesi 4. Blok"));
    w.ilce->setText(QStringLiteral("Nilüfer"));
    w.sehir->setText(QStringLiteral("Bursa"));
    w.telefon->setText(QStringLiteral("0224 000 00 00"));
    w.yetkili->setText(QStringLiteral("Ayşe Kaya"));
    w.sifre->setText(QStringLiteral("yeni.sifre"));
    w.mail->setText(QStringLiteral("ayse@kapioto.com.tr"));
}

bool IstekMailTest::waitForSend(Tmailform &w)
{
    // The spy exists before the click, so an emission during the click itself is not missed.
    QSignalSpy finished(&w, &Tmailform::sendFinished);
    w.Button2->click();
    return finished.wait(60000);
}

void IstekMailTest::pointAtClosedPort(vorpa::DSConnection &c)
{
    // The listener only yields a free port number; it is destroyed on return, so connections to
    // that port are refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(closed.serverPort());
}

void IstekMailTest::requestPrefillsFromServerAndSession()
{
    Tkullanicikayit w;
    QVERIFY(w.Ac(nullptr, connection, session));
    QCOMPARE(w.windowTitle(), QStringLiteral("Şifre Değiştirme İsteği"));
    QCOMPARE(w.lblid->text(), QStringLiteral("Bilgisayar ID: TEST-WS-0042"));
    QCOMPARE(w.kullaniciadi->text(), QStringLiteral("BAYI"));
    QCOMPARE(w.firmaadi->text(), customerName);
    QCOMPARE(w.adres1->text(), address);
    QVERIFY(!w.telefon->text().isEmpty() && !w.vn->text().isEmpty());
    // Fields the server does not provide start empty.
    for (QLineEdit *empty : {w.yetkili, w.sifre, w.mail, w.kargoambar})
        QVERIFY2(empty->text().isEmpty(), qPrintable(empty->objectName()));
    QCOMPARE(w.sifre->echoMode(), QLineEdit::Normal);
    // The style sheet from initTestCase is active, and these controls must still carry their own
    // 13-pixel bold font.
    for (QWidget *control : {static_cast<QWidget *>(w.sifre), static_cast<QWidget *>(w.lblid)}) {
        QCOMPARE(control->font().pixelSize(), 13);
        QVERIFY(control->font().bold());
    }
    QVERIFY(shown.isEmpty());
}

void IstekMailTest::requestPrefillWithServerDown()
{
    vorpa::DSConnection down;
    pointAtClosedPort(down);
    Tkullanicikayit w;
    QVERIFY(w.Ac(nullptr, down, session));
    QCOMPARE(w.firmaadi->text(), customerName);
    QCOMPARE(w.kullaniciadi->text(), QStringLiteral("BAYI"));
    QVERIFY(w.adres1->text().isEmpty());
    // One retry message per attempt plus the final connection error; the window still opens with
    // the session values and an empty address.
    QCOMPARE(shown.size(), vorpa::ConnectionAttempts + 1);
    QCOMPARE(shown.last().text, vorpa::ConnectionFailedText);
    QCOMPARE(shown.last().title, QStringLiteral("Hata"));
}

void IstekMailTest::requestChecks_data()
{
    // Each entry is "objectName=value" for a QLineEdit, and the value after the first '=' may be
    // empty.
    QTest::addColumn<QStringList>("fields"); // name=value pairs applied to a complete form
    QTest::addColumn<QString>("message");    // the warning, or empty when the request goes out
    QTest::addColumn<QString>("focused");

    const QList<QPair<const char *, const char *>> required = {
        {"firmaadi", "Firma Adı boş olamaz !"}, {"adres1", "Adres boş olamaz !"},
        {"ilce", "İlçe Adı boş olamaz !"},     {"sehir", "Şehir Adı boş olamaz !"},
        {"telefon", "Telefon  boş olamaz !"},  {"yetkili", "Yetkili  boş olamaz !"},
        {"kullaniciadi", "Kullanıcı  boş olamaz !"}, {"sifre", "Şifre  boş olamaz !"},
        {"mail", "Mail  boş olamaz !"},
    };
    // One row per required field emptied; the expected warning belongs to that field, and focus
    // must land on it.
    for (const auto &[field, message] : required)
        QTest::addRow("empty %s", field) << QStringList{QString::fromLatin1(field) + "="} << QString::fromUtf8(message)
                                         << QString::fromLatin1(field);
    // Text made only of blanks or tabs counts as empty.
    QTest::newRow("company of blanks only") << QStringList{"firmaadi=   "} << "Firma Adı boş olamaz !" << "firmaadi";
    QTest::newRow("tab and blanks in the password") << QStringList{"sifre= \t "} << "Şifre  boş olamaz !" << "sifre";
    // ilce comes before telefon and mail in the check order, so only the İlçe warning shows and
    // ilce takes focus.
    QTest::newRow("several empty: the first in order")
        << QStringList{"mail=", "telefon=", "ilce=  "} << "İlçe Adı boş olamaz !" << "ilce";
    // An empty message means the request must go out with these optional fields blank.
    QTest::newRow("optional fields empty")
        << QStringList{"adres2=", "fax=", "vd=", "vn=", "kargoambar="} << QString() << QString();
}

void IstekMailTest::requestChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focused);

    Tkullanicikayit w;
    QVERIFY(w.Ac(nullptr, connection, session));
    fillRequest(w);
    // Splitting at the first '=' keeps the value whole; for example "ilce=  " sets ilce to two
    // blanks.
    for (const QString &pair : fields) {
        const qsizetype eq = pair.indexOf(u'=');
        auto *edit = w.findChild<QLineEdit *>(pair.left(eq));
        QVERIFY(edit);
        edit->setText(pair.mid(eq + 1));
    }
    // The window is shown and active with focus parked on Button1, so any focus found on a field
    // afterwards was set by the check.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Button1->setFocus();
    shown.clear();
    const int before = mailCount();
    w.Button2->click();

    // Exactly one message either way: the warning, or the sent notice.
    QCOMPARE(shown.size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(shown.first().text, QStringLiteral("İsteğiniz Gönderildi!"));
        QCOMPARE(mailCount(), before + 1);
    } else {
        QCOMPARE(shown.first().text, message);
        QCOMPARE(shown.first().title, QStringLiteral("Uyarı"));
        QCOMPARE(mailCount(), before);
        auto *edit = w.findChild<QLineEdit *>(focused);
        QCOMPARE(QApplication::focusWidget(), edit);
        // The whole text of the offending field is selected.
        QCOMPARE(edit->selectedText(), edit->text());
    }
    QVERIFY(w.isVisible());
}

void IstekMailTest::requestSendsFieldsAsTyped()
{
    Tkullanicikayit w;
    QVERIFY(w.Ac(nullptr, connection, session));
    fillRequest(w);
    // Blanks around the company name and the password are kept as typed, both in the window and in
    // the mail.
    w.firmaadi->setText(QStringLiteral("  Kapı Oto  "));
    w.sifre->setText(QStringLiteral(" boşluklu şifre "));
    w.kargoambar->setText(QStringLiteral("Aras, Bursa şubesi"));
    w.show();
    shown.clear();
    w.Button2->click();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Bilgi"));
    QCOMPARE(shown.first().text, QStringLiteral("İsteğiniz Gönderildi!"));
    QVERIFY(w.isVisible());
    QCOMPARE(w.firmaadi->text(), QStringLiteral("  Kapı Oto  "));

    const QString listing = outbox();
    // The last match is taken because earlier tests in this run also put requests in the same
    // outbox.
    const qsizetype at = listing.lastIndexOf(QStringLiteral("Konu: Şifre Değiştirme İsteği"));
    QVERIFY2(at >= 0, qPrintable(listing));
    // The mail is cut from the nearest '#' before the subject to the end of the listing.
    const QString mail = listing.mid(listing.lastIndexOf(u'#', at));
    QVERIFY2(mail.contains(QStringLiteral("Kime: ") + salespersonMail), qPrintable(mail));
    // Each body line is expected indented by four spaces and ending in a newline; Adres2 is
    // whatever the prefill put there.
    for (const QString &line : {QStringLiteral("Bilgisayar ID: TEST-WS-0042"), QStringLiteral("Firma Adı:   Kapı Oto  "),
                                QStringLiteral("Şifre:  boşluklu şifre "), QStringLiteral("Kargo Ambar: Aras, Bursa şubesi"),
                                QStringLiteral("İlçe: Nilüfer"), QStringLiteral("Adres2: ") + w.adres2->text()})
        QVERIFY2(mail.contains(QStringLiteral("    ") + line + u'\n'), qPrintable(line + " in\n" + mail));
}

// A failing account lookup keeps the window from opening; a failing send is reported with the
// server's own text, never as sent, and the fields stay.
void IstekMailTest::requestServerFailures()
{
    {
        // The scoped Empty server fails every call, so Ac returns false after a single error
        // naming the lookup operation.
        GatedServer failing(GatedServer::Empty);
        Tkullanicikayit w;
        QVERIFY(!w.Ac(nullptr, failing.connection, session));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, std::optional(vorpa::MessageKind::Error));
        QVERIFY(shown.first().text.contains(QStringLiteral("MobilCariBilgisiGetir")));
    }
    shown.clear();
    // The Open server answers the lookup at once, but the request's send fails here with an error
    // whose text contains MailGonserCari.
    GatedServer noMail(GatedServer::Open);
    Tkullanicikayit w;
    QVERIFY(w.Ac(nullptr, noMail.connection, session));
    QVERIFY(shown.isEmpty());
    fillRequest(w);
    w.show();
    w.Button2->click();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, std::optional(vorpa::MessageKind::Error));
    QVERIFY(shown.first().text.contains(QStringLiteral("MailGonserCari")));
    // A failed send leaves the typed fields in place.
    QCOMPARE(w.yetkili->text(), QStringLiteral("Ayşe Kaya"));
    QVERIFY(w.isVisible());
}

void IstekMailTest::mailChecks_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");

    // The subject is checked before the body, so with nothing typed only the subject warning
    // shows.
    QTest::newRow("nothing typed") << "" << "" << "Lütfen Başlık Giriniz !";
    QTest::newRow("subject of blanks") << "   " << "Merhaba" << "Lütfen Başlık Giriniz !";
    QTest::newRow("message of blank lines") << "Soru" << "\n   \n\t\n" << "Lütfen Konu Giriniz !";
    QTest::newRow("empty message") << "Soru" << "" << "Lütfen Konu Giriniz !";
}

void IstekMailTest::mailChecks()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, message);

    Tmailform w;
    w.Ac(nullptr, connection, session);
    w.baslik->setText(subject);
    w.konu->setPlainText(body);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // baslik holds focus when the window becomes active.
    QCOMPARE(QApplication::focusWidget(), w.baslik);
    w.Button2->setFocus();
    const int before = mailCount();
    w.Button2->click();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Uyarı"));
    QCOMPARE(shown.first().text, message);
    // A rejected check neither starts a send nor leaves Button2 disabled.
    QVERIFY(!w.isSending() && w.Button2->isEnabled());
    QCOMPARE(QApplication::focusWidget(),
             message.contains(QStringLiteral("Başlık")) ? static_cast<QWidget *>(w.baslik) : w.konu);
    // The short wait gives any send that started anyway time to reach the server before the count
    // is compared.
    QTest::qWait(50);
    QCOMPARE(mailCount(), before);
}

void IstekMailTest::mailBodyArrivesAsLinesTwiceFromOneWindow()
{
    Tmailform w;
    w.Ac(nullptr, connection, session);
    w.show();
    bool enabledAtReport = true;
    // The hook records Button2 at the moment the result is shown; it must still be disabled then.
    onMessage = [&](const vorpa::MessageRequest &) { enabledAtReport = w.Button2->isEnabled(); };

    w.baslik->setText(QStringLiteral("Fiyat sorusu"));
    // An empty line, a double quote and a trailing newline; in the outbox every line is indented
    // by four spaces, the empty one becomes four spaces, and the trailing newline adds no line.
    w.konu->setPlainText(QStringLiteral("Merhaba, iyi günler\n\n5\" boru\nTEŞEKKÜRLER\n"));
    QVERIFY(waitForSend(w));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Bilgi"));
    QCOMPARE(shown.first().text, QStringLiteral("Mail Gönderildi !"));
    QVERIFY(!enabledAtReport);
    QVERIFY(w.Button2->isEnabled() && w.isVisible());
    QCOMPARE(w.baslik->text(), QStringLiteral("Fiyat sorusu"));
    // konu keeps its own 11-pixel font under the style sheet.
    QCOMPARE(w.konu->font().pixelSize(), 11);

    // A second send from the same window shows it is ready to send again after the first finished.
    w.baslik->setText(QStringLiteral("İkinci mail"));
    w.konu->setPlainText(QStringLiteral("tek"));
    QVERIFY(waitForSend(w));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().text, QStringLiteral("Mail Gönderildi !"));

    const QString listing = outbox();
    const qsizetype first = listing.lastIndexOf(QStringLiteral("Konu: Fiyat sorusu"));
    const qsizetype second = listing.lastIndexOf(QStringLiteral("Konu: İkinci mail"));
    QVERIFY2(first >= 0 && second > first, qPrintable(listing));
    // The first mail is the listing between the two subjects, which relies on the second mail
    // being listed after the first.
    const QString mail = listing.mid(first, second - first);
    QVERIFY2(mail.contains(QStringLiteral("Kime: ") + salespersonMail), qPrintable(mail));
    QVERIFY2(mail.contains(QStringLiteral("    Firma Adı: ") + customerName + u'\n'), qPrintable(mail));
    QVERIFY2(mail.contains(QStringLiteral("    Mesaj:\n    Merhaba, iyi günler\n    \n    5\" boru\n    TEŞEKKÜRLER\n")),
             qPrintable(mail));
    QVERIFY2(listing.mid(second).contains(QStringLiteral("    Mesaj:\n    tek\n")), qPrintable(listing.mid(second)));
}

void IstekMailTest::mailWithoutAccountFails()
{
    // Deleting the workstation row makes the server refuse the account; it is registered again
    // before any QVERIFY can return early, so later tests keep it.
    server->execute(QStringLiteral("DELETE FROM istasyon WHERE BILGISAYARID = ?"), {QStringLiteral("TEST-WS-0042")});
    Tmailform w;
    w.Ac(nullptr, connection, session);
    w.show();
    w.baslik->setText(QStringLiteral("Hesabım yok"));
    w.konu->setPlainText(QStringLiteral("Merhaba"));
    const int before = mailCount();
    const bool finished = waitForSend(w);
    QVERIFY(server->registerWorkstation(QStringLiteral("BAYI")));
    QVERIFY(finished);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Hata"));
    QCOMPARE(shown.first().text, QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"));
    QCOMPARE(mailCount(), before);
    QVERIFY(w.Button2->isEnabled());
    // The body stays so the user can try again.
    QCOMPARE(w.konu->toPlainText(), QStringLiteral("Merhaba"));
}

void IstekMailTest::mailWithServerDownFails()
{
    vorpa::DSConnection down;
    pointAtClosedPort(down);
    Tmailform w;
    w.Ac(nullptr, down, session);
    w.show();
    w.baslik->setText(QStringLiteral("Konu"));
    w.konu->setPlainText(QStringLiteral("Merhaba"));
    QVERIFY(waitForSend(w));
    // Each failed attempt, the closing connection error, then the report.
    QCOMPARE(shown.size(), vorpa::ConnectionAttempts + 2);
    // The connection error comes right after the ConnectionAttempts retry messages.
    QCOMPARE(shown.at(vorpa::ConnectionAttempts).text, vorpa::ConnectionFailedText);
    QCOMPARE(shown.last().text, QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"));
    QVERIFY(w.Button2->isEnabled() && !w.isSending());
}

void IstekMailTest::mailWindowStaysWhileSending()
{
    // A Held server: the lookup blocks until open(), so the send stays in progress.
    GatedServer gated;
    Tmailform w;
    w.Ac(nullptr, gated.connection, session);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy finished(&w, &Tmailform::sendFinished);
    w.baslik->setText(QStringLiteral("Beklet"));
    w.konu->setPlainText(QStringLiteral("Merhaba"));
    w.Button2->click();
    QVERIFY(w.isSending());
    QVERIFY(!w.Button2->isEnabled());

    // While a send runs, neither the buttons, close, reject nor Escape may hide the window or show
    // a message.
    w.Button2->click(); // disabled: no second send
    w.Button1->click();
    w.close();
    w.reject();
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::qWait(50);
    QVERIFY(w.isVisible());
    QVERIFY(shown.isEmpty());

    // One permit lets the blocked lookup through; the send then completes and reports once.
    gated.open();
    QVERIFY(finished.wait(30000));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Mail Gönderildi !"));
    // Exactly one subject arrived, so the click on the disabled button sent nothing.
    QCOMPARE(gated.subjects(), QStringList{QStringLiteral("Beklet")});

    w.Button1->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), Tmailform::Kapatildi);
}

void IstekMailTest::generalMenuOpensBothModally()
{
    TForm1 form;
    // The main window gets its own connection and session pointing at the test server.
    form.bagc().setHostName(QStringLiteral("127.0.0.1"));
    form.bagc().setPort(server->port());
    form.bagc().setCredentials(QString::fromLatin1(TestServer::Workstation), QStringLiteral("BAYI"), QStringLiteral("GIZLI1"));
    form.sbilgi().Kopyala(session);
    form.show();
    QStringList seen;
    // The test relies on each trigger returning only after its dialog closes; this timer runs
    // during that wait, records the active modal and closes it, and an unexpected dialog is
    // recorded by objectName so the comparison fails.
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *mail = qobject_cast<Tmailform *>(modal)) {
            // "|1" means the mail window's parent is the main window.
            seen << mail->windowTitle() + u'|' + QString::number(mail->parentWidget() == &form);
            mail->Button1->click();
        } else if (auto *request = qobject_cast<Tkullanicikayit *>(modal)) {
            seen << request->windowTitle() + u'|' + request->kullaniciadi->text() + u'|' + request->adres1->text();
            request->Button1->click();
        } else if (auto *other = qobject_cast<QDialog *>(modal)) {
            seen << other->objectName();
            other->done(0);
        }
    });
    driver.start();
    form.findChild<QAction *>(QStringLiteral("M1"))->trigger();
    form.findChild<QAction *>(QStringLiteral("N4"))->trigger();
    QCOMPARE(seen, (QStringList{QStringLiteral("Mail Gönder|1"),
                                QStringLiteral("Şifre Değiştirme İsteği|BAYI|") + address}));
    // Neither dialog is left as a child of the main window once closed.
    QVERIFY(form.findChildren<Tmailform *>().isEmpty());
    QVERIFY(form.findChildren<Tkullanicikayit *>().isEmpty());
}

QTEST_MAIN(IstekMailTest)
#include "tst_istekmail.moc"
