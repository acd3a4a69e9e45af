/*
 * A dialog that shows a web page, normally the access request form, either in an embedded browser
 * control or as a link that opens the system's browser. Navigate stores the address in FAddress
 * first, and both ShowInside and OpenInBrowser read it from there.
 */
#include "formistekyeniu.h"

#include "EmbeddedBrowser.h"
#include "utils.h"

#include "ui_formistekyeniu.h"

#include <QLayout>
#include <QUrl>

Tformistekyeni::Tformistekyeni(QWidget *AOwner)
    : QDialog(AOwner)
    , ui(std::make_unique<Ui::Tformistekyeni>())
{
    ui->setupUi(this);
    resize(780, 555);
    connect(ui->Button1, &QPushButton::clicked, this, &Tformistekyeni::Button1Click);
    connect(ui->tarayicidaAc, &QPushButton::clicked, this, &Tformistekyeni::OpenInBrowser);
    connect(ui->adres, &QLabel::linkActivated, this, &Tformistekyeni::OpenInBrowser);
}

Tformistekyeni::~Tformistekyeni() = default;

QString Tformistekyeni::AccessRequestAddress(const QString &webRoot, const QString &workstationId)
{
    // An identifier holding "&" or "#" would otherwise cut the address short.
    return webRoot + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=")
           + QString::fromLatin1(QUrl::toPercentEncoding(workstationId));
}

void Tformistekyeni::Navigate(const QString &address)
{
    FAddress = address;
    // The page is shown inside only when the browser version is at least
    // MinimumEmbeddedBrowserVersion; otherwise the link is shown and the system's browser opened
    // at once.
    if (InternetExplorerVersion() >= vorpa::MinimumEmbeddedBrowserVersion) {
        ShowInside();
        return;
    }
    ui->adres->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(address.toHtmlEscaped()));
    OpenInBrowser();
}

void Tformistekyeni::ShowInside()
{
    // The control is created on the first call only; later calls just navigate it to the stored
    // address.
    if (!FBrowser) {
        FBrowser = vorpa::createBrowserControl(ui->sitem);
        if (!FBrowser)
            return;
        FBrowser->setObjectName(QStringLiteral("sayfa"));
        // The page takes the place of the link and its button.
        for (QWidget *replaced : {static_cast<QWidget *>(ui->aciklama), static_cast<QWidget *>(ui->adres),
                                  static_cast<QWidget *>(ui->tarayicidaAc)})
            replaced->hide();
        ui->sitemLayout->setContentsMargins(0, 0, 0, 0);
        while (QLayoutItem *item = ui->sitemLayout->takeAt(0))
            delete item; // the hidden widgets stay, only their places go
        ui->sitemLayout->addWidget(FBrowser);
    }
    FBrowser->navigate(FAddress);
}

void Tformistekyeni::OpenInBrowser()
{
    if (!FAddress.isEmpty())
        vorpa::ShellOpen(FAddress);
}

void Tformistekyeni::Button1Click()
{
    close();
}

void Tformistekyeni::showEvent(QShowEvent *event)
{
    vorpa::CentreOnScreen(this);
    QDialog::showEvent(event);
}
