#pragma once

// The stock client library's own connection: the reference the SQL benches time the
// program's statements against.

#include "platform/widetext.h"
#include "sql/mysql.h"

#include <string>

#include <mysql.h>

// A connection of the stock client library over TCP, as the program connects, opened outside
// the timing (and, for LOAD DATA, allowed to send local files); closed with the object.
class StockConnection {
public:
    StockConnection(const sql::MySqlParams& params, bool localFiles) : m_handle(mysql_init(nullptr))
    {
        if (!m_handle)
            return;
        const unsigned int tcp = MYSQL_PROTOCOL_TCP;
        const my_bool sendFiles = localFiles ? 1 : 0;
        mysql_options(m_handle, MYSQL_OPT_PROTOCOL, &tcp);
        mysql_options(m_handle, MYSQL_OPT_LOCAL_INFILE, &sendFiles);
        mysql_options(m_handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const std::string host = AsQString(params.host).toStdString();
        const std::string user = AsQString(params.user).toStdString();
        const std::string password = AsQString(params.password).toStdString();
        const std::string database = AsQString(params.database).toStdString();
        if (!mysql_real_connect(m_handle, host.c_str(), user.c_str(), password.c_str(), database.c_str(),
                                unsigned(params.port), nullptr, 0)) {
            m_error = mysql_error(m_handle);
            mysql_close(m_handle);
            m_handle = nullptr;
        }
    }
    ~StockConnection()
    {
        if (m_handle)
            mysql_close(m_handle);
    }
    StockConnection(const StockConnection&) = delete;
    StockConnection& operator=(const StockConnection&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // Runs the statement and reads its rows, if any; false with the server's words kept for
    // Error.
    bool Run(const std::string& sql)
    {
        if (mysql_real_query(m_handle, sql.data(), static_cast<unsigned long>(sql.size())) == 0) {
            if (MYSQL_RES* rows = mysql_store_result(m_handle))
                mysql_free_result(rows);
            return true;
        }
        m_error = mysql_error(m_handle);
        return false;
    }
    const std::string& Error() const { return m_error; }

private:
    MYSQL* m_handle;
    std::string m_error;
};
