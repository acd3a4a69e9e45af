/*
 * Describes the stock list grid's columns and fits them to the window's width. columns() gives
 * every field in display order with a weight, a kind and a starting visibility, plus a drawn
 * price-info column at the end. setUp installs them with two count summaries and row selection.
 * layOut runs after that: on a wide window it shows the four separate price columns, and on a
 * narrow one it shows the single price-info column, with taller rows and fixed narrow widths.
 */
#include "StockListGrid.h"

#include "DataGrid.h"
#include "GridLayoutMemory.h"
#include "PriceInfoCell.h"

namespace vorpa {

namespace {

// A column is plain text and Offered unless the caller says otherwise; name and draw are left
// unset and only the price-info column below sets them.
GridColumn column(const QString &caption, const char *field, int weight, ColumnVisibility shown,
                  ColumnKind kind = ColumnKind::Text, ColumnOffer offered = Offered)
{
    GridColumn c;
    c.caption = caption;
    c.field = QString::fromLatin1(field);
    c.weight = weight;
    c.shown = shown;
    c.offered = offered;
    c.kind = kind;
    return c;
}

// The columns layOut shows only on a wide window; on a narrow one the price-info column stands in
// for them.
const char *const PriceColumns[] = {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"};

} // namespace

QList<GridColumn> StockListGrid::columns()
{
    using K = ColumnKind;
    QList<GridColumn> c;
    // The order here is the display order. Columns with an empty caption are kept hidden for the
    // rows' data, and all of them but KDV are NotOffered. The weights are what layoutByWeight
    // shares the width by.
    c << column(MainDepotName, "DURUM", 1, Shown, K::StatusIcon)
      << column(QStringLiteral("Depo"), "DEPO2", 1, Shown, K::TextIcon)
      << column(QStringLiteral("Oem1"), "OEM1", 2, Hidden)
      << column(QStringLiteral("Oem2"), "OEM2", 2, Hidden)
      << column(QStringLiteral("Oem3"), "OEM3", 2, Hidden)
      << column(QStringLiteral("Barkod"), "BARKOD", 2, Shown)
      << column(QStringLiteral("Açıklama"), "ADI", 3, Shown)
      << column(QStringLiteral("Oem4"), "OEM4", 2, Hidden)
      << column(QString(), "STOK_STOKNO", 1, Hidden, K::Text, NotOffered)
      << column(QStringLiteral("Finish Kod"), "FINISHKOD", 2, Hidden)
      << column(QStringLiteral("Üretici Kod"), "URETICIKODU", 2, Hidden)
      << column(QStringLiteral("Resim"), "RESIM", 1, Shown, K::PictureFlag)
      << column(QString(), "BARKOD_BARKODNO", 1, Hidden, K::Text, NotOffered)
      << column(QStringLiteral("Diğer Adı"), "DIGERADI", 3, Hidden)
      << column(QString(), "DPKOD", 2, Hidden, K::Text, NotOffered)
      << column(QStringLiteral("Oem No"), "OEMNO", 2, Hidden)
      << column(QStringLiteral("Birim"), "BIRIM", 1, Hidden)
      << column(QStringLiteral("Marka"), "MARKA", 2, Shown)
      << column(QStringLiteral("Model"), "MODEL", 2, Shown)
      << column(QStringLiteral("Ana Grup"), "ANAGRUP", 2, Hidden)
      << column(QStringLiteral("Özel Kod"), "OZELKOD", 2, Shown)
      << column(QString(), "KALAN", 1, Hidden, K::Number, NotOffered)
      << column(QString(), "PKOD", 1, Hidden, K::Text, NotOffered)
      << column(QString(), "KDV", 1, Hidden, K::Number)
      << column(QString(), "ALINANSIPARIS", 1, Hidden, K::Number, NotOffered)
      << column(QString(), "VERILENSIPARIS", 1, Hidden, K::Number, NotOffered)
      << column(QStringLiteral("Liste Fiyatı"), "LISTEFIYAT1", 2, Shown, K::Number)
      << column(QStringLiteral("Kampanyalı Fiyat"), "KAMPFIYAT", 2, Shown, K::Number)
      << column(QStringLiteral("Liste Fiyatı"), "FIYAT", 2, Hidden, K::Number)
      << column(QStringLiteral("Yeni"), "Y", 1, Shown, K::YesNo)
      << column(QStringLiteral("Kampanyalı"), "K", 1, Shown, K::YesOnly)
      << column(QStringLiteral("İndirim Oran"), "INDIRIMYAZI", 2, Shown, K::CenteredText)
      << column(QStringLiteral("Net Fiyatı"), "NETFIYAT", 2, Shown, K::Number)
      << column(QStringLiteral("KDV Dahil Fiyat"), "KDVDAHIL", 3, Shown, K::Number);
    // The price-info column has no field; its cell is drawn by DrawPriceInfoCell and its text is
    // built from the whole row.
    GridColumn info = column(QStringLiteral("Fiyat Bilgisi"), "", 2, Hidden, K::Drawn);
    info.name = PriceInfoColumn;
    info.draw = DrawPriceInfoCell;
    // Gives the cell's text on one line: each line break that PriceInfoText puts in becomes a
    // space, so "A\r\nB" becomes "A B".
    info.text = [](const RowValues &row) {
        QString text = PriceInfoText(PriceInfo::fromRow(row));
        return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    };
    c << info;
    return c;
}

void StockListGrid::setUp(DataGrid &grid)
{
    grid.setColumns(columns());
    grid.setSummaries({GridSummary{SummaryKind::Count, QStringLiteral("DURUM"), {}, {}},
                       GridSummary{SummaryKind::Count, QStringLiteral("OEM1"), {}, {}}});
    grid.setRowHeight(40);
    grid.setRowSelection(true);
}

void StockListGrid::layOut(DataGrid &grid, int windowWidth)
{
    // Anything up to and including WideWindowLimit counts as narrow.
    const bool wide = windowWidth > WideWindowLimit;
    // The visibility, height and width changes below reach the grid as one update, closed by
    // endUpdate.
    grid.beginUpdate();
    // A column the user showed or hid himself stays as he chose; one a role rule withdrew
    // (the campaign price for role 4) stays hidden.
    const auto show = [&grid](const QString &key, bool byWidth) {
        // A column that is not offered, such as one withdrawn by a role rule, is left untouched.
        // Otherwise the user's own choice wins, and without one the width decides.
        if (grid.isColumnOffered(key))
            grid.setColumnVisible(key, GridLayoutMemory::userShown(grid, key).value_or(byWidth));
    };
    for (const char *field : PriceColumns)
        show(QString::fromLatin1(field), wide);
    show(PriceInfoColumn, !wide);
    // Narrow rows are taller to hold the price-info cell, whose text comes in several lines.
    grid.setRowHeight(wide ? 60 : 100);
    // Widths are shared by weight first, so the fixed widths set below override the shares of
    // those columns.
    grid.layoutByWeight();
    if (!wide) {
        for (const char *oem : {"OEM1", "OEM2", "OEM3"})
            grid.setColumnWidth(QString::fromLatin1(oem), 80);
        // 150 pixels, or as wide as the largest prices need: an amount is never cut.
        const int prices = grid.dataSet() ? PriceInfoWidth(*grid.dataSet(), grid.look().font) : 0;
        grid.setColumnWidth(PriceInfoColumn, std::max(150, prices));
    }
    grid.endUpdate();
}

} // namespace vorpa
