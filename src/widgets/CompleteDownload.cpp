#include "CompleteDownload.h"

#include "NetworkErrorText.h"

#include <QNetworkReply>

#include <zlib.h>

namespace vorpa {

namespace {

// Errors that only stand for the answer's HTTP status: the transfer itself went through.
bool isStatusOnly(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Inflates body whole with the given zlib window bits (15: zlib wrapper, -15: raw, 31: gzip).
bool inflateWhole(const QByteArray &body, int windowBits, QByteArray *decoded)
{
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return false;
    QByteArray out;
    char chunk[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_OK || status == Z_STREAM_END)
            out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // Input used up before the stream's end: the body was cut short.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_BUF_ERROR;
    }
    // Bytes after the end of the stream are not part of a whole answer either.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (whole)
        *decoded = std::move(out);
    return whole;
}

} // namespace

bool DecodeContent(const QByteArray &contentEncoding, const QByteArray &body, QByteArray *decoded, QString *failure)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    bool ok = false;
    if (encoding.isEmpty() || encoding == "identity") {
        *decoded = body;
        ok = true;
    } else if (encoding == "gzip" || encoding == "x-gzip") {
        ok = inflateWhole(body, 15 + 16, decoded);
    } else if (encoding == "deflate") {
        // Servers disagree on "deflate": the zlib wrapper as written, or the bare stream.
        ok = inflateWhole(body, 15, decoded) || inflateWhole(body, -15, decoded);
    } else {
        if (failure)
            *failure = QStringLiteral("Sunucu istenmeyen bir sıkıştırma ile yanıt verdi (%1)")
                           .arg(QString::fromLatin1(contentEncoding.trimmed()));
        return false;
    }
    if (!ok && failure)
        *failure = QStringLiteral("Sıkıştırılmış yanıt açılamadı (%1)").arg(QString::fromLatin1(encoding));
    return ok;
}

bool IsCompleteAnswer(const QNetworkReply &reply, const QByteArray &body, QString *failure)
{
    const auto fail = [failure](const QString &reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    const bool answered = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reply.error() != QNetworkReply::NoError && !(answered && isStatusOnly(reply.error())))
        return fail(networkReplyErrorText(reply.error()));
    if (!answered)
        return fail(networkReplyErrorText(QNetworkReply::ProtocolFailure));
    // The length counts the bytes as they were delivered (compressed, when the request named its
    // own Accept-Encoding and Qt left the body as it came; Qt drops the header when it decodes).
    if (reply.hasRawHeader("Content-Length")) {
        bool ok = false;
        const qint64 announced = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
        if (!ok || announced != body.size())
            return fail(QStringLiteral("Aktarım eksik kaldı (%1 / %2 bayt)")
                            .arg(body.size())
                            .arg(QString::fromLatin1(reply.rawHeader("Content-Length").trimmed())));
    }
    return true;
}

} // namespace vorpa
