#pragma once

// A new SQL job in a private database of the test server, made through the document as the
// program makes one. From then on the process's SQL store opens jobs on its connection.
// Also what such benches share: filling tables fast and counting a session's statements.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/store/documentimpl.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

struct SqlJob {
    std::unique_ptr<sqltest::TestDatabase> db;
    std::shared_ptr<sql::MySql> connection;
    CStringW path;   // the job's "SQL:" path
    std::string job; // its JobID, as SQL text
};

inline SqlJob MakeSqlJob(const QString& database, CStringW name)
{
    SqlJob made;
    made.db = std::make_unique<sqltest::TestDatabase>(database);
    made.connection = made.db->Connect();
    std::shared_ptr<sql::MySql> connection = made.connection;
    CTheDocument::SetStoreFactory(
        CTheDocument::StoreSql,
        {[connection](CTheDocument* owner) {
             return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(connection, owner));
         },
         &CTheDocumentSQL::staticMetaObject, [] { return true; }});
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
