/*
 * Keeps the announcements page's three-column dataset filled from the server and acts on the
 * chosen row. The constructor lays a grid over m_rows showing only the picture, and wires
 * double-click, Enter on the grid view and the page being shown. Yukle copies the connection,
 * fetches on a worker into a shared LoadJob and, back on the user-interface thread, replaces the
 * rows; m_loading keeps loads from overlapping. Ac reads the focused row's target text and either
 * switches tabs or hands it to the search callback.
 */
#include "AnnouncementsTab.h"

#include "ConnectionRetry.h"
#include "ConversionError.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "PictureText.h"
#include "beklesinu.h"
#include "mobilstokunit.h"
#include "proxim.h"
#include "utils.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace vorpa {

namespace {

// m_rows holds these as columns 0, 1 and 2, which Yukle and Ac address by index.
const QString PictureField = QStringLiteral("duyuru");
const QString TitleField = QStringLiteral("baslik");
const QString TargetField = QStringLiteral("arama");

// A plain copy of one announcement, filled on the worker so nothing refers back to the proxy's
// record.
struct Entry {
    QByteArray picture;
    QString baslik;
    QString arama;
};

// What one load carries from the user-interface thread to the worker and back.
struct LoadJob {
    // Moved out by the worker at its start; the completion handler never touches it.
    std::unique_ptr<DSConnection> connection;
    std::vector<Entry> entries;
    // False when the connection could not be opened, which the completion handler reports.
    bool connected = false;
    // Set only after the fetch and close finished; until then the old rows are kept.
    bool loaded = false;
};

} // namespace

AnnouncementsTab::AnnouncementsTab(const Controls &controls, DSConnection &bagc, QObject *parent)
    : QObject(parent), m_controls(controls), m_bagc(bagc),
      m_rows({{PictureField, FieldType::Bytes}, {TitleField, FieldType::String}, {TargetField, FieldType::String}})
{
    m_grid = new DataGrid(controls.page);
    m_grid->setObjectName(QStringLiteral("cxGridduyuru"));
    QVBoxLayout *layout = PageLayout(controls.page);
    layout->addWidget(m_grid);

    GridLook look = m_grid->look();
    look.headerVisible = false;
    look.indicatorVisible = false;
    look.rowHeight = RowHeight;
    m_grid->setLook(look);
    // Title and target stay hidden; the picture column alone fills each 405-pixel row.
    m_grid->setColumns({GridColumn(QString(), PictureField, 1, Shown, NotOffered, ColumnKind::Picture, PictureColumn),
                        GridColumn(QString(), TitleField, 1, Hidden, NotOffered, ColumnKind::Text, TitleColumn),
                        GridColumn(QString(), TargetField, 1, Hidden, NotOffered, ColumnKind::Text, TargetColumn)});
    m_grid->setRowHeight(RowHeight);
    m_grid->setColumnWidth(PictureColumn, PictureWidth);
    m_grid->setFooterVisible(false);
    m_grid->setFilterButtonsVisible(false);
    m_grid->setSortingEnabled(false);
    m_grid->setScrollPerPixel(true);
    m_grid->setDataSet(&m_rows);

    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { Ac(); });
    // The filter on the view itself lets eventFilter see Enter before the grid handles it.
    m_grid->view()->installEventFilter(this);
    // Every switch to the page reloads; Yukle returns at once while a load runs.
    connect(m_controls.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_controls.tabs->widget(index) == m_controls.page)
            Yukle();
    });
}

void AnnouncementsTab::Yukle()
{
    // A second call during a load does nothing, so only one job touches m_rows at a time.
    if (m_loading)
        return;
    m_loading = true;
    // The grid is disabled and held from updating until the completion handler undoes both on
    // every outcome.
    m_controls.busy->show();
    m_grid->setEnabled(false);
    m_grid->beginUpdate();

    auto job = std::make_shared<LoadJob>();
    // The worker gets its own connection copy rather than the main one.
    job->connection = m_bagc.CloneConnection();
    StartAsync([job] {
        // The copy's socket belongs to this thread, so it is freed here however the job ends.
        const std::unique_ptr<DSConnection> connection = std::move(job->connection);
        // On failure connected stays false and loaded false, so the grid keeps its rows and the
        // failure message is shown.
        if (!OpenConnectionWithRetry(*connection, 0))
            return;
        job->connected = true;
        {
            TServerMethods1Client proxy(*connection);
            // The record belongs to the proxy: everything is copied out before it goes.
            if (const TAcilisEkranlariki *all = proxy.AcilisEkranlarVer2()) {
                for (const TAcilisEkran &ekran : all->Ekranlar()) {
                    Entry entry{{}, ekran.Baslik(), ekran.Arama()};
                    // A picture text that is not hexadecimal gives a row without a picture
                    // rather than hiding every other announcement.
                    try {
                        entry.picture = DecodePictureText(ekran.Resim());
                    } catch (const ConversionError &) {
                        entry.picture.clear();
                    }
                    job->entries.push_back(std::move(entry));
                }
            }
        }
        connection->Close();
        job->loaded = true;
    })->Await(
        [this, job] {
            if (job->loaded) {
                // Controls are disabled around the rebuild and enabled again once every row is
                // set.
                m_rows.disableControls();
                m_rows.clearRows();
                for (const Entry &entry : job->entries) {
                    const int row = m_rows.appendRow();
                    // An empty picture leaves that cell unset, giving a row without an image.
                    if (!entry.picture.isEmpty())
                        m_rows.setBytes(row, 0, entry.picture);
                    m_rows.setString(row, 2, entry.arama);
                    m_rows.setString(row, 1, entry.baslik);
                }
                // The first announcement becomes the current row.
                m_rows.first();
                m_rows.enableControls();
            }
            // Runs whether or not the load succeeded, restoring the grid and busy indicator set in
            // Yukle.
            m_grid->endUpdate();
            m_grid->setEnabled(true);
            m_controls.busy->hide();
            m_loading = false;
            // An error raised by the call is shown with its own text once this has run.
            if (!job->connected)
                ShowTurkishMessage(ConnectionFailedText, MessageKind::Error, OkButton, MessageButton::Ok);
            // Emitted after m_loading is cleared, so a receiver may start another load.
            emit loadFinished(job->loaded);
        },
        this);
}

void AnnouncementsTab::Ac()
{
    const int row = m_grid->focusedRow();
    // An empty grid or a stale focus leaves nothing to open.
    if (row < 0 || row >= m_rows.recordCount())
        return;
    const QString arama = m_rows.stringValue(row, 2);
    // A blank or whitespace-only target does nothing.
    if (arama.trimmed().isEmpty())
        return;
    QTabWidget *tabs = m_controls.tabs;
    // Two marker texts pick a tab; any other text, such as "ABC", is handed to the search
    // callback.
    if (arama == QStringLiteral("#KAMPANYA#")) {
        // Role 4 has no campaign tab, so there is nothing to lead to.
        if (tabs->isTabVisible(tabs->indexOf(m_controls.campaignPage)))
            tabs->setCurrentWidget(m_controls.campaignPage);
    } else if (arama == QStringLiteral("#YENİ#")) {
        tabs->setCurrentWidget(m_controls.newItemsPage);
    } else if (m_controls.search) {
        m_controls.search(arama);
    }
}

bool AnnouncementsTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter on the grid view are taken; every other key and object goes to the
    // base filter.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Ac();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vorpa
