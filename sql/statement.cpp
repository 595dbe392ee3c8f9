/*
 * Runs statement texts that know their number of placeholders, through a cache or directly on a
 * connection. Both ways meet in Execute, which compares the number of values with the placeholders
 * before it binds. The rest prepares text for such runs: LIKE patterns, filled holes, and a
 * statement kept for as long as its text and connection stay the same.
 */
#include "sql/statement.h"

#include "sql/statementcache.h"

#include <QString>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sql {

std::shared_ptr<PreparedStmt> Prepare(StatementCache& cache, const Statement& statement)
{
    return cache.Prepare(statement.Text(), statement.ParamCount());
}

std::unique_ptr<Result> Execute(PreparedStmt& prepared, const Statement& statement, const Params& values)
{
    if (values.size() != std::size_t(statement.ParamCount()))
        throw std::invalid_argument(std::to_string(values.size()) + " values for " +
                                    std::to_string(statement.ParamCount()) + " placeholders: " + statement.Text());
    return prepared.ExecuteWith(values);
}

std::unique_ptr<Result> Run(StatementCache& cache, const Statement& statement, const Params& values)
{
    // The temporary shared pointer lives until Execute returns, so the statement cannot go away
    // during the run.
    return Execute(*Prepare(cache, statement), statement, values);
}

Value RunForValue(StatementCache& cache, const Statement& statement, const Params& values)
{
    const std::unique_ptr<Result> result = Run(cache, statement, values);
    // Rows after the first are ignored, as uniqueness is not asked for.
    return Result::GetSingleValue(result.get());
}

std::unique_ptr<PreparedStmt> Prepare(Server& connection, const Statement& statement)
{
    // The connection itself does not know the "?:N" shorthand.
    return connection.Prepare(ExpandParameterShorthand(statement.Text()), statement.ParamCount());
}

void RunOnce(Server& connection, const Statement& statement, const Params& values)
{
    RunOnceForRows(connection, statement, values);
}

std::unique_ptr<Result> RunOnceForRows(Server& connection, const Statement& statement, const Params& values)
{
    // The prepared statement is destroyed on return, so the result has to hold what its rows need.
    return Execute(*Prepare(connection, statement), statement, values);
}

QString LikePrefixPattern(const QString& text)
{
    QString pattern;
    // Room for the closing % and three escapes before the text has to grow.
    pattern.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The backslash is escaped too, or it would act as the escape of the character after it.
        // The text 5%_a becomes 5\%\_a%.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

CStringA FillHoles(const char* text, const std::vector<Hole>& holes)
{
    const std::string_view source(text);
    CStringA filled;
    filled.reserve(source.size());
    std::size_t at = 0;
    for (std::size_t open = source.find('{'); open != std::string_view::npos; open = source.find('{', at)) {
        const std::size_t close = source.find('}', open);
        // A brace that is never closed is no hole, and the rest of the text is copied as it
        // stands.
        if (close == std::string_view::npos)
            break;
        const std::string_view name = source.substr(open + 1, close - open - 1);
        const auto hole = std::find_if(holes.begin(), holes.end(), [&](const Hole& h) { return name == h.name; });
        if (hole == holes.end())
            throw std::invalid_argument("nothing fills the hole {" + std::string(name) + "} of " + text);
        filled.append(source.substr(at, open - at));
        filled += hole->text;
        // Continues in the source after the closing brace, so braces inside a filled text are left
        // alone.
        at = close + 1;
    }
    filled.append(source.substr(at));
    return filled;
}

// The reference is valid until a later Get replaces the statement. A changed paramCount alone does
// not prepare it again.
PreparedStmt& HeldStatement::Get(Server& connection, const CStringA& text, int paramCount)
{
    if (!m_statement || m_text != text || !connection.IsOwnStatement(*m_statement)) {
        // The old statement is let go first and the text is stored last. If Prepare throws, the
        // holder is empty and the next Get tries again.
        m_statement.reset();
        m_statement = connection.Prepare(text, paramCount);
        m_text = text;
    }
    return *m_statement;
}

} // namespace sql
