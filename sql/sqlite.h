#pragma once

// The SQLite back end of the database interfaces, for the auxiliary file of an SQL job.
// Every SQLite failure is shown in a message box (through the prompt service) and then
// raised as sql::Sqlite::Error. Used on the GUI thread only.

#include "sql/sql.h"

#include <exception>
#include <memory>
#include <string>

struct sqlite3;

namespace sql {

class Sqlite : public Server {
public:
    // The text is "Sqlite Error (<code>): <message>", then "; Cause: " and the cause where
    // there is one.
    class Error : public ServerError {
    public:
        Error(int code, const CStringA& message, const CStringA& cause = CStringA());
        QString UserText() const override;
        int GetCode() const { return m_number; }
    };

    class PreparedStmt;

    // A new or existing file, opened read-write; nothing when it cannot be opened.
    static std::unique_ptr<Sqlite> Create(const CStringW& path);
    // An existing file, never created; nothing when it cannot be opened.
    static std::unique_ptr<Sqlite> Open(const CStringW& path, bool readOnly);

    ~Sqlite() override;

    // Query's result keeps its statement; GetAffectedRows is always -1.
#define SERVER_OP(ret, name, params, qualifiers) ret name params qualifiers override;
#include "sql/server.def"

private:
    explicit Sqlite(sqlite3* db);
    static std::unique_ptr<Sqlite> OpenFile(const CStringW& path, int flags);

    sqlite3* m_db;
};

} // namespace sql
