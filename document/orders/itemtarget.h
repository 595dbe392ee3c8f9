#pragma once

// The subject, family or folder an order item is for, found in the job by the item's
// target key.

#include "document/store/orderobject.h"

class CTheDocumentImpl;
struct COrderItem;

namespace orders {

// The object of the item's target kind, with an empty key when the job holds none of that
// key; none (COrderObject::None) for an item without a subject, family or folder target.
COrderObject ItemTarget(CTheDocumentImpl& store, const COrderItem& item);

} // namespace orders
