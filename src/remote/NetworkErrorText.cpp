/*
 * Maps Qt socket, SSL and network-reply error codes to short Turkish texts for the user. Several
 * codes share one text, so the user sees a category rather than the exact code. Any code a switch
 * does not list falls back to one generic text placed after that switch. sslErrorsText merges a
 * list of SSL errors into one line with no repeated phrases.
 */
#include "NetworkErrorText.h"

#include <QStringList>

namespace vorpa {

// The switch covers every listed enumerator. UnknownSocketError and any value outside the enum
// both reach the fallback after the switch.
QString socketErrorText(QAbstractSocket::SocketError error)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError: return QStringLiteral("Bağlantı reddedildi");
    case E::RemoteHostClosedError: return QStringLiteral("Sunucu bağlantıyı kapattı");
    case E::HostNotFoundError: return QStringLiteral("Sunucu adı bulunamadı");
    case E::SocketAccessError: return QStringLiteral("Ağa erişim izni yok");
    case E::SocketResourceError: return QStringLiteral("Sistem kaynakları yetersiz");
    case E::SocketTimeoutError: return QStringLiteral("Zaman aşımı");
    case E::DatagramTooLargeError: return QStringLiteral("İleti çok büyük");
    case E::NetworkError: return QStringLiteral("Ağ hatası (bağlantı koptu)");
    case E::AddressInUseError: return QStringLiteral("Adres kullanımda");
    case E::SocketAddressNotAvailableError: return QStringLiteral("Adres bu bilgisayarda kullanılamıyor");
    case E::UnsupportedSocketOperationError: return QStringLiteral("İşlem desteklenmiyor");
    case E::UnfinishedSocketOperationError: return QStringLiteral("Önceki işlem bitmedi");
    case E::ProxyAuthenticationRequiredError: return QStringLiteral("Vekil sunucu kimlik doğrulaması istiyor");
    case E::SslHandshakeFailedError: return QStringLiteral("Güvenli bağlantı kurulamadı");
    case E::ProxyConnectionRefusedError: return QStringLiteral("Vekil sunucu bağlantıyı reddetti");
    case E::ProxyConnectionClosedError: return QStringLiteral("Vekil sunucu bağlantıyı kapattı");
    case E::ProxyConnectionTimeoutError: return QStringLiteral("Vekil sunucu zaman aşımı");
    case E::ProxyNotFoundError: return QStringLiteral("Vekil sunucu bulunamadı");
    case E::ProxyProtocolError: return QStringLiteral("Vekil sunucu yanıtı anlaşılamadı");
    case E::OperationError: return QStringLiteral("Bağlantı bu işleme hazır değil");
    case E::SslInternalError: return QStringLiteral("Şifreleme kitaplığında hata");
    case E::SslInvalidUserDataError: return QStringLiteral("Şifreleme ayarları geçersiz");
    case E::TemporaryError: return QStringLiteral("Geçici ağ hatası");
    // This case breaks instead of returning, so an unknown error shares the generic text with
    // values the switch does not name.
    case E::UnknownSocketError: break;
    }
    return QStringLiteral("Bilinmeyen ağ hatası");
}

// The six codes about the issuer chain collapse into one untrusted-certificate text. The default
// case sends every other code to the generic verification text.
QString sslErrorText(QSslError::SslError error)
{
    using E = QSslError::SslError;
    switch (error) {
    case E::SelfSignedCertificate:
    case E::SelfSignedCertificateInChain:
    case E::UnableToGetLocalIssuerCertificate:
    case E::UnableToGetIssuerCertificate:
    case E::UnableToVerifyFirstCertificate:
    case E::CertificateUntrusted:
        return QStringLiteral("Sunucunun sertifikası güvenilir değil");
    case E::HostNameMismatch: return QStringLiteral("Sertifika bu sunucu adına verilmemiş");
    case E::CertificateExpired: return QStringLiteral("Sunucunun sertifikasının süresi dolmuş");
    case E::CertificateNotYetValid: return QStringLiteral("Sunucunun sertifikası henüz geçerli değil");
    case E::CertificateRevoked:
    case E::CertificateBlacklisted:
        return QStringLiteral("Sunucunun sertifikası iptal edilmiş");
    case E::NoPeerCertificate: return QStringLiteral("Sunucu sertifika göndermedi");
    case E::CertificateSignatureFailed:
    case E::UnableToDecryptCertificateSignature:
    case E::UnableToDecodeIssuerPublicKey:
        return QStringLiteral("Sunucunun sertifikasının imzası doğrulanamadı");
    default: break;
    }
    return QStringLiteral("Sunucunun sertifikası doğrulanamadı");
}

// Texts are deduplicated by their wording, not by code. For example, [HostNameMismatch,
// SelfSignedCertificate, CertificateUntrusted] yields the untrusted text first, then the
// name-mismatch text, joined by "; ". An empty list yields an empty string.
QString sslErrorsText(const QList<QSslError> &errors)
{
    // Whether to trust the certificate at all comes before the name it was issued for.
    const QString untrusted = sslErrorText(QSslError::CertificateUntrusted);
    QStringList texts;
    for (const QSslError &error : errors) {
        const QString text = sslErrorText(error.error());
        // Codes that map to the same text, such as SelfSignedCertificate and CertificateUntrusted,
        // contribute it only once.
        if (texts.contains(text))
            continue;
        // The untrusted text is compared by wording, so any of the six chain codes is moved to the
        // front of the list.
        if (text == untrusted)
            texts.prepend(text);
        else
            texts << text;
    }
    return texts.join(QStringLiteral("; "));
}

// Maps reply errors to texts about the server and the requested file. Unlisted codes fall to the
// generic text after the switch.
QString networkReplyErrorText(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    // No error gives an empty string, so a caller can use isEmpty() to tell success from failure.
    case E::NoError: return QString();
    case E::ConnectionRefusedError: return QStringLiteral("Sunucu bağlantıyı reddetti");
    case E::RemoteHostClosedError: return QStringLiteral("Sunucu bağlantıyı aktarım bitmeden kapattı");
    case E::HostNotFoundError: return QStringLiteral("Sunucu adı bulunamadı");
    case E::TimeoutError: return QStringLiteral("Sunucu zamanında yanıt vermedi");
    case E::OperationCanceledError: return QStringLiteral("İndirme iptal edildi");
    case E::SslHandshakeFailedError: return QStringLiteral("Güvenli bağlantı kurulamadı");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("Ağ bağlantısı geçici olarak kesildi");
    case E::TooManyRedirectsError: return QStringLiteral("Çok fazla yönlendirme");
    case E::InsecureRedirectError: return QStringLiteral("Güvensiz bir adrese yönlendirildi");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return QStringLiteral("Vekil sunucuya bağlanılamadı");
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::AuthenticationRequiredError:
        return QStringLiteral("Dosyaya erişim izni yok");
    case E::ContentNotFoundError:
    case E::ContentGoneError:
        return QStringLiteral("Dosya sunucuda bulunamadı");
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::UnknownContentError:
        return QStringLiteral("Sunucu isteği kabul etmedi");
    case E::InternalServerError:
    case E::ServiceUnavailableError:
    case E::OperationNotImplementedError:
    case E::UnknownServerError:
        return QStringLiteral("Sunucu hatası");
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return QStringLiteral("Sunucunun yanıtı anlaşılamadı");
    // Covers reply codes not named above, including any added in later Qt releases, so the
    // function still returns a text for them.
    default: break;
    }
    return QStringLiteral("Bilinmeyen ağ hatası");
}

} // namespace vorpa
