// 16 clients on loopback against the reference server with the full 20,000-item catalogue:
// basket loads (SepetVer2) and a stock search that returns about 500 rows (VorpaStokAraGetir).
// Google Benchmark reports the calls per second; the latency percentiles over every call of a run
// are printed after it.
// Orders: 4 dealers at once, each adding one line to its basket and sending it as an order, over
// and over; every order is a durable commit, so this is the figure the store's sync setting moves.
// Then one stock list of all 20,000 items, answered one call at a time: the operation's own time
// (what the call log shows), the encoding of its answer, and, measured in the same run, a plain
// SQLite read of the same statement with every cell read in its own type, which is the most this
// store allows; the ratio of the two is printed.
// Last, the same figures on SQLite and on a throwaway PostgreSQL server side by side (each store
// with its own 20,000-item sample data), and the calls per second of 16 clients spread over one,
// two and three servers on one PostgreSQL database.

#include "AppServer.h"
#include "DSConnection.h"
#include "FrameCodec.h"
#include "Dispatcher.h"
#include "OperationBindings.h"
#include "SampleData.h"
#include "ServerMethods1.h"
#include "Store.h"
#include "proxim.h"

#include <QGuiApplication>
#include <QMutex>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

quint16 serverPort = 0;
TSonucBilgisi dealer;
QMutex latencyLock;
std::map<std::string, std::vector<double>> latencies; // milliseconds per call, by benchmark

constexpr int kClients = 16;
constexpr int kCallsPerClient = 150;
const QString kSearch = QStringLiteral("BOSCH");

// A connection speaking for a sample user, as the client's after its login. version: the
// protocol version offered; 1 sends nothing compressed, 2 zlib, 3 (today's) Zstandard unless the
// client asks for nothing compressed, as it does on loopback by itself (compressed false).
// Versions 1 and 2 cannot say who is calling: they are served as anonymous callers (see main).
std::unique_ptr<vorpa::DSConnection> openConnection(const QString &user = QStringLiteral("DEMO"),
                                                    quint16 version = vorpa::FrameCodec::ProtocolVersion,
                                                    bool compressed = false)
{
    auto connection = std::make_unique<vorpa::DSConnection>();
    connection->setHostName(QStringLiteral("127.0.0.1"));
    connection->setPort(serverPort);
    connection->setProtocolVersion(version);
    connection->setCompression(compressed ? vorpa::DSConnection::Compression::On : vorpa::DSConnection::Compression::Auto);
    connection->setCredentials(QStringLiteral("VORPA-") + user, user, vorpa::SampleData::samplePassword(user));
    connection->Open();
    return connection;
}

template <typename Call>
void runClient(benchmark::State &state, const char *name, const Call &call)
{
    auto connection = openConnection(QStringLiteral("DEMO"), quint16(state.range(0)), state.range(1) != 0);
    std::vector<double> mine;
    mine.reserve(kCallsPerClient);
    qint64 rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TServerMethods1Client proxy(*connection);
        rows += call(proxy);
        mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows/call"] = benchmark::Counter(double(rows) / double(state.iterations()), benchmark::Counter::kAvgThreads);
    QMutexLocker lock(&latencyLock);
    auto &all = latencies[std::string(name) + " version " + std::to_string(state.range(0))
                          + (state.range(1) ? " compressed" : " plain")];
    all.insert(all.end(), mine.begin(), mine.end());
}

void BasketLoad(benchmark::State &state)
{
    runClient(state, "BasketLoad (SepetVer2)", [](TServerMethods1Client &proxy) { return proxy.SepetVer2(dealer.CARINO()).recordCount(); });
}

void StockSearch(benchmark::State &state)
{
    runClient(state, "StockSearch (VorpaStokAraGetir)", [](TServerMethods1Client &proxy) { return proxy.VorpaStokAraGetir(kSearch, &dealer).recordCount(); });
}

struct OrderItem {
    int stokno = 0;
    QString code;
    double vat = 0;
    double price = 0;
};
OrderItem orderItem;
int cargoKind = 0;
int cargoCompany = 0;
constexpr int kOrderClients = 4;
constexpr int kOrdersPerClient = 100;
const char *const kDealers[kOrderClients] = {"VORPA-DEMO", "VORPA-EGE", "VORPA-MARMARA", "VORPA-KARADENIZ"};

void OrderSend(benchmark::State &state)
{
    const QString workstation = QString::fromLatin1(kDealers[state.thread_index() % kOrderClients]);
    auto connection = openConnection(workstation.mid(6));
    TServerMethods1Client proxy(*connection);
    TSonucBilgisi me;
    me.Kopyala(*proxy.BuyukGetir(workstation));
    std::vector<double> mine;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        proxy.SepetEkle2(&me, me.CARINO(), orderItem.stokno, orderItem.code, QString(), 1, orderItem.vat, orderItem.price, 0,
                         me.Sirano(), 0, 0, 0, 0);
        if (!proxy.SiparisKaydet(&me, me.CARINO(), 1, cargoKind, QString(), me.Sirano(), cargoCompany))
            state.SkipWithError("order not stored");
        mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["orders/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    QMutexLocker lock(&latencyLock);
    auto &all = latencies["OrderSend (SepetEkle2 + SiparisKaydet)"];
    all.insert(all.end(), mine.begin(), mine.end());
}

// Each at protocol version 1 (nothing compressed, as before compression), 2 (zlib, always), and 3
// as the client speaks it on loopback (nothing compressed) and as it does across a line
// (Zstandard), so that what compression costs the two cores is seen in one run.
void versions(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"version", "compressed"})->Args({1, 0})->Args({2, 1})->Args({3, 0})->Args({3, 1});
}
BENCHMARK(BasketLoad)->Apply(versions)->Threads(kClients)->Iterations(kCallsPerClient)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StockSearch)->Apply(versions)->Threads(kClients)->Iterations(kCallsPerClient)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OrderSend)->Threads(kOrderClients)->Iterations(kOrdersPerClient)->UseRealTime()->Unit(benchmark::kMillisecond);

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Steps through the statement reading every cell as its stored type; returns the rows read.
int plainRead(sqlite3_stmt *statement)
{
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(statement, c); break;
            case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(statement, c)); break;
            case SQLITE_TEXT:
                sink += *sqlite3_column_text(statement, c) + sqlite3_column_bytes(statement, c);
                break;
            default: break;
            }
        }
    }
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(sink);
    return rows;
}

// One 500-row search at a time: the server's own time (call log), its encoding, and the
// client's decoding of the frame into a dataset, which the concurrent runs above share the same
// two cores with.
void searchOneAtATime(vorpa::Dispatcher &dispatcher, const qint64 &operationMicroseconds)
{
    constexpr int kRuns = 51;
    const vorpa::CallMessage call{2, QStringLiteral("TServerMethods1.VorpaStokAraGetir"),
                                  {vorpa::WireValue::fromString(kSearch), vorpa::WireValue::fromRecord(dealer.toJson())}};
    std::vector<double> operationMs, answerMs, decodeMs;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray frame = dispatcher.answer(call);
        answerMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        operationMs.push_back(double(operationMicroseconds) / 1e3);
        clock.restart();
        auto message = vorpa::FrameCodec::decode(frame.mid(vorpa::FrameCodec::HeaderSize));
        auto *reply = std::get_if<vorpa::ReplyMessage>(&message);
        rows = reply ? reply->result.takeTable().recordCount() : -1;
        decodeMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("Search of %d rows, one call at a time (median of %d):\n"
                "  operation (call log)       %7.2f ms\n"
                "  operation + encoding       %7.2f ms\n"
                "  client decoding            %7.2f ms\n",
                rows, kRuns, median(operationMs), median(answerMs), median(decodeMs));
}

/// The 20,000-row list answered once through the dispatcher, operation and encoding: the median
/// of a few runs, in milliseconds. Every item is made new first.
double wholeListMs(vorpa::Store &store, int carino)
{
    store.write([](QSqlDatabase &db) { vorpa::Store::run(db, QStringLiteral("UPDATE stok SET Y = 1")); });
    ServerMethods1 methods(store);
    vorpa::Dispatcher dispatcher;
    vorpa::registerOperations(dispatcher, methods);
    const vorpa::CallMessage call{1, QStringLiteral("TServerMethods1.YenilerVer2"), {vorpa::WireValue::fromInt32(carino)}};
    std::vector<double> ms;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(dispatcher.answer(call));
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

/// clients at once, each on a connection of its own to one of ports (in turn), speaking for a
/// dealer, each making calls calls; the calls per second of them all, or NaN when a client failed
/// (a figure of fewer calls than asked would flatter).
template <typename Call>
double callsPerSecond(const std::vector<quint16> &ports, int clients, int calls, const Call &call)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < clients; ++k) {
        threads.emplace_back([&, k] {
            try {
                vorpa::DSConnection connection;
                connection.setHostName(QStringLiteral("127.0.0.1"));
                connection.setPort(ports[size_t(k) % ports.size()]);
                const QString workstation = QString::fromLatin1(kDealers[k % kOrderClients]);
                const QString user = workstation.mid(6);
                connection.setCredentials(workstation, user, vorpa::SampleData::samplePassword(user));
                connection.Open();
                TServerMethods1Client proxy(connection);
                TSonucBilgisi me;
                me.Kopyala(*proxy.BuyukGetir(workstation));
                for (int i = 0; i < calls; ++i)
                    call(proxy, me);
            } catch (const std::exception &) {
                ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (failures > 0) {
        std::fprintf(stderr, "%d clients failed\n", failures.load());
        return std::nan("");
    }
    return double(clients) * calls / seconds;
}

struct Figures {
    double list = 0, search = 0, basket = 0, orders = 0;
};

Figures storeFigures(vorpa::AppServer &server)
{
    Figures f;
    const std::vector<quint16> port{server.port()};
    f.basket = callsPerSecond(port, kClients, kCallsPerClient, [](TServerMethods1Client &p, const TSonucBilgisi &me) {
        benchmark::DoNotOptimize(p.SepetVer2(me.CARINO()).recordCount());
    });
    f.search = callsPerSecond(port, kClients, kCallsPerClient, [](TServerMethods1Client &p, const TSonucBilgisi &me) {
        benchmark::DoNotOptimize(p.VorpaStokAraGetir(kSearch, &me).recordCount());
    });
    vorpa::Store &store = server.store();
    QSqlQuery item = store.run(QStringLiteral("SELECT STOKNO, BARKOD, KDV, FIYAT FROM stok ORDER BY STOKNO LIMIT 1"));
    QSqlQuery cargo = store.run(QStringLiteral(
        "SELECT TURID, MIN(SIRANO) FROM kargo_firma GROUP BY TURID HAVING COUNT(*) = 1 ORDER BY TURID"));
    if (item.next() && cargo.next()) {
        const OrderItem it{item.value(0).toInt(), item.value(1).toString(), item.value(2).toDouble(), item.value(3).toDouble()};
        const int kind = cargo.value(0).toInt();
        const int company = cargo.value(1).toInt();
        // An unfinished read keeps its snapshot, and the list's write below could not start.
        item.finish();
        cargo.finish();
        f.orders = callsPerSecond(port, kOrderClients, 50, [&](TServerMethods1Client &p, const TSonucBilgisi &me) {
            p.SepetEkle2(&me, me.CARINO(), it.stokno, it.code, QString(), 1, it.vat, it.price, 0, me.Sirano(), 0, 0, 0, 0);
            p.SiparisKaydet(&me, me.CARINO(), 1, kind, QString(), me.Sirano(), company);
        });
    }
    f.list = wholeListMs(store, dealer.CARINO());
    return f;
}

/// allowAnonymous: the old greeting of versions 1 and 2 is served too (a migration aid).
std::unique_ptr<vorpa::AppServer> startServer(const QString &database, bool allowAnonymous = false)
{
    vorpa::AppServer::Options options;
    options.database = database;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    options.webPort = 0;
    options.logCalls = false;
    options.allowAnonymous = allowAnonymous;
    auto server = std::make_unique<vorpa::AppServer>(options);
    server->prepareStore();
    QString error;
    if (!server->start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    return server;
}

/// SQLite and PostgreSQL side by side, then 1, 2 and 3 servers on one PostgreSQL database.
int bothStores(const QString &sqliteDatabase)
{
    // The server's user must be able to enter the folder when this runs as root.
    const QString folder = QDir::temp().filePath(QStringLiteral("vorpa-bench-pg-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString script = QStringLiteral(VORPA_SOURCE_DIR "/scripts/throwaway-postgres");
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    QProcess start;
    start.start(script, {QStringLiteral("start"), folder + QStringLiteral("/pg"), port});
    start.waitForFinished(120000);
    const QString uri = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
    if (start.exitCode() != 0 || uri.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", start.readAllStandardError().constData());
        return 1;
    }
    Figures lite, pg;
    std::vector<double> scaled;
    {
        auto server = startServer(sqliteDatabase);
        if (server)
            lite = storeFigures(*server);
    }
    {
        std::vector<std::unique_ptr<vorpa::AppServer>> servers;
        servers.push_back(startServer(uri));
        if (servers.back()) {
            pg = storeFigures(*servers.back());
            std::vector<quint16> ports;
            for (int n = 1; n <= 3; ++n) {
                if (n > 1)
                    servers.push_back(startServer(uri));
                ports.push_back(servers.back()->port());
                // A dealer's working mix: the basket, a search, the basket again.
                scaled.push_back(callsPerSecond(ports, kClients, 60, [](TServerMethods1Client &p, const TSonucBilgisi &me) {
                    benchmark::DoNotOptimize(p.SepetVer2(me.CARINO()).recordCount());
                    benchmark::DoNotOptimize(p.VorpaStokAraGetir(kSearch, &me).recordCount());
                    benchmark::DoNotOptimize(p.SepetVer2(me.CARINO()).recordCount());
                }) * 3);
            }
        }
    }
    QProcess::execute(script, {QStringLiteral("stop"), folder + QStringLiteral("/pg")});
    QDir(folder).removeRecursively();

    std::printf("\nSQLite and PostgreSQL side by side (20,000 items; PostgreSQL on loopback, syncing to disk):\n"
                "  %-40s %10s %12s %8s\n", "", "SQLite", "PostgreSQL", "PG/SQL");
    auto row = [](const char *name, double a, double b, bool lowerIsBetter) {
        std::printf("  %-40s %10.1f %12.1f %7.2fx\n", name, a, b, lowerIsBetter ? b / a : a / b);
    };
    row("20,000-row list, one call (ms)", lite.list, pg.list, true);
    row("500-row search, 16 clients (calls/s)", lite.search, pg.search, false);
    row("SepetVer2, 16 clients (calls/s)", lite.basket, pg.basket, false);
    row("orders, 4 dealers (orders/s)", lite.orders, pg.orders, false);
    std::printf("  (PG/SQL: how many times longer PostgreSQL takes per call)\n\n"
                "16 clients over several servers on one PostgreSQL database (basket, search, basket):\n");
    for (size_t n = 0; n < scaled.size(); ++n)
        std::printf("  %zu server%s  %8.0f calls/s\n", n + 1, n ? "s" : " ", scaled[n]);
    return 0;
}

int largeResult(const QString &database, int carino)
{
    constexpr int kRuns = 9;
    vorpa::Store store(database);
    // Every item new, so that the new items' list is the whole catalogue.
    store.write([](QSqlDatabase &db) { vorpa::Store::run(db, QStringLiteral("UPDATE stok SET Y = 1")); });
    ServerMethods1 methods(store);
    vorpa::Dispatcher dispatcher;
    vorpa::registerOperations(dispatcher, methods);
    qint64 operationMicroseconds = 0;
    QString failure;
    dispatcher.setCallObserver([&](const QString &, qint64 microseconds, const QString &why) {
        operationMicroseconds = microseconds;
        failure = why;
    });
    searchOneAtATime(dispatcher, operationMicroseconds);
    const vorpa::CallMessage call{1, QStringLiteral("TServerMethods1.YenilerVer2"), {vorpa::WireValue::fromInt32(carino)}};

    sqlite3 *plain = nullptr;
    // Opened as the server's own connections are: no connection mutex, the file mapped.
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &plain, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(plain));
        return 1;
    }
    sqlite3_exec(plain, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    const QByteArray sql = ServerMethods1::stockSql(QStringLiteral("s.Y = 1"), 0).toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(plain, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(plain));
        return 1;
    }

    std::vector<double> plainMs, operationMs, encodeMs, answerMs;
    int rows = 0;
    qsizetype frameBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        rows = plainRead(statement);
        plainMs.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        const QByteArray frame = dispatcher.answer(call);
        const double total = double(clock.nsecsElapsed()) / 1e6;
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return 1;
        }
        frameBytes = frame.size();
        answerMs.push_back(total);
        operationMs.push_back(double(operationMicroseconds) / 1e3);
        encodeMs.push_back(total - double(operationMicroseconds) / 1e3);
    }
    sqlite3_finalize(statement);
    sqlite3_close(plain);
    const double baseline = median(plainMs);
    const double operation = median(operationMs);
    std::printf("Stock list of %d rows, one call at a time (median of %d):\n"
                "  plain SQLite read          %7.2f ms\n"
                "  operation (call log)       %7.2f ms  = %.2fx the plain read\n"
                "  encoding the answer        %7.2f ms  (%lld bytes)\n"
                "  operation + encoding       %7.2f ms  = %.2fx the plain read\n",
                rows, kRuns, baseline, operation, operation / baseline, median(encodeMs), qlonglong(frameBytes),
                median(answerMs), median(answerMs) / baseline);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench.db"));
    // The version 1 and 2 figures need the old, anonymous greeting served.
    const std::unique_ptr<vorpa::AppServer> started = startServer(database, true);
    if (!started)
        return 1;
    vorpa::AppServer &server = *started;
    serverPort = server.port();
    {
        auto connection = openConnection();
        TServerMethods1Client proxy(*connection);
        dealer.Kopyala(*proxy.BuyukGetir(QStringLiteral("VORPA-DEMO")));
    }
    {
        vorpa::Store &store = server.store();
        QSqlQuery item = store.run(QStringLiteral("SELECT STOKNO, BARKOD, KDV, FIYAT FROM stok ORDER BY STOKNO LIMIT 1"));
        QSqlQuery cargo = store.run(QStringLiteral(
            "SELECT TURID, MIN(SIRANO) FROM kargo_firma GROUP BY TURID HAVING COUNT(*) = 1 ORDER BY TURID"));
        if (!item.next() || !cargo.next()) {
            std::fprintf(stderr, "No stock item or cargo company in the sample data.\n");
            return 1;
        }
        orderItem = {item.value(0).toInt(), item.value(1).toString(), item.value(2).toDouble(), item.value(3).toDouble()};
        cargoKind = cargo.value(0).toInt();
        cargoCompany = cargo.value(1).toInt();
    }

    benchmark::RunSpecifiedBenchmarks();
    for (const auto &[name, values] : latencies) {
        if (!values.empty())
            std::printf("%-45s calls=%zu p50=%.2f ms p99=%.2f ms\n", name.c_str(), values.size(), percentile(values, 0.50),
                        percentile(values, 0.99));
    }
    benchmark::Shutdown();
    server.stop();
    if (const int failed = largeResult(database, dealer.CARINO()))
        return failed;
    // A fresh SQLite database beside the PostgreSQL one: both sides start from the same sample data.
    return bothStores(dir.filePath(QStringLiteral("side-by-side.db")));
}
