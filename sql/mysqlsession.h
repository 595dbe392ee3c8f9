#pragma once

// Inside the MySQL back end: the session a connection object holds (the library's handle
// and what statements and results need to know of it), shared by the files of the back end
// (mysql.cpp the statements run on the connection, mysqlconnect.cpp the opening of sessions,
// mysqlstatement.cpp the prepared statements, sendingahead.cpp the statements sent ahead,
// mysqlerror.cpp the failures in words). Nothing outside them includes it.

#include "foundation/workahead.h"
#include "sql/mysql.h"

#include <mysql.h>

#include <QString>

#include <atomic>
#include <memory>

namespace sql {

// Errors after which the session is gone: the server or the network dropped it.
bool IsLostConnectionNumber(unsigned number);
// Errors the client library answers when it cannot reach the server at all.
bool IsUnreachableNumber(unsigned number);

CStringA ToUtf8(const CStringW& text);
// "Statement "<sql>" ", the cause of a failed statement's error.
CStringA StatementCause(const CStringA& sql);

struct MySql::Session {
    MYSQL* handle = nullptr;
    unsigned generation = 0; // counts the sessions opened, so that old statements are known
    unsigned serial = 0;     // the session among all the process opened
    std::atomic<bool> lost{false}; // also set by the worker of statements sent ahead
    bool lostInTransaction = false;
    bool inTransaction = false;
    // A failure the server answered to a statement reset inside a transaction. A cluster node
    // that rolls back an idle transaction for another node's commit reports the conflict to
    // the session's next command, which may be the reset that ends a result; the transaction
    // has then gone, so the next statement or the commit raises it instead of running.
    int clusterNode = -1; // whether the server is a cluster node; -1 until asked
    unsigned keptNumber = 0;
    CStringA keptText;
    QString serverName;          // named in the errors of the session
    QString userName;            // as whom, and on which database, for a refusal for rights
    QString databaseName;
    const MySql* owner = nullptr; // while the connection object lives
    // While statements are sent ahead (SendingAhead); nested begins counted.
    std::unique_ptr<WorkAhead<>> ahead;
    int aheadDepth = 0;

    // Before the session is used by its owning thread: the statements sent ahead have run.
    void WaitAhead()
    {
        if (ahead)
            ahead->Wait();
    }

    // The same, raising a failure of theirs (once), as their own run would have: a lost
    // session is noted on the owning thread.
    void Settle();

    // A failure of theirs is moot: the transaction it belonged to ends.
    void DropAhead();

    // The error of a failed statement; a lost connection is told with the job open on it.
    Error MakeError(unsigned number, const CStringA& text, const CStringA& cause = CStringA()) const;

    // After a reset of a statement that failed: keeps the failure for the next command.
    void KeepResetFailure(MYSQL_STMT* stmt);

    // Raises the failure kept from a reset, once.
    void RaiseKeptFailure();

    // After a failure: notes a session that the failure shows to be gone, and whether a
    // transaction went with it.
    void NoteFailure(unsigned number);

    bool InTransaction() const;

    // After a statement that succeeded inside a transaction: raises when the server no longer
    // holds the transaction. A cluster node rolls a transaction back when another node's
    // commit beats it to the rows; the statement that met the rollback may still answer OK,
    // and the next ones would then commit on their own, so the work stops here as a conflict.
    void CheckTransactionKept();

    // A new session in place of the old one.
    void Attach(MYSQL* newHandle);
};

} // namespace sql
