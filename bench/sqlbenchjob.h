#pragma once

// A new SQL job in a private database of the test server, made through the document as the
// program makes one. From then on the process's SQL store opens jobs on its connection.
// Also what such benches share: filling tables fast, counting a session's statements and
// the server's settings their figures depend on.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/store/documentimpl.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <linux/magic.h>
#include <unistd.h>
#include <sys/vfs.h>

struct SqlJob {
    std::unique_ptr<sqltest::TestDatabase> db;
    std::shared_ptr<sql::MySql> connection;
    CStringW path;   // the job's "SQL:" path
    std::string job; // its JobID, as SQL text
};

// From here on the process's SQL store opens jobs on the job's connection: a bench with jobs
// in more than one database calls it before it opens one.
inline void UseSqlJob(const SqlJob& job)
{
    std::shared_ptr<sql::MySql> connection = job.connection;
    CTheDocument::SetStoreFactory(
        CTheDocument::StoreSql,
        {[connection](CTheDocument* owner) {
             return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(connection, owner));
         },
         &CTheDocumentSQL::staticMetaObject, [] { return true; }});
}

inline SqlJob MakeSqlJob(const QString& database, CStringW name)
{
    SqlJob made;
    made.db = std::make_unique<sqltest::TestDatabase>(database);
    made.connection = made.db->Connect();
    UseSqlJob(made);
    CTheDocument document(CTheDocument::StoreSql);
    if (!document.NewFile(&name, 0, nullptr, false))
        throw std::runtime_error("no SQL job");
    CTheDocumentSQL& store = *qobject_cast<CTheDocumentSQL*>(document.GetImpl().data());
    made.job = std::to_string(store.GetJobId());
    made.path = store.GetJobPath(store.GetJobId());
    document.CloseFile();
    return made;
}

// The statement counters of a connection's session (selects, executed statements, queries).
inline std::map<std::string, double> SessionCounters(sql::MySql& connection)
{
    std::map<std::string, double> counters;
    const std::unique_ptr<sql::Result> result =
        connection.Query("SHOW SESSION STATUS WHERE Variable_name IN ('Com_select','Com_stmt_execute','Questions')");
    sql::Value name;
    sql::Value value;
    while (result->Next())
        if (result->GetColumn(0, name) && result->GetColumn(1, value))
            counters[name.ToStdString()] = value.ToQString().toDouble();
    return counters;
}

// Waits (at most 20 s) until the server has purged the rows deleted before: its purge runs in
// the background and would otherwise fall on whichever run comes next.
inline void AwaitPurge(sqltest::TestDatabase& db)
{
    const auto history = [&db] {
        return sql::Result::GetSingleValue(
                   db.Admin()
                       .Query("SELECT COUNT FROM information_schema.INNODB_METRICS WHERE NAME='trx_rseg_history_len'")
                       .get())
            .ToQString();
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && history() != QLatin1String("0"))
        QThread::msleep(20);
}

// The processor time the server has spent so far, all its threads, in milliseconds, read
// from /proc for the process its pid file names; negative when it cannot be read.
inline double ServerCpuMs(sqltest::TestDatabase& db)
{
    static const std::string statFile = [&db] {
        std::ifstream pidFile(
            sql::Result::GetSingleValue(db.Admin().Query("SELECT @@pid_file").get()).ToQString().toStdString());
        long pid = 0;
        return pidFile >> pid ? "/proc/" + std::to_string(pid) + "/stat" : std::string();
    }();
    std::ifstream file(statFile);
    std::string line;
    if (statFile.empty() || !std::getline(file, line))
        return -1;
    // utime and stime are the 14th and 15th fields; the command before them, in
    // parentheses, may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Rows of a multi-row INSERT, sent in slices the server accepts.
inline void InsertRows(sqltest::TestDatabase& db, const std::string& head, int count,
                       const std::function<std::string(int)>& row)
{
    std::string sql;
    for (int i = 0; i < count; ++i) {
        sql += (sql.empty() ? head + " VALUES " : std::string(",")) + row(i);
        if (sql.size() > 200000 || i + 1 == count) {
            db.Exec(sql);
            sql.clear();
        }
    }
}

// What the private server's figures depend on: its version, where its data lies (memory or
// disk) and how it writes (log flushes, doublewrite, binary log, buffer pool, id lock mode),
// as lines of the report's conditions.
inline std::vector<std::pair<std::string, std::string>> ServerConditions()
{
    if (!sqltest::FindPrivateServer())
        return {{"Server", "none (scripts/mariadb-private.sh start)"}};
    const std::shared_ptr<sql::MySql> connection = sqltest::Connect(QString());
    if (!connection)
        return {{"Server", "not reached"}};
    const QList<QStringList> rows = sqltest::QueryRows(
        *connection, "SELECT VERSION(),@@datadir,@@innodb_flush_log_at_trx_commit,@@innodb_doublewrite,@@log_bin,"
                     "@@sync_binlog,@@innodb_buffer_pool_size DIV 1048576,@@innodb_autoinc_lock_mode");
    if (rows.size() != 1 || rows[0].size() != 8)
        return {{"Server", "settings not read"}};
    const QStringList& v = rows[0];
    struct statfs where {};
    const bool inMemory = statfs(v[1].toLocal8Bit().constData(), &where) == 0 && where.f_type == TMPFS_MAGIC;
    const QString settings = QStringLiteral("MariaDB %1, data in %2 (%3); innodb_flush_log_at_trx_commit=%4, "
                                            "innodb_doublewrite=%5, log_bin=%6, sync_binlog=%7, buffer pool %8 MiB, "
                                            "innodb_autoinc_lock_mode=%9")
                                 .arg(v[0], inMemory ? QStringLiteral("memory") : QStringLiteral("a file system"), v[1],
                                      v[2], v[3], v[4], v[5], v[6], v[7]);
    return {{"Server", settings.toStdString()}};
}
