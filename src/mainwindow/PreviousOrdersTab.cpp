/*
 * Builds the previous-orders grid, refills it from the server in the background each time its page
 * becomes current, and serves its pop-up menu. The constructor sets the look, columns, footer
 * summaries and menu, then wires double-click and the tab change. Doldur hands the
 * OncekiSiparisler call to LoadReaderListInBackground, and its callback moves the result into the
 * shared data set, restores the grid and sizes the columns. The menu actions read the focused
 * IDNO: inspecting opens the detail window, repeating fetches the order's lines, and either path
 * can emit reorderRequested for the window to open the quick order. m_loading keeps loads from
 * overlapping.
 */
#include "PreviousOrdersTab.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "DataSetUtil.h"
#include "HistoryDetails.h"
#include "ReaderListLoad.h"
#include "ReportErrors.h"
#include "baglantiu.h"
#include "dialogs/ayrinti_siparisu.h"
#include "proxim.h"
#include "staff/tumsiparislerU.h"
#include "utils.h"

#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace vorpa {

namespace {

// An empty caption falls back to the field name, so column({}, "CARINO", ...) is captioned
// "CARINO".
GridColumn column(const QString &caption, const char *field, ColumnVisibility shown, ColumnOffer offered,
                  ColumnKind kind = ColumnKind::Text)
{
    const QString name = QString::fromLatin1(field);
    return GridColumn(caption.isEmpty() ? name : caption, name, 1, shown, offered, kind);
}

// CARIKOD and CARIADI start hidden but are Offered, unlike the other hidden columns, which are
// NotOffered.
QList<GridColumn> orderColumns()
{
    using K = ColumnKind;
    return {
        column({}, "CARINO", Hidden, NotOffered),
        column(QStringLiteral("Sipariş No"), "IDNO", Shown, Offered),
        column(QStringLiteral("Tarih"), "TARIH", Shown, Offered),
        column(QStringLiteral("Kur"), "KUR", Hidden, NotOffered),
        column(QStringLiteral("Kur TL"), "KURTL", Hidden, NotOffered, K::Number),
        column({}, "VERENIDNO", Hidden, NotOffered),
        column(QStringLiteral("Kargo Türü"), "KARGO", Shown, Offered),
        column(QStringLiteral("Teslim"), "TESLIM", Shown, Offered),
        column(QStringLiteral("Veren"), "VEREN", Shown, Offered),
        column(QStringLiteral("Cari Kod"), "CARIKOD", Hidden, Offered),
        column(QStringLiteral("Cari Adı"), "CARIADI", Hidden, Offered),
        column(QStringLiteral("Vergi Tutarı"), "VERGI", Shown, Offered, K::Number),
        column(QStringLiteral("Net Tutar"), "NETTUTAR", Shown, Offered, K::Number),
        column(QStringLiteral("Tutar"), "TUTAR", Shown, Offered, K::Number),
        column(QStringLiteral("Durum"), "DURUM", Shown, Offered),
        column(QStringLiteral("Kargo Adı"), "KARGOADI", Shown, Offered),
        column(QStringLiteral("Verenin Notu"), "VERENINNOTU", Shown, Offered, K::MultiLineText),
        column(QStringLiteral("Alanın Notu"), "ALANNOTU", Shown, Offered, K::MultiLineText),
    };
}


} // namespace

PreviousOrdersTab::PreviousOrdersTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi,
                                     DataSet &ONCEKILER, QObject *parent)
    : QObject(parent), m_controls(controls), m_bagc(bagc), m_sbilgi(sbilgi), m_oncekiler(ONCEKILER)
{
    m_grid = new DataGrid(controls.page);
    m_grid->setObjectName(QStringLiteral("cxGrid3"));
    QVBoxLayout *layout = PageLayout(controls.page);
    layout->addWidget(m_grid);

    // The look is copied, edited and set back as a whole.
    GridLook look = m_grid->look();
    look.rowHeight = 40;
    look.headerHeight = 40;
    look.useHeaderColorsForSelection();
    m_grid->setLook(look);
    m_grid->setColumns(orderColumns());
    // The footer counts orders under IDNO and TARIH and totals TUTAR.
    m_grid->setSummaries({{SummaryKind::Count, {}, QStringLiteral("IDNO"), {}},
                          {SummaryKind::Count, {}, QStringLiteral("TARIH"), {}},
                          {SummaryKind::Sum, {}, QStringLiteral("TUTAR"), {}}});
    m_grid->setFilterButtonsVisible(true);
    // Bound before the first load, so the grid shows whatever ONCEKILER already holds.
    m_grid->setDataSet(&m_oncekiler);
    buildMenu();

    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { SiparisiIncele(); });
    // Runs on every switch to this page, so the list is refreshed on each visit.
    connect(controls.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_controls.tabs->widget(index) == m_controls.page)
            Doldur();
    });
}

void PreviousOrdersTab::buildMenu()
{
    // Parented to the grid, which owns it.
    m_menu = new QMenu(m_grid);
    m_menu->setObjectName(QStringLiteral("poponceki"));
    connect(m_menu->addAction(QStringLiteral("Siparişi İncele")), &QAction::triggered, this,
            &PreviousOrdersTab::SiparisiIncele);
    m_menu->addSeparator();
    // Kept in m_balances so the window can reach it through siparisBakiyeleri(); its trigger is
    // forwarded straight to the orderBalancesRequested signal.
    m_balances = m_menu->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    m_balances->setObjectName(QStringLiteral("siparisBakiyeleri"));
    connect(m_balances, &QAction::triggered, this, &PreviousOrdersTab::orderBalancesRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Tüm Siparişler")), &QAction::triggered, this,
            &PreviousOrdersTab::TumSiparisler);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Siparişi Tekrarla")), &QAction::triggered, this,
            &PreviousOrdersTab::SiparisiTekrarla);
    m_grid->setPopupMenu(m_menu);
}

void PreviousOrdersTab::Doldur()
{
    // A request while a load runs is dropped, not queued.
    if (m_loading)
        return;
    m_loading = true;
    m_controls.gifoncekiler->show();
    // Disabling, detaching and beginUpdate keep the grid away from ONCEKILER until the callback
    // reattaches it.
    m_grid->setEnabled(false);
    m_grid->setDataSet(nullptr);
    m_grid->beginUpdate();

    LoadReaderListInBackground(
        m_bagc, [carino = m_sbilgi.CARINO()](TServerMethods1Client &proxy) { return proxy.OncekiSiparisler(carino); }, this,
        [this](std::optional<DataSet> result) {
            // An empty optional counts as failure: the old rows stay and the connection message is
            // shown after the grid is restored.
            const bool failed = !result;
            if (result) {
                SetFloatDisplayFormat(*result);
                m_oncekiler = std::move(*result);
            }
            m_grid->setDataSet(&m_oncekiler);
            m_grid->endUpdate();
            m_grid->setEnabled(true);
            // Best fit runs first, then the two note columns are set to 200 pixels; fitting after
            // that would undo the fixed widths.
            m_grid->bestFitColumns();
            m_grid->setColumnWidth(QStringLiteral("VERENINNOTU"), 200);
            m_grid->setColumnWidth(QStringLiteral("ALANNOTU"), 200);
            m_controls.gifoncekiler->hide();
            // Cleared before the message, so a load can start again once the grid is back.
            m_loading = false;
            if (failed)
                ShowTurkishMessage(ConnectionFailedText, MessageKind::Error, OkButton, MessageButton::Ok);
            emit loadFinished(!failed);
        });
}

std::unique_ptr<Tayrinti_siparis> PreviousOrdersTab::SiparisAyrintisi(int idno)
{
    // The window comes back filled but not shown; the caller decides how to show it.
    return HistoryDetails::Siparis(m_controls.window, m_bagc, m_sbilgi, idno);
}

void PreviousOrdersTab::SiparisiIncele()
{
    const QVariant idno = m_grid->focusedValue(QStringLiteral("IDNO"));
    // Without a focused order nothing is opened.
    if (idno.isNull())
        return;
    ReportErrors([this, idno] {
        const std::unique_ptr<Tayrinti_siparis> window = SiparisAyrintisi(idno.toInt());
        // The repeat button is shown here, so this path offers reordering from the detail window.
        window->tekrarla->show();
        window->exec();
        // The detail window is closed before the quick order opens over the main window.
        if (window->tekrarIstendi() && window->sepet.recordCount() > 0)
            emit reorderRequested(window->sepet);
    });
}

void PreviousOrdersTab::SiparisiTekrarla()
{
    const QVariant idno = m_grid->focusedValue(QStringLiteral("IDNO"));
    if (idno.isNull())
        return;
    ReportErrors([this, idno] {
        std::optional<DataSet> lines;
        // lines stays unset unless the lambda ran to the end, and then the method returns without
        // a message.
        HistoryDetails::OnConnection(m_bagc, [&] {
            TServerMethods1Client proxy(m_bagc);
            ResultReader *reader = proxy.SiparisAyrintisi2(m_sbilgi.CARINO(), idno.toInt());
            // A null reader gives an empty data set, which leads to the "no lines" message below.
            lines = reader ? reader->toDataSet() : DataSet();
        });
        if (!lines)
            return;
        if (lines->recordCount() == 0) {
            ShowTurkishMessage(QStringLiteral("Siparişte tekrarlanacak satır yok."), MessageKind::Information, OkButton,
                               MessageButton::Ok);
            return;
        }
        // The fetched lines go to the window unchanged; this tab adds nothing to the basket
        // itself.
        emit reorderRequested(*lines);
    });
}

void PreviousOrdersTab::TumSiparisler()
{
    ReportErrors([this] {
        // Ac may return no window, and then nothing is shown.
        const std::unique_ptr<Ttumsiparisler> window = Ttumsiparisler::Ac(m_controls.window, m_sbilgi, 0, m_bagc);
        if (window)
            window->exec();
    });
}

} // namespace vorpa
