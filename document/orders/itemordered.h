#pragma once

// Whether a subject counts as having ordered, by the has-ordered options of the program.

#include "foundation/objectid.h"

class CTheDocumentImpl;

namespace orders {

bool HasItemOrdered(CTheDocumentImpl& store, const CObjectID& item);

} // namespace orders
