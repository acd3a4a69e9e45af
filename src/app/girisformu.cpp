/*
 * The login window: it takes an upper-cased user name and password, remembers them in an ini file,
 * and from the server's session record decides whether to log in, update the program, ask for
 * access or refuse. Button1Click, or Enter in the password field, first finds the external address
 * on a worker; Devamet then sets the connection's host and credentials and fetches the session
 * record on another worker into the shared TSonucBilgisi, and ShowChecks acts on it. Each worker's
 * result is handled in a callback Await ties to this window. Quitting, cancelling the customer
 * choice, being sent to the access request form or running the update ends the process.
 */
#include "girisformu.h"

#include "app/ClientOptions.h"
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "app/ExternalAddress.h"
#include "IniFile.h"
#include "LoginCase.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "app/dosyaindiru.h"
#include "app/formistekyeniu.h"
#include "proxim.h"
#include "staff/seccariu.h"
#include "utils.h"

#include "ui_girisformu.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QUrl>
#include <QValidator>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-scope helper; the constructor
// calls it before the UI, whose waiting animation comes from the giris resource, is built.
static void initialiseLoginResources()
{
    Q_INIT_RESOURCE(giris);
}

namespace {

const QString Section = QStringLiteral("kullanici");
const QString NameKey = QStringLiteral("isim");
const QString PasswordKey = QStringLiteral("sifre");
const QString RememberKey = QStringLiteral("hatırla");

// Turns every typed letter into upper case as it is typed, by the rule the server stores names
// and passwords with.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Any input is Acceptable, even an empty one, so pasted text is converted as well and nothing
    // is ever rejected; the cursor position is left as it is.
    State validate(QString &input, int &) const override
    {
        input = vorpa::loginUpperCase(input);
        return Acceptable;
    }
};

// The session fetch of one login attempt, on a pool thread with its own copy of the connection.
bool FetchSession(const vorpa::DSConnection &bagim, TSonucBilgisi &Bilgim, const QString &idsi)
{
    bool fetched = false;
    // The clone lets the pool thread open and close a connection of its own while the window's
    // connection stays untouched.
    const std::unique_ptr<vorpa::DSConnection> copy = bagim.CloneConnection();
    // When no connection can be opened, fetched stays false and the server is never called.
    if (OpenConnectionWithRetry(*copy, 0)) {
        try {
            TServerMethods1Client proxy(copy.get());
            // A null record counts as failure, as does any std::exception from the call; Kopyala
            // fills Bilgim from the record.
            const TSonucBilgisi *record = proxy.BuyukGetir(idsi);
            if (record) {
                Bilgim.Kopyala(*record);
                fetched = true;
            }
        } catch (const std::exception &) {
            fetched = false;
        }
        copy->Close();
    }
    if (!fetched)
        return false;
    // The local machine details are set only after a successful fetch. setDisip here replaces the
    // address Devamet stored with a fresh lookup made on the worker thread.
    Bilgim.setBilgiSayarAdi(ComputerName());
    Bilgim.setBilgisayarKullanici(WindowsUserName());
    Bilgim.setIcip(LocalIpAddress());
    Bilgim.setBILGISAYARID(WorkstationId());
    Bilgim.setDisip(Tgirisform::ExternalIpAddress());
    return true;
}

} // namespace

// bagim and Bilgim are kept as pointers to the caller's objects, which must outlive the window;
// the comma expression in ui's initialiser registers the resources before the generated UI is
// constructed.
Tgirisform::Tgirisform(QWidget *parent, vorpa::DSConnection &bagim, TSonucBilgisi &Bilgim)
    // Shown before the main window is, so it is an application window with a taskbar entry of
    // its own (a dialog or tool window would hang off the hidden main window and get none); the
    // frame is a tool window's: a title and a close button only.
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , ui((initialiseLoginResources(), std::make_unique<Ui::Tgirisform>()))
    , bagim(&bagim)
    , Bilgim(&Bilgim)
{
    ui->setupUi(this);
    auto *shadow = new QGraphicsDropShadowEffect(ui->RxLabel1);
    shadow->setColor(Qt::white);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    ui->RxLabel1->setGraphicsEffect(shadow);
    // The validators and the shadow effect get widget parents, so Qt deletes them together with
    // their widgets.
    ui->adi->setValidator(new UpperCaseValidator(ui->adi));
    ui->sifre->setValidator(new UpperCaseValidator(ui->sifre));
    ui->RxGIFAnimator1->loadPictureFile(QStringLiteral(":/giris/bekle.gif"));
    ui->RxGIFAnimator1->hide();
    // The filter sends Enter in either field to adiKeyDown or sifreKeyDown.
    ui->adi->installEventFilter(this);
    ui->sifre->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);

    // Read once; this identifier goes into every later credential set and session fetch of this
    // window.
    idsi = WorkstationId();
    LoadCredentials();
    ui->adi->setFocus();
}

Tgirisform::~Tgirisform() = default;

QString Tgirisform::SettingsFileName()
{
    return SettingsFolder() + QStringLiteral("/ayar.ini");
}

void Tgirisform::LoadCredentials()
{
    const vorpa::IniFile ini(SettingsFileName());
    if (!ini.exists())
        return;
    // A missing remember key counts as checked, and the saved name and password are filled in only
    // while it is checked.
    ui->benihatirla->setChecked(ini.readBool(Section, RememberKey, true));
    if (ui->benihatirla->isChecked()) {
        ui->adi->setText(ini.readString(Section, NameKey));
        ui->sifre->setText(ini.readString(Section, PasswordKey));
    }
}

// Called only after a matching login; name and password are written either way, and the remember
// flag alone decides whether LoadCredentials uses them.
void Tgirisform::SaveCredentials()
{
    vorpa::IniFile ini(SettingsFileName());
    ini.writeString(Section, NameKey, ui->adi->text());
    ini.writeString(Section, PasswordKey, ui->sifre->text());
    ini.writeBool(Section, RememberKey, ui->benihatirla->isChecked());
    ini.save();
}

// Only Return and Enter in the two fields are consumed; every other event goes on to the base
// filter.
bool Tgirisform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->adi)
                return adiKeyDown();
            if (watched == ui->sifre)
                return sifreKeyDown();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A blank name beeps, warns and keeps focus on the name; otherwise focus moves to the password
// with its text selected. Both paths return true, so the key goes no further.
bool Tgirisform::adiKeyDown()
{
    if (ui->adi->text().trimmed().isEmpty()) {
        vorpa::Beep(vorpa::BeepKind::Hand);
        vorpa::ShowPlatformMessage(QStringLiteral("Lütfen kullanıcı adını giriniz !"), vorpa::MessageKind::Warning);
        ui->adi->selectAll();
        ui->adi->setFocus();
        return true;
    }
    ui->sifre->selectAll();
    ui->sifre->setFocus();
    return true;
}

bool Tgirisform::sifreKeyDown()
{
    if (ui->sifre->text().trimmed().isEmpty()) {
        vorpa::Beep(vorpa::BeepKind::Hand);
        vorpa::ShowPlatformMessage(QStringLiteral("Lütfen kullanıcı şifresini giriniz !"),
                                   vorpa::MessageKind::Warning);
        ui->sifre->selectAll();
        ui->sifre->setFocus();
        return true;
    }
    // Enter starts a login only while Button1 is enabled, so a second Enter during an attempt does
    // nothing.
    if (ui->Button1->isEnabled())
        Button1Click();
    return true;
}

void Tgirisform::SetBusy(bool busy)
{
    ui->RxGIFAnimator1->setVisible(busy);
    ui->RxGIFAnimator1->setAnimate(busy);
}

QString Tgirisform::ExternalIpAddress()
{
    return vorpa::externalAddress();
}

void Tgirisform::Button1Click()
{
    ui->Button1->setText(QStringLiteral("Bağlanıyor..."));
    ui->Button1->setEnabled(false);
    SetBusy(true);
    // The worker writes the address into this shared string and the callback reads it; the button
    // stays disabled until Devamet finds no address or ShowChecks calls Reset.
    auto i = std::make_shared<QString>();
    StartAsync([i] { *i = ExternalIpAddress(); })
        ->Await(
            [this, i] {
                ui->Button1->setText(QStringLiteral("Giriş!"));
                SetBusy(false);
                Devamet(*i);
            },
            this);
}

void Tgirisform::Devamet(const QString &address)
{
    // A blank external address ends the attempt before anything is sent to the server, with the
    // button enabled again.
    if (address.trimmed().isEmpty()) {
        ShowTurkishMessage(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"),
                           vorpa::MessageKind::Error, vorpa::OkButton, vorpa::MessageButton::Ok);
        ui->Button1->setEnabled(true);
        return;
    }
    Bilgim->setDisip(address);
    bagim->setHostName(vorpa::ServerEndpoint::current().host);
    // Every connection from now on (this attempt's, and after the login every window's and
    // background job's copy) tells the server who is calling; the server answers the session
    // fetch with the password only when these are right.
    bagim->setCredentials(idsi, ui->adi->text(), ui->sifre->text());
    // Held by a shared_ptr because the worker and the callback both use it after this method has
    // returned.
    auto dogrusonuc = std::make_shared<bool>(false);
    // The worker gets its own copies of what it reads: the window may be gone before it ends.
    const vorpa::DSConnection *connection = bagim;
    TSonucBilgisi *record = Bilgim;
    const QString id = idsi;
    StartAsync([dogrusonuc, connection, record, id] { *dogrusonuc = FetchSession(*connection, *record, id); })
        ->Await([this, dogrusonuc] { ShowChecks(*dogrusonuc); }, this);
}

// Checks run in this order: fetch failure, version mismatch, unknown workstation, then name and
// password, so a wrong version leads to the update before any credentials are compared.
void Tgirisform::ShowChecks(bool dogrusonuc)
{
    SetBusy(false);
    if (!dogrusonuc) {
        ShowTurkishMessage(QStringLiteral("Bağlantı Kurulamadı !"), vorpa::MessageKind::Error, vorpa::OkButton,
                           vorpa::MessageButton::Ok);
        Reset();
        return;
    }
    // Any difference from ClientVersion, older or newer, runs the update.
    if (Bilgim->Version() != ClientVersion) {
        RunUpdate();
        return;
    }
    if (!Bilgim->Varmi()) {
        ShowAccessRequest(vorpa::ServerEndpoint::current().webRoot);
        vorpa::EndProcess(0);
        done(QDialog::Rejected);
        return;
    }
    // The typed values must equal the record's exactly; a match whose AKTIF is not 1 gets the same
    // message as a wrong name or password.
    if (ui->adi->text() == Bilgim->ADI() && ui->sifre->text() == Bilgim->SIFRE()) {
        SaveCredentials();
        if (Bilgim->AKTIF() == 1) {
            // When MusteriTipi is 1 or 2, ChooseCustomer must succeed; when it fails it has
            // already ended the process and closed this window.
            if ((Bilgim->MusteriTipi() == 1 || Bilgim->MusteriTipi() == 2) && !ChooseCustomer())
                return;
            done(vorpa::ModalResult::Ok);
            return;
        }
    }
    ShowTurkishMessage(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"),
                       vorpa::MessageKind::Warning, vorpa::OkButton, vorpa::MessageButton::Ok);
    Reset();
}

void Tgirisform::Reset()
{
    ui->Button1->setEnabled(true);
    ui->adi->selectAll();
    ui->adi->setFocus();
}

// The chooser gets this window's connection and session record before it runs; only an Ok result
// lets the login go on.
bool Tgirisform::ChooseCustomer()
{
    Tseccari seccari(this);
    seccari.bag = bagim;
    seccari.bilgim = Bilgim;
    seccari.SepetSayisiYaz();
    seccari.TusSonuclari();
    if (seccari.exec() != vorpa::ModalResult::Ok) {
        vorpa::EndProcess(0);
        done(QDialog::Rejected);
        return false;
    }
    return true;
}

void Tgirisform::RunUpdate()
{
    // The update window is destroyed when this method returns; bag is given the connection before
    // exec.
    const std::unique_ptr<Tdosyaindir> update = Tdosyaindir::Yeni(this, Bilgim->Version());
    update->bag = bagim;
    update->exec();
    // The update window ends the process; should it come back, the login cannot go on either.
    done(QDialog::Rejected);
}

void Tgirisform::ShowAccessRequest(const QString &webRoot)
{
    // Shown modally; ShowChecks ends the process once it is closed.
    Tformistekyeni form(this);
    form.setWindowTitle(QStringLiteral("Vorpa Otomotiv B2B İstek Formu"));
    form.Navigate(Tformistekyeni::AccessRequestAddress(webRoot, WorkstationId()));
    form.exec();
}

// Button2 ends the whole program, not just this window.
void Tgirisform::Button2Click()
{
    vorpa::EndProcess(0);
    done(QDialog::Rejected);
}

void Tgirisform::showEvent(QShowEvent *event)
{
    vorpa::CentreOnScreen(this);
    QDialog::showEvent(event);
}
