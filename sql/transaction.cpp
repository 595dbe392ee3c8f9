#include "sql/transaction.h"

#include <map>
#include <mutex>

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

CStringA SavepointName(int depth) { return "quillmar_nested_" + std::to_string(depth); }

} // namespace

Transaction::Transaction(Server& connection) : m_connection(connection)
{
    m_depth = Enter(connection);
    try {
        if (m_depth == 1)
            m_connection.Begin();
        else
            m_connection.Query("SAVEPOINT " + SavepointName(m_depth));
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
            if (m_depth == 1)
                m_connection.Rollback();
            else
                m_connection.Query("ROLLBACK TO SAVEPOINT " + SavepointName(m_depth));
        } catch (...) {
            // The first failure is the one to report; a lost session has rolled back anyway.
        }
    }
    Leave(m_connection);
}

void Transaction::Commit()
{
    if (m_depth == 1)
        m_connection.Commit();
    else
        m_connection.Query("RELEASE SAVEPOINT " + SavepointName(m_depth));
    m_committed = true;
}

} // namespace sql
