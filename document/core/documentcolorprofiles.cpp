#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"

void CTheDocumentWKZ::ApplyDefaultColorSpaces(bool) {}

void CTheDocumentSQL::ApplyDefaultColorSpaces(bool) {}
