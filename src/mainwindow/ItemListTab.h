#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;
class QTabWidget;
class QWidget;
class TSonucBilgisi;

namespace vorpa {

class BasketLines;
class DataGrid;
class DataSet;
class DSConnection;

/// The "Yeni Stoklar" and "Kampanyalı Stoklar" tabs: each time its page is shown the list is
/// fetched anew in the background, the grid shows it with its count in the tab's caption, and a
/// double-click puts the item into the basket (or opens its basket line when it is there).
class ItemListTab : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        NewItems,  // YenilerVer2 into YENILER, grid cxGrid6
        Campaigns, // KampanyaliVer2 into kampstok, grid cxkampanyali
    };

    /// The window's controls the tab works with; all outlive it.
    struct Controls {
        QWidget *window = nullptr; // its width decides the grid's layout
        QTabWidget *tabs = nullptr;
        QWidget *page = nullptr;
        QWidget *busy = nullptr;   // gifyeniler / gifkampanyali
    };

    ItemListTab(Kind kind, const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &list,
                DataSet &sepet, BasketLines &basket, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    DataGrid *grid() const { return m_grid; }
    QMenu *popupMenu() const { return m_menu; }
    bool isLoading() const { return m_loading; }
    /// The list's name after the count in the tab's caption.
    QString captionName() const;

    /// Fetches the list in the background (as showing the page does); nothing while one runs.
    void Yukle();
    /// Double-click: the focused item into the basket.
    void SepeteEkle();
    /// The grid's layout for the screen's width: by weight on a screen wider than 1152 pixels,
    /// else every column fitted to its content.
    void Yerlestir();
    /// The screen width the layout rule reads (tests); 0 takes the grid's screen.
    void setScreenWidth(int pixels) { m_screenWidth = pixels; }

protected:
    /// Enter on a row does what a double-click does, for keyboard users.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    /// A load has ended; false when the connection could not be opened or the call failed.
    void loadFinished(bool succeeded);
    /// "Muadillerini Göster": the stock list is to show the alternates of item stokno.
    void alternatesRequested(int stokno, const QStringList &oemNumbers);

private:
    void YeniSatirAc(int stokno);
    int screenWidth() const;

    Kind m_kind;
    int m_screenWidth = 0;
    Controls m_controls;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    DataSet &m_list;
    DataSet &m_sepet;
    BasketLines &m_basket;
    DataGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    bool m_loading = false;
};

} // namespace vorpa
