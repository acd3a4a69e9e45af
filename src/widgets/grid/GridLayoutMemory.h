#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class QMenu;

namespace vorpa {

class DataGrid;

/// What a user changed in one grid's layout, remembered from one start to the next: columns he
/// showed or hid through the column chooser, their order, widths he dragged and the sort. All
/// grids of all users of the workstation share one file (JSON, owner only), keyed by user and
/// grid. The grid's own rules still lay out whatever the user did not change, and a column a role
/// rule hides and withdraws from the chooser stays hidden whatever the file says. A file that
/// cannot be read, or is not such a file, is ignored and replaced by the next change.
///
/// Attach it once the grid's columns and the role rules are set: what the grid shows then is its
/// default layout, which "Varsayılan Düzen" (added to the column chooser) puts back.
class GridLayoutMemory : public QObject {
    Q_OBJECT
public:
    /// The layouts file's name in the settings folder.
    static inline const QString FileName = QStringLiteral("izgara-duzeni.json");

    /// Remembers grid's layout as user's gridKey in the file at path, and restores what is
    /// remembered there now. The memory belongs to the grid.
    static GridLayoutMemory *attach(DataGrid &grid, const QString &path, const QString &user, const QString &gridKey);

    /// Lays the remembered layout over the grid (attach does it once).
    void restore();
    /// "Varsayılan Düzen": forgets the grid's remembered layout and puts the default back.
    void resetToDefault();
    /// The grid's remembered layout as stored (empty when nothing is remembered).
    QJsonObject remembered() const;
    /// Whether the user showed (true) or hid (false) a column of grid through its column
    /// chooser; nothing when he did not, or the grid remembers nothing. Rules that show and hide
    /// columns by themselves (such as by the window's width) leave such a column as he chose.
    static std::optional<bool> userShown(const DataGrid &grid, const QString &key);

signals:
    /// The file was written after a change by the user (tests wait for it).
    void saved();

private:
    GridLayoutMemory(DataGrid &grid, const QString &path, const QString &user, const QString &gridKey);

    QString keyOf(int column) const;
    int columnOf(const QString &key) const;
    QJsonObject currentChanges() const;
    void remember();
    QJsonObject readFile() const;
    void writeFile(const QJsonObject &grids);

    DataGrid &m_grid;
    QString m_path;
    QString m_user;
    QString m_gridKey;
    QHash<QString, bool> m_defaultShown; // by column key
    QHash<QString, bool> m_userShown;    // what the user chose in the column chooser, by column key
    int m_defaultSortColumn = -1;
    Qt::SortOrder m_defaultSortOrder = Qt::AscendingOrder;
    bool m_moved = false;  // the user has ordered the columns himself
    bool m_sorted = false; // the user has sorted himself
    bool m_applying = false;
    bool m_widthPending = false; // a border is being dragged: saved once it is let go
};

} // namespace vorpa
