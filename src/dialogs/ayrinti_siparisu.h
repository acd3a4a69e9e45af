#pragma once

#include "DataSet.h"

#include <QDialog>
#include <QLocale>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSiparisDipAyrinti;

namespace Ui {
class Tayrinti_siparis;
}

namespace vorpa {
class DataGrid;
}

/// "Sipariş Ayrıntısı": the lines of one previous order with its totals, delivery and messages.
/// The opener fills sepet and asagi, calls SepetHesapla, shows the window modally and frees it.
class Tayrinti_siparis : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget *AOwner = nullptr);
    ~Tayrinti_siparis() override;

    /// The order's totals: each sum rounded after every addition, the tax a flat 20 % of the net.
    struct Toplamlar {
        double toplam = 0;
        double indirim = 0;
        double ara = 0;
        double vergi = 0;
        double genel = 0;
    };
    static Toplamlar Hesapla(vorpa::DataSet &lines, const QLocale &locale = QLocale());

    /// The seller's note block appended to our note: nothing for a blank note, else a rule,
    /// the heading and the note as written.
    static QString SaticiNotuEki(const QString &saticiNotu);

    /// Shows the totals, fills the footer from asagi and sizes the window on its screen.
    void SepetHesapla();

    vorpa::DataSet sepet;
    std::unique_ptr<TSiparisDipAyrinti> asagi;

    vorpa::DataGrid *cxGrid1 = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"
    /// "Siparişi Tekrarla": hidden unless the opener can reorder; closes the window when pressed.
    QPushButton *tekrarla = nullptr;
    bool tekrarIstendi() const { return m_tekrar; }
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QLabel *_sipdurun = nullptr;
    QLabel *_teslimcinsi = nullptr;
    QLabel *_kargocinsi = nullptr;
    QLabel *_kargo = nullptr;
    QLabel *_veren = nullptr;
    QPlainTextEdit *_sizin = nullptr;
    QPlainTextEdit *_bizim = nullptr;

private:
    std::unique_ptr<Ui::Tayrinti_siparis> ui;
    bool m_tekrar = false;
};
