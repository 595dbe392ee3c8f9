// Families and family sets in the SQL job: the rows of `Families` with their detail values
// (`FamilyDetails` columns for fields of all jobs, `FamilyExtras` rows for the others),
// labels and tags, the sets of `FamilySets`, the further folders of `FamilyFolders` and the
// members of `FamilyMembers`, read through caches that the store's own writes keep in step.
// Every write reaches the database first; caches change and events fire only after it
// succeeded (after the commit where a transaction is used).
//
// Opening a job reads each kind of family data of the whole job with one statement on its
// first miss, so that walking every family costs the same few statements however many
// families the job holds; a miss after that (a row another workstation added since) reads
// the one row.

#include "document/core/documentsql.h"

#include "document/store/documentruntime.h"
#include "document/match/matchtable.h"
#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/people/sqlpeopleindex.h"
#include "document/details/details.h"
#include "foundation/systemhelpers.h"
#include "sql/sql.h"
#include "sql/statementcache.h"
#include "sql/value.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>


namespace {

// Families
constexpr const char* kSelectFamilies = "SELECT FamilyID FROM Families WHERE JobID=?";
constexpr const char* kFindByGid = "SELECT FamilyID FROM Families WHERE JobID=? AND FamilyGID=?";
constexpr const char* kFindByKey = "SELECT FamilyID FROM Families WHERE JobID=? AND FamilyKey=?";
constexpr const char* kFindByKeyInAnyJob = "SELECT FamilyID FROM Families WHERE FamilyKey=?";
constexpr const char* kSelectJob = "SELECT JobID FROM Families WHERE FamilyID=?";
// The record: detail columns first, then these (see RecordColumns).
constexpr const char* kRecordColumns =
    "Families.CreatedAt,Families.CreatedBy,Families.FamilyGID,Families.FamilyKey,Families.Name,FamilyLabels.Label "
    "FROM Families LEFT JOIN FamilyDetails USING (FamilyID) LEFT JOIN FamilyLabels ON "
    "(Families.FamilyID=FamilyLabels.FamilyID)";
constexpr const char* kSelectExtras =
    "SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM FamilyExtras WHERE FamilyID=?";
constexpr const char* kSelectJobExtras =
    "SELECT FamilyExtras.FamilyID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM FamilyExtras "
    "JOIN Families USING (FamilyID) WHERE Families.JobID=?";
constexpr const char* kFindByLabel =
    "SELECT Labels.FamilyID FROM Families LEFT JOIN FamilyLabels AS Labels USING (FamilyID) WHERE Families.JobID=? "
    "AND Labels.Label=?";
constexpr const char* kSelectTags = "SELECT Tag FROM FamilyTags WHERE FamilyID=?";
constexpr const char* kSelectJobTags =
    "SELECT FamilyTags.FamilyID,Tag FROM FamilyTags JOIN Families USING (FamilyID) WHERE Families.JobID=?";
constexpr const char* kInsertFamily =
    "INSERT INTO Families (JobID,FamilyGID,FamilyKey,FamilySetID,FolderID,Name,CreatedAt,CreatedBy) VALUES "
    "(?,?,?,?,?,?,?,?)";
constexpr const char* kInsertLabelAfterFamily = "INSERT INTO FamilyLabels (FamilyID,Label) VALUES (LAST_INSERT_ID(),?)";
constexpr const char* kSelectLastId = "SELECT LAST_INSERT_ID()";
constexpr const char* kSelectInsertedKey = "SELECT FamilyKey FROM Families WHERE FamilyID=LAST_INSERT_ID()";
constexpr const char* kDeleteOrderItems = "DELETE FROM OrderItems WHERE FamilyID=?";
constexpr const char* kDeleteFamily = "DELETE FROM Families WHERE FamilyID=?";
constexpr const char* kSetKey = "UPDATE Families SET FamilyKey=? WHERE FamilyID=?";
constexpr const char* kRename = "UPDATE Families SET Name=? WHERE FamilyID=?";
constexpr const char* kDeleteLabels = "DELETE FROM FamilyLabels WHERE FamilyID=?";
constexpr const char* kInsertLabel = "INSERT INTO FamilyLabels (FamilyID,Label) VALUES (?,?)";
constexpr const char* kUpsertExtra =
    "INSERT INTO FamilyExtras (FamilyID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) "
    "ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
    "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
constexpr const char* kDeleteExtra = "DELETE FROM FamilyExtras WHERE FamilyID=? AND FieldID=?";

// Family sets
constexpr const char* kSelectSets = "SELECT FamilySetID,FamilySetKey,Name FROM FamilySets WHERE JobID=?";
constexpr const char* kInsertSet = "INSERT INTO FamilySets (JobID,FamilySetKey,Name) VALUES (?,?,?)";
constexpr const char* kSelectInsertedSetKey = "SELECT FamilySetKey FROM FamilySets WHERE FamilySetID=LAST_INSERT_ID()";
constexpr const char* kDeleteSet = "DELETE FROM FamilySets WHERE FamilySetID=?";
constexpr const char* kRenameSet = "UPDATE FamilySets SET Name=? WHERE FamilySetID=?";
constexpr const char* kSetSetKey = "UPDATE FamilySets SET FamilySetKey=? WHERE FamilySetID=?";
constexpr const char* kFindSetByKey = "SELECT FamilySetID FROM FamilySets WHERE JobID=? AND FamilySetKey=?";

// The set and home folder of each family
constexpr const char* kSelectJobLinks = "SELECT FamilyID,FamilySetID,FolderID FROM Families WHERE JobID=?";
constexpr const char* kSelectSetOfFamily = "SELECT FamilySetID FROM Families WHERE FamilyID=?";
constexpr const char* kSelectFamiliesWithoutSet = "SELECT FamilyID FROM Families WHERE JobID=? AND FamilySetID IS NULL";
constexpr const char* kSelectFamiliesInSet = "SELECT FamilyID FROM Families WHERE JobID=? AND FamilySetID=?";
constexpr const char* kMoveFamily = "UPDATE Families SET FamilySetID=? WHERE FamilyID=?";
constexpr const char* kSelectHomeFolder = "SELECT FolderID FROM Families WHERE FamilyID=?";
constexpr const char* kSelectFamiliesWithoutFolder = "SELECT FamilyID FROM Families WHERE JobID=? AND FolderID IS NULL";
constexpr const char* kSelectFamiliesWithFolder = "SELECT FamilyID FROM Families WHERE JobID=? AND FolderID=?";
constexpr const char* kSetHomeFolder = "UPDATE Families SET FolderID=? WHERE FamilyID=?";
constexpr const char* kClearHomeFolder = "UPDATE Families SET FolderID=NULL WHERE FamilyID=?";

// Further folders
constexpr const char* kAddFurtherFolder = "INSERT IGNORE INTO FamilyFolders (FamilyID,FolderID,Type) VALUES (?,?,0)";
constexpr const char* kSelectFurtherFolders = "SELECT FolderID FROM FamilyFolders WHERE FamilyID=? AND Type>=0";
constexpr const char* kRemoveFurtherFolder = "DELETE FROM FamilyFolders WHERE FamilyID=? AND FolderID=? AND Type>=0";

// Members
constexpr const char* kSelectMembers =
    "SELECT SubjectID,SortOrder,Responsibility FROM FamilyMembers WHERE FamilyID=? AND SubjectID IS NOT NULL";
constexpr const char* kSelectJobMembers =
    "SELECT FamilyMembers.FamilyID,SubjectID,SortOrder,Responsibility FROM FamilyMembers JOIN Families USING "
    "(FamilyID) WHERE Families.JobID=? AND SubjectID IS NOT NULL";
constexpr const char* kSelectJobSubjects = "SELECT SubjectID FROM Subjects WHERE JobID=?";
constexpr const char* kSelectItemFamilies = "SELECT FamilyID FROM FamilyMembers WHERE SubjectID=?";
constexpr const char* kAddMember = "INSERT IGNORE INTO FamilyMembers (FamilyID,SubjectID) VALUES (?,?)";
constexpr const char* kRemoveMember = "DELETE FROM FamilyMembers WHERE FamilyID=? AND SubjectID=?";
constexpr const char* kSetSortOrder = "UPDATE FamilyMembers SET SortOrder=? WHERE FamilyID=? AND SubjectID=?";
constexpr const char* kSetResponsible =
    "UPDATE FamilyMembers SET Responsibility=IF(SubjectID=?,1,NULL) WHERE FamilyID=?";
constexpr const char* kClearResponsible =
    "UPDATE FamilyMembers SET Responsibility=NULL WHERE FamilyID=? AND SubjectID=?";

CObjectID ReadId(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? CObjectID(value.ToCString()) : CObjectID();
}

CStringW ReadText(sql::Result& row, unsigned column)
{
    sql::Value value;
    return row.GetColumn(column, value) ? value.ToCString() : CStringW();
}

// Column 0 of the first row as an id; empty for NULL or no row.
CObjectID SingleId(sql::PreparedStmt& statement)
{
    const std::unique_ptr<sql::Result> result = statement.Execute();
    const sql::Value value = sql::Result::GetSingleValue(result.get());
    return value.IsNull() ? CObjectID() : CObjectID(value.ToCString());
}

QList<CObjectID> ToList(const std::set<CObjectID>& ids)
{
    return QList<CObjectID>(ids.begin(), ids.end());
}

// The field list of families split over no values: every field, for reading records.
struct AllFamilyFields {
    explicit AllFamilyFields(const CDetailsFields& list) : fields(list), split(fields, none, true) {}
    CDetailsFields fields;
    CDetailsValues none;
    CFieldStorageSplit split;
};

// The text of a record SELECT after "SELECT " and before its condition: the column fields'
// FamilyDetails columns, then kRecordColumns.
CStringA RecordColumns(const sql::Server& connection, const CFieldStorageSplit& split)
{
    CStringA sql;
    for (int i = 0; i < split.GetColumnCount(); ++i)
        sql += (i ? ",FamilyDetails." : "FamilyDetails.") +
               connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
    if (split.GetColumnCount() > 0)
        sql += ",";
    return sql + kRecordColumns;
}

// One row of the record SELECT, from its first record column on, into a new record.
void ReadRecordRow(sql::Result& row, unsigned first, const CFieldStorageSplit& split, CFamilyRecord& record)
{
    const unsigned n = unsigned(split.GetColumnCount());
    sql::Value value;
    for (unsigned i = 0; i < n; ++i) {
        if (row.GetColumn(first + i, value)) {
            VARIANT read;
            value.ToVariant(&read);
            record.Values.SetValue(split.GetColumnField(int(i)).Id, read);
        }
    }
    const QDateTime at = row.GetColumn(first + n, value) ? value.ToDateTime() : QDateTime();
    const QString by = row.GetColumn(first + n + 1, value) ? value.ToQString() : QString();
    record.Created.Stamp(at, by);
    if (row.GetColumn(first + n + 2, value))
        record.Gid = value.ToStdString();
    if (row.GetColumn(first + n + 3, value))
        record.Key = value.ToCString();
    if (row.GetColumn(first + n + 4, value))
        record.Name = value.ToCString();
    if (row.GetColumn(first + n + 5, value))
        record.Label = value.ToCString();
}

// An extras row read from valueColumn on, into the record when its field is an extra-stored
// family field; other rows are ignored.
void ReadExtraRow(sql::Result& row, const CObjectID& field, unsigned valueColumn, const CDetailsFields& fields,
                  CFamilyRecord& record)
{
    if (!fields.HasId(field) || fields.GetById(field).Scope == DetailScopeAllJobs)
        return;
    const VARIANT value = ReadDetailExtraValue(row, valueColumn);
    if (value.vt != VT_EMPTY)
        record.Values.SetValue(field, value);
}

// The extras row of a family's extra-stored field: the value in its type's column, or no row
// for an empty value.
void WriteFamilyExtra(sql::StatementCache& statements, const CObjectID& family, const CDetailsField& field,
                      const VARIANT& value)
{
    const bool empty = value.vt == VT_EMPTY;
    const std::shared_ptr<sql::PreparedStmt> statement =
        statements.Prepare(empty ? kDeleteExtra : kUpsertExtra, empty ? 2 : 7);
    statement->ClearBindings();
    statement->Bind(0, IdValue(family));
    statement->Bind(1, IdValue(field.Id));
    if (!empty)
        statement->Bind(2 + unsigned(DetailExtraColumnOf(field.Type)), DetailBindValue(field, value));
    statement->Execute();
}

// Family -> one id (its set or home folder; empty for none), with the families of each id.
// This is what CIdTextIndex keeps; it is not used here because its members share their
// names with those of the job file's identifying-text index, and the linker makes the calls
// of one land in the other.
class FamilyEntryIndex {
public:
    bool Has(const CObjectID& family) const { return m_links.Has(family); }
    // The family's id; empty when it has none or no entry.
    CObjectID Get(const CObjectID& family) const
    {
        const std::set<CObjectID> ids = m_links.Get(family);
        return ids.empty() ? CObjectID() : *ids.begin();
    }
    void Set(const CObjectID& family, const CObjectID& id)
    {
        m_links.RemoveKey(family);
        m_links.AddLink(family, id);
    }
    void Remove(const CObjectID& family) { m_links.RemoveKey(family); }
    // The families entered with the id.
    std::set<CObjectID> IdsOf(const CObjectID& id) const { return m_links.KeysOf(id); }

private:
    CIdLinkIndex m_links;
};

// A kept statement with the text it was built from: a changed field list builds a new one.
struct KeptStatement {
    CStringA text;
    std::shared_ptr<sql::PreparedStmt> statement;

    sql::PreparedStmt& Get(sql::Server& connection, const CStringA& sql, int params)
    {
        if (!statement || text != sql) {
            statement = connection.Prepare(sql, params);
            text = sql;
        }
        return *statement;
    }
};

} // namespace

struct CTheDocumentSQL::FamilyCache {
    using MemberInfos = std::map<CObjectID, CFamilyMemberInfo>;

    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;

    // Families and their records
    std::vector<CObjectID> ids;
    bool idsLoaded = false;
    bool idsSorted = false;
    std::map<CObjectID, CFamilyRecord> records;
    bool recordsBulkLoaded = false;
    KeptStatement recordStatement;
    KeptStatement detailsStatement;
    std::map<CObjectID, KeptStatement> fieldStatements;
    CLabelIndex labels;
    CTagsIndex tags;
    bool tagsBulkLoaded = false;
    // Identifying text -> families, in the order they were entered.
    std::multimap<CStringW, CObjectID, NoCaseTextLess> idTexts;
    bool idTextsStale = true;

    // Family sets
    std::map<CObjectID, CFamilySetRecord> sets;
    bool setsLoaded = false;

    // Set and home folder of each family; the empty key stands for none.
    FamilyEntryIndex setOfFamily;
    CIdLinkIndex familiesOfSet;
    FamilyEntryIndex homeFolder;
    CIdLinkIndex familiesOfFolder;
    bool linksBulkLoaded = false;
    // family -> its further folders
    CIdLinkIndex foldersOfFamily;

    // Members: family -> subjects, subject -> families, and each member's attributes; a
    // family has member information exactly when its member list is loaded.
    CIdLinkIndex members;
    CIdLinkIndex familiesOfItem;
    std::map<CObjectID, MemberInfos> memberInfo;
    bool membersBulkLoaded = false;

    static void LoadAllRecords(CTheDocumentSQL& store);
    static void LoadAllTags(CTheDocumentSQL& store);
    static void LoadAllLinks(CTheDocumentSQL& store);
    static void LoadAllMembers(CTheDocumentSQL& store);
    static const std::map<CObjectID, CFamilySetRecord>& GetCachedFamilySets(CTheDocumentSQL& store);
    // Files the (family, key) rows of a whole-job read: families without an entry take the
    // row's key, and every key of the rows (and the empty key) not loaded yet is loaded with
    // all families entered under it.
    static void FillLinks(FamilyEntryIndex& of, CIdLinkIndex& lists,
                          const std::vector<std::pair<CObjectID, CObjectID>>& rows);
    // Answers a list query of a key from the lists; runs the statement when the key is not
    // loaded, filing every row's family under the key.
    static QList<CObjectID> ListQuery(CTheDocumentSQL& store, FamilyEntryIndex& of, CIdLinkIndex& lists,
                                      const CObjectID& key, const char* withoutKey, const char* withKey);
    // The entry of a family in the index; read with the statement when it has none.
    static CObjectID EntryQuery(CTheDocumentSQL& store, FamilyEntryIndex& of, CIdLinkIndex& lists,
                                const CObjectID& family, const char* sql);
    static void ForgetIdText(FamilyCache& cache, const CObjectID& family);
};

CTheDocumentSQL::FamilyCache& CTheDocumentSQL::Families()
{
    if (!m_familyCache || m_familyCache->job != GetJobId()) {
        m_familyCache = std::make_shared<FamilyCache>();
        m_familyCache->job = GetJobId();
    }
    return *m_familyCache;
}

// Records

void CTheDocumentSQL::FamilyCache::LoadAllRecords(CTheDocumentSQL& store)
{
    FamilyCache& cache = store.Families();
    const AllFamilyFields all(store.GetDetailFieldSets().FamilyFields);
    sql::Server& connection = *store.Connection();

    std::map<CObjectID, CFamilyRecord> fresh;
    std::vector<std::pair<CStringW, CObjectID>> labelled;
    std::set<CObjectID> seen;
    {
        const std::unique_ptr<sql::PreparedStmt> statement = connection.Prepare(
            "SELECT Families.FamilyID," + RecordColumns(connection, all.split) + " WHERE Families.JobID=?", 1);
        statement->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next()) {
            const CObjectID family = ReadId(*rows, 0);
            if (family.IsEmpty())
                continue;
            const CStringW label = ReadText(*rows, unsigned(all.split.GetColumnCount()) + 6);
            if (!label.empty())
                labelled.emplace_back(label, family);
            // A family with several label rows comes once per label; the first row makes it.
            if (!seen.insert(family).second || cache.records.count(family))
                continue;
            CFamilyRecord& record = fresh[family];
            record.Id = family;
            ReadRecordRow(*rows, 1, all.split, record);
        }
    }
    if (!fresh.empty()) {
        const std::shared_ptr<sql::PreparedStmt> extras = store.Statements().Prepare(kSelectJobExtras, 1);
        extras->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> rows = extras->Execute();
        while (rows && rows->Next()) {
            const auto found = fresh.find(ReadId(*rows, 0));
            if (found != fresh.end())
                ReadExtraRow(*rows, ReadId(*rows, 1), 2, all.fields, found->second);
        }
    }

    cache.records.insert(fresh.begin(), fresh.end());
    for (const auto& entry : labelled)
        cache.labels.AddLink(entry.first, entry.second);
    if (!cache.idsLoaded) {
        cache.ids.assign(seen.begin(), seen.end());
        cache.idsLoaded = true;
        cache.idsSorted = true;
    }
    cache.recordsBulkLoaded = true;
}

CFamilyRecord& CTheDocumentSQL::GetCachedFamilyRecord(const CObjectID& family)
{
    FamilyCache& cache = Families();
    auto found = cache.records.find(family);
    if (found != cache.records.end())
        return found->second;
    if (!cache.recordsBulkLoaded) {
        FamilyCache::LoadAllRecords(*this);
        found = cache.records.find(family);
        if (found != cache.records.end())
            return found->second;
    }

    CFamilyRecord record;
    record.Id = family;
    const AllFamilyFields all(GetDetailFieldSets().FamilyFields);
    sql::Server& connection = *Connection();
    sql::PreparedStmt& statement = cache.recordStatement.Get(
        connection, "SELECT " + RecordColumns(connection, all.split) + " WHERE Families.FamilyID=?", 1);
    statement.Bind(0, IdValue(family));
    std::unique_ptr<sql::Result> result = statement.Execute();
    if (result && result->Next()) {
        ReadRecordRow(*result, 0, all.split, record);
        while (result->Next()) {
        }
        result.reset();

        const std::shared_ptr<sql::PreparedStmt> extras = Statements().Prepare(kSelectExtras, 1);
        extras->Bind(0, IdValue(family));
        const std::unique_ptr<sql::Result> rows = extras->Execute();
        while (rows && rows->Next())
            ReadExtraRow(*rows, ReadId(*rows, 0), 1, all.fields, record);
    }
    return cache.records.emplace(family, record).first->second;
}

CObjectID CTheDocumentSQL::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                                     const CDetailsValues& values)
{
    CFamilyRecord record;
    record.Name = name;
    record.Values = values;
    return InsertFamily(record, set, folder);
}

CObjectID CTheDocumentSQL::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    CreatedStamp stamp = record.Created;
    if (stamp.Unstamped) {
        QDateTime now = QDateTime::currentDateTimeUtc();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        stamp.Stamp(now, GetUserAtComputer());
    }
    CFamilyRecord copy = record;
    CStringA gid = GetObjectGid(copy);
    if (gid.empty())
        gid = NewObjectGid();
    const CStringW key = record.Key.empty() ? MakeRandomKey() : record.Key;
    const CDetailsFields fields = GetDetailFieldSets().FamilyFields;
    const CFieldStorageSplit split(fields, record.Values, false);

    sql::Server& connection = *Connection();
    RunInTransaction(connection, [&] {
        const std::unique_ptr<sql::PreparedStmt> insert = connection.Prepare(kInsertFamily, 8);
        insert->Bind(0, JobValue(GetJobId()));
        insert->Bind(1, sql::Value::TextOrNull(gid));
        insert->Bind(2, sql::Value(key));
        insert->Bind(3, IdValue(set));
        insert->Bind(4, IdValue(folder));
        insert->Bind(5, sql::Value(record.Name));
        insert->Bind(6, stamp.CreatedAt.isNull() ? sql::Value() : sql::Value(stamp.CreatedAt));
        insert->Bind(7, stamp.CreatedBy.isEmpty() ? sql::Value() : sql::Value(stamp.CreatedBy));
        insert->Execute();

        InsertNewObjectDetails(connection, "Family", split, false);
        if (!record.Label.empty()) {
            const std::unique_ptr<sql::PreparedStmt> label = connection.Prepare(kInsertLabelAfterFamily, 1);
            label->Bind(0, sql::Value(record.Label));
            label->Execute();
        }
    });

    const CObjectID id(
        sql::Result::GetSingleValue(Statements().Prepare(kSelectLastId, 0)->Execute().get()).ToCString());
    const CStringW storedKey =
        sql::Result::GetSingleValue(Statements().Prepare(kSelectInsertedKey, 0)->Execute().get()).ToCString();

    FamilyCache& cache = Families();
    if (cache.idsLoaded) {
        cache.ids.push_back(id);
        cache.idsSorted = false;
    }
    CFamilyRecord cached = record;
    cached.Id = id;
    cached.Key = storedKey;
    cached.Gid = gid;
    cached.Created = stamp;
    cached.Tags.clear();
    cache.records[id] = cached;
    cache.tags.Set(id, {});
    if (!record.Label.empty() && cache.labels.Has(record.Label))
        cache.labels.AddLink(record.Label, id);
    cache.idTextsStale = true;
    cache.setOfFamily.Set(id, set);
    if (cache.familiesOfSet.Has(set))
        cache.familiesOfSet.AddLink(set, id);
    cache.homeFolder.Set(id, folder);
    if (cache.familiesOfFolder.Has(folder))
        cache.familiesOfFolder.AddLink(folder, id);
    cache.foldersOfFamily.MarkLoaded(id);
    cache.members.MarkLoaded(id);
    cache.memberInfo[id];

    FireEvent(AddFamilyEvent(id));
    FireEvent(FamilyEvent());
    if (!folder.IsEmpty())
        FireEvent(FolderEvent());
    return id;
}

void CTheDocumentSQL::RemoveFamily(const CObjectID& family)
{
    RunInTransaction(*Connection(), [&] {
        const std::shared_ptr<sql::PreparedStmt> orderItems = Statements().Prepare(kDeleteOrderItems, 1);
        orderItems->Bind(0, IdValue(family));
        orderItems->Execute();
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteFamily, 1);
        remove->Bind(0, IdValue(family));
        remove->Execute();
    });

    FamilyCache& cache = Families();
    cache.ids.erase(std::remove(cache.ids.begin(), cache.ids.end(), family), cache.ids.end());
    cache.records.erase(family);
    cache.labels.RemoveValue(family);
    cache.tags.Remove(family);
    FamilyCache::ForgetIdText(cache, family);
    cache.setOfFamily.Remove(family);
    cache.familiesOfSet.RemoveValue(family);
    cache.homeFolder.Remove(family);
    cache.familiesOfFolder.RemoveValue(family);
    cache.foldersOfFamily.RemoveKey(family);
    cache.members.RemoveKey(family);
    cache.familiesOfItem.RemoveValue(family);
    cache.memberInfo.erase(family);
    DropObjectMatches(MatchType::Family, family);

    FireEvent(RemoveFamilyEvent(family));
    FireEvent(FamilyEvent());
}

QList<CObjectID> CTheDocumentSQL::GetFamilies()
{
    FamilyCache& cache = Families();
    if (!cache.idsLoaded) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFamilies, 1);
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

bool CTheDocumentSQL::FamilyExists(const CObjectID& family)
{
    GetFamilies();
    const FamilyCache& cache = Families();
    return std::binary_search(cache.ids.begin(), cache.ids.end(), family);
}

CFamilyRecord CTheDocumentSQL::GetFamilyRecord(const CObjectID& family)
{
    return GetCachedFamilyRecord(family);
}

CStringA CTheDocumentSQL::GetFamilyGID(const CObjectID& family)
{
    return GetObjectGid(GetCachedFamilyRecord(family));
}

CObjectID CTheDocumentSQL::FindFamilyByGID(const CStringA& gid)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByGid, 2);
    statement->Bind(0, JobValue(GetJobId()));
    statement->Bind(1, sql::Value::TextOrNull(gid));
    return SingleId(*statement);
}

CStringW CTheDocumentSQL::GetOrCreateFamilyKey(const CObjectID& family)
{
    return GetFamilyKey(family);
}

CStringW CTheDocumentSQL::RenewFamilyKey(const CObjectID& family)
{
    const CStringW key = MakeRandomKey();
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(family));
    statement->Execute();
    FamilyCache& cache = Families();
    const auto found = cache.records.find(family);
    if (found != cache.records.end())
        found->second.Key = key;
    return key;
}

CStringW CTheDocumentSQL::GetFamilyKey(const CObjectID& family)
{
    return GetCachedFamilyRecord(family).Key;
}

CObjectID CTheDocumentSQL::FindFamilyByKey(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKey, 2);
    statement->Bind(0, JobValue(GetJobId()));
    statement->Bind(1, sql::Value(key));
    return SingleId(*statement);
}

CObjectID CTheDocumentSQL::FindFamilyByKeyInAnyJob(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKeyInAnyJob, 1);
    statement->Bind(0, sql::Value(key));
    return SingleId(*statement);
}

int CTheDocumentSQL::GetJobOfFamily(const CObjectID& family)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectJob, 1);
    statement->Bind(0, IdValue(family));
    const sql::Value job = sql::Result::GetSingleValue(statement->Execute().get());
    return job.IsNull() ? 0 : job.ToInt();
}

CStringW CTheDocumentSQL::GetFamilyLabel(const CObjectID& family)
{
    return GetCachedFamilyRecord(family).Label;
}

QList<CObjectID> CTheDocumentSQL::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{
    const QList<CObjectID> labelled = FindFamiliesByLabel(label);
    QList<CObjectID> inFolder;
    for (const CObjectID& family : labelled)
        if (GetFamilyFolder(family) == folder)
            inFolder.append(family);
    return inFolder.isEmpty() ? labelled : inFolder;
}

QList<CObjectID> CTheDocumentSQL::FindFamiliesByLabel(const CStringW& label)
{
    if (label.empty())
        return {};
    FamilyCache& cache = Families();
    if (!cache.labels.Has(label) && !cache.recordsBulkLoaded)
        FamilyCache::LoadAllRecords(*this);
    if (!cache.labels.Has(label)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByLabel, 2);
        statement->Bind(0, JobValue(GetJobId()));
        statement->Bind(1, sql::Value(label));
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        cache.labels.MarkLoaded(label);
        for (const CObjectID& family : ids)
            cache.labels.AddLink(label, family);
    }
    return ToList(cache.labels.Get(label));
}

CStringW CTheDocumentSQL::GetFamilyName(const CObjectID& family)
{
    return GetCachedFamilyRecord(family).Name;
}

CDetailsValues CTheDocumentSQL::GetFamilyDetailValues(const CObjectID& family)
{
    return GetCachedFamilyRecord(family).Values;
}

VARIANT CTheDocumentSQL::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{
    return GetCachedFamilyRecord(family).Values.GetValue(field);
}

void CTheDocumentSQL::RenameFamily(const CObjectID& family, const CStringW& name)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kRename, 2);
    statement->Bind(0, sql::Value(name));
    statement->Bind(1, IdValue(family));
    statement->Execute();
    FamilyCache& cache = Families();
    const auto found = cache.records.find(family);
    if (found != cache.records.end())
        found->second.Name = name;
    FireEvent(RenameFamilyEvent(family));
    FireEvent(FamilyEvent());
}

void CTheDocumentSQL::SetFamilyKey(const CObjectID& family, const CStringW& key)
{
    // Stored, so that giving keyless families a key works as in a job file.
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(family));
    statement->Execute();
    FamilyCache& cache = Families();
    const auto found = cache.records.find(family);
    if (found != cache.records.end())
        found->second.Key = key;
    FireEvent(ChangeFamilyEvent(family));
    FireEvent(FamilyEvent());
}

void CTheDocumentSQL::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{
    // One transaction, so that a failed insert does not leave the family without its label.
    RunInTransaction(*Connection(), [&] {
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteLabels, 1);
        remove->Bind(0, IdValue(family));
        remove->Execute();
        if (!label.empty()) {
            const std::shared_ptr<sql::PreparedStmt> insert = Statements().Prepare(kInsertLabel, 2);
            insert->Bind(0, IdValue(family));
            insert->Bind(1, sql::Value(label));
            insert->Execute();
        }
    });
    FamilyCache& cache = Families();
    const auto found = cache.records.find(family);
    if (found != cache.records.end())
        found->second.Label = label;
    cache.labels.RemoveValue(family);
    if (!label.empty() && cache.labels.Has(label))
        cache.labels.AddLink(label, family);
    FireEvent(ChangeFamilyEvent(family));
    FireEvent(FamilyEvent());
}

void CTheDocumentSQL::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{
    GetCachedFamilyRecord(family);
    const CDetailsFields fields = GetDetailFieldSets().FamilyFields;
    const CFieldStorageSplit split(fields, values, true);
    sql::Server& connection = *Connection();
    auto write = [&] {
        if (split.GetColumnCount() > 0) {
            CStringA sql = "INSERT INTO FamilyDetails SET FamilyID=?";
            CStringA update;
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                const CStringA q = connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
                sql += "," + q + "=?";
                update += (update.empty() ? "" : ",") + q + "=VALUES(" + q + ")";
            }
            sql::PreparedStmt& statement = Families().detailsStatement.Get(
                connection, sql + " ON DUPLICATE KEY UPDATE " + update, split.GetColumnCount() + 1);
            statement.Bind(0, IdValue(family));
            for (int i = 0; i < split.GetColumnCount(); ++i)
                statement.Bind(unsigned(i + 1), DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
            statement.Execute();
        }
        // Written here rather than one by one, so that nothing is cached or announced before
        // the commit.
        for (int i = 0; i < split.GetExtraCount(); ++i)
            WriteFamilyExtra(Statements(), family, split.GetExtraField(i), split.GetExtraValue(i));
    };
    if (split.GetExtraCount() == 0)
        write();
    else
        RunInTransaction(connection, write);

    FamilyCache& cache = Families();
    GetCachedFamilyRecord(family).Values = values;
    cache.idTextsStale = true;
    FireEvent(ChangeFamilyEvent(family));
}

void CTheDocumentSQL::SetFamilyDetailValue(const CObjectID& family, const CObjectID& fieldId, const VARIANT& value)
{
    const CDetailsFields fields = GetDetailFieldSets().FamilyFields;
    if (!fields.HasId(fieldId))
        return;
    if (DetailValuesEqual(GetCachedFamilyRecord(family).Values.GetValue(fieldId), value))
        return;
    const CDetailsField& field = fields.GetById(fieldId);
    if (field.Scope != DetailScopeAllJobs) {
        WriteFamilyExtra(Statements(), family, field, value);
    } else {
        sql::Server& connection = *Connection();
        const CStringA q = connection.QuoteIdentifier(field.Name.toStdU16String());
        sql::PreparedStmt& statement = Families().fieldStatements[fieldId].Get(
            connection, "INSERT INTO FamilyDetails SET FamilyID=?," + q + "=? ON DUPLICATE KEY UPDATE " + q +
                            "=VALUES(" + q + ")",
            2);
        statement.Bind(0, IdValue(family));
        statement.Bind(1, DetailBindValue(field, value));
        statement.Execute();
    }
    CFamilyRecord& record = GetCachedFamilyRecord(family);
    if (value.vt == VT_EMPTY)
        record.Values.RemoveValue(fieldId);
    else
        record.Values.SetValue(fieldId, value);
    Families().idTextsStale = true;
    FireEvent(ChangeFamilyEvent(family));
}

// Tags

void CTheDocumentSQL::FamilyCache::LoadAllTags(CTheDocumentSQL& store)
{
    FamilyCache& cache = store.Families();
    std::map<CObjectID, std::set<CStringW>> read;
    for (const CObjectID& family : store.GetFamilies())
        read[family];
    const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobTags, 1);
    statement->Bind(0, JobValue(store.GetJobId()));
    const std::unique_ptr<sql::Result> rows = statement->Execute();
    sql::Value value;
    while (rows && rows->Next()) {
        const CObjectID family = ReadId(*rows, 0);
        if (!family.IsEmpty() && rows->GetColumn(1, value))
            read[family].insert(value.ToCString());
    }
    for (const auto& entry : read)
        if (!cache.tags.Has(entry.first))
            cache.tags.Set(entry.first, entry.second);
    cache.tagsBulkLoaded = true;
}

std::set<CStringW> CTheDocumentSQL::GetFamilyTags(const CObjectID& family)
{
    if (family.IsEmpty())
        return {};
    FamilyCache& cache = Families();
    if (!cache.tags.Has(family) && !cache.tagsBulkLoaded)
        FamilyCache::LoadAllTags(*this);
    if (!cache.tags.Has(family)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectTags, 1);
        statement->Bind(0, IdValue(family));
        const std::unique_ptr<sql::Result> result = statement->Execute();
        std::set<CStringW> tags;
        sql::Value value;
        while (result && result->Next())
            if (result->GetColumn(0, value))
                tags.insert(value.ToCString());
        cache.tags.Set(family, tags);
    }
    return cache.tags.Get(family);
}

void CTheDocumentSQL::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{
    if (family.IsEmpty())
        return;
    RunInTransaction(*Connection(),
                     [&] { ReplaceObjectTags(Statements(), "FamilyTags", "FamilyID", IdValue(family), tags); });
    Families().tags.Set(family, tags);
    FireEvent(FamilyTagsEvent(family));
    FireEvent(FamilyEvent());
}

// Identifying texts

void CTheDocumentSQL::FamilyCache::ForgetIdText(FamilyCache& cache, const CObjectID& family)
{
    for (auto p = cache.idTexts.begin(); p != cache.idTexts.end();)
        p = p->second == family ? cache.idTexts.erase(p) : std::next(p);
}

QList<CObjectID> CTheDocumentSQL::FindFamiliesByIdText(const CStringW& text)
{
    FamilyCache& cache = Families();
    if (cache.idTextsStale) {
        cache.idTexts.clear();
        const CDetailsFields fields = GetDetailFieldSets().FamilyFields;
        for (const CObjectID& family : GetFamilies()) {
            const QString idText = GetDetailsIdText(fields, GetCachedFamilyRecord(family).Values);
            if (!idText.isEmpty())
                cache.idTexts.emplace(idText.toStdU16String(), family);
        }
        cache.idTextsStale = false;
    }
    QList<CObjectID> ids;
    const auto range = cache.idTexts.equal_range(text);
    for (auto p = range.first; p != range.second; ++p)
        ids.append(p->second);
    return ids;
}

void CTheDocumentSQL::ResetFamilyIdIndex()
{
    FamilyCache& cache = Families();
    cache.idTexts.clear();
    cache.idTextsStale = true;
}

// Family sets

const std::map<CObjectID, CFamilySetRecord>& CTheDocumentSQL::FamilyCache::GetCachedFamilySets(
    CTheDocumentSQL& store)
{
    FamilyCache& cache = store.Families();
    if (!cache.setsLoaded) {
        std::map<CObjectID, CFamilySetRecord> sets;
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectSets, 1);
        statement->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next()) {
            CFamilySetRecord record;
            record.Id = ReadId(*rows, 0);
            record.Key = ReadText(*rows, 1);
            record.Name = ReadText(*rows, 2);
            sets.emplace(record.Id, record);
        }
        cache.sets = std::move(sets);
        cache.setsLoaded = true;
    }
    return cache.sets;
}

QList<CObjectID> CTheDocumentSQL::GetFamilySets()
{
    QList<CObjectID> ids;
    for (const auto& entry : FamilyCache::GetCachedFamilySets(*this))
        if (!entry.first.IsEmpty())
            ids.append(entry.first);
    return ids;
}

CObjectID CTheDocumentSQL::AddFamilySet(const CStringW& name)
{
    CFamilySetRecord record;
    record.Name = name;
    return InsertFamilySet(record);
}

CObjectID CTheDocumentSQL::InsertFamilySet(const CFamilySetRecord& record)
{
    {
        const std::unique_ptr<sql::PreparedStmt> insert = Connection()->Prepare(kInsertSet, 3);
        insert->Bind(0, JobValue(GetJobId()));
        insert->Bind(1, sql::Value(record.Key.empty() ? MakeRandomKey() : record.Key));
        insert->Bind(2, sql::Value(record.Name));
        insert->Execute();
    }
    const CObjectID id(Statements().GetLastInsertId());
    const CStringW storedKey =
        sql::Result::GetSingleValue(Statements().Prepare(kSelectInsertedSetKey, 0)->Execute().get()).ToCString();

    FamilyCache& cache = Families();
    if (cache.setsLoaded) {
        // What the database holds, as another workstation reads it: the further text and
        // number have no column.
        CFamilySetRecord cached;
        cached.Id = id;
        cached.Key = storedKey;
        cached.Name = record.Name;
        cache.sets[id] = cached;
    }
    // A new set has no families.
    cache.familiesOfSet.MarkLoaded(id);
    FireEvent(AddFamilySetEvent(id));
    return id;
}

void CTheDocumentSQL::RemoveFamilySet(const CObjectID& set)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kDeleteSet, 1);
    statement->Bind(0, IdValue(set));
    statement->Execute();

    FamilyCache& cache = Families();
    if (cache.setsLoaded)
        cache.sets.erase(set);
    // What became of the set's families is the database's business: their sets, and the
    // list of families without a set, are read again.
    cache.familiesOfSet.RemoveKey(set);
    cache.familiesOfSet.RemoveKey(CObjectID());
    for (const CObjectID& family : cache.setOfFamily.IdsOf(set))
        cache.setOfFamily.Remove(family);
    FireEvent(RemoveFamilySetEvent(set));
}

void CTheDocumentSQL::RenameFamilySet(const CObjectID& set, const CStringW& name)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kRenameSet, 2);
    statement->Bind(0, sql::Value(name));
    statement->Bind(1, IdValue(set));
    statement->Execute();
    FamilyCache& cache = Families();
    const auto found = cache.sets.find(set);
    if (found != cache.sets.end())
        found->second.Name = name;
    FireEvent(RenameFamilySetEvent(set));
}

CStringW CTheDocumentSQL::GetFamilySetName(const CObjectID& set)
{
    return GetFamilySet(set).Name;
}

CFamilySetRecord CTheDocumentSQL::GetFamilySet(const CObjectID& set)
{
    const auto& sets = FamilyCache::GetCachedFamilySets(*this);
    const auto found = sets.find(set);
    return found == sets.end() ? CFamilySetRecord() : found->second;
}

CStringW CTheDocumentSQL::RenewFamilySetKey(const CObjectID& set)
{
    const CStringW key = MakeRandomKey();
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, IdValue(set));
    statement->Execute();
    FamilyCache& cache = Families();
    const auto found = cache.sets.find(set);
    if (found != cache.sets.end())
        found->second.Key = key;
    return key;
}

CStringW CTheDocumentSQL::GetFamilySetKey(const CObjectID& set)
{
    return GetFamilySet(set).Key;
}

CObjectID CTheDocumentSQL::FindFamilySetByKey(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindSetByKey, 2);
    statement->Bind(0, JobValue(GetJobId()));
    statement->Bind(1, sql::Value(key));
    return SingleId(*statement);
}

// The set and home folder of each family

void CTheDocumentSQL::FamilyCache::FillLinks(FamilyEntryIndex& of, CIdLinkIndex& lists,
                                             const std::vector<std::pair<CObjectID, CObjectID>>& rows)
{
    std::set<CObjectID> keys{CObjectID()};
    for (const auto& row : rows)
        keys.insert(row.second);
    std::set<CObjectID> loaded;
    for (const CObjectID& key : keys)
        if (lists.Has(key))
            loaded.insert(key);
    // An entry the cache already holds is the cache's own, kept in step by this store.
    for (const auto& row : rows) {
        if (of.Has(row.first))
            continue;
        of.Set(row.first, row.second);
        if (loaded.count(row.second))
            lists.AddLink(row.second, row.first);
    }
    for (const CObjectID& key : keys) {
        if (loaded.count(key))
            continue;
        lists.MarkLoaded(key);
        for (const CObjectID& family : of.IdsOf(key))
            lists.AddLink(key, family);
    }
}

void CTheDocumentSQL::FamilyCache::LoadAllLinks(CTheDocumentSQL& store)
{
    FamilyCache& cache = store.Families();
    std::vector<std::pair<CObjectID, CObjectID>> sets;
    std::vector<std::pair<CObjectID, CObjectID>> folders;
    const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobLinks, 1);
    statement->Bind(0, JobValue(store.GetJobId()));
    const std::unique_ptr<sql::Result> rows = statement->Execute();
    while (rows && rows->Next()) {
        const CObjectID family = ReadId(*rows, 0);
        if (family.IsEmpty())
            continue;
        sets.emplace_back(family, ReadId(*rows, 1));
        folders.emplace_back(family, ReadId(*rows, 2));
    }
    FillLinks(cache.setOfFamily, cache.familiesOfSet, sets);
    FillLinks(cache.homeFolder, cache.familiesOfFolder, folders);
    cache.linksBulkLoaded = true;
}

QList<CObjectID> CTheDocumentSQL::FamilyCache::ListQuery(CTheDocumentSQL& store, FamilyEntryIndex& of,
                                                         CIdLinkIndex& lists, const CObjectID& key,
                                                         const char* withoutKey, const char* withKey)
{
    if (!lists.Has(key) && !store.Families().linksBulkLoaded)
        LoadAllLinks(store);
    if (!lists.Has(key)) {
        std::shared_ptr<sql::PreparedStmt> statement;
        if (key.IsEmpty()) {
            statement = store.Statements().Prepare(withoutKey, 1);
            statement->Bind(0, JobValue(store.GetJobId()));
        } else {
            statement = store.Statements().Prepare(withKey, 2);
            statement->Bind(0, JobValue(store.GetJobId()));
            statement->Bind(1, IdValue(key));
        }
        const QList<CObjectID> ids = ReadIdColumn(statement->Execute().get());
        lists.MarkLoaded(key);
        for (const CObjectID& family : ids) {
            // A family read under another key before leaves that key's list.
            if (of.Has(family)) {
                const CObjectID previous = of.Get(family);
                if (previous != key)
                    lists.RemoveLink(previous, family);
            }
            of.Set(family, key);
            lists.AddLink(key, family);
        }
    }
    return ToList(lists.Get(key));
}

CObjectID CTheDocumentSQL::FamilyCache::EntryQuery(CTheDocumentSQL& store, FamilyEntryIndex& of, CIdLinkIndex& lists,
                                                   const CObjectID& family, const char* sql)
{
    if (!of.Has(family) && !store.Families().linksBulkLoaded)
        LoadAllLinks(store);
    if (!of.Has(family)) {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(sql, 1);
        statement->Bind(0, IdValue(family));
        const CObjectID key = SingleId(*statement);
        of.Set(family, key);
        if (lists.Has(key))
            lists.AddLink(key, family);
    }
    return of.Get(family);
}

QList<CObjectID> CTheDocumentSQL::GetFamiliesInSet(const CObjectID& set)
{
    FamilyCache& cache = Families();
    return FamilyCache::ListQuery(*this, cache.setOfFamily, cache.familiesOfSet, set, kSelectFamiliesWithoutSet,
                                  kSelectFamiliesInSet);
}

CObjectID CTheDocumentSQL::GetFamilySetOfFamily(const CObjectID& family)
{
    FamilyCache& cache = Families();
    return FamilyCache::EntryQuery(*this, cache.setOfFamily, cache.familiesOfSet, family, kSelectSetOfFamily);
}

void CTheDocumentSQL::MoveFamily(const CObjectID& family, const CObjectID& set)
{
    const CObjectID previous = GetFamilySetOfFamily(family);
    if (previous == set)
        return;
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kMoveFamily, 2);
    statement->Bind(0, IdValue(set));
    statement->Bind(1, IdValue(family));
    statement->Execute();

    FamilyCache& cache = Families();
    cache.setOfFamily.Set(family, set);
    cache.familiesOfSet.RemoveLink(previous, family);
    if (cache.familiesOfSet.Has(set))
        cache.familiesOfSet.AddLink(set, family);
    FireEvent(MoveFamilyEvent(family, previous, set));
    FireEvent(FamilyEvent());
}

bool CTheDocumentSQL::CanChangeFamilies()
{
    return true;
}

bool CTheDocumentSQL::CanChangeFamily(const CObjectID&)
{
    return true;
}

QList<CObjectID> CTheDocumentSQL::GetFamiliesWithFolder(const CObjectID& folder)
{
    FamilyCache& cache = Families();
    return FamilyCache::ListQuery(*this, cache.homeFolder, cache.familiesOfFolder, folder,
                                  kSelectFamiliesWithoutFolder, kSelectFamiliesWithFolder);
}

QList<CObjectID> CTheDocumentSQL::GetFamiliesWithoutFolder()
{
    return GetFamiliesWithFolder(CObjectID());
}

CObjectID CTheDocumentSQL::GetFamilyFolder(const CObjectID& family)
{
    FamilyCache& cache = Families();
    return FamilyCache::EntryQuery(*this, cache.homeFolder, cache.familiesOfFolder, family, kSelectHomeFolder);
}

bool CTheDocumentSQL::HasFamilyFolder(const CObjectID& family)
{
    return !GetFamilyFolder(family).IsEmpty();
}

void CTheDocumentSQL::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{
    std::shared_ptr<sql::PreparedStmt> statement;
    if (folder.IsEmpty()) {
        statement = Statements().Prepare(kClearHomeFolder, 1);
        statement->Bind(0, IdValue(family));
    } else {
        statement = Statements().Prepare(kSetHomeFolder, 2);
        statement->Bind(0, IdValue(folder));
        statement->Bind(1, IdValue(family));
    }
    statement->Execute();

    // The home folder is no row of FamilyFolders, so it does not join the further folders.
    FamilyCache& cache = Families();
    cache.familiesOfFolder.RemoveValue(family);
    cache.homeFolder.Set(family, folder);
    if (cache.familiesOfFolder.Has(folder))
        cache.familiesOfFolder.AddLink(folder, family);
    FireEvent(FamilyFolderEvent(family, folder));
}

// Further folders

void CTheDocumentSQL::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kAddFurtherFolder, 2);
    statement->Bind(0, IdValue(family));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    FamilyCache& cache = Families();
    if (cache.foldersOfFamily.Has(family))
        cache.foldersOfFamily.AddLink(family, folder);
    FireEvent(FamilyAddFolderEvent(family, folder));
    FireEvent(FamilyFolderEvent(family, folder));
    FireEvent(FamilyEvent());
    FireEvent(FolderEvent());
}

QList<CObjectID> CTheDocumentSQL::GetFamilyFolders(const CObjectID& family)
{
    FamilyCache& cache = Families();
    if (!cache.foldersOfFamily.Has(family)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFurtherFolders, 1);
        statement->Bind(0, IdValue(family));
        const QList<CObjectID> folders = ReadIdColumn(statement->Execute().get());
        cache.foldersOfFamily.MarkLoaded(family);
        for (const CObjectID& folder : folders)
            cache.foldersOfFamily.AddLink(family, folder);
    }
    return ToList(cache.foldersOfFamily.Get(family));
}

bool CTheDocumentSQL::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{
    return GetFamilyFolders(family).contains(folder);
}

void CTheDocumentSQL::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{
    // No folder is no membership, as adding to no folder is none.
    if (folder.IsEmpty())
        return;
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kRemoveFurtherFolder, 2);
    statement->Bind(0, IdValue(family));
    statement->Bind(1, IdValue(folder));
    statement->Execute();
    Families().foldersOfFamily.RemoveLink(family, folder);
    FireEvent(FamilyRemoveFolderEvent(family, folder));
    FireEvent(FamilyFolderEvent(family, folder));
    FireEvent(FamilyEvent());
    FireEvent(FolderEvent());
    if (GetFamilyFolder(family) == folder)
        SetFamilyFolder(family, CObjectID());
}

// Members

void CTheDocumentSQL::FamilyCache::LoadAllMembers(CTheDocumentSQL& store)
{
    FamilyCache& cache = store.Families();
    struct Row {
        CObjectID family;
        CObjectID subject;
        CFamilyMemberInfo info;
    };
    std::vector<Row> rows;
    {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobMembers, 1);
        statement->Bind(0, JobValue(store.GetJobId()));
        const std::unique_ptr<sql::Result> result = statement->Execute();
        sql::Value value;
        while (result && result->Next()) {
            Row row{ReadId(*result, 0), ReadId(*result, 1), {}};
            row.info.SortOrder = ReadText(*result, 2);
            row.info.Responsible = result->GetColumn(3, value) && value.ToInt() != 0;
            if (!row.family.IsEmpty() && !row.subject.IsEmpty())
                rows.push_back(row);
        }
    }
    QList<CObjectID> subjects;
    {
        const std::shared_ptr<sql::PreparedStmt> statement = store.Statements().Prepare(kSelectJobSubjects, 1);
        statement->Bind(0, JobValue(store.GetJobId()));
        subjects = ReadIdColumn(statement->Execute().get());
    }

    // Lists the cache already holds are its own, kept in step by this store.
    std::set<CObjectID> freshFamilies;
    for (const CObjectID& family : store.GetFamilies())
        if (!cache.members.Has(family))
            freshFamilies.insert(family);
    std::set<CObjectID> freshSubjects;
    for (const CObjectID& subject : subjects)
        if (!cache.familiesOfItem.Has(subject))
            freshSubjects.insert(subject);
    for (const Row& row : rows) {
        if (!cache.members.Has(row.family))
            freshFamilies.insert(row.family);
        if (!cache.familiesOfItem.Has(row.subject))
            freshSubjects.insert(row.subject);
    }
    for (const CObjectID& family : freshFamilies) {
        cache.members.MarkLoaded(family);
        cache.memberInfo[family];
    }
    for (const CObjectID& subject : freshSubjects)
        cache.familiesOfItem.MarkLoaded(subject);
    for (const Row& row : rows) {
        if (freshFamilies.count(row.family)) {
            cache.members.AddLink(row.family, row.subject);
            cache.memberInfo[row.family][row.subject] = row.info;
        }
        if (freshSubjects.count(row.subject))
            cache.familiesOfItem.AddLink(row.subject, row.family);
    }
    cache.membersBulkLoaded = true;
}

QList<CObjectID> CTheDocumentSQL::GetFamilyItems(const CObjectID& family)
{
    FamilyCache& cache = Families();
    if (!cache.members.Has(family) && !cache.membersBulkLoaded)
        FamilyCache::LoadAllMembers(*this);
    if (!cache.members.Has(family)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectMembers, 1);
        statement->Bind(0, IdValue(family));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        FamilyCache::MemberInfos infos;
        sql::Value value;
        while (rows && rows->Next()) {
            const CObjectID subject = ReadId(*rows, 0);
            if (subject.IsEmpty())
                continue;
            CFamilyMemberInfo& info = infos[subject];
            info.SortOrder = ReadText(*rows, 1);
            info.Responsible = rows->GetColumn(2, value) && value.ToInt() != 0;
        }
        cache.members.MarkLoaded(family);
        for (const auto& entry : infos)
            cache.members.AddLink(family, entry.first);
        cache.memberInfo[family] = infos;
    }
    return ToList(cache.members.Get(family));
}

void CTheDocumentSQL::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kAddMember, 2);
    statement->Bind(0, IdValue(family));
    statement->Bind(1, IdValue(item));
    statement->Execute();
    FamilyCache& cache = Families();
    if (cache.members.Has(family)) {
        cache.members.AddLink(family, item);
        // A member that was one already keeps its attributes.
        cache.memberInfo[family].emplace(item, CFamilyMemberInfo());
    }
    if (cache.familiesOfItem.Has(item))
        cache.familiesOfItem.AddLink(item, family);
    FireEvent(FamilyItemsEvent(family));
    FireEvent(FamilyEvent());
}

void CTheDocumentSQL::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kRemoveMember, 2);
    statement->Bind(0, IdValue(family));
    statement->Bind(1, IdValue(item));
    statement->Execute();
    FamilyCache& cache = Families();
    cache.members.RemoveLink(family, item);
    cache.familiesOfItem.RemoveLink(item, family);
    const auto infos = cache.memberInfo.find(family);
    if (infos != cache.memberInfo.end())
        infos->second.erase(item);
    FireEvent(FamilyItemsEvent(family));
    FireEvent(FamilyEvent());
}

CFamilyMemberInfo CTheDocumentSQL::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{
    FamilyCache& cache = Families();
    if (!cache.memberInfo.count(family))
        GetFamilyItems(family);
    const FamilyCache::MemberInfos& infos = cache.memberInfo[family];
    const auto found = infos.find(item);
    return found == infos.end() ? CFamilyMemberInfo() : found->second;
}

void CTheDocumentSQL::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                                          const CFamilyMemberInfo& info)
{
    RunInTransaction(*Connection(), [&] {
        const std::shared_ptr<sql::PreparedStmt> sortOrder = Statements().Prepare(kSetSortOrder, 3);
        sortOrder->Bind(0, sql::Value::TextOrNull(info.SortOrder));
        sortOrder->Bind(1, IdValue(family));
        sortOrder->Bind(2, IdValue(item));
        sortOrder->Execute();
        if (info.Responsible) {
            const std::shared_ptr<sql::PreparedStmt> responsible = Statements().Prepare(kSetResponsible, 2);
            responsible->Bind(0, IdValue(item));
            responsible->Bind(1, IdValue(family));
            responsible->Execute();
        } else {
            // A cleared flag is stored too, or the member would be responsible again after
            // the next reset.
            const std::shared_ptr<sql::PreparedStmt> clear = Statements().Prepare(kClearResponsible, 2);
            clear->Bind(0, IdValue(family));
            clear->Bind(1, IdValue(item));
            clear->Execute();
        }
    });

    // Only members have rows, so only members have attributes.
    FamilyCache& cache = Families();
    const auto infos = cache.memberInfo.find(family);
    if (infos != cache.memberInfo.end()) {
        const auto member = infos->second.find(item);
        if (member != infos->second.end())
            member->second = info;
        if (info.Responsible)
            for (auto& entry : infos->second)
                entry.second.Responsible = entry.first == item;
    }
    FireEvent(FamilyItemsEvent(family));
    FireEvent(FamilyEvent());
}

QList<CObjectID> CTheDocumentSQL::GetItemFamilies(const CObjectID& item)
{
    FamilyCache& cache = Families();
    if (!cache.familiesOfItem.Has(item) && !cache.membersBulkLoaded)
        FamilyCache::LoadAllMembers(*this);
    if (!cache.familiesOfItem.Has(item)) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectItemFamilies, 1);
        statement->Bind(0, IdValue(item));
        const QList<CObjectID> families = ReadIdColumn(statement->Execute().get());
        cache.familiesOfItem.MarkLoaded(item);
        for (const CObjectID& family : families)
            cache.familiesOfItem.AddLink(item, family);
    }
    return ToList(cache.familiesOfItem.Get(item));
}

QList<CObjectID> CTheDocumentSQL::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{
    std::vector<std::pair<CStringW, CObjectID>> named;
    for (const CObjectID& family : GetItemFamilies(item))
        if (GetFamilySetOfFamily(family) == set)
            named.emplace_back(GetFamilyName(family) + family.text(), family);
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<CObjectID> ids;
    for (const auto& entry : named)
        ids.append(entry.second);
    return ids;
}

CObjectID CTheDocumentSQL::GetItemFamily(const CObjectID& item)
{
    const QList<CObjectID> families = GetItemFamiliesInSet(item, CObjectID());
    return families.isEmpty() ? CObjectID() : families.first();
}

bool CTheDocumentSQL::IsItemInFamily(const CObjectID& item)
{
    return !GetItemFamiliesInSet(item, CObjectID()).isEmpty();
}

// Matches and poses

bool CTheDocumentSQL::IsFamilyPhotographed(const CObjectID& family)
{
    return AnyMatchHasImage(GetFamilyMatches(family));
}

MatchStatus CTheDocumentSQL::GetFamilyMatchStatus(const CObjectID& family)
{
    return GetMatchStatusOf(GetFamilyMatches(family));
}

CObjectID CTheDocumentSQL::GetFamilyPrimaryImage(const CObjectID& family)
{
    return GetPrimaryImageOf(GetFamilyMatches(family));
}

QList<CObjectID> CTheDocumentSQL::GetFamilyMatchedImages(const CObjectID& family)
{
    return GetFamilyMatches(family);
}

void CTheDocumentSQL::ClearFamilyPrimaryImage(const CObjectID&)
{
    // The primary image of an SQL job is kept with its matches, which this store leaves alone.
}

CPoseSet CTheDocumentSQL::GetFamilyImagePoses(const CObjectID& family)
{
    return GetPosesOfImages(GetFamilyMatchedImages(family));
}

CObjectID CTheDocumentSQL::GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
{
    return GetImageWithPose(GetFamilyMatchedImages(family), pose);
}

// What the other topics' changes mean for the family caches

void CTheDocumentSQL::DropItemFromFamilyCaches(const CObjectID& item)
{
    FamilyCache& cache = Families();
    cache.members.RemoveValue(item);
    cache.familiesOfItem.RemoveKey(item);
    for (auto& infos : cache.memberInfo)
        infos.second.erase(item);
}

void CTheDocumentSQL::NoteNewItemForFamilies(const CObjectID& item)
{
    Families().familiesOfItem.MarkLoaded(item);
}

void CTheDocumentSQL::DropFolderFromFamilyCaches(const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    // The database leaves the folder's families without a home folder.
    FamilyCache& cache = Families();
    std::set<CObjectID> homed = cache.homeFolder.IdsOf(folder);
    const std::set<CObjectID> listed = cache.familiesOfFolder.Get(folder);
    homed.insert(listed.begin(), listed.end());
    cache.familiesOfFolder.RemoveKey(folder);
    const bool withoutLoaded = cache.familiesOfFolder.Has(CObjectID());
    for (const CObjectID& family : homed) {
        cache.homeFolder.Set(family, CObjectID());
        if (withoutLoaded)
            cache.familiesOfFolder.AddLink(CObjectID(), family);
    }
    cache.foldersOfFamily.RemoveValue(folder);
}
