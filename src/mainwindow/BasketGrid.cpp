/*
 * Describes the basket grid: its column list, footer summaries, row look and a width-based layout
 * choice. column wraps GridColumn with Latin-1 field names and defaults of a text column the user
 * may offer; internal builds hidden columns that are not offered.
 */
#include "BasketGrid.h"

#include "DataGrid.h"

namespace vorpa {

namespace {

// Without kind and offer arguments a column is plain text and offered to the user.
GridColumn column(const QString &caption, const char *field, int weight, ColumnVisibility shown,
                  ColumnKind kind = ColumnKind::Text, ColumnOffer offered = Offered)
{
    return GridColumn(caption, QString::fromLatin1(field), weight, shown, offered, kind);
}

// A hidden column the user may not bring back.
GridColumn internal(const char *field, int weight = 1, ColumnKind kind = ColumnKind::Text,
                    const QString &caption = {})
{
    // Without a caption the field name is the caption, so internal("IDNO") is captioned "IDNO".
    return column(caption.isEmpty() ? QString::fromLatin1(field) : caption, field, weight, Hidden, kind, NotOffered);
}

} // namespace

QList<GridColumn> BasketGrid::columns()
{
    using K = ColumnKind;
    QList<GridColumn> c;
    // The list order is the grid's column order; on wide screens the weights share the width, so
    // STOKADI at 3 gets three times MIKTAR's 1. KDV's caption is left empty.
    c << column(QStringLiteral("Seç"), "SEC", 1, Shown, K::CheckBox, NotOffered)
      << column(QStringLiteral("Sipariş Tarihi"), "VERILISTARIHI", 1, Shown)
      << column(QStringLiteral("Barkod"), "BARKOD", 2, Shown)
      << column(QStringLiteral("FinishKod"), "FINISHKOD", 2, Shown)
      << column(QStringLiteral("OEMNo"), "OEMNO", 2, Shown)
      << column(QStringLiteral("Stok Açıklama"), "STOKADI", 3, Shown)
      << column(QStringLiteral("Miktar"), "MIKTAR", 1, Shown, K::Number)
      << column(QStringLiteral("Birim Fiyat"), "BIRIMFIYAT", 1, Shown, K::Number)
      << column(QStringLiteral("Tutar"), "TUTAR", 1, Shown, K::Number)
      << column(QStringLiteral("İndirim Oran"), "INDIRIMYAZI", 2, Shown, K::CenteredText)
      << column(QStringLiteral("Net Fiyat"), "NETBIRIMFIYAT", 1, Shown, K::Number)
      << column(QString(), "KDV", 1, Shown, K::Number)
      << column(QStringLiteral("Vergi Tutarı"), "VERGITUTARI", 1, Shown, K::Number)
      << column(QStringLiteral("Net Tutar"), "NETTUTAR", 1, Shown, K::Number)
      << column(QStringLiteral("Veren"), "VEREN", 1, Shown)
      << column(QStringLiteral("Durum"), "DURUM", 1, Shown, K::StatusIcon)
      << internal("SIRANO", 0)
      << column(QStringLiteral("Sipariş No"), "SIPARISNO", 0, Hidden)
      << internal("CARINO", 0)
      << column(QStringLiteral("Tarih"), "TARIH", 1, Hidden)
      << internal("AKTAR", 0)
      << internal("STOKNO", 0)
      << internal("INDIRIMORANI1", 1, K::Number, QStringLiteral("İndirim Oranı %"))
      << internal("INDIRIMORANI2", 1, K::Number)
      << internal("INDIRIMORANI3", 1, K::Number)
      << internal("INDIRIMTUTAR", 1, K::Number, QStringLiteral("İndirim Tutar"))
      << column(QStringLiteral("Kur"), "KUR", 1, Hidden)
      << internal("KURTL", 1, K::Number)
      << internal("VERENIDNO")
      << column(QStringLiteral("Saat"), "SAAT", 1, Hidden)
      << internal("TESLIMID")
      << internal("KARGOID")
      << column(QStringLiteral("Açıklama"), "ACIKLAMA", 1, Hidden)
      << internal("IDNO")
      << internal("VERENSIRANO")
      << internal("CARIKOD", 1, K::Text, QStringLiteral("Cari Kod"))
      << internal("CARIADI", 1, K::Text, QStringLiteral("Cari Adı"))
      << column(QStringLiteral("OEM1"), "OEM1", 1, Hidden)
      << column(QStringLiteral("OEM2"), "OEM2", 1, Hidden)
      << column(QStringLiteral("OEM3"), "OEM3", 1, Hidden)
      << column(QStringLiteral("OEM4"), "OEM4", 1, Hidden)
      << internal("STOK_STOKNO")
      << internal("URETICIKODU")
      << column(QStringLiteral("DIGERADI"), "DIGERADI", 1, Hidden)
      << column(QStringLiteral("DPKOD"), "DPKOD", 1, Hidden)
      << column(QStringLiteral("Marka"), "MARKA", 1, Hidden)
      << column(QStringLiteral("Model"), "MODEL", 1, Hidden)
      << column(QStringLiteral("Ana Grup"), "ANAGRUP", 1, Hidden)
      << column(QStringLiteral("Özel Kod"), "OZELKOD", 1, Hidden)
      << column(QStringLiteral("PKOD"), "PKOD", 1, Hidden)
      << internal("KALAN", 1, K::Number, QStringLiteral("Kalan"))
      << column(QStringLiteral("INDIRIMORANI4"), "INDIRIMORANI4", 0, Hidden, K::Number);
    return c;
}

void BasketGrid::setUp(DataGrid &grid)
{
    grid.setColumns(columns());
    // Footer counts and sums refer to fields by name, so they rely on those fields being in the
    // column list set just before.
    grid.setSummaries({GridSummary{SummaryKind::Count, QString(), QStringLiteral("SIRANO"), {}},
                       GridSummary{SummaryKind::Count, QStringLiteral("VERILISTARIHI"), {}, {}},
                       GridSummary{SummaryKind::Sum, QStringLiteral("MIKTAR"), {}, {}},
                       GridSummary{SummaryKind::Sum, QStringLiteral("NETTUTAR"), {}, {}}});
    grid.setRowHeight(60);
    grid.setRowSelection(false);
}

void BasketGrid::layOut(DataGrid &grid, int screenWidth)
{
    // The limit is exclusive: at exactly 1152 pixels columns fit their content, at 1280 they share
    // by weight.
    if (screenWidth > WideScreenLimit)
        grid.layoutByWeight();
    else
        grid.bestFitColumns();
}

} // namespace vorpa
