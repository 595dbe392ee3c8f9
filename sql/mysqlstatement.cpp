// Prepared statements of the MySQL back end and the results they answer: parameters bound
// into the library's bindings, rows fetched into buffers and converted to values.

#include "sql/mysqlsession.h"

#include "foundation/myexception.h"
#include "sql/mysqlvalues.h"
#include "sql/parambindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace sql {

class MySql::PreparedStmtImpl {
public:
    class Result;

    PreparedStmtImpl(std::shared_ptr<Session> session, MYSQL_STMT* stmt, int expected, CStringA sql)
        : session(std::move(session))
        , generation(this->session->generation)
        , threadId(MariaDb().thread_id(this->session->handle))
        , stmt(stmt)
        , expectedParams(expected)
        , sql(std::move(sql))
    {
    }
    ~PreparedStmtImpl()
    {
        session->WaitAhead();
        MariaDb().stmt_close(stmt);
    }
    PreparedStmtImpl(const PreparedStmtImpl&) = delete;
    PreparedStmtImpl& operator=(const PreparedStmtImpl&) = delete;

    // Raises the statement's error; with cleanup, first frees what the execution stored.
    [[noreturn]] void Fail(bool cleanup)
    {
        const unsigned number = MariaDb().stmt_errno(stmt);
        const CStringA text = MariaDb().stmt_error(stmt);
        if (cleanup) {
            MariaDb().stmt_free_result(stmt);
            MariaDb().stmt_reset(stmt);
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
            MariaDb().stmt_free_result(m_impl->stmt);
            // A write left nothing on the server to reset, and the reset is a round trip of
            // its own: only a statement that answered rows is reset.
            if (!m_fields.empty() && MariaDb().stmt_reset(m_impl->stmt) &&
                m_impl->session->generation == m_impl->generation)
                m_impl->session->KeepResetFailure(m_impl->stmt);
        }
    }

    // Hands the buffers to the statement.
    void BindBuffers()
    {
        if (!m_binds.empty() && MariaDb().stmt_bind_result(m_impl->stmt, m_binds.data()))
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
        const int rc = MariaDb().stmt_fetch(m_impl->stmt);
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
            MariaDb().stmt_free_result(m_impl->stmt);
            MariaDb().stmt_reset(m_impl->stmt);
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

namespace {

// The library's bindings of an execution and the buffers they point into.
struct Binds {
    std::vector<MYSQL_BIND> params;
    ParamBuffers buffers;
    bool inUse = false;
};

// The binds of one execution: the thread's own, kept from its last execution, so that a
// multi-row insert of thousands of values finds its memory in place instead of taking (and
// faulting in) a megabyte afresh each time. An execution inside another on the same thread
// binds apart. What the texts and blobs bound hold is let go as the execution ends.
class BindsLease {
public:
    // Room for `count` values of a statement of `placeholders`.
    BindsLease(std::size_t count, std::size_t placeholders)
    {
        thread_local Binds kept;
        m_binds = kept.inUse ? &m_own : &kept;
        m_binds->inUse = true;
        m_binds->params.clear();
        m_binds->params.reserve(std::max(count, placeholders));
        m_binds->buffers.Reset(count);
    }
    ~BindsLease()
    {
        m_binds->buffers.bytes.clear();
        m_binds->inUse = false;
    }
    BindsLease(const BindsLease&) = delete;
    BindsLease& operator=(const BindsLease&) = delete;

    std::vector<MYSQL_BIND>& Params() { return m_binds->params; }
    ParamBuffers& Buffers() { return m_binds->buffers; }

private:
    Binds m_own;
    Binds* m_binds;
};

} // namespace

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
        BindsLease binds(m_impl->bindings.Count(), MariaDb().stmt_param_count(m_impl->stmt));
        std::vector<MYSQL_BIND>& params = binds.Params();
        m_impl->bindings.ForEach([&](unsigned index, const Value& value) {
            while (params.size() < index)
                params.push_back(NullBind());
            params.push_back(ValueBind(value, binds.Buffers()));
        });
        return Run(params);
    }

    std::unique_ptr<sql::Result> ExecuteWith(const std::vector<Value>& values) override
    {
        m_impl->bindings.Clear();
        BindsLease binds(values.size(), MariaDb().stmt_param_count(m_impl->stmt));
        // The values outlive the execution: their texts are bound where they lie.
        std::vector<MYSQL_BIND>& params = binds.Params();
        params.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            BindInPlace(values[i], binds.Buffers(), params[i]);
        return Run(params);
    }

    void ExecuteAhead(std::vector<Value>&& values) override
    {
        Session& s = *m_impl->session;
        if (!s.ahead || s.ahead->OnWorker() || s.generation != m_impl->generation) {
            ExecuteWith(values);
            return;
        }
        // After a failure nothing more is sent: it is raised now.
        if (s.ahead->HasFailure())
            s.Settle();
        s.ahead->Give([impl = m_impl, values = std::move(values)] { PreparedStmt(impl).ExecuteWith(values); });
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
            while (params.size() < MariaDb().stmt_param_count(stmt))
                params.push_back(NullBind());
            // The bindings were copied into place: their lengths must point at the copies.
            for (MYSQL_BIND& param : params)
                if (param.length)
                    param.length = &param.length_value;
            if (MariaDb().stmt_bind_param(stmt, params.data()))
                s.Fail(false);
        }

        ++s.executions;
        if (s.session->Watched([stmt] { return MariaDb().stmt_execute(stmt); }, s.session->StakesOutcome(s.sql)))
            s.Fail(true);
        const int affectedRows = int(MariaDb().stmt_affected_rows(stmt));

        const my_bool updateMaxLength = 1;
        MariaDb().stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
        if (MariaDb().stmt_store_result(stmt))
            s.Fail(true);
        if (s.session->generation == s.generation)
            s.session->CheckTransactionKept();

        std::vector<FieldInfo> fields;
        if (MYSQL_RES* metadata = MariaDb().stmt_result_metadata(stmt)) {
            while (MYSQL_FIELD* field = MariaDb().fetch_field(metadata))
                fields.push_back(FieldInfo{field->type, field->flags, field->charsetnr, field->max_length});
            MariaDb().free_result(metadata);
        }
        auto result = std::make_unique<PreparedStmtImpl::Result>(m_impl, affectedRows, std::move(fields));
        result->BindBuffers();
        return result;
    }

    std::shared_ptr<PreparedStmtImpl> m_impl;
};

std::unique_ptr<sql::PreparedStmt> MySql::Prepare(const CStringA& sql, int expectedParams)
{
    MYSQL* handle = UsableHandle();
    MYSQL_STMT* stmt = MariaDb().stmt_init(handle);
    if (!stmt)
        ThrowConnectionError(sql);
    if (MariaDb().stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
        unsigned number = MariaDb().stmt_errno(stmt);
        CStringA text = MariaDb().stmt_error(stmt);
        if (number == 0) {
            number = MariaDb().errno_(handle);
            text = MariaDb().error(handle);
        }
        MariaDb().stmt_close(stmt);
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
        && impl.threadId == MariaDb().thread_id(m_session->handle);
}

} // namespace sql
