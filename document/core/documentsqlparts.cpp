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

CFieldStorageSplit CTheDocumentSQL::SplitFields(FieldSetCode fieldSet, const CDetailsValues& values, bool all)
{
    return m_details->SplitFields(fieldSet, values, all);
}

CObjectID CTheDocumentSQL::FindByKeyInAnyJob(CPeopleSql::Kind kind, const CStringW& key)
{
    return m_people->FindByKeyInAnyJob(kind, key);
}

int CTheDocumentSQL::GetJobOf(CPeopleSql::Kind kind, const CObjectID& id)
{
    return m_people->GetJobOf(kind, id);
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
