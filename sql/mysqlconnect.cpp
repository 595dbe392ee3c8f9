// Opening the sessions of a MySQL connection: the program's options on every session, the
// library started once per process, a session lost outside a transaction opened again.

#include "sql/mysqlsession.h"

#include <errmsg.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace sql {

namespace {

// Client flags of every connection: CLIENT_INTERACTIVE | CLIENT_REMEMBER_OPTIONS.
constexpr unsigned long kClientFlags = 0x80000400UL;
constexpr const char* kInitWaitTimeout = "set @@session.wait_timeout=2147483";
constexpr const char* kInitSqlMode = "set @@session.sql_mode='STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'";
// Texts travel in four-byte UTF-8: "utf8" is the three-byte form, which cannot carry a
// character outside the Basic Multilingual Plane. Texts of the statement and its parameters
// compare as the job tables' texts do, so that no comparison mixes two collations.
constexpr const char* kCharacterSet = "utf8mb4";
constexpr const char* kInitCollation = "set @@session.collation_connection='utf8mb4_unicode_520_ci'";
constexpr unsigned long kMaxAllowedPacket = 32UL * 1024 * 1024;

bool libraryStarted = false;

// A new connection with the program's options; null with the failure said.
MYSQL* OpenHandle(const MySqlParams& params, ConnectFailure* failure)
{
    MYSQL* handle = libraryStarted ? mysql_init(nullptr) : nullptr;
    if (!handle) {
        if (failure) {
            *failure = ConnectFailure();
            failure->words = QStringLiteral("The database client library could not start, so no job database can "
                                            "be reached. Starting the program again may help.");
            failure->details = QStringLiteral("Unable to create a MySQL Session");
        }
        return nullptr;
    }

    // The library's own reconnect would re-send a statement on a new session without a
    // word; sessions are re-opened by MySql instead, only where nothing is lost by it.
    const my_bool reconnect = 0;
    mysql_options(handle, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, kCharacterSet);
    mysql_options(handle, MYSQL_INIT_COMMAND, kInitWaitTimeout);
    mysql_options(handle, MYSQL_INIT_COMMAND, kInitSqlMode);
    mysql_options(handle, MYSQL_INIT_COMMAND, kInitCollation);
    mysql_optionsv(handle, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxAllowedPacket);
    // The connect's time covers the server's first answer too, not only the network's.
    const unsigned connectSeconds = unsigned(std::max(1, params.connectSeconds));
    const unsigned answerSeconds = unsigned(std::max(1, params.answerSeconds));
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
    mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &answerSeconds);
    mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &answerSeconds);

    const CStringA host = ToUtf8(params.host);
    const CStringA user = ToUtf8(params.user);
    const CStringA password = ToUtf8(params.password);
    const CStringA database = ToUtf8(params.database);
    const CStringA socket = ToUtf8(params.socket);
    const auto began = std::chrono::steady_clock::now();
    if (!mysql_real_connect(handle, socket.empty() ? host.c_str() : "localhost", user.c_str(), password.c_str(),
                            database.empty() ? nullptr : database.c_str(), unsigned(params.port),
                            socket.empty() ? nullptr : socket.c_str(), kClientFlags)) {
        if (failure) {
            const auto waited = std::chrono::steady_clock::now() - began;
            const bool timedOut = waited >= std::chrono::seconds(connectSeconds) - std::chrono::milliseconds(500);
            *failure = DescribeConnectFailure(params, mysql_errno(handle), QString::fromUtf8(mysql_error(handle)),
                                              timedOut);
        }
        mysql_close(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

bool MySql::Open(const MySqlParams& params, ConnectFailure* failure)
{
    Close();
    MYSQL* handle = OpenHandle(params, failure);
    if (!handle)
        return false;
    m_session->Attach(handle);
    m_session->serverName = DescribeServer(params);
    m_session->userName = QString::fromStdU16String(params.user);
    m_session->databaseName = QString::fromStdU16String(params.database);
    m_params = params;
    m_databaseName = params.database;
    return true;
}

void MySql::TakeOver(MySql& other)
{
    if (&other == this)
        return;
    Close();
    Session& from = *other.m_session;
    from.DropAhead();
    m_session->Attach(std::exchange(from.handle, nullptr));
    m_session->serverName = from.serverName;
    m_session->userName = from.userName;
    m_session->databaseName = from.databaseName;
    m_params = other.m_params;
    m_databaseName = other.m_databaseName;
    other.Close();
}

void MySql::Close()
{
    Session& s = *m_session;
    s.DropAhead();
    if (s.handle) {
        mysql_close(s.handle);
        s.handle = nullptr;
    }
    s.lost = false;
    s.lostInTransaction = false;
    s.inTransaction = false;
}

bool MySql::IsOpen() const
{
    return m_session->handle != nullptr;
}

bool MySql::Answers(QString* failureMessage)
{
    Session& s = *m_session;
    s.WaitAhead();
    if (!s.handle) {
        if (failureMessage)
            *failureMessage = QStringLiteral("No connection to the database server");
        return false;
    }
    // A session that died while idle is found out here, before a command relies on it.
    if (!s.lost && mysql_ping(s.handle) != 0) {
        if (failureMessage)
            *failureMessage = QStringLiteral("MySQL Error (%1): %2")
                                  .arg(mysql_errno(s.handle))
                                  .arg(QString::fromUtf8(mysql_error(s.handle)));
        s.NoteFailure(mysql_errno(s.handle));
        return false;
    }
    if (s.lost && failureMessage)
        *failureMessage = QStringLiteral("The session was lost at an earlier statement");
    return !s.lost;
}

bool MySql::MayOpenAnew() const
{
    const Session& s = *m_session;
    return s.handle && s.lost && !s.lostInTransaction;
}

QString MySql::ServerName() const
{
    return m_session->serverName;
}

MYSQL* MySql::UsableHandle()
{
    Session& s = *m_session;
    s.Settle();
    if (s.lost) {
        if (s.lostInTransaction)
            throw s.MakeError(CR_SERVER_LOST, "The connection to the database server was lost during a "
                                              "transaction; the transaction was not completed");
        // Outside a transaction the statement that met the loss has already failed, so a
        // new session drops nothing a caller still counts on.
        ConnectFailure failure;
        MYSQL* handle = OpenHandle(m_params, &failure);
        if (!handle)
            throw s.MakeError(CR_SERVER_GONE_ERROR, failure.details.toUtf8().toStdString());
        s.Attach(handle);
    }
    if (!s.handle)
        throw s.MakeError(CR_SERVER_GONE_ERROR, "No connection to the database server");
    s.RaiseKeptFailure();
    return s.handle;
}

// ---------------------------------------------------------------------------------------
// The client library.

bool InitMySqlLibrary()
{
    if (libraryStarted)
        return true;
    static char empty[] = "";
    static char packet[] = "--max_allowed_packet=32M";
    static char* arguments[] = {empty, packet, nullptr};
    static char server[] = "server";
    static char* groups[] = {server, nullptr};
    libraryStarted = mysql_server_init(2, arguments, groups) == 0;
    return libraryStarted;
}

bool IsMySqlLibraryStarted()
{
    return libraryStarted;
}

void EndMySqlLibrary()
{
    if (libraryStarted) {
        mysql_library_end();
        libraryStarted = false;
    }
}

} // namespace sql
