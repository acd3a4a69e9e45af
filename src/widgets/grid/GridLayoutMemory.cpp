/*
 * Keeps, for each user and grid, only what the user changed in the grid's layout, in one JSON file
 * shared by all grids and users, and lays it back over the grid. attach creates the memory as a
 * child of the grid, records the grid's present visibility and sort as the defaults, and then
 * restores. Signals from the header, the grid and the column chooser menu each set a flag or a map
 * entry and call remember. remember rereads the file, replaces this user's entry for this grid
 * with currentChanges, and writes the whole file back through QSaveFile. m_applying silences
 * remember while restore or resetToDefault move sections or set the sort, because those moves fire
 * the same signals.
 */
#include "GridLayoutMemory.h"

#include "DataGrid.h"
#include "GridHeader.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSaveFile>
#include <QTableView>

namespace vorpa {

namespace {

// The format name and the version mark a layouts file. A root with any other format or version
// reads as empty and is overwritten at the next change.
const QString Format = QStringLiteral("vorpa-izgara-duzeni");
constexpr int Version = 1;
// A layouts file is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
// A remembered width outside these bounds is not one the user dragged.
constexpr int MinWidth = 8;
constexpr int MaxWidth = 4000;

} // namespace

// restore runs only after the constructor has recorded the defaults, so the remembered layout
// cannot become the default. The grid is the memory's parent and owns it.
GridLayoutMemory *GridLayoutMemory::attach(DataGrid &grid, const QString &path, const QString &user,
                                           const QString &gridKey)
{
    auto *memory = new GridLayoutMemory(grid, path, user, gridKey);
    memory->restore();
    return memory;
}

// The user is trimmed and upper-cased, so the same name typed with other letter case or
// surrounding spaces shares one entry.
GridLayoutMemory::GridLayoutMemory(DataGrid &grid, const QString &path, const QString &user, const QString &gridKey)
    : QObject(&grid), m_grid(grid), m_path(path), m_user(user.trimmed().toUpper()), m_gridKey(gridKey)
{
    setObjectName(QStringLiteral("layoutMemory"));
    // What the grid shows now is its default layout.
    for (int c = 0; c < m_grid.columns().size(); ++c)
        m_defaultShown.insert(keyOf(c), !m_grid.view()->isColumnHidden(c));
    QHeaderView *header = m_grid.view()->horizontalHeader();
    // The sort the grid has before restore is the one that resetToDefault puts back, and only if
    // the user has sorted.
    m_defaultSortColumn = header->sortIndicatorSection();
    m_defaultSortOrder = header->sortIndicatorOrder();

    // A drag resizes the column at every mouse move: the file is written once, when it ends.
    auto *gridHeader = qobject_cast<GridHeader *>(header);
    // While a border is dragged, the save waits for the header's release. Without a GridHeader,
    // each width change is saved at once.
    connect(&m_grid, &DataGrid::columnWidthDragged, this, [this, gridHeader] {
        if (gridHeader && gridHeader->isPressed())
            m_widthPending = true;
        else
            remember();
    });
    if (gridHeader)
        connect(gridHeader, &GridHeader::released, this, [this] {
            if (!m_widthPending)
                return;
            m_widthPending = false;
            remember();
        });
    // Section moves and sort changes made by restore or by a reset come through here too, so they
    // are ignored while m_applying is set.
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (m_applying)
            return;
        m_moved = true;
        remember();
    });
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] {
        if (m_applying)
            return;
        m_sorted = true;
        remember();
    });
    // Only checkable actions whose data holds a model column are the user's choices. Each one is
    // saved under its column key as soon as it is toggled.
    connect(&m_grid, &DataGrid::columnChooserBuilt, this, [this](QMenu *menu) {
        // Only what the user ticks here counts as his choice; the window's own rules (such as
        // columns that follow the window's width) keep deciding the others.
        for (QAction *action : menu->actions()) {
            if (!action->isCheckable() || !action->data().isValid())
                continue;
            const QString key = keyOf(action->data().toInt());
            connect(action, &QAction::toggled, this, [this, key](bool on) {
                m_userShown.insert(key, on);
                remember();
            });
        }
        menu->addSeparator();
        QAction *reset = menu->addAction(QStringLiteral("Varsayılan Düzen"));
        reset->setObjectName(QStringLiteral("varsayilanDuzen"));
        connect(reset, &QAction::triggered, this, &GridLayoutMemory::resetToDefault);
    });
}

// The key is the column's name, else its field, else "#" and its index, for example "#3" for
// column 3. Columns that share a key are all found as the first one.
QString GridLayoutMemory::keyOf(int column) const
{
    const GridColumn &col = m_grid.columns().at(column);
    if (!col.name.isEmpty())
        return col.name;
    return col.field.isEmpty() ? QStringLiteral("#%1").arg(column) : col.field;
}

// Gives -1 when no column has the key, so file entries for columns the grid no longer has are
// skipped.
int GridLayoutMemory::columnOf(const QString &key) const
{
    for (int c = 0; c < m_grid.columns().size(); ++c)
        if (keyOf(c) == key)
            return c;
    return -1;
}

std::optional<bool> GridLayoutMemory::userShown(const DataGrid &grid, const QString &key)
{
    // The memory is found as a direct child of the grid by type, so a grid that was never attached
    // gives nothing.
    const auto *memory = grid.findChild<GridLayoutMemory *>(QString(), Qt::FindDirectChildrenOnly);
    if (!memory || !memory->m_userShown.contains(key))
        return std::nullopt;
    return memory->m_userShown.value(key);
}

QJsonObject GridLayoutMemory::remembered() const
{
    // A missing user or grid reads as an empty object, as does a file that readFile rejects.
    return readFile().value(m_user).toObject().value(m_gridKey).toObject();
}

void GridLayoutMemory::restore()
{
    const QJsonObject layout = remembered();
    if (layout.isEmpty())
        return;
    m_applying = true;
    QTableView *view = m_grid.view();
    QHeaderView *header = view->horizontalHeader();
    // Only a column the user may choose takes a remembered visibility: one a role rule hides and
    // withdraws stays hidden.
    for (const auto &[listName, shown] : {std::pair{QStringLiteral("shown"), true}, std::pair{QStringLiteral("hidden"), false}}) {
        for (const QJsonValue &value : layout.value(listName).toArray()) {
            const QString key = value.toString();
            const int c = columnOf(key);
            if (c < 0)
                continue;
            m_userShown.insert(key, shown);
            if (m_grid.isColumnOffered(key))
                view->setColumnHidden(c, !shown);
        }
    }
    // Each named column moves to the next place. For columns A, B, C and an order of B, A: B moves
    // from place 1 to 0, giving B, A, C, and A is already at place 1. A key named twice is already
    // left of place and is skipped. Unnamed columns keep their order after the named ones.
    const QJsonArray order = layout.value(QStringLiteral("order")).toArray();
    int place = 0;
    for (const QJsonValue &value : order) {
        const int c = columnOf(value.toString());
        if (c < 0 || header->visualIndex(c) < place)
            continue; // unknown, or named twice
        header->moveSection(header->visualIndex(c), place++);
    }
    m_moved = place > 0;
    const QJsonObject widths = layout.value(QStringLiteral("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        const int c = columnOf(it.key());
        // A width that is not a number becomes -1 and fails the bounds.
        const int width = it.value().toInt(-1);
        if (c >= 0 && width >= MinWidth && width <= MaxWidth)
            m_grid.setKeptWidth(c, width);
    }
    // A sort with an empty column key means the user cleared the sort. A key the grid no longer
    // has is ignored, and the sort is never applied to a grid with sorting off.
    if (layout.value(QStringLiteral("sort")).isObject()) {
        const QJsonObject sort = layout.value(QStringLiteral("sort")).toObject();
        const QString key = sort.value(QStringLiteral("column")).toString();
        const Qt::SortOrder sortOrder =
            sort.value(QStringLiteral("descending")).toBool() ? Qt::DescendingOrder : Qt::AscendingOrder;
        const int c = columnOf(key);
        if (c >= 0 && m_grid.isSortingEnabled()) {
            header->setSortIndicator(c, sortOrder);
            m_sorted = true;
        } else if (key.isEmpty() && m_grid.isSortingEnabled()) {
            header->setSortIndicator(-1, sortOrder);
            m_sorted = true;
        }
    }
    m_applying = false;
    m_grid.relayout();
}

// Only visibilities the user chose go back, to the values recorded at construction. Then the order
// is reset, kept widths are cleared and the user's sort is undone. After that, remember stores
// whatever currentChanges still finds, which drops the grid's entry when nothing is left.
void GridLayoutMemory::resetToDefault()
{
    m_applying = true;
    QTableView *view = m_grid.view();
    QHeaderView *header = view->horizontalHeader();
    // Only the columns the user showed or hid go back; the others are as the rules keep them.
    for (auto it = m_userShown.cbegin(); it != m_userShown.cend(); ++it) {
        const int c = columnOf(it.key());
        if (c >= 0 && m_grid.isColumnOffered(it.key()) && m_defaultShown.contains(it.key()))
            view->setColumnHidden(c, !m_defaultShown.value(it.key()));
    }
    // Walking from the left puts logical column c at place c. Places already fixed are not
    // disturbed by later moves.
    for (int c = 0; c < m_grid.columns().size(); ++c)
        if (header->visualIndex(c) != c)
            header->moveSection(header->visualIndex(c), c);
    m_userShown.clear();
    m_grid.clearKeptWidths();
    if (m_sorted && m_grid.isSortingEnabled())
        header->setSortIndicator(m_defaultSortColumn, m_defaultSortOrder);
    m_moved = false;
    m_sorted = false;
    m_applying = false;
    m_grid.relayout();
    emit m_grid.columnsChanged();
    remember();
}

// Builds only the changes: the visibilities chosen in the chooser, widths the grid keeps (over 0),
// the whole visual order once the user has moved a column, and the sort once he has sorted.
QJsonObject GridLayoutMemory::currentChanges() const
{
    QJsonObject layout;
    QTableView *view = m_grid.view();
    QHeaderView *header = view->horizontalHeader();
    QJsonArray shown;
    QJsonArray hidden;
    QJsonObject widths;
    for (int c = 0; c < m_grid.columns().size(); ++c) {
        const QString key = keyOf(c);
        if (m_userShown.contains(key))
            (m_userShown.value(key) ? shown : hidden).append(key);
        if (m_grid.keptWidth(c) > 0)
            widths.insert(key, m_grid.keptWidth(c));
    }
    if (!shown.isEmpty())
        layout.insert(QStringLiteral("shown"), shown);
    if (!hidden.isEmpty())
        layout.insert(QStringLiteral("hidden"), hidden);
    if (!widths.isEmpty())
        layout.insert(QStringLiteral("widths"), widths);
    if (m_moved) {
        QJsonArray order;
        for (int place = 0; place < header->count(); ++place)
            order.append(keyOf(header->logicalIndex(place)));
        layout.insert(QStringLiteral("order"), order);
    }
    if (m_sorted) {
        const int c = header->sortIndicatorSection();
        // With no sort indicator, the section is -1 and the column is saved as empty, which
        // restore reads back as no sort.
        const bool valid = c >= 0 && c < m_grid.columns().size();
        layout.insert(QStringLiteral("sort"),
                      QJsonObject{{QStringLiteral("column"), valid ? keyOf(c) : QString()},
                                  {QStringLiteral("descending"), header->sortIndicatorOrder() == Qt::DescendingOrder}});
    }
    return layout;
}

void GridLayoutMemory::remember()
{
    if (m_applying)
        return;
    QJsonObject users = readFile();
    QJsonObject grids = users.value(m_user).toObject();
    const QJsonObject layout = currentChanges();
    // Empty layouts and empty users are removed, so the file holds no empty objects.
    if (layout.isEmpty())
        grids.remove(m_gridKey);
    else
        grids.insert(m_gridKey, layout);
    if (grids.isEmpty())
        users.remove(m_user);
    else
        users.insert(m_user, grids);
    writeFile(users);
}

QJsonObject GridLayoutMemory::readFile() const
{
    QFile file(m_path);
    // A missing or unreadable file, or one over 4 MiB, reads as empty.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A damaged file, or one that is not ours, is as good as none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != Format || root.value(QStringLiteral("version")).toInt() != Version
        || !root.value(QStringLiteral("users")).isObject())
        return {};
    return root.value(QStringLiteral("users")).toObject();
}

void GridLayoutMemory::writeFile(const QJsonObject &users)
{
    const QJsonObject root{{QStringLiteral("format"), Format}, {QStringLiteral("version"), Version},
                           {QStringLiteral("users"), users}};
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return; // a layout that cannot be kept is no reason to stop the user
    // Owner only, like the settings beside it, set before anything is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so saved is
    // emitted only after a complete write. A failure is silent.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (file.commit())
        emit saved();
}

} // namespace vorpa
