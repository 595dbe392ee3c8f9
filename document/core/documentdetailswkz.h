#pragma once

// The people of a job file: the detail-field setup, the job's own values and tags, the
// folder, subject and family lists with every link table that joins them, and the caches
// built over them. The job-file store holds one of these; the operations of the subject,
// family and folder topics work on it (their bodies live in documentitemswkz.cpp,
// documentfamilieswkz.cpp and documentfolderswkz.cpp), and CDetailsStorageWKZ reads and
// writes it as the "@Details" storage.

#include "document/details/details.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "foundation/itemrelationships.h"
#include "foundation/objectlinksmanymany.h"
#include "foundation/objectlinksonemany.h"
#include "foundation/objectlinksoneone.h"
#include "platform/storage/storageapi.h"

#include <functional>
#include <map>
#include <set>

class CTheDocumentImpl;
class Event;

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

class CWkzPeople {
public:
    // Events go out through the store; every change calls markModified after its events.
    CWkzPeople(CTheDocumentImpl& store, std::function<void()> markModified);
    CWkzPeople(const CWkzPeople&) = delete;
    CWkzPeople& operator=(const CWkzPeople&) = delete;

    // Empties everything (a closed or new job).
    void Reset();
    // The setup of a new job: shared lists and copied tag sets, every field given an id.
    void SetDetailsSetup(const CDetailsSetup& setup);
    // Gives every field definition without an id a new one, keeping the order.
    static void EnsureFieldIds(CDetailsFields& fields);
    // Whether an image belongs to the job; while no image store answers, links to images
    // are kept as read.
    std::function<bool(const CObjectID&)> imageExists;

    // Folders
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values);
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent);
    void RemoveFolder(const CObjectID& folder);
    void MoveFolder(const CObjectID& folder, const CObjectID& parent);
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent) const;
    QList<CObjectID> GetFolders() const;
    bool FolderExists(const CObjectID& folder) const;
    QList<CObjectID> GetChildFolders(const CObjectID& parent) const;
    CObjectID GetParentFolder(const CObjectID& folder) const;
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
    void SetItemFolder(const CObjectID& item, const CObjectID& folder);
    CObjectID GetItemFolder(const CObjectID& item) const;
    QList<CObjectID> FindItemByIdText(const CStringW& text);
    bool SetItemHeight(const CObjectID& item, const CStringW& height);
    CStringW GetItemHeight(const CObjectID& item) const;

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
    void SetFamilyFolder(const CObjectID& family, const CObjectID& folder);
    CObjectID GetFamilyFolder(const CObjectID& family) const;
    QList<CObjectID> FindFamiliesByIdText(const CStringW& text);

    // The whole people of the job, for the storage and for the stores' own code.
    CDetailsSetup setup;
    CDetailsValues jobValues;
    CDetailsFieldsValues fileFieldsValues; // carried through unchanged
    CStringW jobTags;                      // tags joined by tabs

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
    // Raises E_INVALIDARG for a family id the job does not hold.
    void CheckFamily(const CObjectID& family) const;
    void DropItemText(const CObjectID& item);
    // A job file has no place for the online flags of folders; the user is told once per
    // job rather than finding them gone after the next open.
    void TellOnlineFlagsNotKept(DWORD flags);

    CTheDocumentImpl& m_store;
    std::function<void()> m_markModified;
    std::map<CObjectID, CStringW> m_sortNames;
    CIdentifyingTextIndex m_itemIdIndex;
    CIdentifyingTextIndex m_familyIdIndex;
    bool m_onlineFlagsToldOf = false;
};

// The notice given when online flags are set on a folder of a job file.
constexpr const char* OnlineFlagsNotKeptText =
    "The online settings of folders are kept only in jobs held in the database. "
    "This job file will not keep them when it is saved.";

// Stamps a record that has no stamp with the current UTC time in whole seconds, as the
// job file holds it, and the user at the computer.
void StampIfAbsent(CreatedStamp& stamp);
// Tags as a record holds them: joined by tab characters, in set order.
CStringW JoinTags(const std::set<CStringW>& tags);
std::set<CStringW> SplitTags(const CStringW& text);

// The "@Details" storage of a job file.
namespace DetailsStorageName {
inline QString Details() { return QStringLiteral("@Details"); }
inline QString Attributes() { return QStringLiteral("@Attributes"); }
inline QString File() { return QStringLiteral("@File"); }
inline QString Folders() { return QStringLiteral("@Folders"); }
inline QString Subjects() { return QStringLiteral("@Subjects"); }
inline QString Families() { return QStringLiteral("@Families"); }
inline QString List() { return QStringLiteral("@List"); }
inline QString ListCopy() { return QStringLiteral("@List_copy"); }
inline QString List2() { return QStringLiteral("@List_2"); }
inline QString Sets() { return QStringLiteral("@Sets"); }
inline QString MemberAttributes() { return QStringLiteral("@Subjects#Atts"); }
inline QString Links() { return QStringLiteral("@Links"); }
inline QString LinksImagesFolder() { return QStringLiteral("@Links#ImagesFolder"); }
inline QString LinksFolderImage() { return QStringLiteral("@Links#FolderImage"); }
inline QString LinksSubjects() { return QStringLiteral("@Links#Subjects"); }
inline QString LinksSubjectsHome() { return QStringLiteral("@Links#SubjectsHome"); }
inline QString LinksSubjectsRelationships() { return QStringLiteral("@Links#SubjectsRelationships"); }
inline QString LinksFamilies() { return QStringLiteral("@Links#Families"); }
inline QString LinksFamiliesHome() { return QStringLiteral("@Links#FamiliesHome"); }
inline QString LinksGroups() { return QStringLiteral("@Links#Groups"); }
inline QString LinksComposites() { return QStringLiteral("@Links#Composites"); }
inline QString LinksFamilySet() { return QStringLiteral("@Links#Folders"); }
inline QString Match() { return QStringLiteral("@Match"); }
inline QString Table() { return QStringLiteral("@Table"); }
} // namespace DetailsStorageName

// Reads and writes the people of a job file in its root storage. The match table
// ("@Match") is the job-file store's own: it reads and writes it right after the people.
class CDetailsStorageWKZ {
public:
    CDetailsStorageWKZ(const StoragePtr& root, bool readOnly) : m_root(root), m_readOnly(readOnly) {}
    // Fills a reset people from the storage; a job without "@Details" stays empty.
    void Load(CWkzPeople& people);
    // Writes the people, creating what is missing.
    void Save(CWkzPeople& people);

private:
    StoragePtr OpenStorage(const StoragePtr& parent, const QString& name, bool create);
    StreamPtr OpenStream(const StoragePtr& parent, const QString& name, bool create);
    StreamPtr CreateStream(const StoragePtr& parent, const QString& name);

    StoragePtr m_root;
    bool m_readOnly;
};
