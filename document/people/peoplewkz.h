#pragma once

// The job-file part of the people: the folder, subject and family lists with every link
// table that joins them, the caches built over them, and the store operations of the
// folders, subjects, family sets and families and of the subject lookup (their bodies live
// in folderswkz.cpp, subjectswkz.cpp, familieswkz.cpp and lookupwkz.cpp; what the SQL part
// answers alike in peopleanswers.h). The detail setup the people are read with is the
// details part's; CDetailsStorageWKZ reads and writes both as the "@Details" storage.

#include "document/details/detailswkz.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "foundation/itemrelationships.h"
#include "foundation/objectlinksmanymany.h"
#include "foundation/objectlinksonemany.h"
#include "foundation/objectlinksoneone.h"

#include <QSharedPointer>

#include <map>
#include <set>

class CWkzStoreContext;
class Event;
class LookupSubjectQuery;

// Ids of subjects or families by their identifying text, built on first use.
class CIdentifyingTextIndex {
public:
    bool NeedsRebuild() const { return m_stale; }
    void Invalidate()
    {
        m_entries.clear();
        m_stale = true;
    }
    void Enter(const CStringW& text, const CObjectID& id);
    void Built() { m_stale = false; }
    void Remove(const CObjectID& id);
    // Every id entered under the text, compared without case, in entry order.
    QList<CObjectID> Find(const CStringW& text) const;

private:
    std::multimap<CStringW, CObjectID, NoCaseLess> m_entries;
    bool m_stale = true;
};

class CPeopleWkz {
public:
    // Events and the modified flag go through the context; every change marks the job
    // modified after its events. The setup comes from the details part; the part installs
    // the context's hooks for changes of the subject and family fields.
    CPeopleWkz(CWkzStoreContext& context, CDetailsWkz& details);
    ~CPeopleWkz();
    CPeopleWkz(const CPeopleWkz&) = delete;
    CPeopleWkz& operator=(const CPeopleWkz&) = delete;

    CDetailsWkz& GetDetails() const { return m_details; }
    // Whether an image belongs to the job, as the image part answers; until it does, links
    // to images are kept as read.
    bool ImageExists(const CObjectID& image) const;
    // Empties the people (a closed or new job).
    void Reset();
    // Reads and writes "@Details" of the job's root storage.
    void Load();
    void Save();

    // Folders
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values);
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent);
    void RemoveFolder(const CObjectID& folder);
    void MoveFolder(const CObjectID& folder, const CObjectID& parent);
    bool CanChangeFolders() const { return true; }
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent) const;
    QList<CObjectID> GetFolders() const;
    bool FolderExists(const CObjectID& folder) const;
    QList<CObjectID> GetChildFolders(const CObjectID& parent) const;
    CObjectID GetParentFolder(const CObjectID& folder) const;
    QList<CObjectID> GetTopFolders() const { return GetChildFolders(CObjectID()); }
    CFolderRecord GetFolderRecord(const CObjectID& folder) const;
    CStringA GetFolderGID(const CObjectID& folder);
    CObjectID FindFolderByGID(const CStringA& gid) const;
    CStringW GetOrCreateFolderKey(const CObjectID& folder);
    CStringW RenewFolderKey(const CObjectID& folder);
    CStringW GetFolderKey(const CObjectID& folder) const;
    CObjectID FindFolderByKey(const CStringW& key) const;
    CStringW GetFolderName(const CObjectID& folder) const;
    CDetailsValues GetFolderDetailValues(const CObjectID& folder) const;
    VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field) const;
    void RenameFolder(const CObjectID& folder, const CStringW& name);
    void SetFolderKey(const CObjectID& folder, const CStringW& key);
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values);
    void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value);
    std::set<CStringW> GetFolderTags(const CObjectID& folder) const;
    void SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags);
    void SetFolderExcludeOnline(const CObjectID& folder, DWORD flags);
    DWORD GetFolderExcludeOnline(const CObjectID& folder) const;
    void SetFolderPresentOnline(const CObjectID& folder, DWORD flags);
    DWORD GetFolderPresentOnline(const CObjectID& folder) const;

    // Subjects
    CObjectID AddItemWithFlags(const CObjectID& folder, bool flags);
    CObjectID AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label);
    CObjectID AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values);
    CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder);
    QList<CObjectID> AddItemsWithValues(const QList<NewItem>& items);
    void AddItemToFolder(const CObjectID& item, const CObjectID& folder);
    bool IsItemInFolder(const CObjectID& item, const CObjectID& folder) const;
    void RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder);
    QList<CObjectID> GetItemFolders(const CObjectID& item) const;
    void AddItemRelationship(const CObjectID& item, const CObjectID& folder);
    void SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text);
    bool HasItemRelationship(const CObjectID& item, const CObjectID& folder) const;
    CStringW GetItemRelationship(const CObjectID& item, const CObjectID& folder) const;
    void RemoveItemRelationship(const CObjectID& item, const CObjectID& folder);
    void RemoveItemRelationships(const CObjectID& item);
    QList<CObjectID> GetItemRelationshipFolders(const CObjectID& item) const;
    void RemoveItem(const CObjectID& item);
    QList<CObjectID> GetItems() const;
    QList<CObjectID> GetFolderItems(const CObjectID& folder) const;
    QList<CObjectID> GetItemsWithFolder(const CObjectID& folder) const;
    QList<CObjectID> GetFolderRelatedItems(const CObjectID& folder) const;
    QList<CObjectID> GetItemsWithoutFolder() const;
    bool ItemExists(const CObjectID& item) const;
    void SetItemFlags(const CObjectID& item, bool flags);
    bool GetItemFlags(const CObjectID& item) const;
    CSubjectRecord GetItemRecord(const CObjectID& item) const;
    CStringA GetItemGID(const CObjectID& item);
    CObjectID FindItemByGID(const CStringA& gid) const;
    CStringW RenewItemKey(const CObjectID& item);
    CStringW GetItemKey(const CObjectID& item) const;
    CObjectID FindItemByKey(const CStringW& key) const;
    CStringW GetItemLabel(const CObjectID& item) const;
    QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder, const CStringW& text) const;
    QList<CObjectID> FindItemsByLabel(const CStringW& label) const;
    CDetailsValues GetItemDetailValues(const CObjectID& item) const;
    VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field) const;
    void SetItemKey(const CObjectID& item, const CStringW& key);
    void SetItemLabel(const CObjectID& item, const CStringW& label);
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values);
    void SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value);
    CStringW GetItemLastName(const CObjectID& item) const;
    CStringW GetItemFirstName(const CObjectID& item) const;
    CStringW GetItemMiddleName(const CObjectID& item) const;
    CStringW GetItemSortName(const CObjectID& item);
    // The memberships (own folder included) and the relationship folders, under the names
    // the store interface gives them too.
    QList<CObjectID> GetItemFolderSet(const CObjectID& item) const { return GetItemFolders(item); }
    QList<CObjectID> GetItemRelationships(const CObjectID& item) const { return GetItemRelationshipFolders(item); }
    void SetItemFolder(const CObjectID& item, const CObjectID& folder);
    CObjectID GetItemFolder(const CObjectID& item) const;
    bool HasItemFolder(const CObjectID& item) const { return !GetItemFolder(item).IsEmpty(); }
    QList<CObjectID> FindItemByIdText(const CStringW& text);
    bool SetItemHeight(const CObjectID& item, const CStringW& height);
    CStringW GetItemHeight(const CObjectID& item) const;
    // The job's height indicators, kept in the root stream "@HeightSettings", which the
    // store reads and writes among its root streams.
    HeightSettings GetHeightSettings() const { return m_heightSettings; }
    void SetHeightSettings(const HeightSettings& settings);
    void LoadHeightSettings();
    void SaveHeightSettings();
    // Every subject is tested in memory, in list order, and answered once, under the first
    // attribute that starts with the text.
    QSharedPointer<LookupSubjectQuery> CreateLookupSubjectQuery(const CStringW& text) const;

    // Family sets
    QList<CObjectID> GetFamilySets() const;
    CObjectID AddFamilySet(const CStringW& name);
    CObjectID InsertFamilySet(const CFamilySetRecord& record);
    void RemoveFamilySet(const CObjectID& set);
    void RenameFamilySet(const CObjectID& set, const CStringW& name);
    CStringW GetFamilySetName(const CObjectID& set) const;
    CFamilySetRecord GetFamilySet(const CObjectID& set) const;
    CStringW RenewFamilySetKey(const CObjectID& set);
    CStringW GetFamilySetKey(const CObjectID& set) const;
    CObjectID FindFamilySetByKey(const CStringW& key) const;

    // Families
    CObjectID AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                        const CDetailsValues& values);
    CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder);
    void RemoveFamily(const CObjectID& family);
    void MoveFamily(const CObjectID& family, const CObjectID& set);
    bool CanChangeFamilies() const { return true; }
    bool CanChangeFamily(const CObjectID&) const { return true; }
    void AddFamilyToFolder(const CObjectID& family, const CObjectID& folder);
    bool IsFamilyInFolder(const CObjectID& family, const CObjectID& folder) const;
    void RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder);
    QList<CObjectID> GetFamilyFolders(const CObjectID& family) const;
    QList<CObjectID> GetFamilies() const;
    QList<CObjectID> GetFamiliesInSet(const CObjectID& set) const;
    QList<CObjectID> GetFamiliesWithFolder(const CObjectID& folder) const;
    QList<CObjectID> GetFamiliesWithoutFolder() const;
    bool FamilyExists(const CObjectID& family) const;
    CObjectID GetFamilySetOfFamily(const CObjectID& family) const;
    CFamilyRecord GetFamilyRecord(const CObjectID& family) const;
    CStringA GetFamilyGID(const CObjectID& family);
    CObjectID FindFamilyByGID(const CStringA& gid) const;
    CStringW GetOrCreateFamilyKey(const CObjectID& family);
    CStringW RenewFamilyKey(const CObjectID& family);
    CStringW GetFamilyKey(const CObjectID& family) const;
    CObjectID FindFamilyByKey(const CStringW& key) const;
    CStringW GetFamilyLabel(const CObjectID& family) const;
    QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label) const;
    QList<CObjectID> FindFamiliesByLabel(const CStringW& label) const;
    CStringW GetFamilyName(const CObjectID& family) const;
    CDetailsValues GetFamilyDetailValues(const CObjectID& family) const;
    VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field) const;
    void RenameFamily(const CObjectID& family, const CStringW& name);
    void SetFamilyKey(const CObjectID& family, const CStringW& key);
    void SetFamilyLabel(const CObjectID& family, const CStringW& label);
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values);
    void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value);
    std::set<CStringW> GetFamilyTags(const CObjectID& family) const;
    void SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags);
    QList<CObjectID> GetFamilyItems(const CObjectID& family) const;
    void AddFamilyItem(const CObjectID& family, const CObjectID& item);
    void RemoveFamilyItem(const CObjectID& family, const CObjectID& item);
    CFamilyMemberInfo GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item);
    void SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info);
    QList<CObjectID> GetItemFamilies(const CObjectID& item) const;
    QList<CObjectID> GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set) const;
    CObjectID GetItemFamily(const CObjectID& item) const;
    bool IsItemInFamily(const CObjectID& item) const { return !GetItemFamily(item).IsEmpty(); }
    void SetFamilyFolder(const CObjectID& family, const CObjectID& folder);
    CObjectID GetFamilyFolder(const CObjectID& family) const;
    bool HasFamilyFolder(const CObjectID& family) const { return !GetFamilyFolder(family).IsEmpty(); }
    QList<CObjectID> FindFamiliesByIdText(const CStringW& text);

    // Images and folders (imagefolderswkz.cpp), which only a job file keeps: the folder an
    // image is assigned to, and the one image that represents a folder. The empty folder
    // clears an assignment, the empty image a representation.
    void SetImageFolder(const CObjectID& image, const CObjectID& folder);
    bool HasImageFolder(const CObjectID& image) const { return !GetImageFolder(image).IsEmpty(); }
    CObjectID GetImageFolder(const CObjectID& image) const;
    // The images assigned to the folder, then the image that represents it.
    QList<CObjectID> GetImagesAssignedToFolder(const CObjectID& folder) const;
    // An image represents one folder at most: it leaves the one it represented.
    void SetFolderImage(const CObjectID& folder, const CObjectID& image);
    bool HasFolderImage(const CObjectID& folder) const { return !GetFolderImage(folder).IsEmpty(); }
    CObjectID GetFolderImage(const CObjectID& folder) const;
    bool IsFolderImage(const CObjectID& image) const { return !GetFolderOfFolderImage(image).IsEmpty(); }
    CObjectID GetFolderOfFolderImage(const CObjectID& image) const;

    // The people lists and links, for the storage and for the store's own code.
    CFoldersList folders;
    CObjectLinksOneMany folderParents;   // folder -> parent, top level -> empty id
    CObjectLinksOneMany imageFolders;    // image -> folder
    CObjectLinksOneOne folderImages;     // folder <-> its image
    CObjectLinksManyMany itemFolders;    // (subject, further folder)
    CObjectLinksOneMany itemHome;        // subject -> own folder
    CItemRelationships relationships;    // subject, folder, text
    CObjectLinksManyMany familyFolders;  // (family, further folder)
    CObjectLinksOneMany familyHome;      // family -> own folder
    CObjectLinksOneMany groupFolders;    // group page -> folder
    CObjectLinksOneMany compositeFolders; // composite -> folder

    CItemsList items;
    CFamilySetsTable familySets;
    CFamiliesList families;
    CObjectLinksOneMany familySet;       // family -> set, no set -> empty id
    CObjectLinksManyMany familyMembers;  // (subject, family)
    CFamilyMemberInfoMap memberInfo;

    // Drops the sort names and marks the subject identifying-text index for rebuilding.
    void DropItemTextCaches();
    void ResetFamilyIdIndex() { m_familyIdIndex.Invalidate(); }
    // Makes the folder tree a forest again: a folder whose ancestors lead back to itself is
    // moved to the top level. Answers whether anything was changed.
    bool RepairFolderTree();

private:
    template <class E, class... Args>
    void Fire(Args&&... args)
    {
        E event(std::forward<Args>(args)...);
        FireEvent(event);
    }
    void FireEvent(Event& event);
    void Changed();
    // Sends the event of a change to one object, then the list event of its kind, and marks
    // the job modified.
    template <class Change, class List, class... Args>
    void ObjectChanged(Args&&... args)
    {
        Fire<Change>(std::forward<Args>(args)...);
        Fire<List>();
        Changed();
    }
    // Sends the events of a change to a subject's or family's link with a folder: the
    // change's own, the link's, the kind's list event and the folders' list event; then
    // marks the job modified.
    template <class Change, class Link, class List>
    void FolderLinkChanged(const CObjectID& object, const CObjectID& folder)
    {
        Fire<Change>(object, folder);
        Fire<Link>(object, folder);
        Fire<List>();
        Fire<FolderEvent>();
        Changed();
    }
    const CDetailsSetup& Setup() const { return m_details.setup; }
    // Raises E_INVALIDARG for a family id the job does not hold.
    void CheckFamily(const CObjectID& family) const;
    void DropItemText(const CObjectID& item);
    // Sets one of a folder's online flag sets. A job file has no place for them: the user is
    // told once per job rather than finding them gone after the next open.
    void SetFolderOnlineFlags(const CObjectID& folder, DWORD CFolderRecord::*member, DWORD flags);

    CWkzStoreContext& m_context;
    CDetailsWkz& m_details;
    std::map<CObjectID, CStringW> m_sortNames;
    CIdentifyingTextIndex m_itemIdIndex;
    CIdentifyingTextIndex m_familyIdIndex;
    bool m_onlineFlagsToldOf = false;
    HeightSettings m_heightSettings;
};

// The notice given when online flags are set on a folder of a job file.
constexpr const char* OnlineFlagsNotKeptText =
    "The online settings of folders are kept only in jobs held in the database. "
    "This job file will not keep them when it is saved.";
