// What the store forwards to its parts beside the tables' forwarding in documentsql.h: the
// operations still pending for the job file that the parts answer, and the store's own
// operations of the parts' topics.

#include "document/core/documentsql.h"

// Pending in the tables, answered here

bool CTheDocumentSQL::ItemHasMatches(const CObjectID& item) { return m_parts->ItemHasMatches(item); }
bool CTheDocumentSQL::FamilyHasMatches(const CObjectID& family) { return m_parts->FamilyHasMatches(family); }
bool CTheDocumentSQL::FolderHasMatches(const CObjectID& folder) { return m_parts->FolderHasMatches(folder); }

CObjectID CTheDocumentSQL::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    return m_parts->InsertItem(record, folder);
}

CObjectID CTheDocumentSQL::InsertFamilySet(const CFamilySetRecord& record)
{
    return m_parts->InsertFamilySet(record);
}

CObjectID CTheDocumentSQL::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    return m_parts->InsertFamily(record, set, folder);
}

// The store's own operations of the parts' topics

void CTheDocumentSQL::LoadDetailFields(CDetailsFields& fields, CDetailsTagSet* tags, int fieldSet, int season,
                                       int workspace, int account, int job)
{
    m_parts->LoadDetailFields(fields, tags, fieldSet, season, workspace, account, job);
}

void CTheDocumentSQL::SaveDetailFields(const CDetailsFields& fields, int fieldSet, int season, int workspace,
                                       int account, int job)
{
    m_parts->SaveDetailFields(fields, fieldSet, season, workspace, account, job);
}

void CTheDocumentSQL::SaveTagSet(const CDetailsTagSet& tags, int fieldSet, int season, int workspace, int account,
                                 int job)
{
    m_parts->SaveTagSet(tags, fieldSet, season, workspace, account, job);
}

const CDetailsSetup& CTheDocumentSQL::GetGlobalDetailsSetup()
{
    return m_parts->GetGlobalDetailsSetup();
}

CFieldStorageSplit CTheDocumentSQL::SplitItemFields(const CDetailsValues& values, bool all)
{
    return m_parts->SplitFields(CDetailsSql::FieldSetSubjects, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitFamilyFields(const CDetailsValues& values, bool all)
{
    return m_parts->SplitFields(CDetailsSql::FieldSetFamilies, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitFolderFields(const CDetailsValues& values, bool all)
{
    return m_parts->SplitFields(CDetailsSql::FieldSetFolders, values, all);
}

CFieldStorageSplit CTheDocumentSQL::SplitImageFields(const CDetailsValues& values, bool all)
{
    return m_parts->SplitFields(CDetailsSql::FieldSetImages, values, all);
}

CObjectID CTheDocumentSQL::FindItemByKeyInAnyJob(const CStringW& key)
{
    return m_parts->FindByKeyInAnyJob(CPeopleSql::Kind::Subject, key);
}

CObjectID CTheDocumentSQL::FindFamilyByKeyInAnyJob(const CStringW& key)
{
    return m_parts->FindByKeyInAnyJob(CPeopleSql::Kind::Family, key);
}

CObjectID CTheDocumentSQL::FindFolderByKeyInAnyJob(const CStringW& key)
{
    return m_parts->FindByKeyInAnyJob(CPeopleSql::Kind::Folder, key);
}

int CTheDocumentSQL::GetJobOfItem(const CObjectID& item)
{
    return m_parts->GetJobOf(CPeopleSql::Kind::Subject, item);
}

int CTheDocumentSQL::GetJobOfFamily(const CObjectID& family)
{
    return m_parts->GetJobOf(CPeopleSql::Kind::Family, family);
}

int CTheDocumentSQL::GetJobOfFolder(const CObjectID& folder)
{
    return m_parts->GetJobOf(CPeopleSql::Kind::Folder, folder);
}

void CTheDocumentSQL::ResetPeopleCaches()
{
    m_parts->CPeopleSql::Reset();
    m_parts->CMatchSql::Reset();
    m_parts->CDetailsSql::Reset();
}

void CTheDocumentSQL::ResetFamilyIdIndex()
{
    m_parts->ResetFamilyIdIndex();
}

MatchEntry CTheDocumentSQL::GetMatchEntry(const CObjectID& image)
{
    return m_parts->GetMatchEntry(image);
}
