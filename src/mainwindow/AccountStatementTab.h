#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QTabWidget;
class QWidget;
class TSonucBilgisi;

namespace vorpa {

class DataGrid;
class DataSet;
class DSConnection;

/// The "Cari Ekstre" tab: the customer's account statement in the server's order with a running
/// balance, loaded in the background each time the tab is shown; an entry's invoice or
/// collection opens in its detail window.
class AccountStatementTab : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget *window = nullptr; // owner of the windows it opens
        QTabWidget *tabs = nullptr;
        QWidget *page = nullptr; // sccariekstre
        QWidget *gifekstre = nullptr;
    };

    /// What a statement entry's type name opens.
    enum EvrakTuruSonucu { Hicbiri = 0, TahsilatEvragi = 1, FaturaEvragi = 2 };

    AccountStatementTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &EKSTRE,
                        QObject *parent = nullptr);

    DataGrid *cxGrid5() const { return m_grid; }
    QMenu *popekstre() const { return m_menu; }
    bool isLoading() const { return m_loading; }

    /// 1 for a collection or payment ("Tediye", "Tahsilat" exactly), 2 for any name holding
    /// "Fatura", 0 for anything else.
    static int EvrakTuru(const QString &turAdi);
    /// Writes the running balance into "BAKIYE" and its side into "D" ("B" debit, "A" credit, a
    /// blank at exactly zero), row by row in the dataset's order, unrounded.
    static void EkstreBakiyeHesapla(DataSet &ekstre);

    /// Loads the statement (the tab fill pattern); nothing while a load runs.
    void Doldur();
    /// "Hareket İncele" and double-click: the focused entry's invoice or collection, modally.
    void HareketIncele();

signals:
    void loadFinished(bool succeeded);

private:
    void buildMenu();

    Controls m_controls;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    DataSet &m_ekstre;
    DataGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    bool m_loading = false;
};

} // namespace vorpa
