/*
 * Connects Qt WebEngine to the program's embedded-browser hook. PrepareWebEngine sets process-wide
 * options, and InstallWebEngineBrowser registers a factory that wraps a QWebEngineView in a
 * BrowserControl, passing Chromium's major version along with it.
 */
#include "WebEngineBrowser.h"

#include "EmbeddedBrowser.h"

#include <QCoreApplication>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <unistd.h>

namespace vorpa {

namespace {

/// A browser control that is a QWebEngineView filling the control.
class WebEngineControl : public BrowserControl {
public:
    explicit WebEngineControl(QWidget *parent)
        : BrowserControl(parent), m_view(new QWebEngineView(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }

    void navigate(const QString &address) override
    {
        // address returns this stored request, not the page's URL after any redirect.
        m_address = address;
        // TolerantMode accepts addresses that are not strictly valid URLs.
        m_view->load(QUrl(address, QUrl::TolerantMode));
    }
    QString address() const override { return m_address; }

private:
    QWebEngineView *m_view;
    QString m_address;
};

int chromiumMajorVersion()
{
    // Takes the part before the first dot as a whole number; text that is not a number gives 0.
    return QString::fromLatin1(qWebEngineChromiumVersion()).section(QLatin1Char('.'), 0, 0).toInt();
}

} // namespace

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Set only when the variable is empty, so a value already set in the environment wins.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void InstallWebEngineBrowser()
{
    setEmbeddedBrowser([](QWidget *parent) -> BrowserControl * { return new WebEngineControl(parent); },
                       chromiumMajorVersion());
}

} // namespace vorpa
