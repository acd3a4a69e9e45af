/*
 * Drives the login window, and the main window that opens it, against one TestServer shared by
 * every test. initTestCase starts the server once and adds users of several roles; init removes
 * saved files, installs a fresh DesktopRecorder, points the client back at the shared server and
 * makes a new connection and result object; cleanup waits for background workers and restores the
 * version row, retry delay and external-address source. Each test types into the window, presses
 * "Giriş" and waits for the attempt to end, then checks the recorded messages, beeps, exits and
 * opened addresses, the result object and the settings file. Tests covering remembered settings,
 * the update, the access request and staff customer choice depend on these fixtures being reset.
 */
#include "LoginTestSupport.h"
#include "TestServer.h"

#include "DSConnection.h"
#include "IniFile.h"
#include "TlsSupport.h"
#include "app/ExternalAddress.h"
#include "app/dosyaindiru.h"
#include "app/formistekyeniu.h"
#include "app/girisformu.h"
#include "baglantiu.h"
#include "mainwindow/Unit1.h"
#include "proxim.h"
#include "RemoteError.h"
#include "staff/seccariu.h"

#include "../RefusedPort.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

namespace {

// The warning each rejected attempt shows; tests compare the recorded message texts with it.
const QString WrongCredentials = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");

// Types text key by key, as a keyboard would (the test library only types ASCII itself).
void typeText(QWidget *widget, const QString &text)
{
    // Sends one press and one release per character, carrying the character as event text, so
    // letters like "ş" reach the edit, which keyClicks cannot do.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

template<typename T>
T *child(QWidget *window, const char *name)
{
    // Stops the whole test process at once when a control is missing, instead of crashing later on
    // a null pointer.
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Points QStandardPaths locations at test directories, so files placed through it stay
        // apart from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        server = std::make_unique<TestServer>();
        QVERIFY(server->started());
        // The added dealers belong to the first customer in the database.
        const int customer = server->firstCustomer();
        QVERIFY(customer > 0);
        // MEHMET is a dealer (role 0), PASIF role 3 and switched off below, SATICI a salesperson
        // (role 1) with no customer.
        QVERIFY(server->addUser("MEHMET", "ABC123", 0, customer));
        QVERIFY(server->addUser("PASIF", "ABC123", 3, customer));
        QVERIFY(server->addUser("SATICI", "ABC123", 1));
        // Stored by the same rule the login edits type with: "ŞEYHOĞLU" / "IĞDIR1".
        QVERIFY(server->addUser("şeyhoğlu", "iğdır1", 0, customer));
        // PASIF is added active and switched off here, so its login is refused although the
        // credentials are right.
        server->execute("UPDATE kullanici SET AKTIF = 0 WHERE ADI = 'PASIF'");
    }

    void init()
    {
        // Every test starts with no saved login settings and no downloaded setup file.
        QFile::remove(Tgirisform::SettingsFileName());
        QFile::remove(Tdosyaindir::SetupFileName());
        desktop = std::make_unique<DesktopRecorder>();
        // A test that used a TLS server leaves the endpoint pointing at it; this points the client
        // back.
        server->pointClientAtServer();
        bagc = std::make_unique<vorpa::DSConnection>();
        bagc->setHostName("127.0.0.1");
        bagc->setPort(QString::number(server->port()));
        sbilgi = std::make_unique<TSonucBilgisi>();
        // MEHMET owns the workstation by default; tests for another user register it again.
        QVERIFY(server->registerWorkstation("MEHMET"));
    }

    void cleanup()
    {
        // Workers of an attempt the test walked away from must end before their objects go.
        QThreadPool::globalInstance()->waitForDone(60000);
        // Delivers anything those workers queued for the user-interface thread before the recorder
        // is destroyed.
        QCoreApplication::processEvents();
        desktop.reset();
        // Puts version 5 back, since outdatedVersionStartsTheUpdate changes it and any other
        // version sends a login to the update.
        server->execute("INSERT OR REPLACE INTO ayar (ANAHTAR, METIN) VALUES ('VERSION', '5')");
        // Tests that need quick failures set the delay to zero; 500 ms is restored here for the
        // rest.
        vorpa::setRetryDelay(std::chrono::milliseconds(500));
        // Removes the blank-answering source that emptyExternalAddressStopsBeforeTheServer
        // installs.
        vorpa::setExternalAddressSource({});
    }

    void windowLooksAsDesigned()
    {
        Tgirisform login(nullptr, *bagc, *sbilgi);
        QCOMPARE(login.windowTitle(), QStringLiteral("Giriş"));
        QCOMPARE(child<QLabel>(&login, "Label1")->text(), QStringLiteral(" Kullanıcı Adı:"));
        QCOMPARE(child<QLabel>(&login, "Label2")->text(), QStringLiteral(" Şifre:"));
        QCOMPARE(child<QCheckBox>(&login, "benihatirla")->text(), QStringLiteral("Beni hatırla"));
        QCOMPARE(child<QPushButton>(&login, "Button1")->text(), QStringLiteral("Giriş"));
        QCOMPARE(child<QPushButton>(&login, "Button2")->text(), QStringLiteral("Vazgeç"));
        QCOMPARE(child<QLineEdit>(&login, "sifre")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QWidget>(&login, "RxGIFAnimator1")->isHidden());
        // idsi holds the fixed workstation id from TestServer's sources.
        QCOMPARE(login.idsi, QString::fromLatin1(TestServer::Workstation));
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // Checks the colour at pixel (2,2) of the user-name label as it is painted.
        QCOMPARE(child<QLabel>(&login, "Label1")->grab().toImage().pixelColor(2, 2), QColor(226, 10, 23));

        // Tab order: "Giriş", "Vazgeç", "Beni hatırla", user name, password.
        QStringList order;
        QWidget *widget = child<QPushButton>(&login, "Button1");
        // From "Giriş" follows the focus chain, skipping widgets that Tab cannot reach, and
        // records five names.
        for (int i = 0; i < 5; ++i) {
            order << widget->objectName();
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus));
        }
        QCOMPARE(order, (QStringList{"Button1", "Button2", "benihatirla", "adi", "sifre"}));
    }

    void credentialChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("remembered");
        // Lower-case typing is accepted because the edits turn text into upper case, as the saved
        // values checked below show.
        QTest::newRow("right") << "MEHMET" << "MEHMET" << "ABC123" << true << true;
        QTest::newRow("typed in lower case") << "MEHMET" << "mehmet" << "abc123" << true << true;
        QTest::newRow("wrong name") << "MEHMET" << "AHMET" << "ABC123" << false << false;
        QTest::newRow("wrong password") << "MEHMET" << "MEHMET" << "ABC124" << false << false;
        // Blanks are not trimmed: a trailing blank in the password or a leading one in the name
        // makes the login fail.
        QTest::newRow("trailing blank") << "MEHMET" << "MEHMET" << "ABC123 " << false << false;
        QTest::newRow("leading blank in name") << "MEHMET" << " MEHMET" << "ABC123" << false << false;
        // The inactive account is refused with the same warning, yet its settings are saved and
        // later connections verify the user.
        QTest::newRow("inactive account") << "PASIF" << "PASIF" << "ABC123" << false << true;
    }

    void credentialChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, typedName);
        QFETCH(QString, typedPassword);
        QFETCH(bool, accepted);
        QFETCH(bool, remembered);
        // Each row registers the workstation to its own user, so the workstation check is not what
        // refuses a row.
        QVERIFY(server->registerWorkstation(user));

        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, typedName, typedPassword);
        // Accepted means the window closed with the Ok result.
        QCOMPARE(login.result() == vorpa::ModalResult::Ok, accepted);
        if (accepted) {
            QVERIFY(desktop->messages.isEmpty());
            QCOMPARE(sbilgi->ADI(), QStringLiteral("MEHMET"));
            QCOMPARE(sbilgi->CARINO(), server->firstCustomer());
            // The workstation part is this machine's, whatever the server sent.
            QCOMPARE(sbilgi->BILGISAYARID(), QString::fromLatin1(TestServer::Workstation));
            QCOMPARE(sbilgi->BilgiSayarAdi(), QStringLiteral("test-pc"));
            QCOMPARE(sbilgi->BilgisayarKullanici(), QStringLiteral("tester"));
            QCOMPARE(sbilgi->Disip(), QStringLiteral("127.0.0.1"));
        } else {
            QCOMPARE(desktop->texts(), QStringList{WrongCredentials});
            QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Warning));
            // After a refusal the button reads "Giriş!" and can be pressed again.
            QCOMPARE(child<QPushButton>(&login, "Button1")->text(), QStringLiteral("Giriş!"));
            QVERIFY(child<QPushButton>(&login, "Button1")->isEnabled());
        }
        QVERIFY(desktop->exits.isEmpty());
        // Every connection opened after the attempt (the windows', the background jobs' copies)
        // speaks for what was typed; the server took it only when it was right.
        const std::unique_ptr<vorpa::DSConnection> later = bagc->CloneConnection();
        later->Open();
        QCOMPARE(later->userVerified(), accepted || remembered);
        later->Close();
        const vorpa::IniFile ini(Tgirisform::SettingsFileName());
        QCOMPARE(ini.exists(), remembered);
        if (remembered) {
            // Saved values are upper case: typed "mehmet" and "abc123" are stored as "MEHMET" and
            // "ABC123".
            QCOMPARE(ini.readString("kullanici", "isim"), typedName.toUpper());
            QCOMPARE(ini.readString("kullanici", "sifre"), typedPassword.toUpper());
            QCOMPARE(ini.readBool("kullanici", "hatırla", false), true);
            // The file holds the password, and neither group nor others may read it; group may not
            // write it either.
            QCOMPARE(QFile::permissions(Tgirisform::SettingsFileName())
                         & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup),
                     QFileDevice::Permissions());
        }
    }

    // Whatever case and keyboard a name is typed with, it arrives as the server stored it.
    void turkishLettersLogIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("accepted");
        // KARADENIZ is not added in initTestCase; it is a sample user of the fresh database, with
        // password 4444.
        QTest::newRow("sample dealer in lower case") << "KARADENIZ" << "karadeniz" << "4444" << "KARADENIZ" << true;
        QTest::newRow("sample dealer with a capital İ") << "KARADENIZ" << "KARADENİZ" << "4444" << "KARADENIZ" << true;
        QTest::newRow("ş ğ i ı in lower case") << "ŞEYHOĞLU" << "şeyhoğlu" << "iğdır1" << "ŞEYHOĞLU" << true;
        QTest::newRow("dotless ı for i") << "ŞEYHOĞLU" << "şeyhoğlu" << "ığdır1" << "ŞEYHOĞLU" << true;
        QTest::newRow("Caps Lock on a Turkish keyboard") << "ŞEYHOĞLU" << "ŞEYHOĞLU" << "İĞDIR1" << "ŞEYHOĞLU" << true;
        // Plain s and g give "SEYHOGLU", a different name, which the server refuses.
        QTest::newRow("ş and ğ are not s and g") << "ŞEYHOĞLU" << "seyhoglu" << "iğdır1" << "SEYHOGLU" << false;
    }

    void turkishLettersLogIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, typedName);
        QFETCH(QString, typedPassword);
        QFETCH(QString, shownName);
        QFETCH(bool, accepted);
        QVERIFY(server->registerWorkstation(user));
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        auto *adi = child<QLineEdit>(&login, "adi");
        auto *sifre = child<QLineEdit>(&login, "sifre");
        // typeText rather than keyClicks, so the Turkish letters arrive as key events.
        typeText(adi, typedName);
        typeText(sifre, typedPassword);
        // The edit already shows the upper-cased name before the attempt starts.
        QCOMPARE(adi->text(), shownName);
        child<QPushButton>(&login, "Button1")->click();
        waitForAttempt(login);
        QCOMPARE(login.result() == vorpa::ModalResult::Ok, accepted);
        if (accepted) {
            QVERIFY(desktop->messages.isEmpty());
            QCOMPARE(sbilgi->ADI(), user);
            QCOMPARE(vorpa::IniFile(Tgirisform::SettingsFileName()).readString("kullanici", "isim"), user);
        } else {
            QCOMPARE(desktop->texts(), QStringList{WrongCredentials});
        }
    }

    // The sample dealer logs in over TLS, the client trusting exactly the server's certificate;
    // the same client with another certificate pinned gets the connection failure.
    void loginOverTls()
    {
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("sunucu"), QStringLiteral("baska")}) {
            QProcess openssl;
            openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-keyout", dir.filePath(name + ".key"), "-out", dir.filePath(name + ".pem"),
                                      "-days", "1", "-subj", "/CN=" + name, "-addext", "subjectAltName=IP:127.0.0.1"});
            QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        }
        // A second server that speaks TLS; its constructor points the client at itself, hence
        // pointClientAtServer on the shared server at the end.
        TestServer tls(dir.filePath("sunucu.pem"), dir.filePath("sunucu.key"));
        QVERIFY(tls.started());
        QVERIFY(tls.registerWorkstation("KARADENIZ"));
        // Zero delay between retries, so the failing attempt ends quickly.
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        // Retry messages become recorded boxes, which the message count below relies on.
        vorpa::InstallRetryMessages();
        bagc->setPort(QString::number(tls.port()));
        const auto trust = [&](const char *name) {
            QString error;
            return vorpa::loadTrustedCertificates(dir.filePath(QString::fromLatin1(name) + ".pem"), &error);
        };

        bagc->setTlsTrust(trust("baska"));
        Tgirisform refused(nullptr, *bagc, *sbilgi);
        refused.show();
        typeAndLogIn(refused, "karadeniz", "4444");
        QVERIFY(refused.result() != vorpa::ModalResult::Ok);
        // Twelve messages: the first names host, port and the untrusted certificate, and the last
        // is the final connection failure.
        QCOMPARE(desktop->messages.size(), 12);
        QCOMPARE(desktop->messages.first().text,
                 QStringLiteral("Sunucuyla güvenli bağlantı kurulamadı (127.0.0.1:%1): Sunucunun sertifikası güvenilir değil")
                     .arg(tls.port()));
        QCOMPARE(desktop->messages.last().text, QStringLiteral("Bağlantı Kurulamadı !"));

        desktop->messages.clear();
        // The same connection now trusts exactly the server's certificate, so the next attempt
        // succeeds with no message.
        bagc->setTlsTrust(trust("sunucu"));
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "karadeniz", "4444");
        QCOMPARE(login.result(), vorpa::ModalResult::Ok);
        QVERIFY(desktop->messages.isEmpty());
        QCOMPARE(sbilgi->ADI(), QStringLiteral("KARADENIZ"));
        server->pointClientAtServer();
    }

    void outdatedVersionStartsTheUpdate_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("older") << 4;
        QTest::newRow("newer") << 6;
    }

    void outdatedVersionStartsTheUpdate()
    {
        QFETCH(int, version);
        // Any version other than the client's 5, older or newer, counts as outdated.
        server->execute("INSERT OR REPLACE INTO ayar (ANAHTAR, METIN) VALUES ('VERSION', ?)",
                        {QString::number(version)});
        QString shownText;
        // Captures the update window's label text if it is the active modal widget when onExit is
        // called.
        desktop->onExit = [&] {
            if (auto *update = qobject_cast<Tdosyaindir *>(QApplication::activeModalWidget()))
                shownText = child<QLabel>(update, "sLabel1")->text();
        };
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "MEHMET", "ABC123");
        // The label ends with the server's version and the client's, "Version: 4-5" for the older
        // row.
        QVERIFY(shownText.endsWith(QStringLiteral("Version: %1-5").arg(version)));
        // The downloaded setup is started with "/silent" and the program exits with 0; no warning
        // appears and no settings are saved.
        QCOMPARE(desktop->opened, QStringList{Tdosyaindir::SetupFileName() + " /silent"});
        QCOMPARE(desktop->exits, QList<int>{0});
        QVERIFY(login.result() != vorpa::ModalResult::Ok);
        QVERIFY(!desktop->texts().contains(WrongCredentials));
        QVERIFY(!QFile::exists(Tgirisform::SettingsFileName()));
    }

    void unknownWorkstationShowsAccessRequest()
    {
        // With no workstation registered the attempt leads to the access-request form.
        server->execute("DELETE FROM istasyon");
        QString title, address;
        // When the form opens, records its title and address and presses Button1.
        whenModal<Tformistekyeni>([&](Tformistekyeni *form) {
            title = form->windowTitle();
            address = form->address();
            child<QPushButton>(form, "Button1")->click();
        });
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "MEHMET", "ABC123");
        QCOMPARE(title, QStringLiteral("Vorpa Otomotiv B2B İstek Formu"));
        // Same shape as the address AccessRequestAddress builds: carino 0, a blank user and the
        // fixed workstation id.
        const QString expected = server->webRoot() + "formmailgonder.aspx?carino=0&kullanici= &id=TEST-WS-0042";
        QCOMPARE(address, expected);
        // That address is opened on the desktop and the program exits with 0.
        QCOMPARE(desktop->opened, QStringList{expected});
        QCOMPARE(desktop->exits, QList<int>{0});
        QVERIFY(login.result() != vorpa::ModalResult::Ok);
        QVERIFY(!QFile::exists(Tgirisform::SettingsFileName()));
    }

    void staffChooseTheirCustomer()
    {
        QVERIFY(server->registerWorkstation("SATICI"));
        int listed = 0;
        int chosen = 0;
        whenModal<Tseccari>([&](Tseccari *selection) {
            // After sBitBtn2 the customer list is counted and the first row's CARINO is taken
            // before Button1 confirms.
            child<QToolButton>(selection, "sBitBtn2")->click();
            listed = selection->CARILER.recordCount();
            chosen = int(selection->CARILER.intValue(0, selection->CARILER.fieldIndex("CARINO")));
            child<QPushButton>(selection, "Button1")->click();
        });
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "SATICI", "ABC123");
        QVERIFY(listed > 0);
        QVERIFY(chosen > 0);
        QCOMPARE(login.result(), vorpa::ModalResult::Ok);
        QCOMPARE(sbilgi->CARINO(), chosen);
        // MusteriTipi carries the role, 1 for SATICI.
        QCOMPARE(sbilgi->MusteriTipi(), 1);
        QVERIFY(desktop->exits.isEmpty());
    }

    // Every sample user logs in through the window with the password only the server's hash
    // knows, and the connections after the login are answered within the user's role: their
    // own customer (the one a staff user chose), but not a customer outside their rights.
    void sampleUsersOfEveryRoleLogIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("outside"); // a customer the user may not see; 0: none
        QTest::newRow("dealer") << "DEMO" << "1234" << 0 << 2;
        QTest::newRow("dealer without campaigns") << "KARADENIZ" << "4444" << 4 << 1;
        QTest::newRow("salesperson") << "SATIS" << "4321" << 1 << 2;
        QTest::newRow("manager") << "MUDUR" << "9999" << 2 << 0;
    }

    void sampleUsersOfEveryRoleLogIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, role);
        QFETCH(int, outside);
        QVERIFY(server->registerWorkstation(user));
        int chosen = 0;
        // Only roles 1 and 2 choose a customer here, the same roles that addUser gives no
        // customer.
        if (role == 1 || role == 2) {
            whenModal<Tseccari>([&](Tseccari *selection) {
                child<QToolButton>(selection, "sBitBtn2")->click();
                chosen = int(selection->CARILER.intValue(0, selection->CARILER.fieldIndex("CARINO")));
                child<QPushButton>(selection, "Button1")->click();
            });
        }
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, user, password);
        QCOMPARE(login.result(), vorpa::ModalResult::Ok);
        QVERIFY2(desktop->messages.isEmpty(), qPrintable(desktop->texts().join(u'|')));
        QCOMPARE(sbilgi->ADI(), user);
        QCOMPARE(sbilgi->MusteriTipi(), role);
        if (chosen)
            QCOMPARE(sbilgi->CARINO(), chosen);

        // A connection opened after the login checks what the server now answers for this user.
        const std::unique_ptr<vorpa::DSConnection> later = bagc->CloneConnection();
        later->Open();
        TServerMethods1Client proxy(*later);
        // BalonGetir must return an object for the logged-in user.
        QVERIFY(proxy.BalonGetir(sbilgi.get()) != nullptr);
        // The user's own customer is answered; an outside one must throw a RemoteError naming its
        // number.
        proxy.CariEkstreVerVorpa(sbilgi->CARINO());
        if (outside) {
            try {
                proxy.CariEkstreVerVorpa(outside);
                QFAIL("a customer outside the user's rights was answered");
            } catch (const vorpa::RemoteError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Bu cari hesap (%1) için yetkiniz yok.").arg(outside));
            }
        } else {
            // The manager's row has no outside customer, so customer 2 must be answered too.
            proxy.CariEkstreVerVorpa(2);
        }
    }

    void staffCancellingTheSelectionEndsTheProgram()
    {
        QVERIFY(server->registerWorkstation("SATICI"));
        // Button2 cancels the customer choice; the program exits with 0 and the login does not end
        // with Ok.
        whenModal<Tseccari>([&](Tseccari *selection) { child<QPushButton>(selection, "Button2")->click(); });
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "SATICI", "ABC123");
        QVERIFY(!desktop->exits.isEmpty());
        QCOMPARE(desktop->exits.first(), 0);
        QVERIFY(login.result() != vorpa::ModalResult::Ok);
    }

    void unreachableServerThenSecondAttempt()
    {
        vorpa::setRetryDelay(std::chrono::milliseconds(0));
        vorpa::InstallRetryMessages();
        // Bound but not listening, so each connection is refused at once instead of waiting for a
        // timeout.
        RefusedPort closed;
        bagc->setPort(QString::number(closed.port()));

        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "MEHMET", "ABC123");
        // Eleven retry messages without a kind, each with text, then the final error box.
        QCOMPARE(desktop->messages.size(), 12);
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(desktop->messages[i].kind, std::nullopt);
            QVERIFY(!desktop->messages[i].text.isEmpty());
        }
        QCOMPARE(desktop->messages.last().text, QStringLiteral("Bağlantı Kurulamadı !"));
        QCOMPARE(desktop->messages.last().kind, std::optional(vorpa::MessageKind::Error));
        QCOMPARE(child<QPushButton>(&login, "Button1")->text(), QStringLiteral("Giriş!"));

        // The next attempt starts over and fetches the session again.
        bagc->setPort(QString::number(server->port()));
        desktop->messages.clear();
        // Same window, pressed again after the refusal.
        child<QPushButton>(&login, "Button1")->click();
        waitForAttempt(login);
        QCOMPARE(login.result(), vorpa::ModalResult::Ok);
        QVERIFY(desktop->messages.isEmpty());
    }

    void everyAttemptFetchesTheSessionAnew()
    {
        // PASIF is refused first; activating it between attempts and then getting Ok shows the
        // second attempt asked the server again.
        QVERIFY(server->registerWorkstation("PASIF"));
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "PASIF", "ABC123");
        QCOMPARE(desktop->texts(), QStringList{WrongCredentials});
        server->execute("UPDATE kullanici SET AKTIF = 1 WHERE ADI = 'PASIF'");
        child<QPushButton>(&login, "Button1")->click();
        waitForAttempt(login);
        // Switched off again at once for later tests; sbilgi keeps AKTIF 1 from the accepted
        // attempt.
        server->execute("UPDATE kullanici SET AKTIF = 0 WHERE ADI = 'PASIF'");
        QCOMPARE(login.result(), vorpa::ModalResult::Ok);
        QCOMPARE(sbilgi->AKTIF(), 1);
    }

    void buttonStatesDuringAnAttempt()
    {
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        auto *button = child<QPushButton>(&login, "Button1");
        child<QLineEdit>(&login, "adi")->setText("MEHMET");
        child<QLineEdit>(&login, "sifre")->setText("YANLIS");
        button->click();
        // Checked right after the click, while the attempt runs: "Bağlanıyor...", disabled,
        // animation shown.
        QCOMPARE(button->text(), QStringLiteral("Bağlanıyor..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(child<QWidget>(&login, "RxGIFAnimator1")->isVisible());
        waitForAttempt(login);
        QVERIFY(!child<QWidget>(&login, "RxGIFAnimator1")->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Giriş!"));
    }

    void emptyExternalAddressStopsBeforeTheServer()
    {
        // A source that answers only blanks counts as no address: an error box appears, the button
        // stays enabled and sbilgi keeps an empty name.
        vorpa::setExternalAddressSource([] { return QStringLiteral("  "); });
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        typeAndLogIn(login, "MEHMET", "ABC123");
        QCOMPARE(desktop->texts(), QStringList{"Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"});
        QCOMPARE(desktop->messages.first().kind, std::optional(vorpa::MessageKind::Error));
        QVERIFY(child<QPushButton>(&login, "Button1")->isEnabled());
        QCOMPARE(sbilgi->ADI(), QString());
    }

    void enterKeyChecksTheFields()
    {
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        auto *adi = child<QLineEdit>(&login, "adi");
        auto *sifre = child<QLineEdit>(&login, "sifre");

        // Enter on a name of only blanks warns, beeps Hand and selects the blanks so they are
        // typed over.
        adi->setText("   ");
        QTest::keyClick(adi, Qt::Key_Return);
        QCOMPARE(desktop->texts(), QStringList{"Lütfen kullanıcı adını giriniz !"});
        QCOMPARE(desktop->messages.last().kind, std::optional(vorpa::MessageKind::Warning));
        QCOMPARE(desktop->beeps, QList<vorpa::BeepKind>{vorpa::BeepKind::Hand});
        QCOMPARE(adi->selectedText(), QStringLiteral("   "));

        QTest::keyClicks(adi, "mehmet");
        // With a name present, Enter moves focus to the password without any message.
        QTest::keyClick(adi, Qt::Key_Enter);
        QCOMPARE(desktop->messages.size(), 1);
        QCOMPARE(QApplication::focusWidget(), sifre);

        // Enter on an empty password warns and beeps a second time.
        QTest::keyClick(sifre, Qt::Key_Return);
        QCOMPARE(desktop->texts().last(), QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        QCOMPARE(desktop->beeps.size(), 2);

        QTest::keyClicks(sifre, "abc123");
        // Typed lower case shows as upper case while the edit keeps hiding it.
        QCOMPARE(sifre->text(), QStringLiteral("ABC123"));
        QCOMPARE(sifre->echoMode(), QLineEdit::Password);
        QTest::keyClick(sifre, Qt::Key_Return);
        waitForAttempt(login);
        QCOMPARE(login.result(), vorpa::ModalResult::Ok);
    }

    void rememberedLogin_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // Without a file the box is checked and both edits are empty.
        QTest::newRow("no file") << QByteArray() << true << "" << "";
        QTest::newRow("remember") << QByteArray("[kullanici]\nisim=MEHMET\nsifre=ABC123\nhatırla=1\n") << true
                                  << "MEHMET" << "ABC123";
        // hatırla=0 unchecks the box and leaves both edits empty although name and password are in
        // the file.
        QTest::newRow("do not remember") << QByteArray("[kullanici]\nisim=MEHMET\nsifre=ABC123\nhatırla=0\n")
                                         << false << "" << "";
        // A file without hatırla reads as remember: box checked, name filled, password empty
        // because none is stored.
        QTest::newRow("no flag reads as remember") << QByteArray("[kullanici]\nisim=MEHMET\n") << true << "MEHMET"
                                                   << "";
    }

    void rememberedLogin()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, checked);
        QFETCH(QString, name);
        QFETCH(QString, password);
        // An empty byte array in the data means no file is written.
        if (!file.isEmpty()) {
            QFile ini(Tgirisform::SettingsFileName());
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(file);
        }
        Tgirisform login(nullptr, *bagc, *sbilgi);
        QCOMPARE(child<QCheckBox>(&login, "benihatirla")->isChecked(), checked);
        QCOMPARE(child<QLineEdit>(&login, "adi")->text(), name);
        QCOMPARE(child<QLineEdit>(&login, "sifre")->text(), password);
    }

    void uncheckedRememberStillSavesButIsNotShownNextTime()
    {
        {
            Tgirisform login(nullptr, *bagc, *sbilgi);
            login.show();
            child<QCheckBox>(&login, "benihatirla")->setChecked(false);
            typeAndLogIn(login, "MEHMET", "ABC123");
            QCOMPARE(login.result(), vorpa::ModalResult::Ok);
        }
        const vorpa::IniFile ini(Tgirisform::SettingsFileName());
        QCOMPARE(ini.readString("kullanici", "isim"), QStringLiteral("MEHMET"));
        QCOMPARE(ini.readString("kullanici", "sifre"), QStringLiteral("ABC123"));
        // The default is true, so false proves hatırla was written as false.
        QCOMPARE(ini.readBool("kullanici", "hatırla", true), false);
        Tgirisform next(nullptr, *bagc, *sbilgi);
        QVERIFY(!child<QCheckBox>(&next, "benihatirla")->isChecked());
        // The next window starts unchecked with an empty name, although the file holds it.
        QCOMPARE(child<QLineEdit>(&next, "adi")->text(), QString());
    }

    void cancelEndsTheProcessAtOnce()
    {
        Tgirisform login(nullptr, *bagc, *sbilgi);
        login.show();
        child<QLineEdit>(&login, "adi")->setText("MEHMET");
        child<QLineEdit>(&login, "sifre")->setText("ABC123");
        // Button2 while the attempt is still running exits at once with 0 and hides the window.
        child<QPushButton>(&login, "Button1")->click();
        child<QPushButton>(&login, "Button2")->click();
        QCOMPARE(desktop->exits, QList<int>{0});
        QVERIFY(!login.isVisible());
        QVERIFY(login.result() != vorpa::ModalResult::Ok);
    }

    void mainWindowRunsTheLoginAtCreation()
    {
        {
            // Written without hatırla, which reads as remember, so the login window opens already
            // filled.
            vorpa::IniFile ini(Tgirisform::SettingsFileName());
            ini.writeString("kullanici", "isim", "MEHMET");
            ini.writeString("kullanici", "sifre", "ABC123");
            QVERIFY(ini.save());
        }
        // The login window as the program creates it: an application window of its own (so it has a
        // taskbar entry while the main window is still hidden), a tool window's frame, centred.
        bool seen = false;
        QWidget *owner = nullptr;
        Qt::WindowFlags flags;
        QPoint centre, screenCentre;
        whenModal<Tgirisform>([&](Tgirisform *login) {
            seen = true;
            owner = login->parentWidget();
            flags = login->windowFlags();
            centre = login->frameGeometry().center();
            screenCentre = login->screen()->availableGeometry().center();
            // Presses "Giriş" on the window filled from the file.
            child<QPushButton>(login, "Button1")->click();
        });
        TForm1 form;
        QVERIFY(form.FormCreate());
        QVERIFY(seen);
        QCOMPARE(owner, nullptr);
        // Type exactly Window (no tool-window flag), with a close button but no minimise or
        // maximise.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Centre within two pixels of the screen's work-area centre; the message shows both
        // points.
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2 / %3,%4").arg(centre.x()).arg(centre.y()).arg(screenCentre.x()).arg(screenCentre.y())));
        QCOMPARE(form.windowTitle(), QStringLiteral("Vorpa Otomotiv B2B Programı"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vorpa Otomotiv B2B"));
        // Message boxes get a 15 point font once FormCreate has run.
        QCOMPARE(QApplication::font("QMessageBox").pointSize(), 15);
        QCOMPARE(form.sbilgi().ADI(), QStringLiteral("MEHMET"));
        QCOMPARE(form.bagc().HostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(form.bagc().Port(), QString::number(server->port()));
        // MEHMET is a dealer: musteritus stays hidden and R1 is not visible.
        QVERIFY(form.findChild<QPushButton *>("musteritus")->isHidden());
        QVERIFY(!form.findChild<QAction *>("R1")->isVisible());
        QVERIFY(desktop->exits.isEmpty());
    }

    void mainWindowEndsWhenTheLoginIsClosed()
    {
        // Closing the login makes FormCreate return false and the program exit with 0.
        whenModal<Tgirisform>([](Tgirisform *login) { login->close(); });
        TForm1 form;
        QVERIFY(!form.FormCreate());
        QCOMPARE(desktop->exits, QList<int>{0});
    }

private:
    void typeAndLogIn(Tgirisform &login, const QString &name, const QString &password)
    {
        auto *adi = child<QLineEdit>(&login, "adi");
        auto *sifre = child<QLineEdit>(&login, "sifre");
        // Cleared first, so a second attempt on the same window does not append to the earlier
        // text.
        adi->clear();
        sifre->clear();
        QTest::keyClicks(adi, name);
        QTest::keyClicks(sifre, password);
        child<QPushButton>(&login, "Button1")->click();
        waitForAttempt(login);
    }

    void waitForAttempt(Tgirisform &login)
    {
        auto *button = child<QPushButton>(&login, "Button1");
        // The attempt has ended when the window is gone, or the button is enabled again and reads
        // "Giriş!"; waits up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!login.isVisible() || (button->isEnabled() && button->text() == "Giriş!"), 60000);
    }

    // Made once in initTestCase and shared; the other three are rebuilt in init for each test.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<DesktopRecorder> desktop;
    std::unique_ptr<vorpa::DSConnection> bagc;
    std::unique_ptr<TSonucBilgisi> sbilgi;
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
