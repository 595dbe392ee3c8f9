/*
 * Runs the SQL that subjects, families and folders share, taking each kind's statements from a
 * constant KindText row. Callers pass the store context, the row and the cache or held statement
 * to use; apart from those rows nothing is kept here. Ids, labels and tags are read into the
 * caller's cache on a miss and answered from it afterwards, while lookups by gid or key query the
 * database each time. Detail values go partly to columns of the kind's details table and partly to
 * extra rows. Functions that only write leave the caches to their callers.
 */
#include "document/people/peoplesqlkind.h"

#include "document/store/documentruntime.h"
#include "sql/rowbatch.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

namespace peoplesql {

namespace {
// The three lists define constants of the same names, such as kFindByGid, so each is included in a
// namespace of its own.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
namespace subjects {
#include "document/people/subjectssql.statements.def"
} // namespace subjects
namespace families {
#include "document/people/familiessql.statements.def"
} // namespace families
namespace folders {
#include "document/people/folderssql.statements.def"
} // namespace folders
#undef STATEMENT
} // namespace

// The kinds' rows, in the order of their members.
const KindText kSubjectText{"Subject", subjects::kSelectSubjects, subjects::kFindByGid, subjects::kFindByKey,
                            subjects::kFindByKeyInAnyJob, subjects::kSelectJob, subjects::kSetKey, subjects::kSelectExtras,
                            subjects::kSelectJobExtras, subjects::kUpsertExtra, subjects::kDeleteExtra,
                            subjects::kSelectJobRecords, 5};
// The values are matched by position, and neighbours such as kUpsertExtra and kDeleteExtra are
// alike in type: swapping them would compile and run the wrong SQL.
const KindText kFamilyText{"Family", families::kSelectFamilies, families::kFindByGid, families::kFindByKey,
                           families::kFindByKeyInAnyJob, families::kSelectJob, families::kSetKey, families::kSelectExtras,
                           families::kSelectJobExtras, families::kUpsertExtra, families::kDeleteExtra,
                           families::kSelectJobRecords, 6};
// The kind's name is also SQL text: "Folder" becomes FolderDetails, FolderTags and FolderID in the
// functions below, so it must agree with the database's names.
const KindText kFolderText{"Folder", folders::kSelectFolders, folders::kFindByGid, folders::kFindByKey,
                           folders::kFindByKeyInAnyJob, folders::kSelectJob, folders::kSetKey, folders::kSelectExtras,
                           folders::kSelectJobExtras, folders::kUpsertExtra, folders::kDeleteExtra,
                           folders::kSelectJobRecords, 7};

// The statement must take the job id as its only parameter. Callers test the result for null
// before reading rows.
std::unique_ptr<sql::Result> RunForJob(CSqlStoreContext& context, const sql::Statement& statement)
{
    return sql::Run(context.Statements(), statement, {sql::JobValue(context.GetJobId())});
}

std::vector<std::pair<CObjectID, CObjectID>> ReadJobIdPairs(CSqlStoreContext& context, const sql::Statement& statement)
{
    std::vector<std::pair<CObjectID, CObjectID>> pairs;
    const std::unique_ptr<sql::Result> rows = RunForJob(context, statement);
    while (rows && rows->Next()) {
        const CObjectID first = sql::ReadId(*rows, 0);
        // A row without a first id is skipped, but an empty second id is kept, so callers must
        // expect one.
        if (!first.IsEmpty())
            pairs.emplace_back(first, sql::ReadId(*rows, 1));
    }
    return pairs;
}

QList<CObjectID> Ids(CSqlStoreContext& context, const KindText& kind, CIdList& ids)
{
    // Only the first call queries; later ones copy the cached list, so an id added or removed has
    // to be noted in it.
    if (!ids.IsLoaded())
        ids.Load(sql::ReadIdColumn(RunForJob(context, kind.selectIds).get()));
    const std::vector<CObjectID>& sorted = ids.Sorted();
    return QList<CObjectID>(sorted.begin(), sorted.end());
}

CObjectID FindByGid(CSqlStoreContext& context, const KindText& kind, const CStringA& gid)
{
    // The temporary result lives until the end of the full expression, so the raw pointer stays
    // valid while the id is read.
    return sql::ReadSingleId(
        sql::Run(context.Statements(), kind.findByGid, {sql::JobValue(context.GetJobId()), sql::Value::TextOrNull(gid)})
            .get());
}

CObjectID FindByKey(CSqlStoreContext& context, const KindText& kind, const CStringW& key)
{
    return sql::ReadSingleId(
        sql::Run(context.Statements(), kind.findByKey, {sql::JobValue(context.GetJobId()), sql::Value(key)}).get());
}

CObjectID FindByKeyInAnyJob(CSqlStoreContext& context, const KindText& kind, const CStringW& key)
{
    return sql::ReadSingleId(sql::Run(context.Statements(), kind.findByKeyInAnyJob, {sql::Value(key)}).get());
}

int JobOf(CSqlStoreContext& context, const KindText& kind, const CObjectID& id)
{
    const sql::Value job = sql::RunForValue(context.Statements(), kind.selectJob, {sql::IdValue(id)});
    return job.IsNull() ? 0 : job.ToInt();
}

// A given key is kept as it is, with no check for duplicates here; only an empty one is replaced.
CStringW KeyForInsert(const CStringW& key)
{
    return key.empty() ? MakeRandomKey() : key;
}

// A missing time is bound as a default Value, so no invalid date is sent.
sql::Value StampTime(const CreatedStamp& stamp)
{
    return stamp.CreatedAt.isNull() ? sql::Value() : sql::Value(stamp.CreatedAt);
}

sql::Value StampCreator(const CreatedStamp& stamp)
{
    return stamp.CreatedBy.isEmpty() ? sql::Value() : sql::Value(stamp.CreatedBy);
}

CStringA RecordSelect(sql::Server& connection, const sql::Statement& select, const char* kind,
                      const CFieldStorageSplit& split)
{
    // For "Family" the columns get the prefix "FamilyDetails.". A comma is added only when there
    // are columns, because the select's text goes on after the hole: a lone comma there would
    // break the SQL.
    const CStringA details = DetailColumnNames(connection, (CStringA(kind) + "Details.").c_str(), split);
    return sql::FillHoles(select.Text(), {{"detailColumns", details.empty() ? details : details + ","}});
}

void DeleteObject(CSqlStoreContext& context, const sql::Statement& deleteOrderItems, const sql::Statement& deleteRow,
                  const CObjectID& id)
{
    // One transaction, so that a failed second delete does not leave the object without its order
    // items.
    sql::InTransaction(context.Connection(), [&] {
        sql::Run(context.Statements(), deleteOrderItems, {sql::IdValue(id)});
        sql::Run(context.Statements(), deleteRow, {sql::IdValue(id)});
    });
}

std::pair<CObjectID, CStringW> ReadInserted(CSqlStoreContext& context, const sql::Statement& selectLastId,
                                            const sql::Statement& selectInsertedKey)
{
    // Neither select takes a parameter, so the row they read depends on the insert just made: call
    // this directly after it, on the same connection.
    const CObjectID id(sql::RunForValue(context.Statements(), selectLastId).ToCString());
    return {id, sql::RunForValue(context.Statements(), selectInsertedKey).ToCString()};
}

void WriteDetailValues(CSqlStoreContext& context, const KindText& kind, sql::HeldStatement& held,
                       const CFieldStorageSplit& split, const CObjectID& id)
{
    sql::Server& connection = context.Connection();
    const auto write = [&] {
        if (split.GetColumnCount() > 0) {
            // One parameter for the id and one for each column: three columns give four, with the
            // id at 0 and the columns at 1 to 3. The text depends on the split, so it is built on
            // each call and handed to the held statement.
            sql::PreparedStmt& statement =
                held.Get(connection, DetailsUpsertText(connection, kind.kind, split), split.GetColumnCount() + 1);
            statement.Bind(0, sql::IdValue(id));
            for (int i = 0; i < split.GetColumnCount(); ++i)
                statement.Bind(unsigned(i + 1), DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
            statement.Execute();
        }
        WriteDetailExtras(context.Statements(), kind.kind, kind.upsertExtra, id, split);
    };
    // A single statement needs no transaction of its own.
    bool upserts = false;
    // An extra value of VT_EMPTY is a delete and any other an upsert; each sort present counts as
    // one statement.
    bool deletes = false;
    for (int i = 0; i < split.GetExtraCount(); ++i)
        (split.GetExtraValue(i).vt == VT_EMPTY ? deletes : upserts) = true;
    // Two columns, one extra set and one emptied give 1 + 1 + 1 = 3, hence a transaction.
    const int statements = (split.GetColumnCount() > 0 ? 1 : 0) + (upserts ? 1 : 0) + (deletes ? 1 : 0);
    // Extras beyond one batch need several statements even when all are of one sort, so their
    // number is tested too. SetDetailValues calls this within a transaction of its own, so
    // InTransaction must bear nesting.
    if (statements <= 1 && split.GetExtraCount() <= int(sql::RowBatch::kRowsPerStatement))
        write();
    else
        sql::InTransaction(connection, write);
}

void WriteDetailValue(CSqlStoreContext& context, const KindText& kind,
                      std::map<CObjectID, sql::HeldStatement>& held, const CDetailsField& field, const CObjectID& id,
                      const VARIANT& value)
{
    // Only a field with the scope of all jobs has a column in the details table; the others are
    // stored as extra rows.
    if (field.Scope != DetailScopeAllJobs) {
        WriteDetailExtra(context.Statements(), kind.upsertExtra, kind.deleteExtra, id, field, value);
        return;
    }
    sql::Server& connection = context.Connection();
    // The text names the field's column, so each field id holds its own statement, made on first
    // use.
    sql::PreparedStmt& statement = held[field.Id].Get(connection, DetailsUpsertText(connection, kind.kind, field), 2);
    statement.Bind(0, sql::IdValue(id));
    statement.Bind(1, DetailBindValue(field, value));
    statement.Execute();
}

void NoteDetailValue(CDetailsValues& values, const CObjectID& field, const VARIANT& value)
{
    // VT_EMPTY means no value, so the entry is removed and not kept as an empty one.
    if (value.vt == VT_EMPTY)
        values.RemoveValue(field);
    else
        values.SetValue(field, value);
}

void WriteLabel(CSqlStoreContext& context, const sql::Statement& remove, const sql::Statement& insert,
                const CObjectID& id, const CStringW& label)
{
    // The old label is removed first and an empty label only removes. The transaction keeps the
    // old one if the insert fails.
    sql::InTransaction(context.Connection(), [&] {
        sql::Run(context.Statements(), remove, {sql::IdValue(id)});
        if (!label.empty())
            sql::Run(context.Statements(), insert, {sql::IdValue(id), sql::Value(label)});
    });
}

QList<CObjectID> FindByLabel(CSqlStoreContext& context, const sql::Statement& select, CLabelIndex& labels,
                             const CStringW& label)
{
    if (!labels.Has(label)) {
        const QList<CObjectID> ids = sql::ReadIdColumn(
            sql::Run(context.Statements(), select, {sql::JobValue(context.GetJobId()), sql::Value(label)}).get());
        // Marked after the query has succeeded, so a failed read is tried again, and before the
        // links, so a label without objects is remembered too.
        labels.MarkLoaded(label);
        for (const CObjectID& id : ids)
            labels.AddLink(label, id);
    }
    return ToList(labels.Get(label));
}

std::set<CStringW> CachedTags(CSqlStoreContext& context, KindTags& tags, const sql::Statement& selectJob,
                              const sql::Statement& select, const CObjectID& id)
{
    if (id.IsEmpty())
        return {};
    sql::Value value;
    // The first miss reads the tags of the whole job, which spares a query for each object when a
    // list is walked.
    if (!tags.index.Has(id) && !tags.jobLoaded) {
        std::map<CObjectID, std::set<CStringW>> loaded;
        const std::unique_ptr<sql::Result> rows = RunForJob(context, selectJob);
        while (rows && rows->Next()) {
            const CObjectID owner = sql::ReadId(*rows, 0);
            if (owner.IsEmpty())
                continue;
            // The set is made before the tag is looked at, so an owner whose row has no tag still
            // gets an empty set.
            std::set<CStringW>& set = loaded[owner];
            if (rows->GetColumn(1, value))
                set.insert(value.ToCString());
        }
        // Sets the index holds are its own, kept in step by this store.
        for (const auto& entry : loaded)
            if (!tags.index.Has(entry.first))
                tags.index.Set(entry.first, entry.second);
        // Set only after all rows are in the index: if reading throws, the next call reads the job
        // again.
        tags.jobLoaded = true;
    }
    // Reached for an object the job's rows did not name. Its set is stored even when empty, so it
    // is queried only once.
    if (!tags.index.Has(id)) {
        std::set<CStringW> set;
        const std::unique_ptr<sql::Result> rows = sql::Run(context.Statements(), select, {sql::IdValue(id)});
        while (rows && rows->Next())
            if (rows->GetColumn(0, value))
                set.insert(value.ToCString());
        tags.index.Set(id, set);
    }
    return tags.index.Get(id);
}

void WriteTagRows(CSqlStoreContext& context, const KindText& kind, const CObjectID& id, const std::set<CStringW>& set)
{
    // For "Subject" these are SubjectTags and SubjectID. The strings are kept in locals because
    // the call below takes pointers into them.
    const std::string table = std::string(kind.kind) + "Tags";
    const std::string idColumn = std::string(kind.kind) + "ID";
    sql::InTransaction(context.Connection(), [&] {
        ReplaceObjectTags(context.Statements(), table.c_str(), idColumn.c_str(), sql::IdValue(id), set);
    });
}

QList<CObjectID> FindIdText(const IdTexts& texts, const CStringW& text)
{
    QList<CObjectID> found;
    // Several objects may share a text, so every entry of the range is returned.
    const auto range = texts.equal_range(text);
    for (auto entry = range.first; entry != range.second; ++entry)
        found.append(entry->second);
    return found;
}

void ForgetIdText(IdTexts& texts, const CObjectID& id)
{
    // The map is ordered by text, so finding an id means walking all of it. The walk goes on after
    // a hit, as an id may stand under several texts; erase gives the next valid iterator.
    for (auto entry = texts.begin(); entry != texts.end();)
        entry = entry->second == id ? texts.erase(entry) : std::next(entry);
}

QList<CObjectID> ToList(const std::set<CObjectID>& ids)
{
    return QList<CObjectID>(ids.begin(), ids.end());
}

} // namespace peoplesql
