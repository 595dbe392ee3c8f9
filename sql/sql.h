#pragma once

// The three interfaces every SQL statement of the program goes through: a connection
// (Server), a statement prepared on it (PreparedStmt) and what one execution produced
// (Result). The MySQL back end is sql/mysql.h, the SQLite back end sql/sqlite.h.
//
// Values from outside always travel as bound parameters ("?"), never inside the text.

#include "foundation/explainederror.h"
#include "platform/noncopyable.h"
#include "sql/value.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sql {

// The statement's first word in upper case, at most six letters ("SELECT", "SHOW",
// "COMMIT"), read without a copy of the statement: it is asked of every statement run.
std::string StatementVerb(std::string_view sql);
// Whether the statement only reads (a failed one changed nothing).
bool IsReadStatement(std::string_view sql);

class PreparedStmt;
class Result;

// A failure of a server's library: "<server> Error (<number>): <text>", then "; Cause: "
// and the cause where there is one. That text is for the log and the Details part of the
// error box; the box itself says in words what failed (UserText).
class ServerError : public std::exception, public ExplainedError {
public:
    ServerError(const char* server, int number, const CStringA& text, const CStringA& cause);
    const char* what() const noexcept override { return m_message.c_str(); }
    QString UserText() const override;

protected:
    // The failed statement only read.
    bool IsRead() const { return m_read; }

    int m_number;

private:
    std::string m_message;
    bool m_read = false;
};

class Server : private NonCopyable {
public:
    virtual ~Server();

#define SERVER_OP(ret, name, params, qualifiers) virtual ret name params qualifiers = 0;
#include "sql/server.def"

protected:
    // The quoting both servers share: the name as UTF-8 in back-quotes; E_INVALIDARG for a
    // name over 64 characters (the servers' limit) or holding a NUL.
    static CStringA BackQuoted(const CStringW& name);
};

class PreparedStmt {
public:
    virtual ~PreparedStmt();

    // Binds the caller's variable at a 0-based index, read at every Execute; none is NULL.
    virtual void BindRef(unsigned index, const ValueRef* ref) = 0;
    // Binds a copy of the value at a 0-based index (replacing); none is NULL.
    virtual void Bind(unsigned index, const Value* value) = 0;
    void Bind(unsigned index, const Value& value) { Bind(index, &value); }
    void BindRef(unsigned index, const ValueRef& ref) { BindRef(index, &ref); }
    virtual void ClearBindings() = 0;
    virtual void BindColumn(unsigned index, void* target) = 0;
    virtual std::unique_ptr<Result> Execute() = 0;
    // Runs with values[i] at each placeholder i, as binding each and running would; a
    // connection may send them without keeping a copy bound, so the bindings are none
    // afterwards. A multi-row insert of thousands of values spares a copy of each.
    virtual std::unique_ptr<Result> ExecuteWith(const std::vector<Value>& values);
    // Runs as ExecuteWith, for a statement whose answer nobody reads (rows inserted): a
    // connection sending ahead (SendingAhead) may run it later, in order, and raise its
    // failure at the next use of the connection. Run later, it takes the values; run at
    // once, it leaves them, so that a caller may use their room again.
    virtual void ExecuteAhead(std::vector<Value>&& values);
};

class Result {
public:
    virtual ~Result();

    virtual bool HasResultSet() const = 0;
    virtual int GetAffectedRows() const = 0;
    virtual unsigned GetColumnCount() const = 0;
    virtual bool Next() = 0;
    // Reads a cell of the current row. With no destination: whether the cell is not NULL.
    // Otherwise the destination becomes Null first; a NULL cell answers false, any other
    // cell whether it was converted. An index past the columns raises E_INVALIDARG.
    virtual bool GetColumn(unsigned index, Value* destination) = 0;
    bool GetColumn(unsigned index, Value& destination) { return GetColumn(index, &destination); }

    // Column 0 of the first row; with unique, Null when a second row follows; else Null.
    static Value GetSingleValue(Result* result, bool unique = false);
};

} // namespace sql
