#pragma once

// The MySQL back end of the database interfaces, over the C client library (MariaDB
// Connector/C). One object is one connection; its statements and results are used by the
// thread that owns it only.
//
// A lost connection is never re-established behind a caller's back: the statement that
// meets the loss raises, and only a later statement outside a transaction opens a new
// session (running the init commands again). Inside a transaction every statement raises
// until the caller rolls back, so a transaction or the session variables a sequence of
// statements relies on are never silently dropped.

#include "sql/connectionsubject.h"
#include "sql/sql.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>

struct st_mysql;

namespace sql {

// How long a connection waits for its server: to connect (the server's first answer
// included), then for each answer and each write. A server silent for longer is taken as
// gone, so that no wait on a hung server or a network that drops packets lasts for ever. An
// answer waits longer than the server's own wait for a locked row (50 seconds by default),
// which it answers in words. A statement of the program's own thread waited for behind the
// waiting window (SetStatementWait) is not given up while the server says that it still
// works on it: only a server silent for answerSeconds is taken as gone.
constexpr int kConnectSeconds = 10;
constexpr int kAnswerSeconds = 60;
// How long a statement runs before its waiting window comes, and how often the server is
// asked what the statement waits for meanwhile.
constexpr int kStatementMomentMs = 500;
constexpr int kStatementAskEveryMs = 1000;
// The server's port when none is given.
constexpr int kDefaultPort = 3306;

// Where and as whom to connect. An empty socket connects over TCP to host and port (0 the
// default port); a socket path connects through that Unix socket and ignores host and port.
struct MySqlParams {
    CStringW host;
    int port = 0;
    CStringW user;
    CStringW password;
    CStringW database;
    CStringW socket;
    int connectSeconds = kConnectSeconds;
    int answerSeconds = kAnswerSeconds;
};

// Why a connection did not open: the words say which server and database, what is wrong
// and what to check; the details are the client library's own text, for the Details part of
// the box and the log.
struct ConnectFailure {
    int number = 0;      // the library's error number
    bool timedOut = false; // the server took the connection and stayed silent
    QString libraryText;
    QString words;
    QString details;
};

// The server of the parameters as the user knows it: "host:port", or the socket's path.
QString DescribeServer(const MySqlParams& params);
// A connect that failed with the library's number and text, in words; with a job, the words
// name the job the connect was for.
ConnectFailure DescribeConnectFailure(const MySqlParams& params, unsigned number, const QString& libraryText,
                                      bool timedOut, const QString& job = QString());

class MySql : public Server {
public:
    // Every library failure. The text is "MySQL Error (<number>): <library text>", then
    // "; Cause: " and the cause where there is one.
    class Error : public ServerError {
    public:
        // The server's number of a transaction it rolled back for a deadlock or for a
        // conflicting commit (ER_LOCK_DEADLOCK).
        static constexpr int kDeadlock = 1213;

        Error(int number, const CStringA& text, const CStringA& cause = CStringA(), QString server = QString());
        int GetNumber() const { return m_number; }
        // The session is gone or the server cannot be reached.
        bool IsConnectionLost() const;
        // The server as the user knows it ("host:port", or its socket); empty where unknown.
        const QString& ServerName() const { return m_server; }
        // The job open on the connection when it failed; empty where none was named.
        const QString& JobName() const { return m_job; }
        void SetJobName(const QString& job) { m_job = job; }
        // As whom and on which database the session ran, for a refusal for missing rights.
        void SetLogin(const QString& user, const QString& database)
        {
            m_user = user;
            m_database = database;
        }
        // What the failed statement wrote, in words ("the value ... of ..."); empty: the last
        // change. The read-back, where given, reads that value once a session answers again.
        void SetWriting(const QString& what, ReadBack readBack = {})
        {
            m_writing = what;
            m_readBack = std::move(readBack);
        }
        // The statement's outcome is not known and it names how its value is read back.
        bool CanReadBack() const { return m_outcomeUnknown && bool(m_readBack); }
        // Reads the value back on a session that answers (not the one that was cut): the words
        // then say what the database holds. False where there is nothing to read or the read
        // failed; the words then stay as they were.
        bool ReadBackOn(Server& connection);
        // What the database held when the value was read back; empty before.
        const QString& HeldNow() const { return m_heldNow; }
        // The server refused the statement for the user's missing rights.
        bool IsAccessDenied() const;
        // The user cancelled the statement while it waited; the server ended it, so it was
        // not carried out.
        bool IsCancelled() const;
        // The statement was sent and its answer never came (the server fell silent, or the
        // session ended while the write was out): the server may still carry it out, or may
        // have, so it must not be sent again.
        bool IsOutcomeUnknown() const { return m_outcomeUnknown; }
        // silent: the program gave the server up; else the session ended under the write.
        void SetOutcomeUnknown(bool silent = true)
        {
            m_outcomeUnknown = true;
            m_silent = silent;
        }
        // What the statement waited for when it was cancelled or given up, in words.
        void SetWaitedFor(const QString& what) { m_waitedFor = what; }
        // The server is a cluster node cut off from the rest of its cluster.
        bool IsCutOffFromCluster() const;
        QString UserText() const override;
        // A lost session is said once, however many statements meet it.
        QString OnceKey() const override { return m_lostSession; }
        void SetLostSession(const QString& session) { m_lostSession = session; }

    private:
        QString m_server;
        QString m_job;
        QString m_user;
        QString m_database;
        QString m_writing;
        ReadBack m_readBack;
        QString m_heldNow;
        QString m_lostSession;
        QString m_waitedFor;
        bool m_outcomeUnknown = false;
        bool m_silent = false;
    };

    class PreparedStmtImpl;
    class PreparedStmt;
    class Result;
    struct Session;

    MySql();
    ~MySql() override;

    // Opens the connection with the program's options (four-byte UTF-8, the session init
    // commands, the times above). A failure is said in *failure; nothing is shown.
    bool Open(const MySqlParams& params, ConnectFailure* failure);
    // Takes over the session another connection opened (on another thread, say), with its
    // settings; the other is left closed.
    void TakeOver(MySql& other);
    // Closes the connection (statements prepared on it are no longer own).
    void Close();
    // A handle is held; the session may still have died since it was last used (IsAlive).
    bool IsOpen() const;
    // Whether the server answers the session now: a session found gone is noted, not opened
    // again. A failure's library text goes to *failureMessage.
    bool Answers(QString* failureMessage = nullptr);
    // The session was lost outside a transaction: a new one loses nothing a caller counts on.
    // Not a session given up while a statement waited for its silent server: the server may
    // still carry that statement out, and a new session would send it again.
    bool MayOpenAnew() const;
    // The session was given up while a statement waited for its silent server, so whether
    // that statement was carried out is not known.
    bool LostUnanswered() const;
    // That statement's write (LostUnanswered): its words and how its value reads back; empty
    // where the statement named none.
    struct CutWrite {
        QString what;
        ReadBack readBack;
    };
    CutWrite LostWrite() const;
    // What the connection was opened with.
    const MySqlParams& Params() const { return m_params; }
    // The server as the user knows it: "host:port" (the host alone on the default port), or
    // the socket; empty before the first Open.
    QString ServerName() const;
    const CStringW& GetDatabaseName() const { return m_databaseName; }
    // The server's id of the current session; 0 without a connection.
    unsigned long GetThreadId() const;
    // Between Begin and Commit or Rollback.
    bool InTransaction() const;
    // On a node of a Galera cluster: waits until the node has applied every commit the
    // cluster made before, so that what runs next reads them (a transaction run again after
    // another node's commit beat it). Nothing on a server that is no cluster node.
    void CatchUpWithCluster();

    // Statements run with ExecuteAhead go to the connection's worker until EndSendingAhead
    // (which waits for them); nested calls count.
    void BeginSendingAhead();
    // With raise, a failure of theirs is raised (once); without, it is dropped (the caller
    // is leaving for another failure, and rolls back).
    void EndSendingAhead(bool raise);
    // Runs the statement as Query, after the statements sent ahead and like them, when
    // nothing is read from its answer (a savepoint released).
    void QueryAhead(const CStringA& sql);
    // Runs the work on the worker, after the statements sent ahead and like them (its
    // statements run there at once); at once where nothing is sent ahead. True when it was
    // sent ahead.
    bool RunAhead(std::function<void()> work);
    // Waits for the statements sent ahead and raises a failure of theirs, as the next use of
    // the connection would.
    void SettleAhead();
    // The same while work given to RunAhead is still to run; nothing otherwise, so that
    // statements sent ahead go on running while the next are made.
    void SettleRunAhead();

#define SERVER_OP(ret, name, params, qualifiers) ret name params qualifiers override;
#include "sql/server.def"

private:
    // The handle to run the next statement on: re-opens a lost session outside a
    // transaction, raises inside one or without any connection.
    st_mysql* UsableHandle();
    [[noreturn]] void ThrowConnectionError(const CStringA& sql);

    std::shared_ptr<Session> m_session;
    MySqlParams m_params;
    CStringW m_databaseName;
};

// Statements that need no answer (rows inserted) run with ExecuteAhead are sent to the
// server on a worker while the work goes on, as long as this lives: the server writes while
// the next rows are made. Every other use of the connection waits for them first, and a
// failure of theirs is raised there, by the next statement or by Finish, as their own would
// be; the statements sent after a failed one are not run. Leaving without Finish (an
// exception) waits for them and drops their failure. A connection other than MySQL runs
// them at once.
class SendingAhead : private NonCopyable {
public:
    explicit SendingAhead(Server& connection);
    ~SendingAhead();
    // Waits for every statement sent; raises a failure of one.
    void Finish();

private:
    MySql* m_mysql;
};

// Work run on the worker of a connection sending ahead (MySql::RunAhead), at once on any
// other connection; true when it was sent ahead.
bool RunAhead(Server& connection, std::function<void()> work);
// MySql::SettleAhead on a MySQL connection; nothing on any other.
void SettleAhead(Server& connection);
// MySql::SettleRunAhead on a MySQL connection; nothing on any other.
void SettleRunAhead(Server& connection);

// Told on the thread of a connection whose statement raised because its session or server is
// gone, with the failure about to be raised (the connection layer notes the loss of the
// shared connection through it). One hook for the process; a null hook tells nobody.
using StatementLossHook = void (*)(const MySql& connection, const MySql::Error& failure);
void SetStatementLossHook(StatementLossHook hook);

// How the program's own thread waits for a statement whose answer is late: runs the work (which
// ends when the statement has its answer) on a thread of its own while the waiting window
// shows text() (asked again as it changes: what the statement waits for) with Cancel, which
// calls cancelled on this thread once; the work is always waited for, since the statement's
// end is what tells its outcome. The program installs its waiting window at start-up, as it
// installs the prompt service; without one a statement runs where it is called, limited by
// answerSeconds. Answers the wait it replaces.
using StatementWait = std::function<void(const std::function<QString()>& text, const std::function<void()>& work,
                                         const std::function<void()>& cancelled)>;
StatementWait SetStatementWait(StatementWait wait);
// A statement is being waited for behind the waiting window: what the window's event loop
// runs meanwhile (timers) must leave the connections alone.
bool StatementWaitInProgress();

// Starts and ends the client library. The first connection loads and starts it; a caller
// that wants it at hand before may start it earlier.
bool InitMySqlLibrary();
bool IsMySqlLibraryStarted();
void EndMySqlLibrary();

} // namespace sql
