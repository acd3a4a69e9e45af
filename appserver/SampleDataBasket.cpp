#include "SampleDataBasket.h"

#include "Store.h"

#include <QSqlDatabase>

namespace vorpa {

// The generated sample already has a delivery list of three, a cargo type with one company and
// one without any, a dealer with selected and unselected basket lines and an overdue balance
// (DEMO), one whose lines are all unselected (AKDENIZ) and one with an empty basket (KARADENIZ).
// What it lacks is a cargo type listing two companies of the same name: the first one's number
// is the one an order takes.
void addBasketSampleData(QSqlDatabase &db)
{
    const int next = Store::scalar(db, QStringLiteral("SELECT COALESCE(MAX(SIRANO), 0) + 1 FROM kargo_firma")).toInt();
    const int kind = Store::scalar(db, QStringLiteral(
        "SELECT TURID FROM kargo_firma GROUP BY TURID HAVING COUNT(*) > 1 ORDER BY TURID LIMIT 1")).toInt();
    const QString name = Store::scalar(db, QStringLiteral(
        "SELECT ADI FROM kargo_firma WHERE TURID = ? ORDER BY SIRANO LIMIT 1"), {kind}).toString();
    Store::run(db, QStringLiteral("INSERT INTO kargo_firma (SIRANO, TURID, ADI, UYARI) VALUES (?, ?, ?, ?)"),
               {next, kind, name, QStringLiteral("Anadolu yakası aktarma merkezinden gönderilir.")});
}

} // namespace vorpa
