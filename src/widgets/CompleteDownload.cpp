#include "CompleteDownload.h"

#include "NetworkErrorText.h"

#include <QNetworkReply>

namespace vorpa {

namespace {

// Errors that only stand for the answer's HTTP status: the transfer itself went through.
bool isStatusOnly(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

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
    // Qt drops the header when it decompresses the body itself, so a length left here counts
    // the bytes of the body as it was delivered.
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
