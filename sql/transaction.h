#pragma once

// One transaction on a connection for the life of a guard: begun when the guard is made,
// committed by Commit, rolled back when the guard goes without a commit (a failure raised
// inside it unwinding, or a return before the commit). The first failure wins: a rollback
// that fails as well is swallowed, since the failure that caused it is the one to report
// and a lost session has rolled back anyway.
//
// Guards nest on one connection: the outermost guard begins and commits the server's
// transaction, an inner guard holds a savepoint. An inner commit keeps its work for the
// outer guard to commit; an inner rollback undoes only its own work. The servers commit a
// pending transaction when another begins, so beginning anew inside one would commit the
// caller's work behind its back.
//
// A server may refuse a transaction that conflicts with another session's: a deadlock or, on
// a cluster, a commit that another node's commit beat to the rows (certification). The server has then rolled the transaction back, so
// InTransaction runs the work again as a whole, a bounded number of times: the work must
// read what it depends on inside the transaction and keep its results for the caller only
// in variables it assigns anew on every run.

#include "platform/noncopyable.h"
#include "sql/sql.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

namespace sql {

class Transaction : private NonCopyable {
public:
    explicit Transaction(Server& connection);
    ~Transaction();

    // Raises the connection's error when the commit fails; the guard then rolls back.
    void Commit();

    // How many guards are open on the connection now (0: none).
    static int Depth(const Server& connection);

private:
    Server& m_connection;
    int m_depth = 0; // 1 for the outermost guard
    bool m_committed = false;
};

// How often a transaction refused for a conflict runs in all before the conflict is raised.
constexpr int kConflictAttempts = 16;

// Whether a failure is a conflict the server settled by rolling the transaction back, so
// that running it again as a whole is safe (server error 1213). A lock wait that timed out
// (1205) is raised as it is.
bool IsTransactionConflict(const std::exception& error);

// Raised when a transaction met a conflict on every attempt; nothing of it was kept.
// Its text ends in the server's answer; the words alone are for the error box.
class TransactionConflictError : public std::runtime_error, public ExplainedError {
public:
    TransactionConflictError(int number, const std::string& message, QString words = QString())
        : std::runtime_error(message), m_number(number), m_words(std::move(words))
    {
    }
    // The server's error number of the last refusal.
    int GetNumber() const { return m_number; }
    QString UserText() const override { return m_words.isEmpty() ? QString::fromUtf8(what()) : m_words; }

private:
    int m_number;
    QString m_words;
};

// How many transactions were run again after a conflict since the program started.
std::uint64_t RetriedTransactionConflicts();

// Whether the open transaction of the connection was already rolled back by the server for a
// conflict: a statement can fail on what the rollback took away (a row it just wrote is not
// found) before the conflict itself is reported. Asks the server with a statement that does
// nothing; false for any other answer.
bool RefusedForConflict(Server& connection);

// After the failed attempt'th run of a transaction (the failure being current): raises
// TransactionConflictError when the attempts are spent, else counts the retry and waits a
// few milliseconds (more after each attempt) so that the sessions in conflict do not meet
// again at once.
void AfterTransactionConflict(const Server& connection, int attempt, const std::exception_ptr& failure);

// Before a transaction runs again after a conflict: on a cluster node, waits until the node
// has applied the commit that beat it, so that the work re-reads what that commit wrote.
void CatchUpAfterConflict(Server& connection);

// Runs the work in one transaction: committed when it returns, rolled back when it raises
// (and the failure raised again). The outermost call runs the work again after a conflict;
// a call inside another transaction leaves that to the outermost one, since the conflict
// has rolled back all of it.
template <class Work>
void InTransaction(Server& connection, Work&& work)
{
    if (Transaction::Depth(connection) > 0) {
        Transaction transaction(connection);
        work();
        transaction.Commit();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr conflict;
        {
            Transaction transaction(connection);
            try {
                work();
                transaction.Commit();
                return;
            } catch (const std::exception& error) {
                // Asked before the guard rolls back, while the server still knows.
                if (!IsTransactionConflict(error) && !RefusedForConflict(connection))
                    throw;
                conflict = std::current_exception();
            }
        }
        AfterTransactionConflict(connection, attempt, conflict);
        CatchUpAfterConflict(connection);
    }
}

} // namespace sql
