// The server interface's shared parts: its failures and the single value of a result.

#include "sql/sql.h"

#include "foundation/myexception.h"

#include <QByteArray>
#include <QString>

#include <cctype>

namespace sql {

namespace {

constexpr const char* kSpaces = " \t\r\n\f\v";

} // namespace

ServerError::ServerError(const char* server, int number, const CStringA& text, const CStringA& cause)
    : m_number(number), m_message(std::string(server) + " Error (" + std::to_string(number) + "): " + text)
{
    // The cause is also searched for the failed statement: one that starts with Statement " and
    // then a SELECT or SHOW marks the error as a read, which changes the wording of UserText.
    // Without such a cause the error counts as a write.
    if (!cause.empty())
        m_message += "; Cause: " + cause;
    // A failed read changed nothing, and saying a change was lost would mislead.
    constexpr std::string_view prefix = "Statement \"";
    const std::size_t at = cause.find_first_not_of(kSpaces);
    if (at != std::string::npos && std::string_view(cause).substr(at, prefix.size()) == prefix)
        m_read = IsReadStatement(std::string_view(cause).substr(at + prefix.size()));
}

// Takes six characters from the first one that is not a space, whatever they are: "show tables"
// gives "SHOW T", and a blank text gives an empty verb.
std::string StatementVerb(std::string_view sql)
{
    const std::size_t at = sql.find_first_not_of(kSpaces);
    std::string verb(at == std::string_view::npos ? std::string_view() : sql.substr(at, 6));
    // The cast matters because toupper is undefined for a negative char, which a byte of UTF-8
    // text can be.
    for (char& c : verb)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return verb;
}

bool IsReadStatement(std::string_view sql)
{
    const std::string verb = StatementVerb(sql);
    // SHOW is matched as a prefix because the six characters reach into the next word.
    return verb == "SELECT" || verb.rfind("SHOW", 0) == 0;
}

QString ServerError::UserText() const
{
    if (m_read)
        return QStringLiteral("The job database could not answer what the program asked of it, so what it shows "
                              "may be incomplete; nothing was changed. The database's answer is under Details.");
    return QStringLiteral("The job database could not carry out the operation, so what it was to change was "
                          "not saved. The database's answer is under Details.");
}

Server::~Server() = default;
PreparedStmt::~PreparedStmt() = default;

std::unique_ptr<Result> PreparedStmt::ExecuteWith(const std::vector<Value>& values)
{
    // Cleared first so that an earlier binding at an index past these values cannot take part in
    // this run.
    ClearBindings();
    for (std::size_t i = 0; i < values.size(); ++i)
        Bind(unsigned(i), values[i]);
    std::unique_ptr<Result> result = Execute();
    ClearBindings();
    return result;
}

void PreparedStmt::ExecuteAhead(std::vector<Value>&& values)
{
    // Runs at once and drops the result. The named parameter is passed on as a const reference, so
    // the caller's vector keeps its values.
    ExecuteWith(values);
}

Result::~Result() = default;

Value Result::GetSingleValue(Result* result, bool unique)
{
    Value value;
    if (!result || !result->HasResultSet() || result->GetColumnCount() == 0 || !result->Next())
        return value;
    // The cell is read before the next call of Next, which moves the result off the first row.
    result->GetColumn(0, &value);
    if (unique && result->Next())
        return Value();
    return value;
}

CStringA Server::BackQuoted(const CStringW& name)
{
    constexpr int kMaxIdentifierLength = 64;
    // Statements travel as UTF-8.
    const QString text = QString::fromStdU16String(name);
    // The length is counted in UTF-16 units of the bare name, before the quoting adds to it.
    if (text.size() > kMaxIdentifierLength || text.contains(QChar(0)))
        THROW_HR(E_INVALIDARG);
    QByteArray quoted = text.toUtf8();
    // A back-quote inside the name is doubled so that it cannot end the identifier: a`b becomes
    // `a``b`.
    quoted.replace('`', "``");
    return ("`" + quoted + "`").toStdString();
}

} // namespace sql
