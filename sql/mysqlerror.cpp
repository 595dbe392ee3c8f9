#include "sql/mysqlsession.h"

namespace sql {

MySql::Error::Error(int number, const CStringA& text, const CStringA& cause, QString server)
    : ServerError("MySQL", number, text, cause), m_server(std::move(server))
{
}

bool MySql::Error::IsConnectionLost() const
{
    return IsLostConnectionNumber(unsigned(m_number)) || IsUnreachableNumber(unsigned(m_number));
}

QString MySql::Error::UserText() const
{
    const QString server = m_server.isEmpty() ? QStringLiteral("the database server")
                                              : QStringLiteral("the database server \"%1\"").arg(m_server);
    if (IsConnectionLost()) {
        if (m_job.isEmpty())
            return QStringLiteral("The connection to %1 was lost, so the last change was not saved.\n\nFile, Open "
                                  "SQL job connects again, to this server or to another one.")
                .arg(server);
        return QStringLiteral("The connection to %1 was lost while the job \"%2\" was open, so its last change was "
                              "not saved.\n\nTo go on, open the job again (File, Open SQL job), on this server or "
                              "on another one.")
            .arg(server, m_job);
    }
    if (m_number == kDeadlock || m_number == 1205 /* lock wait timeout */)
        return QStringLiteral("Another workstation was changing the same data at the same moment, so the last "
                              "change was not saved. Please make it again.");
    return ServerError::UserText();
}

} // namespace sql
