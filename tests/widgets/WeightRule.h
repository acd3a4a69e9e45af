#pragma once

#include "DataGrid.h"

#include <QString>

#include <algorithm>
#include <vector>

// Whether a grid's visible columns follow the weight rule with minimum widths: there is one unit
// such that every column is weight x unit wide, or its minimum where that is less; the unit is
// (width - 30 - the kept minimums) / the other columns' weights, truncated. When the minimums
// need more than the grid has, every column has its minimum. Empty when the rule holds, else
// what breaks it.
inline QString weightRuleFault(const vorpa::DataGrid &grid, int gridWidth = -1)
{
    if (gridWidth < 0)
        gridWidth = grid.width();
    struct Col { QString name; int weight, width, minimum; };
    std::vector<Col> cols;
    for (const vorpa::GridColumn &c : grid.columns()) {
        const QString key = c.name.isEmpty() ? c.field : c.name;
        if (grid.isColumnVisible(key))
            cols.push_back({key, std::max(0, c.weight), grid.columnWidth(key), grid.minimumColumnWidth(key)});
    }
    // The unit, read off a column wider than its minimum.
    int unit = -1;
    for (const Col &c : cols)
        if (c.weight > 0 && c.width > c.minimum)
            unit = c.width / c.weight;
    if (unit < 0) {
        for (const Col &c : cols)
            if (c.width != c.minimum)
                return QStringLiteral("%1 is %2 wide, its minimum is %3").arg(c.name).arg(c.width).arg(c.minimum);
        return {};
    }
    int kept = 0;
    int weights = 0;
    for (const Col &c : cols) {
        const int expected = std::max(c.minimum, c.weight * unit);
        if (c.width != expected)
            return QStringLiteral("%1 is %2 wide, not %3 (unit %4, minimum %5)")
                .arg(c.name).arg(c.width).arg(expected).arg(unit).arg(c.minimum);
        if (c.weight * unit < c.minimum)
            kept += c.minimum;
        else
            weights += c.weight;
    }
    const int rule = weights > 0 ? (gridWidth - 30 - kept) / weights : 0;
    if (rule != unit)
        return QStringLiteral("unit %1, but the rule gives %2").arg(unit).arg(rule);
    return {};
}
