#include "sql/mysql.h"

#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "sql/connection.h"
#include "sql/mysqlvalues.h"
#include "sql/parambindings.h"
#include "sql/transaction.h"

#include <errmsg.h>
#include <mysql.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace sql {

namespace {

// Client flags of every connection: CLIENT_INTERACTIVE | CLIENT_REMEMBER_OPTIONS.
constexpr unsigned long kClientFlags = 0x80000400UL;
constexpr const char* kInitWaitTimeout = "set @@session.wait_timeout=2147483";
constexpr const char* kInitSqlMode = "set @@session.sql_mode='STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'";
// Texts travel in four-byte UTF-8: "utf8" is the three-byte form, which cannot carry a
// character outside the Basic Multilingual Plane. Texts of the statement and its parameters
// compare as the job tables' texts do, so that no comparison mixes two collations.
constexpr const char* kCharacterSet = "utf8mb4";
constexpr const char* kInitCollation = "set @@session.collation_connection='utf8mb4_unicode_520_ci'";
constexpr unsigned long kMaxAllowedPacket = 32UL * 1024 * 1024;

bool libraryStarted = false;

// Errors after which the session is gone: the server or the network dropped it.
bool IsLostConnectionNumber(unsigned number)
{
    return number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == CR_SERVER_LOST_EXTENDED
        || number == 1927 /* ER_CONNECTION_KILLED */ || number == 4031 /* client interaction timeout */;
}

CStringA ToUtf8(const CStringW& text)
{
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

CStringA StatementCause(const CStringA& sql)
{
    return "Statement \"" + sql + "\" ";
}

// Errors the client library answers when it cannot reach the server at all.
bool IsUnreachableNumber(unsigned number)
{
    return number == CR_CONNECTION_ERROR || number == CR_CONN_HOST_ERROR || number == CR_UNKNOWN_HOST;
}

QString DescribeServer(const MySqlParams& params)
{
    if (!params.socket.empty())
        return QString::fromStdU16String(params.socket);
    const QString host = QString::fromStdU16String(params.host);
    return params.port == 0 ? host : host + QLatin1Char(':') + QString::number(params.port);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Statements sent ahead: run in order on a worker while the owning thread goes on.

namespace {

class AheadQueue {
public:
    AheadQueue() { m_worker = std::thread([this] { Work(); }); }
    ~AheadQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }
    AheadQueue(const AheadQueue&) = delete;
    AheadQueue& operator=(const AheadQueue&) = delete;

    // Queued behind the ones before; dropped after a failure. A long queue makes the
    // caller wait, so that the rows waiting stay few.
    void Push(std::function<void()> statement)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_statements.size() < kMostWaiting || m_failure; });
        if (m_failure)
            return;
        m_statements.push_back(std::move(statement));
        lock.unlock();
        m_changed.notify_all();
    }

    // Until every statement queued has run, or was dropped after a failure.
    void Wait()
    {
        if (OnWorker())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_statements.empty() && !m_running; });
    }

    bool HasFailure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return bool(m_failure);
    }

    std::exception_ptr TakeFailure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_failure, nullptr);
    }

    bool OnWorker() const { return std::this_thread::get_id() == m_worker.get_id(); }

private:
    static constexpr std::size_t kMostWaiting = 64;

    void Work()
    {
        for (;;) {
            std::function<void()> statement;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || !m_statements.empty(); });
                if (m_statements.empty())
                    return;
                statement = std::move(m_statements.front());
                m_statements.pop_front();
                m_running = true;
            }
            std::exception_ptr failure;
            try {
                statement();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = false;
                if (failure) {
                    // Those after it belong to the work the failure ends.
                    m_failure = failure;
                    m_statements.clear();
                }
            }
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_statements;
    bool m_running = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_worker;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The session: the connection handle and what statements and results need to know of it.

struct MySql::Session {
    MYSQL* handle = nullptr;
    unsigned generation = 0; // counts the sessions opened, so that old statements are known
    unsigned serial = 0;     // the session among all the process opened
    std::atomic<bool> lost{false}; // also set by the worker of statements sent ahead
    bool lostInTransaction = false;
    bool inTransaction = false;
    // A failure the server answered to a statement reset inside a transaction. A cluster node
    // that rolls back an idle transaction for another node's commit reports the conflict to
    // the session's next command, which may be the reset that ends a result; the transaction
    // has then gone, so the next statement or the commit raises it instead of running.
    int clusterNode = -1; // whether the server is a cluster node; -1 until asked
    unsigned keptNumber = 0;
    CStringA keptText;
    QString serverName;          // named in the errors of the session
    const MySql* owner = nullptr; // while the connection object lives
    // While statements are sent ahead (SendingAhead); nested begins counted.
    std::unique_ptr<AheadQueue> ahead;
    int aheadDepth = 0;

    // Before the session is used by its owning thread: the statements sent ahead have run.
    void WaitAhead()
    {
        if (ahead)
            ahead->Wait();
    }

    // The same, raising a failure of theirs (once), as their own run would have: a lost
    // session is noted on the owning thread.
    void Settle()
    {
        if (!ahead || ahead->OnWorker())
            return;
        ahead->Wait();
        if (std::exception_ptr failure = ahead->TakeFailure()) {
            try {
                std::rethrow_exception(failure);
            } catch (const Error& error) {
                if (owner && error.IsConnectionLost())
                    NoteStatementLostConnection(*owner);
                throw;
            }
        }
    }

    // A failure of theirs is moot: the transaction it belonged to ends.
    void DropAhead()
    {
        if (!ahead)
            return;
        ahead->Wait();
        ahead->TakeFailure();
    }

    Error MakeError(unsigned number, const CStringA& text, const CStringA& cause = CStringA()) const
    {
        Error error(int(number), text, cause, serverName);
        // A lost connection is told with the job that was open on it.
        if (owner && error.IsConnectionLost()) {
            error.SetJobName(QString::fromStdU16String(TransactionSubjectName(*owner)));
            error.SetLostSession(QStringLiteral("session %1").arg(serial));
            NoteStatementLostConnection(*owner);
        }
        return error;
    }

    // After a reset of a statement that failed: keeps the failure for the next command.
    void KeepResetFailure(MYSQL_STMT* stmt)
    {
        const unsigned number = mysql_stmt_errno(stmt);
        if (number == 0)
            return;
        NoteFailure(number);
        if (inTransaction && keptNumber == 0) {
            keptNumber = number;
            keptText = mysql_stmt_error(stmt);
        }
    }

    // Raises the failure kept from a reset, once.
    void RaiseKeptFailure()
    {
        if (keptNumber == 0)
            return;
        const unsigned number = keptNumber;
        const CStringA text = keptText;
        keptNumber = 0;
        keptText.clear();
        inTransaction = false;
        throw MakeError(number, text);
    }

    // After a failure: notes a session that the failure shows to be gone, and whether a
    // transaction went with it.
    void NoteFailure(unsigned number)
    {
        if (!handle || lost)
            return;
        if (IsLostConnectionNumber(number) || mysql_get_socket(handle) == MARIADB_INVALID_SOCKET) {
            lostInTransaction = InTransaction();
            lost = true;
        }
    }

    bool InTransaction() const
    {
        if (inTransaction)
            return true;
        if (lost)
            return lostInTransaction;
        unsigned status = 0;
        if (handle && mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0)
            return (status & SERVER_STATUS_IN_TRANS) != 0;
        return false;
    }

    // After a statement that succeeded inside a transaction: raises when the server no longer
    // holds the transaction. A cluster node rolls a transaction back when another node's
    // commit beats it to the rows; the statement that met the rollback may still answer OK,
    // and the next ones would then commit on their own, so the work stops here as a conflict.
    void CheckTransactionKept()
    {
        if (!inTransaction || !handle)
            return;
        unsigned status = 0;
        if (mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0
            && (status & SERVER_STATUS_IN_TRANS) == 0) {
            inTransaction = false;
            throw MakeError(Error::kDeadlock, "Deadlock found when trying to get lock; the server rolled the "
                                              "transaction back for a conflicting commit");
        }
    }

    // A new session in place of the old one.
    void Attach(MYSQL* newHandle)
    {
        if (handle)
            mysql_close(handle);
        handle = newHandle;
        ++generation;
        // Unique in the process, unlike the generation, which a later connection object at
        // the same address counts again.
        static std::atomic<unsigned> sessions{0};
        serial = ++sessions;
        lost = false;
        lostInTransaction = false;
        inTransaction = false;
        keptNumber = 0;
        keptText.clear();
        clusterNode = -1;
    }
};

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

// ---------------------------------------------------------------------------------------
// Prepared statements.

class MySql::PreparedStmtImpl {
public:
    class Result;

    PreparedStmtImpl(std::shared_ptr<Session> session, MYSQL_STMT* stmt, int expected, CStringA sql)
        : session(std::move(session))
        , generation(this->session->generation)
        , threadId(mysql_thread_id(this->session->handle))
        , stmt(stmt)
        , expectedParams(expected)
        , sql(std::move(sql))
    {
    }
    ~PreparedStmtImpl()
    {
        session->WaitAhead();
        mysql_stmt_close(stmt);
    }
    PreparedStmtImpl(const PreparedStmtImpl&) = delete;
    PreparedStmtImpl& operator=(const PreparedStmtImpl&) = delete;

    // Raises the statement's error; with cleanup, first frees what the execution stored.
    [[noreturn]] void Fail(bool cleanup)
    {
        const unsigned number = mysql_stmt_errno(stmt);
        const CStringA text = mysql_stmt_error(stmt);
        if (cleanup) {
            mysql_stmt_free_result(stmt);
            mysql_stmt_reset(stmt);
        }
        if (session->generation == generation)
            session->NoteFailure(number);
        throw session->MakeError(number, text);
    }

    std::shared_ptr<Session> session;
    unsigned generation;
    unsigned long threadId;
    MYSQL_STMT* stmt;
    int expectedParams;
    CStringA sql;
    ParamBindings bindings;
    std::map<unsigned, void*> columnTargets;
    // Counts executions: only the result of the latest one may read or reset the statement.
    unsigned executions = 0;
};

class MySql::PreparedStmtImpl::Result : public sql::Result {
public:
    Result(std::shared_ptr<PreparedStmtImpl> impl, int affectedRows, std::vector<FieldInfo> fields)
        : m_impl(std::move(impl))
        , m_execution(m_impl->executions)
        , m_affectedRows(affectedRows)
        , m_fields(std::move(fields))
        , m_binds(m_fields.size())
        , m_buffers(m_fields.size())
        , m_nulls(m_fields.size())
        , m_lengths(m_fields.size())
    {
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            Prepare(i);
    }

    ~Result() override
    {
        m_impl->session->WaitAhead();
        if (Current()) {
            mysql_stmt_free_result(m_impl->stmt);
            // A write left nothing on the server to reset, and the reset is a round trip of
            // its own: only a statement that answered rows is reset.
            if (!m_fields.empty() && mysql_stmt_reset(m_impl->stmt) &&
                m_impl->session->generation == m_impl->generation)
                m_impl->session->KeepResetFailure(m_impl->stmt);
        }
    }

    // Hands the buffers to the statement.
    void BindBuffers()
    {
        if (!m_binds.empty() && mysql_stmt_bind_result(m_impl->stmt, m_binds.data()))
            m_impl->Fail(true);
    }

    bool HasResultSet() const override { return true; }
    int GetAffectedRows() const override { return m_affectedRows; }
    unsigned GetColumnCount() const override { return unsigned(m_fields.size()); }

    bool Next() override
    {
        m_impl->session->WaitAhead();
        // A later execution of the statement has taken over its buffers.
        if (!Current())
            return false;
        const int rc = mysql_stmt_fetch(m_impl->stmt);
        if (rc == MYSQL_NO_DATA)
            return false;
        if (rc == 1)
            m_impl->Fail(false);
        m_hasRow = true;
        return true;
    }

    bool GetColumn(unsigned index, Value* destination) override
    {
        if (index >= m_fields.size())
            THROW_HR(E_INVALIDARG);
        if (!m_hasRow)
            THROW_HR(E_FAIL);
        const bool isNull = m_binds[index].buffer_type == MYSQL_TYPE_NULL || m_nulls[index];
        if (!destination)
            return !isNull;
        destination->Clear();
        if (isNull)
            return false;
        return Convert(index, destination);
    }

private:
    bool Current() const { return m_impl->executions == m_execution; }

    void Prepare(std::size_t i)
    {
        const FieldInfo& field = m_fields[i];
        MYSQL_BIND& bind = m_binds[i];
        std::memset(&bind, 0, sizeof bind);
        bind.is_null = &m_nulls[i];
        bind.length = &m_lengths[i];
        bind.is_unsigned = field.isUnsigned();
        std::size_t size = 0;
        switch (field.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            bind.buffer_type = MYSQL_TYPE_NEWDECIMAL;
            size = std::max<unsigned long>(field.maxLength, 1);
            break;
        case MYSQL_TYPE_TINY: bind.buffer_type = MYSQL_TYPE_TINY; size = 1; break;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR: bind.buffer_type = MYSQL_TYPE_SHORT; size = 2; break;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24: bind.buffer_type = MYSQL_TYPE_LONG; size = 4; break;
        case MYSQL_TYPE_LONGLONG: bind.buffer_type = MYSQL_TYPE_LONGLONG; size = 8; break;
        case MYSQL_TYPE_FLOAT: bind.buffer_type = MYSQL_TYPE_FLOAT; size = 4; break;
        case MYSQL_TYPE_DOUBLE: bind.buffer_type = MYSQL_TYPE_DOUBLE; size = 8; break;
        case MYSQL_TYPE_NULL: bind.buffer_type = MYSQL_TYPE_NULL; size = 0; break;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
            bind.buffer_type = field.type;
            size = sizeof(MYSQL_TIME);
            break;
        default:
            if (IsBytesType(field.type)) {
                // Blobs are fetched as blobs, every text kind as a string.
                bind.buffer_type = IsBlobType(field.type) ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                size = std::max<unsigned long>(field.maxLength, 1);
                break;
            }
            // Bit and geometry columns; the constructor fails, so no destructor runs.
            mysql_stmt_free_result(m_impl->stmt);
            mysql_stmt_reset(m_impl->stmt);
            THROW_HR(E_FAIL);
        }
        m_buffers[i].assign(size, 0);
        bind.buffer = size ? m_buffers[i].data() : nullptr;
        bind.buffer_length = static_cast<unsigned long>(size);
    }

    bool Convert(unsigned index, Value* out) const
    {
        const FieldInfo& field = m_fields[index];
        const char* data = m_buffers[index].data();
        const unsigned long length = std::min<unsigned long>(m_lengths[index], m_buffers[index].size());
        if (IsBytesType(field.type)) {
            *out = BytesValue(data, length, field.isBinary());
            return true;
        }
        switch (field.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            *out = DecimalFromServerText(data, length);
            return true;
        case MYSQL_TYPE_TINY: {
            std::int8_t v;
            std::memcpy(&v, data, 1);
            *out = IntegerValue(MYSQL_TYPE_TINY, field.isUnsigned(), field.isUnsigned() ? std::uint8_t(v) : v);
            return true;
        }
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR: {
            std::int16_t v;
            std::memcpy(&v, data, 2);
            *out = IntegerValue(MYSQL_TYPE_SHORT, field.isUnsigned(), field.isUnsigned() ? std::uint16_t(v) : v);
            return true;
        }
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24: {
            std::int32_t v;
            std::memcpy(&v, data, 4);
            *out = IntegerValue(MYSQL_TYPE_LONG, field.isUnsigned(), field.isUnsigned() ? std::uint32_t(v) : v);
            return true;
        }
        case MYSQL_TYPE_LONGLONG: {
            std::int64_t v;
            std::memcpy(&v, data, 8);
            *out = IntegerValue(MYSQL_TYPE_LONGLONG, field.isUnsigned(), v);
            return true;
        }
        case MYSQL_TYPE_FLOAT: {
            float v;
            std::memcpy(&v, data, 4);
            *out = Value(v);
            return true;
        }
        case MYSQL_TYPE_DOUBLE: {
            double v;
            std::memcpy(&v, data, 8);
            *out = Value(v);
            return true;
        }
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATETIME: {
            MYSQL_TIME t;
            std::memcpy(&t, data, sizeof t);
            *out = Value(MakeUtcDateTime(int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute), int(t.second)));
            return true;
        }
        case MYSQL_TYPE_DATE: {
            MYSQL_TIME t;
            std::memcpy(&t, data, sizeof t);
            *out = Value(QDate(int(t.year), int(t.month), int(t.day)));
            return true;
        }
        case MYSQL_TYPE_TIME: {
            MYSQL_TIME t;
            std::memcpy(&t, data, sizeof t);
            *out = t.neg || t.day ? Value(QTime()) : Value(QTime(int(t.hour), int(t.minute), int(t.second)));
            return true;
        }
        default:
            return false;
        }
    }

    std::shared_ptr<PreparedStmtImpl> m_impl;
    unsigned m_execution;
    int m_affectedRows;
    std::vector<FieldInfo> m_fields;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<std::vector<char>> m_buffers;
    std::vector<my_bool> m_nulls;
    std::vector<unsigned long> m_lengths;
    bool m_hasRow = false;
};

class MySql::PreparedStmt : public sql::PreparedStmt {
public:
    explicit PreparedStmt(std::shared_ptr<PreparedStmtImpl> impl) : m_impl(std::move(impl)) {}

    using sql::PreparedStmt::Bind;
    using sql::PreparedStmt::BindRef;

    void BindRef(unsigned index, const ValueRef* ref) override
    {
        m_impl->session->WaitAhead();
        m_impl->bindings.SetRef(index, ref);
    }
    void Bind(unsigned index, const Value* value) override
    {
        m_impl->session->WaitAhead();
        m_impl->bindings.Set(index, value);
    }
    void ClearBindings() override
    {
        m_impl->session->WaitAhead();
        m_impl->bindings.Clear();
    }

    void BindColumn(unsigned index, void* target) override
    {
        m_impl->session->WaitAhead();
        m_impl->columnTargets[index] = target;
    }

    std::unique_ptr<sql::Result> Execute() override
    {
        ParamBuffers buffers;
        std::vector<MYSQL_BIND> params;
        m_impl->bindings.ForEach([&](unsigned index, const Value& value) {
            while (params.size() < index)
                params.push_back(NullBind());
            params.push_back(ValueBind(value, buffers));
        });
        return Run(params);
    }

    std::unique_ptr<sql::Result> ExecuteWith(const std::vector<Value>& values) override
    {
        m_impl->bindings.Clear();
        ParamBuffers buffers;
        buffers.bytes.reserve(values.size());
        std::vector<MYSQL_BIND> params;
        params.reserve(std::max<std::size_t>(values.size(), mysql_stmt_param_count(m_impl->stmt)));
        for (const Value& value : values)
            params.push_back(ValueBind(value, buffers));
        return Run(params);
    }

    void ExecuteAhead(std::vector<Value> values) override
    {
        Session& s = *m_impl->session;
        if (!s.ahead || s.ahead->OnWorker() || s.generation != m_impl->generation) {
            ExecuteWith(values);
            return;
        }
        // After a failure nothing more is sent: it is raised now.
        if (s.ahead->HasFailure())
            s.Settle();
        s.ahead->Push([impl = m_impl, values = std::move(values)] { PreparedStmt(impl).ExecuteWith(values); });
    }

    const PreparedStmtImpl& Impl() const { return *m_impl; }

private:
    // Runs with the parameters bound so far (their buffers kept by the caller).
    std::unique_ptr<sql::Result> Run(std::vector<MYSQL_BIND>& params)
    {
        PreparedStmtImpl& s = *m_impl;
        MYSQL_STMT* stmt = s.stmt;
        s.session->Settle();
        if (s.session->generation == s.generation)
            s.session->RaiseKeptFailure();

        if (s.expectedParams != -1)
            while (params.size() < std::size_t(s.expectedParams))
                params.push_back(NullBind());
        if (!params.empty()) {
            // The library reads one binding per placeholder: the ones left out are NULL.
            while (params.size() < mysql_stmt_param_count(stmt))
                params.push_back(NullBind());
            // The bindings were copied into place: their lengths must point at the copies.
            for (MYSQL_BIND& param : params)
                if (param.length)
                    param.length = &param.length_value;
            if (mysql_stmt_bind_param(stmt, params.data()))
                s.Fail(false);
        }

        ++s.executions;
        if (mysql_stmt_execute(stmt))
            s.Fail(true);
        const int affectedRows = int(mysql_stmt_affected_rows(stmt));

        const my_bool updateMaxLength = 1;
        mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
        if (mysql_stmt_store_result(stmt))
            s.Fail(true);
        if (s.session->generation == s.generation)
            s.session->CheckTransactionKept();

        std::vector<FieldInfo> fields;
        if (MYSQL_RES* metadata = mysql_stmt_result_metadata(stmt)) {
            while (MYSQL_FIELD* field = mysql_fetch_field(metadata))
                fields.push_back(FieldInfo{field->type, field->flags, field->charsetnr, field->max_length});
            mysql_free_result(metadata);
        }
        auto result = std::make_unique<PreparedStmtImpl::Result>(m_impl, affectedRows, std::move(fields));
        result->BindBuffers();
        return result;
    }

    std::shared_ptr<PreparedStmtImpl> m_impl;
};

// ---------------------------------------------------------------------------------------
// Results of plain queries.

class MySql::Result : public sql::Result {
public:
    Result(MYSQL_RES* result, int affectedRows)
        : m_result(result)
        , m_affectedRows(affectedRows)
    {
        if (m_result) {
            m_fieldCount = mysql_num_fields(m_result);
            m_fields = mysql_fetch_fields(m_result);
        }
    }
    ~Result() override
    {
        if (m_result)
            mysql_free_result(m_result);
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool HasResultSet() const override { return m_result != nullptr; }
    int GetAffectedRows() const override { return m_affectedRows; }
    unsigned GetColumnCount() const override { return m_fieldCount; }

    bool Next() override
    {
        if (!m_result)
            return false;
        m_row = mysql_fetch_row(m_result);
        m_lengths = m_row ? mysql_fetch_lengths(m_result) : nullptr;
        return m_row != nullptr;
    }

    bool GetColumn(unsigned index, Value* destination) override
    {
        if (index >= m_fieldCount)
            THROW_HR(E_INVALIDARG);
        if (!m_row)
            THROW_HR(E_FAIL);
        const char* cell = m_row[index];
        if (!destination)
            return cell != nullptr;
        destination->Clear();
        if (!cell)
            return false;
        return ConvertTextCell(m_fields[index], cell, m_lengths[index], destination);
    }

private:
    MYSQL_RES* m_result;
    int m_affectedRows;
    unsigned m_fieldCount = 0;
    MYSQL_FIELD* m_fields = nullptr;
    MYSQL_ROW m_row = nullptr;
    unsigned long* m_lengths = nullptr;
};

// ---------------------------------------------------------------------------------------
// The connection.

MySql::MySql()
    : m_session(std::make_shared<Session>())
{
    m_session->owner = this;
}

MySql::~MySql()
{
    Close();
    m_session->owner = nullptr;
}

namespace {

// A new connection with the program's options; null with the failure's message.
MYSQL* OpenHandle(const MySqlParams& params, QString* failureMessage)
{
    MYSQL* handle = libraryStarted ? mysql_init(nullptr) : nullptr;
    if (!handle) {
        if (failureMessage)
            *failureMessage = QStringLiteral("Unable to create a MySQL Session");
        return nullptr;
    }

    // The library's own reconnect would re-send a statement on a new session without a
    // word; sessions are re-opened by MySql instead, only where nothing is lost by it.
    const my_bool reconnect = 0;
    mysql_options(handle, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, kCharacterSet);
    mysql_options(handle, MYSQL_INIT_COMMAND, kInitWaitTimeout);
    mysql_options(handle, MYSQL_INIT_COMMAND, kInitSqlMode);
    mysql_options(handle, MYSQL_INIT_COMMAND, kInitCollation);
    mysql_optionsv(handle, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxAllowedPacket);

    const CStringA host = ToUtf8(params.host);
    const CStringA user = ToUtf8(params.user);
    const CStringA password = ToUtf8(params.password);
    const CStringA database = ToUtf8(params.database);
    const CStringA socket = ToUtf8(params.socket);
    if (!mysql_real_connect(handle, socket.empty() ? host.c_str() : "localhost", user.c_str(), password.c_str(),
                            database.empty() ? nullptr : database.c_str(), unsigned(params.port),
                            socket.empty() ? nullptr : socket.c_str(), kClientFlags)) {
        if (failureMessage) {
            if (mysql_errno(handle) == 1049)
                *failureMessage = QStringLiteral("Database does not exist.");
            else
                *failureMessage = QStringLiteral("Failed to connect to database: Error: %1\n")
                                      .arg(QString::fromUtf8(mysql_error(handle)));
        }
        mysql_close(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

bool MySql::Open(const MySqlParams& params, QString* failureMessage)
{
    Close();
    MYSQL* handle = OpenHandle(params, failureMessage);
    if (!handle)
        return false;
    m_session->Attach(handle);
    m_session->serverName = DescribeServer(params);
    m_params = params;
    m_databaseName = params.database;
    return true;
}

bool MySql::Connect(const CStringW& host, int port, const CStringW& user, const CStringW& password,
                    const CStringW& database)
{
    QString message;
    if (Open(MySqlParams{host, port, user, password, database, CStringW()}, &message))
        return true;
    AfxMessageBox(message, MB_OK);
    return false;
}

void MySql::Close()
{
    Session& s = *m_session;
    s.DropAhead();
    if (s.handle) {
        mysql_close(s.handle);
        s.handle = nullptr;
    }
    s.lost = false;
    s.lostInTransaction = false;
    s.inTransaction = false;
}

bool MySql::IsOpen() const
{
    return m_session->handle != nullptr;
}

bool MySql::IsAlive(QString* failureMessage)
{
    Session& s = *m_session;
    s.WaitAhead();
    if (!s.handle) {
        if (failureMessage)
            *failureMessage = QStringLiteral("No connection to the database server");
        return false;
    }
    // A session that died while idle is found out here, before a command relies on it.
    if (!s.lost && mysql_ping(s.handle) != 0) {
        const unsigned number = mysql_errno(s.handle);
        if (failureMessage)
            *failureMessage = QString::fromUtf8(mysql_error(s.handle));
        s.NoteFailure(number);
        if (!s.lost)
            return false;
    }
    if (!s.lost)
        return true;
    if (s.lostInTransaction)
        return false;
    QString message;
    MYSQL* handle = OpenHandle(m_params, &message);
    if (!handle) {
        if (failureMessage)
            *failureMessage = message.trimmed();
        return false;
    }
    s.Attach(handle);
    return true;
}

QString MySql::ServerName() const
{
    return m_session->serverName;
}

unsigned long MySql::GetThreadId() const
{
    m_session->WaitAhead();
    return m_session->handle ? mysql_thread_id(m_session->handle) : 0;
}

bool MySql::InTransaction() const
{
    m_session->WaitAhead();
    return m_session->handle && m_session->InTransaction();
}

MYSQL* MySql::UsableHandle()
{
    Session& s = *m_session;
    s.Settle();
    if (s.lost) {
        if (s.lostInTransaction)
            throw s.MakeError(CR_SERVER_LOST, "The connection to the database server was lost during a "
                                              "transaction; the transaction was not completed");
        // Outside a transaction the statement that met the loss has already failed, so a
        // new session drops nothing a caller still counts on.
        QString message;
        MYSQL* handle = OpenHandle(m_params, &message);
        if (!handle)
            throw s.MakeError(CR_SERVER_GONE_ERROR, message.trimmed().toUtf8().toStdString());
        s.Attach(handle);
    }
    if (!s.handle)
        throw s.MakeError(CR_SERVER_GONE_ERROR, "No connection to the database server");
    s.RaiseKeptFailure();
    return s.handle;
}

void MySql::ThrowConnectionError(const CStringA& sql)
{
    const unsigned number = mysql_errno(m_session->handle);
    const CStringA text = mysql_error(m_session->handle);
    m_session->NoteFailure(number);
    throw m_session->MakeError(number, text, StatementCause(sql));
}

void MySql::CatchUpWithCluster()
{
    Session& s = *m_session;
    if (s.clusterNode < 0) {
        const std::unique_ptr<sql::Result> rows = Query("SHOW VARIABLES LIKE 'wsrep_on'");
        sql::Value on;
        s.clusterNode = rows && rows->Next() && rows->GetColumn(1, on) && on.ToAnsiText() == "ON" ? 1 : 0;
    }
    if (s.clusterNode == 1)
        Query("SET STATEMENT wsrep_sync_wait=1 FOR SELECT 1");
}

bool MySql::IsSqlite() const
{
    return false;
}

void MySql::Begin()
{
    Query("START TRANSACTION");
    m_session->inTransaction = true;
}

void MySql::Commit()
{
    m_session->Settle();
    // Cleared first: the commit ends the transaction that the statements check is kept.
    m_session->inTransaction = false;
    Query("COMMIT");
}

void MySql::Rollback()
{
    Session& s = *m_session;
    s.DropAhead();
    s.inTransaction = false;
    // The failure kept for the transaction has been raised or is moot now it ends.
    s.keptNumber = 0;
    s.keptText.clear();
    if (s.lost) {
        // The server rolled the transaction back when the session ended.
        s.lostInTransaction = false;
        return;
    }
    Query("ROLLBACK");
}

std::unique_ptr<sql::Result> MySql::Query(const CStringA& sql)
{
    MYSQL* handle = UsableHandle();
    if (mysql_real_query(handle, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        ThrowConnectionError(sql);
    const int affectedRows = int(mysql_affected_rows(handle));
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result && mysql_field_count(handle) != 0)
        ThrowConnectionError(sql);
    auto answer = std::make_unique<Result>(result, affectedRows);
    m_session->CheckTransactionKept();
    return answer;
}

std::unique_ptr<sql::PreparedStmt> MySql::Prepare(const CStringA& sql, int expectedParams)
{
    MYSQL* handle = UsableHandle();
    MYSQL_STMT* stmt = mysql_stmt_init(handle);
    if (!stmt)
        ThrowConnectionError(sql);
    if (mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
        unsigned number = mysql_stmt_errno(stmt);
        CStringA text = mysql_stmt_error(stmt);
        if (number == 0) {
            number = mysql_errno(handle);
            text = mysql_error(handle);
        }
        mysql_stmt_close(stmt);
        m_session->NoteFailure(number);
        throw m_session->MakeError(number, text, StatementCause(sql));
    }
    auto impl = std::make_shared<PreparedStmtImpl>(m_session, stmt, expectedParams, sql);
    return std::make_unique<PreparedStmt>(std::move(impl));
}

bool MySql::IsOwnStatement(const sql::PreparedStmt& stmt) const
{
    const auto* own = dynamic_cast<const PreparedStmt*>(&stmt);
    if (!own || !m_session->handle || m_session->lost)
        return false;
    const PreparedStmtImpl& impl = own->Impl();
    return impl.session == m_session && impl.generation == m_session->generation
        && impl.threadId == mysql_thread_id(m_session->handle);
}

std::int64_t MySql::GetAffectedRows()
{
    m_session->WaitAhead();
    return m_session->handle ? std::int64_t(mysql_affected_rows(m_session->handle)) : -1;
}

std::uint64_t MySql::GetLastInsertId()
{
    m_session->WaitAhead();
    return m_session->handle ? mysql_insert_id(m_session->handle) : 0;
}

CStringA MySql::QuoteIdentifier(const CStringW& name) const
{
    return BackQuoted(name);
}

void MySql::BeginSendingAhead()
{
    Session& s = *m_session;
    if (s.aheadDepth++ == 0)
        s.ahead = std::make_unique<AheadQueue>();
}

void MySql::EndSendingAhead(bool raise)
{
    Session& s = *m_session;
    if (s.aheadDepth == 0)
        return;
    if (--s.aheadDepth > 0) {
        if (raise)
            s.Settle();
        return;
    }
    // The queue is let go only once its worker is idle: a statement running there still
    // looks at it.
    if (!raise) {
        s.ahead->Wait();
        s.ahead.reset();
        return;
    }
    // Raised as Settle raises it, with the queue gone first.
    try {
        s.Settle();
    } catch (...) {
        s.ahead.reset();
        throw;
    }
    s.ahead.reset();
}

void MySql::QueryAhead(const CStringA& sql)
{
    Session& s = *m_session;
    if (!s.ahead || s.ahead->OnWorker()) {
        Query(sql);
        return;
    }
    if (s.ahead->HasFailure())
        s.Settle();
    s.ahead->Push([this, sql] { Query(sql); });
}

SendingAhead::SendingAhead(Server& connection) : m_mysql(dynamic_cast<MySql*>(&connection))
{
    if (m_mysql)
        m_mysql->BeginSendingAhead();
}

SendingAhead::~SendingAhead()
{
    if (m_mysql)
        m_mysql->EndSendingAhead(false);
}

void SendingAhead::Finish()
{
    MySql* mysql = std::exchange(m_mysql, nullptr);
    if (mysql)
        mysql->EndSendingAhead(true);
}

// ---------------------------------------------------------------------------------------

bool InitMySqlLibrary()
{
    if (libraryStarted)
        return true;
    static char empty[] = "";
    static char packet[] = "--max_allowed_packet=32M";
    static char* arguments[] = {empty, packet, nullptr};
    static char server[] = "server";
    static char* groups[] = {server, nullptr};
    libraryStarted = mysql_server_init(2, arguments, groups) == 0;
    return libraryStarted;
}

bool IsMySqlLibraryStarted()
{
    return libraryStarted;
}

void EndMySqlLibrary()
{
    if (libraryStarted) {
        mysql_library_end();
        libraryStarted = false;
    }
}

} // namespace sql
