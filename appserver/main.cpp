/*
 * Starts the application server process. It parses the command line, merges it with an optional
 * configuration file through Settings, checks each value and copies it into AppServer::Options,
 * and then prepares the store. With one admin command as a positional argument, it runs that
 * command against the store and exits with the command's result. Otherwise it starts the server,
 * runs the event loop until a shutdown signal quits it, and then stops the server. Any invalid
 * setting ends the process with code 2 and a message on stderr before prepareStore() runs;
 * failures of the store or of start-up end it with code 1.
 */
#include "AdminCommands.h"
#include "AppServer.h"
#include "ShutdownSignals.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QSettings>
#include <QTextStream>

#include <cstdio>

namespace {

/// The server's settings: the command line first, then the configuration file (--config), then
/// the built-in defaults. A service keeps its settings in the file; an administrator running an
/// admin command or a test can still override any of them on the command line.
class Settings
{
public:
    // Keeps a reference to the parser, so the parser must outlive this object; m_file stays empty
    // until load() succeeds.
    explicit Settings(const QCommandLineParser &parser) : m_parser(parser) {}

    // Keys a configuration file may hold: the long options that configure the server.
    static const QStringList &fileKeys()
    {
        // Built once on first use. The names carry no dashes and match the parser's long options.
        // config and the admin command options are absent, so those can only come from the command
        // line.
        static const QStringList keys{
            QStringLiteral("listen"),       QStringLiteral("port"),          QStringLiteral("web-port"),
            QStringLiteral("database"),     QStringLiteral("setup-file"),    QStringLiteral("tls-cert"),
            QStringLiteral("tls-key"),      QStringLiteral("quiet"),         QStringLiteral("max-connections"),
            QStringLiteral("workers"),      QStringLiteral("idle-timeout"),  QStringLiteral("read-timeout"),
            QStringLiteral("write-timeout"), QStringLiteral("web-timeout"),  QStringLiteral("web-head-timeout"),
            QStringLiteral("web-connections"), QStringLiteral("web-per-address"), QStringLiteral("seed"),
            QStringLiteral("catalogue-size"), QStringLiteral("allow-anonymous")};
        return keys;
    }

    /// Reads the configuration file; false with a Turkish message when it cannot be used. A key
    /// the server does not know is an error: a misspelt "tls-cert" must not silently leave the
    /// port unencrypted.
    bool load(const QString &fileName, QString *error)
    {
        // QSettings opening a missing file reports no error and simply holds no keys, so existence
        // and readability are checked first.
        const QFileInfo info(fileName);
        if (!info.isFile() || !info.isReadable()) {
            *error = QStringLiteral("Ayar dosyası okunamadı: %1").arg(fileName);
            return false;
        }
        QSettings file(fileName, QSettings::IniFormat);
        // A malformed file shows up here as a format error from QSettings.
        if (file.status() != QSettings::NoError) {
            *error = QStringLiteral("Ayar dosyası okunamadı (biçim hatalı): %1").arg(fileName);
            return false;
        }
        for (const QString &key : file.allKeys()) {
            // Keys before any [section] land in "General"; the file has no sections of its own.
            const QString name = key.startsWith(QLatin1String("General/")) ? key.mid(8) : key;
            // A line starting with '#' arrives as a key, not as a comment, so it is refused with a
            // message that names ';'.
            if (name.startsWith(u'#')) {
                *error = QStringLiteral("Ayar dosyasında yorum satırları ';' ile başlar: %1 (%2)").arg(name, fileName);
                return false;
            }
            // Loading stops at the first unknown key. Keys inserted before it stay in m_file, but
            // main exits when load() returns false.
            if (!fileKeys().contains(name)) {
                *error = QStringLiteral("Ayar dosyasında bilinmeyen anahtar: %1 (%2)").arg(name, fileName);
                return false;
            }
            const QVariant value = file.value(key);
            // An unquoted value with a comma comes back as a list; it was meant as one text.
            const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                                          : value.toString().trimmed();
            // "key =" with nothing after it leaves the built-in default.
            if (!text.isEmpty())
                m_file.insert(name, text);
        }
        return true;
    }

    // True when either source holds the option. The parser reports an option as set only when it
    // was given, not when it merely has a default.
    bool isSet(const QString &name) const { return m_parser.isSet(name) || m_file.contains(name); }

    QString value(const QString &name) const
    {
        // The command line wins. When neither source holds the option, the parser's default is
        // returned, e.g. "9090" for port, or an empty string for an option without one. With
        // port=7000 in the file and no --port, the result is "7000"; adding --port 9000 gives
        // "9000".
        if (m_parser.isSet(name) || !m_file.contains(name))
            return m_parser.value(name);
        return m_file.value(name);
    }

    /// A yes/no setting: a flag on the command line, "true"/"false" (or yes/no, 1/0) in the file.
    bool flag(const QString &name, bool *ok) const
    {
        *ok = true;
        // A command-line flag has no value, so it can only turn a setting on; "quiet=true" in the
        // file cannot be switched off from the command line.
        if (m_parser.isSet(name))
            return true;
        // Matching ignores case, so "Yes" counts as true. An absent key gives an empty string,
        // which means false. Any other text, such as "maybe", returns false with ok cleared so
        // that main can refuse it.
        const QString text = m_file.value(name).toLower();
        if (text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("0"))
            return false;
        if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1"))
            return true;
        *ok = false;
        return false;
    }

private:
    const QCommandLineParser &m_parser;
    // Only non-empty values, keyed by name without the "General/" section.
    QHash<QString, QString> m_file;
};

/// Reads a port option; -1 when it is not a number from 0 to 65535.
int portOption(const Settings &settings, const QString &name)
{
    bool ok = false;
    // Fails on text such as "" or "80a"; since port and web-port have defaults, the value is only
    // empty when a source set it so.
    const int port = settings.value(name).toInt(&ok);
    return ok && port >= 0 && port <= 65535 ? port : -1;
}

/// Reads a whole-number option into value when it is set; false when it is not a number from
/// low to high.
bool numberOption(const Settings &settings, const QString &name, int low, int high, int &value)
{
    // An unset option leaves value as it was, so the caller's built-in default stands; a bad
    // number also leaves value untouched but returns false.
    if (!settings.isSet(name))
        return true;
    bool ok = false;
    const int n = settings.value(name).toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    value = n;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures and PDF documents are drawn with fonts, which need a GUI application; a server
    // has no screen, so it draws off-screen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen when the application object is built, so the environment
    // variable above must be set before this line.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vorpa-appserver"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // port, web-port, database, seed, catalogue-size and listen get defaults here. The other
    // options have none, so when they are unset the values already in Options and its limits stay
    // in force.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vorpa B2B uygulama sunucusu.\n\nKomutlar (--database ile):\n"
        "  register-workstation --workstation ID --user AD\n"
        "  add-user --name AD --password ŞİFRE --role N --customer CARINO\n"
        "  list-users | outbox | access-requests\n\n"
        "--config ile verilen ayar dosyası (anahtar=değer) uzun seçeneklerin adlarını taşır;\n"
        "komut satırındaki seçenekler dosyadakilerden önce gelir."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("config"), QStringLiteral("Ayar dosyası (ör. /etc/vorpa/appserver.conf)."), QStringLiteral("file")},
        {QStringLiteral("port"), QStringLiteral("TCP portu (0: boş bir port)."), QStringLiteral("port"), QStringLiteral("9090")},
        {QStringLiteral("web-port"), QStringLiteral("Web portu (0: boş bir port)."), QStringLiteral("port"), QStringLiteral("8080")},
        {QStringLiteral("database"), QStringLiteral("Veritabanı dosyası (SQLite) ya da PostgreSQL adresi "
                                                       "(postgresql://KULLANICI@SUNUCU:PORT/VERİTABANI; şifre PGPASSFILE "
                                                       "ya da PGPASSWORD ile); boşsa örnek verilerle oluşturulur."),
         QStringLiteral("file|uri"), QStringLiteral("vorpa-appserver.db")},
        {QStringLiteral("setup-file"), QStringLiteral("/exe/VorpaSetup.exe adresinin sunacağı dosya."), QStringLiteral("file")},
        {QStringLiteral("seed"), QStringLiteral("Örnek veri üretecinin tohumu."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("catalogue-size"), QStringLiteral("Örnek katalogdaki stok sayısı."), QStringLiteral("n"),
         QStringLiteral("20000")},
        {QStringLiteral("listen"), QStringLiteral("Dinlenecek adres."), QStringLiteral("address"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("quiet"), QStringLiteral("Çağrıları günlüğe yazma.")},
        {QStringLiteral("max-connections"), QStringLiteral("Aynı anda en çok bağlantı (varsayılan 500)."), QStringLiteral("n")},
        {QStringLiteral("workers"), QStringLiteral("İşlemleri çalıştıran iş parçacığı sayısı (varsayılan 4)."), QStringLiteral("n")},
        {QStringLiteral("idle-timeout"), QStringLiteral("Çağrısız bağlantının kapatılacağı süre, saniye (varsayılan 600)."),
         QStringLiteral("s")},
        {QStringLiteral("read-timeout"), QStringLiteral("Başlamış bir iletinin tamamlanma süresi, saniye (varsayılan 30)."),
         QStringLiteral("s")},
        {QStringLiteral("write-timeout"), QStringLiteral("Alınmayan bir yanıtın bekleme süresi, saniye (varsayılan 60)."),
         QStringLiteral("s")},
        {QStringLiteral("web-timeout"), QStringLiteral("Web isteğinin tamamlanma süresi, saniye (varsayılan 20)."),
         QStringLiteral("s")},
        {QStringLiteral("web-head-timeout"),
         QStringLiteral("Web isteğinin başlık bölümünün gelme süresi, saniye (varsayılan 10)."), QStringLiteral("s")},
        {QStringLiteral("web-connections"), QStringLiteral("Web tarafında aynı anda en çok bağlantı (varsayılan 100)."),
         QStringLiteral("n")},
        {QStringLiteral("web-per-address"),
         QStringLiteral("Web tarafında bir adresten aynı anda en çok bağlantı (varsayılan 32)."), QStringLiteral("n")},
        {QStringLiteral("tls-cert"), QStringLiteral("TCP portunda TLS: PEM sertifika (zinciri) dosyası."), QStringLiteral("file")},
        {QStringLiteral("tls-key"), QStringLiteral("TCP portunda TLS: sertifikanın PEM özel anahtarı."), QStringLiteral("file")},
        {QStringLiteral("allow-anonymous"),
         QStringLiteral("Geçiş dönemi için: kullanıcısını bildirmeyen eski istemcileri (protokol 1, 2) de kabul et.")},
        {QStringLiteral("workstation"), QStringLiteral("Bilgisayar kimliği."), QStringLiteral("id")},
        {QStringLiteral("user"), QStringLiteral("Kullanıcı adı."), QStringLiteral("name")},
        {QStringLiteral("name"), QStringLiteral("Yeni kullanıcının adı."), QStringLiteral("name")},
        {QStringLiteral("password"), QStringLiteral("Yeni kullanıcının şifresi."), QStringLiteral("password")},
        {QStringLiteral("role"), QStringLiteral("Rol: 1, 2 satış personeli; 0, 3, 4 bayi."), QStringLiteral("n")},
        {QStringLiteral("customer"), QStringLiteral("Bayi kullanıcısının cari numarası."), QStringLiteral("carino")},
    });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("Yönetim komutu (isteğe bağlı)."));
    // process() prints help or a parse error and ends the program itself for --help or an unknown
    // option.
    parser.process(app);

    Settings settings(parser);
    // The file is loaded before any setting is read, so its values reach every check below.
    if (parser.isSet(QStringLiteral("config"))) {
        QString error;
        if (!settings.load(parser.value(QStringLiteral("config")), &error)) {
            err << error << Qt::endl;
            return 2;
        }
    }

    bool ok = false;
    vorpa::AppServer::Options options;
    options.database = settings.value(QStringLiteral("database"));
    options.setupFile = settings.value(QStringLiteral("setup-file"));
    // seed always has a value, from its default at least; toUInt refuses negative and non-numeric
    // text.
    options.seed = settings.value(QStringLiteral("seed")).toUInt(&ok);
    if (!ok) {
        err << "--seed bir sayı olmalıdır." << Qt::endl;
        return 2;
    }
    options.catalogueSize = settings.value(QStringLiteral("catalogue-size")).toInt(&ok);
    if (!ok || options.catalogueSize < 50 || options.catalogueSize > 1000000) {
        err << "--catalogue-size 50 ile 1000000 arasında olmalıdır." << Qt::endl;
        return 2;
    }
    // Both ports are checked before either is stored. 0 is allowed and asks for a free port.
    const int port = portOption(settings, QStringLiteral("port"));
    const int webPort = portOption(settings, QStringLiteral("web-port"));
    if (port < 0 || webPort < 0) {
        err << "Port 0 ile 65535 arasında olmalıdır." << Qt::endl;
        return 2;
    }
    options.port = quint16(port);
    options.webPort = quint16(webPort);
    // setAddress() parses IPv4 or IPv6 text only; a host name is refused and not resolved.
    if (!options.address.setAddress(settings.value(QStringLiteral("listen")))) {
        err << "--listen geçerli bir adres olmalıdır." << Qt::endl;
        return 2;
    }
    const bool quiet = settings.flag(QStringLiteral("quiet"), &ok);
    if (!ok) {
        err << "quiet ayarı true ya da false olmalıdır." << Qt::endl;
        return 2;
    }
    options.logCalls = !quiet;
    options.allowAnonymous = settings.flag(QStringLiteral("allow-anonymous"), &ok);
    if (!ok) {
        err << "allow-anonymous ayarı true ya da false olmalıdır." << Qt::endl;
        return 2;
    }
    {
        vorpa::ServerLimits &limits = options.limits;
        // The current limits, converted to whole seconds, stand as the fallbacks for the timeout
        // options. After the checks all five are written back as seconds.
        int idle = int(std::chrono::duration_cast<std::chrono::seconds>(limits.idleTimeout).count());
        int read = int(std::chrono::duration_cast<std::chrono::seconds>(limits.readTimeout).count());
        int write = int(std::chrono::duration_cast<std::chrono::seconds>(limits.writeTimeout).count());
        int web = int(std::chrono::duration_cast<std::chrono::seconds>(options.web.requestTimeout).count());
        int webHead = int(std::chrono::duration_cast<std::chrono::seconds>(options.web.headTimeout).count());
        // The checks stop at the first failure and share one message. Limits changed by earlier
        // checks do not matter, because the process then exits.
        if (!numberOption(settings, QStringLiteral("max-connections"), 1, 100000, limits.maxConnections)
            || !numberOption(settings, QStringLiteral("workers"), 1, 64, limits.workerThreads)
            || !numberOption(settings, QStringLiteral("idle-timeout"), 1, 86400, idle)
            || !numberOption(settings, QStringLiteral("read-timeout"), 1, 3600, read)
            || !numberOption(settings, QStringLiteral("write-timeout"), 1, 3600, write)
            || !numberOption(settings, QStringLiteral("web-timeout"), 1, 3600, web)
            || !numberOption(settings, QStringLiteral("web-head-timeout"), 1, 3600, webHead)
            || !numberOption(settings, QStringLiteral("web-connections"), 1, 100000, options.web.maxConnections)
            || !numberOption(settings, QStringLiteral("web-per-address"), 1, 100000, options.web.maxPerAddress)) {
            err << "Bağlantı sınırları ve süreler pozitif tam sayı olmalıdır." << Qt::endl;
            return 2;
        }
        limits.idleTimeout = std::chrono::seconds(idle);
        limits.readTimeout = std::chrono::seconds(read);
        limits.writeTimeout = std::chrono::seconds(write);
        options.web.requestTimeout = std::chrono::seconds(web);
        options.web.headTimeout = std::chrono::seconds(webHead);
    }
    // Taken as given; an empty value means the option was set nowhere.
    options.tlsCertificate = settings.value(QStringLiteral("tls-cert"));
    options.tlsKey = settings.value(QStringLiteral("tls-key"));

    const QStringList positional = parser.positionalArguments();
    // At most one positional argument is allowed, and it must be a known command. This is checked
    // before the store is prepared, so a mistyped command creates no database.
    if (positional.size() > 1 || (positional.size() == 1 && !vorpa::AdminCommands::isCommand(positional.first()))) {
        err << "Bilinmeyen komut: " << positional.join(u' ') << Qt::endl;
        return 2;
    }

    vorpa::AppServer server(options);
    try {
        // When prepareStore() reports true, the message says a new database with sample data was
        // created; an exception here ends the process with code 1.
        if (server.prepareStore())
            err << "Örnek verilerle yeni veritabanı oluşturuldu: " << options.database << Qt::endl;
    } catch (const std::exception &e) {
        err << "Veritabanı hazırlanamadı: " << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }

    if (positional.size() == 1) {
        // These are read from the parser directly, not through Settings, so the admin command
        // options cannot come from the configuration file.
        const vorpa::AdminCommands::Arguments args{
            parser.value(QStringLiteral("workstation")), parser.value(QStringLiteral("user")),
            parser.value(QStringLiteral("name")), parser.value(QStringLiteral("password")),
            parser.value(QStringLiteral("role")), parser.value(QStringLiteral("customer"))};
        // The command's own return value becomes the exit code, and the server is never started.
        return vorpa::AdminCommands::run(positional.first(), args, server.store(), out, err);
    }

    QString error;
    if (!server.start(&error)) {
        err << error << Qt::endl;
        return 1;
    }
    // The ports printed are those actually bound, which matters when 0 was asked for; " tls" is
    // added whenever a certificate is configured.
    out << "listening tcp=" << server.port() << " web=" << server.webPort()
        << (options.tlsCertificate.isEmpty() ? "" : " tls") << Qt::endl;

    vorpa::ShutdownSignals shutdownSignals;
    // A shutdown signal quits the event loop. exec() then returns, and the server is stopped on
    // this thread before the process exits with the loop's code.
    QObject::connect(&shutdownSignals, &vorpa::ShutdownSignals::shutdownRequested, &app, &QCoreApplication::quit);
    const int code = app.exec();
    server.stop();
    err << "Sunucu durduruldu." << Qt::endl;
    return code;
}
