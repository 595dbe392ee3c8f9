#pragma once

// The private MariaDB server of the tests and fresh job databases on it.
//
// scripts/mariadb-private.sh start exports QUILLMAR_TEST_MYSQL_HOST, _PORT, _SOCKET, _USER,
// _PASSWORD and _DB (a database loaded from sql/schema by the stock client); `make test`
// always runs with them. Without them a database test skips itself, so that one test
// program can be run alone:
//
//     TEST(Jobs, SomethingOnTheServer)
//     {
//         QUILLMAR_REQUIRE_MYSQL();
//         sqltest::TestDatabase db;                   // a fresh job database
//         std::shared_ptr<sql::MySql> c = db.Connect(); // a new connection to it
//         ...
//     }                                               // the database is dropped here
//
// Tests never touch any other server.

#include "sql/mysql.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sqltest {

struct PrivateServer {
    QString host; // 127.0.0.1
    int port = 0;
    QString socket;
    QString user;
    QString password;
    QString database; // the job database the script loaded
};

// The server the environment names; none when the variables are not set.
std::optional<PrivateServer> FindPrivateServer();

// The message a database test skips with when there is no server.
const char* NoServerMessage();

#define QUILLMAR_REQUIRE_MYSQL()                                                             \
    do {                                                                                     \
        if (!sqltest::FindPrivateServer())                                                   \
            GTEST_SKIP() << sqltest::NoServerMessage();                                      \
    } while (false)

// A new connection to a database of the private server (empty: none), over TCP on
// 127.0.0.1 as the program connects. Fails the test (and answers null) when it cannot open.
std::shared_ptr<sql::MySql> Connect(const QString& database);

// The connection parameters of the private server for a database.
sql::MySqlParams Params(const QString& database);

// Makes the job database `name` (and its companion "<name>_aux") as a copy of a template
// database loaded once per server from the program's schema files: the same tables, rows,
// routines, views and triggers as a fresh load, made in a fraction of its time. Leaves the
// connection in the new database.
void CopyJobDatabase(sql::MySql& admin, const QString& name);

// Every row a statement answers, each cell as text ("NULL" for NULL).
QList<QStringList> QueryRows(sql::Server& server, const CStringA& statement);

// The SELECTs the session's client has sent. The server's Com_select also counts its own
// second run of a prepared SELECT that it had to prepare again because another session
// changed a routine or table the statement uses (as tests making job databases in parallel
// do); each such run is counted in Com_stmt_reprepare too, and is left out here.
long long SelectsSent(sql::Server& server);

// A fresh job database as the program's schema files make it (a copy of the loaded
// template), dropped when the object is destroyed. Names are unique per process, so tests
// running in parallel do not meet.
class TestDatabase {
public:
    // The tag becomes part of the database's name (letters, digits and "_").
    explicit TestDatabase(const QString& tag = QStringLiteral("t"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& Name() const { return m_name; }
    // A new connection with this database as its database.
    std::shared_ptr<sql::MySql> Connect() const;
    // The connection that made the database, for setting up rows.
    sql::MySql& Admin() { return *m_admin; }
    // Runs a plain statement on the admin connection.
    void Exec(const CStringA& sql);

private:
    QString m_name;
    std::shared_ptr<sql::MySql> m_admin;
};

// A login of the private server with rights on some databases only, as a site gives the
// user of a workstation; dropped when the object goes. Each right is a database's name and
// the privileges on it ("ALL PRIVILEGES", "SELECT").
class RestrictedLogin {
public:
    struct Right {
        QString database;
        const char* privileges;
    };
    RestrictedLogin(sql::MySql& admin, std::initializer_list<Right> rights);
    ~RestrictedLogin();
    RestrictedLogin(const RestrictedLogin&) = delete;
    RestrictedLogin& operator=(const RestrictedLogin&) = delete;

    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }
    // The private server's parameters for the database, as this login.
    sql::MySqlParams Params(const QString& database) const;
    // A new connection as this login; fails the test (null) when it does not open.
    std::shared_ptr<sql::MySql> Connect(const QString& database) const;

private:
    sql::MySql& m_admin;
    QString m_user;
    QString m_password;
};

// A private server of the test's own, started by scripts/mariadb-private.sh as `make test`
// starts the shared one, for the cases that stop a server under the program. Starting takes
// a few seconds; the server is stopped, and its folder removed, by Stop or at the end.
class OwnServer {
public:
    OwnServer(); // fails the test (Running() false) when the server does not start
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool Running() const { return m_running; }
    // The host text a user types for it: "127.0.0.1:<port>".
    QString HostText() const;
    // A new connection to a database of it (empty: none) as its test user; null on failure.
    std::shared_ptr<sql::MySql> Connect(const QString& database) const;
    // Gives its test user the environment's password, so that one login, as a user types it,
    // reaches both servers (their test users have the same name).
    void TakeEnvironmentLogin();
    void Stop();

private:
    QString m_dir;
    int m_port = 0;
    QString m_user;
    QString m_password;
    bool m_running = false;
};

// What a site administrator does to give one kind of object a detail field for all jobs:
// a column of that kind's details table. The program reads and writes such columns but
// never makes them, and the schema holds none. `type` is the column's SQL type.
inline void AddSiteDetailColumn(TestDatabase& db, const char* detailsTable, const QString& name,
                                const char* type = "VARCHAR(255)")
{
    static const char* const kDetailsTables[] = {"JobDetails", "FolderDetails", "SubjectDetails", "FamilyDetails",
                                                 "ImageDetails"};
    bool known = false;
    for (const char* table : kDetailsTables)
        known = known || std::string(table) == detailsTable;
    ASSERT_TRUE(known) << detailsTable << " is not a details table";
    db.Exec(CStringA("ALTER TABLE ") + detailsTable + " ADD COLUMN " +
            db.Admin().QuoteIdentifier(name.toStdU16String()) + " " + type + " NULL");
}

} // namespace sqltest
