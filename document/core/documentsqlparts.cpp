// What the store forwards to its parts beside the tables' forwarding in documentsql.h: the
// store's own operations of the parts' topics, which the store interface does not have.

#include "document/core/documentsql.h"

// The store's own operations of the parts' topics

void CTheDocumentSQL::LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season,
                                       int workspace, int account, int job)
{
    m_details->LoadDetailFields(fields, tags, fieldSet, season, workspace, account, job);
}

void CTheDocumentSQL::SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace,
                                       int account, int job)
{
    m_details->SaveDetailFields(fields, fieldSet, season, workspace, account, job);
}

void CTheDocumentSQL::SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account,
                                 int job)
{
    m_details->SaveTagSet(tags, fieldSet, season, workspace, account, job);
}

const CDetailsSetup& CTheDocumentSQL::GetGlobalDetailsSetup()
{
    return m_details->GetGlobalDetailsSetup();
}

CFieldStorageSplit CTheDocumentSQL::SplitItemFields(const CDetailsValues& values, bool all)
{
    return m_details->SplitFields(CDetailsSql::FieldSetSubjects, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitFamilyFields(const CDetailsValues& values, bool all)
{
    return m_details->SplitFields(CDetailsSql::FieldSetFamilies, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitFolderFields(const CDetailsValues& values, bool all)
{
    return m_details->SplitFields(CDetailsSql::FieldSetFolders, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitImageFields(const CDetailsValues& values, bool all)
{
    return m_details->SplitFields(CDetailsSql::FieldSetImages, values, all);
}

CObjectID CTheDocumentSQL::FindItemByKeyInAnyJob(const CStringW& key)
{
    return m_people->FindByKeyInAnyJob(CPeopleSql::Kind::Subject, key);
}

CObjectID CTheDocumentSQL::FindFamilyByKeyInAnyJob(const CStringW& key)
{
    return m_people->FindByKeyInAnyJob(CPeopleSql::Kind::Family, key);
}

CObjectID CTheDocumentSQL::FindFolderByKeyInAnyJob(const CStringW& key)
{
    return m_people->FindByKeyInAnyJob(CPeopleSql::Kind::Folder, key);
}

int CTheDocumentSQL::GetJobOfItem(const CObjectID& item)
{
    return m_people->GetJobOf(CPeopleSql::Kind::Subject, item);
}

int CTheDocumentSQL::GetJobOfFamily(const CObjectID& family)
{
    return m_people->GetJobOf(CPeopleSql::Kind::Family, family);
}

int CTheDocumentSQL::GetJobOfFolder(const CObjectID& folder)
{
    return m_people->GetJobOf(CPeopleSql::Kind::Folder, folder);
}

void CTheDocumentSQL::ResetPeopleCaches()
{
    m_people->Reset();
    m_match->Reset();
    m_details->Reset();
    m_imageRecords->Reset();
    m_images->Reset();
    m_pictures->Reset();
    m_imageAttributes->Reset();
}

void CTheDocumentSQL::ResetFamilyIdIndex()
{
    m_people->ResetFamilyIdIndex();
}

MatchEntry CTheDocumentSQL::GetMatchEntry(const CObjectID& image)
{
    return m_match->GetMatchEntry(image);
}
