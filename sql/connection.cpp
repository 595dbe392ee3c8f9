/*
 * Holds the shared connection, its settings and the hooks installed around it, and drives
 * connecting. ConnectSqlServer first tests an open session, reopens it where that is allowed, and
 * otherwise closes the jobs on it and asks through the prompt until a ConnectAttempt opens with a
 * fitting schema. Each attempt opens a MySql object of its own, and only a good one is handed to
 * the shared connection by TakeOver, so a failed or cancelled try leaves the shared one alone. The
 * hooks, the listeners and the connect count are function-local statics without a lock, for the
 * GUI thread; other threads get connection holders of their own.
 */
#include "sql/connection.h"

#include "foundation/options.h"
#include "platform/ansi.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "sql/mysql.h"
#include "sql/passwordvault.h"
#include "sql/statement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sql {

const char* const kPasswordKey = "SQL\\Password";

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "sql/connection.statements.def"
#undef STATEMENT

const QString kHostEntry = QStringLiteral("SQL\\Host");
const QString kUserEntry = QStringLiteral("SQL\\Username");
const QString kDatabaseEntry = QStringLiteral("SQL\\DbName");
const QString kLastSeasonEntry = QStringLiteral("SQL\\LastOpenSeason");
const QString kLastWorkspaceEntry = QStringLiteral("SQL\\LastOpenWorkspace");
const QString kLastAccountEntry = QStringLiteral("SQL\\LastOpenAccount");

CStringW connectedDatabaseName;

// Empty until SetConnectionPrompt fills it. Being a function-local static, it is built on first
// use, whatever the order in which other statics start.
ConnectionPrompt& InstalledPrompt()
{
    static ConnectionPrompt prompt;
    return prompt;
}

ConnectionLossNotice& InstalledLossNotice()
{
    static ConnectionLossNotice notice;
    return notice;
}

// A count rather than a flag: if a connect starts inside the event loop of another,
// ConnectInProgress stays true until the outer one ends too.
int& ConnectsInProgress()
{
    static int connects = 0;
    return connects;
}

ConnectionWait& InstalledWait()
{
    static ConnectionWait wait;
    return wait;
}

// The owner pointer serves only as a key to find and replace an entry; it is compared, not
// followed.
std::vector<std::pair<const void*, ConnectionLostListener>>& LostListeners()
{
    static std::vector<std::pair<const void*, ConnectionLostListener>> listeners;
    return listeners;
}

// What the database holds for a write whose answer was cut, read on a session of its own
// once the server answers; empty where none answers or the read fails.
QString ReadBackOnNewSession(const MySqlParams& params, const ReadBack& readBack);

// The server of the shared connection is gone: the jobs open on it close here, the
// connection is closed, and the user hears which job and server, and what it means.
void TellConnectionLost(MySql& server, const QString& failure)
{
    // Everything the message and the read-back need is copied before Close, so neither depends on
    // what a closed connection still holds.
    const QString name = server.ServerName();
    const bool outcomeUnknown = server.LostUnanswered();
    const MySql::CutWrite cut = server.LostWrite();
    const MySqlParams params = server.Params();
    // Closed first, so that nothing the jobs do while they close waits on the dead server.
    server.Close();
    QStringList jobs;
    // A listener may remove itself while closing its job.
    const auto listeners = LostListeners();
    // Calling a listener is what closes its job; the names are gathered only for the message. An
    // owner without an open job answers an empty name and is left out.
    for (const auto& listener : listeners) {
        const QString job = listener.second();
        if (!job.isEmpty())
            jobs << QStringLiteral("\"%1\"").arg(job);
    }
    // Where a change's outcome is not known, a session that answers reads its value back.
    const QString held = !jobs.isEmpty() && outcomeUnknown && cut.readBack ? ReadBackOnNewSession(params, cut.readBack)
                                                                          : QString();
    // A value read back proves that the server answers again, so the text then no longer says that
    // it does not.
    QString text = held.isEmpty() ? QStringLiteral("The connection to the database server \"%1\" was lost, and the "
                                                   "server does not answer.")
                                        .arg(name)
                                  : QStringLiteral("The connection to the database server \"%1\" was lost while a "
                                                   "change was on its way.")
                                        .arg(name);
    if (!jobs.isEmpty() && outcomeUnknown) {
        const QString change =
            cut.what.isEmpty() ? QStringLiteral("its last change") : QStringLiteral("its last change, %1,").arg(cut.what);
        // Both texts go into one arg call, which fills the inserts in a single pass; with chained
        // calls a job name holding "%2" would be taken for an insert.
        text += QStringLiteral(" The job %1 was closed on this workstation. Whether %2 was saved is not known: the "
                               "server may still carry it out.")
                    .arg(jobs.join(QStringLiteral(", ")), change);
        text += held.isEmpty() ? QStringLiteral(" Open the job again to see what the database holds.")
                               : QStringLiteral(" The database now holds %1.").arg(held);
    }
    else if (!jobs.isEmpty())
        text += QStringLiteral(" The job %1 was closed on this workstation; its last change was not saved.")
                    .arg(jobs.join(QStringLiteral(", ")));
    text += QStringLiteral("\n\nConnect to this server again, or to another one.");
    PromptMessageBoxWithDetails(text, failure, ApplicationTitle(), MB_OK | MB_ICONWARNING);
}

bool IsGuiThread()
{
    // Stands in while no application object exists: the thread of the first call counts as the GUI
    // thread, so a call that early must come from the main thread. Once the application exists,
    // its own thread decides.
    static const QThread* firstThread = QThread::currentThread();
    const QCoreApplication* app = QCoreApplication::instance();
    return QThread::currentThread() == (app ? app->thread() : firstThread);
}

// A statement met a lost session: the notice hears of it when the connection is the shared one.
void NoteStatementLostConnection(const MySql& connection, const MySql::Error& failure)
{
    // Other threads work on their own connections, and the notice may run on the GUI thread only.
    // This test also comes before GetMySqlServer, which would answer another holder there.
    if (!IsGuiThread())
        return;
    const ConnectionLossNotice& notice = InstalledLossNotice();
    if (notice && &connection == GetMySqlServer().get())
        notice(LostStatement{failure.UserText(), QString::fromUtf8(failure.what()), failure.OnceKey()});
}

// One connect: a connection of its own, opened and asked for its schema on the wait's
// thread, which it outlives when the user cancels.
struct ConnectAttempt {
    MySqlParams params;
    MySql connection;
    bool opened = false;
    ConnectFailure failure;
    // Stays -1, the "no answer" of CheckSchemaVersion, when the connection did not open, so a test
    // for 0 accepts only a checked database.
    int schema = -1;
};

// The attempt run in the connection wait; null when the user cancelled it.
std::shared_ptr<ConnectAttempt> ConnectWhileWaiting(const MySqlParams& params)
{
    auto attempt = std::make_shared<ConnectAttempt>();
    attempt->params = params;
    // The lambda holds the attempt by shared pointer. After a cancel the caller drops its own
    // pointer, and the attempt lives until the work on the other thread lets go of it.
    const auto work = [attempt] {
        attempt->opened = attempt->connection.Open(attempt->params, &attempt->failure);
        if (attempt->opened)
            attempt->schema = CheckSchemaVersion(attempt->connection);
    };
    // A copy, so that the function being run stays alive if SetConnectionWait replaces the
    // installed one while the window's event loop runs.
    const ConnectionWait wait = InstalledWait();
    if (!wait) {
        work();
        return attempt;
    }
    const QString text = QStringLiteral("Connecting to the database server \"%1\" ...").arg(DescribeServer(params));
    if (!wait(text, work))
        return nullptr;
    return attempt;
}

QString ReadBackOnNewSession(const MySqlParams& params, const ReadBack& readBack)
{
    // Only the connect and the schema check run in the wait; readBack itself runs on the calling
    // thread. The new session ends with the attempt and does not become the shared connection.
    const std::shared_ptr<ConnectAttempt> attempt = ConnectWhileWaiting(params);
    if (!attempt || !attempt->opened || attempt->schema != 0)
        return QString();
    try {
        return readBack(attempt->connection);
    } catch (const ServerError&) {
        return QString();
    }
}

// The time is shown in seconds with one decimal: 12340 ms reads "12.3".
QString CancelledText(const MySqlParams& params, qint64 waitedMs)
{
    return QStringLiteral("Connecting to the database server \"%1\" was cancelled: it had not answered after %2 "
                          "seconds.\n\nCheck that the database server runs on that computer and takes connections "
                          "on that port, then connect again; or connect to another server.")
        .arg(DescribeServer(params))
        .arg(QString::number(double(waitedMs) / 1000.0, 'f', 1));
}

// Takes the non-zero answers of CheckSchemaVersion; -1 falls to the default text.
QString SchemaText(int answer)
{
    switch (answer) {
    case 1:
        return QStringLiteral("This application is newer than the database and is not compatible. You need to run a "
                              "more recent version of Orvalline Administrator to update the database.");
    case 2:
        return QStringLiteral("This application is older than the database and is not compatible. You need to run "
                              "a more recent version.");
    default:
        return QStringLiteral("Can't get information from the database.");
    }
}

void WriteText(const QString& entry, const QString& value)
{
    // An empty text removes the value.
    WriteProfileString(GetSettingsSection(), entry, value.isEmpty() ? QString() : value);
}

void WriteId(const QString& entry, int value)
{
    // 0 stands for "none open". Deleting the entry gives the same result on the next start, since
    // LoadConnectionSettings reads a missing entry as 0.
    if (value == 0)
        DeleteProfileEntry(GetSettingsSection(), entry);
    else
        WriteProfileInt(GetSettingsSection(), entry, value);
}

} // namespace

ConnectionSettings& GetConnectionSettings()
{
    static ConnectionSettings settings;
    return settings;
}

void LoadConnectionSettings()
{
    ConnectionSettings& s = GetConnectionSettings();
    s.host = GetProfileString(GetSettingsSection(), kHostEntry);
    s.user = GetProfileString(GetSettingsSection(), kUserEntry);
    s.database = GetProfileString(GetSettingsSection(), kDatabaseEntry, QStringLiteral("orvalline"));
    s.lastOpenSeason = GetProfileInt(GetSettingsSection(), kLastSeasonEntry, 0);
    s.lastOpenWorkspace = GetProfileInt(GetSettingsSection(), kLastWorkspaceEntry, 0);
    s.lastOpenAccount = GetProfileInt(GetSettingsSection(), kLastAccountEntry, 0);
    s.password = ReadKeptPassword(QString::fromLatin1(kPasswordKey));
    // Not stored as a setting: a password found in the vault means that it was to be remembered.
    // This must follow the line that reads the password.
    s.rememberPassword = !s.password.isEmpty();
}

void SaveConnectionSettings()
{
    const ConnectionSettings& s = GetConnectionSettings();
    WriteText(kHostEntry, s.host);
    WriteText(kUserEntry, s.user);
    WriteText(kDatabaseEntry, s.database);
    WriteId(kLastSeasonEntry, s.lastOpenSeason);
    WriteId(kLastWorkspaceEntry, s.lastOpenWorkspace);
    WriteId(kLastAccountEntry, s.lastOpenAccount);
    // The password lives in the vault only, and only when it is to be remembered.
    KeepPassword(QString::fromLatin1(kPasswordKey), s.rememberPassword ? s.password : QString());
}

// Answers a reference to the holder itself, so a caller can also put another connection into it.
// On a thread other than the GUI thread the pointer is null until that thread fills it, so it must
// be tested before use.
std::shared_ptr<MySql>& GetMySqlServer()
{
    static std::shared_ptr<MySql> shared;
    thread_local std::shared_ptr<MySql> own;
    if (!IsGuiThread())
        return own;
    if (!shared)
        shared = std::make_shared<MySql>();
    return shared;
}

invalid_host_exception::invalid_host_exception(const QString& hostText)
    : m_text("'" + ansi::toStd(hostText) + "' is not a valid host:port name")
{
}

// "db1:3307" gives host "db1" and port 3307; "db1" alone gives port 0, and ":3307" is refused for
// want of a host.
HostAndPort ParseHostText(const QString& text)
{
    HostAndPort result;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        result.host = text;
        return result;
    }
    if (colon == 0)
        throw invalid_host_exception(text);
    // Read as the C library reads an unsigned number: blanks and a sign may lead.
    const QByteArray portText = text.mid(colon + 1).toLatin1();
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good port.
    errno = 0;
    const unsigned long port = std::strtoul(portText.constData(), &end, 10);
    // "db1:33x" stops at the "x" and is refused; "db1:" reads as 0 and falls to the zero test;
    // "db1:70000" is out of range, and "db1:-1" wraps round to a huge number that is too.
    if (*end != '\0' || port == 0 || port > 65535 || errno == ERANGE)
        throw invalid_host_exception(text);
    result.host = text.left(colon);
    result.port = int(port);
    return result;
}

// Each row is a kind and a number: kind 1 is the schema's version, kind 2 the oldest program
// number it still accepts. Other kinds are ignored, and a missing row leaves its number at 0, so a
// database without a version row counts as older.
int CheckSchemaVersion(Server& connection)
{
    try {
        const std::unique_ptr<Result> result = connection.Query(kSelectSchemaNumbers.Text());
        std::uint32_t version = 0;
        std::uint32_t compatibility = 0;
        while (result->Next()) {
            Value kind;
            Value number;
            result->GetColumn(0, &kind);
            result->GetColumn(1, &number);
            if (kind.ToInt() == 1)
                version = std::uint32_t(number.ToInt());
            else if (kind.ToInt() == 2)
                compatibility = std::uint32_t(number.ToInt());
        }
        // With the program at 2460221, version 2460220 answers 1. Version 2460300 fits while its
        // compatibility is at most 2460221; at 2460222 the answer is 2.
        if (version < kProgramSchemaNumber)
            return 1;
        if (kProgramSchemaNumber < compatibility)
            return 2;
        return 0;
    } catch (...) {
        // Whatever went wrong, the database gave no usable answer.
        return -1;
    }
}

ConnectionPrompt SetConnectionPrompt(ConnectionPrompt prompt)
{
    // After the swap the parameter holds the former prompt, which the caller can keep and install
    // again later.
    std::swap(InstalledPrompt(), prompt);
    return prompt;
}

void SetConnectionLostListener(const void* owner, ConnectionLostListener listener)
{
    auto& listeners = LostListeners();
    // Removing first keeps one listener per owner. A replaced listener moves to the end, and
    // listeners are called in this order when the connection is lost.
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [owner](const auto& each) { return each.first == owner; }),
                    listeners.end());
    if (listener)
        listeners.emplace_back(owner, std::move(listener));
}

ConnectionWait SetConnectionWait(ConnectionWait wait)
{
    std::swap(InstalledWait(), wait);
    return wait;
}

ConnectionLossNotice SetConnectionLossNotice(ConnectionLossNotice notice)
{
    // The hook reads the installed notice at the time of each loss, so setting it again is
    // harmless and an empty notice simply means that nobody is told.
    SetStatementLossHook(&NoteStatementLostConnection);
    std::swap(InstalledLossNotice(), notice);
    return notice;
}

bool ConnectInProgress()
{
    return ConnectsInProgress() > 0;
}

bool ConnectSqlServer(QWidget* parent, const QString& job)
{
    // The waiting window's event loop runs timers meanwhile; what they do with the shared
    // connection waits until this connect is over.
    struct InProgress {
        InProgress() { ++ConnectsInProgress(); }
        ~InProgress() { --ConnectsInProgress(); }
    } inProgress;
    // A pointer of its own keeps the connection object alive through the nested event loops below,
    // even if the holder is given another one meanwhile.
    const std::shared_ptr<MySql> server = GetMySqlServer();
    if (server->IsOpen()) {
        QString failure;
        if (server->Answers(&failure))
            return true;
        // A session that went outside a transaction is opened anew where the server answers.
        if (server->MayOpenAnew()) {
            // Uses the parameters of the lost session, not the current settings, so that the open
            // jobs go on with the same server and database.
            const std::shared_ptr<ConnectAttempt> again = ConnectWhileWaiting(server->Params());
            if (again && again->opened && again->schema == 0) {
                server->TakeOver(again->connection);
                return true;
            }
            // The reopening failed later than the first test, so its details describe the server's
            // present state better. A cancelled reopening has none and keeps the first text.
            if (again && !again->opened)
                failure = again->failure.details;
        }
        // This closes the shared connection and its jobs; control then goes on to the prompt as if
        // none had been open.
        TellConnectionLost(*server, failure);
    }

    const ConnectionPrompt ask = InstalledPrompt();
    if (!ask) {
        qWarning("No connection prompt is installed; the job database stays closed.");
        return false;
    }
    ConnectionSettings& settings = GetConnectionSettings();
    const ConnectionSettings before = settings;
    // Puts back the four entries that make up a connection and answers false, so that each way out
    // can return its result directly.
    const auto giveUp = [&] {
        settings.host = before.host;
        settings.user = before.user;
        settings.password = before.password;
        settings.database = before.database;
        return false;
    };
    // A bad host text, a cancelled wait and a failed connect all come back to the prompt with the
    // user's entries still in place, ready to be corrected. Only a cancelled prompt or a schema
    // that does not fit gives up.
    for (;;) {
        if (!ask(parent, job))
            return giveUp();
        HostAndPort where;
        try {
            where = ParseHostText(settings.host);
        } catch (const invalid_host_exception& error) {
            AfxMessageBox(ansi::toUnicode(error.what(), int(std::strlen(error.what()))), MB_OK | MB_ICONWARNING);
            continue;
        }
        MySqlParams params;
        params.host = where.host.toStdU16String();
        params.port = where.port;
        params.user = settings.user.toStdU16String();
        params.password = settings.password.toStdU16String();
        params.database = settings.database.toStdU16String();
        QElapsedTimer waited;
        waited.start();
        const std::shared_ptr<ConnectAttempt> attempt = ConnectWhileWaiting(params);
        if (!attempt) {
            AfxMessageBox(CancelledText(params, waited.elapsed()), MB_OK | MB_ICONWARNING);
            continue;
        }
        if (!attempt->opened) {
            const ConnectFailure& failure = attempt->failure;
            // The attempt does not know the job, so the failure is described again with it. Where
            // the client library gave no text, the attempt's own words are shown instead.
            const ConnectFailure told = DescribeConnectFailure(params, unsigned(failure.number), failure.libraryText,
                                                               failure.timedOut, job);
            PromptMessageBoxWithDetails(failure.libraryText.isEmpty() ? failure.words : told.words,
                                        failure.details, ApplicationTitle(), MB_OK | MB_ICONWARNING);
            continue;
        }
        if (attempt->schema != 0) {
            AfxMessageBox(SchemaText(attempt->schema), MB_OK);
            return giveUp();
        }
        // The session moves into the existing shared object, so whoever already holds a pointer to
        // that object works on the new session. The settings stay in memory; writing them is left
        // to SaveConnectionSettings.
        server->TakeOver(attempt->connection);
        break;
    }
    // Reached only through the prompt. The early returns above leave the name alone, as they keep
    // or reopen the session with its former parameters.
    connectedDatabaseName = settings.database.toStdU16String();
    return true;
}

const CStringW& ConnectedDatabaseName()
{
    return connectedDatabaseName;
}

void ShutdownMySql()
{
    // On another thread GetMySqlServer would answer that thread's own holder, so the shared
    // connection is closed from the GUI thread only.
    if (IsGuiThread()) {
        std::shared_ptr<MySql>& shared = GetMySqlServer();
        if (shared)
            shared->Close();
    }
    // Comes last, since closing a session still needs the client library.
    EndMySqlLibrary();
}

} // namespace sql
