/*
 * Runs the account statement tab. The constructor places a grid on the given page, bound to the
 * shared EKSTRE dataset, and reloads it each time the user switches to that page. Doldur fetches
 * the statement for the current account in the background. It then recomputes the running balance
 * and side marker of every row, rebinds the grid and sizes its columns. m_loading keeps loads from
 * overlapping. A double-click or the context menu's single entry opens the focused row's document
 * as an invoice or collection window, chosen by its type name.
 */
#include "AccountStatementTab.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "DataSetUtil.h"
#include "HistoryDetails.h"
#include "ReaderListLoad.h"
#include "ReportErrors.h"
#include "baglantiu.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "proxim.h"
#include "utils.h"

#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace vorpa {

namespace {

GridColumn column(const QString &caption, const char *field, ColumnVisibility shown, ColumnOffer offered,
                  ColumnKind kind = ColumnKind::Text, Qt::Alignment alignment = {})
{
    const QString name = QString::fromLatin1(field);
    // An empty caption falls back to the field name, and every column gets the same width argument
    // of 1.
    GridColumn c(caption.isEmpty() ? name : caption, name, 1, shown, offered, kind);
    c.alignment = alignment;
    return c;
}

QList<GridColumn> statementColumns()
{
    using K = ColumnKind;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // CARINO and IDNO are hidden columns that are not offered to the user. HareketIncele still
    // reads IDNO from the focused row to open a document.
    return {
        column({}, "CARINO", Hidden, NotOffered),
        column(QStringLiteral("Tarih"), "TARIH", Shown, Offered),
        column(QStringLiteral("Tür Adı"), "TURADI", Shown, Offered),
        column(QStringLiteral("Evrak No"), "EVRAK", Shown, Offered),
        column(QStringLiteral("Borç"), "BORC", Shown, Offered, K::Number, right),
        column(QStringLiteral("Alacak"), "ALACAK", Shown, Offered, K::Number, right),
        column(QStringLiteral("Kur"), "KUR", Shown, Offered),
        column(QStringLiteral("Bakiye"), "BAKIYE", Shown, Offered, K::Number, right),
        column(QStringLiteral(" "), "D", Shown, Offered, K::CenteredText),
        column({}, "IDNO", Hidden, NotOffered),
        column(QStringLiteral("Açıklama"), "GENELACIKLAMA", Shown, Offered, K::MultiLineText),
    };
}


} // namespace

AccountStatementTab::AccountStatementTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi,
                                         DataSet &EKSTRE, QObject *parent)
    : QObject(parent), m_controls(controls), m_bagc(bagc), m_sbilgi(sbilgi), m_ekstre(EKSTRE)
{
    m_grid = new DataGrid(controls.page);
    m_grid->setObjectName(QStringLiteral("cxGrid5"));
    QVBoxLayout *layout = PageLayout(controls.page);
    layout->addWidget(m_grid);

    GridLook look = m_grid->look();
    look.font = GridLook::defaultFont(QStringLiteral("Tahoma"), 15, false);
    look.rowHeight = 60;
    m_grid->setLook(look);
    m_grid->setColumns(statementColumns());
    m_grid->setSummaries({{SummaryKind::Count, QStringLiteral("TARIH"), {}, {}},
                          {SummaryKind::Count, QStringLiteral("TURADI"), {}, {}},
                          {SummaryKind::Sum, {}, QStringLiteral("BORC"), {}},
                          {SummaryKind::Sum, QStringLiteral("BORC"), {}, {}},
                          {SummaryKind::Sum, QStringLiteral("ALACAK"), {}, {}}});
    // The running balance follows the server's order, so the user may not re-sort the rows.
    m_grid->setSortingEnabled(false);
    m_grid->setFilterButtonsVisible(true);
    m_grid->setDataSet(&m_ekstre);
    buildMenu();

    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { HareketIncele(); });
    // Reloads on every switch to the statement page, not only the first one. Doldur ignores
    // switches while a load is running.
    connect(controls.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_controls.tabs->widget(index) == m_controls.page)
            Doldur();
    });
}

void AccountStatementTab::buildMenu()
{
    m_menu = new QMenu(m_grid);
    m_menu->setObjectName(QStringLiteral("popekstre"));
    connect(m_menu->addAction(QStringLiteral("Hareket İncele")), &QAction::triggered, this,
            &AccountStatementTab::HareketIncele);
    m_grid->setPopupMenu(m_menu);
}

// The two exact names are checked before the substring test, which is case-sensitive. For example,
// "Tahsilat" gives TahsilatEvragi, "Alış Fatura" gives FaturaEvragi, and a name containing
// "fatura" only in lower case gives Hicbiri.
int AccountStatementTab::EvrakTuru(const QString &turAdi)
{
    if (turAdi == QLatin1String("Tediye") || turAdi == QLatin1String("Tahsilat"))
        return TahsilatEvragi;
    if (turAdi.contains(QLatin1String("Fatura"), Qt::CaseSensitive))
        return FaturaEvragi;
    return Hicbiri;
}

void AccountStatementTab::EkstreBakiyeHesapla(DataSet &ekstre)
{
    const int borc = ekstre.fieldIndex(QStringLiteral("BORC"));
    const int alacak = ekstre.fieldIndex(QStringLiteral("ALACAK"));
    const int bakiye = ekstre.fieldIndex(QStringLiteral("BAKIYE"));
    const int taraf = ekstre.fieldIndex(QStringLiteral("D"));
    // If any of the four fields is missing, the rows are left as the server sent them.
    if (borc < 0 || alacak < 0 || bakiye < 0 || taraf < 0)
        return;
    ekstre.disableControls();
    double b = 0;
    for (int row = 0; row < ekstre.recordCount(); ++row) {
        // Example: rows with Borç 100 / Alacak 0 and then 0 / 150 get balances 100 with "B" and
        // −50 with "A". A balance of exactly zero gets a blank.
        b = b + (ekstre.doubleValue(row, borc) - ekstre.doubleValue(row, alacak));
        ekstre.setDouble(row, bakiye, b);
        ekstre.setString(row, taraf, b > 0 ? QStringLiteral("B") : b < 0 ? QStringLiteral("A") : QStringLiteral(" "));
    }
    // Moves to the first row only when a row exists.
    if (ekstre.recordCount() > 0)
        ekstre.first();
    ekstre.enableControls();
}

void AccountStatementTab::Doldur()
{
    // A second call during a load returns at once. The flag is cleared only in the completion
    // callback.
    if (m_loading)
        return;
    m_loading = true;
    m_controls.gifekstre->show();
    m_grid->setEnabled(false);
    // The grid is detached because the callback may replace m_ekstre by move-assignment while the
    // load is running.
    m_grid->setDataSet(nullptr);
    m_grid->beginUpdate();

    LoadReaderListInBackground(
        m_bagc, [carino = m_sbilgi.CARINO()](TServerMethods1Client &proxy) { return proxy.CariEkstreVerVorpa(carino); }, this,
        [this](std::optional<DataSet> result) {
            const bool failed = !result;
            if (result)
                m_ekstre = std::move(*result);
            // Also over what the dataset held before a failed load.
            EkstreBakiyeHesapla(m_ekstre);
            SetFloatDisplayFormat(m_ekstre);
            m_grid->setDataSet(&m_ekstre);
            m_grid->endUpdate();
            m_grid->setEnabled(true);
            // Dates, document numbers and amounts readable in full; the note wraps.
            m_grid->bestFitColumns();
            // A best-fit width below 130 pixels is raised to 130, and wider amount columns keep
            // their fitted width.
            for (const QString &amount : {QStringLiteral("BORC"), QStringLiteral("ALACAK"), QStringLiteral("BAKIYE")})
                m_grid->setColumnWidth(amount, std::max(m_grid->columnWidth(amount), 130));
            m_grid->setColumnWidth(QStringLiteral("GENELACIKLAMA"), 320);
            m_controls.gifekstre->hide();
            m_loading = false;
            // The error message appears only after the grid is re-enabled and the flag is cleared.
            // loadFinished is emitted after it, reporting whether new data arrived.
            if (failed)
                ShowTurkishMessage(ConnectionFailedText, MessageKind::Error, OkButton, MessageButton::Ok);
            emit loadFinished(!failed);
        });
}

void AccountStatementTab::HareketIncele()
{
    const QVariant idno = m_grid->focusedValue(QStringLiteral("IDNO"));
    // Nothing happens on an empty grid, on a row without IDNO, or for a type that EvrakTuru does
    // not recognise.
    if (idno.isNull())
        return;
    const int kind = EvrakTuru(m_grid->focusedValue(QStringLiteral("TURADI")).toString());
    if (kind == Hicbiri)
        return;
    // Errors thrown while fetching the document or running its window are handed to ReportErrors
    // instead of leaving the slot.
    ReportErrors([this, kind, idno] {
        if (kind == FaturaEvragi) {
            const std::unique_ptr<Tayrinti_fatura> window =
                HistoryDetails::Fatura(m_controls.window, m_bagc, m_sbilgi, idno.toInt());
            // exec runs the window modally, and the unique_ptr frees it when the branch ends.
            window->exec();
        } else {
            const std::unique_ptr<Tayrinti_tahsilat> window =
                HistoryDetails::Tahsilat(m_controls.window, m_bagc, idno.toInt());
            window->exec();
        }
    });
}

} // namespace vorpa
