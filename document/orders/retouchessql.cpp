/*
 * Lists the retouch requests of an SQL job, locks, releases and completes them, and reads or sets
 * the retouch mark of an object. GetRetouchList builds its query from the flags and has ReadObject
 * decide which object and job a row belongs to. LockRetouch hands out a random code that
 * UnlockRetouch needs back, and both judge success by the number of rows changed. The marks go
 * through m_pending, a cache by object that Reset and a completed request empty.
 */
#include "document/orders/retouchessql.h"

#include "document/orders/orderevents.h"
#include "document/orders/variantcells.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "document/store/sqlstorecontext.h"
#include "platform/oledatetime.h"
#include "platform/variant.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"

#include <cstdint>

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/retouchessql.statements.def"
#undef STATEMENT

// The open job's scope names the job once for each table a request can reach it through.
constexpr const char* kJobScope = "(o.JobID=? OR i.JobID=? OR s.JobID=? OR f.JobID=? OR g.JobID=?)";
// Must equal the number of question marks in kJobScope, because GetRetouchList binds the job id
// this many times.
constexpr int kJobScopeParams = 5;

// The three object parameters: the id in the place of the object's kind, NULL elsewhere.
sql::Params ObjectParams(const COrderObject& object)
{
    sql::Params values;
    // The order of the kinds is the order of the statements' parameters. A family gives NULL, id,
    // NULL; a kind outside the three, such as an image, gives three NULLs.
    for (const int kind : {COrderObject::Subject, COrderObject::Family, COrderObject::Folder})
        values.push_back(object.kind == kind ? sql::IdValue(object.key) : sql::Value());
    return values;
}


// The request's object: the first of image, subject, family and folder that is set, with
// the job of its table; an order alone gives no object and the order's job. False for a
// row that names neither.
bool ReadObject(sql::Result& row, COrderObject& object, int& job)
{
    // The order of the entries is the precedence: a row with both an image and a folder counts as
    // the image's. The column numbers follow the select list of the retouch query, so the two
    // change together.
    static const struct {
        unsigned column;
        int kind;
        unsigned jobColumn;
    } kObjects[] = {
        {4, COrderObject::Image, 14},
        {5, COrderObject::Subject, 15},
        {6, COrderObject::Family, 16},
        {7, COrderObject::Folder, 17},
    };
    for (const auto& candidate : kObjects) {
        if (row.GetColumn(candidate.column, nullptr)) {
            object = COrderObject(candidate.kind, sql::ReadId(row, candidate.column));
            job = sql::ReadInt(row, candidate.jobColumn);
            return true;
        }
    }
    if (!row.GetColumn(2, nullptr))
        return false;
    object = COrderObject();
    job = sql::ReadInt(row, 13);
    return true;
}

// Builds the text for the conditions hole and reports how many job parameters it contains. Flags
// 0x03 give the job scope followed by " AND (FALSE OR r.Status=0 OR r.Status=1)" and a jobParams
// of 5.
CStringA ListConditions(int flags, int& jobParams)
{
    CStringA conditions;
    jobParams = 0;
    if (flags & RetouchListAllJobs) {
        // A condition that holds for every row, so the parts below can be appended with AND as
        // they are after the job scope.
        conditions = "TRUE";
    } else {
        conditions = kJobScope;
        jobParams = kJobScopeParams;
    }
    if (flags & (RetouchListPending | RetouchListLocked | RetouchListCompleted | RetouchListOther)) {
        // FALSE starts the chain without matching anything, so each status can be added with a
        // leading OR, whichever comes first.
        conditions += " AND (FALSE";
        if (flags & RetouchListPending)
            conditions += " OR r.Status=0";
        if (flags & RetouchListLocked)
            conditions += " OR r.Status=1";
        if (flags & RetouchListOther)
            conditions += " OR r.Status=2";
        if (flags & RetouchListCompleted)
            conditions += " OR r.Status=-1";
        conditions += ")";
    }
    if (flags & RetouchListWithOrder)
        conditions += " AND r.OrderID IS NOT NULL";
    if (flags & RetouchListWithProduct)
        conditions += " AND r.ProductID IS NOT NULL";
    return conditions;
}

} // namespace

CRetouchesSql::~CRetouchesSql() = default;

void CRetouchesSql::Reset() { m_pending.clear(); }

CRetouchList CRetouchesSql::GetRetouchList(int flags)
{
    int jobParams = 0;
    const CStringA text = sql::FillHoles(kSelectRetouches.Text(), {{"conditions", ListConditions(flags, jobParams)}});
    // One copy of the job id for each placeholder, or an empty list when all jobs are asked for.
    // Only fixed fragments go into the query text; the id is bound.
    const sql::Params values(jobParams, sql::JobValue(m_context.GetJobId()));
    const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), sql::Statement(text.c_str()), values);
    CRetouchList list;
    while (rows && rows->Next()) {
        CRetouch retouch;
        int job = 0;
        // A row that names neither an object nor an order is left out of the list.
        if (!ReadObject(*rows, retouch.Object, job))
            continue;
        retouch.RetouchID = sql::ReadText(*rows, 0);
        // NULL is the zero date, a value that does not convert an invalid one.
        retouch.RetouchDate = ReadThroughVariant<COleDateTime>(*rows, 1);
        retouch.OrderKey = sql::ReadText(*rows, 2);
        retouch.ProductKey = sql::ReadText(*rows, 3);
        retouch.Status = sql::ReadInt(*rows, 8);
        retouch.Locked = {ReadThroughVariant<COleDateTime>(*rows, 9), sql::ReadText(*rows, 10)};
        retouch.Completed = {ReadThroughVariant<COleDateTime>(*rows, 11), sql::ReadText(*rows, 12)};
        list.append({job, retouch});
    }
    return list;
}

CStringW CRetouchesSql::LockRetouch(const CStringW& retouchId, const CStringW& user, bool force)
{
    const CStringW code = MakeRandomKey();
    // The code counts only if the update changed a row; no result and no row changed both end in
    // the empty string. The parameters here are user, code, request, whereas UnlockRetouch passes
    // the request first.
    const std::unique_ptr<sql::Result> result =
        sql::Run(m_context.Statements(), force ? kLockAnyRetouch : kLockOpenRetouch,
                 {sql::Value(user), sql::Value(code), sql::Value::TextOrNull(retouchId)});
    return result && result->GetAffectedRows() > 0 ? code : CStringW();
}

bool CRetouchesSql::UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete)
{
    const std::unique_ptr<sql::Result> result =
        sql::Run(m_context.Statements(), complete ? kCompleteRetouch : kReleaseRetouch,
                 {sql::Value::TextOrNull(retouchId), sql::Value(lockCode)});
    const bool changed = result && result->GetAffectedRows() > 0;
    // Completing clears the mark of the request's object in the database; the marks read
    // before are read again.
    if (changed && complete)
        m_pending.clear();
    return changed;
}

// Reuses the object's hand-set request when there is one and inserts one otherwise, then updates
// the cache and announces the change.
void CRetouchesSql::SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed)
{
    sql::StatementCache& statements = m_context.Statements();
    const CStringW found = sql::RunForValue(statements, kSelectHandSetRetouch, ObjectParams(object)).ToCString();
    const sql::Value isPending(std::int32_t(pending ? 1 : 0));
    // The values that ListConditions filters by: -1 for completed and 0 for pending.
    const sql::Value status(std::int32_t(completed ? -1 : 0));
    if (found.empty()) {
        // The insert takes the three object ids ahead of the mark and the status; the update takes
        // mark and status first and the request id last.
        sql::Params values = ObjectParams(object);
        values.push_back(isPending);
        values.push_back(status);
        sql::Run(statements, kInsertHandSetRetouch, values);
    } else {
        sql::Run(statements, kUpdateHandSetRetouch, {isPending, status, sql::Value(found)});
    }
    // Stored before the events are fired, so a handler that asks IsObjectRetouchPending gets the
    // new mark and not an older cached one.
    m_pending[object] = pending;

    m_context.FireEvent(ObjectRetouchChangeEvent(object.kind, object.key));
    if (object.kind == COrderObject::Subject)
        m_context.FireEvent(ChangeItemEvent(object.key));
    else if (object.kind == COrderObject::Family)
        m_context.FireEvent(ChangeFamilyEvent(object.key));
    else if (object.kind == COrderObject::Folder)
        m_context.FireEvent(ChangeFolderEvent(object.key));
    // Fired for every kind, after the event of the object's own kind.
    m_context.FireEvent(ItemEvent());
}

bool CRetouchesSql::IsObjectRetouchPending(const COrderObject& object)
{
    const auto cached = m_pending.find(object);
    if (cached != m_pending.end())
        return cached->second;
    const sql::Value value = sql::RunForValue(m_context.Statements(), kSelectRetouchPending, ObjectParams(object));
    // NULL counts as not pending. That answer is cached like a positive one, so an unmarked object
    // is not queried again until the cache is emptied.
    const bool pending = !value.IsNull() && value.ToInt() != 0;
    m_pending[object] = pending;
    return pending;
}
