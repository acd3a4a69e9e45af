#pragma once

#include <QObject>
#include <QPointer>

class QTabWidget;
class QWidget;
class Tbakiyesiparisler;
class TSonucBilgisi;

namespace vorpa {

class DSConnection;

/// The "Bakiyeler" tab: while the tab is shown it holds a balances window of its own, made
/// anew each time the tab is chosen and freed as soon as another tab is.
class BalancesTab : public QObject {
    Q_OBJECT
public:
    BalancesTab(QTabWidget *tabs, QWidget *page, DSConnection &bagc, TSonucBilgisi &sbilgi, QObject *parent = nullptr);
    ~BalancesTab() override;

    /// The window shown in the tab; null while the tab is not shown.
    Tbakiyesiparisler *benimbakiyesiparisler() const;

private:
    void currentTabChanged();

    QTabWidget *m_tabs;
    QWidget *m_page;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    // The page owns the window as its child, so it may go with the page first.
    QPointer<Tbakiyesiparisler> m_window;
};

} // namespace vorpa
