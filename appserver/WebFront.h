#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>

namespace vorpa {

/// What keeps the web side up whatever its callers send. Defaults are what a deployment uses;
/// tests shorten the time-outs.
struct WebLimits {
    /// Open web connections at once, and from one address.
    int maxConnections = 100;
    int maxPerAddress = 32;
    /// The request line and header block of a request must be in within this (from the
    /// connection, or from the first byte of a later request on it).
    std::chrono::milliseconds headTimeout = std::chrono::seconds(10);
    /// The whole request must be in within this, and an answer must keep moving within it.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(20);
    /// A kept-alive connection without a new request is closed after this.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(5);
    /// Larger parts are refused with 414, 431 and 413: the forms need a few kilobytes.
    int maxRequestLine = 8 * 1024;
    int maxHeaderBytes = 16 * 1024;
    int maxHeaderCount = 64;
    qint64 maxBody = 64 * 1024;
    /// What the requests being read may hold together; the one that would go beyond is
    /// answered 503.
    qint64 memoryBudget = 8ll * 1024 * 1024;
};

/// One complete request, read within the limits.
struct WebRequest {
    QByteArray method; // GET, HEAD or POST
    QUrl url;          // path and query as sent
    QByteArray body;
    bool isPost() const { return method == "POST"; }
    QUrlQuery query() const { return QUrlQuery(url); }
};

struct WebResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    /// When set the body is this file, sent in pieces as the client takes them.
    QString file;
};

/// The web side's own HTTP/1.1 front: it accepts the connections, reads each request within the
/// limits and deadlines, and only hands a complete request to the handler. Keep-alive and
/// "Connection: close" are honoured; when the connections run short (in all, or from one
/// address) the idle kept-alive ones are closed first, then the oldest unfinished request.
/// Lives on the thread that creates it; the handler runs there.
class WebFront {
public:
    using Handler = std::function<WebResponse(const WebRequest &)>;

    WebFront(const WebLimits &limits, Handler handler);
    ~WebFront();
    WebFront(const WebFront &) = delete;
    WebFront &operator=(const WebFront &) = delete;

    /// The port listened on, 0 when listening failed.
    quint16 listen(const QHostAddress &address, quint16 port);
    /// Connections open right now.
    int connectionCount() const;

    /// The standard reason phrase of a status the front answers with.
    static QByteArray reasonPhrase(int status);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vorpa
