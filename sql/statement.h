#pragma once

// A named statement text that carries the number of its placeholders, counted from the
// text when the constant is made: each "?" outside quoted literals and identifiers, and N
// for the shorthand "?:N". Running it with another number of values raises before anything
// is bound, so a statement and the values bound to it cannot drift apart.
//
//     constexpr sql::Statement kRename = "UPDATE Folders SET Name=? WHERE FolderID=?";
//     sql::Run(statements, kRename, {sql::Value(name), sql::IdValue(folder)});

#include "sql/sql.h"

#include <memory>
#include <vector>

namespace sql {

class StatementCache;

// The placeholders of a statement text, as Statement counts them.
constexpr int CountPlaceholders(const char* text)
{
    int count = 0;
    char quote = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (quote) {
            if (c == '\\' && quote != '`' && p[1])
                ++p;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            continue;
        }
        if (c != '?')
            continue;
        if (p[1] != ':') {
            ++count;
            continue;
        }
        int n = 0;
        const char* digit = p + 2;
        for (; *digit >= '0' && *digit <= '9'; ++digit)
            n = n * 10 + (*digit - '0');
        count += n;
        p = digit - 1;
    }
    return count;
}

class Statement {
public:
    constexpr Statement(const char* text) : m_text(text), m_params(CountPlaceholders(text)) {}

    constexpr const char* Text() const { return m_text; }
    constexpr int ParamCount() const { return m_params; }

private:
    const char* m_text;
    int m_params;
};

// The values of one run, in placeholder order.
using Params = std::vector<Value>;

// The statement from the cache, prepared with its placeholder count.
std::shared_ptr<PreparedStmt> Prepare(StatementCache& cache, const Statement& statement);
// Binds the values in placeholder order and runs the prepared statement. Raises
// std::invalid_argument, binding nothing, when their number is not the statement's.
std::unique_ptr<Result> Execute(PreparedStmt& prepared, const Statement& statement, const Params& values);
// Prepare and Execute: the statement through the cache, run with the values.
std::unique_ptr<Result> Run(StatementCache& cache, const Statement& statement, const Params& values = {});
// Column 0 of the first row of a run through the cache (Null for no row).
Value RunForValue(StatementCache& cache, const Statement& statement, const Params& values = {});
// Prepares the statement on the connection itself, runs it once and keeps nothing: for
// writes that need no result.
void RunOnce(Server& connection, const Statement& statement, const Params& values = {});

// A statement whose text is made at run time (it names the columns of detail fields), kept
// by its holder with the text it was made from: prepared on the connection again when the
// text changed or the connection was re-established since.
class HeldStatement {
public:
    PreparedStmt& Get(Server& connection, const CStringA& text, int paramCount);

private:
    CStringA m_text;
    std::unique_ptr<PreparedStmt> m_statement;
};

} // namespace sql
