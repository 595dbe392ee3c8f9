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

// The MariaDB client library, with the TLS libraries it brings, is loaded when the first
// session opens, not at the program's start: a run on job files maps none of it.
struct MariaDbClient {
    decltype(&::mysql_server_init) server_init = nullptr;
    decltype(&::mysql_server_end) server_end = nullptr;
    decltype(&::mysql_init) init = nullptr;
    decltype(&::mysql_options) options = nullptr;
    decltype(&::mysql_optionsv) optionsv = nullptr;
    decltype(&::mysql_real_connect) real_connect = nullptr;
    decltype(&::mysql_ping) ping = nullptr;
    decltype(&::mysql_close) close = nullptr;
    decltype(&::mysql_errno) errno_ = nullptr;
    decltype(&::mysql_error) error = nullptr;
    decltype(&::mysql_thread_id) thread_id = nullptr;
    decltype(&::mysql_get_socket) get_socket = nullptr;
    decltype(&::mysql_real_query) real_query = nullptr;
    decltype(&::mysql_store_result) store_result = nullptr;
    decltype(&::mysql_free_result) free_result = nullptr;
    decltype(&::mysql_affected_rows) affected_rows = nullptr;
    decltype(&::mysql_insert_id) insert_id = nullptr;
    decltype(&::mysql_field_count) field_count = nullptr;
    decltype(&::mysql_num_fields) num_fields = nullptr;
    decltype(&::mysql_fetch_row) fetch_row = nullptr;
    decltype(&::mysql_fetch_lengths) fetch_lengths = nullptr;
    decltype(&::mysql_fetch_fields) fetch_fields = nullptr;
    decltype(&::mysql_fetch_field) fetch_field = nullptr;
    decltype(&::mysql_stmt_init) stmt_init = nullptr;
    decltype(&::mysql_stmt_prepare) stmt_prepare = nullptr;
    decltype(&::mysql_stmt_attr_set) stmt_attr_set = nullptr;
    decltype(&::mysql_stmt_param_count) stmt_param_count = nullptr;
    decltype(&::mysql_stmt_bind_param) stmt_bind_param = nullptr;
    decltype(&::mysql_stmt_bind_result) stmt_bind_result = nullptr;
    decltype(&::mysql_stmt_execute) stmt_execute = nullptr;
    decltype(&::mysql_stmt_store_result) stmt_store_result = nullptr;
    decltype(&::mysql_stmt_result_metadata) stmt_result_metadata = nullptr;
    decltype(&::mysql_stmt_fetch) stmt_fetch = nullptr;
    decltype(&::mysql_stmt_free_result) stmt_free_result = nullptr;
    decltype(&::mysql_stmt_reset) stmt_reset = nullptr;
    decltype(&::mysql_stmt_close) stmt_close = nullptr;
    decltype(&::mysql_stmt_affected_rows) stmt_affected_rows = nullptr;
    decltype(&::mysql_stmt_errno) stmt_errno = nullptr;
    decltype(&::mysql_stmt_error) stmt_error = nullptr;
    decltype(&::mariadb_get_infov) get_infov = nullptr;
};

// The loaded library. Only a session's code calls it: a session exists only once
// InitMySqlLibrary has loaded and started it.
const MariaDbClient& MariaDb();

// The server ended the session's statement itself (ER_CONNECTION_KILLED): not carried out.
constexpr unsigned kConnectionKilled = 1927;
// Errors after which the session is gone: the server or the network dropped it.
bool IsLostConnectionNumber(unsigned number);
// Errors the client library answers when it cannot reach the server at all.
bool IsUnreachableNumber(unsigned number);

CStringA ToUtf8(const CStringW& text);
// "Statement "<sql>" ", the cause of a failed statement's error.
CStringA StatementCause(const CStringA& sql);

// The thread a session's statements of the program's own thread run on while that thread
// waits for them (statementwatch.cpp).
class StatementCaller;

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
    // Work given to RunAhead and not yet done with: it may use the connection's statement
    // cache. Before `ahead`, whose pieces count it down as they go.
    std::atomic<int> runAheadLeft{0};
    // While statements are sent ahead (SendingAhead); nested begins counted.
    std::unique_ptr<WorkAhead<>> ahead;
    int aheadDepth = 0;
    // Statements waited for behind the waiting window: the thread they run on, whether one
    // runs now, and what the last one's end showed (set by its watch, read by MakeError).
    std::shared_ptr<StatementCaller> caller;
    bool watching = false;
    bool cutUnanswered = false; // given up: the server was silent for the answer limit (until a new session)
    bool cutSilent = false;     // given up for the server's silence, not lost while a write was out
    MySql::CutWrite cutWrite;   // what the statement given up wrote, and how it reads back
    bool writeOut = false;      // a statement whose outcome is at stake is out past the moment
    QString waitedFor;

    // Runs a library call that waits for the server's answer to a statement. On the program's
    // own thread with a waiting window installed it runs on the caller thread, watched: after
    // a moment the window shows what the statement waits for, Cancel ends the statement on the
    // server, and only a server silent for the answer limit ends the session. Elsewhere it
    // runs here under the library's own time limit. Answers the call's answer.
    // A statement whose outcome is at stake (StakesOutcome) that is out past the moment and
    // meets a lost session is given up as a silent server's is: the server may have carried
    // it out, so it is never sent again.
    int Watched(const std::function<int()>& call, bool outcomeAtStake);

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

    // Whether the statement's outcome is at stake when the session ends while it is out: a
    // write on its own, or a commit. A write inside a transaction goes with the transaction
    // when the session ends, so that it is known not to be saved.
    bool StakesOutcome(const CStringA& sql) const;

    // After a statement that succeeded inside a transaction: raises when the server no longer
    // holds the transaction. A cluster node rolls a transaction back when another node's
    // commit beats it to the rows; the statement that met the rollback may still answer OK,
    // and the next ones would then commit on their own, so the work stops here as a conflict.
    void CheckTransactionKept();

    // A new session in place of the old one.
    void Attach(MYSQL* newHandle);
};

} // namespace sql
