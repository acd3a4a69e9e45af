#pragma once

#include "DataSet.h"

#include <QObject>
#include <QString>

#include <functional>

class QTabWidget;
class QWidget;
class TSonucBilgisi;

namespace vorpa {

class DataGrid;
class DSConnection;

/// The "Duyurular" tab: a column of announcement pictures fetched anew each time the page is
/// shown; a double-click leads where the announcement points (the campaign tab, the new items
/// tab or a stock search).
class AnnouncementsTab : public QObject {
    Q_OBJECT
public:
    /// The window's controls the tab works with; all outlive it.
    struct Controls {
        QTabWidget *tabs = nullptr;
        QWidget *page = nullptr;          // sTabSheetduyuru
        QWidget *busy = nullptr;          // gifduyuru
        QWidget *newItemsPage = nullptr;  // syeniler
        QWidget *campaignPage = nullptr;  // skampanyali
        /// Puts a text into the search field and searches for it unless a search runs.
        std::function<void(const QString &)> search;
    };

    static inline const QString PictureColumn = QStringLiteral("cxGridduyuruBandedDuyuruduyuru");
    static inline const QString TitleColumn = QStringLiteral("cxGridduyuruBandedDuyurubaslik");
    static inline const QString TargetColumn = QStringLiteral("cxGridduyuruBandedDuyuruarama");
    static constexpr int PictureWidth = 605;
    static constexpr int RowHeight = 405;

    AnnouncementsTab(const Controls &controls, DSConnection &bagc, QObject *parent = nullptr);

    DataGrid *cxGridduyuru() const { return m_grid; }
    /// The rows as the grid shows them: picture bytes, title and target text.
    const DataSet &rows() const { return m_rows; }
    bool isLoading() const { return m_loading; }

    /// Fetches the announcements in the background (as showing the page does).
    void Yukle();
    /// Double-click on the focused announcement.
    void Ac();

protected:
    /// Enter on a row does what a double-click does, for keyboard users.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void loadFinished(bool succeeded);

private:
    Controls m_controls;
    DSConnection &m_bagc;
    DataSet m_rows;
    DataGrid *m_grid = nullptr;
    bool m_loading = false;
};

} // namespace vorpa
