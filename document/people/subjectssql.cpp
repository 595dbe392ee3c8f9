// Subjects in the SQL job: the rows of `Subjects` with their labels, detail values
// (`SubjectDetails` columns for fields of all jobs, `SubjectExtras` rows for the others),
// home folders, further folders and relationships (`SubjectFolders`), and the job's height
// indicators.

#include "document/people/peoplesql.h"

#include "document/people/peopleanswers.h"
#include "document/people/peoplesqlkind.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "platform/variant.h"
#include "sql/mysql.h"
#include "sql/rowbatch.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

using namespace peoplesql;

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/people/subjectssql.statements.def"
#undef STATEMENT

// The job settings of the height indicators.
constexpr const char* kIndicatorCode1 = "IndicatorCode1";
constexpr const char* kIndicatorHeight1 = "IndicatorHeight1";
constexpr const char* kIndicatorCode2 = "IndicatorCode2";
constexpr const char* kIndicatorHeight2 = "IndicatorHeight2";

// A subject's own column follows the common ones in its record select: the label.
constexpr auto ReadSubjectRow = &ReadRecordRow<CSubjectRecord, &CSubjectRecord::Label>;

// The relations of one side (key -> other, text) read into the index when it has none of
// the key.
void ReadRelations(CSqlStoreContext& context, const sql::Statement& select, CRelationIndex& index,
                   const CObjectID& key)
{
    if (index.Has(key))
        return;
    std::vector<std::pair<CObjectID, CStringW>> rows;
    const std::unique_ptr<sql::Result> result = sql::Run(context.Statements(), select, {sql::IdValue(key)});
    while (result && result->Next())
        rows.emplace_back(sql::ReadId(*result, 0), sql::ReadText(*result, 1));
    index.MarkLoaded(key);
    for (const auto& row : rows)
        index.AddLink(key, row.first, row.second);
}

} // namespace

struct CPeopleSql::SubjectCache : KindCache<CSubjectRecord> {
    CLabelIndex labels;
    std::map<CObjectID, CStringW> sortNames;
    IdTexts idTexts;
    bool idTextsStale = true;

    HeightSettings heights;
    bool heightsStale = true;

    // subject -> home folder (empty: known to have none), with the subjects at home in each
    // folder
    CEntryLists homes;
    // subject -> its home folder and further folders, folder -> the subjects that have it as
    // home or further folder
    CBothSides<CIdLinkIndex> folders;
    bool folderSetsLoaded = false;
    // subject -> its relationships' folders and texts, folder -> the related subjects
    CBothSides<CRelationIndex> relations;

    // The home folder of every subject of the job that has no entry yet.
    static void LoadJobHomes(CPeopleSql& people)
    {
        people.Subjects().homes.FileJob(ReadJobIdPairs(people.m_context, kSelectJobHomes));
    }

    // The folder set of every subject of the job that has none yet; the folders' member
    // lists come out whole as well.
    static void LoadJobFolderSets(CPeopleSql& people)
    {
        const std::unique_ptr<sql::Result> rows = RunForJob(people.m_context, kSelectJobFolderSets);
        std::map<CObjectID, CObjectID> homes;
        std::map<CObjectID, std::set<CObjectID>> further;
        while (rows && rows->Next()) {
            const CObjectID item = sql::ReadId(*rows, 0);
            homes[item] = sql::ReadId(*rows, 1);
            std::set<CObjectID>& folders = further[item];
            const CObjectID folder = sql::ReadId(*rows, 2);
            if (!folder.IsEmpty())
                folders.insert(folder);
        }

        SubjectCache& cache = people.Subjects();
        std::map<CObjectID, std::set<CObjectID>> members;
        for (const auto& home : homes) {
            const CObjectID& item = home.first;
            if (!cache.homes.entries.Has(item))
                cache.homes.FileEntry(item, home.second);
            std::set<CObjectID> set = further[item];
            const CObjectID homeFolder = cache.homes.entries.Get(item);
            if (!homeFolder.IsEmpty())
                set.insert(homeFolder);
            for (const CObjectID& folder : set)
                members[folder].insert(item);
            if (cache.folders.ofOwner.Has(item))
                continue;
            cache.folders.ofOwner.MarkLoaded(item);
            for (const CObjectID& folder : set)
                cache.folders.ofOwner.AddLink(item, folder);
        }
        for (const auto& folder : members) {
            if (cache.folders.ofOther.Has(folder.first))
                continue;
            for (const CObjectID& member : folder.second)
                cache.folders.ofOther.AddLink(folder.first, member);
        }
        cache.homes.jobLoaded = true;
        cache.folderSetsLoaded = true;
    }

    // One subject's folder set: its home folder and its further folders.
    static void FillFolderSet(CPeopleSql& people, const CObjectID& item)
    {
        const CObjectID home = people.GetItemFolder(item);
        QList<CObjectID> set = sql::ReadIdColumn(
            sql::Run(people.m_context.Statements(), kSelectFurther, {sql::IdValue(item)}).get());
        if (!home.IsEmpty())
            set.append(home);
        people.Subjects().folders.ofOwner.Load(item, set);
    }

    static const CIdLinkIndex& FolderSets(CPeopleSql& people, const CObjectID& item)
    {
        SubjectCache& cache = people.Subjects();
        if (!cache.folders.ofOwner.Has(item)) {
            if (!cache.folderSetsLoaded)
                LoadJobFolderSets(people);
            if (!cache.folders.ofOwner.Has(item))
                FillFolderSet(people, item);
        }
        return people.Subjects().folders.ofOwner;
    }
};

CPeopleSql::SubjectCache& CPeopleSql::Subjects()
{
    return CacheOfJob(m_subjects, JobId());
}

CSubjectRecord& CPeopleSql::GetCachedItemRecord(const CObjectID& item)
{
    return CachedRecord(&CPeopleSql::Subjects, nullptr, kSubjectText, kSelectRecord,
                        &CDetailsSetup::ItemFields, ReadSubjectRow, item);
}

// Adding and removing subjects

CObjectID CPeopleSql::AddItemWithFlags(const CObjectID& folder, bool flags)
{
    CSubjectRecord record;
    record.Flags = flags;
    return InsertItem(record, folder);
}

CObjectID CPeopleSql::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{
    return PeopleAnswers::AddItemWithId(*this, FieldSets().ItemFields, folder, idValue, label);
}

CObjectID CPeopleSql::AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values)
{
    return PeopleAnswers::AddItemWithValues(*this, folder, label, values);
}

CObjectID CPeopleSql::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    const NewRow row = NewRowFor(record);
    const CFieldStorageSplit split(FieldSets().ItemFields, record.Values, false);

    CObjectID id;
    CStringW storedKey;
    sql::Server& connection = m_context.Connection();
    sql::StatementCache& statements = m_context.Statements();
    const auto insert = [&] {
        sql::Run(statements, kInsertSubject,
                 {sql::Value(row.gid), sql::Value(row.key), sql::JobValue(JobId()), sql::IdValue(folder),
                  StampTime(row.stamp), StampCreator(row.stamp)});
        // The server's answer to the insert carries the id: no statement asks for it.
        id = CObjectID(statements.GetLastInsertId());
        storedKey = row.key;
        InsertNewObjectDetails(statements, kSubjectText.kind, split, true);
        if (!record.Label.empty())
            sql::Run(statements, kInsertLabelAfterSubject, {sql::Value(record.Label)});
    };
    // A subject with nothing but its row is one statement, which needs no transaction.
    bool single = split.GetColumnCount() == 0 && record.Label.empty();
    for (int i = 0; single && i < split.GetExtraCount(); ++i) {
        const VARIANT& value = split.GetExtraValue(i);
        single = value.vt == VT_EMPTY || IsBlankDetailValue(value);
    }
    if (single)
        insert();
    else
        sql::InTransaction(connection, insert);

    CSubjectRecord stored = record;
    stored.Id = id;
    stored.Key = storedKey;
    stored.Gid = row.gid;
    stored.Created = row.stamp;
    NoteNewItem(std::move(stored), folder);
    return id;
}

// New subjects made ready for the server: their records and rows, made before any is sent.
struct CPeopleSql::NewSubjects {
    QList<NewItem> items;
    std::vector<CSubjectRecord> records;
    std::vector<NewRow> rows;
    std::vector<CFieldStorageSplit> splits;
    std::vector<sql::Params> subjectRows;
    std::optional<NewObjectsDetails> details;
    std::vector<CStringW> ids; // as the server gave them
};

std::shared_ptr<CPeopleSql::NewSubjects> CPeopleSql::MakeNewSubjects(const QList<NewItem>& items)
{
    auto made = std::make_shared<NewSubjects>();
    made->items = items;
    const CDetailsFields& fields = FieldSets().ItemFields;
    std::vector<CSubjectRecord>& records = made->records;
    records.resize(std::size_t(items.size()));
    made->rows.reserve(records.size());
    made->splits.reserve(records.size());
    // Made together, as one statement adds them: their global ids at once and one stamp.
    std::vector<CStringA> gids = NewObjectGids(records.size());
    std::vector<CStringW> keys = MakeRandomKeys(records.size());
    CreatedStamp stamp;
    stamp.StampIfAbsent();
    for (int i = 0; i < items.size(); ++i) {
        CSubjectRecord& record = records[std::size_t(i)];
        record.Gid = std::move(gids[std::size_t(i)]);
        record.Created = stamp;
        record.Key = std::move(keys[std::size_t(i)]);
        record.Label = items[i].Label;
        record.Values = items[i].Values;
        made->rows.push_back(NewRowFor(record));
        made->splits.emplace_back(fields, record.Values, false);
    }

    // Their rows are made before any is sent, while the server may still write the rows
    // sent before. Rows of each table go as multi-row inserts: a few round trips for a
    // thousand subjects. The ids come back by the subjects' global ids, never counted on.
    made->subjectRows.reserve(records.size());
    std::vector<const CFieldStorageSplit*> splitsOfRows;
    splitsOfRows.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const NewRow& row = made->rows[i];
        made->subjectRows.push_back({sql::Value(row.gid), sql::Value(row.key), sql::JobValue(JobId()),
                                     sql::IdValue(items[int(i)].Folder), StampTime(row.stamp), StampCreator(row.stamp)});
        splitsOfRows.push_back(&made->splits[i]);
    }
    made->details.emplace(*m_context.Statements().GetConnection(), kSubjectText.kind, splitsOfRows, true);
    return made;
}

void CPeopleSql::SendNewSubjects(NewSubjects& made)
{
    sql::StatementCache& statements = m_context.Statements();
    sql::RowBatch subjects(statements, kInsertSubject);
    subjects.ReadIdsBy(kSelectInsertedSubjects, 0);
    for (sql::Params& row : made.subjectRows)
        subjects.Add(std::move(row));
    subjects.Flush();
    std::vector<CStringW> ids(made.records.size());
    sql::RowBatch labels(statements, kInsertLabel);
    for (std::size_t i = 0; i < made.records.size(); ++i) {
        ids[i] = subjects.GetId(i);
        if (ids[i].empty())
            throw std::runtime_error("a subject added was not found again by its global id");
        if (!made.records[i].Label.empty())
            labels.Add({sql::IdValue(CObjectID(ids[i])), sql::Value(made.records[i].Label)});
    }
    std::move(*made.details).Insert(statements, ids);
    labels.Flush();
    made.ids = std::move(ids);
}

QList<CObjectID> CPeopleSql::NoteNewSubjects(NewSubjects& made)
{
    QList<CObjectID> added;
    added.reserve(made.items.size());
    for (std::size_t i = 0; i < made.records.size(); ++i) {
        CSubjectRecord& stored = made.records[i];
        stored.Id = CObjectID(made.ids[i]);
        stored.Key = std::move(made.rows[i].key);
        stored.Gid = std::move(made.rows[i].gid);
        stored.Created = made.rows[i].stamp;
        added.append(stored.Id);
        NoteNewItem(std::move(stored), made.items[int(i)].Folder);
    }
    return added;
}

QList<CObjectID> CPeopleSql::AddItemsWithValues(const QList<NewItem>& items)
{
    if (items.isEmpty())
        return {};
    // The rows go to the server as they were made: a transaction run again makes them again.
    std::shared_ptr<NewSubjects> made;
    sql::InTransaction(m_context.Connection(), [&] {
        made = MakeNewSubjects(items);
        SendNewSubjects(*made);
    });
    return NoteNewSubjects(*made);
}

std::function<QList<CObjectID>()> CPeopleSql::AddItemsWithValuesAhead(const QList<NewItem>& items)
{
    sql::Server& connection = m_context.Connection();
    // Outside a transaction the subjects go in one of their own, at once.
    if (items.isEmpty() || sql::Transaction::Depth(connection) == 0)
        return [ids = AddItemsWithValues(items)] { return ids; };
    const std::shared_ptr<NewSubjects> made = MakeNewSubjects(items);
    // The rows are sent on the connection's worker; the caller's transaction takes them
    // back with all its work when any fails. Only what the server answers is written there:
    // the subjects are noted here, on the caller's thread, when the caller asks.
    auto sent = std::make_shared<std::promise<void>>();
    std::future<void> done = sent->get_future();
    sql::RunAhead(connection, [this, made, sent] {
        try {
            SendNewSubjects(*made);
        } catch (...) {
            sent->set_exception(std::current_exception());
            throw;
        }
        sent->set_value();
    });
    return [this, made, done = done.share(), &connection]() mutable {
        try {
            done.get();
        } catch (const std::future_error&) {
            // Never run: a statement sent before failed; its failure is the one to raise.
            sql::SettleAhead(connection);
            throw;
        }
        return NoteNewSubjects(*made);
    };
}

void CPeopleSql::NoteNewItem(CSubjectRecord record, const CObjectID& folder)
{
    const CObjectID id = record.Id;
    SubjectCache& cache = Subjects();
    cache.ids.Add(id);
    const CSubjectRecord& stored = cache.records.insert_or_assign(id, std::move(record)).first->second;

    cache.homes.Move(id, folder);
    cache.folders.ofOwner.MarkLoaded(id);
    if (!folder.IsEmpty())
        cache.folders.Link(id, folder);
    cache.relations.ofOwner.MarkLoaded(id);
    if (!stored.Label.empty() && cache.labels.Has(stored.Label))
        cache.labels.AddLink(stored.Label, id);
    NoteNewItemForFamilies(id);
    InvalidateItemTextCache(id);

    Fire(AddItemEvent(id));
    Fire(ItemEvent());
    if (!folder.IsEmpty())
        Fire(FolderEvent());
}

void CPeopleSql::RemoveItem(const CObjectID& item)
{
    DeleteObject(m_context, kDeleteOrderItems, kDeleteSubject, item);

    SubjectCache& cache = Subjects();
    ForgetRemoved(cache, item);
    cache.homes.Remove(item);
    cache.folders.ForgetOwner(item);
    cache.relations.ForgetOwner(item);
    // A removed subject is found by none of its texts any more.
    cache.labels.RemoveValue(item);
    cache.sortNames.erase(item);
    ForgetIdText(cache.idTexts, item);
    DropItemFromFamilyCaches(item);
    m_context.SubjectRemoved(item);

    Fire(RemoveItemEvent(item));
    Fire(ItemEvent());
    Fire(FolderEvent());
}

// What the keyed operations see of subjects

namespace {

CSubjectRecord ReadSubjectRecordOn(sql::Server& connection, const CDetailsFields& fields, const CObjectID& item)
{
    return ReadKindRecordOn(connection, kSubjectText, kSelectRecord, fields, item, ReadSubjectRow);
}

} // namespace

KindView<CSubjectRecord> CPeopleSql::SubjectView()
{
    return {kSubjectText, Subjects(), &CDetailsSetup::ItemFields, &CPeopleSql::GetCachedItemRecord,
            &CPeopleSql::ItemValuesChanged, &CPeopleSql::ReadStoredItemRecord,
            &ReadSubjectRecordOn};
}

CSubjectRecord CPeopleSql::ReadStoredItemRecord(const CObjectID& item)
{
    return ReadKindRecord(m_context, kSubjectText, kSelectRecord, Subjects().recordStatement, FieldSets().ItemFields,
                          item, ReadSubjectRow, true);
}

// Sort names and identifying texts follow the values.
void CPeopleSql::ItemValuesChanged(const CObjectID& item)
{
    InvalidateItemTextCache(item);
    FireChanged(Kind::Subject, item);
}

// Flags and records

void CPeopleSql::SetItemFlags(const CObjectID& item, bool)
{
    // The job database has no column for the flag.
    FireChanged(Kind::Subject, item);
}

bool CPeopleSql::GetItemFlags(const CObjectID& item)
{
    return ObjectExists(Kind::Subject, item) && GetCachedItemRecord(item).Flags;
}

CSubjectRecord CPeopleSql::GetItemRecord(const CObjectID& item)
{
    return GetCachedItemRecord(item);
}

// Labels

CStringW CPeopleSql::GetItemLabel(const CObjectID& item)
{
    return GetCachedItemRecord(item).Label;
}

QList<CObjectID> CPeopleSql::FindItemsByLabel(const CStringW& label)
{
    if (label.empty())
        return {};
    return FindByLabel(m_context, kSelectByLabel, Subjects().labels, label);
}

void CPeopleSql::SetItemLabel(const CObjectID& item, const CStringW& label)
{
    WriteLabel(m_context, kDeleteLabel, kInsertLabel, item, label);
    SubjectCache& cache = Subjects();
    NoteLabel(cache.labels, cache.records, item, label);
    FireChanged(Kind::Subject, item);
}

// Names and texts

CStringW CPeopleSql::GetItemLastName(const CObjectID& item)
{
    return GetDetailsLastName(FieldSets().ItemFields, GetCachedItemRecord(item).Values).toStdU16String();
}

CStringW CPeopleSql::GetItemFirstName(const CObjectID& item)
{
    return GetDetailsFirstName(FieldSets().ItemFields, GetCachedItemRecord(item).Values).toStdU16String();
}

CStringW CPeopleSql::GetItemMiddleName(const CObjectID& item)
{
    return GetDetailsMiddleName(FieldSets().ItemFields, GetCachedItemRecord(item).Values).toStdU16String();
}

CStringW CPeopleSql::GetItemSortName(const CObjectID& item)
{
    {
        const SubjectCache& cache = Subjects();
        const auto cached = cache.sortNames.find(item);
        if (cached != cache.sortNames.end())
            return cached->second;
    }
    const CStringW sortName =
        PeopleAnswers::ItemSortName(GetItemLastName(item), GetItemFirstName(item), GetItemMiddleName(item));
    Subjects().sortNames[item] = sortName;
    return sortName;
}

QList<CObjectID> CPeopleSql::FindItemByIdText(const CStringW& text)
{
    if (Subjects().idTextsStale) {
        const CDetailsFields& fields = FieldSets().ItemFields;
        IdTexts built = BuildIdTexts(fields, GetIds(Kind::Subject), [this](const CObjectID& item) -> const CDetailsValues& {
            return GetCachedItemRecord(item).Values;
        });
        SubjectCache& filled = Subjects();
        filled.idTexts = std::move(built);
        filled.idTextsStale = false;
    }
    return FindIdText(Subjects().idTexts, text);
}

void CPeopleSql::InvalidateItemTextCache(const CObjectID& item)
{
    SubjectCache& cache = Subjects();
    cache.sortNames.erase(item);
    cache.idTexts.clear();
    cache.idTextsStale = true;
}

void CPeopleSql::DropItemTextCaches()
{
    SubjectCache& cache = Subjects();
    cache.sortNames.clear();
    cache.idTexts.clear();
    cache.idTextsStale = true;
}

// Height indicators

HeightSettings CPeopleSql::GetHeightSettings()
{
    if (Subjects().heightsStale) {
        const sql::Value job = sql::JobValue(JobId());
        const std::unique_ptr<sql::Result> row =
            sql::Run(m_context.Statements(), kSelectHeights, {job, job, job, job});
        HeightSettings read;
        if (row && row->Next()) {
            const CStringW code1 = sql::ReadText(*row, 0);
            const CStringW code2 = sql::ReadText(*row, 2);
            read.IndicatorCode1 = code1.empty() ? WCHAR(0) : WCHAR(code1[0]);
            read.IndicatorHeight1 = sql::ReadText(*row, 1);
            read.IndicatorCode2 = code2.empty() ? WCHAR(0) : WCHAR(code2[0]);
            read.IndicatorHeight2 = sql::ReadText(*row, 3);
        }
        SubjectCache& filled = Subjects();
        filled.heights = read;
        filled.heightsStale = false;
    }
    return Subjects().heights;
}

void CPeopleSql::SetHeightSettings(const HeightSettings& settings)
{
    const std::pair<const char*, CStringW> values[] = {
        {kIndicatorCode1, settings.IndicatorCode1 ? CStringW(1, settings.IndicatorCode1) : CStringW()},
        {kIndicatorHeight1, settings.IndicatorHeight1},
        {kIndicatorCode2, settings.IndicatorCode2 ? CStringW(1, settings.IndicatorCode2) : CStringW()},
        {kIndicatorHeight2, settings.IndicatorHeight2},
    };
    // One transaction, so that the four values are never left half written.
    sql::InTransaction(m_context.Connection(), [&] {
        const sql::Value job = sql::JobValue(JobId());
        for (const auto& value : values) {
            if (value.second.empty())
                sql::Run(m_context.Statements(), kDeleteSetting, {job, sql::Value(value.first)});
            else
                sql::Run(m_context.Statements(), kUpsertSetting, {job, sql::Value(value.first), sql::Value(value.second)});
        }
    });
    Subjects().heightsStale = true;
    Fire(HeightSettingsChangeEvent());
}

bool CPeopleSql::SetItemHeight(const CObjectID& item, const CStringW& height)
{
    const CObjectID field = GetHeightFieldId(FieldSets().ItemFields);
    if (field.IsEmpty())
        return false;
    SetDetailValue(Kind::Subject, item, field, VariantFromQString(QString::fromStdU16String(height)));
    return true;
}

CStringW CPeopleSql::GetItemHeight(const CObjectID& item)
{
    const CObjectID field = GetHeightFieldId(FieldSets().ItemFields);
    if (field.IsEmpty())
        return CStringW();
    return VariantToQString(GetDetailValue(Kind::Subject, item, field)).toStdU16String();
}

// Home folders and further folders. The home folder is never a `SubjectFolders` row, but
// counts as one of the subject's folders: it is in its folder set and the folder's members.

CObjectID CPeopleSql::GetItemFolder(const CObjectID& item)
{
    return CachedEntry(m_context, Subjects().homes, [this] { SubjectCache::LoadJobHomes(*this); }, kSelectHome, item);
}

bool CPeopleSql::HasItemFolder(const CObjectID& item)
{
    return !GetItemFolder(item).IsEmpty();
}

void CPeopleSql::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{
    const CObjectID previous = GetItemFolder(item);
    SubjectCache& cache = Subjects();
    // The previous home folder stays in the subject's folder set only while it is also one of
    // its further folders; asked only when a loaded list would show it.
    const bool previousListed = !previous.IsEmpty() && previous != folder &&
                                (cache.folders.ofOwner.Has(item) || cache.folders.ofOther.Has(previous));
    bool previousStays = false;
    if (previousListed)
        previousStays = sql::RunForValue(m_context.Statements(), kCountFurther,
                                         {sql::IdValue(item), sql::IdValue(previous)})
                            .ToInt() > 0;
    WriteEntry(m_context, kSetHome, Subjects().homes, item, folder);
    SubjectCache& after = Subjects();
    if (previousListed && !previousStays)
        after.folders.Unlink(item, previous);
    if (!folder.IsEmpty())
        after.folders.Link(item, folder);
    Fire(ItemFolderEvent(item, folder));
}

QList<CObjectID> CPeopleSql::GetItemsWithFolder(const CObjectID& folder)
{
    return CachedList(m_context, Subjects().homes, [this] { SubjectCache::LoadJobHomes(*this); }, kSelectWithoutFolder,
                      kSelectWithFolder, folder);
}

QList<CObjectID> CPeopleSql::GetItemsWithoutFolder()
{
    return GetItemsWithFolder(CObjectID());
}

void CPeopleSql::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{
    WriteFolderLink(m_context, kInsertFurther, Subjects().folders, item, folder, ItemAddFolderEvent(item, folder),
                    ItemFolderEvent(item, folder), ItemEvent(), FolderEvent());
}

bool CPeopleSql::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{
    return SubjectCache::FolderSets(*this, item).Get(item).count(folder) != 0;
}

void CPeopleSql::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    // The home folder is no membership row: it stays in the subject's set and the folder's
    // members.
    const bool listed = cache.folders.ofOwner.Has(item) || cache.folders.ofOther.Has(folder);
    const bool home = listed && !folder.IsEmpty() && GetItemFolder(item) == folder;
    WriteFolderUnlink(m_context, kDeleteFurther, Subjects().folders, item, folder, home,
                      ItemRemoveFolderEvent(item, folder), ItemFolderEvent(item, folder), ItemEvent(), FolderEvent());
}

QList<CObjectID> CPeopleSql::GetItemFolders(const CObjectID& item)
{
    return sql::ReadIdColumn(sql::Run(m_context.Statements(), kSelectFurther, {sql::IdValue(item)}).get());
}

QList<CObjectID> CPeopleSql::GetItemFolderSet(const CObjectID& item)
{
    return ToList(SubjectCache::FolderSets(*this, item).Get(item));
}

QList<CObjectID> CPeopleSql::GetFolderItems(const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    if (!cache.folders.ofOther.Has(folder)) {
        const QList<CObjectID> ids = sql::ReadIdColumn(
            sql::Run(m_context.Statements(), kSelectFolderMembers, {sql::IdValue(folder), sql::IdValue(folder)})
                .get());
        SubjectCache& filled = Subjects();
        filled.folders.ofOther.Load(folder, ids);
    }
    return ToList(Subjects().folders.ofOther.Get(folder));
}

// Relationships: a subject related to a folder with a text, independent of its folders.

void CPeopleSql::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    sql::Run(m_context.Statements(), kAddRelation, {sql::IdValue(item), sql::IdValue(folder)});
    Subjects().relations.Link(item, folder, CStringW());
    Fire(ItemAddRelationshipEvent(item, folder));
    Fire(ItemRelationshipEvent(item, folder));
    Fire(ItemEvent());
    Fire(FolderEvent());
}

void CPeopleSql::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{
    sql::Run(m_context.Statements(), kSetRelation, {sql::IdValue(item), sql::IdValue(folder), sql::Value(text)});
    Subjects().relations.Link(item, folder, text);
    Fire(ItemSetRelationshipEvent(item, folder));
    Fire(ItemRelationshipEvent(item, folder));
    Fire(ItemEvent());
    Fire(FolderEvent());
}

bool CPeopleSql::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    SubjectCache& cache = Subjects();
    if (!cache.relations.ofOther.Has(folder) && cache.relations.ofOwner.Has(item))
        return cache.relations.ofOwner.Find(item, folder);
    GetFolderRelatedItems(folder);
    return Subjects().relations.ofOther.Find(folder, item);
}

CStringW CPeopleSql::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    CStringW text;
    SubjectCache& cache = Subjects();
    if (!cache.relations.ofOther.Has(folder) && cache.relations.ofOwner.Has(item)) {
        cache.relations.ofOwner.Find(item, folder, &text);
        return text;
    }
    GetFolderRelatedItems(folder);
    Subjects().relations.ofOther.Find(folder, item, &text);
    return text;
}

void CPeopleSql::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    sql::Run(m_context.Statements(), kDeleteRelation, {sql::IdValue(item), sql::IdValue(folder)});
    SubjectCache& cache = Subjects();
    cache.relations.Unlink(item, folder);
    Fire(ItemRemoveRelationshipEvent(item, folder));
    Fire(ItemFolderEvent(item, folder));
    Fire(ItemEvent());
    Fire(FolderEvent());
}

void CPeopleSql::RemoveItemRelationships(const CObjectID& item)
{
    sql::Run(m_context.Statements(), kDeleteRelations, {sql::IdValue(item)});
    SubjectCache& cache = Subjects();
    cache.relations.ForgetOwner(item);
    Fire(ItemRemoveRelationshipEvent(item, CObjectID()));
    Fire(ItemFolderEvent(item, CObjectID()));
    Fire(ItemEvent());
    Fire(FolderEvent());
}

QList<CObjectID> CPeopleSql::GetItemRelationshipFolders(const CObjectID& item)
{
    return sql::ReadIdColumn(sql::Run(m_context.Statements(), kSelectRelationFolders, {sql::IdValue(item)}).get());
}

QList<CObjectID> CPeopleSql::GetItemRelationships(const CObjectID& item)
{
    ReadRelations(m_context, kSelectItemRelations, Subjects().relations.ofOwner, item);
    return ToList(Subjects().relations.ofOwner.GetOthers(item));
}

QList<CObjectID> CPeopleSql::GetFolderRelatedItems(const CObjectID& folder)
{
    ReadRelations(m_context, kSelectFolderRelations, Subjects().relations.ofOther, folder);
    return ToList(Subjects().relations.ofOther.GetOthers(folder));
}

QList<CObjectID> CPeopleSql::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{
    return PeopleAnswers::FindItemsInFolderByText(*this, folder, text);
}

void CPeopleSql::DropFolderFromItemCaches(const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    SubjectCache& cache = Subjects();
    // Its subjects are left without a home folder; read again (for the whole job at once)
    // on next use, as is the list of subjects without one.
    if (!cache.homes.entries.IdsOf(folder).empty())
        cache.homes.jobLoaded = false;
    cache.homes.ForgetKey(folder);
    cache.folders.ForgetOther(folder);
    cache.relations.ForgetOther(folder);
}
