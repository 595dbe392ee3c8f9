#pragma once

// Whether a subject has ordered: by the has-ordered options of the program, or at all.

#include "foundation/objectid.h"

class CTheDocumentImpl;

namespace orders {

bool HasItemOrdered(CTheDocumentImpl& store, const CObjectID& item);

// True when the subject has an item in any order, whatever its source, or a pre-order in
// any pre-order set.
bool ItemHasOrders(CTheDocumentImpl& store, const CObjectID& item);

} // namespace orders
