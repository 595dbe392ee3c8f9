#pragma once

// The prepared statements of one SQL store, kept under the exact text that asked for them,
// so that a statement run again and again is prepared on the server once. At most 64 are
// kept; a new one pushes out the least recently used. After the connection has been
// re-established, statements of the old session are dropped and prepared again.
//
// Statement texts may use the shorthand "?:N" for N comma-separated placeholders.

#include "platform/noncopyable.h"
#include "sql/sql.h"

#include <QtGlobal>

#include <cstddef>
#include <map>
#include <memory>

namespace sql {

class StatementCache : private NonCopyable {
public:
    static constexpr std::size_t kCapacity = 64;

    explicit StatementCache(std::shared_ptr<Server> connection);
    ~StatementCache();

    // The statement for the text (before expansion of the shorthand); the parameter count
    // goes to the connection unchanged (-1 when not known). Raises the connection's error
    // when the statement cannot be prepared.
    std::shared_ptr<PreparedStmt> Prepare(const CStringA& sql, int paramCount = -1);
    // The id of the row inserted last on the connection as decimal text; empty for 0.
    CStringW GetLastInsertId();

    const std::shared_ptr<Server>& GetConnection() const { return m_connection; }
    std::size_t GetCount() const { return m_entries.size(); }
    bool Holds(const CStringA& sql) const { return m_entries.count(sql) != 0; }

private:
    struct Entry {
        std::shared_ptr<PreparedStmt> statement;
        qint64 lastUse = 0;
    };

    void EvictOne(qint64 now);

    std::shared_ptr<Server> m_connection;
    std::map<CStringA, Entry> m_entries;
};

// Every "?:N" replaced by N comma-separated "?" ("?:0" and "?:" vanish).
CStringA ExpandParameterShorthand(const CStringA& sql);

} // namespace sql
