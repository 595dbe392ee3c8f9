// Detail fields, tag sets, and the job's own detail values and tags in the SQL job.
//
// Definitions live in `Fields`, one row per definition, made for all jobs, for a season,
// workspace or account, or for one job; the rows that apply to the job are merged per field
// set into the job's setup, later rows of a name replacing earlier ones. A field made for
// all jobs is a column of the kind's details table, every other field rows of its extras
// table. Tag sets live in `AsTags`, one row per job and field set. The job's values are
// `JobDetails` (columns) and `JobExtras` (rows), its tags `JobTags`.
//
// The setup and the job's values and tags are read once after each reset; the store's own
// writes reach the database first and the cached copies only after they succeeded.

#include "document/core/documentsql.h"

#include "document/core/documentdetailswkz.h"
#include "document/store/documentevents.h"
#include "document/details/details.h"
#include "sql/sql.h"
#include "sql/value.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kSelectFieldsHead =
    "SELECT FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,AccountID,Value FROM Fields WHERE (";
// NULL sorts first: all jobs, then workspace, season and season with workspace, those again
// with an account, and the job's own rows last, so later rows take precedence.
constexpr const char* kSelectFieldsTail = ") AND FieldSet=? ORDER BY JobID,AccountID,SeasonID,WorkspaceID,Sequence";
constexpr const char* kUnmarkFieldsTail = ") AND FieldSet=?";
constexpr const char* kDeleteUnmarkedTail = " AND FieldSet=? AND Sequence IS NULL";
// Only the job's own row: a definition shared by a season, workspace or account is never
// rewritten from one job's list.
constexpr const char* kUpdateField =
    "UPDATE Fields SET Sequence=?,Name=?,Type=?,Special=? WHERE FieldID=? AND JobID=?";
constexpr const char* kInsertField =
    "INSERT INTO Fields (SeasonID,WorkspaceID,AccountID,JobID,FieldSet,Sequence,Name,Type,Special) VALUES (?:9)";

// The tag set made for all jobs has no job (the job column refers to Jobs) and no scope.
constexpr const char* kSelectTagSet =
    "SELECT Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE JobID=? AND Type=?";
constexpr const char* kSelectAllJobsTagSet =
    "SELECT Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE JobID IS NULL AND SeasonID IS NULL "
    "AND WorkspaceID IS NULL AND AccountID IS NULL AND Type=?";
constexpr const char* kDeleteAllJobsTagSet =
    "DELETE FROM AsTags WHERE JobID IS NULL AND SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL "
    "AND Type=?";
constexpr const char* kDeleteTagSet = "DELETE FROM AsTags  WHERE JobID=? AND Type=?";
constexpr const char* kUpsertTagSet =
    "INSERT INTO AsTags (JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly) VALUES(?:6) ON DUPLICATE KEY "
    "UPDATE Code=VALUES(Code),CodeMatching=VALUES(CodeMatching),CodeSorting=VALUES(CodeSorting),"
    "CodeFriendly=VALUES(CodeFriendly)";
constexpr const char* kInsertAllJobsTagSet =
    "INSERT INTO AsTags (JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly) VALUES(NULL,?:5)";

constexpr const char* kSelectJobExtras =
    "SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM JobExtras WHERE JobID=?";
constexpr const char* kSelectJobTags = "SELECT Tag FROM JobTags WHERE JobID=?";
constexpr const char* kUpsertJobExtra =
    "INSERT INTO JobExtras (JobID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) "
    "ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),"
    "FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)";
constexpr const char* kDeleteJobExtra = "DELETE FROM JobExtras WHERE JobID=? AND FieldID=?";

constexpr int kLastFieldType = DetailTypeGraphic;
constexpr int kLastSpecialKind = DetailSpecialSort;

sql::Value Int16(int value)
{
    return sql::Value(std::int16_t(value));
}

sql::Value Int32(int value)
{
    return sql::Value(std::int32_t(value));
}

// Special kind 0 is stored as NULL.
sql::Value SpecialValue(LONG special)
{
    return special ? Int16(int(special)) : sql::Value();
}

// A definition read from Fields has a row id; any other id (a job file's GUID text, say)
// names no row here, and reading it as a number could hit an unrelated row.
bool IsFieldRowId(const CObjectID& id)
{
    const CStringW& text = id.text();
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool IsEmptyDetailValue(const VARIANT& value)
{
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// Tags 1 to 4 as AsTags keeps them: a tag that uses the default is NULL.
sql::Value StoredTag(const CDetailsTag& tag)
{
    return tag.flag ? sql::Value() : sql::Value(tag.text);
}

// Reads one AsTags row into the tag set; NULL columns leave their tags as they were.
void ReadTagSet(sql::Result& row, CDetailsTagSet& tags)
{
    sql::Value value;
    if (row.GetColumn(0, value)) {
        tags[CDetailsTagSet::SlotIdentifying] = CDetailsTag(value.ToQString());
        tags[CDetailsTagSet::SlotUnique] = CDetailsTag(value.ToQString());
    }
    const int tagSlots[] = {CDetailsTagSet::SlotMatchTable, CDetailsTagSet::SlotSort, CDetailsTagSet::SlotFriendly};
    for (unsigned column = 1; column <= 3; ++column)
        if (row.GetColumn(column, value))
            tags[tagSlots[column - 1]] = CDetailsTag(value.ToQString());
}

// Saves the job's own definitions of the field set, then reads the kind's list (and tag set)
// again; the setup changes only when the save succeeded.
void SaveAndReloadFields(CTheDocumentSQL& store, const CDetailsFields& fields, int fieldSet, CDetailsFields& list,
                         CDetailsTagSet* tags)
{
    store.SaveDetailFields(fields, fieldSet, 0, 0, 0, store.GetJobId());
    store.LoadDetailFields(list, tags, fieldSet, store.GetSeasonId(), store.GetWorkspaceId(), store.GetAccountId(),
                           store.GetJobId());
}

void Drain(sql::Result* result)
{
    while (result && result->Next()) {
    }
}

} // namespace

struct CTheDocumentSQL::DetailsCache {
    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;
    CDetailsSetup setup;
    bool setupStale = true;
    JobDetails jobDetails;
    bool jobDetailsStale = true;
    // The JobDetails inserts, whose texts follow the column fields: the full row (kept with
    // its text) and one column per field id.
    std::unique_ptr<sql::PreparedStmt> rowInsert;
    CStringA rowInsertText;
    std::map<CObjectID, std::unique_ptr<sql::PreparedStmt>> columnInserts;

    // A kept statement is prepared again when the connection was re-established.
    static sql::PreparedStmt& Kept(sql::Server& connection, std::unique_ptr<sql::PreparedStmt>& statement,
                                   const CStringA& sql, int paramCount)
    {
        if (!statement || !connection.IsOwnStatement(*statement))
            statement = connection.Prepare(sql, paramCount);
        return *statement;
    }
};

CTheDocumentSQL::DetailsCache& CTheDocumentSQL::Details()
{
    if (!m_detailsCache || m_detailsCache->job != GetJobId()) {
        m_detailsCache = std::make_shared<DetailsCache>();
        m_detailsCache->job = GetJobId();
    }
    return *m_detailsCache;
}

// Field definitions and tag sets

void CTheDocumentSQL::LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season,
                                       int workspace, int account, int job)
{
    // Filled aside, so a failed read leaves the caller's list and tags as they were.
    CDetailsFields loaded;
    {
        const CStringA sql =
            kSelectFieldsHead + BuildScopeCondition(season, workspace, account, job) + kSelectFieldsTail;
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(sql, 1);
        statement->Bind(0, Int16(fieldSet));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        sql::Value value;
        while (rows && rows->Next()) {
            const QString name = rows->GetColumn(2, value) ? value.ToQString() : QString();
            if (loaded.HasName(name)) {
                const CObjectID overridden = loaded.GetByName(name).Id;
                loaded.RemoveById(overridden);
            }
            LONG scope = DetailScopeAllJobs;
            if (rows->GetColumn(1, nullptr))
                scope = DetailScopeJob;
            else if (rows->GetColumn(5, nullptr) || rows->GetColumn(6, nullptr) || rows->GetColumn(7, nullptr))
                scope = DetailScopeSeason;
            int type = rows->GetColumn(3, value) ? value.ToInt() : 0;
            if (type < 0 || type > kLastFieldType)
                type = DetailTypeText;
            int special = rows->GetColumn(4, value) ? value.ToInt() : 0;
            if (special < 0 || special > kLastSpecialKind || loaded.HasSpecialField(special))
                special = DetailSpecialNone;
            const CStringW id = rows->GetColumn(0, value) ? value.ToCString() : CStringW();
            CDetailsField field(CObjectID(id), name, type, special, scope);
            field.Value = rows->GetColumn(8, value) ? value.ToQString() : QString();
            loaded.Add(field);
        }
    }

    CDetailsTagSet readTags;
    if (tags) {
        readTags = *tags;
        std::shared_ptr<sql::PreparedStmt> statement;
        if (job) {
            statement = Statements().Prepare(kSelectTagSet, 2);
            statement->Bind(0, Int32(job));
            statement->Bind(1, Int16(fieldSet));
        } else {
            statement = Statements().Prepare(kSelectAllJobsTagSet, 1);
            statement->Bind(0, Int16(fieldSet));
        }
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        if (rows && rows->Next())
            ReadTagSet(*rows, readTags);
        Drain(rows.get());
    }

    fields = loaded;
    if (tags)
        *tags = readTags;
}

void CTheDocumentSQL::SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace,
                                       int account, int job)
{
    if (season || workspace || account)
        throw std::invalid_argument("CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified");
    if (!job)
        throw std::invalid_argument("CTheDocumentSQL::SaveDetailFields() - job not specified");

    const CStringA key = BuildScopeKeyCondition(false, false, false, true);
    RunInTransaction(*Connection(), [&] {
        // Every definition of the job is unseen until the list names it again.
        const std::shared_ptr<sql::PreparedStmt> unmark =
            Statements().Prepare("UPDATE Fields SET Sequence=NULL WHERE (" + key + kUnmarkFieldsTail, 2);
        unmark->Bind(0, Int32(job));
        unmark->Bind(1, Int16(fieldSet));
        unmark->Execute();

        int sequence = 0;
        for (int i = 0; i < fields.GetCount(); ++i) {
            const CDetailsField& field = fields.GetAt(i);
            if (field.Scope == DetailScopeAllJobs)
                continue;
            ++sequence;
            if (IsFieldRowId(field.Id)) {
                const std::shared_ptr<sql::PreparedStmt> update = Statements().Prepare(kUpdateField, 6);
                update->Bind(0, Int32(sequence));
                update->Bind(1, sql::Value(field.Name));
                update->Bind(2, Int16(int(field.Type)));
                update->Bind(3, SpecialValue(field.Special));
                update->Bind(4, sql::Value(field.Id.text()));
                update->Bind(5, Int32(job));
                update->Execute();
            } else {
                const std::shared_ptr<sql::PreparedStmt> insert = Statements().Prepare(kInsertField, 9);
                insert->Bind(0, sql::Value());
                insert->Bind(1, sql::Value());
                insert->Bind(2, sql::Value());
                insert->Bind(3, Int32(job));
                insert->Bind(4, Int16(fieldSet));
                insert->Bind(5, Int32(sequence));
                insert->Bind(6, sql::Value(field.Name));
                insert->Bind(7, Int16(int(field.Type)));
                insert->Bind(8, SpecialValue(field.Special));
                insert->Execute();
            }
        }

        const std::shared_ptr<sql::PreparedStmt> remove =
            Statements().Prepare("DELETE FROM Fields WHERE " + key + kDeleteUnmarkedTail, 2);
        remove->Bind(0, Int32(job));
        remove->Bind(1, Int16(fieldSet));
        remove->Execute();
    });
}

void CTheDocumentSQL::SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account,
                                 int job)
{
    if (season || workspace || account)
        throw std::invalid_argument("CTheDocumentSQL::SaveTagSet() - season, workspace or account specified");
    const bool isDefault = tags == CDetailsTagSet();
    const auto bindTexts = [&tags](sql::PreparedStmt& statement, unsigned first) {
        for (int slot = CDetailsTagSet::SlotUnique; slot <= CDetailsTagSet::SlotFriendly; ++slot)
            statement.Bind(first + unsigned(slot - CDetailsTagSet::SlotUnique), StoredTag(tags[slot]));
    };

    if (job) {
        if (isDefault) {
            const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteTagSet, 2);
            remove->Bind(0, Int32(job));
            remove->Bind(1, Int16(fieldSet));
            remove->Execute();
        } else {
            const std::shared_ptr<sql::PreparedStmt> upsert = Statements().Prepare(kUpsertTagSet, 6);
            upsert->Bind(0, Int32(job));
            upsert->Bind(1, Int16(fieldSet));
            bindTexts(*upsert, 2);
            upsert->Execute();
        }
        return;
    }

    // The unique key does not hold for a NULL job: the row is replaced, not upserted.
    RunInTransaction(*Connection(), [&] {
        const std::shared_ptr<sql::PreparedStmt> remove =
            Statements().Prepare(kDeleteAllJobsTagSet, 1);
        remove->Bind(0, Int16(fieldSet));
        remove->Execute();
        if (isDefault)
            return;
        const std::shared_ptr<sql::PreparedStmt> insert = Statements().Prepare(kInsertAllJobsTagSet, 5);
        insert->Bind(0, Int16(fieldSet));
        bindTexts(*insert, 1);
        insert->Execute();
    });
}

const CDetailsSetup& CTheDocumentSQL::GetDetailsSetup()
{
    if (Details().setupStale) {
        CDetailsSetup setup;
        const int season = GetSeasonId();
        const int workspace = GetWorkspaceId();
        const int account = GetAccountId();
        const int job = GetJobId();
        LoadDetailFields(setup.FileFields, nullptr, FieldSetJob, season, workspace, account, job);
        LoadDetailFields(setup.FolderFields, &setup.FolderTags, FieldSetFolders, season, workspace, account, job);
        LoadDetailFields(setup.ItemFields, &setup.ItemTags, FieldSetSubjects, season, workspace, account, job);
        LoadDetailFields(setup.FamilyFields, &setup.FamilyTags, FieldSetFamilies, season, workspace, account, job);
        LoadDetailFields(setup.ImageFields, &setup.ImageTags, FieldSetImages, season, workspace, account, job);
        DetailsCache& cache = Details();
        cache.setup = setup;
        cache.setupStale = false;
    }
    return Details().setup;
}

const CDetailsSetup& CTheDocumentSQL::GetGlobalDetailsSetup()
{
    // Read on the first call of the process; a failed read is tried again on the next call.
    static const CDetailsSetup global = [this] {
        CDetailsSetup setup;
        LoadDetailFields(setup.FileFields, nullptr, FieldSetJob, 0, 0, 0, 0);
        LoadDetailFields(setup.FolderFields, &setup.FolderTags, FieldSetFolders, 0, 0, 0, 0);
        LoadDetailFields(setup.ItemFields, &setup.ItemTags, FieldSetSubjects, 0, 0, 0, 0);
        LoadDetailFields(setup.FamilyFields, &setup.FamilyTags, FieldSetFamilies, 0, 0, 0, 0);
        LoadDetailFields(setup.ImageFields, &setup.ImageTags, FieldSetImages, 0, 0, 0, 0);
        return setup;
    }();
    return global;
}

const CDetailsSetup& CTheDocumentSQL::GetDetailFieldSets()
{
    return GetDetailsSetup();
}

void CTheDocumentSQL::SetFileDetailFields(const CDetailsFields& fields)
{
    SaveAndReloadFields(*this, fields, FieldSetJob, Details().setup.FileFields, nullptr);
    FireEvent(DetailFileFieldsChangedEvent());
}

void CTheDocumentSQL::SetFolderDetailFields(const CDetailsFields& fields)
{
    CDetailsSetup& setup = Details().setup;
    SaveAndReloadFields(*this, fields, FieldSetFolders, setup.FolderFields, &setup.FolderTags);
    FireEvent(DetailFoldersFieldsChangedEvent());
}

void CTheDocumentSQL::SetItemDetailFields(const CDetailsFields& fields)
{
    CDetailsSetup& setup = Details().setup;
    SaveAndReloadFields(*this, fields, FieldSetSubjects, setup.ItemFields, &setup.ItemTags);
    // Sort names and identifying texts follow the fields.
    DropItemTextCaches();
    FireEvent(DetailItemsFieldsChangedEvent());
}

void CTheDocumentSQL::SetFamilyDetailFields(const CDetailsFields& fields)
{
    CDetailsSetup& setup = Details().setup;
    SaveAndReloadFields(*this, fields, FieldSetFamilies, setup.FamilyFields, &setup.FamilyTags);
    ResetFamilyIdIndex();
    FireEvent(DetailFamiliesFieldsChangedEvent());
}

void CTheDocumentSQL::SetImageDetailFields(const CDetailsFields& fields)
{
    CDetailsSetup& setup = Details().setup;
    SaveAndReloadFields(*this, fields, FieldSetImages, setup.ImageFields, &setup.ImageTags);
    FireEvent(DetailImagesFieldsChangedEvent());
}

// The tag set reaches the setup only after it was written, so a failed write leaves the
// setup as the database has it.
void CTheDocumentSQL::SetFolderTagSet(const CDetailsTagSet& tags)
{
    GetDetailsSetup();
    SaveTagSet(tags, FieldSetFolders, 0, 0, 0, GetJobId());
    Details().setup.FolderTags = tags;
}

void CTheDocumentSQL::SetItemTagSet(const CDetailsTagSet& tags)
{
    GetDetailsSetup();
    SaveTagSet(tags, FieldSetSubjects, 0, 0, 0, GetJobId());
    Details().setup.ItemTags = tags;
    DropItemTextCaches();
}

void CTheDocumentSQL::SetFamilyTagSet(const CDetailsTagSet& tags)
{
    GetDetailsSetup();
    SaveTagSet(tags, FieldSetFamilies, 0, 0, 0, GetJobId());
    Details().setup.FamilyTags = tags;
}

void CTheDocumentSQL::SetImageTagSet(const CDetailsTagSet& tags)
{
    GetDetailsSetup();
    SaveTagSet(tags, FieldSetImages, 0, 0, 0, GetJobId());
    Details().setup.ImageTags = tags;
}

CFieldStorageSplit CTheDocumentSQL::SplitItemFields(const CDetailsValues& values, bool all)
{
    return CFieldStorageSplit(GetDetailFieldSets().ItemFields, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitFamilyFields(const CDetailsValues& values, bool all)
{
    return CFieldStorageSplit(GetDetailFieldSets().FamilyFields, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitFolderFields(const CDetailsValues& values, bool all)
{
    return CFieldStorageSplit(GetDetailFieldSets().FolderFields, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitImageFields(const CDetailsValues& values, bool all)
{
    return CFieldStorageSplit(GetDetailFieldSets().ImageFields, values, all);
}

// The job's own values and tags

const CTheDocumentSQL::JobDetails& CTheDocumentSQL::GetJobDetails()
{
    if (!Details().jobDetailsStale)
        return Details().jobDetails;

    JobDetails loaded;
    const CDetailsFields fields = GetDetailFieldSets().FileFields;
    const CDetailsValues none;
    const CFieldStorageSplit split(fields, none, true);
    const int job = GetJobId();
    sql::Value value;

    if (split.GetColumnCount() > 0) {
        CStringA sql = "SELECT ";
        for (int i = 0; i < split.GetColumnCount(); ++i)
            sql += (i ? "," : "") + Connection()->QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
        sql += " FROM JobDetails WHERE JobID=?";
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(sql, 1);
        statement->Bind(0, Int32(job));
        const std::unique_ptr<sql::Result> row = statement->Execute();
        if (row && row->Next()) {
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                if (row->GetColumn(unsigned(i), value)) {
                    VARIANT read;
                    value.ToVariant(&read);
                    loaded.values.SetValue(split.GetColumnField(i).Id, read);
                }
            }
        }
        Drain(row.get());
    }

    {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectJobExtras, 1);
        statement->Bind(0, Int32(job));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next()) {
            if (!rows->GetColumn(0, value))
                continue;
            const CObjectID field(value.ToCString());
            if (!fields.HasId(field) || fields.GetById(field).Scope == DetailScopeAllJobs)
                continue;
            const VARIANT read = ReadDetailExtraValue(*rows, 1);
            if (read.vt != VT_EMPTY)
                loaded.values.SetValue(field, read);
        }
    }

    {
        const std::shared_ptr<sql::PreparedStmt> statement = Statements().Prepare(kSelectJobTags, 1);
        statement->Bind(0, Int32(job));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        while (rows && rows->Next())
            if (rows->GetColumn(0, value))
                loaded.tags.insert(value.ToCString());
    }

    DetailsCache& cache = Details();
    cache.jobDetails = loaded;
    cache.jobDetailsStale = false;
    return cache.jobDetails;
}

CDetailsValues CTheDocumentSQL::GetJobDetailValues()
{
    return GetJobDetails().values;
}

std::set<CStringW> CTheDocumentSQL::GetJobTags()
{
    return GetJobDetails().tags;
}

void CTheDocumentSQL::SetJobDetailValue(const CObjectID& fieldId, const VARIANT& value)
{
    if (DetailValuesEqual(GetJobDetails().values.GetValue(fieldId), value))
        return;
    const CDetailsFields fields = GetDetailFieldSets().FileFields;
    if (!fields.HasId(fieldId))
        return;
    const CDetailsField& field = fields.GetById(fieldId);
    const bool empty = IsEmptyDetailValue(value);
    const int job = GetJobId();
    sql::Server& connection = *Connection();

    if (field.Scope == DetailScopeAllJobs) {
        const CStringA column = connection.QuoteIdentifier(field.Name.toStdU16String());
        sql::PreparedStmt& insert =
            DetailsCache::Kept(connection, Details().columnInserts[fieldId],
                               "INSERT INTO JobDetails SET JobID=?," + column + "=? ON DUPLICATE KEY UPDATE " + column +
                                   "=VALUES(" + column + ")",
                               2);
        insert.Bind(0, Int32(job));
        insert.Bind(1, empty ? sql::Value() : DetailBindValue(field, value));
        insert.Execute();
    } else if (empty) {
        const std::shared_ptr<sql::PreparedStmt> remove = Statements().Prepare(kDeleteJobExtra, 2);
        remove->Bind(0, Int32(job));
        remove->Bind(1, sql::Value(fieldId.text()));
        remove->Execute();
    } else {
        const std::shared_ptr<sql::PreparedStmt> upsert = Statements().Prepare(kUpsertJobExtra, 7);
        upsert->ClearBindings();
        upsert->Bind(0, Int32(job));
        upsert->Bind(1, sql::Value(fieldId.text()));
        upsert->Bind(2 + unsigned(DetailExtraColumnOf(field.Type)), DetailBindValue(field, value));
        upsert->Execute();
    }

    CDetailsValues& cached = Details().jobDetails.values;
    if (empty)
        cached.RemoveValue(fieldId);
    else
        cached.SetValue(fieldId, value);
}

void CTheDocumentSQL::SetJobDetailValues(const CDetailsValues& values)
{
    const CDetailsFields fields = GetDetailFieldSets().FileFields;
    const CDetailsValues before = GetJobDetails().values;
    const CDetailsValues given = values;
    const CFieldStorageSplit split(fields, given, true);
    sql::Server& connection = *Connection();

    const auto write = [&] {
        if (split.GetColumnCount() > 0) {
            CStringA sql = "INSERT INTO JobDetails SET JobID=?";
            CStringA update;
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                const CStringA column = connection.QuoteIdentifier(split.GetColumnField(i).Name.toStdU16String());
                sql += "," + column + "=?";
                update += (i ? "," : "") + column + "=VALUES(" + column + ")";
            }
            sql += " ON DUPLICATE KEY UPDATE " + update;
            DetailsCache& cache = Details();
            if (cache.rowInsertText != sql)
                cache.rowInsert.reset();
            sql::PreparedStmt& insert = DetailsCache::Kept(connection, cache.rowInsert, sql,
                                                           split.GetColumnCount() + 1);
            cache.rowInsertText = sql;
            insert.Bind(0, Int32(GetJobId()));
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                const VARIANT& value = split.GetColumnValue(i);
                insert.Bind(unsigned(i) + 1, IsEmptyDetailValue(value)
                                                 ? sql::Value()
                                                 : DetailBindValue(split.GetColumnField(i), value));
            }
            insert.Execute();
        }
        for (int i = 0; i < split.GetExtraCount(); ++i)
            SetJobDetailValue(split.GetExtraField(i).Id, split.GetExtraValue(i));
    };

    try {
        if (split.GetExtraCount() > 0)
            RunInTransaction(connection, write);
        else
            write();
    } catch (...) {
        // The rolled-back values leave the cache too.
        Details().jobDetails.values = before;
        throw;
    }

    Details().jobDetails.values = given;
    FireEvent(ChangeFileEvent());
}

void CTheDocumentSQL::SetJobTags(const std::set<CStringW>& tags)
{
    GetJobDetails();
    // The caller may hand over the cached set itself.
    const std::set<CStringW> given = tags;
    const int job = GetJobId();
    RunInTransaction(*Connection(),
                     [&] { ReplaceObjectTags(Statements(), "JobTags", "JobID", Int32(job), given); });
    Details().jobDetails.tags = given;
}
