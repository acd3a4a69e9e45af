// The growing delay before a login attempt is checked: per key, side by side, forgotten.

#include "LoginThrottle.h"

#include <QTest>

using vorpa::LoginThrottle;
using namespace std::chrono_literals;

namespace {

LoginThrottle::Policy policy()
{
    LoginThrottle::Policy p;
    p.freeAttempts = 2;
    p.firstDelay = 100ms;
    p.maxDelay = 1000ms;
    p.maxWait = 3000ms;
    p.forgetAfter = 60000ms;
    return p;
}

const QStringList Station = {QStringLiteral("bilgisayar:A"), QStringLiteral("adres:10.0.0.1")};

} // namespace

class TestLoginThrottle : public QObject {
    Q_OBJECT

private slots:
    // Attempts one after another, each checked at once when it arrives late enough: the spacing
    // they must keep grows by doubling from the third attempt and stops at the maximum.
    void spacingGrowsThenStops()
    {
        LoginThrottle t(policy());
        const QList<qint64> spacing = {0, 0, 100, 200, 400, 800, 1000, 1000};
        qint64 now = 1000000;
        for (int i = 0; i < spacing.size(); ++i) {
            QCOMPARE(t.delayAfter(i).count(), spacing[i]);
            // Arriving 10 ms after the previous check, the attempt waits the rest of the spacing.
            const auto wait = t.admit(Station, now);
            QVERIFY(wait);
            QCOMPARE(wait->count(), qMax<qint64>(0, spacing[i] - (i == 0 ? 0 : 10)));
            now += wait->count() + 10;
        }
    }

    // Attempts sent side by side queue up one spacing apart instead of being checked together,
    // and once the queue is longer than the longest wait, newcomers are refused uncounted.
    void sideBySideAttemptsQueue()
    {
        LoginThrottle t(policy());
        const qint64 now = 5000000;
        QList<qint64> waits;
        for (int i = 0; i < 7; ++i) {
            const auto wait = t.admit(Station, now);
            waits << (wait ? wait->count() : -1);
        }
        QCOMPARE(waits, (QList<qint64>{0, 0, 100, 300, 700, 1500, 2500}));
        QVERIFY(!t.admit(Station, now));
        QVERIFY(!t.admit(Station, now + 400));
        // The refused ones were not counted: once the queue has moved on, the next one waits
        // one more spacing after the last admitted check.
        QCOMPARE(t.admit(Station, now + 2500)->count(), 1000);
    }

    // Keys are separate: another workstation from another address is not slowed, one sharing the
    // address is; a success clears its keys; a key left alone long enough is forgotten.
    void keysSuccessAndForgetting()
    {
        LoginThrottle t(policy());
        qint64 now = 9000000;
        for (int i = 0; i < 4; ++i)
            t.admit(Station, now);
        QCOMPARE(t.admit({QStringLiteral("bilgisayar:B"), QStringLiteral("adres:10.0.0.2")}, now)->count(), 0);
        QVERIFY(t.admit({QStringLiteral("bilgisayar:C"), QStringLiteral("adres:10.0.0.1")}, now)->count() > 0);

        t.succeeded(Station);
        QCOMPARE(t.admit({QStringLiteral("bilgisayar:A")}, now)->count(), 0);

        for (int i = 0; i < 4; ++i)
            t.admit({QStringLiteral("bilgisayar:D")}, now);
        QVERIFY(t.admit({QStringLiteral("bilgisayar:D")}, now)->count() > 0);
        now += 60000 + 3000;
        QCOMPARE(t.admit({QStringLiteral("bilgisayar:D")}, now)->count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_login_throttle.moc"
