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
// The operations carry the names of the store interface; their bodies live in
// subjectssql.cpp, familiessql.cpp, folderssql.cpp and lookupsql.cpp, what the three kinds
// do alike in peoplesqlkind.h.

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

    // Folders (folderssql.cpp)
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values);
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent);
    void RemoveFolder(const CObjectID& folder);
    void MoveFolder(const CObjectID& folder, const CObjectID& parent);
    bool CanChangeFolders();
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent);
    QList<CObjectID> GetFolders();
    bool FolderExists(const CObjectID& folder);
    QList<CObjectID> GetChildFolders(const CObjectID& parent);
    CObjectID GetParentFolder(const CObjectID& folder);
    QList<CObjectID> GetTopFolders();
    CFolderRecord GetFolderRecord(const CObjectID& folder);
    CStringA GetFolderGID(const CObjectID& folder);
    CObjectID FindFolderByGID(const CStringA& gid);
    CStringW GetOrCreateFolderKey(const CObjectID& folder);
    CStringW RenewFolderKey(const CObjectID& folder);
    CStringW GetFolderKey(const CObjectID& folder);
    CObjectID FindFolderByKey(const CStringW& key);
    // The first folder of any job with the key; empty when none.
    CObjectID FindFolderByKeyInAnyJob(const CStringW& key);
    // The job of the folder; 0 when there is no such folder.
    int GetJobOfFolder(const CObjectID& folder);
    CStringW GetFolderName(const CObjectID& folder);
    CDetailsValues GetFolderDetailValues(const CObjectID& folder);
    VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field);
    void RenameFolder(const CObjectID& folder, const CStringW& name);
    void SetFolderKey(const CObjectID& folder, const CStringW& key);
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values);
    void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value);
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
    void RemoveItem(const CObjectID& item);
    QList<CObjectID> GetItems();
    bool ItemExists(const CObjectID& item);
    void SetItemFlags(const CObjectID& item, bool flags);
    bool GetItemFlags(const CObjectID& item);
    CSubjectRecord GetItemRecord(const CObjectID& item);
    CStringA GetItemGID(const CObjectID& item);
    CObjectID FindItemByGID(const CStringA& gid);
    CStringW RenewItemKey(const CObjectID& item);
    CStringW GetItemKey(const CObjectID& item);
    CObjectID FindItemByKey(const CStringW& key);
    // The first subject of any job with the key; empty when none.
    CObjectID FindItemByKeyInAnyJob(const CStringW& key);
    // The job of the subject; 0 when there is no such subject.
    int GetJobOfItem(const CObjectID& item);
    void SetItemKey(const CObjectID& item, const CStringW& key);
    CStringW GetItemLabel(const CObjectID& item);
    QList<CObjectID> FindItemsByLabel(const CStringW& label);
    void SetItemLabel(const CObjectID& item, const CStringW& label);
    QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder, const CStringW& text);
    CDetailsValues GetItemDetailValues(const CObjectID& item);
    VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field);
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values);
    void SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value);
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
    QList<CObjectID> GetFamilies();
    bool FamilyExists(const CObjectID& family);
    QList<CObjectID> GetFamiliesInSet(const CObjectID& set);
    CObjectID GetFamilySetOfFamily(const CObjectID& family);
    CFamilyRecord GetFamilyRecord(const CObjectID& family);
    CStringA GetFamilyGID(const CObjectID& family);
    CObjectID FindFamilyByGID(const CStringA& gid);
    CStringW GetOrCreateFamilyKey(const CObjectID& family);
    CStringW RenewFamilyKey(const CObjectID& family);
    CStringW GetFamilyKey(const CObjectID& family);
    CObjectID FindFamilyByKey(const CStringW& key);
    // The first family of any job with the key; empty when none.
    CObjectID FindFamilyByKeyInAnyJob(const CStringW& key);
    // The job of the family; 0 when there is no such family.
    int GetJobOfFamily(const CObjectID& family);
    CStringW GetFamilyLabel(const CObjectID& family);
    QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label);
    QList<CObjectID> FindFamiliesByLabel(const CStringW& label);
    CStringW GetFamilyName(const CObjectID& family);
    CDetailsValues GetFamilyDetailValues(const CObjectID& family);
    VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field);
    void RenameFamily(const CObjectID& family, const CStringW& name);
    void SetFamilyKey(const CObjectID& family, const CStringW& key);
    void SetFamilyLabel(const CObjectID& family, const CStringW& label);
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values);
    void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value);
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
