#include "GridColumnSizing.h"

#include "DataSetModel.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace vorpa::ColumnSizing {

namespace {

// Every row of a small list is measured; of a long one, the first rows (dates) and the rows
// holding the extreme values (numbers: the widest text is the one with the most digits).
constexpr int MeasureAllRowsUpTo = 2000;
constexpr int SampledRows = 500;

// Hands out the width left to the unpinned columns; a column whose share falls below its minimum
// is pinned at the minimum and the rest is shared again. share(i, left, unpinned) gives column
// i's share of left among the unpinned columns.
template<typename Share>
QList<int> shareWithMinimums(int room, const QList<ColumnSizeInput> &columns, Share share)
{
    const qsizetype n = columns.size();
    QList<int> widths(n, -1);
    QList<bool> pinned(n, false);
    for (;;) {
        int left = room;
        QList<qsizetype> open;
        for (qsizetype i = 0; i < n; ++i) {
            if (!columns.at(i).visible)
                continue;
            if (columns.at(i).kept > 0)
                left -= columns.at(i).kept;
            else if (pinned.at(i))
                left -= columns.at(i).minimum;
            else
                open.append(i);
        }
        bool pinnedMore = false;
        const QList<int> shares = share(std::max(0, left), open);
        for (qsizetype k = 0; k < open.size(); ++k) {
            const qsizetype i = open.at(k);
            widths[i] = shares.at(k);
            if (widths.at(i) < columns.at(i).minimum) {
                pinned[i] = true;
                pinnedMore = true;
            }
        }
        if (!pinnedMore)
            break;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (pinned.at(i))
            widths[i] = columns.at(i).minimum;
        if (columns.at(i).visible && columns.at(i).kept > 0)
            widths[i] = columns.at(i).kept;
    }
    return widths;
}

} // namespace

QList<int> byWeight(int gridWidth, const QList<ColumnSizeInput> &columns)
{
    qint64 sum = 0;
    for (const ColumnSizeInput &c : columns)
        if (c.visible)
            sum += std::max(0, c.weight);
    if (sum <= 0)
        return QList<int>(columns.size(), -1);
    // (grid width - 30) shared in whole units of the weights, truncated.
    return shareWithMinimums(std::max(0, gridWidth - 30), columns, [&](int left, const QList<qsizetype> &open) {
        qint64 openSum = 0;
        for (qsizetype i : open)
            openSum += std::max(0, columns.at(i).weight);
        const qint64 unit = openSum > 0 ? left / openSum : 0;
        QList<int> shares;
        for (qsizetype i : open)
            shares.append(int(std::max(0, columns.at(i).weight) * unit));
        return shares;
    });
}

QList<int> toWidth(int available, const QList<ColumnSizeInput> &columns)
{
    qint64 total = 0;
    for (const ColumnSizeInput &c : columns)
        if (c.visible)
            total += std::max(0, c.base);
    if (total <= 0 || available <= 0)
        return QList<int>(columns.size(), -1);
    return shareWithMinimums(available, columns, [&](int left, const QList<qsizetype> &open) {
        qint64 openTotal = 0;
        for (qsizetype i : open)
            openTotal += std::max(0, columns.at(i).base);
        QList<int> shares;
        int used = 0;
        for (qsizetype k = 0; k < open.size(); ++k) {
            const int base = std::max(0, columns.at(open.at(k)).base);
            // The last open column takes the pixels rounding left over, so the columns fill the view.
            const int w = k + 1 == open.size() ? left - used : openTotal > 0 ? int(qint64(base) * left / openTotal) : 0;
            shares.append(std::max(0, w));
            used += std::max(0, w);
        }
        return shares;
    });
}

int captionMinimum(const QString &caption, const QFontMetrics &headerFont, bool filterButton)
{
    int widest = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &word : caption.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, headerFont.horizontalAdvance(word));
    if (widest == 0)
        return 0;
    return widest + 12 + (filterButton ? 22 : 0);
}

bool holdsNumbersOrDates(const DataSetModel &model, int column)
{
    if (!model.dataSet() || column < 0 || column >= model.columnCount())
        return false;
    switch (model.column(column).kind) {
    case ColumnKind::Number:
    case ColumnKind::Text:
    case ColumnKind::CenteredText: return model.isNumeric(column) || model.isDate(column);
    default: return false;
    }
}

int contentMinimum(const DataSetModel &model, int column, const QFontMetrics &cellFont)
{
    if (!holdsNumbersOrDates(model, column))
        return 0;
    const int rows = model.rowCount();
    int widest = 0;
    const auto measure = [&](int row) { widest = std::max(widest, cellFont.horizontalAdvance(model.cellText(row, column))); };
    if (rows <= MeasureAllRowsUpTo) {
        for (int r = 0; r < rows; ++r)
            measure(r);
    } else {
        for (int r = 0; r < SampledRows; ++r)
            measure(r);
        if (model.isNumeric(column)) {
            int lowest = -1;
            int highest = -1;
            for (int r = 0; r < rows; ++r) {
                if (model.isNull(r, column))
                    continue;
                const double v = model.numberValue(r, column);
                if (lowest < 0 || v < model.numberValue(lowest, column))
                    lowest = r;
                if (highest < 0 || v > model.numberValue(highest, column))
                    highest = r;
            }
            if (lowest >= 0) {
                measure(lowest);
                measure(highest);
            }
        }
    }
    return widest > 0 ? widest + CellPadding : 0;
}

} // namespace vorpa::ColumnSizing
