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

QByteArray proof(int n) { return QByteArray::number(n); }

} // namespace

class TestLoginThrottle : public QObject {
    Q_OBJECT

private slots:
    // Wrong passwords one after another, each arriving 10 ms after the previous one was checked:
    // the spacing they must keep grows by doubling from the third and stops at the maximum.
    void spacingGrowsThenStops()
    {
        LoginThrottle t(policy());
        const QList<qint64> spacing = {0, 0, 100, 200, 400, 800, 1000, 1000};
        qint64 now = 1000000;
        for (int i = 0; i < spacing.size(); ++i) {
            QCOMPARE(t.delayAfter(i).count(), spacing[i]);
            const auto wait = t.admit(Station, proof(i), now);
            QVERIFY(wait);
            QCOMPARE(wait->count(), qMax<qint64>(0, spacing[i] - (i == 0 ? 0 : 10)));
            t.finished(Station, proof(i), false);
            now += wait->count() + 10;
        }
        // The right password: checked after the same spacing, and it clears the count.
        QCOMPARE(t.admit(Station, proof(99), now)->count(), 990);
        t.finished(Station, proof(99), true);
        QCOMPARE(t.admit(Station, proof(1), now + 1000)->count(), 0);
    }

    // Different passwords sent side by side queue one growing spacing apart, and once the queue
    // is longer than the longest wait, newcomers are refused uncounted. A client's own
    // connections opened side by side (one proof) go through together.
    void sideBySideAttemptsQueue()
    {
        LoginThrottle t(policy());
        const qint64 now = 5000000;
        QList<qint64> waits;
        for (int i = 0; i < 7; ++i) {
            const auto wait = t.admit(Station, proof(i), now);
            waits << (wait ? wait->count() : -1);
        }
        QCOMPARE(waits, (QList<qint64>{0, 0, 100, 300, 700, 1500, 2500}));
        QVERIFY(!t.admit(Station, proof(7), now));
        QVERIFY(!t.admit(Station, proof(8), now + 400));
        // The refused ones were not counted: the next one waits one spacing after the last.
        QCOMPARE(t.admit(Station, proof(9), now + 2500)->count(), 1000);

        LoginThrottle own(policy());
        for (int i = 0; i < 12; ++i)
            QCOMPARE(own.admit(Station, proof(1), now)->count(), 0);
    }

    // Keys are separate: another workstation from another address is not slowed, one sharing the
    // address is; a success clears its keys; a key left alone long enough is forgotten.
    void keysSuccessAndForgetting()
    {
        LoginThrottle t(policy());
        qint64 now = 9000000;
        int tried = 0;
        auto failed = [&](const QStringList &keys) {
            const QByteArray guess = proof(++tried);
            const auto wait = t.admit(keys, guess, now);
            t.finished(keys, guess, false);
            return wait->count();
        };
        for (int i = 0; i < 4; ++i)
            failed(Station);
        QCOMPARE(failed({QStringLiteral("bilgisayar:B"), QStringLiteral("adres:10.0.0.2")}), 0);
        QVERIFY(failed({QStringLiteral("bilgisayar:C"), QStringLiteral("adres:10.0.0.1")}) > 0);

        t.admit(Station, proof(0), now);
        t.finished(Station, proof(0), true);
        QCOMPARE(failed({QStringLiteral("bilgisayar:A")}), 0);

        for (int i = 0; i < 4; ++i)
            failed({QStringLiteral("bilgisayar:D")});
        QVERIFY(failed({QStringLiteral("bilgisayar:D")}) > 0);
        now += 60000 + 5000;
        QCOMPARE(failed({QStringLiteral("bilgisayar:D")}), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_login_throttle.moc"
