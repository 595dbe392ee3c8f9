// Opening the sessions of a MySQL connection: the program's options on every session, the
// library started once per process, a session lost outside a transaction opened again.

#include "sql/mysqlsession.h"

#include "platform/prompt.h"

#include <errmsg.h>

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

QString DescribeServer(const MySqlParams& params)
{
    if (!params.socket.empty())
        return QString::fromStdU16String(params.socket);
    const QString host = QString::fromStdU16String(params.host);
    return params.port == 0 ? host : host + QLatin1Char(':') + QString::number(params.port);
}

// A new connection with the program's options; null with the failure's message.
MYSQL* OpenHandle(const MySqlParams& params, QString* failureMessage)
{
    MYSQL* handle = libraryStarted ? mysql_init(nullptr) : nullptr;
    if (!handle) {
        if (failureMessage)
            *failureMessage = QStringLiteral("Unable to create a MySQL Session");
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

    const CStringA host = ToUtf8(params.host);
    const CStringA user = ToUtf8(params.user);
    const CStringA password = ToUtf8(params.password);
    const CStringA database = ToUtf8(params.database);
    const CStringA socket = ToUtf8(params.socket);
    if (!mysql_real_connect(handle, socket.empty() ? host.c_str() : "localhost", user.c_str(), password.c_str(),
                            database.empty() ? nullptr : database.c_str(), unsigned(params.port),
                            socket.empty() ? nullptr : socket.c_str(), kClientFlags)) {
        if (failureMessage) {
            if (mysql_errno(handle) == 1049)
                *failureMessage = QStringLiteral("Database does not exist.");
            else
                *failureMessage = QStringLiteral("Failed to connect to database: Error: %1\n")
                                      .arg(QString::fromUtf8(mysql_error(handle)));
        }
        mysql_close(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

bool MySql::Open(const MySqlParams& params, QString* failureMessage)
{
    Close();
    MYSQL* handle = OpenHandle(params, failureMessage);
    if (!handle)
        return false;
    m_session->Attach(handle);
    m_session->serverName = DescribeServer(params);
    m_params = params;
    m_databaseName = params.database;
    return true;
}

bool MySql::Connect(const CStringW& host, int port, const CStringW& user, const CStringW& password,
                    const CStringW& database)
{
    QString message;
    if (Open(MySqlParams{host, port, user, password, database, CStringW()}, &message))
        return true;
    AfxMessageBox(message, MB_OK);
    return false;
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

bool MySql::IsAlive(QString* failureMessage)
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
        const unsigned number = mysql_errno(s.handle);
        if (failureMessage)
            *failureMessage = QString::fromUtf8(mysql_error(s.handle));
        s.NoteFailure(number);
        if (!s.lost)
            return false;
    }
    if (!s.lost)
        return true;
    if (s.lostInTransaction)
        return false;
    QString message;
    MYSQL* handle = OpenHandle(m_params, &message);
    if (!handle) {
        if (failureMessage)
            *failureMessage = message.trimmed();
        return false;
    }
    s.Attach(handle);
    return true;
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
        QString message;
        MYSQL* handle = OpenHandle(m_params, &message);
        if (!handle)
            throw s.MakeError(CR_SERVER_GONE_ERROR, message.trimmed().toUtf8().toStdString());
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
