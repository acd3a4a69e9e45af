#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TSonucBilgisi;

namespace vorpa {

class BasketLines;
class DataGrid;
class DataSet;
class DSConnection;

/// The "Sepet" tab: the basket reloaded in the background each time the tab is shown, the
/// selection of the lines to order with their totals, changing and deleting lines, the overdue
/// balance warning, the Excel export and sending the order through the confirmation dialog.
/// The window hands it its controls; the grid, the bars and the buttons are built on its page.
class BasketTab : public QObject {
    Q_OBJECT
public:
    /// The window's controls the tab works with; all outlive it.
    struct Controls {
        QWidget *window = nullptr; // owner of the dialogs
        QTabWidget *tabs = nullptr;
        QWidget *page = nullptr; // ssepet
        QLineEdit *araedit = nullptr;
        QWidget *gifsepet = nullptr;
    };

    static inline const QString Caption = QStringLiteral("Sepet");
    /// A send that failed, while the lines it sent are gone from the reloaded basket.
    static inline const QString LostAnswerText =
        QStringLiteral("Siparişinizin yanıtı alınamadı, ancak seçili satırlar sepetten çıkmış: sipariş büyük "
                       "olasılıkla sunucuya ulaştı.\r\nTekrar göndermeden önce \"Önceki Siparişler\" sekmesini "
                       "kontrol ediniz.");

    BasketTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &sepet,
              BasketLines &basket, QObject *parent = nullptr);

    DataGrid *cxGrid2() const { return m_grid; }
    QMenu *PopupMenu1() const { return m_menu; }
    QLabel *lbluyarbakiye = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QWidget *mesajGrup = nullptr;
    QPushButton *hepsiniSec = nullptr;
    QPushButton *secimleriKaldir = nullptr;
    QPushButton *gonder = nullptr;
    QPushButton *excelKaydet = nullptr;
    QPushButton *listedenEkle = nullptr;
    /// The stacked buttons at the right of the bottom panel.
    QVBoxLayout *tusPaneli = nullptr;

    bool isLoading() const { return m_loading; }
    bool isSending() const { return m_sending; }

    /// Showing the tab: the warning fetched on a thread of its own, the basket reloaded on a
    /// worker while the grid is detached, then the caption and the totals. Nothing while a
    /// reload still runs.
    void Goster();
    /// The totals of the selected lines into the totals labels.
    void SepetToplamHesapla();
    /// Sends one line's selection mark on a private connection; a failing call is ignored.
    void SecimKaydet(int sirano, int secim);
    /// Fetches the overdue warning on a thread of its own; it reaches the label later.
    void CariBakiyeUyariBak();
    /// Double-click and "Satır Değiştir": toggles the mark in the "Seç" column, otherwise opens
    /// the line.
    void SatirDegistir();
    void SatirSil();
    void HepsiniSil();
    /// "Hepsini Seç" (1) and "Seçimleri Kaldır" (0): every line marked, one call per line.
    void HepsiniIsaretle(int secim);
    /// "Gönder": the confirmation dialog and, when confirmed, the order. After a failed send
    /// that reached the server the basket is reloaded: when the sent lines are gone from it, the
    /// order most likely arrived and the user is told to look at "Önceki Siparişler" first.
    void Gonder();
    /// Stores the order from the server's selected lines; false when it was not stored.
    bool SiparisGonder(int KN, int kt, const QString &aciklama, int td);
    void ExcelKaydet();
    /// The layout rule for the screen's width (set a width to decide it; 0: the real screen).
    void Yerlestir();
    void setScreenWidth(int pixels) { m_screenWidth = pixels; }

signals:
    /// The reload of a showing has ended and the grid is usable again.
    void loadFinished();
    /// The overdue warning has been put into its label.
    void warningShown();
    /// "Listeden Ekle": the window opens the quick order.
    void quickOrderRequested();

private:
    void buildPage();
    void buildMenu();
    void setCaption(const QString &caption);
    int focusedSirano() const;
    int screenWidth() const;
    void reload();
    /// Reloads the basket after a failed send; true when none of the sent lines is left in it.
    bool OrderArrivedDespiteFailure(const QList<qint64> &sent);

    Controls m_controls;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    DataSet &m_sepet;
    BasketLines &m_basket;
    DataGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    bool m_loading = false;
    bool m_sending = false;
    bool m_sendReachedServer = false; // the last send's connection was open when it called
    int m_screenWidth = 0;
};

} // namespace vorpa
