#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace vorpa {

/// Whether a finished HTTP reply delivered a whole answer: the transfer ended with an HTTP answer
/// and without a transport failure (a connection dropped after the headers is one), and the body
/// is as long as the Content-Length the server announced, where it announced one. An answer with
/// an error status (404, 500) is still a whole answer; what it holds is for the caller to judge.
/// When false, failure (if given) holds the reason in Turkish.
bool IsCompleteAnswer(const QNetworkReply &reply, const QByteArray &body, QString *failure = nullptr);

/// The body of an answer to a request that named its own Accept-Encoding (Qt then leaves the
/// body as it came): decoded with zlib by the answer's Content-Encoding, "gzip" or "deflate"
/// (zlib-wrapped or raw), and unchanged without one or with "identity". False, with the reason
/// in Turkish, for an encoding not asked for or a body that does not decode whole.
bool DecodeContent(const QByteArray &contentEncoding, const QByteArray &body, QByteArray *decoded,
                   QString *failure = nullptr);

} // namespace vorpa
