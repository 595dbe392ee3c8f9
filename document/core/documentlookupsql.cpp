// Not built yet: fails with E_NOTIMPL.

#include "document/core/documentsql.h"

#include "document/core/peopletypes.h"
#include "foundation/myexception.h"

QSharedPointer<LookupSubjectQuery> CTheDocumentSQL::CreateLookupSubjectQuery(const CStringW& text)
{
    THROW_HR(E_NOTIMPL);
}
