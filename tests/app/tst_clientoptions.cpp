/*
 * Tests how the client turns its command line and environment into options: the server endpoint
 * with its precedence and error cases, the one-shot flags and help text, the TLS trust
 * certificate, and the access-request page address. Each data-driven test builds an argument list
 * headed by the program name plus an environment, parses them, and checks either the error or the
 * resulting endpoint. The TLS test makes its own certificate with openssl, so that tool must be on
 * the path.
 */
#include "app/ClientOptions.h"
#include "app/formistekyeniu.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestClientOptions : public QObject
{
    Q_OBJECT

private slots:
    void endpoint_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("webRoot");
        QTest::addColumn<bool>("valid");

        // Rows that should fall back, or that fail, use the compiled-in values.
        const auto defaults = vorpa::ServerEndpoint::compiledDefaults();
        QTest::newRow("compiled in") << QStringList{} << QStringList{} << defaults.host << defaults.port
                                     << defaults.webRoot << true;
        QTest::newRow("environment") << QStringList{}
                                     << QStringList{"VORPA_HOST=10.0.0.5", "VORPA_PORT=9191",
                                                    "VORPA_WEB_ROOT=http://10.0.0.5:81"}
                                     << "10.0.0.5" << 9191 << "http://10.0.0.5:81/" << true;
        // Options win over the environment for host and port; a web root that already ends in "/"
        // is kept as given.
        QTest::newRow("options over environment")
            << QStringList{"--host", "sunucu", "--port=7000", "--web-root", "http://sunucu/b2b/"}
            << QStringList{"VORPA_HOST=10.0.0.5", "VORPA_PORT=9191"} << "sunucu" << 7000 << "http://sunucu/b2b/"
            << true;
        // A port that is not a number makes the whole parse fail.
        QTest::newRow("port not a number") << QStringList{"--port", "dokuz"} << QStringList{} << defaults.host
                                           << defaults.port << defaults.webRoot << false;
        // 70000 is a number but above 65535, the largest TCP port, so it is rejected.
        QTest::newRow("port out of range") << QStringList{} << QStringList{"VORPA_PORT=70000"} << defaults.host
                                           << defaults.port << defaults.webRoot << false;
        // An unrecognised option is an error, not something silently skipped.
        QTest::newRow("unknown option") << QStringList{"--yok"} << QStringList{} << defaults.host << defaults.port
                                        << defaults.webRoot << false;
    }

    void endpoint()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, webRoot);
        QFETCH(bool, valid);
        QProcessEnvironment env;
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const auto options = vorpa::ClientOptions::parse(QStringList{"vorpa-b2b"} + arguments, env);
        // A row is valid exactly when the error is empty; invalid rows stop here without checking
        // the endpoint.
        QCOMPARE(options.error.isEmpty(), valid);
        if (!valid)
            return;
        QCOMPARE(options.endpoint.host, host);
        QCOMPARE(options.endpoint.port, port);
        QCOMPARE(options.endpoint.webRoot, webRoot);
    }

    void oneShotActionsAndHelp()
    {
        const auto print = vorpa::ClientOptions::parse({"vorpa-b2b", "--print-workstation-id"}, {});
        QVERIFY(print.printWorkstationId);
        const auto help = vorpa::ClientOptions::parse({"vorpa-b2b", "--help"}, {});
        QVERIFY(help.showHelp);
        // The help text must name every option, each checked separately so a failure says which
        // one is missing.
        for (const char *option : {"--host", "--port", "--web-root", "--print-workstation-id", "--help"})
            QVERIFY2(help.helpText.contains(QLatin1String(option)), option);
    }

    // The certificate to trust: from the environment or the option (the option wins); a file
    // that holds no certificate is refused at start, naming where it came from.
    void tlsTrust()
    {
        QTemporaryDir dir;
        const QString pem = dir.filePath("sunucu.pem");
        QProcess openssl;
        // Makes a one-day self-signed EC certificate with common name "sunucu", plus its key, in
        // the temporary directory.
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-keyout", dir.filePath("sunucu.key"), "-out", pem, "-days", "1", "-subj", "/CN=sunucu"});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);

        // With neither environment nor option there is nothing to trust.
        QVERIFY(vorpa::ClientOptions::parse({"vorpa-b2b"}, {}).endpoint.tlsTrust.isEmpty());
        QProcessEnvironment env;
        env.insert("VORPA_TLS_CA", pem);
        const auto fromEnvironment = vorpa::ClientOptions::parse({"vorpa-b2b"}, env);
        QCOMPARE(fromEnvironment.error, QString());
        QCOMPARE(fromEnvironment.endpoint.tlsTrust.size(), 1);
        QCOMPARE(fromEnvironment.endpoint.tlsTrust.first().subjectInfo(QSslCertificate::CommonName),
                 QStringList{"sunucu"});

        // The environment now names a missing file, yet the option given alongside wins and loads
        // the good certificate.
        env.insert("VORPA_TLS_CA", dir.filePath("yok.pem"));
        QCOMPARE(vorpa::ClientOptions::parse({"vorpa-b2b", "--tls-ca", pem}, env).endpoint.tlsTrust.size(), 1);
        // Without the option the missing file is an error naming its source, VORPA_TLS_CA, and the
        // path.
        QCOMPARE(vorpa::ClientOptions::parse({"vorpa-b2b"}, env).error,
                 "Sertifika kullanılamıyor (VORPA_TLS_CA): Dosya okunamadı: " + dir.filePath("yok.pem"));
        // A key file is PEM but holds no certificate; the error names the option as the source.
        const auto keyInstead = vorpa::ClientOptions::parse({"vorpa-b2b", "--tls-ca", dir.filePath("sunucu.key")}, {});
        QVERIFY2(keyInstead.error.startsWith("Sertifika kullanılamıyor (--tls-ca): Dosyada PEM biçiminde sertifika yok"),
                 qPrintable(keyInstead.error));
        QVERIFY(vorpa::ClientOptions::parse({"vorpa-b2b", "--help"}, {}).helpText.contains("--tls-ca"));
    }

    void accessRequestAddress_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // The base already ends in "/", and the id goes last in the query as given.
        QTest::newRow("plain") << "WD-123ABC" << "http://s:8080/formmailgonder.aspx?carino=0&kullanici= &id=WD-123ABC";
        // '&' and '#' become %26 and %23; left as they are, '&' would start a new parameter and
        // '#' a fragment.
        QTest::newRow("characters that would cut the address")
            << "A&B#1" << "http://s:8080/formmailgonder.aspx?carino=0&kullanici= &id=A%26B%231";
    }

    void accessRequestAddress()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(Tformistekyeni::AccessRequestAddress("http://s:8080/", id), expected);
    }
};

QTEST_MAIN(TestClientOptions)
#include "tst_clientoptions.moc"
