// Not built yet: fails with E_NOTIMPL.

#include "document/core/documentwkz.h"

#include "document/core/peopletypes.h"
#include "foundation/myexception.h"

QSharedPointer<LookupSubjectQuery> CTheDocumentWKZ::CreateLookupSubjectQuery(const CStringW& text)
{
    THROW_HR(E_NOTIMPL);
}
