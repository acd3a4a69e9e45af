/*
 * Ties a balances window's life to the page being current: on each tab change it deletes the
 * window when another page is current, and when this page is current and no window exists it
 * creates one, places it in the page, loads balances and shows it.
 */
#include "BalancesTab.h"

#include "staff/bakiyesiparisleru.h"

#include <QTabWidget>

namespace vorpa {

BalancesTab::BalancesTab(QTabWidget *tabs, QWidget *page, DSConnection &bagc, TSonucBilgisi &sbilgi, QObject *parent)
    : QObject(parent), m_tabs(tabs), m_page(page), m_bagc(bagc), m_sbilgi(sbilgi)
{
    connect(m_tabs, &QTabWidget::currentChanged, this, &BalancesTab::currentTabChanged);
}

BalancesTab::~BalancesTab()
{
    delete m_window.data();
}

Tbakiyesiparisler *BalancesTab::benimbakiyesiparisler() const
{
    return m_window;
}

void BalancesTab::currentTabChanged()
{
    if (m_tabs->currentWidget() != m_page) {
        // The QPointer is null once the window is gone, so this delete is harmless when nothing is
        // held.
        delete m_window.data();
        return;
    }
    if (m_window)
        return;
    std::unique_ptr<Tbakiyesiparisler> window =
        Tbakiyesiparisler::Ac(m_page, m_bagc, m_sbilgi, Tbakiyesiparisler::Acan::Sekme);
    window->Yerles(m_page);
    m_window = window.release();
    m_window->BakiyeAlalim();
    m_window->show();
}

} // namespace vorpa
