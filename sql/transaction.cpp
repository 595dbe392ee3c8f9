#include "sql/transaction.h"

#include "sql/connectionsubject.h"
#include "sql/mysql.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace sql {

namespace {

// Open guards per connection. Connections may live on other threads (tests race two of
// them), so the table is guarded; one connection is used by one thread at a time.
std::mutex g_depthsMutex;
std::map<const Server*, int> g_depths;

int Enter(const Server& connection)
{
    std::lock_guard<std::mutex> lock(g_depthsMutex);
    return ++g_depths[&connection];
}

void Leave(const Server& connection)
{
    std::lock_guard<std::mutex> lock(g_depthsMutex);
    const auto found = g_depths.find(&connection);
    if (found != g_depths.end() && --found->second <= 0)
        g_depths.erase(found);
}

std::atomic<std::uint64_t> g_retriedConflicts{0};

CStringA SavepointName(int depth) { return "quillmar_nested_" + std::to_string(depth); }

// One step of a transaction at its depth: the server's own at the outermost level, the
// savepoint's statement inside it.
void Step(Server& connection, int depth, void (Server::*outermost)(), const char* savepointStatement)
{
    if (depth == 1)
        (connection.*outermost)();
    else
        connection.Query(savepointStatement + SavepointName(depth));
}

} // namespace

bool IsTransactionConflict(const std::exception& error)
{
    const auto* server = dynamic_cast<const MySql::Error*>(&error);
    // A lock wait that timed out is not run again: another session held the rows for the
    // server's whole wait, and a second run would keep the user waiting as long again.
    return server && server->GetNumber() == MySql::Error::kDeadlock;
}

std::uint64_t RetriedTransactionConflicts()
{
    return g_retriedConflicts.load();
}

bool RefusedForConflict(Server& connection)
{
    if (connection.IsSqlite())
        return false;
    try {
        connection.Query("DO 0");
    } catch (const std::exception& error) {
        return IsTransactionConflict(error);
    }
    return false;
}

void AfterTransactionConflict(const Server& connection, int attempt, const std::exception_ptr& failure)
{
    if (attempt >= kConflictAttempts) {
        QString text;
        int number = MySql::Error::kDeadlock;
        try {
            std::rethrow_exception(failure);
        } catch (const MySql::Error& error) {
            text = QString::fromUtf8(error.what());
            number = error.GetNumber();
        } catch (const std::exception& error) {
            text = QString::fromUtf8(error.what());
        }
        const QString name = QString::fromStdU16String(ConnectionSubjectName(connection));
        const QString what = name.isEmpty() ? QStringLiteral("The changes were not saved")
                                            : QStringLiteral("The changes to the job \"%1\" were not saved").arg(name);
        const QString words =
            QStringLiteral("%1: the database server refused them %2 times because another workstation changed "
                           "the same records at the same time. Nothing of them was kept; please try again.")
                .arg(what)
                .arg(attempt);
        const QString message = words + QLatin1Char('\n') + text;
        throw TransactionConflictError(number, message.toUtf8().toStdString(), words);
    }
    ++g_retriedConflicts;
    // Sessions that met once would meet again if both ran again at once.
    thread_local std::minstd_rand jitter(
        unsigned(std::hash<std::thread::id>()(std::this_thread::get_id())));
    const int most = std::min(4 << attempt, 250);
    std::this_thread::sleep_for(std::chrono::milliseconds(most / 2 + int(jitter() % unsigned(most / 2 + 1))));
}

void CatchUpAfterConflict(Server& connection)
{
    if (auto* server = dynamic_cast<MySql*>(&connection))
        server->CatchUpWithCluster();
}

Transaction::Transaction(Server& connection) : m_connection(connection)
{
    m_depth = Enter(connection);
    try {
        Step(m_connection, m_depth, &Server::Begin, "SAVEPOINT ");
    } catch (...) {
        Leave(connection);
        throw;
    }
}

int Transaction::Depth(const Server& connection)
{
    std::lock_guard<std::mutex> lock(g_depthsMutex);
    const auto found = g_depths.find(&connection);
    return found == g_depths.end() ? 0 : found->second;
}

Transaction::~Transaction()
{
    if (!m_committed) {
        try {
            Step(m_connection, m_depth, &Server::Rollback, "ROLLBACK TO SAVEPOINT ");
        } catch (...) {
            // The first failure is the one to report; a lost session has rolled back anyway.
        }
    }
    Leave(m_connection);
}

void Transaction::Commit()
{
    // A savepoint is released behind the rows sent ahead, while the work goes on: nothing
    // is read from the answer, and a failure is raised at the next use of the connection.
    auto* mysql = dynamic_cast<MySql*>(&m_connection);
    if (m_depth > 1 && mysql)
        mysql->QueryAhead("RELEASE SAVEPOINT " + SavepointName(m_depth));
    else
        Step(m_connection, m_depth, &Server::Commit, "RELEASE SAVEPOINT ");
    m_committed = true;
}

} // namespace sql
