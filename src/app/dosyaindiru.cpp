/*
 * A dialog that downloads the setup program from the server's web root, saves it in the local
 * application data folder, starts it silently and ends the current process. The download starts
 * once, on the first window activation or on the timer queued by the first show, whichever runs
 * first. Progress signals update the label and bar, and the finished signal leads to Downloaded,
 * which checks that the whole answer arrived and decodes it by its Content-Encoding before writing
 * it. Any failure shows a message and also ends the process.
 */
#include "dosyaindiru.h"

#include "CompleteDownload.h"
#include "app/ClientOptions.h"
#include "utils.h"

#include "ui_dosyaindiru.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
constexpr int ClientVersion = 5;
constexpr int TimeoutMs = 60000;
} // namespace

// _y is only shown in the label, next to the compiled ClientVersion. The request is prepared once
// here and reused by DownloadSetup.
Tdosyaindir::Tdosyaindir(QWidget *AOwner, int _y)
    : QDialog(AOwner, Qt::Tool)
    , ui(std::make_unique<Ui::Tdosyaindir>())
    , NetHTTPClient1(std::make_unique<QNetworkAccessManager>())
{
    ui->setupUi(this);
    ui->sLabel1->setText(QStringLiteral("Vorpa Otomotiv B2B Programının\r\nYeni versiyonu indirilecektir\r\n"
                                        "Lütfen Bekleyiniz...!\r\nVersion: %1-%2")
                             .arg(_y)
                             .arg(ClientVersion));

    NetHTTPRequest1.setUrl(SetupUrl(vorpa::ServerEndpoint::current().webRoot));
    NetHTTPRequest1.setRawHeader(
        "Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    // Named here, so Qt sends exactly this (on its own it would offer zstd and br as well) and
    // leaves the body as it came; Downloaded() decodes it.
    NetHTTPRequest1.setRawHeader("Accept-Encoding", "gzip, deflate");
    NetHTTPRequest1.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    NetHTTPRequest1.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                               "(KHTML, like Gecko) Chrome/60.0.3112.32 Safari/537.36");
    // Redirects are followed except from HTTPS to plain HTTP, and cookies are neither sent nor
    // stored.
    NetHTTPRequest1.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
    NetHTTPRequest1.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    NetHTTPRequest1.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The transfer is aborted when no data moves for TimeoutMs, 60 seconds.
    NetHTTPRequest1.setTransferTimeout(TimeoutMs);
    basladi = false;
}

Tdosyaindir::~Tdosyaindir()
{
    if (FReply) {
        // Disconnecting comes first because abort emits finished, which would otherwise run
        // Downloaded on a dialog being destroyed.
        FReply->disconnect(this);
        FReply->abort();
    }
}

std::unique_ptr<Tdosyaindir> Tdosyaindir::Yeni(QWidget *AOwner, int _y)
{
    return std::make_unique<Tdosyaindir>(AOwner, _y);
}

QString Tdosyaindir::SetupFileName()
{
    return vorpa::LocalAppDataFolder() + QStringLiteral("/VorpaSetup.exe");
}

QUrl Tdosyaindir::SetupUrl(const QString &webRoot)
{
    return QUrl(webRoot).resolved(QUrl(QStringLiteral("/exe/VorpaSetup.exe")));
}

// contentLength must be above zero, which NetHTTPClient1ReceiveData checks. With 5 MiB of 20 MiB
// read, the text shows 25.00 percent and 5.00/20.00 Mb, two decimals in the user's locale without
// group separators.
QString Tdosyaindir::ProgressText(qint64 readCount, qint64 contentLength)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double percent = double(readCount) / double(contentLength) * 100.0;
    const auto megabytes = [&](qint64 bytes) { return locale.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2); };
    return QStringLiteral("Bilgi: %") + locale.toString(percent, 'f', 2) + QStringLiteral("  İndirilen: ")
           + megabytes(readCount) + u'/' + megabytes(contentLength) + QStringLiteral(" Mb");
}

// Every activation calls DownloadSetup; basladi makes all calls after the first return at once.
bool Tdosyaindir::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        DownloadSetup();
    return QDialog::event(event);
}

void Tdosyaindir::showEvent(QShowEvent *event)
{
    vorpa::CentreOnScreen(this);
    QDialog::showEvent(event);
    // Not every window system activates a window that is shown; the download must start anyway.
    QTimer::singleShot(0, this, &Tdosyaindir::DownloadSetup);
}

void Tdosyaindir::DownloadSetup()
{
    if (basladi)
        return;
    basladi = true;
    // An earlier setup file is removed first, so after a failed download none is left at
    // SetupFileName.
    QFile::remove(SetupFileName());
    FReply = NetHTTPClient1->get(NetHTTPRequest1);
    connect(FReply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { NetHTTPClient1ReceiveData(received, total); });
    // The lambda keeps the raw reply pointer taken at connect time, so Downloaded works on this
    // very reply whatever FReply holds by then.
    connect(FReply, &QNetworkReply::finished, this, [this, reply = FReply.data()] { Downloaded(reply); });
}

void Tdosyaindir::NetHTTPClient1ReceiveData(qint64 AReadCount, qint64 AContentLength)
{
    // A total of -1 (unknown) or 0 is skipped, which also keeps ProgressText from dividing by
    // zero.
    if (AContentLength <= 0)
        return;
    ui->bilgi->setText(ProgressText(AReadCount, AContentLength));
    // QProgressBar takes int, so both values are clamped: a 3 GiB setup would otherwise overflow
    // to a negative maximum.
    const auto clamp = [](qint64 value) { return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max())); };
    ui->ProgressBar1->setMaximum(clamp(AContentLength));
    ui->ProgressBar1->setValue(clamp(AReadCount));
}

void Tdosyaindir::Downloaded(QNetworkReply *reply)
{
    // Deletion only happens once control returns to the event loop, so the reply stays readable
    // for the rest of this method.
    reply->deleteLater();
    // Whatever whole answer arrived is saved and started, error pages included; a transfer that
    // broke off (the connection dropped after the headers, fewer bytes than announced) is a
    // failure: a partial setup must never be started.
    const QByteArray received = reply->readAll();
    QString failure;
    QByteArray body;
    if (!vorpa::IsCompleteAnswer(*reply, received, &failure)
        || !vorpa::DecodeContent(reply->rawHeader("Content-Encoding"), received, &body, &failure)) {
        NetHTTPClient1RequestError(failure);
        return;
    }
    const QString fileName = SetupFileName();
    QSaveFile file(fileName);
    // Each step must succeed in turn; QSaveFile writes to a temporary file that only commit puts
    // in place, so a failed write leaves no partial file under fileName. The owner gets read,
    // write and run permissions.
    const bool saved = file.open(QIODevice::WriteOnly)
                       && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
                       && file.write(body) == body.size() && file.commit();
    if (!saved) {
        NetHTTPClient1RequestError(QStringLiteral("Kurulum dosyası kaydedilemedi: %1").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    StartSetup(fileName);
}

// Runs the setup with /silent, then ends this process with exit code 0; done closes the dialog
// should control ever come back.
void Tdosyaindir::StartSetup(const QString &fileName)
{
    vorpa::ShellOpen(fileName, {QStringLiteral("/silent")});
    vorpa::EndProcess(0);
    done(QDialog::Rejected);
}

// A failure also ends the process with exit code 0, after the message is shown.
void Tdosyaindir::NetHTTPClient1RequestError(const QString &AError)
{
    vorpa::ShowPlatformMessage(QStringLiteral("Hata Oluştu !\r\nHata: ") + AError, vorpa::MessageKind::Error);
    vorpa::EndProcess(0);
    done(QDialog::Rejected);
}
