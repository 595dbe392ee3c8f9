// Not built yet: every operation fails with E_NOTIMPL.

#include "document/core/documentsql.h"

#include "document/core/matchtypes.h"
#include "document/core/peopletypes.h"

#include "foundation/myexception.h"


QList<CObjectID> CTheDocumentSQL::GetFamilySets()
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::AddFamilySet(const CStringW& name)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveFamilySet(const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RenameFamilySet(const CObjectID& set, const CStringW& name)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetFamilySetName(const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

CFamilySetRecord CTheDocumentSQL::GetFamilySet(const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::RenewFamilySetKey(const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetFamilySetKey(const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindFamilySetByKey(const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name, const CDetailsValues& values)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveFamily(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::MoveFamily(const CObjectID& family, const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::CanChangeFamilies()
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::CanChangeFamily(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamilyFolders(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamilies()
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamiliesInSet(const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamiliesWithFolder(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamiliesWithoutFolder()
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::FamilyExists(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetFamilySetOfFamily(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CFamilyRecord CTheDocumentSQL::GetFamilyRecord(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CStringA CTheDocumentSQL::GetFamilyGID(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindFamilyByGID(const CStringA& gid)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetOrCreateFamilyKey(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::RenewFamilyKey(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetFamilyKey(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindFamilyByKey(const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetFamilyLabel(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::FindFamiliesByLabel(const CStringW& label)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetFamilyName(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CDetailsValues CTheDocumentSQL::GetFamilyDetailValues(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

VARIANT CTheDocumentSQL::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RenameFamily(const CObjectID& family, const CStringW& name)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyKey(const CObjectID& family, const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value)
{
    THROW_HR(E_NOTIMPL);
}

std::set<CStringW> CTheDocumentSQL::GetFamilyTags(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamilyItems(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CFamilyMemberInfo CTheDocumentSQL::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemFamilies(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetItemFamily(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::IsItemInFamily(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetFamilyFolder(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::HasFamilyFolder(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::IsFamilyPhotographed(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

MatchStatus CTheDocumentSQL::GetFamilyMatchStatus(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetFamilyPrimaryImage(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamilyMatchedImages(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::ClearFamilyPrimaryImage(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::FindFamiliesByIdText(const CStringW& text)
{
    THROW_HR(E_NOTIMPL);
}

CPoseSet CTheDocumentSQL::GetFamilyImagePoses(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::InsertFamilySet(const CFamilySetRecord& record)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindFamilyByKeyInAnyJob(const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

int CTheDocumentSQL::GetJobOfFamily(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::ResetFamilyIdIndex()
{
    THROW_HR(E_NOTIMPL);
}

CFamilyRecord& CTheDocumentSQL::GetCachedFamilyRecord(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::DropItemFromFamilyCaches(const CObjectID&)
{
}

void CTheDocumentSQL::NoteNewItemForFamilies(const CObjectID&)
{
}

void CTheDocumentSQL::DropFolderFromFamilyCaches(const CObjectID&)
{
}
