#pragma once

#include "WebFront.h"

#include <QHostAddress>
#include <QString>

#include <memory>

namespace vorpa {

class Store;

/// The server's web side: stock pictures, the card payment page, the access request form, the
/// client setup download and a home page. Lives on the thread that creates it.
class WebSite {
public:
    /// setupFile: what "/exe/VorpaSetup.exe" serves; empty for none.
    WebSite(Store &store, const QString &setupFile);
    ~WebSite();

    /// Sizes, deadlines and connection caps of the web requests. Set before listen().
    void setLimits(const WebLimits &limits);
    /// The port listened on, 0 when listening failed.
    quint16 listen(const QHostAddress &address, quint16 port);

private:
    WebResponse answer(const WebRequest &request);
    WebResponse picture(const WebRequest &request);
    WebResponse paymentPage(const WebRequest &request);
    WebResponse accessRequest(const WebRequest &request);

    Store &m_store;
    QString m_setupFile;
    WebLimits m_limits;
    std::unique_ptr<WebFront> m_front;
};

} // namespace vorpa
