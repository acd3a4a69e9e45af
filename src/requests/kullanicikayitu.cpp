/*
 * Collects company, address, tax and login details for a password change request and sends them to
 * the server in one mail call. Ac copies the caller's connection and session record and fills the
 * login name and company name from the session. BilgileriDoldur then asks the server for this
 * workstation's account to fill the address, phone and tax fields. Gonder runs Denetle, opens the
 * window's own connection copy, sends every field as typed and closes the connection on each path.
 * Ac has to run before Gonder, because con and _idsi are only set there.
 */
#include "kullanicikayitu.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "SystemIdentity.h"
#include "baglantiu.h"
#include "mobilstokunit.h"
#include "proxim.h"
#include "ui_kullanicikayitu.h"
#include "utils.h"

#include <QFont>

#include <exception>

using vorpa::MessageButton;
using vorpa::MessageKind;

Tkullanicikayit::Tkullanicikayit(QWidget *AOwner)
    : QDialog(AOwner), ui(std::make_unique<Ui::Tkullanicikayit>())
{
    ui->setupUi(this);
    // The ui widgets are copied into public pointers, and every method below works through these
    // rather than through ui.
    lblid = ui->lblid;
    firmaadi = ui->firmaadi;
    adres1 = ui->adres1;
    adres2 = ui->adres2;
    ilce = ui->ilce;
    sehir = ui->sehir;
    telefon = ui->telefon;
    fax = ui->fax;
    vd = ui->vd;
    vn = ui->vn;
    yetkili = ui->yetkili;
    kullaniciadi = ui->kullaniciadi;
    sifre = ui->sifre;
    mail = ui->mail;
    kargoambar = ui->kargoambar;
    Button1 = ui->Button1;
    Button2 = ui->Button2;

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    vorpa::SetFontDeep(this, font);

    connect(Button2, &QPushButton::clicked, this, &Tkullanicikayit::Gonder);
    // Kapat goes through the overridden reject, so it closes with Kapatildi (2) rather than
    // QDialog::Rejected.
    connect(Button1, &QPushButton::clicked, this, &Tkullanicikayit::reject);
}

Tkullanicikayit::~Tkullanicikayit() = default;

bool Tkullanicikayit::Ac(QWidget *AOwner, const vorpa::DSConnection &_c, const TSonucBilgisi &_b)
{
    // AOwner is taken only when the dialog has no parent yet; passing the current window flags
    // keeps it a separate dialog window instead of turning it into a child widget.
    if (AOwner && !parentWidget())
        setParent(AOwner, windowFlags());
    // A clone, so closing it after each call never closes the caller's connection.
    con = _c.CloneConnection();
    Bilgim = std::make_unique<TSonucBilgisi>();
    Bilgim->Kopyala(_b);
    _idsi = WorkstationId();
    lblid->setText(QStringLiteral("Bilgisayar ID: ") + _idsi);
    kullaniciadi->setText(Bilgim->ADI());
    firmaadi->setText(Bilgim->CariAdi());
    // The session fields are already set at this point, so a failed or empty lookup still leaves
    // the login and company names filled.
    const bool filled = BilgileriDoldur();
    setWindowTitle(QStringLiteral("Şifre Değiştirme İsteği"));
    return filled;
}

bool Tkullanicikayit::BilgileriDoldur()
{
    con->Close();
    if (!OpenConnectionWithRetry(*con, 1))
        return true; // the window opens with what the session knows
    try {
        TServerMethods1Client proxy(*con);
        // A null answer (no account for this workstation) leaves the remaining fields empty and
        // still returns true.
        if (const TMobilCariBilgisi *cari = proxy.MobilCariBilgisiGetir(0, _idsi)) {
            adres1->setText(cari->ADRES1());
            adres2->setText(cari->ADRES2());
            ilce->setText(cari->ILCE());
            sehir->setText(cari->SEHIR());
            telefon->setText(cari->TEL1());
            fax->setText(cari->FAX1());
            vd->setText(cari->VERGIDAIRESI());
            vn->setText(cari->VERGINO());
        }
    } catch (const std::exception &error) {
        con->Close();
        vorpa::ShowApplicationError(QString::fromUtf8(error.what()));
        // This false makes Ac return false, and the window is then not to be shown.
        return false;
    }
    con->Close();
    return true;
}

bool Tkullanicikayit::Denetle()
{
    // The fields are checked in this order and the check stops at the first empty one, so the user
    // gets one warning with the focus on that field. adres2, fax, vd, vn and kargoambar may stay
    // empty.
    const struct {
        QLineEdit *field;
        const char *message;
    } required[] = {
        {firmaadi, "Firma Adı boş olamaz !"},
        {adres1, "Adres boş olamaz !"},
        {ilce, "İlçe Adı boş olamaz !"},
        {sehir, "Şehir Adı boş olamaz !"},
        {telefon, "Telefon  boş olamaz !"},
        {yetkili, "Yetkili  boş olamaz !"},
        {kullaniciadi, "Kullanıcı  boş olamaz !"},
        {sifre, "Şifre  boş olamaz !"},
        {mail, "Mail  boş olamaz !"},
    };
    for (const auto &check : required) {
        // Blank-only text counts as empty, so a password of three spaces fails here even though
        // Gonder would send it untrimmed.
        if (!check.field->text().trimmed().isEmpty())
            continue;
        check.field->selectAll();
        check.field->setFocus();
        ShowTurkishMessage(QString::fromUtf8(check.message), MessageKind::Warning, vorpa::OkButton, MessageButton::Ok);
        return false;
    }
    return true;
}

void Tkullanicikayit::Gonder()
{
    if (!Denetle())
        return;
    con->Close();
    if (!OpenConnectionWithRetry(*con, 1))
        return;
    try {
        TServerMethods1Client proxy(*con);
        // Sent as typed: blanks around a value may be deliberate (a password, above all).
        proxy.MailGonserCari(_idsi, QStringLiteral("Şifre Değiştirme İsteği"), firmaadi->text(), adres1->text(),
                             adres2->text(), ilce->text(), sehir->text(), telefon->text(), fax->text(), vd->text(),
                             vn->text(), yetkili->text(), kullaniciadi->text(), sifre->text(), mail->text(),
                             kargoambar->text());
    } catch (const std::exception &error) {
        con->Close();
        vorpa::ShowApplicationError(QString::fromUtf8(error.what()));
        return;
    }
    con->Close();
    // Reached only when the call returned without throwing.
    ShowTurkishMessage(QStringLiteral("İsteğiniz Gönderildi!"), MessageKind::Information, vorpa::OkButton,
                       MessageButton::Ok);
}

void Tkullanicikayit::reject()
{
    done(Kapatildi);
}
