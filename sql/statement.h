#pragma once

// A named statement text that carries the number of its placeholders, counted from the
// text when the constant is made: each "?" outside quoted literals and identifiers, and N
// for the shorthand "?:N". Running it with another number of values raises before anything
// is bound, so a statement and the values bound to it cannot drift apart.
//
//     constexpr sql::Statement kRename = "UPDATE Folders SET Name=? WHERE FolderID=?";
//     sql::Run(statements, kRename, {sql::Value(name), sql::IdValue(folder)});
//
// A file's statements stand once in a table beside it ("<file>.statements.def"), a line
// each, so that the statements test can prepare every one against a database made from
// sql/schema/ alone:
//
//     STATEMENT(kRename, "UPDATE Folders SET Name=? WHERE FolderID=?")
//
// STATEMENT lines run on the job database, AUXILIARY_FILE_STATEMENT lines on a job's own
// auxiliary file and COMPANION_STATEMENT lines on the companion database. The file makes
// its constants from the table (a table sets no macro of its own):
//
//     namespace {
//     #define STATEMENT QUILLMAR_STATEMENT_CONSTANT
//     #include "document/people/folderssql.statements.def"
//     #undef STATEMENT
//     }
//
// What is known only at run time goes into holes, "{name}", filled by FillHoles: a scope
// condition, a kind's tables, the columns of detail fields. The test fills a hole name the
// same way in every statement, so a hole keeps its name's meaning wherever it is used.

#include "sql/sql.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace sql {

class StatementCache;

// Walks the text from `from`, passing over quoted parts, and answers the first position at which
// `stop` (given the position, its character and the parenthesis depth after it) says so; npos when
// none.
template <class Stop>
constexpr std::size_t ScanOutsideQuotes(std::string_view text, std::size_t from, Stop stop)
{
    int depth = 0;
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\' && quote != '`' && i + 1 < text.size())
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (stop(i, c, depth))
            return i;
    }
    return std::string_view::npos;
}

// The placeholders of a statement text, as Statement counts them: "?" one, "?:n" n.
constexpr int CountPlaceholders(const char* text)
{
    const std::string_view t(text);
    int count = 0;
    ScanOutsideQuotes(t, 0, [&t, &count](std::size_t i, char c, int) {
        if (c != '?')
            return false;
        if (i + 1 >= t.size() || t[i + 1] != ':') {
            ++count;
            return false;
        }
        int n = 0;
        for (std::size_t digit = i + 2; digit < t.size() && t[digit] >= '0' && t[digit] <= '9'; ++digit)
            n = n * 10 + (t[digit] - '0');
        count += n;
        return false;
    });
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

#define QUILLMAR_STATEMENT_CONSTANT(name, text) constexpr sql::Statement name = text;

// What fills the hole "{name}" of a statement text.
struct Hole {
    const char* name;
    CStringA text;
};

// The text with its holes filled, in one pass: a filled text is not searched for holes
// again. Raises std::invalid_argument on a hole that none of these fills.
CStringA FillHoles(const char* text, const std::vector<Hole>& holes);

// A prefix match: the column followed by this, bound to LikePrefixPattern of the text. The
// session's sql_mode keeps backslash escapes on, so '\\' is the one-character escape.
constexpr const char* kLikePrefix = " LIKE ? ESCAPE '\\\\'";
// The text as a LIKE pattern that matches every value beginning with it: "%", "_" and "\"
// in it match themselves.
QString LikePrefixPattern(const QString& text);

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
// The statement prepared on the connection itself, outside any cache.
std::unique_ptr<PreparedStmt> Prepare(Server& connection, const Statement& statement);
// Prepares the statement on the connection itself, runs it once and keeps nothing: for
// writes that need no result.
void RunOnce(Server& connection, const Statement& statement, const Params& values = {});
// The same for a read: its rows outlive the statement. For a read on a connection other than
// the one whose statements are cached (a write's read-back on a new session).
std::unique_ptr<Result> RunOnceForRows(Server& connection, const Statement& statement, const Params& values = {});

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
