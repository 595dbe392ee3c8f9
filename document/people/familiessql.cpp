// Families and family sets in the SQL job: the rows of `Families` with their detail values
// (`FamilyDetails` columns for fields of all jobs, `FamilyExtras` rows for the others),
// labels and tags, the sets of `FamilySets`, the further folders of `FamilyFolders` and the
// members of `FamilyMembers`.

#include "document/people/peoplesql.h"

#include "document/people/peopleanswers.h"
#include "document/people/peoplesqlkind.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace peoplesql;

namespace {
// The statement list is expanded inside the unnamed namespace, so what it defines stays local
// here; the macro is undefined straight afterwards so that another list can bring its own.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/people/familiessql.statements.def"
#undef STATEMENT

// A family's own columns follow the common ones in its record select: the name and label.
constexpr auto ReadFamilyRow = &ReadRecordRow<CFamilyRecord, &CFamilyRecord::Name, &CFamilyRecord::Label>;

// A member's attributes from the sort order and responsibility columns.
CFamilyMemberInfo ReadMemberInfo(sql::Result& row, unsigned sortOrderColumn)
{
    // The responsibility column must directly follow the sort order in the select. LoadAllMembers
    // passes 2, after family and subject, and so reads columns 2 and 3; GetFamilyItems passes 1
    // and reads 1 and 2.
    CFamilyMemberInfo info;
    info.SortOrder = sql::ReadText(row, sortOrderColumn);
    info.Responsible = sql::ReadInt(row, sortOrderColumn + 1) != 0;
    return info;
}

} // namespace

// Holds what has been read of one job's families, filled on demand. Its indexes tell a list that
// is loaded but empty from one that has not been read, and a loaded list is answered without a
// query. A method that changes the database must therefore update the matching parts here or
// forget them.
struct CPeopleSql::FamilyCache : KindCache<CFamilyRecord> {
    using MemberInfos = std::map<CObjectID, CFamilyMemberInfo>;

    CLabelIndex labels;
    KindTags tags;
    IdTexts idTexts;
    // Starts true so that the first search by identifying text builds the index.
    bool idTextsStale = true;

    // Family sets
    std::map<CObjectID, CFamilySetRecord> sets;
    // Tells a job without family sets from one whose sets have not been read, as the map is empty
    // in both cases.
    bool setsLoaded = false;

    // Set and home folder of each family; the empty key stands for none.
    CEntryLists setIndex;
    CEntryLists homeIndex;
    // family -> its further folders (the other side, folder -> families, is not read)
    CBothSides<CIdLinkIndex> folders;

    // Members: family -> subjects, subject -> families, and each member's attributes; a
    // family has member information exactly when its member list is loaded.
    CBothSides<CIdLinkIndex> members;
    std::map<CObjectID, MemberInfos> memberInfo;
    // Limits the whole-job read of members to one per cache; a list still missing after it is read
    // by itself.
    bool membersBulkLoaded = false;

    static void LoadAllRecords(CPeopleSql& people);
    static void LoadAllMembers(CPeopleSql& people);
    static const std::map<CObjectID, CFamilySetRecord>& GetCachedFamilySets(CPeopleSql& people);
    // Reads both for the whole job.
    static void LoadJobLinks(CPeopleSql& people);
};

CPeopleSql::FamilyCache& CPeopleSql::Families()
{
    return CacheOfJob(m_families, JobId());
}

// Records

void CPeopleSql::FamilyCache::LoadAllRecords(CPeopleSql& people)
{
    // The rows bring the labels and the job's ids with them.
    std::vector<std::pair<CStringW, CObjectID>> labelled;
    // A set, so that a family met in more than one row counts once in the id list.
    std::set<CObjectID> seen;
    LoadKindJobRecords(people.m_context, kFamilyText, kFamilyText.selectJobRecords, people.FieldSets().FamilyFields,
                       kFamilyText.idOffset,
                       [&]() -> FamilyCache& { return people.Families(); }, ReadFamilyRow,
                       [&](sql::Result& row, const CObjectID& family, unsigned fieldColumns) {
                           seen.insert(family);
                           const CStringW label = sql::ReadText(row, fieldColumns + 5);
                           if (!label.empty())
                               labelled.emplace_back(label, family);
                       });
    FamilyCache& cache = people.Families();
    // The labels are linked after the records are in. They were gathered as pairs, not in a map by
    // label, because several families may share one label.
    for (const auto& entry : labelled)
        cache.labels.AddLink(entry.first, entry.second);
    // An id list that is already loaded is kept in step by the other methods, so it is not
    // replaced by what these rows showed.
    if (!cache.ids.IsLoaded())
        cache.ids.Load(ToList(seen));
}

CFamilyRecord& CPeopleSql::GetCachedFamilyRecord(const CObjectID& family)
{
    // Gets both ways to fill a miss, the whole-job loader and the select for a single record. The
    // result is a reference into the cache, so changing it changes what later readers see.
    return CachedRecord(&CPeopleSql::Families, &FamilyCache::LoadAllRecords, kFamilyText, kSelectRecord,
                        &CDetailsSetup::FamilyFields, ReadFamilyRow, family);
}

CObjectID CPeopleSql::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                                const CDetailsValues& values)
{
    CFamilyRecord record;
    record.Name = name;
    record.Values = values;
    return InsertFamily(record, set, folder);
}

// Writes the family first, then enters it in each index as fully known, and fires the events last,
// so that a listener asking back finds the new family.
CObjectID CPeopleSql::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    FamilyCache& cache = Families();
    CFamilyRecord& stored =
        InsertObject(m_context, kFamilyText, cache, record, FieldSets().FamilyFields, kInsertFamily,
                     {sql::IdValue(set), sql::IdValue(folder), sql::Value(record.Name)}, kSelectLastId,
                     kSelectInsertedKey, [&] {
                         // The statement is given the label but no family id, so it depends on
                         // running at this point, on the connection that has just inserted the
                         // family.
                         if (!record.Label.empty())
                             sql::RunOnce(m_context.Connection(), kInsertLabelAfterFamily, {sql::Value(record.Label)});
                     });
    // The tags live in the tag index alone.
    stored.Tags.clear();
    const CObjectID id = stored.Id;
    // The empty tag list is entered as known.
    cache.tags.index.Set(id, {});
    if (!record.Label.empty() && cache.labels.Has(record.Label))
        cache.labels.AddLink(record.Label, id);
    // The new family's values may carry identifying texts that the built index lacks.
    cache.idTextsStale = true;
    cache.setIndex.Move(id, set);
    cache.homeIndex.Move(id, folder);
    // A new family has no further folders and no members, so both lists can count as loaded
    // without a query. The memberInfo entry below has to be made along with the member list,
    // because the two must exist together.
    cache.folders.ofOwner.MarkLoaded(id);
    cache.members.ofOwner.MarkLoaded(id);
    cache.memberInfo[id];

    Fire(AddFamilyEvent(id));
    Fire(FamilyEvent());
    if (!folder.IsEmpty())
        Fire(FolderEvent());
    return id;
}

void CPeopleSql::RemoveFamily(const CObjectID& family)
{
    // The database goes first: if the delete throws, the caches still describe the family that is
    // still there.
    DeleteObject(m_context, kDeleteOrderItems, kDeleteFamily, family);

    FamilyCache& cache = Families();
    ForgetRemoved(cache, family);
    cache.labels.RemoveValue(family);
    cache.tags.index.Remove(family);
    ForgetIdText(cache.idTexts, family);
    cache.setIndex.Remove(family);
    cache.homeIndex.Remove(family);
    // Forgetting the owner has to cover the link lists of folders and subjects too, or a subject
    // would still name the removed family.
    cache.folders.ForgetOwner(family);
    cache.members.ForgetOwner(family);
    cache.memberInfo.erase(family);
    m_context.FamilyRemoved(family);

    Fire(RemoveFamilyEvent(family));
    Fire(FamilyEvent());
}

// What the keyed operations see of families

namespace {

// Works on a connection and field list handed in by the caller and touches no cache of the store.
CFamilyRecord ReadFamilyRecordOn(sql::Server& connection, const CDetailsFields& fields, const CObjectID& family)
{
    return ReadKindRecordOn(connection, kFamilyText, kSelectRecord, fields, family, ReadFamilyRow);
}

} // namespace

KindView<CFamilyRecord> CPeopleSql::FamilyView()
{
    // Bundles what the shared keyed operations need to handle families. FamilyValuesChanged is
    // part of it because a value changed by that route must also make the identifying texts stale.
    return {kFamilyText, Families(), &CDetailsSetup::FamilyFields, &CPeopleSql::GetCachedFamilyRecord,
            &CPeopleSql::FamilyValuesChanged, &CPeopleSql::ReadStoredFamilyRecord,
            &ReadFamilyRecordOn};
}

CFamilyRecord CPeopleSql::ReadStoredFamilyRecord(const CObjectID& family)
{
    return ReadKindRecord(m_context, kFamilyText, kSelectRecord, Families().recordStatement, FieldSets().FamilyFields,
                          family, ReadFamilyRow, true);
}

// Identifying texts follow the values.
void CPeopleSql::FamilyValuesChanged(const CObjectID& family)
{
    // Only the flag is set here; the index is rebuilt at the next search, so a run of value
    // changes costs one rebuild.
    Families().idTextsStale = true;
    Fire(ChangeFamilyEvent(family));
}

CFamilyRecord CPeopleSql::GetFamilyRecord(const CObjectID& family)
{
    return GetCachedFamilyRecord(family);
}

CStringW CPeopleSql::GetFamilyLabel(const CObjectID& family)
{
    return GetCachedFamilyRecord(family).Label;
}

QList<CObjectID> CPeopleSql::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{
    return PeopleAnswers::FindFamiliesByLabelInFolder(*this, folder, label);
}

QList<CObjectID> CPeopleSql::FindFamiliesByLabel(const CStringW& label)
{
    // An empty label means no label, so it finds nothing instead of the unlabelled families.
    if (label.empty())
        return {};
    FamilyCache& cache = Families();
    // The whole job's records bring every label with them.
    if (!cache.labels.Has(label) && !cache.recordsLoaded)
        FamilyCache::LoadAllRecords(*this);
    return FindByLabel(m_context, kFindByLabel, cache.labels, label);
}

CStringW CPeopleSql::GetFamilyName(const CObjectID& family)
{
    return GetCachedFamilyRecord(family).Name;
}

void CPeopleSql::RenameFamily(const CObjectID& family, const CStringW& name)
{
    WriteCheckedText(m_context, kSelectNameLocked, kRename, GetCachedFamilyRecord(family), &CFamilyRecord::Name, family,
                     name, QStringLiteral("Name"), RenameFamilyEvent(family), FamilyEvent());
}

void CPeopleSql::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{
    WriteLabel(m_context, kDeleteLabels, kInsertLabel, family, label);
    FamilyCache& cache = Families();
    // The label is held twice, in the label index for searches and in the cached record for
    // GetFamilyLabel, and both have to follow the write.
    NoteLabel(cache.labels, cache.records, family, label);
    FireChanged(Kind::Family, family);
}

// Tags

std::set<CStringW> CPeopleSql::GetFamilyTags(const CObjectID& family)
{
    // Tags are answered from the tag index and not from the record, whose Tags field InsertFamily
    // empties.
    return CachedTags(m_context, Families().tags, kSelectJobTags, kSelectTags, family);
}

void CPeopleSql::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{
    WriteTags(m_context, kFamilyText, Families().tags, family, tags, FamilyTagsEvent(family), FamilyEvent());
}

// Identifying texts

QList<CObjectID> CPeopleSql::FindFamiliesByIdText(const CStringW& text)
{
    FamilyCache& cache = Families();
    if (cache.idTextsStale) {
        const CDetailsFields& fields = FieldSets().FamilyFields;
        // The stated return type makes the lambda hand out a reference into the cached record;
        // with a deduced type the values of every family would be copied.
        cache.idTexts = BuildIdTexts(fields, GetIds(Kind::Family), [this](const CObjectID& family) -> const CDetailsValues& {
            return GetCachedFamilyRecord(family).Values;
        });
        // Lowered after the build, so an exception on the way leaves the index stale and the next
        // search tries again.
        cache.idTextsStale = false;
    }
    return FindIdText(cache.idTexts, text);
}

void CPeopleSql::ResetFamilyIdIndex()
{
    FamilyCache& cache = Families();
    // Drops the old texts at once, while the flag makes the next search rebuild them from the
    // records.
    cache.idTexts.clear();
    cache.idTextsStale = true;
}

// Family sets

const std::map<CObjectID, CFamilySetRecord>& CPeopleSql::FamilyCache::GetCachedFamilySets(CPeopleSql& people)
{
    FamilyCache& cache = people.Families();
    if (!cache.setsLoaded) {
        // Rows are gathered in a local map and moved into the cache at the end, so a read that
        // throws halfway leaves the sets unloaded and not partly filled.
        std::map<CObjectID, CFamilySetRecord> sets;
        const std::unique_ptr<sql::Result> rows = RunForJob(people.m_context, kSelectSets);
        while (rows && rows->Next()) {
            CFamilySetRecord record;
            record.Id = sql::ReadId(*rows, 0);
            record.Key = sql::ReadText(*rows, 1);
            record.Name = sql::ReadText(*rows, 2);
            sets.emplace(record.Id, record);
        }
        cache.sets = std::move(sets);
        cache.setsLoaded = true;
    }
    return cache.sets;
}

QList<CObjectID> CPeopleSql::GetFamilySets()
{
    QList<CObjectID> ids;
    // The empty id stands for no set, so an entry under it is not offered as a set.
    for (const auto& entry : FamilyCache::GetCachedFamilySets(*this))
        if (!entry.first.IsEmpty())
            ids.append(entry.first);
    return ids;
}

CObjectID CPeopleSql::AddFamilySet(const CStringW& name)
{
    CFamilySetRecord record;
    record.Name = name;
    return InsertFamilySet(record);
}

CObjectID CPeopleSql::InsertFamilySet(const CFamilySetRecord& record)
{
    sql::RunOnce(m_context.Connection(), kInsertSet,
                 {sql::JobValue(JobId()), sql::Value(KeyForInsert(record.Key)), sql::Value(record.Name)});
    // The id has to be fetched before anything else is inserted. The key select below takes no
    // parameters either, so it too relies on this insert being the latest one.
    const CObjectID id(m_context.Statements().GetLastInsertId());
    // Read back instead of reusing record.Key, because KeyForInsert decides what is sent and the
    // cache must hold the key that was stored.
    const CStringW storedKey = sql::RunForValue(m_context.Statements(), kSelectInsertedSetKey).ToCString();

    FamilyCache& cache = Families();
    // Sets that are not loaded yet are left alone; the first read of them brings the new one
    // along.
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
    cache.setIndex.lists.MarkLoaded(id);
    Fire(AddFamilySetEvent(id));
    return id;
}

void CPeopleSql::RemoveFamilySet(const CObjectID& set)
{
    sql::Run(m_context.Statements(), kDeleteSet, {sql::IdValue(set)});

    FamilyCache& cache = Families();
    if (cache.setsLoaded)
        cache.sets.erase(set);
    // What became of the set's families is the database's business: their sets, and the
    // list of families without a set, are read again.
    cache.setIndex.ForgetKey(set);
    Fire(RemoveFamilySetEvent(set));
}

void CPeopleSql::RenameFamilySet(const CObjectID& set, const CStringW& name)
{
    WriteCachedColumn(m_context, kRenameSet, Families().sets, &CFamilySetRecord::Name, set, name,
                      RenameFamilySetEvent(set));
}

CStringW CPeopleSql::GetFamilySetName(const CObjectID& set)
{
    return GetFamilySet(set).Name;
}

CFamilySetRecord CPeopleSql::GetFamilySet(const CObjectID& set)
{
    const auto& sets = FamilyCache::GetCachedFamilySets(*this);
    const auto found = sets.find(set);
    // An unknown id gives an empty record, so GetFamilySetName and GetFamilySetKey return empty
    // texts for it and do not fail.
    return found == sets.end() ? CFamilySetRecord() : found->second;
}

CStringW CPeopleSql::RenewFamilySetKey(const CObjectID& set)
{
    // The new key replaces the old one in the database, so a search with the old key no longer
    // leads to this set. No event is passed here, unlike in RenameFamilySet.
    const CStringW key = MakeRandomKey();
    WriteCachedColumn(m_context, kSetSetKey, Families().sets, &CFamilySetRecord::Key, set, key);
    return key;
}

CStringW CPeopleSql::GetFamilySetKey(const CObjectID& set)
{
    return GetFamilySet(set).Key;
}

CObjectID CPeopleSql::FindFamilySetByKey(const CStringW& key)
{
    // Asks the database on each call and not the cached sets, so a set that another workstation
    // has added or given a new key is found too.
    return sql::ReadSingleId(
        sql::Run(m_context.Statements(), kFindSetByKey, {sql::JobValue(JobId()), sql::Value(key)}).get());
}

// The set and home folder of each family

void CPeopleSql::FamilyCache::LoadJobLinks(CPeopleSql& people)
{
    // One select feeds both indexes, so asking for sets also brings the home folders and the other
    // way round.
    std::vector<std::pair<CObjectID, CObjectID>> sets;
    std::vector<std::pair<CObjectID, CObjectID>> folders;
    const std::unique_ptr<sql::Result> rows = RunForJob(people.m_context, kSelectJobLinks);
    while (rows && rows->Next()) {
        const CObjectID family = sql::ReadId(*rows, 0);
        if (family.IsEmpty())
            continue;
        // Pairs with an empty set or folder are kept on purpose, as they make up the lists of
        // families without one. A row of family 5, no set and folder 9 puts 5 under the empty key
        // in setIndex and under 9 in homeIndex.
        sets.emplace_back(family, sql::ReadId(*rows, 1));
        folders.emplace_back(family, sql::ReadId(*rows, 2));
    }
    FamilyCache& cache = people.Families();
    cache.setIndex.FileJob(sets);
    cache.homeIndex.FileJob(folders);
}

QList<CObjectID> CPeopleSql::GetFamiliesInSet(const CObjectID& set)
{
    // The case of no set has a statement of its own, because an SQL comparison with NULL matches
    // no row.
    return CachedList(m_context, Families().setIndex, [this] { FamilyCache::LoadJobLinks(*this); },
                      kSelectFamiliesWithoutSet, kSelectFamiliesInSet, set);
}

CObjectID CPeopleSql::GetFamilySetOfFamily(const CObjectID& family)
{
    return CachedEntry(m_context, Families().setIndex, [this] { FamilyCache::LoadJobLinks(*this); }, kSelectSetOfFamily,
                       family);
}

void CPeopleSql::MoveFamily(const CObjectID& family, const CObjectID& set)
{
    // Read before the write, since the event reports the old set and the index holds the new one
    // afterwards. Moving a family to the set it is already in writes nothing and fires nothing.
    const CObjectID previous = GetFamilySetOfFamily(family);
    if (previous != set)
        WriteEntry(m_context, kMoveFamily, Families().setIndex, family, set, MoveFamilyEvent(family, previous, set),
                   FamilyEvent());
}

bool CPeopleSql::CanChangeFamilies()
{
    // This store puts no limit on changing families as a whole, and the test for a single family
    // below ignores the id it is given.
    return true;
}

bool CPeopleSql::CanChangeFamily(const CObjectID&)
{
    return true;
}

QList<CObjectID> CPeopleSql::GetFamiliesWithFolder(const CObjectID& folder)
{
    return CachedList(m_context, Families().homeIndex, [this] { FamilyCache::LoadJobLinks(*this); },
                      kSelectFamiliesWithoutFolder, kSelectFamiliesWithFolder, folder);
}

QList<CObjectID> CPeopleSql::GetFamiliesWithoutFolder()
{
    // The empty id is the key under which homeIndex files families without a home folder.
    return GetFamiliesWithFolder(CObjectID());
}

CObjectID CPeopleSql::GetFamilyFolder(const CObjectID& family)
{
    return CachedEntry(m_context, Families().homeIndex, [this] { FamilyCache::LoadJobLinks(*this); }, kSelectHomeFolder,
                       family);
}

bool CPeopleSql::HasFamilyFolder(const CObjectID& family)
{
    return !GetFamilyFolder(family).IsEmpty();
}

void CPeopleSql::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{
    // The home folder is no row of FamilyFolders, so it does not join the further folders.
    WriteEntry(m_context, kSetHomeFolder, Families().homeIndex, family, folder, FamilyFolderEvent(family, folder));
}

// Further folders

void CPeopleSql::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{
    WriteFolderLink(m_context, kAddFurtherFolder, Families().folders, family, folder,
                    FamilyAddFolderEvent(family, folder), FamilyFolderEvent(family, folder), FamilyEvent(),
                    FolderEvent());
}

QList<CObjectID> CPeopleSql::GetFamilyFolders(const CObjectID& family)
{
    FamilyCache& cache = Families();
    // Loads the further folders of this family alone; a family added by InsertFamily already
    // counts as loaded and needs no query.
    if (!cache.folders.ofOwner.Has(family))
        cache.folders.ofOwner.Load(family, sql::ReadIdColumn(sql::Run(m_context.Statements(), kSelectFurtherFolders,
                                                                      {sql::IdValue(family)})
                                                                 .get()));
    return ToList(cache.folders.ofOwner.Get(family));
}

bool CPeopleSql::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{
    // Looks at the further folders alone, so the home folder gives false unless it is linked as a
    // further folder as well.
    return GetFamilyFolders(family).contains(folder);
}

void CPeopleSql::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{
    // No folder is no membership, as adding to no folder is none.
    if (folder.IsEmpty())
        return;
    WriteFolderUnlink(m_context, kRemoveFurtherFolder, Families().folders, family, folder, false,
                      FamilyRemoveFolderEvent(family, folder), FamilyFolderEvent(family, folder), FamilyEvent(),
                      FolderEvent());
    // Removal covers the home folder too, which the unlink above does not touch. A family with
    // home folder 4 and further folder 9 that is removed from 4 ends up with no home folder and
    // keeps 9.
    if (GetFamilyFolder(family) == folder)
        SetFamilyFolder(family, CObjectID());
}

// Members

void CPeopleSql::FamilyCache::LoadAllMembers(CPeopleSql& people)
{
    FamilyCache& cache = people.Families();
    struct Row {
        CObjectID family;
        CObjectID subject;
        CFamilyMemberInfo info;
    };
    const sql::Value job = sql::JobValue(people.JobId());
    std::vector<Row> rows;
    {
        // The enclosing block ends this result before the next statement runs. The rows are copied
        // out first, as they are gone through twice below.
        const std::unique_ptr<sql::Result> result = sql::Run(people.m_context.Statements(), kSelectJobMembers, {job});
        while (result && result->Next()) {
            const Row row{sql::ReadId(*result, 0), sql::ReadId(*result, 1), ReadMemberInfo(*result, 2)};
            if (!row.family.IsEmpty() && !row.subject.IsEmpty())
                rows.push_back(row);
        }
    }
    // Subjects in no family have no member row, so they are read separately; without them their
    // empty lists would stay unloaded and cost a query each.
    const QList<CObjectID> subjects =
        sql::ReadIdColumn(sql::Run(people.m_context.Statements(), kSelectJobSubjects, {job}).get());

    // Lists the cache already holds are its own, kept in step by this store.
    std::set<CObjectID> freshFamilies;
    // Brings in the families without members, which no member row mentions.
    for (const CObjectID& family : people.GetIds(Kind::Family))
        if (!cache.members.ofOwner.Has(family))
            freshFamilies.insert(family);
    std::set<CObjectID> freshSubjects;
    for (const CObjectID& subject : subjects)
        if (!cache.members.ofOther.Has(subject))
            freshSubjects.insert(subject);
    // A row may name a family or subject that the two id lists did not contain, so these count as
    // fresh too.
    for (const Row& row : rows) {
        if (!cache.members.ofOwner.Has(row.family))
            freshFamilies.insert(row.family);
        if (!cache.members.ofOther.Has(row.subject))
            freshSubjects.insert(row.subject);
    }
    // The fresh lists are marked as loaded before links are added, so those without a row end up
    // loaded and empty.
    for (const CObjectID& family : freshFamilies) {
        cache.members.ofOwner.MarkLoaded(family);
        cache.memberInfo[family];
    }
    for (const CObjectID& subject : freshSubjects)
        cache.members.ofOther.MarkLoaded(subject);
    // The two sides are judged separately. If the list of family 5 was already held but that of
    // subject 8 was not, the row for 5 and 8 adds the family to the subject's list and leaves the
    // family's members and attributes alone.
    for (const Row& row : rows) {
        if (freshFamilies.count(row.family)) {
            cache.members.ofOwner.AddLink(row.family, row.subject);
            cache.memberInfo[row.family][row.subject] = row.info;
        }
        if (freshSubjects.count(row.subject))
            cache.members.ofOther.AddLink(row.subject, row.family);
    }
    // Set at the end, so a load that throws is tried again by the next caller.
    cache.membersBulkLoaded = true;
}

QList<CObjectID> CPeopleSql::GetFamilyItems(const CObjectID& family)
{
    FamilyCache& cache = Families();
    if (!cache.members.ofOwner.Has(family) && !cache.membersBulkLoaded)
        FamilyCache::LoadAllMembers(*this);
    // Reached when the whole-job read did not bring this family, for instance because its list was
    // forgotten since; it is then read by itself.
    if (!cache.members.ofOwner.Has(family)) {
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectMembers, {sql::IdValue(family)});
        FamilyCache::MemberInfos infos;
        while (rows && rows->Next()) {
            const CObjectID subject = sql::ReadId(*rows, 0);
            if (!subject.IsEmpty())
                infos[subject] = ReadMemberInfo(*rows, 1);
        }
        // The member list and memberInfo are filled together, even for a family without members,
        // because GetFamilyMemberInfo takes an entry in memberInfo as proof that the members are
        // loaded.
        cache.members.ofOwner.MarkLoaded(family);
        for (const auto& entry : infos)
            cache.members.ofOwner.AddLink(family, entry.first);
        cache.memberInfo[family] = infos;
    }
    return ToList(cache.members.ofOwner.Get(family));
}

void CPeopleSql::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{
    sql::Run(m_context.Statements(), kAddMember, {sql::IdValue(family), sql::IdValue(item)});
    FamilyCache& cache = Families();
    // A member that was one already keeps its attributes.
    if (cache.members.ofOwner.Has(family))
        cache.memberInfo[family].emplace(item, CFamilyMemberInfo());
    // Updates both directions, so GetFamilyItems and GetItemFamilies give matching answers.
    cache.members.Link(family, item);
    Fire(FamilyItemsEvent(family));
    Fire(FamilyEvent());
}

void CPeopleSql::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{
    sql::Run(m_context.Statements(), kRemoveMember, {sql::IdValue(family), sql::IdValue(item)});
    FamilyCache& cache = Families();
    cache.members.Unlink(family, item);
    // Uses find and not a subscript: a subscript would create an entry for a family whose members
    // are not loaded, and that entry would pass for loaded member information.
    const auto infos = cache.memberInfo.find(family);
    if (infos != cache.memberInfo.end())
        infos->second.erase(item);
    Fire(FamilyItemsEvent(family));
    Fire(FamilyEvent());
}

CFamilyMemberInfo CPeopleSql::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{
    FamilyCache& cache = Families();
    // Called for its side effect, as loading the member list also fills memberInfo; the returned
    // ids are not needed.
    if (!cache.memberInfo.count(family))
        GetFamilyItems(family);
    const FamilyCache::MemberInfos& infos = cache.memberInfo[family];
    const auto found = infos.find(item);
    // A subject that is no member gets a default info and is not entered in the cache.
    return found == infos.end() ? CFamilyMemberInfo() : found->second;
}

void CPeopleSql::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info)
{
    sql::StatementCache& statements = m_context.Statements();
    // Sort order and responsibility are one change to the caller, so the transaction stores both
    // or neither. The cache is touched after it, so a failed write leaves the old attributes
    // there.
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kSetSortOrder,
                 {sql::Value::TextOrNull(info.SortOrder), sql::IdValue(family), sql::IdValue(item)});
        // Parameters go by position, and the two statements take them in opposite order: subject
        // then family here, family then subject when clearing.
        if (info.Responsible)
            sql::Run(statements, kSetResponsible, {sql::IdValue(item), sql::IdValue(family)});
        else
            // A cleared flag is stored too, or the member would be responsible again after
            // the next reset.
            sql::Run(statements, kClearResponsible, {sql::IdValue(family), sql::IdValue(item)});
    });

    // Only members have rows, so only members have attributes.
    FamilyCache& cache = Families();
    // Attributes that are not loaded are left so; the next read takes the change from the
    // database.
    const auto infos = cache.memberInfo.find(family);
    if (infos != cache.memberInfo.end()) {
        const auto member = infos->second.find(item);
        if (member != infos->second.end())
            member->second = info;
        // A family has at most one responsible member, so naming one takes the flag from the
        // others: with members 3, 7 and 9 and 3 responsible, setting it for 7 leaves 7 alone with
        // the flag.
        if (info.Responsible)
            for (auto& entry : infos->second)
                entry.second.Responsible = entry.first == item;
    }
    Fire(FamilyItemsEvent(family));
    Fire(FamilyEvent());
}

QList<CObjectID> CPeopleSql::GetItemFamilies(const CObjectID& item)
{
    FamilyCache& cache = Families();
    if (!cache.members.ofOther.Has(item) && !cache.membersBulkLoaded)
        FamilyCache::LoadAllMembers(*this);
    // A subject missing after the whole-job read is looked up by itself. This fills the subject's
    // side alone, not the members or attributes of the families found.
    if (!cache.members.ofOther.Has(item))
        cache.members.ofOther.Load(
            item, sql::ReadIdColumn(sql::Run(m_context.Statements(), kSelectItemFamilies, {sql::IdValue(item)}).get()));
    return ToList(cache.members.ofOther.Get(item));
}

QList<CObjectID> CPeopleSql::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{
    // The sort key is the name followed by the id's text, which gives families of the same name a
    // steady order. It is a text order: two families named Oak with the id texts 9 and 10 come as
    // Oak10, then Oak9.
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

CObjectID CPeopleSql::GetItemFamily(const CObjectID& item)
{
    // The empty set limits this to families outside any set, and the first by name is taken. A
    // subject whose families are all in sets gets the empty id, and IsItemInFamily gives false for
    // it.
    const QList<CObjectID> families = GetItemFamiliesInSet(item, CObjectID());
    return families.isEmpty() ? CObjectID() : families.first();
}

bool CPeopleSql::IsItemInFamily(const CObjectID& item)
{
    return !GetItemFamiliesInSet(item, CObjectID()).isEmpty();
}

// What the other kinds' changes mean for the family caches

void CPeopleSql::DropItemFromFamilyCaches(const CObjectID& item)
{
    FamilyCache& cache = Families();
    // Clears the subject from the link lists, and the loop below from the attributes. The families
    // keep their memberInfo entries, so they still count as loaded.
    cache.members.ForgetOther(item);
    for (auto& infos : cache.memberInfo)
        infos.second.erase(item);
}

void CPeopleSql::NoteNewItemForFamilies(const CObjectID& item)
{
    // A new subject is in no family, so its empty list is right without a query. Call this for a
    // subject just created; for an older one it would hide families that have not been read.
    Families().members.ofOther.MarkLoaded(item);
}

void CPeopleSql::DropFolderFromFamilyCaches(const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    // The database leaves the folder's families without a home folder.
    FamilyCache& cache = Families();
    // Collected from both directions of the index, since a family may be known through its own
    // entry or through the folder's list without the other being loaded.
    std::set<CObjectID> homed = cache.homeIndex.entries.IdsOf(folder);
    const std::set<CObjectID> listed = cache.homeIndex.lists.Get(folder);
    homed.insert(listed.begin(), listed.end());
    // Done after the list has been copied, and the loop runs over the separate set homed, so the
    // moves do not alter what is being walked.
    cache.homeIndex.lists.RemoveKey(folder);
    for (const CObjectID& family : homed)
        cache.homeIndex.Move(family, CObjectID());
    // Home folder and further folders are held apart, so the further links to this folder have to
    // be dropped as well.
    cache.folders.ForgetOther(folder);
}
