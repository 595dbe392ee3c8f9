/*
 * Reads and writes the field definitions and tag sets of the five field sets, and the job's own
 * detail values and tags, through prepared SQL statements. The current job's setup and details are
 * cached and read on first demand; a change of job or a Reset drops the cache as a whole. Setters
 * write to the database first, update the cache after that, and then tell the context about
 * changed definitions, tag sets or values. Writes of job values are checked against what the
 * workstation showed and what the database holds now, so the cache receives the checked result and
 * not simply the caller's value.
 */
#include "document/details/detailssql.h"

#include "document/details/detailkinds.h"
#include "document/details/detailsedit.h"
#include "document/details/sqlwritecheck.h"
#include "document/store/documentevents.h"
#include "document/store/documentimpl.h"
#include "document/store/sqlstorecontext.h"

#include "sql/rows.h"
#include "sql/scope.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// STATEMENT has a meaning only for the list included next; it is undefined right after, so that
// the name can be given another meaning elsewhere.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/details/detailssql.statements.def"
#undef STATEMENT

// LoadDetailFields reads any stored code above this as no special kind, so a kind added behind the
// sort kind has no effect on loading until this bound covers it.
constexpr int kLastSpecialKind = DetailSpecialSort;

// The cast keeps only the low 16 bits, so the caller must pass a number that fits.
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
    // "42" passes; an empty text, "4A" and a text of eleven digits do not, and SaveDetailFields
    // then inserts the field as a new row instead of updating one.
    const CStringW& text = id.text();
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Only a missing or null value counts as empty. An empty text does not, so it is stored as a value
// of its own.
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
    // One stored column sets two tags, so after reading a row that has it the identifying and the
    // unique tag are equal.
    if (row.GetColumn(0, value)) {
        tags[CDetailsTagSet::SlotIdentifying] = CDetailsTag(value.ToQString());
        tags[CDetailsTagSet::SlotUnique] = CDetailsTag(value.ToQString());
    }
    // Columns 1 to 3 go to these slots in this order, so the array has to follow the column order
    // of the tag set queries.
    const int tagSlots[] = {CDetailsTagSet::SlotMatchTable, CDetailsTagSet::SlotSort, CDetailsTagSet::SlotFriendly};
    for (unsigned column = 1; column <= 3; ++column)
        if (row.GetColumn(column, value))
            tags[tagSlots[column - 1]] = CDetailsTag(value.ToQString());
}

// Where each field set keeps its list and tag set in a setup (the job's fields have no
// tags), and the event that announces new definitions of its fields.
struct FieldSetPlace {
    int fieldSet;
    CDetailsFields CDetailsSetup::*fields;
    // Null for the job's fields, so it must be tested before it is applied to a setup.
    CDetailsTagSet CDetailsSetup::*tags;
    void (*announce)(CSqlStoreContext& context);
};

// Both setup readers walk this table, so a row added here is loaded by them without further
// change. SetDetailFieldSets keeps lists of its own and has to be extended separately.
constexpr FieldSetPlace kFieldSets[] = {
    {CDetailsSql::FieldSetJob, &CDetailsSetup::FileFields, nullptr,
     [](CSqlStoreContext& context) { context.FireEvent(DetailFileFieldsChangedEvent()); }},
    {CDetailsSql::FieldSetFolders, &CDetailsSetup::FolderFields, &CDetailsSetup::FolderTags,
     [](CSqlStoreContext& context) { context.FireEvent(DetailFoldersFieldsChangedEvent()); }},
    {CDetailsSql::FieldSetSubjects, &CDetailsSetup::ItemFields, &CDetailsSetup::ItemTags,
     [](CSqlStoreContext& context) { context.FireEvent(DetailItemsFieldsChangedEvent()); }},
    {CDetailsSql::FieldSetFamilies, &CDetailsSetup::FamilyFields, &CDetailsSetup::FamilyTags,
     [](CSqlStoreContext& context) { context.FireEvent(DetailFamiliesFieldsChangedEvent()); }},
    {CDetailsSql::FieldSetImages, &CDetailsSetup::ImageFields, &CDetailsSetup::ImageTags,
     [](CSqlStoreContext& context) { context.FireEvent(DetailImagesFieldsChangedEvent()); }},
};

// The reference points into the constant table and stays valid. Callers look the place up before
// they write, so an unknown field set throws while the database is still unchanged.
const FieldSetPlace& PlaceOf(int fieldSet)
{
    for (const FieldSetPlace& place : kFieldSets)
        if (place.fieldSet == fieldSet)
            return place;
    throw std::invalid_argument("no field set " + std::to_string(fieldSet));
}

} // namespace

struct CDetailsSql::Cache {
    // The job the caches were filled for; another job's caches are never answered.
    int job = 0;
    CDetailsSetup setup;
    // Both stale flags start true, so a new cache is filled by the first getter that needs the
    // part in question.
    bool setupStale = true;
    JobDetails jobDetails;
    bool jobDetailsStale = true;
    // The JobDetails inserts, whose texts follow the column fields: the full row and one
    // column per field id.
    sql::HeldStatement rowInsert;
    // Keyed by field id because the text of the insert depends on the field it writes.
    std::map<CObjectID, sql::HeldStatement> columnInserts;
};


CDetailsSql::CDetailsSql(CSqlStoreContext& context) : CStorePartOn(context) {}
// Defaulted here, where Cache is a complete type, as destroying an owned Cache requires.
CDetailsSql::~CDetailsSql() = default;

// A change of job replaces the whole cache, held statements included. References taken from it
// earlier, such as the result of GetDetailsSetup, are dangling after that, so ask again instead of
// keeping them.
CDetailsSql::Cache& CDetailsSql::Cached()
{
    if (!m_cache || m_cache->job != m_context.GetJobId()) {
        m_cache = std::make_unique<Cache>();
        m_cache->job = m_context.GetJobId();
    }
    return *m_cache;
}

// The next Cached() call builds a new cache with both parts stale, so definitions and job details
// are read from the database again.
void CDetailsSql::Reset()
{
    m_cache.reset();
}

const CDetailsSetup& CDetailsSql::StoreFieldSets()
{
    return m_context.Store().GetDetailFieldSets();
}

// Field definitions and tag sets

void CDetailsSql::LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season,
                                   int workspace, int account, int job)
{
    // Filled aside, so a failed read leaves the caller's list and tags as they were.
    CDetailsFields loaded;
    {
        // The scope condition is put into the statement's text, which leaves the field set as its
        // only bound parameter.
        const CStringA sql =
            sql::FillHoles(kSelectFields.Text(),
                           {{"scope", sql::BuildScopeCondition(season, workspace, account, job)}});
        const std::shared_ptr<sql::PreparedStmt> statement = m_context.Statements().Prepare(sql, 1);
        statement->Bind(0, Int16(fieldSet));
        const std::unique_ptr<sql::Result> rows = statement->Execute();
        sql::Value value;
        while (rows && rows->Next()) {
            const QString name = rows->GetColumn(2, value) ? value.ToQString() : QString();
            // A later row replaces an earlier one of the same name, so the row order of the query
            // decides which definition wins. The old one is removed before the special kind is
            // checked below, so the new one can take over the kind the old one held.
            if (loaded.HasName(name)) {
                const CObjectID overridden = loaded.GetByName(name).Id;
                loaded.RemoveById(overridden);
            }
            LONG scope = DetailScopeAllJobs;
            // Passing nullptr only asks whether the column holds a value. Column 1 makes it a job
            // field whatever the others hold; otherwise any of columns 5 to 7 makes it a season
            // field, and with all four NULL it belongs to all jobs.
            if (rows->GetColumn(1, nullptr))
                scope = DetailScopeJob;
            else if (rows->GetColumn(5, nullptr) || rows->GetColumn(6, nullptr) || rows->GetColumn(7, nullptr))
                scope = DetailScopeSeason;
            int type = rows->GetColumn(3, value) ? value.ToInt() : 0;
            // A code none of the kinds has (written by a later version) reads as text.
            if (DetailKind(type).name[0] == '\0')
                type = DetailTypeText;
            int special = rows->GetColumn(4, value) ? value.ToInt() : 0;
            // A special kind belongs to one field of the list: if two rows claim the same one, the
            // first keeps it and the second becomes an ordinary field. Codes out of range end the
            // same way.
            if (special < 0 || special > kLastSpecialKind || loaded.HasSpecialField(special))
                special = DetailSpecialNone;
            CDetailsField field(sql::ReadId(*rows, 0), name, type, special, scope);
            field.Value = rows->GetColumn(8, value) ? value.ToQString() : QString();
            loaded.Add(field);
        }
    }

    CDetailsTagSet readTags;
    if (tags) {
        // Starts from the caller's tags because ReadTagSet skips NULL columns; with no row at all
        // the caller gets its own tags back.
        readTags = *tags;
        const std::unique_ptr<sql::Result> rows =
            job ? sql::Run(m_context.Statements(), kSelectTagSet, {sql::JobValue(job), Int16(fieldSet)})
                : sql::Run(m_context.Statements(), kSelectAllJobsTagSet, {Int16(fieldSet)});
        if (rows && rows->Next())
            ReadTagSet(*rows, readTags);
        sql::Drain(rows.get());
    }

    // Both reads have succeeded by now, so list and tags change together or not at all.
    fields = loaded;
    if (tags)
        *tags = readTags;
}

// Replaces the job's definitions in one field set by unmarking all its rows, writing the listed
// fields and deleting what is still unmarked. With rows 5 and 6 stored and a list of 6 and a new
// field, row 6 gets sequence 1, the new field is inserted with 2 and row 5 is deleted. The
// transaction keeps others from seeing the steps in between.
void CDetailsSql::SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace,
                                   int account, int job)
{
    if (season || workspace || account)
        throw std::invalid_argument("CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified");
    if (!job)
        throw std::invalid_argument("CTheDocumentSQL::SaveDetailFields() - job not specified");

    sql::StatementCache& statements = m_context.Statements();
    const sql::Hole key{"scopeKey", sql::BuildScopeKeyCondition(false, false, false, true)};
    sql::InTransaction(m_context.Connection(), [&] {
        // Every definition of the job is unseen until the list names it again.
        const std::shared_ptr<sql::PreparedStmt> unmark =
            statements.Prepare(sql::FillHoles(kUnmarkFields.Text(), {key}), 2);
        unmark->Bind(0, sql::JobValue(job));
        unmark->Bind(1, Int16(fieldSet));
        unmark->Execute();

        int sequence = 0;
        for (int i = 0; i < fields.GetCount(); ++i) {
            const CDetailsField& field = fields.GetAt(i);
            // Fields of all jobs are not the job's to write and use up no sequence number: a list
            // of one such field and then two job fields numbers the latter 1 and 2.
            if (field.Scope == DetailScopeAllJobs)
                continue;
            ++sequence;
            if (IsFieldRowId(field.Id))
                sql::Run(statements, kUpdateField,
                         {Int32(sequence), sql::Value(field.Name), Int16(int(field.Type)),
                          SpecialValue(field.Special), sql::Value(field.Id.text()), sql::JobValue(job)});
            else
                sql::Run(statements, kInsertField,
                         {sql::Value(), sql::Value(), sql::Value(), sql::JobValue(job), Int16(fieldSet),
                          Int32(sequence), sql::Value(field.Name), Int16(int(field.Type)),
                          SpecialValue(field.Special)});
        }

        // Has to come after the loop, since a row is kept only by having been written there. An
        // empty list therefore deletes every definition the job has in this field set.
        const std::shared_ptr<sql::PreparedStmt> remove =
            statements.Prepare(sql::FillHoles(kDeleteUnmarked.Text(), {key}), 2);
        remove->Bind(0, sql::JobValue(job));
        remove->Bind(1, Int16(fieldSet));
        remove->Execute();
    });
}

void CDetailsSql::SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account, int job)
{
    if (season || workspace || account)
        throw std::invalid_argument("CTheDocumentSQL::SaveTagSet() - season, workspace or account specified");
    // A default set is stored as no row at all, which LoadDetailFields reads back as unchanged
    // tags. Saving one thus means deleting the row.
    const bool isDefault = tags == CDetailsTagSet();
    // The four stored tags after the given values.
    const auto withTags = [&tags](sql::Params values) {
        // The tags are appended in slot order behind the key values, so the parameters of both
        // insert statements have to follow that order.
        for (int slot = CDetailsTagSet::SlotUnique; slot <= CDetailsTagSet::SlotFriendly; ++slot)
            values.push_back(StoredTag(tags[slot]));
        return values;
    };
    sql::StatementCache& statements = m_context.Statements();

    // Job 0 stands for the set shared by all jobs, which is handled by the statements further
    // down.
    if (job) {
        if (isDefault)
            sql::Run(statements, kDeleteTagSet, {sql::JobValue(job), Int16(fieldSet)});
        else
            sql::Run(statements, kUpsertTagSet, withTags({sql::JobValue(job), Int16(fieldSet)}));
        return;
    }

    // The unique key does not hold for a NULL job: the row is replaced, not upserted.
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kDeleteAllJobsTagSet, {Int16(fieldSet)});
        if (!isDefault)
            sql::Run(statements, kInsertAllJobsTagSet, withTags({Int16(fieldSet)}));
    });
}

const CDetailsSetup& CDetailsSql::GetDetailsSetup()
{
    if (Cached().setupStale) {
        // Filled aside over all five field sets, so a read that throws halfway leaves the cache
        // stale and the next call starts again.
        CDetailsSetup setup;
        const int season = m_context.GetSeasonId();
        const int workspace = m_context.GetWorkspaceId();
        const int account = m_context.GetAccountId();
        const int job = m_context.GetJobId();
        for (const FieldSetPlace& place : kFieldSets)
            LoadDetailFields(setup.*place.fields, place.tags ? &(setup.*place.tags) : nullptr, place.fieldSet, season,
                             workspace, account, job);
        Cache& cache = Cached();
        cache.setup = setup;
        cache.setupStale = false;
    }
    return Cached().setup;
}

const CDetailsSetup& CDetailsSql::GetGlobalDetailsSetup()
{
    // Read on the first call of the process; a failed read is tried again on the next call.
    static const CDetailsSetup global = [this] {
        // With every id 0 this reads the definitions and tag sets without a job. The result is
        // shared by all objects of the class, and neither Reset nor a change of job renews it.
        CDetailsSetup setup;
        for (const FieldSetPlace& place : kFieldSets)
            LoadDetailFields(setup.*place.fields, place.tags ? &(setup.*place.tags) : nullptr, place.fieldSet, 0, 0,
                             0, 0);
        return setup;
    }();
    return global;
}

void CDetailsSql::SetDetailFields(int fieldSet, const CDetailsFields& fields)
{
    const FieldSetPlace& place = PlaceOf(fieldSet);
    // The setup may still be stale here. Only this field set is then filled and the flag stays
    // set, so the next GetDetailsSetup reads all of them.
    CDetailsSetup& setup = Cached().setup;
    SaveDetailFields(fields, fieldSet, 0, 0, 0, m_context.GetJobId());
    // Read back instead of copying the given list, because new fields get their row ids from the
    // database and names can override each other on loading.
    LoadDetailFields(setup.*place.fields, place.tags ? &(setup.*place.tags) : nullptr, fieldSet,
                     m_context.GetSeasonId(), m_context.GetWorkspaceId(), m_context.GetAccountId(),
                     m_context.GetJobId());
    // Told only after the cached setup holds the new list, so whoever reacts by asking for the
    // setup gets the new definitions.
    m_context.DetailFieldsChanged(fieldSet);
    place.announce(m_context);
}

// The tag set reaches the setup only after it was written, so a failed write leaves the
// setup as the database has it.
void CDetailsSql::SetTagSet(int fieldSet, const CDetailsTagSet& tags)
{
    const FieldSetPlace& place = PlaceOf(fieldSet);
    // The job's own field set has no tag member, and applying a null member pointer below would be
    // undefined.
    if (!place.tags)
        throw std::invalid_argument("no tag set in field set " + std::to_string(fieldSet));
    // Makes sure the new tags go into a fully loaded setup; in a stale one the next read would
    // load over them.
    GetDetailsSetup();
    SaveTagSet(tags, fieldSet, 0, 0, 0, m_context.GetJobId());
    Cached().setup.*place.tags = tags;
    m_context.DetailTagSetChanged(fieldSet);
}

// The operations of the store interface, each on its field set.
const CDetailsSetup& CDetailsSql::GetDetailFieldSets() { return GetDetailsSetup(); }
void CDetailsSql::SetFileDetailFields(const CDetailsFields& fields) { SetDetailFields(FieldSetJob, fields); }
void CDetailsSql::SetFolderDetailFields(const CDetailsFields& fields) { SetDetailFields(FieldSetFolders, fields); }
void CDetailsSql::SetItemDetailFields(const CDetailsFields& fields) { SetDetailFields(FieldSetSubjects, fields); }
void CDetailsSql::SetFamilyDetailFields(const CDetailsFields& fields) { SetDetailFields(FieldSetFamilies, fields); }
void CDetailsSql::SetImageDetailFields(const CDetailsFields& fields) { SetDetailFields(FieldSetImages, fields); }
void CDetailsSql::SetFolderTagSet(const CDetailsTagSet& tags) { SetTagSet(FieldSetFolders, tags); }
void CDetailsSql::SetItemTagSet(const CDetailsTagSet& tags) { SetTagSet(FieldSetSubjects, tags); }
void CDetailsSql::SetFamilyTagSet(const CDetailsTagSet& tags) { SetTagSet(FieldSetFamilies, tags); }
void CDetailsSql::SetImageTagSet(const CDetailsTagSet& tags) { SetTagSet(FieldSetImages, tags); }

void CDetailsSql::SetDetailFieldSets(QWidget* parent)
{
    DetailSetupStore store;
    const int lists[] = {FieldSetJob, FieldSetFolders, FieldSetSubjects, FieldSetFamilies, FieldSetImages};
    // The position in the array tells the editor which set it writes. The tags leave out the job's
    // set, so the folders are index 1 here but index 0 in setTags. Each lambda copies its set
    // number, since the loop variable and the lists are local.
    for (int i = 0; i < 5; ++i)
        store.setFields[i] = [this, set = lists[i]](const CDetailsFields& fields) { SetDetailFields(set, fields); };
    const int tagSets[] = {FieldSetFolders, FieldSetSubjects, FieldSetFamilies, FieldSetImages};
    for (int i = 0; i < 4; ++i)
        store.setTags[i] = [this, set = tagSets[i]](const CDetailsTagSet& tags) { SetTagSet(set, tags); };
    store.fireEvent = [this](Event& event) { m_context.FireEvent(event); };
    EditDetailSetup(parent, GetDetailsSetup(), store);
}

// Divides the set's fields into those kept as table columns and those kept as extras rows, using
// the definitions the store answers with. An unknown field set throws in PlaceOf.
CFieldStorageSplit CDetailsSql::SplitFields(int fieldSet, const CDetailsValues& values, bool all)
{
    return CFieldStorageSplit(StoreFieldSets().*PlaceOf(fieldSet).fields, values, all);
}

// The job's own values and tags

namespace {

// The job's values as stored: the column fields' values in its JobDetails row, then its
// JobExtras rows. Locked, both are locking reads: the values as last committed, their rows
// locked until the transaction ends, so that a write that depends on them is not beaten to
// them by another workstation's.
CDetailsValues ReadJobValues(CSqlStoreContext& context, const CDetailsFields& fields, bool locked)
{
    CDetailsValues values;
    const CDetailsValues none;
    // The split is wanted for its list of columns, not for values, so it gets an empty map and is
    // asked for all fields.
    const CFieldStorageSplit split(fields, none, true);
    const sql::Value job = sql::JobValue(context.GetJobId());
    sql::StatementCache& statements = context.Statements();
    // Row locks taken by FOR UPDATE last until the transaction ends, so a locked read protects a
    // later write only when both run in the same transaction.
    const auto text = [locked](const CStringA& select) { return locked ? select + " FOR UPDATE" : select; };

    // Without column fields the select would have an empty column list, so it is left out.
    if (split.GetColumnCount() > 0) {
        const CStringA sql = sql::FillHoles(kSelectJobDetails.Text(),
                                            {{"columns", DetailColumnNames(context.Connection(), "", split)}});
        const std::shared_ptr<sql::PreparedStmt> statement = statements.Prepare(text(sql), 1);
        statement->Bind(0, job);
        const std::unique_ptr<sql::Result> row = statement->Execute();
        if (row && row->Next())
            ReadDetailColumns(*row, 0, split, values);
        sql::Drain(row.get());
    }

    const std::shared_ptr<sql::PreparedStmt> extras = statements.Prepare(text(kSelectJobExtras.Text()), 1);
    extras->Bind(0, job);
    const std::unique_ptr<sql::Result> rows = extras->Execute();
    while (rows && rows->Next())
        ReadDetailExtraRow(*rows, 0, fields, values);
    return values;
}

} // namespace

const CDetailsSql::JobDetails& CDetailsSql::GetJobDetails()
{
    if (!Cached().jobDetailsStale)
        return Cached().jobDetails;

    // Values and tags are both read before the cache is touched; if either read throws, the cache
    // stays stale instead of half filled.
    JobDetails loaded;
    loaded.values = ReadJobValues(m_context, StoreFieldSets().FileFields, false);
    {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectJobTags, {sql::JobValue(m_context.GetJobId())});
        sql::Value value;
        while (rows && rows->Next())
            if (rows->GetColumn(0, value))
                loaded.tags.insert(value.ToCString());
    }

    Cache& cache = Cached();
    cache.jobDetails = loaded;
    cache.jobDetailsStale = false;
    return cache.jobDetails;
}

// Returns a copy, which stays usable when the cache is replaced or changed by a later write.
CDetailsValues CDetailsSql::GetJobDetailValues()
{
    return GetJobDetails().values;
}

std::set<CStringW> CDetailsSql::GetJobTags()
{
    return GetJobDetails().tags;
}

// Stores one value by the field's scope. A field of all jobs has its own column in JobDetails,
// where an empty value is written as NULL; any other field has a row in JobExtras, which is
// deleted for an empty value. It neither checks for other workstations' changes nor updates the
// cache, which its callers do.
void CDetailsSql::WriteJobDetailValue(const CDetailsField& field, const VARIANT& value)
{
    const bool empty = IsEmptyDetailValue(value);
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    sql::Server& connection = m_context.Connection();

    if (field.Scope == DetailScopeAllJobs) {
        sql::PreparedStmt& insert =
            Cached().columnInserts[field.Id].Get(connection, DetailsUpsertText(connection, "Job", field), 2);
        insert.Bind(0, job);
        insert.Bind(1, empty ? sql::Value() : DetailBindValue(field, value));
        insert.Execute();
    } else if (empty) {
        sql::Run(m_context.Statements(), kDeleteJobExtra, {job, sql::Value(field.Id.text())});
    } else {
        // The list has one entry for each parameter, and those not set stay NULL. Entries 0 and 1
        // are job and field; a type whose extra column is 1 goes to entry 3, leaving the columns
        // of the other types NULL.
        sql::Params values(std::size_t(kUpsertJobExtra.ParamCount()));
        values.at(0) = job;
        values.at(1) = sql::Value(field.Id.text());
        values.at(2 + std::size_t(DetailExtraColumnOf(field.Type))) = DetailBindValue(field, value);
        sql::Run(m_context.Statements(), kUpsertJobExtra, values);
    }
}

// A value is written only over the one the workstation showed (sqlwritecheck.h); a value
// another workstation changed since is shown as stored, and the job's change event makes
// every view show it.
void CDetailsSql::SetJobDetailValue(const CObjectID& fieldId, const VARIANT& value)
{
    const VARIANT shown =
        ShownValuesOfCommand::Shown(ShownValueKey("Job", CObjectID(), fieldId), GetJobDetails().values.GetValue(fieldId));
    // Compared with the value shown, not the stored one: when the user changed nothing, nothing is
    // written, even if the database has since moved on.
    if (DetailValuesEqual(shown, value))
        return;
    // A copy, so that the reference to the field below stays valid even if the store's setup
    // changes during the write.
    const CDetailsFields fields = StoreFieldSets().FileFields;
    if (!fields.HasId(fieldId))
        return;
    const CDetailsField& field = fields.GetById(fieldId);
    std::vector<ChangedElsewhere> refused;
    // The first callback supplies the stored value from a locking read, the second does the write.
    // What comes back is the value to show from now on, which can differ from the given one.
    const VARIANT checked = WriteCheckedDetailValue(
        m_context.Connection(), field, shown, value, refused,
        [&] { return ReadJobValues(m_context, fields, true).GetValue(fieldId); },
        [&](const VARIANT& write) { WriteJobDetailValue(field, write); });

    CDetailsValues& cached = Cached().jobDetails.values;
    // An empty value is removed rather than cached as an empty entry, so the map holds no entry
    // for a field without a value.
    if (IsEmptyDetailValue(checked))
        cached.RemoveValue(fieldId);
    else
        cached.SetValue(fieldId, checked);
    if (!refused.empty()) {
        // Fired before the message, so the views have been told to refresh by the time the refused
        // change is reported.
        m_context.FireEvent(ChangeFileEvent());
        TellChangedElsewhere(refused);
    }
}

void CDetailsSql::SetJobDetailValues(const CDetailsValues& values)
{
    const CDetailsFields fields = StoreFieldSets().FileFields;
    const CDetailsValues shown = ShownValuesOfCommand::Shown(ShownValueKey("Job", CObjectID()), GetJobDetails().values);
    const CDetailsValues given = values;
    sql::Server& connection = m_context.Connection();
    CDetailsValues checked;
    std::vector<ChangedElsewhere> refused;

    sql::InTransaction(connection, [&] {
        // Cleared inside the body, so that running it again would not list a refused field twice.
        refused.clear();
        // Read with locks inside the transaction, so the values compared here cannot be changed by
        // another workstation before the writes below are committed.
        const CDetailsValues stored = ReadJobValues(m_context, fields, true);
        checked = CheckDetailValues(fields, shown, stored, given, refused);
        // Splits over all fields, not only those with a value, so a field missing from the checked
        // values is cleared in the database as well.
        const CFieldStorageSplit split(fields, checked, true);
        if (split.GetColumnCount() > 0) {
            // One parameter more than there are columns: with three columns, parameter 0 is the
            // job and 1 to 3 are the values, hence the i + 1 below.
            sql::PreparedStmt& insert = Cached().rowInsert.Get(connection, DetailsUpsertText(connection, "Job", split),
                                                               split.GetColumnCount() + 1);
            insert.Bind(0, sql::JobValue(m_context.GetJobId()));
            for (int i = 0; i < split.GetColumnCount(); ++i) {
                const VARIANT& value = split.GetColumnValue(i);
                insert.Bind(unsigned(i) + 1, IsEmptyDetailValue(value)
                                                 ? sql::Value()
                                                 : DetailBindValue(split.GetColumnField(i), value));
            }
            insert.Execute();
        }
        for (int i = 0; i < split.GetExtraCount(); ++i) {
            const CDetailsField& field = split.GetExtraField(i);
            const VARIANT value = split.GetExtraValue(i);
            // Each extras field costs a statement of its own, so those that already match the
            // stored value are skipped. The column fields above are written together in one row.
            if (!SameStoredDetailValue(field, value, stored.GetValue(field.Id)))
                WriteJobDetailValue(field, value);
        }
    });

    // Reached only when the transaction succeeded; if it throws, the cache keeps its old values
    // and no event is fired.
    Cached().jobDetails.values = checked;
    m_context.FireEvent(ChangeFileEvent());
    TellChangedElsewhere(refused);
}

void CDetailsSql::SetJobTags(const std::set<CStringW>& tags)
{
    // Loads values and tags first, so that the new tags are put into a filled cache and not into a
    // stale one that the next getter would read over.
    GetJobDetails();
    // The caller may hand over the cached set itself.
    const std::set<CStringW> given = tags;
    const int job = m_context.GetJobId();
    sql::InTransaction(m_context.Connection(), [&] {
        // The old tags are exchanged for the new ones in one transaction, so a failure leaves the
        // job with its former tags and the cache below untouched.
        ReplaceObjectTags(m_context.Statements(), "JobTags", "JobID", sql::JobValue(job), given);
    });
    Cached().jobDetails.tags = given;
}
