#include "LogText.h"

#include <QList>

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

} // namespace vorpa::text
