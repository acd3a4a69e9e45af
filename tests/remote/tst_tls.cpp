/*
 * Exercises the TLS side of the remote connection over loopback. Certificates runs the openssl
 * command line to fill a temporary directory with keys and certificates. The test cases load these
 * files either as an echo server's identity or as a client's trust list. Each case then makes a
 * call through a DSConnection, or opens a raw socket, and checks the client's answer or failure
 * text, the server's call log and its connection count. initTestCase must succeed first, since
 * every other case reads the files it creates.
 */
#include "DSConnection.h"
#include "EchoServer.h"
#include "RemoteError.h"
#include "TlsSupport.h"
#include "proxim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorpa;

namespace {

// Throwaway certificates made with openssl for this run: an authority, a server certificate it
// issued for 127.0.0.1, one it issued for another name, and two self-signed ones.
class Certificates {
public:
    // Each openssl step runs only if the one before it succeeded, so error holds the first failing
    // command. The authority comes first because issued() signs with ca.pem and ca.key.
    bool make(QString *error)
    {
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Vorpa Test CA", "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   error)
            && issued("server", "subjectAltName=IP:127.0.0.1,DNS:localhost", error)
            && issued("othername", "subjectAltName=DNS:baska.example", error)
            && selfSigned("self", error) && selfSigned("stranger", error);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Any error text from loadTrustedCertificates is dropped here, so callers detect a failed load
    // only by an empty list, as trust() does.
    QList<QSslCertificate> trust(const QString &name) const
    {
        QString error;
        return loadTrustedCertificates(path(name + QStringLiteral(".pem")), &error);
    }
    // On failure the loader's text is logged and a null pointer is returned, which callers reject
    // with QVERIFY.
    std::shared_ptr<const TlsIdentity> identity(const QString &name) const
    {
        QString error;
        std::optional<TlsIdentity> identity =
            loadTlsIdentity(path(name + QStringLiteral(".pem")), path(name + QStringLiteral(".key")), &error);
        if (!identity)
            qWarning("%s", qPrintable(error));
        return identity ? std::make_shared<const TlsIdentity>(*identity) : nullptr;
    }

private:
    // openssl reads the subjectAltName extension from a file, so it is written to name.ext before
    // signing.
    bool issued(const QString &name, const QString &extension, QString *error)
    {
        QFile ext(path(name + QStringLiteral(".ext")));
        if (!ext.open(QIODevice::WriteOnly) || ext.write(extension.toUtf8() + '\n') < 0)
            return false;
        ext.close();
        // A key and request for CN=name are made first, then signed by the authority.
        // -CAcreateserial creates the authority's serial file when it does not exist yet.
        return run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name},
                   error)
            && run({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"},
                   error);
    }

    // These certificates carry no subjectAltName; the "pinned self-signed, other name" row still
    // expects acceptance when the client pins this very certificate.
    bool selfSigned(const QString &name, QString *error)
    {
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=vorpa-" + name},
                   error);
    }

    // openssl runs in the temporary directory so the relative file names above land there, which
    // requires openssl on the PATH. Not finishing within 60 s, crashing or exiting nonzero all
    // count as failure, and the command line plus openssl's standard error go into error.
    bool run(const QStringList &arguments, QString *error)
    {
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
            *error = QStringLiteral("openssl %1: %2").arg(arguments.join(u' '),
                                                          QString::fromLocal8Bit(openssl.readAllStandardError()));
            return false;
        }
        return true;
    }

    // QTemporaryDir deletes the directory and its files when destroyed, so the files live exactly
    // as long as the test object.
    QTemporaryDir m_dir;
};

// The answer to one call over a fresh connection, or the connection's failure text.
QString callThrough(quint16 port, const QList<QSslCertificate> &trust)
{
    DSConnection connection;
    connection.setHostName(QStringLiteral("127.0.0.1"));
    connection.setPort(port);
    connection.setConnectTimeout(10000);
    connection.setTlsTrust(trust);
    // Every open here is a handshake of its own (a kept connection would spare the copy its own).
    connection.setKeepConnection(false);
    try {
        // The original connection is opened, cloned and closed, and only the clone makes the call.
        // The outcome therefore also shows whether the TLS settings survive CloneConnection.
        connection.Open();
        const std::unique_ptr<DSConnection> copy = connection.CloneConnection();
        connection.Close();
        copy->Open(); // a copy keeps the trust
        TServerMethods1Client proxy(copy.get());
        // The echo server answers with a record whose ADI is the argument, which is why success
        // reads "ok:şifreli".
        const TSonucBilgisi *record = proxy.BuyukGetir(QStringLiteral("şifreli"));
        return record ? QStringLiteral("ok:") + record->ADI() : QStringLiteral("no record");
    } catch (const RemoteError &e) {
        // The failure is returned as text rather than rethrown, so the table rows can compare it
        // by prefix.
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class tst_Tls : public QObject {
    Q_OBJECT

private slots:
    // QtTest skips every other case if this fails, because none of them can run without the
    // certificates.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certificates.make(&error), qPrintable(error));
    }

    // Which server certificate a client accepts, given what it was told to trust.
    void trust_data()
    {
        QTest::addColumn<QString>("server");  // the server's certificate and key
        QTest::addColumn<QString>("trusted"); // the client's --tls-ca file; empty: plain client
        QTest::addColumn<QString>("outcome"); // "ok" or the start of the failure text

        // %1 is filled with the echo server's port in trust() through outcome.arg.
        const QString refused = QStringLiteral("Sunucuyla güvenli bağlantı kurulamadı (127.0.0.1:%1): ");
        QTest::newRow("issued by the trusted authority") << "server" << "ca" << "ok";
        QTest::newRow("the pinned certificate itself") << "server" << "server" << "ok";
        QTest::newRow("pinned self-signed, other name") << "self" << "self" << "ok";
        QTest::newRow("self-signed, another one pinned")
            << "self" << "stranger" << refused + QStringLiteral("Sunucunun sertifikası güvenilir değil");
        QTest::newRow("trusted authority, certificate for another name")
            << "othername" << "ca" << refused + QStringLiteral("Sertifika bu sunucu adına verilmemiş");
        QTest::newRow("authority pinned, server not from it")
            << "self" << "ca" << refused + QStringLiteral("Sunucunun sertifikası güvenilir değil");
        // An empty trust list makes a plain client that does no handshake, so the TLS server
        // closes on it; the expected text points the user to --tls-ca.
        QTest::newRow("plain client")
            << "server" << "" << QStringLiteral("Sunucu bağlantıyı yanıt vermeden kapattı (127.0.0.1:%1, el sıkışma); "
                                                "sunucu şifreli bağlantı (TLS) bekliyorsa sertifikasını --tls-ca ile veriniz");
    }

    void trust()
    {
        QFETCH(QString, server);
        QFETCH(QString, trusted);
        QFETCH(QString, outcome);
        echo::EchoServer echo;
        const auto identity = m_certificates.identity(server);
        QVERIFY(identity);
        echo.server().setTlsIdentity(identity);
        QVERIFY(echo.start());
        // An empty column means a deliberately empty list. For any other row an empty list would
        // mean a failed load, which the next line rejects.
        const QList<QSslCertificate> trust = trusted.isEmpty() ? QList<QSslCertificate>() : m_certificates.trust(trusted);
        QVERIFY(trusted.isEmpty() || !trust.isEmpty());
        const QString result = callThrough(echo.port(), trust);
        // On success the call must reach the dispatcher under its full method name. On failure the
        // server must have logged no call at all.
        if (outcome == QLatin1String("ok")) {
            QCOMPARE(result, QStringLiteral("ok:şifreli"));
            QCOMPARE(echo.lastCall().method, QStringLiteral("TServerMethods1.BuyukGetir"));
        } else {
            QVERIFY2(result.startsWith(outcome.arg(echo.port())), qPrintable(result));
            QVERIFY(echo.calls().isEmpty());
        }
        // A client that could not finish the handshake does not keep a connection open.
        QTRY_COMPARE_WITH_TIMEOUT(echo.server().connectionCount(), 0, 10000);
    }

    // An encrypting client reaching a plain server fails cleanly, naming the server.
    void encryptingClientPlainServer()
    {
        echo::EchoServer echo;
        QVERIFY(echo.start());
        // Trusting the authority makes the client insist on TLS, while this echo server was given
        // no identity and speaks plain.
        const QString result = callThrough(echo.port(), m_certificates.trust(QStringLiteral("ca")));
        QVERIFY2(result.startsWith(QStringLiteral("Sunucuyla güvenli bağlantı kurulamadı (127.0.0.1:%1): ").arg(echo.port())),
                 qPrintable(result));
        QVERIFY(echo.calls().isEmpty());
    }

    // A client that starts a handshake and stalls is cut within the read time-out, not held on.
    void stalledHandshakeIsClosed()
    {
        echo::EchoServer echo;
        ServerLimits limits;
        // A short read time-out keeps the case fast. The check below waits up to a minute, so a
        // server that waited on the long write time-out instead would fail it.
        limits.readTimeout = std::chrono::seconds(1);
        limits.writeTimeout = std::chrono::minutes(5); // a refusal waiting to be sent would wait this long
        echo.server().setLimits(limits);
        echo.server().setTlsIdentity(m_certificates.identity(QStringLiteral("server")));
        QVERIFY(echo.start());
        QTcpSocket stalled;
        stalled.connectToHost(QHostAddress::LocalHost, echo.port());
        QVERIFY(stalled.waitForConnected(10000));
        // The start of a ClientHello record announcing 512 bytes, and then nothing.
        stalled.write(QByteArray::fromHex("16030102000100"));
        QVERIFY(stalled.waitForBytesWritten(10000));
        QElapsedTimer timer;
        timer.start();
        // The socket is polled in 200 ms steps for up to 60 s, so the loop ends as soon as the
        // server drops the connection.
        while (stalled.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 60000)
            stalled.waitForReadyRead(200);
        QCOMPARE(stalled.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE_WITH_TIMEOUT(echo.server().connectionCount(), 0, 10000);
        QVERIFY(echo.calls().isEmpty());
    }

    // TLS 1.2 without SHA-1 MACs; TLS 1.3 as OpenSSL has it.
    void ciphers_data()
    {
        QTest::addColumn<QString>("cipher"); // the only one the client offers
        QTest::addColumn<QSsl::SslProtocol>("protocol");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ECDHE-ECDSA-AES128-SHA") << "ECDHE-ECDSA-AES128-SHA" << QSsl::TlsV1_2 << false;
        QTest::newRow("ECDHE-ECDSA-AES256-SHA") << "ECDHE-ECDSA-AES256-SHA" << QSsl::TlsV1_2 << false;
        QTest::newRow("ECDHE-ECDSA-AES128-GCM-SHA256") << "ECDHE-ECDSA-AES128-GCM-SHA256" << QSsl::TlsV1_2 << true;
        QTest::newRow("ECDHE-ECDSA-CHACHA20-POLY1305") << "ECDHE-ECDSA-CHACHA20-POLY1305" << QSsl::TlsV1_2 << true;
        // With no cipher named, the client keeps its default list and only the protocol is forced.
        QTest::newRow("TLS 1.3") << "" << QSsl::TlsV1_3 << true;
    }

    void ciphers()
    {
        QFETCH(QString, cipher);
        QFETCH(QSsl::SslProtocol, protocol);
        QFETCH(bool, accepted);
        // Every cipher the server allows is checked: it must be a TLS 1.3 suite (name starting
        // TLS_) or have a name not ending in -SHA.
        for (const QSslCipher &offered : serverCiphers())
            QVERIFY2(offered.name().startsWith(QLatin1String("TLS_")) || !offered.name().endsWith(QLatin1String("-SHA")),
                     qPrintable(offered.name()));
        echo::EchoServer echo;
        echo.server().setTlsIdentity(m_certificates.identity(QStringLiteral("server")));
        QVERIFY(echo.start());
        QSslSocket client;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setProtocol(protocol);
        // This case tests only negotiation, so certificate verification is switched off and the
        // server name does not matter.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (!cipher.isEmpty()) {
            // A QSslCipher built from a name is null when the local TLS backend has no such
            // cipher, so the row is skipped rather than failed.
            const QSslCipher only(cipher);
            if (only.isNull())
                QSKIP("This OpenSSL does not offer the cipher to a client.");
            configuration.setCiphers({only});
        }
        client.setSslConfiguration(configuration);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), echo.port());
        // The handshake result must match the row's flag. When it succeeds, the negotiated
        // protocol must be the one forced.
        const bool encrypted = client.waitForEncrypted(20000);
        QCOMPARE(encrypted, accepted);
        if (encrypted)
            QCOMPARE(client.sessionProtocol(), protocol);
    }

    // Three wrong inputs must each fail with their own message: a file that make() never creates,
    // a key file read as certificates, and a certificate read as a key.
    void unusableFiles()
    {
        QString error;
        QVERIFY(loadTrustedCertificates(m_certificates.path(QStringLiteral("yok.pem")), &error).isEmpty());
        QCOMPARE(error, QStringLiteral("Dosya okunamadı: %1").arg(m_certificates.path(QStringLiteral("yok.pem"))));
        QVERIFY(loadTrustedCertificates(m_certificates.path(QStringLiteral("ca.key")), &error).isEmpty());
        QVERIFY2(error.startsWith(QStringLiteral("Dosyada PEM biçiminde sertifika yok")), qPrintable(error));
        QVERIFY(!loadTlsIdentity(m_certificates.path(QStringLiteral("server.pem")),
                                 m_certificates.path(QStringLiteral("server.pem")), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Anahtar dosyasında")), qPrintable(error));
    }

private:
    Certificates m_certificates;
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, because no case here needs widgets.
QTEST_GUILESS_MAIN(tst_Tls)
#include "tst_tls.moc"
