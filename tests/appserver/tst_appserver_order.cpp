#include "RemoteError.h"
#include "ServerFixture.h"
#include "Store.h"
#include "proxim.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Every SQLite connection opened while it is registered may not grow its database beyond this
// many pages: a full disk, as the store sees one.
std::atomic<int> pageLimit{0};

int limitPages(sqlite3 *db, const char **, const void *)
{
    const QByteArray sql = "PRAGMA max_page_count = " + QByteArray::number(pageLimit.load());
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

void (*const limitEntry)() = reinterpret_cast<void (*)()>(&limitPages);

/// What the process writes to stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QString restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Storing an order from the selected basket lines: all or nothing, and never twice.
class TestAppServerOrder : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServerFixture> fixture;

    vorpa::Store &store() { return fixture->server().store(); }

    QList<int> stocks(const QString &sql, int carino)
    {
        QList<int> result;
        QSqlQuery q = store().run(sql, {carino});
        while (q.next())
            result << q.value(0).toInt();
        std::sort(result.begin(), result.end());
        return result;
    }
    QList<int> basketStocks(int carino, const char *condition)
    {
        return stocks(QStringLiteral("SELECT STOKNO FROM sepet WHERE CARINO = ? AND ") + QString::fromLatin1(condition),
                      carino);
    }
    QList<int> lastOrderStocks(int carino)
    {
        return stocks(QStringLiteral("SELECT STOKNO FROM siparis_satir WHERE SIPARISNO ="
                                     " (SELECT MAX(IDNO) FROM siparis WHERE CARINO = ?)"), carino);
    }
    int orders(int carino)
    {
        return store().scalar(QStringLiteral("SELECT COUNT(*) FROM siparis WHERE CARINO = ?"), {carino}).toInt();
    }
    // The cargo type with exactly one company, and that company.
    std::pair<int, int> singleCompany()
    {
        QSqlQuery q = store().run(QStringLiteral(
            "SELECT TURID, MIN(SIRANO) FROM kargo_firma GROUP BY TURID HAVING COUNT(*) = 1 ORDER BY TURID"));
        return q.next() ? std::pair{q.value(0).toInt(), q.value(1).toInt()} : std::pair{0, 0};
    }

private slots:
    void initTestCase() { fixture = std::make_unique<ServerFixture>(300); }
    void cleanupTestCase() { fixture.reset(); }

    // Two sends of the same basket at once (two windows, or a repeated click) store one order.
    void twoSendsAtOnceStoreOneOrder()
    {
        const TSonucBilgisi demo = fixture->login(QStringLiteral("DEMO"));
        const QList<int> selected = basketStocks(demo.CARINO(), "SEC = 1");
        const QList<int> unselected = basketStocks(demo.CARINO(), "SEC = 0");
        QVERIFY(!selected.isEmpty() && !unselected.isEmpty());
        const int before = orders(demo.CARINO());
        const auto [kind, company] = singleCompany();
        QVERIFY(company > 0);

        std::atomic<int> stored{0};
        std::atomic<int> failed{0};
        auto send = [&] {
            try {
                auto conn = fixture->connect(demo.ADI());
                TServerMethods1Client proxy(*conn);
                if (proxy.SiparisKaydet(&demo, demo.CARINO(), 2, kind, QStringLiteral("ikili"), demo.Sirano(), company))
                    ++stored;
            } catch (const std::exception &) {
                ++failed;
            }
        };
        std::unique_ptr<QThread> a(QThread::create(send));
        std::unique_ptr<QThread> b(QThread::create(send));
        a->start();
        b->start();
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));

        QCOMPARE(failed.load(), 0);
        QCOMPARE(stored.load(), 1);
        QCOMPARE(orders(demo.CARINO()), before + 1);
        QCOMPARE(lastOrderStocks(demo.CARINO()), selected);
        QCOMPARE(basketStocks(demo.CARINO(), "1 = 1"), unselected);
    }

    // A selection that changes between taking the lines and clearing them from the basket (as a
    // database without an early write lock allows) gives false and leaves no trace of the order.
    void selectionChangedWhileStoringRollsBack()
    {
        const TSonucBilgisi ege = fixture->login(QStringLiteral("EGE"));
        const QList<int> selected = basketStocks(ege.CARINO(), "SEC = 1");
        const QList<int> all = basketStocks(ege.CARINO(), "1 = 1");
        QVERIFY(!selected.isEmpty());
        const int before = orders(ege.CARINO());
        const int lines = store().scalar(QStringLiteral("SELECT COUNT(*) FROM siparis_satir")).toInt();
        const auto [kind, company] = singleCompany();

        QSqlDatabase db = store().database();
        if (fixture->onPostgres()) {
            vorpa::Store::direct(db, QStringLiteral(
                "CREATE FUNCTION test_unselect() RETURNS trigger LANGUAGE plpgsql AS"
                " $$ BEGIN UPDATE sepet SET SEC = 0 WHERE CARINO = NEW.CARINO; RETURN NEW; END $$"));
            vorpa::Store::direct(db, QStringLiteral("CREATE TRIGGER test_unselect AFTER INSERT ON siparis_satir"
                                                    " FOR EACH ROW EXECUTE FUNCTION test_unselect()"));
        } else {
            vorpa::Store::direct(db, QStringLiteral("CREATE TRIGGER test_unselect AFTER INSERT ON siparis_satir"
                                                    " BEGIN UPDATE sepet SET SEC = 0 WHERE CARINO = NEW.CARINO; END"));
        }
        auto conn = fixture->connect(ege.ADI());
        TServerMethods1Client proxy(*conn);
        const bool answer = proxy.SiparisKaydet(&ege, ege.CARINO(), 1, kind, QString(), ege.Sirano(), company);
        vorpa::Store::direct(db, fixture->onPostgres() ? QStringLiteral("DROP TRIGGER test_unselect ON siparis_satir")
                                                       : QStringLiteral("DROP TRIGGER test_unselect"));

        QVERIFY(!answer);
        QCOMPARE(orders(ege.CARINO()), before);
        QCOMPARE(store().scalar(QStringLiteral("SELECT COUNT(*) FROM siparis_satir")).toInt(), lines);
        QCOMPARE(basketStocks(ege.CARINO(), "1 = 1"), all);
        QCOMPARE(basketStocks(ege.CARINO(), "SEC = 1"), selected);

        QVERIFY(proxy.SiparisKaydet(&ege, ege.CARINO(), 1, kind, QString(), ege.Sirano(), company));
        QCOMPARE(lastOrderStocks(ege.CARINO()), selected);
    }

    // An order the dealer was told is stored must survive a power cut: in WAL mode only FULL
    // syncs the log at each commit. The setting is a connection's; every thread opens its
    // connection the same way, as this one does.
    void commitsAreSyncedToDisk()
    {
        if (fixture->onPostgres())
            QSKIP("SQLite's own settings");
        QCOMPARE(store().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        QCOMPARE(store().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }

    // A full disk: the caller hears in Turkish that nothing was stored, nothing is half stored,
    // the operator gets one log line although calls are not logged, and once there is room again
    // orders go through.
    void fullDiskStoresNothingAndSaysSo()
    {
        if (fixture->onPostgres())
            QSKIP("the full disk is made through SQLite");
        const TSonucBilgisi demo = fixture->login(QStringLiteral("DEMO"));
        const auto [kind, company] = singleCompany();
        QSqlQuery item = store().run(QStringLiteral("SELECT STOKNO, BARKOD, KDV, FIYAT FROM stok ORDER BY STOKNO LIMIT 1"));
        QVERIFY(item.next());
        const int stokno = item.value(0).toInt();
        const QString code = item.value(1).toString();
        const double vat = item.value(2).toDouble();
        const double price = item.value(3).toDouble();
        auto rows = [this] {
            return store().scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM sepet) + (SELECT COUNT(*) FROM siparis)"
                                                 " + (SELECT COUNT(*) FROM siparis_satir)")).toInt();
        };
        const QString full = QStringLiteral("Sunucuda yer kalmadı; işleminiz kaydedilmedi, lütfen daha sonra tekrar deneyiniz.");

        pageLimit = store().scalar(QStringLiteral("PRAGMA page_count")).toInt();
        QVERIFY(pageLimit > 0);
        sqlite3_auto_extension(limitEntry);
        StderrCapture log;
        fixture->restart(); // new connections, each under the limit
        QStringList failures;
        {
            auto conn = fixture->connect(demo.ADI());
            TServerMethods1Client proxy(*conn);
            for (int round = 0; round < 400 && failures.size() < 3; ++round) {
                const int before = rows();
                try {
                    proxy.SepetEkle2(&demo, demo.CARINO(), stokno, code, QString(), 1, vat, price, 0, demo.Sirano(), 0, 0, 0, 0);
                    proxy.SiparisKaydet(&demo, demo.CARINO(), 1, kind, QStringLiteral("dolu disk ") + QString(200, u'x'),
                                        demo.Sirano(), company);
                } catch (const vorpa::RemoteError &e) {
                    failures << QString::fromUtf8(e.what());
                    // Whatever the call was, none of it is stored (a line added before it stays).
                    const int after = rows();
                    QVERIFY2(after == before || after == before + 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
                }
            }
        }
        sqlite3_cancel_auto_extension(limitEntry);
        fixture->restart();
        const QString logged = log.restore();

        QVERIFY2(!failures.isEmpty(), "the store never filled up");
        for (const QString &failure : failures)
            QVERIFY2(failure.contains(full), qPrintable(failure));
        QCOMPARE(store().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QStringList lines = logged.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("SQLITE_FULL"));
        QCOMPARE(lines.size(), 1); // several failures, one line a minute
        QVERIFY2(lines.first().contains(QStringLiteral("diskte yer kalmadı")), qPrintable(lines.first()));

        auto conn = fixture->connect(demo.ADI());
        TServerMethods1Client proxy(*conn);
        const int orders = this->orders(demo.CARINO());
        proxy.SepetEkle2(&demo, demo.CARINO(), stokno, code, QString(), 1, vat, price, 0, demo.Sirano(), 0, 0, 0, 0);
        QVERIFY(proxy.SiparisKaydet(&demo, demo.CARINO(), 1, kind, QString(), demo.Sirano(), company));
        QCOMPARE(this->orders(demo.CARINO()), orders + 1);
    }
};

QTEST_MAIN(TestAppServerOrder)
#include "tst_appserver_order.moc"
