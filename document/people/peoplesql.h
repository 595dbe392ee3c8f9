#pragma once

// The SQL part of people: subjects, families, family sets and folders in the job database,
// and the subject lookup. Each kind's rows are read through caches that the part's own
// writes keep in step; changes of other workstations are seen after a reset. Every write
// reaches the database first; caches change and events fire only after it succeeded
// (after the commit where a transaction is used).
//
// Opening a big job reads each kind of cache with one statement for the whole job on its
// first miss, so that walking every object costs the same few statements however many the
// job holds; a miss after that (a row another workstation added since) reads the one row.
//
// The operations carry the names of the store interface, except those all three kinds
// answer alike, which take the kind (peoplesql.cpp). Their bodies live in subjectssql.cpp,
// familiessql.cpp, folderssql.cpp and lookupsql.cpp, the SQL the kinds share in
// peoplesqlkind.h, and what the job file answers alike in peopleanswers.h.

#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/store/peopletypes.h"

#include <QList>
#include <QSharedPointer>

#include <memory>
#include <set>

class CSqlStoreContext;
class Event;

namespace peoplesql {
template <class Record>
struct KindView;
} // namespace peoplesql

class CPeopleSql {
public:
    explicit CPeopleSql(CSqlStoreContext& context);
    ~CPeopleSql();
    CPeopleSql(const CPeopleSql&) = delete;
    CPeopleSql& operator=(const CPeopleSql&) = delete;

    // Forgets every subject, family and folder read: the next use reads them again.
    void Reset();
    // What follows the subjects' fields or tag set: their sort names and the index by
    // identifying text are made again on next use.
    void DropItemTextCaches();
    // What follows the families' fields: the index by identifying text is made again.
    void ResetFamilyIdIndex();

    // What subjects, families and folders answer alike, keyed by their kind (peoplesql.cpp):
    // the job's ids, global ids, keys, the job of an object and detail values.
    enum class Kind { Subject, Family, Folder };
    QList<CObjectID> GetIds(Kind kind);
    bool Exists(Kind kind, const CObjectID& id);
    CStringA GetGid(Kind kind, const CObjectID& id);
    CObjectID FindByGid(Kind kind, const CStringA& gid);
    CStringW GetKey(Kind kind, const CObjectID& id);
    CStringW RenewKey(Kind kind, const CObjectID& id);
    // Stored, so that giving keyless objects a key works as in a job file.
    void SetKey(Kind kind, const CObjectID& id, const CStringW& key);
    CObjectID FindByKey(Kind kind, const CStringW& key);
    // The first object of the kind in any job with the key; empty when none.
    CObjectID FindByKeyInAnyJob(Kind kind, const CStringW& key);
    // The job of the object; 0 when there is no such object.
    int GetJobOf(Kind kind, const CObjectID& id);
    CDetailsValues GetDetailValues(Kind kind, const CObjectID& id);
    VARIANT GetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field);
    void SetDetailValues(Kind kind, const CObjectID& id, const CDetailsValues& values);
    void SetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field, const VARIANT& value);
    // The keyed operations under the names of the store interface.
    QList<CObjectID> GetItems() { return GetIds(Kind::Subject); }
    QList<CObjectID> GetFamilies() { return GetIds(Kind::Family); }
    QList<CObjectID> GetFolders() { return GetIds(Kind::Folder); }
    bool ItemExists(const CObjectID& item) { return Exists(Kind::Subject, item); }
    bool FamilyExists(const CObjectID& family) { return Exists(Kind::Family, family); }
    bool FolderExists(const CObjectID& folder) { return Exists(Kind::Folder, folder); }
    CStringA GetItemGID(const CObjectID& item) { return GetGid(Kind::Subject, item); }
    CStringA GetFamilyGID(const CObjectID& family) { return GetGid(Kind::Family, family); }
    CStringA GetFolderGID(const CObjectID& folder) { return GetGid(Kind::Folder, folder); }
    CObjectID FindItemByGID(const CStringA& gid) { return FindByGid(Kind::Subject, gid); }
    CObjectID FindFamilyByGID(const CStringA& gid) { return FindByGid(Kind::Family, gid); }
    CObjectID FindFolderByGID(const CStringA& gid) { return FindByGid(Kind::Folder, gid); }
    CStringW GetItemKey(const CObjectID& item) { return GetKey(Kind::Subject, item); }
    CStringW GetFamilyKey(const CObjectID& family) { return GetKey(Kind::Family, family); }
    CStringW GetFolderKey(const CObjectID& folder) { return GetKey(Kind::Folder, folder); }
    CStringW GetOrCreateFamilyKey(const CObjectID& family) { return GetKey(Kind::Family, family); }
    CStringW GetOrCreateFolderKey(const CObjectID& folder) { return GetKey(Kind::Folder, folder); }
    CStringW RenewItemKey(const CObjectID& item) { return RenewKey(Kind::Subject, item); }
    CStringW RenewFamilyKey(const CObjectID& family) { return RenewKey(Kind::Family, family); }
    CStringW RenewFolderKey(const CObjectID& folder) { return RenewKey(Kind::Folder, folder); }
    void SetItemKey(const CObjectID& item, const CStringW& key) { SetKey(Kind::Subject, item, key); }
    void SetFamilyKey(const CObjectID& family, const CStringW& key) { SetKey(Kind::Family, family, key); }
    void SetFolderKey(const CObjectID& folder, const CStringW& key) { SetKey(Kind::Folder, folder, key); }
    CObjectID FindItemByKey(const CStringW& key) { return FindByKey(Kind::Subject, key); }
    CObjectID FindFamilyByKey(const CStringW& key) { return FindByKey(Kind::Family, key); }
    CObjectID FindFolderByKey(const CStringW& key) { return FindByKey(Kind::Folder, key); }
    CDetailsValues GetItemDetailValues(const CObjectID& item) { return GetDetailValues(Kind::Subject, item); }
    CDetailsValues GetFamilyDetailValues(const CObjectID& family) { return GetDetailValues(Kind::Family, family); }
    CDetailsValues GetFolderDetailValues(const CObjectID& folder) { return GetDetailValues(Kind::Folder, folder); }
    VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field)
    {
        return GetDetailValue(Kind::Subject, item, field);
    }
    VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
    {
        return GetDetailValue(Kind::Family, family, field);
    }
    VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
    {
        return GetDetailValue(Kind::Folder, folder, field);
    }
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
    {
        SetDetailValues(Kind::Subject, item, values);
    }
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
    {
        SetDetailValues(Kind::Family, family, values);
    }
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
    {
        SetDetailValues(Kind::Folder, folder, values);
    }
    void SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
    {
        SetDetailValue(Kind::Subject, item, field, value);
    }
    void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
    {
        SetDetailValue(Kind::Family, family, field, value);
    }
    void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value)
    {
        SetDetailValue(Kind::Folder, folder, field, value);
    }

    // Folders (folderssql.cpp)
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values);
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent);
    void RemoveFolder(const CObjectID& folder);
    void MoveFolder(const CObjectID& folder, const CObjectID& parent);
    bool CanChangeFolders();
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent);
    QList<CObjectID> GetChildFolders(const CObjectID& parent);
    CObjectID GetParentFolder(const CObjectID& folder);
    QList<CObjectID> GetTopFolders();
    CFolderRecord GetFolderRecord(const CObjectID& folder);
    CStringW GetFolderName(const CObjectID& folder);
    void RenameFolder(const CObjectID& folder, const CStringW& name);
    std::set<CStringW> GetFolderTags(const CObjectID& folder);
    void SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags);
    void SetFolderExcludeOnline(const CObjectID& folder, DWORD flags);
    DWORD GetFolderExcludeOnline(const CObjectID& folder);
    void SetFolderPresentOnline(const CObjectID& folder, DWORD flags);
    DWORD GetFolderPresentOnline(const CObjectID& folder);

    // Subjects (subjectssql.cpp)
    CObjectID AddItemWithFlags(const CObjectID& folder, bool flags);
    CObjectID AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label);
    CObjectID AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values);
    CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder);
    QList<CObjectID> AddItemsWithValues(const QList<NewItem>& items);
    // A new subject in the caches, with the events of its adding.
    void NoteNewItem(const CSubjectRecord& stored, const CObjectID& folder);
    void RemoveItem(const CObjectID& item);
    void SetItemFlags(const CObjectID& item, bool flags);
    bool GetItemFlags(const CObjectID& item);
    CSubjectRecord GetItemRecord(const CObjectID& item);
    CStringW GetItemLabel(const CObjectID& item);
    QList<CObjectID> FindItemsByLabel(const CStringW& label);
    void SetItemLabel(const CObjectID& item, const CStringW& label);
    QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder, const CStringW& text);
    CStringW GetItemLastName(const CObjectID& item);
    CStringW GetItemFirstName(const CObjectID& item);
    CStringW GetItemMiddleName(const CObjectID& item);
    CStringW GetItemSortName(const CObjectID& item);
    QList<CObjectID> FindItemByIdText(const CStringW& text);
    HeightSettings GetHeightSettings();
    void SetHeightSettings(const HeightSettings& settings);
    bool SetItemHeight(const CObjectID& item, const CStringW& height);
    CStringW GetItemHeight(const CObjectID& item);
    // Home folders, further folders and relationships of subjects
    CObjectID GetItemFolder(const CObjectID& item);
    bool HasItemFolder(const CObjectID& item);
    void SetItemFolder(const CObjectID& item, const CObjectID& folder);
    QList<CObjectID> GetItemsWithFolder(const CObjectID& folder);
    QList<CObjectID> GetItemsWithoutFolder();
    void AddItemToFolder(const CObjectID& item, const CObjectID& folder);
    bool IsItemInFolder(const CObjectID& item, const CObjectID& folder);
    void RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder);
    QList<CObjectID> GetItemFolders(const CObjectID& item);
    QList<CObjectID> GetItemFolderSet(const CObjectID& item);
    QList<CObjectID> GetFolderItems(const CObjectID& folder);
    void AddItemRelationship(const CObjectID& item, const CObjectID& folder);
    void SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text);
    bool HasItemRelationship(const CObjectID& item, const CObjectID& folder);
    CStringW GetItemRelationship(const CObjectID& item, const CObjectID& folder);
    void RemoveItemRelationship(const CObjectID& item, const CObjectID& folder);
    void RemoveItemRelationships(const CObjectID& item);
    QList<CObjectID> GetItemRelationshipFolders(const CObjectID& item);
    QList<CObjectID> GetItemRelationships(const CObjectID& item);
    QList<CObjectID> GetFolderRelatedItems(const CObjectID& folder);

    // The subject lookup (lookupsql.cpp)
    QSharedPointer<LookupSubjectQuery> CreateLookupSubjectQuery(const CStringW& text);

    // Family sets (familiessql.cpp)
    QList<CObjectID> GetFamilySets();
    CObjectID AddFamilySet(const CStringW& name);
    CObjectID InsertFamilySet(const CFamilySetRecord& record);
    void RemoveFamilySet(const CObjectID& set);
    void RenameFamilySet(const CObjectID& set, const CStringW& name);
    CStringW GetFamilySetName(const CObjectID& set);
    CFamilySetRecord GetFamilySet(const CObjectID& set);
    CStringW RenewFamilySetKey(const CObjectID& set);
    CStringW GetFamilySetKey(const CObjectID& set);
    CObjectID FindFamilySetByKey(const CStringW& key);

    // Families (familiessql.cpp)
    CObjectID AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                        const CDetailsValues& values);
    CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder);
    void RemoveFamily(const CObjectID& family);
    void MoveFamily(const CObjectID& family, const CObjectID& set);
    bool CanChangeFamilies();
    bool CanChangeFamily(const CObjectID& family);
    QList<CObjectID> GetFamiliesInSet(const CObjectID& set);
    CObjectID GetFamilySetOfFamily(const CObjectID& family);
    CFamilyRecord GetFamilyRecord(const CObjectID& family);
    CStringW GetFamilyLabel(const CObjectID& family);
    QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label);
    QList<CObjectID> FindFamiliesByLabel(const CStringW& label);
    CStringW GetFamilyName(const CObjectID& family);
    void RenameFamily(const CObjectID& family, const CStringW& name);
    void SetFamilyLabel(const CObjectID& family, const CStringW& label);
    std::set<CStringW> GetFamilyTags(const CObjectID& family);
    void SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags);
    QList<CObjectID> FindFamiliesByIdText(const CStringW& text);
    // Home folders and further folders of families
    void SetFamilyFolder(const CObjectID& family, const CObjectID& folder);
    CObjectID GetFamilyFolder(const CObjectID& family);
    bool HasFamilyFolder(const CObjectID& family);
    QList<CObjectID> GetFamiliesWithFolder(const CObjectID& folder);
    QList<CObjectID> GetFamiliesWithoutFolder();
    void AddFamilyToFolder(const CObjectID& family, const CObjectID& folder);
    bool IsFamilyInFolder(const CObjectID& family, const CObjectID& folder);
    void RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder);
    QList<CObjectID> GetFamilyFolders(const CObjectID& family);
    // Members
    QList<CObjectID> GetFamilyItems(const CObjectID& family);
    void AddFamilyItem(const CObjectID& family, const CObjectID& item);
    void RemoveFamilyItem(const CObjectID& family, const CObjectID& item);
    CFamilyMemberInfo GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item);
    void SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info);
    QList<CObjectID> GetItemFamilies(const CObjectID& item);
    QList<CObjectID> GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set);
    CObjectID GetItemFamily(const CObjectID& item);
    bool IsItemInFamily(const CObjectID& item);

private:
    struct SubjectCache;
    struct FamilyCache;
    struct FolderCache;

    SubjectCache& Subjects();
    FamilyCache& Families();
    FolderCache& Folders();
    CSubjectRecord& GetCachedItemRecord(const CObjectID& item);
    CFamilyRecord& GetCachedFamilyRecord(const CObjectID& family);
    CFolderRecord& GetCachedFolderRecord(const CObjectID& folder);
    // Each kind as the keyed operations see it (in the kind's file), and the keyed dispatch.
    peoplesql::KindView<CSubjectRecord> SubjectView();
    peoplesql::KindView<CFamilyRecord> FamilyView();
    peoplesql::KindView<CFolderRecord> FolderView();
    template <class Visit>
    auto WithKind(Kind kind, Visit visit);
    // What follows a change of an object: its change events; and after its detail values
    // changed, what the kind's caches and events make of it.
    void FireChanged(Kind kind, const CObjectID& id);
    void ItemValuesChanged(const CObjectID& item);
    void FamilyValuesChanged(const CObjectID& family);
    void FolderValuesChanged(const CObjectID& folder);

    // What one kind's caches must learn of another kind's changes; each is defined in the
    // file of the caches it changes. A removed subject leaves the member lists, the subject
    // -> families index and the member information; a new subject has no family; a removed
    // folder leaves the subjects' and the families' folder caches.
    void DropItemFromFamilyCaches(const CObjectID& item);
    void NoteNewItemForFamilies(const CObjectID& item);
    void DropFolderFromItemCaches(const CObjectID& folder);
    void DropFolderFromFamilyCaches(const CObjectID& folder);
    // Drops the cached sort name of one subject and marks the identifying texts stale.
    void InvalidateItemTextCache(const CObjectID& item);

    const CDetailsSetup& FieldSets();
    int JobId() const;
    void Fire(Event&& event);

    CSqlStoreContext& m_context;
    // Shared pointers, made where their type is complete: each cache is defined in its file.
    std::shared_ptr<SubjectCache> m_subjects;
    std::shared_ptr<FamilyCache> m_families;
    std::shared_ptr<FolderCache> m_folders;
};
