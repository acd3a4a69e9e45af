// A reorder list of 200 pasted lines against the reference server over a 20,000-item catalogue:
// from "Eşleştir" to the preview filled, and from "Sepete Ekle" to the basket reloaded, with the
// longest time the user-interface thread could not run its event loop (a 1 ms timer's largest gap).

#include "BasketLines.h"
#include "ConnectionRetry.h"
#include "QuickOrderWindow.h"
#include "ReferenceServer.h"
#include "utils.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int CatalogueSize = 20000;
// A positive VORPA_BENCH_LINES overrides the 200 lines; the basket check at the end of each run
// compares against this count.
const int Lines = qEnvironmentVariableIntValue("VORPA_BENCH_LINES") > 0 ? qEnvironmentVariableIntValue("VORPA_BENCH_LINES") : 200;

// Measures one step: its time and the event loop's largest gap meanwhile.
template <typename Start, typename Signal>
std::pair<double, double> measure(vorpa::QuickOrderWindow &window, Signal signal, Start start)
{
    // Each probe tick records the clock, and the largest gap between neighbouring ticks is the
    // longest time the event loop could not run. For example, ticks at 0, 1.0, 1.9 and 9.4 ms give
    // a gap of 7.5 ms.
    std::vector<qint64> ticks;
    QElapsedTimer clock;
    clock.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { ticks.push_back(clock.nsecsElapsed()); });
    QEventLoop loop;
    const auto connection = QObject::connect(&window, signal, &loop, &QEventLoop::quit);
    probe.start();
    // This first tick is taken before start(), so time that start() spends blocking the thread
    // counts as a gap.
    ticks.push_back(clock.nsecsElapsed());
    start();
    loop.exec();
    // The elapsed time is read as soon as the window's signal quits the loop, before the probe
    // stops.
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    probe.stop();
    QObject::disconnect(connection);
    double gap = 0;
    for (size_t i = 1; i < ticks.size(); ++i)
        gap = std::max(gap, double(ticks[i] - ticks[i - 1]) / 1e6);
    return {elapsed, gap};
}

void BM_QuickOrder200(benchmark::State &state)
{
    // The server and its 20,000-item catalogue are static, so they are built once and reused
    // across iterations.
    static ReferenceServer server({}, CatalogueSize);
    QString text;
    QSqlQuery q = server.store().run(QStringLiteral("SELECT BARKOD FROM stok ORDER BY STOKNO LIMIT ?"), {Lines});
    // Each line is a barcode, a tab and a quantity that cycles from 1 to 5: row 0 gets 1, and row
    // 7 gets 3.
    for (int i = 0; q.next(); ++i)
        text += QStringLiteral("%1\t%2\n").arg(q.value(0).toString()).arg(i % 5 + 1);
    // Every message request is answered Ok, so a modal prompt cannot stop the timed steps.
    vorpa::setMessageHandler([](const vorpa::MessageRequest &) { return vorpa::ModalResult::Ok; });

    double matchMs = 0, addMs = 0, worstGap = 0, matchGapWorst = 0;
    int runs = 0;
    for (auto _ : state) {
        vorpa::DSConnection bagc;
        server.pointAt(bagc);
        TSonucBilgisi sbilgi;
        sbilgi.Kopyala(server.session());
        // The dealer's basket rows are cleared at the start of each iteration, so the count check
        // sees only this run's lines.
        server.store().run(QStringLiteral("DELETE FROM sepet WHERE CARINO = ?"), {sbilgi.CARINO()});
        vorpa::DataSet sepet;
        QWidget owner;
        vorpa::QuickOrderWindow window(&owner, bagc, sbilgi, sepet);
        window.show();
        window.setInputText(text);
        const auto [match, matchGap] =
            measure(window, &vorpa::QuickOrderWindow::matchingFinished, [&] {
                QElapsedTimer t;
                t.start();
                window.eslestirClick();
                if (qEnvironmentVariableIsSet("VORPA_BENCH_TRACE"))
                    qWarning("eslestirClick itself: %lld ms", t.elapsed());
            });
        const auto [add, addGap] =
            measure(window, &vorpa::QuickOrderWindow::addingFinished, [&] { window.sepeteEkleClick(); });
        if (sepet.recordCount() != Lines)
            state.SkipWithError("the basket does not hold every line");
        matchMs += match;
        addMs += add;
        // ui_max_gap_ms covers both steps, while match_gap_ms covers only the matching step.
        worstGap = std::max({worstGap, matchGap, addGap});
        matchGapWorst = std::max(matchGapWorst, matchGap);
        ++runs;
    }
    // std::max(1, runs) keeps the averages finite when no iteration ran.
    state.counters["match_ms"] = matchMs / std::max(1, runs);
    state.counters["add_ms"] = addMs / std::max(1, runs);
    state.counters["ui_max_gap_ms"] = worstGap;
    state.counters["match_gap_ms"] = matchGapWorst;
}
// UseRealTime is needed because the work runs on the event loop and the server rather than only on
// CPU time.
BENCHMARK(BM_QuickOrder200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless a platform is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    vorpa::setRetryDelay(std::chrono::milliseconds(0));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
