/*
 * Runs the throwaway-postgres script from the source tree to start, restart and stop one
 * PostgreSQL cluster per object. The constructor picks a numbered folder and a free loopback port,
 * then starts the cluster. On success it keeps the URI the script prints; on failure it keeps the
 * script's error output. The destructor stops the cluster and removes the folder.
 */
#include "PostgresCluster.h"

#include <QAtomicInt>
#include <QDir>
#include <QProcess>
#include <QTcpServer>

namespace {

QString script()
{
    return QStringLiteral(VORPA_SOURCE_DIR "/scripts/throwaway-postgres");
}

// Counts the clusters made in this process, so each one gets its own folder (pg-0, pg-1, …). It is
// atomic so that objects made on several threads still get distinct numbers.
QAtomicInt nextCluster{0};

} // namespace

PostgresCluster::PostgresCluster()
{
    // Under the test's own temporary folder (TMPDIR), which others may enter: the server's user
    // needs to when the test runs as root.
    m_dir = QDir(QDir::tempPath()).filePath(QStringLiteral("pg-%1").arg(nextCluster.fetchAndAddRelaxed(1)));
    QDir().mkpath(m_dir);
    QTcpServer probe;
    // Port 0 lets the system choose a free port. It is read back and released at once so the
    // script can take it.
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();
    QProcess start;
    start.start(script(), {QStringLiteral("start"), m_dir, QString::number(m_port), QStringLiteral("--fast")});
    if (!start.waitForFinished(120000) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
        m_error = QString::fromUtf8(start.readAllStandardError()).trimmed();
        if (m_error.isEmpty())
            m_error = QStringLiteral("throwaway-postgres did not start");
        return;
    }
    m_uri = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
}

PostgresCluster::~PostgresCluster()
{
    QProcess::execute(script(), {QStringLiteral("stop"), m_dir});
    QDir(m_dir).removeRecursively();
}

bool PostgresCluster::restart() const
{
    return QProcess::execute(script(), {QStringLiteral("restart"), m_dir}) == 0;
}
