#pragma once

class QSqlDatabase;

namespace vorpa {

/// Sample rows that let the basket and the order confirmation show every case they know.
void addBasketSampleData(QSqlDatabase &db);

} // namespace vorpa
