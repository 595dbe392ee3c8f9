// quillmar-create-jobdb: creates a job database from the program's schema on a server the
// user names.
//
//   quillmar-create-jobdb [--host HOST[:PORT]] [--socket PATH] [--user NAME]
//                         [--password-stdin] DATABASE
//
// The password is asked for on the terminal (not echoed), or read as one line from the
// standard input with --password-stdin; it is never taken from the command line, where
// other users of the machine could read it.

#include "sql/connection.h"
#include "sql/mysql.h"
#include "sql/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

// The prompt and the line break go to the standard error stream, so that the standard output
// carries only the message of success. A line that is empty, or input that has already ended,
// gives an empty password, which is passed on like any other.
QString ReadPassword(bool fromStdin)
{
    std::string line;
    // Input that comes from a pipe or a file is read without a prompt even when --password-stdin
    // is missing, as there is no terminal whose echo could be turned off.
    if (fromStdin || !isatty(STDIN_FILENO)) {
        std::getline(std::cin, line);
        return QString::fromStdString(line);
    }
    std::fprintf(stderr, "Password: ");
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the echo bit is cleared: the terminal still collects a whole line, so Backspace and
        // Enter work as usual while typing.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::getline(std::cin, line);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's Enter was not echoed either, so the cursor is moved to a new line here.
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

} // namespace

// Exit status: 0 when the database was created, 1 when the library, the connection or the creation
// failed, 2 when the arguments cannot be used.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmar-create-jobdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a Quillmar job database from the program's schema."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server as host or host:port."),
                                        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption socketOption(QStringLiteral("socket"),
                                          QStringLiteral("Unix socket of a local server (instead of --host)."),
                                          QStringLiteral("path"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("name"));
    const QCommandLineOption stdinOption(QStringLiteral("password-stdin"),
                                         QStringLiteral("Read the password as one line from the standard input."));
    parser.addOptions({hostOption, socketOption, userOption, stdinOption});
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("Name of the database to create."));
    // Ends the program itself for --help and for unknown options, so the code below sees only
    // options declared above.
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }

    sql::MySqlParams params;
    try {
        // The host option has a default and so always yields a value; the socket is therefore
        // tested first, and a --host given beside it is ignored.
        if (parser.isSet(socketOption)) {
            params.socket = parser.value(socketOption).toStdU16String();
        } else {
            const sql::HostAndPort where = sql::ParseHostText(parser.value(hostOption));
            params.host = where.host.toStdU16String();
            params.port = where.port;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    params.user = parser.value(userOption).toStdU16String();
    // Read only after the arguments were accepted, so that a mistyped command line ends before
    // anyone is asked for a password.
    params.password = ReadPassword(parser.isSet(stdinOption)).toStdU16String();

    if (!sql::InitMySqlLibrary()) {
        std::fprintf(stderr, "Unable to create a MySQL Session\n");
        return 1;
    }
    int status = 0;
    {
        // The inner block destroys the session before EndMySqlLibrary runs. Failures in it set the
        // status instead of returning, so that this order holds for them too.
        sql::MySql server;
        sql::ConnectFailure failure;
        if (!server.Open(params, &failure)) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(failure.words), qPrintable(failure.details));
            status = 1;
        } else {
            try {
                sql::CreateJobDatabase(server, arguments.first().toStdU16String());
                std::printf("Created the job database %s\n", qPrintable(arguments.first()));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                status = 1;
            }
        }
    }
    sql::EndMySqlLibrary();
    return status;
}
