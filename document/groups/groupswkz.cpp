// The group pages of a job file: one list, read whole when the file is opened and written
// whole on every save into "#Group/@List"; the page-to-folder links are the people part's.

#include "document/groups/groupswkz.h"

#include "document/details/details.h"
#include "document/groups/groupevents.h"
#include "document/people/peoplewkz.h"
#include "document/store/documentruntime.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

#include <QString>

#include <algorithm>
#include <set>
#include <utility>

namespace {

const QString kStorage = QStringLiteral("#Group");
const QString kList = QStringLiteral("@List");
// Lists below 0x110 kept several pages in one folder and described them by their folder.
constexpr WORD kStreamVersion = 0x0110;
constexpr const char* kSource = "groupswkz";
constexpr int kLineStreamVersion = 47;

const CStringW kOldDefaultDescription = u"Group";

bool SameTextIgnoringCase(const CStringW& a, const CStringW& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

template <class Change, class... Events>
void CGroupsWkz::ChangePage(const CObjectID& group, Change change, Events&&... events)
{
    // The list keeps its own indexes of a page (key, images): the page goes back through Set.
    CGroupPage page = m_list.Get(group);
    change(page);
    m_list.Set(group, page);
    (m_context.FireEvent(std::forward<Events>(events)), ...);
    Changed();
}

CGroupsWkz::CGroupsWkz(CWkzStoreContext& context, CPeopleWkz& people) : m_context(context), m_people(people) {}
CGroupsWkz::~CGroupsWkz() = default;

// "#Group/@List": u16 stream version 0x0110 | the list
void CGroupsWkz::Load()
{
    StreamPtr stream = m_context.OpenStoredStream(kStorage, kList);
    if (!stream)
        return;
    ArchiveStream ar(std::move(stream));
    const WORD version = ar.ReadSchema();
    // Pages of a later program would be lost by writing this list over them: the job does
    // not open.
    if ((version >> 8) != (kStreamVersion >> 8)) {
        m_refused = true;
        throw Archive::BadSchema(kSource, kLineStreamVersion);
    }
    ar >> m_list;
    if (version < kStreamVersion)
        ConvertOlderPages();
}

// Cut after the list, so that pages removed since an earlier, longer save do not stay
// behind it.
void CGroupsWkz::Save()
{
    if (m_refused)
        return;
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), kStorage, true);
    m_context.WriteWholeStream(storage, kList, [&](Archive& ar) {
        ar.WriteSchema(kStreamVersion);
        ar << m_list;
    });
}

void CGroupsWkz::Reset()
{
    m_list.Clear();
    m_refused = false;
}

// Older lists let a folder hold several pages: each of them gets a folder of its own beside
// the old one, named by the page. A folder's only page gives the folder its description
// unless that was the old default. Descriptions are then the folders' business.
void CGroupsWkz::ConvertOlderPages()
{
    CObjectLinksOneMany& links = m_people.groupFolders;
    for (const CObjectID& folder : links.GetParents()) {
        // A link to a folder the job lost names nothing to rename or split.
        if (!m_people.folders.Contains(folder))
            continue;
        const QList<CObjectID> pages = links.GetChildren(folder);
        if (pages.size() == 1) {
            const CStringW& description = m_list.Get(pages.front()).Description;
            if (!description.empty() && !SameTextIgnoringCase(description, kOldDefaultDescription))
                m_people.folders.SetName(folder, description);
            continue;
        }
        const CObjectID parent = m_people.folderParents.GetParent(folder);
        const CDetailsValues values = m_people.folders.GetFolder(folder).Values;
        for (const CObjectID& page : pages) {
            CFolderRecord record;
            record.Id = NewGuidId();
            record.Name = m_list.Get(page).Description;
            record.Values = values;
            m_people.folders.Add(record);
            m_people.folderParents.SetParent(record.Id, parent);
            links.SetParent(page, record.Id);
        }
    }
    for (const CObjectID& page : m_list.GetIds()) {
        CGroupPage record = m_list.Get(page);
        record.Description.clear();
        m_list.Set(page, record);
    }
}

void CGroupsWkz::Changed()
{
    m_context.SetDirty();
}

QList<CObjectID> CGroupsWkz::GetGroups()
{
    return m_list.GetIds();
}

CObjectID CGroupsWkz::AddGroup(const CObjectID& folder, const CGroupDescription& description, const CGroupVersions& versions, const CGroupCopies& copies, const QList<CGroupImage>& images)
{
    const CObjectID page = NewGuidId();
    m_list.Set(page, CGroupPage());
    // A folder has one page: an older page stays in the job without a folder.
    if (!folder.IsEmpty()) {
        m_people.groupFolders.RemoveParent(folder);
        m_people.groupFolders.SetParent(page, folder);
    }
    m_context.FireEvent(AddGroupEvent(page, folder));
    SetGroupDescription(page, description);
    SetGroupVersions(page, versions);
    SetGroupCopies(page, copies);
    SetGroupImages(page, images);
    Changed();
    return page;
}

void CGroupsWkz::RemoveGroup(const CObjectID& group)
{
    m_people.groupFolders.RemoveChild(group);
    m_list.Remove(group);
    m_context.FireEvent(RemoveGroupEvent(group));
    Changed();
}

bool CGroupsWkz::FolderHasGroup(const CObjectID& folder)
{
    return !GetFolderGroup(folder).IsEmpty();
}

CObjectID CGroupsWkz::GetGroupFolder(const CObjectID& group)
{
    const CObjectID folder = m_people.groupFolders.GetParent(group);
    return m_people.FolderExists(folder) ? folder : CObjectID();
}

CObjectID CGroupsWkz::GetFolderGroup(const CObjectID& folder)
{
    const QList<CObjectID> pages = m_people.groupFolders.GetChildren(folder);
    return pages.size() == 1 ? pages.front() : CObjectID();
}

CStringW CGroupsWkz::GetOrCreateGroupKey(const CObjectID& group)
{
    const CStringW key = m_list.Get(group).Key;
    if (!key.empty())
        return key;
    return RenewGroupKey(group);
}

CStringW CGroupsWkz::RenewGroupKey(const CObjectID& group)
{
    const CStringW key = MakeRandomKey();
    m_list.SetKey(group, key);
    m_context.FireEvent(GroupChangedEvent(group));
    Changed();
    return key;
}

CStringW CGroupsWkz::GetGroupKey(const CObjectID& group)
{
    return m_list.Get(group).Key;
}

CObjectID CGroupsWkz::FindGroupByKey(const CStringW& key)
{
    return m_list.FindByKey(key);
}

CGroupDescription CGroupsWkz::GetGroupDescription(const CObjectID& group)
{
    const CGroupPage& page = m_list.Get(group);
    CGroupDescription description;
    description.Description = page.Description;
    description.SubType = page.SubType;
    return description;
}

void CGroupsWkz::SetGroupDescription(const CObjectID& group, const CGroupDescription& description)
{
    ChangePage(
            group,
            [&](CGroupPage& page) {
                page.Description = description.Description;
                page.SubType = description.SubType;
            },
            GroupChangedEvent(group), GroupNameChangedEvent(group));
}

QList<CGroupImage> CGroupsWkz::GetGroupImages(const CObjectID& group)
{
    return m_list.Get(group).Images;
}

void CGroupsWkz::SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images)
{
    ChangePage(group, [&](CGroupPage& page) { page.Images = images; }, GroupChangedEvent(group),
               GroupImagesChangedEvent(group, images));
}

CGroupNames CGroupsWkz::GetGroupNames(const CObjectID& group)
{
    return m_list.Get(group).Names;
}

void CGroupsWkz::SetGroupNames(const CObjectID& group, const CGroupNames& names)
{
    ChangePage(group, [&](CGroupPage& page) { page.Names = names; }, GroupNamesChangedEvent(group),
               GroupChangedEvent(group));
}

CGroupCopies CGroupsWkz::GetGroupCopies(const CObjectID& group)
{
    return m_list.Get(group).Copies;
}

void CGroupsWkz::SetGroupCopies(const CObjectID& group, const CGroupCopies& copies)
{
    ChangePage(group, [&](CGroupPage& page) { page.Copies = copies; }, GroupChangedEvent(group));
}

CGroupVersions CGroupsWkz::GetGroupVersions(const CObjectID& group)
{
    return m_list.Get(group).Versions;
}

void CGroupsWkz::SetGroupVersions(const CObjectID& group, const CGroupVersions& versions)
{
    ChangePage(group, [&](CGroupPage& page) { page.Versions = versions; }, GroupChangedEvent(group),
               GroupVersionsChangedEvent(group, versions));
}

QList<CObjectID> CGroupsWkz::GetImageGroups(const CObjectID& image)
{
    return m_list.GetImagePages(image);
}

QList<CObjectID> CGroupsWkz::GetGroupImageIDs(const CObjectID& group)
{
    return m_list.GetPageImages(group);
}

CStringW CGroupsWkz::GetGroupName(const CObjectID& group)
{
    const CStringW& description = m_list.Get(group).Description;
    if (!description.empty())
        return description;
    const CObjectID folder = GetGroupFolder(group);
    return folder.IsEmpty() ? CStringW() : m_people.folders.GetFolder(folder).Name;
}

CStringW CGroupsWkz::GetGroupFolderPath(const CObjectID& group)
{
    CStringW path;
    std::set<CObjectID> seen;
    // A folder tree read with a cycle in it ends the walk where it comes round.
    for (CObjectID folder = GetGroupFolder(group); !folder.IsEmpty() && seen.insert(folder).second;
         folder = m_people.folderParents.GetParent(folder)) {
        if (!m_people.folders.Contains(folder))
            break;
        const CStringW& name = m_people.folders.GetFolder(folder).Name;
        path = path.empty() ? name : name + u", " + path;
    }
    return path;
}

void CGroupsWkz::RemoveImageFromGroups(const CObjectID& image)
{
    for (const CObjectID& page : GetImageGroups(image)) {
        QList<CGroupImage> images = GetGroupImages(page);
        images.erase(std::remove_if(images.begin(), images.end(),
                                    [&](const CGroupImage& entry) { return entry.ImageId == image; }),
                     images.end());
        SetGroupImages(page, images);
    }
}

QList<CObjectID> CGroupsWkz::GetItemGroupsOfSubType(const CObjectID&, const CStringW&)
{
    return {};
}

QList<CObjectID> CGroupsWkz::GetItemGroups(const CObjectID&)
{
    return {};
}
