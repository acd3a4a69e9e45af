#include "EmbeddedBrowser.h"

#include <QStandardPaths>

namespace vorpa {

namespace {

struct Engine {
    BrowserFactory factory;
    int version = 0;
};

Engine &engine()
{
    static Engine installed;
    return installed;
}

} // namespace

void setEmbeddedBrowser(BrowserFactory factory, int majorVersion)
{
    engine().version = factory ? majorVersion : 0;
    engine().factory = std::move(factory);
}

BrowserControl *createBrowserControl(QWidget *parent)
{
    return engine().factory ? engine().factory(parent) : nullptr;
}

} // namespace vorpa

int InternetExplorerVersion()
{
    return vorpa::engine().version;
}

QString ChromePath()
{
    // Browsers that take an address as their argument, most like the payment page's own
    // target first; xdg-open hands it to whatever browser the desktop prefers.
    static const char *const programs[] = {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser",
                                           "firefox", "firefox-esr", "xdg-open"};
    for (const char *program : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return path;
    }
    return {};
}
