/*
 * Adds hand-made movements to the generated account statements through a short-lived HistoryCases
 * object that holds the database and the reference day. Every entry is dated relative to that day
 * at half past a given hour. A collection writes both a cari_hareket row and a tahsilat_satir row,
 * tied by the movement's IDNO. The cheque and advance amounts are worked out from the statement as
 * it stands at their moments.
 */
#include "SampleDataHistory.h"

#include "DateText.h"
#include "Store.h"
#include "TextRules.h"

#include <QDateTime>
#include <QSqlQuery>

namespace vorpa {

namespace {

constexpr int kDemoDealer = 1;
constexpr int kCreditDealer = 5;

class HistoryCases {
public:
    HistoryCases(QSqlDatabase &db, const QDate &today) : m_db(db), m_today(today) {}

    void run()
    {
        // Sixty days back, before the cheque's moment, so its 250 is already in the balance the
        // cheque settles.
        const QString receiptDay = day(60, 16);
        entry(kDemoDealer, receiptDay, QStringLiteral("Tahsilat Makbuzu"), 0, 250, QStringLiteral("Elden alınan ödeme makbuzu"));

        // A cheque that settles the whole balance, so the running balance reads exactly 0, and
        // its return unpaid a few days later, which brings the debt back as it was.
        const QString settled = day(45, 16);
        // When zero or less is owed, neither the cheque nor its return is added.
        const double balance = runningBalance(kDemoDealer, settled);
        if (balance > 0) {
            collection(kDemoDealer, settled, balance, QStringLiteral("Çek"), QStringLiteral("Çek ile tam ödeme"));
            // The return is a debit of the same amount five days later.
            entry(kDemoDealer, day(40, 16), QStringLiteral("Karşılıksız Çek"), balance, 0,
                  QStringLiteral("Çek karşılıksız çıktı, bakiye geri yüklendi"));
        }

        // An advance payment that leaves the dealer in credit.
        const QString advanceDay = day(1, 16);
        // A negative balance counts as zero: owing 800 gives a 2300 payment and a balance of -1500
        // at that moment.
        const double owed = runningBalance(kCreditDealer, advanceDay);
        collection(kCreditDealer, advanceDay, text::roundMoney(qMax(owed, 0.0) + 1500), QStringLiteral("Havale"),
                   QStringLiteral("Avans ödemesi"));

        Store::run(m_db, QStringLiteral(
            "UPDATE siparis SET SATICINOTU = '   ' WHERE IDNO = (SELECT MIN(IDNO) FROM siparis WHERE CARINO = ?)"),
            {kDemoDealer});
    }

private:
    QString day(int daysAgo, int hour) const
    {
        // day(45, 16) is 16:30 on the 45th day before the reference day.
        return dates::toText(QDateTime(m_today.addDays(-daysAgo), QTime(hour, 30)));
    }

    /// The statement's running balance after every entry up to the moment, summed in the order
    /// and the arithmetic the client uses, so that settling it gives exactly 0 there.
    double runningBalance(int carino, const QString &upTo)
    {
        // Entries at the same moment are taken by IDNO, in the order they were inserted.
        QSqlQuery q = Store::run(m_db, QStringLiteral(
            "SELECT BORC, ALACAK FROM cari_hareket WHERE CARINO = ? AND TARIH <= ? ORDER BY TARIH, IDNO"),
            {carino, upTo});
        double balance = 0;
        while (q.next())
            balance = balance + (q.value(0).toDouble() - q.value(1).toDouble());
        return balance;
    }

    int entry(int carino, const QString &when, const QString &kind, double debit, double credit, const QString &note)
    {
        QSqlQuery q = Store::run(m_db, QStringLiteral(
            "INSERT INTO cari_hareket (CARINO, TARIH, VADETARIHI, TURADI, EVRAK, BORC, ALACAK, GENELACIKLAMA, SATICINO)"
            " VALUES (?, ?, ?, ?, '', ?, ?, ?, (SELECT SATICINO FROM cari WHERE CARINO = ?)) RETURNING IDNO"),
            {carino, when, when, kind, debit, credit, note, carino});
        const int no = Store::returnedId(q);
        // EVRAK needs the IDNO, which is known only after the insert: IDNO 42 gives VRP2025042.
        Store::run(m_db, QStringLiteral("UPDATE cari_hareket SET EVRAK = ? WHERE IDNO = ?"),
                   {QStringLiteral("VRP%1").arg(2025000 + no, 7, 10, QLatin1Char('0')), no});
        return no;
    }

    void collection(int carino, const QString &when, double amount, const QString &kind, const QString &note)
    {
        const int no = entry(carino, when, QStringLiteral("Tahsilat"), 0, amount, note);
        // The movement's IDNO becomes TAHSILATNO; IDNO 42 gives EVRAKNO TH42 and REF R294.
        Store::run(m_db, QStringLiteral(
            "INSERT INTO tahsilat_satir (TAHSILATNO, TARIH, TURU, CINS, VADE, TUTAR, ACIKLAMA, EVRAKNO, REF)"
            " VALUES (?, ?, ?, 'Tahsilat', ?, ?, ?, ?, ?)"),
            {no, when, kind, when, amount, note, QStringLiteral("TH%1").arg(no), QStringLiteral("R%1").arg(no * 7)});
    }

    QSqlDatabase &m_db;
    QDate m_today;
};

} // namespace

void addHistoryCases(QSqlDatabase &db, const QDate &today)
{
    HistoryCases(db, today).run();
}

} // namespace vorpa
