// Folders in the SQL job: the rows of `Folders` with their detail values (`FolderDetails`
// columns for fields of all jobs, `FolderExtras` rows for the others) and `FolderTags`,
// read through caches that the store's own writes keep in step. Every write reaches the
// database first; caches change and events fire only after it succeeded.

#include "document/core/documentsql.h"

#include "document/core/documentdetailswkz.h"
#include "document/core/documentruntime.h"
#include "document/core/peopleevents.h"
#include "document/details/details.h"
#include "document/people/folderslist.h"
#include "foundation/base64.h"
#include "foundation/myexception.h"
#include "foundation/systemhelpers.h"
#include "sql/sql.h"
#include "sql/value.h"

#include <QUuid>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr const char* kSelectFolders = "SELECT FolderID FROM Folders WHERE JobID=?";
constexpr const char* kSelectTopFolders = "SELECT FolderID FROM Folders WHERE JobID=? AND ParentID IS NULL";
constexpr const char* kSelectChildFolders = "SELECT FolderID FROM Folders WHERE ParentID=?";
constexpr const char* kSelectParent = "SELECT ParentID FROM Folders WHERE FolderID=?";
constexpr const char* kFindByGid = "SELECT FolderID FROM Folders WHERE JobID=? AND FolderGID=?";
constexpr const char* kFindByKey = "SELECT FolderID FROM Folders WHERE JobID=? AND FolderKey=?";
constexpr const char* kFindByKeyInAnyJob = "SELECT FolderID FROM Folders WHERE FolderKey=?";
constexpr const char* kSelectJob = "SELECT JobID FROM Folders WHERE FolderID=?";
constexpr const char* kSelectExtras =
    "SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM FolderExtras WHERE FolderID=?";
constexpr const char* kSelectTags = "SELECT Tag FROM FolderTags WHERE FolderID=?";
constexpr const char* kInsertFolder =
    "INSERT INTO Folders (JobID,FolderGID,FolderKey,ParentID,Name,ExcludeOnline,PresentOnline,CreatedAt,CreatedBy) "
    "VALUES (?,?,?,?,?,?,?,?,?)";
constexpr const char* kInsertExtraAfterFolder =
    "INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES "
    "(LAST_INSERT_ID(),?:6)";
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
constexpr const char* kUpsertExtra =
    "INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) "
    "ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
    "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
constexpr const char* kDeleteExtra = "DELETE FROM FolderExtras WHERE FolderID=? AND FieldID=?";
constexpr const char* kUpsertTag =
    "INSERT INTO FolderTags (FolderID,Tag) VALUES (?,?) ON DUPLICATE KEY UPDATE Tag=VALUES(Tag)";
constexpr const char* kDeleteAllTags = "DELETE FROM FolderTags WHERE FolderID=?";

// The value columns of an extras row: TextValue, IntegerValue, FloatValue, DateValue.
enum ExtraColumn { ExtraText = 0, ExtraInteger = 1, ExtraFloat = 2, ExtraDate = 3 };

ExtraColumn ExtraColumnOf(LONG fieldType)
{
    switch (fieldType) {
    case DetailTypeInteger:
    case DetailTypeYesNo:
        return ExtraInteger;
    case DetailTypeReal:
        return ExtraFloat;
    case DetailTypeDate:
        return ExtraDate;
    default:
        return ExtraText;
    }
}

// A detail value as it is bound: a date field's value converted to a date first.
sql::Value DetailValue(const CDetailsField& field, const VARIANT& value)
{
    if (field.Type == DetailTypeDate && value.vt != VT_EMPTY)
        return sql::Value(ConvertDetailValue(value, DetailTypeDate));
    return sql::Value(value);
}

// The fields of a list split by where their values live: fields of all jobs are columns of
// the details table, the others rows of the extras table; each in list order. Without all,
// only fields that have a value in the values are taken.
struct FieldSplit {
    std::vector<const CDetailsField*> columns;
    std::vector<const CDetailsField*> extras;
};

FieldSplit SplitFields(const CDetailsFields& fields, const CDetailsValues& values, bool all)
{
    FieldSplit split;
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField& field = fields.GetAt(i);
        if (!all && !values.HasValue(field.Id))
            continue;
        (field.Scope == DetailScopeAllJobs ? split.columns : split.extras).push_back(&field);
    }
    return split;
}

CStringW IdText(const sql::Value& value)
{
    return value.ToCString();
}

// Every FolderID of the result, in row order.
QList<CObjectID> ReadIds(sql::Result* result)
{
    QList<CObjectID> ids;
    sql::Value value;
    while (result && result->Next())
        if (result->GetColumn(0, value))
            ids.append(CObjectID(IdText(value)));
    return ids;
}

// A new global id: 22 characters of URL-safe base64 over a fresh GUID.
CStringA NewFolderGid()
{
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    CStringA gid = ToBase64UrlId(reinterpret_cast<const unsigned char*>(bytes.constData()));
    std::replace(gid.begin(), gid.end(), '/', '-');
    return gid;
}

// The extras row of a folder's extra-stored field: the value in its type's column, or no row
// for an empty value.
void WriteFolderExtra(sql::StatementCache& statements, const CObjectID& folder, const CDetailsField& field,
                      const VARIANT& value)
{
    const bool empty = value.vt == VT_EMPTY;
    const std::shared_ptr<sql::PreparedStmt> statement = statements.Prepare(empty ? kDeleteExtra : kUpsertExtra,
                                                                            empty ? 2 : 7);
    statement->ClearBindings();
    statement->Bind(0, sql::Value::TextOrNull(folder.text()));
    statement->Bind(1, sql::Value::TextOrNull(field.Id.text()));
    if (!empty)
        statement->Bind(2 + unsigned(ExtraColumnOf(field.Type)), DetailValue(field, value));
    statement->Execute();
}

// Runs the work in one transaction on the connection: committed when it returns, rolled
// back and thrown on when it raises.
template <class Work>
void InTransaction(sql::Server& connection, Work&& work)
{
    connection.Begin();
    try {
        work();
        connection.Commit();
    } catch (...) {
        connection.Rollback();
        throw;
    }
}

} // namespace

struct CTheDocumentSQL::FolderCache {
    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;
    std::vector<CObjectID> ids;
    bool idsLoaded = false;
    bool idsSorted = false;
    std::map<CObjectID, CFolderRecord> records;
    // folder -> parent (empty: top level)
    std::map<CObjectID, CObjectID> parents;
    // parent (empty: the top level) -> children; an entry is a loaded list
    std::map<CObjectID, std::set<CObjectID>> children;
    std::map<CObjectID, std::set<CStringW>> tags;
    std::shared_ptr<sql::PreparedStmt> recordStatement;
    std::shared_ptr<sql::PreparedStmt> detailsStatement;
    std::map<CObjectID, std::shared_ptr<sql::PreparedStmt>> fieldStatements;
};

CTheDocumentSQL::FolderCache& CTheDocumentSQL::Folders()
{
    if (!m_folderCache || m_folderCache->job != GetJobId()) {
        m_folderCache = std::make_shared<FolderCache>();
        m_folderCache->job = GetJobId();
    }
    return *m_folderCache;
}

void CTheDocumentSQL::ResetPeopleCaches()
{
    m_folderCache.reset();
}

CFolderRecord& CTheDocumentSQL::GetCachedFolderRecord(const CObjectID& folder)
{
    FolderCache& cache = Folders();
    const auto found = cache.records.find(folder);
    if (found != cache.records.end())
        return found->second;

    CFolderRecord record;
    record.Id = folder;
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    const FieldSplit split = SplitFields(fields, CDetailsValues(), true);
    const unsigned n = unsigned(split.columns.size());
    if (!cache.recordStatement) {
        CStringA sql = "SELECT ";
        for (unsigned i = 0; i < n; ++i)
            sql += (i ? ",FolderDetails." : "FolderDetails.") +
                   Connection()->QuoteIdentifier(split.columns[i]->Name.toStdU16String());
        if (n > 0)
            sql += ",";
        sql += "CreatedAt,CreatedBy,Folders.FolderGID,Folders.FolderKey,Folders.Name,Folders.ExcludeOnline,"
               "Folders.PresentOnline FROM Folders LEFT JOIN FolderDetails USING (FolderID) WHERE Folders.FolderID=?";
        cache.recordStatement = Connection()->Prepare(sql, 1);
    }
    cache.recordStatement->Bind(0, sql::Value::TextOrNull(folder.text()));
    std::unique_ptr<sql::Result> result = cache.recordStatement->Execute();
    if (result && result->Next()) {
        sql::Value value;
        for (unsigned i = 0; i < n; ++i) {
            if (result->GetColumn(i, value)) {
                VARIANT read;
                value.ToVariant(&read);
                record.Values.SetValue(split.columns[i]->Id, read);
            }
        }
        const QDateTime at = result->GetColumn(n, value) ? value.ToDateTime() : QDateTime();
        const QString by = result->GetColumn(n + 1, value) ? value.ToQString() : QString();
        record.Created.Stamp(at, by);
        if (result->GetColumn(n + 2, value))
            record.Gid = value.ToStdString();
        record.Key = result->GetColumn(n + 3, value) ? value.ToCString() : CStringW();
        record.Name = result->GetColumn(n + 4, value) ? value.ToCString() : CStringW();
        record.ExcludeOnline = result->GetColumn(n + 5, value) ? DWORD(value.ToInt()) : 0;
        record.PresentOnline = result->GetColumn(n + 6, value) ? DWORD(value.ToInt()) : 0;
        while (result->Next()) {
        }
        result.reset();

        const std::shared_ptr<sql::PreparedStmt> extras = Statements().Prepare(kSelectExtras, 1);
        extras->Bind(0, sql::Value::TextOrNull(folder.text()));
        const std::unique_ptr<sql::Result> rows = extras->Execute();
        while (rows && rows->Next()) {
            if (!rows->GetColumn(0, value))
                continue;
            const CObjectID field(IdText(value));
            if (!fields.HasId(field) || fields.GetById(field).Scope == DetailScopeAllJobs)
                continue;
            for (unsigned column = 1; column <= 5; ++column) {
                if (rows->GetColumn(column, value)) {
                    VARIANT read;
                    value.ToVariant(&read);
                    record.Values.SetValue(field, read);
                    break;
                }
            }
        }
    }
    return cache.records.emplace(folder, record).first->second;
}

CObjectID CTheDocumentSQL::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{
    CFolderRecord record;
    record.Name = name;
    record.Values = values;
    return InsertFolder(record, parent);
}

CObjectID CTheDocumentSQL::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{
    CreatedStamp stamp = record.Created;
    if (stamp.Unstamped) {
        QDateTime now = QDateTime::currentDateTimeUtc();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        stamp.Stamp(now, GetUserAtComputer());
    }
    CFolderRecord copy = record;
    CStringA gid = GetObjectGid(copy);
    if (gid.empty())
        gid = NewFolderGid();
    const CStringW key = record.Key.empty() ? MakeRandomKey() : record.Key;
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    const FieldSplit split = SplitFields(fields, record.Values, false);

    sql::Server& connection = *Connection();
    InTransaction(connection, [&] {
        const std::unique_ptr<sql::PreparedStmt> insert = connection.Prepare(kInsertFolder, 9);
        insert->Bind(0, sql::Value(std::int32_t(GetJobId())));
        insert->Bind(1, sql::Value::TextOrNull(gid));
        insert->Bind(2, sql::Value(key));
        insert->Bind(3, sql::Value::TextOrNull(parent.text()));
        insert->Bind(4, sql::Value(record.Name));
        insert->Bind(5, sql::Value(std::uint32_t(record.ExcludeOnline)));
        insert->Bind(6, sql::Value(std::uint32_t(record.PresentOnline)));
        insert->Bind(7, stamp.CreatedAt.isNull() ? sql::Value() : sql::Value(stamp.CreatedAt));
        insert->Bind(8, stamp.CreatedBy.isEmpty() ? sql::Value() : sql::Value(stamp.CreatedBy));
        insert->Execute();

        if (!split.columns.empty()) {
            CStringA sql = "INSERT INTO FolderDetails (FolderID";
            for (const CDetailsField* field : split.columns)
                sql += "," + connection.QuoteIdentifier(field->Name.toStdU16String());
            sql += ") VALUES (LAST_INSERT_ID()";
            for (std::size_t i = 0; i < split.columns.size(); ++i)
                sql += ",?";
            sql += ")";
            const std::unique_ptr<sql::PreparedStmt> details = connection.Prepare(sql, int(split.columns.size()));
            for (std::size_t i = 0; i < split.columns.size(); ++i) {
                const CDetailsField& field = *split.columns[i];
                details->Bind(unsigned(i), DetailValue(field, record.Values.GetValue(field.Id)));
            }
            details->Execute();
        }
        if (!split.extras.empty()) {
            // Prepared on the server itself, which does not know the "?:N" shorthand.
            const std::unique_ptr<sql::PreparedStmt> extras =
                connection.Prepare(sql::ExpandParameterShorthand(kInsertExtraAfterFolder), 6);
            for (const CDetailsField* field : split.extras) {
                const VARIANT& value = record.Values.GetValue(field->Id);
                if (value.vt == VT_EMPTY)
                    continue;
                extras->ClearBindings();
                extras->Bind(0, sql::Value::TextOrNull(field->Id.text()));
                extras->Bind(1 + unsigned(ExtraColumnOf(field->Type)), DetailValue(*field, value));
                extras->Execute();
            }
        }
    });

    const CObjectID id(IdText(sql::Result::GetSingleValue(Statements().Prepare(kSelectLastId, 0)->Execute().get())));
    const CStringW storedKey = QString::fromStdString(
        sql::Result::GetSingleValue(Statements().Prepare(kSelectInsertedKey, 0)->Execute().get()).ToStdString())
                                   .toStdU16String();
    FolderCache& cache = Folders();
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
    const auto siblings = cache.children.find(parent);
    if (siblings != cache.children.end())
        siblings->second.insert(id);
    cache.children.emplace(id, std::set<CObjectID>());
    FireEvent(AddFolderEvent(id));
    FireEvent(FolderEvent());
    return id;
}

void CTheDocumentSQL::RemoveFolder(const CObjectID& folder)
{
    const CObjectID parent = GetParentFolder(folder);
    sql::Server& connection = *Connection();
    InTransaction(connection, [&] {
        const std::shared_ptr<sql::PreparedStmt> orderItems = Statements().Prepare(kDeleteOrderItems, 1);
        orderItems->Bind(0, sql::Value::TextOrNull(folder.text()));
        orderItems->Execute();
        const std::shared_ptr<sql::PreparedStmt> lift = Statements().Prepare(kLiftSubfolders, 2);
        lift->Bind(0, sql::Value::TextOrNull(parent.text()));
        lift->Bind(1, sql::Value::TextOrNull(folder.text()));
        lift->Execute();
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteFolder, 1);
        remove->Bind(0, sql::Value::TextOrNull(folder.text()));
        remove->Execute();
    });

    FolderCache& cache = Folders();
    cache.ids.erase(std::remove(cache.ids.begin(), cache.ids.end(), folder), cache.ids.end());
    cache.records.erase(folder);
    cache.parents.erase(folder);
    cache.tags.erase(folder);
    // The subfolders now hang under the removed folder's parent.
    const auto own = cache.children.find(folder);
    if (own != cache.children.end()) {
        const std::set<CObjectID> lifted = own->second;
        cache.children.erase(own);
        for (const CObjectID& child : lifted)
            cache.parents[child] = parent;
        const auto siblings = cache.children.find(parent);
        if (siblings != cache.children.end())
            siblings->second.insert(lifted.begin(), lifted.end());
    } else {
        // Which folders were lifted is not known here: their parents are read again.
        for (auto p = cache.parents.begin(); p != cache.parents.end();)
            p = p->second == folder ? cache.parents.erase(p) : std::next(p);
        cache.children.erase(parent);
    }
    const auto siblings = cache.children.find(parent);
    if (siblings != cache.children.end())
        siblings->second.erase(folder);
    FireEvent(RemoveFolderEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    const CObjectID previous = GetParentFolder(folder);
    if (previous == parent)
        return;
    // Under itself or below itself the folder would leave the tree in a cycle.
    if (!CanMoveFolder(folder, parent))
        THROW_HR(E_INVALIDARG);
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kMoveFolder, 2);
    statement->Bind(0, sql::Value::TextOrNull(parent.text()));
    statement->Bind(1, sql::Value::TextOrNull(folder.text()));
    statement->Execute();

    FolderCache& cache = Folders();
    cache.parents[folder] = parent;
    const auto from = cache.children.find(previous);
    if (from != cache.children.end())
        from->second.erase(folder);
    const auto to = cache.children.find(parent);
    if (to != cache.children.end())
        to->second.insert(folder);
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
    for (CObjectID p = GetParentFolder(parent); !p.IsEmpty(); p = GetParentFolder(p)) {
        if (p == folder)
            return false;
        if (!seen.insert(p).second)
            break;
    }
    return GetParentFolder(folder) != parent;
}

QList<CObjectID> CTheDocumentSQL::GetFolders()
{
    FolderCache& cache = Folders();
    if (!cache.idsLoaded) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectFolders, 1);
        statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
        const QList<CObjectID> ids = ReadIds(statement->Execute().get());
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
    GetFolders();
    const FolderCache& cache = Folders();
    return std::binary_search(cache.ids.begin(), cache.ids.end(), folder);
}

QList<CObjectID> CTheDocumentSQL::GetChildFolders(const CObjectID& parent)
{
    FolderCache& cache = Folders();
    auto found = cache.children.find(parent);
    if (found == cache.children.end()) {
        std::shared_ptr<sql::PreparedStmt> statement;
        if (parent.IsEmpty()) {
            statement = Statements().Prepare(kSelectTopFolders, 1);
            statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
        } else {
            statement = Statements().Prepare(kSelectChildFolders, 1);
            statement->Bind(0, sql::Value::TextOrNull(parent.text()));
        }
        const QList<CObjectID> ids = ReadIds(statement->Execute().get());
        found = cache.children.emplace(parent, std::set<CObjectID>(ids.begin(), ids.end())).first;
        for (const CObjectID& child : ids)
            cache.parents[child] = parent;
    }
    return QList<CObjectID>(found->second.begin(), found->second.end());
}

CObjectID CTheDocumentSQL::GetParentFolder(const CObjectID& folder)
{
    FolderCache& cache = Folders();
    const auto found = cache.parents.find(folder);
    if (found != cache.parents.end())
        return found->second;
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectParent, 1);
    statement->Bind(0, sql::Value::TextOrNull(folder.text()));
    const CObjectID parent(IdText(sql::Result::GetSingleValue(statement->Execute().get())));
    cache.parents[folder] = parent;
    return parent;
}

QList<CObjectID> CTheDocumentSQL::GetTopFolders()
{
    return GetChildFolders(CObjectID());
}

CFolderRecord CTheDocumentSQL::GetFolderRecord(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder);
}

CStringA CTheDocumentSQL::GetFolderGID(const CObjectID& folder)
{
    return GetObjectGid(GetCachedFolderRecord(folder));
}

CObjectID CTheDocumentSQL::FindFolderByGID(const CStringA& gid)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByGid, 2);
    statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
    statement->Bind(1, sql::Value::TextOrNull(gid));
    return CObjectID(IdText(sql::Result::GetSingleValue(statement->Execute().get())));
}

CStringW CTheDocumentSQL::GetOrCreateFolderKey(const CObjectID& folder)
{
    return GetFolderKey(folder);
}

CStringW CTheDocumentSQL::RenewFolderKey(const CObjectID& folder)
{
    const CStringW key = MakeRandomKey();
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, sql::Value::TextOrNull(folder.text()));
    statement->Execute();
    FolderCache& cache = Folders();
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
    statement->Bind(0, sql::Value(std::int32_t(GetJobId())));
    statement->Bind(1, sql::Value(key));
    return CObjectID(IdText(sql::Result::GetSingleValue(statement->Execute().get())));
}

CObjectID CTheDocumentSQL::FindFolderByKeyInAnyJob(const CStringW& key)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kFindByKeyInAnyJob, 1);
    statement->Bind(0, sql::Value(key));
    return CObjectID(IdText(sql::Result::GetSingleValue(statement->Execute().get())));
}

int CTheDocumentSQL::GetJobOfFolder(const CObjectID& folder)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectJob, 1);
    statement->Bind(0, sql::Value::TextOrNull(folder.text()));
    const sql::Value job = sql::Result::GetSingleValue(statement->Execute().get());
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
    statement->Bind(1, sql::Value::TextOrNull(folder.text()));
    statement->Execute();
    GetCachedFolderRecord(folder).Name = name;
    FireEvent(RenameFolderEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetFolderKey(const CObjectID& folder, const CStringW& key)
{
    // Stored, so that giving keyless folders a key works as in a job file.
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetKey, 2);
    statement->Bind(0, sql::Value(key));
    statement->Bind(1, sql::Value::TextOrNull(folder.text()));
    statement->Execute();
    GetCachedFolderRecord(folder).Key = key;
    FireEvent(ChangeFolderEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{
    GetCachedFolderRecord(folder);
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    const FieldSplit split = SplitFields(fields, values, true);
    sql::Server& connection = *Connection();
    auto write = [&] {
        if (!split.columns.empty()) {
            FolderCache& cache = Folders();
            if (!cache.detailsStatement) {
                CStringA sql = "INSERT INTO FolderDetails SET FolderID=?";
                CStringA update;
                for (const CDetailsField* field : split.columns) {
                    const CStringA q = connection.QuoteIdentifier(field->Name.toStdU16String());
                    sql += "," + q + "=?";
                    update += (update.empty() ? "" : ",") + q + "=VALUES(" + q + ")";
                }
                cache.detailsStatement = connection.Prepare(sql + " ON DUPLICATE KEY UPDATE " + update,
                                                            int(split.columns.size()) + 1);
            }
            cache.detailsStatement->Bind(0, sql::Value::TextOrNull(folder.text()));
            for (std::size_t i = 0; i < split.columns.size(); ++i)
                cache.detailsStatement->Bind(unsigned(i + 1),
                                             DetailValue(*split.columns[i], values.GetValue(split.columns[i]->Id)));
            cache.detailsStatement->Execute();
        }
        // Written here rather than one by one, so that nothing is cached or announced before
        // the commit.
        for (const CDetailsField* field : split.extras)
            WriteFolderExtra(Statements(), folder, *field, values.GetValue(field->Id));
    };
    if (split.extras.empty())
        write();
    else
        InTransaction(connection, write);
    GetCachedFolderRecord(folder).Values = values;
    FireEvent(FolderChangedEvent(folder));
}

void CTheDocumentSQL::SetFolderDetailValue(const CObjectID& folder, const CObjectID& fieldId, const VARIANT& value)
{
    const CDetailsFields& fields = GetDetailFieldSets().FolderFields;
    if (!fields.HasId(fieldId))
        return;
    if (DetailValuesEqual(GetCachedFolderRecord(folder).Values.GetValue(fieldId), value))
        return;
    const CDetailsField& field = fields.GetById(fieldId);
    if (field.Scope != DetailScopeAllJobs) {
        WriteFolderExtra(Statements(), folder, field, value);
    } else {
        FolderCache& cache = Folders();
        std::shared_ptr<sql::PreparedStmt>& statement = cache.fieldStatements[fieldId];
        if (!statement) {
            const CStringA q = Connection()->QuoteIdentifier(field.Name.toStdU16String());
            statement = Connection()->Prepare("INSERT INTO FolderDetails SET FolderID=?," + q +
                                                  "=? ON DUPLICATE KEY UPDATE " + q + "=VALUES(" + q + ")",
                                              2);
        }
        statement->Bind(0, sql::Value::TextOrNull(folder.text()));
        statement->Bind(1, DetailValue(field, value));
        statement->Execute();
    }
    CFolderRecord& record = GetCachedFolderRecord(folder);
    if (value.vt == VT_EMPTY)
        record.Values.RemoveValue(fieldId);
    else
        record.Values.SetValue(fieldId, value);
    FireEvent(FolderChangedEvent(folder));
}

std::set<CStringW> CTheDocumentSQL::GetFolderTags(const CObjectID& folder)
{
    if (folder.IsEmpty())
        return {};
    FolderCache& cache = Folders();
    auto found = cache.tags.find(folder);
    if (found == cache.tags.end()) {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectTags, 1);
        statement->Bind(0, sql::Value::TextOrNull(folder.text()));
        const std::unique_ptr<sql::Result> result = statement->Execute();
        std::set<CStringW> tags;
        sql::Value value;
        while (result && result->Next())
            if (result->GetColumn(0, value))
                tags.insert(value.ToCString());
        found = cache.tags.emplace(folder, std::move(tags)).first;
    }
    return found->second;
}

void CTheDocumentSQL::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{
    if (folder.IsEmpty())
        return;
    InTransaction(*Connection(), [&] {
        if (tags.empty()) {
            const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kDeleteAllTags, 1);
            statement->Bind(0, sql::Value::TextOrNull(folder.text()));
            statement->Execute();
            return;
        }
        const std::shared_ptr<sql::PreparedStmt> upsert = Statements().Prepare(kUpsertTag, 2);
        for (const CStringW& tag : tags) {
            upsert->Bind(0, sql::Value::TextOrNull(folder.text()));
            upsert->Bind(1, sql::Value(tag));
            upsert->Execute();
        }
        // The kept tags are bound, never written into the statement.
        const CStringA sql =
            "DELETE FROM FolderTags WHERE FolderID=? AND Tag NOT IN (?:" + std::to_string(tags.size()) + ")";
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(sql, int(tags.size()) + 1);
        remove->Bind(0, sql::Value::TextOrNull(folder.text()));
        unsigned index = 1;
        for (const CStringW& tag : tags)
            remove->Bind(index++, sql::Value(tag));
        remove->Execute();
    });
    Folders().tags[folder] = tags;
    FireEvent(FolderTagsEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{
    const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSetExcludeOnline, 2);
    statement->Bind(0, sql::Value(std::uint32_t(flags)));
    statement->Bind(1, sql::Value::TextOrNull(folder.text()));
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
    statement->Bind(1, sql::Value::TextOrNull(folder.text()));
    statement->Execute();
    GetCachedFolderRecord(folder).PresentOnline = flags;
    FireEvent(FolderChangedEvent(folder));
    FireEvent(FolderEvent());
}

DWORD CTheDocumentSQL::GetFolderPresentOnline(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).PresentOnline;
}
