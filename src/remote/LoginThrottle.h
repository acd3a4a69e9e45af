#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vorpa {

/// Slows down password guessing: every login attempt is counted under its keys (the workstation
/// and the address it comes from), and once a key has had a few attempts without a success, its
/// next attempt is checked no sooner than a delay after the previous one, the delay doubling with
/// each attempt up to a maximum. Attempts sent side by side therefore queue up one delay apart
/// instead of being checked at once. A success clears its keys; a key without attempts for a
/// while is forgotten. Not thread-safe: the server uses it from its I/O thread only.
class LoginThrottle {
public:
    struct Policy {
        /// Attempts per key before any delay (a typing slip costs nothing).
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
    /// clock in milliseconds.
    std::optional<std::chrono::milliseconds> admit(const QStringList &keys, qint64 nowMs);
    /// The attempt succeeded: its keys start again from nothing.
    void succeeded(const QStringList &keys);

    /// The spacing before the next check once a key has had this many attempts without success.
    std::chrono::milliseconds delayAfter(int attempts) const;

private:
    struct Entry {
        int attempts = 0;
        qint64 lastMs = 0;    // when the last attempt came in
        qint64 checkedMs = 0; // when the last attempt is (or was) checked
    };
    void forgetOld(qint64 nowMs);

    Policy m_policy;
    QHash<QString, Entry> m_entries;
};

} // namespace vorpa
