/*
 * Tests the reference server's read, history, report, staff and mail calls against one shared
 * ServerFixture. Calls that take no session record go through proxy, a connection as MUDUR. Calls
 * with a session record go through as(), which keeps one connection per user name for the rest of
 * the run. Several tests check the server's answers against direct queries of
 * fixture->server().store(). Other tests check them against each other, such as counters against
 * list lengths, or totals against line sums.
 */
#include "PictureText.h"
#include "QueryTable.h"
#include "RemoteError.h"
#include "SampleData.h"
#include "ServerFixture.h"
#include "Store.h"
#include "StoreError.h"
#include "StreamRead.h"
#include "TextRules.h"
#include "proxim.h"

#include <QBuffer>

#include <map>
#include <QDate>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using vorpa::DataSet;
using vorpa::RemoteError;

namespace {

double dateNumber(const QDate &day)
{
    // Counts days from the fixed origin day in the code: that day gives 0 and the day after gives
    // 1. The reports and list reports take their date ranges in this form.
    return double(QDate(1899, 12, 30).daysTo(day));
}

/// The stream's bytes; call it only after the call that set size has returned.
QByteArray readStream(QIODevice *stream, qint64 size)
{
    const std::optional<QByteArray> bytes = vorpa::ReadStreamExactly(stream, size);
    // A short or failed read gives an empty array, so the caller's size and header checks fail
    // rather than crash.
    return bytes ? *bytes : QByteArray();
}

/// The stock numbers a search should give, found the slow way: every token matched with LIKE
/// over the whole catalogue, in the search's order and limit.
QList<int> scannedStockNumbers(vorpa::Store &store, const QString &text)
{
    // Keeps the WHERE clause valid when the text has no tokens. An empty search then lists the
    // whole catalogue.
    QStringList conditions{QStringLiteral("1 = 1")};
    QVariantList values;
    for (const QString &token : vorpa::text::searchTokens(text)) {
        // Each token must appear somewhere in ARAMA. likeEscaped's output is matched with a
        // backslash as the escape character.
        conditions << QStringLiteral("ARAMA LIKE ? ESCAPE '\\'");
        values << QStringLiteral("%") + vorpa::text::likeEscaped(token) + QStringLiteral("%");
    }
    QSqlQuery q = store.run(QStringLiteral("SELECT STOKNO FROM stok WHERE %1 ORDER BY BARKOD LIMIT 2000")
                                .arg(conditions.join(QStringLiteral(" AND "))), values);
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Only the STOK_STOKNO column is kept, in the data set's row order, so two searches can be
// compared as lists.
QList<int> stockNumbers(DataSet rows)
{
    QList<int> out;
    for (rows.first(); !rows.eof(); rows.next())
        out << rows.fieldByName(QStringLiteral("STOK_STOKNO")).toInt();
    return out;
}

} // namespace

/// The information, history, staff and mail operations of the reference server.
class TestAppServerOperations : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServerFixture> fixture;
    std::unique_ptr<vorpa::DSConnection> connection;
    // Built on connection; both are reset in cleanupTestCase, the proxy first.
    std::unique_ptr<TServerMethods1Client> proxy;
    TSonucBilgisi demo;
    // Maps a user name to that user's connection and the proxy built on it. The connection is
    // created first and must outlive its proxy.
    std::map<QString, std::pair<std::unique_ptr<vorpa::DSConnection>, std::unique_ptr<TServerMethods1Client>>> users;

    /// A connection speaking for the session's user.
    TServerMethods1Client &as(const TSonucBilgisi &session)
    {
        // The first use of a name adds an empty entry, which is then filled.
        auto &entry = users[session.ADI()];
        if (!entry.first) {
            entry.first = fixture->connect(session.ADI());
            entry.second = std::make_unique<TServerMethods1Client>(*entry.first);
        }
        return *entry.second;
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ServerFixture>();
        // The manager may ask about every customer; calls with a session record go through
        // their own user's connection (as()).
        connection = fixture->connect(QStringLiteral("MUDUR"));
        proxy = std::make_unique<TServerMethods1Client>(*connection);
        demo = fixture->login(QStringLiteral("DEMO"));
    }

    void cleanupTestCase()
    {
        // Proxies go before the connections they were built on, and all of them go before the
        // server.
        proxy.reset();
        connection.reset();
        users.clear();
        fixture.reset();
    }

    void sessionOfAWorkstation_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("hasCustomer");
        QTest::newRow("dealer") << "VORPA-DEMO" << true << "DEMO" << 0 << 1 << true;
        QTest::newRow("reduced dealer") << "VORPA-MARMARA" << true << "MARMARA" << 3 << 1 << true;
        QTest::newRow("inactive dealer") << "VORPA-TRAKYA" << true << "TRAKYA" << 0 << 0 << true;
        QTest::newRow("staff") << "VORPA-SATIS" << true << "SATIS" << 1 << 1 << false;
        // Blanks around the workstation must be ignored: the record is still MUDUR's.
        QTest::newRow("blanks around the id") << "  VORPA-MUDUR " << true << "MUDUR" << 2 << 1 << false;
        // For unknown workstations the record still comes back, with Varmi() false, role 1 and
        // AKTIF 0.
        QTest::newRow("unknown") << "UNKNOWN-PC" << false << "" << 1 << 0 << false;
        QTest::newRow("empty") << "" << false << "" << 1 << 0 << false;
    }

    void sessionOfAWorkstation()
    {
        QFETCH(QString, workstation);
        QFETCH(bool, known);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(int, active);
        QFETCH(bool, hasCustomer);
        // Asked as the login asks: on a connection greeted with the workstation, the user's name
        // and password.
        vorpa::DSConnection c;
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(fixture->port());
        // The name and password come from the row. This is the connection greeting that the
        // BuyukGetir call below relies on.
        c.setCredentials(workstation, name, vorpa::SampleData::samplePassword(name));
        c.Open();
        TServerMethods1Client fetch(c);
        const TSonucBilgisi *s = fetch.BuyukGetir(workstation);
        QVERIFY(s);
        QCOMPARE(s->Varmi(), known);
        // Version is 5 in every row, known or not.
        QCOMPARE(s->Version(), 5);
        QCOMPARE(s->ADI(), name);
        QCOMPARE(s->MusteriTipi(), role);
        QCOMPARE(s->AKTIF(), active);
        // Dealers have a customer number and name; staff and unknown workstations have neither.
        QCOMPARE(s->CARINO() > 0, hasCustomer);
        QCOMPARE(!s->CariAdi().isEmpty(), hasCustomer);
        if (known) {
            QCOMPARE(s->SIFRE(), vorpa::SampleData::samplePassword(name));
            QVERIFY(s->Sirano() > 0);
            // Dealers see their salesperson; a staff user is one (or none, for the manager).
            QCOMPARE(s->SaticiAdi().isEmpty(), name == QLatin1String("MUDUR"));
        }
    }

    void stockSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mustContain"); // in ADI, MARKA or an OEM column; empty: no rows expected
        QTest::addColumn<int>("minimum");
        QTest::newRow("brand, lower case") << "bosch" << "BOSCH" << 5;
        QTest::newRow("two words with Turkish letters") << "fren balatası" << "FREN BALATASI" << 5;
        QTest::newRow("typed without Turkish letters") << "DEBRIYAJ SETI" << "DEBRİYAJ SETİ" << 1;
        QTest::newRow("leading blanks") << "   VALEO" << "VALEO" << 5;
        QTest::newRow("no such part") << "QQQZZZ" << "" << 0;
        // A % or _ typed inside a word must match nothing, not act as a wildcard.
        QTest::newRow("wildcard inside a word") << "BO%CH" << "" << 0;
        QTest::newRow("underscore is no wildcard") << "B_SCH" << "" << 0;
    }

    void stockSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, mustContain);
        QFETCH(int, minimum);
        DataSet rows = as(demo).VorpaStokAraGetir(text, &demo);
        // The column layout must be there even when no rows match.
        QVERIFY(rows.fieldIndex(QStringLiteral("IND1")) >= 0);
        if (mustContain.isEmpty()) {
            QCOMPARE(rows.recordCount(), 0);
            return;
        }
        QVERIFY2(rows.recordCount() >= minimum, qPrintable(QString::number(rows.recordCount())));
        for (rows.first(); !rows.eof(); rows.next()) {
            // Only ADI and MARKA are joined and searched for the expected text.
            const QString all = rows.fieldByName(QStringLiteral("ADI")).toString() + u' '
                + rows.fieldByName(QStringLiteral("MARKA")).toString();
            QVERIFY2(all.contains(mustContain), qPrintable(all));
        }
    }

    // Part numbers are found however their separators are typed, and every price column agrees.
    void stockSearchByOemNumberAndPriceColumns()
    {
        DataSet all = as(demo).VorpaStokAraGetir(QString(), &demo);
        QVERIFY(all.recordCount() >= 300);
        // Row 17 is taken as an item whose OEM1 number contains a dash.
        all.setRecNo(17);
        const int stock = all.fieldByName(QStringLiteral("STOK_STOKNO")).toInt();
        QString oem = all.fieldByName(QStringLiteral("OEM1")).toString();
        QVERIFY(oem.contains(u'-'));
        // remove changes oem in place. The search text is the number with every dash removed.
        DataSet found = as(demo).VorpaStokAraGetir(oem.remove(u'-'), &demo);
        QVERIFY(found.locate(QStringLiteral("STOK_STOKNO"), stock));

        for (all.first(); !all.eof(); all.next()) {
            const double price = all.fieldByName(QStringLiteral("FIYAT")).toDouble();
            const double net = all.fieldByName(QStringLiteral("NETFIYAT")).toDouble();
            const int campaign = all.fieldByName(QStringLiteral("K")).toInt();
            QVERIFY(net <= price);
            // The price with tax is the net price plus 20%, rounded to cents: a net of 12.34 gives
            // 1480.8, which rounds to 1481, giving 14.81.
            QCOMPARE(all.fieldByName(QStringLiteral("KDVDAHIL")).toDouble(), std::round(net * 120.0) / 100.0);
            // Campaign rows show their price again in KAMPFIYAT; other rows show 0.
            if (campaign > 0)
                QCOMPARE(price, all.fieldByName(QStringLiteral("KAMPFIYAT")).toDouble());
            else
                QCOMPARE(all.fieldByName(QStringLiteral("KAMPFIYAT")).toDouble(), 0.0);
            const int state = all.fieldByName(QStringLiteral("DURUM")).toInt();
            QVERIFY(state >= 0 && state <= 5);
            const QString depot = all.fieldByName(QStringLiteral("DEPO2")).toString();
            QVERIFY(depot == QLatin1String("VAR") || depot == QLatin1String("YOK"));
        }
    }

    // The indexed search finds exactly what a scan of every row finds, for short and long tokens
    // alike, and follows changes to the catalogue.
    void indexedSearchMatchesAScan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("brand") << "bosch";
        QTest::newRow("two long words") << "fren balatası";
        QTest::newRow("one letter") << "a";
        QTest::newRow("two digits") << "12";
        QTest::newRow("long and short words") << "BOSCH 1";
        QTest::newRow("three letters, digits across separators") << "100 0 12";
        QTest::newRow("repeated word") << "valeo VALEO";
        QTest::newRow("no such part") << "QQQZZZ";
        QTest::newRow("wildcards only") << "% _";
        QTest::newRow("everything") << "";
    }

    void indexedSearchMatchesAScan()
    {
        QFETCH(QString, text);
        vorpa::Store &store = fixture->server().store();
        // The whole lists are compared, so the indexed search must agree with the scan on order
        // and on the 2000-row limit, not only on membership.
        QCOMPARE(stockNumbers(as(demo).VorpaStokAraGetir(text, &demo)), scannedStockNumbers(store, text));
    }

    void indexedSearchFollowsCatalogueChanges()
    {
        vorpa::Store &store = fixture->server().store();
        const QString word = QStringLiteral("ZYXWVUT");
        // Changes the lowest-numbered stock by direct SQL, which goes round the server's calls.
        const int stock = store.scalar(QStringLiteral("SELECT MIN(STOKNO) FROM stok")).toInt();
        const QString before = store.scalar(QStringLiteral("SELECT ARAMA FROM stok WHERE STOKNO = ?"), {stock}).toString();
        store.run(QStringLiteral("UPDATE stok SET ARAMA = ARAMA || ' ' || ? WHERE STOKNO = ?"), {word, stock});
        // The lower-case search must find the new word in exactly that stock.
        QCOMPARE(stockNumbers(as(demo).VorpaStokAraGetir(word.toLower(), &demo)), QList<int>{stock});
        store.run(QStringLiteral("UPDATE stok SET ARAMA = ? WHERE STOKNO = ?"), {before, stock});
        // After ARAMA is restored, the word must be gone from the search.
        QCOMPARE(as(demo).VorpaStokAraGetir(word, &demo).recordCount(), 0);
        // The first word of the restored text must find the stock again.
        QCOMPARE(stockNumbers(as(demo).VorpaStokAraGetir(before.section(u' ', 0, 0), &demo)).contains(stock), true);
    }

    // A database made before the search index existed gets it when the server opens it.
    void olderDatabaseGetsTheSearchIndex()
    {
        if (ServerFixture::postgresWanted())
            QSKIP("SQLite's search index table");
        // A separate, smaller server of 60 items, so this test does not touch the shared fixture's
        // database.
        ServerFixture older(60);
        vorpa::Store &store = older.server().store();
        // The expected list is taken by scanning before the index is dropped; the scan does not
        // need the index.
        const QList<int> expected = scannedStockNumbers(store, QStringLiteral("BOSCH"));
        QVERIFY(!expected.isEmpty());
        for (const char *sql : {"DROP TRIGGER stok_arama_ekle", "DROP TRIGGER stok_arama_sil",
                                "DROP TRIGGER stok_arama_degistir", "DROP TABLE stok_arama"})
            store.run(QString::fromLatin1(sql));
        // The index must be built again when the server reopens the file. The search below is then
        // compared with the earlier scan.
        older.restart();
        auto olderConnection = older.connect(QStringLiteral("DEMO"));
        TServerMethods1Client olderProxy(*olderConnection);
        const TSonucBilgisi session = older.login(QStringLiteral("DEMO"));
        QCOMPARE(stockNumbers(olderProxy.VorpaStokAraGetir(QStringLiteral("bosch"), &session)), expected);
    }

    // The direct SQLite copy gives the same cells as the copy through QtSql: every column type,
    // nulls, stored date texts, Turkish text, blobs and bound values of each kind.
    void directCopyMatchesTheQtSqlCopy()
    {
        QTemporaryDir dir;
        vorpa::Store store(dir.filePath(QStringLiteral("copy.db")));
        store.run(QStringLiteral("CREATE TABLE t (I INTEGER, D DOUBLE PRECISION, S VARCHAR(20), T VARCHAR(19), B INTEGER,"
                                 " R BLOB)"));
        // Row 1 holds a value of each type, Turkish text and a blob with a zero byte. Row 2 is all
        // nulls. Row 3 holds edge values: a large negative integer, a tiny double, a null string
        // and an empty blob.
        const QVariantList rows[] = {
            {7, 2.5, QStringLiteral("Şişe ığdır"), QStringLiteral("2026-03-04 10:20:30"), 1, QByteArray("\x00\x01z", 3)},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {-2000000000, 1e-7, QString(), QStringLiteral("2025-12-31 00:00:00"), 0, QByteArray()},
        };
        for (const QVariantList &row : rows)
            store.run(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)"), row);
        const QList<vorpa::FieldDef> fields = {vorpa::intField("I"), vorpa::doubleField("D"), vorpa::textField("S"),
                                               vorpa::dateField("T"), {QStringLiteral("B"), vorpa::FieldType::Boolean},
                                               {QStringLiteral("R"), vorpa::FieldType::Bytes}};
        // Every row passes the filter. Row 1 has S not equal to "yok", row 2 has a null S, and row
        // 3's D of 1e-7 is below 100. That makes 3 rows.
        const QString sql = QStringLiteral("SELECT I, D, S, T, B, R FROM t WHERE S IS NULL OR S <> ? OR I > ? OR D < ?"
                                           " ORDER BY rowid");
        const QVariantList values = {QStringLiteral("yok"), 0, 100.0};
        QSqlQuery query = store.run(sql, values);
        const DataSet expected = vorpa::queryToDataSet(query, fields);
        QSqlDatabase db = store.database();
        // The same SQL, bound values and field list go through the direct copy, and every cell
        // must match in value and in nullness.
        const DataSet actual = vorpa::sqliteQueryToDataSet(db, sql, values, fields);
        QCOMPARE(actual.recordCount(), 3);
        QCOMPARE(actual.recordCount(), expected.recordCount());
        for (int r = 0; r < expected.recordCount(); ++r) {
            for (int c = 0; c < expected.fieldCount(); ++c) {
                QCOMPARE(actual.isNull(r, c), expected.isNull(r, c));
                QCOMPARE(actual.value(r, c), expected.value(r, c));
            }
        }
        QCOMPARE(actual.stringValue(0, 2), QStringLiteral("Şişe ığdır"));
        // An unknown column must throw StoreError instead of giving an empty set.
        QVERIFY_THROWS_EXCEPTION(vorpa::StoreError, vorpa::sqliteQueryToDataSet(db, QStringLiteral("SELECT X FROM t"), {}, fields));
    }

    void newAndCampaignLists()
    {
        DataSet fresh = proxy->YenilerVer2(demo.CARINO());
        QVERIFY(fresh.recordCount() > 0);
        for (fresh.first(); !fresh.eof(); fresh.next())
            QCOMPARE(fresh.fieldByName(QStringLiteral("Y")).toInt(), 1);
        DataSet campaign = proxy->KampanyaliVer2(demo.CARINO(), demo.MusteriTipi());
        QVERIFY(campaign.recordCount() > 0);
        for (campaign.first(); !campaign.eof(); campaign.next()) {
            QVERIFY(campaign.fieldByName(QStringLiteral("K")).toInt() > 0);
            // Each campaign row must be cheaper than its old price.
            QVERIFY(campaign.fieldByName(QStringLiteral("FIYAT")).toDouble()
                    < campaign.fieldByName(QStringLiteral("ESKIFIYAT")).toDouble());
        }
        // Role 4 gets no campaign rows.
        QCOMPARE(proxy->KampanyaliVer2(demo.CARINO(), 4).recordCount(), 0);

        // The counters come as one row of 5 columns. Columns 1–3 must equal the lengths of the new
        // list, the campaign list and the announcements; column 4 must be a double.
        vorpa::ResultReader *counters = as(demo).BalonGetir(&demo);
        QCOMPARE(counters->columnCount(), 5);
        QVERIFY(counters->next());
        QCOMPARE(counters->intValue(1), qint64(fresh.recordCount()));
        QCOMPARE(counters->intValue(2), qint64(campaign.recordCount()));
        QCOMPARE(counters->intValue(3), qint64(proxy->AcilisReklamAdet()));
        QCOMPARE(counters->columnType(4), vorpa::FieldType::Double);
        QVERIFY(!counters->next());
    }

    void picturesAndBanners()
    {
        DataSet all = as(demo).VorpaStokAraGetir(QString(), &demo);
        QVERIFY(all.locate(QStringLiteral("RESIM"), 1));
        qint64 size = -1;
        // size is an out argument; the stream is read only after the call has set it.
        QIODevice *picture = proxy->ResimVer5(all.fieldByName(QStringLiteral("STOK_STOKNO")).toInt(), size);
        QByteArray jpeg = readStream(picture, size);
        QVERIFY(size > 1000);
        QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), QSize(320, 240));
        QVERIFY(all.locate(QStringLiteral("RESIM"), 0));
        proxy->ResimVer5(all.fieldByName(QStringLiteral("STOK_STOKNO")).toInt(), size);
        // A stock whose RESIM is 0 gives a stream of size 0.
        QCOMPARE(size, qint64(0));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->ResimVer5(-1, size));

        QIODevice *upper = proxy->BannerResimVer2(size);
        QByteArray gif = readStream(upper, size);
        QVERIFY(gif.startsWith("GIF89a"));
        QBuffer buffer(&gif);
        QImageReader reader(&buffer, "GIF");
        // The upper banner must be an animated GIF with more than one frame, and its first frame
        // must read.
        QVERIFY(reader.imageCount() > 1);
        QVERIFY(!reader.read().isNull());
        QIODevice *lower = proxy->BannerResimVer3(size);
        QByteArray bmp = readStream(lower, size);
        QVERIFY(bmp.startsWith("BM"));
        QVERIFY(QImage::fromData(bmp, "BMP").height() >= 11);
        QVERIFY(proxy->KayanYaziGetir().contains(QStringLiteral("<b>")));
    }

    void announcements()
    {
        const TAcilisEkranlariki *all = proxy->AcilisEkranlarVer2();
        QVERIFY(all);
        const int count = proxy->AcilisReklamAdet();
        // The announcement list must be as long as AcilisReklamAdet says.
        QCOMPARE(int(all->Ekranlar().size()), count);
        QStringList targets;
        for (const TAcilisEkran &entry : all->Ekranlar()) {
            targets << entry.Arama();
            // Pictures come in several formats; an entry may have none.
            if (!entry.Resim().isEmpty())
                QVERIFY(!QImage::fromData(DecodePictureText(entry.Resim())).isNull());
        }
        QVERIFY(targets.contains(QStringLiteral("#KAMPANYA#")));
        QVERIFY(targets.contains(QStringLiteral("#YENİ#")));
        // Indexes run from 0 to count − 1. Both count and −1 must be refused.
        const TAcilisEkran *last = proxy->AcilisREklamVer(count - 1);
        QCOMPARE(last->Baslik(), all->Ekranlar().back().Baslik());
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->AcilisREklamVer(count));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->AcilisREklamVer(-1));
    }

    // Orders carry their lines and footer; statements mix entry kinds whose documents add up.
    void historyAndDocuments()
    {
        DataSet orders = proxy->OncekiSiparisler(demo.CARINO())->toDataSet();
        QVERIFY(orders.recordCount() >= 7);
        QStringList states;
        for (orders.first(); !orders.eof(); orders.next())
            states << orders.fieldByName(QStringLiteral("DURUM")).toString();
        // The order list must show both states, Alındı and Sevk Edildi.
        QVERIFY(states.contains(QStringLiteral("Alındı")) && states.contains(QStringLiteral("Sevk Edildi")));
        orders.first();
        const int orderNo = orders.fieldByName(QStringLiteral("IDNO")).toInt();
        DataSet lines = proxy->SiparisAyrintisi2(demo.CARINO(), orderNo)->toDataSet();
        QVERIFY(lines.recordCount() > 0);
        double total = 0;
        for (lines.first(); !lines.eof(); lines.next())
            total += lines.fieldByName(QStringLiteral("TUTAR")).toDouble();
        orders.first();
        // Sums are compared in whole cents, so float drift in adding line amounts cannot fail the
        // test.
        QCOMPARE(std::round(total * 100), std::round(orders.fieldByName(QStringLiteral("TUTAR")).toDouble() * 100));
        // Customer 0 is passed, yet the footer of DEMO's order still comes back. Customer 2 is
        // refused for the same order below.
        const TSiparisDipAyrinti *footer = proxy->SiparisAytintisiDip(0, orderNo);
        QCOMPARE(footer->Durumu(), orders.fieldByName(QStringLiteral("DURUM")).toString());
        QCOMPARE(footer->Veren(), QStringLiteral("DEMO"));
        QVERIFY(!footer->TeslimCinsi().isEmpty());
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->SiparisAyrintisi2(2, orderNo));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->SiparisAytintisiDip(2, orderNo));

        DataSet statement = proxy->CariEkstreVerVorpa(2)->toDataSet();
        QStringList kinds;
        double balance = 0;
        bool sawCard = false;
        for (statement.first(); !statement.eof(); statement.next()) {
            const QString kind = statement.fieldByName(QStringLiteral("TURADI")).toString();
            const int document = statement.fieldByName(QStringLiteral("IDNO")).toInt();
            const double debit = statement.fieldByName(QStringLiteral("BORC")).toDouble();
            const double credit = statement.fieldByName(QStringLiteral("ALACAK")).toDouble();
            // The balance runs as the sum of debits minus credits over all entries. It is checked
            // against CariDurumVer below.
            balance += debit - credit;
            kinds << kind;
            if (kind.contains(QStringLiteral("Fatura"))) {
                DataSet invoice = proxy->FaturaGetir(2, document)->toDataSet();
                QVERIFY(invoice.recordCount() > 0);
                DataSet totals = proxy->FaturaAltGetir(document)->toDataSet();
                QCOMPARE(totals.recordCount(), 1);
                // An entry carries its amount in only one of BORC and ALACAK, so qMax picks it
                // out. The invoice's total with tax must equal it.
                QCOMPARE(totals.fieldByName(QStringLiteral("KDVDAHIL")).toDouble(), qMax(debit, credit));
            } else if (kind == QLatin1String("Tahsilat") || kind == QLatin1String("Tediye")) {
                DataSet collection = proxy->Tahsilat(document)->toDataSet();
                double sum = 0;
                for (collection.first(); !collection.eof(); collection.next())
                    sum += collection.fieldByName(QStringLiteral("Tutar")).toDouble();
                QCOMPARE(sum, qMax(debit, credit));
                // A positive number links a collection to a card payment, whose receipt must be a
                // PDF.
                const int card = proxy->SanalposSiranoVer(document);
                if (card > 0) {
                    sawCard = true;
                    qint64 size = 0;
                    QIODevice *receipt = proxy->SAnalPosPdfVer(card, size);
                    QVERIFY(readStream(receipt, size).startsWith("%PDF"));
                }
            }
        }
        QVERIFY(kinds.contains(QStringLiteral("Satış Faturası")));
        QVERIFY(kinds.contains(QStringLiteral("Tahsilat")));
        QVERIFY(kinds.contains(QStringLiteral("Tediye")));
        QVERIFY(sawCard);
        QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        // The balance comes back as Turkish-formatted text with 2 decimals: 1234.5 becomes
        // "1.234,50".
        QCOMPARE(proxy->CariDurumVer(2), turkish.toString(std::round(balance * 100) / 100, 'f', 2));
        QVERIFY(statement.locate(QStringLiteral("TURADI"), QStringLiteral("Satış Faturası")));
        // An invoice of customer 2 asked for under customer 3 must be refused.
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->FaturaGetir(3, statement.fieldByName(QStringLiteral("IDNO")).toInt()));
        // A collection or an unknown number is no invoice, whoever asks.
        QVERIFY(statement.locate(QStringLiteral("TURADI"), QStringLiteral("Tahsilat")));
        const int collectionNo = statement.fieldByName(QStringLiteral("IDNO")).toInt();
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->FaturaGetir(2, collectionNo));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->FaturaAltGetir(collectionNo));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->FaturaAltGetir(999999));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->CariDurumVer(999));
    }

    void overdueWarning()
    {
        QVERIFY(proxy->CariVadeGunGecmismiBul(1).contains(QStringLiteral("Vadesi")));
        // A customer with nothing overdue gets an empty text, not an error.
        QCOMPARE(proxy->CariVadeGunGecmismiBul(5), QString());
    }

    // Staff see every customer (role 2) or their own (role 1); dealers are refused.
    void staffCustomerLists()
    {
        const TSonucBilgisi manager = fixture->login(QStringLiteral("MUDUR"));
        const TSonucBilgisi seller = fixture->login(QStringLiteral("SATIS"));
        DataSet all = proxy->CariAra(&manager, QString())->toDataSet();
        // The manager sees all 8 customers, and a lower-case "ege" narrows them to 1. The
        // salesperson SATIS sees 3.
        QCOMPARE(all.recordCount(), 8);
        QCOMPARE(proxy->CariAra(&manager, QStringLiteral("ege"))->toDataSet().recordCount(), 1);
        QCOMPARE(as(seller).CariAra(&seller, QString())->toDataSet().recordCount(), 3);
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).CariAra(&demo, QString()));

        int received = 0;
        int withBasket = 0;
        for (all.first(); !all.eof(); all.next()) {
            received += all.fieldByName(QStringLiteral("ALINDI")).toInt();
            // A customer counts as having a basket when its SEPET is positive.
            withBasket += all.fieldByName(QStringLiteral("SEPET")).toInt() > 0 ? 1 : 0;
            const QString side = all.fieldByName(QStringLiteral("DURUM")).toString();
            QVERIFY(side == QLatin1String("B") || side == QLatin1String("A") || side.isEmpty());
        }
        const TTusSonuclari *counts = proxy->TusSonuclariVer(&manager);
        // The received count must equal the sum of ALINDI over all customers. The basket count
        // must equal both SepetSayisi and the rows of list 1.
        QCOMPARE(counts->Alindi(), received);
        QCOMPARE(proxy->SepetSayisi(&manager), withBasket);
        QCOMPARE(proxy->CariSepetVer(&manager, 1)->toDataSet().recordCount(), withBasket);
        // List 7 is non-empty exactly when the SevkEdildi counter is positive; list 8 is refused.
        QCOMPARE(proxy->CariSepetVer(&manager, 7)->toDataSet().recordCount() > 0, counts->SevkEdildi() > 0);
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->CariSepetVer(&manager, 8));
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).SepetSayisi(&demo));
    }

    void reports_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("seller");
        QTest::newRow("customer summary") << 6 << 1 << "Ahmet Yılmaz";
        // The seller text "." is taken as it stands, as the argument for every customer.
        QTest::newRow("receivables of all") << 6 << 0 << ".";
        QTest::newRow("receivables of a seller's user") << 6 << 0 << "SATIS";
        QTest::newRow("sales table") << 7 << 2 << "Elif Demir";
    }

    void reports()
    {
        QFETCH(int, number);
        QFETCH(int, customer);
        QFETCH(QString, seller);
        const TSonucBilgisi manager = fixture->login(QStringLiteral("MUDUR"));
        const QDate today = QDate::currentDate();
        qint64 size = 0;
        // The report number goes in twice; reportErrors shows that two different numbers are
        // refused. The range is the last 200 days.
        QIODevice *pdf = proxy->RaporGetir(number, number, manager.Sirano(), customer, seller,
                                           dateNumber(today.addDays(-200)), dateNumber(today), size);
        const QByteArray bytes = readStream(pdf, size);
        QVERIFY(size > 500);
        QVERIFY(bytes.startsWith("%PDF"));
    }

    void reportErrors()
    {
        const TSonucBilgisi manager = fixture->login(QStringLiteral("MUDUR"));
        const double today = dateNumber(QDate::currentDate());
        qint64 size = 0;
        // In turn, these are refused: an unknown report 9, mismatched numbers 6 and 7, a dealer's
        // user number, and a start date of −5.
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->RaporGetir(9, 9, manager.Sirano(), 1, ".", today, today, size));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->RaporGetir(6, 7, manager.Sirano(), 1, ".", today, today, size));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->RaporGetir(6, 6, demo.Sirano(), 1, ".", today, today, size));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->RaporGetir(6, 6, manager.Sirano(), 1, ".", -5, today, size));
    }

    void listReports()
    {
        const TSonucBilgisi manager = fixture->login(QStringLiteral("MUDUR"));
        const QDate today = QDate::currentDate();
        vorpa::ResultReader *orders = proxy->RaporAlinanSiparisler(&manager, dateNumber(today.addDays(-365)), dateNumber(today));
        // IDNO comes back as a double, which is why locate below is given a double.
        QCOMPARE(orders->columnType(orders->columnIndex(QStringLiteral("IDNO"))), vorpa::FieldType::Double);
        DataSet reported = orders->toDataSet();
        // A year's range must cover every stored order.
        QCOMPARE(reported.recordCount(),
                 fixture->server().store().scalar(QStringLiteral("SELECT COUNT(*) FROM siparis")).toInt());
        // The report and the dealer's own order list name every order's state alike.
        DataSet own = proxy->OncekiSiparisler(demo.CARINO())->toDataSet();
        QVERIFY(own.recordCount() > 0);
        for (own.first(); !own.eof(); own.next()) {
            QVERIFY(reported.locate(QStringLiteral("IDNO"), own.fieldByName(QStringLiteral("IDNO")).toDouble()));
            // The report must give each of DEMO's orders the same DURUM text as DEMO's own list.
            QCOMPARE(reported.fieldByName(QStringLiteral("DURUM")).toString(), own.fieldByName(QStringLiteral("DURUM")).toString());
        }
        // A range wholly in the future gives no rows.
        QCOMPARE(proxy->RaporAlinanSiparisler(&manager, dateNumber(today.addDays(1)), dateNumber(today.addDays(2)))
                     ->toDataSet().recordCount(), 0);
        DataSet best = proxy->RaporEnCokSatilanStoklar(&manager, dateNumber(today.addDays(-365)), dateNumber(today))->toDataSet();
        QVERIFY(best.recordCount() > 0);
        // Quantities must not rise down the list; the start value is only an upper bound for the
        // first row.
        double previous = 1e12;
        for (best.first(); !best.eof(); best.next()) {
            const double quantity = best.fieldByName(QStringLiteral("MIKTAR")).toDouble();
            QVERIFY(quantity <= previous);
            previous = quantity;
        }
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).RaporAlinanSiparisler(&demo, 0, 1));
    }

    // Balance lines can be dropped and changed by the customer; prices only by role 2.
    void balances()
    {
        DataSet lines = proxy->BakiyelerVer2(demo.CARINO())->toDataSet();
        QVERIFY(lines.recordCount() >= 2);
        // Moves the cursor to the row, then reads the four keys that the balance calls take
        // together.
        auto keys = [&](int row) {
            lines.setRecNo(row);
            return std::tuple{lines.fieldByName(QStringLiteral("STOK_STOKNO")).toInt(),
                              lines.fieldByName(QStringLiteral("SIRANO")).toInt(),
                              lines.fieldByName(QStringLiteral("STOKHAR_NO")).toInt(),
                              lines.fieldByName(QStringLiteral("BARKOD")).toString()};
        };
        const auto [stockA, lineA, moveA, codeA] = keys(0);
        const auto [stockB, lineB, moveB, codeB] = keys(1);
        const int before = lines.recordCount();

        // Sets line A to 7 and 7, so KALAN becomes 7 and MIKTAR becomes 7 plus whatever was
        // already delivered.
        QCOMPARE(as(demo).BakiyeDegistir(&demo, stockA, lineA, moveA, 7, 7, codeA), 1);
        // Afterwards line B is gone from the list, which comes back one row shorter.
        QCOMPARE(as(demo).BakiyeDuzenle(&demo, stockB, lineB, moveB, 1, 1, codeB), 1);
        lines = proxy->BakiyelerVer2(demo.CARINO())->toDataSet();
        QCOMPARE(lines.recordCount(), before - 1);
        QVERIFY(!lines.locate(QStringLiteral("SIRANO"), lineB));
        QVERIFY(lines.locate(QStringLiteral("SIRANO"), lineA));
        QCOMPARE(lines.fieldByName(QStringLiteral("KALAN")).toDouble(), 7.0);
        QCOMPARE(lines.fieldByName(QStringLiteral("MIKTAR")).toDouble(),
                 7.0 + lines.fieldByName(QStringLiteral("TESLIMEDILEN")).toDouble());

        // A dealer may not change a price.
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).BakiyeFiyatDegistir(&demo, 0, lineA, moveA, 7, 7, codeA, 10, 0));
        TSonucBilgisi manager = fixture->login(QStringLiteral("MUDUR"));
        manager.setCARINO(demo.CARINO());
        // A price of 100 with a rate of 10 gives TUTAR = 100 × MIKTAR and NETTUTAR = 90 × MIKTAR:
        // a MIKTAR of 7 gives 700 and 630. KALAN stays 7.
        QCOMPARE(proxy->BakiyeFiyatDegistir(&manager, 0, lineA, moveA, 7, 7, codeA, 100, 10), 1);
        lines = proxy->BakiyelerVer2(demo.CARINO())->toDataSet();
        QVERIFY(lines.locate(QStringLiteral("SIRANO"), lineA));
        const double quantity = lines.fieldByName(QStringLiteral("MIKTAR")).toDouble();
        QCOMPARE(lines.fieldByName(QStringLiteral("BIRIMFIYAT")).toDouble(), 100.0);
        QCOMPARE(lines.fieldByName(QStringLiteral("TUTAR")).toDouble(), 100.0 * quantity);
        QCOMPARE(lines.fieldByName(QStringLiteral("NETTUTAR")).toDouble(), 90.0 * quantity);
        QCOMPARE(lines.fieldByName(QStringLiteral("KALAN")).toDouble(), 7.0);

        // Keys that do not belong together, or another customer's line, are refused.
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).BakiyeDegistir(&demo, stockA, lineA, moveA + 1, 3, 3, codeA));
        // Setting the line to 0 and 0 is also refused.
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).BakiyeDegistir(&demo, stockA, lineA, moveA, 0, 0, codeA));
        const TSonucBilgisi other = fixture->login(QStringLiteral("EGE"));
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(other).BakiyeDuzenle(&other, stockA, lineA, moveA, 1, 1, codeA));
        DataSet all = proxy->TumSiparislerVer(demo.CARINO(), 0)->toDataSet();
        // The unfiltered order list holds at least as many rows as the balance lines. A stock
        // number filters it to that stock only.
        QVERIFY(all.recordCount() >= lines.recordCount());
        DataSet ofOneStock = proxy->TumSiparislerVer(demo.CARINO(), stockA)->toDataSet();
        for (ofOneStock.first(); !ofOneStock.eof(); ofOneStock.next())
            QCOMPARE(ofOneStock.fieldByName(QStringLiteral("STOKNO")).toInt(), stockA);
    }

    void stockMovementsAndDeliveryChoices()
    {
        // Takes a stock found on an invoice line of customer 1, so its movement list cannot be
        // empty.
        const int invoiceLineStock = fixture->server().store().scalar(QStringLiteral(
            "SELECT f.STOKNO FROM fatura_satir f JOIN cari_hareket h ON h.IDNO = f.FATURANO WHERE h.CARINO = 1 LIMIT 1")).toInt();
        DataSet moves = proxy->StokHareketVer(1, invoiceLineStock);
        QVERIFY(moves.recordCount() > 0);
        QVERIFY(moves.fieldIndex(QStringLiteral("KDVDAHILTUTAR")) >= 0);
        // Stock 0 is refused.
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->StokHareketVer(1, 0));

        DataSet deliveries = proxy->TeslimVer()->toDataSet();
        QCOMPARE(deliveries.field(0).type, vorpa::FieldType::Int32);
        QCOMPARE(deliveries.field(1).type, vorpa::FieldType::String);
        DataSet kinds = proxy->KargoVer()->toDataSet();
        QList<int> companiesPerKind;
        for (kinds.first(); !kinds.eof(); kinds.next()) {
            // Column 0 of each kind row is that kind's number.
            DataSet companies = proxy->KargolarVer(int(kinds.intValue(kinds.recNo(), 0)))->toDataSet();
            QVERIFY(companies.fieldIndex(QStringLiteral("UYARI")) >= 0);
            companiesPerKind << companies.recordCount();
        }
        // One kind must have exactly one company and another none; kind 99 is refused.
        QVERIFY(companiesPerKind.contains(1));
        QVERIFY(companiesPerKind.contains(0));
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy->KargolarVer(99));
    }

    void accountRecordAndMail()
    {
        const TMobilCariBilgisi *answer = as(demo).MobilCariBilgisiGetir(0, QStringLiteral("VORPA-DEMO"));
        QVERIFY(answer);
        // The proxy's record is gone with the next call of the same operation: keep a copy.
        TMobilCariBilgisi copy;
        // Copied because answer would be overwritten by the next MobilCariBilgisiGetir call, such
        // as the refused one below.
        copy.Kopyala(*answer);
        const TMobilCariBilgisi *account = &copy;
        QCOMPARE(account->CARINO(), 1);
        QCOMPARE(account->KULLANICIADI(), QStringLiteral("DEMO"));
        QVERIFY(!account->ADRES1().isEmpty() && !account->VERGINO().isEmpty());
        // The balance must equal debit minus credit, to the cent.
        QCOMPARE(std::round(account->TLBAKIYE() * 100), std::round((account->TLBORC() - account->TLALACAK()) * 100));
        // Another workstation is not this connection's to ask about.
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).MobilCariBilgisiGetir(0, QStringLiteral("UNKNOWN-PC")));

        vorpa::Store &store = fixture->server().store();
        const int before = store.scalar(QStringLiteral("SELECT COUNT(*) FROM mail_kutusu")).toInt();
        // Each accepted mail returns 1 and adds a row to mail_kutusu.
        QCOMPARE(as(demo).MailGonserCari(QStringLiteral("VORPA-DEMO"), QStringLiteral("Şifre Değiştirme İsteği"),
                                       account->CARIADI(), account->ADRES1(), QString(), account->ILCE(),
                                       account->SEHIR(), account->TEL1(), QString(), QString(), QString(),
                                       QStringLiteral("Hasan"), QStringLiteral("DEMO"), QStringLiteral("YENI"),
                                       QStringLiteral("a@b.c"), QString()),
                 1);
        QCOMPARE(as(demo).MailGonserCariNormal(QStringLiteral("VORPA-DEMO"), QStringLiteral("Fiyat sorusu"),
                                             account->CARIADI(), account->ADRES1(), account->ADRES2(), account->ILCE(),
                                             account->SEHIR(), account->TEL1(), account->FAX1(), account->VERGIDAIRESI(),
                                             account->VERGINO(), account->YETKILI(), account->KULLANICIADI(),
                                             account->SIFRE(), account->MAIL(), QString(),
                                             QStringLiteral("\"Merhaba, dünya\",ikinci")),
                 1);
        QCOMPARE(store.scalar(QStringLiteral("SELECT COUNT(*) FROM mail_kutusu")).toInt(), before + 2);
        QVERIFY(store.scalar(QStringLiteral("SELECT GOVDE FROM mail_kutusu ORDER BY SIRANO DESC LIMIT 1"))
                    .toString().contains(QStringLiteral("Merhaba, dünya")));
        // The newest mail must go to DEMO's salesperson address from the session record.
        QCOMPARE(store.scalar(QStringLiteral("SELECT KIME FROM mail_kutusu ORDER BY SIRANO DESC LIMIT 1")).toString(),
                 demo.SaticiMail());

        // These are refused: a message of blanks only, an empty workstation, and a 600-character
        // name. None of them may store a mail.
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).MailGonserCariNormal(
            QStringLiteral("VORPA-DEMO"), QStringLiteral("Konu"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
            QStringLiteral("   ")));
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).MailGonserCari(
            QString(), QStringLiteral("Konu"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}));
        QVERIFY_THROWS_EXCEPTION(RemoteError, as(demo).MailGonserCari(
            QStringLiteral("VORPA-DEMO"), QStringLiteral("Konu"), QString(600, u'x'), {}, {}, {}, {}, {}, {}, {}, {}, {},
            {}, {}, {}, {}));
        QCOMPARE(store.scalar(QStringLiteral("SELECT COUNT(*) FROM mail_kutusu")).toInt(), before + 2);
    }

    void unknownCustomersAreRefused_data()
    {
        QTest::addColumn<std::function<void(TServerMethods1Client &)>>("call");
        using Call = std::function<void(TServerMethods1Client &)>;
        // Each row asks about a customer or document number that does not exist: 999, 0, −1, −4,
        // 99999 or 999999.
        QTest::newRow("basket") << Call([](TServerMethods1Client &p) { p.SepetVer2(999); });
        QTest::newRow("new stocks") << Call([](TServerMethods1Client &p) { p.YenilerVer2(0); });
        QTest::newRow("campaigns") << Call([](TServerMethods1Client &p) { p.KampanyaliVer2(-1, 0); });
        QTest::newRow("orders") << Call([](TServerMethods1Client &p) { p.OncekiSiparisler(999); });
        QTest::newRow("statement") << Call([](TServerMethods1Client &p) { p.CariEkstreVerVorpa(999); });
        QTest::newRow("balances") << Call([](TServerMethods1Client &p) { p.BakiyelerVer2(999); });
        QTest::newRow("overdue") << Call([](TServerMethods1Client &p) { p.CariVadeGunGecmismiBul(999); });
        QTest::newRow("collection of an invoice") << Call([](TServerMethods1Client &p) { p.Tahsilat(-4); });
        QTest::newRow("receipt") << Call([](TServerMethods1Client &p) { qint64 s; p.SAnalPosPdfVer(99999, s); });
        QTest::newRow("footer") << Call([](TServerMethods1Client &p) { p.SiparisAytintisiDip(0, 999999); });
    }

    void unknownCustomersAreRefused()
    {
        QFETCH(std::function<void(TServerMethods1Client &)>, call);
        try {
            // Runs through the manager's connection, so the refusal comes from the unknown number,
            // not from the user's rights.
            call(*proxy);
            QFAIL("accepted");
        } catch (const RemoteError &e) {
            QVERIFY2(e.isServerFailure(), e.what());
            QVERIFY(!e.text().isEmpty());
        }
    }
};

QTEST_MAIN(TestAppServerOperations)
#include "tst_appserver_operations.moc"
