/*
 * Gathers the cluster's address, login and paths from the environment into one value, or yields
 * nothing if they are incomplete, so that a fixture can skip with kNoCluster as its message.
 */
#pragma once

// The private three-node Galera cluster of the cluster tests: scripts/galera-private.sh
// starts it and exports QUILLMAR_TEST_GALERA_*; without them the cases skip themselves.

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <vector>

namespace {

struct Cluster {
    QString host;
    std::vector<int> ports; // node 1 first
    QString user;
    QString password;
    // The stall test reads node3/mariadbd.pid under it to find the process to stop.
    QString dir;
    QString script;
};

inline std::optional<Cluster> FindCluster()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Cluster cluster;
    cluster.host = env.value(QStringLiteral("QUILLMAR_TEST_GALERA_HOST"));
    // Empty entries are dropped: "4001,,4002" gives two ports, so no cluster is found.
    for (const QString& port : env.value(QStringLiteral("QUILLMAR_TEST_GALERA_PORTS")).split(',', Qt::SkipEmptyParts))
        cluster.ports.push_back(port.toInt());
    cluster.user = env.value(QStringLiteral("QUILLMAR_TEST_GALERA_USER"));
    cluster.password = env.value(QStringLiteral("QUILLMAR_TEST_GALERA_PASSWORD"));
    cluster.dir = env.value(QStringLiteral("QUILLMAR_TEST_GALERA_DIR"));
    cluster.script = env.value(QStringLiteral("QUILLMAR_TEST_GALERA_SCRIPT"));
    // Tests index ports by node number minus one, unchecked, hence exactly three. An empty
    // password or script is accepted.
    if (cluster.host.isEmpty() || cluster.ports.size() != 3 || cluster.user.isEmpty() || cluster.dir.isEmpty())
        return std::nullopt;
    return cluster;
}

constexpr const char* kNoCluster =
    "no private Galera cluster: run the tests with `make test`, or start one with "
    "eval \"$(scripts/galera-private.sh start)\" (needs the packages galera-4 and rsync)";

} // namespace
