#pragma once

class QSqlDatabase;

namespace vorpa {

/// Shapes the sample orders so that the outstanding balances show every case: lines whose price
/// was changed after ordering, a partly delivered line of the demo dealer, and a customer whose
/// orders are all delivered. Runs inside the sample data's transaction, after the orders.
void addBalanceSamples(QSqlDatabase &db);

} // namespace vorpa
