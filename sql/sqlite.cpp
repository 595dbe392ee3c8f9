/*
 * Runs SQL on an SQLite file: the connection compiles a text into a handle, the prepared statement
 * keeps the values and gives them to SQLite at each execution, and the result steps through the
 * rows. Statement and results share the handle, which is finalized when the last of them goes. An
 * execution takes its first step at once, and the result hands that row out on the first Next. A
 * counter beside the handle tells older results that a new execution has begun. Failures to
 * prepare, bind or step are shown and thrown, while a file that does not open gives a null
 * pointer.
 */
#include "sql/sqlite.h"

#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "sql/parambindings.h"

#include <sqlite3.h>

#include <QString>

#include <map>

namespace sql {

namespace {


// The box comes before the throw, so the user has seen the failure even when a caller catches the
// error.
[[noreturn]] void Raise(int code, const CStringA& message, const CStringA& cause = CStringA())
{
    Sqlite::Error error(code, message, cause);
    PromptMessageBoxWithDetails(error.UserText(), QString::fromUtf8(error.what()), ApplicationTitle(), MB_OK);
    throw error;
}

[[noreturn]] void RaiseDatabaseError(sqlite3* db)
{
    // SQLite keeps only the state of the connection's latest call, so code and message are read
    // here before anything else uses the connection.
    Raise(sqlite3_errcode(db), sqlite3_errmsg(db));
}

// Opens the file and sets the pragmas every open runs; the first failing code, or SQLITE_OK.
int OpenSqliteFile(const CStringW& path, int flags, sqlite3** db)
{
    const QByteArray utf8 = QString::fromStdU16String(path).toUtf8();
    // Initialization runs once per process. The flag is set only on success, so a failed attempt
    // is made again at the next open.
    static bool started = false;
    if (!started) {
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            Raise(rc, "sqlite3_initialize failed");
        started = true;
    }
    // SQLite can hand out a handle even when opening fails, so the caller has to close *db
    // whatever the code is.
    int rc = sqlite3_open_v2(utf8.constData(), db, flags, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(*db, "PRAGMA LEGACY_FILE_FORMAT=OFF", nullptr, nullptr, nullptr);
        // The rollback journal is kept in memory, so no journal file appears beside the database.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(*db, "PRAGMA JOURNAL_MODE=MEMORY", nullptr, nullptr, nullptr);
    }
    return rc;
}

// The statement handle, shared by the statement object and its results: a result stays
// readable after its statement object is gone.
struct Statement {
    Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt(stmt), db(db) {}
    // Finalizing a null handle does nothing, which covers the handle of an empty text.
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* stmt;
    sqlite3* db;
    // Counts executions: only the result of the latest one may step the statement.
    unsigned executions = 0;
};

// Binds one value at SQLite's 1-based index and returns SQLite's code. Integers of up to 32 bits
// keep their bit pattern in a signed number: a UInt32 of 4294967295 is bound as -1.
int BindValue(sqlite3_stmt* stmt, int index, const Value& value)
{
    switch (value.GetType()) {
    case Value::Int8: case Value::UInt8: case Value::Bool: case Value::Int16: case Value::UInt16:
    case Value::Int32: case Value::UInt32:
        return sqlite3_bind_int(stmt, index, int(std::int32_t(std::uint32_t(value.ScalarInteger()))));
    case Value::Int64: case Value::UInt64:
        return sqlite3_bind_int64(stmt, index, sqlite3_int64(value.ScalarInteger()));
    case Value::Float:
        return sqlite3_bind_double(stmt, index, double(value.FloatMember()));
    case Value::Double:
        return sqlite3_bind_double(stmt, index, value.DoubleMember());
    case Value::Text: {
        const QByteArray text = value.GetTextAs(CP_UTF8);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local array is
        // gone on return. The length is passed, so a zero character does not cut the text short.
        return sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
    // SQLite has no date or time type of its own, so these are stored as text.
    case Value::DateTime: case Value::Date: case Value::Time: {
        const CStringA text = value.ToAnsiText();
        return sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    // Bound as text because a double cannot hold every decimal amount exactly.
    case Value::Currency: {
        const QByteArray text = CurrencyText(value.CurrencyMember());
        return sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
    case Value::Blob: {
        // Copied: a referenced variable may change or go before the statement is reset.
        const QByteArray& bytes = value.BlobMember();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    case Value::Null: case Value::Decimal:
        // Nothing is bound, and the parameter stays NULL because Execute clears the bindings just
        // before.
        break;
    }
    return SQLITE_OK;
}

// One execution's rows. The first step belongs to Execute, so a write takes effect even if Next is
// never called, and m_firstRow remembers whether that step gave a row.
class StmtResult : public sql::Result {
public:
    explicit StmtResult(std::shared_ptr<Statement> statement)
        : m_statement(std::move(statement))
        , m_execution(m_statement->executions)
    {
    }

    // The first step, taken when the statement executes.
    void FirstStep()
    {
        // An empty text (blanks, a comment) prepares to no statement at all.
        if (!m_statement->stmt)
            return;
        const int rc = sqlite3_step(m_statement->stmt);
        if (rc == SQLITE_ROW) {
            m_firstRow = true;
        } else if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            m_changes = sqlite3_changes(m_statement->db);
            m_firstRow = false;
        } else {
            RaiseDatabaseError(m_statement->db);
        }
    }

    // True only when the first step gave a row: a SELECT that finds nothing answers false, as a
    // write without rows does.
    bool HasResultSet() const override { return m_firstRow; }
    // Taken from SQLite when the statement finishes, so it is 0 while rows are still being read.
    int GetAffectedRows() const override { return m_changes; }
    // SQLite answers 0 columns for a null handle, so an empty text needs no test here, and
    // GetColumn rejects every index for it.
    unsigned GetColumnCount() const override { return unsigned(sqlite3_column_count(m_statement->stmt)); }

    bool Next() override
    {
        // The first call does not step, as FirstStep already has. For two rows the calls answer
        // true without a step, true after the second step and false after the third.
        if (m_firstPending) {
            m_firstPending = false;
            m_onRow = m_firstRow;
            return m_firstRow;
        }
        // A later execution of the statement has taken it over.
        if (m_statement->executions != m_execution || !m_onRow || !m_statement->stmt)
            return false;
        const int rc = sqlite3_step(m_statement->stmt);
        if (rc == SQLITE_ROW)
            return true;
        // Must be cleared at the end: another sqlite3_step on a finished statement would start it
        // over and run it again.
        m_onRow = false;
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            m_changes = sqlite3_changes(m_statement->db);
            return false;
        }
        RaiseDatabaseError(m_statement->db);
    }

    bool GetColumn(unsigned index, Value* destination) override
    {
        sqlite3_stmt* stmt = m_statement->stmt;
        if (index >= unsigned(sqlite3_column_count(stmt)))
            THROW_HR(E_INVALIDARG);
        const int column = int(index);
        // Read before the value itself, because the type is no longer defined once SQLite has
        // converted the cell.
        const int type = sqlite3_column_type(stmt, column);
        if (!destination)
            return type != SQLITE_NULL;
        switch (type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 number = sqlite3_column_int64(stmt, column);
            // The value's type follows the size of the number, not the column: 2147483647 comes
            // back as Int32 and 2147483648 as Int64.
            if (number >= INT32_MIN && number <= INT32_MAX)
                *destination = Value(std::int32_t(number));
            else
                *destination = Value(std::int64_t(number));
            return true;
        }
        case SQLITE_FLOAT:
            *destination = Value(sqlite3_column_double(stmt, column));
            return true;
        case SQLITE_TEXT: {
            // By its length, after the text call that fixes its form: a text may hold a
            // zero character, which the bindings store.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            const int size = sqlite3_column_bytes(stmt, column);
            *destination = Value::FromText(QByteArray(text ? text : "", text ? size : 0), CP_UTF8);
            return true;
        }
        case SQLITE_BLOB: {
            // The bytes are copied into the array, since SQLite's pointer ends with the next step
            // or reset. For an empty blob it is null with size 0.
            const void* data = sqlite3_column_blob(stmt, column);
            const int size = sqlite3_column_bytes(stmt, column);
            *destination = Value::FromBlob(QByteArray(static_cast<const char*>(data), size));
            return true;
        }
        case SQLITE_NULL:
            destination->Clear();
            return true;
        default:
            return false;
        }
    }

private:
    std::shared_ptr<Statement> m_statement;
    unsigned m_execution;
    bool m_firstPending = true;
    bool m_firstRow = false;
    bool m_onRow = false;
    int m_changes = 0;
};

} // namespace

// Holds the bindings on this side and hands them to SQLite anew at each Execute, so a variable
// bound by reference is read at that moment.
class Sqlite::PreparedStmt : public sql::PreparedStmt {
public:
    PreparedStmt(std::shared_ptr<Statement> statement, int expectedParams)
        : m_statement(std::move(statement))
        , m_expectedParams(expectedParams)
    {
    }

    using sql::PreparedStmt::Bind;
    using sql::PreparedStmt::BindRef;

    void BindRef(unsigned index, const ValueRef* ref) override { m_bindings.SetRef(index, ref); }
    void Bind(unsigned index, const Value* value) override { m_bindings.Set(index, value); }
    void ClearBindings() override { m_bindings.Clear(); }
    void BindColumn(unsigned index, void* target) override { m_columnTargets[index] = target; }

    std::unique_ptr<sql::Result> Execute() override
    {
        Statement& s = *m_statement;
        // Counted before anything can fail, so older results stop stepping even when this
        // execution raises.
        ++s.executions;
        // An empty text has no handle, and its result reports no rows.
        if (!s.stmt)
            return std::make_unique<StmtResult>(m_statement);
        if (sqlite3_reset(s.stmt) != SQLITE_OK)
            RaiseDatabaseError(s.db);
        // A reset leaves the old parameters in place, so they are cleared separately. A
        // placeholder without a binding then runs as NULL.
        sqlite3_clear_bindings(s.stmt);
        m_bindings.ForEach([&s](unsigned index, const Value& value) {
            // Bindings count from 0 and SQLite from 1: index 0 goes to parameter 1.
            if (BindValue(s.stmt, int(index) + 1, value) != SQLITE_OK)
                RaiseDatabaseError(s.db);
        });
        auto result = std::make_unique<StmtResult>(m_statement);
        result->FirstStep();
        return result;
    }

private:
    std::shared_ptr<Statement> m_statement;
    int m_expectedParams; // kept, not used: SQLite knows its placeholders
    ParamBindings m_bindings;
    std::map<unsigned, void*> m_columnTargets;
};

Sqlite::Error::Error(int code, const CStringA& message, const CStringA& cause)
    : ServerError("Sqlite", code, message, cause)
{
}

QString Sqlite::Error::UserText() const
{
    return QStringLiteral("The job's auxiliary database file could not be read or written, so what the operation "
                          "was to change in it was not saved. The file's answer is under Details.");
}

// Takes over the handle, which the destructor closes.
Sqlite::Sqlite(sqlite3* db)
    : m_db(db)
{
}

Sqlite::~Sqlite()
{
    // Statements still held elsewhere keep the file open until they are finalized.
    sqlite3_close_v2(m_db);
}

std::unique_ptr<Sqlite> Sqlite::OpenFile(const CStringW& path, int flags)
{
    sqlite3* db = nullptr;
    if (OpenSqliteFile(path, flags, &db) != SQLITE_OK) {
        // Releases the handle of a failed open, and closing a null one does nothing. No message
        // box is shown on this path, so the caller must test for a null pointer.
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::unique_ptr<Sqlite>(new Sqlite(db));
}

std::unique_ptr<Sqlite> Sqlite::Create(const CStringW& path)
{
    return OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

std::unique_ptr<Sqlite> Sqlite::Open(const CStringW& path, bool readOnly)
{
    return OpenFile(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
}

// SQLite knows no "START TRANSACTION".
bool Sqlite::IsSqlite() const
{
    return true;
}

void Sqlite::Begin()
{
    // A plain BEGIN is deferred: SQLite takes no lock until the first statement that reads or
    // writes.
    Query("BEGIN");
}

void Sqlite::Commit()
{
    Query("COMMIT");
}

void Sqlite::Rollback()
{
    Query("ROLLBACK");
}

std::unique_ptr<sql::Result> Sqlite::Query(const CStringA& sql)
{
    // The statement object is gone when this returns, and the result keeps the handle alive
    // through its share in it.
    return Prepare(sql, 0)->Execute();
}

std::unique_ptr<sql::PreparedStmt> Sqlite::Prepare(const CStringA& sql, int expectedParams)
{
    sqlite3_stmt* stmt = nullptr;
    // No tail is asked for, so only the first statement is compiled: of two joined by a semicolon,
    // the second never runs.
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        // The handle is null after a failed prepare, so this does nothing and leaves the
        // connection's error to be read next.
        sqlite3_finalize(stmt);
        RaiseDatabaseError(m_db);
    }
    return std::make_unique<PreparedStmt>(std::make_shared<Statement>(stmt, m_db), expectedParams);
}

bool Sqlite::IsOwnStatement(const sql::PreparedStmt& stmt) const
{
    return dynamic_cast<const PreparedStmt*>(&stmt) != nullptr;
}

// A result carries its own count.
std::int64_t Sqlite::GetAffectedRows()
{
    return -1;
}

std::uint64_t Sqlite::GetLastInsertId()
{
    // Belongs to the connection, not to a statement, so it must be read before another insert. It
    // is 0 when the connection has inserted nothing yet.
    return std::uint64_t(sqlite3_last_insert_rowid(m_db));
}

CStringA Sqlite::QuoteIdentifier(const CStringW& name) const
{
    // SQLite accepts MySQL's back-quotes around identifiers, so both servers can share the
    // quoting.
    return BackQuoted(name);
}

} // namespace sql
