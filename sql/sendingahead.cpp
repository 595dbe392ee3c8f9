// Statements sent ahead: run in order on a worker of the connection while the thread that
// owns it goes on making the next ones.

#include "sql/mysqlsession.h"

#include <memory>
#include <utility>

namespace sql {

namespace {

// Statements waiting to be sent at most; a longer queue makes the owning thread wait, so
// that the rows waiting stay few.
constexpr std::size_t kMostWaiting = 64;

} // namespace

void MySql::BeginSendingAhead()
{
    Session& s = *m_session;
    if (s.aheadDepth++ == 0)
        s.ahead = std::make_unique<WorkAhead<>>(kMostWaiting);
}

void MySql::EndSendingAhead(bool raise)
{
    Session& s = *m_session;
    if (s.aheadDepth == 0)
        return;
    if (--s.aheadDepth > 0) {
        if (raise)
            s.Settle();
        return;
    }
    // The queue is let go only once its worker is idle: a statement running there still
    // looks at it.
    if (!raise) {
        s.ahead->Wait();
        s.ahead.reset();
        return;
    }
    // Raised as Settle raises it, with the queue gone first.
    try {
        s.Settle();
    } catch (...) {
        s.ahead.reset();
        throw;
    }
    s.ahead.reset();
}

void MySql::QueryAhead(const CStringA& sql)
{
    Session& s = *m_session;
    if (!s.ahead || s.ahead->OnWorker()) {
        Query(sql);
        return;
    }
    if (s.ahead->HasFailure())
        s.Settle();
    s.ahead->Give([this, sql] { Query(sql); });
}

bool MySql::RunAhead(std::function<void()> work)
{
    Session& s = *m_session;
    if (!s.ahead || s.ahead->OnWorker()) {
        work();
        return false;
    }
    if (s.ahead->HasFailure())
        s.Settle();
    // Counted down when the piece is gone: run, or dropped unrun after a failure before it.
    struct Left {
        explicit Left(std::atomic<int>& count) : count(count) { ++count; }
        ~Left() { --count; }
        std::atomic<int>& count;
    };
    s.ahead->Give([left = std::make_shared<Left>(s.runAheadLeft), work = std::move(work)] { work(); });
    return true;
}

void MySql::SettleAhead()
{
    m_session->Settle();
}

void MySql::SettleRunAhead()
{
    if (m_session->runAheadLeft > 0)
        m_session->Settle();
}

bool RunAhead(Server& connection, std::function<void()> work)
{
    if (auto* mysql = dynamic_cast<MySql*>(&connection))
        return mysql->RunAhead(std::move(work));
    work();
    return false;
}

void SettleAhead(Server& connection)
{
    if (auto* mysql = dynamic_cast<MySql*>(&connection))
        mysql->SettleAhead();
}

void SettleRunAhead(Server& connection)
{
    if (auto* mysql = dynamic_cast<MySql*>(&connection))
        mysql->SettleRunAhead();
}

SendingAhead::SendingAhead(Server& connection) : m_mysql(dynamic_cast<MySql*>(&connection))
{
    if (m_mysql)
        m_mysql->BeginSendingAhead();
}

SendingAhead::~SendingAhead()
{
    if (m_mysql)
        m_mysql->EndSendingAhead(false);
}

void SendingAhead::Finish()
{
    MySql* mysql = std::exchange(m_mysql, nullptr);
    if (mysql)
        mysql->EndSendingAhead(true);
}

} // namespace sql
