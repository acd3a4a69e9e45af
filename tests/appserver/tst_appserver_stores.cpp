// The same sample data on SQLite and on PostgreSQL, and every reading operation asked the same
// questions of both: each answer in its wire form (tables as encoded rows, records as their JSON,
// documents and pictures as bytes, refusals as their text) must be the same, byte for byte and in
// the same order. Whatever differs between the engines (types, sorting, the search index, the
// read path) the server must hide.

#include "AppServer.h"
#include "CallerIdentity.h"
#include "DataSet.h"
#include "EncodedTable.h"
#include "PostgresCluster.h"
#include "SampleData.h"
#include "ServerMethods1.h"
#include "Store.h"
#include "StoreError.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using vorpa::DataSet;

namespace {

constexpr int kCatalogue = 1500;

QByteArray wire(const vorpa::EncodedTable &table) { return table.bytes(); }
QByteArray wire(const DataSet &data) { return vorpa::EncodedTable::fromDataSet(data).bytes(); }
template<typename Record>
QByteArray wire(const std::unique_ptr<Record> &record)
{
    return record ? QJsonDocument(record->toJson()).toJson(QJsonDocument::Compact) : QByteArray("null");
}
QByteArray wire(const QByteArray &bytes)
{
    // A document says when it was drawn: the sample receipts were drawn a moment apart on the
    // two sides, the reports at the call.
    if (!bytes.startsWith("%PDF"))
        return bytes;
    static const QRegularExpression stamp(QStringLiteral("/CreationDate \\(D:[0-9+']*\\)"));
    return QString::fromLatin1(bytes).replace(stamp, QStringLiteral("/CreationDate ()")).toLatin1();
}
QByteArray wire(const QString &text) { return text.toUtf8(); }
QByteArray wire(int n) { return QByteArray::number(n); }
QByteArray wire(bool b) { return b ? "true" : "false"; }

/// One store with its sample data and the operations over it, without the network in between.
struct Side {
    explicit Side(const QString &database)
    {
        vorpa::AppServer::Options options;
        options.database = database;
        options.catalogueSize = kCatalogue;
        options.logCalls = false;
        server = std::make_unique<vorpa::AppServer>(options);
        server->prepareStore();
        methods = std::make_unique<ServerMethods1>(server->store());
    }
    /// The user's connection, as the server knows it once the greeting's password was proven:
    /// the calls below run for it, as they would on that connection.
    vorpa::CallerIdentity caller(const QString &user) const
    {
        vorpa::CallerIdentity who;
        who.version = vorpa::FrameCodec::IdentityVersion;
        who.workstation = QStringLiteral("VORPA-") + user;
        who.user = user;
        who.password = vorpa::SampleData::samplePassword(user);
        who.userId = server->store()
                         .scalar(QStringLiteral("SELECT SIRANO FROM kullanici WHERE ADI = ?"), {user})
                         .toInt();
        return who;
    }
    TSonucBilgisi session(const QString &user) const
    {
        TSonucBilgisi out;
        out.Kopyala(*methods->BuyukGetir(QStringLiteral("VORPA-") + user));
        return out;
    }
    std::unique_ptr<vorpa::AppServer> server;
    std::unique_ptr<ServerMethods1> methods;
};

/// The answer of one call, or its refusal.
template<typename Call>
QByteArray answer(Call &&call)
{
    try {
        return wire(call());
    } catch (const std::exception &e) {
        return QByteArray("refused: ") + e.what();
    }
}

} // namespace

class TestAppServerStores : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        postgres = std::make_unique<PostgresCluster>();
        if (!postgres->isRunning())
            QFAIL(qPrintable(QStringLiteral("PostgreSQL did not start: %1").arg(postgres->error())));
        sqlite = std::make_unique<Side>(dir.filePath(QStringLiteral("same.db")));
        pg = std::make_unique<Side>(postgres->uri());
    }
    void cleanupTestCase()
    {
        pg.reset();
        sqlite.reset();
        postgres.reset();
    }

    void sameAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("dealer") << QStringLiteral("DEMO");
        QTest::newRow("role 3 dealer") << QStringLiteral("MARMARA");
        QTest::newRow("role 4 dealer") << QStringLiteral("KARADENIZ");
        QTest::newRow("salesperson") << QStringLiteral("SATIS");
        QTest::newRow("manager") << QStringLiteral("MUDUR");
    }
    void sameAnswers()
    {
        QFETCH(QString, user);
        const QList<std::pair<QString, QByteArray>> a = answers(*sqlite, user);
        const QList<std::pair<QString, QByteArray>> b = answers(*pg, user);
        QCOMPARE(a.size(), b.size());
        int refusals = 0;
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(b.at(i).first, a.at(i).first);
            if (a.at(i).second.startsWith("refused: "))
                ++refusals;
            const QByteArray &x = a.at(i).second;
            const QByteArray &y = b.at(i).second;
            qsizetype at = 0;
            while (at < x.size() && at < y.size() && x.at(at) == y.at(at))
                ++at;
            QVERIFY2(x == y, qPrintable(QStringLiteral("%1: SQLite %2 bytes, PostgreSQL %3, first difference at %4\n"
                                                       "SQLite: %5\nPostgreSQL: %6")
                                            .arg(a.at(i).first)
                                            .arg(x.size())
                                            .arg(y.size())
                                            .arg(at)
                                            .arg(QString::fromLatin1(x.mid(qMax(0, at - 40), 80).toHex(' ')),
                                                 QString::fromLatin1(y.mid(qMax(0, at - 40), 80).toHex(' ')))));
        }
        // Most questions have a real answer; a refusal everywhere would compare equal too.
        QVERIFY2(refusals < a.size() / 3, qPrintable(QStringLiteral("%1 of %2 refused").arg(refusals).arg(a.size())));
    }

    // The --database value: a path is SQLite; a URI is PostgreSQL, but never with its password
    // (the command line is visible to every user of the machine) and not when malformed.
    void databaseValue_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("refusal"); // empty: opens
        QTest::newRow("file") << dir.filePath(QStringLiteral("other.db")) << false << QString();
        QTest::newRow("uri") << postgres->uri() << true << QString();
        QTest::newRow("password in uri") << QStringLiteral("postgresql://vorpa:gizli@127.0.0.1:1/vorpa") << true
                                         << QStringLiteral("PostgreSQL şifresi adreste verilemez");
        QTest::newRow("malformed") << QStringLiteral("postgresql://vorpa@[::1/vorpa") << true
                                   << QStringLiteral("PostgreSQL adresi geçersiz");
        QTest::newRow("no server") << QStringLiteral("postgresql://vorpa@127.0.0.1:1/vorpa?connect_timeout=2") << true
                                   << QStringLiteral("Sunucu veritabanına ulaşamıyor");
    }
    void databaseValue()
    {
        QFETCH(QString, database);
        QFETCH(bool, postgres);
        QFETCH(QString, refusal);
        vorpa::Store store(database);
        QCOMPARE(store.isPostgres(), postgres);
        QCOMPARE(store.isSqlite(), !postgres);
        try {
            store.database();
            QVERIFY2(refusal.isEmpty(), "opened");
        } catch (const vorpa::StoreError &e) {
            QVERIFY2(!refusal.isEmpty() && QString::fromUtf8(e.what()).startsWith(refusal), e.what());
        }
    }

    // The database server restarts under a running application server (an update, a crash): the
    // connections it held are gone, and the next calls, reads and writes, go through on new ones
    // instead of failing.
    void databaseServerRestart()
    {
        ServerMethods1 &m = *pg->methods;
        const vorpa::CallerIdentity who = pg->caller(QStringLiteral("DEMO"));
        const vorpa::CallerScope scope(&who, QStringLiteral("SepetVer2"));
        const TSonucBilgisi demo = pg->session(QStringLiteral("DEMO"));
        const QByteArray before = wire(m.SepetVer2(demo.CARINO()));
        QVERIFY(postgres->restart());
        QCOMPARE(answer([&] { return m.SepetVer2(demo.CARINO()); }), before);
        QCOMPARE(answer([&] { return m.SepetHepsiniSil(&demo); }), QByteArray("1"));
        QCOMPARE(m.SepetVer2(demo.CARINO()).recordCount(), 0);
    }

private:
    /// The questions, named, in one order, with the numbers (orders, invoices) taken from the
    /// side's own data: both sides must find the same ones.
    QList<std::pair<QString, QByteArray>> answers(Side &side, const QString &userName)
    {
        QList<std::pair<QString, QByteArray>> out;
        ServerMethods1 &m = *side.methods;
        vorpa::Store &store = side.server->store();
        const vorpa::CallerIdentity who = side.caller(userName);
        const vorpa::CallerScope scope(&who, QStringLiteral("karşılaştırma"));
        const TSonucBilgisi s = side.session(userName);
        const int carino = s.CARINO() > 0 ? s.CARINO() : 1;
        auto add = [&out](const QString &name, QByteArray bytes) { out.append({name, std::move(bytes)}); };
        auto numbers = [&store](const QString &sql, const QVariantList &values) {
            QList<int> list;
            QSqlQuery q = store.run(sql, values);
            while (q.next())
                list << q.value(0).toInt();
            return list;
        };

        add("BuyukGetir", answer([&] { return m.BuyukGetir(QStringLiteral("VORPA-") + userName); }));
        add("BuyukGetir unknown", answer([&] { return m.BuyukGetir(QStringLiteral("NO-SUCH-STATION")); }));
        for (const QString &text : {QStringLiteral("BOSCH"), QStringLiteral("fren balata"), QStringLiteral("a"),
                                    QStringLiteral("3 fren"), QString(), QStringLiteral("körüğü"),
                                    QStringLiteral("100%"), QStringLiteral("QQQZZZ")})
            add("VorpaStokAraGetir " + text, answer([&] { return m.VorpaStokAraGetir(text, &s); }));
        add("YenilerVer2", answer([&] { return m.YenilerVer2(carino); }));
        add("KampanyaliVer2", answer([&] { return m.KampanyaliVer2(carino, s.MusteriTipi()); }));
        add("SepetVer2", answer([&] { return m.SepetVer2(carino); }));
        for (int stokno : numbers(QStringLiteral("SELECT DISTINCT f.STOKNO FROM fatura_satir f JOIN cari_hareket h"
                                                 " ON h.IDNO = f.FATURANO WHERE h.CARINO = ? ORDER BY f.STOKNO LIMIT 3"),
                                  {carino}))
            add(QStringLiteral("StokHareketVer %1").arg(stokno), answer([&] { return m.StokHareketVer(carino, stokno); }));
        add("StokHareketVer missing", answer([&] { return m.StokHareketVer(carino, 999999); }));
        add("ResimVer5", answer([&] { return m.ResimVer5(1); }));
        add("AcilisEkranlarVer2", answer([&] { return m.AcilisEkranlarVer2(); }));
        add("KayanYaziGetir", answer([&] { return m.KayanYaziGetir(); }));
        add("BannerResimVer2", answer([&] { return m.BannerResimVer2(); }));
        add("BannerResimVer3", answer([&] { return m.BannerResimVer3(); }));
        add("BalonGetir", answer([&] { return m.BalonGetir(&s); }));
        add("CariVadeGunGecmismiBul", answer([&] { return m.CariVadeGunGecmismiBul(carino); }));
        add("AcilisReklamAdet", answer([&] { return m.AcilisReklamAdet(); }));
        add("AcilisREklamVer", answer([&] { return m.AcilisREklamVer(1); }));
        add("TeslimVer", answer([&] { return m.TeslimVer(); }));
        add("KargoVer", answer([&] { return m.KargoVer(); }));
        for (int kind = 1; kind <= 3; ++kind)
            add(QStringLiteral("KargolarVer %1").arg(kind), answer([&] { return m.KargolarVer(kind); }));
        add("OncekiSiparisler", answer([&] { return m.OncekiSiparisler(carino); }));
        for (int order : numbers(QStringLiteral("SELECT IDNO FROM siparis WHERE CARINO = ? ORDER BY IDNO"), {carino})) {
            add(QStringLiteral("SiparisAyrintisi2 %1").arg(order), answer([&] { return m.SiparisAyrintisi2(carino, order); }));
            add(QStringLiteral("SiparisAytintisiDip %1").arg(order),
                answer([&] { return m.SiparisAytintisiDip(carino, order); }));
        }
        add("CariEkstreVerVorpa", answer([&] { return m.CariEkstreVerVorpa(carino); }));
        for (int entry : numbers(QStringLiteral("SELECT IDNO FROM cari_hareket WHERE CARINO = ? ORDER BY IDNO LIMIT 12"),
                                 {carino})) {
            add(QStringLiteral("FaturaGetir %1").arg(entry), answer([&] { return m.FaturaGetir(carino, entry); }));
            add(QStringLiteral("FaturaAltGetir %1").arg(entry), answer([&] { return m.FaturaAltGetir(entry); }));
            add(QStringLiteral("Tahsilat %1").arg(entry), answer([&] { return m.Tahsilat(entry); }));
            const int receipt = m.SanalposSiranoVer(entry);
            add(QStringLiteral("SanalposSiranoVer %1").arg(entry), wire(receipt));
            if (receipt > 0)
                add(QStringLiteral("SAnalPosPdfVer %1").arg(receipt), answer([&] { return m.SAnalPosPdfVer(receipt); }));
        }
        add("CariDurumVer", answer([&] { return m.CariDurumVer(carino); }));
        for (const QString &text : {QString(), QStringLiteral("oto"), QStringLiteral("ANADOLU"), QStringLiteral("ş")})
            add("CariAra " + text, answer([&] { return m.CariAra(&s, text); }));
        for (int n = 0; n < 3; ++n)
            add(QStringLiteral("CariSepetVer %1").arg(n), answer([&] { return m.CariSepetVer(&s, n); }));
        add("SepetSayisi", answer([&] { return m.SepetSayisi(&s); }));
        add("TusSonuclariVer", answer([&] { return m.TusSonuclariVer(&s); }));
        add("BakiyelerVer2", answer([&] { return m.BakiyelerVer2(carino); }));
        for (int stokno : numbers(QStringLiteral("SELECT DISTINCT STOKNO FROM siparis_satir WHERE CARINO = ? ORDER BY STOKNO"
                                                 " LIMIT 3"), {carino}))
            add(QStringLiteral("TumSiparislerVer %1").arg(stokno), answer([&] { return m.TumSiparislerVer(carino, stokno); }));
        // Dates as day numbers: the last year, and a range with nothing in it.
        const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
        for (const auto &[from, to] : {std::pair{today - 365, today + 1}, std::pair{today + 10, today + 20}}) {
            add(QStringLiteral("RaporAlinanSiparisler %1").arg(from), answer([&] { return m.RaporAlinanSiparisler(&s, from, to); }));
            add(QStringLiteral("RaporEnCokSatilanStoklar %1").arg(from),
                answer([&] { return m.RaporEnCokSatilanStoklar(&s, from, to); }));
            for (int report : {6, 7})
                add(QStringLiteral("RaporGetir %1 %2").arg(report).arg(from),
                    answer([&] { return m.RaporGetir(report, report, s.Sirano(), carino, QStringLiteral("Satıcı"), from, to); }));
        }
        add("MobilCariBilgisiGetir", answer([&] { return m.MobilCariBilgisiGetir(s.Sirano(), QStringLiteral("VORPA-") + userName); }));
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<PostgresCluster> postgres;
    std::unique_ptr<Side> sqlite;
    std::unique_ptr<Side> pg;
};

QTEST_MAIN(TestAppServerStores)
#include "tst_appserver_stores.moc"
