/*
 * Builds one tab's item grid, loads its list on a worker thread whenever its page becomes current,
 * and turns a double-click or Enter on a row into a basket action. The constructor wires the grid,
 * its pop-up menu, resizing, double-click, the key filter and the tab change. Yukle empties the
 * grid and hands a LoadJob with a cloned connection to StartAsync; the Await callback moves the
 * result into the shared list, restores the grid and lays it out. SepeteEkle finds the focused
 * item in the list and the basket: a basket line already there is opened, otherwise YeniSatirAc
 * fills the quantity dialog from the list row and adds a line.
 */
#include "ItemListTab.h"

#include "AlternateParts.h"
#include "BasketLines.h"
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "DataSetUtil.h"
#include "ItemListGrids.h"
#include "ReportErrors.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "dialogs/AmountEdit.h"
#include "dialogs/stokayarintiU.h"
#include "proxim.h"
#include "utils.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace vorpa {

namespace {

// The grid's focused value, every locate on the list and YeniSatirAc's lookups use this column to
// find the item's row.
const QString StockNoField = QStringLiteral("STOK_STOKNO");

// What one load carries from the user-interface thread to the worker and back.
struct LoadJob {
    // Copied in so the worker never reads the tab object itself.
    ItemListTab::Kind kind;
    // Read from m_sbilgi on the user-interface thread before the job starts, like role, so the
    // worker never touches the session.
    int carino = 0;
    int role = 0;
    // A clone of m_bagc, which the worker moves out as soon as it starts.
    std::unique_ptr<DSConnection> connection;
    // Filled by the worker; the callback moves it into m_list only when loaded is true.
    DataSet result;
    // Stays false when the connection could not be opened, which makes the callback show the
    // connection failure message.
    bool connected = false;
    // Set only after the call returned and the float formats were applied; when false, m_list
    // keeps its previous rows and the caption is unchanged.
    bool loaded = false;
};

// Reads from the data set's current record, which is why YeniSatirAc locates the item before
// calling it.
QString text(const DataSet &rows, const char *field)
{
    return rows.fieldByName(QString::fromLatin1(field)).toString();
}

double number(const DataSet &rows, const char *field)
{
    return rows.fieldByName(QString::fromLatin1(field)).toDouble();
}

} // namespace

ItemListTab::ItemListTab(Kind kind, const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi,
                         DataSet &list, DataSet &sepet, BasketLines &basket, QObject *parent)
    : QObject(parent), m_kind(kind), m_controls(controls), m_bagc(bagc), m_sbilgi(sbilgi), m_list(list),
      m_sepet(sepet), m_basket(basket)
{
    // Parented to the page, so the page owns and deletes it.
    m_grid = new DataGrid(controls.page);
    QVBoxLayout *layout = PageLayout(controls.page);
    layout->addWidget(m_grid);
    // The kind picks only the object name and the column setup; loading and basket handling branch
    // on m_kind elsewhere.
    if (kind == Kind::NewItems) {
        m_grid->setObjectName(QStringLiteral("cxGrid6"));
        ItemListGrids::setUpNewItems(*m_grid);
    } else {
        m_grid->setObjectName(QStringLiteral("cxkampanyali"));
        ItemListGrids::setUpCampaigns(*m_grid);
    }
    // Bound before any load, so the grid shows whatever the shared list already holds.
    m_grid->setDataSet(&m_list);
    m_menu = new QMenu(m_grid);
    QAction *alternates = m_menu->addAction(QStringLiteral("Muadillerini Göster"));
    alternates->setObjectName(QStringLiteral("muadiller"));
    // Nothing happens without a focused row, an item without OEM numbers gets an information
    // message, and otherwise the stock number and its codes go out by signal.
    connect(alternates, &QAction::triggered, this, [this] {
        const int row = m_grid->focusedRow();
        if (row < 0)
            return;
        const QStringList codes = AlternateParts::oemNumbers(m_list, row);
        if (codes.isEmpty()) {
            ShowTurkishMessage(QStringLiteral("Bu parçanın OEM numarası yok; muadili aranamaz."),
                               MessageKind::Information, OkButton, MessageButton::Ok);
            return;
        }
        emit alternatesRequested(m_grid->focusedValue(QStringLiteral("STOK_STOKNO")).toInt(), codes);
    });
    // Recomputed each time the menu opens, so the action follows the row that is focused at that
    // moment.
    connect(m_menu, &QMenu::aboutToShow, this, [this, alternates] {
        alternates->setEnabled(!AlternateParts::oemNumbers(m_list, m_grid->focusedRow()).isEmpty());
    });
    m_grid->setPopupMenu(m_menu);

    // The new items grid follows every resize; the campaign grid only while it is not loading.
    connect(m_grid, &DataGrid::resized, this, [this] {
        if (m_kind == Kind::NewItems || m_grid->isEnabled())
            Yerlestir();
    });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { SepeteEkle(); });
    // The filter goes on the inner table view, which receives the key presses; eventFilter
    // compares watched against the same view.
    m_grid->view()->installEventFilter(this);
    // Fires on every switch to this page, so the list is fetched anew each time the tab is
    // revisited.
    connect(m_controls.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_controls.tabs->widget(index) == m_controls.page)
            Yukle();
    });
}

QString ItemListTab::captionName() const
{
    // Shown after the count and '=' in the tab caption, e.g. "42=Yeni Stoklar".
    return m_kind == Kind::NewItems ? QStringLiteral("Yeni Stoklar") : QStringLiteral("Kampanyalı");
}

void ItemListTab::Yukle()
{
    // A second request while one load runs is dropped rather than queued.
    if (m_loading)
        return;
    m_loading = true;
    m_controls.busy->show();
    // While the grid is disabled, SepeteEkle returns early and the campaign grid skips its
    // relayout on resize; detaching the data set keeps the grid off m_list until the callback
    // reattaches it.
    m_grid->setEnabled(false);
    m_grid->setDataSet(nullptr);
    m_grid->beginUpdate();

    // Shared between the worker lambda and the callback, so the job lives until whichever of them
    // finishes last.
    auto job = std::make_shared<LoadJob>();
    job->kind = m_kind;
    job->carino = m_sbilgi.CARINO();
    job->role = m_sbilgi.MusteriTipi();
    job->connection = m_bagc.CloneConnection();
    StartAsync([job] {
        // The copy's socket belongs to this thread, so it is freed here however the job ends.
        const std::unique_ptr<DSConnection> connection = std::move(job->connection);
        // On failure both flags stay false: the callback keeps the old rows, shows the connection
        // message and emits loadFinished(false).
        if (!OpenConnectionWithRetry(*connection, 0))
            return;
        job->connected = true;
        {
            // The proxy is scoped to this block, so it is destroyed before the connection is
            // closed.
            TServerMethods1Client proxy(*connection);
            job->result = job->kind == ItemListTab::Kind::NewItems ? proxy.YenilerVer2(job->carino)
                                                                   : proxy.KampanyaliVer2(job->carino, job->role);
        }
        connection->Close();
        // Formats are set on the worker before the rows reach the grid.
        SetFloatDisplayFormat(job->result);
        job->loaded = true;
    })->Await(
        [this, job] {
            if (job->loaded) {
                m_list = std::move(job->result);
                // With 42 rows in the result the caption becomes "42=" followed by captionName().
                m_controls.tabs->setTabText(m_controls.tabs->indexOf(m_controls.page),
                                            QString::number(m_list.recordCount()) + QLatin1Char('=') + captionName());
            }
            // Reattached and re-enabled in every case, pairing with the detach and beginUpdate in
            // Yukle.
            m_grid->setDataSet(&m_list);
            m_grid->endUpdate();
            m_grid->setEnabled(true);
            m_controls.busy->hide();
            m_loading = false;
            // The campaign grid ignored resizes while disabled, so the layout is redone here for
            // the final size.
            Yerlestir();
            // An error raised by the call is shown with its own text once this has run.
            if (!job->connected)
                ShowTurkishMessage(ConnectionFailedText, MessageKind::Error, OkButton, MessageButton::Ok);
            // False both when the connection failed and when the server call threw.
            emit loadFinished(job->loaded);
        },
        this);
}

int ItemListTab::screenWidth() const
{
    // A width set through setScreenWidth overrides the grid's screen; without a screen the result
    // is 0.
    if (m_screenWidth > 0)
        return m_screenWidth;
    const QScreen *screen = m_grid->screen();
    return screen ? screen->geometry().width() : 0;
}

void ItemListTab::Yerlestir()
{
    // The layout rule is given the screen's width, not the window's or the grid's.
    ItemListGrids::layOut(*m_grid, screenWidth());
}

void ItemListTab::SepeteEkle()
{
    const QVariant focused = m_grid->focusedValue(StockNoField);
    // Nothing happens without a focused stock number or while a load has the grid disabled.
    if (focused.isNull() || !m_grid->isEnabled())
        return;
    const int stokno = focused.toInt();
    ReportErrors([this, stokno] {
        DataSet &sepet = m_sepet;
        // The new items find their row after the basket has loaded, the campaign items before.
        if (m_kind == Kind::NewItems) {
            if (!sepet.isActive())
                m_basket.SepetiYenile();
            // Moves m_list onto the item; if the item is no longer in the list, nothing is added.
            if (!m_list.locate(StockNoField, stokno))
                return;
        } else {
            if (!m_list.locate(StockNoField, stokno))
                return;
            if (!sepet.isActive())
                m_basket.SepetiYenile();
        }
        // An item already in the basket has its line opened by SIRANO instead of adding a second
        // line; if the basket is still inactive after refreshing, the item is treated as new.
        if (sepet.isActive() && sepet.locate(QStringLiteral("STOKNO"), stokno)) {
            m_basket.SepetSatiriAc(int(sepet.fieldByName(QStringLiteral("SIRANO")).toLongLong()));
            return;
        }
        YeniSatirAc(stokno);
    });
}

void ItemListTab::YeniSatirAc(int stokno)
{
    const bool campaign = m_kind == Kind::Campaigns;
    // The dialog is owned here and destroyed when the method returns, whichever way that happens.
    const std::unique_ptr<Tstokayarinti> dialog = Tstokayarinti::Ac(m_controls.window, stokno);
    m_basket.StokResmiAl(stokno, dialog->Image1);
    // The picture load may have shown a message; the item's row is found again to be sure.
    if (!m_list.locate(StockNoField, stokno))
        return;
    // These values come from m_list's current record, the row just located.
    dialog->kdvoran = number(m_list, "KDV");
    dialog->barkod->setText(text(m_list, "BARKOD"));
    dialog->adi->setText(text(m_list, "ADI"));
    dialog->marka->setText(text(m_list, "MARKA"));
    dialog->finishkod->setText(text(m_list, "FINISHKOD"));
    dialog->model->setText(text(m_list, "MODEL"));
    dialog->edindirim1->setValue(number(m_list, "IND1"));
    dialog->edindirim2->setValue(number(m_list, "IND2"));
    dialog->edindirim3->setValue(number(m_list, "IND3"));
    dialog->edindirim4->setValue(number(m_list, "IND4"));
    // For customer types 1 and 2, enableStaffEditing is called with true for new items and false
    // for campaign items; other types never call it.
    if (m_sbilgi.MusteriTipi() == 1 || m_sbilgi.MusteriTipi() == 2)
        dialog->enableStaffEditing(!campaign);
    dialog->birimfiyat->setValue(number(m_list, "FIYAT"));
    const QString discount = text(m_list, "INDIRIMYAZI");
    // Every campaign item is priced as one; a new item only when it carries the campaign flag.
    if (campaign || number(m_list, "K") > 0) {
        dialog->Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        dialog->indirimoran->setText(QStringLiteral("Kampanyalı ") + discount);
    } else {
        dialog->indirimoran->setText(QStringLiteral("İndirim:  % ") + discount);
    }
    // Any result other than Onaylandi leaves the basket untouched.
    if (dialog->exec() != Tstokayarinti::Onaylandi)
        return;
    // The modal loop lets other events run, such as a finishing load that replaces m_list, so the
    // row is found again before SatirEkle reads it.
    if (!m_list.locate(StockNoField, stokno))
        return;
    const std::array<double, 4> rates = dialog->indirimler();
    // m_list is passed positioned on the item's row, together with the dialog's quantity, price
    // and four discount rates in order.
    m_basket.SatirEkle(m_list, dialog->miktar(), dialog->fiyat(), rates[0], rates[1], rates[2], rates[3]);
}

bool ItemListTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid's view are handled; every other event goes to the base class.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter add to the basket; the key is consumed so
        // the view does not act on it too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SepeteEkle();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vorpa
