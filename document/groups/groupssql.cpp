#include "document/groups/groupssql.h"

#include "document/store/sqlstorecontext.h"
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

CGroupsSql::CGroupsSql(CSqlStoreContext& context) : m_context(context) {}
CGroupsSql::~CGroupsSql() = default;

void CGroupsSql::Reset() {}

QList<CObjectID> CGroupsSql::GetGroups()
{
    NotBuilt("GetGroups");
}

CObjectID CGroupsSql::AddGroup(const CObjectID& folder, const CGroupDescription& description, const CGroupVersions& versions, const CGroupCopies& copies, const QList<CGroupImage>& images)
{
    Unused(folder, description, versions, copies, images);
    NotBuilt("AddGroup");
}

void CGroupsSql::RemoveGroup(const CObjectID& group)
{
    Unused(group);
    NotBuilt("RemoveGroup");
}

bool CGroupsSql::FolderHasGroup(const CObjectID& folder)
{
    Unused(folder);
    NotBuilt("FolderHasGroup");
}

CObjectID CGroupsSql::GetGroupFolder(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupFolder");
}

CObjectID CGroupsSql::GetFolderGroup(const CObjectID& folder)
{
    Unused(folder);
    NotBuilt("GetFolderGroup");
}

CStringW CGroupsSql::GetOrCreateGroupKey(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetOrCreateGroupKey");
}

CStringW CGroupsSql::RenewGroupKey(const CObjectID& group)
{
    Unused(group);
    NotBuilt("RenewGroupKey");
}

CStringW CGroupsSql::GetGroupKey(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupKey");
}

CObjectID CGroupsSql::FindGroupByKey(const CStringW& key)
{
    Unused(key);
    NotBuilt("FindGroupByKey");
}

CGroupDescription CGroupsSql::GetGroupDescription(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupDescription");
}

void CGroupsSql::SetGroupDescription(const CObjectID& group, const CGroupDescription& description)
{
    Unused(group, description);
    NotBuilt("SetGroupDescription");
}

QList<CGroupImage> CGroupsSql::GetGroupImages(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupImages");
}

void CGroupsSql::SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images)
{
    Unused(group, images);
    NotBuilt("SetGroupImages");
}

CGroupNames CGroupsSql::GetGroupNames(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupNames");
}

void CGroupsSql::SetGroupNames(const CObjectID& group, const CGroupNames& names)
{
    Unused(group, names);
    NotBuilt("SetGroupNames");
}

CGroupCopies CGroupsSql::GetGroupCopies(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupCopies");
}

void CGroupsSql::SetGroupCopies(const CObjectID& group, const CGroupCopies& copies)
{
    Unused(group, copies);
    NotBuilt("SetGroupCopies");
}

CGroupVersions CGroupsSql::GetGroupVersions(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupVersions");
}

void CGroupsSql::SetGroupVersions(const CObjectID& group, const CGroupVersions& versions)
{
    Unused(group, versions);
    NotBuilt("SetGroupVersions");
}

QList<CObjectID> CGroupsSql::GetImageGroups(const CObjectID& image)
{
    Unused(image);
    NotBuilt("GetImageGroups");
}

QList<CObjectID> CGroupsSql::GetGroupImageIDs(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupImageIDs");
}

CStringW CGroupsSql::GetGroupName(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupName");
}

CStringW CGroupsSql::GetGroupFolderPath(const CObjectID& group)
{
    Unused(group);
    NotBuilt("GetGroupFolderPath");
}

void CGroupsSql::RemoveImageFromGroups(const CObjectID& image)
{
    Unused(image);
    NotBuilt("RemoveImageFromGroups");
}

QList<CObjectID> CGroupsSql::GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType)
{
    Unused(item, subType);
    NotBuilt("GetItemGroupsOfSubType");
}

QList<CObjectID> CGroupsSql::GetItemGroups(const CObjectID& item)
{
    Unused(item);
    NotBuilt("GetItemGroups");
}
