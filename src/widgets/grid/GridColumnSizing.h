#pragma once

#include <QList>
#include <QString>

class QFontMetrics;

namespace vorpa {

class DataSetModel;

/// What the sizing rules know of one grid column.
struct ColumnSizeInput {
    bool visible = true;
    int weight = 0;  // the width weight of the weight rule
    int minimum = 0; // narrowest width that shows the column's numbers, dates and caption words whole
    int base = 0;    // the width the first fit gave (best fit or the window's own width)
    int kept = 0;    // a width the user chose, which the rules keep (0: none)
};

/// The grids' column-sizing rules in one place, so every window sizes its columns the same way.
///
/// The weight rule shares (grid width - 30) out by whole-pixel units of the visible weights; a
/// column that would get less than its minimum keeps its minimum and the others share what is
/// left by the same rule. Fitting to a width keeps the proportions of the base widths, again
/// never below a minimum. When the minimums alone need more room than there is, every column
/// gets its minimum and the grid scrolls sideways instead of cutting a number.
namespace ColumnSizing {

/// Width per column (-1 for hidden columns and when nothing can be sized). A column with a kept
/// width has it, and the others share what is left (in both rules).
QList<int> byWeight(int gridWidth, const QList<ColumnSizeInput> &columns);
/// Width per column sharing available pixels in proportion to the base widths (-1 for hidden).
QList<int> toWidth(int available, const QList<ColumnSizeInput> &columns);

/// Cell padding the text cells draw inside (both sides and the grid line).
constexpr int CellPadding = 10;
/// Room a header caption needs: its longest word (captions wrap onto a second line at blanks)
/// plus the filter button when the column has one.
int captionMinimum(const QString &caption, const QFontMetrics &headerFont, bool filterButton);
/// Room the widest text of a number or date column takes in the cell font, over the loaded rows
/// (numbers by their extreme values, dates by a sample of rows); 0 for other columns.
int contentMinimum(const DataSetModel &model, int column, const QFontMetrics &cellFont);
/// Whether the column holds numbers or dates that must never be cut.
bool holdsNumbersOrDates(const DataSetModel &model, int column);

} // namespace ColumnSizing
} // namespace vorpa
