// Payments in the SQL job: the job's flag in `Jobs`, the marks and comments of subjects,
// families and folders in their `PreOrders` rows of each pre-order set.

#include "document/orders/paymentssql.h"

#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <cstdint>
#include <vector>

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/paymentssql.statements.def"
#undef STATEMENT

// The statement's text for the set: the default set (empty text) is the rows whose
// PreOrderSetID is NULL, a named set is bound.
CStringA ForSet(const sql::Statement& statement, const CStringW& set)
{
    const bool named = !set.empty();
    return sql::FillHoles(statement.Text(),
                          {{"setCondition", named ? "=?" : "IS NULL"}, {"setValue", named ? "?" : "NULL"}});
}

// Runs the text prepared through the cache with the values in placeholder order.
std::unique_ptr<sql::Result> RunText(sql::StatementCache& statements, const CStringA& text, const sql::Params& values)
{
    return sql::Run(statements, sql::Statement(text.c_str()), values);
}

// The three object columns (SubjectID, FamilyID, FolderID): the key in the kind's column,
// NULL in the others.
void AddObject(sql::Params& values, const COrderObject& object)
{
    for (const int kind : {COrderObject::Subject, COrderObject::Family, COrderObject::Folder})
        values.push_back(object.kind == kind ? sql::IdValue(object.key) : sql::Value());
}

void AddSet(sql::Params& values, const CStringW& set)
{
    if (!set.empty())
        values.push_back(sql::Value(set));
}

// An object that names no subject, family or folder has no rows to find, and a row
// inserted for it would belong to nothing.
bool NamesAnObject(const COrderObject& object)
{
    return !object.key.IsEmpty() && (object.kind == COrderObject::Subject || object.kind == COrderObject::Family ||
                                     object.kind == COrderObject::Folder);
}

sql::Value Flag(bool flag) { return sql::Value(std::int16_t(flag ? 1 : 0)); }

// The object of a row of the set loaders: the first of the subject, family and folder
// columns that is not NULL.
COrderObject RowObject(sql::Result& row)
{
    if (row.GetColumn(0, nullptr))
        return COrderObject(COrderObject::Subject, sql::ReadId(row, 0));
    if (row.GetColumn(1, nullptr))
        return COrderObject(COrderObject::Family, sql::ReadId(row, 1));
    return COrderObject(COrderObject::Folder, sql::ReadId(row, 2));
}

// Runs a set loader: the job, then the set when named, for each of its three parts.
std::unique_ptr<sql::Result> RunSetLoader(CSqlStoreContext& context, const sql::Statement& statement,
                                          const CStringW& set)
{
    sql::Params values;
    for (int part = 0; part < 3; ++part) {
        values.push_back(sql::JobValue(context.GetJobId()));
        AddSet(values, set);
    }
    return RunText(context.Statements(), ForSet(statement, set), values);
}

} // namespace

CPaymentsSql::CPaymentsSql(CSqlStoreContext& context) : m_context(context) {}
CPaymentsSql::~CPaymentsSql() = default;

void CPaymentsSql::Reset()
{
    m_marks.clear();
    m_comments.clear();
}

void CPaymentsSql::SetJobPrePaid(bool prePaid) { m_assumed = prePaid; }

// The flag is kept before the row is written: a failing write leaves the store's flag set.
void CPaymentsSql::SetPaymentAssumed(bool assumed)
{
    m_assumed = assumed;
    sql::Run(m_context.Statements(), kSetPrePaid, {Flag(assumed), sql::JobValue(m_context.GetJobId())});
    m_context.FireEvent(PaymentAssumedChangeEvent());
}

bool CPaymentsSql::IsPaymentAssumed() { return m_assumed; }

void CPaymentsSql::WriteObjectValue(const COrderObject& object, const CStringW& set, const sql::Statement& update,
                                    const sql::Statement& insert, const sql::Value& value, bool insertMissing)
{
    sql::StatementCache& statements = m_context.Statements();
    sql::Params values{value};
    AddObject(values, object);
    AddSet(values, set);
    sql::InTransaction(m_context.Connection(), [&] {
        RunText(statements, ForSet(update, set), values);
        if (!insertMissing || !NamesAnObject(object))
            return;
        sql::Params where;
        AddObject(where, object);
        AddSet(where, set);
        const std::unique_ptr<sql::Result> rows = RunText(statements, ForSet(kSelectObjectRow, set), where);
        const bool hasRow = rows && rows->Next();
        sql::Drain(rows.get());
        if (!hasRow)
            RunText(statements, ForSet(insert, set), values);
    });
}

// A value equal to the job's flag is written as NULL, so the object follows the flag.
void CPaymentsSql::SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set)
{
    const bool marked = paid != m_assumed;
    WriteObjectValue(object, set, kUpdateHasPaid, kInsertHasPaid, marked ? Flag(paid) : sql::Value(), marked);
    const auto cache = m_marks.find(set);
    if (cache != m_marks.end() && !cache->second.stale)
        cache->second.values[object] = marked ? Mark(paid) : Mark();
    m_context.FireEvent(ObjectPaymentChangeEvent(object.kind, object.key));
}

bool CPaymentsSql::GetObjectHasPaid(const COrderObject& object, const CStringW& set)
{
    const std::map<COrderObject, Mark>& marks = GetPaymentMarks(set);
    const auto mark = marks.find(object);
    return mark != marks.end() && mark->second ? *mark->second : m_assumed;
}

void CPaymentsSql::SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set)
{
    const CStringW text = comment ? *comment : CStringW();
    WriteObjectValue(object, set, kUpdateComment, kInsertComment, sql::Value::TextOrNull(text), !text.empty());
    const auto cache = m_comments.find(set);
    if (cache != m_comments.end() && !cache->second.stale)
        cache->second.values[object] = text;
    m_context.FireEvent(ObjectPaymentChangeEvent(object.kind, object.key));
}

CStringW CPaymentsSql::GetObjectPaymentComment(const COrderObject& object, const CStringW& set)
{
    const std::map<COrderObject, CStringW>& comments = GetPaymentComments(set);
    const auto comment = comments.find(object);
    return comment != comments.end() ? comment->second : CStringW();
}

// A load that fails leaves the set stale, so the next read loads it again.
const std::map<COrderObject, CPaymentsSql::Mark>& CPaymentsSql::GetPaymentMarks(const CStringW& set)
{
    SetCache<Mark>& cache = m_marks[set];
    if (cache.stale) {
        cache.values.clear();
        const std::unique_ptr<sql::Result> rows = RunSetLoader(m_context, kSelectMarks, set);
        while (rows && rows->Next()) {
            sql::Value paid;
            cache.values[RowObject(*rows)] = rows->GetColumn(3, paid) ? Mark(paid.ToInt() != 0) : Mark();
        }
        cache.stale = false;
    }
    return cache.values;
}

const std::map<COrderObject, CStringW>& CPaymentsSql::GetPaymentComments(const CStringW& set)
{
    SetCache<CStringW>& cache = m_comments[set];
    if (cache.stale) {
        cache.values.clear();
        const std::unique_ptr<sql::Result> rows = RunSetLoader(m_context, kSelectComments, set);
        while (rows && rows->Next())
            cache.values[RowObject(*rows)] = sql::ReadText(*rows, 3);
        cache.stale = false;
    }
    return cache.values;
}
