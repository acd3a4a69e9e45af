// The stock lists and the basket as a client receives them over the wire, compared cell by cell
// with the same rows read the plain way: the statements as first written, run through QtSql and
// copied with the generic copy. Whatever the read path does to go faster (its own statements, the
// copy straight from SQLite, the encoding into the frame), the answer must not change by a bit.

#include "DataSet.h"
#include "EncodedTable.h"
#include "QueryTable.h"
#include "ServerFixture.h"
#include "Store.h"
#include "TextRules.h"
#include "proxim.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

using vorpa::DataSet;
using vorpa::FieldDef;
using vorpa::dateField;
using vorpa::doubleField;
using vorpa::intField;
using vorpa::textField;

namespace {

// The stock rows as a plain query. %1 takes the WHERE condition and %2 whatever follows ORDER BY,
// such as a LIMIT. KALAN is the stock on hand minus the open remainder of order lines, and the
// LEFT JOIN with COALESCE gives 0 for a stock with no open lines: 10 on hand with 3 and 2 still
// open gives 5. IND1 and LISTEFIYAT1 are selected a second time, for INDIRIM and ESKIFIYAT.
const QString kReferenceStock = QStringLiteral(
    "SELECT s.DURUM, s.DEPO2, s.OEM1, s.OEM2, s.OEM3, s.BARKOD, s.ADI, s.OEM4, s.STOKNO, s.FINISHKOD, s.URETICIKODU,"
    " s.RESIM, s.BARKODNO, s.DIGERADI, s.DPKOD, s.OEMNO, s.BIRIM, s.MARKA, s.MODEL, s.ANAGRUP, s.OZELKOD,"
    " s.ELDEKI - COALESCE(a.ALINAN, 0), s.PKOD, s.KDV, COALESCE(a.ALINAN, 0), s.VERILENSIPARIS, s.LISTEFIYAT1,"
    " s.KAMPFIYAT, s.FIYAT, s.Y, s.K, s.INDIRIMYAZI, s.NETFIYAT, s.KDVDAHIL, s.IND1, s.IND2, s.IND3, s.IND4, s.IND1,"
    " s.LISTEFIYAT1, s.ELDEKI FROM stok s"
    " LEFT JOIN (SELECT STOKNO, SUM(KALAN) AS ALINAN FROM siparis_satir WHERE KALAN > 0 GROUP BY STOKNO) a"
    " ON a.STOKNO = s.STOKNO WHERE %1 ORDER BY s.BARKOD %2");

// One field per selected column of kReferenceStock, in the same order, 41 of each. The names are
// the ones the client receives, so s.STOKNO arrives as STOK_STOKNO.
const QList<FieldDef> kStockFields = {
    intField("DURUM"), textField("DEPO2"), textField("OEM1"), textField("OEM2"), textField("OEM3"),
    textField("BARKOD"), textField("ADI"), textField("OEM4"), intField("STOK_STOKNO"), textField("FINISHKOD"),
    textField("URETICIKODU"), intField("RESIM"), intField("BARKOD_BARKODNO"), textField("DIGERADI"),
    textField("DPKOD"), textField("OEMNO"), textField("BIRIM"), textField("MARKA"), textField("MODEL"),
    textField("ANAGRUP"), textField("OZELKOD"), doubleField("KALAN"), textField("PKOD"), doubleField("KDV"),
    doubleField("ALINANSIPARIS"), doubleField("VERILENSIPARIS"), doubleField("LISTEFIYAT1"), doubleField("KAMPFIYAT"),
    doubleField("FIYAT"), intField("Y"), intField("K"), textField("INDIRIMYAZI"), doubleField("NETFIYAT"),
    doubleField("KDVDAHIL"), doubleField("IND1"), doubleField("IND2"), doubleField("IND3"), doubleField("IND4"),
    doubleField("INDIRIM"), doubleField("ESKIFIYAT"), doubleField("ELDEKI"),
};

// One customer's basket lines in SIRANO order. Constants (0, 'TL', 1, '') fill the columns the
// basket does not hold, and substr takes characters 12 to 16 of TARIH, the HH:MM of yyyy-MM-dd
// HH:MM:SS. The LEFT JOIN with COALESCE keeps a line whose VERENIDNO matches no user and gives it
// an empty VEREN, while the inner joins drop any line whose stock or customer row is missing.
const QString kReferenceBasket = QStringLiteral(
    "SELECT b.SEC, b.TARIH, b.BARKOD, s.FINISHKOD, s.OEMNO, b.STOKADI, b.MIKTAR, b.BIRIMFIYAT, b.TUTAR,"
    " b.INDIRIMYAZI, b.NETBIRIMFIYAT, b.KDV, b.VERGITUTARI, b.NETTUTAR, COALESCE(u.ADI, ''), s.DURUM,"
    " b.SIRANO, 0, b.CARINO, b.TARIH, 0, b.STOKNO, b.INDIRIMORANI1, b.INDIRIMORANI2, b.INDIRIMORANI3,"
    " b.INDIRIMTUTAR, 'TL', 1, b.VERENIDNO, substr(b.TARIH, 12, 5), 0, 0, '', b.SIRANO, b.VERENIDNO,"
    " c.CARIKOD, c.CARIADI, s.OEM1, s.OEM2, s.OEM3, s.OEM4, b.STOKNO, s.URETICIKODU, s.DIGERADI, s.DPKOD,"
    " s.MARKA, s.MODEL, s.ANAGRUP, s.OZELKOD, s.PKOD, s.ELDEKI, b.INDIRIMORANI4, b.K"
    " FROM sepet b JOIN stok s ON s.STOKNO = b.STOKNO JOIN cari c ON c.CARINO = b.CARINO"
    " LEFT JOIN kullanici u ON u.SIRANO = b.VERENIDNO WHERE b.CARINO = ? ORDER BY b.SIRANO");

// One field per column of kReferenceBasket, in order. b.TARIH is read twice, once as VERILISTARIHI
// and once as TARIH.
const QList<FieldDef> kBasketFields = {
    intField("SEC"), dateField("VERILISTARIHI"), textField("BARKOD"), textField("FINISHKOD"), textField("OEMNO"),
    textField("STOKADI"), doubleField("MIKTAR"), doubleField("BIRIMFIYAT"), doubleField("TUTAR"),
    textField("INDIRIMYAZI"), doubleField("NETBIRIMFIYAT"), doubleField("KDV"), doubleField("VERGITUTARI"),
    doubleField("NETTUTAR"), textField("VEREN"), intField("DURUM"), intField("SIRANO"), intField("SIPARISNO"),
    intField("CARINO"), dateField("TARIH"), intField("AKTAR"), intField("STOKNO"), doubleField("INDIRIMORANI1"),
    doubleField("INDIRIMORANI2"), doubleField("INDIRIMORANI3"), doubleField("INDIRIMTUTAR"), textField("KUR"),
    doubleField("KURTL"), intField("VERENIDNO"), textField("SAAT"), intField("TESLIMID"), intField("KARGOID"),
    textField("ACIKLAMA"), intField("IDNO"), intField("VERENSIRANO"), textField("CARIKOD"), textField("CARIADI"),
    textField("OEM1"), textField("OEM2"), textField("OEM3"), textField("OEM4"), intField("STOK_STOKNO"),
    textField("URETICIKODU"), textField("DIGERADI"), textField("DPKOD"), textField("MARKA"), textField("MODEL"),
    textField("ANAGRUP"), textField("OZELKOD"), textField("PKOD"), doubleField("KALAN"),
    doubleField("INDIRIMORANI4"), intField("K")};

// The plain read, the statement run through QtSql and copied with the generic copy; this is what
// the server's answers must equal.
DataSet reference(vorpa::Store &store, const QString &sql, const QVariantList &values, const QList<FieldDef> &fields)
{
    QSqlQuery query = store.run(sql, values);
    return vorpa::queryToDataSet(query, fields);
}

/// The search the slow way: every token matched over the whole catalogue, no search index.
DataSet referenceSearch(vorpa::Store &store, const QString &text)
{
    // Starting from '1 = 1' keeps the WHERE valid when the text has no tokens, so an empty search
    // returns the whole catalogue up to 2,000 rows. Each token adds one more substring match on
    // ARAMA, joined with AND so that every token must match, and backslash is named as the escape
    // character for the escaped token.
    QStringList conditions{QStringLiteral("1 = 1")};
    QVariantList values;
    for (const QString &token : vorpa::text::searchTokens(text)) {
        conditions << QStringLiteral("s.ARAMA LIKE ? ESCAPE '\\'");
        values << QStringLiteral("%") + vorpa::text::likeEscaped(token) + QStringLiteral("%");
    }
    return reference(store, kReferenceStock.arg(conditions.join(QStringLiteral(" AND ")), QStringLiteral("LIMIT 2000")),
                     values, kStockFields);
}

/// Empty when equal; otherwise where the first difference is. Doubles are compared by their bits,
/// so that a value that went through text or another rounding shows.
QString difference(const DataSet &got, const DataSet &want)
{
    // The checks run from coarse to fine: column count, each column's name and type, row count,
    // then the cells row by row. Only the first mismatch found is returned.
    if (got.fieldCount() != want.fieldCount())
        return QStringLiteral("columns %1, expected %2").arg(got.fieldCount()).arg(want.fieldCount());
    for (int c = 0; c < want.fieldCount(); ++c) {
        if (got.field(c).name != want.field(c).name || got.field(c).type != want.field(c).type)
            return QStringLiteral("column %1 is %2, expected %3").arg(c).arg(got.field(c).name, want.field(c).name);
    }
    if (got.recordCount() != want.recordCount())
        return QStringLiteral("rows %1, expected %2").arg(got.recordCount()).arg(want.recordCount());
    for (int r = 0; r < want.recordCount(); ++r) {
        for (int c = 0; c < want.fieldCount(); ++c) {
            const QString where = QStringLiteral("row %1, %2: ").arg(r).arg(want.field(c).name);
            // Nullness is compared before values, so a NULL against a stored value is caught
            // whatever the null cell reads as.
            if (got.isNull(r, c) != want.isNull(r, c))
                return where + QStringLiteral("null differs");
            switch (want.field(c).type) {
            case vorpa::FieldType::Double:
            case vorpa::FieldType::DateTime: {
                const double a = got.doubleValue(r, c), b = want.doubleValue(r, c);
                // Compared bit by bit, 0.0 and -0.0 differ and so does a value off by one unit in
                // the last place. 17 significant digits are enough to print any double, so two
                // different values never print alike.
                if (std::memcmp(&a, &b, sizeof a) != 0)
                    return where + QStringLiteral("%1, expected %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
                break;
            }
            default:
                if (got.value(r, c) != want.value(r, c))
                    return where + QStringLiteral("%1, expected %2").arg(got.value(r, c).toString(),
                                                                         want.value(r, c).toString());
            }
        }
    }
    return {};
}

} // namespace

// Each case sets an answer received from the server against the reference read, and requires
// difference() to be empty.
class TestAppServerResults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Large enough for searches of several hundred rows and for the 2,000-row limit.
        fixture = std::make_unique<ServerFixture>(3000);
        // The dealer's connection and login are shared by the cases, and each case builds its own
        // client over that connection.
        connection = fixture->connect(QStringLiteral("DEMO"));
        dealer = fixture->login(QStringLiteral("DEMO"));
        QVERIFY(dealer.Varmi());
    }
    void cleanupTestCase()
    {
        // The connection is released before the fixture that opened it.
        connection.reset();
        fixture.reset();
    }

    void stockSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rows"); // whether the case finds anything at all
        QTest::newRow("brand") << QStringLiteral("BOSCH") << true;
        QTest::newRow("two words") << QStringLiteral("fren balata") << true;
        // 'a' is a single short token and the empty text has no tokens at all; both must still
        // find rows and agree with the reference.
        QTest::newRow("short token only") << QStringLiteral("a") << true;
        QTest::newRow("short and long") << QStringLiteral("3 fren") << true;
        QTest::newRow("everything up to the limit") << QStringLiteral("") << true;
        // A search that finds nothing is still compared, so the field list of an empty answer must
        // match too.
        QTest::newRow("no match") << QStringLiteral("QQQZZZ") << false;
        QTest::newRow("Turkish letters") << QStringLiteral("körüğü") << true;
    }
    void stockSearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, rows);
        TServerMethods1Client proxy(*connection);
        const DataSet got = proxy.VorpaStokAraGetir(text, &dealer);
        QCOMPARE(got.recordCount() > 0, rows);
        const DataSet want = referenceSearch(fixture->server().store(), text);
        QCOMPARE(difference(got, want), QString());
    }

    void itemLists()
    {
        vorpa::Store &store = fixture->server().store();
        TServerMethods1Client proxy(*connection);
        // A multi-argument arg() replaces both markers in one pass. %1 is put back as %1 for the
        // condition given below, and %2 is cleared, so these lists have no LIMIT.
        const QString all = kReferenceStock.arg(QStringLiteral("%1"), QString());
        const DataSet fresh = proxy.YenilerVer2(dealer.CARINO());
        QVERIFY(fresh.recordCount() > 0);
        QCOMPARE(difference(fresh, reference(store, all.arg(QStringLiteral("s.Y = 1")), {}, kStockFields)), QString());
        // Asked with 3, the campaign list must match every stock with K > 0; asked with 4, it must
        // match no stock at all.
        const DataSet campaign = proxy.KampanyaliVer2(dealer.CARINO(), 3);
        QVERIFY(campaign.recordCount() > 0);
        QCOMPARE(difference(campaign, reference(store, all.arg(QStringLiteral("s.K > 0")), {}, kStockFields)), QString());
        const DataSet none = proxy.KampanyaliVer2(dealer.CARINO(), 4);
        QCOMPARE(difference(none, reference(store, all.arg(QStringLiteral("1 = 0")), {}, kStockFields)), QString());
    }

    void baskets()
    {
        vorpa::Store &store = fixture->server().store();
        QList<int> customers;
        // Up to four customers with the most basket lines, ties broken by CARINO, so the fullest
        // baskets are the ones compared. The lines > 0 check below fails if every basket was
        // empty.
        QSqlQuery q = store.run(QStringLiteral("SELECT CARINO FROM cari ORDER BY (SELECT COUNT(*) FROM sepet b"
                                               " WHERE b.CARINO = cari.CARINO) DESC, CARINO LIMIT 4"));
        while (q.next())
            customers << q.value(0).toInt();
        QVERIFY(!customers.isEmpty());
        // Several customers' baskets: the manager's connection may read them all.
        const auto manager = fixture->connect(QStringLiteral("MUDUR"));
        TServerMethods1Client proxy(*manager);
        int lines = 0;
        for (int carino : customers) {
            const DataSet got = proxy.SepetVer2(carino);
            lines += got.recordCount();
            const QString why = difference(got, reference(store, kReferenceBasket, {carino}, kBasketFields));
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("customer %1: %2").arg(carino).arg(why)));
        }
        QVERIFY(lines > 0);
    }

    // The copy into the wire form against the copy into a dataset, on the cells that could tell
    // them apart: nulls in every type, texts that are not plain ASCII or not UTF-8 at all, a
    // byte order mark, numbers read from text columns and texts from number columns, dates.
    void wireFormMatchesDataSet()
    {
        // A store of its own in a temporary directory, so the odd cells below never touch the
        // fixture's data.
        QTemporaryDir dir;
        vorpa::Store store(dir.filePath(QStringLiteral("cells.db")));
        store.write([](QSqlDatabase &db) {
            vorpa::Store::run(db, QStringLiteral("CREATE TABLE t (N INTEGER, I INTEGER, D REAL, S TEXT, T TEXT, B BLOB)"));
            vorpa::Store::run(db, QStringLiteral(
                "INSERT INTO t VALUES (1, 42, 1.5, 'ADET', '2024-02-29 13:45:00', X'00FF'),"
                " (2, NULL, NULL, NULL, NULL, NULL),"
                " (3, -7, 0.1, 'DEBRİYAJ KÖRÜĞÜ ŞÇĞ', '2024-01-01', X''),"
                " (4, 2147483647, -0.0, CAST(X'41C328' AS TEXT), '', NULL),"
                " (5, -2147483648, 1e300, CAST(X'EFBBBF414243' AS TEXT), '1899-12-30 00:00:00', X'414243'),"
                " (6, 0, 3, '', '2025-12-31 23:59:59', X'C3')"));
        });
        QSqlDatabase db = store.database();
        const QList<FieldDef> fields = {intField("N"), intField("I"), doubleField("D"), textField("S"),
                                        dateField("T"), {QStringLiteral("B"), vorpa::FieldType::Bytes},
                                        textField("NUMBER_AS_TEXT"), doubleField("TEXT_AS_NUMBER"),
                                        {QStringLiteral("BIG"), vorpa::FieldType::Int64},
                                        {QStringLiteral("FLAG"), vorpa::FieldType::Boolean}};
        const QString sql = QStringLiteral("SELECT N, I, D, S, T, B, D * 3, S, I * 1000000, I FROM t WHERE N >= ? ORDER BY N");
        // Twice, so that the second run takes the kept statement.
        for (int run = 0; run < 2; ++run) {
            // Both copies bind 1, so N >= 1 takes all six rows. The packet must equal the
            // reference dataset's encoding byte for byte, and its decoding must equal that dataset
            // bit for bit.
            const DataSet want = vorpa::sqliteQueryToDataSet(db, sql, {1}, fields);
            const vorpa::EncodedTable got = vorpa::sqliteQueryToPacket(db, sql, {1}, fields);
            QCOMPARE(got.recordCount(), 6);
            QCOMPARE(got.bytes(), vorpa::EncodedTable::fromDataSet(want).bytes());
            QCOMPARE(difference(got.toDataSet(), want), QString());
        }
        // A number too large for a 32-bit column is refused by both, and the statement is
        // handed back so that the next call works.
        const QString tooLarge = QStringLiteral("SELECT I * 10 FROM t WHERE N = ?");
        // Row 4 holds 2147483647, so I * 10 gives 21474836470, above the 32-bit range of X. Row 3
        // then gives -7 * 10 = -70 through the same statement, which shows that the failed call
        // left it usable.
        QVERIFY_THROWS_EXCEPTION(vorpa::DataSetError, vorpa::sqliteQueryToDataSet(db, tooLarge, {4}, {intField("X")}));
        QVERIFY_THROWS_EXCEPTION(vorpa::DataSetError, vorpa::sqliteQueryToPacket(db, tooLarge, {4}, {intField("X")}));
        QCOMPARE(vorpa::sqliteQueryToPacket(db, tooLarge, {3}, {intField("X")}).toDataSet().intValue(0, 0), -70);
        // No rows: the header alone, and an empty dataset back.
        const vorpa::EncodedTable none = vorpa::sqliteQueryToPacket(db, sql, {99}, fields);
        QCOMPARE(none.bytes(), vorpa::EncodedTable::fromDataSet(DataSet(fields)).bytes());
        QCOMPARE(none.toDataSet().recordCount(), 0);
        QCOMPARE(none.toDataSet().fieldCount(), int(fields.size()));
    }

private:
    std::unique_ptr<ServerFixture> fixture;
    std::unique_ptr<vorpa::DSConnection> connection;
    // The DEMO login; its CARINO picks the stock lists, and it is sent along with each search.
    TSonucBilgisi dealer;
};

QTEST_MAIN(TestAppServerResults)
#include "tst_appserver_results.moc"
