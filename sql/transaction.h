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

    // How many guards are open on the connection now (0: none).
    static int Depth(const Server& connection);

private:
    Server& m_connection;
    int m_depth = 0; // 1 for the outermost guard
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
