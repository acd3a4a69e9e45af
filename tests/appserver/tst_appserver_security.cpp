// What the reference server refuses: other people's customers and passwords, broken texts,
// callers that never finish; and what it keeps to itself on disk and in its log.

#include "LogText.h"
#include "RemoteError.h"
#include "ServerFixture.h"
#include "Store.h"
#include "proxim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>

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

        const QString notYours = QStringLiteral("Bu cari hesap için yetkiniz yok.");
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
        auto c = fixture->connect();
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
            QString failure;
            try {
                call();
            } catch (const RemoteError &e) {
                QVERIFY2(e.isServerFailure(), e.what());
                failure = QString::fromUtf8(e.what());
            }
            QVERIFY2(failure == refusal, qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(name), failure)));
        }
        // A refused caller changed nothing; an allowed one added a line and then emptied the basket.
        QCOMPARE(count(basketRows, {carino}), refusal.isEmpty() ? 0 : rowsBefore);
        QCOMPARE(count(deletions, {carino}), deletionsBefore + (refusal.isEmpty() ? 1 : 0));
    }

    void accountLookupGivesNoPassword_data()
    {
        QTest::addColumn<int>("sirano");
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<QString>("user"); // empty: no record expected
        QTest::newRow("by user number, no workstation") << 10 << QString() << QString();
        QTest::newRow("by dealer's user number") << 1 << QString() << QString();
        QTest::newRow("blank workstation") << 9 << QStringLiteral("   ") << QString();
        QTest::newRow("unknown workstation") << 0 << QStringLiteral("BASKA-PC") << QString();
        QTest::newRow("dealer's workstation") << 0 << QStringLiteral("VORPA-DEMO") << QStringLiteral("DEMO");
        QTest::newRow("manager's workstation, another number") << 1 << QStringLiteral("VORPA-MUDUR")
                                                              << QStringLiteral("MUDUR");
    }

    void accountLookupGivesNoPassword()
    {
        QFETCH(int, sirano);
        QFETCH(QString, workstation);
        QFETCH(QString, user);
        auto c = fixture->connect();
        TServerMethods1Client proxy(*c);
        const TMobilCariBilgisi *account = proxy.MobilCariBilgisiGetir(sirano, workstation);
        QCOMPARE(account != nullptr, !user.isEmpty());
        if (account) {
            QCOMPARE(account->KULLANICIADI(), user);
            QCOMPARE(account->SIFRE(), QString());
        }
    }

    void ordinaryMailStoresNoPassword()
    {
        auto c = fixture->connect();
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
        auto c = fixture->connect();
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
