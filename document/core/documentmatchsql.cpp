// Not built yet: every operation fails with E_NOTIMPL.

#include "document/core/documentsql.h"

#include "document/core/matchtypes.h"
#include "document/core/peopletypes.h"

#include "foundation/myexception.h"


bool CTheDocumentSQL::IsFolderPhotographed(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

MatchStatus CTheDocumentSQL::GetFolderMatchStatus(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetFolderPrimaryImage(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFolderMatchedImages(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::ClearFolderPrimaryImage(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CPoseSet CTheDocumentSQL::GetFolderImagePoses(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

CObjectID CTheDocumentSQL::GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::ItemHasMatches(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetItemMatches(const CObjectID& item)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::FamilyHasMatches(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFamilyMatches(const CObjectID& family)
{
    THROW_HR(E_NOTIMPL);
}

bool CTheDocumentSQL::FolderHasMatches(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

QList<CObjectID> CTheDocumentSQL::GetFolderMatches(const CObjectID& folder)
{
    THROW_HR(E_NOTIMPL);
}

MatchEntry CTheDocumentSQL::GetMatchEntry(const CObjectID& image)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::DropObjectMatches(MatchType, const CObjectID&)
{
}
