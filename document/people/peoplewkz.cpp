/*
 * Keeps the people of a job file in memory and answers what subjects, families and folders have in
 * common. A caller passes a kind, WithKind or WithMembership picks the matching list or link
 * tables, and one generic lambda runs on them. The shared operations write to the list or links
 * first, then drop the caches built over the values, then send events and mark the job modified
 * last. FindByIdText fills the identifying-text indexes on demand, and changes of values or fields
 * empty them again. Reset and RepairFolderTree work on the tables directly and send no events.
 */
#include "document/people/peoplewkz.h"

#include "document/people/detailsstoragewkz.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/myexception.h"

namespace {

// The ids of a list in list order: the subject list steps its cursor in place.
QList<CObjectID> IdsInListOrder(const CItemsList& items)
{
    QList<CObjectID> ids;
    for (auto c = items.Begin(CItemsList::WalkListOrder); c.IsValid(); items.Next(c))
        ids.append(items.GetId(c));
    return ids;
}

// Serves families and folders. A call with the subject list matches the plain overload above
// equally well, and a plain function is preferred over a template.
template <class List>
QList<CObjectID> IdsInListOrder(const List& list)
{
    QList<CObjectID> ids;
    for (auto p = list.Begin(ListOrderInsertion); p.IsValid(); p = list.Next(p))
        ids.append(list.Get(p).Id);
    return ids;
}

// New detail values: the subject list removes a field given no value and notes the change;
// a family's or folder's record takes them as given.
void StoreValues(CItemsList& items, const CObjectID& item, const CDetailsValues& values)
{
    items.SetDetailValues(item, values);
}

void StoreValue(CItemsList& items, const CObjectID& item, const CObjectID& field, const VARIANT& value)
{
    items.SetDetailValue(item, field, value);
}

// Reached for families and folders only, since the overload for CItemsList wins for subjects. The
// record is written in place, so the caller has to follow with ValuesChanged.
template <class List>
void StoreValues(List& list, const CObjectID& id, const CDetailsValues& values)
{
    list.GetRecord(id).Values = values;
}

template <class List>
void StoreValue(List& list, const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    list.GetRecord(id).Values.SetValue(field, value);
}

} // namespace

// Identifying-text index

void CIdentifyingTextIndex::Enter(const CStringW& text, const CObjectID& id)
{
    // Several ids may share a text. A multimap puts a new entry after those with an equal key,
    // which gives Find its entry order.
    m_entries.emplace(text, id);
}

// The map is ordered by text, so finding an id means walking all entries. The loop header has no
// increment because erase already returns the next position; stepping again would skip an entry.
void CIdentifyingTextIndex::Remove(const CObjectID& id)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second == id ? m_entries.erase(it) : std::next(it);
}

// Does not look at the stale mark: after Invalidate it finds nothing until the entries are filled
// in again, so callers check NeedsRebuild first.
QList<CObjectID> CIdentifyingTextIndex::Find(const CStringW& text) const
{
    QList<CObjectID> found;
    const auto range = m_entries.equal_range(text);
    for (auto it = range.first; it != range.second; ++it)
        found.append(it->second);
    return found;
}

// The people

CPeopleWkz::CPeopleWkz(CWkzStoreContext& context, CDetailsWkz& details)
    : m_context(context), m_details(details)
{
    // The sort names and the ID-text indexes are built over the fields.
    m_context.hooks.subjectFieldsChanged = [this] { DropItemTextCaches(); };
    m_context.hooks.familyFieldsChanged = [this] { m_familyIdIndex.Invalidate(); };
}

CPeopleWkz::~CPeopleWkz()
{
    // Both hooks capture this. Left installed, the next field change would call into a destroyed
    // object. The context therefore has to outlive this part.
    m_context.hooks.subjectFieldsChanged = nullptr;
    m_context.hooks.familyFieldsChanged = nullptr;
}

// A table or cache added to the class needs its line here too, or ids of the previous job would
// survive into the next one. Nothing is sent and the job is not marked modified.
void CPeopleWkz::Reset()
{
    folders.Clear();
    folderParents.Clear();
    imageFolders.Clear();
    folderImages.Clear();
    itemFolders.Clear();
    itemHome.Clear();
    relationships.Clear();
    familyFolders.Clear();
    familyHome.Clear();
    groupFolders.Clear();
    compositeFolders.Clear();
    items.Clear();
    familySets.Clear();
    families.Clear();
    familySet.Clear();
    familyMembers.Clear();
    memberInfo.Clear();
    DropItemTextCaches();
    m_familyIdIndex.Invalidate();
    // Lets the notice about online flags be given again for the next job.
    m_onlineFlagsToldOf = false;
    m_heightSettings = HeightSettings();
}

void CPeopleWkz::Load()
{
    CDetailsStorageWKZ(m_context.GetRootStorage(), m_context.IsReadOnly()).Load(*this);
}

void CPeopleWkz::Save()
{
    CDetailsStorageWKZ(m_context.GetRootStorage(), m_context.IsReadOnly()).Save(*this);
}

bool CPeopleWkz::ImageExists(const CObjectID& image) const
{
    return m_context.ImageExists(image);
}

void CPeopleWkz::DropItemTextCaches()
{
    m_sortNames.clear();
    m_itemIdIndex.Invalidate();
}

// The whole index is marked stale rather than one entry replaced, so the next lookup by
// identifying text goes through all subjects again. Only this subject's sort name is lost.
void CPeopleWkz::DropItemText(const CObjectID& item)
{
    m_sortNames.erase(item);
    m_itemIdIndex.Invalidate();
}

void CPeopleWkz::Changed()
{
    m_context.SetDirty();
}

void CPeopleWkz::FireEvent(Event& event)
{
    m_context.FireEvent(event);
}

// With parents A to B, B to C and C to A, the walk from A goes B, C, A and meets its start, so A
// moves to the top level. The walks from B and C then end at A, leaving C under A and B under C.
// The caller learns of a change only from the answer, as the job is not marked modified here.
bool CPeopleWkz::RepairFolderTree()
{
    // A folder whose walk up meets itself closes a cycle: cutting its link to the top
    // level breaks it, and the folders below it keep their places.
    bool repaired = false;
    for (const CObjectID& folder : folderParents.GetAllChildren()) {
        // Guarantees that each walk ends. A folder D hanging below the cycle A, B, C would
        // otherwise circle for ever, because its walk never comes back to D.
        std::set<CObjectID> seen{folder};
        CObjectID p = folderParents.GetParent(folder);
        while (!p.IsEmpty()) {
            // Also catches a folder that is its own parent, at the first step.
            if (p == folder) {
                folderParents.SetParent(folder, CObjectID());
                repaired = true;
                break;
            }
            if (!seen.insert(p).second)
                break; // a cycle above this folder: its own members are cut in turn
            p = folderParents.GetParent(p);
        }
    }
    return repaired;
}

// The keyed operations

template <class Visit>
auto CPeopleWkz::WithKind(Kind kind, Visit visit)
{
    // The return type is deduced, so visit must return the same type for each list, and the body
    // has to stand before its callers in this source file. Folder leaves the switch for the final
    // return, which gives every path a value.
    switch (kind) {
    case Kind::Subject:
        return visit(items);
    case Kind::Family:
        return visit(families);
    case Kind::Folder:
        break;
    }
    return visit(folders);
}

void CPeopleWkz::FireChanged(Kind kind, const CObjectID& id)
{
    switch (kind) {
    case Kind::Subject:
        ObjectChanged<ChangeItemEvent, ItemEvent>(id);
        break;
    case Kind::Family:
        ObjectChanged<ChangeFamilyEvent, FamilyEvent>(id);
        break;
    case Kind::Folder:
        ObjectChanged<ChangeFolderEvent, FolderEvent>(id);
        break;
    }
}

void CPeopleWkz::FireRecordChanged(Kind kind, const CObjectID& id)
{
    switch (kind) {
    case Kind::Subject:
        Fire<ChangeItemEvent>(id);
        break;
    case Kind::Family:
        Fire<ChangeFamilyEvent>(id);
        break;
    case Kind::Folder:
        Fire<FolderChangedEvent>(id);
        break;
    }
    // Fire only sends, while ObjectChanged in FireChanged marks the job modified itself; hence the
    // extra call here and none there.
    Changed();
}

// Sort names and identifying texts follow the values; a subject's list shows them.
void CPeopleWkz::ValuesChanged(Kind kind, const CObjectID& id)
{
    switch (kind) {
    case Kind::Subject:
        // Dropped before the event goes out, so that a listener asking for the sort name or
        // identifying text does not get the one made from the old values.
        DropItemText(id);
        FireChanged(kind, id);
        return;
    case Kind::Family:
        m_familyIdIndex.Invalidate();
        break;
    case Kind::Folder:
        break;
    }
    FireRecordChanged(kind, id);
}

QList<CObjectID> CPeopleWkz::GetIds(Kind kind)
{
    return WithKind(kind, [](const auto& list) { return IdsInListOrder(list); });
}

bool CPeopleWkz::ObjectExists(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](const auto& list) { return list.Contains(id); });
}

CStringA CPeopleWkz::GetGid(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](auto& list) { return GetObjectGid(list.GetRecord(id)); });
}

CObjectID CPeopleWkz::FindByGid(Kind kind, const CStringA& gid)
{
    return WithKind(kind, [&](const auto& list) { return list.FindByGID(gid); });
}

CStringW CPeopleWkz::GetKey(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](const auto& list) { return list.GetRecord(id).Key; });
}

CStringW CPeopleWkz::GetOrCreateKey(Kind kind, const CObjectID& id)
{
    const CStringW key = GetKey(kind, id);
    // Asking can change the job: an empty key leads to RenewKey, which sends an event and marks
    // the job modified. An existing key is returned without either.
    return key.empty() ? RenewKey(kind, id) : key;
}

CStringW CPeopleWkz::RenewKey(Kind kind, const CObjectID& id)
{
    const CStringW key = MakeRandomKey();
    WithKind(kind, [&](auto& list) {
        list.GetRecord(id); // an unknown object raises before anything changes
        list.SetKey(id, key);
    });
    FireRecordChanged(kind, id);
    return key;
}

void CPeopleWkz::SetKey(Kind kind, const CObjectID& id, const CStringW& key)
{
    WithKind(kind, [&](auto& list) { list.SetKey(id, key); });
    // Sends the list event as well, which RenewKey does not.
    FireChanged(kind, id);
}

CObjectID CPeopleWkz::FindByKey(Kind kind, const CStringW& key)
{
    return WithKind(kind, [&](const auto& list) { return list.FindByKey(key); });
}

CDetailsValues CPeopleWkz::GetDetailValues(Kind kind, const CObjectID& id)
{
    return WithKind(kind, [&](const auto& list) { return list.GetRecord(id).Values; });
}

VARIANT CPeopleWkz::GetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field)
{
    return WithKind(kind, [&](const auto& list) { return list.GetRecord(id).Values.GetValue(field); });
}

void CPeopleWkz::SetDetailValues(Kind kind, const CObjectID& id, const CDetailsValues& values)
{
    // No comparison with the old values is made, so events go out and the job is marked modified
    // even when the same set is stored again.
    WithKind(kind, [&](auto& list) { StoreValues(list, id, values); });
    ValuesChanged(kind, id);
}

void CPeopleWkz::SetDetailValue(Kind kind, const CObjectID& id, const CObjectID& field, const VARIANT& value)
{
    // An equal value ends here: nothing is written, no cache is dropped and the job is not marked
    // modified. The lambda hands the outcome back so that the events are sent after the write.
    const bool changed = WithKind(kind, [&](auto& list) {
        if (DetailValuesEqual(list.GetRecord(id).Values.GetValue(field), value))
            return false;
        StoreValue(list, id, field, value);
        return true;
    });
    if (changed)
        ValuesChanged(kind, id);
}

// Subjects and families in folders

template <class Visit>
auto CPeopleWkz::WithMembership(Kind kind, Visit visit)
{
    // The FolderMembership is passed by value but holds references, so changes made through the
    // copy reach the member tables. Its type aliases let a generic lambda name the right events:
    // removing a family from a folder sends FamilyRemoveFolderEvent, FamilyFolderEvent,
    // FamilyEvent and FolderEvent, in that order.
    switch (kind) {
    case Kind::Subject:
        return visit(FolderMembership<ItemAddFolderEvent, ItemRemoveFolderEvent, ItemFolderEvent, ItemEvent>{
                itemFolders, itemHome});
    case Kind::Family:
        break;
    case Kind::Folder:
        THROW_HR(E_INVALIDARG);
    }
    return visit(FolderMembership<FamilyAddFolderEvent, FamilyRemoveFolderEvent, FamilyFolderEvent, FamilyEvent>{
            familyFolders, familyHome});
}

// The empty folder is no folder to be in.
void CPeopleWkz::AddToFolder(Kind kind, const CObjectID& id, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    WithMembership(kind, [&](auto links) {
        // The home folder is left as it is, and the events follow whether or not the pair was
        // linked before.
        links.further.Add(id, folder);
        FolderLinkChanged<typename decltype(links)::Added, typename decltype(links)::Link,
                          typename decltype(links)::List>(id, folder);
    });
}

bool CPeopleWkz::IsInFolder(Kind kind, const CObjectID& id, const CObjectID& folder)
{
    // Answered from the membership table alone; the home link is not consulted.
    return WithMembership(kind, [&](auto links) { return links.further.Contains(id, folder); });
}

void CPeopleWkz::RemoveFromFolder(Kind kind, const CObjectID& id, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    WithMembership(kind, [&](auto links) {
        links.further.Remove(id, folder);
        // For a subject in F and G with home F, leaving G keeps the home and leaving F clears it.
        // The link is removed directly rather than through SetHomeFolder, which would send the
        // link event a second time.
        if (links.home.HasParent(id) && links.home.GetParent(id) == folder)
            links.home.RemoveChild(id);
        FolderLinkChanged<typename decltype(links)::Removed, typename decltype(links)::Link,
                          typename decltype(links)::List>(id, folder);
    });
}

QList<CObjectID> CPeopleWkz::GetFolderSet(Kind kind, const CObjectID& id)
{
    return WithMembership(kind, [&](auto links) { return links.further.GetLefts(id); });
}

void CPeopleWkz::SetHomeFolder(Kind kind, const CObjectID& id, const CObjectID& folder)
{
    // Sets the home link only: no membership is added, and no list event is sent.
    WithMembership(kind, [&](auto links) {
        SetFolderLink<typename decltype(links)::Link>(links.home, id, folder);
    });
}

CObjectID CPeopleWkz::GetHomeFolder(Kind kind, const CObjectID& id)
{
    return WithMembership(kind, [&](auto links) { return links.home.GetParent(id); });
}

QList<CObjectID> CPeopleWkz::GetIdsWithoutFolder(Kind kind)
{
    QList<CObjectID> ids;
    // The home link alone decides, so an object that has further folders but no home is among the
    // answers.
    for (const CObjectID& id : GetIds(kind))
        if (GetHomeFolder(kind, id).IsEmpty())
            ids.append(id);
    return ids;
}

// The ids of subjects or families by their identifying texts, the index built over the
// kind's fields on first use.
QList<CObjectID> CPeopleWkz::FindByIdText(Kind kind, const CStringW& text)
{
    if (kind == Kind::Folder)
        THROW_HR(E_INVALIDARG);
    const bool subjects = kind == Kind::Subject;
    CIdentifyingTextIndex& index = subjects ? m_itemIdIndex : m_familyIdIndex;
    if (index.NeedsRebuild()) {
        const CDetailsFields& fields = subjects ? Setup().ItemFields : Setup().FamilyFields;
        WithKind(kind, [&](const auto& list) {
            for (const CObjectID& id : IdsInListOrder(list)) {
                const QString idText = GetDetailsIdText(fields, list.GetRecord(id).Values);
                // Objects without an identifying text stay out of the index. With the texts "A1",
                // "a1" and none, two entries are made, and a search for "A1" finds both ids in
                // list order.
                if (!idText.isEmpty())
                    index.Enter(idText.toStdU16String(), id);
            }
        });
        // Set even when no entry was made, so that a job without identifying texts is not gone
        // through again at each lookup.
        index.Built();
    }
    return index.Find(text);
}

// The keyed operations under the names of the store interface, from their tables.
#define STORE_OP(...)
#define STORE_OP_KEEP
// Plain STORE_OP rows expand to nothing here, so only the keyed rows of the three tables below
// produce definitions.
#define STORE_KEYED_OP(...) PEOPLE_KEYED_DEFINE(CPeopleWkz, __VA_ARGS__)
#include "document/store/ops/folders.def"
#include "document/store/ops/subjects.def"
#include "document/store/ops/families.def"
#include "document/store/ops/end.def"
#undef STORE_KEYED_OP
