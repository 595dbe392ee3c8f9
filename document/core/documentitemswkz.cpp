// Subjects in the job file: the subject list, the membership, own-folder and relationship
// tables, and the sort-name and identifying-text caches.

#include "document/core/documentdetailswkz.h"
#include "document/core/documentwkz.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"

// Builds a record with a new id and key, leaving label and values at their defaults. InsertItem
// does the storing, the placing in a folder and the events.
CObjectID CWkzPeople::AddItemWithFlags(const CObjectID& folder, bool flags)
{
    CSubjectRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Flags = flags;
    return InsertItem(record, folder);
}

// Stores idValue in the field that the job's setup uses as the id field. The field is looked up
// first, so a job without one gets an empty id back and no subject is added.
CObjectID CWkzPeople::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{
    const CObjectID field = GetIdFieldId(setup.ItemFields);
    if (field.IsEmpty())
        return CObjectID();
    CDetailsValues values;
    values.SetValue(field, idValue);
    return AddItemWithValues(folder, label, values);
}

CObjectID CWkzPeople::AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                        const CDetailsValues& values)
{
    CSubjectRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Label = label;
    record.Values = values;
    return InsertItem(record, folder);
}

// The other Add functions that create a subject end here. It works on a copy of the record, and
// the id it returns may differ from record.Id: a record with id A, inserted while A exists, comes
// back under a new id. Callers must go on with the returned id.
CObjectID CWkzPeople::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    CSubjectRecord added = record;
    // A taken id would leave two subjects under one id: the newcomer gets a fresh one.
    if (added.Id.IsEmpty() || items.ItemExists(added.Id)) {
        added.Id = NewGuidId();
        // The GID goes with the replaced id; kept, it could be shared with the subject that
        // already holds that id.
        added.Gid.clear();
    }
    StampIfAbsent(added.Created);
    items.AddItem(added);
    // SetItemDetailValues and SetItemDetailValue make the same call. New code that writes values
    // needs it too, because sort names and identifying texts are answered from caches built from
    // those values.
    DropItemText(added.Id);
    // Membership and home are separate tables, and a new subject enters both. Without a folder it
    // enters neither and is then listed by GetItemsWithoutFolder.
    if (!folder.IsEmpty()) {
        itemFolders.Add(added.Id, folder);
        itemHome.SetParent(added.Id, folder);
    }
    // Events come after the tables are complete, so a handler that reads the subject finds its
    // record, folder and home in place. The other changing methods keep this order: tables,
    // specific event, general events, Changed.
    Fire<AddItemEvent>(added.Id);
    Fire<ItemEvent>();
    if (!folder.IsEmpty())
        Fire<FolderEvent>();
    Changed();
    return added.Id;
}

// Adds a membership only. A subject can be in several folders but has one home, which this leaves
// alone; SetItemFolder sets that. An empty folder id is ignored, with no event and no change.
void CWkzPeople::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    itemFolders.Add(item, folder);
    Fire<ItemAddFolderEvent>(item, folder);
    Fire<ItemFolderEvent>(item, folder);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

bool CWkzPeople::IsItemInFolder(const CObjectID& item, const CObjectID& folder) const
{
    return itemFolders.Contains(item, folder);
}

void CWkzPeople::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    itemFolders.Remove(item, folder);
    // The home is cleared only when it is the folder being left. For a subject in A and B with
    // home A, leaving B keeps home A, while leaving A keeps the membership in B but leaves no
    // home.
    if (itemHome.HasParent(item) && itemHome.GetParent(item) == folder)
        itemHome.RemoveChild(item);
    Fire<ItemRemoveFolderEvent>(item, folder);
    Fire<ItemFolderEvent>(item, folder);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

// Gives the memberships; the single home folder comes from GetItemFolder.
QList<CObjectID> CWkzPeople::GetItemFolders(const CObjectID& item) const
{
    return itemFolders.GetLefts(item);
}

// A relationship is kept apart from membership and home: the subject does not become a member of
// the folder, and GetFolderRelatedItems lists it, not GetFolderItems.
void CWkzPeople::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    relationships.Set(item, folder);
    Fire<ItemAddRelationshipEvent>(item, folder);
    Fire<ItemRelationshipEvent>(item, folder);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

// Fires the Set event whether or not the two were related before, so a listener that waits only
// for the Add event misses relationships first made here.
void CWkzPeople::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{
    relationships.Set(item, folder, text);
    Fire<ItemSetRelationshipEvent>(item, folder);
    Fire<ItemRelationshipEvent>(item, folder);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

bool CWkzPeople::HasItemRelationship(const CObjectID& item, const CObjectID& folder) const
{
    return relationships.Has(item, folder);
}

// An empty result means either no relationship or one with an empty text; HasItemRelationship
// tells the two apart.
CStringW CWkzPeople::GetItemRelationship(const CObjectID& item, const CObjectID& folder) const
{
    return relationships.Has(item, folder) ? relationships.GetText(item, folder) : CStringW();
}

void CWkzPeople::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    relationships.Remove(item, folder);
    Fire<ItemRemoveRelationshipEvent>(item, folder);
    Fire<ItemFolderEvent>(item, folder);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

void CWkzPeople::RemoveItemRelationships(const CObjectID& item)
{
    relationships.RemoveItem(item);
    // The empty folder id stands for all of the subject's folders, so listeners to this event must
    // accept one.
    Fire<ItemRemoveRelationshipEvent>(item, CObjectID());
    Fire<ItemFolderEvent>(item, CObjectID());
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

QList<CObjectID> CWkzPeople::GetItemRelationshipFolders(const CObjectID& item) const
{
    return relationships.GetFolders(item);
}

void CWkzPeople::RemoveItem(const CObjectID& item)
{
    items.RemoveItem(item); // an unknown subject raises before anything changes
    // Each table keyed by subject is cleared by its own call. A new table that holds subject ids
    // needs a line here as well, or it keeps entries for a subject that is gone.
    itemFolders.RemoveLeft(item);
    itemHome.RemoveChild(item);
    relationships.RemoveItem(item);
    familyMembers.RemoveLeft(item);
    memberInfo.RemoveSubject(item);
    // A removed subject must not be found by its identifying text any more.
    m_itemIdIndex.Remove(item);
    // GetItemSortName looks in this cache before it reads the record, so a leftover entry would
    // still give a name for a removed subject.
    m_sortNames.erase(item);
    Fire<RemoveItemEvent>(item);
    Fire<ItemEvent>();
    Fire<FolderEvent>();
    Changed();
}

// Returns a copy of the ids in list order, so a caller can add or remove subjects while it goes
// through the result.
QList<CObjectID> CWkzPeople::GetItems() const
{
    QList<CObjectID> ids;
    for (auto c = items.Begin(CItemsList::WalkListOrder); c.IsValid(); items.Next(c))
        ids.append(items.GetId(c));
    return ids;
}

QList<CObjectID> CWkzPeople::GetFolderItems(const CObjectID& folder) const
{
    return itemFolders.GetRights(folder);
}

// Lists the subjects whose home is this folder; GetFolderItems lists the members. An empty folder
// id gives nothing, not the subjects without a home.
QList<CObjectID> CWkzPeople::GetItemsWithFolder(const CObjectID& folder) const
{
    if (folder.IsEmpty())
        return {};
    return itemHome.GetChildren(folder);
}

QList<CObjectID> CWkzPeople::GetFolderRelatedItems(const CObjectID& folder) const
{
    return relationships.GetItems(folder);
}

// Goes by home alone. A subject put in a folder only through AddItemToFolder is listed here and by
// GetFolderItems as well.
QList<CObjectID> CWkzPeople::GetItemsWithoutFolder() const
{
    QList<CObjectID> ids;
    for (const CObjectID& item : GetItems())
        if (GetItemFolder(item).IsEmpty())
            ids.append(item);
    return ids;
}

bool CWkzPeople::ItemExists(const CObjectID& item) const
{
    return items.ItemExists(item);
}

void CWkzPeople::SetItemFlags(const CObjectID& item, bool flags)
{
    items.SetFlags(item, flags);
    Fire<ChangeItemEvent>(item);
    Fire<ItemEvent>();
    Changed();
}

bool CWkzPeople::GetItemFlags(const CObjectID& item) const
{
    // The check comes first, so an unknown subject reads as false and GetItem is not asked for it.
    return items.ItemExists(item) && items.GetItem(item).Flags;
}

CSubjectRecord CWkzPeople::GetItemRecord(const CObjectID& item) const
{
    return items.GetItem(item);
}

CStringA CWkzPeople::GetItemGID(const CObjectID& item)
{
    return GetObjectGid(items.GetItem(item));
}

CObjectID CWkzPeople::FindItemByGID(const CStringA& gid) const
{
    return items.FindByGid(gid);
}

// Returns the key it has just stored, so the caller need not read it back.
CStringW CWkzPeople::RenewItemKey(const CObjectID& item)
{
    items.GetItem(item);
    const CStringW key = MakeRandomKey();
    items.SetKey(item, key);
    Fire<ChangeItemEvent>(item);
    Changed();
    return key;
}

CStringW CWkzPeople::GetItemKey(const CObjectID& item) const
{
    return items.GetItem(item).Key;
}

CObjectID CWkzPeople::FindItemByKey(const CStringW& key) const
{
    return items.FindByKey(key);
}

CStringW CWkzPeople::GetItemLabel(const CObjectID& item) const
{
    return items.GetItem(item).Label;
}

// Searches in three steps and stops at the first that finds something: relationship texts in the
// folder, labels of subjects at home there, then labels in the whole job. The result can therefore
// hold subjects outside the folder.
QList<CObjectID> CWkzPeople::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text) const
{
    QList<CObjectID> found;
    const NoCaseLess less;
    for (const CObjectID& item : GetFolderRelatedItems(folder)) {
        const CStringW relation = GetItemRelationship(item, folder);
        // Neither text sorting before the other means they are equal apart from case. An empty
        // search text matches related subjects whose relationship text is empty.
        if (!less(relation, text) && !less(text, relation))
            found.append(item);
    }
    // A relationship match hides label matches: if A is related to the folder as "12" and B is
    // labelled "12", only A is returned.
    if (!found.isEmpty())
        return found;
    const QList<CObjectID> labelled = FindItemsByLabel(text);
    for (const CObjectID& item : labelled)
        if (GetItemFolder(item) == folder)
            found.append(item);
    // With "12" as the label of B at home in this folder and C at home in another, the result is
    // B; if only C has that label, it is C.
    return found.isEmpty() ? labelled : found;
}

QList<CObjectID> CWkzPeople::FindItemsByLabel(const CStringW& label) const
{
    return items.FindByLabel(label);
}

CDetailsValues CWkzPeople::GetItemDetailValues(const CObjectID& item) const
{
    return items.GetItem(item).Values;
}

VARIANT CWkzPeople::GetItemDetailValue(const CObjectID& item, const CObjectID& field) const
{
    return items.GetItem(item).Values.GetValue(field);
}

void CWkzPeople::SetItemKey(const CObjectID& item, const CStringW& key)
{
    items.SetKey(item, key);
    Fire<ChangeItemEvent>(item);
    Fire<ItemEvent>();
    Changed();
}

// Sort name and identifying text are built from the detail values alone, so a new label or key
// leaves the caches valid.
void CWkzPeople::SetItemLabel(const CObjectID& item, const CStringW& label)
{
    items.SetLabel(item, label);
    Fire<ChangeItemEvent>(item);
    Fire<ItemEvent>();
    Changed();
}

// Replaces the whole set and reports a change without comparing; SetItemDetailValue skips equal
// values.
void CWkzPeople::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{
    items.SetDetailValues(item, values);
    DropItemText(item);
    Fire<ChangeItemEvent>(item);
    Fire<ItemEvent>();
    Changed();
}

void CWkzPeople::SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
{
    // Writing back the value already stored leaves the caches alone, fires no event and does not
    // mark the job as changed.
    if (DetailValuesEqual(items.GetItem(item).Values.GetValue(field), value))
        return;
    items.SetDetailValue(item, field, value);
    DropItemText(item);
    Fire<ChangeItemEvent>(item);
    Fire<ItemEvent>();
    Changed();
}

// Names are not stored as such: this and the two methods below work them out on each call from the
// subject's values and the job's field setup.
CStringW CWkzPeople::GetItemLastName(const CObjectID& item) const
{
    return GetDetailsLastName(setup.ItemFields, items.GetItem(item).Values).toStdU16String();
}

CStringW CWkzPeople::GetItemFirstName(const CObjectID& item) const
{
    return GetDetailsFirstName(setup.ItemFields, items.GetItem(item).Values).toStdU16String();
}

CStringW CWkzPeople::GetItemMiddleName(const CObjectID& item) const
{
    return GetDetailsMiddleName(setup.ItemFields, items.GetItem(item).Values).toStdU16String();
}

// Joins last, first and middle name with tabs and keeps the result until the subject's entry is
// dropped. Filling the cache is why this getter is not const.
CStringW CWkzPeople::GetItemSortName(const CObjectID& item)
{
    const auto cached = m_sortNames.find(item);
    if (cached != m_sortNames.end())
        return cached->second;
    const CStringW middle = GetItemMiddleName(item);
    const CStringW first = GetItemFirstName(item);
    const CStringW last = GetItemLastName(item);
    CStringW sortName;
    // Spaces, dots and hyphens go, so "Van Dyke", "Mary-Ann", "J." becomes "VanDyke", "MaryAnn"
    // and "J" with tabs between. A tab sorts below letters, so in a plain comparison "Lee" with
    // any first name comes before "Leeds". A missing name keeps its tab.
    for (char16_t c : last + u'\t' + first + u'\t' + middle)
        if (c != u' ' && c != u'.' && c != u'-')
            sortName += c;
    m_sortNames[item] = sortName;
    return sortName;
}

// Moves the home only; an empty folder id clears it. Membership is untouched, so a subject given a
// home this way is not in GetFolderItems until AddItemToFolder is called too.
void CWkzPeople::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{
    if (folder.IsEmpty())
        itemHome.RemoveChild(item);
    else
        itemHome.SetParent(item, folder);
    Fire<ItemFolderEvent>(item, folder);
    Changed();
}

CObjectID CWkzPeople::GetItemFolder(const CObjectID& item) const
{
    return itemHome.GetParent(item);
}

// Rebuilds the index from the whole subject list only when a search finds it out of date, so one
// search after a change can cost a full walk. It returns a list because several subjects may share
// a text.
QList<CObjectID> CWkzPeople::FindItemByIdText(const CStringW& text)
{
    if (m_itemIdIndex.NeedsRebuild()) {
        for (const CObjectID& item : GetItems()) {
            const QString idText = GetDetailsIdText(setup.ItemFields, items.GetItem(item).Values);
            // Subjects without an identifying text stay out, so they cannot turn up as matches for
            // an empty one.
            if (!idText.isEmpty())
                m_itemIdIndex.Enter(idText.toStdU16String(), item);
        }
        // Comes after the loop, so the index is not declared built before each subject has been
        // looked at.
        m_itemIdIndex.Built();
    }
    return m_itemIdIndex.Find(text);
}

// The result says whether the job has a height field, not whether anything changed: an equal
// height also gives true, though SetItemDetailValue then does nothing.
bool CWkzPeople::SetItemHeight(const CObjectID& item, const CStringW& height)
{
    const CObjectID field = GetHeightFieldId(setup.ItemFields);
    if (field.IsEmpty())
        return false;
    SetItemDetailValue(item, field, VariantFromQString(QString::fromStdU16String(height)));
    return true;
}

// An empty text can mean a job without a height field or a subject without a height.
CStringW CWkzPeople::GetItemHeight(const CObjectID& item) const
{
    const CObjectID field = GetHeightFieldId(setup.ItemFields);
    if (field.IsEmpty())
        return CStringW();
    return VariantToQString(GetItemDetailValue(item, field)).toStdU16String();
}

// The job-file store's operations

CObjectID CTheDocumentWKZ::AddItemWithFlags(const CObjectID& folder, bool flags)
{
    // The subject methods of the store pass their calls to m_people, where the tables, caches and
    // events are handled. A change to those rules belongs there.
    return m_people.AddItemWithFlags(folder, flags);
}

CObjectID CTheDocumentWKZ::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{
    return m_people.AddItemWithId(folder, idValue, label);
}

CObjectID CTheDocumentWKZ::AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values)
{
    return m_people.AddItemWithValues(folder, label, values);
}

void CTheDocumentWKZ::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{
    m_people.AddItemToFolder(item, folder);
}

bool CTheDocumentWKZ::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{
    return m_people.IsItemInFolder(item, folder);
}

void CTheDocumentWKZ::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{
    m_people.RemoveItemFromFolder(item, folder);
}

QList<CObjectID> CTheDocumentWKZ::GetItemFolders(const CObjectID& item)
{
    return m_people.GetItemFolders(item);
}

void CTheDocumentWKZ::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    m_people.AddItemRelationship(item, folder);
}

void CTheDocumentWKZ::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{
    m_people.SetItemRelationship(item, folder, text);
}

bool CTheDocumentWKZ::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    return m_people.HasItemRelationship(item, folder);
}

CStringW CTheDocumentWKZ::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    return m_people.GetItemRelationship(item, folder);
}

void CTheDocumentWKZ::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    m_people.RemoveItemRelationship(item, folder);
}

void CTheDocumentWKZ::RemoveItemRelationships(const CObjectID& item)
{
    m_people.RemoveItemRelationships(item);
}

QList<CObjectID> CTheDocumentWKZ::GetItemRelationshipFolders(const CObjectID& item)
{
    return m_people.GetItemRelationshipFolders(item);
}

void CTheDocumentWKZ::RemoveItem(const CObjectID& item)
{
    m_people.RemoveItem(item);
}

QList<CObjectID> CTheDocumentWKZ::GetItems()
{
    return m_people.GetItems();
}

QList<CObjectID> CTheDocumentWKZ::GetFolderItems(const CObjectID& folder)
{
    return m_people.GetFolderItems(folder);
}

// Goes by home folder, unlike GetFolderItems above, which goes by membership.
QList<CObjectID> CTheDocumentWKZ::GetItemsWithFolder(const CObjectID& folder)
{
    return m_people.GetItemsWithFolder(folder);
}

QList<CObjectID> CTheDocumentWKZ::GetFolderRelatedItems(const CObjectID& folder)
{
    return m_people.GetFolderRelatedItems(folder);
}

QList<CObjectID> CTheDocumentWKZ::GetItemsWithoutFolder()
{
    return m_people.GetItemsWithoutFolder();
}

bool CTheDocumentWKZ::ItemExists(const CObjectID& item)
{
    return m_people.ItemExists(item);
}

void CTheDocumentWKZ::SetItemFlags(const CObjectID& item, bool flags)
{
    m_people.SetItemFlags(item, flags);
}

bool CTheDocumentWKZ::GetItemFlags(const CObjectID& item)
{
    return m_people.GetItemFlags(item);
}

CSubjectRecord CTheDocumentWKZ::GetItemRecord(const CObjectID& item)
{
    return m_people.GetItemRecord(item);
}

CStringA CTheDocumentWKZ::GetItemGID(const CObjectID& item)
{
    return m_people.GetItemGID(item);
}

CObjectID CTheDocumentWKZ::FindItemByGID(const CStringA& gid)
{
    return m_people.FindItemByGID(gid);
}

CStringW CTheDocumentWKZ::RenewItemKey(const CObjectID& item)
{
    return m_people.RenewItemKey(item);
}

CStringW CTheDocumentWKZ::GetItemKey(const CObjectID& item)
{
    return m_people.GetItemKey(item);
}

CObjectID CTheDocumentWKZ::FindItemByKey(const CStringW& key)
{
    return m_people.FindItemByKey(key);
}

CStringW CTheDocumentWKZ::GetItemLabel(const CObjectID& item)
{
    return m_people.GetItemLabel(item);
}

// The matches may lie outside the folder, when only labels elsewhere in the job fit the text.
QList<CObjectID> CTheDocumentWKZ::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{
    return m_people.FindItemsInFolderByText(folder, text);
}

QList<CObjectID> CTheDocumentWKZ::FindItemsByLabel(const CStringW& label)
{
    return m_people.FindItemsByLabel(label);
}

CDetailsValues CTheDocumentWKZ::GetItemDetailValues(const CObjectID& item)
{
    return m_people.GetItemDetailValues(item);
}

VARIANT CTheDocumentWKZ::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{
    return m_people.GetItemDetailValue(item, field);
}

void CTheDocumentWKZ::SetItemKey(const CObjectID& item, const CStringW& key)
{
    m_people.SetItemKey(item, key);
}

void CTheDocumentWKZ::SetItemLabel(const CObjectID& item, const CStringW& label)
{
    m_people.SetItemLabel(item, label);
}

void CTheDocumentWKZ::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{
    m_people.SetItemDetailValues(item, values);
}

void CTheDocumentWKZ::SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
{
    m_people.SetItemDetailValue(item, field, value);
}

CStringW CTheDocumentWKZ::GetItemLastName(const CObjectID& item)
{
    return m_people.GetItemLastName(item);
}

CStringW CTheDocumentWKZ::GetItemFirstName(const CObjectID& item)
{
    return m_people.GetItemFirstName(item);
}

CStringW CTheDocumentWKZ::GetItemMiddleName(const CObjectID& item)
{
    return m_people.GetItemMiddleName(item);
}

CStringW CTheDocumentWKZ::GetItemSortName(const CObjectID& item)
{
    return m_people.GetItemSortName(item);
}

// Gives the same answer as GetItemFolders: the memberships, not the home.
QList<CObjectID> CTheDocumentWKZ::GetItemFolderSet(const CObjectID& item)
{
    return m_people.GetItemFolders(item);
}

// Gives the folders, not the relationship texts, just as GetItemRelationshipFolders does.
QList<CObjectID> CTheDocumentWKZ::GetItemRelationships(const CObjectID& item)
{
    return m_people.GetItemRelationshipFolders(item);
}

void CTheDocumentWKZ::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{
    m_people.SetItemFolder(item, folder);
}

CObjectID CTheDocumentWKZ::GetItemFolder(const CObjectID& item)
{
    return m_people.GetItemFolder(item);
}

// Looks at the home only, so a subject that is merely a member of folders gives false.
bool CTheDocumentWKZ::HasItemFolder(const CObjectID& item)
{
    return !m_people.GetItemFolder(item).IsEmpty();
}

QList<CObjectID> CTheDocumentWKZ::FindItemByIdText(const CStringW& text)
{
    return m_people.FindItemByIdText(text);
}

// These settings live in the store itself and not in m_people, so the event and the dirty mark are
// raised here. Both happen on each call, even when the settings are the same as before.
void CTheDocumentWKZ::SetHeightSettings(const HeightSettings& settings)
{
    m_heightSettings = settings;
    FireEvent(HeightSettingsChangeEvent());
    SetDirty();
}

bool CTheDocumentWKZ::SetItemHeight(const CObjectID& item, const CStringW& height)
{
    return m_people.SetItemHeight(item, height);
}

CStringW CTheDocumentWKZ::GetItemHeight(const CObjectID& item)
{
    return m_people.GetItemHeight(item);
}

// Callers must use the returned id, since a record whose id is empty or taken is stored under a
// new one.
CObjectID CTheDocumentWKZ::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    return m_people.InsertItem(record, folder);
}
