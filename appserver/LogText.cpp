/*
 * Makes untrusted text fit one log line and rate-limits operator messages by cause. logSafe walks
 * the text by code point, so a surrogate pair counts as one character against maxChars.
 * logForOperator keeps a process-wide map from cause to the last write time behind a mutex.
 */
#include "LogText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>

#include <chrono>
#include <cstdio>

namespace vorpa::text {

namespace {

bool needsEscape(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == u'\\' || c == 0x2028 || c == 0x2029
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff || c == 0x200e
        || c == 0x200f || c == 0x061c;
}

} // namespace

QString logSafe(const QString &text, qsizetype maxChars)
{
    QString out;
    out.reserve(qMin(text.size(), maxChars) + 8);
    qsizetype used = 0;
    const QList<uint> chars = text.toUcs4();
    for (const uint u : chars) {
        const char32_t c = u;
        // Checked before each character, so a text of exactly maxChars gets no ellipsis, and a
        // longer one keeps maxChars characters plus '…'.
        if (used >= maxChars) {
            out += QStringLiteral("…");
            break;
        }
        ++used;
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c < 0x100 && needsEscape(c))
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (needsEscape(c))
            out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool logForOperator(const QString &cause, const QString &line)
{
    using Clock = std::chrono::steady_clock;
    static QMutex lock;
    static QHash<QString, Clock::time_point> lastWritten;
    {
        QMutexLocker locked(&lock);
        const Clock::time_point now = Clock::now();
        const auto last = lastWritten.constFind(cause);
        // A dropped line does not update the time, so the minute counts from the last line
        // actually written.
        if (last != lastWritten.constEnd() && now - *last < std::chrono::minutes(1))
            return false;
        lastWritten.insert(cause, now);
    }
    const QString text = QStringLiteral("%1 %2\n").arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                                        logSafe(line, 400));
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
    return true;
}

} // namespace vorpa::text
