#pragma once

// A new SQL job in a private database of the test server, made through the document as the
// program makes one. From then on the process's SQL store opens jobs on its connection.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/store/documentimpl.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <QString>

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
