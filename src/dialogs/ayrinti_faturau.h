#pragma once

#include "DataSet.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class Tayrinti_fatura;
}

namespace vorpa {
class DataGrid;
}

/// "Evrak Ayrıntısı": the lines and totals of one invoice (or other stock document). The opener
/// fills fatura and alt, calls EnIyile, shows the window modally and frees it.
class Tayrinti_fatura : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget *AOwner = nullptr);
    ~Tayrinti_fatura() override;

    /// Fits the columns, shows the totals of alt and the header of fatura's first line, sizes
    /// the window and gives the amounts their display format.
    void EnIyile();

    vorpa::DataSet fatura;
    vorpa::DataSet alt;

    vorpa::DataGrid *cxGrid1 = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QLabel *_tarih = nullptr;
    QLabel *_evrakcinsi = nullptr;
    QLabel *_saticiadi = nullptr;
    QLabel *_evrakno = nullptr;
    QLabel *_vadegun = nullptr;

private:
    std::unique_ptr<Ui::Tayrinti_fatura> ui;
};
