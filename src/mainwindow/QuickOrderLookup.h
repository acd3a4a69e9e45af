#pragma once

#include "DataSet.h"
#include "baglantiu.h"

#include <QList>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

namespace vorpa {

class DSConnection;

/// The codes of a quick order looked up with the stock search, on several connection copies at
/// once. Each index is written by one worker only and read by the window after its flag is set.
struct QuickOrderLookup {
    /// What came back for one code.
    enum class Outcome { Exact, Loose, Failed, NotInCatalogue };

    QStringList codes;   // as the stock search field would send them
    QList<int> items;    // the preview line of each code
    QList<int> stoknos;  // the item a code must name (a repeated order), 0: whichever the code names
    TSonucBilgisi session;
    std::vector<DataSet> results;
    std::vector<Outcome> outcomes;
    std::vector<QString> errors;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::vector<bool> applied;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::atomic<bool> cancelled{false};
    std::atomic<int> workersEnded{0};
    int workers = 0;
    QTimer *poll = nullptr;

    /// How many of a search's rows are offered when none of them carries the code exactly.
    static constexpr int MaxLooseCandidates = 20;

    /// Sizes the result slots for the codes given.
    void prepare();
    /// Runs up to maxWorkers workers, each on its own copy of bagc; a worker counts workersEnded
    /// once its connection is closed.
    static void start(const std::shared_ptr<QuickOrderLookup> &job, DSConnection &bagc, int maxWorkers);
    /// The rows of a search result the code names: for a wanted item only that item's row,
    /// else the exact matches or, failing those, the first rows as loose candidates.
    static DataSet pick(const DataSet &result, const QString &code, int stokno, Outcome &outcome);
};

} // namespace vorpa
