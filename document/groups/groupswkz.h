#pragma once

// The group pages of a job file (the storage "#Group" with its stream "@List") and their links to folders.

#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"
#include <QList>

class CWkzStoreContext;

class CGroupsWkz {
public:
    explicit CGroupsWkz(CWkzStoreContext& context);
    ~CGroupsWkz();
    CGroupsWkz(const CGroupsWkz&) = delete;
    CGroupsWkz& operator=(const CGroupsWkz&) = delete;

    // "#Group", in the container's order; reset empties the pages.
    void Load();
    void Save();
    void Reset();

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

private:
    CWkzStoreContext& m_context;
};
