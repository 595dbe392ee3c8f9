// Folders in the job file: the folder list, the tree links and every link that names a
// folder.

#include "document/people/peoplewkz.h"

#include "document/people/peopleanswers.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <algorithm>

CObjectID CPeopleWkz::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{
    // Stamp, tags and both flag words stay at the record's defaults; InsertFolder does the
    // listing, linking and notifying.
    CFolderRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Name = name;
    record.Values = values;
    return InsertFolder(record, parent);
}

CObjectID CPeopleWkz::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{
    // From here on the id comes from the record NewRecord returned, not from the argument, so the
    // list, the tree link, the event and the caller agree on one id.
    const CFolderRecord added = NewRecord(record, folders);
    folders.Add(added);
    folderParents.SetParent(added.Id, parent);
    ObjectChanged<AddFolderEvent, FolderEvent>(added.Id);
    return added.Id;
}

// The order matters: links are read before they are dropped, and the event goes out last, when the
// tree and the link tables no longer name the folder.
void CPeopleWkz::RemoveFolder(const CObjectID& folder)
{
    folders.GetFolder(folder); // an unknown folder raises before anything changes
    // The folder's first page goes with it; its other pages stay, without a folder. A link
    // read from a file may name a page the job does not hold: that one is passed over.
    QList<CObjectID> pages = groupFolders.GetChildren(folder);
    if (!pages.isEmpty()) {
        CTheDocumentImpl& store = m_context.GetStore();
        // Sorting makes the "first" page the one with the lowest id, whatever order the links came
        // in. With pages 7, 3 and 5, of which the job lacks 3, page 5 is removed and 7 stays.
        std::sort(pages.begin(), pages.end());
        const QList<CObjectID> held = store.GetGroups();
        for (const CObjectID& page : pages)
            if (held.contains(page)) {
                store.RemoveGroup(page);
                break;
            }
    }
    // The subfolders take the removed folder's place, so the tree keeps them.
    const CObjectID parent = folderParents.GetParent(folder);
    // The parent was read above because RemoveChild drops that link. An empty parent puts the
    // subfolders at the top level.
    for (const CObjectID& child : folderParents.GetChildren(folder))
        folderParents.SetParent(child, parent);
    folderParents.RemoveChild(folder);
    folders.Remove(folder);
    // The call depends on the side the folder takes in each table: parent of its images, left of
    // its own image, right of its items. A table that names folders needs its line here, or its
    // links would outlive the folder.
    imageFolders.RemoveParent(folder);
    folderImages.RemoveLeft(folder);
    itemFolders.RemoveRight(folder);
    itemHome.RemoveParent(folder);
    relationships.RemoveFolder(folder);
    familyFolders.RemoveRight(folder);
    familyHome.RemoveParent(folder);
    groupFolders.RemoveParent(folder);
    compositeFolders.RemoveParent(folder);
    ObjectChanged<RemoveFolderEvent, FolderEvent>(folder);
}

void CPeopleWkz::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    // Read before the link changes, because the event carries the old parent. A move to the
    // present parent ends here without a change or an event.
    const CObjectID previous = folderParents.GetParent(folder);
    if (previous == parent)
        return;
    // Under itself or below itself the folder would leave the tree in a cycle.
    if (!CanMoveFolder(folder, parent))
        THROW_HR(E_INVALIDARG);
    folderParents.SetParent(folder, parent);
    ObjectChanged<MoveFolderEvent, FolderEvent>(folder, previous, parent);
}

bool CPeopleWkz::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    return PeopleAnswers::CanMoveFolder(*this, folder, parent);
}

QList<CObjectID> CPeopleWkz::GetChildFolders(const CObjectID& parent)
{
    return folderParents.GetChildren(parent);
}

bool CPeopleWkz::CanChangeFolders() { return true; }
// Top-level folders are the children of the empty id.
QList<CObjectID> CPeopleWkz::GetTopFolders() { return GetChildFolders(CObjectID()); }

CObjectID CPeopleWkz::GetParentFolder(const CObjectID& folder)
{
    return folderParents.GetParent(folder);
}

CFolderRecord CPeopleWkz::GetFolderRecord(const CObjectID& folder)
{
    return folders.GetFolder(folder);
}

CStringW CPeopleWkz::GetFolderName(const CObjectID& folder)
{
    return folders.GetFolder(folder).Name;
}

void CPeopleWkz::RenameFolder(const CObjectID& folder, const CStringW& name)
{
    // Goes through the list instead of assigning Name in place, because the list also walks its
    // folders by name.
    folders.SetName(folder, name);
    ObjectChanged<RenameFolderEvent, FolderEvent>(folder);
}

std::set<CStringW> CPeopleWkz::GetFolderTags(const CObjectID& folder)
{
    return SplitTags(folders.GetFolder(folder).Tags);
}

void CPeopleWkz::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{
    // Tags can be replaced in place, since neither walk of the folder list depends on them. The
    // set is held as one text, which GetFolderTags splits again.
    folders.GetFolder(folder).Tags = JoinTags(tags);
    ObjectChanged<FolderTagsEvent, FolderEvent>(folder);
}

void CPeopleWkz::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{
    SetFolderOnlineFlags(folder, &CFolderRecord::ExcludeOnline, flags);
}

DWORD CPeopleWkz::GetFolderExcludeOnline(const CObjectID& folder)
{
    return folders.GetFolder(folder).ExcludeOnline;
}

void CPeopleWkz::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{
    SetFolderOnlineFlags(folder, &CFolderRecord::PresentOnline, flags);
}

DWORD CPeopleWkz::GetFolderPresentOnline(const CObjectID& folder)
{
    return folders.GetFolder(folder).PresentOnline;
}

// Both online setters come here; the member pointer picks the flag word, so storing, notice and
// event are the same for either.
void CPeopleWkz::SetFolderOnlineFlags(const CObjectID& folder, DWORD CFolderRecord::*member, DWORD flags)
{
    folders.GetFolder(folder).*member = flags;
    // Clearing flags needs no notice, because 0 is what a folder read from a job file has anyway.
    // The mark is set before the box opens, so a call arriving while it is shown cannot open a
    // second one.
    if (flags != 0 && !m_onlineFlagsToldOf) {
        m_onlineFlagsToldOf = true;
        AfxMessageBox(QString::fromLatin1(OnlineFlagsNotKeptText), MB_OK | MB_ICONINFORMATION);
    }
    ObjectChanged<FolderChangedEvent, FolderEvent>(folder);
}
