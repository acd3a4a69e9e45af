// What the reference server refuses: callers that do not say who they are, other people's
// customers and passwords, password guessing, broken texts, callers that never finish; and what
// it keeps to itself on disk and in its log.

#include "AdminCommands.h"
#include "LogText.h"
#include "PasswordHash.h"
#include "RemoteError.h"
#include "RemoteServer.h"
#include "SampleData.h"
#include "ServerFixture.h"
#include "Store.h"
#include "proxim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <optional>

using vorpa::RemoteError;
using namespace std::chrono_literals;

namespace {

constexpr int Wait = 20000;

struct Stock {
    int stokno = 0;
    QString barkod;
    double kdv = 0;
    double fiyat = 0;
};

/// Sends one raw HTTP request and returns the whole answer (the server closes after it).
QByteArray httpExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(Wait))
        return {};
    s.write(request);
    s.waitForBytesWritten(Wait);
    QByteArray answer;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(Wait)) {
        answer += s.readAll();
        if (answer.contains("</html>"))
            break;
    }
    return answer + s.readAll();
}

/// How the server answered a call: empty when it answered, else its refusal's text. A broken
/// connection is told apart, so that it never passes for a refusal.
QString refusalOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const RemoteError &e) {
        return e.isServerFailure() ? QString::fromUtf8(e.what()) : QStringLiteral("bağlantı hatası: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestAppServerSecurity : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServerFixture> fixture;
    Stock stock;

    int count(const QString &sql, const QVariantList &values = {})
    {
        return fixture->server().store().scalar(sql, values, 0).toInt();
    }

    /// A connection that proves no user, only its workstation.
    std::unique_ptr<vorpa::DSConnection> workstationOnly(const QString &workstation)
    {
        auto c = std::make_unique<vorpa::DSConnection>();
        c->setHostName(QStringLiteral("127.0.0.1"));
        c->setPort(fixture->port());
        c->setCredentials(workstation, QString(), QString());
        c->Open();
        return c;
    }

    /// A basket line of the customer, written straight into the store when it has none.
    int basketLineOf(int carino)
    {
        const QString first = QStringLiteral("SELECT MIN(SIRANO) FROM sepet WHERE CARINO = ?");
        if (count(first, {carino}) == 0) {
            fixture->server().store().write([&](QSqlDatabase &db) {
                vorpa::Store::run(db, QStringLiteral(
                    "INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, KDV, TUTAR, INDIRIMTUTAR,"
                    " VERGITUTARI, NETBIRIMFIYAT, NETTUTAR, VERENIDNO, TARIH)"
                    " VALUES (?, ?, ?, 'X', 1, 1, 20, 1, 0, 0.2, 1, 1, 1, '2026-01-01 10:00:00')"),
                    {carino, stock.stokno, stock.barkod});
            });
        }
        return count(first, {carino});
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ServerFixture>();
        QSqlQuery q = fixture->server().store().run(QStringLiteral("SELECT STOKNO, BARKOD, KDV, FIYAT FROM stok ORDER BY STOKNO LIMIT 1"));
        QVERIFY(q.next());
        stock = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()};
    }

    void cleanupTestCase()
    {
        fixture.reset();
    }

    // A session record stands for its user only, and the user for the customers they may serve.
    void sessionRights_data()
    {
        QTest::addColumn<QString>("user");     // empty: no session record at all
        QTest::addColumn<int>("carino");       // the customer the record names; -1 keeps the login's
        QTest::addColumn<QString>("password"); // empty keeps the login's
        QTest::addColumn<QString>("refusal");  // empty: allowed

        const QString notYours = QStringLiteral("Bu cari hesap (2) için yetkiniz yok.");
        QTest::newRow("dealer, own customer") << "DEMO" << -1 << QString() << QString();
        QTest::newRow("dealer, another dealer's customer") << "DEMO" << 2 << QString() << notYours;
        QTest::newRow("other dealer, own customer") << "EGE" << -1 << QString() << QString();
        QTest::newRow("salesperson, own customer") << "SATIS" << 1 << QString() << QString();
        QTest::newRow("salesperson, another salesperson's customer") << "SATIS" << 2 << QString() << notYours;
        QTest::newRow("salesperson, no such customer") << "SATIS" << 999 << QString()
                                                       << QStringLiteral("Cari hesap bulunamadı (999).");
        QTest::newRow("manager, any customer") << "MUDUR" << 2 << QString() << QString();
        QTest::newRow("wrong password") << "DEMO" << -1 << "1235"
                                        << QStringLiteral("Oturum bilgisi geçersiz; lütfen yeniden giriş yapınız.");
        QTest::newRow("inactive user") << "TRAKYA" << -1 << QString() << QStringLiteral("Kullanıcı hesabı aktif değil.");
        QTest::newRow("no session") << QString() << 1 << QString() << QStringLiteral("Oturum bilgisi gönderilmedi.");
    }

    void sessionRights()
    {
        QFETCH(QString, user);
        QFETCH(int, carino);
        QFETCH(QString, password);
        QFETCH(QString, refusal);

        std::optional<TSonucBilgisi> session;
        if (!user.isEmpty()) {
            session.emplace(fixture->login(user));
            if (carino >= 0)
                session->setCARINO(carino);
            if (!password.isEmpty())
                session->setSIFRE(password);
            carino = session->CARINO();
        }
        const TSonucBilgisi *record = session ? &*session : nullptr;
        const int sirano = session ? session->Sirano() : 1;
        auto c = fixture->connect(user);
        TServerMethods1Client proxy(*c);

        const QString basketRows = QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?");
        const QString deletions = QStringLiteral("SELECT COUNT(*) FROM sepet_silinen WHERE CARINO = ?");
        const int rowsBefore = count(basketRows, {carino});
        const int deletionsBefore = count(deletions, {carino});

        const QList<std::pair<const char *, std::function<void()>>> operations = {
            {"SepetEkle2", [&] {
                 proxy.SepetEkle2(record, carino, stock.stokno, stock.barkod, QString(), 1, stock.kdv, 0.01, 0, sirano,
                                  0, 0, 0, 0);
             }},
            {"BalonGetir", [&] { proxy.BalonGetir(record); }},
            {"VorpaStokAraGetir", [&] { proxy.VorpaStokAraGetir(QStringLiteral("FILTRE"), record); }},
            {"SepetHepsiniSil", [&] { proxy.SepetHepsiniSil(record); }},
        };
        for (const auto &[name, call] : operations) {
            const QString failure = refusalOf(call);
            QVERIFY2(failure == refusal, qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(name), failure)));
        }
        // A refused caller changed nothing; an allowed one added a line and then emptied the basket.
        QCOMPARE(count(basketRows, {carino}), refusal.isEmpty() ? 0 : rowsBefore);
        QCOMPARE(count(deletions, {carino}), deletionsBefore + (refusal.isEmpty() ? 1 : 0));
    }

    // The account behind a workstation, for the connection's own workstation only, and never
    // with the password.
    void accountLookupGivesNoPassword_data()
    {
        QTest::addColumn<int>("sirano");
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<QString>("user"); // empty: refused
        const QString own = QStringLiteral("VORPA-DEMO");
        QTest::newRow("own workstation") << 0 << own << QStringLiteral("DEMO");
        QTest::newRow("own workstation, another user's number") << 10 << own << QStringLiteral("DEMO");
        QTest::newRow("blank workstation") << 9 << QStringLiteral("   ") << QString();
        QTest::newRow("unknown workstation") << 0 << QStringLiteral("BASKA-PC") << QString();
        QTest::newRow("another dealer's workstation") << 0 << QStringLiteral("VORPA-EGE") << QString();
    }

    void accountLookupGivesNoPassword()
    {
        QFETCH(int, sirano);
        QFETCH(QString, workstation);
        QFETCH(QString, user);
        auto c = fixture->connect(QStringLiteral("DEMO"));
        TServerMethods1Client proxy(*c);
        try {
            const TMobilCariBilgisi *account = proxy.MobilCariBilgisiGetir(sirano, workstation);
            QVERIFY(!user.isEmpty());
            QVERIFY(account);
            QCOMPARE(account->KULLANICIADI(), user);
            QCOMPARE(account->SIFRE(), QString());
        } catch (const RemoteError &e) {
            QVERIFY2(user.isEmpty(), e.what());
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Bilgisayar kimliği bu bağlantının bilgisayarına ait değil."));
        }
    }

    void ordinaryMailStoresNoPassword()
    {
        auto c = fixture->connect(QStringLiteral("DEMO"));
        TServerMethods1Client proxy(*c);
        QCOMPARE(proxy.MailGonserCariNormal(QStringLiteral("VORPA-DEMO"), QStringLiteral("Fiyat sorusu"),
                                            QStringLiteral("Firma"), QString(), QString(), QString(), QString(),
                                            QString(), QString(), QString(), QString(), QStringLiteral("Hasan"),
                                            QStringLiteral("DEMO"), QStringLiteral("GIZLI-SIFRE-77"),
                                            QStringLiteral("a@b.c"), QString(), QStringLiteral("Merhaba")),
                 1);
        const QString body = fixture->server().store().scalar(QStringLiteral(
            "SELECT GOVDE FROM mail_kutusu ORDER BY SIRANO DESC LIMIT 1")).toString();
        QVERIFY(body.contains(QStringLiteral("Merhaba")));
        QVERIFY2(!body.contains(QStringLiteral("GIZLI-SIFRE-77")) && !body.contains(QStringLiteral("Şifre")),
                 qPrintable(body));
    }

    void storeFilesAreOwnerOnly()
    {
        // Something written, so that the write-ahead log exists too.
        auto c = fixture->connect(QStringLiteral("DEMO"));
        TServerMethods1Client proxy(*c);
        const TSonucBilgisi demo = fixture->login(QStringLiteral("DEMO"));
        proxy.SepetHepsiniSil(&demo);
        int seen = 0;
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString path = fixture->databasePath() + QLatin1String(suffix);
            if (!QFile::exists(path))
                continue;
            ++seen;
            QVERIFY2(!(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                   | QFileDevice::WriteGroup | QFileDevice::WriteOther)),
                     qPrintable(path));
        }
        QVERIFY(seen >= 2);
    }

    // A connection is answered within its user's rights, whether or not the operation carries a
    // session record: a dealer for their own customer, a salesperson for their salesperson's
    // customers (1 and 3 are salesperson 1's, 2 is another's), the manager for all, and a
    // connection without a proven user for nothing but the session fetch.
    void connectionRights_data()
    {
        QTest::addColumn<QString>("user"); // empty: the workstation only, no user proven
        QTest::addColumn<int>("carino");
        QTest::addColumn<QString>("refusal"); // empty: allowed

        const QString notYours = QStringLiteral("Bu cari hesap (2) için yetkiniz yok.");
        QTest::newRow("dealer, own customer") << "DEMO" << 1 << QString();
        QTest::newRow("dealer, another dealer's customer") << "DEMO" << 2 << notYours;
        QTest::newRow("another dealer, the first dealer's customer")
            << "EGE" << 1 << QStringLiteral("Bu cari hesap (1) için yetkiniz yok.");
        QTest::newRow("salesperson, own customer") << "SATIS" << 3 << QString();
        QTest::newRow("salesperson, another salesperson's customer") << "SATIS" << 2 << notYours;
        QTest::newRow("manager, any customer") << "MUDUR" << 2 << QString();
        QTest::newRow("no user proven") << QString() << 1
                                        << QStringLiteral("Bu işlem için kullanıcı adı ve şifresiyle giriş yapılmalıdır.");
    }

    void connectionRights()
    {
        QFETCH(QString, user);
        QFETCH(int, carino);
        QFETCH(QString, refusal);
        auto c = user.isEmpty() ? workstationOnly(QStringLiteral("VORPA-DEMO")) : fixture->connect(user);
        QCOMPARE(c->userVerified(), !user.isEmpty());
        TServerMethods1Client proxy(*c);

        const int line = basketLineOf(carino);
        const int selected = count(QStringLiteral("SELECT SEC FROM sepet WHERE SIRANO = ?"), {line});
        const QList<std::pair<const char *, std::function<void()>>> operations = {
            {"SepetVer2", [&] { proxy.SepetVer2(carino); }},
            {"CariEkstreVerVorpa", [&] { proxy.CariEkstreVerVorpa(carino); }},
            {"OncekiSiparisler", [&] { proxy.OncekiSiparisler(carino); }},
            {"BakiyelerVer2", [&] { proxy.BakiyelerVer2(carino); }},
            {"CariDurumVer", [&] { proxy.CariDurumVer(carino); }},
            {"SepetSecimGuncelle", [&] { proxy.SepetSecimGuncelle(line, 1 - selected); }},
        };
        for (const auto &[name, call] : operations) {
            const QString failure = refusalOf(call);
            QVERIFY2(failure == refusal, qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(name), failure)));
        }
        // A refused toggle left the line as it was.
        QCOMPARE(count(QStringLiteral("SELECT SEC FROM sepet WHERE SIRANO = ?"), {line}),
                 refusal.isEmpty() ? 1 - selected : selected);
        if (refusal.isEmpty())
            proxy.SepetSecimGuncelle(line, selected);
    }

    // The session fetch answers a workstation's account only to a connection that proved its
    // user, and otherwise with a password the login window can never match.
    void sessionFetchOnlyForTheProvenUser_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("known");   // Varmi
        QTest::addColumn<bool>("proven");  // the account and the password come back
        QTest::newRow("right") << "VORPA-DEMO" << "DEMO" << "1234" << true << true;
        QTest::newRow("wrong password") << "VORPA-DEMO" << "DEMO" << "1235" << true << false;
        QTest::newRow("another user's name and password") << "VORPA-DEMO" << "EGE" << "2222" << true << false;
        QTest::newRow("no user typed") << "VORPA-DEMO" << "" << "" << true << false;
        QTest::newRow("unknown workstation") << "BASKA-PC" << "DEMO" << "1234" << false << false;
        QTest::newRow("inactive user, right password") << "VORPA-TRAKYA" << "TRAKYA" << "7777" << true << true;
    }

    void sessionFetchOnlyForTheProvenUser()
    {
        QFETCH(QString, workstation);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, known);
        QFETCH(bool, proven);
        vorpa::DSConnection c;
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(fixture->port());
        c.setKeepConnection(false);
        c.setCredentials(workstation, user, password);
        c.Open();
        QCOMPARE(c.userVerified(), proven);
        TServerMethods1Client proxy(c);
        const TSonucBilgisi *record = proxy.BuyukGetir(workstation);
        QVERIFY(record);
        QCOMPARE(record->Varmi(), known);
        if (proven) {
            QCOMPARE(record->ADI(), user);
            QCOMPARE(record->SIFRE(), password);
            QVERIFY(record->Sirano() > 0);
        } else if (known) {
            // Lower case: the login window turns every typed letter into upper case.
            QVERIFY2(record->SIFRE() != record->SIFRE().toUpper(), qPrintable(record->SIFRE()));
            QCOMPARE(record->ADI(), QString());
            QCOMPARE(record->Sirano(), 0);
            QCOMPARE(record->CARINO(), 0);
        } else {
            QCOMPARE(record->SIFRE(), QString());
        }
        // Another workstation's account is not for this connection, whoever it proved.
        try {
            proxy.BuyukGetir(QStringLiteral("VORPA-MUDUR"));
            QFAIL("another workstation was answered");
        } catch (const RemoteError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Bilgisayar kimliği bu bağlantının bilgisayarına ait değil."));
        }
    }

    // A client of an older protocol says nothing about its user: refused at its greeting unless
    // the server allows anonymous callers, which are then served as before.
    void olderClientsRefusedUnlessAllowed_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("allowAnonymous");
        QTest::newRow("version 2, default") << 2 << false;
        QTest::newRow("version 1, default") << 1 << false;
        QTest::newRow("version 2, allowed") << 2 << true;
        QTest::newRow("version 1, allowed") << 1 << true;
    }

    void olderClientsRefusedUnlessAllowed()
    {
        QFETCH(int, version);
        QFETCH(bool, allowAnonymous);
        vorpa::AppServer::Options options = ServerFixture::options(fixture->databasePath());
        options.allowAnonymous = allowAnonymous;
        vorpa::AppServer server(options);
        server.prepareStore();
        QVERIFY(server.start());

        vorpa::DSConnection c;
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(server.port());
        c.setProtocolVersion(quint16(version));
        c.setKeepConnection(false);
        try {
            c.Open();
            QVERIFY(allowAnonymous);
        } catch (const RemoteError &e) {
            QVERIFY2(!allowAnonymous, e.what());
            QVERIFY(e.isServerFailure());
            QCOMPARE(QString::fromUtf8(e.what()), vorpa::RemoteServer::anonymousRefusedText());
            return;
        }
        QCOMPARE(c.negotiatedVersion(), quint16(version));
        TServerMethods1Client proxy(c);
        QCOMPARE(proxy.SepetVer2(1).recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = 1")));
        // The session fetch hands such a client no password: an old client's login cannot pass.
        const TSonucBilgisi *record = proxy.BuyukGetir(QStringLiteral("VORPA-DEMO"));
        QVERIFY(record->Varmi());
        QVERIFY(record->SIFRE() != QLatin1String("1234"));
        // A session record still has to carry its user's right password.
        TSonucBilgisi demo = fixture->login(QStringLiteral("DEMO"));
        QVERIFY(proxy.BalonGetir(&demo) != nullptr);
        demo.setSIFRE(QStringLiteral("1235"));
        try {
            proxy.BalonGetir(&demo);
            QFAIL("a wrong password was taken");
        } catch (const RemoteError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Oturum bilgisi geçersiz; lütfen yeniden giriş yapınız."));
        }
    }

    // The store keeps hashes only: of the sample users, of a user added by the admin command,
    // and of a database written before passwords were hashed (converted at start).
    void storeKeepsNoPassword()
    {
        vorpa::Store &store = fixture->server().store();
        QSqlQuery q = store.run(QStringLiteral("SELECT ADI, SIFRE FROM kullanici"));
        int users = 0;
        while (q.next()) {
            ++users;
            const QString name = q.value(0).toString();
            const QString stored = q.value(1).toString();
            QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(name));
            QVERIFY(vorpa::passwords::verify(stored, vorpa::SampleData::samplePassword(name)));
            QVERIFY(!vorpa::passwords::verify(stored, vorpa::SampleData::samplePassword(name) + u'0'));
        }
        QCOMPARE(users, 10);

        const QString secret = QStringLiteral("GIZLIPAROLA93");
        vorpa::AdminCommands::Arguments args;
        args.name = QStringLiteral("YENI");
        args.password = secret;
        args.role = QStringLiteral("2");
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        QCOMPARE(vorpa::AdminCommands::run(QStringLiteral("add-user"), args, store, out, err), 0);
        QCOMPARE(vorpa::AdminCommands::run(QStringLiteral("list-users"), args, store, out, err), 0);
        QVERIFY(!outText.contains(secret) && !outText.contains(QLatin1String("argon2")));
        for (const char *suffix : {"", "-wal"}) {
            QFile file(fixture->databasePath() + QLatin1String(suffix));
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(secret.toUtf8()), suffix);
        }
        store.write([](QSqlDatabase &db) {
            vorpa::Store::run(db, QStringLiteral("UPDATE kullanici SET SIFRE = '1234' WHERE ADI = 'DEMO'"));
            vorpa::Store::run(db, QStringLiteral("DELETE FROM kullanici WHERE ADI = 'YENI'"));
        });
        fixture->restart();
        const QString converted = fixture->server().store().scalar(QStringLiteral(
            "SELECT SIFRE FROM kullanici WHERE ADI = 'DEMO'")).toString();
        QVERIFY(converted.startsWith(QLatin1String("$argon2id$")));
        QCOMPARE(fixture->login(QStringLiteral("DEMO")).SIFRE(), QStringLiteral("1234"));
    }

    // Twenty wrong passwords in a row from one workstation: each waits longer before it is
    // checked, up to the maximum, while nobody's thread sleeps (another workstation from another
    // address would not wait at all, see tst_login_throttle). The right password still works.
    void repeatedFailuresSlowDown()
    {
        vorpa::AppServer::Options options = ServerFixture::options(fixture->databasePath());
        options.limits.loginFirstDelay = 25ms;
        options.limits.loginMaxDelay = 400ms;
        vorpa::AppServer server(options);
        server.prepareStore();
        QVERIFY(server.start());
        auto attempt = [&](const QString &password) {
            vorpa::DSConnection c;
            c.setHostName(QStringLiteral("127.0.0.1"));
            c.setPort(server.port());
            c.setKeepConnection(false);
            c.setCredentials(QStringLiteral("VORPA-EGE"), QStringLiteral("EGE"), password);
            QElapsedTimer timer;
            timer.start();
            c.Open();
            return std::pair(timer.elapsed(), c.userVerified());
        };
        QList<qint64> times;
        for (int i = 0; i < 20; ++i) {
            const auto [ms, verified] = attempt(QStringLiteral("999%1").arg(i));
            QVERIFY(!verified);
            times << ms;
        }
        QVERIFY2(times.first() < 200, qPrintable(QString::number(times.first())));
        QVERIFY2(times.last() >= 300 && times.last() >= times.first() + 250,
                 qPrintable(QStringLiteral("first %1 ms, last %2 ms").arg(times.first()).arg(times.last())));
        QVERIFY(attempt(QStringLiteral("2222")).second);
        // The success cleared the count: the next attempt is checked at once.
        QVERIFY(attempt(QStringLiteral("2222")).first < 200);
    }

    // Kept connections speak for whoever greeted on them: a connection opened before the login
    // is not reused under the user's credentials, and copies of a logged-in connection (as
    // background jobs make) reuse its kept connection, still speaking for the user.
    void keptConnectionsFollowTheCredentials()
    {
        // A user no other test here connects as, so that no connection of theirs is kept yet.
        vorpa::DSConnection main;
        main.setHostName(QStringLiteral("127.0.0.1"));
        main.setPort(fixture->port());
        main.setCredentials(QStringLiteral("VORPA-AKDENIZ"), QString(), QString());
        main.Open();
        QVERIFY(!main.userVerified());
        main.Close();
        main.setCredentials(QStringLiteral("VORPA-AKDENIZ"), QStringLiteral("AKDENIZ"), QStringLiteral("5555"));
        main.Open();
        QVERIFY(!main.reusedConnection());
        QVERIFY(main.userVerified());
        main.Close();
        const std::unique_ptr<vorpa::DSConnection> copy = main.CloneConnection();
        copy->Open();
        QVERIFY(copy->reusedConnection());
        QVERIFY(copy->userVerified());
        TServerMethods1Client proxy(*copy);
        QVERIFY(proxy.CariEkstreVerVorpa(5) != nullptr);
    }

    void logLinesCannotBeForged_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain Turkish") << QStringLiteral("TServerMethods1.SepetVer2 ğüşİ") << QStringLiteral("TServerMethods1.SepetVer2 ğüşİ");
        QTest::newRow("forged line") << QStringLiteral("X\n2026-01-01 TServerMethods1.SiparisKaydet tamam")
                                     << QStringLiteral("X\\x0a2026-01-01 TServerMethods1.SiparisKaydet tamam");
        QTest::newRow("carriage return and escape") << QStringLiteral("a\r\x1b[2Jb") << QStringLiteral("a\\x0d\\x1b[2Jb");
        QTest::newRow("backslash stays unambiguous") << QStringLiteral("a\\x0ab") << QStringLiteral("a\\\\x0ab");
        QTest::newRow("bidirectional override") << QStringLiteral("abc\u202Edef") << QStringLiteral("abc\\u{202e}def");
        QTest::newRow("long text is cut") << QString(600, u'a') << QString(500, u'a') + QStringLiteral("…");
    }

    void logLinesCannotBeForged()
    {
        QFETCH(QString, sent);
        QFETCH(QString, logged);
        QCOMPARE(vorpa::text::logSafe(sent), logged);
    }

    void webRefusesBrokenTextAndSlowCallers()
    {
        vorpa::AppServer::Options options;
        options.database = fixture->databasePath();
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        options.webPort = 0;
        options.logCalls = false;
        options.web.requestTimeout = 700ms;
        vorpa::AppServer web(options);
        web.prepareStore();
        QVERIFY(web.start());

        const int before = count(QStringLiteral("SELECT COUNT(*) FROM erisim_istegi"));
        const QByteArray form = "firma=Test%FFFirma&yetkili=Ali&telefon=123";
        const QByteArray answer = httpExchange(web.webPort(),
            "POST /formmailgonder.aspx?id=PC-1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.left(200).constData());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM erisim_istegi")), before);

        // A request that never finishes is dropped after the time-out.
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, web.webPort());
        QVERIFY(slow.waitForConnected(Wait));
        slow.write("GET / HTTP/1.1\r\nHost: x\r\n");
        slow.waitForBytesWritten(Wait);
        QElapsedTimer timer;
        timer.start();
        while (slow.state() == QAbstractSocket::ConnectedState && timer.elapsed() < Wait)
            slow.waitForReadyRead(100);
        QCOMPARE(slow.state(), QAbstractSocket::UnconnectedState);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(TestAppServerSecurity)
#include "tst_appserver_security.moc"
