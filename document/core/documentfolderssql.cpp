// Folders in the SQL job: the rows of `Folders` with their detail values (`FolderDetails`
// columns for fields of all jobs, `FolderExtras` rows for the others) and `FolderTags`,
// read through caches that the store's own writes keep in step. Every write reaches the
// database first; caches change and events fire only after it succeeded.
//
// Opening a big job reads the records, the tree and the tags each in one statement for the
// whole job on their first miss; a miss after that (a folder another workstation added
// since) reads the one folder.

#include "document/core/documentsql.h"

#include "document/store/documentruntime.h"
#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/people/sqlpeopleindex.h"
#include "document/details/details.h"
#include "document/people/folderslist.h"
#include "foundation/myexception.h"
#include "foundation/systemhelpers.h"
#include "sql/sql.h"
#include "sql/value.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>


namespace {

constexpr const char* kSelectFolders = "SELECT FolderID FROM Folders WHERE JobID=?";
// In SQL a comparison with NULL is not true, so the top level needs IS NULL here; the child
// statement below cannot find it with a NULL bound.
constexpr const char* kSelectTopFolders = "SELECT FolderID FROM Folders WHERE JobID=? AND ParentID IS NULL";
constexpr const char* kSelectChildFolders = "SELECT FolderID FROM Folders WHERE ParentID=?";
constexpr const char* kSelectParent = "SELECT ParentID FROM Folders WHERE FolderID=?";
// Gives each folder beside its parent, so one pass over the rows fills both the parent map and the
// child lists.
constexpr const char* kSelectJobTree = "SELECT FolderID,ParentID FROM Folders WHERE JobID=?";
constexpr const char* kFindByGid = "SELECT FolderID FROM Folders WHERE JobID=? AND FolderGID=?";
constexpr const char* kFindByKey = "SELECT FolderID FROM Folders WHERE JobID=? AND FolderKey=?";
// Has no job condition, so the folder found may belong to a job other than the open one;
// kSelectJob tells which.
constexpr const char* kFindByKeyInAnyJob = "SELECT FolderID FROM Folders WHERE FolderKey=?";
constexpr const char* kSelectJob = "SELECT JobID FROM Folders WHERE FolderID=?";
// The record's columns after the column fields; the job's records add the id at the end.
constexpr const char* kRecordColumns =
    "CreatedAt,CreatedBy,Folders.FolderGID,Folders.FolderKey,Folders.Name,Folders.ExcludeOnline,"
    "Folders.PresentOnline";
// The LEFT JOIN keeps a folder that has no FolderDetails row; its column fields then come back as
// NULL and ReadRecordRow leaves them out of the values.
constexpr const char* kRecordTables = " FROM Folders LEFT JOIN FolderDetails USING (FolderID)";
// FieldID is column 0 here and column 1 in the job-wide form below, and the five value columns
// follow it in the same order in both. ReadExtraRow relies on that order, so the two lists must
// change together.
constexpr const char* kSelectExtras =
    "SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM FolderExtras WHERE FolderID=?";
constexpr const char* kSelectJobExtras =
    "SELECT FolderExtras.FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue "
    "FROM FolderExtras JOIN Folders USING (FolderID) WHERE Folders.JobID=?";
constexpr const char* kSelectTags = "SELECT Tag FROM FolderTags WHERE FolderID=?";
// Every folder of the job, with a NULL tag for one without tags.
constexpr const char* kSelectJobTags =
    "SELECT Folders.FolderID,FolderTags.Tag FROM Folders LEFT JOIN FolderTags USING (FolderID) "
    "WHERE Folders.JobID=?";
// The nine parameters are bound by position in InsertFolder, from 0 for JobID to 8 for CreatedBy;
// a new column needs its bind and the count there as well.
constexpr const char* kInsertFolder =
    "INSERT INTO Folders (JobID,FolderGID,FolderKey,ParentID,Name,ExcludeOnline,PresentOnline,CreatedAt,CreatedBy) "
    "VALUES (?,?,?,?,?,?,?,?,?)";
// LAST_INSERT_ID belongs to the connection, so another workstation's insert does not disturb it.
// InsertFolder reads it after the detail inserts, which holds as long as those generate no
// auto-increment id of their own.
constexpr const char* kSelectLastId = "SELECT LAST_INSERT_ID()";
constexpr const char* kSelectInsertedKey = "SELECT FolderKey FROM Folders WHERE FolderID=LAST_INSERT_ID()";
constexpr const char* kDeleteOrderItems = "DELETE FROM OrderItems WHERE FolderID=?";
// The subfolders of a removed folder take its place in the tree.
constexpr const char* kLiftSubfolders = "UPDATE Folders SET ParentID=? WHERE ParentID=?";
constexpr const char* kDeleteFolder = "DELETE FROM Folders WHERE FolderID=?";
constexpr const char* kMoveFolder = "UPDATE Folders SET ParentID=? WHERE FolderID=?";
constexpr const char* kSetKey = "UPDATE Folders SET FolderKey=? WHERE FolderID=?";
constexpr const char* kRename = "UPDATE Folders SET Name=? WHERE FolderID=?";
constexpr const char* kSetExcludeOnline = "UPDATE Folders SET ExcludeOnline=? WHERE FolderID=?";
constexpr const char* kSetPresentOnline = "UPDATE Folders SET PresentOnline=? WHERE FolderID=?";
// All five value columns are overwritten on a duplicate, not just the one in use. A field whose
// type changed therefore leaves no old value behind in the column of its former type.
constexpr const char* kUpsertExtra =
    "INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) "
    "ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
    "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
constexpr const char* kDeleteExtra = "DELETE FROM FolderExtras WHERE FolderID=? AND FieldID=?";

// The ids of the column fields of a split, in split order.
std::vector<CObjectID> ColumnIds(const CFieldStorageSplit& split)
{
    // Callers compare this list with the one held beside a prepared statement. Order counts as
    // much as membership, because the values are bound and read by position.
    std::vector<CObjectID> ids;
    for (int i = 0; i < split.GetColumnCount(); ++i)
        ids.push_back(split.GetColumnField(i).Id);
    return ids;
}

} // namespace

// The folder data of one job in four parts that fill separately on demand: the id list, the
// records, the tree and the tags. A "loaded" flag says that the whole-job read has been done, not
// that an entry exists for a given folder, so a lookup can still miss afterwards and then reads
// that folder alone. The static functions run the SQL for the store and reach the cache through
// store.Folders().
struct CTheDocumentSQL::FolderCache {
    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;

    // The job's folder ids. InsertFolder appends at the end and clears idsSorted; GetFolders sorts
    // again before anything searches the list.
    std::vector<CObjectID> ids;
    bool idsLoaded = false;
    bool idsSorted = false;

    // A std::map because GetCachedFolderRecord hands out references to its entries: they stay
    // valid while other folders are added and end when the folder is erased or the cache is
    // dropped.
    std::map<CObjectID, CFolderRecord> records;
    bool recordsLoaded = false; // the whole job was read once
    // The record statements (one folder, the whole job) and the column fields they read.
    std::vector<CObjectID> recordColumns;
    std::shared_ptr<sql::PreparedStmt> recordStatement;
    std::shared_ptr<sql::PreparedStmt> jobRecordsStatement;
    // The column fields that detailsStatement was built for, in parameter order.
    std::vector<CObjectID> detailsColumns;
    std::shared_ptr<sql::PreparedStmt> detailsStatement;
    // field id -> the column name the statement was built for, and the statement
    std::map<CObjectID, std::pair<QString, std::shared_ptr<sql::PreparedStmt>>> fieldStatements;

    // folder -> parent (empty: top level). Not a CIdTextIndex: the job-file store has a class
    // of that name whose members clash with it at link time.
    std::map<CObjectID, CObjectID> parents;
    // parent (empty: the top level) -> children; an entry is a complete list
    CIdLinkIndex children;
    // Once set, a folder missing from `parents` or `children` is asked for singly instead of
    // reading the whole tree again.
    bool treeLoaded = false;

    // A folder present with an empty set is known to have no tags; a folder that is absent has not
    // been read yet.
    CTagsIndex tags;
    bool tagsLoaded = false;

    // Drops a held statement that the connection no longer owns (it was re-established).
    static void DropStale(CTheDocumentSQL& store, std::shared_ptr<sql::PreparedStmt>& statement)
    {
        if (statement && !store.Connection()->IsOwnStatement(*statement))
            statement.reset();
    }

    // "SELECT " + the column fields as FolderDetails columns + the record columns, then the
    // tail (the id column and the tables with the condition).
    static CStringA RecordSelect(CTheDocumentSQL& store, const CFieldStorageSplit& split, const CStringA& tail)
    {
        // With two column fields A and B the text starts "SELECT
        // FolderDetails.A,FolderDetails.B,CreatedAt,...", the names quoted. Column i of a row is
        // thus field i of the split, which ReadRecordRow depends on.
        CStringA sql = "SELECT ";
        for (int i = 0; i < split.GetColumnCount(); ++i)
            sql += (i ? ",FolderDetails." : "FolderDetails.") +
                   store.Connection()->QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
        // Without column fields the separator has to go too, or the text would begin "SELECT
        // ,CreatedAt".
        if (split.GetColumnCount() > 0)
            sql += ",";
        return sql + kRecordColumns + tail;
    }

    // The record statements for the folder field list as it is now; built again when the
    // list's column fields changed since.
    static void PrepareRecordStatements(CTheDocumentSQL& store, const CFieldStorageSplit& split)
    {
        // Stale handles are dropped before the comparison; otherwise an unchanged field list would
        // keep statements of a connection that is gone.
        FolderCache& cache = store.Folders();
        DropStale(store, cache.recordStatement);
        DropStale(store, cache.jobRecordsStatement);
        const std::vector<CObjectID> columns = ColumnIds(split);
        if (cache.recordStatement && cache.jobRecordsStatement && cache.recordColumns == columns)
            return;
        // Both statements are rebuilt together, since recordColumns describes the two of them.
        // They are emptied first and the list is set last, so if a Prepare throws, a statement is
        // still missing and the next call builds both again.
        cache.recordStatement.reset();
        cache.jobRecordsStatement.reset();
        const CStringA one = RecordSelect(store, split, CStringA(kRecordTables) + " WHERE Folders.FolderID=?");
        // The folder id goes after the record columns, so both statements keep the same positions
        // up to there and share ReadRecordRow.
        const CStringA all =
            RecordSelect(store, split, ",Folders.FolderID" + CStringA(kRecordTables) + " WHERE Folders.JobID=?");
        cache.recordStatement = store.Connection()->Prepare(one, 1);
        cache.jobRecordsStatement = store.Connection()->Prepare(all, 1);
        cache.recordColumns = columns;
    }

    // The record columns of the current row: n column-field values, then the stamp, global
    // id, key, name and the two flag words.
    static void ReadRecordRow(sql::Result& row, const CFieldStorageSplit& split, CFolderRecord& record)
    {
        // With two column fields the row is 0 and 1 for their values, 2 CreatedAt, 3 CreatedBy, 4
        // global id, 5 key, 6 name, 7 and 8 the flag words; the job statement adds the folder id
        // as 9. The order must stay that of kRecordColumns.
        const unsigned n = unsigned(split.GetColumnCount());
        sql::Value value;
        for (unsigned i = 0; i < n; ++i) {
            // A column without a value puts no entry into the values, so an unset field is absent
            // rather than stored as an empty variant.
            if (row.GetColumn(i, value)) {
                VARIANT read;
                value.ToVariant(&read);
                record.Values.SetValue(split.GetColumnField(int(i)).Id, read);
            }
        }
        const QDateTime at = row.GetColumn(n, value) ? value.ToDateTime() : QDateTime();
        const QString by = row.GetColumn(n + 1, value) ? value.ToQString() : QString();
        record.Created.Stamp(at, by);
        if (row.GetColumn(n + 2, value))
            record.Gid = value.ToStdString();
        record.Key = row.GetColumn(n + 3, value) ? value.ToCString() : CStringW();
        record.Name = row.GetColumn(n + 4, value) ? value.ToCString() : CStringW();
        // A flag word without a value reads as 0, that is, with no flag set.
        record.ExcludeOnline = row.GetColumn(n + 5, value) ? DWORD(value.ToInt()) : 0;
        record.PresentOnline = row.GetColumn(n + 6, value) ? DWORD(value.ToInt()) : 0;
    }

    // An extras row's value for the record when its field is an extra-stored folder field.
    static void ReadExtraRow(sql::Result& row, unsigned fieldColumn, const CDetailsFields& fields,
                             CFolderRecord& record)
    {
        sql::Value value;
        if (!row.GetColumn(fieldColumn, value))
            return;
        const CObjectID field(value.ToCString());
        // Skips a row whose field has left the list, and one whose field now applies to all jobs:
        // that value comes from its FolderDetails column, and a leftover extras row must not
        // replace it.
        if (!fields.HasId(field) || fields.GetById(field).Scope == DetailScopeAllJobs)
            return;
        // The value columns start right after the field id: 1 to 5 for a single folder's extras, 2
        // to 6 for the job's.
        const VARIANT read = ReadDetailExtraValue(row, fieldColumn + 1);
        if (read.vt != VT_EMPTY)
            record.Values.SetValue(field, read);
    }

    // Every folder record of the job at once; records already cached stay as they are.
    static void LoadJobRecords(CTheDocumentSQL& store)
    {
        const CDetailsFields& fields = store.GetDetailFieldSets().FolderFields;
        const CDetailsValues none;
        // Reading needs no values; the split serves here for its list of column fields.
        const CFieldStorageSplit split(fields, none, true);
        PrepareRecordStatements(store, split);
        FolderCache& cache = store.Folders();
        // The id follows the n column fields and the seven columns of kRecordColumns: with two
        // column fields it is column 9. Adding a record column shifts it.
        const unsigned idColumn = unsigned(split.GetColumnCount()) + 7;

        // The records are put together aside and enter the cache after both reads, so a failure in
        // between leaves no record without its extras.
        std::map<CObjectID, CFolderRecord> loaded;
        cache.jobRecordsStatement->Bind(0, JobValue(store.GetJobId()));
        std::unique_ptr<sql::Result> rows = cache.jobRecordsStatement->Execute();
        sql::Value value;
        while (rows && rows->Next()) {
            if (!rows->GetColumn(idColumn, value))
                continue;
            CFolderRecord record;
            record.Id = CObjectID(value.ToCString());
            ReadRecordRow(*rows, split, record);
            loaded[record.Id] = record;
        }
        // The first result is released before the extras statement runs on the same connection, as
        // MySQL accepts no new statement while a streamed result is still open.
        rows.reset();

        const std::shared_ptr<sql::PreparedStmt> extras = store.Statements().Prepare(kSelectJobExtras, 1);
        extras->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> extraRows = extras->Execute();
        while (extraRows && extraRows->Next()) {
            if (!extraRows->GetColumn(0, value))
                continue;
            const auto record = loaded.find(CObjectID(value.ToCString()));
            // The two reads are separate statements, so an extras row may belong to a folder added
            // after the first one; that row is skipped.
            if (record != loaded.end())
                ReadExtraRow(*extraRows, 1, fields, record->second);
        }
        // emplace does nothing for an id already cached, so references handed out earlier keep
        // pointing at unchanged contents.
        for (auto& entry : loaded)
            cache.records.emplace(entry.first, std::move(entry.second));
        cache.recordsLoaded = true;
    }

    // One folder's record as the single-row statements read it.
    static CFolderRecord ReadRecord(CTheDocumentSQL& store, const CObjectID& folder)
    {
        const CDetailsFields& fields = store.GetDetailFieldSets().FolderFields;
        const CDetailsValues none;
        const CFieldStorageSplit split(fields, none, true);
        PrepareRecordStatements(store, split);
        FolderCache& cache = store.Folders();

        CFolderRecord record;
        record.Id = folder;
        cache.recordStatement->Bind(0, IdValue(folder));
        std::unique_ptr<sql::Result> result = cache.recordStatement->Execute();
        // A folder without a row gives a record that holds just its id. GetCachedFolderRecord
        // caches this answer too, so the same id is not asked for again.
        if (!result || !result->Next())
            return record;
        ReadRecordRow(*result, split, record);
        // Reads the result to its end before it is released and the next statement runs.
        while (result->Next()) {
        }
        result.reset();

        const std::shared_ptr<sql::PreparedStmt> extras = store.Statements().Prepare(kSelectExtras, 1);
        extras->Bind(0, IdValue(folder));
        const std::unique_ptr<sql::Result> rows = extras->Execute();
        while (rows && rows->Next())
            ReadExtraRow(*rows, 0, fields, record);
        return record;
    }

    // The whole tree of the job: every folder's parent and every complete child list.
    static void LoadJobTree(CTheDocumentSQL& store)
    {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobTree, 1);
        statement->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        // The links are gathered before the cache is cleared, so a read that fails leaves the tree
        // as it was.
        std::vector<std::pair<CObjectID, CObjectID>> links;
        sql::Value value;
        while (rows && rows->Next()) {
            if (!rows->GetColumn(0, value))
                continue;
            const CObjectID folder(value.ToCString());
            const CObjectID parent(rows->GetColumn(1, value) ? value.ToCString() : CStringW());
            links.emplace_back(folder, parent);
        }
        FolderCache& cache = store.Folders();
        cache.parents.clear();
        cache.children.Clear();
        // The empty id stands for the top level. Marking it makes the empty list of a job without
        // folders a complete answer that needs no further query.
        cache.children.MarkLoaded(CObjectID());
        // Folders without children are marked as well, so their empty lists count as complete. The
        // rows (5, NULL) and (7, 5) give the parents 5 to empty and 7 to 5, and the lists top {5},
        // 5 {7} and 7 {}.
        for (const auto& link : links) {
            cache.parents[link.first] = link.second;
            cache.children.MarkLoaded(link.first);
        }
        for (const auto& link : links)
            cache.children.AddLink(link.second, link.first);
        cache.treeLoaded = true;
    }

    // The tags of every folder of the job; a folder without tags gets an empty set.
    static void LoadJobTags(CTheDocumentSQL& store)
    {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobTags, 1);
        statement->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        std::map<CObjectID, std::set<CStringW>> loaded;
        sql::Value value;
        while (rows && rows->Next()) {
            if (!rows->GetColumn(0, value))
                continue;
            // The lookup creates the set before the tag is tested, so a row with a NULL tag still
            // leaves an empty set. A folder with two tags comes as two rows that meet in one set.
            std::set<CStringW>& tags = loaded[CObjectID(value.ToCString())];
            if (rows->GetColumn(1, value))
                tags.insert(value.ToCString());
        }
        FolderCache& cache = store.Folders();
        // Sets already cached are kept: they were read singly or put there by this store's own
        // writes.
        for (const auto& entry : loaded)
            if (!cache.tags.Has(entry.first))
                cache.tags.Set(entry.first, entry.second);
        cache.tagsLoaded = true;
    }

    // The extras row of a folder's extra-stored field: the value in its type's column, or
    // no row for an empty value.
    static void WriteExtra(CTheDocumentSQL& store, const CObjectID& folder, const CDetailsField& field,
                           const VARIANT& value)
    {
        // Writes the row and nothing else. The callers update the cached record and fire the
        // event, which lets SetFolderDetailValues run several of these inside one transaction.
        const bool empty = value.vt == VT_EMPTY;
        const std::shared_ptr<sql::PreparedStmt> statement =
            store.Statements().Prepare(empty ? kDeleteExtra : kUpsertExtra, empty ? 2 : 7);
        // The statement is shared and just one of the five value parameters is bound below, so a
        // value bound for an earlier field must go first or it would be written into this row.
        statement->ClearBindings();
        statement->Bind(0, IdValue(folder));
        statement->Bind(1, IdValue(field.Id));
        // Parameters 2 to 6 are TextValue, IntegerValue, FloatValue, DateValue and BlobValue, so a
        // column offset of 3 binds parameter 5, the DateValue.
        if (!empty)
            statement->Bind(2 + unsigned(DetailExtraColumnOf(field.Type)), DetailBindValue(field, value));
        statement->Execute();
    }

};

// The way to the cache for all folder methods: a cache made for another job is replaced here by an
// empty one. The reference, and those to records in it, hold until the job changes or
// ResetPeopleCaches runs.
CTheDocumentSQL::FolderCache& CTheDocumentSQL::Folders()
{
    if (!m_folderCache || m_folderCache->job != GetJobId()) {
        m_folderCache = std::make_shared<FolderCache>();
        m_folderCache->job = GetJobId();
    }
    return *m_folderCache;
}

// Drops the cached people data, and with the folder cache its prepared statements; the next access
// starts with empty caches and reads the database again. References to cached records must not be
// kept across this call.
void CTheDocumentSQL::ResetPeopleCaches()
{
    m_folderCache.reset();
    m_subjectCache.reset();
    m_familyCache.reset();
    m_matchCache.reset();
    m_detailsCache.reset();
}

// Answers the cached entry itself, not a copy: the setters change the record through this
// reference. It tries the cache, then the read of the whole job if that was not done yet, then the
// single folder.
CFolderRecord& CTheDocumentSQL::GetCachedFolderRecord(const CObjectID& folder)
{
    {
        FolderCache& cache = Folders();
        const auto found = cache.records.find(folder);
        if (found != cache.records.end())
            return found->second;
        // The empty id names no folder, so it does not set off the read of the whole job.
        if (!cache.recordsLoaded && !folder.IsEmpty()) {
            FolderCache::LoadJobRecords(*this);
            const auto loaded = cache.records.find(folder);
            if (loaded != cache.records.end())
                return loaded->second;
        }
    }
    // Reached when the whole-job read does not know the folder, for instance because it was added
    // after that read.
    CFolderRecord record = FolderCache::ReadRecord(*this, folder);
    return Folders().records.emplace(folder, std::move(record)).first->second;
}

// The key is left empty, so InsertFolder makes a random one.
CObjectID CTheDocumentSQL::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{
    CFolderRecord record;
    record.Name = name;
    record.Values = values;
    return InsertFolder(record, parent);
}

// Writes the folder with its details, then enters it into each part of the cache and fires the
// events. A key, global id or creation stamp that the record brings along is kept, so a copied
// folder retains its identity; what is missing is made here.
CObjectID CTheDocumentSQL::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{
    CreatedStamp stamp = record.Created;
    if (stamp.Unstamped) {
        QDateTime now = QDateTime::currentDateTimeUtc();
        // Cuts off the milliseconds: 14:03:27.846 is stored and cached as 14:03:27.
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        stamp.Stamp(now, GetUserAtComputer());
    }
    CFolderRecord copy = record;
    CStringA gid = GetObjectGid(copy);
    if (gid.empty())
        gid = NewObjectGid();
    const CStringW key = record.Key.empty() ? MakeRandomKey() : record.Key;
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    const CFieldStorageSplit split(fields, record.Values, false);

    sql::Server& connection = *Connection();
    // The folder row and its detail rows are committed together, so a failure in the details
    // leaves no bare folder.
    RunInTransaction(connection, [&] {
        const std::unique_ptr<sql::PreparedStmt> insert = connection.Prepare(kInsertFolder, 9);
        insert->Bind(0, JobValue(GetJobId()));
        insert->Bind(1, sql::Value::TextOrNull(gid));
        insert->Bind(2, sql::Value(key));
        insert->Bind(3, IdValue(parent));
        insert->Bind(4, sql::Value(record.Name));
        insert->Bind(5, sql::Value(std::uint32_t(record.ExcludeOnline)));
        insert->Bind(6, sql::Value(std::uint32_t(record.PresentOnline)));
        // A missing time or user is stored as NULL, not as an empty value.
        insert->Bind(7, stamp.CreatedAt.isNull() ? sql::Value() : sql::Value(stamp.CreatedAt));
        insert->Bind(8, stamp.CreatedBy.isEmpty() ? sql::Value() : sql::Value(stamp.CreatedBy));
        insert->Execute();

        // It is not handed the new folder's id, so it has to follow the folder's insert directly,
        // on the same connection.
        InsertNewObjectDetails(connection, "Folder", split, false);
    });

    const CObjectID id(
        sql::Result::GetSingleValue(Statements().Prepare(kSelectLastId, 0)->Execute().get()).ToCString());
    // The key is read back from the row, so the cache holds what the database kept rather than
    // what was sent.
    const CStringW storedKey = QString::fromStdString(
        sql::Result::GetSingleValue(Statements().Prepare(kSelectInsertedKey, 0)->Execute().get()).ToStdString())
                                   .toStdU16String();
    FolderCache& cache = Folders();
    // A list that was not read yet stays untouched: its first read will bring the new folder
    // along. Appending breaks the order that FolderExists searches by, hence the cleared flag.
    if (cache.idsLoaded) {
        cache.ids.push_back(id);
        cache.idsSorted = false;
    }
    CFolderRecord cached = record;
    cached.Id = id;
    cached.Key = storedKey;
    cached.Gid = gid;
    cached.Created = stamp;
    cache.records[id] = cached;
    cache.parents[id] = parent;
    // An entry in `children` counts as a complete list. Adding the link to a parent that was not
    // read would make its list look complete with this one child, so such a parent is left for its
    // first read.
    if (cache.children.Has(parent))
        cache.children.AddLink(parent, id);
    // The new folder has no subfolders yet, so its empty list is already complete.
    cache.children.MarkLoaded(id);
    // The record's tags are not written: the new folder has none.
    cache.tags.Set(id, {});
    // The events come after the caches are in step, so a listener that asks for the folder finds
    // it.
    FireEvent(AddFolderEvent(id));
    FireEvent(FolderEvent());
    return id;
}

// Deletes the folder but not its subfolders, which move up one level: with 5 at the top and 7
// under 5, removing 5 leaves 7 at the top. The caches repeat the same steps after the commit.
void CTheDocumentSQL::RemoveFolder(const CObjectID& folder)
{
    // Asked before the delete, while the folder still has a row; both the SQL and the cached tree
    // need it for the subfolders.
    const CObjectID parent = GetParentFolder(folder);
    sql::Server& connection = *Connection();
    RunInTransaction(connection, [&] {
        const std::shared_ptr<sql::PreparedStmt> orderItems = Statements().Prepare(kDeleteOrderItems, 1);
        orderItems->Bind(0, IdValue(folder));
        orderItems->Execute();
        // The subfolders leave before their parent's row goes, so no row is left pointing at a
        // deleted folder.
        const std::shared_ptr<sql::PreparedStmt> lift = Statements().Prepare(kLiftSubfolders, 2);
        lift->Bind(0, IdValue(parent));
        lift->Bind(1, IdValue(folder));
        lift->Execute();
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteFolder, 1);
        remove->Bind(0, IdValue(folder));
        remove->Execute();
    });

    FolderCache& cache = Folders();
    // Taking one id out keeps the order of the others, so idsSorted stays true if it was.
    cache.ids.erase(std::remove(cache.ids.begin(), cache.ids.end(), folder), cache.ids.end());
    cache.records.erase(folder);
    cache.tags.Remove(folder);
    // Every subfolder now hangs under the removed folder's parent. The parent's list stays
    // complete only when the removed folder's own list was.
    for (auto& entry : cache.parents)
        if (entry.second == folder)
            entry.second = parent;
    if (cache.children.Has(folder)) {
        if (cache.children.Has(parent))
            for (const CObjectID& child : cache.children.Get(folder))
                cache.children.AddLink(parent, child);
    } else {
        // The subfolders that moved up are not known here, so the parent's list is dropped whole
        // and the next GetChildFolders reads it anew.
        cache.children.RemoveKey(parent);
    }
    // The folder goes both as a parent with a list of its own and as a child in the list of its
    // parent.
    cache.children.RemoveKey(folder);
    cache.children.RemoveValue(folder);
    cache.parents.erase(folder);

    // Subjects, families and matches refer to folders by id in caches of their own. They are
    // cleaned before the events, so listeners do not meet the removed id there.
    DropFolderFromItemCaches(folder);
    DropFolderFromFamilyCaches(folder);
    DropObjectMatches(MatchType::Folder, folder);
    FireEvent(RemoveFolderEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    const CObjectID previous = GetParentFolder(folder);
    // Must come before CanMoveFolder, which also answers false for the present parent: without
    // this test a move to the same place would raise an error instead of doing nothing.
    if (previous == parent)
        return;
    // Under itself or below itself the folder would leave the tree in a cycle.
    if (!CanMoveFolder(folder, parent))
        THROW_HR(E_INVALIDARG);
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kMoveFolder, 2);
    statement->Bind(0, IdValue(parent));
    statement->Bind(1, IdValue(folder));
    statement->Execute();

    FolderCache& cache = Folders();
    cache.parents[folder] = parent;
    // The former parent's list stays complete without the folder. The new parent's list takes it
    // only if that list was read before; otherwise its first read will find it.
    cache.children.RemoveLink(previous, folder);
    if (cache.children.Has(parent))
        cache.children.AddLink(parent, folder);
    FireEvent(MoveFolderEvent(folder, previous, parent));
    FireEvent(FolderEvent());
}

bool CTheDocumentSQL::CanChangeFolders()
{
    return true;
}

bool CTheDocumentSQL::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    if (folder == parent)
        return false;
    // Bounded by the folders seen, so a damaged tree cannot hold the walk.
    std::set<CObjectID> seen;
    // The parent itself was compared above, so the walk starts one level higher. With 5 over 7
    // over 9, moving 5 under 9 visits 7, then 5, and is refused. It ends at the empty id, the top
    // level.
    for (CObjectID p = GetParentFolder(parent); !p.IsEmpty(); p = GetParentFolder(p)) {
        if (p == folder)
            return false;
        if (!seen.insert(p).second)
            break;
    }
    // Also false when the folder already hangs there, so true means that the move is possible and
    // would change something.
    return GetParentFolder(folder) != parent;
}

// The order is that of the ids, not of names or of the tree. Sorting waits until the list is asked
// for, so adding many folders in a row costs a single sort.
QList<CObjectID> CTheDocumentSQL::GetFolders()
{
    FolderCache& cache = Folders();
    if (!cache.idsLoaded) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFolders, 1);
        statement->Bind(0, JobValue(GetJobId()));
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        cache.ids.assign(ids.begin(), ids.end());
        cache.idsLoaded = true;
        cache.idsSorted = false;
    }
    if (!cache.idsSorted) {
        std::sort(cache.ids.begin(), cache.ids.end());
        cache.ids.erase(std::unique(cache.ids.begin(), cache.ids.end()), cache.ids.end());
        cache.idsSorted = true;
    }
    return QList<CObjectID>(cache.ids.begin(), cache.ids.end());
}

bool CTheDocumentSQL::FolderExists(const CObjectID& folder)
{
    // Called for its effect on the cache: it loads and sorts the ids, which binary_search needs. A
    // folder that another workstation adds after that load is not seen until the cache is dropped.
    GetFolders();
    const FolderCache& cache = Folders();
    return std::binary_search(cache.ids.begin(), cache.ids.end(), folder);
}

// An empty parent asks for the top level. The children come in id order, because the index answers
// a std::set.
QList<CObjectID> CTheDocumentSQL::GetChildFolders(const CObjectID& parent)
{
    FolderCache& cache = Folders();
    if (!cache.children.Has(parent) && !cache.treeLoaded)
        FolderCache::LoadJobTree(*this);
    // Tested again because the tree just read, or one read earlier, may not contain this parent;
    // then its children alone are read.
    if (!cache.children.Has(parent)) {
        std::shared_ptr<sql::PreparedStmt> statement;
        if (parent.IsEmpty()) {
            statement = Statements().Prepare(kSelectTopFolders, 1);
            statement->Bind(0, JobValue(GetJobId()));
        } else {
            statement = Statements().Prepare(kSelectChildFolders, 1);
            statement->Bind(0, IdValue(parent));
        }
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        // Marked even when no row came back, so a folder without children is not queried each
        // time.
        cache.children.MarkLoaded(parent);
        for (const CObjectID& child : ids) {
            cache.children.AddLink(parent, child);
            // The same rows tell the parent of each child, which saves GetParentFolder a query.
            cache.parents[child] = parent;
        }
    }
    const std::set<CObjectID> children = cache.children.Get(parent);
    return QList<CObjectID>(children.begin(), children.end());
}

CObjectID CTheDocumentSQL::GetParentFolder(const CObjectID& folder)
{
    FolderCache& cache = Folders();
    // The empty id is no folder, so it does not set off the read of the tree; CanMoveFolder passes
    // it when the target is the top level.
    if (!cache.parents.count(folder) && !cache.treeLoaded && !folder.IsEmpty())
        FolderCache::LoadJobTree(*this);
    auto found = cache.parents.find(folder);
    if (found == cache.parents.end()) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectParent, 1);
        statement->Bind(0, IdValue(folder));
        const sql::Value parent = sql::Result::GetSingleValue(statement->Execute().get());
        // A NULL parent becomes the empty id, the same form that LoadJobTree gives to top folders.
        found = cache.parents.emplace(folder, CObjectID(parent.IsNull() ? CStringW() : parent.ToCString())).first;
    }
    return found->second;
}

QList<CObjectID> CTheDocumentSQL::GetTopFolders()
{
    return GetChildFolders(CObjectID());
}

// A copy, so changes the caller makes to it do not reach the cache.
CFolderRecord CTheDocumentSQL::GetFolderRecord(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder);
}

CStringA CTheDocumentSQL::GetFolderGID(const CObjectID& folder)
{
    return GetObjectGid(GetCachedFolderRecord(folder));
}

// Asks the database rather than the cached records, so it also finds a folder that another
// workstation added meanwhile.
CObjectID CTheDocumentSQL::FindFolderByGID(const CStringA& gid)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByGid, 2);
    statement->Bind(0, JobValue(GetJobId()));
    statement->Bind(1, sql::Value::TextOrNull(gid));
    return CObjectID(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
}

// Creates nothing: it answers the stored key, which is empty for a row without one.
CStringW CTheDocumentSQL::GetOrCreateFolderKey(const CObjectID& folder)
{
    return GetFolderKey(folder);
}

// Fires no event, unlike SetFolderKey; a caller that needs listeners to know has to tell them
// itself.
CStringW CTheDocumentSQL::RenewFolderKey(const CObjectID& folder)
{
    const CStringW key = MakeRandomKey();
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    FolderCache& cache = Folders();
    // A record not yet cached is left alone, as its first read will bring the new key.
    const auto found = cache.records.find(folder);
    if (found != cache.records.end())
        found->second.Key = key;
    return key;
}

CStringW CTheDocumentSQL::GetFolderKey(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).Key;
}

CObjectID CTheDocumentSQL::FindFolderByKey(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKey, 2);
    statement->Bind(0, JobValue(GetJobId()));
    statement->Bind(1, sql::Value(key));
    return CObjectID(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
}

// The answer may be a folder of another job, so it must not be used as one of the open job;
// GetJobOfFolder gives the job it belongs to.
CObjectID CTheDocumentSQL::FindFolderByKeyInAnyJob(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKeyInAnyJob, 1);
    statement->Bind(0, sql::Value(key));
    return CObjectID(sql::Result::GetSingleValue(statement->Execute().get()).ToCString());
}

int CTheDocumentSQL::GetJobOfFolder(const CObjectID& folder)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectJob, 1);
    statement->Bind(0, IdValue(folder));
    const sql::Value job = sql::Result::GetSingleValue(statement->Execute().get());
    // 0 stands for no job.
    return job.IsNull() ? 0 : job.ToInt();
}

CStringW CTheDocumentSQL::GetFolderName(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).Name;
}

CDetailsValues CTheDocumentSQL::GetFolderDetailValues(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).Values;
}

VARIANT CTheDocumentSQL::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
{
    return GetCachedFolderRecord(folder).Values.GetValue(field);
}

void CTheDocumentSQL::RenameFolder(const CObjectID& folder, const CStringW& name)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kRename, 2);
    statement->Bind(0, sql::Value(name));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    // The cache is touched after the statement succeeded. If the record was not cached, this call
    // reads the row, which already has the new name.
    GetCachedFolderRecord(folder).Name = name;
    FireEvent(RenameFolderEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetFolderKey(const CObjectID& folder, const CStringW& key)
{
    // Stored, so that giving keyless folders a key works as in a job file.
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    GetCachedFolderRecord(folder).Key = key;
    FireEvent(ChangeFolderEvent(folder));
    FireEvent(FolderEvent());
}

// Replaces the folder's whole set of values: the column fields in one statement, the others as an
// extras row each.
void CTheDocumentSQL::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{
    // Brings the record into the cache first, so that after the write its values just have to be
    // replaced, with no read between the commit and the event.
    GetCachedFolderRecord(folder);
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    const CFieldStorageSplit split(fields, values, true);
    sql::Server& connection = *Connection();
    auto write = [&] {
        // Without column fields the statement would have nothing after ON DUPLICATE KEY UPDATE,
        // which is not valid SQL.
        if (split.GetColumnCount() > 0) {
            FolderCache& cache = Folders();
            FolderCache::DropStale(*this, cache.detailsStatement);
            const std::vector<CObjectID> columns = ColumnIds(split);
            if (!cache.detailsStatement || cache.detailsColumns != columns) {
                // For the fields A and B this gives "INSERT INTO FolderDetails SET
                // FolderID=?,A=?,B=? ON DUPLICATE KEY UPDATE A=VALUES(A),B=VALUES(B)" with three
                // parameters. It works whether or not the folder has a details row already.
                CStringA sql = "INSERT INTO FolderDetails SET FolderID=?";
                CStringA update;
                for (int i = 0; i < split.GetColumnCount(); ++i) {
                    const CStringA q = connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
                    sql += "," + q + "=?";
                    update += (update.empty() ? "" : ",") + q + "=VALUES(" + q + ")";
                }
                // Emptied first, so a Prepare that throws leaves no statement beside a list of
                // columns it was not built for.
                cache.detailsStatement.reset();
                cache.detailsStatement =
                    connection.Prepare(sql + " ON DUPLICATE KEY UPDATE " + update, split.GetColumnCount() + 1);
                cache.detailsColumns = columns;
            }
            cache.detailsStatement->Bind(0, IdValue(folder));
            for (int i = 0; i < split.GetColumnCount(); ++i)
                cache.detailsStatement->Bind(unsigned(i + 1),
                                             DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
            cache.detailsStatement->Execute();
        }
        // Written here rather than one by one, so that nothing is cached or announced before
        // the commit.
        for (int i = 0; i < split.GetExtraCount(); ++i)
            FolderCache::WriteExtra(*this, folder, split.GetExtraField(i), split.GetExtraValue(i));
    };
    // The column fields are one statement, which succeeds or fails as a whole; with extras there
    // are several, which have to be committed together.
    if (split.GetExtraCount() == 0)
        write();
    else
        RunInTransaction(connection, write);
    GetCachedFolderRecord(folder).Values = values;
    FireEvent(FolderChangedEvent(folder));
}

void CTheDocumentSQL::SetFolderDetailValue(const CObjectID& folder, const CObjectID& fieldId, const VARIANT& value)
{
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    // An unknown field is passed over silently: nothing is written and no event fires.
    if (!fields.HasId(fieldId))
        return;
    // Setting the value already held costs no write and fires no event.
    if (DetailValuesEqual(GetCachedFolderRecord(folder).Values.GetValue(fieldId), value))
        return;
    const CDetailsField& field = fields.GetById(fieldId);
    if (field.Scope != DetailScopeAllJobs) {
        FolderCache::WriteExtra(*this, folder, field, value);
    } else {
        FolderCache& cache = Folders();
        // A column name cannot be a parameter, so each column field has its own statement, kept
        // with the name it was built for. A renamed field, or a new connection, gets a fresh one.
        auto& held = cache.fieldStatements[fieldId];
        FolderCache::DropStale(*this, held.second);
        if (!held.second || held.first != field.Name) {
            const CStringA q = Connection()->QuoteIdentifier(field.Name.toStdU16String());
            held.second.reset();
            held.second = Connection()->Prepare("INSERT INTO FolderDetails SET FolderID=?," + q +
                                                    "=? ON DUPLICATE KEY UPDATE " + q + "=VALUES(" + q + ")",
                                                2);
            held.first = field.Name;
        }
        held.second->Bind(0, IdValue(folder));
        held.second->Bind(1, DetailBindValue(field, value));
        held.second->Execute();
    }
    CFolderRecord& record = GetCachedFolderRecord(folder);
    // An empty value is removed rather than stored, which matches a record read from the database,
    // where unset fields are absent.
    if (value.vt == VT_EMPTY)
        record.Values.RemoveValue(fieldId);
    else
        record.Values.SetValue(fieldId, value);
    FireEvent(FolderChangedEvent(folder));
}

std::set<CStringW> CTheDocumentSQL::GetFolderTags(const CObjectID& folder)
{
    // The empty id has no tags and must not set off the read of the job's tags.
    if (folder.IsEmpty())
        return {};
    FolderCache& cache = Folders();
    if (!cache.tags.Has(folder) && !cache.tagsLoaded)
        FolderCache::LoadJobTags(*this);
    if (!cache.tags.Has(folder)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectTags, 1);
        statement->Bind(0, IdValue(folder));
        const std::unique_ptr<sql::Result> result = statement->Execute();
        std::set<CStringW> tags;
        sql::Value value;
        while (result && result->Next())
            if (result->GetColumn(0, value))
                tags.insert(value.ToCString());
        // An empty set is stored too, so a folder without tags is asked for once.
        cache.tags.Set(folder, tags);
    }
    return cache.tags.Get(folder);
}

void CTheDocumentSQL::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{
    if (folder.IsEmpty())
        return;
    // Replacing the tags is one transaction, so a failure leaves the old set in the database, and
    // the cache, changed afterwards, still agrees with it.
    RunInTransaction(*Connection(),
                     [&] { ReplaceObjectTags(Statements(), "FolderTags", "FolderID", IdValue(folder), tags); });
    Folders().tags.Set(folder, tags);
    FireEvent(FolderTagsEvent(folder));
    FireEvent(FolderEvent());
}

// Replaces the whole flag word. A caller that wants to change a single flag has to combine it with
// the present word first.
void CTheDocumentSQL::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetExcludeOnline, 2);
    statement->Bind(0, sql::Value(std::uint32_t(flags)));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    GetCachedFolderRecord(folder).ExcludeOnline = flags;
    FireEvent(FolderChangedEvent(folder));
    FireEvent(FolderEvent());
}

DWORD CTheDocumentSQL::GetFolderExcludeOnline(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).ExcludeOnline;
}

void CTheDocumentSQL::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetPresentOnline, 2);
    statement->Bind(0, sql::Value(std::uint32_t(flags)));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    // Changed after the statement succeeded, so a failed write leaves the cached word equal to the
    // stored one.
    GetCachedFolderRecord(folder).PresentOnline = flags;
    FireEvent(FolderChangedEvent(folder));
    FireEvent(FolderEvent());
}

DWORD CTheDocumentSQL::GetFolderPresentOnline(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).PresentOnline;
}

// Answers from the match table: the folder's entries are its images, in match order.

bool CTheDocumentSQL::IsFolderPhotographed(const CObjectID& folder)
{
    // The matches come from the match cache's side of the store, not from the folder record, so
    // nothing in FolderCache needs updating when they change.
    return AnyMatchHasImage(GetFolderMatches(folder));
}

MatchStatus CTheDocumentSQL::GetFolderMatchStatus(const CObjectID& folder)
{
    return GetMatchStatusOf(GetFolderMatches(folder));
}

CObjectID CTheDocumentSQL::GetFolderPrimaryImage(const CObjectID& folder)
{
    return GetPrimaryImageOf(GetFolderMatches(folder));
}

QList<CObjectID> CTheDocumentSQL::GetFolderMatchedImages(const CObjectID& folder)
{
    return GetFolderMatches(folder);
}

void CTheDocumentSQL::ClearFolderPrimaryImage(const CObjectID&)
{
    // The primary mark of an SQL job's entries is changed only through the match table.
}

CPoseSet CTheDocumentSQL::GetFolderImagePoses(const CObjectID& folder)
{
    return GetPosesOfImages(GetFolderMatchedImages(folder));
}

CObjectID CTheDocumentSQL::GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
{
    // The images are passed in match order.
    return GetImageWithPose(GetFolderMatchedImages(folder), pose);
}
