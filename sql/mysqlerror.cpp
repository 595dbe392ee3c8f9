// The failures of the MySQL back end in words: which server and which job or database, what
// is wrong and what to check. The library's own text goes to the Details part.

#include "sql/mysqlsession.h"

#include <errmsg.h>

namespace sql {

namespace {

// The server's numbers of a refusal for missing rights: on a database, a table, a column, a
// command, a stored routine.
constexpr unsigned kDatabaseAccessDenied = 1044;
// IsAccessDenied leaves this number out, so UserText gives no advice on rights for it;
// DescribeConnectFailure has its own words for a wrong name or password.
constexpr unsigned kLoginDenied = 1045;
constexpr unsigned kUnknownDatabase = 1049;
constexpr unsigned kTableAccessDenied = 1142;
constexpr unsigned kColumnAccessDenied = 1143;
constexpr unsigned kCommandAccessDenied = 1227;
constexpr unsigned kRoutineAccessDenied = 1370;
constexpr unsigned kLockWaitTimeout = 1205;
constexpr unsigned kTooManyConnections = 1040;
constexpr unsigned kQueryInterrupted = 1317;
// A Galera node cut off from the rest of its cluster: it refuses a commit (1180) or any
// statement (1047) until it joins again.
constexpr unsigned kErrorDuringCommit = 1180;
constexpr unsigned kNodeNotReady = 1047;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The companion database of a job database, which the job's bulky derived data goes to.
QString AuxiliaryOf(const QString& database)
{
    // RightsAdvice and the last branch of DescribeConnectFailure also spell this suffix out in
    // their sentences, so a change here must be made there too.
    return database + QStringLiteral("_aux");
}

QString Seconds(int seconds)
{
    // Just 1 takes the singular; 0 reads "0 seconds".
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// Shared by the failures at connecting and the refusals of later statements, so that both give the
// same advice. For the database "plant" it names "plant" and "plant_aux"; with no database known
// it describes the companion by its suffix instead, as "_aux" alone would name nothing.
QString RightsAdvice(const QString& user, const QString& database)
{
    if (database.isEmpty())
        return QStringLiteral("The server's administrator gives the user %1 the rights on the job database and on "
                              "its companion database (its name followed by \"_aux\").")
            .arg(Quoted(user));
    // One arg call with all three values replaces the markers in a single pass, so a name that
    // itself holds "%2" is left as it is. Chained calls would fill it in.
    return QStringLiteral("The server's administrator gives the user %1 the rights on both the job database %2 "
                          "and its companion %3.")
        .arg(Quoted(user), Quoted(database), Quoted(AuxiliaryOf(database)));
}

} // namespace

// A socket, when given, wins over host and port. Otherwise the port is always written out: host
// "db1" with port 3307 gives "db1:3307", and port 0 stands for kDefaultPort. The result carries no
// quotes; callers add them where a sentence needs them.
QString DescribeServer(const MySqlParams& params)
{
    if (!params.socket.empty())
        return QString::fromStdU16String(params.socket);
    return QString::fromStdU16String(params.host) + QLatin1Char(':')
        + QString::number(params.port == 0 ? kDefaultPort : params.port);
}

// Fills in the raw facts first, then picks the words by the first branch that fits. The order
// matters: an unreachable server is tested before the time limit, so an attempt that is both is
// told as not reached. The library's text stays out of the words and is kept in libraryText and
// details.
ConnectFailure DescribeConnectFailure(const MySqlParams& params, unsigned number, const QString& libraryText,
                                      bool timedOut, const QString& job)
{
    ConnectFailure failure;
    failure.number = int(number);
    failure.timedOut = timedOut;
    failure.libraryText = libraryText;
    // The library's text goes in last, so a percent sign in it is not taken for a marker.
    failure.details = QStringLiteral("MySQL Error (%1): %2").arg(number).arg(libraryText);
    const QString server = Quoted(DescribeServer(params));
    const QString database = QString::fromStdU16String(params.database);
    const QString user = QString::fromStdU16String(params.user);
    // Starts with a space when filled and stays empty otherwise, so the sentences below put its
    // marker directly after a word. Job "A" on database "a1" gives: for the job "A" (job database
    // "a1").
    QString of;
    if (!job.isEmpty() && !database.isEmpty())
        of = QStringLiteral(" for the job %1 (job database %2)").arg(Quoted(job), Quoted(database));
    else if (!job.isEmpty())
        of = QStringLiteral(" for the job %1").arg(Quoted(job));
    else if (!database.isEmpty())
        of = QStringLiteral(" for the job database %1").arg(Quoted(database));
    // Used by the first two branches, since a wrong host or port can show either as no connection
    // or as one that never gets an answer.
    const QString hostAdvice = QStringLiteral("Check that the database server runs on that computer and takes "
                                              "connections on that port: the host is written as \"host\" or "
                                              "\"host:port\" (the port is %1 when none is given).")
                                   .arg(kDefaultPort);
    if (IsUnreachableNumber(number)) {
        failure.words = QStringLiteral("The database server %1 could not be reached%2.\n\n%3").arg(server, of, hostAdvice);
    } else if (timedOut || IsLostConnectionNumber(number)) {
        failure.words = QStringLiteral("The database server %1 took the connection%2 but did not answer within %3."
                                       "\n\nThe server may be hung or overloaded, or the network may drop what it "
                                       "sends; or the host and port name something other than a database server. %4")
                            .arg(server, of, Seconds(params.connectSeconds), hostAdvice);
    } else if (number == kLoginDenied) {
        failure.words = QStringLiteral("The database server %1 refused the user %2%3: the user name or the password "
                                       "is wrong.\n\nCheck the user name and the password; the server's "
                                       "administrator can say which are right.")
                            .arg(server, Quoted(user), of);
    } else if (number == kUnknownDatabase) {
        // The command takes the server, user and database without the quotes the sentence puts
        // around names, so DescribeServer is called again rather than reusing the quoted text.
        failure.words = QStringLiteral("The job database %1 does not exist on the database server %2.\n\nCheck the "
                                       "database name. A job database is made with the command\n"
                                       "    quillmar-create-jobdb --host %3 --user %4 %5")
                            .arg(Quoted(database), server, DescribeServer(params), user, database);
    } else if (number == kDatabaseAccessDenied) {
        failure.words = QStringLiteral("The user %1 may not use the job database %2 on the database server %3.\n\n%4")
                            .arg(Quoted(user), Quoted(database), server, RightsAdvice(user, database));
    } else if (number == kTooManyConnections) {
        failure.words = QStringLiteral("The database server %1 takes no more connections now%2.\n\nTry again once "
                                       "other workstations have closed their jobs, or ask the server's "
                                       "administrator to allow more connections.")
                            .arg(server, of);
    } else {
        // Any other number ends here. The cause is not known from the number, so the words list
        // what to check and point to Details, where the number and the library's text stand.
        failure.words = QStringLiteral("The database server %1 refused the connection%2.\n\nCheck that the server "
                                       "runs, the user name and the password, and the user's rights on the job "
                                       "database and its companion (its name followed by \"_aux\"). The server's "
                                       "answer is under Details.")
                            .arg(server, of);
    }
    return failure;
}

// Holds just what is known at the failure. Login, job, change being written and outcome are set
// afterwards by MakeError; UserText has a general wording for those left empty.
MySql::Error::Error(int number, const CStringA& text, const CStringA& cause, QString server)
    : ServerError("MySQL", number, text, cause), m_server(std::move(server))
{
}

// Counts a server that could not be reached as lost too, so MakeError names the job and tells the
// hook in both cases.
bool MySql::Error::IsConnectionLost() const
{
    return IsLostConnectionNumber(unsigned(m_number)) || IsUnreachableNumber(unsigned(m_number));
}

bool MySql::Error::IsCancelled() const
{
    return unsigned(m_number) == kQueryInterrupted;
}

// 1047 is enough by itself, while 1180 needs the message text to show that the cluster was the
// cause. A commit that failed for another reason must not send the user to another server.
bool MySql::Error::IsCutOffFromCluster() const
{
    if (unsigned(m_number) == kNodeNotReady)
        return true;
    if (unsigned(m_number) != kErrorDuringCommit)
        return false;
    // The number is any engine's failure at commit; a node out of its cluster says why.
    const QString text = QString::fromUtf8(what());
    // The space after the 6 keeps longer numbers out: "error 6 " matches, "error 64 " does not.
    return text.contains(QLatin1String("Primary Component"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("wsrep"), Qt::CaseInsensitive) || text.contains(QLatin1String("error 6 "));
}

bool MySql::Error::IsAccessDenied() const
{
    const unsigned number = unsigned(m_number);
    return number == kDatabaseAccessDenied || number == kTableAccessDenied || number == kColumnAccessDenied
        || number == kCommandAccessDenied || number == kRoutineAccessDenied;
}

// Asks a working connection what the database holds now and keeps the answer for UserText, so it
// has to run before the words are made. False means there is nothing to show: no way to read back,
// a failure of the server, or an empty answer. Exceptions other than ServerError pass through.
bool MySql::Error::ReadBackOn(Server& connection)
{
    if (!CanReadBack())
        return false;
    try {
        m_heldNow = m_readBack(connection);
    } catch (const ServerError&) {
        // No session answers: the words say what is known without it.
        return false;
    }
    return !m_heldNow.isEmpty();
}

// The order of the cases carries the meaning. A lost connection with an unknown outcome comes
// first, because the later lost-connection case says flatly that the change was not saved. Numbers
// that fit no case fall to the base class.
QString MySql::Error::UserText() const
{
    // Begins in lower case for use inside a sentence; where it opens one, the first letter is
    // raised with left(1).toUpper() + mid(1).
    const QString server = m_server.isEmpty() ? QStringLiteral("the database server")
                                              : QStringLiteral("the database server %1").arg(Quoted(m_server));
    const QString what = m_writing.isEmpty() ? QStringLiteral("the last change") : m_writing;
    const QString ofJob = m_job.isEmpty() ? QString() : QStringLiteral(" of the job %1").arg(Quoted(m_job));
    if (IsConnectionLost() && m_outcomeUnknown) {
        QString text = m_silent ? QStringLiteral("%1 did not answer for too long, so the program stopped waiting for it.")
                                      .arg(server.left(1).toUpper() + server.mid(1))
                                : QStringLiteral("The connection to %1 was lost while a change was on its way.").arg(server);
        if (!m_waitedFor.isEmpty())
            text += QStringLiteral(" When it last answered, the statement waited: %1.").arg(m_waitedFor);
        // The user must not be told "not saved" here, as making the change again could then apply
        // it twice.
        text += QStringLiteral("\n\nWhether %1%2 was saved is not known: the server may still carry it out, so it "
                               "is not sent again. ")
                    .arg(what, ofJob);
        // Filled by ReadBackOn when another connection could answer; it replaces the advice to
        // open the job again.
        if (!m_heldNow.isEmpty())
            return text + QStringLiteral("The database now holds %1.").arg(m_heldNow);
        return text + QStringLiteral("Open the job again once the server answers to see what the database holds.");
    }
    if (IsCancelled()) {
        // A cancelled read leaves nothing unsaved; what suffers is the completeness of what is
        // shown.
        if (IsRead())
            return QStringLiteral("Reading from %1 was cancelled while it waited%2, so what the program shows may "
                                  "be incomplete.")
                .arg(server, m_waitedFor.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_waitedFor));
        // What it waited for reads as the waiting window said it: "it waits for a row ...".
        const QString waited = m_waitedFor.isEmpty() ? QString() : QStringLiteral(": %1").arg(m_waitedFor);
        return QStringLiteral("%1%2 was cancelled while it waited for %3%4. The server stopped it, so it was not "
                              "saved; the database keeps the value it held before.")
            .arg(what.left(1).toUpper() + what.mid(1), ofJob, server, waited);
    }
    // The server answered with a refusal, so unlike a lost connection the outcome is known.
    if (IsCutOffFromCluster())
        return QStringLiteral("%1 was cut off from the rest of its cluster, so %2%3 was not saved: the server "
                              "refused it.\n\nChoose another server of the cluster (File, Open SQL job) and make "
                              "the change again there; this server takes changes again once it has joined its "
                              "cluster.")
            .arg(server.left(1).toUpper() + server.mid(1), what, ofJob);
    // Reached just when the outcome is not marked unknown, which is why it can say that the change
    // was not saved.
    if (IsConnectionLost()) {
        if (m_job.isEmpty())
            return QStringLiteral("The connection to %1 was lost, so the last change was not saved.").arg(server);
        return QStringLiteral("The connection to %1 was lost while the job %2 was open, so its last change was not "
                              "saved.")
            .arg(server, Quoted(m_job));
    }
    if (IsAccessDenied()) {
        // Names the most telling thing known: the job, else the database, else neither by name.
        const QString job = m_job.isEmpty() ? (m_database.isEmpty() ? QStringLiteral("the job database")
                                                                    : QStringLiteral("the job database %1").arg(Quoted(m_database)))
                                            : QStringLiteral("the job %1").arg(Quoted(m_job));
        const QString who = m_user.isEmpty() ? QStringLiteral("This user") : QStringLiteral("The user %1").arg(Quoted(m_user));
        // Reads and writes part here, since a refused read loses no change but may leave gaps in
        // what is shown.
        if (IsRead())
            return QStringLiteral("%1 may not read %2 on %3, so what the program shows may be incomplete.\n\n%4")
                .arg(who, job, server, RightsAdvice(m_user, m_database));
        return QStringLiteral("%1 may not change %2 on %3, so %4 was not saved.\n\n%5")
            .arg(who, job, server, what, RightsAdvice(m_user, m_database));
    }
    // Both numbers mean that another session held the rows. CheckTransactionKept raises kDeadlock
    // as well, so a transaction rolled back by a cluster gets these words too.
    if (m_number == kDeadlock || unsigned(m_number) == kLockWaitTimeout)
        return QStringLiteral("Another workstation was changing the same data at the same moment, so the last "
                              "change was not saved. Please make it again.");
    return ServerError::UserText();
}

} // namespace sql
