#pragma once

// The document's own fields for field substitution: the job's fields as its current store
// answers them (document/people/storeinfo.h).

#include "document/people/storeinfo.h"

class CTheDocument;

// GetStoreInfoValue through the document's current store; false while it has none.
bool GetDocumentInfoValue(CTheDocument& document, const CStringW* object, const CStringW& field, int flags,
                          VARIANT& value, int mode);
