/*
 * Turns reorder lists into QuickOrderLine items. Pasted text goes line by line through
 * splitPastedLine. CSV bytes are decoded as UTF-8 (falling back to Windows-1254), split by csvRows
 * with a detected separator and passed, like spreadsheet rows, to parseRows. Both paths skip blank
 * lines and treat a first content line of header words without digits as a header; each item is
 * finished by readLine, which applies parseQuantity's rules. mergeDuplicates is a separate pass
 * over any result.
 */
#include "QuickOrderInput.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace vorpa::QuickOrderInput {

namespace {

// Messages stored as a line's error by readLine; %1 receives the trimmed quantity text.
const QString kNoQuantity = QStringLiteral("Miktar okunamadı: \"%1\"");
const QString kNoCode = QStringLiteral("Parça kodu yok");

// Header words, compared after folding to lower-case plain Latin letters.
const std::array<const char *, 10> kCodeWords = {"kod", "code", "barkod", "parca", "stok", "urun",
                                                 "part", "oem", "sku", "malzeme"};
const std::array<const char *, 7> kQuantityWords = {"miktar", "adet", "qty", "quantity", "sayi", "amount",
                                                    "siparis"};

// Trims, lower-cases and maps Turkish letters to plain Latin ones, so "MİKTAR", "Miktar" and
// "miktar" all fold to "miktar" and can be compared with the ASCII word lists.
QString fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.trimmed()) {
        switch (c.unicode()) {
        case u'İ': case u'I': case u'ı': out += u'i'; break;
        case u'Ğ': case u'ğ': out += u'g'; break;
        case u'Ü': case u'ü': out += u'u'; break;
        case u'Ş': case u'ş': out += u's'; break;
        case u'Ö': case u'ö': out += u'o'; break;
        case u'Ç': case u'ç': out += u'c'; break;
        default: out += c.toLower(); break;
        }
    }
    return out;
}

template<size_t N>
bool mentions(const QString &cell, const std::array<const char *, N> &words)
{
    const QString folded = fold(cell);
    if (folded.isEmpty())
        return false;
    // A substring match: a cell such as "Ürün Kodu" folds to "urun kodu" and matches through
    // "urun".
    for (const char *word : words)
        if (folded.contains(QLatin1String(word)))
            return true;
    return false;
}

bool hasDigit(const QString &text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

// The code is required. An empty quantity means 1; any other text must pass parseQuantity, or it
// is quoted in the error. sourceLine is whatever number the caller passes.
QuickOrderLine readLine(int line, const QString &source, const QString &code, const QString &quantity)
{
    QuickOrderLine out;
    out.sourceLine = line;
    out.sourceText = source;
    out.code = code.trimmed();
    if (out.code.isEmpty()) {
        out.error = kNoCode;
        return out;
    }
    const QString q = quantity.trimmed();
    if (q.isEmpty()) {
        out.quantity = 1;
        return out;
    }
    if (const auto value = parseQuantity(q)) {
        out.quantity = *value;
        return out;
    }
    out.error = kNoQuantity.arg(q);
    return out;
}

// One pasted line split into code and quantity text.
struct Split {
    QString code;
    QString quantity;
};

Split splitPastedLine(const QString &line)
{
    // Only the first of these separators found in the line is used. The quantity is the first
    // non-blank field after the code, so "A1;;3" gives code "A1" and quantity "3".
    for (const QChar separator : {QChar(u'\t'), QChar(u';')}) {
        if (!line.contains(separator))
            continue;
        QStringList fields = line.split(separator);
        const QString code = fields.takeFirst();
        for (const QString &field : fields)
            if (!field.trimmed().isEmpty())
                return {code, field};
        return {code, {}};
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString trimmed = line.trimmed();
    // Example: "0 986 452 041 2" ends in "2", which parses, so the code keeps its inner blanks as
    // "0 986 452 041".
    const int lastBlank = trimmed.lastIndexOf(blanks);
    if (lastBlank > 0) {
        const QString last = trimmed.mid(lastBlank).trimmed();
        if (parseQuantity(last)) {
            QString code = trimmed.left(lastBlank).trimmed();
            // Strips a comma or semicolon left before the blank, as in "CODE, 3".
            while (code.endsWith(u',') || code.endsWith(u';'))
                code.chop(1);
            return {code, last};
        }
    }
    // No numeric last word: the first comma splits the line, failing that the last blank. The
    // quantity text may then be unreadable, and readLine reports it.
    const int comma = trimmed.indexOf(u',');
    if (comma >= 0)
        return {trimmed.left(comma), trimmed.mid(comma + 1)};
    if (lastBlank > 0)
        return {trimmed.left(lastBlank), trimmed.mid(lastBlank)};
    return {trimmed, {}};
}

// Splits CSV text into rows of fields, honouring double quotes.
QList<QStringList> csvRows(const QString &text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote is one literal quote; separators and line breaks
                // are kept as field text.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            quoted = true;
            field.clear();
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one break. Every break ends a row, an empty line included, and
            // parseRows later skips such rows.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // Adds the last row when the text does not end with a line break.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

// The separator that splits the first lines most consistently into more than one field.
QChar detectSeparator(const QString &text)
{
    // Each candidate scores one point for each of the first 20 non-empty lines (within the first
    // 64K characters) where it appears outside quotes. Only a higher score replaces the best, so
    // ';' wins ties and is kept when nothing matches.
    const QStringList lines = text.left(64 * 1024).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                                         Qt::SkipEmptyParts);
    QChar best = u';';
    int bestScore = -1;
    for (const QChar candidate : {QChar(u';'), QChar(u'\t'), QChar(u','), QChar(u'|')}) {
        int score = 0;
        for (int i = 0; i < lines.size() && i < 20; ++i) {
            bool quoted = false;
            int count = 0;
            for (const QChar c : lines.at(i)) {
                if (c == u'"')
                    quoted = !quoted;
                else if (c == candidate && !quoted)
                    ++count;
            }
            if (count > 0)
                ++score;
        }
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

} // namespace

// Removes spaces, no-break spaces included, and accepts only runs of digits joined by single dots
// or commas before deciding which mark is the decimal one.
std::optional<double> parseQuantity(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    static const QRegularExpression shape(QStringLiteral("^[0-9]+([.,][0-9]+)*$"));
    if (t.isEmpty() || !shape.match(t).hasMatch())
        return std::nullopt;

    const qsizetype lastDot = t.lastIndexOf(u'.');
    const qsizetype lastComma = t.lastIndexOf(u',');
    QChar decimal;
    if (lastDot >= 0 && lastComma >= 0) {
        // With both marks the later one is the decimal: "1.250,5" uses the comma, "1,250.5" the
        // dot.
        decimal = lastDot > lastComma ? u'.' : u',';
    } else if (lastComma >= 0) {
        // One comma is the Turkish decimal comma; several can only be thousands groups.
        decimal = t.count(u',') == 1 ? u',' : QChar();
    } else if (lastDot >= 0) {
        // "1.000" and "12.500.000" are Turkish thousands groups; "2.5" is a plain decimal point.
        static const QRegularExpression groups(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})+$"));
        // Example: "12.500.000" matches the group pattern, so it has no decimal; "2.5" does not,
        // so its dot is decimal; "1.2.3" matches neither and is rejected.
        decimal = groups.match(t).hasMatch() ? QChar() : u'.';
        if (!decimal.isNull() && t.count(u'.') > 1)
            return std::nullopt;
    }

    // Whatever is not the decimal separator groups thousands and must really group by three.
    const QString integral = decimal.isNull() ? t : t.left(t.lastIndexOf(decimal));
    // Example: "1.250,5" leaves "1.250", a valid dot group. "12,34,5" has two commas, so no
    // decimal, and fails both patterns.
    if (integral.contains(u'.') || integral.contains(u',')) {
        static const QRegularExpression dotGroups(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})+$"));
        static const QRegularExpression commaGroups(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+$"));
        if (!dotGroups.match(integral).hasMatch() && !commaGroups.match(integral).hasMatch())
            return std::nullopt;
    }
    QString plain;
    for (const QChar c : t) {
        if (c.isDigit())
            plain += c;
        else if (c == decimal)
            plain += u'.';
    }
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Zero is rejected as well as a failed parse, so "0" and "0,0" give no quantity.
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

QList<QuickOrderLine> parseText(const QString &text)
{
    QList<QuickOrderLine> out;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    bool seenContent = false;
    // i counts blank lines too, so sourceLine matches the line number in the pasted text.
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const Split split = splitPastedLine(line);
        if (!seenContent) {
            seenContent = true;
            // Header words, and no digit: a code such as "OEM-5512" is never taken for a header.
            if (!hasDigit(split.code) && !hasDigit(split.quantity)
                && (mentions(split.code, kCodeWords) || mentions(split.quantity, kQuantityWords)))
                continue;
        }
        out << readLine(i + 1, line.trimmed(), split.code, split.quantity);
    }
    return out;
}

// A header row fixes codeColumn and quantityColumn for all later rows. Without one, a row's code
// is its first non-empty cell and its quantity is searched after it.
QList<QuickOrderLine> parseRows(const QList<QStringList> &rows)
{
    QList<QuickOrderLine> out;
    int codeColumn = -1;
    int quantityColumn = -1;
    bool seenContent = false;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        bool empty = true;
        for (const QString &cell : cells)
            empty = empty && cell.trimmed().isEmpty();
        if (empty)
            continue;
        // Cells are joined with " | " for showing an unreadable row; r + 1 below counts skipped
        // empty rows too.
        const QString source = cells.join(QStringLiteral(" | ")).trimmed();

        if (!seenContent) {
            seenContent = true;
            int headerCode = -1;
            int headerQuantity = -1;
            bool anyDigit = false;
            for (int c = 0; c < cells.size(); ++c) {
                anyDigit = anyDigit || hasDigit(cells.at(c));
                // Quantity words are tested first and the else keeps one cell from counting twice;
                // a cell folding to "siparis kodu" becomes the quantity column.
                if (headerQuantity < 0 && mentions(cells.at(c), kQuantityWords))
                    headerQuantity = c;
                else if (headerCode < 0 && mentions(cells.at(c), kCodeWords))
                    headerCode = c;
            }
            // A header that names only one known column leaves the other at -1, and that column
            // then follows the headerless rules.
            if (!anyDigit && (headerCode >= 0 || headerQuantity >= 0)) {
                codeColumn = headerCode;
                quantityColumn = headerQuantity;
                continue;
            }
        }

        QString code;
        QString quantity;
        int codeAt = codeColumn;
        if (codeAt < 0) {
            for (int c = 0; c < cells.size(); ++c)
                if (!cells.at(c).trimmed().isEmpty()) {
                    codeAt = c;
                    break;
                }
        }
        // A short row can lack the header's code column; the code is then empty and readLine
        // reports it.
        if (codeAt >= 0 && codeAt < cells.size())
            code = cells.at(codeAt);
        if (quantityColumn >= 0) {
            quantity = quantityColumn < cells.size() ? cells.at(quantityColumn) : QString();
        } else {
            // Without a header the quantity is the first readable number after the code; other
            // text (a description) is passed over.
            QString firstOther;
            for (int c = codeAt + 1; c < cells.size(); ++c) {
                const QString cell = cells.at(c).trimmed();
                if (cell.isEmpty())
                    continue;
                if (firstOther.isEmpty())
                    firstOther = cell;
                if (parseQuantity(cell)) {
                    quantity = cell;
                    break;
                }
            }
            // When no cell parses, the first non-empty text after the code becomes the quantity,
            // so readLine shows it in an error rather than taking 1.
            if (quantity.isEmpty())
                quantity = firstOther;
        }
        out << readLine(r + 1, source, code, quantity);
    }
    return out;
}

// Maps each byte to one character: bytes outside 0x80–0x9F pass through as their own code point
// except six that take Turkish letters, and the 0x80–0x9F block comes from the table, with U+FFFD
// where its entry is 0.
QString decodeWindows1254(const QByteArray &bytes)
{
    // 0x80..0x9F as Windows-1254 maps them (0 where the code page leaves a byte undefined).
    static const char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char16_t u = b;
        if (b >= 0x80 && b <= 0x9F)
            u = high[b - 0x80] ? high[b - 0x80] : 0xFFFD;
        else if (b == 0xD0) u = 0x011E;  // Ğ
        else if (b == 0xDD) u = 0x0130;  // İ
        else if (b == 0xDE) u = 0x015E;  // Ş
        else if (b == 0xF0) u = 0x011F;  // ğ
        else if (b == 0xFD) u = 0x0131;  // ı
        else if (b == 0xFE) u = 0x015F;  // ş
        out += QChar(u);
    }
    return out;
}

QList<QuickOrderLine> parseCsv(const QByteArray &bytes)
{
    QString text;
    // Decodes the whole buffer at once; any invalid UTF-8 sequence switches the entire file to
    // Windows-1254 rather than mixing encodings.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    if (utf8.hasError())
        text = decodeWindows1254(bytes);
    // A UTF-8 byte order mark decodes to U+FEFF; it is dropped so it does not stick to the first
    // header cell.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parseRows(csvRows(text, detectSeparator(text)));
}

// The hash maps each normalised code to its index in out, and later duplicates add their quantity
// there. Lines with an error are appended where they stand and never merged. Example: "ab" with 2
// and "AB" with 3 become one line "ab" with 5, keeping the first line's sourceLine.
QList<QuickOrderLine> mergeDuplicates(const QList<QuickOrderLine> &lines)
{
    QList<QuickOrderLine> out;
    QHash<QString, qsizetype> firstOf;
    for (const QuickOrderLine &line : lines) {
        if (!line.ok()) {
            out << line;
            continue;
        }
        const QString key = line.code.trimmed().toUpper();
        const auto found = firstOf.constFind(key);
        if (found != firstOf.constEnd()) {
            out[*found].quantity += line.quantity;
            continue;
        }
        firstOf.insert(key, out.size());
        out << line;
    }
    return out;
}

} // namespace vorpa::QuickOrderInput
