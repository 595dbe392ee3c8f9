#pragma once

// The program's connection to the job database: the holders through which every part of
// the program reaches its connection, the connection settings, the connect loop that asks
// the user for the server until a connection opens or the user gives up, and the check
// that the database's schema fits this program.

#include "platform/wintypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QWidget;

namespace sql {

class MySql;
class Server;

// The schema number of this program: a database is accepted when its "SchemaVersion" is
// at least, and its "SchemaCompatibility" at most, this number.
constexpr unsigned kProgramSchemaNumber = 2460221;

// The connection settings, kept in the profile section "Settings" ("SQL\Host",
// "SQL\Username", "SQL\DbName", "SQL\LastOpen...") and, when remembered, the password in
// the password vault. The password is never written to the profile.
struct ConnectionSettings {
    QString host;     // "host" or "host:port"
    QString user;
    QString password; // for this run; kept beyond it only while rememberPassword is set
    QString database = QStringLiteral("orvalline");
    bool rememberPassword = false;
    int lastOpenSeason = 0;
    int lastOpenWorkspace = 0;
    int lastOpenAccount = 0;
};

ConnectionSettings& GetConnectionSettings();
void LoadConnectionSettings();
void SaveConnectionSettings();

// The vault key of the password above.
extern const char* const kPasswordKey;

// The calling thread's connection holder: on the GUI thread the one shared connection
// (created, without a connection, on first use); on any other thread that thread's own
// holder, which starts empty.
std::shared_ptr<MySql>& GetMySqlServer();

// A host text that is neither "host" nor "host:port" with a port from 1 to 65535.
class invalid_host_exception : public std::exception {
public:
    explicit invalid_host_exception(const QString& hostText);
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

struct HostAndPort {
    QString host;
    int port = 0; // 0: the default port
};
// Splits a host text at its last colon; raises invalid_host_exception for a bad port.
HostAndPort ParseHostText(const QString& text);

// Asks the user for the connection settings: shows GetConnectionSettings() and the job the
// connect is for (empty when none), stores the entries there and answers true on OK, false on
// cancel. The program installs its connection dialog at start-up (document/ui), as it
// installs the prompt service.
using ConnectionPrompt = std::function<bool(QWidget* parent, const QString& job)>;
// Installs the prompt and answers the one it replaces. GUI thread only.
ConnectionPrompt SetConnectionPrompt(ConnectionPrompt prompt);

// Runs the work on a thread of its own while the program's waiting window shows the text and
// offers Cancel, and answers true when the work ended; false when the user cancelled first.
// The work then ends on its own, unseen, so it must own everything it uses. The program
// installs its window at start-up (document/ui), as it installs the connection prompt;
// without one the work runs here and cannot be cancelled. Answers the wait it replaces. GUI
// thread only.
using ConnectionWait = std::function<bool(const QString& text, const std::function<void()>& work)>;
ConnectionWait SetConnectionWait(ConnectionWait wait);

// Makes sure the shared connection is open and its server answers: asks through the
// connection prompt until a connection opens (true) or the user cancels (false); refuses a
// database whose schema does not fit, with its message. Each connect, and the first
// statements on it, run in the connection wait above, so that a server that never answers
// leaves the program answering and Cancel takes the user back to the prompt; a connect that
// fails is said in words (which server, database and job, what is wrong, what to check). A
// connection whose session was lost is opened anew when the server answers again; otherwise
// the jobs open on it are closed on this workstation, the user is told which job and server,
// and the prompt comes with the settings of the lost connection, so that only the host need
// change. The job, where given, is the one the connect is for. A cancel leaves the settings
// as they were before the prompt, so that a server that could not be reached is not the one
// offered next time. Without a prompt installed nobody can be asked: false. GUI thread only.
bool ConnectSqlServer(QWidget* parent, const QString& job = QString());

// Whether ConnectSqlServer is under way (its waiting window up, say). GUI thread only.
bool ConnectInProgress();

// What has a job open on the shared connection (the SQL store of a document). Called when
// the connection's server is found gone, it closes the job on this workstation, since
// nothing can be written to that server any more, and answers the job's name (empty when it
// had none open). A null listener removes the owner's. GUI thread only.
using ConnectionLostListener = std::function<QString()>;
void SetConnectionLostListener(const void* owner, ConnectionLostListener listener);

// What a statement that met a lost session raised: its words, its technical text and the key
// under which the loss is said once (ExplainedError::OnceKey).
struct LostStatement {
    QString words;
    QString details;
    QString onceKey;
};

// Told when a statement on the shared connection raised because its session or server
// is gone. It is called from inside the failing statement, while the command that ran it
// is half-way, so it only notes the loss for later. GUI thread only; answers the notice it
// replaces.
using ConnectionLossNotice = std::function<void(const LostStatement& lost)>;
ConnectionLossNotice SetConnectionLossNotice(ConnectionLossNotice notice);

// 0 the schema fits, 1 the database is older, 2 the database is newer, -1 no answer.
int CheckSchemaVersion(Server& connection);

// The database name of the last successful ConnectSqlServer.
const CStringW& ConnectedDatabaseName();

// Closes the shared connection and ends the client library; once at exit.
void ShutdownMySql();

} // namespace sql
