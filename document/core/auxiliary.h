#pragma once

// The auxiliary database of an SQL job: preview renditions of its images, copies of its
// backgrounds, masks and graphics, and its preview sizes. Either a local SQLite file
// ("<name>.auxiliary", one per job) or the companion database "<job database>_aux" on the
// server, shared by all jobs. Statements are written once against the file's schema; the
// companion accessor rewrites them for its tables. Accessors are short-lived: every user
// asks the store for a new one and drops it after use.

#include "document/core/documentsql.h"

#include <memory>

namespace sql {
class PreparedStmt;
class Server;
class Sqlite;
} // namespace sql

class CTheDocumentSQL::Auxiliary : public CSqlAuxiliary {
public:
    ~Auxiliary() override;
};

class MysqlAuxiliary : public CTheDocumentSQL::Auxiliary {
public:
    MysqlAuxiliary(std::shared_ptr<sql::Server> connection, const CStringW& databaseName);
    bool IsPerJob() const override { return false; }
    std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql) override;
    // The statement as it runs on the companion database: the "Ext" of the id columns
    // dropped and the tables qualified with the database's quoted name.
    CStringA Rewrite(const CStringA& sql) const;

private:
    std::shared_ptr<sql::Server> m_connection;
    CStringW m_databaseName;
};

class SqliteAuxiliary : public CTheDocumentSQL::Auxiliary {
public:
    explicit SqliteAuxiliary(std::shared_ptr<sql::Sqlite> database);
    bool IsPerJob() const override { return true; }
    std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql) override;
    sql::Sqlite& Database() { return *m_database; }

private:
    std::shared_ptr<sql::Sqlite> m_database;
};

// The companion database of a job database: the name followed by "_aux".
CStringW GetAuxiliaryDatabaseName(const CStringW& databaseName);
// The companion of the connection's current database.
std::unique_ptr<MysqlAuxiliary> OpenCompanionAuxiliary(const std::shared_ptr<sql::Server>& connection);
// ".auxiliary"
CStringW GetAuxiliaryExtension();
// The file at the path: read-only, or writable (made with its schema when it does not
// exist and create is set); null when it cannot be opened.
std::unique_ptr<SqliteAuxiliary> OpenSqliteAuxiliary(const CStringW& path, bool writable, bool create);
// The statements that make the schema of a new file, separated by ";".
extern const char* const kAuxiliaryFileSchema;
