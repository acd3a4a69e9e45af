/*
 * Shows a dataset in a QTableView through a chain of models: a DataSetModel over the dataset, a
 * GridFilterProxy over it for column filters and sorting, and a GroupingModel built over both; the
 * view shows the proxy, or the grouping model while grouped, and viewRowToSource and
 * sourceToViewRow translate view rows to dataset rows. Delegates, header, indicator and footer
 * share m_context (model, look, search highlight, row colour). Column widths come from widths the
 * user dragged, which win, base widths kept as proportions, and minimums measured over every
 * loaded row. beginUpdate and endUpdate nest and hold back repaints and footer refreshes.
 */
#include "DataGrid.h"

#include "CenteredTextDelegate.h"
#include "CheckBoxDelegate.h"
#include "DataSetModel.h"
#include "DrawnCellDelegate.h"
#include "FilterPopup.h"
#include "GridExcelWriter.h"
#include "GridFilterProxy.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridRowIndicator.h"
#include "GroupingModel.h"
#include "MultiLineTextDelegate.h"
#include "NumberCellDelegate.h"
#include "PictureFlagDelegate.h"
#include "PictureCellDelegate.h"
#include "StatusIconDelegate.h"
#include "TextCellDelegate.h"
#include "TextIconDelegate.h"
#include "TextUtil.h"
#include "YesNoDelegate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace vorpa {

namespace {

// A function-local static, so setMessageHook replaces it for every grid at once. The default is a
// modal critical box with a single "Tamam" button.
DataGrid::MessageHook &messageHook()
{
    static DataGrid::MessageHook hook = [](QWidget *parent, const QString &text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Hata"), text, QMessageBox::NoButton, parent);
        box.addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
        box.exec();
    };
    return hook;
}

// Shared by every grid like the message hook. An empty path from it means the user cancelled, and
// exportWithDialog then does nothing.
DataGrid::SaveDialogHook &saveDialogHook()
{
    static DataGrid::SaveDialogHook hook = [](QWidget *parent, const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
    };
    return hook;
}

// A column without a caption is shown and exported under its field name.
QString captionOf(const GridColumn &column)
{
    return column.caption.isEmpty() ? column.field : column.caption;
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    // The proxy and the grouping model both sit on this one source model. The context gets the
    // model before any delegate that reads it is made.
    m_model = new DataSetModel(this);
    m_context.model = m_model;
    m_proxy = new GridFilterProxy(m_model, this);
    m_grouping = new GroupingModel(m_model, m_proxy, this);

    m_view = new QTableView(this);
    // Header and indicator keep a pointer to m_context.look rather than a copy, so setLook reaches
    // them, and the look must outlive them.
    m_header = new GridHeader(&m_context.look, m_view);
    m_indicator = new GridRowIndicator(&m_context.look, m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setVerticalHeader(m_indicator);
    // A new grid starts ungrouped; setGroupBy swaps in the grouping model.
    m_view->setModel(m_proxy);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setTabKeyNavigation(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Key presses on the view go to handleKey, and presses on the viewport open or close groups,
    // both through eventFilter.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The header asks these for each column as it paints: whether it gets a filter button, and
    // whether that button shows an active filter.
    m_header->setFilterQueries([this](int c) { return isFilterable(c); },
                               [this](int c) { return m_proxy->hasColumnFilter(c); });

    // The footer pulls its texts through this callback when it needs them. Each summary is
    // computed over the proxy's source rows, so it counts only rows the filters let through; a
    // summary placed on a column joins that column's list, and one with no column (placement below
    // 0) goes to the unbound list.
    m_footer = new GridFooter(&m_context.look, m_header, [this] {
        GridFooter::Texts texts;
        const std::vector<int> rows = m_proxy->sourceRows();
        for (const GridSummary &s : m_summaries) {
            const int column = summaryPlacement(*m_model, s);
            const QString text = vorpa::summaryText(*m_model, s, rows);
            if (column >= 0)
                texts.byColumn[column].append(text);
            else
                texts.unbound.append(text);
        }
        return texts;
    }, this);
    // The footer stays hidden until setSummaries gives it something to show while the footer is
    // wanted.
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the view all spare height; the footer keeps its own.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    m_popup = new FilterPopup(this);
    // A popup accepted while no column is recorded is ignored. With every value checked the
    // column's filter is removed rather than set to the full list.
    connect(m_popup, &FilterPopup::accepted, this, [this](const QSet<QString> &checked, bool all) {
        if (m_popupColumn < 0)
            return;
        if (all)
            m_proxy->clearColumnFilter(m_popupColumn);
        else
            m_proxy->setColumnFilter(m_popupColumn, checked);
    });
    connect(m_popup, &FilterPopup::clearRequested, this, [this] {
        if (m_popupColumn >= 0)
            m_proxy->clearColumnFilter(m_popupColumn);
    });

    connect(m_header, &GridHeader::filterButtonClicked, this, &DataGrid::showFilterPopup);
    connect(m_header, &GridHeader::columnChooserRequested, this, [this](const QPoint &pos) {
        std::unique_ptr<QMenu> menu = createColumnChooser();
        if (!menu->isEmpty())
            menu->exec(pos);
    });
    // Repaints the header so its filter buttons show the new filter state.
    connect(m_proxy, &GridFilterProxy::filtersChanged, m_header->viewport(), qOverload<>(&QWidget::update));
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::refreshFooter);
    // New rows may hold wider numbers than the old ones.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::scheduleRelayout);
    // m_sizing is set while the grid sets widths itself, so those changes are not recorded. Under
    // FitToWidth any other resize updates the base proportions; only a resize while the header is
    // pressed, of a visible column to a positive width, also becomes a kept width and is reported.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // A width the user drags is kept when the grid is fitted to its width again.
        if (!m_sizing && size_t(c) < m_baseWidths.size() && m_layoutMode == LayoutMode::FitToWidth)
            m_baseWidths[size_t(c)] = size;
        // Only a border the user drags makes a width his own; the view's own resizes do not.
        if (!m_sizing && m_header->isPressed() && size > 0 && !m_view->isColumnHidden(c)) {
            // Kept widths are sized to the column count on first use, 0 meaning none kept.
            if (m_keptWidths.size() != size_t(m_model->columnCount()))
                m_keptWidths.assign(size_t(m_model->columnCount()), 0);
            if (size_t(c) < m_keptWidths.size()) {
                m_keptWidths[size_t(c)] = size;
                emit columnWidthDragged(c, size);
            }
        }
    });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &DataGrid::refreshFooter);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &DataGrid::refreshFooter);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &DataGrid::refreshFooter);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &DataGrid::refreshFooter);
    // The footer paints its columns under the header's sections, so a horizontal scroll moves
    // them.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // A double-click on a group header toggles that group instead of reporting a row; elsewhere
    // the dataset row is reported, and rows that map to none (-1) are skipped.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (grouped() && m_grouping->rowKind(index.row()) == DataSetModel::GroupHeaderRow) {
            const int group = m_grouping->groupOf(index.row());
            m_grouping->setExpanded(group, !m_grouping->isExpanded(group));
            return;
        }
        const int row = viewRowToSource(index.row());
        if (row >= 0)
            emit rowDoubleClicked(row, index.column());
    });

    // A dataset destroyed under the grid leaves it empty, with nothing of its rows kept.
    connect(m_model, &DataSetModel::dataSetLost, this, [this] {
        clearSearch();
        forgetRowCaches();
    });

    // Must be repeated after every setModel, which gives the view a new selection model.
    connectSelection();
    applyLook();
    // Turning sorting on also clears the sort indicator, so rows start in dataset order.
    setSortingEnabled(true);
}

DataGrid::~DataGrid()
{
    // The model stops listening to the dataset, and the child widgets, which paint with the
    // look held here, go before it does.
    m_model->setDataSet(nullptr);
    // The view's children send events while the view is half destroyed; this filter must not
    // ask the view for its viewport then.
    m_view->viewport()->removeEventFilter(this);
    m_view->removeEventFilter(this);
    // Deleted here because QWidget's own deletion of children runs only after this object's
    // members are gone.
    delete m_popup;
    delete m_footer;
    delete m_view;
}

// --- columns ---------------------------------------------------------------------------

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // The whole change is one update: repaints and the footer refresh wait for endUpdate.
    beginUpdate();
    // Filters are held by column position, so they are dropped before the columns change.
    m_proxy->clearFilters();
    m_model->setColumns(columns);
    // Base and kept widths belonged to the old columns, so both start empty again.
    m_baseWidths.clear();
    m_keptWidths.clear();
    // m_offered is sized here to the column count; every later lookup by column index relies on
    // that.
    m_offered.assign(size_t(columns.size()), true);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        m_offered[size_t(c)] = columns.at(c).offered == Offered;
        m_view->setColumnHidden(int(c), columns.at(c).shown == Hidden);
    }
    // Each column gets a delegate chosen by its kind.
    rebuildDelegates();
    endUpdate();
}

const QList<GridColumn> &DataGrid::columns() const { return m_model->columns(); }

// Callers treat a negative result as no such column.
int DataGrid::columnIndex(const QString &key) const
{
    return findGridColumn(m_model->columns(), key);
}

void DataGrid::setColumnVisible(const QString &key, bool visible)
{
    // Hiding a column can move the first visible one, where group header spans start, and changes
    // what the footer draws.
    const int c = columnIndex(key);
    if (c < 0)
        return;
    m_view->setColumnHidden(c, !visible);
    updateGroupSpans();
    m_footer->update();
}

bool DataGrid::isColumnVisible(const QString &key) const
{
    const int c = columnIndex(key);
    return c >= 0 && !m_view->isColumnHidden(c);
}

// Affects only column chooser menus built after the call.
void DataGrid::setColumnOffered(const QString &key, bool offered)
{
    const int c = columnIndex(key);
    if (c >= 0)
        m_offered[size_t(c)] = offered;
}

bool DataGrid::isColumnOffered(const QString &key) const
{
    const int c = columnIndex(key);
    return c >= 0 && m_offered[size_t(c)];
}

// A width the user dragged overrides the one asked for: kept 150 and asked 90 sets 150. The call
// is marked as the grid's own, so the resize handler records no drag.
void DataGrid::setColumnWidth(const QString &key, int width)
{
    const int c = columnIndex(key);
    if (c < 0)
        return;
    if (keptWidth(c) > 0)
        width = keptWidth(c);
    m_sizing = true;
    m_view->setColumnWidth(c, std::max(0, width));
    m_sizing = false;
    // A width the window sets is part of the proportions a later fit to the width keeps.
    if (m_baseWidths.size() != size_t(m_model->columnCount()))
        m_baseWidths.assign(size_t(m_model->columnCount()), 0);
    // The applied width, kept one included, becomes the column's base.
    m_baseWidths[size_t(c)] = std::max(0, width);
}

int DataGrid::columnWidth(const QString &key) const
{
    const int c = columnIndex(key);
    // -1 for an unknown key, which no real column width can be.
    return c < 0 ? -1 : m_view->columnWidth(c);
}

// A menu of the offered columns, each checked while its column shows. Toggling one shows or hides
// the column, redoes spans and layout, and reports columnsChanged. Listeners to columnChooserBuilt
// may add to the menu before it is returned; the caller owns it.
std::unique_ptr<QMenu> DataGrid::createColumnChooser()
{
    auto menu = std::make_unique<QMenu>(this);
    const QList<GridColumn> &cols = m_model->columns();
    for (qsizetype c = 0; c < cols.size(); ++c) {
        if (!m_offered[size_t(c)])
            continue;
        QAction *action = menu->addAction(captionOf(cols.at(c)));
        action->setData(int(c));
        action->setCheckable(true);
        action->setChecked(!m_view->isColumnHidden(int(c)));
        // c is captured by value, so each action keeps its own column.
        connect(action, &QAction::toggled, this, [this, c](bool on) {
            m_view->setColumnHidden(int(c), !on);
            updateGroupSpans();
            applyLayoutMode();
            m_footer->update();
            emit columnsChanged();
        });
    }
    emit columnChooserBuilt(menu.get());
    return menu;
}

// Sets or clears a column's kept width from code. A width of 0 or below is stored as 0, clearing
// it without resizing; setKeptWidth(2, -5) leaves column 2 free for the layout mode.
void DataGrid::setKeptWidth(int column, int width)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    if (m_keptWidths.size() != size_t(m_model->columnCount()))
        m_keptWidths.assign(size_t(m_model->columnCount()), 0);
    m_keptWidths[size_t(column)] = std::max(0, width);
    if (width > 0) {
        m_sizing = true;
        m_view->setColumnWidth(column, width);
        m_sizing = false;
    }
}

// 0 means no kept width, also for a column outside the range.
int DataGrid::keptWidth(int column) const
{
    return column >= 0 && size_t(column) < m_keptWidths.size() ? m_keptWidths[size_t(column)] : 0;
}

// Without kept widths the layout mode decides every width again.
void DataGrid::clearKeptWidths()
{
    m_keptWidths.clear();
    relayout();
}

void DataGrid::relayout()
{
    updateGroupSpans();
    applyLayoutMode();
    m_footer->update();
    // Windows that lay their columns out themselves do it now.
    emit resized();
}

// Old delegates go by deleteLater, since the view may still be using them in the current event.
// Each column gets one new delegate owned by the grid; YesNo and YesOnly share a delegate class.
void DataGrid::rebuildDelegates()
{
    for (QStyledItemDelegate *d : m_delegates) {
        d->deleteLater();
    }
    m_delegates.clear();
    const QList<GridColumn> &cols = m_model->columns();
    for (qsizetype c = 0; c < cols.size(); ++c) {
        const GridColumn &col = cols.at(c);
        QStyledItemDelegate *d = nullptr;
        switch (col.kind) {
        case ColumnKind::Text: d = new TextCellDelegate(&m_context, this); break;
        case ColumnKind::Number: d = new NumberCellDelegate(&m_context, this); break;
        case ColumnKind::StatusIcon: d = new StatusIconDelegate(&m_context, this); break;
        case ColumnKind::TextIcon: d = new TextIconDelegate(&m_context, this); break;
        case ColumnKind::PictureFlag: d = new PictureFlagDelegate(&m_context, this); break;
        case ColumnKind::YesNo:
        case ColumnKind::YesOnly: d = new YesNoDelegate(&m_context, this); break;
        case ColumnKind::CheckBox: d = new CheckBoxDelegate(&m_context, this); break;
        case ColumnKind::CenteredText: d = new CenteredTextDelegate(&m_context, this); break;
        case ColumnKind::MultiLineText: d = new MultiLineTextDelegate(&m_context, this); break;
        case ColumnKind::Picture: d = new PictureCellDelegate(&m_context, this); break;
        case ColumnKind::Drawn: d = new DrawnCellDelegate(&m_context, col.draw, this); break;
        }
        m_view->setItemDelegateForColumn(int(c), d);
        m_delegates.push_back(d);
    }
}

// --- data ------------------------------------------------------------------------------

void DataGrid::setDataSet(DataSet *dataSet)
{
    // The highlight refers to view rows of the old data, so it goes before the rows change.
    clearSearch();
    m_model->setDataSet(dataSet);
    forgetRowCaches();
}

void DataGrid::forgetRowCaches()
{
    // Of the delegates made here, only the picture delegate has a cache cleared.
    for (QStyledItemDelegate *d : m_delegates)
        if (auto *picture = qobject_cast<PictureCellDelegate *>(d))
            picture->clearCache();
}

DataSet *DataGrid::dataSet() const { return m_model->dataSet(); }

// Nested calls count up; only the outermost turns view updates off.
void DataGrid::beginUpdate()
{
    if (m_updateDepth++ == 0)
        m_view->setUpdatesEnabled(false);
}

void DataGrid::endUpdate()
{
    // An endUpdate with no matching begin does nothing. After begin, begin, end the view is still
    // frozen; the second end repaints and refreshes the footer.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    m_view->setUpdatesEnabled(true);
    refreshFooter();
    m_view->viewport()->update();
}

// --- layout and look -------------------------------------------------------------------

void DataGrid::setRowHeight(int pixels)
{
    // Also stored in the look, so delegates and a later applyLook agree on the height.
    m_context.look.rowHeight = pixels;
    m_indicator->setDefaultSectionSize(pixels);
}

int DataGrid::rowHeight() const { return m_indicator->defaultSectionSize(); }

void DataGrid::setHeaderHeight(int pixels)
{
    m_context.look.headerHeight = pixels;
    m_header->setFixedHeight(pixels);
}

int DataGrid::headerHeight() const { return m_context.look.headerHeight; }

// One sizing input per column, in model order. Hidden columns report no minimum and no kept width;
// the base is 0 when none is recorded.
QList<ColumnSizeInput> DataGrid::sizeInputs() const
{
    const QList<GridColumn> &cols = m_model->columns();
    QList<ColumnSizeInput> inputs;
    inputs.reserve(cols.size());
    for (qsizetype c = 0; c < cols.size(); ++c) {
        ColumnSizeInput in;
        in.visible = !m_view->isColumnHidden(int(c));
        in.weight = cols.at(c).weight;
        in.minimum = in.visible ? minimumWidth(int(c)) : 0;
        in.base = size_t(c) < m_baseWidths.size() ? m_baseWidths[size_t(c)] : 0;
        in.kept = in.visible ? keptWidth(int(c)) : 0;
        inputs.append(in);
    }
    return inputs;
}

// Minimums for all columns are computed together and cached; they are measured again when the
// model's generation, the column count, or any column's display format changes. The formats are
// joined as "f0;f1;..." to compare cheaply. An unknown column gives 0.
int DataGrid::minimumWidth(int column) const
{
    const int count = m_model->columnCount();
    if (column < 0 || column >= count)
        return 0;
    // A display format set after the rows came in changes the texts but not the rows.
    QString formats;
    for (int c = 0; c < count; ++c)
        formats += m_model->displayFormat(c) + QLatin1Char(';');
    if (m_minimumsGeneration != m_model->generation() || m_minimums.size() != size_t(count)
        || m_minimumsFormats != formats) {
        // The rows decide how wide numbers get; measured once per change of the rows.
        QFont cellFont = m_context.look.font;
        // Measured in the font of a selected row, which may be bold, so a selected value still
        // fits.
        cellFont.setBold(m_context.look.selectedTextBold);
        const QFontMetrics cells(cellFont);
        const QFontMetrics header(m_context.look.headerFont);
        QFont footerFont = m_context.look.font;
        footerFont.setBold(true);
        const QFontMetrics footer(footerFont);
        m_minimums.assign(size_t(count), 0);
        for (int c = 0; c < count; ++c) {
            const GridColumn &col = m_model->column(c);
            const QString caption = col.caption.isEmpty() ? col.field : col.caption;
            // A column is as wide as the larger of its caption (with room for a filter button when
            // it has one) and its widest content.
            m_minimums[size_t(c)] = std::max(ColumnSizing::captionMinimum(caption, header, isFilterable(c)),
                                             ColumnSizing::contentMinimum(*m_model, c, cells));
        }
        // Footer texts count only while a dataset is shown and the footer is wanted; each is
        // measured bold, plus cell padding and 8 pixels.
        if (m_model->dataSet() && m_footerVisible) {
            const std::vector<int> rows = m_proxy->sourceRows();
            for (const GridSummary &s : m_summaries) {
                const int c = summaryPlacement(*m_model, s);
                if (c >= 0)
                    m_minimums[size_t(c)] = std::max(m_minimums[size_t(c)],
                                                     footer.horizontalAdvance(vorpa::summaryText(*m_model, s, rows))
                                                         + ColumnSizing::CellPadding + 8);
            }
        }
        m_minimumsGeneration = m_model->generation();
        m_minimumsFormats = formats;
    }
    return m_minimums[size_t(column)];
}

int DataGrid::minimumColumnWidth(const QString &key) const
{
    return minimumWidth(columnIndex(key));
}

// A negative entry leaves that column as it is; columns past the end of the list are untouched.
// m_sizing keeps the resize handler from recording these widths.
void DataGrid::setColumnWidths(const QList<int> &widths)
{
    beginUpdate();
    m_sizing = true;
    for (qsizetype c = 0; c < widths.size(); ++c)
        if (widths.at(c) >= 0)
            m_view->setColumnWidth(int(c), widths.at(c));
    m_sizing = false;
    endUpdate();
}

void DataGrid::layoutByWeight()
{
    // Spreads the widget's whole width over the columns by weight; fitting to width uses the
    // viewport's width instead.
    setColumnWidths(ColumnSizing::byWeight(width(), sizeInputs()));
}

// Every base width is reset; hidden columns keep 0 and are not measured.
void DataGrid::bestFitColumns()
{
    beginUpdate();
    m_sizing = true;
    const int count = m_model->columnCount();
    m_baseWidths.assign(size_t(count), 0);
    for (int c = 0; c < count; ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        m_view->resizeColumnToContents(c);
        // The view measures only the rows it shows; the minimum covers every loaded row. A width
        // the user chose stays.
        const int w = keptWidth(c) > 0 ? keptWidth(c) : std::max(m_view->columnWidth(c), minimumWidth(c));
        m_view->setColumnWidth(c, w);
        m_baseWidths[size_t(c)] = w;
    }
    m_sizing = false;
    endUpdate();
}

// Stored base widths are used as proportions only when they match the column count and some
// visible column has one above 0. Otherwise the current widths become the base: with all zero
// bases, widths 80, 120, 60 are what gets scaled to the viewport.
void DataGrid::fitColumnsToWidth()
{
    const int count = m_model->columnCount();
    bool haveBase = m_baseWidths.size() == size_t(count);
    if (haveBase) {
        haveBase = false;
        for (int c = 0; c < count; ++c)
            haveBase = haveBase || (!m_view->isColumnHidden(c) && m_baseWidths[size_t(c)] > 0);
    }
    if (!haveBase) {
        m_baseWidths.assign(size_t(count), 0);
        for (int c = 0; c < count; ++c)
            m_baseWidths[size_t(c)] = m_view->columnWidth(c);
    }
    setColumnWidths(ColumnSizing::toWidth(m_view->viewport()->width(), sizeInputs()));
}

void DataGrid::setLayoutMode(LayoutMode mode)
{
    m_layoutMode = mode;
    applyLayoutMode();
}

// Activating the layout gives the view its final size before columns are measured against it.
void DataGrid::applyLayoutMode()
{
    // Before the grid is shown its view has no real size yet: the fit waits for the show.
    if (!isVisible())
        return;
    if (QLayout *l = layout())
        l->activate();
    switch (m_layoutMode) {
    case LayoutMode::Manual: break;
    case LayoutMode::ByWeight: layoutByWeight(); break;
    case LayoutMode::FitToWidth: fitColumnsToWidth(); break;
    }
}

// The flag folds repeated requests: three model resets in one event cause one relayout. A grid
// hidden by then skips it; showEvent lays it out later.
void DataGrid::scheduleRelayout()
{
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    // Queued, so that a window refilling several things at once is laid out once, at the end.
    QMetaObject::invokeMethod(this, [this] {
        m_relayoutPending = false;
        if (!isVisible())
            return;
        applyLayoutMode();
        emit resized();
    }, Qt::QueuedConnection);
}

// Each resize reapplies the mode and tells windows that place columns themselves.
void DataGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayoutMode();
    emit resized();
}

void DataGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A grid on a tab that was hidden, or in a window not yet shown, gets its real size now.
    applyLayoutMode();
    emit resized();
}

void DataGrid::setLook(const GridLook &look)
{
    m_context.look = look;
    applyLook();
}

const GridLook &DataGrid::look() const { return m_context.look; }

// The minimum section size of 1 lets row heights go below the style's own minimum. The footer's
// left offset, frame plus indicator width when shown, lines its columns up with the header's
// sections.
void DataGrid::applyLook()
{
    const GridLook &look = m_context.look;
    m_view->setFont(look.font);
    m_view->setShowGrid(look.gridLinesVisible);
    m_view->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; background-color: %2; border: none; }")
                              .arg(look.gridLineColor.name(), look.backgroundColor.name()));
    m_indicator->setMinimumSectionSize(1);
    m_indicator->setDefaultSectionSize(look.rowHeight);
    m_indicator->setFixedWidth(look.indicatorWidth);
    m_indicator->setVisible(look.indicatorVisible);
    m_header->setFixedHeight(look.headerHeight);
    m_header->setVisible(look.headerVisible);
    m_footer->setFont(look.font);
    m_footer->setLeftOffset(m_view->frameWidth() + (look.indicatorVisible ? look.indicatorWidth : 0));
    m_view->viewport()->update();
    m_header->viewport()->update();
}

// The colour function is asked with dataset rows, not view rows.
void DataGrid::setRowColor(std::function<QColor(int dataSetRow)> color)
{
    m_context.rowColor = std::move(color);
    m_view->viewport()->update();
}

void DataGrid::setRowSelection(bool wholeRow)
{
    m_view->setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setScrollPerPixel(bool perPixel)
{
    m_view->setVerticalScrollMode(perPixel ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
}

// --- footer ----------------------------------------------------------------------------

void DataGrid::setSummaries(const QList<GridSummary> &summaries)
{
    // The footer gets as many lines as the most summaries sharing one place, at least 1: two
    // summaries on column 3 and one on column 5 give 2 lines. Summaries without a column share one
    // place.
    m_summaries = summaries;
    QHash<int, int> perPlace;
    int lines = 1;
    for (const GridSummary &s : summaries)
        lines = std::max(lines, ++perPlace[summaryPlacement(*m_model, s)]);
    m_footer->setLineCount(lines);
    m_footer->setVisible(m_footerVisible && !summaries.isEmpty());
    m_grouping->setSummaries(summaries);
    updateGroupSpans();
    refreshFooter();
}

const QList<GridSummary> &DataGrid::summaries() const { return m_summaries; }

QString DataGrid::summaryText(int i) const
{
    if (i < 0 || i >= m_summaries.size())
        return {};
    return vorpa::summaryText(*m_model, m_summaries.at(i), m_proxy->sourceRows());
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible && !m_summaries.isEmpty());
}

// Inside beginUpdate/endUpdate the refresh is skipped; endUpdate does it once at the end.
void DataGrid::refreshFooter()
{
    if (m_updateDepth == 0)
        m_footer->invalidate();
}

// --- filters, search, sorting ----------------------------------------------------------

bool DataGrid::isFilterable(int column) const
{
    // Columns get filters only while filter buttons are shown; picture columns never, and drawn
    // columns only when they have a text function.
    if (!m_filterButtons || column < 0 || column >= m_model->columnCount())
        return false;
    const GridColumn &col = m_model->column(column);
    return col.kind != ColumnKind::Picture && (col.kind != ColumnKind::Drawn || bool(col.text));
}

// The menu is the connection's context, so the connection ends when the menu is destroyed; the
// position is mapped from the viewport to the screen.
void DataGrid::setPopupMenu(QMenu *menu)
{
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &at) { menu->popup(m_view->viewport()->mapToGlobal(at)); });
}

void DataGrid::setFilterButtonsVisible(bool visible)
{
    m_filterButtons = visible;
    m_header->viewport()->update();
}

// Each distinct value of the column once, in the order the column's value index gives.
QStringList DataGrid::filterValues(const QString &key) const
{
    const int c = columnIndex(key);
    if (c < 0)
        return {};
    const ColumnValueIndex &index = m_model->valueIndex(c);
    QStringList values;
    values.reserve(index.idCount());
    for (int id : index.orderedIds())
        values.append(index.texts.at(id));
    return values;
}

void DataGrid::setColumnFilter(const QString &key, const QStringList &values)
{
    const int c = columnIndex(key);
    if (c >= 0)
        m_proxy->setColumnFilter(c, QSet<QString>(values.begin(), values.end()));
}

// Returned sorted, because the stored set has no order.
QStringList DataGrid::columnFilter(const QString &key) const
{
    const int c = columnIndex(key);
    if (c < 0)
        return {};
    const QSet<QString> set = m_proxy->columnFilter(c);
    QStringList out(set.begin(), set.end());
    out.sort();
    return out;
}

void DataGrid::clearFilters() { m_proxy->clearFilters(); }
bool DataGrid::hasFilters() const { return m_proxy->hasFilters(); }

// The popup lists the column's values, checked as the current filter, or all checked when there is
// none. Its right edge meets the column's right edge, just below the header, clamped at the left:
// a section at 300, 100 wide, with a popup 250 wide, puts it at x 150.
void DataGrid::showFilterPopup(int column)
{
    if (!isFilterable(column))
        return;
    m_popupColumn = column;
    const QStringList values = filterValues(m_model->column(column).name.isEmpty() ? m_model->column(column).field
                                                                                   : m_model->column(column).name);
    const QSet<QString> checked = m_proxy->hasColumnFilter(column) ? m_proxy->columnFilter(column)
                                                                   : QSet<QString>(values.begin(), values.end());
    m_popup->setValues(values, checked);
    const int x = m_header->sectionViewportPosition(column) + m_header->sectionSize(column) - m_popup->width();
    m_popup->move(m_header->mapToGlobal(QPoint(std::max(0, x), m_header->height())));
    m_popup->show();
}

// Stored in the shared context, where the delegates read it while painting.
void DataGrid::setSearchHighlight(int viewRow, int column, int length)
{
    m_context.searchRow = viewRow;
    m_context.searchColumn = column;
    m_context.searchLength = length;
    m_view->viewport()->update();
}

// Repaints only when a highlight was showing.
void DataGrid::clearSearch()
{
    m_searchText.clear();
    if (m_context.searchLength != 0)
        setSearchHighlight(-1, -1, 0);
}

// Searches the focused column, or the first visible one, for a value starting with text. Each
// distinct value is tested once by its folded text; then rows are scanned from the current row,
// wrapping round: with 10 rows and the current row 7, the order is 7, 8, 9, 0 to 6. The current
// row is tried first, so a longer prefix that still fits keeps the cursor. On no match the stored
// text stays as it was and false is returned.
bool DataGrid::incrementalSearch(const QString &text)
{
    if (text.isEmpty()) {
        clearSearch();
        return true;
    }
    int column = focusedColumn();
    if (column < 0 || m_view->isColumnHidden(column))
        column = firstVisibleColumn();
    QAbstractItemModel *shown = m_view->model();
    const int rows = shown->rowCount();
    if (column < 0 || rows == 0)
        return false;
    const ColumnValueIndex &index = m_model->valueIndex(column);
    const QString needle = foldTurkish(text);
    std::vector<char> matches(size_t(index.idCount()), 0);
    bool any = false;
    for (int id = 0; id < index.idCount(); ++id)
        if (index.foldedText(id).startsWith(needle)) {
            matches[size_t(id)] = 1;
            any = true;
        }
    if (!any)
        return false;
    const int start = std::max(0, m_view->currentIndex().row());
    for (int k = 0; k < rows; ++k) {
        const int r = (start + k) % rows;
        const int source = viewRowToSource(r);
        if (source < 0 || !matches[size_t(index.rowIds[size_t(source)])])
            continue;
        // m_moving keeps the current-change handler from clearing the search this move belongs to.
        m_moving = true;
        m_view->setCurrentIndex(shown->index(r, column));
        m_moving = false;
        m_view->scrollTo(shown->index(r, column));
        m_searchText = text;
        setSearchHighlight(r, column, int(text.size()));
        return true;
    }
    return false;
}

// Section -1 shows no sort indicator; turning sorting off also returns the proxy to dataset order.
void DataGrid::setSortingEnabled(bool enabled)
{
    m_sortingEnabled = enabled;
    // No column is sorted until the user asks: rows keep the dataset's order.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(enabled);
    m_header->setSortIndicatorShown(enabled);
    if (!enabled)
        m_proxy->sort(-1);
}

void DataGrid::sortBy(const QString &key, Qt::SortOrder order)
{
    const int c = columnIndex(key);
    if (c < 0)
        return;
    if (m_sortingEnabled)
        m_header->setSortIndicator(c, order); // the view sorts through the indicator
    else
        m_proxy->sort(c, order);
}

// --- grouping --------------------------------------------------------------------------

bool DataGrid::grouped() const { return m_view->model() == m_grouping; }

// An empty or unknown key ungroups. setModel drops column widths, hiding and the sort indicator,
// so they are saved first and restored after, and the selection connection is made again for the
// new selection model.
void DataGrid::setGroupBy(const QString &key)
{
    const int column = key.isEmpty() ? -1 : columnIndex(key);
    // Changing the view's model forgets the columns' widths and visibility: carry them over.
    const int count = m_model->columnCount();
    std::vector<int> widths(static_cast<size_t>(count));
    std::vector<bool> hidden(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        widths[size_t(c)] = m_view->columnWidth(c);
        hidden[size_t(c)] = m_view->isColumnHidden(c);
    }
    const int sortSection = m_header->sortIndicatorSection();
    const Qt::SortOrder sortOrder = m_header->sortIndicatorOrder();
    clearSearch();
    m_grouping->setGroupColumn(column);
    QAbstractItemModel *wanted = column >= 0 ? static_cast<QAbstractItemModel *>(m_grouping) : m_proxy;
    if (m_view->model() != wanted) {
        m_view->setModel(wanted);
        for (int c = 0; c < count; ++c) {
            m_view->setColumnHidden(c, hidden[size_t(c)]);
            m_view->setColumnWidth(c, widths[size_t(c)]);
        }
        m_header->setSortIndicator(sortSection, sortOrder);
        connectSelection();
    }
    // UniqueConnection keeps repeated calls from adding a second connection.
    connect(m_grouping, &QAbstractItemModel::modelReset, this, &DataGrid::updateGroupSpans, Qt::UniqueConnection);
    updateGroupSpans();
}

QString DataGrid::groupBy() const
{
    // The grouping column's field, or empty while ungrouped.
    const int c = m_grouping->groupColumn();
    return c < 0 ? QString() : m_model->column(c).field;
}

int DataGrid::groupCount() const { return grouped() ? m_grouping->groupCount() : 0; }
void DataGrid::expandAll() { m_grouping->expandAll(); }
void DataGrid::collapseAll() { m_grouping->collapseAll(); }
void DataGrid::setGroupExpanded(int group, bool expanded) { m_grouping->setExpanded(group, expanded); }

// Walks the header in visual order, so a moved column counts where it is shown; the result is a
// model column.
int DataGrid::firstVisibleColumn() const
{
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(c))
            return c;
    }
    return -1;
}

// Group header rows span from the first visible column to the last column, as one cell: with 6
// columns and column 1 first visible the span is 5. Fewer than 2 columns get no span.
void DataGrid::updateGroupSpans()
{
    m_view->clearSpans();
    if (!grouped())
        return;
    const int first = firstVisibleColumn();
    const int span = m_model->columnCount() - first;
    if (first < 0 || span < 2)
        return;
    for (int r = 0; r < m_grouping->rowCount(); ++r)
        if (m_grouping->rowKind(r) == DataSetModel::GroupHeaderRow)
            m_view->setSpan(r, first, 1, span);
}

// --- rows ------------------------------------------------------------------------------

int DataGrid::viewRowToSource(int viewRow) const
{
    // -1 for a row outside the view. The proxy's answer is checked against the model's rows as
    // well, since the two can differ while refilling.
    if (viewRow < 0)
        return -1;
    if (grouped())
        return viewRow < m_grouping->rowCount() ? m_grouping->sourceRow(viewRow) : -1;
    if (viewRow >= m_proxy->rowCount())
        return -1;
    const int source = m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
    return source < m_model->rowCount() ? source : -1;
}

int DataGrid::sourceToViewRow(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return -1;
    if (grouped())
        return m_grouping->rowOfSourceRow(sourceRow);
    return m_proxy->mapFromSource(m_model->index(sourceRow, 0)).row();
}

int DataGrid::rowCount() const
{
    return m_model->rowCount() == 0 ? 0 : m_proxy->rowCount(); // no stale rows while refilling
}

// Ungrouped, the filtered rows in view order; grouped, each group's rows in group order.
std::vector<int> DataGrid::shownRows() const
{
    if (!grouped())
        return m_proxy->sourceRows();
    std::vector<int> rows;
    for (int g = 0; g < m_grouping->groupCount(); ++g)
        rows.insert(rows.end(), m_grouping->groupRows(g).begin(), m_grouping->groupRows(g).end());
    return rows;
}

int DataGrid::focusedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? viewRowToSource(current.row()) : -1;
}

// Keeps the focused column if it is visible, otherwise the first visible one, or 0 when none is.
void DataGrid::setFocusedRow(int dataSetRow)
{
    const int r = sourceToViewRow(dataSetRow);
    if (r < 0)
        return;
    int column = focusedColumn();
    if (column < 0 || m_view->isColumnHidden(column))
        column = std::max(0, firstVisibleColumn());
    const QModelIndex index = m_view->model()->index(r, column);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

int DataGrid::focusedColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

// With no current row the cursor moves to row 0 of the column, when the view has any row.
void DataGrid::setFocusedColumn(const QString &key)
{
    const int c = columnIndex(key);
    if (c < 0)
        return;
    const int row = std::max(0, m_view->currentIndex().row());
    if (row < m_view->model()->rowCount())
        m_view->setCurrentIndex(m_view->model()->index(row, c));
}

// An invalid QVariant when no row is focused, no dataset is shown, or the field is unknown.
QVariant DataGrid::focusedValue(const QString &field) const
{
    const int row = focusedRow();
    const DataSet *data = dataSet();
    if (row < 0 || !data)
        return {};
    const int f = data->fieldIndex(field);
    return f < 0 ? QVariant() : data->value(row, f);
}

// Any cursor move not made by the search clears it. focusedRowChanged is sent only when the row
// changes or the cursor had none, so moving along one row sends nothing.
void DataGrid::connectSelection()
{
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (!m_moving)
                    clearSearch();
                m_indicator->viewport()->update();
                if (current.row() != previous.row() || !previous.isValid())
                    emit focusedRowChanged(current.isValid() ? viewRowToSource(current.row()) : -1);
            });
}

// --- keys ------------------------------------------------------------------------------

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Keys handleKey does not take stay with the view, for its own navigation.
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress && grouped()) {
        // A click on a group's box opens or closes it.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        // Only a press within 22 pixels of the header cell's left edge toggles the group;
        // elsewhere the press selects as usual.
        if (index.isValid() && m_grouping->rowKind(index.row()) == DataSetModel::GroupHeaderRow
            && mouse->position().x() - m_view->visualRect(index).left() < 22) {
            const int group = m_grouping->groupOf(index.row());
            m_grouping->setExpanded(group, !m_grouping->isExpanded(group));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// On a group header, plus or right opens the group and minus or left closes it. A printable
// character with no modifier but Shift or keypad extends the search, and is swallowed even when
// nothing matches. Backspace shortens the search, keeping the highlight's cell, and Escape clears
// it; both pass through when no search is running.
bool DataGrid::handleKey(QKeyEvent *event)
{
    const QModelIndex current = m_view->currentIndex();
    if (grouped() && current.isValid() && m_grouping->rowKind(current.row()) == DataSetModel::GroupHeaderRow) {
        const int group = m_grouping->groupOf(current.row());
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Right) {
            m_grouping->setExpanded(group, true);
            return true;
        }
        if (event->key() == Qt::Key_Minus || event->key() == Qt::Key_Left) {
            m_grouping->setExpanded(group, false);
            return true;
        }
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && mods == Qt::NoModifier) {
        incrementalSearch(m_searchText + text); // a character that matches nothing is dropped
        return true;
    }
    if (event->key() == Qt::Key_Backspace && !m_searchText.isEmpty()) {
        m_searchText.chop(1);
        if (m_searchText.isEmpty())
            clearSearch();
        else
            setSearchHighlight(m_context.searchRow, m_context.searchColumn, int(m_searchText.size()));
        return true;
    }
    if (event->key() == Qt::Key_Escape && !m_searchText.isEmpty()) {
        clearSearch();
        return true;
    }
    return false;
}

// --- export ----------------------------------------------------------------------------

std::vector<int> DataGrid::exportColumns() const
{
    std::vector<int> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (m_view->isColumnHidden(c))
            continue;
        const GridColumn &col = m_model->column(c);
        if (col.kind == ColumnKind::Picture || (col.kind == ColumnKind::Drawn && !col.text))
            continue;
        out.push_back(c);
    }
    return out;
}

// Rows are made one at a time by a small step machine. Ungrouped: every filtered row, then the
// total. Grouped: for each group a caption, its rows, and a footer row when any summary sits on a
// column; then the total. With no groups it goes straight to the total, and the total comes only
// when there are summaries. Each returned pointer is to the one shared row object, valid until the
// next call.
bool DataGrid::exportToExcel(const QString &path, QString *error) const
{
    std::vector<GridExcelWriter::Column> columns;
    for (int c : exportColumns())
        columns.push_back({c, captionOf(m_model->column(c)), m_view->columnWidth(c)});
    bool footers = false;
    for (const GridSummary &s : m_summaries)
        footers |= summaryPlacement(*m_model, s) >= 0;

    // The rows are handed to the writer one at a time, each built when it is asked for, so the
    // export holds no list of its own rows however long the sheet.
    const bool byGroup = grouped();
    // The filtered rows are taken once, before writing starts.
    const std::vector<int> plainRows = byGroup ? std::vector<int>() : m_proxy->sourceRows();
    enum class Step { Caption, Rows, Footer, Total, Done };
    Step step = !byGroup ? Step::Rows : m_grouping->groupCount() > 0 ? Step::Caption : Step::Total;
    int group = 0;
    size_t next = 0;
    GridExcelWriter::Row row;
    const auto nextRow = [&]() -> const GridExcelWriter::Row * {
        for (;;) {
            switch (step) {
            case Step::Caption:
                row = {};
                row.kind = GridExcelWriter::Row::GroupCaption;
                row.caption = captionOf(m_model->column(m_grouping->groupColumn())) + QStringLiteral(" : ")
                    + m_grouping->groupText(group);
                step = Step::Rows;
                next = 0;
                return &row;
            case Step::Rows: {
                const std::vector<int> &rows = byGroup ? m_grouping->groupRows(group) : plainRows;
                if (next < rows.size()) {
                    // Data rows reuse the previous row object and change only sourceRow; it is
                    // reset only after a caption or summary row.
                    if (row.kind != GridExcelWriter::Row::Data)
                        row = {};
                    row.sourceRow = rows[next++];
                    return &row;
                }
                step = byGroup ? Step::Footer : Step::Total;
                continue;
            }
            case Step::Footer: {
                const int finished = group++;
                step = group < m_grouping->groupCount() ? Step::Caption : Step::Total;
                if (!footers)
                    continue;
                row = {};
                row.kind = GridExcelWriter::Row::Summary;
                for (int c : exportColumns())
                    row.texts.insert(c, m_grouping->groupFooterText(finished, c));
                return &row;
            }
            case Step::Total: {
                step = Step::Done;
                if (m_summaries.isEmpty())
                    continue;
                const GridFooter::Texts &texts = m_footer->texts();
                row = {};
                row.kind = GridExcelWriter::Row::Summary;
                for (auto it = texts.byColumn.begin(); it != texts.byColumn.end(); ++it)
                    row.texts.insert(it.key(), it->join(QLatin1Char('\n')));
                // Summaries with no column of their own join, space-separated, the cell of the
                // first exported column.
                if (!texts.unbound.isEmpty() && !columns.empty()) {
                    QString &first = row.texts[columns.front().column];
                    first = first.isEmpty() ? texts.unbound.join(QLatin1Char(' '))
                                            : first + QLatin1Char(' ') + texts.unbound.join(QLatin1Char(' '));
                }
                return &row;
            }
            case Step::Done: return nullptr;
            }
        }
    };
    return GridExcelWriter(*m_model, std::move(columns)).write(path, nextRow, error);
}

void DataGrid::exportWithDialog(QWidget *parent)
{
    const QString chosen = saveDialogHook()(parent, QStringLiteral("Excel Kaydet"), QStringLiteral("Excel (*.xls*)"));
    if (chosen.isEmpty())
        return;
    // The chosen name goes through ExcelFileName before writing; on failure the writer's reason
    // follows a fixed message.
    const QString path = ExcelFileName(chosen);
    QString error;
    if (!exportToExcel(path, &error))
        messageHook()(parent, QStringLiteral("Excel dosyası kaydedilemedi.\n") + error);
}

void DataGrid::setMessageHook(MessageHook hook) { messageHook() = std::move(hook); }
void DataGrid::setSaveDialogHook(SaveDialogHook hook) { saveDialogHook() = std::move(hook); }

} // namespace vorpa
