// Families and family sets in the job file: the family list, the set table, the set of
// each family, the members with their attributes and the families' folder links.

#include "document/core/documentdetailswkz.h"
#include "document/core/documentwkz.h"
#include "document/store/documentimpl.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"

#include <algorithm>

// The lookup's result is dropped because only its failure matters: GetFamily raises for an unknown
// family, so a caller such as RenewFamilyKey stops before it changes anything.
void CWkzPeople::CheckFamily(const CObjectID& family) const
{
    families.GetFamily(family);
}

// Family sets

QList<CObjectID> CWkzPeople::GetFamilySets() const
{
    return familySets.GetIds();
}

// Gives the new set a fresh id and a random key, then leaves storing, event and change mark to
// InsertFamilySet, so new and ready-made sets take the same path.
CObjectID CWkzPeople::AddFamilySet(const CStringW& name)
{
    CFamilySetRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Name = name;
    return InsertFamilySet(record);
}

// Stores a ready-made record and returns the id it really got, which can differ from record.Id.
// Callers that link families to the set must use the returned id.
CObjectID CWkzPeople::InsertFamilySet(const CFamilySetRecord& record)
{
    CFamilySetRecord added = record;
    // The table would overwrite a set under a taken id: the newcomer gets a fresh one.
    if (added.Id.IsEmpty() || familySets.FindForUpdate(added.Id))
        added.Id = NewGuidId();
    familySets.Insert(added);
    // Fired after the insert, so whoever reads the set in response to the event finds it in the
    // table.
    Fire<AddFamilySetEvent>(added.Id);
    Changed();
    return added.Id;
}

// Removes the set but not its families: they stay in the job with an empty parent, which is how
// this class expresses "in no set". They get no MoveFamilyEvent of their own.
void CWkzPeople::RemoveFamilySet(const CObjectID& set)
{
    familySets.Remove(set);
    // Families of the removed set would keep a set that no longer exists.
    if (!set.IsEmpty())
        for (const CObjectID& family : familySet.GetChildren(set))
            familySet.SetParent(family, CObjectID());
    Fire<RemoveFamilySetEvent>(set);
    Changed();
}

// The name is changed in place through the pointer from FindForUpdate, which is null for an
// unknown set, hence the test before the write.
void CWkzPeople::RenameFamilySet(const CObjectID& set, const CStringW& name)
{
    if (CFamilySetRecord* record = familySets.FindForUpdate(set))
        record->Name = name;
    Fire<RenameFamilySetEvent>(set);
    Changed();
}

CStringW CWkzPeople::GetFamilySetName(const CObjectID& set) const
{
    return familySets.Find(set).Name;
}

CFamilySetRecord CWkzPeople::GetFamilySet(const CObjectID& set) const
{
    return familySets.Find(set);
}

// Replaces the key under which FindFamilySetByKey looks the set up, so a key handed out earlier no
// longer leads to it. Unlike a rename, this fires no event and only marks the job as changed.
CStringW CWkzPeople::RenewFamilySetKey(const CObjectID& set)
{
    const CStringW key = MakeRandomKey();
    if (CFamilySetRecord* record = familySets.FindForUpdate(set))
        record->Key = key;
    Changed();
    return key;
}

CStringW CWkzPeople::GetFamilySetKey(const CObjectID& set) const
{
    return familySets.Find(set).Key;
}

CObjectID CWkzPeople::FindFamilySetByKey(const CStringW& key) const
{
    return familySets.FindByKey(key);
}

// Families

CObjectID CWkzPeople::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                                const CDetailsValues& values)
{
    // Created is left unset here because InsertFamily stamps it. The id is new, so InsertFamily
    // normally keeps it as it is.
    CFamilyRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Name = name;
    record.Values = values;
    return InsertFamily(record, set, folder);
}

// Stores the record and its two separate links, the set and the home folder, and returns the id
// really used. A caller that brings records with their own ids must map old to new by this result,
// since a taken id is replaced.
CObjectID CWkzPeople::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    CFamilyRecord added = record;
    // A taken id would leave two families under one id: the newcomer gets a fresh one.
    if (added.Id.IsEmpty() || families.Contains(added.Id)) {
        added.Id = NewGuidId();
        // The Gid belongs to the identity the record came with. Kept under the new id, it could
        // make FindFamilyByGID confuse the newcomer with the family that already holds the old id.
        added.Gid.clear();
    }
    // A record that already carries a creation stamp keeps it, so inserting an existing family
    // does not make it look new.
    StampIfAbsent(added.Created);
    families.Add(added);
    familySet.SetParent(added.Id, set);
    familyHome.SetParent(added.Id, folder);
    // The id text is derived from the detail values, so the new family is missing from the index
    // until FindFamiliesByIdText rebuilds it.
    m_familyIdIndex.Invalidate();
    Fire<AddFamilyEvent>(added.Id);
    Fire<FamilyEvent>();
    Changed();
    return added.Id;
}

// Deletes the family together with each link and attribute that names it. A new table keyed by
// family needs its own line here, or its entries would outlive the record.
void CWkzPeople::RemoveFamily(const CObjectID& family)
{
    families.Remove(family); // an unknown family raises before anything changes
    familySet.RemoveChild(family);
    // The two link tables are oriented differently: familyMembers has items on the left and
    // families on the right, familyFolders has families on the left. Hence RemoveRight here and
    // RemoveLeft below.
    familyMembers.RemoveRight(family);
    memberInfo.RemoveFamily(family);
    familyFolders.RemoveLeft(family);
    familyHome.RemoveChild(family);
    // Dropping this one family is enough, since the id texts of the other families have not
    // changed and no rebuild is needed.
    m_familyIdIndex.Remove(family);
    Fire<RemoveFamilyEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

// An empty set id takes the family out of its set. Moving it to the set it is already in does
// nothing: no event is fired and the job is not marked as changed.
void CWkzPeople::MoveFamily(const CObjectID& family, const CObjectID& set)
{
    // Read before SetParent overwrites it, because the event has to report both the old and the
    // new set.
    const CObjectID previous = familySet.GetParent(family);
    if (previous == set)
        return;
    familySet.SetParent(family, set);
    Fire<MoveFamilyEvent>(family, previous, set);
    Fire<FamilyEvent>();
    Changed();
}

// Adds one of possibly several folder links. The home folder, which SetFamilyFolder sets and
// GetFamilyFolder returns, is kept separately in familyHome and is not touched here.
void CWkzPeople::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    familyFolders.Add(family, folder);
    // The events go from narrow to broad: this exact link, the pair of family and folder, then
    // families and folders in general.
    Fire<FamilyAddFolderEvent>(family, folder);
    Fire<FamilyFolderEvent>(family, folder);
    Fire<FamilyEvent>();
    Fire<FolderEvent>();
    Changed();
}

bool CWkzPeople::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder) const
{
    return familyFolders.Contains(family, folder);
}

// Undoes AddFamilyToFolder and also gives up the home folder if it is this same folder. For a
// family with home X and links to X and Y, removing X leaves it linked to Y without a home, while
// removing Y leaves the home at X.
void CWkzPeople::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    familyFolders.Remove(family, folder);
    // The home is compared first because a family has a single home folder, and clearing it
    // unconditionally would lose one that points elsewhere.
    if (familyHome.HasParent(family) && familyHome.GetParent(family) == folder)
        familyHome.RemoveChild(family);
    Fire<FamilyRemoveFolderEvent>(family, folder);
    Fire<FamilyFolderEvent>(family, folder);
    Fire<FamilyEvent>();
    Fire<FolderEvent>();
    Changed();
}

// Returns the linked folders, looked up by the family on the left side of the table. A home folder
// set only through SetFamilyFolder or InsertFamily is not among them.
QList<CObjectID> CWkzPeople::GetFamilyFolders(const CObjectID& family) const
{
    return familyFolders.GetLefts(family);
}

QList<CObjectID> CWkzPeople::GetFamilies() const
{
    QList<CObjectID> ids;
    // Walks the list in the order of insertion, so callers see the families in the order they were
    // added, not sorted by name or id.
    for (auto p = families.Begin(ListOrderInsertion); p.IsValid(); p = families.Next(p))
        ids.append(families.Get(p).Id);
    return ids;
}

// Sorting by id gives a stable order that does not depend on how the link table stores its
// children.
QList<CObjectID> CWkzPeople::GetFamiliesInSet(const CObjectID& set) const
{
    QList<CObjectID> ids = familySet.GetChildren(set);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Goes by the home folder alone. Families that are merely linked to the folder through
// AddFamilyToFolder are not returned.
QList<CObjectID> CWkzPeople::GetFamiliesWithFolder(const CObjectID& folder) const
{
    QList<CObjectID> ids = familyHome.GetChildren(folder);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Lists families with no home folder, in insertion order. Such a family may still have links made
// by AddFamilyToFolder.
QList<CObjectID> CWkzPeople::GetFamiliesWithoutFolder() const
{
    QList<CObjectID> ids;
    for (const CObjectID& family : GetFamilies())
        if (GetFamilyFolder(family).IsEmpty())
            ids.append(family);
    return ids;
}

bool CWkzPeople::FamilyExists(const CObjectID& family) const
{
    return families.Contains(family);
}

CObjectID CWkzPeople::GetFamilySetOfFamily(const CObjectID& family) const
{
    return familySet.GetParent(family);
}

CFamilyRecord CWkzPeople::GetFamilyRecord(const CObjectID& family) const
{
    return families.GetFamily(family);
}

// Not const, unlike the neighbouring getters: it hands the stored record itself to GetObjectGid
// rather than a copy.
CStringA CWkzPeople::GetFamilyGID(const CObjectID& family)
{
    return GetObjectGid(families.GetFamily(family));
}

CObjectID CWkzPeople::FindFamilyByGID(const CStringA& gid) const
{
    return families.FindByGID(gid);
}

// Returns the present key unchanged, and only an empty one leads to RenewFamilyKey. A call that
// looks like a read can therefore store a key, fire ChangeFamilyEvent and mark the job as changed.
CStringW CWkzPeople::GetOrCreateFamilyKey(const CObjectID& family)
{
    const CStringW key = families.GetFamily(family).Key;
    if (!key.empty())
        return key;
    return RenewFamilyKey(family);
}

CStringW CWkzPeople::RenewFamilyKey(const CObjectID& family)
{
    // Checked first, so that an unknown family raises before a key is made or an event is fired.
    CheckFamily(family);
    const CStringW key = MakeRandomKey();
    families.SetKey(family, key);
    Fire<ChangeFamilyEvent>(family);
    Changed();
    return key;
}

// May return an empty string for a family that has no key yet. GetOrCreateFamilyKey is the call
// for those who need one.
CStringW CWkzPeople::GetFamilyKey(const CObjectID& family) const
{
    return families.GetFamily(family).Key;
}

CObjectID CWkzPeople::FindFamilyByKey(const CStringW& key) const
{
    return families.FindByKey(key);
}

CStringW CWkzPeople::GetFamilyLabel(const CObjectID& family) const
{
    return families.GetFamily(family).Label;
}

// Prefers families whose home is the folder but falls back to all with the label. If A and B share
// a label and only A has its home in X, asking for X gives A, and asking for Y gives both A and B.
// The result is empty only if no family has the label, so a hit does not prove that the family is
// in the folder.
QList<CObjectID> CWkzPeople::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label) const
{
    const QList<CObjectID> labelled = FindFamiliesByLabel(label);
    QList<CObjectID> inFolder;
    for (const CObjectID& family : labelled)
        if (GetFamilyFolder(family) == folder)
            inFolder.append(family);
    return inFolder.isEmpty() ? labelled : inFolder;
}

QList<CObjectID> CWkzPeople::FindFamiliesByLabel(const CStringW& label) const
{
    return families.FindByLabel(label);
}

CStringW CWkzPeople::GetFamilyName(const CObjectID& family) const
{
    return families.GetFamily(family).Name;
}

CDetailsValues CWkzPeople::GetFamilyDetailValues(const CObjectID& family) const
{
    return families.GetFamily(family).Values;
}

VARIANT CWkzPeople::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field) const
{
    return families.GetFamily(family).Values.GetValue(field);
}

void CWkzPeople::RenameFamily(const CObjectID& family, const CStringW& name)
{
    families.SetName(family, name);
    Fire<RenameFamilyEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

void CWkzPeople::SetFamilyKey(const CObjectID& family, const CStringW& key)
{
    families.SetKey(family, key);
    Fire<ChangeFamilyEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

void CWkzPeople::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{
    families.SetLabel(family, label);
    Fire<ChangeFamilyEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

// Replaces the whole set of values at once, without the comparison that SetFamilyDetailValue
// makes, so writing equal values still fires the event and marks the job as changed.
void CWkzPeople::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{
    families.GetFamily(family).Values = values;
    // The id text comes from these values, so the index would go on finding the family under its
    // former text.
    m_familyIdIndex.Invalidate();
    Fire<ChangeFamilyEvent>(family);
    Changed();
}

void CWkzPeople::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
{
    CFamilyRecord& record = families.GetFamily(family);
    // Writing back an equal value ends here, which spares the index rebuild, the event and the
    // change mark.
    if (DetailValuesEqual(record.Values.GetValue(field), value))
        return;
    record.Values.SetValue(field, value);
    m_familyIdIndex.Invalidate();
    Fire<ChangeFamilyEvent>(family);
    Changed();
}

// The record keeps its tags as one joined string. SplitTags takes it apart here and JoinTags
// builds it in SetFamilyTags, so the two must agree on the format.
std::set<CStringW> CWkzPeople::GetFamilyTags(const CObjectID& family) const
{
    return SplitTags(families.GetFamily(family).Tags);
}

void CWkzPeople::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{
    families.GetFamily(family).Tags = JoinTags(tags);
    Fire<FamilyTagsEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

// GetRights takes the right-hand side of the link, the family, and returns the items on the left.
// GetItemFamilies goes the other way with GetLefts.
QList<CObjectID> CWkzPeople::GetFamilyItems(const CObjectID& family) const
{
    return familyMembers.GetRights(family);
}

void CWkzPeople::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{
    // The item goes first and the family second, the reverse of this method's own parameters. Both
    // are CObjectID, so the compiler would not notice a swap.
    familyMembers.Add(item, family);
    Fire<FamilyItemsEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

void CWkzPeople::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{
    familyMembers.Remove(item, family);
    Fire<FamilyItemsEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

CFamilyMemberInfo CWkzPeople::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{
    return memberInfo.Get(family, item);
}

// Stores the attributes of one member and keeps at most one responsible member per family. If A is
// responsible and B is stored with Responsible set, A loses the flag. Storing B without the flag
// leaves A as it is.
void CWkzPeople::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                                     const CFamilyMemberInfo& info)
{
    memberInfo.Set(family, item, info);
    if (info.Responsible) {
        for (const CObjectID& member : GetFamilyItems(family)) {
            if (member == item)
                continue;
            // Read, changed and written back, so the other member keeps the rest of its attributes
            // and loses only the Responsible flag.
            CFamilyMemberInfo other = memberInfo.Get(family, member);
            other.Responsible = false;
            memberInfo.Set(family, member, other);
        }
    }
    Fire<FamilyItemsEvent>(family);
    Fire<FamilyEvent>();
    Changed();
}

QList<CObjectID> CWkzPeople::GetItemFamilies(const CObjectID& item) const
{
    return familyMembers.GetLefts(item);
}

// Returns the item's families whose set is exactly the given one, sorted by name. An empty set id
// selects the families that are in no set.
QList<CObjectID> CWkzPeople::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set) const
{
    std::vector<std::pair<CStringW, CObjectID>> named;
    for (const CObjectID& family : GetItemFamilies(item))
        if (families.Contains(family) && familySet.GetParent(family) == set)
            named.emplace_back(families.GetFamily(family).Name + family.text(), family);
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<CObjectID> ids;
    for (const auto& entry : named)
        ids.append(entry.second);
    return ids;
}

// Looks only at families outside any set and takes the first by name if there are several. An item
// whose families all belong to sets gets an empty id.
CObjectID CWkzPeople::GetItemFamily(const CObjectID& item) const
{
    const QList<CObjectID> inNoSet = GetItemFamiliesInSet(item, CObjectID());
    return inNoSet.isEmpty() ? CObjectID() : inNoSet.first();
}

// Sets the single home folder, replacing the former one, and an empty folder id clears it. The
// links in familyFolders stay as they are, and the event carries the new folder, which is empty
// after clearing.
void CWkzPeople::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{
    if (folder.IsEmpty())
        familyHome.RemoveChild(family);
    else
        familyHome.SetParent(family, folder);
    Fire<FamilyFolderEvent>(family, folder);
    Changed();
}

CObjectID CWkzPeople::GetFamilyFolder(const CObjectID& family) const
{
    return familyHome.GetParent(family);
}

// Looks families up by the text that GetDetailsIdText builds from their detail values. The index
// is filled on the first search after an invalidation, so a series of edits costs one rebuild at
// the next search and not one per edit.
QList<CObjectID> CWkzPeople::FindFamiliesByIdText(const CStringW& text)
{
    if (m_familyIdIndex.NeedsRebuild()) {
        for (const CObjectID& family : GetFamilies()) {
            const QString idText = GetDetailsIdText(setup.FamilyFields, families.GetFamily(family).Values);
            // Families without an id text are left out, otherwise they would all be entered under
            // the same empty text.
            if (!idText.isEmpty())
                m_familyIdIndex.Enter(idText.toStdU16String(), family);
        }
        // Marks the index as current only after the loop has entered every family, so later
        // searches skip the rebuild until the next invalidation.
        m_familyIdIndex.Built();
    }
    return m_familyIdIndex.Find(text);
}

// The job-file store's operations

QList<CObjectID> CTheDocumentWKZ::GetFamilySets()
{
    // This and the operations below pass straight to m_people, which changes the tables, fires the
    // events and marks the job as changed. Doing any of that here as well would do it twice.
    return m_people.GetFamilySets();
}

CObjectID CTheDocumentWKZ::AddFamilySet(const CStringW& name)
{
    return m_people.AddFamilySet(name);
}

void CTheDocumentWKZ::RemoveFamilySet(const CObjectID& set)
{
    m_people.RemoveFamilySet(set);
}

void CTheDocumentWKZ::RenameFamilySet(const CObjectID& set, const CStringW& name)
{
    m_people.RenameFamilySet(set, name);
}

CStringW CTheDocumentWKZ::GetFamilySetName(const CObjectID& set)
{
    return m_people.GetFamilySetName(set);
}

CFamilySetRecord CTheDocumentWKZ::GetFamilySet(const CObjectID& set)
{
    return m_people.GetFamilySet(set);
}

CStringW CTheDocumentWKZ::RenewFamilySetKey(const CObjectID& set)
{
    return m_people.RenewFamilySetKey(set);
}

CStringW CTheDocumentWKZ::GetFamilySetKey(const CObjectID& set)
{
    return m_people.GetFamilySetKey(set);
}

CObjectID CTheDocumentWKZ::FindFamilySetByKey(const CStringW& key)
{
    return m_people.FindFamilySetByKey(key);
}

CObjectID CTheDocumentWKZ::InsertFamilySet(const CFamilySetRecord& record)
{
    // The returned id is the one to use from here on, as the record's own id is replaced if it is
    // empty or taken.
    return m_people.InsertFamilySet(record);
}

CObjectID CTheDocumentWKZ::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name, const CDetailsValues& values)
{
    return m_people.AddFamily(set, folder, name, values);
}

void CTheDocumentWKZ::RemoveFamily(const CObjectID& family)
{
    m_people.RemoveFamily(family);
}

void CTheDocumentWKZ::MoveFamily(const CObjectID& family, const CObjectID& set)
{
    m_people.MoveFamily(family, set);
}

bool CTheDocumentWKZ::CanChangeFamilies()
{
    // This store sets no condition on changing families, neither in general here nor for a single
    // family in CanChangeFamily.
    return true;
}

bool CTheDocumentWKZ::CanChangeFamily(const CObjectID&)
{
    return true;
}

void CTheDocumentWKZ::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{
    m_people.AddFamilyToFolder(family, folder);
}

bool CTheDocumentWKZ::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{
    return m_people.IsFamilyInFolder(family, folder);
}

void CTheDocumentWKZ::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{
    m_people.RemoveFamilyFromFolder(family, folder);
}

QList<CObjectID> CTheDocumentWKZ::GetFamilyFolders(const CObjectID& family)
{
    return m_people.GetFamilyFolders(family);
}

QList<CObjectID> CTheDocumentWKZ::GetFamilies()
{
    return m_people.GetFamilies();
}

QList<CObjectID> CTheDocumentWKZ::GetFamiliesInSet(const CObjectID& set)
{
    return m_people.GetFamiliesInSet(set);
}

QList<CObjectID> CTheDocumentWKZ::GetFamiliesWithFolder(const CObjectID& folder)
{
    return m_people.GetFamiliesWithFolder(folder);
}

QList<CObjectID> CTheDocumentWKZ::GetFamiliesWithoutFolder()
{
    return m_people.GetFamiliesWithoutFolder();
}

bool CTheDocumentWKZ::FamilyExists(const CObjectID& family)
{
    return m_people.FamilyExists(family);
}

CObjectID CTheDocumentWKZ::GetFamilySetOfFamily(const CObjectID& family)
{
    return m_people.GetFamilySetOfFamily(family);
}

CFamilyRecord CTheDocumentWKZ::GetFamilyRecord(const CObjectID& family)
{
    return m_people.GetFamilyRecord(family);
}

CStringA CTheDocumentWKZ::GetFamilyGID(const CObjectID& family)
{
    return m_people.GetFamilyGID(family);
}

CObjectID CTheDocumentWKZ::FindFamilyByGID(const CStringA& gid)
{
    return m_people.FindFamilyByGID(gid);
}

CStringW CTheDocumentWKZ::GetOrCreateFamilyKey(const CObjectID& family)
{
    // Can write to the job, since a family without a key is given one by this call.
    return m_people.GetOrCreateFamilyKey(family);
}

CStringW CTheDocumentWKZ::RenewFamilyKey(const CObjectID& family)
{
    return m_people.RenewFamilyKey(family);
}

CStringW CTheDocumentWKZ::GetFamilyKey(const CObjectID& family)
{
    return m_people.GetFamilyKey(family);
}

CObjectID CTheDocumentWKZ::FindFamilyByKey(const CStringW& key)
{
    return m_people.FindFamilyByKey(key);
}

CStringW CTheDocumentWKZ::GetFamilyLabel(const CObjectID& family)
{
    return m_people.GetFamilyLabel(family);
}

QList<CObjectID> CTheDocumentWKZ::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{
    // Can return families from other folders, when none with the label has its home in the given
    // one.
    return m_people.FindFamiliesByLabelInFolder(folder, label);
}

QList<CObjectID> CTheDocumentWKZ::FindFamiliesByLabel(const CStringW& label)
{
    return m_people.FindFamiliesByLabel(label);
}

CStringW CTheDocumentWKZ::GetFamilyName(const CObjectID& family)
{
    return m_people.GetFamilyName(family);
}

CDetailsValues CTheDocumentWKZ::GetFamilyDetailValues(const CObjectID& family)
{
    return m_people.GetFamilyDetailValues(family);
}

VARIANT CTheDocumentWKZ::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{
    return m_people.GetFamilyDetailValue(family, field);
}

void CTheDocumentWKZ::RenameFamily(const CObjectID& family, const CStringW& name)
{
    m_people.RenameFamily(family, name);
}

void CTheDocumentWKZ::SetFamilyKey(const CObjectID& family, const CStringW& key)
{
    m_people.SetFamilyKey(family, key);
}

void CTheDocumentWKZ::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{
    m_people.SetFamilyLabel(family, label);
}

void CTheDocumentWKZ::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{
    m_people.SetFamilyDetailValues(family, values);
}

void CTheDocumentWKZ::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
{
    m_people.SetFamilyDetailValue(family, field, value);
}

std::set<CStringW> CTheDocumentWKZ::GetFamilyTags(const CObjectID& family)
{
    return m_people.GetFamilyTags(family);
}

void CTheDocumentWKZ::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{
    m_people.SetFamilyTags(family, tags);
}

QList<CObjectID> CTheDocumentWKZ::GetFamilyItems(const CObjectID& family)
{
    return m_people.GetFamilyItems(family);
}

void CTheDocumentWKZ::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{
    m_people.AddFamilyItem(family, item);
}

void CTheDocumentWKZ::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{
    m_people.RemoveFamilyItem(family, item);
}

CFamilyMemberInfo CTheDocumentWKZ::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{
    return m_people.GetFamilyMemberInfo(family, item);
}

void CTheDocumentWKZ::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info)
{
    m_people.SetFamilyMemberInfo(family, item, info);
}

QList<CObjectID> CTheDocumentWKZ::GetItemFamilies(const CObjectID& item)
{
    return m_people.GetItemFamilies(item);
}

QList<CObjectID> CTheDocumentWKZ::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{
    return m_people.GetItemFamiliesInSet(item, set);
}

CObjectID CTheDocumentWKZ::GetItemFamily(const CObjectID& item)
{
    return m_people.GetItemFamily(item);
}

// True only if the item has a family outside any set, because GetItemFamily ignores the others. An
// item that belongs solely to families in sets counts as not being in a family here.
bool CTheDocumentWKZ::IsItemInFamily(const CObjectID& item)
{
    return !m_people.GetItemFamily(item).IsEmpty();
}

void CTheDocumentWKZ::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{
    m_people.SetFamilyFolder(family, folder);
}

CObjectID CTheDocumentWKZ::GetFamilyFolder(const CObjectID& family)
{
    return m_people.GetFamilyFolder(family);
}

// Asks for the home folder only, so a family with nothing but links from AddFamilyToFolder gives
// false.
bool CTheDocumentWKZ::HasFamilyFolder(const CObjectID& family)
{
    return !m_people.GetFamilyFolder(family).IsEmpty();
}

QList<CObjectID> CTheDocumentWKZ::FindFamiliesByIdText(const CStringW& text)
{
    return m_people.FindFamiliesByIdText(text);
}

CObjectID CTheDocumentWKZ::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    // As with InsertFamilySet, the result can differ from record.Id and is the id under which the
    // family can be found.
    return m_people.InsertFamily(record, set, folder);
}
