// The server interface's shared parts: its failures and the single value of a result.

#include "sql/sql.h"

#include "foundation/myexception.h"

#include <QByteArray>
#include <QString>

namespace sql {

ServerError::ServerError(const char* server, int number, const CStringA& text, const CStringA& cause)
    : m_number(number), m_message(std::string(server) + " Error (" + std::to_string(number) + "): " + text)
{
    if (!cause.empty())
        m_message += "; Cause: " + cause;
}

QString ServerError::UserText() const
{
    return QStringLiteral("The job database could not carry out the operation, so what it was to change was "
                          "not saved. The database's answer is under Details.");
}

Server::~Server() = default;
PreparedStmt::~PreparedStmt() = default;
Result::~Result() = default;

Value Result::GetSingleValue(Result* result, bool unique)
{
    Value value;
    if (!result || !result->HasResultSet() || result->GetColumnCount() == 0 || !result->Next())
        return value;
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
    if (text.size() > kMaxIdentifierLength || text.contains(QChar(0)))
        THROW_HR(E_INVALIDARG);
    QByteArray quoted = text.toUtf8();
    quoted.replace('`', "``");
    return ("`" + quoted + "`").toStdString();
}

} // namespace sql
