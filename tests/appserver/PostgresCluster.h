#pragma once

#include <QString>

/// A throwaway PostgreSQL server for one test program (scripts/throwaway-postgres): its data and
/// its socket in a folder under the test's own temporary folder, no TCP port, stopped and removed
/// when the object goes. Run as root, the cluster belongs to an unprivileged user (and moves to a
/// folder under /tmp when that user cannot enter the test's folder).
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    /// False when the machine has no PostgreSQL installed (the reason is in error()).
    bool isRunning() const { return !m_uri.isEmpty(); }
    QString error() const { return m_error; }
    /// The libpq URI of the cluster's database "vorpa".
    QString uri() const { return m_uri; }
    /// Takes the server down at once (as a crash would) and starts it again; false on failure.
    bool restart() const;

private:
    QString m_dir;
    QString m_uri;
    QString m_error;
    int m_port = 0;
};
