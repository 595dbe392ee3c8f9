// What the store forwards to its parts beside the tables' forwarding in documentsql.h: the
// operations still pending for the job file that the parts answer, and the store's own
// operations of the parts' topics.

#include "document/core/documentsql.h"

// Pending in the tables, answered here

CPoseSet CTheDocumentSQL::GetFolderImagePoses(const CObjectID& folder) { return m_match->GetFolderImagePoses(folder); }
CPoseSet CTheDocumentSQL::GetItemImagePoses(const CObjectID& item) { return m_match->GetItemImagePoses(item); }
CPoseSet CTheDocumentSQL::GetFamilyImagePoses(const CObjectID& family) { return m_match->GetFamilyImagePoses(family); }

CObjectID CTheDocumentSQL::GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
{
    return m_match->GetFolderImageWithPose(folder, pose);
}

CObjectID CTheDocumentSQL::GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
{
    return m_match->GetItemImageWithPose(item, pose);
}

CObjectID CTheDocumentSQL::GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
{
    return m_match->GetFamilyImageWithPose(family, pose);
}

bool CTheDocumentSQL::ItemHasMatches(const CObjectID& item) { return m_match->ItemHasMatches(item); }
bool CTheDocumentSQL::FamilyHasMatches(const CObjectID& family) { return m_match->FamilyHasMatches(family); }
bool CTheDocumentSQL::FolderHasMatches(const CObjectID& folder) { return m_match->FolderHasMatches(folder); }

CObjectID CTheDocumentSQL::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{
    return m_people->InsertItem(record, folder);
}

CObjectID CTheDocumentSQL::InsertFamilySet(const CFamilySetRecord& record)
{
    return m_people->InsertFamilySet(record);
}

CObjectID CTheDocumentSQL::InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder)
{
    return m_people->InsertFamily(record, set, folder);
}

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
}

void CTheDocumentSQL::ResetFamilyIdIndex()
{
    m_people->ResetFamilyIdIndex();
}

MatchEntry CTheDocumentSQL::GetMatchEntry(const CObjectID& image)
{
    return m_match->GetMatchEntry(image);
}
