#pragma once

#include "GridColumn.h"

#include <QList>

namespace vorpa {

class DataGrid;

/// The basket grid's columns, footer and cell focus, and its layout rule for wide and narrow
/// screens.
class BasketGrid {
public:
    /// Screens wider than this share the grid's width by weight; others fit columns to content.
    static constexpr int WideScreenLimit = 1152;

    static QList<GridColumn> columns();
    /// Columns, footer (record count, the count under the order date, quantity and net sums),
    /// rows 60 pixels high, cells focused one by one.
    static void setUp(DataGrid &grid);
    static void layOut(DataGrid &grid, int screenWidth);
};

} // namespace vorpa
