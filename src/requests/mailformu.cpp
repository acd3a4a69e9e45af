/*
 * A dialog for a free mail: the user types a subject and a message, and the send runs in the
 * background through StartAsync on copies of everything it needs. The background work looks the
 * account up by workstation id and, when it is found, sends the account's stored details with the
 * subject and the message lines joined by CommaText; Await then hands the outcome to report.
 * m_sending spans the whole cycle. Gonder sets it, report clears it, and in between Gonder, done
 * and closeEvent all refuse, so the window stays until the report is shown. Without Ac, con is
 * empty and Gonder does nothing.
 */
#include "mailformu.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "SystemIdentity.h"
#include "TextUtil.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "mobilstokunit.h"
#include "proxim.h"
#include "ui_mailformu.h"
#include "utils.h"

#include <QCloseEvent>
#include <QFont>
#include <QPlainTextEdit>

using vorpa::MessageButton;
using vorpa::MessageKind;

Tmailform::Tmailform(QWidget *AOwner)
    : QDialog(AOwner), ui(std::make_unique<Ui::Tmailform>())
{
    ui->setupUi(this);
    baslik = ui->baslik;
    konu = ui->konu;
    Button1 = ui->Button1;
    Button2 = ui->Button2;

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    vorpa::SetFontDeep(this, font);

    connect(Button2, &QPushButton::clicked, this, &Tmailform::Gonder);
    connect(Button1, &QPushButton::clicked, this, &Tmailform::reject);
    baslik->setFocus();
}

Tmailform::~Tmailform() = default;

void Tmailform::Ac(QWidget *AOwner, const vorpa::DSConnection &_c, const TSonucBilgisi &_b)
{
    if (AOwner && !parentWidget())
        setParent(AOwner, windowFlags());
    // Shared because a running send keeps its own reference, so a later Ac replacing con leaves
    // that send's connection alive.
    con = std::shared_ptr<vorpa::DSConnection>(_c.CloneConnection());
    Bilgim = std::make_unique<TSonucBilgisi>();
    Bilgim->Kopyala(_b);
}

QStringList Tmailform::Satirlar(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // Only one trailing empty entry is removed: "a\nb\n" gives two lines, while "a\n\n" gives "a"
    // and one empty line.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void Tmailform::Gonder()
{
    if (m_sending || !con)
        return;
    if (baslik->text().trimmed().isEmpty()) {
        baslik->selectAll();
        baslik->setFocus();
        ShowTurkishMessage(QStringLiteral("Lütfen Başlık Giriniz !"), MessageKind::Warning, vorpa::OkButton,
                           MessageButton::Ok);
        return;
    }
    if (konu->toPlainText().trimmed().isEmpty()) {
        konu->selectAll();
        konu->setFocus();
        ShowTurkishMessage(QStringLiteral("Lütfen Konu Giriniz !"), MessageKind::Warning, vorpa::OkButton,
                           MessageButton::Ok);
        return;
    }
    // Set before the work starts, so further clicks, Kapat and the title bar are refused until
    // report runs.
    m_sending = true;
    Button2->setEnabled(false);

    // Everything the work needs is taken here; the work itself never touches the window.
    const QString subject = baslik->text();
    const QString body = CommaText(Satirlar(konu->toPlainText()));
    const QString id = WorkstationId();
    std::shared_ptr<vorpa::DSConnection> connection = con;
    // The work writes this flag and report reads it after the work has ended. It starts false, so
    // any early return counts as not sent.
    auto sent = std::make_shared<bool>(false);
    StartAsync([connection, subject, body, id, sent] {
        if (!OpenConnectionWithRetry(*connection, 1))
            return;
        try {
            TMobilCariBilgisi cari;
            bool found = false;
            {
                TServerMethods1Client proxy(*connection);
                if (const TMobilCariBilgisi *answer = proxy.MobilCariBilgisiGetir(0, id)) {
                    // Copied so that the send below reads only cari and not the lookup's answer.
                    cari.Kopyala(*answer);
                    found = true;
                }
            }
            // No account for this workstation means no mail; sent stays false and the user sees
            // the error message.
            if (found) {
                TServerMethods1Client proxy(*connection);
                proxy.MailGonserCariNormal(id, subject, cari.CARIADI(), cari.ADRES1(), cari.ADRES2(), cari.ILCE(),
                                           cari.SEHIR(), cari.TEL1(), cari.FAX1(), cari.VERGIDAIRESI(),
                                           cari.VERGINO(), cari.YETKILI(), cari.KULLANICIADI(), cari.SIFRE(),
                                           cari.MAIL(), QString(), body);
                *sent = true;
            }
        } catch (...) {
            // Whatever went wrong, the user is told the mail was not sent and may try again.
        }
        connection->Close();
    })->Await([this, sent] { report(*sent); }, this);
}

void Tmailform::report(bool sent)
{
    if (sent)
        ShowTurkishMessage(QStringLiteral("Mail Gönderildi !"), MessageKind::Information, vorpa::OkButton,
                           MessageButton::Ok);
    else
        ShowTurkishMessage(QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"), MessageKind::Error,
                           vorpa::OkButton, MessageButton::Ok);
    // Cleared only after the report's message, so the window cannot close while that message
    // shows.
    m_sending = false;
    Button2->setEnabled(true);
    emit sendFinished(sent);
}

void Tmailform::reject()
{
    done(Kapatildi);
}

void Tmailform::done(int result)
{
    if (m_sending)
        return; // the send's report belongs to this window
    QDialog::done(result);
}

void Tmailform::closeEvent(QCloseEvent *event)
{
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
