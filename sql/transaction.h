#pragma once

// One transaction on a connection for the life of a guard: begun when the guard is made,
// committed by Commit, rolled back when the guard goes without a commit (a failure raised
// inside it unwinding, or a return before the commit). The first failure wins: a rollback
// that fails as well is swallowed, since the failure that caused it is the one to report
// and a lost session has rolled back anyway.

#include "sql/sql.h"

#include <utility>

namespace sql {

class Transaction {
public:
    explicit Transaction(Server& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises the connection's error when the commit fails; the guard then rolls back.
    void Commit();

private:
    Server& m_connection;
    bool m_committed = false;
};

// Runs the work in one transaction: committed when it returns, rolled back when it raises
// (and the failure raised again).
template <class Work>
void InTransaction(Server& connection, Work&& work)
{
    Transaction transaction(connection);
    std::forward<Work>(work)();
    transaction.Commit();
}

} // namespace sql
