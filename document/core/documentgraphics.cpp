#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"

CStringW CTheDocument::LookupGraphic(const CStringW&)
{
    return CStringW();
}

void CTheDocumentWKZ::InstallGraphicHooks() {}

CStringW CTheDocumentSQL::FindGraphicImageFile(const CStringW&)
{
    return CStringW();
}
