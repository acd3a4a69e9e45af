/*
 * Serves HTTP/1.0 and HTTP/1.1 over a QTcpServer and hands each complete request to one handler,
 * called on the server's thread. Impl accepts sockets and keeps the totals: live connections,
 * connections per client address, and the request bytes held against a shared memory budget. When
 * a cap is reached it closes the least valuable connection, or answers 503 when none can be
 * closed. Each Connection reads bytes into a buffer, parses the head, waits for the Content-Length
 * body, calls the handler, and writes the answer (a body, or a file streamed in pieces). It then
 * stays open for the next request or closes, with one timer per connection driving the timeouts of
 * its current state. When a connection finishes it reports to Impl::ended, which removes it from
 * the counts.
 */
#include "WebFront.h"

#include "LogText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace vorpa {

namespace {

// Qt reads at most this much ahead of us per socket; the rest waits in the kernel.
constexpr qint64 kSocketReadBuffer = 16 * 1024;
// A file answer is handed to the socket in pieces of this size, one more when it is taken.
constexpr qint64 kFilePiece = 64 * 1024;
// After a refusal the client's remaining bytes are read and dropped for this long (so that it
// sees the answer rather than a reset), then the connection is cut.
constexpr auto kDrainTime = std::chrono::seconds(2);
// More drained bytes than this during a refusal cut the connection at once, before kDrainTime runs
// out.
constexpr qint64 kDrainBytes = 16ll * 1024 * 1024;
// Refused newcomers that are still being told "busy"; beyond, they are cut without a word.
constexpr int kMaxRefusing = 32;

// Both %1 places take the title, and the title and text are inserted as they are given.
QByteArray htmlPage(const QString &title, const QString &text)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body><h1>%1</h1>\n<p>%2</p>\n</body></html>\n")
        .arg(title, text)
        .toUtf8();
}

/// The address a per-address count is kept under (an IPv4 address mapped into IPv6 counts as
/// the IPv4 one).
QString addressKey(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// Matches one token of a comma-separated header value, ignoring case and surrounding spaces;
// "Keep-Alive, Upgrade" holds "keep-alive".
bool hasToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// A header block that is refused: its status and the Turkish reason shown.
struct Refusal {
    // 0 means the head was accepted; parseHead then returns a default Refusal.
    int status = 0;
    QString text;
};

// The parsed request head. contentLength stays 0 when no Content-Length is sent, and close means
// the connection ends after this answer.
struct Head {
    QByteArray method;
    QUrl url;
    bool http10 = false;
    qint64 contentLength = 0;
    bool close = false;
    bool expectContinue = false;
};

} // namespace

// Owns the listening socket and every Connection (each is its QObject child). It also keeps the
// per-address counts and the bytes that all connections together hold.
class WebFront::Impl : public QTcpServer {
public:
    class Connection;

    Impl(const WebLimits &limits, Handler handler)
        : m_limits(limits)
        , m_handler(std::move(handler))
    {
        // Out of descriptors, Qt stops accepting; try again shortly instead of never.
        QObject::connect(this, &QTcpServer::acceptError, this, [this] {
            QTimer::singleShot(200, this, [this] { resumeAccepting(); });
        });
    }
    ~Impl() override;

    const WebLimits &limits() const { return m_limits; }
    // Counts the connections that have not yet finished, because finish removes a connection at
    // once through ended.
    int count() const { return int(m_connections.size()); }

    /// Adds bytes (negative: releases them) to what the requests being read hold; false when
    /// that would go beyond the budget (then nothing is added).
    bool reserve(qint64 delta)
    {
        // Example: with a budget of 1000 and 900 held, reserve(200) fails and leaves 900 held. A
        // negative delta always succeeds.
        if (delta > 0 && m_held + delta > m_limits.memoryBudget)
            return false;
        m_held += delta;
        return true;
    }

    // The handler runs synchronously, so a slow handler holds up every connection. answer catches
    // its exceptions.
    WebResponse handle(const WebRequest &request) { return m_handler(request); }
    void ended(Connection *connection);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Connection *victim(const QString &address) const;
    void refuseBusy(QTcpSocket *socket);

    WebLimits m_limits;
    Handler m_handler;
    std::vector<Connection *> m_connections;
    // Live connections per addressKey; ended erases an entry when its count reaches zero.
    QHash<QString, int> m_perAddress;
    // The sum of every connection's m_accounted.
    qint64 m_held = 0;
    // Sockets answered by refuseBusy that have not yet been destroyed.
    int m_refusing = 0;
};

// One client socket, which it takes as a child so that both are deleted together. It moves through
// State and records what it holds in the owner's budget.
class WebFront::Impl::Connection : public QObject {
public:
    // Reading: a request is arriving. Idle: kept alive and waiting. Writing: an answer is going
    // out. Draining: a refusal was sent and incoming bytes are discarded. Closing: the socket is
    // disconnecting.
    enum class State { Reading, Idle, Writing, Draining, Closing };

    Connection(Impl &owner, QTcpSocket *socket, QString address)
        : QObject(&owner)
        , m_owner(owner)
        , m_limits(owner.limits())
        , m_socket(socket)
        , m_address(std::move(address))
    {
        m_socket->setParent(this);
        // Caps Qt's read-ahead so that the memory budget governs most of what a connection holds.
        m_socket->setReadBufferSize(kSocketReadBuffer);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { onTimeout(); });
        // Each step that may allocate runs inside guarded, so a failed allocation drops only this
        // connection.
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { guarded([this] { pump(); }); });
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { guarded([this] { onBytesWritten(); }); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        // The first request's head is due from the moment of connecting.
        m_requestStarted.start();
        m_timer.start(qMin(m_limits.headTimeout, m_limits.requestTimeout));
        // The socket may have disconnected, or already hold data, before these signals were
        // connected. The step is queued so that it runs after incomingConnection has added this
        // connection to m_connections, where ended can find it.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        else if (m_socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, [this] { guarded([this] { pump(); }); }, Qt::QueuedConnection);
    }

    // Returns any share of the budget still held, including when Impl's destructor deletes the
    // connection directly.
    ~Connection() override { release(); }

    const QString &address() const { return m_address; }
    State state() const { return m_state; }
    /// Whether it may be closed to make room: anything but an answer being written.
    bool evictable() const { return !m_finished && m_state != State::Writing; }
    /// Which goes first when room is needed (lower first): one being closed anyway, an idle
    /// kept-alive one, then an unfinished request; within a rank the oldest.
    int evictionRank() const
    {
        // Example: Draining and Closing rank 0, Idle ranks 1, and Reading ranks 2.
        return m_state == State::Draining || m_state == State::Closing ? 0 : m_state == State::Idle ? 1 : 2;
    }
    // The start time against the clock's reference, so a smaller value means an earlier start.
    // Idle connections count from the end of their last answer.
    qint64 since() const { return m_state == State::Idle ? m_idleSince.msecsSinceReference() : m_requestStarted.msecsSinceReference(); }

    // abort may emit disconnected, which already calls finish. The second call returns early
    // because m_finished is set.
    void drop()
    {
        if (m_finished)
            return;
        m_socket->abort();
        finish();
    }

private:
    /// Runs a step of the connection; a failed allocation ends this connection, never the process.
    template <typename Step>
    void guarded(const Step &step)
    {
        // Only std::bad_alloc is caught here, and any other exception goes on to the caller.
        try {
            step();
        } catch (const std::bad_alloc &) {
            text::logForOperator(QStringLiteral("web-memory"),
                                 QStringLiteral("Web isteği için bellek ayrılamadı; bağlantı kapatıldı."));
            drop();
        }
    }

    void pump()
    {
        if (m_finished)
            return;
        if (m_state == State::Draining) {
            drain();
            return;
        }
        if (m_state != State::Reading && m_state != State::Idle)
            return; // the next request is read once the answer is out
        // readIn can refuse because of the budget and switch to Draining, so the state is checked
        // again before parsing.
        readIn();
        if (m_state == State::Reading || m_state == State::Idle)
            process();
    }

    /// Takes what the socket holds into the request buffer, within what the current request may
    /// still need (one byte more shows that a limit is passed) and the shared budget.
    void readIn()
    {
        // Example: with maxRequestLine 8192 and maxHeaderBytes 8192, a head still being read may
        // fill 16389 bytes. That is one byte past 16388, so an oversized head is detected instead
        // of waited on. Once the head is known, reading stops at the end of this request's body,
        // and the bytes of a following request stay in the socket.
        const qint64 headCap = m_limits.maxRequestLine + m_limits.maxHeaderBytes + 4;
        const qint64 cap = m_headLength > 0 ? m_headLength + m_head.contentLength : headCap + 1;
        const qint64 room = cap - m_buffer.size();
        const qint64 wanted = qMin(room, m_socket->bytesAvailable());
        if (wanted <= 0)
            return;
        // Charges the budget before the bytes are read. A refusal here discards what was buffered.
        if (!m_owner.reserve(wanted)) {
            refuse(503, QStringLiteral("Sunucu şu anda çok yoğun; lütfen biraz sonra tekrar deneyiniz."));
            return;
        }
        m_accounted += wanted;
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + wanted);
        const qint64 got = m_socket->read(m_buffer.data() + old, wanted);
        // A short read (or -1) shrinks the buffer back. m_accounted keeps the reserved amount
        // until settle or release.
        m_buffer.resize(old + qMax<qint64>(0, got));
    }

    void process()
    {
        if (m_buffer.isEmpty())
            return;
        // The first byte of a new request on a kept-alive connection restarts the request clock
        // and the head timeout.
        if (m_state == State::Idle) {
            m_state = State::Reading;
            m_requestStarted.start();
            m_timer.start(qMin(m_limits.headTimeout, m_limits.requestTimeout));
        }
        if (m_headLength == 0) {
            // Takes whichever head end comes first, CRLF CRLF or bare LF LF. For "GET /
            // HTTP/1.1\n\n", bare is 14, so end = 14, separator = 2 and m_headLength = 16.
            qsizetype end = m_buffer.indexOf("\r\n\r\n");
            qsizetype separator = 4;
            const qsizetype bare = m_buffer.indexOf("\n\n");
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                separator = 2;
            }
            const qsizetype lineEnd = m_buffer.indexOf('\n');
            // The request line is too long when no newline has arrived within maxRequestLine
            // bytes, or when the first newline lies beyond it.
            if ((lineEnd < 0 && m_buffer.size() > m_limits.maxRequestLine) || lineEnd > m_limits.maxRequestLine) {
                refuse(414, QStringLiteral("İstenen adres çok uzun."));
                return;
            }
            if (end < 0) {
                // Counts the header bytes after the request line; if no newline has arrived yet,
                // qMax counts from 0.
                if (m_buffer.size() - qMax<qsizetype>(lineEnd, 0) > m_limits.maxHeaderBytes)
                    refuse(431, QStringLiteral("İsteğin başlık alanları çok büyük."));
                return;
            }
            if (end - lineEnd > m_limits.maxHeaderBytes) {
                refuse(431, QStringLiteral("İsteğin başlık alanları çok büyük."));
                return;
            }
            const Refusal refusal = parseHead(m_buffer.left(end));
            if (refusal.status != 0) {
                refuse(refusal.status, refusal.text);
                return;
            }
            // The head is complete; from here on only the body decides when the request is whole.
            m_headLength = end + separator;
            if (m_head.contentLength > 0) {
                // The body gets only what is left of requestTimeout. Example: with 30 s allowed
                // and 4 s spent on the head, 26 s remain.
                m_timer.start(qMax(std::chrono::milliseconds(0),
                                   m_limits.requestTimeout - std::chrono::milliseconds(m_requestStarted.elapsed())));
                // The client is told to send its body only when none of it has arrived yet.
                if (m_head.expectContinue && m_buffer.size() == m_headLength)
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                // What is already in Qt's buffer may hold the body.
                readIn();
                if (m_state != State::Reading)
                    return;
            }
        }
        // Waits for the whole body; the next readyRead brings more.
        if (m_buffer.size() < m_headLength + m_head.contentLength)
            return;
        answer();
    }

    // Fills m_head afresh from the head block, which ends before the blank line. It returns the
    // first problem found, as an HTTP status and text.
    Refusal parseHead(const QByteArray &block)
    {
        m_head = Head();
        QList<QByteArray> lines = block.split('\n');
        for (QByteArray &line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        // Exactly three space-separated parts are needed. An empty block or a doubled space gives
        // another count and 400.
        const QList<QByteArray> parts = lines.first().split(' ');
        if (parts.size() != 3 || parts[1].isEmpty())
            return {400, QStringLiteral("İstek anlaşılamadı.")};
        const QByteArray &version = parts[2];
        if (version != "HTTP/1.1" && version != "HTTP/1.0")
            return {505, QStringLiteral("Bu HTTP sürümü desteklenmiyor.")};
        m_head.http10 = version == "HTTP/1.0";
        m_head.method = parts[0];
        if (m_head.method != "GET" && m_head.method != "HEAD" && m_head.method != "POST")
            return {501, QStringLiteral("Bu istek yöntemi desteklenmiyor.")};
        if (!parts[1].startsWith('/') && !parts[1].startsWith("http://"))
            return {400, QStringLiteral("İstenen adres geçersiz.")};
        m_head.url = QUrl::fromEncoded(parts[1]);
        if (!m_head.url.isValid())
            return {400, QStringLiteral("İstenen adres geçersiz.")};
        // The count leaves out the request line. A blank line cannot appear here because the block
        // ends at the first one.
        if (lines.size() - 1 > m_limits.maxHeaderCount)
            return {431, QStringLiteral("İsteğin başlık alanları çok fazla.")};
        bool keepAlive = false;
        bool lengthSeen = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            const qsizetype colon = line.indexOf(':');
            // An empty name, or a continuation line starting with a space or tab, is rejected.
            if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t'))
                return {400, QStringLiteral("İsteğin başlık alanları bozuk.")};
            const QByteArray name = line.left(colon).toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.contains(' ') || name.contains('\t'))
                return {400, QStringLiteral("İsteğin başlık alanları bozuk.")};
            if (name == "content-length") {
                bool ok = false;
                const qint64 length = value.toLongLong(&ok);
                // toLongLong alone would accept "+5". The digit check also rejects signs, so "-1"
                // and "+5" give 400. A repeated Content-Length is accepted only when it has the
                // same value.
                const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (!ok || !digits || (lengthSeen && length != m_head.contentLength))
                    return {400, QStringLiteral("İstek gövdesinin uzunluğu geçersiz.")};
                lengthSeen = true;
                m_head.contentLength = length;
            } else if (name == "transfer-encoding") {
                // Any Transfer-Encoding at all is refused, so a body's length comes only from
                // Content-Length.
                return {501, QStringLiteral("Parçalı gönderilen istekler desteklenmiyor.")};
            } else if (name == "connection") {
                // The tokens add up across repeated Connection headers.
                m_head.close = m_head.close || hasToken(value, "close");
                keepAlive = keepAlive || hasToken(value, "keep-alive");
            } else if (name == "expect") {
                if (value.compare("100-continue", Qt::CaseInsensitive) != 0)
                    return {417, QStringLiteral("Bu beklenti karşılanamıyor.")};
                m_head.expectContinue = true;
            }
        }
        // HTTP/1.0 closes after the answer unless the client asked for keep-alive.
        if (m_head.http10 && !keepAlive)
            m_head.close = true;
        // Checked after every header line has been parsed, so a malformed header is reported
        // before size.
        if (m_head.contentLength > m_limits.maxBody)
            return {413, QStringLiteral("Gönderilen bilgiler çok büyük.")};
        return {};
    }

    void answer()
    {
        WebRequest request;
        request.method = m_head.method;
        request.url = m_head.url;
        // Copies exactly this request's body. Bytes of a following request stay in m_buffer.
        request.body = m_buffer.mid(m_headLength, m_head.contentLength);
        // What came after this request (a pipelined next one) stays for later.
        m_buffer.remove(0, m_headLength + m_head.contentLength);
        // Resetting m_headLength makes the next process call look for a new head.
        m_headLength = 0;
        WebResponse response;
        try {
            response = m_owner.handle(request);
        } catch (const std::bad_alloc &) {
            text::logForOperator(QStringLiteral("web-memory"),
                                 QStringLiteral("Web isteği için bellek ayrılamadı; 500 ile yanıtlandı."));
            response = errorResponse(500, QStringLiteral("Sunucuda bellek yetmedi; lütfen daha sonra tekrar deneyiniz."));
        } catch (const std::exception &) {
            response = errorResponse(500, QStringLiteral("Sunucuda bir hata oluştu; lütfen daha sonra tekrar deneyiniz."));
        }
        // The request is answered: its bytes no longer count (what is left is the next one's).
        request.body.clear();
        // The handler has finished, so this connection's share drops to the bytes of any following
        // request.
        settle();
        // A HEAD answer carries the headers and the length, but no body.
        send(response, m_head.close, m_head.method == "HEAD");
    }

    static WebResponse errorResponse(int status, const QString &text)
    {
        WebResponse response;
        response.status = status;
        response.contentType = QByteArrayLiteral("text/html; charset=utf-8");
        response.body = htmlPage(QString::fromLatin1(WebFront::reasonPhrase(status)), text);
        return response;
    }

    /// Brings this connection's share of the budget down to what its buffer holds.
    void settle()
    {
        const qint64 now = m_buffer.size();
        if (now < m_accounted) {
            m_owner.reserve(now - m_accounted);
            m_accounted = now;
        }
        if (m_buffer.capacity() > 4 * kSocketReadBuffer)
            m_buffer.squeeze();
    }

    void send(const WebResponse &response, bool close, bool headOnly)
    {
        qint64 length = response.body.size();
        // A file that cannot be opened is answered with 404 instead. That error response names no
        // file, so the nested send does not repeat this step.
        if (!response.file.isEmpty()) {
            m_file = std::make_unique<QFile>(response.file);
            if (!m_file->open(QIODevice::ReadOnly)) {
                m_file.reset();
                send(errorResponse(404, QStringLiteral("Dosya bulunamadı.")), close, headOnly);
                return;
            }
            // HEAD reports the file's size but does not keep the file open.
            length = m_file->size();
            if (headOnly)
                m_file.reset();
        }
        m_closeAfter = close;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                        + "\r\nContent-Type: " + response.contentType + "\r\nContent-Length: " + QByteArray::number(length)
                        + "\r\nX-Content-Type-Options: nosniff\r\nConnection: " + (close ? "close" : "keep-alive")
                        + "\r\n\r\n";
        m_state = State::Writing;
        m_timer.start(m_limits.requestTimeout);
        m_socket->write(head);
        if (!headOnly && !response.body.isEmpty())
            m_socket->write(response.body);
        feedFile();
        // bytesWritten would not be emitted with nothing pending, so the next step is queued
        // instead of waiting for a signal.
        if (m_socket->bytesToWrite() == 0)
            QMetaObject::invokeMethod(this, [this] { guarded([this] { onBytesWritten(); }); }, Qt::QueuedConnection);
    }

    void feedFile()
    {
        // Reads a 64 KiB piece whenever less than 64 KiB waits in the socket, so under 128 KiB of
        // the file is held at a time. An empty read ends the file.
        while (m_file && m_socket->bytesToWrite() < kFilePiece) {
            const QByteArray piece = m_file->read(kFilePiece);
            if (piece.isEmpty()) {
                m_file.reset();
                break;
            }
            m_socket->write(piece);
        }
    }

    void onBytesWritten()
    {
        if (m_finished)
            return;
        // Once the refusal has been fully written, the sending side is shut so that the client
        // sees the end of the answer.
        if (m_state == State::Draining || m_state == State::Closing) {
            if (m_socket->bytesToWrite() == 0 && m_state == State::Draining)
                halfClose();
            return;
        }
        if (m_state != State::Writing)
            return;
        m_timer.start(m_limits.requestTimeout); // progress: the answer keeps moving
        feedFile();
        // The answer is done only when the socket has written everything and the file is used up.
        if (m_socket->bytesToWrite() > 0 || m_file)
            return;
        if (m_closeAfter) {
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            // disconnectFromHost may complete at once. finish is safe to reach twice, because
            // m_finished stops the second call.
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                finish();
            return;
        }
        m_state = State::Idle;
        m_idleSince.start();
        m_timer.start(m_limits.idleTimeout);
        // A pipelined request already buffered will not raise readyRead again, so it is processed
        // now.
        if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
            pump();
    }

    /// Answers with a refusal and closes: the answer is sent, then the client's remaining bytes
    /// are read and dropped for a short while so that it sees the answer rather than a reset.
    void refuse(int status, const QString &text)
    {
        // A connection is refused at most once. Later causes during Draining or Closing are
        // ignored.
        if (m_finished || m_state == State::Draining || m_state == State::Closing)
            return;
        m_buffer.clear();
        m_buffer.squeeze();
        // The buffer is empty here, so settle returns this connection's whole share to the budget.
        settle();
        m_accounted = 0;
        m_headLength = 0;
        m_file.reset();
        const WebResponse response = errorResponse(status, text);
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                              + "\r\nContent-Type: " + response.contentType + "\r\nContent-Length: "
                              + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        // From here m_timer measures the drain time. Its timeout drops the connection.
        m_state = State::Draining;
        m_drained = 0;
        m_timer.start(kDrainTime);
        m_socket->write(head + response.body);
        // Reads anything already waiting; later bytes arrive through pump, which calls drain
        // again.
        drain();
    }

    void halfClose()
    {
#ifdef Q_OS_UNIX
        // On Unix, shuts only the sending side, once, so that the client receives the end of the
        // answer while its remaining bytes can still be read. On other systems the drain ends by
        // timer or by byte count.
        if (!m_halfClosed && m_socket->socketDescriptor() >= 0) {
            m_halfClosed = true;
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        }
#endif
    }

    void drain()
    {
        // Discards what the client still sends without holding it in the budget.
        char scratch[16 * 1024];
        while (m_socket->bytesAvailable() > 0) {
            const qint64 got = m_socket->read(scratch, sizeof scratch);
            if (got <= 0)
                break;
            m_drained += got;
        }
        if (m_drained > kDrainBytes)
            drop();
        else if (m_socket->bytesToWrite() == 0)
            halfClose();
    }

    void onTimeout()
    {
        if (m_finished)
            return;
        switch (m_state) {
        case State::Reading:
            refuse(408, QStringLiteral("İstek zamanında tamamlanmadı."));
            break;
        case State::Idle:
            // An idle connection is closed gracefully. If the close does not finish within
            // requestTimeout, the next timeout in Closing drops it.
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            m_timer.start(m_limits.requestTimeout);
            break;
        case State::Writing:
        case State::Draining:
        case State::Closing:
            drop(); // the client does not take what it is sent, or is done with
            break;
        }
    }

    // Runs at most once. It releases the budget, leaves the owner's lists, and deletes later,
    // because it can be called from a signal of this connection's own socket.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        m_file.reset();
        release();
        m_owner.ended(this);
        deleteLater();
    }

    void release()
    {
        if (m_accounted > 0) {
            m_owner.reserve(-m_accounted);
            m_accounted = 0;
        }
        // Assigning an empty array frees the buffer's memory, where clear alone might keep the
        // capacity.
        m_buffer = QByteArray();
    }

    Impl &m_owner;
    // Refers to the owner's limits, which live as long as the owner does.
    const WebLimits &m_limits;
    QTcpSocket *m_socket;
    QString m_address;
    QTimer m_timer;
    QElapsedTimer m_requestStarted;
    QElapsedTimer m_idleSince;
    QByteArray m_buffer;
    qint64 m_accounted = 0; // this connection's share of the budget
    qsizetype m_headLength = 0; // of the request being read, once its head is complete
    Head m_head;
    std::unique_ptr<QFile> m_file;
    // Bytes discarded since the refusal, compared against kDrainBytes.
    qint64 m_drained = 0;
    State m_state = State::Reading;
    bool m_closeAfter = false;
    // Keeps shutdown to a single call.
    bool m_halfClosed = false;
    bool m_finished = false;
};

WebFront::Impl::~Impl()
{
    // Stops accepting first. The list is then moved out, so m_connections is already empty while
    // each connection is deleted.
    QTcpServer::close();
    const auto connections = std::move(m_connections);
    m_connections.clear();
    for (Connection *connection : connections)
        delete connection;
}

void WebFront::Impl::incomingConnection(qintptr descriptor)
{
    // The socket starts as Impl's child and passes to its Connection. It stays Impl's child when
    // refuseBusy keeps it.
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    try {
        const QString address = addressKey(socket->peerAddress());
        // Room is made by closing what is least worth keeping: idle kept-alive connections, then
        // the request that has been arriving longest (a slow client's); a connection whose answer
        // is being written is never cut for a newcomer.
        if (m_perAddress.value(address) >= m_limits.maxPerAddress || count() >= m_limits.maxConnections) {
            // At the per-address cap the victim must come from this address. At the total cap, an
            // empty address lets victim choose the busiest one.
            Connection *out = victim(m_perAddress.value(address) >= m_limits.maxPerAddress ? address : QString());
            if (!out) {
                refuseBusy(socket);
                return;
            }
            // drop runs finish and ended synchronously, so the counts already have room when the
            // newcomer is added below.
            out->drop();
        }
        auto *connection = new Connection(*this, socket, address);
        m_connections.push_back(connection);
        ++m_perAddress[address];
    } catch (const std::bad_alloc &) {
        socket->abort();
        socket->deleteLater();
        text::logForOperator(QStringLiteral("web-memory"),
                             QStringLiteral("Web bağlantısı için bellek ayrılamadı; bağlantı kapatıldı."));
    }
}

// Picks the lowest-ranked, then oldest, evictable connection. Pass 0 looks only at the chosen
// address. Pass 1 widens the search to all addresses only when the caller gave no address, so at
// the total cap the search falls back to any address. Ties in the per-address counts go to
// whichever key the hash yields first.
WebFront::Impl::Connection *WebFront::Impl::victim(const QString &address) const
{
    // Within one address when it is at its cap; otherwise from the address holding the most.
    QString from = address;
    if (from.isEmpty()) {
        int most = 0;
        for (auto it = m_perAddress.cbegin(); it != m_perAddress.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                from = it.key();
            }
        }
    }
    Connection *best = nullptr;
    auto better = [](const Connection *a, const Connection *b) {
        if (a->evictionRank() != b->evictionRank())
            return a->evictionRank() < b->evictionRank();
        return a->since() < b->since();
    };
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (Connection *c : m_connections) {
            if (!c->evictable() || (pass == 0 && c->address() != from))
                continue;
            if (!best || better(c, best))
                best = c;
        }
        if (!address.isEmpty())
            break; // at the per-address cap only that address's own connections make room
    }
    return best;
}

void WebFront::Impl::refuseBusy(QTcpSocket *socket)
{
    // Beyond kMaxRefusing sockets already being told "busy", a newcomer is cut with no answer.
    if (m_refusing >= kMaxRefusing) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_refusing;
    // The count drops however the socket ends: when the client disconnects, or when the
    // requestTimeout timer aborts it.
    QObject::connect(socket, &QObject::destroyed, this, [this] { --m_refusing; });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_limits.requestTimeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    const QByteArray body = htmlPage(QStringLiteral("Sunucu Meşgul"),
                                     QStringLiteral("Sunucu şu anda çok yoğun; lütfen biraz sonra tekrar deneyiniz."));
    // Retry-After asks the client to wait 5 seconds before trying again.
    socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nRetry-After: 5\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void WebFront::Impl::ended(Connection *connection)
{
    const auto it = std::find(m_connections.begin(), m_connections.end(), connection);
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    const auto count = m_perAddress.find(connection->address());
    // Entries that reach zero are erased, so the hash holds only addresses with live connections.
    if (count != m_perAddress.end() && --count.value() <= 0)
        m_perAddress.erase(count);
}

WebFront::WebFront(const WebLimits &limits, Handler handler)
    : d(std::make_unique<Impl>(limits, std::move(handler)))
{
}

WebFront::~WebFront() = default;

quint16 WebFront::listen(const QHostAddress &address, quint16 port)
{
    // Returns the port actually bound, which differs from the one asked when port is 0. It returns
    // 0 when listening fails.
    return d->listen(address, port) ? d->serverPort() : 0;
}

int WebFront::connectionCount() const
{
    return d->count();
}

QByteArray WebFront::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Any status not listed gets the placeholder phrase "Status".
    default: return "Status";
    }
}

} // namespace vorpa
