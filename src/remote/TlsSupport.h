#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QString>

#include <optional>

class QObject;
class QTcpSocket;

namespace vorpa {

/// What a server shows clients over TLS: its certificate (then any intermediate ones) and the
/// certificate's private key.
struct TlsIdentity {
    QList<QSslCertificate> chain;
    QSslKey key;
};

/// Reads a PEM certificate chain and its PEM private key (RSA or EC, not encrypted). Nothing, with
/// a Turkish reason in error, when a file cannot be read or holds no such thing.
std::optional<TlsIdentity> loadTlsIdentity(const QString &certificateFile, const QString &keyFile, QString *error);

/// The PEM certificates a client trusts (a server certificate itself, or an authority that issued
/// it). Empty, with a Turkish reason in error, when the file cannot be read or holds none.
QList<QSslCertificate> loadTrustedCertificates(const QString &fileName, QString *error);

/// The cipher suites the server offers: what OpenSSL supports, less the TLS 1.2 suites with a
/// SHA-1 or MD5 message authentication code; TLS 1.3 unchanged.
QList<QSslCipher> serverCiphers();

/// The socket of an accepted connection, owned by parent: plain TCP without an identity; with one,
/// a QSslSocket that has begun the server side of the handshake and aborts the connection when the
/// handshake fails (a plain client, a client that does not trust us). Reads and writes are the
/// plain bytes either way. nullptr when the descriptor cannot be taken over.
QTcpSocket *acceptConnection(qintptr descriptor, const TlsIdentity *identity, QObject *parent);

} // namespace vorpa
