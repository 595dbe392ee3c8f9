// Payments in the SQL job: the job's flag in `Jobs`, the marks and comments of subjects,
// families and folders in their `PreOrders` rows of each pre-order set.

#include "document/orders/paymentssql.h"

#include "document/details/sqlwritecheck.h"
#include "document/orders/preordersetsql.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <cstdint>
#include <vector>

using namespace orders;

namespace {

// The key of an object's payment value among the values a command showed.
std::string PaymentKey(const char* what, const COrderObject& object, const CStringW& set)
{
    // Without the kind, two objects of different kinds with the same key would share one shown
    // value in the same set.
    return ShownValueKey(what, object.key, CObjectID(set)) + '\x1f' + std::to_string(object.kind);
}
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/paymentssql.statements.def"
#undef STATEMENT

sql::Value Flag(bool flag) { return sql::Value(std::int16_t(flag ? 1 : 0)); }

// Runs a set loader: the job, then the set when named, for each of its three parts.
std::unique_ptr<sql::Result> RunSetLoader(CSqlStoreContext& context, const sql::Statement& statement,
                                          const CStringW& set)
{
    return RunText(context.Statements(), ForSet(statement, set), JobAndSetThrice(context.GetJobId(), set));
}

} // namespace

CPaymentsSql::~CPaymentsSql() = default;

void CPaymentsSql::Reset()
{
    // The flag survives a reset, because it is not read by these caches: SetJobPrePaid puts it in
    // memory without a write or event, SetPaymentAssumed with both.
    m_marks.clear();
    m_comments.clear();
}

void CPaymentsSql::SetJobPrePaid(bool prePaid) { m_assumed = prePaid; }

// The flag is kept before the row is written: a failing write leaves the store's flag set.
void CPaymentsSql::SetPaymentAssumed(bool assumed)
{
    m_assumed = assumed;
    sql::Run(m_context.Statements(), kSetPrePaid, {Flag(assumed), sql::JobValue(m_context.GetJobId())});
    // Cached marks need no reload: an object without a mark is cached as unmarked and asks the
    // flag at each read. When the flag goes from false to true, such an object turns from unpaid
    // to paid, while explicit marks stay.
    m_context.FireEvent(PaymentAssumedChangeEvent());
}

bool CPaymentsSql::IsPaymentAssumed() { return m_assumed; }

// Reads the object's row, lets mayWrite judge it and then writes, all in one transaction. The
// result is the row as it was before the write, also when mayWrite said no, so callers repeat
// their test on it to learn whether the write was refused.
CPaymentsSql::Stored CPaymentsSql::WriteObjectValue(const COrderObject& object, const CStringW& set,
                                                   const sql::Statement& update, const sql::Statement& insert,
                                                   const sql::Value& value, bool insertMissing,
                                                   const std::function<bool(const Stored&)>& mayWrite)
{
    sql::StatementCache& statements = m_context.Statements();
    // One parameter list serves both update and insert, so both statements must take the value
    // first, then the object, then the set.
    sql::Params values{value};
    AddObject(values, object);
    AddSet(values, set);
    Stored stored;
    sql::InTransaction(m_context.Connection(), [&] {
        // Emptied inside the body, so that nothing read by an earlier run could remain if the body
        // runs again.
        stored = Stored();
        {
            sql::Params where;
            AddObject(where, object);
            AddSet(where, set);
            const std::unique_ptr<sql::Result> rows = RunText(statements, ForSet(kSelectObjectRow, set), where);
            if (rows && rows->Next()) {
                sql::Value paid;
                stored.hasRow = true;
                stored.mark = rows->GetColumn(0, paid) ? Mark(paid.ToInt() != 0) : Mark();
                stored.comment = sql::ReadText(*rows, 1);
            }
            sql::Drain(rows.get());
        }
        if (!mayWrite(stored))
            return;
        RunText(statements, ForSet(update, set), values);
        // A cleared mark or comment needs no new row, since a missing row already reads as
        // unmarked and without comment.
        if (insertMissing && NamesAnObject(object) && !stored.hasRow)
            RunText(statements, ForSet(insert, set), values);
    });
    return stored;
}

// A mark or comment is written only over the one the workstation showed: when another
// workstation changed it since, the stored one is shown and the user is told.
// A value equal to the job's flag is written as NULL, so the object follows the flag.
void CPaymentsSql::SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set)
{
    const bool shown = ShownValuesOfCommand::Shown(PaymentKey("Paid", object, set), GetObjectHasPaid(object, set));
    const auto effective = [this](const Stored& stored) { return stored.mark ? *stored.mark : m_assumed; };
    // With the flag true, marking an object unpaid writes 0 and may insert a row; marking it paid
    // writes NULL and inserts none.
    const bool marked = paid != m_assumed;
    const Stored stored =
        WriteObjectValue(object, set, kUpdateHasPaid, kInsertHasPaid, marked ? Flag(paid) : sql::Value(), marked,
                         [&](const Stored& now) { return effective(now) == shown || effective(now) == paid; });
    // With only two values, a refusal needs shown and requested to be equal and the stored one to
    // be the opposite, such as shown paid, requested paid, stored unpaid. When shown and requested
    // differ, the stored value equals one of them and the write goes ahead.
    const bool refused = effective(stored) != shown && effective(stored) != paid;
    const auto cache = m_marks.find(set);
    // A set that is absent or stale is left to its next load. After a refusal the cache takes the
    // stored mark, so the object shows what the database held.
    if (cache != m_marks.end() && !cache->second.stale)
        cache->second.values[object] = refused ? stored.mark : (marked ? Mark(paid) : Mark());
    // Fired after a refusal too, and after the cache is updated, so a listener that reads the mark
    // back gets the current one.
    m_context.FireEvent(ObjectPaymentChangeEvent(object.kind, object.key));
    if (refused) {
        const auto words = [](bool value) {
            return ValueWords(value ? QStringLiteral("paid") : QStringLiteral("not paid"));
        };
        TellChangedElsewhere({{QStringLiteral("Paid mark"), words(shown), words(effective(stored)), words(paid)}});
    }
}

bool CPaymentsSql::GetObjectHasPaid(const COrderObject& object, const CStringW& set)
{
    const std::map<COrderObject, Mark>& marks = GetPaymentMarks(set);
    const auto mark = marks.find(object);
    return mark != marks.end() && mark->second ? *mark->second : m_assumed;
}

void CPaymentsSql::SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set)
{
    const CStringW shown =
        ShownValuesOfCommand::Shown(PaymentKey("Comment", object, set), GetObjectPaymentComment(object, set));
    const CStringW text = comment ? *comment : CStringW();
    const Stored stored =
        WriteObjectValue(object, set, kUpdateComment, kInsertComment, sql::Value::TextOrNull(text), !text.empty(),
                         [&](const Stored& now) { return now.comment == shown || now.comment == text; });
    // Shown A, stored B and requested C is refused, and B goes into the cache. A stored C counts
    // as agreement: it is written again and the user is told nothing.
    const bool refused = stored.comment != shown && stored.comment != text;
    const auto cache = m_comments.find(set);
    if (cache != m_comments.end() && !cache->second.stale)
        cache->second.values[object] = refused ? stored.comment : text;
    m_context.FireEvent(ObjectPaymentChangeEvent(object.kind, object.key));
    if (refused)
        TellChangedElsewhere({{QStringLiteral("Comment"), ValueWords(QString::fromStdU16String(shown)),
                               ValueWords(QString::fromStdU16String(stored.comment)),
                               ValueWords(QString::fromStdU16String(text))}});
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
    // Indexing creates the set's entry on first use, and loading depends on a new entry starting
    // out stale.
    SetCache<Mark>& cache = m_marks[set];
    if (cache.stale) {
        cache.values.clear();
        const std::unique_ptr<sql::Result> rows = RunSetLoader(m_context, kSelectMarks, set);
        while (rows && rows->Next()) {
            sql::Value paid;
            // A NULL is cached as an empty mark, not as false, so that the object goes on
            // following the flag.
            cache.values[RowObject(*rows)] = rows->GetColumn(3, paid) ? Mark(paid.ToInt() != 0) : Mark();
        }
        cache.stale = false;
    }
    return cache.values;
}

const std::map<COrderObject, CStringW>& CPaymentsSql::GetPaymentComments(const CStringW& set)
{
    // Comments are cached apart from marks, so reading one does not load the other. The returned
    // reference points into the cache and must not be used after Reset.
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
