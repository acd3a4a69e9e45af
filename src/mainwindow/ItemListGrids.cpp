/*
 * Defines the column sets of the new-item and campaign grids and applies each with the same count
 * summaries, row height and row selection. Both sets begin with the same leading columns and share
 * one middle block, then add their own price and flag columns. The campaign grid also switches to
 * an 11-point Arial font before its columns are set. layOut chooses between weight-based and
 * best-fit column widths by screen width.
 */
#include "ItemListGrids.h"

#include "DataGrid.h"

namespace vorpa {

namespace {

using K = ColumnKind;

// Builds one column: the caption is read as UTF-8 so Turkish letters survive, and the field name
// as Latin-1. By default it is a text column offered to the user.
GridColumn column(const char *caption, const char *field, int weight, ColumnVisibility shown, K kind = K::Text,
                  ColumnOffer offered = Offered)
{
    // GridColumn takes offered before kind, the reverse of this helper's parameter order.
    return GridColumn(QString::fromUtf8(caption), QString::fromLatin1(field), weight, shown, offered, kind);
}

// Columns only sales staff get to see; the role rules show and offer them.
GridColumn staffColumn(const char *field)
{
    // A number column with an empty caption and weight 1, hidden and not offered.
    return column("", field, 1, Hidden, K::Number, NotOffered);
}

QList<GridColumn> leadingColumns()
{
    // Only Barkod and Açıklama start shown; STOK_STOKNO is hidden and not offered.
    return {column("Oem1", "OEM1", 2, Hidden), column("Oem2", "OEM2", 2, Hidden), column("Oem3", "OEM3", 2, Hidden),
            column("Barkod", "BARKOD", 2, Shown), column("Açıklama", "ADI", 3, Shown),
            column("Oem4", "OEM4", 2, Hidden), column("", "STOK_STOKNO", 1, Hidden, K::Text, NotOffered)};
}

QList<GridColumn> middleColumns()
{
    // KALAN and the two order counts come from staffColumn, so only the role rules show them.
    return {column("Üretici Kod", "URETICIKODU", 2, Hidden),
            column("", "BARKOD_BARKODNO", 1, Hidden, K::Text, NotOffered),
            column("Diğer Adı", "DIGERADI", 3, Hidden),
            column("", "DPKOD", 2, Hidden, K::Text, NotOffered),
            column("Oem No", "OEMNO", 2, Hidden),
            column("Birim", "BIRIM", 1, Shown),
            column("Marka", "MARKA", 2, Shown),
            column("Model", "MODEL", 2, Shown),
            column("Ana Grup", "ANAGRUP", 2, Hidden),
            column("Özel Kod", "OZELKOD", 2, Hidden),
            staffColumn("KALAN"),
            column("", "PKOD", 1, Hidden, K::Text, NotOffered),
            column("", "KDV", 1, Hidden, K::Number),
            staffColumn("ALINANSIPARIS"),
            staffColumn("VERILENSIPARIS")};
}

// The count sits under the first column the user sees and under "Oem1", which starts hidden.
void setUpCommon(DataGrid &grid, const QList<GridColumn> &columns)
{
    grid.setColumns(columns);
    grid.setSummaries({GridSummary{SummaryKind::Count, QStringLiteral("BARKOD"), {}, {}},
                       GridSummary{SummaryKind::Count, QStringLiteral("OEM1"), {}, {}}});
    grid.setRowHeight(40);
    grid.setRowSelection(true);
}

} // namespace

QList<GridColumn> ItemListGrids::newItemColumns()
{
    QList<GridColumn> c = leadingColumns();
    // FINISHKOD follows the leading block, ahead of the middle columns; here FIYAT is a hidden
    // second list price and LISTEFIYAT1 the shown list price.
    c << column("Finish Kod", "FINISHKOD", 2, Shown) << middleColumns()
      << column("Liste Fiyatı2", "FIYAT", 2, Hidden, K::Number)
      << column("Kampanyalı", "K", 1, Shown, K::YesNo)
      << column("Liste Fiyatı", "LISTEFIYAT1", 2, Shown, K::Number)
      << column("Kampanyalı Fiyatı", "KAMPFIYAT", 2, Shown, K::Number)
      << column("Indirim Oran", "INDIRIMYAZI", 2, Shown, K::CenteredText)
      << column("İndirim Oran", "INDIRIM", 1, Hidden, K::Number, NotOffered)
      << column("Net Fiyatı", "NETFIYAT", 2, Shown, K::Number)
      << column("KDV Dahil Fiyat", "KDVDAHIL", 2, Shown, K::Number);
    return c;
}

QList<GridColumn> ItemListGrids::campaignColumns()
{
    QList<GridColumn> c = leadingColumns();
    // The campaign set puts Resim before FINISHKOD and ends with the Y and K flags and a DURUM
    // status icon; here ESKIFIYAT carries the list price and FIYAT the campaign price.
    c << column("Resim", "RESIM", 1, Shown, K::PictureFlag) << column("Finish Kod", "FINISHKOD", 2, Shown)
      << middleColumns()
      << column("Liste Fiyatı", "ESKIFIYAT", 2, Shown, K::Number)
      << column("Kampanyalı Fiyatı", "FIYAT", 2, Shown, K::Number)
      << column("Yeni", "Y", 1, Shown, K::YesNo)
      << column("Kampanyalı", "K", 1, Shown, K::YesNo)
      << column("İndirim Oran", "INDIRIM", 1, Hidden, K::Number, NotOffered)
      << column("İndirim Oran", "INDIRIMYAZI", 2, Shown, K::CenteredText)
      << column("Net Fiyatı", "NETFIYAT", 2, Shown, K::Number)
      << column("KDV Dahil Fiyat", "KDVDAHIL", 2, Shown, K::Number)
      << column("Durum", "DURUM", 1, Shown, K::StatusIcon);
    return c;
}

void ItemListGrids::setUpNewItems(DataGrid &grid)
{
    setUpCommon(grid, newItemColumns());
}

void ItemListGrids::setUpCampaigns(DataGrid &grid)
{
    GridLook look = grid.look();
    // The font is changed on a copy of the current look and set back, so the rest of the look is
    // kept.
    look.font = GridLook::defaultFont(QStringLiteral("Arial"), 11, false);
    grid.setLook(look);
    setUpCommon(grid, campaignColumns());
}

void ItemListGrids::layOut(DataGrid &grid, int screenWidth)
{
    // A width above WideScreenLimit spreads the columns by weight; at or below it each column fits
    // its content, so a width equal to the limit still gets best fit.
    if (screenWidth > WideScreenLimit)
        grid.layoutByWeight();
    else
        grid.bestFitColumns();
}

} // namespace vorpa
