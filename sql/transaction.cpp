#include "sql/transaction.h"

namespace sql {

Transaction::Transaction(Server& connection) : m_connection(connection)
{
    m_connection.Begin();
}

Transaction::~Transaction()
{
    if (m_committed)
        return;
    try {
        m_connection.Rollback();
    } catch (...) {
        // The first failure is the one to report; a lost session has rolled back anyway.
    }
}

void Transaction::Commit()
{
    m_connection.Commit();
    m_committed = true;
}

} // namespace sql
