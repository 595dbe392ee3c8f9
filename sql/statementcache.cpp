#include "sql/statementcache.h"

#include "platform/clock.h"
#include "sql/mysql.h"

#include <QString>

namespace sql {

CStringA ExpandParameterShorthand(const CStringA& sql)
{
    CStringA text = sql;
    std::size_t at = 0;
    while ((at = text.find("?:")) != CStringA::npos) {
        std::size_t end = at + 2;
        unsigned long count = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            count = count * 10 + unsigned(text[end] - '0');
            ++end;
        }
        CStringA placeholders;
        if (count >= 1) {
            placeholders.reserve(count * 2);
            placeholders = "?";
            for (unsigned long i = 1; i < count; ++i)
                placeholders += ",?";
        }
        text.replace(at, end - at, placeholders);
    }
    return text;
}

StatementCache::StatementCache(std::shared_ptr<Server> connection)
    : m_connection(std::move(connection))
{
}

StatementCache::~StatementCache()
{
    // Statements first: a statement may need its connection to close.
    m_entries.clear();
    m_connection.reset();
}

std::shared_ptr<PreparedStmt> StatementCache::Prepare(const CStringA& sql, int paramCount)
{
    // Work given to RunAhead may use the cache on the connection's worker: any other thread
    // waits for it first. Statements merely sent ahead leave the cache alone and go on.
    SettleRunAhead(*m_connection);
    const qint64 now = TickCountMs();
    auto found = m_entries.find(sql);
    if (found != m_entries.end()) {
        if (m_connection->IsOwnStatement(*found->second.statement)) {
            found->second.lastUse = now;
            return found->second.statement;
        }
        // The connection was re-established: every statement of the old session is dead.
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (m_connection->IsOwnStatement(*it->second.statement))
                ++it;
            else
                it = m_entries.erase(it);
        }
    }

    const CStringA expanded = ExpandParameterShorthand(sql);
    if (m_entries.size() >= kCapacity)
        EvictOne(now);
    std::shared_ptr<PreparedStmt> statement = m_connection->Prepare(expanded, paramCount);
    m_entries[sql] = Entry{statement, now};
    return statement;
}

void StatementCache::EvictOne(qint64 now)
{
    qint64 oldest = now;
    auto victim = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.lastUse < oldest) {
            oldest = it->second.lastUse;
            victim = it;
        }
    }
    m_entries.erase(victim);
}

CStringW StatementCache::GetLastInsertId()
{
    SettleRunAhead(*m_connection);
    const std::uint64_t id = m_connection->GetLastInsertId();
    if (id == 0)
        return CStringW();
    return QString::number(id).toStdU16String();
}

} // namespace sql
