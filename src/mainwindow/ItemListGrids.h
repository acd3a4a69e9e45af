#pragma once

#include "GridColumn.h"

#include <QList>

namespace vorpa {

class DataGrid;

/// The columns of the new items grid and of the campaign grid, their footers and the layout rule
/// both share: by weight on wide windows, sized to their contents on narrow ones.
class ItemListGrids {
public:
    /// Windows wider than this lay the grids out by weight.
    static constexpr int WideScreenLimit = 1152;

    static QList<GridColumn> newItemColumns();
    static QList<GridColumn> campaignColumns();

    /// cxGrid6: the new items' columns, rows 40 pixels high, the counts in the footer.
    static void setUpNewItems(DataGrid &grid);
    /// cxkampanyali: the campaign columns in Arial 11 pixels, rows 40 pixels high, the counts.
    static void setUpCampaigns(DataGrid &grid);
    static void layOut(DataGrid &grid, int screenWidth);
};

} // namespace vorpa
