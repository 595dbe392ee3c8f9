// Folders in the job file: the folder list, the tree links and every link that names a
// folder.

#include "document/core/documentdetailswkz.h"
#include "document/core/documentwkz.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

// Builds a new record with a fresh id and a random key, then leaves the linking, the events and
// the returned id to InsertFolder.
CObjectID CWkzPeople::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{
    CFolderRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Name = name;
    record.Values = values;
    return InsertFolder(record, parent);
}

// Takes a ready record, such as one that already carries an id, and gives it a place under the
// parent. The caller must go on with the returned id, since it differs from record.Id when that
// was empty or already taken.
CObjectID CWkzPeople::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{
    CFolderRecord added = record;
    // A taken id would leave two folders under one id: the newcomer gets a fresh one.
    if (added.Id.IsEmpty() || folders.Contains(added.Id)) {
        added.Id = NewGuidId();
        // The GID goes together with the id it came with, so the newcomer doesn't answer to the
        // GID of the folder that holds that id.
        added.Gid.clear();
    }
    StampIfAbsent(added.Created);
    folders.Add(added);
    // An empty parent puts the folder at the top of the tree. The list and the tree are both
    // complete before the events fire, so a handler can look the new folder up.
    folderParents.SetParent(added.Id, parent);
    Fire<AddFolderEvent>(added.Id);
    Fire<FolderEvent>();
    Changed();
    return added.Id;
}

// Takes one folder out and keeps what was below it: with A > B > C, removing B leaves A > C. The
// links that name the folder go before the folder's events fire.
void CWkzPeople::RemoveFolder(const CObjectID& folder)
{
    folders.GetFolder(folder); // an unknown folder raises before anything changes
    // The subfolders take the removed folder's place, so the tree keeps them.
    const CObjectID parent = folderParents.GetParent(folder);
    for (const CObjectID& child : folderParents.GetChildren(folder))
        folderParents.SetParent(child, parent);
    // The children have moved by now, so only the folder's own link to its parent is left to cut.
    folderParents.RemoveChild(folder);
    folders.Remove(folder);
    // Each table is cleared on the side where the folder stands in it, hence the mix of
    // RemoveParent, RemoveLeft and RemoveRight. A new table that names folders needs its line here
    // too, or its links would outlive the folder.
    imageFolders.RemoveParent(folder);
    folderImages.RemoveLeft(folder);
    itemFolders.RemoveRight(folder);
    itemHome.RemoveParent(folder);
    relationships.RemoveFolder(folder);
    familyFolders.RemoveRight(folder);
    familyHome.RemoveParent(folder);
    groupFolders.RemoveParent(folder);
    compositeFolders.RemoveParent(folder);
    // Handlers get only the id: the record and its links are already gone.
    Fire<RemoveFolderEvent>(folder);
    Fire<FolderEvent>();
    Changed();
}

// Reads the old parent before the link changes, because MoveFolderEvent carries both the old and
// the new one.
void CWkzPeople::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    const CObjectID previous = folderParents.GetParent(folder);
    // This test must come before CanMoveFolder, which also refuses the present parent. Here such a
    // move ends quietly, with no event and no exception.
    if (previous == parent)
        return;
    // Under itself or below itself the folder would leave the tree in a cycle.
    if (!CanMoveFolder(folder, parent))
        THROW_HR(E_INVALIDARG);
    folderParents.SetParent(folder, parent);
    Fire<MoveFolderEvent>(folder, previous, parent);
    Fire<FolderEvent>();
    Changed();
}

// Climbs from the new parent towards the top and refuses if it meets the folder. With A > B > C,
// moving A under C visits B, then A, and gives false; moving C under A finds nothing above A and
// gives true.
bool CWkzPeople::CanMoveFolder(const CObjectID& folder, const CObjectID& parent) const
{
    if (folder == parent)
        return false;
    // Bounded by the number of folders seen, so a damaged tree cannot hold the walk.
    std::set<CObjectID> seen;
    // The new parent itself was compared above, so the climb starts one level higher. An empty id
    // means the top is reached.
    for (CObjectID p = GetParentFolder(parent); !p.IsEmpty(); p = GetParentFolder(p)) {
        if (p == folder)
            return false;
        // A repeated id means a cycle that doesn't contain the folder, or the test above would
        // have returned. It only ends the climb; the last test still decides.
        if (!seen.insert(p).second)
            break;
    }
    // A move to the parent the folder already has counts as no move, so true also promises a
    // change.
    return GetParentFolder(folder) != parent;
}

// A flat list of ids in insertion order, subfolders included; the tree plays no part in it.
QList<CObjectID> CWkzPeople::GetFolders() const
{
    QList<CObjectID> ids;
    for (auto p = folders.Begin(ListOrderInsertion); p.IsValid(); p = folders.Next(p))
        ids.append(folders.Get(p).Id);
    return ids;
}

// Answers without raising, so it suits ids that may no longer be in the list.
bool CWkzPeople::FolderExists(const CObjectID& folder) const
{
    return folders.Contains(folder);
}

// Direct children only; an empty parent gives the top folders.
QList<CObjectID> CWkzPeople::GetChildFolders(const CObjectID& parent) const
{
    return folderParents.GetChildren(parent);
}

CObjectID CWkzPeople::GetParentFolder(const CObjectID& folder) const
{
    return folderParents.GetParent(folder);
}

// Returns a copy, so edits to it don't reach the document; the setters below do that.
CFolderRecord CWkzPeople::GetFolderRecord(const CObjectID& folder) const
{
    return folders.GetFolder(folder);
}

// Hands GetObjectGid the stored record instead of a copy, and isn't const, unlike GetFolderKey.
CStringA CWkzPeople::GetFolderGID(const CObjectID& folder)
{
    return GetObjectGid(folders.GetFolder(folder));
}

CObjectID CWkzPeople::FindFolderByGID(const CStringA& gid) const
{
    return folders.FindByGID(gid);
}

// A folder that has a key gets it back with no event. Only an empty key leads to RenewFolderKey,
// and then the call changes the document.
CStringW CWkzPeople::GetOrCreateFolderKey(const CObjectID& folder)
{
    const CStringW key = folders.GetFolder(folder).Key;
    if (!key.empty())
        return key;
    return RenewFolderKey(folder);
}

// Replaces the key even if there is one, so a key handed out earlier stops matching this folder.
CStringW CWkzPeople::RenewFolderKey(const CObjectID& folder)
{
    // Called only for its check: an unknown folder raises before a key is made.
    folders.GetFolder(folder);
    const CStringW key = MakeRandomKey();
    folders.SetKey(folder, key);
    Fire<FolderChangedEvent>(folder);
    Changed();
    return key;
}

// May return an empty key; GetOrCreateFolderKey is the call that fills it in.
CStringW CWkzPeople::GetFolderKey(const CObjectID& folder) const
{
    return folders.GetFolder(folder).Key;
}

CObjectID CWkzPeople::FindFolderByKey(const CStringW& key) const
{
    return folders.FindByKey(key);
}

CStringW CWkzPeople::GetFolderName(const CObjectID& folder) const
{
    return folders.GetFolder(folder).Name;
}

CDetailsValues CWkzPeople::GetFolderDetailValues(const CObjectID& folder) const
{
    return folders.GetFolder(folder).Values;
}

VARIANT CWkzPeople::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field) const
{
    return folders.GetFolder(folder).Values.GetValue(field);
}

void CWkzPeople::RenameFolder(const CObjectID& folder, const CStringW& name)
{
    folders.SetName(folder, name);
    Fire<RenameFolderEvent>(folder);
    Fire<FolderEvent>();
    Changed();
}

// Fires ChangeFolderEvent and FolderEvent, while RenewFolderKey fires FolderChangedEvent, so a
// listener that follows keys has to take both routes.
void CWkzPeople::SetFolderKey(const CObjectID& folder, const CStringW& key)
{
    folders.SetKey(folder, key);
    Fire<ChangeFolderEvent>(folder);
    Fire<FolderEvent>();
    Changed();
}

// Replaces the whole set: a field missing from values is lost. Use SetFolderDetailValue to change
// one field and keep the rest.
void CWkzPeople::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{
    folders.GetFolder(folder).Values = values;
    Fire<FolderChangedEvent>(folder);
    Changed();
}

void CWkzPeople::SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value)
{
    // Has to be a reference, since a copy would lose the SetValue below.
    CFolderRecord& record = folders.GetFolder(folder);
    // Writing back an equal value ends here, with no event and no call to Changed.
    if (DetailValuesEqual(record.Values.GetValue(field), value))
        return;
    record.Values.SetValue(field, value);
    Fire<FolderChangedEvent>(folder);
    Changed();
}

std::set<CStringW> CWkzPeople::GetFolderTags(const CObjectID& folder) const
{
    return SplitTags(folders.GetFolder(folder).Tags);
}

// Tags are stored as one joined text, which GetFolderTags splits again. The set given replaces the
// old tags, so adding one means reading the set, inserting and writing it all back.
void CWkzPeople::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{
    folders.GetFolder(folder).Tags = JoinTags(tags);
    Fire<FolderTagsEvent>(folder);
    Fire<FolderEvent>();
    Changed();
}

void CWkzPeople::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{
    folders.GetFolder(folder).ExcludeOnline = flags;
    // The flags are already stored when the notice opens, and the events wait until the user
    // closes it.
    TellOnlineFlagsNotKept(flags);
    Fire<FolderChangedEvent>(folder);
    Fire<FolderEvent>();
    Changed();
}

DWORD CWkzPeople::GetFolderExcludeOnline(const CObjectID& folder) const
{
    return folders.GetFolder(folder).ExcludeOnline;
}

void CWkzPeople::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{
    folders.GetFolder(folder).PresentOnline = flags;
    TellOnlineFlagsNotKept(flags);
    Fire<FolderChangedEvent>(folder);
    Fire<FolderEvent>();
    Changed();
}

DWORD CWkzPeople::GetFolderPresentOnline(const CObjectID& folder) const
{
    return folders.GetFolder(folder).PresentOnline;
}

// Shared by both flag setters, so one notice serves for both. With flags 0, 1 and 2 set in turn, 0
// passes silently and doesn't use the notice up, 1 shows it and 2 stays silent.
void CWkzPeople::TellOnlineFlagsNotKept(DWORD flags)
{
    if (flags == 0 || m_onlineFlagsToldOf)
        return;
    // Set before the box opens, because a modal box keeps handling messages and a setter called
    // meanwhile would open a second one.
    m_onlineFlagsToldOf = true;
    AfxMessageBox(QString::fromLatin1(OnlineFlagsNotKeptText), MB_OK | MB_ICONINFORMATION);
}

// The job-file store's operations

CObjectID CTheDocumentWKZ::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{
    // The store adds no checks or events of its own here: CWkzPeople does that work, so a change
    // to the folder rules belongs there.
    return m_people.AddFolder(parent, name, values);
}

void CTheDocumentWKZ::RemoveFolder(const CObjectID& folder)
{
    m_people.RemoveFolder(folder);
}

void CTheDocumentWKZ::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    m_people.MoveFolder(folder, parent);
}

// Holds for the store as a whole; whether a particular move is allowed is for CanMoveFolder to
// say.
bool CTheDocumentWKZ::CanChangeFolders()
{
    return true;
}

// False also covers the parent the folder already has, though MoveFolder accepts that case and
// does nothing.
bool CTheDocumentWKZ::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{
    return m_people.CanMoveFolder(folder, parent);
}

QList<CObjectID> CTheDocumentWKZ::GetFolders()
{
    return m_people.GetFolders();
}

bool CTheDocumentWKZ::FolderExists(const CObjectID& folder)
{
    return m_people.FolderExists(folder);
}

QList<CObjectID> CTheDocumentWKZ::GetChildFolders(const CObjectID& parent)
{
    return m_people.GetChildFolders(parent);
}

CObjectID CTheDocumentWKZ::GetParentFolder(const CObjectID& folder)
{
    return m_people.GetParentFolder(folder);
}

// Top folders are those linked to the empty id, so moving a folder to an empty parent brings it
// into this list.
QList<CObjectID> CTheDocumentWKZ::GetTopFolders()
{
    return m_people.GetChildFolders(CObjectID());
}

CFolderRecord CTheDocumentWKZ::GetFolderRecord(const CObjectID& folder)
{
    return m_people.GetFolderRecord(folder);
}

CStringA CTheDocumentWKZ::GetFolderGID(const CObjectID& folder)
{
    return m_people.GetFolderGID(folder);
}

CObjectID CTheDocumentWKZ::FindFolderByGID(const CStringA& gid)
{
    return m_people.FindFolderByGID(gid);
}

// Can change the document, despite returning a value like a getter; GetFolderKey only reads.
CStringW CTheDocumentWKZ::GetOrCreateFolderKey(const CObjectID& folder)
{
    return m_people.GetOrCreateFolderKey(folder);
}

CStringW CTheDocumentWKZ::RenewFolderKey(const CObjectID& folder)
{
    return m_people.RenewFolderKey(folder);
}

CStringW CTheDocumentWKZ::GetFolderKey(const CObjectID& folder)
{
    return m_people.GetFolderKey(folder);
}

CObjectID CTheDocumentWKZ::FindFolderByKey(const CStringW& key)
{
    return m_people.FindFolderByKey(key);
}

CStringW CTheDocumentWKZ::GetFolderName(const CObjectID& folder)
{
    return m_people.GetFolderName(folder);
}

CDetailsValues CTheDocumentWKZ::GetFolderDetailValues(const CObjectID& folder)
{
    return m_people.GetFolderDetailValues(folder);
}

VARIANT CTheDocumentWKZ::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
{
    return m_people.GetFolderDetailValue(folder, field);
}

void CTheDocumentWKZ::RenameFolder(const CObjectID& folder, const CStringW& name)
{
    m_people.RenameFolder(folder, name);
}

void CTheDocumentWKZ::SetFolderKey(const CObjectID& folder, const CStringW& key)
{
    m_people.SetFolderKey(folder, key);
}

void CTheDocumentWKZ::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{
    m_people.SetFolderDetailValues(folder, values);
}

void CTheDocumentWKZ::SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value)
{
    m_people.SetFolderDetailValue(folder, field, value);
}

std::set<CStringW> CTheDocumentWKZ::GetFolderTags(const CObjectID& folder)
{
    return m_people.GetFolderTags(folder);
}

void CTheDocumentWKZ::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{
    m_people.SetFolderTags(folder, tags);
}

void CTheDocumentWKZ::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{
    m_people.SetFolderExcludeOnline(folder, flags);
}

DWORD CTheDocumentWKZ::GetFolderExcludeOnline(const CObjectID& folder)
{
    return m_people.GetFolderExcludeOnline(folder);
}

void CTheDocumentWKZ::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{
    m_people.SetFolderPresentOnline(folder, flags);
}

DWORD CTheDocumentWKZ::GetFolderPresentOnline(const CObjectID& folder)
{
    return m_people.GetFolderPresentOnline(folder);
}

// As with AddFolder, keep the returned id: a record whose id is taken is stored under another one.
CObjectID CTheDocumentWKZ::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{
    return m_people.InsertFolder(record, parent);
}
