/*
 * Reshapes the generated orders in three steps run in a fixed order: repriced open lines for
 * customers 1 and 2, a half-delivered line for the demo customer, and one customer with everything
 * delivered. Repriced lines get new amounts from LineAmounts, and their orders' stored totals are
 * refreshed.
 */
#include "SampleDataBalances.h"

#include "LineAmounts.h"
#include "OrderSql.h"
#include "Store.h"

#include <QSqlQuery>

#include <array>
#include <cmath>

namespace vorpa {

namespace {

// Trakya's dealer account is closed; all its orders have gone out in full.
constexpr int kFullyDeliveredCustomer = 7;
constexpr int kDemoCustomer = 1;

// Refreshes one order's stored totals; it runs once per changed line, so an order with two changed
// lines is totalled twice.
void updateOrderTotals(QSqlDatabase &db, int order)
{
    vorpa::sql::storeOrderTotals(db, order);
}

// The sales manager lowered the price of the first two open lines of the first dealers by a
// tenth; the first price stays in ILKFIYAT.
void changedPrices(QSqlDatabase &db)
{
    for (int customer = 1; customer <= 2; ++customer) {
        // The new price is worked from ILKFIYAT, not BIRIMFIYAT, so running this twice gives the
        // same price instead of lowering it again.
        QSqlQuery lines = Store::run(db, QStringLiteral(
            "SELECT SIRANO, SIPARISNO, MIKTAR, ILKFIYAT, INDIRIMORANI1, INDIRIMORANI2, INDIRIMORANI3, INDIRIMORANI4, KDV"
            " FROM siparis_satir WHERE CARINO = ? AND KALAN > 0 ORDER BY SIRANO LIMIT 2"), {customer});
        // Updates wait until the query has been read to the end, so no row changes while it is
        // being read.
        QList<QVariantList> changes;
        while (lines.next()) {
            // Ninety percent rounded to cents: 19.99 × 90 = 1799.1, rounded to 1799, gives 17.99.
            const double price = std::round(lines.value(3).toDouble() * 90.0) / 100.0;
            const std::array<double, 4> rates{lines.value(4).toDouble(), lines.value(5).toDouble(),
                                              lines.value(6).toDouble(), lines.value(7).toDouble()};
            const LineAmounts a = LineAmounts::compute(lines.value(2).toDouble(), price, rates, lines.value(8).toDouble());
            // The first seven values match the UPDATE's placeholders through mid(0, 7); the
            // eighth, the order number, is used for the totals.
            changes.append({price, a.tutar, a.indirimTutar, a.vergiTutari, a.netBirimFiyat, a.netTutar,
                            lines.value(0), lines.value(1)});
        }
        for (const QVariantList &c : changes) {
            Store::run(db, QStringLiteral(
                "UPDATE siparis_satir SET BIRIMFIYAT = ?, TUTAR = ?, INDIRIMTUTAR = ?, VERGITUTARI = ?,"
                " NETBIRIMFIYAT = ?, NETTUTAR = ? WHERE SIRANO = ?"), c.mid(0, 7));
            updateOrderTotals(db, c.at(7).toInt());
        }
    }
}

// The demo dealer has an order partly prepared whose first line came half.
void partlyDelivered(QSqlDatabase &db)
{
    // Nothing is done if such a line already exists, so the case is made once.
    const QVariant partial = Store::scalar(db, QStringLiteral(
        "SELECT COUNT(*) FROM siparis_satir WHERE CARINO = ? AND TESLIMEDILEN > 0 AND KALAN > 0"), {kDemoCustomer});
    if (partial.toInt() > 0)
        return;
    // At least two pieces keep the delivered half whole, above zero and below the full quantity.
    QSqlQuery line = Store::run(db, QStringLiteral(
        "SELECT l.SIRANO, l.MIKTAR FROM siparis_satir l JOIN siparis o ON o.IDNO = l.SIPARISNO"
        " WHERE l.CARINO = ? AND o.DURUM = 5 AND l.TESLIMEDILEN = 0 AND l.MIKTAR >= 2 ORDER BY l.SIRANO LIMIT 1"),
        {kDemoCustomer});
    if (!line.next())
        return;
    // Rounded down: 5 pieces give 2 delivered and 3 remaining.
    const double delivered = std::floor(line.value(1).toDouble() / 2);
    Store::run(db, QStringLiteral("UPDATE siparis_satir SET TESLIMEDILEN = ?, KALAN = MIKTAR - ? WHERE SIRANO = ?"),
               {delivered, delivered, line.value(0)});
}

void fullyDelivered(QSqlDatabase &db)
{
    // Every line and every order of customer 7 is overwritten, whatever state it was in.
    Store::run(db, QStringLiteral("UPDATE siparis_satir SET TESLIMEDILEN = MIKTAR, KALAN = 0 WHERE CARINO = ?"),
               {kFullyDeliveredCustomer});
    Store::run(db, QStringLiteral("UPDATE siparis SET DURUM = 7 WHERE CARINO = ?"), {kFullyDeliveredCustomer});
}

} // namespace

void addBalanceSamples(QSqlDatabase &db)
{
    changedPrices(db);
    partlyDelivered(db);
    fullyDelivered(db);
}

} // namespace vorpa
