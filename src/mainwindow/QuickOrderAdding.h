#pragma once

#include "DataSet.h"
#include "baglantiu.h"

#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vorpa {

class DSConnection;

/// What became of a quick order line.
enum class QuickOrderState { Waiting, Ready, NeedsChoice, NotFound, NotInCatalogue, Invalid, LookupFailed, Added,
                             Updated, Skipped, Failed };

/// The quick order lines being put into the basket, in order, on one connection copy.
struct QuickOrderAdding {
    struct Line {
        int item = 0;
        int stokno = 0;
        QString barkod;
        QString adi;
        double miktar = 0;
        double kdv = 0;
        double fiyat = 0;
        int k = 0;
        double ind[4] = {0, 0, 0, 0};
        // The last attempt broke off without an answer, with the item's basket quantity before it.
        bool uncertain = false;
        double quantityBefore = -1;
        // Results.
        QuickOrderState state = QuickOrderState::Failed;
        QString reason;
        bool nowUncertain = false;
        double nowBefore = -1;
    };
    std::vector<Line> lines;
    TSonucBilgisi session;
    bool updateExisting = true;
    std::atomic<int> finished{0};
    // The basket as the server holds it after the run, fetched once on the worker.
    std::optional<DataSet> basket;
    QTimer *poll = nullptr;

    /// Adds or updates every line on the calling thread (a worker), over connection, which it
    /// closes at the end. A line already in the basket is raised by the new quantity or skipped,
    /// and a line whose last answer was lost is not sent twice when the basket shows it arrived.
    static void run(QuickOrderAdding &job, DSConnection &connection);
};

} // namespace vorpa
