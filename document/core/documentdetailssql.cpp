// Not built yet: every operation fails with E_NOTIMPL.

#include "document/core/documentsql.h"

#include "document/core/matchtypes.h"
#include "document/core/peopletypes.h"

#include "foundation/myexception.h"


const CDetailsSetup& CTheDocumentSQL::GetDetailFieldSets()
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFileDetailFields(const CDetailsFields& fields)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFolderDetailFields(const CDetailsFields& fields)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemDetailFields(const CDetailsFields& fields)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyDetailFields(const CDetailsFields& fields)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetImageDetailFields(const CDetailsFields& fields)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFolderTagSet(const CDetailsTagSet& tags)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetItemTagSet(const CDetailsTagSet& tags)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetFamilyTagSet(const CDetailsTagSet& tags)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetImageTagSet(const CDetailsTagSet& tags)
{
    THROW_HR(E_NOTIMPL);
}

CDetailsValues CTheDocumentSQL::GetJobDetailValues()
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetJobDetailValues(const CDetailsValues& values)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetJobDetailValue(const CObjectID& field, const VARIANT& value)
{
    THROW_HR(E_NOTIMPL);
}

std::set<CStringW> CTheDocumentSQL::GetJobTags()
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SetJobTags(const std::set<CStringW>& tags)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season, int workspace, int account, int job)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace, int account, int job)
{
    THROW_HR(E_NOTIMPL);
}

void CTheDocumentSQL::SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account, int job)
{
    THROW_HR(E_NOTIMPL);
}

const CDetailsSetup& CTheDocumentSQL::GetDetailsSetup()
{
    THROW_HR(E_NOTIMPL);
}

const CDetailsSetup& CTheDocumentSQL::GetGlobalDetailsSetup()
{
    THROW_HR(E_NOTIMPL);
}

CFieldStorageSplit CTheDocumentSQL::SplitItemFields(const CDetailsValues& values, bool all)
{
    THROW_HR(E_NOTIMPL);
}

CFieldStorageSplit CTheDocumentSQL::SplitFamilyFields(const CDetailsValues& values, bool all)
{
    THROW_HR(E_NOTIMPL);
}

CFieldStorageSplit CTheDocumentSQL::SplitFolderFields(const CDetailsValues& values, bool all)
{
    THROW_HR(E_NOTIMPL);
}

CFieldStorageSplit CTheDocumentSQL::SplitImageFields(const CDetailsValues& values, bool all)
{
    THROW_HR(E_NOTIMPL);
}

const CTheDocumentSQL::JobDetails& CTheDocumentSQL::GetJobDetails()
{
    THROW_HR(E_NOTIMPL);
}
