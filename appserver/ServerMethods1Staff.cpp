/*
 * Serves staff requests: customer search and lists, counts of baskets and orders by state, order
 * and top-selling stock lists as DataSets, and PDF reports. Most methods first call requireStaff,
 * whose Caller gives a sellerFilter bound twice into "(? = 0 OR c.SATICINO = ?)". A zero filter
 * shows every customer, and any other value shows only that seller's customers. customerList is
 * the shared customer query; CariAra and CariSepetVer narrow it with a WHERE fragment whose values
 * are bound after the two seller ones. RaporGetir instead looks up the user named by idno and
 * picks one of four PDF layouts from raporno and whether carino is given. Its date bounds, like
 * those of the other reports, come from dayRange as half-open text ranges.
 */
#include "ServerMethods1.h"

#include "DateText.h"
#include "OrderSql.h"
#include "PdfDocument.h"
#include "QueryTable.h"
#include "Store.h"
#include "StoreError.h"
#include "TextRules.h"

#include <QDate>
#include <QSqlQuery>

using vorpa::DataSet;
using vorpa::PdfDocument;
using vorpa::Store;
using vorpa::StoreError;
using vorpa::refuse;
using vorpa::dateField;
using vorpa::doubleField;
using vorpa::intField;
using vorpa::textField;

namespace {

// Reads the first ten characters of stored text as yyyy-MM-dd and rewrites them as dd.MM.yyyy,
// dropping any time part. Text that does not parse gives an invalid QDate, whose text is empty.
QString dayText(const QString &stored)
{
    return QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd.MM.yyyy"));
}

/// The whole days a pair of date numbers covers, as stored-text bounds [from, until).
QPair<QString, QString> dayRange(double tarih1, double tarih2)
{
    const QDate from = vorpa::dates::momentFromNumber(tarih1).date();
    const QDate to = vorpa::dates::momentFromNumber(tarih2).date();
    // The end bound is the day after the last day. Rows anywhere on the last day, whatever their
    // time part, still pass TARIH < until. The comparisons rely on stored text sorting like the
    // dates it holds.
    return {vorpa::dates::toText(from), vorpa::dates::toText(to.addDays(1))};
}

// A balance is SUM(BORC - ALACAK), so a positive value is a debit (B) and a negative one a credit
// (A). Anything within half a cent of zero has no side: 0.004 gives an empty text, 12.5 gives B
// and -3 gives A.
QString sideOf(double balance)
{
    if (balance > 0.005)
        return QStringLiteral("B");
    if (balance < -0.005)
        return QStringLiteral("A");
    return QString();
}

} // namespace

// Returns one row per customer the caller may see. The SELECT columns and the field list below are
// matched by position, so both must change together. Column 5 is an empty placeholder that later
// receives the balance side. The order counts use DURUM 2, 3, 4, 6, 5, 7 in that order, so state 6
// feeds HAZIRLANDI and state 5 feeds PARCALIHAZIRLANDI, as in TusSonuclariVer.
DataSet ServerMethods1::customerList(const Caller &caller, const QString &where, const QVariantList &values) const
{
    const int seller = caller.sellerFilter();
    QString sql = QStringLiteral(
        "SELECT c.CARINO, c.CARIKOD, c.CARIADI, COALESCE(sa.ADI, ''), COALESCE(b.BAKIYE, 0), '',"
        " (SELECT COUNT(*) FROM sepet x WHERE x.CARINO = c.CARINO),"
        " (SELECT COUNT(*) FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = 2),"
        " (SELECT COUNT(*) FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = 3),"
        " (SELECT COUNT(*) FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = 4),"
        " (SELECT COUNT(*) FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = 6),"
        " (SELECT COUNT(*) FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = 5),"
        " (SELECT COUNT(*) FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = 7),"
        " c.OZELKOD, c.KOD1, c.KOD2, c.KOD3, c.KOD4, c.KOD5, c.TEL1, c.TEL2, c.ILCE, c.IL, c.GSM, c.YETKILI, c.INDIRIM,"
        " c.VADE, c.VADEKONTROLGUN, c.VADEKONTROLAY, c.VERGIDAIRESI, c.VERGINO, c.ADRES1, c.ADRES2, c.ANAGRUP,"
        " c.ALTGRUP, c.FAX1, c.FAX2, c.EMAIL"
        " FROM cari c LEFT JOIN satici sa ON sa.SATICINO = c.SATICINO"
        " LEFT JOIN (SELECT CARINO, SUM(BORC - ALACAK) AS BAKIYE FROM cari_hareket GROUP BY CARINO) b ON b.CARINO = c.CARINO"
        " WHERE (? = 0 OR c.SATICINO = ?)");
    // The fragment is pasted into the SQL as it stands. Its placeholders come after the two seller
    // ones, which is why the extra values are bound from position 2.
    if (!where.isEmpty())
        sql += QStringLiteral(" AND ") + where;
    sql += QStringLiteral(" ORDER BY c.CARIADI");
    // The query is prepared and bound step by step rather than through run, because the bound list
    // joins the seller pair and the caller's values.
    QSqlDatabase db = m_store.database();
    QSqlQuery query = Store::prepare(db, sql);
    Store::bind(query, 0, seller);
    Store::bind(query, 1, seller);
    for (int i = 0; i < values.size(); ++i)
        Store::bind(query, i + 2, values[i]);
    Store::exec(query);
    DataSet data = vorpa::queryToDataSet(query, {
        intField("CARINO"), textField("CARIKOD"), textField("CARIADI"), textField("SATICISI"), doubleField("TLBAKIYE"),
        textField("DURUM"), intField("SEPET"), intField("ALINDI"), intField("ONAYLANDI"), intField("GORULDU"),
        intField("HAZIRLANDI"), intField("PARCALIHAZIRLANDI"), intField("SEVKEDILDI"), textField("OZELKOD"),
        textField("KOD1"), textField("KOD2"), textField("KOD3"), textField("KOD4"), textField("KOD5"),
        textField("TEL1"), textField("TEL2"), textField("ILCE"), textField("IL"), textField("GSM"),
        textField("YETKILI"), doubleField("INDIRIM"), intField("VADE"), intField("VADEKONTROLGUN"),
        intField("VADEKONTROLAY"), textField("VERGIDAIRESI"), textField("VERGINO"), textField("ADRES1"),
        textField("ADRES2"), textField("ANAGRUP"), textField("ALTGRUP"), textField("FAX1"), textField("FAX2"),
        textField("EMAIL")});
    // The balance is shown as an amount with its side: B (debit) or A (credit).
    for (int row = 0; row < data.recordCount(); ++row) {
        // The balance is rounded before its side is chosen, so that floating residue does not pick
        // one. The absolute value is then kept; for example, -250 becomes 250 with side A.
        const double balance = vorpa::text::roundMoney(data.doubleValue(row, 4));
        data.setString(row, 5, sideOf(balance));
        data.setDouble(row, 4, qAbs(balance));
    }
    data.first();
    return data;
}

// Search text over 100 characters is refused before it is split into tokens. Each token adds one
// LIKE condition on c.ARAMA, and the conditions are joined with AND, so a customer matches only
// when every token appears somewhere in ARAMA, in any order. Text with no tokens adds no condition
// and lists every visible customer.
DataSet ServerMethods1::CariAra(const TSonucBilgisi *bil, const QString &aranan)
{
    const Caller caller = requireStaff(bil);
    if (aranan.size() > 100)
        refuse(QStringLiteral("Arama metni çok uzun (en çok 100 karakter)."));
    QStringList conditions;
    QVariantList values;
    for (const QString &token : vorpa::text::searchTokens(aranan)) {
        conditions << QStringLiteral("c.ARAMA LIKE ? ESCAPE '\\'");
        // likeEscaped makes % and _ in the user's text match literally, with backslash as the
        // ESCAPE character. The surrounding % signs turn each token into a substring match.
        values << QStringLiteral("%") + vorpa::text::likeEscaped(token) + QStringLiteral("%");
    }
    return customerList(caller, conditions.join(QStringLiteral(" AND ")), values);
}

// n = 1 selects customers with any basket row. n from 2 to 7 selects customers with at least one
// order in that DURUM; for example, n = 4 binds 4 as the only extra value.
DataSet ServerMethods1::CariSepetVer(const TSonucBilgisi *bil, int n)
{
    const Caller caller = requireStaff(bil);
    if (n == 1)
        return customerList(caller, QStringLiteral("EXISTS (SELECT 1 FROM sepet x WHERE x.CARINO = c.CARINO)"), {});
    if (n >= 2 && n <= 7)
        return customerList(caller, QStringLiteral(
            "EXISTS (SELECT 1 FROM siparis o WHERE o.CARINO = c.CARINO AND o.DURUM = ?)"), {n});
    // Any other value, such as 0 or 8, is refused here with its number in the message.
    refuse(QStringLiteral("Geçersiz durum kodu (%1): 1 ile 7 arasında olmalıdır.").arg(n));
}

int ServerMethods1::SepetSayisi(const TSonucBilgisi *bil)
{
    const Caller caller = requireStaff(bil);
    const int seller = caller.sellerFilter();
    // Counts customers that have baskets, not basket rows: a customer with three sepet rows counts
    // once.
    return m_store.scalar(QStringLiteral(
        "SELECT COUNT(DISTINCT x.CARINO) FROM sepet x JOIN cari c ON c.CARINO = x.CARINO WHERE (? = 0 OR c.SATICINO = ?)"),
        {seller, seller}, 0).toInt();
}

// A single grouped query returns one count per DURUM, and each state from 2 to 7 goes to its
// setter. Other states are ignored, and states with no orders are never set here. State 5 goes to
// ParcaliHazirlandi and state 6 to Hazirlandi, matching the columns in customerList.
std::unique_ptr<TTusSonuclari> ServerMethods1::TusSonuclariVer(const TSonucBilgisi *bil)
{
    const Caller caller = requireStaff(bil);
    const int seller = caller.sellerFilter();
    auto counts = std::make_unique<TTusSonuclari>();
    QSqlQuery q = m_store.run(QStringLiteral(
        "SELECT o.DURUM, COUNT(*) FROM siparis o JOIN cari c ON c.CARINO = o.CARINO WHERE (? = 0 OR c.SATICINO = ?)"
        " GROUP BY o.DURUM"), {seller, seller});
    while (q.next()) {
        const int n = q.value(1).toInt();
        switch (q.value(0).toInt()) {
        case 2: counts->setAlindi(n); break;
        case 3: counts->setOnaylandi(n); break;
        case 4: counts->setGoruldu(n); break;
        case 5: counts->setParcaliHazirlandi(n); break;
        case 6: counts->setHazirlandi(n); break;
        case 7: counts->setSevkEdildi(n); break;
        default: break;
        }
    }
    return counts;
}

// Starts every single-customer PDF. The headers come in a fixed order: name, code, then the seller
// name as the caller passed it. requireCustomer runs for the same number before the row is read.
PdfDocument ServerMethods1::customerReport(const QString &title, int carino, const QString &saticiadi) const
{
    requireCustomer(carino);
    QSqlQuery head = m_store.run(QStringLiteral("SELECT CARIKOD, CARIADI FROM cari WHERE CARINO = ?"), {carino});
    head.next();
    PdfDocument doc(title);
    doc.addHeader(QStringLiteral("Cari:"), head.value(1).toString());
    doc.addHeader(QStringLiteral("Cari Kod:"), head.value(0).toString());
    doc.addHeader(QStringLiteral("Satıcı:"), saticiadi);
    return doc;
}

namespace {

/// A staff user as the reports see them: the salesperson (role 1) sees only their own customers.
struct ReportReader {
    // The user's MUSTERITIPI. It stays 0 when idno has no active kullanici row, and RaporGetir
    // then refuses, because only 1 and 2 pass.
    int role = 0;
    int ownSeller = 0; // 0: every customer
};

} // namespace

// The user comes from idno, not from a TSonucBilgisi. The checks run in this order: the section
// matches the report number, the connection's user matches idno, the role is 1 or 2, the report is
// 6 or 7, the seller name is at most 100 characters, and the customer exists and belongs to the
// reader. Report 6 gives an account statement or a list of balances and overdue amounts; report 7
// gives invoice lines or per-customer sales totals.
QByteArray ServerMethods1::RaporGetir(int raporno, int bolum, int idno, int carino, const QString &saticiadi,
                                      double tarih1, double tarih2)
{
    if (bolum != raporno)
        refuse(QStringLiteral("Rapor bölümü rapor numarası ile uyuşmuyor."));
    // The report is read as the user it names; on a connection that proved a user, that one.
    if (const std::optional<Caller> caller = connectionCaller(); caller && caller->sirano != idno)
        refuseRight(QStringLiteral("Rapor yalnızca bağlantının kullanıcısı adına alınabilir."));
    ReportReader reader;
    {
        QSqlQuery user = m_store.run(QStringLiteral(
            "SELECT MUSTERITIPI, SATICINO FROM kullanici WHERE SIRANO = ? AND AKTIF = 1"), {idno});
        if (user.next()) {
            reader.role = user.value(0).toInt();
            // Only a salesperson is limited to their own SATICINO; role 2 reads every customer.
            reader.ownSeller = reader.role == 1 ? user.value(1).toInt() : 0;
        }
    }
    if (reader.role != 1 && reader.role != 2)
        refuseRight(QStringLiteral("Raporlar yalnızca satış personeline açıktır."));
    if (raporno != 6 && raporno != 7)
        refuse(QStringLiteral("Bilinmeyen rapor numarası (%1).").arg(raporno));
    if (saticiadi.size() > 100)
        refuse(QStringLiteral("Satıcı adı çok uzun."));
    // carino 0 means no customer was chosen, and only negative numbers are refused here.
    if (carino < 0)
        refuse(QStringLiteral("Cari hesap bulunamadı (%1).").arg(carino));
    if (carino > 0) {
        requireCustomer(carino);
        const int customerSeller = m_store.scalar(QStringLiteral("SELECT SATICINO FROM cari WHERE CARINO = ?"),
                                                  {carino}, 0).toInt();
        // A salesperson may name only a customer whose SATICINO equals their own.
        if (reader.ownSeller != 0 && customerSeller != reader.ownSeller)
            refuseRight(notYoursText(carino));
    }
    const auto [from, until] = dayRange(tarih1, tarih2);
    const QString fromText = dayText(from);
    // The inclusive last day, shown in headers: until minus one day, reformatted. tarih2 on day D
    // gives until D+1, which shows as D again.
    const QString toText = dayText(vorpa::dates::toText(QDate::fromString(until.left(10), QStringLiteral("yyyy-MM-dd")).addDays(-1)));
    const QString seller = saticiadi.trimmed();
    // An empty name or a single dot means every seller.
    const bool everySeller = seller.isEmpty() || seller == QLatin1String(".");

    if (raporno == 6 && carino > 0) {
        PdfDocument doc = customerReport(QStringLiteral("Cari Özeti"), carino, saticiadi);
        doc.addHeader(QStringLiteral("Tarih:"), toText);
        doc.setTable({QStringLiteral("Tarih"), QStringLiteral("Tür"), QStringLiteral("Evrak No"), QStringLiteral("Borç"),
                      QStringLiteral("Alacak"), QStringLiteral("Bakiye")},
                     {2, 3, 2, 2, 2, 2}, {false, false, false, true, true, true});
        // Movements are read from the start of the account up to the end of the last day; tarih1
        // is not used. This makes the running balance start from zero at the first movement.
        QSqlQuery rows = m_store.run(QStringLiteral(
            "SELECT TARIH, TURADI, EVRAK, BORC, ALACAK FROM cari_hareket WHERE CARINO = ? AND TARIH < ? ORDER BY TARIH, IDNO"),
            {carino, until});
        double balance = 0;
        while (rows.next()) {
            // The balance is rounded at each step. For example, BORC 100 gives 100 B, then ALACAK
            // 40 gives 60 B, then ALACAK 80 gives -20, shown as 20 A.
            balance = vorpa::text::roundMoney(balance + rows.value(3).toDouble() - rows.value(4).toDouble());
            doc.addRow({dayText(rows.value(0).toString()), rows.value(1).toString(), rows.value(2).toString(),
                        vorpa::text::formatMoney(rows.value(3).toDouble()), vorpa::text::formatMoney(rows.value(4).toDouble()),
                        vorpa::text::formatMoney(qAbs(balance)) + u' ' + sideOf(balance)});
        }
        doc.addFooter(QStringLiteral("Bakiye: %1 TL %2").arg(vorpa::text::formatMoney(qAbs(balance)), sideOf(balance)));
        // Counts the customer's order lines that still have KALAN above zero, whatever their
        // dates.
        doc.addFooter(QStringLiteral("Açık sipariş satırı: %1").arg(m_store.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM siparis_satir WHERE CARINO = ? AND KALAN > 0"), {carino}, 0).toInt()));
        const QString overdue = CariVadeGunGecmismiBul(carino);
        // The overdue text is added as a footer only when CariVadeGunGecmismiBul returns
        // something.
        if (!overdue.isEmpty())
            doc.addFooter(overdue);
        return doc.toPdf();
    }

    // With no customer, report 6 lists each customer's balance up to the last day and the part of
    // it counted as overdue.
    if (raporno == 6) {
        PdfDocument doc(QStringLiteral("Cari Toplu Alacak Vadeleri"));
        doc.addHeader(QStringLiteral("Tarih:"), toText);
        doc.addHeader(QStringLiteral("Satıcı:"), everySeller ? QStringLiteral("Tümü") : seller);
        doc.setTable({QStringLiteral("Cari Kod"), QStringLiteral("Cari Adı"), QStringLiteral("Satıcı"),
                      QStringLiteral("Vade (Gün)"), QStringLiteral("Bakiye"), QStringLiteral("Vadesi Geçen")},
                     {2, 5, 3, 1, 2, 2}, {false, false, false, true, true, true});
        // A salesperson's list holds their own customers only, whatever name they send.
        QSqlQuery rows = m_store.run(QStringLiteral(
            "SELECT c.CARIKOD, c.CARIADI, COALESCE(sa.ADI, ''), c.VADE,"
            " (SELECT COALESCE(SUM(BORC - ALACAK), 0) FROM cari_hareket h WHERE h.CARINO = c.CARINO AND h.TARIH < ?),"
            " c.CARINO"
            " FROM cari c LEFT JOIN satici sa ON sa.SATICINO = c.SATICINO"
            " WHERE (? = 1 OR sa.ADI = ? OR EXISTS (SELECT 1 FROM kullanici u WHERE u.SATICINO = sa.SATICINO AND u.ADI = ?))"
            " AND (? = 0 OR c.SATICINO = ?)"
            " ORDER BY c.CARIKOD"), {until, everySeller ? 1 : 0, seller, seller, reader.ownSeller, reader.ownSeller});
        double total = 0;
        double totalOverdue = 0;
        int customers = 0;
        while (rows.next()) {
            const double balance = vorpa::text::roundMoney(rows.value(4).toDouble());
            // The term window starts VADE days before until. With VADE 30 it covers the last 30
            // days, including the final day of the report.
            const QString since = vorpa::dates::toText(
                QDate::fromString(until.left(10), QStringLiteral("yyyy-MM-dd")).addDays(-rows.value(3).toInt()));
            // Debits inside the term window are not yet due. This runs one extra query per
            // customer row.
            const double recent = m_store.scalar(QStringLiteral(
                "SELECT COALESCE(SUM(BORC), 0) FROM cari_hareket WHERE CARINO = ? AND TARIH >= ? AND TARIH < ?"),
                {rows.value(5), since, until}, 0.0).toDouble();
            // The overdue amount is the balance minus the recent debits, never below zero. A
            // balance of 1000 with 300 recent gives 700; a balance of 200 with 300 recent gives 0.
            const double overdue = qMax(0.0, vorpa::text::roundMoney(balance - recent));
            total += balance;
            totalOverdue += overdue;
            ++customers;
            doc.addRow({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                        QString::number(rows.value(3).toInt()), vorpa::text::formatMoney(balance),
                        vorpa::text::formatMoney(overdue)});
        }
        doc.addFooter(QStringLiteral("Cari sayısı: %1").arg(customers));
        doc.addFooter(QStringLiteral("Toplam bakiye: %1 TL").arg(vorpa::text::formatMoney(total)));
        doc.addFooter(QStringLiteral("Toplam vadesi geçen: %1 TL").arg(vorpa::text::formatMoney(totalOverdue)));
        return doc.toPdf();
    }

    // Report 7 for one customer lists movements whose TURADI contains Fatura within [from, until).
    // BORC counts as sales and ALACAK as returns.
    if (carino > 0) {
        PdfDocument doc = customerReport(QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"), carino, saticiadi);
        doc.addHeader(QStringLiteral("Tarih Aralığı:"), fromText + QStringLiteral(" - ") + toText);
        doc.setTable({QStringLiteral("Tarih"), QStringLiteral("Evrak No"), QStringLiteral("Tür"), QStringLiteral("Satıcı"),
                      QStringLiteral("Satış"), QStringLiteral("İade")},
                     {2, 2, 3, 3, 2, 2}, {false, false, false, false, true, true});
        // The Satıcı column here comes from the movement's own SATICINO, not from the customer's.
        QSqlQuery rows = m_store.run(QStringLiteral(
            "SELECT h.TARIH, h.EVRAK, h.TURADI, COALESCE(sa.ADI, ''), h.BORC, h.ALACAK FROM cari_hareket h"
            " LEFT JOIN satici sa ON sa.SATICINO = h.SATICINO"
            " WHERE h.CARINO = ? AND h.TARIH >= ? AND h.TARIH < ? AND h.TURADI LIKE '%Fatura%' ORDER BY h.TARIH, h.IDNO"),
            {carino, from, until});
        double sales = 0;
        double refunds = 0;
        while (rows.next()) {
            sales += rows.value(4).toDouble();
            refunds += rows.value(5).toDouble();
            doc.addRow({dayText(rows.value(0).toString()), rows.value(1).toString(), rows.value(2).toString(),
                        rows.value(3).toString(), vorpa::text::formatMoney(rows.value(4).toDouble()),
                        vorpa::text::formatMoney(rows.value(5).toDouble())});
        }
        doc.addFooter(QStringLiteral("Toplam satış: %1 TL").arg(vorpa::text::formatMoney(sales)));
        doc.addFooter(QStringLiteral("Toplam iade: %1 TL").arg(vorpa::text::formatMoney(refunds)));
        // Net is sales minus returns; for example, 1500 and 200 give 1300.
        doc.addFooter(QStringLiteral("Net satış: %1 TL").arg(vorpa::text::formatMoney(sales - refunds)));
        return doc.toPdf();
    }

    // No customer chosen: the salesperson's table over every customer of theirs, one line each.
    int sellerNo = 0;
    QString sellerName = QStringLiteral("Tümü");
    if (!everySeller) {
        // The name is tried first as a satici.ADI and then as the name of a kullanici linked to a
        // seller. LIMIT 1 keeps the first row found.
        QSqlQuery named = m_store.run(QStringLiteral(
            "SELECT SATICINO, ADI FROM satici WHERE ADI = ?"
            " UNION ALL SELECT sa.SATICINO, sa.ADI FROM kullanici u JOIN satici sa ON sa.SATICINO = u.SATICINO"
            " WHERE u.ADI = ? LIMIT 1"), {seller, seller});
        // A name that matches neither is refused.
        if (!named.next())
            refuse(QStringLiteral("Satıcı bulunamadı: %1").arg(seller));
        sellerNo = named.value(0).toInt();
        sellerName = named.value(1).toString();
    }
    // A salesperson who names another seller is refused. Naming no one, or themselves, always ends
    // with their own seller and that seller's stored name.
    if (reader.ownSeller != 0) {
        if (sellerNo != 0 && sellerNo != reader.ownSeller)
            refuse(QStringLiteral("Bu satıcının carileri için yetkiniz yok."));
        sellerNo = reader.ownSeller;
        sellerName = m_store.scalar(QStringLiteral("SELECT ADI FROM satici WHERE SATICINO = ?"), {sellerNo},
                                    QString()).toString();
    }
    PdfDocument doc(QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"));
    doc.addHeader(QStringLiteral("Satıcı:"), sellerName);
    doc.addHeader(QStringLiteral("Tarih Aralığı:"), fromText + QStringLiteral(" - ") + toText);
    doc.setTable({QStringLiteral("Cari Kod"), QStringLiteral("Cari Adı"), QStringLiteral("Satıcı"), QStringLiteral("Fatura"),
                  QStringLiteral("Satış"), QStringLiteral("İade"), QStringLiteral("Net")},
                 {2, 6, 3, 2, 2, 2, 2}, {false, false, false, true, true, true, true});
    // The filters on h sit in the ON clause, so customers with no invoices in the range still
    // appear, with a count of 0 and sums made 0 by COALESCE. sellerNo 0 lists every customer.
    QSqlQuery rows = m_store.run(QStringLiteral(
        "SELECT c.CARIKOD, c.CARIADI, COALESCE(sa.ADI, ''), COUNT(h.IDNO), COALESCE(SUM(h.BORC), 0),"
        " COALESCE(SUM(h.ALACAK), 0)"
        " FROM cari c LEFT JOIN satici sa ON sa.SATICINO = c.SATICINO"
        " LEFT JOIN cari_hareket h ON h.CARINO = c.CARINO AND h.TARIH >= ? AND h.TARIH < ? AND h.TURADI LIKE '%Fatura%'"
        " WHERE (? = 0 OR c.SATICINO = ?)"
        " GROUP BY c.CARINO, c.CARIKOD, c.CARIADI, sa.ADI ORDER BY c.CARIKOD"), {from, until, sellerNo, sellerNo});
    double sales = 0;
    double refunds = 0;
    int customers = 0;
    while (rows.next()) {
        const double sold = rows.value(4).toDouble();
        const double returned = rows.value(5).toDouble();
        sales += sold;
        refunds += returned;
        ++customers;
        doc.addRow({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                    QString::number(rows.value(3).toInt()), vorpa::text::formatMoney(sold),
                    vorpa::text::formatMoney(returned), vorpa::text::formatMoney(sold - returned)});
    }
    doc.addFooter(QStringLiteral("Cari sayısı: %1").arg(customers));
    doc.addFooter(QStringLiteral("Toplam satış: %1 TL").arg(vorpa::text::formatMoney(sales)));
    doc.addFooter(QStringLiteral("Toplam iade: %1 TL").arg(vorpa::text::formatMoney(refunds)));
    doc.addFooter(QStringLiteral("Net satış: %1 TL").arg(vorpa::text::formatMoney(sales - refunds)));
    return doc.toPdf();
}

// Lists orders dated in [from, until) for the customers the caller may see, with one state-text
// column from orderStateText. LEFT JOINs keep orders that lack a cargo type, delivery, user or
// cargo firm, and show those names as empty. Fields are matched to columns by position.
DataSet ServerMethods1::RaporAlinanSiparisler(const TSonucBilgisi *bilgi, double tarih1, double tarih2)
{
    const Caller caller = requireStaff(bilgi);
    const int seller = caller.sellerFilter();
    const auto [from, until] = dayRange(tarih1, tarih2);
    QSqlQuery q = m_store.run(QStringLiteral(
        "SELECT COALESCE(sa.ADI, ''), o.IDNO, o.CARINO, o.TARIH, o.KUR, o.KURTL, o.VERENIDNO, COALESCE(k.ADI, ''),"
        " COALESCE(t.ADI, ''), COALESCE(u.ADI, ''), c.CARIKOD, c.CARIADI, ") + vorpa::sql::orderStateText() + QStringLiteral(
        ", COALESCE(f.ADI, ''), o.VERGI, o.NETTUTAR, o.TUTAR"
        " FROM siparis o JOIN cari c ON c.CARINO = o.CARINO LEFT JOIN satici sa ON sa.SATICINO = c.SATICINO"
        " LEFT JOIN kargo_turu k ON k.ID = o.KARGOID LEFT JOIN teslim t ON t.ID = o.TESLIMID"
        " LEFT JOIN kullanici u ON u.SIRANO = o.VERENIDNO LEFT JOIN kargo_firma f ON f.SIRANO = o.KARGOFIRMANO"
        " WHERE o.TARIH >= ? AND o.TARIH < ? AND (? = 0 OR c.SATICINO = ?) ORDER BY o.TARIH, o.IDNO"),
        {from, until, seller, seller});
    return vorpa::queryToDataSet(q, {
        textField("SATICIADI"), doubleField("IDNO"), intField("CARINO"), dateField("TARIH"), textField("KUR"),
        doubleField("KURTL"), intField("VERENIDNO"), textField("KARGO"), textField("TESLIM"), textField("VEREN"),
        textField("CARIKOD"), textField("CARIADI"), textField("DURUM"), textField("KARGOADI"), doubleField("VERGI"),
        doubleField("NETTUTAR"), doubleField("TUTAR")});
}

// Joins invoice lines to their cari_hareket row through FATURANO = IDNO and keeps rows whose
// TURADI is exactly 'Satış Faturası', dated in range, for the caller's visible customers. Lines
// are summed per stock and sorted by quantity, largest first, with barcode breaking ties. At most
// 500 rows are returned.
DataSet ServerMethods1::RaporEnCokSatilanStoklar(const TSonucBilgisi *bilgi, double tarih1, double tarih2)
{
    const Caller caller = requireStaff(bilgi);
    const int seller = caller.sellerFilter();
    const auto [from, until] = dayRange(tarih1, tarih2);
    QSqlQuery q = m_store.run(QStringLiteral(
        "SELECT s.BARKOD, s.URETICIKODU, s.ADI, s.ANAGRUP, SUM(f.MIKTAR), SUM(f.NETTUTAR), SUM(f.VERGI), SUM(f.TUTAR)"
        " FROM fatura_satir f JOIN cari_hareket h ON h.IDNO = f.FATURANO JOIN stok s ON s.STOKNO = f.STOKNO"
        " JOIN cari c ON c.CARINO = h.CARINO"
        " WHERE h.TURADI = 'Satış Faturası' AND h.TARIH >= ? AND h.TARIH < ? AND (? = 0 OR c.SATICINO = ?)"
        " GROUP BY s.STOKNO, s.BARKOD, s.URETICIKODU, s.ADI, s.ANAGRUP ORDER BY SUM(f.MIKTAR) DESC, s.BARKOD LIMIT 500"),
        {from, until, seller, seller});
    return vorpa::queryToDataSet(q, {
        textField("BARKOD"), textField("KOD"), textField("ADI"), textField("DEPARTMAN"), doubleField("MIKTAR"),
        doubleField("NETTUTAR"), doubleField("TLVERGI"), doubleField("TUTAR")});
}
