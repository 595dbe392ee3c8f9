// Opening the sessions of a MySQL connection: the program's options on every session, the
// library started once per process, a session lost outside a transaction opened again.

#include "sql/mysqlsession.h"

#include "platform/loadedlibrary.h"

#include <errmsg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

namespace sql {

namespace {

// Client flags of every connection: CLIENT_INTERACTIVE | CLIENT_REMEMBER_OPTIONS.
constexpr unsigned long kClientFlags = 0x80000400UL;
// In seconds, close to 25 days (2147483 / 86400), so that the server does not end a session that
// merely sits idle.
constexpr const char* kInitWaitTimeout = "set @@session.wait_timeout=2147483";
// Strict mode makes the server refuse a value that does not fit its column of a transactional
// table, where it would otherwise store an altered one with a warning. The second mode makes a
// missing storage engine an error and not a silent change to another.
constexpr const char* kInitSqlMode = "set @@session.sql_mode='STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'";
// Texts travel in four-byte UTF-8: "utf8" is the three-byte form, which cannot carry a
// character outside the Basic Multilingual Plane. Texts of the statement and its parameters
// compare as the job tables' texts do, so that no comparison mixes two collations.
constexpr const char* kCharacterSet = "utf8mb4";
constexpr const char* kInitCollation = "set @@session.collation_connection='utf8mb4_unicode_520_ci'";
constexpr unsigned long kMaxAllowedPacket = 32UL * 1024 * 1024;

// Atomic because it is read without the lock, by IsMySqlLibraryStarted and by the first test in
// InitMySqlLibrary.
std::atomic<bool> libraryStarted{false};
// Keeps starting and ending the library from overlapping. It does not guard the use of
// connections.
std::mutex libraryLock;

// Answers the function table and sets *loaded to true only if the library opened and each symbol
// was found. The chain stops at the first one missing, so the table may be half filled and must
// not be used when *loaded is false.
MariaDbClient LoadClient(bool* loaded)
{
    MariaDbClient c;
    // RTLD_NOW binds the library's own symbols at once, so an incomplete installation fails here
    // and not in the middle of a statement. RTLD_LOCAL keeps its names from serving other
    // libraries.
    void* library = dlopen("libmariadb.so.3", RTLD_NOW | RTLD_LOCAL);
    *loaded = library &&
              ResolveSymbol(library, "mysql_server_init", c.server_init) &&
              ResolveSymbol(library, "mysql_server_end", c.server_end) &&
              ResolveSymbol(library, "mysql_init", c.init) &&
              ResolveSymbol(library, "mysql_options", c.options) &&
              ResolveSymbol(library, "mysql_optionsv", c.optionsv) &&
              ResolveSymbol(library, "mysql_real_connect", c.real_connect) &&
              ResolveSymbol(library, "mysql_ping", c.ping) &&
              ResolveSymbol(library, "mysql_close", c.close) &&
              ResolveSymbol(library, "mysql_errno", c.errno_) &&
              ResolveSymbol(library, "mysql_error", c.error) &&
              ResolveSymbol(library, "mysql_thread_id", c.thread_id) &&
              ResolveSymbol(library, "mysql_get_socket", c.get_socket) &&
              ResolveSymbol(library, "mysql_real_query", c.real_query) &&
              ResolveSymbol(library, "mysql_store_result", c.store_result) &&
              ResolveSymbol(library, "mysql_free_result", c.free_result) &&
              ResolveSymbol(library, "mysql_affected_rows", c.affected_rows) &&
              ResolveSymbol(library, "mysql_insert_id", c.insert_id) &&
              ResolveSymbol(library, "mysql_field_count", c.field_count) &&
              ResolveSymbol(library, "mysql_num_fields", c.num_fields) &&
              ResolveSymbol(library, "mysql_fetch_row", c.fetch_row) &&
              ResolveSymbol(library, "mysql_fetch_lengths", c.fetch_lengths) &&
              ResolveSymbol(library, "mysql_fetch_fields", c.fetch_fields) &&
              ResolveSymbol(library, "mysql_fetch_field", c.fetch_field) &&
              ResolveSymbol(library, "mysql_stmt_init", c.stmt_init) &&
              ResolveSymbol(library, "mysql_stmt_prepare", c.stmt_prepare) &&
              ResolveSymbol(library, "mysql_stmt_attr_set", c.stmt_attr_set) &&
              ResolveSymbol(library, "mysql_stmt_param_count", c.stmt_param_count) &&
              ResolveSymbol(library, "mysql_stmt_bind_param", c.stmt_bind_param) &&
              ResolveSymbol(library, "mysql_stmt_bind_result", c.stmt_bind_result) &&
              ResolveSymbol(library, "mysql_stmt_execute", c.stmt_execute) &&
              ResolveSymbol(library, "mysql_stmt_store_result", c.stmt_store_result) &&
              ResolveSymbol(library, "mysql_stmt_result_metadata", c.stmt_result_metadata) &&
              ResolveSymbol(library, "mysql_stmt_fetch", c.stmt_fetch) &&
              ResolveSymbol(library, "mysql_stmt_free_result", c.stmt_free_result) &&
              ResolveSymbol(library, "mysql_stmt_reset", c.stmt_reset) &&
              ResolveSymbol(library, "mysql_stmt_close", c.stmt_close) &&
              ResolveSymbol(library, "mysql_stmt_affected_rows", c.stmt_affected_rows) &&
              ResolveSymbol(library, "mysql_stmt_errno", c.stmt_errno) &&
              ResolveSymbol(library, "mysql_stmt_error", c.stmt_error) &&
              ResolveSymbol(library, "mariadb_get_infov", c.get_infov);
    return c;
}

// The client library, loaded the first time it is asked for and kept for the run; null
// when the system cannot load it.
const MariaDbClient* LoadedClient()
{
    // Must stand before client, whose initialiser writes to it. The language runs that initialiser
    // once, with other threads waiting for it, so a failed load is also remembered and not tried
    // again in this run.
    static bool loaded = false;
    static const MariaDbClient client = LoadClient(&loaded);
    return loaded ? &client : nullptr;
}

// A new connection with the program's options; null with the failure said. The first one
// starts the client library.
MYSQL* OpenHandle(const MySqlParams& params, ConnectFailure* failure)
{
    // InitMySqlLibrary comes first because MariaDb() dereferences the loaded table, which is null
    // when the library did not load.
    MYSQL* handle = InitMySqlLibrary() ? MariaDb().init(nullptr) : nullptr;
    if (!handle) {
        if (failure) {
            *failure = ConnectFailure();
            // Tells a library that is absent from one that loaded but did not start, since the
            // user has different things to do about them.
            failure->words =
                LoadedClient() ? QStringLiteral("The database client library could not start, so no job database can "
                                                "be reached. Starting the program again may help.")
                               : QStringLiteral("The database client library (libmariadb 3) is missing or does not load, "
                                                "so no job database can be reached.");
            failure->details = QStringLiteral("Unable to create a MySQL Session");
        }
        return nullptr;
    }

    // The library's own reconnect would re-send a statement on a new session without a
    // word; sessions are re-opened by MySql instead, only where nothing is lost by it.
    const my_bool reconnect = 0;
    // Options take effect at connect, so all of them are set between init and real_connect.
    MariaDb().options(handle, MYSQL_OPT_RECONNECT, &reconnect);
    MariaDb().options(handle, MYSQL_SET_CHARSET_NAME, kCharacterSet);
    // Init commands add up and do not replace each other: the library sends all three after
    // connecting, before any statement of the program.
    MariaDb().options(handle, MYSQL_INIT_COMMAND, kInitWaitTimeout);
    MariaDb().options(handle, MYSQL_INIT_COMMAND, kInitSqlMode);
    MariaDb().options(handle, MYSQL_INIT_COMMAND, kInitCollation);
    MariaDb().optionsv(handle, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxAllowedPacket);
    // The connect's time covers the server's first answer too, not only the network's.
    const unsigned connectSeconds = unsigned(std::max(1, params.connectSeconds));
    // Zero or a negative setting becomes 1 second. Without the limit, -1 would turn into
    // 4294967295 as an unsigned number.
    const unsigned answerSeconds = unsigned(std::max(1, params.answerSeconds));
    MariaDb().options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
    MariaDb().options(handle, MYSQL_OPT_READ_TIMEOUT, &answerSeconds);
    MariaDb().options(handle, MYSQL_OPT_WRITE_TIMEOUT, &answerSeconds);

    // Named copies, because real_connect is given pointers into them and they must live until it
    // returns.
    const CStringA host = ToUtf8(params.host);
    const CStringA user = ToUtf8(params.user);
    const CStringA password = ToUtf8(params.password);
    const CStringA database = ToUtf8(params.database);
    const CStringA socket = ToUtf8(params.socket);
    const auto began = std::chrono::steady_clock::now();
    // With a socket path the host is "localhost", the name for which the library uses the Unix
    // socket. An empty database is passed as null, which connects without selecting one, and port
    // 0 leaves the default to the library.
    if (!MariaDb().real_connect(handle, socket.empty() ? host.c_str() : "localhost", user.c_str(), password.c_str(),
                            database.empty() ? nullptr : database.c_str(), unsigned(params.port),
                            socket.empty() ? nullptr : socket.c_str(), kClientFlags)) {
        if (failure) {
            const auto waited = std::chrono::steady_clock::now() - began;
            // Judged by the clock, with half a second of slack for a wait that ends slightly
            // early: with 10 seconds allowed, a failure after 9.5 seconds or more counts as timed
            // out and a refusal after 0.1 does not.
            const bool timedOut = waited >= std::chrono::seconds(connectSeconds) - std::chrono::milliseconds(500);
            *failure = DescribeConnectFailure(params, MariaDb().errno_(handle), QString::fromUtf8(MariaDb().error(handle)),
                                              timedOut);
        }
        // A handle whose connect failed must still be closed. This comes after the error was read,
        // since number and text live in the handle.
        MariaDb().close(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

bool MySql::Open(const MySqlParams& params, ConnectFailure* failure)
{
    // The old session goes before the new one is tried, so a failed Open leaves the connection
    // closed. The parameters below are replaced on success only.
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
    // Taking over from itself would close the very session that was to be kept.
    if (&other == this)
        return;
    Close();
    Session& from = *other.m_session;
    // Done before the handle moves, so that statements still queued on the other connection do not
    // run on a session that now belongs here.
    from.DropAhead();
    // The exchange leaves null behind, so other.Close() below resets the other's marks without
    // closing the session handed over.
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
    // The worker may still be using the handle, so its statements are dealt with before the handle
    // is closed.
    s.DropAhead();
    if (s.handle) {
        MariaDb().close(s.handle);
        s.handle = nullptr;
    }
    // These marks describe the session just ended. Left standing, they would make UsableHandle or
    // LostUnanswered speak of it after the next Open.
    s.lost = false;
    s.lostInTransaction = false;
    s.inTransaction = false;
    s.cutUnanswered = false;
    s.cutSilent = false;
    s.writeOut = false;
    s.cutWrite = CutWrite();
}

bool MySql::IsOpen() const
{
    return m_session->handle != nullptr;
}

bool MySql::Answers(QString* failureMessage)
{
    Session& s = *m_session;
    // A ping is traffic on the same handle, so it has to wait its turn behind the statements sent
    // ahead.
    s.WaitAhead();
    if (!s.handle) {
        if (failureMessage)
            *failureMessage = QStringLiteral("No connection to the database server");
        return false;
    }
    // A session that died while idle is found out here, before a command relies on it.
    if (!s.lost && MariaDb().ping(s.handle) != 0) {
        if (failureMessage)
            *failureMessage = QStringLiteral("MySQL Error (%1): %2")
                                  .arg(MariaDb().errno_(s.handle))
                                  .arg(QString::fromUtf8(MariaDb().error(s.handle)));
        // Comes after the message was built, so that the message holds the ping's own error.
        s.NoteFailure(MariaDb().errno_(s.handle));
        return false;
    }
    // Reached without a ping when the session was already known as lost. The library's text for
    // that loss may be out of date, so fixed words are given.
    if (s.lost && failureMessage)
        *failureMessage = QStringLiteral("The session was lost at an earlier statement");
    return !s.lost;
}

bool MySql::MayOpenAnew() const
{
    const Session& s = *m_session;
    // A lost session keeps its handle, which tells it from a connection that was closed or never
    // opened: there handle is null and the answer is false.
    return s.handle && s.lost && !s.lostInTransaction && !s.cutUnanswered;
}

bool MySql::LostUnanswered() const
{
    const Session& s = *m_session;
    return s.handle && s.lost && s.cutUnanswered;
}

MySql::CutWrite MySql::LostWrite() const
{
    return LostUnanswered() ? m_session->cutWrite : CutWrite();
}

QString MySql::ServerName() const
{
    return m_session->serverName;
}

MYSQL* MySql::UsableHandle()
{
    Session& s = *m_session;
    // Comes before the test of lost, since the statements sent ahead may be the ones that met the
    // loss.
    s.Settle();
    if (s.lost) {
        // Raises for each statement until Rollback clears the mark. A new session here would run
        // the rest of the sequence without its first half.
        if (s.lostInTransaction)
            throw s.MakeError(CR_SERVER_LOST, "The connection to the database server was lost during a "
                                              "transaction; the transaction was not completed");
        if (s.cutUnanswered)
            throw s.MakeError(CR_SERVER_LOST, "The connection to the database server was given up while it did not "
                                              "answer; a statement sent then may still be carried out");
        // Outside a transaction the statement that met the loss has already failed, so a
        // new session drops nothing a caller still counts on.
        ConnectFailure failure;
        // Uses the parameters of the last successful Open or TakeOver. If this fails, the session
        // stays marked lost with its old handle, and the next statement tries again.
        MYSQL* handle = OpenHandle(m_params, &failure);
        if (!handle)
            throw s.MakeError(CR_SERVER_GONE_ERROR, failure.details.toUtf8().toStdString());
        s.Attach(handle);
    }
    // A null handle is not a lost session: Open was not called, it failed, or Close ended the
    // connection. Nothing is opened on the caller's behalf then.
    if (!s.handle)
        throw s.MakeError(CR_SERVER_GONE_ERROR, "No connection to the database server");
    s.RaiseKeptFailure();
    return s.handle;
}

// ---------------------------------------------------------------------------------------
// The client library.

const MariaDbClient& MariaDb()
{
    // Call this only after InitMySqlLibrary has succeeded: without a loaded library the pointer is
    // null.
    return *LoadedClient();
}

bool InitMySqlLibrary()
{
    if (libraryStarted)
        return true;
    const std::lock_guard<std::mutex> lock(libraryLock);
    // Tested again under the lock, because another thread may have started the library while this
    // one waited.
    if (libraryStarted)
        return true;
    const MariaDbClient* client = LoadedClient();
    if (!client)
        return false;
    // The start call takes writable char pointers, so these are static arrays and not literals.
    // The first argument holds the place of a program name, which makes the count 2; the closing
    // null is not counted.
    static char empty[] = "";
    static char packet[] = "--max_allowed_packet=32M";
    static char* arguments[] = {empty, packet, nullptr};
    static char server[] = "server";
    static char* groups[] = {server, nullptr};
    // A start that fails leaves the flag false, so a later call tries it again, unlike a failed
    // load.
    libraryStarted = client->server_init(2, arguments, groups) == 0;
    return libraryStarted;
}

bool IsMySqlLibraryStarted()
{
    return libraryStarted;
}

void EndMySqlLibrary()
{
    const std::lock_guard<std::mutex> lock(libraryLock);
    // Without a start there is nothing to end, and a second call does nothing. The functions stay
    // loaded, so InitMySqlLibrary can start the library again. Connections should be closed before
    // this, since closing one calls into the library.
    if (libraryStarted) {
        MariaDb().server_end();
        libraryStarted = false;
    }
}

} // namespace sql
