#pragma once

#include <QDate>
#include <QSqlDatabase>

namespace vorpa {

/// The account-history cases a random sample business would meet only by chance, added to the
/// generated statements and orders: a "Tahsilat Makbuzu" entry and a statement whose running
/// balance is exactly 0 in one row (dealer 1), a statement that ends in credit (dealer 5), and an
/// order whose seller's note is blanks only (dealer 1). Deterministic for the same data.
void addHistoryCases(QSqlDatabase &db, const QDate &today);

} // namespace vorpa
