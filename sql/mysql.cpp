// The statements of a MySQL connection: plain queries and their results, transactions,
// and what the connection tells of its session. Opening sessions is mysqlconnect.cpp,
// prepared statements mysqlstatement.cpp, statements sent ahead sendingahead.cpp.

#include "sql/mysqlsession.h"

#include "foundation/myexception.h"
#include "sql/mysqlvalues.h"

#include <errmsg.h>

namespace sql {

// ---------------------------------------------------------------------------------------
// Results of plain queries.

class MySql::Result : public sql::Result {
public:
    // Takes over the result and frees it in the destructor. A null result stands for a statement
    // without rows: the column count stays 0 and Next answers false at once.
    Result(MYSQL_RES* result, int affectedRows)
        : m_result(result)
        , m_affectedRows(affectedRows)
    {
        if (m_result) {
            m_fieldCount = MariaDb().num_fields(m_result);
            m_fields = MariaDb().fetch_fields(m_result);
        }
    }
    ~Result() override
    {
        if (m_result)
            MariaDb().free_result(m_result);
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool HasResultSet() const override { return m_result != nullptr; }
    int GetAffectedRows() const override { return m_affectedRows; }
    unsigned GetColumnCount() const override { return m_fieldCount; }

    bool Next() override
    {
        if (!m_result)
            return false;
        m_row = MariaDb().fetch_row(m_result);
        // The lengths belong to the row just fetched, so they are fetched again with each row.
        // After the last row both pointers are null, and GetColumn then raises.
        m_lengths = m_row ? MariaDb().fetch_lengths(m_result) : nullptr;
        return m_row != nullptr;
    }

    bool GetColumn(unsigned index, Value* destination) override
    {
        if (index >= m_fieldCount)
            THROW_HR(E_INVALIDARG);
        if (!m_row)
            THROW_HR(E_FAIL);
        const char* cell = m_row[index];
        // Without a destination the call only tells whether the cell holds something other than
        // NULL.
        if (!destination)
            return cell != nullptr;
        destination->Clear();
        if (!cell)
            return false;
        return ConvertTextCell(m_fields[index], cell, m_lengths[index], destination);
    }

private:
    MYSQL_RES* m_result;
    int m_affectedRows;
    unsigned m_fieldCount = 0;
    MYSQL_FIELD* m_fields = nullptr;
    MYSQL_ROW m_row = nullptr;
    unsigned long* m_lengths = nullptr;
};

// ---------------------------------------------------------------------------------------
// The connection.

MySql::MySql()
    : m_session(std::make_shared<Session>())
{
    // A plain back pointer. The session is held by shared_ptr and can outlive this object, so the
    // destructor clears the pointer after Close.
    m_session->owner = this;
}

MySql::~MySql()
{
    Close();
    m_session->owner = nullptr;
}

unsigned long MySql::GetThreadId() const
{
    // Statements sent ahead use the same handle on the worker, so they are waited for before the
    // handle is read here.
    m_session->WaitAhead();
    return m_session->handle ? MariaDb().thread_id(m_session->handle) : 0;
}

bool MySql::InTransaction() const
{
    m_session->WaitAhead();
    return m_session->handle && m_session->InTransaction();
}

void MySql::ThrowConnectionError(const CStringA& sql)
{
    // Number and text are copied before the session notes the failure, so the error tells of this
    // statement whatever the noting does.
    const unsigned number = MariaDb().errno_(m_session->handle);
    const CStringA text = MariaDb().error(m_session->handle);
    m_session->NoteFailure(number);
    throw m_session->MakeError(number, text, StatementCause(sql));
}

void MySql::CatchUpWithCluster()
{
    Session& s = *m_session;
    // Negative means not asked yet. The answer is kept as 1 or 0, so the variable is queried once
    // and later calls go straight to the wait.
    if (s.clusterNode < 0) {
        const std::unique_ptr<sql::Result> rows = Query("SHOW VARIABLES LIKE 'wsrep_on'");
        sql::Value on;
        s.clusterNode = rows && rows->Next() && rows->GetColumn(1, on) && on.ToAnsiText() == "ON" ? 1 : 0;
    }
    if (s.clusterNode == 1)
        Query("SET STATEMENT wsrep_sync_wait=1 FOR SELECT 1");
}

bool MySql::IsSqlite() const
{
    return false;
}

void MySql::Begin()
{
    Query("START TRANSACTION");
    // Set after the server accepted the statement: a START TRANSACTION that raises leaves the flag
    // as it was.
    m_session->inTransaction = true;
}

void MySql::Commit()
{
    // Statements sent ahead belong to this transaction, so they are settled before the flag is
    // cleared and COMMIT goes out.
    m_session->Settle();
    // Cleared first: the commit ends the transaction that the statements check is kept.
    m_session->inTransaction = false;
    Query("COMMIT");
}

void MySql::Rollback()
{
    Session& s = *m_session;
    // Their work is about to be undone, so a failure among the statements sent ahead is dropped
    // and not raised.
    s.DropAhead();
    s.inTransaction = false;
    // The failure kept for the transaction has been raised or is moot now it ends.
    s.keptNumber = 0;
    s.keptText.clear();
    if (s.lost) {
        // The server rolled the transaction back when the session ended.
        s.lostInTransaction = false;
        // No ROLLBACK is sent on a lost session. It stays marked lost, and with lostInTransaction
        // cleared UsableHandle may open a new one for the next statement.
        return;
    }
    Query("ROLLBACK");
}

std::unique_ptr<sql::Result> MySql::Query(const CStringA& sql)
{
    MYSQL* handle = UsableHandle();
    if (m_session->Watched([handle, &sql] {
            return MariaDb().real_query(handle, sql.data(), static_cast<unsigned long>(sql.size()));
        }, m_session->StakesOutcome(sql)) != 0)
        ThrowConnectionError(sql);
    // Read before the rows are stored. For a statement that returns rows the library has no count
    // yet and gives all ones, which becomes -1 as an int.
    const int affectedRows = int(MariaDb().affected_rows(handle));
    MYSQL_RES* result = MariaDb().store_result(handle);
    // A null result is normal for a statement without columns, such as an UPDATE. Null with
    // columns expected means that reading the rows failed.
    if (!result && MariaDb().field_count(handle) != 0)
        ThrowConnectionError(sql);
    auto answer = std::make_unique<Result>(result, affectedRows);
    // The result already has its owner here, so it is freed if this check raises.
    m_session->CheckTransactionKept();
    return answer;
}

std::int64_t MySql::GetAffectedRows()
{
    m_session->WaitAhead();
    // -1 stands for no connection, which keeps it apart from a statement that changed 0 rows.
    return m_session->handle ? std::int64_t(MariaDb().affected_rows(m_session->handle)) : -1;
}

std::uint64_t MySql::GetLastInsertId()
{
    m_session->WaitAhead();
    return m_session->handle ? MariaDb().insert_id(m_session->handle) : 0;
}

CStringA MySql::QuoteIdentifier(const CStringW& name) const
{
    return BackQuoted(name);
}

} // namespace sql
