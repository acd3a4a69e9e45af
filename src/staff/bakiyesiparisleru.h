#pragma once

#include "DataSet.h"
#include "baglantiu.h"

#include <QDialog>
#include <QLocale>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class TServerMethods1Client;

namespace Ui {
class Tbakiyesiparisler;
}

namespace vorpa {
class DataGrid;
class DSConnection;
} // namespace vorpa

/// The "Bakiye Siparişler" window: a customer's order lines that still wait for delivery, with
/// their totals and the footer of the focused line's order. Lines can be dropped, their balance
/// changed and, for the sales manager, their price changed; every change reloads the list.
class Tbakiyesiparisler : public QDialog {
    Q_OBJECT
public:
    /// Where the window was opened from: each place shows its own columns.
    enum class Acan {
        Menu,       // "Sipariş Bakiyeleriniz" of the previous orders
        Sekme,      // the main window's "Bakiyeler" tab
        CariSecimi, // "Bakiyelerini Göster" of the customer selection
    };

    /// The totals of the "Tutar" group.
    struct Toplamlar {
        double toplam = 0;
        double indirim = 0;
        double ara = 0;
        double vergi = 0;
        double genel = 0;
    };

    explicit Tbakiyesiparisler(QWidget *AOwner = nullptr);
    ~Tbakiyesiparisler() override;

    /// A window on bagim for the customer of bilgi, with the columns of its opener for the
    /// role of bilgi. Both must outlive the window.
    static std::unique_ptr<Tbakiyesiparisler> Ac(QWidget *AOwner, vorpa::DSConnection &bagim, TSonucBilgisi &bilgi,
                                                 Acan acan);
    /// "Sipariş Bakiyeleriniz": the session's own balances, modal; freed when closed.
    static void SiparisBakiyeleriniz(QWidget *AOwner, vorpa::DSConnection &bagc, TSonucBilgisi &sbilgi);
    /// "Bakiyelerini Göster": the balances of customer carino, maximised and modal, on a copy of
    /// the session record; the copy and the window are freed when it closes.
    static void BakiyeleriniGoster(QWidget *AOwner, vorpa::DSConnection &bag, const TSonucBilgisi &bilgim,
                                   int carino);

    /// The totals of the lines, rounded to two decimals at every step, with a flat 20 % tax.
    static Toplamlar Hesapla(const vorpa::DataSet &lines, const QLocale &locale);

    void RolKuraliUygula(Acan acan, int MusteriTipi);
    /// Loads the balances of bilgi's customer and shows their totals and the first line's
    /// order footer. A failure is reported and leaves what was shown.
    void BakiyeAlalim();
    /// Left 50, top 50, the screen's width less 100 and its height less 150.
    void Goster();
    /// Puts the window inside page: borderless, without "Kapat", filling the page.
    void Yerles(QWidget *page);
    /// Column widths for a screen of that width: by weight when it is wider than 1152 pixels,
    /// otherwise each column fitted to its content.
    void Yerlestir(int screenWidth);

    /// The context menu's entries; each acts on the focused line and does nothing without one.
    void BakiyeyiSil();
    void BakiyeDegistir();
    void FiyatDegistir();

    vorpa::DSConnection *bagim = nullptr;
    TSonucBilgisi *bilgi = nullptr;
    TSiparisDipAyrinti asagi;
    vorpa::DataSet bakiyesepet;

    vorpa::DataGrid *cxGrid1 = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Excel Kaydet"
    QMenu *popbakiye = nullptr;
    QAction *F1 = nullptr; // "Fiyat Değiştir"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildGrid();
    void BuildLegend();
    void BuildMenu();
    void ToplamlariGoster();
    void DipDoldur();
    void SatirOdaklandi(int row);
    /// One call on bagim: opened with one attempt, closed afterwards; a failure goes to the
    /// application's error report and gives false.
    bool SunucuCagir(const std::function<void(TServerMethods1Client &proxy)> &call);
    QVariant Deger(const char *field) const;
    QString Metin(const char *field) const;

    std::unique_ptr<Ui::Tbakiyesiparisler> ui;
    int m_dipSatiri = -1; // the dataset row whose order footer is shown
};
