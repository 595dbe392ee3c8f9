#pragma once

// The group pages of a job file (the storage "#Group" with its stream "@List") and their
// links to folders, which the people part keeps and stores with the folders.

#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "document/groups/groupslist.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"
#include <QList>

class CPeopleWkz;
class CWkzStoreContext;

class CGroupsWkz {
public:
    CGroupsWkz(CWkzStoreContext& context, CPeopleWkz& people);
    ~CGroupsWkz();
    CGroupsWkz(const CGroupsWkz&) = delete;
    CGroupsWkz& operator=(const CGroupsWkz&) = delete;

    // "#Group", in the container's order, after the folders; reset empties the pages. A list
    // of another major version is refused with Archive::BadSchema and never written over.
    // A list older than 0x110 is converted (folders of several pages split) without events
    // and without marking the job modified.
    void Load();
    void Save();
    void Reset();

    // A page the job does not hold raises CMyException E_INVALIDARG from the list, except
    // where only links are read (folder, folder path, image ids), which answer empty.
    QList<CObjectID> GetGroups();
    CObjectID AddGroup(const CObjectID& folder, const CGroupDescription& description, const CGroupVersions& versions, const CGroupCopies& copies, const QList<CGroupImage>& images);
    void RemoveGroup(const CObjectID& group);
    bool FolderHasGroup(const CObjectID& folder);
    CObjectID GetGroupFolder(const CObjectID& group);
    CObjectID GetFolderGroup(const CObjectID& folder);
    CStringW GetOrCreateGroupKey(const CObjectID& group);
    CStringW RenewGroupKey(const CObjectID& group);
    CStringW GetGroupKey(const CObjectID& group);
    CObjectID FindGroupByKey(const CStringW& key);
    CGroupDescription GetGroupDescription(const CObjectID& group);
    void SetGroupDescription(const CObjectID& group, const CGroupDescription& description);
    QList<CGroupImage> GetGroupImages(const CObjectID& group);
    void SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images);
    CGroupNames GetGroupNames(const CObjectID& group);
    void SetGroupNames(const CObjectID& group, const CGroupNames& names);
    CGroupCopies GetGroupCopies(const CObjectID& group);
    void SetGroupCopies(const CObjectID& group, const CGroupCopies& copies);
    CGroupVersions GetGroupVersions(const CObjectID& group);
    void SetGroupVersions(const CObjectID& group, const CGroupVersions& versions);
    QList<CObjectID> GetImageGroups(const CObjectID& image);
    QList<CObjectID> GetGroupImageIDs(const CObjectID& group);
    CStringW GetGroupName(const CObjectID& group);
    CStringW GetGroupFolderPath(const CObjectID& group);
    void RemoveImageFromGroups(const CObjectID& image);
    QList<CObjectID> GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType);
    QList<CObjectID> GetItemGroups(const CObjectID& item);

    const CGroupsList& List() const { return m_list; }

private:
    void ConvertOlderPages();
    void Changed();

    CWkzStoreContext& m_context;
    CPeopleWkz& m_people;
    CGroupsList m_list;
    // The stored list is of a version this program does not know.
    bool m_refused = false;
};
