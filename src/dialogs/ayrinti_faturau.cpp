#include "ayrinti_faturau.h"

#include "DataGrid.h"
#include "DataSetModel.h"
#include "DataSetUtil.h"
#include "DetailWindowColumns.h"
#include "NumberFormat.h"
#include "ui_ayrinti_faturau.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

using namespace vorpa;
using namespace vorpa::DetailColumns;

namespace {

QList<GridColumn> invoiceLineColumns()
{
    QList<GridColumn> c{
        text(QStringLiteral("Oem No"), QStringLiteral("OEMNO"), 1, Shown),
        text(QStringLiteral("Açıklama"), QStringLiteral("STOKADI"), 1, Shown),
        text(QStringLiteral("Finish Kod"), QStringLiteral("FINISHKOD"), 1, Shown),
        text(QStringLiteral("Marka"), QStringLiteral("MARKA"), 1, Shown),
        text(QStringLiteral("Model"), QStringLiteral("MODEL"), 1, Shown),
        text(QStringLiteral("Ana Grup"), QStringLiteral("ANAGRUP"), 1, Shown),
        text(QStringLiteral("Birim"), QStringLiteral("BIRIM"), 1, Shown),
        number(QStringLiteral("Miktar"), QStringLiteral("STOKHAR_MIKTAR"), 1, Shown),
        number(QStringLiteral("Birim Fiyat"), QStringLiteral("STOKHAR_TLBIRIMFIYATI"), 1, Shown),
        number(QStringLiteral("Tutar"), QStringLiteral("STOKHAR_TLTUTAR"), 1, Shown),
        number(QStringLiteral("%İnd1 "), QStringLiteral("STOKHAR_INDIRIM1"), 1, Shown),
        number(QStringLiteral("%İnd2"), QStringLiteral("STOKHAR_INDIRIM2"), 1, Shown),
        number(QStringLiteral("Kdv"), QStringLiteral("KDV"), 1, Shown),
        number(QStringLiteral("İndirim Tutarı"), QStringLiteral("STOKHAR_TOPLAMINDIRIM"), 1, Shown),
        number(QStringLiteral("Masraf Toplamı"), QStringLiteral("STOKHAR_TOPLAMMASRAF"), 1, Shown),
        number(QStringLiteral("Net Birim Fiyat"), QStringLiteral("STOKHAR_NETTLBIRIMFIYATI"), 1, Shown),
        number(QStringLiteral("Net Tutar"), QStringLiteral("STOKHAR_NETTLTUTAR"), 1, Shown),
        // Hidden; the user may show them.
        text(QStringLiteral("Özel Kod"), QStringLiteral("OZELKOD"), 1, Hidden),
        text(QStringLiteral("Barkod"), QStringLiteral("BARKOD"), 1, Hidden),
        text(QStringLiteral("Tarih"), QStringLiteral("STOKHAR_HAREKETTARIHI"), 1, Hidden),
        text(QStringLiteral("Türü"), QStringLiteral("STOKHAR_HAREKETTIPI2"), 1, Hidden),
        text(QStringLiteral("Evrak No"), QStringLiteral("EVRAKNO"), 1, Hidden),
        number(QStringLiteral("Vergi"), QStringLiteral("STOKHAR_TLVERGI"), 1, Hidden),
        text(QStringLiteral("İrsaliye No"), QStringLiteral("IRSALIYEEVRAKNO"), 1, Hidden),
        text(QStringLiteral("İrsaliye Tarihi"), QStringLiteral("STOKHAR_IRSTARIHI"), 1, Hidden),
        text(QStringLiteral("Açıklama"), QStringLiteral("SATIRACIKLMASI"), 1, Hidden),
        text(QStringLiteral("Saat"), QStringLiteral("STOKHAR_SAAT"), 1, Hidden),
        text(QStringLiteral("Vade(Gün)"), QStringLiteral("STOKHAR_VADE"), 1, Hidden),
        text(QStringLiteral("Sipariş EvrakNo"), QStringLiteral("SIPARISEVRAKNO"), 1, Hidden),
        text(QStringLiteral("Sipariş Tarihi"), QStringLiteral("SIPARISTARIHI"), 1, Hidden),
        text(QStringLiteral("İrsaliye Tipi"), QStringLiteral("IRSALIYETIP2"), 1, Hidden),
    };
    GridColumn satici = text(QStringLiteral("Satıcısı"), QStringLiteral("SATICIADI"), 0, Hidden, NotOffered);
    c << satici;
    QStringList never;
    for (int i = 3; i <= 8; ++i)
        never << QStringLiteral("STOKHAR_INDIRIM%1").arg(i);
    never << QStringLiteral("STOKHAR_DOVIZBIRIMFIYATI") << QStringLiteral("STOKHAR_DOVIZVERGI")
          << QStringLiteral("STOKHAR_DOVIZTUTAR") << QStringLiteral("STOKHAR_PARTI") << QStringLiteral("STOKHAR_BEDEN")
          << QStringLiteral("STOKHAR_RENK") << QStringLiteral("STOKHAR_MASRAF1") << QStringLiteral("STOKHAR_MASRAF2")
          << QStringLiteral("STOKHAR_DOVIZTOPLAMINDIRIM") << QStringLiteral("STOKHAR_DOVIZTOPLAMMASRAF")
          << QStringLiteral("STOKHAR_NETDOVIZBIRIMFIYATI") << QStringLiteral("STOKHAR_NETDOVIZTUTAR")
          << QStringLiteral("STOKHAR_KURTL") << QStringLiteral("SIPARISTIPI") << QStringLiteral("IRSALIYETIPINO")
          << QStringLiteral("STOKCARIKOD") << QStringLiteral("SUBE_NO") << QStringLiteral("STOKHAR_CARINO")
          << QStringLiteral("KUR_KURSIMGE") << QStringLiteral("URETICIKODU") << QStringLiteral("DPKOD")
          << QStringLiteral("ENADI") << QStringLiteral("PKOD") << QStringLiteral("BELGENO") << QStringLiteral("IDNO");
    c << neverShown(never);
    return c;
}

} // namespace

Tayrinti_fatura::Tayrinti_fatura(QWidget *AOwner)
    : QDialog(AOwner), ui(std::make_unique<Ui::Tayrinti_fatura>())
{
    ui->setupUi(this);
    cxGrid1 = ui->cxGrid1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    aratoplaml = ui->aratoplaml;
    indiriml = ui->indiriml;
    nettutarl = ui->nettutarl;
    vergil = ui->vergil;
    geneltoplaml = ui->geneltoplaml;
    _tarih = ui->_tarih;
    _evrakcinsi = ui->_evrakcinsi;
    _saticiadi = ui->_saticiadi;
    _evrakno = ui->_evrakno;
    _vadegun = ui->_vadegun;

    GridLook look = cxGrid1->look();
    look.rowHeight = 40;
    look.headerHeight = 40;
    cxGrid1->setLook(look);
    cxGrid1->setColumns(invoiceLineColumns());
    cxGrid1->setSummaries({
        {SummaryKind::Count, QStringLiteral("OEMNO"), {}, {}},
        {SummaryKind::Sum, QStringLiteral("STOKHAR_MIKTAR"), {}, {}},
    });
    cxGrid1->setFilterButtonsVisible(true);
    cxGrid1->setLayoutMode(DataGrid::LayoutMode::FitToWidth);
    cxGrid1->view()->setFocusPolicy(Qt::StrongFocus);
    cxGrid1->setDataSet(&fatura);

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { cxGrid1->exportWithDialog(this); });
}

Tayrinti_fatura::~Tayrinti_fatura()
{
    cxGrid1->setDataSet(nullptr);
}

void Tayrinti_fatura::EnIyile()
{
    const QLocale locale;
    cxGrid1->bestFitColumns();

    auto total = [&](QLabel *label, const QString &field) {
        const int column = alt.fieldIndex(field);
        const double value = (column >= 0 && alt.recordCount() > 0) ? alt.doubleValue(0, column) : 0.0;
        label->setText(formatFloat(value, AmountFormat, locale));
    };
    total(aratoplaml, QStringLiteral("TOPLAM"));
    total(indiriml, QStringLiteral("TOPLAMINDIRIM"));
    total(nettutarl, QStringLiteral("MATRAH"));
    total(geneltoplaml, QStringLiteral("KDVDAHIL"));
    total(vergil, QStringLiteral("KDVTUTAR"));

    // The header is the first line's, as the grid would show its fields.
    auto header = [&](QLabel *label, const QString &field) {
        const int column = cxGrid1->columnIndex(field);
        const bool present = fatura.recordCount() > 0 && column >= 0 && cxGrid1->model()->fieldOf(column) >= 0;
        label->setText(present ? cxGrid1->model()->cellText(0, column) : QString());
    };
    header(_tarih, QStringLiteral("STOKHAR_HAREKETTARIHI"));
    header(_evrakcinsi, QStringLiteral("STOKHAR_HAREKETTIPI2"));
    header(_saticiadi, QStringLiteral("SATICIADI"));
    header(_evrakno, QStringLiteral("EVRAKNO"));
    header(_vadegun, QStringLiteral("STOKHAR_VADE"));

    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(area.left() + 40, area.top() + 50, area.width() - 80, area.height() - 150);

    SetFloatDisplayFormat(fatura);
}
