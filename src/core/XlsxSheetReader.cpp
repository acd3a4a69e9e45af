#include "XlsxSheetReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>
#include <optional>

namespace vorpa {

namespace {

// A workbook is refused before it can fill the memory: no dealer's list comes near these.
constexpr zip_uint64_t kMaxPartSize = 64 * 1024 * 1024;
constexpr int kMaxRows = 100000;
constexpr int kMaxColumns = 256;

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// One part of the package, or nothing when it is missing or too large.
std::optional<QByteArray> readPart(zip_t *archive, const char *name)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartSize)
        return std::nullopt;
    zip_file_t *file = zip_fopen(archive, name, 0);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(stat.size));
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || zip_uint64_t(read) != stat.size)
        return std::nullopt;
    return bytes;
}

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

// The text of a string item: all its runs' <t>, without phonetic guides.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("t")) {
                // Reading the text consumes the element's end as well.
                const QString run = xml.readElementText();
                if (!phonetic)
                    text += run;
                continue;
            }
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic = true;
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic = false;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &bytes)
{
    QStringList out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            out << stringItem(xml);
    }
    return out;
}

// The worksheet part of the first sheet the workbook lists.
QString firstSheetPart(zip_t *archive)
{
    const auto workbook = readPart(archive, "xl/workbook.xml");
    const auto relations = readPart(archive, "xl/_rels/workbook.xml.rels");
    if (workbook && relations) {
        QString id;
        QXmlStreamReader xml(*workbook);
        while (!xml.atEnd() && id.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                id = attribute(xml, QLatin1String("id"));
        }
        QXmlStreamReader rels(*relations);
        while (!id.isEmpty() && !rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")
                && attribute(rels, QLatin1String("Id")) == id) {
                QString target = attribute(rels, QLatin1String("Target"));
                if (target.startsWith(u'/'))
                    return target.mid(1);
                return QStringLiteral("xl/") + target;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// "B12" → column 1 (0-based); -1 when the reference holds no letters.
int columnOf(const QString &reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c.unicode() - u'A' + 1);
            ++letters;
        } else {
            break;
        }
    }
    return letters ? column - 1 : -1;
}

QString numberText(const QString &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    if (std::floor(number) == number && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', 15);
}

} // namespace

XlsxSheet readFirstXlsxSheet(const QString &path)
{
    XlsxSheet sheet;
    int zipError = 0;
    Archive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zipError));
    if (!archive) {
        sheet.error = QStringLiteral("Excel dosyası açılamadı.");
        return sheet;
    }
    const QString part = firstSheetPart(archive.get());
    const auto worksheet = readPart(archive.get(), part.toUtf8().constData());
    if (!worksheet) {
        sheet.error = QStringLiteral("Excel dosyasında çalışma sayfası bulunamadı.");
        return sheet;
    }
    QStringList strings;
    if (const auto shared = readPart(archive.get(), "xl/sharedStrings.xml"))
        strings = sharedStrings(*shared);

    QXmlStreamReader xml(*worksheet);
    QStringList *row = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool numbered = false;
            const int number = attribute(xml, QLatin1String("r")).toInt(&numbered);
            const int index = numbered && number > 0 ? number - 1 : int(sheet.rows.size());
            if (index >= kMaxRows || index < sheet.rows.size()) {
                sheet.error = QStringLiteral("Excel dosyası okunamadı: satırlar düzensiz ya da çok fazla.");
                sheet.rows.clear();
                return sheet;
            }
            while (sheet.rows.size() <= index)
                sheet.rows.append(QStringList());
            row = &sheet.rows.last();
            nextColumn = 0;
        } else if (xml.name() == QLatin1String("c") && row) {
            const int referenced = columnOf(attribute(xml, QLatin1String("r")));
            const int column = referenced >= 0 ? referenced : nextColumn;
            nextColumn = column + 1;
            const QString type = attribute(xml, QLatin1String("t"));
            QString value;
            QString inlineText;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v"))
                        value = xml.readElementText();
                    else if (xml.name() == QLatin1String("is"))
                        inlineText = stringItem(xml);
                    else
                        ++depth;
                } else if (xml.isEndElement()) {
                    --depth;
                }
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                if (ok && index >= 0 && index < strings.size())
                    text = strings.at(index);
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("b")) {
                text = value == QLatin1String("1") ? QStringLiteral("DOĞRU") : QStringLiteral("YANLIŞ");
            } else {
                text = numberText(value);
            }
            if (column >= kMaxColumns)
                continue;
            while (row->size() <= column)
                row->append(QString());
            (*row)[column] = text;
        }
    }
    if (xml.hasError()) {
        sheet.error = QStringLiteral("Excel dosyası okunamadı: %1").arg(xml.errorString());
        sheet.rows.clear();
    }
    return sheet;
}

} // namespace vorpa
