/*
 * Turns calls on the store's virtual interface into calls on the part that holds the data, so
 * callers see one document while folders, subjects, matches and details live apart. Each body is a
 * single call: no lock, check, change mark or event is added here, so such work belongs in the
 * part or in the caller. Questions about matches take a second route, in which the object id is
 * paired with its kind and the shared match functions work out the answer over the match part. The
 * search for unphotographed items gets the whole store instead, as it can then ask about people
 * and matches alike.
 */
#include "document/core/documentwkz.h"

// The operations the job-file store forwards to its parts, by topic in the store's order:
// the people part's, the answers about matches of subjects, families and folders (the
// shared answers over the match part), the details part's and the match part's.

#include "document/match/matchanswers.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"

// Folders, subjects, family sets, families and the subject lookup

CObjectID CTheDocumentWKZ::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{ return m_people.AddFolder(parent, name, values); }
// Only the people part is called. The match part gets no call from here about entries that name
// the folder, so a change that depends on such entries cannot count on this line.
void CTheDocumentWKZ::RemoveFolder(const CObjectID& folder)
{ m_people.RemoveFolder(folder); }
// CanMoveFolder is not asked first, and the void result tells the caller nothing. A caller that
// must know beforehand asks CanMoveFolder with the same two ids. Both arguments are CObjectID, so
// swapping them would still compile; the folder that moves comes first and its new parent second.
void CTheDocumentWKZ::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{ m_people.MoveFolder(folder, parent); }
// Takes no folder, so it gives one answer for the whole job, while CanMoveFolder judges one folder
// against one new parent.
bool CTheDocumentWKZ::CanChangeFolders()
{ return m_people.CanChangeFolders(); }
bool CTheDocumentWKZ::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{ return m_people.CanMoveFolder(folder, parent); }
QList<CObjectID> CTheDocumentWKZ::GetFolders()
{ return m_people.GetFolders(); }
bool CTheDocumentWKZ::FolderExists(const CObjectID& folder)
{ return m_people.FolderExists(folder); }
QList<CObjectID> CTheDocumentWKZ::GetChildFolders(const CObjectID& parent)
{ return m_people.GetChildFolders(parent); }
CObjectID CTheDocumentWKZ::GetParentFolder(const CObjectID& folder)
{ return m_people.GetParentFolder(folder); }
QList<CObjectID> CTheDocumentWKZ::GetTopFolders()
{ return m_people.GetTopFolders(); }
// The record comes back by value, so editing it does not write anything back. Changes go through
// the setters below, and InsertFolder takes such a record whole.
CFolderRecord CTheDocumentWKZ::GetFolderRecord(const CObjectID& folder)
{ return m_people.GetFolderRecord(folder); }
// The GID is a narrow string and the key below is a wide one. They are two separate identities
// with a lookup each, FindFolderByGID and FindFolderByKey, and one cannot stand in for the other.
CStringA CTheDocumentWKZ::GetFolderGID(const CObjectID& folder)
{ return m_people.GetFolderGID(folder); }
CObjectID CTheDocumentWKZ::FindFolderByGID(const CStringA& gid)
{ return m_people.FindFolderByGID(gid); }
// GetOrCreateFolderKey, RenewFolderKey and GetFolderKey have the same signature, so forwarding to
// the wrong one would compile without a warning. Keep the name on both sides equal: a plain read
// must not end up in the call that renews a key.
CStringW CTheDocumentWKZ::GetOrCreateFolderKey(const CObjectID& folder)
{ return m_people.GetOrCreateFolderKey(folder); }
CStringW CTheDocumentWKZ::RenewFolderKey(const CObjectID& folder)
{ return m_people.RenewFolderKey(folder); }
CStringW CTheDocumentWKZ::GetFolderKey(const CObjectID& folder)
{ return m_people.GetFolderKey(folder); }
CObjectID CTheDocumentWKZ::FindFolderByKey(const CStringW& key)
{ return m_people.FindFolderByKey(key); }
CStringW CTheDocumentWKZ::GetFolderName(const CObjectID& folder)
{ return m_people.GetFolderName(folder); }
CDetailsValues CTheDocumentWKZ::GetFolderDetailValues(const CObjectID& folder)
{ return m_people.GetFolderDetailValues(folder); }
// The VARIANT is passed on just as the part returns it. No conversion to the type of the field
// happens at this level, so the caller has to look at the variant's own type.
VARIANT CTheDocumentWKZ::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
{ return m_people.GetFolderDetailValue(folder, field); }
void CTheDocumentWKZ::RenameFolder(const CObjectID& folder, const CStringW& name)
{ m_people.RenameFolder(folder, name); }
void CTheDocumentWKZ::SetFolderKey(const CObjectID& folder, const CStringW& key)
{ m_people.SetFolderKey(folder, key); }
// Hands over a whole set of values, while SetFolderDetailValue names one field and its value. The
// choice between the two is left to the part, as nothing here turns one into the other.
void CTheDocumentWKZ::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{ m_people.SetFolderDetailValues(folder, values); }
void CTheDocumentWKZ::SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value)
{ m_people.SetFolderDetailValue(folder, field, value); }
std::set<CStringW> CTheDocumentWKZ::GetFolderTags(const CObjectID& folder)
{ return m_people.GetFolderTags(folder); }
// As the tags travel in a std::set, duplicates have already collapsed and the part sees them in
// the set's sort order: "b", "a", "b" put in by a caller arrives as "a", "b".
void CTheDocumentWKZ::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{ m_people.SetFolderTags(folder, tags); }
// The flags go over as given, with no read of the present ones and no merging of bits here. The
// exclude and present flags are two separate words, each with its own setter and getter, and
// setting one makes no call for the other.
void CTheDocumentWKZ::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{ m_people.SetFolderExcludeOnline(folder, flags); }
DWORD CTheDocumentWKZ::GetFolderExcludeOnline(const CObjectID& folder)
{ return m_people.GetFolderExcludeOnline(folder); }
void CTheDocumentWKZ::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{ m_people.SetFolderPresentOnline(folder, flags); }
DWORD CTheDocumentWKZ::GetFolderPresentOnline(const CObjectID& folder)
{ return m_people.GetFolderPresentOnline(folder); }
// The record comes first and the parent second, the other way round from AddFolder, which starts
// with the parent.
CObjectID CTheDocumentWKZ::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{ return m_people.InsertFolder(record, parent); }
// The parameter is a bool in spite of its plural name, so it carries one yes or no and not a mask.
// An integer 4 passed by a caller would arrive as true, and its bit position would be lost.
// SetItemFlags and GetItemFlags work with the same single value.
CObjectID CTheDocumentWKZ::AddItemWithFlags(const CObjectID& folder, bool flags)
{ return m_people.AddItemWithFlags(folder, flags); }
CObjectID CTheDocumentWKZ::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{ return m_people.AddItemWithId(folder, idValue, label); }
CObjectID CTheDocumentWKZ::AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                             const CDetailsValues& values)
{ return m_people.AddItemWithValues(folder, label, values); }
// The item comes first and the folder second, here and in the two calls after it. AddFamilyItem
// has the container first instead, and as all of these are CObjectID the compiler cannot catch a
// mix-up.
void CTheDocumentWKZ::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{ m_people.AddItemToFolder(item, folder); }
bool CTheDocumentWKZ::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{ return m_people.IsItemInFolder(item, folder); }
void CTheDocumentWKZ::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{ m_people.RemoveItemFromFolder(item, folder); }
QList<CObjectID> CTheDocumentWKZ::GetItemFolders(const CObjectID& item)
{ return m_people.GetItemFolders(item); }
// Relationships go to methods of their own, apart from the folder membership above. IsItemInFolder
// and HasItemRelationship are therefore two different questions about the same pair of ids.
void CTheDocumentWKZ::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{ m_people.AddItemRelationship(item, folder); }
void CTheDocumentWKZ::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{ m_people.SetItemRelationship(item, folder, text); }
// AddItemRelationship takes no text, so whether a relationship exists is asked with this call and
// not read from an empty result of GetItemRelationship.
bool CTheDocumentWKZ::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{ return m_people.HasItemRelationship(item, folder); }
CStringW CTheDocumentWKZ::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{ return m_people.GetItemRelationship(item, folder); }
void CTheDocumentWKZ::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{ m_people.RemoveItemRelationship(item, folder); }
// Differs by one letter from the call above but takes no folder: it concerns the item's
// relationships as a group, the other a single pair. The differing argument counts keep the two
// from being confused unnoticed.
void CTheDocumentWKZ::RemoveItemRelationships(const CObjectID& item)
{ m_people.RemoveItemRelationships(item); }
QList<CObjectID> CTheDocumentWKZ::GetItemRelationshipFolders(const CObjectID& item)
{ return m_people.GetItemRelationshipFolders(item); }
// Like RemoveFolder, this reaches the people part alone; no call is made here for match entries
// that name the item.
void CTheDocumentWKZ::RemoveItem(const CObjectID& item)
{ m_people.RemoveItem(item); }
QList<CObjectID> CTheDocumentWKZ::GetItems()
{ return m_people.GetItems(); }
// This call and the two after it share one signature but are three separate questions in the part.
// Replacing one by another compiles and changes which items the caller gets.
QList<CObjectID> CTheDocumentWKZ::GetFolderItems(const CObjectID& folder)
{ return m_people.GetFolderItems(folder); }
QList<CObjectID> CTheDocumentWKZ::GetItemsWithFolder(const CObjectID& folder)
{ return m_people.GetItemsWithFolder(folder); }
QList<CObjectID> CTheDocumentWKZ::GetFolderRelatedItems(const CObjectID& folder)
{ return m_people.GetFolderRelatedItems(folder); }
QList<CObjectID> CTheDocumentWKZ::GetItemsWithoutFolder()
{ return m_people.GetItemsWithoutFolder(); }
bool CTheDocumentWKZ::ItemExists(const CObjectID& item)
{ return m_people.ItemExists(item); }
void CTheDocumentWKZ::SetItemFlags(const CObjectID& item, bool flags)
{ m_people.SetItemFlags(item, flags); }
bool CTheDocumentWKZ::GetItemFlags(const CObjectID& item)
{ return m_people.GetItemFlags(item); }
CSubjectRecord CTheDocumentWKZ::GetItemRecord(const CObjectID& item)
{ return m_people.GetItemRecord(item); }
CStringA CTheDocumentWKZ::GetItemGID(const CObjectID& item)
{ return m_people.GetItemGID(item); }
CObjectID CTheDocumentWKZ::FindItemByGID(const CStringA& gid)
{ return m_people.FindItemByGID(gid); }
CStringW CTheDocumentWKZ::RenewItemKey(const CObjectID& item)
{ return m_people.RenewItemKey(item); }
CStringW CTheDocumentWKZ::GetItemKey(const CObjectID& item)
{ return m_people.GetItemKey(item); }
CObjectID CTheDocumentWKZ::FindItemByKey(const CStringW& key)
{ return m_people.FindItemByKey(key); }
CStringW CTheDocumentWKZ::GetItemLabel(const CObjectID& item)
{ return m_people.GetItemLabel(item); }
QList<CObjectID> CTheDocumentWKZ::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{ return m_people.FindItemsInFolderByText(folder, text); }
// A label is not treated as unique: the result is a list, and callers must handle none, one or
// several. The lookups by GID and by key return a single id instead.
QList<CObjectID> CTheDocumentWKZ::FindItemsByLabel(const CStringW& label)
{ return m_people.FindItemsByLabel(label); }
CDetailsValues CTheDocumentWKZ::GetItemDetailValues(const CObjectID& item)
{ return m_people.GetItemDetailValues(item); }
VARIANT CTheDocumentWKZ::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{ return m_people.GetItemDetailValue(item, field); }
void CTheDocumentWKZ::SetItemKey(const CObjectID& item, const CStringW& key)
{ m_people.SetItemKey(item, key); }
void CTheDocumentWKZ::SetItemLabel(const CObjectID& item, const CStringW& label)
{ m_people.SetItemLabel(item, label); }
void CTheDocumentWKZ::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{ m_people.SetItemDetailValues(item, values); }
void CTheDocumentWKZ::SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
{ m_people.SetItemDetailValue(item, field, value); }
CStringW CTheDocumentWKZ::GetItemLastName(const CObjectID& item)
{ return m_people.GetItemLastName(item); }
CStringW CTheDocumentWKZ::GetItemFirstName(const CObjectID& item)
{ return m_people.GetItemFirstName(item); }
CStringW CTheDocumentWKZ::GetItemMiddleName(const CObjectID& item)
{ return m_people.GetItemMiddleName(item); }
CStringW CTheDocumentWKZ::GetItemSortName(const CObjectID& item)
{ return m_people.GetItemSortName(item); }
QList<CObjectID> CTheDocumentWKZ::GetItemFolderSet(const CObjectID& item)
{ return m_people.GetItemFolderSet(item); }
QList<CObjectID> CTheDocumentWKZ::GetItemRelationships(const CObjectID& item)
{ return m_people.GetItemRelationships(item); }
void CTheDocumentWKZ::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{ m_people.SetItemFolder(item, folder); }
// Answers with one id although GetItemFolders can list several. Which folder is chosen is up to
// the part, so code that must see every folder of an item uses the list.
CObjectID CTheDocumentWKZ::GetItemFolder(const CObjectID& item)
{ return m_people.GetItemFolder(item); }
bool CTheDocumentWKZ::HasItemFolder(const CObjectID& item)
{ return m_people.HasItemFolder(item); }
// The result is a list in spite of the singular name, so a caller must not assume that one text
// leads to just one item.
QList<CObjectID> CTheDocumentWKZ::FindItemByIdText(const CStringW& text)
{ return m_people.FindItemByIdText(text); }
// The one setter here that returns a result. The height is passed as text, and the bool has to be
// handed back, since it is all the caller learns from the part about the outcome.
bool CTheDocumentWKZ::SetItemHeight(const CObjectID& item, const CStringW& height)
{ return m_people.SetItemHeight(item, height); }
CStringW CTheDocumentWKZ::GetItemHeight(const CObjectID& item)
{ return m_people.GetItemHeight(item); }
CObjectID CTheDocumentWKZ::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{ return m_people.InsertItem(record, folder); }
// Family sets have a smaller identity than folders, items and families: a key that can be read,
// renewed and looked up, but no GID calls and no call that sets a chosen key.
QList<CObjectID> CTheDocumentWKZ::GetFamilySets()
{ return m_people.GetFamilySets(); }
CObjectID CTheDocumentWKZ::AddFamilySet(const CStringW& name)
{ return m_people.AddFamilySet(name); }
void CTheDocumentWKZ::RemoveFamilySet(const CObjectID& set)
{ m_people.RemoveFamilySet(set); }
void CTheDocumentWKZ::RenameFamilySet(const CObjectID& set, const CStringW& name)
{ m_people.RenameFamilySet(set, name); }
CStringW CTheDocumentWKZ::GetFamilySetName(const CObjectID& set)
{ return m_people.GetFamilySetName(set); }
CFamilySetRecord CTheDocumentWKZ::GetFamilySet(const CObjectID& set)
{ return m_people.GetFamilySet(set); }
CStringW CTheDocumentWKZ::RenewFamilySetKey(const CObjectID& set)
{ return m_people.RenewFamilySetKey(set); }
CStringW CTheDocumentWKZ::GetFamilySetKey(const CObjectID& set)
{ return m_people.GetFamilySetKey(set); }
CObjectID CTheDocumentWKZ::FindFamilySetByKey(const CStringW& key)
{ return m_people.FindFamilySetByKey(key); }
CObjectID CTheDocumentWKZ::InsertFamilySet(const CFamilySetRecord& record)
{ return m_people.InsertFamilySet(record); }
// The set and the folder are both CObjectID and stand side by side, set first. InsertFamily keeps
// that order but puts the record in front of them.
CObjectID CTheDocumentWKZ::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                                     const CDetailsValues& values)
{ return m_people.AddFamily(set, folder, name, values); }
void CTheDocumentWKZ::RemoveFamily(const CObjectID& family)
{ m_people.RemoveFamily(family); }
// The target is a family set, not a folder. The family's folders are changed through
// AddFamilyToFolder, RemoveFamilyFromFolder and SetFamilyFolder.
void CTheDocumentWKZ::MoveFamily(const CObjectID& family, const CObjectID& set)
{ m_people.MoveFamily(family, set); }
bool CTheDocumentWKZ::CanChangeFamilies()
{ return m_people.CanChangeFamilies(); }
bool CTheDocumentWKZ::CanChangeFamily(const CObjectID& family)
{ return m_people.CanChangeFamily(family); }
void CTheDocumentWKZ::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{ m_people.AddFamilyToFolder(family, folder); }
bool CTheDocumentWKZ::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{ return m_people.IsFamilyInFolder(family, folder); }
void CTheDocumentWKZ::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{ m_people.RemoveFamilyFromFolder(family, folder); }
QList<CObjectID> CTheDocumentWKZ::GetFamilyFolders(const CObjectID& family)
{ return m_people.GetFamilyFolders(family); }
QList<CObjectID> CTheDocumentWKZ::GetFamilies()
{ return m_people.GetFamilies(); }
QList<CObjectID> CTheDocumentWKZ::GetFamiliesInSet(const CObjectID& set)
{ return m_people.GetFamiliesInSet(set); }
QList<CObjectID> CTheDocumentWKZ::GetFamiliesWithFolder(const CObjectID& folder)
{ return m_people.GetFamiliesWithFolder(folder); }
QList<CObjectID> CTheDocumentWKZ::GetFamiliesWithoutFolder()
{ return m_people.GetFamiliesWithoutFolder(); }
bool CTheDocumentWKZ::FamilyExists(const CObjectID& family)
{ return m_people.FamilyExists(family); }
// Returns a single id, while GetFamilyFolders returns a list: a family is asked for its one set
// but may have several folders.
CObjectID CTheDocumentWKZ::GetFamilySetOfFamily(const CObjectID& family)
{ return m_people.GetFamilySetOfFamily(family); }
CFamilyRecord CTheDocumentWKZ::GetFamilyRecord(const CObjectID& family)
{ return m_people.GetFamilyRecord(family); }
CStringA CTheDocumentWKZ::GetFamilyGID(const CObjectID& family)
{ return m_people.GetFamilyGID(family); }
CObjectID CTheDocumentWKZ::FindFamilyByGID(const CStringA& gid)
{ return m_people.FindFamilyByGID(gid); }
CStringW CTheDocumentWKZ::GetOrCreateFamilyKey(const CObjectID& family)
{ return m_people.GetOrCreateFamilyKey(family); }
CStringW CTheDocumentWKZ::RenewFamilyKey(const CObjectID& family)
{ return m_people.RenewFamilyKey(family); }
CStringW CTheDocumentWKZ::GetFamilyKey(const CObjectID& family)
{ return m_people.GetFamilyKey(family); }
CObjectID CTheDocumentWKZ::FindFamilyByKey(const CStringW& key)
{ return m_people.FindFamilyByKey(key); }
// Label and name are separate values with separate setters. RenameFamily goes with GetFamilyName,
// SetFamilyLabel with this one, and the label lookups below have no counterpart for names.
CStringW CTheDocumentWKZ::GetFamilyLabel(const CObjectID& family)
{ return m_people.GetFamilyLabel(family); }
QList<CObjectID> CTheDocumentWKZ::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{ return m_people.FindFamiliesByLabelInFolder(folder, label); }
QList<CObjectID> CTheDocumentWKZ::FindFamiliesByLabel(const CStringW& label)
{ return m_people.FindFamiliesByLabel(label); }
CStringW CTheDocumentWKZ::GetFamilyName(const CObjectID& family)
{ return m_people.GetFamilyName(family); }
CDetailsValues CTheDocumentWKZ::GetFamilyDetailValues(const CObjectID& family)
{ return m_people.GetFamilyDetailValues(family); }
VARIANT CTheDocumentWKZ::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{ return m_people.GetFamilyDetailValue(family, field); }
void CTheDocumentWKZ::RenameFamily(const CObjectID& family, const CStringW& name)
{ m_people.RenameFamily(family, name); }
void CTheDocumentWKZ::SetFamilyKey(const CObjectID& family, const CStringW& key)
{ m_people.SetFamilyKey(family, key); }
void CTheDocumentWKZ::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{ m_people.SetFamilyLabel(family, label); }
void CTheDocumentWKZ::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{ m_people.SetFamilyDetailValues(family, values); }
void CTheDocumentWKZ::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
{ m_people.SetFamilyDetailValue(family, field, value); }
std::set<CStringW> CTheDocumentWKZ::GetFamilyTags(const CObjectID& family)
{ return m_people.GetFamilyTags(family); }
void CTheDocumentWKZ::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{ m_people.SetFamilyTags(family, tags); }
QList<CObjectID> CTheDocumentWKZ::GetFamilyItems(const CObjectID& family)
{ return m_people.GetFamilyItems(family); }
void CTheDocumentWKZ::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{ m_people.AddFamilyItem(family, item); }
void CTheDocumentWKZ::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{ m_people.RemoveFamilyItem(family, item); }
// The information belongs to the pair of family and item, so an item in two families is asked
// about once for each. Both ids are needed, family first.
CFamilyMemberInfo CTheDocumentWKZ::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{ return m_people.GetFamilyMemberInfo(family, item); }
void CTheDocumentWKZ::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info)
{ m_people.SetFamilyMemberInfo(family, item, info); }
QList<CObjectID> CTheDocumentWKZ::GetItemFamilies(const CObjectID& item)
{ return m_people.GetItemFamilies(item); }
QList<CObjectID> CTheDocumentWKZ::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{ return m_people.GetItemFamiliesInSet(item, set); }
CObjectID CTheDocumentWKZ::GetItemFamily(const CObjectID& item)
{ return m_people.GetItemFamily(item); }
// Takes no family, so it cannot tell about a particular one. For that, search the result of
// GetItemFamilies or GetFamilyItems.
bool CTheDocumentWKZ::IsItemInFamily(const CObjectID& item)
{ return m_people.IsItemInFamily(item); }
void CTheDocumentWKZ::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{ m_people.SetFamilyFolder(family, folder); }
CObjectID CTheDocumentWKZ::GetFamilyFolder(const CObjectID& family)
{ return m_people.GetFamilyFolder(family); }
bool CTheDocumentWKZ::HasFamilyFolder(const CObjectID& family)
{ return m_people.HasFamilyFolder(family); }
QList<CObjectID> CTheDocumentWKZ::FindFamiliesByIdText(const CStringW& text)
{ return m_people.FindFamiliesByIdText(text); }
CObjectID CTheDocumentWKZ::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{ return m_people.InsertFamily(record, set, folder); }
// The query is handed out as a shared pointer and no copy of that pointer is kept here. It lives
// until the last holder lets go of it, so the caller must hold on to it while using it.
QSharedPointer<LookupSubjectQuery> CTheDocumentWKZ::CreateLookupSubjectQuery(const CStringW& text)
{ return m_people.CreateLookupSubjectQuery(text); }

// Answers about the matches of subjects, families and folders

bool CTheDocumentWKZ::IsFolderPhotographed(const CObjectID& folder)
{ return MatchAnswers::IsPhotographed(m_match, {MatchType::Folder, folder}); }
// The braces build the key of the object: its kind and its id. The kind is essential, as the same
// id under MatchType::Item would be another key and lead to other entries.
MatchStatus CTheDocumentWKZ::GetFolderMatchStatus(const CObjectID& folder)
{ return MatchAnswers::GetMatchStatus(m_match, {MatchType::Folder, folder}); }
CObjectID CTheDocumentWKZ::GetFolderPrimaryImage(const CObjectID& folder)
{ return MatchAnswers::GetPrimaryImage(m_match, {MatchType::Folder, folder}); }
QList<CObjectID> CTheDocumentWKZ::GetFolderMatchedImages(const CObjectID& folder)
{ return MatchAnswers::GetMatchedImages(m_match, {MatchType::Folder, folder}); }
// The reads above go through MatchAnswers, which works over the match part, but this changes the
// table and so goes straight to the part that owns it. The key is built the same way, so reading
// and clearing concern the same object.
void CTheDocumentWKZ::ClearFolderPrimaryImage(const CObjectID& folder)
{ m_match.ClearPrimaryImage({MatchType::Folder, folder}); }
bool CTheDocumentWKZ::IsItemPhotographed(const CObjectID& item)
{ return MatchAnswers::IsPhotographed(m_match, {MatchType::Item, item}); }
MatchStatus CTheDocumentWKZ::GetItemMatchStatus(const CObjectID& item)
{ return MatchAnswers::GetMatchStatus(m_match, {MatchType::Item, item}); }
CObjectID CTheDocumentWKZ::GetItemPrimaryImage(const CObjectID& item)
{ return MatchAnswers::GetPrimaryImage(m_match, {MatchType::Item, item}); }
// Gives the images matched to the item. GetItemMatches further down gives the ids of the table
// entries. Both are lists of CObjectID, so confusing them compiles.
QList<CObjectID> CTheDocumentWKZ::GetItemMatchedImages(const CObjectID& item)
{ return MatchAnswers::GetMatchedImages(m_match, {MatchType::Item, item}); }
void CTheDocumentWKZ::ClearItemPrimaryImage(const CObjectID& item)
{ m_match.ClearPrimaryImage({MatchType::Item, item}); }
bool CTheDocumentWKZ::IsFamilyPhotographed(const CObjectID& family)
{ return MatchAnswers::IsPhotographed(m_match, {MatchType::Family, family}); }
MatchStatus CTheDocumentWKZ::GetFamilyMatchStatus(const CObjectID& family)
{ return MatchAnswers::GetMatchStatus(m_match, {MatchType::Family, family}); }
CObjectID CTheDocumentWKZ::GetFamilyPrimaryImage(const CObjectID& family)
{ return MatchAnswers::GetPrimaryImage(m_match, {MatchType::Family, family}); }
QList<CObjectID> CTheDocumentWKZ::GetFamilyMatchedImages(const CObjectID& family)
{ return MatchAnswers::GetMatchedImages(m_match, {MatchType::Family, family}); }
// The family kind must be named here as in the four answers above it; a copied line that kept
// MatchType::Item would clear under the wrong key.
void CTheDocumentWKZ::ClearFamilyPrimaryImage(const CObjectID& family)
{ m_match.ClearPrimaryImage({MatchType::Family, family}); }
// Passes the store itself rather than the match part, so the search can ask about folders and
// items as well as matches. The four lists have one type, so their order is the only thing that
// tells them apart: folders to include, folders to exclude, items to include, items to exclude.
// Swapping a pair would compile and turn the selection round.
UnphotographedItems CTheDocumentWKZ::GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                            const QList<CObjectID>& excludeFolders,
                                                            const QList<CObjectID>& includeItems,
                                                            const QList<CObjectID>& excludeItems)
{ return MatchAnswers::FindUnphotographedItems(*this, includeFolders, excludeFolders, includeItems, excludeItems); }

// Detail setup and the job's own values and tags

const CDetailsSetup& CTheDocumentWKZ::GetDetailFieldSets()
{ return m_details.GetDetailFieldSets(); }
// GetDetailFieldSets returns a reference, not a copy, so a caller that needs the earlier setup
// after one of these setters should copy it first.
void CTheDocumentWKZ::SetFileDetailFields(const CDetailsFields& fields)
{ m_details.SetFileDetailFields(fields); }
void CTheDocumentWKZ::SetFolderDetailFields(const CDetailsFields& fields)
{ m_details.SetFolderDetailFields(fields); }
void CTheDocumentWKZ::SetItemDetailFields(const CDetailsFields& fields)
{ m_details.SetItemDetailFields(fields); }
void CTheDocumentWKZ::SetFamilyDetailFields(const CDetailsFields& fields)
{ m_details.SetFamilyDetailFields(fields); }
void CTheDocumentWKZ::SetImageDetailFields(const CDetailsFields& fields)
{ m_details.SetImageDetailFields(fields); }
// Tag sets exist for folders, items, families and images, one kind fewer than the field lists
// above, which also cover the file. The job's own tags are set directly with SetJobTags.
void CTheDocumentWKZ::SetFolderTagSet(const CDetailsTagSet& tags)
{ m_details.SetFolderTagSet(tags); }
void CTheDocumentWKZ::SetItemTagSet(const CDetailsTagSet& tags)
{ m_details.SetItemTagSet(tags); }
void CTheDocumentWKZ::SetFamilyTagSet(const CDetailsTagSet& tags)
{ m_details.SetFamilyTagSet(tags); }
void CTheDocumentWKZ::SetImageTagSet(const CDetailsTagSet& tags)
{ m_details.SetImageTagSet(tags); }
CDetailsValues CTheDocumentWKZ::GetJobDetailValues()
{ return m_details.GetJobDetailValues(); }
void CTheDocumentWKZ::SetJobDetailValues(const CDetailsValues& values)
{ m_details.SetJobDetailValues(values); }
// Sets a single field, while the call above hands over a whole set of values. The field id comes
// first, and the value is not checked against the field's type at this level.
void CTheDocumentWKZ::SetJobDetailValue(const CObjectID& field, const VARIANT& value)
{ m_details.SetJobDetailValue(field, value); }
std::set<CStringW> CTheDocumentWKZ::GetJobTags()
{ return m_details.GetJobTags(); }
void CTheDocumentWKZ::SetJobTags(const std::set<CStringW>& tags)
{ m_details.SetJobTags(tags); }

// Match table

void CTheDocumentWKZ::SetMatchPrimary(const CObjectID& entry, bool primary)
{ m_match.SetMatchPrimary(entry, primary); }
// Needs no kind in a key, since the method's name settles it. The ids returned are those of match
// entries, the sort SetMatchPrimary takes, and not of images.
QList<CObjectID> CTheDocumentWKZ::GetItemMatches(const CObjectID& item)
{ return m_match.GetItemMatches(item); }
QList<CObjectID> CTheDocumentWKZ::GetFamilyMatches(const CObjectID& family)
{ return m_match.GetFamilyMatches(family); }
QList<CObjectID> CTheDocumentWKZ::GetFolderMatches(const CObjectID& folder)
{ return m_match.GetFolderMatches(folder); }
