#include "document/core/documentuser.h"

#include "document/core/document.h"

#include <algorithm>

CTheDocumentUser::CTheDocumentUser(CTheDocument* document) : m_document(document)
{
    if (m_document) {
        m_source = m_document;
        m_source->Subscribe(this);
    }
}

CTheDocumentUser::~CTheDocumentUser()
{
    // A document destroyed first has already let go of this sink; it is not touched then.
    const auto& sources = Sources();
    if (m_source && std::find(sources.begin(), sources.end(), m_source) != sources.end())
        m_source->Unsubscribe(this);
}

void CTheDocumentUser::OnSubscribed(EventSource*) {}

void CTheDocumentUser::OnUnsubscribed(EventSource*) {}

long CTheDocumentUser::OnEvent(EventSource*, Event&)
{
    return 0;
}

CTheDocument* CTheDocumentUser::GetTheDocument() const
{
    return m_document;
}
