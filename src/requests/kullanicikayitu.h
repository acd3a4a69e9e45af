#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TSonucBilgisi;

namespace Ui {
class Tkullanicikayit;
}

namespace vorpa {
class DSConnection;
}

/// The password change request: the company and login details, pre-filled from the server and
/// the session, checked and sent to the wholesaler as a request mail on the window's own
/// connection copy.
class Tkullanicikayit : public QDialog {
    Q_OBJECT
public:
    static constexpr int Kapatildi = 2; // "Kapat" and the title bar

    explicit Tkullanicikayit(QWidget *AOwner = nullptr);
    ~Tkullanicikayit() override;

    /// Copies the connection and the session record and pre-fills the fields. Returns false when
    /// the account details could not be read (the error has been shown); the window is then not
    /// to be shown. An unreachable server is no such failure: the fields it would fill stay empty.
    bool Ac(QWidget *AOwner, const vorpa::DSConnection &_c, const TSonucBilgisi &_b);

    /// Checks the fields and sends the request; the window stays open either way.
    void Gonder();

    std::unique_ptr<vorpa::DSConnection> con;
    std::unique_ptr<TSonucBilgisi> Bilgim;
    QString _idsi;

    QLabel *lblid = nullptr;
    QLineEdit *firmaadi = nullptr;
    QLineEdit *adres1 = nullptr;
    QLineEdit *adres2 = nullptr;
    QLineEdit *ilce = nullptr;
    QLineEdit *sehir = nullptr;
    QLineEdit *telefon = nullptr;
    QLineEdit *fax = nullptr;
    QLineEdit *vd = nullptr;
    QLineEdit *vn = nullptr;
    QLineEdit *yetkili = nullptr;
    QLineEdit *kullaniciadi = nullptr;
    QLineEdit *sifre = nullptr;
    QLineEdit *mail = nullptr;
    QLineEdit *kargoambar = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Gönder"

public slots:
    void reject() override;

private:
    bool BilgileriDoldur();
    bool Denetle();

    std::unique_ptr<Ui::Tkullanicikayit> ui;
};
