/*
 * Builds the client's server endpoint and one-shot action flags from the environment and the
 * command line, and keeps the endpoint the whole process uses. parse starts from the compiled
 * defaults, lets each non-empty environment variable replace a default, then lets each given
 * option replace that, so an option wins over its variable. The first bad port or unusable
 * certificate file stops parsing with error set. current and setCurrent share one function-local
 * static endpoint, so current already returns the compiled defaults before setCurrent is called.
 */
#include "ClientOptions.h"

#include "TlsSupport.h"

#include <QCommandLineParser>

namespace vorpa {

namespace {

ServerEndpoint &currentEndpoint()
{
    // Built on first use rather than during static initialisation; current hands out a reference
    // into this object, and setCurrent later overwrites it in place.
    static ServerEndpoint endpoint = ServerEndpoint::compiledDefaults();
    return endpoint;
}

QString withTrailingSlash(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

bool applyPort(const QString &text, ServerEndpoint &endpoint, QString &error, const QString &source)
{
    bool ok = false;
    // Only a whole number from 1 to 65535 is taken after trimming: " 8080 " gives 8080, while "0",
    // "70000" and "80a" fail and leave endpoint.port unchanged. The message names source, so the
    // user sees whether the variable or the option was wrong.
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        error = QStringLiteral("Geçersiz port (%1): %2").arg(source, text);
        return false;
    }
    endpoint.port = port;
    return true;
}

bool applyTlsCa(const QString &fileName, ServerEndpoint &endpoint, QString &error, const QString &source)
{
    QString reason;
    // The trust list is replaced by whatever is loaded; an empty result counts as failure, and the
    // reason loadTrustedCertificates filled in goes into the error.
    endpoint.tlsTrust = loadTrustedCertificates(fileName, &reason);
    if (endpoint.tlsTrust.isEmpty()) {
        error = QStringLiteral("Sertifika kullanılamıyor (%1): %2").arg(source, reason);
        return false;
    }
    return true;
}

} // namespace

ServerEndpoint ServerEndpoint::compiledDefaults()
{
    return {QStringLiteral(VORPA_DEFAULT_HOST), VORPA_DEFAULT_PORT,
            withTrailingSlash(QStringLiteral(VORPA_DEFAULT_WEB_ROOT))};
}

const ServerEndpoint &ServerEndpoint::current()
{
    return currentEndpoint();
}

void ServerEndpoint::setCurrent(const ServerEndpoint &endpoint)
{
    currentEndpoint() = endpoint;
    // The copy is assigned first and its web root normalised afterwards, so an endpoint built by
    // hand also keeps the trailing-slash rule.
    currentEndpoint().webRoot = withTrailingSlash(endpoint.webRoot);
}

ClientOptions ClientOptions::parse(const QStringList &arguments, const QProcessEnvironment &environment)
{
    ClientOptions options;
    options.endpoint = ServerEndpoint::compiledDefaults();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vorpa Otomotiv B2B sipariş programı"));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Bu yardımı gösterir."));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Uygulama sunucusunun adresi (VORPA_HOST; varsayılan %1).")
                                            .arg(options.endpoint.host),
                                        QStringLiteral("adres"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Uygulama sunucusunun TCP portu (VORPA_PORT; varsayılan %1).")
                                            .arg(options.endpoint.port),
                                        QStringLiteral("port"));
    const QCommandLineOption webRootOption(
        QStringLiteral("web-root"),
        QStringLiteral("Sunucunun web kökü: resimler, formlar, kurulum dosyası (VORPA_WEB_ROOT; varsayılan %1).")
            .arg(options.endpoint.webRoot),
        QStringLiteral("URL"));
    const QCommandLineOption tlsCaOption(
        QStringLiteral("tls-ca"),
        QStringLiteral("Sunucuyla şifreli (TLS) konuşur ve yalnız bu PEM dosyasındaki sertifikaya ya da onun "
                       "verdiği sertifikaya güvenir (VORPA_TLS_CA; varsayılan: şifresiz)."),
        QStringLiteral("dosya"));
    const QCommandLineOption printIdOption(QStringLiteral("print-workstation-id"),
                                           QStringLiteral("Bu bilgisayarın kimliğini yazar ve çıkar."));
    parser.addOption(helpOption);
    parser.addOption(hostOption);
    parser.addOption(portOption);
    parser.addOption(webRootOption);
    parser.addOption(tlsCaOption);
    parser.addOption(printIdOption);
    // Taken before parsing, so the help text is there even when parse fails and main prints it
    // under the error.
    options.helpText = parser.helpText();

    // A parse failure, such as an unknown option or a missing value, returns at once; the endpoint
    // then stays at the compiled defaults.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    options.showHelp = parser.isSet(helpOption);
    options.printWorkstationId = parser.isSet(printIdOption);

    if (const QString host = environment.value(QStringLiteral("VORPA_HOST")); !host.isEmpty())
        options.endpoint.host = host;
    if (const QString port = environment.value(QStringLiteral("VORPA_PORT")); !port.isEmpty()
        && !applyPort(port, options.endpoint, options.error, QStringLiteral("VORPA_PORT")))
        return options;
    if (const QString root = environment.value(QStringLiteral("VORPA_WEB_ROOT")); !root.isEmpty())
        options.endpoint.webRoot = withTrailingSlash(root);
    // When --tls-ca is also given the variable's file is never loaded, so a broken VORPA_TLS_CA
    // cannot fail a run whose option names a usable file.
    if (const QString ca = environment.value(QStringLiteral("VORPA_TLS_CA")); !ca.isEmpty() && !parser.isSet(tlsCaOption)
        && !applyTlsCa(ca, options.endpoint, options.error, QStringLiteral("VORPA_TLS_CA")))
        return options;

    if (parser.isSet(hostOption))
        options.endpoint.host = parser.value(hostOption);
    // Options come after the variables: with VORPA_PORT=9000 and --port 9100 the port ends as
    // 9100.
    if (parser.isSet(portOption)
        && !applyPort(parser.value(portOption), options.endpoint, options.error, QStringLiteral("--port")))
        return options;
    if (parser.isSet(webRootOption))
        options.endpoint.webRoot = withTrailingSlash(parser.value(webRootOption));
    if (parser.isSet(tlsCaOption)
        && !applyTlsCa(parser.value(tlsCaOption), options.endpoint, options.error, QStringLiteral("--tls-ca")))
        return options;
    if (!parser.positionalArguments().isEmpty())
        options.error = QStringLiteral("Beklenmeyen bağımsız değişken: %1").arg(parser.positionalArguments().join(u' '));
    return options;
}

} // namespace vorpa
