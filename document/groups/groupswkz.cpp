#include "document/groups/groupswkz.h"

#include "document/store/wkzstorecontext.h"
#include "foundation/myexception.h"

namespace {

template <class... T>
void Unused(const T&...)
{
}

[[noreturn]] void NotBuilt(const char* name)
{
    throw CMyException(E_NOTIMPL, name);
}

} // namespace

CGroupsWkz::CGroupsWkz(CWkzStoreContext& context) : m_context(context) {}
CGroupsWkz::~CGroupsWkz() = default;

void CGroupsWkz::Load() {}
void CGroupsWkz::Save() {}
void CGroupsWkz::Reset() {}

QList<CObjectID> CGroupsWkz::GetGroups()
{
    NotBuilt("GetGroups");
}

CObjectID CGroupsWkz::AddGroup(const CObjectID& folder, const CGroupDescription& description, const CGroupVersions& versions, const CGroupCopies& copies, const QList<CGroupImage>& images)
{
    Unused(folder, description, versions, copies, images);
    NotBuilt("AddGroup");
}

void CGroupsWkz::RemoveGroup(const CObjectID& group)
{
    Unused(group);
    NotBuilt("RemoveGroup");
}

bool CGroupsWkz::FolderHasGroup(const CObjectID& folder)
{
    Unused(folder);
    NotBuilt("FolderHasGroup");
}

CObjectID CGroupsWkz::GetGroupFolder(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupFolder");
}

CObjectID CGroupsWkz::GetFolderGroup(const CObjectID& folder)
{
    Unused(folder);
    NotBuilt("GetFolderGroup");
}

CStringW CGroupsWkz::GetOrCreateGroupKey(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetOrCreateGroupKey");
}

CStringW CGroupsWkz::RenewGroupKey(const CObjectID& group)
{
    Unused(group);
    NotBuilt("RenewGroupKey");
}

CStringW CGroupsWkz::GetGroupKey(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupKey");
}

CObjectID CGroupsWkz::FindGroupByKey(const CStringW& key)
{
    Unused(key);
    NotBuilt("FindGroupByKey");
}

CGroupDescription CGroupsWkz::GetGroupDescription(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupDescription");
}

void CGroupsWkz::SetGroupDescription(const CObjectID& group, const CGroupDescription& description)
{
    Unused(group, description);
    NotBuilt("SetGroupDescription");
}

QList<CGroupImage> CGroupsWkz::GetGroupImages(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupImages");
}

void CGroupsWkz::SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images)
{
    Unused(group, images);
    NotBuilt("SetGroupImages");
}

CGroupNames CGroupsWkz::GetGroupNames(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupNames");
}

void CGroupsWkz::SetGroupNames(const CObjectID& group, const CGroupNames& names)
{
    Unused(group, names);
    NotBuilt("SetGroupNames");
}

CGroupCopies CGroupsWkz::GetGroupCopies(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupCopies");
}

void CGroupsWkz::SetGroupCopies(const CObjectID& group, const CGroupCopies& copies)
{
    Unused(group, copies);
    NotBuilt("SetGroupCopies");
}

CGroupVersions CGroupsWkz::GetGroupVersions(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupVersions");
}

void CGroupsWkz::SetGroupVersions(const CObjectID& group, const CGroupVersions& versions)
{
    Unused(group, versions);
    NotBuilt("SetGroupVersions");
}

QList<CObjectID> CGroupsWkz::GetImageGroups(const CObjectID& image)
{
    Unused(image);
    NotBuilt("GetImageGroups");
}

QList<CObjectID> CGroupsWkz::GetGroupImageIDs(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupImageIDs");
}

CStringW CGroupsWkz::GetGroupName(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupName");
}

CStringW CGroupsWkz::GetGroupFolderPath(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupFolderPath");
}

void CGroupsWkz::RemoveImageFromGroups(const CObjectID& image)
{
    Unused(image);
    NotBuilt("RemoveImageFromGroups");
}

QList<CObjectID> CGroupsWkz::GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType)
{
    Unused(item, subType);
    NotBuilt("GetItemGroupsOfSubType");
}

QList<CObjectID> CGroupsWkz::GetItemGroups(const CObjectID& item)
{
    Unused(item);
    NotBuilt("GetItemGroups");
}
