#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Tformistekyeni;
}

namespace vorpa {
class BrowserControl;
}

// The access request window for a workstation the server does not know: it shows the server's
// request form, carrying the workstation identifier, in its embedded browser; a program built
// without one shows the address and opens it in the system's browser.
class Tformistekyeni : public QDialog
{
    Q_OBJECT

public:
    explicit Tformistekyeni(QWidget *AOwner = nullptr);
    ~Tformistekyeni() override;

    // The request form's address: always customer 0, a blank user and this workstation's identifier.
    static QString AccessRequestAddress(const QString &webRoot, const QString &workstationId);

    // Shows the page inside the window, or the address and the page in the system's browser.
    void Navigate(const QString &address);
    // The embedded browser once the page is shown in it.
    vorpa::BrowserControl *sitem() const { return FBrowser; }
    QString address() const { return FAddress; }

    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OpenInBrowser();
    void ShowInside();

    std::unique_ptr<Ui::Tformistekyeni> ui;
    QString FAddress;
    vorpa::BrowserControl *FBrowser = nullptr;
};
