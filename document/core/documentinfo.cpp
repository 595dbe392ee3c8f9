/*
 * Delegates to CTheDocument::GetValue, so the header needs only a forward declaration of the
 * document class.
 */
#include "document/core/documentinfo.h"

#include "document/core/document.h"

bool GetDocumentInfoValue(CTheDocument& document, const CStringW* object, const CStringW& field, int flags,
                          VARIANT& value, int mode)
{
    return document.GetValue(object, field, flags, value, mode);
}
