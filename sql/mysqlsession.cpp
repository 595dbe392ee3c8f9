/*
 * Keeps track of what a failure did to a session and turns it into an error. NoteFailure marks the
 * session lost and notes whether a transaction or an unanswered write went with it; MakeError
 * reads those marks, so it must come after. Failures met at a bad moment are held back: those of
 * statements sent ahead until Settle, those of a reset until RaiseKeptFailure. Attach clears the
 * marks for a new handle.
 */
#include "sql/mysqlsession.h"

#include "sql/connectionsubject.h"

#include <errmsg.h>

#include <utility>

namespace sql {

namespace {

std::atomic<StatementLossHook> g_lossHook{nullptr};

void TellLoss(const MySql* owner, const MySql::Error& error)
{
    // Loaded once, so the pointer tested is the pointer called even if the hook is replaced
    // meanwhile.
    if (const StatementLossHook hook = g_lossHook.load(); hook && owner)
        hook(*owner, error);
}

} // namespace

void SetStatementLossHook(StatementLossHook hook)
{
    g_lossHook = hook;
}

bool IsLostConnectionNumber(unsigned number)
{
    return number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == CR_SERVER_LOST_EXTENDED
        || number == kConnectionKilled || number == 4031 /* client interaction timeout */;
}

bool IsUnreachableNumber(unsigned number)
{
    return number == CR_CONNECTION_ERROR || number == CR_CONN_HOST_ERROR || number == CR_UNKNOWN_HOST;
}

CStringA ToUtf8(const CStringW& text)
{
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

CStringA StatementCause(const CStringA& sql)
{
    return "Statement \"" + sql + "\" ";
}

void MySql::Session::Settle()
{
    // The worker itself must not wait here, as it would wait for its own work.
    if (!ahead || ahead->OnWorker())
        return;
    ahead->Wait();
    if (std::exception_ptr failure = ahead->TakeFailure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& error) {
            if (error.IsConnectionLost())
                TellLoss(owner, error);
            throw;
        }
    }
}

void MySql::Session::DropAhead()
{
    if (!ahead)
        return;
    ahead->Wait();
    // Taken and discarded, so that a later Settle does not raise it.
    ahead->TakeFailure();
}

MySql::Error MySql::Session::MakeError(unsigned number, const CStringA& text, const CStringA& cause) const
{
    Error error(int(number), text, cause, serverName);
    error.SetLogin(userName, databaseName);
    error.SetWriting(WritingScope::Current(), WritingScope::CurrentReadBack());
    if (!waitedFor.isEmpty())
        error.SetWaitedFor(waitedFor);
    // The mark stays until Attach, so the number is checked too: another kind of error has a known
    // outcome.
    if (cutUnanswered && IsLostConnectionNumber(number))
        error.SetOutcomeUnknown(cutSilent);
    // The job open on the connection is named where the user must hear what was not saved.
    if (owner && (error.IsConnectionLost() || error.IsAccessDenied()))
        error.SetJobName(QString::fromStdU16String(ConnectionSubjectName(*owner)));
    if (owner && error.IsConnectionLost()) {
        error.SetLostSession(QStringLiteral("session %1").arg(serial));
        // Comes last, so that the hook sees the job and the session already filled in.
        TellLoss(owner, error);
    }
    return error;
}

void MySql::Session::KeepResetFailure(MYSQL_STMT* stmt)
{
    const unsigned number = MariaDb().stmt_errno(stmt);
    if (number == 0)
        return;
    NoteFailure(number);
    // The first failure is kept, as later ones may merely follow from it.
    if (inTransaction && keptNumber == 0) {
        keptNumber = number;
        keptText = MariaDb().stmt_error(stmt);
    }
}

void MySql::Session::RaiseKeptFailure()
{
    if (keptNumber == 0)
        return;
    // Copied and cleared before the throw, so that the failure is raised once.
    const unsigned number = keptNumber;
    const CStringA text = keptText;
    keptNumber = 0;
    keptText.clear();
    inTransaction = false;
    throw MakeError(number, text);
}

void MySql::Session::NoteFailure(unsigned number)
{
    // Cleared even when the function returns early, or a later failure would be blamed on this
    // write.
    const bool wasOut = std::exchange(writeOut, false);
    if (!handle || lost)
        return;
    // A closed socket shows the loss even when the number names something else.
    if (IsLostConnectionNumber(number) || MariaDb().get_socket(handle) == MARIADB_INVALID_SOCKET) {
        // Must precede setting lost: from then on InTransaction answers from lostInTransaction.
        lostInTransaction = InTransaction();
        lost = true;
        // The server had the write and may have carried it out before the session ended
        // (unless it says it ended the statement itself).
        if (wasOut && !cutUnanswered && number != kConnectionKilled) {
            cutUnanswered = true;
            cutWrite = MySql::CutWrite{WritingScope::Current(), WritingScope::CurrentReadBack()};
        }
    }
}

bool MySql::Session::StakesOutcome(const CStringA& sql) const
{
    if (IsReadStatement(sql))
        return false;
    // COMMIT is tested by its verb because the transaction is still open when it is sent. An
    // UPDATE counts just outside a transaction.
    return StatementVerb(sql) == "COMMIT" || !InTransaction();
}

bool MySql::Session::InTransaction() const
{
    if (inTransaction)
        return true;
    if (lost)
        return lostInTransaction;
    unsigned status = 0;
    if (handle && MariaDb().get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0)
        return (status & SERVER_STATUS_IN_TRANS) != 0;
    return false;
}

void MySql::Session::CheckTransactionKept()
{
    if (!inTransaction || !handle)
        return;
    // If the status cannot be read, the transaction is taken as still held.
    unsigned status = 0;
    if (MariaDb().get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0
        && (status & SERVER_STATUS_IN_TRANS) == 0) {
        inTransaction = false;
        throw MakeError(Error::kDeadlock, "Deadlock found when trying to get lock; the server rolled the "
                                          "transaction back for a conflicting commit");
    }
}

void MySql::Session::Attach(MYSQL* newHandle)
{
    if (handle)
        MariaDb().close(handle);
    handle = newHandle;
    ++generation;
    // Unique in the process, unlike the generation, which a later connection object at
    // the same address counts again.
    static std::atomic<unsigned> sessions{0};
    serial = ++sessions;
    lost = false;
    lostInTransaction = false;
    inTransaction = false;
    cutUnanswered = false;
    cutSilent = false;
    writeOut = false;
    cutWrite = MySql::CutWrite();
    keptNumber = 0;
    keptText.clear();
    // The new session may be on another server, so this is asked again.
    clusterNode = -1;
}

} // namespace sql
