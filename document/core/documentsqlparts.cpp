// What the store asks of its parts beside the tables' forwarding in documentsql.h: the
// resets of their caches.

#include "document/core/documentsql.h"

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
