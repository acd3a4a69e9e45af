#pragma once

#include <QAbstractSocket>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

namespace vorpa {

// Turkish words for the network failures a user can meet. Qt's own texts are English (or only
// partly translated), and they end up in message boxes, so the program names each failure itself.

/// What went wrong with a socket, e.g. "Bağlantı reddedildi".
QString socketErrorText(QAbstractSocket::SocketError error);

/// Why a server's certificate was not accepted, e.g. "Sunucunun sertifikası güvenilir değil".
QString sslErrorText(QSslError::SslError error);

/// The distinct texts of a handshake's certificate errors, joined by "; ".
QString sslErrorsText(const QList<QSslError> &errors);

/// What went wrong with an HTTP transfer (the update download, pictures).
QString networkReplyErrorText(QNetworkReply::NetworkError error);

} // namespace vorpa
