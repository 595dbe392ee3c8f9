// Families and family sets in the job file: the family list, the set table, the set of
// each family, the members with their attributes and the families' folder links.

#include "document/people/peoplewkz.h"

#include "document/people/peopleanswers.h"
#include "document/store/documentruntime.h"
#include "document/store/peopleevents.h"
#include "foundation/myexception.h"

#include <algorithm>

// Family sets

QList<CObjectID> CPeopleWkz::GetFamilySets()
{
    return familySets.GetIds();
}

// The id and the key are drawn here, while storing, event and change mark are left to
// InsertFamilySet, so new and ready-made sets go through one path.
CObjectID CPeopleWkz::AddFamilySet(const CStringW& name)
{
    CFamilySetRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Name = name;
    return InsertFamilySet(record);
}

// The returned id can differ from record.Id, namely when that was empty or already in the table,
// so callers must go on with the result. Key and name are stored as given.
CObjectID CPeopleWkz::InsertFamilySet(const CFamilySetRecord& record)
{
    CFamilySetRecord added = record;
    // The table would overwrite a set under a taken id: the newcomer gets a fresh one.
    if (added.Id.IsEmpty() || familySets.FindForUpdate(added.Id))
        added.Id = NewGuidId();
    familySets.Insert(added);
    Fire<AddFamilySetEvent>(added.Id);
    Changed();
    return added.Id;
}

// The families themselves survive: each one loses its link and then counts as being in no set. The
// empty id already stands for "no set", so there is nothing to detach for it.
void CPeopleWkz::RemoveFamilySet(const CObjectID& set)
{
    familySets.Remove(set);
    // Families of the removed set would keep a set that no longer exists.
    if (!set.IsEmpty())
        for (const CObjectID& family : familySet.GetChildren(set))
            familySet.SetParent(family, CObjectID());
    Fire<RemoveFamilySetEvent>(set);
    Changed();
}

void CPeopleWkz::RenameFamilySet(const CObjectID& set, const CStringW& name)
{
    if (CFamilySetRecord* record = familySets.FindForUpdate(set))
        record->Name = name;
    Fire<RenameFamilySetEvent>(set);
    Changed();
}

CStringW CPeopleWkz::GetFamilySetName(const CObjectID& set)
{
    return familySets.Find(set).Name;
}

CFamilySetRecord CPeopleWkz::GetFamilySet(const CObjectID& set)
{
    return familySets.Find(set);
}

// The new key replaces the one in the record. Unlike a rename, this fires no family set event and
// only calls Changed().
CStringW CPeopleWkz::RenewFamilySetKey(const CObjectID& set)
{
    const CStringW key = MakeRandomKey();
    if (CFamilySetRecord* record = familySets.FindForUpdate(set))
        record->Key = key;
    Changed();
    return key;
}

CStringW CPeopleWkz::GetFamilySetKey(const CObjectID& set)
{
    return familySets.Find(set).Key;
}

CObjectID CPeopleWkz::FindFamilySetByKey(const CStringW& key)
{
    return familySets.FindByKey(key);
}

// Families

CObjectID CPeopleWkz::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                                const CDetailsValues& values)
{
    CFamilyRecord record;
    record.Id = NewGuidId();
    record.Key = MakeRandomKey();
    record.Name = name;
    record.Values = values;
    return InsertFamily(record, set, folder);
}

// Stores the record first, then its set and its home folder; an empty id for either means none.
// The links, the event and the result all take the id from the record that NewRecord hands back,
// not from the argument, so callers must use the returned id. ObjectChanged comes last, when a
// listener can already read the complete family.
CObjectID CPeopleWkz::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    const CFamilyRecord added = NewRecord(record, families);
    families.Add(added);
    familySet.SetParent(added.Id, set);
    familyHome.SetParent(added.Id, folder);
    m_familyIdIndex.Invalidate();
    ObjectChanged<AddFamilyEvent, FamilyEvent>(added.Id);
    return added.Id;
}

// Clears every table of this class that refers to the family, so that no link or member attribute
// outlives the record. A new table keyed by family needs its own line here, before the event is
// raised.
void CPeopleWkz::RemoveFamily(const CObjectID& family)
{
    families.Remove(family); // an unknown family raises before anything changes
    familySet.RemoveChild(family);
    // The family is the second half of a member link but the first half of a folder link, hence
    // RemoveRight here and RemoveLeft below.
    familyMembers.RemoveRight(family);
    memberInfo.RemoveFamily(family);
    familyFolders.RemoveLeft(family);
    familyHome.RemoveChild(family);
    m_familyIdIndex.Remove(family);
    ObjectChanged<RemoveFamilyEvent, FamilyEvent>(family);
}

void CPeopleWkz::MoveFamily(const CObjectID& family, const CObjectID& set)
{
    // The old set must be read before SetParent overwrites it, because the event reports both
    // sets. Moving a family to the set it is already in ends here, without an event.
    const CObjectID previous = familySet.GetParent(family);
    if (previous == set)
        return;
    familySet.SetParent(family, set);
    ObjectChanged<MoveFamilyEvent, FamilyEvent>(family, previous, set);
}

// The folder links, as subjects and families answer them alike (peoplewkz.cpp).
void CPeopleWkz::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{
    AddToFolder(Kind::Family, family, folder);
}

bool CPeopleWkz::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{
    return IsInFolder(Kind::Family, family, folder);
}

void CPeopleWkz::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{
    RemoveFromFolder(Kind::Family, family, folder);
}

QList<CObjectID> CPeopleWkz::GetFamilyFolders(const CObjectID& family)
{
    return GetFolderSet(Kind::Family, family);
}

// Sets the single home folder. Links made by AddFamilyToFolder are a separate matter, and
// GetFamilyFolder answers only the home folder.
void CPeopleWkz::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{
    SetHomeFolder(Kind::Family, family, folder);
}

CObjectID CPeopleWkz::GetFamilyFolder(const CObjectID& family) { return GetHomeFolder(Kind::Family, family); }
QList<CObjectID> CPeopleWkz::GetFamiliesWithoutFolder() { return GetIdsWithoutFolder(Kind::Family); }

QList<CObjectID> CPeopleWkz::GetFamiliesInSet(const CObjectID& set)
{
    // Sorted by id, not by name, so the order does not depend on how the links are stored.
    QList<CObjectID> ids = familySet.GetChildren(set);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Only families that have the folder as their home are listed; one that was merely added to it
// through AddFamilyToFolder does not appear.
QList<CObjectID> CPeopleWkz::GetFamiliesWithFolder(const CObjectID& folder)
{
    QList<CObjectID> ids = familyHome.GetChildren(folder);
    std::sort(ids.begin(), ids.end());
    return ids;
}

CObjectID CPeopleWkz::GetFamilySetOfFamily(const CObjectID& family)
{
    return familySet.GetParent(family);
}

CFamilyRecord CPeopleWkz::GetFamilyRecord(const CObjectID& family)
{
    return families.GetFamily(family);
}

CStringW CPeopleWkz::GetFamilyLabel(const CObjectID& family)
{
    return families.GetFamily(family).Label;
}

QList<CObjectID> CPeopleWkz::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{
    return PeopleAnswers::FindFamiliesByLabelInFolder(*this, folder, label);
}

QList<CObjectID> CPeopleWkz::FindFamiliesByLabel(const CStringW& label)
{
    return families.FindByLabel(label);
}

CStringW CPeopleWkz::GetFamilyName(const CObjectID& family)
{
    return families.GetFamily(family).Name;
}

void CPeopleWkz::RenameFamily(const CObjectID& family, const CStringW& name)
{
    families.SetName(family, name);
    ObjectChanged<RenameFamilyEvent, FamilyEvent>(family);
}

void CPeopleWkz::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{
    families.SetLabel(family, label);
    ObjectChanged<ChangeFamilyEvent, FamilyEvent>(family);
}

std::set<CStringW> CPeopleWkz::GetFamilyTags(const CObjectID& family)
{
    return SplitTags(families.GetFamily(family).Tags);
}

void CPeopleWkz::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{
    // The tags are kept as one joined text in the record, which GetFamilyTags splits again. Since
    // they arrive as a std::set, duplicates and the order in which they were entered are already
    // gone.
    families.GetFamily(family).Tags = JoinTags(tags);
    ObjectChanged<FamilyTagsEvent, FamilyEvent>(family);
}

QList<CObjectID> CPeopleWkz::GetFamilyItems(const CObjectID& family)
{
    return familyMembers.GetRights(family);
}

void CPeopleWkz::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{
    // Links are stored as item, then family, the reverse of this method's parameters. Swapping
    // them would break the lookups from both sides.
    familyMembers.Add(item, family);
    ObjectChanged<FamilyItemsEvent, FamilyEvent>(family);
}

void CPeopleWkz::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{
    familyMembers.Remove(item, family);
    ObjectChanged<FamilyItemsEvent, FamilyEvent>(family);
}

CFamilyMemberInfo CPeopleWkz::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{
    return memberInfo.Get(family, item);
}

// Keeps at most one responsible member per family. If A is responsible and B is now set with the
// flag, B is stored first and the loop then clears A. Clearing the flag on A appoints nobody else.
// However many members are rewritten, one event is raised.
void CPeopleWkz::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                                     const CFamilyMemberInfo& info)
{
    memberInfo.Set(family, item, info);
    if (info.Responsible) {
        for (const CObjectID& member : GetFamilyItems(family)) {
            // Without this skip the loop would clear the flag that was just stored for the item.
            if (member == item)
                continue;
            // The attributes are read, changed in one field and written back, so the other details
            // of the member stay as they were.
            CFamilyMemberInfo other = memberInfo.Get(family, member);
            other.Responsible = false;
            memberInfo.Set(family, member, other);
        }
    }
    ObjectChanged<FamilyItemsEvent, FamilyEvent>(family);
}

QList<CObjectID> CPeopleWkz::GetItemFamilies(const CObjectID& item)
{
    return familyMembers.GetLefts(item);
}

// The families are ordered by name with the id text appended, so two families of the same name
// still come in a fixed order.
QList<CObjectID> CPeopleWkz::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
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

bool CPeopleWkz::CanChangeFamilies() { return true; }
bool CPeopleWkz::CanChangeFamily(const CObjectID&) { return true; }
// Only families outside any set count here: an item whose families all belong to sets gives false.
bool CPeopleWkz::IsItemInFamily(const CObjectID& item) { return !GetItemFamily(item).IsEmpty(); }
bool CPeopleWkz::HasFamilyFolder(const CObjectID& family) { return !GetFamilyFolder(family).IsEmpty(); }

// The empty set id selects the families in no set, and the first by name wins. An item in "Berg"
// and "Adam", both without a set, gets "Adam"; with no such family the result is empty.
CObjectID CPeopleWkz::GetItemFamily(const CObjectID& item)
{
    const QList<CObjectID> inNoSet = GetItemFamiliesInSet(item, CObjectID());
    return inNoSet.isEmpty() ? CObjectID() : inNoSet.first();
}

QList<CObjectID> CPeopleWkz::FindFamiliesByIdText(const CStringW& text)
{
    return FindByIdText(Kind::Family, text);
}

