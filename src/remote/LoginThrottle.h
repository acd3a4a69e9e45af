#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vorpa {

/// Slows down password guessing: every login attempt is counted under its keys (the workstation
/// and the address it comes from). Once a key has a few attempts not known to have succeeded
/// (failed ones, and other passwords still being checked), its next attempt is checked no sooner
/// than a delay after the previous one, the delay doubling with each such attempt, up to a
/// maximum. Attempts with different passwords sent side by side therefore queue one delay apart
/// instead of being checked at once, while a client's own connections opened side by side with
/// the same proof (a digest of the user and password) go through together. A success clears its
/// keys' failures; a key without attempts for a while is forgotten. Not thread-safe: the server
/// uses it from its I/O thread only.
class LoginThrottle {
public:
    struct Policy {
        /// Failed attempts per key before any delay (a typing slip costs nothing).
        int freeAttempts = 2;
        std::chrono::milliseconds firstDelay{250};
        std::chrono::milliseconds maxDelay{5000};
        /// An attempt that would have to wait longer than this is refused at once, uncounted,
        /// so that a flood of attempts cannot hold connections for ever.
        std::chrono::milliseconds maxWait{std::chrono::minutes(1)};
        /// A key without attempts for this long starts again from nothing.
        std::chrono::milliseconds forgetAfter{std::chrono::minutes(15)};
    };

    explicit LoginThrottle(Policy policy);

    /// Counts an attempt under the keys and tells how long it must wait before it is checked
    /// (nothing when it is refused: the queue is longer than maxWait). nowMs is a monotonic
    /// clock in milliseconds. Every admitted attempt must be finished().
    std::optional<std::chrono::milliseconds> admit(const QStringList &keys, const QByteArray &proof, qint64 nowMs);
    /// The outcome of an admitted attempt: a success clears its keys' failures.
    void finished(const QStringList &keys, const QByteArray &proof, bool succeeded);

    /// The spacing before the next check once a key has this many attempts not known to have
    /// succeeded (failed, or still being checked).
    std::chrono::milliseconds delayAfter(int attempts) const;

private:
    struct Entry {
        int failures = 0;
        QHash<QByteArray, int> inFlight; // attempts being checked, by proof
        qint64 lastMs = 0;    // when the last attempt came in
        qint64 checkedMs = 0; // when the last attempt is (or was) checked
    };
    void forgetOld(qint64 nowMs);

    Policy m_policy;
    QHash<QString, Entry> m_entries;
};

} // namespace vorpa
