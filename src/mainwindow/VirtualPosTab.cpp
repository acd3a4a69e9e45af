/*
 * Switching to this page fetches the customer's balance over a cloned connection, builds the
 * payment address from it, and shows it in an embedded browser, in an external browser, or not at
 * all; a failed fetch sends the user back to the stock page.
 */
#include "VirtualPosTab.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "EmbeddedBrowser.h"
#include "TextUtil.h"
#include "app/ClientOptions.h"
#include "baglantiu.h"
#include "proxim.h"
#include "utils.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace vorpa {

VirtualPosTab::VirtualPosTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, QObject *parent)
    : QObject(parent), m_controls(controls), m_bagc(bagc), m_sbilgi(sbilgi)
{
    // Only a switch to this tab's own page starts a fetch; the switch to the stock page after a
    // failure does not come back here.
    connect(controls.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_controls.tabs->widget(index) == m_controls.page)
            Goster();
    });
}

QString VirtualPosTab::OdemeAdresi(const QString &webRoot, int carino, const QString &cariAdi, const QString &bakiye)
{
    return webRoot + QStringLiteral("tesvarkart.html?carino=") + QString::number(carino)
           + QStringLiteral("&sube=MERKEZ&firmasi=") + cariAdi + QStringLiteral("&bakiye=") + bakiye;
}

QString VirtualPosTab::CariDurumVer()
{
    // A clone carries the same server settings and credentials, so this request leaves the main
    // connection untouched; its Close may keep the socket idle for reuse.
    const std::unique_ptr<DSConnection> connection = m_bagc.CloneConnection();
    QString bakiye;
    try {
        if (OpenConnectionWithRetry(*connection, 0)) {
            TServerMethods1Client proxy(*connection);
            bakiye = proxy.CariDurumVer(m_sbilgi.CARINO());
        }
    } catch (const std::exception &) {
        bakiye.clear();
    }
    connection->Close();
    return bakiye;
}

void VirtualPosTab::Goster()
{
    const QString bakiye = CariDurumVer();
    // Empty covers both a connection that would not open and a call that threw, so no payment page
    // opens without a balance.
    if (bakiye.isEmpty()) {
        ShowTurkishMessage(BaglantiHatasi, MessageKind::Error, OkButton, MessageButton::Ok);
        m_controls.tabs->setCurrentWidget(m_controls.stockPage);
        return;
    }
    const QString address =
        OdemeAdresi(ServerEndpoint::current().webRoot, m_sbilgi.CARINO(), m_sbilgi.CariAdi(), bakiye);

    if (InternetExplorerVersion() >= MinimumEmbeddedBrowserVersion) {
        // The browser control is made on first showing only; every later showing just navigates it
        // to the fresh address.
        if (!m_sitem) {
            m_sitem = createBrowserControl(m_controls.page);
            m_sitem->setObjectName(QStringLiteral("sitem"));
            QVBoxLayout *layout = PageLayout(m_controls.page);
            layout->addWidget(m_sitem);
        }
        m_sitem->navigate(address);
        return;
    }
    const QString browser = ChromePath().trimmed();
    if (!browser.isEmpty()) {
        // An external browser gets the address as one argument, so it is encoded first.
        ShellOpen(browser, {UrlEncode(address)});
        return;
    }
    ShowTurkishMessage(TarayiciYok, MessageKind::Warning, OkButton, MessageButton::Ok);
}

} // namespace vorpa
