/*
 * A maximised report window with two tabs: orders received and best-selling stocks over a date
 * range. Each tab's grid is bound to its own dataset member. That dataset is first built empty
 * from a declared column list, then replaced by the server's rows once they are adopted into those
 * columns. Ac runs the window modally and gives it its own connection; "Göster" fetches the report
 * for the current tab. The connection is opened for each request and closed afterwards, whether
 * the request succeeds or fails.
 */
#include "raporformu.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSetUtil.h"
#include "ResultReader.h"
#include "baglantiu.h"
#include "proxim.h"
#include "ui_raporformu.h"
#include "utils.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>

using vorpa::ColumnKind;
using vorpa::DataGrid;
using vorpa::DeclaredColumns;
using vorpa::FieldType;
using vorpa::GridColumn;
using vorpa::SummaryKind;

namespace {

// The shape the orders report is adopted into: names, field types and string lengths. Adopting
// into this list keeps the grid's columns stable whatever the server returns.
DeclaredColumns orderColumns()
{
    return DeclaredColumns({
        {QStringLiteral("SATICIADI"), FieldType::String, 50},
        {QStringLiteral("IDNO"), FieldType::Double},
        {QStringLiteral("CARINO"), FieldType::Int32},
        {QStringLiteral("TARIH"), FieldType::DateTime},
        {QStringLiteral("KUR"), FieldType::String, 5},
        {QStringLiteral("KURTL"), FieldType::Double},
        {QStringLiteral("VERENIDNO"), FieldType::Int32},
        {QStringLiteral("KARGO"), FieldType::String, 50},
        {QStringLiteral("TESLIM"), FieldType::String, 50},
        {QStringLiteral("VEREN"), FieldType::String, 50},
        {QStringLiteral("CARIKOD"), FieldType::String, 25},
        {QStringLiteral("CARIADI"), FieldType::String, 100},
        {QStringLiteral("DURUM"), FieldType::String, 100},
        {QStringLiteral("KARGOADI"), FieldType::String, 50},
        {QStringLiteral("VERGI"), FieldType::Double},
        {QStringLiteral("NETTUTAR"), FieldType::Double},
        {QStringLiteral("TUTAR"), FieldType::Double},
    });
}

DeclaredColumns stockColumns()
{
    return DeclaredColumns({
        {QStringLiteral("BARKOD"), FieldType::String, 50},
        {QStringLiteral("KOD"), FieldType::String, 50},
        {QStringLiteral("ADI"), FieldType::String, 100},
        {QStringLiteral("DEPARTMAN"), FieldType::String, 50},
        {QStringLiteral("MIKTAR"), FieldType::Double},
        {QStringLiteral("NETTUTAR"), FieldType::Double},
        {QStringLiteral("TLVERGI"), FieldType::Double},
        {QStringLiteral("TUTAR"), FieldType::Double},
    });
}

// A grid column headed by its column name; every one may be switched on and off by the user.
GridColumn column(const char *field, vorpa::ColumnVisibility shown = vorpa::Shown, ColumnKind kind = ColumnKind::Text)
{
    const QString name = QString::fromLatin1(field);
    return GridColumn(name, name, 1, shown, vorpa::Offered, kind);
}

GridColumn number(const char *field, vorpa::ColumnVisibility shown = vorpa::Shown)
{
    return column(field, shown, ColumnKind::Number);
}

} // namespace

Traporform::Traporform(QWidget *AOwner)
    : QDialog(AOwner), m_orderColumns(orderColumns()), m_stockColumns(stockColumns()),
      ui(std::make_unique<Ui::Traporform>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(windowState() | Qt::WindowMaximized);
    tarih1 = ui->tarih1;
    tarih2 = ui->tarih2;
    Button1 = ui->Button1;
    PageControl1 = ui->PageControl1;
    cxGrid1 = ui->cxGrid1;
    cxGrid2 = ui->cxGrid2;

    const QDate today = QDate::currentDate();
    tarih1->setDate(today);
    tarih2->setDate(today);
    PageControl1->setCurrentWidget(ui->tabsiparis);

    // Both grids get their declared fields before any report arrives, so their columns can bind at
    // once.
    siparis = m_orderColumns.emptyDataSet();
    stok = m_stockColumns.emptyDataSet();
    SetUpOrdersGrid();
    SetUpStocksGrid();
    connect(Button1, &QPushButton::clicked, this, &Traporform::Goster);
}

// The datasets are members and are destroyed before the dialog's child grids. Unbinding here keeps
// the grids from holding pointers to freed datasets.
Traporform::~Traporform()
{
    cxGrid1->setDataSet(nullptr);
    cxGrid2->setDataSet(nullptr);
}

void Traporform::SetUpOrdersGrid()
{
    vorpa::GridLook look = cxGrid1->look();
    look.rowHeight = 28;
    look.headerHeight = 32;
    look.indicatorVisible = true;
    cxGrid1->setLook(look);
    // Hidden columns are still offered, so the user can switch them on.
    cxGrid1->setColumns({
        column("SATICIADI", vorpa::Hidden), column("TARIH"), number("IDNO", vorpa::Hidden), number("VERGI"),
        number("NETTUTAR"), number("TUTAR"), number("CARINO", vorpa::Hidden), column("KUR", vorpa::Hidden),
        number("KURTL", vorpa::Hidden), number("VERENIDNO", vorpa::Hidden), column("KARGO"), column("TESLIM"),
        column("VEREN"), column("CARIKOD"), column("CARIADI"), column("DURUM"), column("KARGOADI"),
    });
    cxGrid1->setSummaries({
        {SummaryKind::Sum, QStringLiteral("TUTAR")},
        {SummaryKind::Count, QStringLiteral("TARIH")},
    });
    // Starting widths: the grid shares its width among the columns in these proportions.
    const std::pair<const char *, int> widths[] = {
        {"TARIH", 140}, {"VERGI", 100}, {"NETTUTAR", 115}, {"TUTAR", 120}, {"KARGO", 115}, {"TESLIM", 115},
        {"VEREN", 90}, {"CARIKOD", 95}, {"CARIADI", 180}, {"DURUM", 110}, {"KARGOADI", 100}};
    for (const auto &[field, width] : widths)
        cxGrid1->setColumnWidth(QString::fromLatin1(field), width);
    cxGrid1->setDataSet(&siparis);
    // Rows are grouped by seller. Getir collapses every group after each load.
    cxGrid1->setGroupBy(QStringLiteral("SATICIADI"));
    cxGrid1->setLayoutMode(DataGrid::LayoutMode::FitToWidth);
}

void Traporform::SetUpStocksGrid()
{
    vorpa::GridLook look = cxGrid2->look();
    look.rowHeight = 28;
    look.headerHeight = 32;
    cxGrid2->setLook(look);
    cxGrid2->setColumns({
        column("BARKOD"), column("KOD"), column("ADI"), column("DEPARTMAN"), number("MIKTAR"), number("NETTUTAR"),
        number("TLVERGI"), number("TUTAR"),
    });
    cxGrid2->setSummaries({
        {SummaryKind::Sum, QStringLiteral("MIKTAR")},
        {SummaryKind::Sum, QStringLiteral("NETTUTAR")},
        {SummaryKind::Sum, QStringLiteral("TLVERGI")},
        {SummaryKind::Sum, QStringLiteral("TUTAR")},
    });
    const std::pair<const char *, int> widths[] = {{"BARKOD", 130}, {"KOD", 130}, {"ADI", 300}, {"DEPARTMAN", 150}};
    for (const auto &[field, width] : widths)
        cxGrid2->setColumnWidth(QString::fromLatin1(field), width);
    cxGrid2->setDataSet(&stok);
    cxGrid2->setLayoutMode(DataGrid::LayoutMode::FitToWidth);
}

void Traporform::Ac(QWidget *AOwner, const vorpa::DSConnection &bagc, TSonucBilgisi &sbilgi)
{
    // The window lives on the stack and is destroyed when exec returns. Getir opens and closes
    // bag, not the caller's bagc.
    Traporform window(AOwner);
    window.bag = bagc.CloneConnection();
    window.sbilgi = &sbilgi;
    window.exec();
}

double Traporform::GunSayisi(const QDate &day)
{
    // Days since 1899-12-30. For example, 1900-01-01 gives 2. This is the date number sent to the
    // server.
    return double(QDate(1899, 12, 30).daysTo(day));
}

void Traporform::Goster()
{
    // Any tab other than the stock tab runs the orders report.
    if (PageControl1->currentWidget() == ui->tabstok)
        SatilanStoklariGetir();
    else
        AlinanSiparisleriGetir();
}

void Traporform::AlinanSiparisleriGetir()
{
    Getir(Report::Orders);
}

void Traporform::SatilanStoklariGetir()
{
    Getir(Report::Stocks);
}

void Traporform::Getir(Report report)
{
    // Does nothing until Ac has set the connection and the session record.
    if (!bag || !sbilgi)
        return;
    // Closed first, so every request opens the connection from a known closed state.
    bag->Close();
    // The retries have already told the user why; the grid keeps what it showed.
    if (!OpenConnectionWithRetry(*bag, 0))
        return;
    // The server call receives a pointer to this copy, so nothing it does to the record reaches
    // sbilgi.
    TSonucBilgisi copy;
    copy.Kopyala(*sbilgi);
    // The end is sent as chosen, even before the start: the server answers such a range with no rows.
    const double from = GunSayisi(tarih1->date());
    const double to = GunSayisi(tarih2->date());
    const bool orders = report == Report::Orders;
    vorpa::DataSet &target = orders ? siparis : stok;
    DataGrid *grid = orders ? cxGrid1 : cxGrid2;
    try {
        // The proxy sits in its own block, so it is destroyed before the grid is touched. A
        // missing reader adopts an empty dataset, which empties the grid.
        vorpa::DataSet adopted;
        {
            TServerMethods1Client proxy(*bag);
            vorpa::ResultReader *reader = orders ? proxy.RaporAlinanSiparisler(&copy, from, to)
                                                 : proxy.RaporEnCokSatilanStoklar(&copy, from, to);
            DeclaredColumns &declared = orders ? m_orderColumns : m_stockColumns;
            adopted = declared.adopt(reader ? reader->toDataSet() : vorpa::DataSet());
        }
        grid->beginUpdate();
        // The grid points at target, so it is unbound before target is replaced by the move, then
        // rebound to show the new rows. beginUpdate and endUpdate bracket the swap.
        grid->setDataSet(nullptr);
        target = std::move(adopted);
        SetFloatDisplayFormat(target);
        target.first();
        grid->setDataSet(&target);
        grid->endUpdate();
        // For orders this leaves only the seller group rows showing; the stocks grid is not
        // grouped.
        grid->collapseAll();
    } catch (const std::exception &error) {
        // The connection is closed on this path as well as on success. The message then goes to
        // the application's error report.
        bag->Close();
        vorpa::ShowApplicationError(QString::fromUtf8(error.what()));
        return;
    }
    bag->Close();
}
