// The operations of the details, people and match topics, forwarded to the store's parts.

#include "document/core/documentsql.h"

#include "document/match/matchsql.h"
#include "document/people/peoplesql.h"

// Detail fields and tag sets

const CDetailsSetup& CTheDocumentSQL::GetDetailFieldSets()
{ return m_details->GetDetailsSetup(); }
void CTheDocumentSQL::SetFileDetailFields(const CDetailsFields& fields)
{ m_details->SetDetailFields(CDetailsSql::FieldSetJob, fields); }
void CTheDocumentSQL::SetFolderDetailFields(const CDetailsFields& fields)
{ m_details->SetDetailFields(CDetailsSql::FieldSetFolders, fields); }
void CTheDocumentSQL::SetItemDetailFields(const CDetailsFields& fields)
{ m_details->SetDetailFields(CDetailsSql::FieldSetSubjects, fields); }
void CTheDocumentSQL::SetFamilyDetailFields(const CDetailsFields& fields)
{ m_details->SetDetailFields(CDetailsSql::FieldSetFamilies, fields); }
void CTheDocumentSQL::SetImageDetailFields(const CDetailsFields& fields)
{ m_details->SetDetailFields(CDetailsSql::FieldSetImages, fields); }
void CTheDocumentSQL::SetFolderTagSet(const CDetailsTagSet& tags)
{ m_details->SetTagSet(CDetailsSql::FieldSetFolders, tags); }
void CTheDocumentSQL::SetItemTagSet(const CDetailsTagSet& tags)
{ m_details->SetTagSet(CDetailsSql::FieldSetSubjects, tags); }
void CTheDocumentSQL::SetFamilyTagSet(const CDetailsTagSet& tags)
{ m_details->SetTagSet(CDetailsSql::FieldSetFamilies, tags); }
void CTheDocumentSQL::SetImageTagSet(const CDetailsTagSet& tags)
{ m_details->SetTagSet(CDetailsSql::FieldSetImages, tags); }

// Job detail values and tags

CDetailsValues CTheDocumentSQL::GetJobDetailValues()
{ return m_details->GetJobDetailValues(); }
void CTheDocumentSQL::SetJobDetailValues(const CDetailsValues& values)
{ m_details->SetJobDetailValues(values); }
void CTheDocumentSQL::SetJobDetailValue(const CObjectID& field, const VARIANT& value)
{ m_details->SetJobDetailValue(field, value); }
std::set<CStringW> CTheDocumentSQL::GetJobTags()
{ return m_details->GetJobTags(); }
void CTheDocumentSQL::SetJobTags(const std::set<CStringW>& tags)
{ m_details->SetJobTags(tags); }

// Folders

CObjectID CTheDocumentSQL::AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values)
{ return m_people->AddFolder(parent, name, values); }
void CTheDocumentSQL::RemoveFolder(const CObjectID& folder)
{ m_people->RemoveFolder(folder); }
void CTheDocumentSQL::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{ m_people->MoveFolder(folder, parent); }
bool CTheDocumentSQL::CanChangeFolders()
{ return m_people->CanChangeFolders(); }
bool CTheDocumentSQL::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{ return m_people->CanMoveFolder(folder, parent); }
QList<CObjectID> CTheDocumentSQL::GetFolders()
{ return m_people->GetIds(CPeopleSql::Kind::Folder); }
bool CTheDocumentSQL::FolderExists(const CObjectID& folder)
{ return m_people->Exists(CPeopleSql::Kind::Folder, folder); }
QList<CObjectID> CTheDocumentSQL::GetChildFolders(const CObjectID& parent)
{ return m_people->GetChildFolders(parent); }
CObjectID CTheDocumentSQL::GetParentFolder(const CObjectID& folder)
{ return m_people->GetParentFolder(folder); }
QList<CObjectID> CTheDocumentSQL::GetTopFolders()
{ return m_people->GetTopFolders(); }
CFolderRecord CTheDocumentSQL::GetFolderRecord(const CObjectID& folder)
{ return m_people->GetFolderRecord(folder); }
CStringA CTheDocumentSQL::GetFolderGID(const CObjectID& folder)
{ return m_people->GetGid(CPeopleSql::Kind::Folder, folder); }
CObjectID CTheDocumentSQL::FindFolderByGID(const CStringA& gid)
{ return m_people->FindByGid(CPeopleSql::Kind::Folder, gid); }
CStringW CTheDocumentSQL::GetOrCreateFolderKey(const CObjectID& folder)
{ return m_people->GetKey(CPeopleSql::Kind::Folder, folder); }
CStringW CTheDocumentSQL::RenewFolderKey(const CObjectID& folder)
{ return m_people->RenewKey(CPeopleSql::Kind::Folder, folder); }
CStringW CTheDocumentSQL::GetFolderKey(const CObjectID& folder)
{ return m_people->GetKey(CPeopleSql::Kind::Folder, folder); }
CObjectID CTheDocumentSQL::FindFolderByKey(const CStringW& key)
{ return m_people->FindByKey(CPeopleSql::Kind::Folder, key); }
CStringW CTheDocumentSQL::GetFolderName(const CObjectID& folder)
{ return m_people->GetFolderName(folder); }
CDetailsValues CTheDocumentSQL::GetFolderDetailValues(const CObjectID& folder)
{ return m_people->GetDetailValues(CPeopleSql::Kind::Folder, folder); }
VARIANT CTheDocumentSQL::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
{ return m_people->GetDetailValue(CPeopleSql::Kind::Folder, folder, field); }
void CTheDocumentSQL::RenameFolder(const CObjectID& folder, const CStringW& name)
{ m_people->RenameFolder(folder, name); }
void CTheDocumentSQL::SetFolderKey(const CObjectID& folder, const CStringW& key)
{ m_people->SetKey(CPeopleSql::Kind::Folder, folder, key); }
void CTheDocumentSQL::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{ m_people->SetDetailValues(CPeopleSql::Kind::Folder, folder, values); }
void CTheDocumentSQL::SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value)
{ m_people->SetDetailValue(CPeopleSql::Kind::Folder, folder, field, value); }
std::set<CStringW> CTheDocumentSQL::GetFolderTags(const CObjectID& folder)
{ return m_people->GetFolderTags(folder); }
void CTheDocumentSQL::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{ m_people->SetFolderTags(folder, tags); }
void CTheDocumentSQL::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{ m_people->SetFolderExcludeOnline(folder, flags); }
DWORD CTheDocumentSQL::GetFolderExcludeOnline(const CObjectID& folder)
{ return m_people->GetFolderExcludeOnline(folder); }
void CTheDocumentSQL::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{ m_people->SetFolderPresentOnline(folder, flags); }
DWORD CTheDocumentSQL::GetFolderPresentOnline(const CObjectID& folder)
{ return m_people->GetFolderPresentOnline(folder); }
bool CTheDocumentSQL::IsFolderPhotographed(const CObjectID& folder)
{ return m_match->IsObjectPhotographed(MatchType::Folder, folder); }
MatchStatus CTheDocumentSQL::GetFolderMatchStatus(const CObjectID& folder)
{ return m_match->GetObjectMatchStatus(MatchType::Folder, folder); }
CObjectID CTheDocumentSQL::GetFolderPrimaryImage(const CObjectID& folder)
{ return m_match->GetObjectPrimaryImage(MatchType::Folder, folder); }
QList<CObjectID> CTheDocumentSQL::GetFolderMatchedImages(const CObjectID& folder)
{ return m_match->GetObjectMatchedImages(MatchType::Folder, folder); }
void CTheDocumentSQL::ClearFolderPrimaryImage(const CObjectID& folder)
{ m_match->ClearObjectPrimaryImage(MatchType::Folder, folder); }
CPoseSet CTheDocumentSQL::GetFolderImagePoses(const CObjectID& folder)
{ return m_match->GetObjectImagePoses(MatchType::Folder, folder); }
CObjectID CTheDocumentSQL::GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
{ return m_match->GetObjectImageWithPose(MatchType::Folder, folder, pose); }

// Subjects

CObjectID CTheDocumentSQL::AddItemWithFlags(const CObjectID& folder, bool flags)
{ return m_people->AddItemWithFlags(folder, flags); }
CObjectID CTheDocumentSQL::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{ return m_people->AddItemWithId(folder, idValue, label); }
CObjectID CTheDocumentSQL::AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values)
{ return m_people->AddItemWithValues(folder, label, values); }
void CTheDocumentSQL::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{ m_people->AddItemToFolder(item, folder); }
bool CTheDocumentSQL::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{ return m_people->IsItemInFolder(item, folder); }
void CTheDocumentSQL::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{ m_people->RemoveItemFromFolder(item, folder); }
QList<CObjectID> CTheDocumentSQL::GetItemFolders(const CObjectID& item)
{ return m_people->GetItemFolders(item); }
void CTheDocumentSQL::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{ m_people->AddItemRelationship(item, folder); }
void CTheDocumentSQL::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{ m_people->SetItemRelationship(item, folder, text); }
bool CTheDocumentSQL::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{ return m_people->HasItemRelationship(item, folder); }
CStringW CTheDocumentSQL::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{ return m_people->GetItemRelationship(item, folder); }
void CTheDocumentSQL::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{ m_people->RemoveItemRelationship(item, folder); }
void CTheDocumentSQL::RemoveItemRelationships(const CObjectID& item)
{ m_people->RemoveItemRelationships(item); }
QList<CObjectID> CTheDocumentSQL::GetItemRelationshipFolders(const CObjectID& item)
{ return m_people->GetItemRelationshipFolders(item); }
void CTheDocumentSQL::RemoveItem(const CObjectID& item)
{ m_people->RemoveItem(item); }
QList<CObjectID> CTheDocumentSQL::GetItems()
{ return m_people->GetIds(CPeopleSql::Kind::Subject); }
QList<CObjectID> CTheDocumentSQL::GetFolderItems(const CObjectID& folder)
{ return m_people->GetFolderItems(folder); }
QList<CObjectID> CTheDocumentSQL::GetItemsWithFolder(const CObjectID& folder)
{ return m_people->GetItemsWithFolder(folder); }
QList<CObjectID> CTheDocumentSQL::GetFolderRelatedItems(const CObjectID& folder)
{ return m_people->GetFolderRelatedItems(folder); }
QList<CObjectID> CTheDocumentSQL::GetItemsWithoutFolder()
{ return m_people->GetItemsWithoutFolder(); }
bool CTheDocumentSQL::ItemExists(const CObjectID& item)
{ return m_people->Exists(CPeopleSql::Kind::Subject, item); }
void CTheDocumentSQL::SetItemFlags(const CObjectID& item, bool flags)
{ m_people->SetItemFlags(item, flags); }
bool CTheDocumentSQL::GetItemFlags(const CObjectID& item)
{ return m_people->GetItemFlags(item); }
CSubjectRecord CTheDocumentSQL::GetItemRecord(const CObjectID& item)
{ return m_people->GetItemRecord(item); }
CStringA CTheDocumentSQL::GetItemGID(const CObjectID& item)
{ return m_people->GetGid(CPeopleSql::Kind::Subject, item); }
CObjectID CTheDocumentSQL::FindItemByGID(const CStringA& gid)
{ return m_people->FindByGid(CPeopleSql::Kind::Subject, gid); }
CStringW CTheDocumentSQL::RenewItemKey(const CObjectID& item)
{ return m_people->RenewKey(CPeopleSql::Kind::Subject, item); }
CStringW CTheDocumentSQL::GetItemKey(const CObjectID& item)
{ return m_people->GetKey(CPeopleSql::Kind::Subject, item); }
CObjectID CTheDocumentSQL::FindItemByKey(const CStringW& key)
{ return m_people->FindByKey(CPeopleSql::Kind::Subject, key); }
CStringW CTheDocumentSQL::GetItemLabel(const CObjectID& item)
{ return m_people->GetItemLabel(item); }
QList<CObjectID> CTheDocumentSQL::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{ return m_people->FindItemsInFolderByText(folder, text); }
QList<CObjectID> CTheDocumentSQL::FindItemsByLabel(const CStringW& label)
{ return m_people->FindItemsByLabel(label); }
CDetailsValues CTheDocumentSQL::GetItemDetailValues(const CObjectID& item)
{ return m_people->GetDetailValues(CPeopleSql::Kind::Subject, item); }
VARIANT CTheDocumentSQL::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{ return m_people->GetDetailValue(CPeopleSql::Kind::Subject, item, field); }
void CTheDocumentSQL::SetItemKey(const CObjectID& item, const CStringW& key)
{ m_people->SetKey(CPeopleSql::Kind::Subject, item, key); }
void CTheDocumentSQL::SetItemLabel(const CObjectID& item, const CStringW& label)
{ m_people->SetItemLabel(item, label); }
void CTheDocumentSQL::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{ m_people->SetDetailValues(CPeopleSql::Kind::Subject, item, values); }
void CTheDocumentSQL::SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
{ m_people->SetDetailValue(CPeopleSql::Kind::Subject, item, field, value); }
CStringW CTheDocumentSQL::GetItemLastName(const CObjectID& item)
{ return m_people->GetItemLastName(item); }
CStringW CTheDocumentSQL::GetItemFirstName(const CObjectID& item)
{ return m_people->GetItemFirstName(item); }
CStringW CTheDocumentSQL::GetItemMiddleName(const CObjectID& item)
{ return m_people->GetItemMiddleName(item); }
CStringW CTheDocumentSQL::GetItemSortName(const CObjectID& item)
{ return m_people->GetItemSortName(item); }
QList<CObjectID> CTheDocumentSQL::GetItemFolderSet(const CObjectID& item)
{ return m_people->GetItemFolderSet(item); }
QList<CObjectID> CTheDocumentSQL::GetItemRelationships(const CObjectID& item)
{ return m_people->GetItemRelationships(item); }
void CTheDocumentSQL::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{ m_people->SetItemFolder(item, folder); }
CObjectID CTheDocumentSQL::GetItemFolder(const CObjectID& item)
{ return m_people->GetItemFolder(item); }
bool CTheDocumentSQL::HasItemFolder(const CObjectID& item)
{ return m_people->HasItemFolder(item); }
bool CTheDocumentSQL::IsItemPhotographed(const CObjectID& item)
{ return m_match->IsObjectPhotographed(MatchType::Item, item); }
MatchStatus CTheDocumentSQL::GetItemMatchStatus(const CObjectID& item)
{ return m_match->GetObjectMatchStatus(MatchType::Item, item); }
CObjectID CTheDocumentSQL::GetItemPrimaryImage(const CObjectID& item)
{ return m_match->GetObjectPrimaryImage(MatchType::Item, item); }
QList<CObjectID> CTheDocumentSQL::GetItemMatchedImages(const CObjectID& item)
{ return m_match->GetObjectMatchedImages(MatchType::Item, item); }
void CTheDocumentSQL::ClearItemPrimaryImage(const CObjectID& item)
{ m_match->ClearObjectPrimaryImage(MatchType::Item, item); }
QList<CObjectID> CTheDocumentSQL::FindItemByIdText(const CStringW& text)
{ return m_people->FindItemByIdText(text); }
UnphotographedItems CTheDocumentSQL::GetUnphotographedItems(const QList<CObjectID>& includeFolders, const QList<CObjectID>& excludeFolders, const QList<CObjectID>& includeItems, const QList<CObjectID>& excludeItems)
{ return m_match->GetUnphotographedItems(includeFolders, excludeFolders, includeItems, excludeItems); }
CPoseSet CTheDocumentSQL::GetItemImagePoses(const CObjectID& item)
{ return m_match->GetObjectImagePoses(MatchType::Item, item); }
CObjectID CTheDocumentSQL::GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
{ return m_match->GetObjectImageWithPose(MatchType::Item, item, pose); }
HeightSettings CTheDocumentSQL::GetHeightSettings()
{ return m_people->GetHeightSettings(); }
void CTheDocumentSQL::SetHeightSettings(const HeightSettings& settings)
{ m_people->SetHeightSettings(settings); }
bool CTheDocumentSQL::SetItemHeight(const CObjectID& item, const CStringW& height)
{ return m_people->SetItemHeight(item, height); }
CStringW CTheDocumentSQL::GetItemHeight(const CObjectID& item)
{ return m_people->GetItemHeight(item); }
QSharedPointer<LookupSubjectQuery> CTheDocumentSQL::CreateLookupSubjectQuery(const CStringW& text)
{ return m_people->CreateLookupSubjectQuery(text); }

// Family sets

QList<CObjectID> CTheDocumentSQL::GetFamilySets()
{ return m_people->GetFamilySets(); }
CObjectID CTheDocumentSQL::AddFamilySet(const CStringW& name)
{ return m_people->AddFamilySet(name); }
void CTheDocumentSQL::RemoveFamilySet(const CObjectID& set)
{ m_people->RemoveFamilySet(set); }
void CTheDocumentSQL::RenameFamilySet(const CObjectID& set, const CStringW& name)
{ m_people->RenameFamilySet(set, name); }
CStringW CTheDocumentSQL::GetFamilySetName(const CObjectID& set)
{ return m_people->GetFamilySetName(set); }
CFamilySetRecord CTheDocumentSQL::GetFamilySet(const CObjectID& set)
{ return m_people->GetFamilySet(set); }
CStringW CTheDocumentSQL::RenewFamilySetKey(const CObjectID& set)
{ return m_people->RenewFamilySetKey(set); }
CStringW CTheDocumentSQL::GetFamilySetKey(const CObjectID& set)
{ return m_people->GetFamilySetKey(set); }
CObjectID CTheDocumentSQL::FindFamilySetByKey(const CStringW& key)
{ return m_people->FindFamilySetByKey(key); }

// Families

CObjectID CTheDocumentSQL::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name, const CDetailsValues& values)
{ return m_people->AddFamily(set, folder, name, values); }
void CTheDocumentSQL::RemoveFamily(const CObjectID& family)
{ m_people->RemoveFamily(family); }
void CTheDocumentSQL::MoveFamily(const CObjectID& family, const CObjectID& set)
{ m_people->MoveFamily(family, set); }
bool CTheDocumentSQL::CanChangeFamilies()
{ return m_people->CanChangeFamilies(); }
bool CTheDocumentSQL::CanChangeFamily(const CObjectID& family)
{ return m_people->CanChangeFamily(family); }
void CTheDocumentSQL::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{ m_people->AddFamilyToFolder(family, folder); }
bool CTheDocumentSQL::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{ return m_people->IsFamilyInFolder(family, folder); }
void CTheDocumentSQL::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{ m_people->RemoveFamilyFromFolder(family, folder); }
QList<CObjectID> CTheDocumentSQL::GetFamilyFolders(const CObjectID& family)
{ return m_people->GetFamilyFolders(family); }
QList<CObjectID> CTheDocumentSQL::GetFamilies()
{ return m_people->GetIds(CPeopleSql::Kind::Family); }
QList<CObjectID> CTheDocumentSQL::GetFamiliesInSet(const CObjectID& set)
{ return m_people->GetFamiliesInSet(set); }
QList<CObjectID> CTheDocumentSQL::GetFamiliesWithFolder(const CObjectID& folder)
{ return m_people->GetFamiliesWithFolder(folder); }
QList<CObjectID> CTheDocumentSQL::GetFamiliesWithoutFolder()
{ return m_people->GetFamiliesWithoutFolder(); }
bool CTheDocumentSQL::FamilyExists(const CObjectID& family)
{ return m_people->Exists(CPeopleSql::Kind::Family, family); }
CObjectID CTheDocumentSQL::GetFamilySetOfFamily(const CObjectID& family)
{ return m_people->GetFamilySetOfFamily(family); }
CFamilyRecord CTheDocumentSQL::GetFamilyRecord(const CObjectID& family)
{ return m_people->GetFamilyRecord(family); }
CStringA CTheDocumentSQL::GetFamilyGID(const CObjectID& family)
{ return m_people->GetGid(CPeopleSql::Kind::Family, family); }
CObjectID CTheDocumentSQL::FindFamilyByGID(const CStringA& gid)
{ return m_people->FindByGid(CPeopleSql::Kind::Family, gid); }
CStringW CTheDocumentSQL::GetOrCreateFamilyKey(const CObjectID& family)
{ return m_people->GetKey(CPeopleSql::Kind::Family, family); }
CStringW CTheDocumentSQL::RenewFamilyKey(const CObjectID& family)
{ return m_people->RenewKey(CPeopleSql::Kind::Family, family); }
CStringW CTheDocumentSQL::GetFamilyKey(const CObjectID& family)
{ return m_people->GetKey(CPeopleSql::Kind::Family, family); }
CObjectID CTheDocumentSQL::FindFamilyByKey(const CStringW& key)
{ return m_people->FindByKey(CPeopleSql::Kind::Family, key); }
CStringW CTheDocumentSQL::GetFamilyLabel(const CObjectID& family)
{ return m_people->GetFamilyLabel(family); }
QList<CObjectID> CTheDocumentSQL::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{ return m_people->FindFamiliesByLabelInFolder(folder, label); }
QList<CObjectID> CTheDocumentSQL::FindFamiliesByLabel(const CStringW& label)
{ return m_people->FindFamiliesByLabel(label); }
CStringW CTheDocumentSQL::GetFamilyName(const CObjectID& family)
{ return m_people->GetFamilyName(family); }
CDetailsValues CTheDocumentSQL::GetFamilyDetailValues(const CObjectID& family)
{ return m_people->GetDetailValues(CPeopleSql::Kind::Family, family); }
VARIANT CTheDocumentSQL::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{ return m_people->GetDetailValue(CPeopleSql::Kind::Family, family, field); }
void CTheDocumentSQL::RenameFamily(const CObjectID& family, const CStringW& name)
{ m_people->RenameFamily(family, name); }
void CTheDocumentSQL::SetFamilyKey(const CObjectID& family, const CStringW& key)
{ m_people->SetKey(CPeopleSql::Kind::Family, family, key); }
void CTheDocumentSQL::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{ m_people->SetFamilyLabel(family, label); }
void CTheDocumentSQL::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{ m_people->SetDetailValues(CPeopleSql::Kind::Family, family, values); }
void CTheDocumentSQL::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
{ m_people->SetDetailValue(CPeopleSql::Kind::Family, family, field, value); }
std::set<CStringW> CTheDocumentSQL::GetFamilyTags(const CObjectID& family)
{ return m_people->GetFamilyTags(family); }
void CTheDocumentSQL::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{ m_people->SetFamilyTags(family, tags); }
QList<CObjectID> CTheDocumentSQL::GetFamilyItems(const CObjectID& family)
{ return m_people->GetFamilyItems(family); }
void CTheDocumentSQL::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{ m_people->AddFamilyItem(family, item); }
void CTheDocumentSQL::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{ m_people->RemoveFamilyItem(family, item); }
CFamilyMemberInfo CTheDocumentSQL::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{ return m_people->GetFamilyMemberInfo(family, item); }
void CTheDocumentSQL::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info)
{ m_people->SetFamilyMemberInfo(family, item, info); }
QList<CObjectID> CTheDocumentSQL::GetItemFamilies(const CObjectID& item)
{ return m_people->GetItemFamilies(item); }
QList<CObjectID> CTheDocumentSQL::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{ return m_people->GetItemFamiliesInSet(item, set); }
CObjectID CTheDocumentSQL::GetItemFamily(const CObjectID& item)
{ return m_people->GetItemFamily(item); }
bool CTheDocumentSQL::IsItemInFamily(const CObjectID& item)
{ return m_people->IsItemInFamily(item); }
void CTheDocumentSQL::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{ m_people->SetFamilyFolder(family, folder); }
CObjectID CTheDocumentSQL::GetFamilyFolder(const CObjectID& family)
{ return m_people->GetFamilyFolder(family); }
bool CTheDocumentSQL::HasFamilyFolder(const CObjectID& family)
{ return m_people->HasFamilyFolder(family); }
bool CTheDocumentSQL::IsFamilyPhotographed(const CObjectID& family)
{ return m_match->IsObjectPhotographed(MatchType::Family, family); }
MatchStatus CTheDocumentSQL::GetFamilyMatchStatus(const CObjectID& family)
{ return m_match->GetObjectMatchStatus(MatchType::Family, family); }
CObjectID CTheDocumentSQL::GetFamilyPrimaryImage(const CObjectID& family)
{ return m_match->GetObjectPrimaryImage(MatchType::Family, family); }
QList<CObjectID> CTheDocumentSQL::GetFamilyMatchedImages(const CObjectID& family)
{ return m_match->GetObjectMatchedImages(MatchType::Family, family); }
void CTheDocumentSQL::ClearFamilyPrimaryImage(const CObjectID& family)
{ m_match->ClearObjectPrimaryImage(MatchType::Family, family); }
QList<CObjectID> CTheDocumentSQL::FindFamiliesByIdText(const CStringW& text)
{ return m_people->FindFamiliesByIdText(text); }
CPoseSet CTheDocumentSQL::GetFamilyImagePoses(const CObjectID& family)
{ return m_match->GetObjectImagePoses(MatchType::Family, family); }
CObjectID CTheDocumentSQL::GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
{ return m_match->GetObjectImageWithPose(MatchType::Family, family, pose); }

// Matches of subjects, families and folders

bool CTheDocumentSQL::ItemHasMatches(const CObjectID& item)
{ return m_match->ObjectHasMatches(MatchType::Item, item); }
QList<CObjectID> CTheDocumentSQL::GetItemMatches(const CObjectID& item)
{ return m_match->GetObjectMatches(MatchType::Item, item); }
bool CTheDocumentSQL::FamilyHasMatches(const CObjectID& family)
{ return m_match->ObjectHasMatches(MatchType::Family, family); }
QList<CObjectID> CTheDocumentSQL::GetFamilyMatches(const CObjectID& family)
{ return m_match->GetObjectMatches(MatchType::Family, family); }
bool CTheDocumentSQL::FolderHasMatches(const CObjectID& folder)
{ return m_match->ObjectHasMatches(MatchType::Folder, folder); }
QList<CObjectID> CTheDocumentSQL::GetFolderMatches(const CObjectID& folder)
{ return m_match->GetObjectMatches(MatchType::Folder, folder); }

// Whole-record inserts of the merge and the import

CObjectID CTheDocumentSQL::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{ return m_people->InsertFolder(record, parent); }
CObjectID CTheDocumentSQL::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{ return m_people->InsertItem(record, folder); }
CObjectID CTheDocumentSQL::InsertFamilySet(const CFamilySetRecord& record)
{ return m_people->InsertFamilySet(record); }
CObjectID CTheDocumentSQL::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{ return m_people->InsertFamily(record, set, folder); }

// The store's own operations of the parts' topics

void CTheDocumentSQL::LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season,
                                       int workspace, int account, int job)
{ m_details->LoadDetailFields(fields, tags, fieldSet, season, workspace, account, job); }

void CTheDocumentSQL::SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace,
                                       int account, int job)
{ m_details->SaveDetailFields(fields, fieldSet, season, workspace, account, job); }

void CTheDocumentSQL::SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account,
                                 int job)
{ m_details->SaveTagSet(tags, fieldSet, season, workspace, account, job); }
const CDetailsSetup& CTheDocumentSQL::GetGlobalDetailsSetup()
{ return m_details->GetGlobalDetailsSetup(); }
CFieldStorageSplit CTheDocumentSQL::SplitItemFields(const CDetailsValues& values, bool all)
{ return m_details->SplitFields(CDetailsSql::FieldSetSubjects, values, all); }
CFieldStorageSplit CTheDocumentSQL::SplitFamilyFields(const CDetailsValues& values, bool all)
{ return m_details->SplitFields(CDetailsSql::FieldSetFamilies, values, all); }
CFieldStorageSplit CTheDocumentSQL::SplitFolderFields(const CDetailsValues& values, bool all)
{ return m_details->SplitFields(CDetailsSql::FieldSetFolders, values, all); }
CFieldStorageSplit CTheDocumentSQL::SplitImageFields(const CDetailsValues& values, bool all)
{ return m_details->SplitFields(CDetailsSql::FieldSetImages, values, all); }
CObjectID CTheDocumentSQL::FindItemByKeyInAnyJob(const CStringW& key)
{ return m_people->FindByKeyInAnyJob(CPeopleSql::Kind::Subject, key); }
CObjectID CTheDocumentSQL::FindFamilyByKeyInAnyJob(const CStringW& key)
{ return m_people->FindByKeyInAnyJob(CPeopleSql::Kind::Family, key); }
CObjectID CTheDocumentSQL::FindFolderByKeyInAnyJob(const CStringW& key)
{ return m_people->FindByKeyInAnyJob(CPeopleSql::Kind::Folder, key); }
int CTheDocumentSQL::GetJobOfItem(const CObjectID& item)
{ return m_people->GetJobOf(CPeopleSql::Kind::Subject, item); }
int CTheDocumentSQL::GetJobOfFamily(const CObjectID& family)
{ return m_people->GetJobOf(CPeopleSql::Kind::Family, family); }
int CTheDocumentSQL::GetJobOfFolder(const CObjectID& folder)
{ return m_people->GetJobOf(CPeopleSql::Kind::Folder, folder); }

void CTheDocumentSQL::ResetPeopleCaches()
{
    m_people->Reset();
    m_match->Reset();
    m_details->Reset();
}

void CTheDocumentSQL::ResetFamilyIdIndex()
{ m_people->ResetFamilyIdIndex(); }
MatchEntry CTheDocumentSQL::GetMatchEntry(const CObjectID& image)
{ return m_match->GetMatchEntry(image); }
