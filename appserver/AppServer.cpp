/*
 * Wires the server together: the constructor builds the store, the methods over it and a
 * dispatcher with every operation registered, and can log each call's time to stderr. prepareStore
 * limits the SQLite files to the owner, then either upgrades an existing schema or creates one
 * with sample data. start opens the remote-call port with limits fitted to the open-file limit, an
 * authenticator and optional TLS. It then builds the web site on its own thread and waits until it
 * listens. stop closes the remote port first, then the web side, and the destructor calls it.
 */
#include "AppServer.h"

#include "Dispatcher.h"
#include "LogText.h"
#include "OperationBindings.h"
#include "PasswordHash.h"
#include "RemoteServer.h"
#include "TlsSupport.h"
#include "SampleData.h"
#include "ServerMethods1.h"
#include "Store.h"
#include "WebSite.h"

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QThread>

#include <QFile>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace vorpa {

namespace {

/// The database and its companion files hold passwords: owner-only, created so from the start
/// (SQLite gives the -wal and -shm files the database file's mode).
void restrictToOwner(const QString &database)
{
    // An empty name, a name starting with ':' such as SQLite's :memory:, and a file: URI are not
    // plain paths and are left alone.
    if (database.isEmpty() || database.startsWith(u':') || database.startsWith(QLatin1String("file:")))
        return;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Creating the file empty with an owner-only mode means it never exists with wider permissions
    // before SQLite opens it. NewOnly fails rather than touching a file that appeared in the
    // meantime.
    if (!QFile::exists(database)) {
        QFile created(database);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            created.close();
    }
    // Files that already exist, including companions left by an earlier run, are narrowed here.
    // The empty suffix stands for the database itself.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString path = database + QLatin1String(suffix);
        if (QFile::exists(path))
            QFile::setPermissions(path, ownerOnly);
    }
}

/// How many connections the open-file limit leaves room for: the listening sockets, the database,
/// the web side and the connections being refused need theirs too. Raises the soft limit to the
/// hard one first, as servers do.
int connectionsThatFit(int wanted)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    // If the limit cannot be read, the wanted count is used unchanged.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // 400 descriptors are kept back for other uses. Soft limit 1024 and 2000 wanted give 624; a
    // limit of 300 gives -100, which is raised to the floor of 16; a room above the wanted count
    // returns the wanted count.
    const qint64 room = qint64(limit.rlim_cur) - 400;
    return int(qBound<qint64>(16, room, qint64(wanted)));
#else
    return wanted;
#endif
}

} // namespace

/// The thread the web side runs on, so that it answers while the owner's thread is busy.
struct AppServer::WebThread {
    // context is moved to this thread, so queued calls on it run there; start and stop create and
    // destroy site only through such calls.
    QThread thread;
    QObject context;
    std::unique_ptr<WebSite> site;
};

AppServer::AppServer(const Options &options)
    : m_options(options)
    , m_store(std::make_unique<Store>(options.database))
    , m_methods(std::make_unique<ServerMethods1>(*m_store))
    , m_dispatcher(std::make_unique<Dispatcher>())
{
    // Process-wide and set before anything is hashed, sample data in prepareStore included.
    if (options.weakPasswordHashes)
        passwords::setWeakCostForTests(true);
    registerOperations(*m_dispatcher, *m_methods);
    if (options.logCalls) {
        // The duration arrives in microseconds and is printed as milliseconds with two decimals,
        // so 1530 becomes 1.53. An empty failure text prints as success.
        m_dispatcher->setCallObserver([](const QString &method, qint64 microseconds, const QString &failure) {
            // The method and a failure may carry a caller's text: escaped, so no one can forge a line.
            const QString line = QStringLiteral("%1 %2 %3 ms %4\n")
                                     .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                          text::logSafe(method, 120))
                                     .arg(microseconds / 1000.0, 0, 'f', 2)
                                     .arg(failure.isEmpty() ? QStringLiteral("tamam")
                                                            : QStringLiteral("HATA: ") + text::logSafe(failure));
            std::fputs(line.toUtf8().constData(), stderr);
        });
    }
}

AppServer::~AppServer()
{
    stop();
}

bool AppServer::prepareStore()
{
    if (m_store->isSqlite())
        restrictToOwner(m_store->databaseName());
    bool created = false;
    // created is set only on the creation path, and that is what prepareStore returns.
    m_store->setupOnce([&] {
        // An existing database is upgraded: indexes are ensured and clear passwords hashed, with a
        // count printed when any were converted.
        if (m_store->hasSchema()) {
            m_store->ensureSearchIndex();
            m_store->ensureStockOrderIndexes();
            if (const int converted = passwords::hashClearPasswords(*m_store); converted > 0)
                std::fputs(QStringLiteral("%1 kullanıcının açık saklanan şifresi özetiyle değiştirildi.\n")
                               .arg(converted)
                               .toUtf8()
                               .constData(),
                           stderr);
            return;
        }
        // A new database gets its schema first, then sample data from the configured seed and
        // catalogue size.
        m_store->createSchema();
        SampleData::generate(*m_store, {m_options.seed, m_options.catalogueSize});
        created = true;
    });
    return created;
}

bool AppServer::start(QString *error)
{
    Store &store = *m_store;
    m_remote = std::make_unique<RemoteServer>(*m_dispatcher);
    // Only the second hook does work: it closes the store's connection for the thread it runs on.
    // It holds store by reference, so the store must outlive the remote server.
    m_remote->setThreadHooks([] {}, [&store] { store.closeThreadConnection(); });
    ServerLimits limits = m_options.limits;
    // The limits are a copy, so only the remote server sees the lowered count; m_options keeps the
    // configured one.
    const int fit = connectionsThatFit(limits.maxConnections);
    if (fit < limits.maxConnections) {
        std::fputs(QStringLiteral("Açık dosya sınırı nedeniyle en çok %1 bağlantı kabul edilecek (istenen %2).\n")
                       .arg(fit)
                       .arg(limits.maxConnections)
                       .toUtf8()
                       .constData(),
                   stderr);
        limits.maxConnections = fit;
    }
    m_remote->setLimits(limits);
    ServerMethods1 &methods = *m_methods;
    // methods is captured by reference. allowAnonymous decides whether greetings that name no user
    // are let through.
    m_remote->setAuthenticator([&methods](const CallerIdentity &claimed) { return methods.authenticate(claimed); },
                               m_options.allowAnonymous);
    // Giving only one of certificate and key is an error. loadTlsIdentity is then not called, so
    // reason keeps its default text.
    if (!m_options.tlsCertificate.isEmpty() || !m_options.tlsKey.isEmpty()) {
        QString reason = QStringLiteral("--tls-cert ile --tls-key birlikte verilmelidir.");
        std::optional<TlsIdentity> identity;
        if (!m_options.tlsCertificate.isEmpty() && !m_options.tlsKey.isEmpty())
            identity = loadTlsIdentity(m_options.tlsCertificate, m_options.tlsKey, &reason);
        if (!identity) {
            if (error)
                *error = QStringLiteral("TLS kimliği yüklenemedi: %1").arg(reason);
            // Resetting on each failure leaves port() at 0 and gives a later stop nothing to
            // close.
            m_remote.reset();
            return false;
        }
        m_remote->setTlsIdentity(std::make_shared<const TlsIdentity>(std::move(*identity)));
    }
    if (!m_remote->listen(m_options.address, m_options.port)) {
        if (error)
            *error = QStringLiteral("TCP portu açılamadı (%1): %2").arg(m_options.port).arg(m_remote->errorString());
        m_remote.reset();
        return false;
    }
    // Greetings carry passwords: in clear they may only cross the machine's own loopback.
    if (m_options.tlsCertificate.isEmpty() && !m_options.address.isLoopback())
        std::fputs(QStringLiteral("UYARI: TCP portu şifresiz (TLS yok) ve %1 adresinde dinliyor; kullanıcı şifreleri ağda "
                                  "açık gider. --tls-cert ve --tls-key veriniz ya da yalnızca 127.0.0.1 dinleyiniz.\n")
                       .arg(m_options.address.toString())
                       .toUtf8()
                       .constData(),
                   stderr);
    if (m_options.allowAnonymous)
        std::fputs("UYARI: --allow-anonymous açık: kullanıcısını bildirmeyen eski istemciler de kabul ediliyor.\n",
                   stderr);

    m_web = std::make_unique<WebThread>();
    // Moved before the thread starts, so every queued invocation on context runs on the web
    // thread.
    m_web->context.moveToThread(&m_web->thread);
    m_web->thread.start();
    // BlockingQueuedConnection makes start wait while the lambda builds the site and listens on
    // the web thread. That wait is what lets it capture this and store by reference and set
    // m_webPort for the check below.
    QMetaObject::invokeMethod(&m_web->context, [this, &store] {
        m_web->site = std::make_unique<WebSite>(store, m_options.setupFile);
        m_web->site->setLimits(m_options.web);
        m_webPort = m_web->site->listen(m_options.address, m_options.webPort);
    }, Qt::BlockingQueuedConnection);
    // A listen result of 0 means failure. stop then also closes the remote port that is already
    // open.
    if (m_webPort == 0) {
        if (error)
            *error = QStringLiteral("Web portu açılamadı (%1).").arg(m_options.webPort);
        stop();
        return false;
    }
    return true;
}

void AppServer::stop()
{
    if (m_remote) {
        m_remote->close();
        m_remote.reset();
    }
    if (m_web) {
        Store &store = *m_store;
        // The site is destroyed, and that thread's store connection closed, on the web thread
        // itself before it is told to quit; wait then joins the thread.
        QMetaObject::invokeMethod(&m_web->context, [this, &store] {
            m_web->site.reset();
            store.closeThreadConnection();
        }, Qt::BlockingQueuedConnection);
        m_web->thread.quit();
        m_web->thread.wait();
        m_web.reset();
        m_webPort = 0;
    }
}

quint16 AppServer::port() const
{
    return m_remote ? m_remote->port() : 0;
}

int AppServer::maxConnections() const
{
    // Before start, or after stop, this reports the configured limit rather than the lowered one.
    return m_remote ? m_remote->limits().maxConnections : m_options.limits.maxConnections;
}

} // namespace vorpa
