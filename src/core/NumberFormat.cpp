/*
 * Turns doubles into display text. A value is first written as a Decimal of up to 15 significant
 * digits, then either printed in general form or, for a picture format, matched to one of up to
 * three parsed Sections. It is rounded to that section's fraction places and rendered with the
 * locale's sign, group and decimal separators. Parsed formats are cached per thread, keyed only by
 * the last format text. roundTwo sends a value through RoundingFormat and the locale's parser, so
 * amounts round exactly as they are shown.
 */
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace vorpa {

namespace {

// The number of significant digits toDecimal keeps, and the exponent above which formatGeneral
// switches to scientific form.
constexpr int Precision = 15;

/// A finite value as sign, significant digits (no trailing zeros) and decimal exponent:
/// value = 0.d1d2d3... x 10^exponent. Zero has no digits.
struct Decimal {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// Prints the magnitude in scientific form with 14 decimals, collects the digits and adds one to
// the exponent to reach the 0.d1d2... form. Example: 2.5 prints as "2.50000000000000e+00", which
// gives digits "25" once trailing zeros are removed, and exponent 1.
Decimal toDecimal(double value)
{
    Decimal d;
    // Read before the zero test, so -0.0 is marked negative; both callers drop the sign when no
    // digits are left.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   Precision - 1);
    const std::string_view text(buf, size_t(res.ptr - buf));
    const size_t e = text.find('e');
    d.digits.reserve(Precision);
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    int exp = 0;
    // Skips an explicit '+' before parsing; a '-' is left for from_chars to read as part of the
    // exponent.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp);
    d.exponent = exp + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

/// Rounds to `decimals` places after the decimal point, a half away from zero.
void roundDecimal(Decimal &d, int decimals)
{
    // keep is the number of leading significant digits that reach the last wanted decimal place.
    // Example: 1.235 (digits "1235", exponent 1) to 2 decimals gives keep 3; the digit '5' at
    // index 3 rounds "123" up to "124", that is 1.24.
    const int keep = d.exponent + decimals;
    if (keep >= int(d.digits.size()))
        return;
    // Here every digit lies below half a unit of the last place, so the value becomes zero, which
    // means no digits.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        // Carries through trailing 9s. A carry past the first digit adds a leading 1 and raises
        // the exponent: 9.996 to 2 decimals goes from "999" to "1000", exponent 2, that is 10.
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

/// One section of a picture format, split into what is emitted in order.
struct Section {
    // Items keep the picture's order so render can interleave digits and literal text. The
    // counters summarise it: placeholders before and after the point, and how many of them are
    // required.
    enum class Kind : quint8 { IntDigit, FracDigit, Point, Literal };
    struct Item {
        Kind kind;
        QString text; // Literal only
    };
    std::vector<Item> items;
    int intPlaceholders = 0;
    int requiredInt = 0;
    int fracPlaceholders = 0;
    int requiredFrac = 0;
    bool grouping = false;
};

struct Format {
    std::vector<Section> sections;
};

Section parseSection(const QString &text)
{
    Section s;
    bool pointSeen = false;
    // Every integer placeholder from the first '0' on is required. Example: "#,##0" has 4
    // placeholders with the first zero at 3, so requiredInt is 1.
    int firstIntZero = -1;
    QChar quote;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            s.items.push_back({Section::Kind::Literal, literal});
            literal.clear();
        }
    };
    for (const QChar c : text) {
        // Inside quotes every character, format characters included, is literal text until the
        // matching quote.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"': quote = c; break;
        case '0':
        case '#':
            flushLiteral();
            if (pointSeen) {
                ++s.fracPlaceholders;
                if (c == u'0')
                    s.requiredFrac = s.fracPlaceholders;
                s.items.push_back({Section::Kind::FracDigit, {}});
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = s.intPlaceholders;
                ++s.intPlaceholders;
                s.items.push_back({Section::Kind::IntDigit, {}});
            }
            break;
        case '.':
            if (!pointSeen) {
                flushLiteral();
                pointSeen = true;
                s.items.push_back({Section::Kind::Point, {}});
            }
            break;
        // Commas become no item. Grouping is applied at render time every three integer digits
        // from the right, wherever the commas stood.
        case ',':
            if (!pointSeen)
                s.grouping = true;
            break;
        default: literal += c;
        }
    }
    flushLiteral();
    s.requiredInt = firstIntZero < 0 ? 0 : s.intPlaceholders - firstIntZero;
    return s;
}

// Splits on ';' outside quotes and keeps the quotes in each section's text for parseSection.
// Sections past the third are dropped, and an empty format still yields one empty section.
Format parseFormat(const QString &text)
{
    Format f;
    QString current;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            f.sections.push_back(parseSection(current));
            current.clear();
            continue;
        }
        current += c;
    }
    f.sections.push_back(parseSection(current));
    if (f.sections.size() > 3)
        f.sections.resize(3);
    return f;
}

/// Display formats repeat cell after cell; parse each one once per thread.
const Format &cachedFormat(const QString &text)
{
    // Only the last format text per thread is kept, so alternating formats are parsed again each
    // time; the returned reference is valid until the next call on the same thread.
    thread_local QString lastText;
    thread_local Format last = parseFormat(QString());
    thread_local bool filled = false;
    if (!filled || text != lastText) {
        last = parseFormat(text);
        lastText = text;
        filled = true;
    }
    return last;
}

QString render(const Section &s, const Decimal &d, bool showSign, const QLocale &locale)
{
    // Integer digits, padded to the required count.
    std::string intDigits;
    // The integer digits are the first exponent significant digits, filled with zeros when the
    // exponent exceeds the digit count: digits "12" with exponent 4 give "1200".
    if (d.exponent > 0) {
        intDigits.assign(d.digits, 0, std::min(size_t(d.exponent), d.digits.size()));
        intDigits.resize(size_t(d.exponent), '0');
    }
    // Pads to requiredInt. AmountFormat thus shows "0" for values below 1, while RoundingFormat
    // (requiredInt 0) shows no integer digit, which roundTwo deals with.
    if (int(intDigits.size()) < s.requiredInt)
        intDigits.insert(0, size_t(s.requiredInt) - intDigits.size(), '0');

    std::string fracDigits;
    for (int k = 0; k < s.fracPlaceholders; ++k) {
        // Fraction digit k is significant digit exponent+k; a negative index or one past the last
        // digit reads as '0'. Example: 0.05 (digits "5", exponent -1) gives "05" for two places.
        const int i = d.exponent + k;
        fracDigits.push_back(i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0');
    }
    // Optional '#' places drop trailing zeros, but never below requiredFrac.
    while (int(fracDigits.size()) > s.requiredFrac && fracDigits.back() == '0')
        fracDigits.pop_back();

    const QString group = locale.groupSeparator();
    const int n = int(intDigits.size());
    QString out;
    out.reserve(n + n / 3 + int(fracDigits.size()) + 4);
    if (showSign)
        out += locale.negativeSign();
    auto emitInt = [&](int i) {
        out += QLatin1Char(intDigits[size_t(i)]);
        const int rest = n - 1 - i;
        // A separator follows each digit that has a non-zero multiple of three digits to its
        // right: "1234567" becomes 1,234,567.
        if (s.grouping && rest > 0 && rest % 3 == 0)
            out += group;
    };
    // When the number has more integer digits than placeholders, the surplus is written at the
    // first placeholder. When it has fewer, the leading placeholders (negative i) write nothing.
    const int extra = n - s.intPlaceholders;
    int intIndex = 0;
    int fracIndex = 0;
    for (const Section::Item &item : s.items) {
        switch (item.kind) {
        case Section::Kind::IntDigit: {
            if (intIndex == 0)
                for (int i = 0; i < extra; ++i)
                    emitInt(i);
            const int i = extra + intIndex++;
            if (i >= 0)
                emitInt(i);
            break;
        }
        case Section::Kind::Point:
            // The point is left out when no fraction digits remain, so "#.##" shows 3 rather than
            // "3.".
            if (!fracDigits.empty())
                out += locale.decimalPoint();
            break;
        case Section::Kind::FracDigit:
            if (fracIndex < int(fracDigits.size()))
                out += QLatin1Char(fracDigits[size_t(fracIndex)]);
            ++fracIndex;
            break;
        case Section::Kind::Literal: out += item.text; break;
        }
    }
    return out;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

// Prints the Decimal directly: scientific when the exponent is above Precision or below -4, plain
// otherwise. Example: 12345.6 has digits "123456" and exponent 5, so five digits, the point, then
// "6".
QString formatGeneral(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = toDecimal(value);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += locale.negativeSign();
    const int n = int(d.digits.size());
    if (d.exponent > Precision || d.exponent < -4) {
        out += QLatin1Char(d.digits[0]);
        if (n > 1) {
            out += locale.decimalPoint();
            out += QLatin1StringView(d.digits.data() + 1, n - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(d.exponent - 1);
        return out;
    }
    // Below 1: a leading "0", the point, -exponent zeros, then the digits; 0.0001 (exponent -3)
    // gives "0.0001".
    if (d.exponent <= 0) {
        out += QLatin1Char('0');
        out += locale.decimalPoint();
        out += QString(-d.exponent, QLatin1Char('0'));
        out += QLatin1StringView(d.digits.data(), n);
        return out;
    }
    // A whole number: the digits, then zeros up to exponent places.
    if (n <= d.exponent) {
        out += QLatin1StringView(d.digits.data(), n);
        out += QString(d.exponent - n, QLatin1Char('0'));
        return out;
    }
    out += QLatin1StringView(d.digits.data(), d.exponent);
    out += locale.decimalPoint();
    out += QLatin1StringView(d.digits.data() + d.exponent, n - d.exponent);
    return out;
}

QString formatFloat(double value, const QString &format, const QLocale &locale)
{
    if (format.isEmpty())
        return formatGeneral(value, locale);
    if (!std::isfinite(value))
        return nonFinite(value);
    const Format &f = cachedFormat(format);
    Decimal d = toDecimal(value);

    // The negative section, when given and not empty, shows negatives without a sign.
    const bool useNegative = d.negative && f.sections.size() >= 2 && !f.sections[1].items.empty();
    const Section *section = useNegative ? &f.sections[1] : &f.sections[0];
    // Rounding uses the chosen section's fraction places, so the positive and negative sections
    // may round differently.
    roundDecimal(d, section->fracPlaceholders);
    if (d.digits.empty()) {
        // A value that rounds to zero shows no sign, and the zero section when there is one.
        if (f.sections.size() == 3 && !f.sections[2].items.empty())
            return render(f.sections[2], d, false, locale);
        return render(f.sections[0], d, false, locale);
    }
    // The sign is written only for a negative value that no negative section took.
    return render(*section, d, d.negative && !useNegative, locale);
}

double roundTwo(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return value;
    // Rounds through text, so the result is half away from zero on the 15-digit decimal form,
    // exactly as amounts are shown.
    QString text = formatFloat(value, RoundingFormat, locale);
    text.remove(locale.groupSeparator());
    bool ok = false;
    // Parsed with the same locale, so its decimal point and sign are understood; if both tries
    // fail, the value comes back unchanged.
    double result = locale.toDouble(text, &ok);
    if (!ok) {
        // Values below 1 come without a leading zero (",50"); give the parser one.
        const QString sign = locale.negativeSign();
        const int at = text.startsWith(sign) ? int(sign.size()) : 0;
        text.insert(at, QLatin1Char('0'));
        result = locale.toDouble(text, &ok);
    }
    return ok ? result : value;
}

void useTurkishWhenNoLocale()
{
    // Only a system locale whose language is C changes the default; every other language is left
    // as the system gives it.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

} // namespace vorpa
