#pragma once

#include "DataSet.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSonucBilgisi;

namespace Ui {
class TONAYSIP;
}

namespace vorpa {
class DSConnection;
class RadioGroup;
} // namespace vorpa

/// The last step before the basket goes out as an order: who orders for whom and for how much,
/// the balance warning, and the choice of delivery kind, cargo type and cargo company with a
/// free message. The caller reads td, kt, KN and the message after result 1 and sends the order.
class TONAYSIP : public QDialog {
    Q_OBJECT
public:
    static constexpr int Onaylandi = 1; // "Evet" with every choice made
    static constexpr int Vazgecildi = 2; // "Hayır" or the window closed

    /// Creates the dialog owned by AOwner with the summary, the warning mesaj and the delivery
    /// kinds and cargo types already loaded; the caller shows and frees it.
    static std::unique_ptr<TONAYSIP> Ac(QWidget *AOwner, vorpa::DSConnection &_c, const QString &mesaj,
                                        TSonucBilgisi &_sbilgi, const QString &_toplam);
    ~TONAYSIP() override;

    /// The summary's three lines; the prefixes are equally long so the colons line up.
    static QString Ozet(const TSonucBilgisi &bilgi, const QString &toplam);

    vorpa::DSConnection *bagc = nullptr;
    TSonucBilgisi *sbilgi = nullptr;
    QString toplam;
    int td = 0; // chosen delivery kind
    int kt = 0; // chosen cargo type
    int KN = 0; // chosen cargo company's number
    vorpa::DataSet kargo;

    vorpa::RadioGroup *teslimbox = nullptr;
    vorpa::RadioGroup *boxkargo = nullptr;
    QComboBox *kargocombo = nullptr;
    QLabel *uyarikargo = nullptr;
    QPlainTextEdit *aciklamagir = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    /// "Evet": the checks in order; result 1 when every choice is made.
    void Onayla();
    /// A cargo type was chosen: its companies are loaded into the company list.
    void KargoTuruSecildi();
    /// A company was chosen: its warning is shown.
    void KargoFirmasiSecildi();

public slots:
    void reject() override;

private:
    explicit TONAYSIP(QWidget *AOwner);
    void ListeleriYukle();
    void orderTabs();

    std::unique_ptr<Ui::TONAYSIP> ui;
};
