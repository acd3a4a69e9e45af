#pragma once

#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;
class TSonucBilgisi;

namespace vorpa {

class BrowserControl;
class DSConnection;

/// The "Sanal Pos" tab: each time it is shown it asks the server for the customer's balance and
/// opens the wholesaler's card payment page for it, inside the tab when the program has an
/// embedded browser, otherwise in the system's browser.
class VirtualPosTab : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QTabWidget *tabs = nullptr;
        QWidget *page = nullptr;      // ss
        QWidget *stockPage = nullptr; // where a failed request leads
    };

    static inline const QString BaglantiHatasi = QStringLiteral("Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !");
    static inline const QString TarayiciYok =
        QStringLiteral("Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz");

    VirtualPosTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, QObject *parent = nullptr);

    /// The payment page's address, nothing encoded: the customer number and name, the branch
    /// "MERKEZ" and the balance text.
    static QString OdemeAdresi(const QString &webRoot, int carino, const QString &cariAdi, const QString &bakiye);

    /// The customer's balance text over a private copy of the connection; empty on any failure.
    QString CariDurumVer();
    /// What showing the tab does.
    void Goster();

    /// The embedded browser once a page was shown in it; nullptr before.
    BrowserControl *sitem() const { return m_sitem; }

private:
    Controls m_controls;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    BrowserControl *m_sitem = nullptr;
};

} // namespace vorpa
