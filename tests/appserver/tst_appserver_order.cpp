#include "ServerFixture.h"
#include "Store.h"
#include "proxim.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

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
                auto conn = fixture->connect();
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

        store().run(QStringLiteral("CREATE TRIGGER test_unselect AFTER INSERT ON siparis_satir"
                                   " BEGIN UPDATE sepet SET SEC = 0 WHERE CARINO = NEW.CARINO; END"));
        auto conn = fixture->connect();
        TServerMethods1Client proxy(*conn);
        const bool answer = proxy.SiparisKaydet(&ege, ege.CARINO(), 1, kind, QString(), ege.Sirano(), company);
        store().run(QStringLiteral("DROP TRIGGER test_unselect"));

        QVERIFY(!answer);
        QCOMPARE(orders(ege.CARINO()), before);
        QCOMPARE(store().scalar(QStringLiteral("SELECT COUNT(*) FROM siparis_satir")).toInt(), lines);
        QCOMPARE(basketStocks(ege.CARINO(), "1 = 1"), all);
        QCOMPARE(basketStocks(ege.CARINO(), "SEC = 1"), selected);

        QVERIFY(proxy.SiparisKaydet(&ege, ege.CARINO(), 1, kind, QString(), ege.Sirano(), company));
        QCOMPARE(lastOrderStocks(ege.CARINO()), selected);
    }
};

QTEST_MAIN(TestAppServerOrder)
#include "tst_appserver_order.moc"
