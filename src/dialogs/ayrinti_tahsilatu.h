#pragma once

#include "DataSet.h"

#include <QDialog>
#include <QString>

#include <memory>

class QPushButton;

namespace Ui {
class Tayrinti_tahsilat;
}

namespace vorpa {
class DataGrid;
class DSConnection;
} // namespace vorpa

/// "Evrak Ayrıntı": the entries of one collection and, for a card payment taken through the
/// virtual POS, its receipt as a PDF. The opener fills TAH, sets con and sirano, shows "PDF Al"
/// for a card payment, calls EnIyile, shows the window modally and frees it.
class Tayrinti_tahsilat : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget *AOwner = nullptr);
    ~Tayrinti_tahsilat() override;

    /// The amounts get their display format.
    void EnIyile();

    /// Where the receipt of a payment number is saved: the documents folder, "sanalposodeme",
    /// the number, ".pdf".
    static QString MakbuzDosyasi(int sirano);

    /// "PDF Al": deletes an older copy, fetches the receipt over con and saves it only when it
    /// arrived complete, then opens it with the desktop's viewer. Fetch failures say nothing; a
    /// connection that cannot be opened goes to the application's error report.
    void belgeyazClick();

    vorpa::DataSet TAH;
    vorpa::DSConnection *con = nullptr;
    int sirano = 0;

    vorpa::DataGrid *cxGrid1 = nullptr;
    QPushButton *belgeyaz = nullptr; // "PDF Al"
    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

private:
    std::unique_ptr<Ui::Tayrinti_tahsilat> ui;
};
