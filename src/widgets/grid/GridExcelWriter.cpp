/*
 * Exports grid rows to an .xlsx workbook with libxlsxwriter. The first sheet row holds the bold
 * column captions and is frozen. `write` first decides once per column how its cells are written
 * (`CellWay`) and which dataset field feeds them. It then pulls rows from the `RowSource` until
 * that returns null, writing each as a group caption, a summary line or a data row. The workbook
 * is written to a temporary file beside the target and renamed over it only after a successful
 * close, so a failed export never leaves a half-written target.
 */
#include "GridExcelWriter.h"

#include "DataSetModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace vorpa {

namespace {

// Texts are cut to this many UTF-16 code units before encoding.
constexpr int MaxCellText = 32767; // Excel's limit for one cell

// Icon-like columns export the text the model shows for the cell, not the stored value.
bool isIconKind(ColumnKind kind)
{
    return kind == ColumnKind::StatusIcon || kind == ColumnKind::TextIcon || kind == ColumnKind::PictureFlag
        || kind == ColumnKind::YesNo || kind == ColumnKind::YesOnly || kind == ColumnKind::CheckBox;
}

/// Turns cell texts into the NUL-terminated UTF-8 the library takes, in one buffer reused for
/// every cell instead of a new byte array each.
class Utf8Buffer {
public:
    // `requiredSpace` gives the worst-case byte count, and one more byte holds the NUL. The buffer
    // only grows. The returned pointer stays valid only until the next call, so each result must
    // be consumed first, as every write call here does.
    const char *operator()(const QString &text)
    {
        const QStringView view = QStringView(text).left(MaxCellText);
        const qsizetype room = m_encoder.requiredSpace(view.size()) + 1;
        if (qsizetype(m_bytes.size()) < room)
            m_bytes.resize(size_t(room));
        char *end = m_encoder.appendToBuffer(m_bytes.data(), view);
        *end = '\0';
        return m_bytes.data();
    }

private:
    // A stateless encoder encodes each cell on its own, with no state carried over from the
    // previous one.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<char> m_bytes;
};

/// What a grid column becomes in the sheet, decided once per export rather than per cell.
enum class CellWay { ShownText, Skip, Amount, Whole, Date, Boolean, Text };

} // namespace

GridExcelWriter::GridExcelWriter(const DataSetModel &model, std::vector<Column> columns)
    : m_model(model), m_columns(std::move(columns))
{
}

bool GridExcelWriter::write(const QString &path, const RowSource &rows, QString *error) const
{
    // Stores the reason only when the caller passed an error pointer, then returns false; on
    // success the error is left untouched.
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo target(path);
    if (target.isDir())
        return fail(QStringLiteral("\"%1\" bir klasör; dosya adı verin.").arg(path));
    // Reserve a unique name beside the target; libxlsxwriter then writes the workbook over it.
    QTemporaryFile temp(QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    // Opening creates the file, which shows the folder exists and is writable. Closing it frees
    // the name for libxlsxwriter to write over.
    if (!temp.open())
        return fail(QStringLiteral("\"%1\" klasörüne yazılamıyor (klasör yok ya da yazma izni yok).")
                        .arg(QDir::toNativeSeparators(target.absolutePath())));
    temp.close();
    const QString tempPath = temp.fileName();
    const QByteArray tempName = QFile::encodeName(tempPath);

    lxw_workbook_options options{};
    // In constant-memory mode rows must be written in ascending order. This holds because the
    // header is row 0 and `line` only increases.
    options.constant_memory = LXW_TRUE; // rows are written in order; keeps 100,000 rows cheap
    lxw_workbook *book = workbook_new_opt(tempName.constData(), &options);
    if (!book)
        return fail(QStringLiteral("Excel dosyası oluşturulamadı."));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sayfa1");

    // Every format is created once per workbook and shared by all cells that use it.
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    format_set_font_color(header, 0xFFFFFF);
    format_set_bg_color(header, 0x3D414A);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(header);
    lxw_format *amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format *whole = workbook_add_format(book);
    format_set_num_format(whole, "0");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format *dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *summary = workbook_add_format(book);
    format_set_bold(summary);
    format_set_align(summary, LXW_ALIGN_RIGHT);

    const DataSet *data = m_model.dataSet();
    Utf8Buffer utf8;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const lxw_col_t c = lxw_col_t(i);
        // Pixel widths become column widths at 7 pixels per character unit, never below 6. For
        // example, 140 pixels gives 20, and 28 pixels gives 4, raised to 6.
        worksheet_set_column(sheet, c, c, std::max(6.0, m_columns[i].widthPixels / 7.0), nullptr);
        worksheet_write_string(sheet, 0, c, utf8(m_columns[i].caption), header);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    // The way of each column, its dataset field and its number format, looked up once.
    std::vector<CellWay> ways;
    std::vector<int> sourceFields;
    // `ways` and `sourceFields` are parallel to `m_columns`. Icon and drawn columns are checked
    // before the field, so they export their shown text even when they have no field.
    for (const Column &column : m_columns) {
        const GridColumn &col = m_model.column(column.column);
        const int f = m_model.fieldOf(column.column);
        sourceFields.push_back(f);
        if (isIconKind(col.kind) || col.kind == ColumnKind::Drawn) {
            ways.push_back(CellWay::ShownText);
            continue;
        }
        if (f < 0 || col.kind == ColumnKind::Picture) {
            ways.push_back(CellWay::Skip);
            continue;
        }
        switch (data->field(f).type) {
        case FieldType::Double: ways.push_back(CellWay::Amount); break;
        case FieldType::Int32:
        case FieldType::Int64:
            // Integer fields whose display format contains a '.' are written as amounts with two
            // decimals, for example a format of "0.00"; all others are written as whole numbers.
            ways.push_back(m_model.displayFormat(column.column).contains(QLatin1Char('.')) ? CellWay::Amount
                                                                                          : CellWay::Whole);
            break;
        case FieldType::DateTime: ways.push_back(CellWay::Date); break;
        case FieldType::Boolean: ways.push_back(CellWay::Boolean); break;
        case FieldType::String: ways.push_back(CellWay::Text); break;
        case FieldType::Bytes: ways.push_back(CellWay::Skip); break;
        }
    }

    lxw_error status = LXW_NO_ERROR;
    lxw_row_t line = 1;
    // Data rows start at sheet row 1, right below the captions.
    for (const Row *next = rows(); next; next = rows()) {
        const Row &row = *next;
        if (row.kind == Row::GroupCaption) {
            if (!m_columns.empty())
                status = worksheet_write_string(sheet, line, 0, utf8(row.caption), bold);
        } else if (row.kind == Row::Summary) {
            for (size_t i = 0; i < m_columns.size() && status == LXW_NO_ERROR; ++i) {
                // Summary texts are keyed by grid column index, not by sheet position. Empty texts
                // leave the cell blank.
                const QString text = row.texts.value(m_columns[i].column);
                if (!text.isEmpty())
                    status = worksheet_write_string(sheet, line, lxw_col_t(i), utf8(text), summary);
            }
        } else {
            const int source = row.sourceRow;
            // Writing stops at the first cell that fails.
            for (size_t i = 0; i < m_columns.size() && status == LXW_NO_ERROR; ++i) {
                const lxw_col_t c = lxw_col_t(i);
                const int f = sourceFields[i];
                switch (ways[i]) {
                case CellWay::Skip: break;
                case CellWay::ShownText: {
                    const QString text = m_model.cellText(source, m_columns[i].column);
                    if (!text.isEmpty())
                        status = worksheet_write_string(sheet, line, c, utf8(text), nullptr);
                    break;
                }
                default:
                    // Null values leave the cell empty.
                    if (data->isNull(source, f))
                        break;
                    switch (ways[i]) {
                    case CellWay::Amount:
                        status = worksheet_write_number(sheet, line, c, data->doubleValue(source, f), amount);
                        break;
                    case CellWay::Whole:
                        status = worksheet_write_number(sheet, line, c, double(data->intValue(source, f)), whole);
                        break;
                    case CellWay::Date: {
                        // Dataset dates count days from 30 December 1899, as Excel's serial dates do.
                        const double days = data->doubleValue(source, f);
                        // A whole day count gets the date-only format, and a fractional part gets
                        // the date-and-time format. For example, 45000.0 shows as a date, and
                        // 45000.5 shows the date with 12:00:00.
                        status = worksheet_write_number(sheet, line, c, days, days == std::floor(days) ? date : dateTime);
                        break;
                    }
                    case CellWay::Boolean:
                        status = worksheet_write_boolean(sheet, line, c, data->boolValue(source, f), nullptr);
                        break;
                    case CellWay::Text:
                        status = worksheet_write_string(sheet, line, c, utf8(data->stringValue(source, f)), nullptr);
                        break;
                    default: break;
                    }
                }
            }
        }
        // The workbook is still closed after a failed row, so its resources are released.
        if (status != LXW_NO_ERROR)
            break;
        ++line;
    }
    // `workbook_close` always runs, but its status is reported only if every write succeeded, so
    // the first error is the one shown.
    const lxw_error closed = workbook_close(book);
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR) {
        // On failure the temporary file is deleted and the target is left as it was.
        QFile::remove(tempPath);
        return fail(QStringLiteral("Excel dosyası yazılamadı (%1).").arg(QString::fromUtf8(lxw_strerror(status))));
    }
    // `QTemporaryFile` creates its file readable only by the owner, so group and others are given
    // read access before the file takes the target's name.
    QFile::setPermissions(tempPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
    // rename() replaces an existing file in one step.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // If the rename fails, the temporary file is removed and any existing target is left
        // unchanged.
        QFile::remove(tempPath);
        return fail(QStringLiteral("\"%1\" dosyası yazılamadı; başka bir programda açık ya da salt okunur olabilir.")
                        .arg(QDir::toNativeSeparators(target.absoluteFilePath())));
    }
    return true;
}

} // namespace vorpa
