#include "sql/statement.h"

#include "sql/statementcache.h"

#include <stdexcept>
#include <string>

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
    for (std::size_t i = 0; i < values.size(); ++i)
        prepared.Bind(unsigned(i), values[i]);
    return prepared.Execute();
}

std::unique_ptr<Result> Run(StatementCache& cache, const Statement& statement, const Params& values)
{
    return Execute(*Prepare(cache, statement), statement, values);
}

Value RunForValue(StatementCache& cache, const Statement& statement, const Params& values)
{
    const std::unique_ptr<Result> result = Run(cache, statement, values);
    return Result::GetSingleValue(result.get());
}

void RunOnce(Server& connection, const Statement& statement, const Params& values)
{
    // The connection itself does not know the "?:N" shorthand.
    const std::unique_ptr<PreparedStmt> prepared =
        connection.Prepare(ExpandParameterShorthand(statement.Text()), statement.ParamCount());
    Execute(*prepared, statement, values);
}

PreparedStmt& HeldStatement::Get(Server& connection, const CStringA& text, int paramCount)
{
    if (!m_statement || m_text != text || !connection.IsOwnStatement(*m_statement)) {
        m_statement.reset();
        m_statement = connection.Prepare(text, paramCount);
        m_text = text;
    }
    return *m_statement;
}

} // namespace sql
