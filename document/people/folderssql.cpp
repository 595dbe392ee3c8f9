// Folders in the SQL job: the rows of `Folders` with their detail values (`FolderDetails`
// columns for fields of all jobs, `FolderExtras` rows for the others), their tree and
// `FolderTags`.

#include "document/people/peoplesql.h"

#include "document/people/peopleanswers.h"
#include "document/people/peoplesqlkind.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace peoplesql;

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/people/folderssql.statements.def"
#undef STATEMENT

// A folder's own columns follow the common ones in its record select: the name and the two
// flag words.
constexpr auto ReadFolderRow =
    &ReadRecordRow<CFolderRecord, &CFolderRecord::Name, &CFolderRecord::ExcludeOnline, &CFolderRecord::PresentOnline>;

} // namespace

struct CPeopleSql::FolderCache : KindCache<CFolderRecord> {
    // folder -> parent (empty: top level), with the children of each parent
    CEntryLists tree;

    KindTags tags;

    // The whole tree of the job: every folder's parent and every complete child list.
    static void LoadJobTree(CPeopleSql& people)
    {
        const std::vector<std::pair<CObjectID, CObjectID>> links = ReadJobIdPairs(people.m_context, kSelectJobTree);
        CEntryLists& tree = people.Folders().tree;
        tree.FileJob(links);
        // A folder without subfolders has its empty list complete as well.
        for (const auto& link : links)
            tree.lists.MarkLoaded(link.first);
    }

    // Stores one of the folder's flag words (the update's column, the record's member).
    static void SetOnlineFlags(CPeopleSql& people, const sql::Statement& update, DWORD CFolderRecord::*member,
                               const CObjectID& folder, DWORD flags)
    {
        WriteCachedColumn(people.m_context, update, people.Folders().records, member, folder, flags,
                          FolderChangedEvent(folder), FolderEvent());
    }
};

CPeopleSql::FolderCache& CPeopleSql::Folders()
{
    return CacheOfJob(m_folders, JobId());
}

CFolderRecord& CPeopleSql::GetCachedFolderRecord(const CObjectID& folder)
{
    return CachedRecord(&CPeopleSql::Folders, nullptr, kFolderText, kSelectRecord,
                        &CDetailsSetup::FolderFields, ReadFolderRow, folder);
}

CObjectID CPeopleSql::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{
    CFolderRecord record;
    record.Name = name;
    record.Values = values;
    return InsertFolder(record, parent);
}

CObjectID CPeopleSql::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{
    FolderCache& cache = Folders();
    const CObjectID id = InsertObject(m_context, kFolderText, cache, record, FieldSets().FolderFields, kInsertFolder,
                                      {sql::IdValue(parent), sql::Value(record.Name),
                                       sql::Value(std::uint32_t(record.ExcludeOnline)),
                                       sql::Value(std::uint32_t(record.PresentOnline))},
                                      kSelectLastId, kSelectInsertedKey)
                             .Id;
    cache.tree.Move(id, parent);
    cache.tree.lists.MarkLoaded(id);
    // The record's tags are not written: the new folder has none.
    cache.tags.index.Set(id, {});
    Fire(AddFolderEvent(id));
    Fire(FolderEvent());
    return id;
}

void CPeopleSql::RemoveFolder(const CObjectID& folder)
{
    const CObjectID parent = GetParentFolder(folder);
    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kDeleteOrderItems, {sql::IdValue(folder)});
        sql::Run(statements, kLiftSubfolders, {sql::IdValue(parent), sql::IdValue(folder)});
        sql::Run(statements, kDeleteFolder, {sql::IdValue(folder)});
    });

    FolderCache& cache = Folders();
    ForgetRemoved(cache, folder);
    cache.tags.index.Remove(folder);
    // Every subfolder now hangs under the removed folder's parent. The parent's list stays
    // complete only when the removed folder's own list was.
    CEntryLists& tree = cache.tree;
    const bool childrenListed = tree.lists.Has(folder);
    for (const CObjectID& child : tree.entries.IdsOf(folder))
        tree.Move(child, parent);
    if (!childrenListed)
        tree.lists.RemoveKey(parent);
    tree.lists.RemoveKey(folder);
    tree.Remove(folder);

    DropFolderFromItemCaches(folder);
    DropFolderFromFamilyCaches(folder);
    m_context.FolderRemoved(folder);
    Fire(RemoveFolderEvent(folder));
    Fire(FolderEvent());
}

void CPeopleSql::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    const CObjectID previous = GetParentFolder(folder);
    if (previous == parent)
        return;
    // Under itself or below itself the folder would leave the tree in a cycle.
    if (!CanMoveFolder(folder, parent))
        THROW_HR(E_INVALIDARG);
    WriteEntry(m_context, kMoveFolder, Folders().tree, folder, parent, MoveFolderEvent(folder, previous, parent),
               FolderEvent());
}

bool CPeopleSql::CanChangeFolders()
{
    return true;
}

bool CPeopleSql::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    return PeopleAnswers::CanMoveFolder(*this, folder, parent);
}

QList<CObjectID> CPeopleSql::GetChildFolders(const CObjectID& parent)
{
    return CachedList(m_context, Folders().tree, [this] { FolderCache::LoadJobTree(*this); }, kSelectTopFolders,
                      kSelectChildFolders, parent);
}

CObjectID CPeopleSql::GetParentFolder(const CObjectID& folder)
{
    // The empty id stands for the top level, which has no parent.
    if (folder.IsEmpty())
        return CObjectID();
    return CachedEntry(m_context, Folders().tree, [this] { FolderCache::LoadJobTree(*this); }, kSelectParent, folder);
}

QList<CObjectID> CPeopleSql::GetTopFolders()
{
    return GetChildFolders(CObjectID());
}

// What the keyed operations see of folders

namespace {

CFolderRecord ReadFolderRecordOn(sql::Server& connection, const CDetailsFields& fields, const CObjectID& folder)
{
    return ReadKindRecordOn(connection, kFolderText, kSelectRecord, fields, folder, ReadFolderRow);
}

} // namespace

KindView<CFolderRecord> CPeopleSql::FolderView()
{
    return {kFolderText, Folders(), &CDetailsSetup::FolderFields, &CPeopleSql::GetCachedFolderRecord,
            &CPeopleSql::FolderValuesChanged, &CPeopleSql::ReadStoredFolderRecord,
            &ReadFolderRecordOn};
}

CFolderRecord CPeopleSql::ReadStoredFolderRecord(const CObjectID& folder)
{
    return ReadKindRecord(m_context, kFolderText, kSelectRecord, Folders().recordStatement, FieldSets().FolderFields,
                          folder, ReadFolderRow, true);
}

void CPeopleSql::FolderValuesChanged(const CObjectID& folder)
{
    Fire(FolderChangedEvent(folder));
}

CFolderRecord CPeopleSql::GetFolderRecord(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder);
}

CStringW CPeopleSql::GetFolderName(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).Name;
}

void CPeopleSql::RenameFolder(const CObjectID& folder, const CStringW& name)
{
    WriteCheckedText(m_context, kSelectNameLocked, kRename, GetCachedFolderRecord(folder), &CFolderRecord::Name, folder,
                     name, QStringLiteral("Name"), RenameFolderEvent(folder), FolderEvent());
}

std::set<CStringW> CPeopleSql::GetFolderTags(const CObjectID& folder)
{
    return CachedTags(m_context, Folders().tags, kSelectJobTags, kSelectTags, folder);
}

void CPeopleSql::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{
    WriteTags(m_context, kFolderText, Folders().tags, folder, tags, FolderTagsEvent(folder), FolderEvent());
}

void CPeopleSql::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{
    FolderCache::SetOnlineFlags(*this, kSetExcludeOnline, &CFolderRecord::ExcludeOnline, folder, flags);
}

DWORD CPeopleSql::GetFolderExcludeOnline(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).ExcludeOnline;
}

void CPeopleSql::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{
    FolderCache::SetOnlineFlags(*this, kSetPresentOnline, &CFolderRecord::PresentOnline, folder, flags);
}

DWORD CPeopleSql::GetFolderPresentOnline(const CObjectID& folder)
{
    return GetCachedFolderRecord(folder).PresentOnline;
}
