// A dealer's session over a slow line, measured through a shaping proxy on loopback against the
// reference server, with the client's own remote layer (DSConnection, the retrying open, the
// proxy) used the way the windows use it: a copy of the connection opened for each step, the
// call, then Close(). Each line and transport is run before (protocol version 1, a new
// connection for every call, as the client did), with zlib's compressed frames (version 2) and a
// connection per call, with those and kept connections, and after (version 3: the caller named in
// the greeting, Zstandard frames, kept connections). Versions 1 and 2 cannot say who is calling;
// the server serves them as anonymous callers for this comparison. Printed for each step: the time, the bytes on the wire (payload both ways,
// without TCP/IP headers) and the floor: the calls (one round trip each, which the protocol cannot
// avoid) times the round trip, plus today's uncompressed bytes divided by the rate.

#include "AppServer.h"
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "FrameCompression.h"
#include "ShapingProxy.h"
#include "Store.h"
#include "StreamRead.h"
#include "proxim.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using vorpa::DSConnection;

namespace {

struct Profile {
    const char *name;
    int roundTripMs;
    double megabits;
};

const Profile kProfiles[] = {{"40 ms, 20 Mbit/s", 40, 20}, {"100 ms, 4 Mbit/s", 100, 4}};

struct Mode {
    const char *name;
    std::function<void(DSConnection &)> configure;
};

struct Step {
    std::string name;
    int calls = 0;
    double ms = 0;
    int64_t bytes = 0;
};

struct Sample {
    DSConnection *base = nullptr;
    ShapingProxy *proxy = nullptr;
    std::vector<Step> steps;

    // One step as a window runs it: its own copy of the connection, opened with retries.
    void step(const std::string &name, int calls, const std::function<void(TServerMethods1Client &)> &body)
    {
        const int64_t before = proxy->bytesUp() + proxy->bytesDown();
        const auto start = Clock::now();
        std::unique_ptr<DSConnection> copy = base->CloneConnection();
        if (!OpenConnectionWithRetry(*copy, 1))
            throw std::runtime_error("cannot connect through the shaping proxy");
        {
            TServerMethods1Client client(*copy);
            body(client);
        }
        copy->Close();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The proxy may still be relaying the close; the counts settle within the line's delay.
        steps.push_back({name, calls, ms, proxy->bytesUp() + proxy->bytesDown() - before});
    }
};

struct Fixture {
    QString dealerId = QStringLiteral("VORPA-DEMO");
    QString search500 = QStringLiteral("BOSCH");
    QString search2000;
    int stokno = 0;
    QString barcode;
    double vat = 0;
    double price = 0;
    int cargoKind = 0;
    int cargoCompany = 0;
    TSonucBilgisi session; // the dealer's session record, as a verified login gets it
};

// The dealer's session: log in, the start-up feeds, two searches, a basket line, the basket, the
// order. Each step is one call on its own connection, as the client makes them.
std::vector<Step> dealerSession(DSConnection &base, ShapingProxy &line, const Fixture &f)
{
    Sample s{&base, &line, {}};
    TSonucBilgisi me;
    s.step("login (BuyukGetir)", 1, [&](TServerMethods1Client &c) { me.Kopyala(*c.BuyukGetir(f.dealerId)); });
    // An anonymous connection (versions 1 and 2) gets no password in the record, so its session
    // could not pass the server's check; the later steps carry the one a verified login gets,
    // which is the same bytes on the wire.
    if (base.protocolVersion() < vorpa::FrameCodec::IdentityVersion)
        me.Kopyala(f.session);
    s.step("feed: KayanYaziGetir", 1, [&](TServerMethods1Client &c) { c.KayanYaziGetir(); });
    s.step("feed: BannerResimVer2", 1, [&](TServerMethods1Client &c) {
        qint64 size = 0;
        QIODevice *stream = c.BannerResimVer2(size);
        if (size > 0)
            vorpa::ReadStreamExactly(stream, size);
    });
    s.step("feed: BannerResimVer3", 1, [&](TServerMethods1Client &c) {
        qint64 size = 0;
        QIODevice *stream = c.BannerResimVer3(size);
        if (size > 0)
            vorpa::ReadStreamExactly(stream, size);
    });
    s.step("feed: AcilisReklamAdet", 1, [&](TServerMethods1Client &c) { c.AcilisReklamAdet(); });
    s.step("feed: BalonGetir", 1, [&](TServerMethods1Client &c) {
        vorpa::ResultReader *rows = c.BalonGetir(&me);
        while (rows && rows->next()) {
        }
    });
    s.step("search, 500 rows", 1, [&](TServerMethods1Client &c) { c.VorpaStokAraGetir(f.search500, &me); });
    s.step("search, 2,000 rows", 1, [&](TServerMethods1Client &c) { c.VorpaStokAraGetir(f.search2000, &me); });
    s.step("add a basket line (SepetEkle2)", 1, [&](TServerMethods1Client &c) {
        c.SepetEkle2(&me, me.CARINO(), f.stokno, f.barcode, QString(), 1, f.vat, f.price, 0, me.Sirano(), 0, 0, 0, 0);
    });
    s.step("load the basket (SepetVer2)", 1, [&](TServerMethods1Client &c) { c.SepetVer2(me.CARINO()); });
    s.step("send the order (SiparisKaydet)", 1, [&](TServerMethods1Client &c) {
        if (!c.SiparisKaydet(&me, me.CARINO(), 1, f.cargoKind, QString(), me.Sirano(), f.cargoCompany))
            throw std::runtime_error("order not stored");
    });
    Step total{"whole session", 0, 0, 0};
    for (const Step &st : s.steps) {
        total.calls += st.calls;
        total.ms += st.ms;
        total.bytes += st.bytes;
    }
    s.steps.push_back(total);
    return s.steps;
}

bool makeCertificate(const QString &dir, QString *error)
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                   QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

Fixture prepareFixture(vorpa::AppServer &server)
{
    Fixture f;
    vorpa::Store &store = server.store();
    QSqlQuery item = store.run(QStringLiteral("SELECT STOKNO, BARKOD, KDV, FIYAT FROM stok ORDER BY STOKNO LIMIT 1"));
    QSqlQuery cargo = store.run(QStringLiteral(
        "SELECT TURID, MIN(SIRANO) FROM kargo_firma GROUP BY TURID HAVING COUNT(*) = 1 ORDER BY TURID"));
    if (!item.next() || !cargo.next())
        throw std::runtime_error("no stock item or cargo company in the sample data");
    f.stokno = item.value(0).toInt();
    f.barcode = item.value(1).toString();
    f.vat = item.value(2).toDouble();
    f.price = item.value(3).toDouble();
    f.cargoKind = cargo.value(0).toInt();
    f.cargoCompany = cargo.value(1).toInt();

    // A search that fills the 2,000-row limit, found on loopback.
    DSConnection direct;
    direct.setHostName(QStringLiteral("127.0.0.1"));
    direct.setPort(server.port());
    direct.setCredentials(f.dealerId, QStringLiteral("DEMO"), QStringLiteral("1234"));
    direct.Open();
    TServerMethods1Client client(direct);
    TSonucBilgisi &me = f.session;
    me.Kopyala(*client.BuyukGetir(f.dealerId));
    for (const char *term : {"A", "E", "1", "0"}) {
        if (client.VorpaStokAraGetir(QString::fromLatin1(term), &me).recordCount() >= 2000) {
            f.search2000 = QString::fromLatin1(term);
            break;
        }
    }
    if (f.search2000.isEmpty())
        throw std::runtime_error("no search fills 2,000 rows");
    const vorpa::DataSet big = client.VorpaStokAraGetir(f.search2000, &me);
    std::printf("searches: \"%s\" %d rows, \"%s\" %d rows\n", qPrintable(f.search500),
                client.VorpaStokAraGetir(f.search500, &me).recordCount(), qPrintable(f.search2000), big.recordCount());
    // What compressing the big answer costs and saves, with each method as sent.
    const QByteArray frame = vorpa::FrameCodec::encode(vorpa::ReplyMessage{1, {}, vorpa::WireValue::packet(big)});
    for (const auto &[method, name] : {std::pair{vorpa::FrameCompression::Zlib, "zlib level 1"},
                                       std::pair{vorpa::FrameCompression::Zstd, "zstd level 1"}}) {
        std::vector<double> times;
        QByteArray packed;
        for (int i = 0; i < 9; ++i) {
            const auto start = Clock::now();
            packed = vorpa::FrameCompression::pack(frame, method);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::vector<double> inflates;
        for (int i = 0; i < 9; ++i) {
            const auto start = Clock::now();
            vorpa::FrameCompression::unpack(packed.mid(4), vorpa::FrameCodec::DefaultMaxMessageSize);
            inflates.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(inflates.begin(), inflates.end());
        std::printf("2,000-row answer: %lld bytes, %s %lld bytes (%.1fx), compress %.1f ms, inflate %.1f ms\n",
                    (long long)frame.size(), name, (long long)packed.size(), double(frame.size()) / double(packed.size()),
                    times[times.size() / 2], inflates[inflates.size() / 2]);
    }
    return f;
}

std::vector<Mode> modes()
{
    // Version 1 (no compression) is no longer served to a client that must say who it is; its
    // figures stay in the README as measured before.
    return {
        {"before: version 1, a connection per call",
         [](DSConnection &c) {
             c.setProtocolVersion(1);
             c.setKeepConnection(false);
         }},
        {"zlib (version 2), a connection per call",
         [](DSConnection &c) {
             c.setProtocolVersion(2);
             c.setKeepConnection(false);
         }},
        {"zlib (version 2), kept connection", [](DSConnection &c) { c.setProtocolVersion(2); }},
        {"after: zstd (version 3), kept connection", [](DSConnection &) {}},
    };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vorpa::setRetryMessageSink([](const QString &text, bool) { std::fprintf(stderr, "%s\n", qPrintable(text)); });

    QTemporaryDir dir;
    QString error;
    const bool tls = makeCertificate(dir.path(), &error);
    if (!tls)
        std::fprintf(stderr, "openssl failed, TLS figures skipped: %s\n", qPrintable(error));

    vorpa::AppServer::Options options;
    options.database = dir.filePath(QStringLiteral("wan.db"));
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    options.webPort = 0;
    options.logCalls = false;
    // "Before" is the old, anonymous greeting of versions 1 and 2 (served as a migration aid).
    options.allowAnonymous = true;

    Fixture fixture;
    // Floors are computed from today's bytes: one round trip per call plus those bytes at the rate.
    std::map<std::string, int64_t> todayBytes;
    for (const bool encrypted : {false, true}) {
        if (encrypted && !tls)
            continue;
        vorpa::AppServer::Options o = options;
        if (encrypted) {
            o.tlsCertificate = dir.filePath(QStringLiteral("server.pem"));
            o.tlsKey = dir.filePath(QStringLiteral("server.key"));
        }
        vorpa::AppServer server(o);
        server.prepareStore();
        if (!server.start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        try {
            if (!encrypted)
                fixture = prepareFixture(server);
            for (const Profile &profile : kProfiles) {
                for (const Mode &mode : modes()) {
                    ShapingProxy line(server.port(),
                                      {std::chrono::microseconds(profile.roundTripMs * 500), profile.megabits * 1e6 / 8},
                                      std::chrono::seconds(300));
                    DSConnection base;
                    base.setHostName(QStringLiteral("127.0.0.1"));
                    base.setPort(line.port());
                    // The proxy listens on loopback, but stands for a line to a remote server.
                    base.setCompression(DSConnection::Compression::On);
                    base.setCredentials(fixture.dealerId, QStringLiteral("DEMO"), QStringLiteral("1234"));
                    if (encrypted)
                        base.setTlsTrust(QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem"))));
                    mode.configure(base);
                    const std::vector<Step> steps = dealerSession(base, line, fixture);
                    std::printf("\n%s, %s, %s (%d connections)\n", profile.name, encrypted ? "TLS" : "plain", mode.name,
                                line.connections());
                    std::printf("  %-32s %9s %11s %9s %7s\n", "step", "time ms", "bytes", "floor ms", "x floor");
                    const double rate = profile.megabits * 1e6 / 8;
                    for (const Step &st : steps) {
                        const std::string key = std::string(profile.name) + (encrypted ? "tls" : "plain") + st.name;
                        if (!todayBytes.count(key))
                            todayBytes[key] = st.bytes;
                        const double floor = st.calls * profile.roundTripMs + 1000.0 * double(todayBytes[key]) / rate;
                        std::printf("  %-32s %9.0f %11lld %9.0f %7.2f\n", st.name.c_str(), st.ms, (long long)st.bytes,
                                    floor, st.ms / floor);
                    }
                    std::fflush(stdout);
                }
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            server.stop();
            return 1;
        }
        server.stop();
    }
    return 0;
}
