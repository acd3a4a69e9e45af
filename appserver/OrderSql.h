#pragma once

#include "Store.h"

#include <QSqlQuery>
#include <QString>

namespace vorpa::sql {

/// SQL pieces that several order and stock queries share, so that a state text or the meaning
/// of "ordered but not delivered" is written once.

/// The display text of an order's state, for an order table aliased o.
inline const QString &orderStateText()
{
    static const QString text = QStringLiteral(
        "CASE o.DURUM WHEN 2 THEN 'Alındı' WHEN 3 THEN 'Onaylandı' WHEN 4 THEN 'Görüldü' WHEN 5 THEN 'Parçalı Hazırlandı'"
        " WHEN 6 THEN 'Hazırlandı' WHEN 7 THEN 'Sevk Edildi' ELSE '' END");
    return text;
}

/// A join giving a.ALINAN, the quantity of a stock ordered by customers and not yet delivered
/// (NULL when none), for the stock number in stockColumn.
inline QString undeliveredOrdersJoin(const QString &stockColumn)
{
    return QStringLiteral(" LEFT JOIN (SELECT STOKNO, SUM(KALAN) AS ALINAN FROM siparis_satir WHERE KALAN > 0"
                          " GROUP BY STOKNO) a ON a.STOKNO = ") + stockColumn;
}

/// Sets an order's totals to the sums of its lines. Added here, line by line in line order, rather
/// than by SUM in SQL: an engine sums in the order it happens to read the rows (PostgreSQL's
/// changes with every update of a line), and the last bit of a total must not depend on it.
inline void storeOrderTotals(QSqlDatabase &db, const QVariant &orderNo)
{
    QSqlQuery lines = Store::run(db, QStringLiteral(
        "SELECT TUTAR, INDIRIMTUTAR, VERGITUTARI, NETTUTAR FROM siparis_satir WHERE SIPARISNO = ? ORDER BY SIRANO"),
        {orderNo});
    double totals[4] = {0, 0, 0, 0};
    while (lines.next()) {
        for (int c = 0; c < 4; ++c)
            totals[c] += lines.value(c).toDouble();
    }
    Store::run(db, QStringLiteral("UPDATE siparis SET TUTAR = ?, INDIRIMTUTAR = ?, VERGI = ?, NETTUTAR = ? WHERE IDNO = ?"),
               {totals[0], totals[1], totals[2], totals[3], orderNo});
}

} // namespace vorpa::sql
