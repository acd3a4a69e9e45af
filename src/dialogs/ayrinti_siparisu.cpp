/*
 * Builds the order-detail dialog. The constructor copies the generated widgets into public
 * pointers, sets the grid's columns and footer summaries over the sepet dataset, and connects the
 * three buttons. The opener fills sepet and asagi and then calls SepetHesapla. SepetHesapla gets
 * the totals from the static Hesapla, writes them and asagi's footer texts into labels, and sizes
 * the window. A reorder request is stored in m_tekrar before the dialog is accepted, while Kapat
 * rejects it.
 */
#include "ayrinti_siparisu.h"

#include "DataGrid.h"
#include "DetailWindowColumns.h"
#include "NumberFormat.h"
#include "baglantiu.h"
#include "ui_ayrinti_siparisu.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

using namespace vorpa;
using namespace vorpa::DetailColumns;

namespace {

// The columns the user sees come first, in display order. Next come the columns the user may
// reveal, and the neverShown fields are appended last. The discount rate on screen is the centred
// text field INDIRIMYAZI, while the four numeric INDIRIMORANI fields stay hidden, the first of
// them under the same caption.
QList<GridColumn> orderLineColumns()
{
    QList<GridColumn> c{
        text(QStringLiteral("Sipariş Tarihi"), QStringLiteral("VERILISTARIHI"), 1, Shown),
        text(QStringLiteral("Barkod"), QStringLiteral("BARKOD"), 2, Shown),
        text(QStringLiteral("FinishKod"), QStringLiteral("FINISHKOD"), 2, Shown),
        text(QStringLiteral("OEMNo"), QStringLiteral("OEMNO"), 2, Shown),
        text(QStringLiteral("Stok Açıklama"), QStringLiteral("STOKADI"), 3, Shown),
        number(QStringLiteral("Miktar"), QStringLiteral("MIKTAR"), 1, Shown),
        number(QStringLiteral("Birim Fiyat"), QStringLiteral("BIRIMFIYAT"), 1, Shown),
        number(QStringLiteral("Tutar"), QStringLiteral("TUTAR"), 1, Shown),
        text(QStringLiteral("İn.Oranı%"), QStringLiteral("INDIRIMYAZI"), 2, Shown, Offered, ColumnKind::CenteredText),
        number(QStringLiteral("Net Fiyat"), QStringLiteral("NETBIRIMFIYAT"), 1, Shown),
        number(QString(), QStringLiteral("KDV"), 1, Shown),
        number(QStringLiteral("Vergi Tutarı"), QStringLiteral("VERGITUTARI"), 1, Shown),
        number(QStringLiteral("Net Tutar"), QStringLiteral("NETTUTAR"), 1, Shown),
        text(QStringLiteral("Veren"), QStringLiteral("VEREN"), 1, Shown),
        number(QStringLiteral("Teslim Edilen"), QStringLiteral("TESLIMEDILEN"), 1, Shown),
        number(QStringLiteral("Kalan Bakiye"), QStringLiteral("KALAN"), 1, Shown),
        // Hidden; the user may show them.
        text(QStringLiteral("Sipariş No"), QStringLiteral("SIPARISNO"), 0, Hidden),
        text(QStringLiteral("Tarih"), QStringLiteral("TARIH"), 1, Hidden),
        number(QStringLiteral("İn.Oranı%"), QStringLiteral("INDIRIMORANI1"), 1, Hidden),
        number(QString(), QStringLiteral("INDIRIMORANI2"), 1, Hidden),
        number(QString(), QStringLiteral("INDIRIMORANI3"), 1, Hidden),
        number(QString(), QStringLiteral("INDIRIMORANI4"), 1, Hidden),
        text(QStringLiteral("Kur"), QStringLiteral("KUR"), 1, Hidden),
        text(QStringLiteral("Saat"), QStringLiteral("SAAT"), 1, Hidden),
        text(QStringLiteral("Açıklama"), QStringLiteral("ACIKLAMA"), 1, Hidden),
        text(QString(), QStringLiteral("OEM1"), 1, Hidden),
        text(QString(), QStringLiteral("OEM2"), 1, Hidden),
        text(QString(), QStringLiteral("OEM3"), 1, Hidden),
        text(QString(), QStringLiteral("OEM4"), 1, Hidden),
        text(QString(), QStringLiteral("DIGERADI"), 1, Hidden),
        text(QString(), QStringLiteral("DPKOD"), 1, Hidden),
        text(QStringLiteral("Marka"), QStringLiteral("MARKA"), 1, Hidden),
        text(QStringLiteral("Model"), QStringLiteral("MODEL"), 1, Hidden),
        text(QStringLiteral("Ana Grup"), QStringLiteral("ANAGRUP"), 1, Hidden),
        text(QStringLiteral("Özel Kod"), QStringLiteral("OZELKOD"), 1, Hidden),
        text(QString(), QStringLiteral("PKOD"), 1, Hidden),
    };
    // These fields remain in the dataset even though no column offers them. INDIRIMTUTAR is among
    // them and Hesapla still reads it, so keeping a field out of the grid does not take it away
    // from the totals.
    c << neverShown({QStringLiteral("SIRANO"), QStringLiteral("CARINO"), QStringLiteral("AKTAR"),
                     QStringLiteral("STOKNO"), QStringLiteral("INDIRIMTUTAR"), QStringLiteral("KURTL"),
                     QStringLiteral("VERENIDNO"), QStringLiteral("TESLIMID"), QStringLiteral("KARGOID"),
                     QStringLiteral("IDNO"), QStringLiteral("VERENSIRANO"), QStringLiteral("CARIKOD"),
                     QStringLiteral("CARIADI"), QStringLiteral("STOK_STOKNO"), QStringLiteral("URETICIKODU"),
                     QStringLiteral("TESLIM"), QStringLiteral("KARGO")});
    return c;
}

// Rounds after every row instead of once at the end. A change to the rounding point can therefore
// change the totals shown.
double sumRounded(double sum, double value, const QLocale &locale)
{
    return roundTwo(sum + value, locale);
}

} // namespace

// asagi starts as a fresh TSiparisDipAyrinti. The opener must fill it before SepetHesapla reads
// from it.
Tayrinti_siparis::Tayrinti_siparis(QWidget *AOwner)
    : QDialog(AOwner), asagi(std::make_unique<TSiparisDipAyrinti>()), ui(std::make_unique<Ui::Tayrinti_siparis>())
{
    ui->setupUi(this);
    cxGrid1 = ui->cxGrid1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    tekrarla = ui->tekrarla;
    // The reorder button starts hidden, so the m_tekrar path can be reached only if the opener
    // shows it.
    tekrarla->hide();
    aratoplaml = ui->aratoplaml;
    indiriml = ui->indiriml;
    nettutarl = ui->nettutarl;
    vergil = ui->vergil;
    geneltoplaml = ui->geneltoplaml;
    _sipdurun = ui->_sipdurun;
    _teslimcinsi = ui->_teslimcinsi;
    _kargocinsi = ui->_kargocinsi;
    _kargo = ui->_kargo;
    _veren = ui->_veren;
    _sizin = ui->_sizin;
    _bizim = ui->_bizim;

    // The current look is copied, changed and set back, so every other look setting is kept.
    GridLook look = cxGrid1->look();
    look.rowHeight = 40;
    look.headerHeight = 40;
    cxGrid1->setLook(look);
    cxGrid1->setColumns(orderLineColumns());
    // Adds a row count under the order date and sums of the quantity and the remaining balance.
    cxGrid1->setSummaries({
        {SummaryKind::Count, QStringLiteral("VERILISTARIHI"), {}, {}},
        {SummaryKind::Sum, QStringLiteral("MIKTAR"), {}, {}},
        {SummaryKind::Sum, QStringLiteral("KALAN"), {}, {}},
    });
    cxGrid1->setFilterButtonsVisible(true);
    cxGrid1->setLayoutMode(DataGrid::LayoutMode::ByWeight);
    cxGrid1->view()->setFocusPolicy(Qt::StrongFocus);
    cxGrid1->setDataSet(&sepet);

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // m_tekrar is set before accept. After exec returns Accepted, the opener can then tell a
    // reorder apart through tekrarIstendi.
    connect(tekrarla, &QPushButton::clicked, this, [this] {
        m_tekrar = true;
        accept();
    });
    // Button2 exports the grid's rows through the grid's own file dialog, with this window as its
    // parent.
    connect(Button2, &QPushButton::clicked, this, [this] { cxGrid1->exportWithDialog(this); });
}

Tayrinti_siparis::~Tayrinti_siparis()
{
    // The grid is a child widget, which the QDialog base destructor deletes only after the member
    // sepet is gone. Clearing the pointer here keeps the grid from holding a dangling dataset.
    cxGrid1->setDataSet(nullptr);
}

// Looks up the two fields by name once. If either field is missing, its sum stays zero instead of
// failing, and an empty dataset yields zeros throughout.
Tayrinti_siparis::Toplamlar Tayrinti_siparis::Hesapla(DataSet &lines, const QLocale &locale)
{
    Toplamlar t;
    const int tutar = lines.fieldIndex(QStringLiteral("TUTAR"));
    const int indirim = lines.fieldIndex(QStringLiteral("INDIRIMTUTAR"));
    for (int row = 0; row < lines.recordCount(); ++row) {
        if (tutar >= 0)
            t.toplam = sumRounded(t.toplam, lines.doubleValue(row, tutar), locale);
        if (indirim >= 0)
            t.indirim = sumRounded(t.indirim, lines.doubleValue(row, indirim), locale);
    }
    // Example with amounts already at two decimals: toplam 100 and indirim 10 give ara 90, vergi
    // 108 − 90 = 18, and genel 108.
    t.ara = roundTwo(t.toplam - t.indirim, locale);
    // The lines' own rates are not used: orders are taxed at a flat 20 %.
    t.vergi = roundTwo(t.ara * 1.2, locale) - t.ara;
    t.genel = roundTwo(t.ara + t.vergi, locale);
    return t;
}

// Only whitespace makes a note blank. A note that is not blank is appended exactly as given,
// leading and trailing spaces included.
QString Tayrinti_siparis::SaticiNotuEki(const QString &saticiNotu)
{
    if (saticiNotu.trimmed().isEmpty())
        return {};
    return QStringLiteral("----------------------\nSatıcı Notu:\n") + saticiNotu;
}

void Tayrinti_siparis::SepetHesapla()
{
    const QLocale locale;
    cxGrid1->beginUpdate();
    const Toplamlar t = Hesapla(sepet, locale);
    aratoplaml->setText(formatFloat(t.toplam, AmountFormat, locale));
    indiriml->setText(formatFloat(t.indirim, AmountFormat, locale));
    vergil->setText(formatFloat(t.vergi, AmountFormat, locale));
    nettutarl->setText(formatFloat(t.ara, AmountFormat, locale));
    geneltoplaml->setText(formatFloat(t.genel, TwoDigitAmountFormat, locale));
    cxGrid1->endUpdate();

    // The footer texts are copied straight from asagi. The seller's note goes below our own
    // message only when SaticiNotuEki returns something.
    _sipdurun->setText(asagi->Durumu());
    _teslimcinsi->setText(asagi->TeslimCinsi());
    _kargocinsi->setText(asagi->KargoCinsi());
    _kargo->setText(asagi->Kargo());
    _veren->setText(asagi->Veren());
    _sizin->setPlainText(asagi->SizinMesaj());
    _bizim->setPlainText(asagi->BizimMesaj());
    const QString ek = SaticiNotuEki(asagi->SaticiNotu());
    if (!ek.isEmpty())
        _bizim->appendPlainText(ek);

    // Uses the dialog's own screen, then the primary screen. If there is no screen at all, it
    // falls back to a fixed 1024×768 area.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Leaves 50 pixels at the left, top and right and 100 at the bottom. On a 1920×1080 screen the
    // window becomes 1820×930, placed at (50, 50).
    setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 150);
}
