#include "LoginThrottle.h"

#include <algorithm>

namespace vorpa {

namespace {

// Beyond this many keys the forgotten ones are swept out; an attacker varying its workstation
// text must not grow the table without bound.
constexpr qsizetype kSweepAbove = 10000;

} // namespace

LoginThrottle::LoginThrottle(Policy policy)
    : m_policy(policy)
{
}

std::chrono::milliseconds LoginThrottle::delayAfter(int attempts) const
{
    const int over = attempts - m_policy.freeAttempts;
    if (over < 0)
        return std::chrono::milliseconds(0);
    // Doubling from the first delay; the shift is bounded long before it could overflow.
    const qint64 grown = m_policy.firstDelay.count() << std::min(over, 30);
    return std::chrono::milliseconds(std::min<qint64>(grown, m_policy.maxDelay.count()));
}

std::optional<std::chrono::milliseconds> LoginThrottle::admit(const QStringList &keys, const QByteArray &proof,
                                                              qint64 nowMs)
{
    if (m_entries.size() > kSweepAbove)
        forgetOld(nowMs);
    for (const QString &key : keys) {
        const auto it = m_entries.find(key);
        if (it != m_entries.end() && it->inFlight.isEmpty() && nowMs - it->lastMs >= m_policy.forgetAfter.count())
            m_entries.erase(it);
    }
    qint64 checkAt = nowMs;
    for (const QString &key : keys) {
        const auto it = m_entries.constFind(key);
        // The same proof already being checked tells an attacker nothing new: it joins.
        if (it == m_entries.constEnd() || it->inFlight.contains(proof))
            continue;
        const std::chrono::milliseconds spacing = delayAfter(it->failures + int(it->inFlight.size()));
        if (spacing.count() > 0)
            checkAt = std::max(checkAt, it->checkedMs + spacing.count());
    }
    if (checkAt - nowMs > m_policy.maxWait.count())
        return std::nullopt;
    for (const QString &key : keys) {
        Entry &entry = m_entries[key];
        ++entry.inFlight[proof];
        entry.lastMs = nowMs;
        entry.checkedMs = std::max(entry.checkedMs, checkAt);
    }
    return std::chrono::milliseconds(checkAt - nowMs);
}

void LoginThrottle::finished(const QStringList &keys, const QByteArray &proof, bool succeeded)
{
    for (const QString &key : keys) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            continue;
        const auto attempt = it->inFlight.find(proof);
        if (attempt != it->inFlight.end() && --attempt.value() <= 0)
            it->inFlight.erase(attempt);
        it->failures = succeeded ? 0 : it->failures + 1;
        if (it->failures == 0 && it->inFlight.isEmpty())
            m_entries.erase(it);
    }
}

void LoginThrottle::forgetOld(qint64 nowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->inFlight.isEmpty() && nowMs - it->lastMs >= m_policy.forgetAfter.count())
            it = m_entries.erase(it);
        else
            ++it;
    }
}

} // namespace vorpa
