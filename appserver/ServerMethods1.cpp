/*
 * Answers the session, catalogue and feed calls: each public method first settles who is calling,
 * then reads the store and returns a record, an encoded table or a DataSet. A caller is known
 * either from the connection's proven CallerIdentity, read through connectionCaller, or from the
 * TSonucBilgisi record the client sends. requireSession reconciles the two, and requireRight
 * limits staff to the customers of their seller. Refusals about rights go through refuseRight,
 * which writes a line to standard error before refusing. The stock lists share one SELECT and one
 * field list, kept in the same column order.
 */
#include "ServerMethods1.h"

#include "CallerIdentity.h"
#include "DateText.h"
#include "LogText.h"
#include "PasswordHash.h"
#include "PictureText.h"
#include "OrderSql.h"
#include "QueryTable.h"
#include "Schema.h"
#include "Store.h"
#include "StoreError.h"
#include "TextRules.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>

using vorpa::DataSet;
using vorpa::FieldDef;
using vorpa::Store;
using vorpa::StoreError;
using vorpa::refuse;
using vorpa::dateField;
using vorpa::doubleField;
using vorpa::intField;
using vorpa::textField;

namespace {

// KALAN is ELDEKI less what the undelivered-orders join counts as taken, using 0 when the join
// finds nothing. IND1 and LISTEFIYAT1 are selected a second time near the end to fill INDIRIM and
// ESKIFIYAT.
const QString kStockSelect = QStringLiteral(
    "SELECT s.DURUM, s.DEPO2, s.OEM1, s.OEM2, s.OEM3, s.BARKOD, s.ADI, s.OEM4, s.STOKNO, s.FINISHKOD, s.URETICIKODU,"
    " s.RESIM, s.BARKODNO, s.DIGERADI, s.DPKOD, s.OEMNO, s.BIRIM, s.MARKA, s.MODEL, s.ANAGRUP, s.OZELKOD,"
    " s.ELDEKI - COALESCE(a.ALINAN, 0), s.PKOD, s.KDV, COALESCE(a.ALINAN, 0), s.VERILENSIPARIS, s.LISTEFIYAT1,"
    " s.KAMPFIYAT, s.FIYAT, s.Y, s.K, s.INDIRIMYAZI, s.NETFIYAT, s.KDVDAHIL, s.IND1, s.IND2, s.IND3, s.IND4, s.IND1,"
    " s.LISTEFIYAT1, s.ELDEKI"
    " FROM stok s") + vorpa::sql::undeliveredOrdersJoin(QStringLiteral("s.STOKNO"));

// Each field describes the SELECT column at the same position; some go out under other names, such
// as STOKNO as STOK_STOKNO and the second LISTEFIYAT1 as ESKIFIYAT.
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

// Most searches are narrow; an empty or very short text would otherwise ship the whole catalogue.
constexpr int kSearchLimit = 2000;

} // namespace

QString ServerMethods1::notYoursText(int carino)
{
    return QStringLiteral("Bu cari hesap (%1) için yetkiniz yok.").arg(carino);
}

// Logs the refusal as one line on standard error, then refuses with the same text. The line gives
// the time, the current operation, the caller's user, workstation and address, and the reason. 60
// and 120 are passed to logSafe as its limits for user and workstation. A call with no caller is
// logged as coming from inside the server.
void ServerMethods1::refuseRight(const QString &text)
{
    const vorpa::CallerIdentity *caller = vorpa::currentCaller();
    const QString who = caller ? QStringLiteral("kullanıcı=%1 bilgisayar=%2 adres=%3")
                                     .arg(vorpa::text::logSafe(caller->user, 60),
                                          vorpa::text::logSafe(caller->workstation, 120),
                                          caller->address.toString())
                               : QStringLiteral("sunucu içi çağrı");
    const QString line = QStringLiteral("%1 YETKİ REDDİ %2 %3: %4\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                  vorpa::text::logSafe(vorpa::currentOperation(), 60), who,
                                  vorpa::text::logSafe(text));
    std::fputs(line.toUtf8().constData(), stderr);
    refuse(text);
}

namespace {

/// What BuyukGetir puts in place of the password for a caller that has not proven it: random,
/// and in lower case, which the login window (it turns every letter typed into upper case)
/// can never match.
QString unmatchablePassword()
{
    // 'yok-' and sixteen letters drawn from the system generator, twenty characters in all, none
    // of them upper case.
    QString text = QStringLiteral("yok-");
    for (int i = 0; i < 16; ++i)
        text += QLatin1Char(char('a' + QRandomGenerator::system()->bounded(26)));
    return text;
}

} // namespace

ServerMethods1::ServerMethods1(Store &store)
    : m_store(store)
{
}

// Accepts a record only if it belongs to the caller. With a proven connection, the record's user
// and password must be that connection's; otherwise the stored hash must verify the record's
// password and the account must be active. The record's CARINO then becomes the working account
// and is checked against the caller's rights. A missing record is refused first.
ServerMethods1::Caller ServerMethods1::requireSession(const TSonucBilgisi *record) const
{
    if (!record)
        refuse(QStringLiteral("Oturum bilgisi gönderilmedi."));
    Caller caller;
    if (const std::optional<Caller> proven = connectionCaller()) {
        // The connection proved its user; the record must be that user's, with the password
        // the connection was opened with.
        if (record->Sirano() != proven->sirano)
            refuseRight(QStringLiteral("Oturum bilgisi bu bağlantının kullanıcısına ait değil."));
        // Compared with the plain password the connection proved, not with the stored hash.
        if (record->SIFRE() != vorpa::currentCaller()->password)
            refuseRight(QStringLiteral("Oturum bilgisi geçersiz; lütfen yeniden giriş yapınız."));
        caller = *proven;
    } else {
        // An anonymous caller: the record's password is all there is to check.
        QSqlDatabase db = m_store.database();
        const QVariantList q = vorpa::firstRow(db, QStringLiteral(
            "SELECT SIRANO, CARINO, MUSTERITIPI, SATICINO, ADI, SIFRE, AKTIF FROM kullanici WHERE SIRANO = ?"),
            {record->Sirano()});
        // A user that does not exist and a wrong password get the same message.
        if (q.isEmpty() || !vorpa::passwords::verify(q.at(5).toString(), record->SIFRE()))
            refuseRight(QStringLiteral("Oturum bilgisi geçersiz; lütfen yeniden giriş yapınız."));
        // Checked only after the password, so only someone who knows it sees the inactive message.
        if (q.at(6).toInt() != 1)
            refuse(QStringLiteral("Kullanıcı hesabı aktif değil."));
        caller.sirano = q.at(0).toInt();
        caller.role = q.at(2).toInt();
        caller.saticiNo = q.at(3).toInt();
        caller.adi = q.at(4).toString();
        caller.ownCarino = q.at(1).toInt();
    }
    // A dealer must name its own account; staff may name 0, or a customer of their seller, which
    // is checked just below.
    caller.carino = record->CARINO();
    if (!caller.isStaff() && record->CARINO() != caller.ownCarino)
        refuseRight(notYoursText(record->CARINO()));
    // Staff work without a customer (0) or for one they may serve.
    if (caller.isStaff() && caller.carino != 0)
        requireRight(caller, caller.carino);
    return caller;
}

// Dealers pass only for their own account. Staff need the customer to exist and, when sellerFilter
// is not 0, to belong to that seller. An unknown customer is refused without the rights log line.
void ServerMethods1::requireRight(const Caller &caller, int carino) const
{
    if (!caller.isStaff()) {
        if (carino != caller.ownCarino)
            refuseRight(notYoursText(carino));
        return;
    }
    QSqlDatabase db = m_store.database();
    const QVariantList found = vorpa::firstRow(db, QStringLiteral("SELECT SATICINO FROM cari WHERE CARINO = ?"), {carino});
    const QVariant seller = found.isEmpty() ? QVariant() : found.first();
    if (!seller.isValid())
        refuse(QStringLiteral("Cari hesap bulunamadı (%1).").arg(carino));
    // A sellerFilter of 0 lets staff serve every existing customer.
    if (caller.sellerFilter() != 0 && seller.toInt() != caller.sellerFilter())
        refuseRight(notYoursText(carino));
}

ServerMethods1::Caller ServerMethods1::requireStaff(const TSonucBilgisi *record) const
{
    const Caller caller = requireSession(record);
    if (!caller.isStaff())
        refuseRight(QStringLiteral("Bu işlem yalnızca satış personeline açıktır."));
    return caller;
}

// No identity, or an anonymous one, gives nothing, and the callers fall back on the record. A
// named connection that did not verify is refused, as is a proven user who is gone or inactive.
std::optional<ServerMethods1::Caller> ServerMethods1::connectionCaller() const
{
    const vorpa::CallerIdentity *identity = vorpa::currentCaller();
    if (!identity || identity->anonymous())
        return std::nullopt;
    if (!identity->verified())
        refuseRight(QStringLiteral("Bu işlem için kullanıcı adı ve şifresiyle giriş yapılmalıdır."));
    QSqlDatabase db = m_store.database();
    const QVariantList q = vorpa::firstRow(db, QStringLiteral(
        "SELECT SIRANO, CARINO, MUSTERITIPI, SATICINO, ADI, AKTIF FROM kullanici WHERE SIRANO = ?"), {identity->userId});
    if (q.isEmpty())
        refuseRight(QStringLiteral("Oturum bilgisi geçersiz; lütfen yeniden giriş yapınız."));
    if (q.at(5).toInt() != 1)
        refuse(QStringLiteral("Kullanıcı hesabı aktif değil."));
    Caller caller;
    caller.sirano = q.at(0).toInt();
    caller.ownCarino = q.at(1).toInt();
    // Starts as the user's own account; requireSession replaces it with the record's.
    caller.carino = caller.ownCarino;
    caller.role = q.at(2).toInt();
    caller.saticiNo = q.at(3).toInt();
    caller.adi = q.at(4).toString();
    return caller;
}

// connectionCaller runs first, so an unverified named connection is refused before the account is
// looked up. The existence check holds for every caller, and the right check follows when a proven
// user is known.
void ServerMethods1::requireCustomerRight(int carino) const
{
    const std::optional<Caller> caller = connectionCaller();
    requireCustomer(carino);
    if (caller)
        requireRight(*caller, carino);
}

// Called only for its refusals: a named connection that did not verify, or whose user is gone or
// inactive, is stopped; anonymous ones pass.
void ServerMethods1::requireSignedIn() const
{
    connectionCaller();
}

// Anonymous connections pass; a named one must give its own workstation id, compared with
// surrounding blanks trimmed on both sides.
void ServerMethods1::requireOwnWorkstation(const QString &idsi) const
{
    const vorpa::CallerIdentity *identity = vorpa::currentCaller();
    if (identity && !identity->anonymous() && idsi.trimmed() != identity->workstation.trimmed())
        refuseRight(QStringLiteral("Bilgisayar kimliği bu bağlantının bilgisayarına ait değil."));
}

// Numbers of 0 or below are refused without a query.
void ServerMethods1::requireCustomer(int carino) const
{
    QSqlDatabase db = m_store.database();
    if (carino <= 0 || vorpa::firstRow(db, QStringLiteral("SELECT 1 FROM cari WHERE CARINO = ?"), {carino}).isEmpty())
        refuse(QStringLiteral("Cari hesap bulunamadı (%1).").arg(carino));
}

// Sum of BORC less ALACAK over all the account's movements, rounded to cents, with 0 passed for an
// account without any.
double ServerMethods1::customerBalance(int carino) const
{
    return vorpa::text::roundMoney(m_store.scalar(QStringLiteral(
        "SELECT SUM(BORC - ALACAK) FROM cari_hareket WHERE CARINO = ?"), {carino}, 0.0).toDouble());
}

// Appends the condition, the BARKOD order and a limit only when it is positive: stockSql("s.Y =
// 1", 0) gives the shared SELECT with WHERE s.Y = 1 ORDER BY s.BARKOD and no LIMIT.
QString ServerMethods1::stockSql(const QString &where, int limit)
{
    QString sql = kStockSelect;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY s.BARKOD");
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return sql;
}

vorpa::EncodedTable ServerMethods1::stockQuery(const QString &where, const QVariantList &values, int limit) const
{
    QSqlDatabase db = m_store.database();
    return vorpa::queryToPacket(db, stockSql(where, limit), values, kStockFields);
}

// --- Connections -------------------------------------------------------------------------------

vorpa::CallerIdentity ServerMethods1::authenticate(const vorpa::CallerIdentity &claimed) const
{
    // Starts from the claim with no user id. A user id is set only when the trimmed workstation is
    // registered, its user's name matches exactly and the stored hash verifies the password.
    // Whenever the verdict is not verified, the password is cleared so the verdict does not carry
    // it.
    vorpa::CallerIdentity verdict = claimed;
    verdict.userId = 0;
    const QString workstation = claimed.workstation.trimmed();
    QSqlDatabase db = m_store.database();
    // A blank workstation skips the lookup and goes the failing way.
    const QVariantList q = workstation.isEmpty() ? QVariantList() : vorpa::firstRow(db, QStringLiteral(
        "SELECT u.SIRANO, u.ADI, u.SIFRE FROM istasyon i JOIN kullanici u ON u.SIRANO = i.KULLANICINO"
        " WHERE i.BILGISAYARID = ?"), {workstation});
    // A wrong workstation or name costs what a wrong password does: the time tells nothing.
    if (q.isEmpty() || q.at(1).toString() != claimed.user) {
        vorpa::passwords::spendVerification(claimed.password);
    } else if (vorpa::passwords::verify(q.at(2).toString(), claimed.password)) {
        verdict.userId = q.at(0).toInt();
    }
    if (!verdict.verified())
        verdict.password.clear();
    return verdict;
}

// --- Session --------------------------------------------------------------------------------

std::unique_ptr<TSonucBilgisi> ServerMethods1::BuyukGetir(const QString &idsi)
{
    // Every answer carries the workstation id, the VERSION setting (with 5 passed as its fallback)
    // and Varmi. Only a connection proven as the workstation's own user gets the account and
    // seller details.
    const vorpa::CallerIdentity *connection = vorpa::currentCaller();
    auto record = std::make_unique<TSonucBilgisi>();
    record->setBILGISAYARID(idsi);
    record->setVersion(m_store.scalar(QStringLiteral("SELECT METIN FROM ayar WHERE ANAHTAR = 'VERSION'"), {}, 5).toInt());
    record->setVarmi(false);
    // A blank id returns the record with Varmi false.
    const QString id = idsi.trimmed();
    if (id.isEmpty())
        return record;
    // Answered for the connection's own workstation only: no one learns whose another one is.
    if (connection && !connection->anonymous() && id != connection->workstation.trimmed())
        refuseRight(QStringLiteral("Bilgisayar kimliği bu bağlantının bilgisayarına ait değil."));
    // For a dealer (CARINO above 0), the seller comes from the customer account, otherwise from
    // the user row; missing customer or seller fields read as empty text or 0.
    QSqlQuery q = m_store.run(QStringLiteral(
        "SELECT u.SIRANO, u.ADI, u.CARINO, u.AKTIF, u.MAIL, u.MUSTERITIPI,"
        " COALESCE(c.CARIKOD, ''), COALESCE(c.CARIADI, ''), COALESCE(sa.SATICINO, 0), COALESCE(sa.ADI, ''),"
        " COALESCE(sa.TELEFON, ''), COALESCE(sa.MAIL, '')"
        " FROM istasyon i JOIN kullanici u ON u.SIRANO = i.KULLANICINO"
        " LEFT JOIN cari c ON c.CARINO = u.CARINO"
        " LEFT JOIN satici sa ON sa.SATICINO = CASE WHEN u.CARINO > 0 THEN c.SATICINO ELSE u.SATICINO END"
        " WHERE i.BILGISAYARID = ?"), {id});
    // An unregistered workstation also returns with Varmi false.
    if (!q.next())
        return record;
    record->setVarmi(true);
    // Only a connection that proved this very user gets the account, and the password it proved
    // (the login window compares it with what was typed); anyone else gets a password no one
    // can type, and the login says the name or password is wrong.
    const bool proven = connection && connection->verified() && connection->userId == q.value(0).toInt();
    if (!proven) {
        record->setSIFRE(unmatchablePassword());
        return record;
    }
    record->setSirano(q.value(0).toInt());
    record->setADI(q.value(1).toString());
    // The password the connection proved, not the stored hash.
    record->setSIFRE(connection->password);
    record->setCARINO(q.value(2).toInt());
    record->setAKTIF(q.value(3).toInt());
    record->setKullanicimail(q.value(4).toString());
    record->setMusteriTipi(q.value(5).toInt());
    record->setcarikod(q.value(6).toString());
    record->setCariAdi(q.value(7).toString());
    record->setSaticiNo(q.value(8).toInt());
    record->setSaticiAdi(q.value(9).toString());
    record->setSaticiTelefon(q.value(10).toString());
    record->setSaticiMail(q.value(11).toString());
    return record;
}

// --- Catalogue, information and feeds -------------------------------------------------------

vorpa::EncodedTable ServerMethods1::VorpaStokAraGetir(const QString &kod, const TSonucBilgisi *bilgi)
{
    // Splits the text into tokens. On SQLite, each token of three or more characters becomes a
    // GLOB pattern on the trigram table, all of them in one subquery on rowid; every other token
    // becomes an escaped LIKE on s.ARAMA. For tokens ab and filtre on SQLite, the values run
    // *filtre*, then %ab%. All conditions are joined with AND, and the result is capped at
    // kSearchLimit.
    requireSession(bilgi);
    if (kod.size() > 200)
        refuse(QStringLiteral("Arama metni çok uzun (en çok 200 karakter)."));
    // Tokens of three letters or more are looked up in the trigram index; shorter ones give it
    // nothing to look up and are matched on the rows it leaves (or on the catalogue alone).
    // PostgreSQL's trigram index serves LIKE itself.
    QStringList indexed;
    QStringList conditions;
    QVariantList indexedValues;
    QVariantList values;
    for (const QString &token : vorpa::text::searchTokens(kod)) {
        if (m_store.isSqlite() && token.size() >= 3) {
            // A token holds letters and digits only, so it needs no escaping in a GLOB pattern.
            indexed << QStringLiteral("ARAMA GLOB ?");
            indexedValues << QStringLiteral("*") + token + QStringLiteral("*");
        } else {
            conditions << QStringLiteral("s.ARAMA LIKE ? ESCAPE '\\'");
            values << QStringLiteral("%") + vorpa::text::likeEscaped(token) + QStringLiteral("%");
        }
    }
    if (!indexed.isEmpty()) {
        conditions.prepend(QStringLiteral("s.STOKNO IN (SELECT rowid FROM %1 WHERE %2)")
                               .arg(QLatin1String(vorpa::kSearchIndexTable), indexed.join(QStringLiteral(" AND "))));
        // The subquery is put first among the conditions, so its values go first too and the
        // placeholders stay in step.
        values = indexedValues + values;
    }
    // With no tokens the condition is empty, and the first 2000 items by BARKOD come back.
    return stockQuery(conditions.join(QStringLiteral(" AND ")), values, kSearchLimit);
}

QByteArray ServerMethods1::ResimVer5(int stokno)
{
    requireSignedIn();
    // The item must exist; an item with no picture row gives an empty array.
    if (stokno <= 0 || !m_store.scalar(QStringLiteral("SELECT 1 FROM stok WHERE STOKNO = ?"), {stokno}).isValid())
        refuse(QStringLiteral("Stok bulunamadı (%1).").arg(stokno));
    return m_store.scalar(QStringLiteral("SELECT RESIM FROM stok_resim WHERE STOKNO = ?"), {stokno}).toByteArray();
}

DataSet ServerMethods1::StokHareketVer(int carino, int stokno)
{
    requireCustomerRight(carino);
    if (stokno <= 0 || !m_store.scalar(QStringLiteral("SELECT 1 FROM stok WHERE STOKNO = ?"), {stokno}).isValid())
        refuse(QStringLiteral("Stok bulunamadı (%1).").arg(stokno));
    // The account's invoice lines for this item, oldest first. EVRAK is split after its third
    // character into series and number, and the unused discount and expense columns are 0. The
    // tax-inclusive unit price is the net unit price times 1 + KDV/100.
    QSqlQuery q = m_store.run(QStringLiteral(
        "SELECT s.BARKOD, h.TARIH, h.TURADI, substr(h.EVRAK, 1, 3), substr(h.EVRAK, 4), f.MIKTAR, f.BIRIMFIYAT, f.VERGI,"
        " f.TUTAR, f.INDIRIM1, f.INDIRIM2, 0, 0, 0, 0, 0, 0, f.TOPLAMINDIRIM, 0, 0, f.TOPLAMMASRAF, f.NETBIRIMFIYAT,"
        " f.NETTUTAR, h.VADETARIHI, c.CARIKOD, f.NETBIRIMFIYAT * (1 + f.KDV / 100.0), f.NETTUTAR + f.VERGI,"
        " COALESCE(sa.ADI, '')"
        " FROM fatura_satir f JOIN cari_hareket h ON h.IDNO = f.FATURANO JOIN stok s ON s.STOKNO = f.STOKNO"
        " JOIN cari c ON c.CARINO = h.CARINO LEFT JOIN satici sa ON sa.SATICINO = h.SATICINO"
        " WHERE h.CARINO = ? AND f.STOKNO = ? ORDER BY h.TARIH, f.SIRANO"), {carino, stokno});
    DataSet data = vorpa::queryToDataSet(q, {
        textField("BARKOD"), dateField("TARIH"), textField("TURU"), textField("EVRAKSERI"), textField("EVRAKSIRA"),
        doubleField("MIKTAR"), doubleField("TLBIRIMFIYAT"), doubleField("TLVERGI"), doubleField("TLTUTAR"),
        doubleField("INDIRIM1"), doubleField("INDIRIM2"), doubleField("INDIRIM3"), doubleField("INDIRIM4"),
        doubleField("INDIRIM5"), doubleField("INDIRIM6"), doubleField("INDIRIM7"), doubleField("INDIRIM8"),
        doubleField("TOPLAMINDIRIM"), doubleField("MASRAF1"), doubleField("MASRAF2"), doubleField("TOPLAMMASRAF"),
        doubleField("NETBIRIMFIYAT"), doubleField("NETTLTUTAR"), dateField("VADE"), textField("STOKCARIKOD"),
        doubleField("KDVDAHILBIRIMFIYAT"), doubleField("KDVDAHILTUTAR"), textField("SATICI")});
    // Only that unit price is rounded to cents: a net 10.01 at KDV 18 gives 11.8118, stored as
    // 11.81.
    const int unitColumn = data.fieldIndex(QStringLiteral("KDVDAHILBIRIMFIYAT"));
    for (int row = 0; row < data.recordCount(); ++row)
        data.setDouble(row, unitColumn, vorpa::text::roundMoney(data.doubleValue(row, unitColumn)));
    return data;
}

vorpa::EncodedTable ServerMethods1::YenilerVer2(int carino)
{
    requireCustomerRight(carino);
    // Every item flagged Y = 1, with no limit.
    return stockQuery(QStringLiteral("s.Y = 1"), {}, 0);
}

vorpa::EncodedTable ServerMethods1::KampanyaliVer2(int cario, int satici)
{
    // The right check runs before the test on satici, so an account the caller may not use is
    // refused even when satici is 4.
    requireCustomerRight(cario);
    // Role 4 dealers do not take part in campaigns.
    if (satici == 4)
        return stockQuery(QStringLiteral("1 = 0"), {}, 0);
    return stockQuery(QStringLiteral("s.K > 0"), {}, 0);
}

// Every announcement in SIRANO order, each picture turned into text by EncodePictureText.
std::unique_ptr<TAcilisEkranlariki> ServerMethods1::AcilisEkranlarVer2()
{
    requireSignedIn();
    auto all = std::make_unique<TAcilisEkranlariki>();
    QSqlQuery q = m_store.run(QStringLiteral("SELECT SIRANO, RESIM, BASLIK, ARAMA FROM acilis_ekran ORDER BY SIRANO"));
    while (q.next()) {
        TAcilisEkran entry;
        entry.setSiraNo(q.value(0).toInt());
        entry.setResim(EncodePictureText(q.value(1).toByteArray()));
        entry.setBaslik(q.value(2).toString());
        entry.setArama(q.value(3).toString());
        all->addEkran(std::move(entry));
    }
    return all;
}

QString ServerMethods1::KayanYaziGetir()
{
    requireSignedIn();
    // An unset setting gives an empty string.
    return m_store.scalar(QStringLiteral("SELECT METIN FROM ayar WHERE ANAHTAR = 'KAYANYAZI'"), {}, QString()).toString();
}

QByteArray ServerMethods1::BannerResimVer2()
{
    requireSignedIn();
    // With no BANNER2 row the array is empty.
    return m_store.scalar(QStringLiteral("SELECT VERI FROM ayar WHERE ANAHTAR = 'BANNER2'")).toByteArray();
}

QByteArray ServerMethods1::BannerResimVer3()
{
    requireSignedIn();
    return m_store.scalar(QStringLiteral("SELECT VERI FROM ayar WHERE ANAHTAR = 'BANNER3'")).toByteArray();
}

// Counts for one badge row of the record's account: basket lines, new items, campaign items,
// announcements, and the sum of KALAN on open order lines. Staff working without a customer get
// the counts for account 0.
DataSet ServerMethods1::BalonGetir(const TSonucBilgisi *bil)
{
    const Caller caller = requireSession(bil);
    const int carino = caller.carino;
    DataSet data({intField("SEPET"), intField("YENI"), intField("KAMPANYA"), intField("DUYURU"), doubleField("BAKIYE")});
    const int row = data.appendRow();
    data.setInt(row, 0, m_store.scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino}, 0).toInt());
    data.setInt(row, 1, m_store.scalar(QStringLiteral("SELECT COUNT(*) FROM stok WHERE Y = 1"), {}, 0).toInt());
    // Role 4 callers see 0 campaign items, as KampanyaliVer2 gives no rows for satici 4.
    data.setInt(row, 2, caller.role == 4 ? 0
                                         : m_store.scalar(QStringLiteral("SELECT COUNT(*) FROM stok WHERE K > 0"), {}, 0).toInt());
    data.setInt(row, 3, m_store.scalar(QStringLiteral("SELECT COUNT(*) FROM acilis_ekran"), {}, 0).toInt());
    data.setDouble(row, 4, m_store.scalar(QStringLiteral(
        "SELECT SUM(KALAN) FROM siparis_satir WHERE CARINO = ? AND KALAN > 0"), {carino}, 0.0).toDouble());
    // Leaves the DataSet positioned on its only row.
    data.first();
    return data;
}

// Overdue is the balance less the debits of the last VADE days. With VADE 30, a balance of 5000
// and 3200 debited since, 1800 is overdue and the warning names it. A balance fully covered by
// recent debits gives an empty text.
QString ServerMethods1::CariVadeGunGecmismiBul(int carino)
{
    requireCustomerRight(carino);
    const int term = m_store.scalar(QStringLiteral("SELECT VADE FROM cari WHERE CARINO = ?"), {carino}, 0).toInt();
    const double balance = customerBalance(carino);
    const QString since = vorpa::dates::toText(QDate::currentDate().addDays(-term));
    const double recent = m_store.scalar(QStringLiteral(
        "SELECT SUM(BORC) FROM cari_hareket WHERE CARINO = ? AND TARIH >= ?"), {carino, since}, 0.0).toDouble();
    // What is owed beyond the debts of the last term days has passed its due date.
    const double overdue = vorpa::text::roundMoney(balance - recent);
    // Under one cent, negative results included, nothing is due.
    if (overdue < 0.01)
        return QString();
    return QStringLiteral("Vadesi %1 günü geçmiş %2 TL bakiyeniz bulunmaktadır. Lütfen ödemenizi yapınız.")
        .arg(term)
        .arg(vorpa::text::formatMoney(overdue));
}

// Positions 0 up to this count less one are the ones AcilisREklamVer accepts.
int ServerMethods1::AcilisReklamAdet()
{
    requireSignedIn();
    return m_store.scalar(QStringLiteral("SELECT COUNT(*) FROM acilis_ekran"), {}, 0).toInt();
}

// sira is a zero-based position in SIRANO order, not a SIRANO: 0 is the first announcement, and a
// position past the end is refused.
std::unique_ptr<TAcilisEkran> ServerMethods1::AcilisREklamVer(int sira)
{
    requireSignedIn();
    if (sira < 0)
        refuse(QStringLiteral("Geçersiz reklam sırası (%1).").arg(sira));
    QSqlQuery q = m_store.run(QStringLiteral(
        "SELECT SIRANO, RESIM, BASLIK, ARAMA FROM acilis_ekran ORDER BY SIRANO LIMIT 1 OFFSET ?"), {sira});
    if (!q.next())
        refuse(QStringLiteral("Reklam bulunamadı (%1).").arg(sira));
    auto entry = std::make_unique<TAcilisEkran>();
    entry->setSiraNo(q.value(0).toInt());
    entry->setResim(EncodePictureText(q.value(1).toByteArray()));
    entry->setBaslik(q.value(2).toString());
    entry->setArama(q.value(3).toString());
    return entry;
}
