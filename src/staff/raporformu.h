#pragma once

#include "DataSet.h"
#include "DeclaredColumns.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QPushButton;
class QTabWidget;
class TSonucBilgisi;

namespace Ui {
class Traporform;
}

namespace vorpa {
class DataGrid;
class DSConnection;
} // namespace vorpa

/// The staff's "Raporlar" window: for a date range, the orders received (grouped by salesperson)
/// and the stocks sold, each on its own tab; "Göster" loads only the tab in front.
class Traporform : public QDialog {
    Q_OBJECT
public:
    explicit Traporform(QWidget *AOwner = nullptr);
    ~Traporform() override;

    /// What the general menu does: the window on a private copy of bagc, modal, then freed.
    static void Ac(QWidget *AOwner, const vorpa::DSConnection &bagc, TSonucBilgisi &sbilgi);

    /// "Göster": loads the active tab's report for the chosen days.
    void Goster();
    void AlinanSiparisleriGetir();
    void SatilanStoklariGetir();

    std::unique_ptr<vorpa::DSConnection> bag;
    TSonucBilgisi *sbilgi = nullptr;

    vorpa::DataSet siparis;
    vorpa::DataSet stok;

    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QPushButton *Button1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    vorpa::DataGrid *cxGrid1 = nullptr; // orders
    vorpa::DataGrid *cxGrid2 = nullptr; // stocks

    /// Whole days as the server counts them (days since 30 December 1899, time 0).
    static double GunSayisi(const QDate &day);

private:
    enum class Report { Orders, Stocks };
    void Getir(Report report);
    void SetUpOrdersGrid();
    void SetUpStocksGrid();

    vorpa::DeclaredColumns m_orderColumns;
    vorpa::DeclaredColumns m_stockColumns;
    std::unique_ptr<Ui::Traporform> ui;
};
