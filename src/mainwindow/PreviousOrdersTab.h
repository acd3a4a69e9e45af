#pragma once

#include "DataSet.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class TSonucBilgisi;
class Tayrinti_siparis;

namespace vorpa {

class DataGrid;
class DSConnection;

/// The "Önceki Siparişler" tab: the customer's previous orders, loaded in the background each
/// time the tab is shown, and the pop-up menu that opens an order's lines, the order balances
/// and every order line.
class PreviousOrdersTab : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget *window = nullptr; // owner of the windows it opens
        QTabWidget *tabs = nullptr;
        QWidget *page = nullptr; // sonceki
        QWidget *gifoncekiler = nullptr;
    };

    PreviousOrdersTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &ONCEKILER,
                      QObject *parent = nullptr);

    DataGrid *cxGrid3() const { return m_grid; }
    QMenu *poponceki() const { return m_menu; }
    /// "Sipariş Bakiyeleriniz": emits orderBalancesRequested; the window connects it.
    QAction *siparisBakiyeleri() const { return m_balances; }
    bool isLoading() const { return m_loading; }

    /// Loads the list (the tab fill pattern); nothing while a load runs.
    void Doldur();
    /// "Siparişi İncele" and double-click: the focused order's detail, modally.
    void SiparisiIncele();
    /// The detail window of an order, filled and prepared but not shown.
    std::unique_ptr<Tayrinti_siparis> SiparisAyrintisi(int idno);
    /// "Tüm Siparişler": every order line of the customer.
    void TumSiparisler();
    /// "Siparişi Tekrarla": fetches the focused order's lines and emits reorderRequested.
    void SiparisiTekrarla();

signals:
    void loadFinished(bool succeeded);
    void orderBalancesRequested();
    /// An order's lines to be ordered again; the window opens the quick order with them.
    void reorderRequested(const vorpa::DataSet &orderLines);

private:
    void buildMenu();

    Controls m_controls;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    DataSet &m_oncekiler;
    DataGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_balances = nullptr;
    bool m_loading = false;
};

} // namespace vorpa
