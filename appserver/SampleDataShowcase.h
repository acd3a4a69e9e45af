#pragma once

class QSqlDatabase;

namespace vorpa {

/// Rows the demo needs so that every case of the new items, campaign and announcement lists can
/// be shown: new items with and without the campaign flag, a campaign item already in the demo
/// dealer's basket, and announcements of every kind of target in several picture formats.
class SampleDataShowcase {
public:
    /// Runs after the generated business is in place, inside the same transaction.
    static void add(QSqlDatabase &db);
};

} // namespace vorpa
