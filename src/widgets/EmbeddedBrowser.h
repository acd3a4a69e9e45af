#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vorpa {

/// A web page shown inside a window. The program gets its one implementation from the browser
/// engine it is built with (see src/webbrowser); a build without an engine has none, and pages
/// then go to the system's browser instead.
class BrowserControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    /// Loads the address as written (not encoded beforehand).
    virtual void navigate(const QString &address) = 0;
    /// The address last asked for, as it was given.
    virtual QString address() const = 0;
};

using BrowserFactory = std::function<BrowserControl *(QWidget *parent)>;

/// Installs the embedded engine: how to make a control and the engine's major version. An empty
/// factory removes it. The client's main installs it once; tests install stand-ins.
void setEmbeddedBrowser(BrowserFactory factory, int majorVersion);

/// A new browser control on parent, or nullptr when no engine is installed.
BrowserControl *createBrowserControl(QWidget *parent);

/// The lowest engine version pages are shown with inside the program.
inline constexpr int MinimumEmbeddedBrowserVersion = 15;

} // namespace vorpa

/// The major version of the embedded browser engine, or 0 when the program has none.
int InternetExplorerVersion();

/// The first browser program found on the search path (Chrome, Chromium, Firefox, then the
/// desktop's opener of addresses), or empty when there is none.
QString ChromePath();
