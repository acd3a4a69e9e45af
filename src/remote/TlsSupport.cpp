/*
 * Builds the server's TLS pieces: it reads PEM files into a certificate chain and key, picks the
 * cipher suites to offer, and wraps each accepted descriptor in a socket. loadTlsIdentity and
 * loadTrustedCertificates both read through readAll, which fills error when a file cannot be
 * opened. acceptConnection returns a plain QTcpSocket without an identity; with one, it configures
 * a QSslSocket with serverCiphers() and starts its handshake. Failures come back as nullopt, an
 * empty list or nullptr, and error is only written when it is not null.
 */
#include "TlsSupport.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>

namespace vorpa {

namespace {

// Gives nullopt only when the file cannot be opened; a readable empty file gives an empty array,
// and the callers' own "no certificate" or "no key" checks then report it.
std::optional<QByteArray> readAll(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Dosya okunamadı: %1").arg(fileName);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

QList<QSslCipher> serverCiphers()
{
    // TLS 1.2 suites that authenticate with a SHA-1 (or MD5) MAC are dropped; their OpenSSL names
    // end in "-SHA" ("-MD5"). The TLS 1.3 suites ("TLS_...") all use AEAD and stay as they are.
    QList<QSslCipher> kept;
    // Example: "ECDHE-RSA-AES128-SHA" ends in "-SHA" and is dropped, while
    // "ECDHE-RSA-AES128-GCM-SHA256" ends in "-SHA256" and is kept.
    for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers()) {
        const QString name = cipher.name();
        if (name.startsWith(QLatin1String("TLS_"))
            || (!name.endsWith(QLatin1String("-SHA")) && !name.endsWith(QLatin1String("-MD5"))))
            kept << cipher;
    }
    return kept;
}

std::optional<TlsIdentity> loadTlsIdentity(const QString &certificateFile, const QString &keyFile, QString *error)
{
    // The certificate file is read first, and a failure returns before the key file is opened, so
    // error then names the certificate file.
    const std::optional<QByteArray> certificates = readAll(certificateFile, error);
    if (!certificates)
        return std::nullopt;
    const std::optional<QByteArray> keyText = readAll(keyFile, error);
    if (!keyText)
        return std::nullopt;
    TlsIdentity identity;
    // Every PEM certificate in the file is taken in file order as the chain; an empty result means
    // the file held none.
    identity.chain = QSslCertificate::fromData(*certificates, QSsl::Pem);
    if (identity.chain.isEmpty()) {
        if (error)
            *error = QStringLiteral("Sertifika dosyasında PEM biçiminde sertifika yok: %1").arg(certificateFile);
        return std::nullopt;
    }
    // RSA is tried first, then EC, and the first key that parses is kept. No passphrase is passed,
    // so an encrypted key stays null under both and ends in the error below.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        identity.key = QSslKey(*keyText, algorithm, QSsl::Pem);
        if (!identity.key.isNull())
            break;
    }
    if (identity.key.isNull()) {
        if (error)
            *error = QStringLiteral("Anahtar dosyasında şifresiz bir PEM özel anahtarı yok: %1").arg(keyFile);
        return std::nullopt;
    }
    return identity;
}

// The list is empty both when the file cannot be read and when it holds no PEM certificate; only
// error tells the two apart.
QList<QSslCertificate> loadTrustedCertificates(const QString &fileName, QString *error)
{
    const std::optional<QByteArray> text = readAll(fileName, error);
    if (!text)
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(*text, QSsl::Pem);
    if (certificates.isEmpty() && error)
        *error = QStringLiteral("Dosyada PEM biçiminde sertifika yok: %1").arg(fileName);
    return certificates;
}

QTcpSocket *acceptConnection(qintptr descriptor, const TlsIdentity *identity, QObject *parent)
{
    if (!identity) {
        auto *socket = new QTcpSocket(parent);
        // When the descriptor cannot be taken over, the socket is deleted here so that the parent
        // does not keep an unusable child.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return nullptr;
        }
        return socket;
    }
    auto *socket = new QSslSocket(parent);
    // The whole configuration is set before the descriptor is adopted and the handshake started,
    // so the first handshake already uses these ciphers, this chain and this key.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(identity->chain);
    configuration.setPrivateKey(identity->key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCiphers(serverCiphers());
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients prove who they are by logging in
    socket->setSslConfiguration(configuration);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    // Nothing may be read or written in clear: a failed handshake ends the connection.
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket] {
        if (!socket->isEncrypted())
            socket->abort();
    });
    // Returns at once; the handshake then goes on in the I/O thread's event loop.
    socket->startServerEncryption();
    return socket;
}

} // namespace vorpa
