#include "QuickOrderLookup.h"

#include "DSConnection.h"
#include "QuickOrderMatch.h"
#include "proxim.h"

#include <QThreadPool>

namespace vorpa {

namespace {

// The lookups wait on the network for most of their time, so they get threads of their own:
// on the shared pool they would hold the threads the raster painter borrows to fill large areas,
// and the window would not repaint until they end.
QThreadPool &lookupPool(int workers)
{
    static QThreadPool pool;
    if (pool.maxThreadCount() < workers)
        pool.setMaxThreadCount(workers);
    return pool;
}

} // namespace

void QuickOrderLookup::prepare()
{
    const size_t count = size_t(codes.size());
    while (stoknos.size() < codes.size())
        stoknos << 0;
    results.resize(count);
    outcomes.assign(count, Outcome::Failed);
    errors.resize(count);
    applied.assign(count, false);
    done = std::make_unique<std::atomic<bool>[]>(count);
}

DataSet QuickOrderLookup::pick(const DataSet &result, const QString &code, int stokno, Outcome &outcome)
{
    if (stokno > 0) {
        // A repeated order names its item already: only that item will do, never a look-alike.
        const int column = result.fieldIndex(QStringLiteral("STOK_STOKNO"));
        QList<int> rows;
        for (int row = 0; column >= 0 && row < result.recordCount(); ++row)
            if (result.value(row, column).toInt() == stokno)
                rows << row;
        outcome = rows.isEmpty() ? Outcome::NotInCatalogue : Outcome::Exact;
        return QuickOrderMatch::rowsOf(result, rows.mid(0, 1));
    }
    QList<int> exact = QuickOrderMatch::exactMatches(result, code);
    outcome = Outcome::Exact;
    if (exact.isEmpty()) {
        for (int row = 0; row < result.recordCount() && row < MaxLooseCandidates; ++row)
            exact << row;
        outcome = Outcome::Loose;
    }
    return QuickOrderMatch::rowsOf(result, exact);
}

void QuickOrderLookup::start(const std::shared_ptr<QuickOrderLookup> &job, DSConnection &bagc, int maxWorkers)
{
    job->workers = qMin(maxWorkers, int(job->codes.size()));
    for (int w = 0; w < job->workers; ++w) {
        // The worker holds the only reference, so the connection ends on the thread that used it.
        lookupPool(maxWorkers).start([job, connection = std::shared_ptr<DSConnection>(bagc.CloneConnection())]() mutable {
            TSonucBilgisi session;
            session.Kopyala(job->session);
            for (;;) {
                const int index = job->next.fetch_add(1);
                if (index >= int(job->codes.size()) || job->cancelled)
                    break;
                const size_t at = size_t(index);
                try {
                    connection->Open();
                    DataSet result;
                    {
                        TServerMethods1Client proxy(*connection);
                        result = proxy.VorpaStokAraGetir(job->codes.at(index), &session);
                    }
                    Outcome outcome = Outcome::Exact;
                    job->results[at] = pick(result, job->codes.at(index), job->stoknos.at(index), outcome);
                    job->outcomes[at] = outcome;
                } catch (const std::exception &error) {
                    job->outcomes[at] = Outcome::Failed;
                    job->errors[at] = QString::fromUtf8(error.what());
                }
                job->done[at].store(true, std::memory_order_release);
                job->finished.fetch_add(1);
            }
            // The socket belongs to this thread; it goes here, before the window hears of the end.
            connection->Close();
            connection.reset();
            job->workersEnded.fetch_add(1);
        });
    }
}

} // namespace vorpa
