// Not built yet: every operation fails with E_NOTIMPL.

#include "document/core/documentsql.h"

#include "document/core/matchtypes.h"
#include "document/core/peopletypes.h"

#include "foundation/myexception.h"


CObjectID CTheDocumentSQL::AddItemWithFlags(const CObjectID& folder, bool flags)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemFolders(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveItemRelationships(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemRelationshipFolders(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::RemoveItem(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItems()
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFolderItems(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemsWithFolder(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFolderRelatedItems(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemsWithoutFolder()
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::ItemExists(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemFlags(const CObjectID& item, bool flags)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::GetItemFlags(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CSubjectRecord CTheDocumentSQL::GetItemRecord(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CStringA CTheDocumentSQL::GetItemGID(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindItemByGID(const CStringA& gid)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::RenewItemKey(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemKey(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindItemByKey(const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemLabel(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::FindItemsInFolderByText(const CObjectID& folder, const CStringW& text)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::FindItemsByLabel(const CStringW& label)
{
    THROW_HR(E_NOTIMPL);
}

CDetailsValues CTheDocumentSQL::GetItemDetailValues(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

VARIANT CTheDocumentSQL::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemKey(const CObjectID& item, const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemLabel(const CObjectID& item, const CStringW& label)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemLastName(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemFirstName(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemMiddleName(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemSortName(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemFolderSet(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemRelationships(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetItemFolder(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::HasItemFolder(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::IsItemPhotographed(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

MatchStatus CTheDocumentSQL::GetItemMatchStatus(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetItemPrimaryImage(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemMatchedImages(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::ClearItemPrimaryImage(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::FindItemByIdText(const CStringW& text)
{
    THROW_HR(E_NOTIMPL);
}

UnphotographedItems CTheDocumentSQL::GetUnphotographedItems(const QList<CObjectID>& includeFolders, const QList<CObjectID>& excludeFolders, const QList<CObjectID>& includeItems, const QList<CObjectID>& excludeItems)
{
    THROW_HR(E_NOTIMPL);
}

CPoseSet CTheDocumentSQL::GetItemImagePoses(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
{
    THROW_HR(E_NOTIMPL);
}

HeightSettings CTheDocumentSQL::GetHeightSettings()
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetHeightSettings(const HeightSettings& settings)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::SetItemHeight(const CObjectID& item, const CStringW& height)
{
    THROW_HR(E_NOTIMPL);
}

CStringW CTheDocumentSQL::GetItemHeight(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::FindItemByKeyInAnyJob(const CStringW& key)
{
    THROW_HR(E_NOTIMPL);
}

int CTheDocumentSQL::GetJobOfItem(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::InvalidateItemTextCache(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::InvalidateItemTextCaches()
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::DropItemTextCaches()
{
    THROW_HR(E_NOTIMPL);
}

CSubjectRecord& CTheDocumentSQL::GetCachedItemRecord(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::DropFolderFromItemCaches(const CObjectID&)
{
}
