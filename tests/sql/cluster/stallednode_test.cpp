// A workstation whose node of the private cluster stalls past the cluster's timeout (the node
// stopped with SIGSTOP, as a hung machine or a network cut would hold it, then let go): the
// statement waits behind the waiting window while the node is silent, and the node, cut off
// from the others once it runs again, refuses the commit, which the user hears in words.

#include "privatecluster.h"

#include "sql/mysql.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Well over the private cluster's timeout (evs.inactive_timeout, 6 seconds): the others go on
// without the node.
constexpr auto kStall = 15s;

class StalledNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cluster = FindCluster();
        if (!m_cluster)
            GTEST_SKIP() << kNoCluster;
        m_database = QStringLiteral("quillmar_stall_%1").arg(getpid());
        // The job database as a site makes it: the tool, on node 1.
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_CREATE_JOBDB),
                   {QStringLiteral("--host"), QStringLiteral("%1:%2").arg(m_cluster->host).arg(m_cluster->ports[0]),
                    QStringLiteral("--user"), m_cluster->user, QStringLiteral("--password-stdin"), m_database});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(m_cluster->password.toUtf8() + "\n");
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        m_created = true;
    }

    void TearDown() override
    {
        if (!m_created)
            return;
        sql::MySql admin;
        if (admin.Open(Params(1, QString()), nullptr)) {
            for (const QString& name : {m_database, m_database + QStringLiteral("_aux")})
                admin.Query("DROP DATABASE IF EXISTS " + admin.QuoteIdentifier(name.toStdU16String()));
        }
    }

    sql::MySqlParams Params(int node, const QString& database) const
    {
        sql::InitMySqlLibrary();
        sql::MySqlParams params;
        params.host = m_cluster->host.toStdU16String();
        params.port = m_cluster->ports[std::size_t(node - 1)];
        params.user = m_cluster->user.toStdU16String();
        params.password = m_cluster->password.toStdU16String();
        params.database = database.toStdU16String();
        return params;
    }

    static std::string Cell(sql::MySql& connection, const CStringA& statement)
    {
        const sql::Value value = sql::Result::GetSingleValue(connection.Query(statement).get());
        return value.IsNull() ? "NULL" : value.ToAnsiText();
    }

    std::optional<Cluster> m_cluster;
    QString m_database;
    bool m_created = false;
};

} // namespace

// The change waits to commit on node 3 when the node stops.
TEST_F(StalledNode, ACommitOnANodeStalledPastTheClustersTimeoutIsRefusedInWords)
{
    sql::MySql workstation;
    ASSERT_TRUE(workstation.Open(Params(3, m_database), nullptr));
    QFile pidFile(m_cluster->dir + QStringLiteral("/node3/mariadbd.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t node3 = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(node3, 0);

    // The waiting window as the test sees it: the texts it showed.
    std::mutex textsLock;
    QStringList texts;
    const sql::StatementWait previous = sql::SetStatementWait(
        [&](const std::function<QString()>& text, const std::function<void()>& work, const std::function<void()>&) {
            std::atomic<bool> done{false};
            std::thread worker([&] {
                work();
                done = true;
            });
            while (!done) {
                const QString now = text();
                {
                    const std::lock_guard<std::mutex> lock(textsLock);
                    if (texts.isEmpty() || texts.last() != now)
                        texts << now;
                }
                std::this_thread::sleep_for(50ms);
            }
            worker.join();
        });

    workstation.Begin();
    workstation.Query("INSERT INTO Settings (KeyName, IntegerValue) VALUES ('Stalled', 1)");
    ASSERT_EQ(kill(node3, SIGSTOP), 0);
    std::thread resume([&] {
        std::this_thread::sleep_for(kStall);
        kill(node3, SIGCONT);
    });
    QString words;
    std::string technical;
    bool cutOff = false;
    try {
        workstation.Commit();
        ADD_FAILURE() << "the stalled node took the commit";
    } catch (const sql::MySql::Error& error) {
        words = error.UserText();
        technical = error.what();
        cutOff = error.IsCutOffFromCluster();
    }
    resume.join();
    sql::SetStatementWait(previous);
    try {
        workstation.Rollback();
    } catch (const sql::MySql::Error&) {
        // The node may refuse everything while it joins its cluster again.
    }

    std::printf("[ cluster  ] stalled node answered: %s\n[ cluster  ] the user is told: %s\n", technical.c_str(),
                words.toStdString().c_str());
    EXPECT_TRUE(cutOff) << technical;
    EXPECT_TRUE(words.contains(QStringLiteral("was cut off from the rest of its cluster"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("was not saved"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Choose another server of the cluster"))) << words.toStdString();
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("has not answered for"))) << texts.join('\n').toStdString();
    sql::MySql first;
    ASSERT_TRUE(first.Open(Params(1, m_database), nullptr));
    first.Query("SET SESSION wsrep_sync_wait=1");
    EXPECT_EQ(Cell(first, "SELECT COUNT(*) FROM Settings WHERE KeyName='Stalled'"), "0");

    // The node joins its cluster again before the next case.
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    bool synced = false;
    while (!synced && std::chrono::steady_clock::now() < deadline) {
        sql::MySql probe;
        try {
            synced = probe.Open(Params(3, QString()), nullptr)
                && Cell(probe, "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
                               "VARIABLE_NAME='WSREP_LOCAL_STATE_COMMENT'")
                    == "Synced";
        } catch (const sql::MySql::Error&) {
            // Not yet ready for statements.
        }
        if (!synced)
            std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(synced);
}
