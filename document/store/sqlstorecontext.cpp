#include "document/store/sqlstorecontext.h"

CSqlStoreContext::~CSqlStoreContext() = default;
