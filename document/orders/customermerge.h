#pragma once

// The customers of another job merged into this one, over the two stores' customer
// operations.

#include "foundation/objectid.h"

#include <map>

class CTheDocumentImpl;

namespace orders {

// The customers of the source, in its order: a customer whose key this job knows updates
// that customer with its non-empty texts, any other is added unlinked. `customers` is the
// merge context's customer map (MergeData::customers), which takes source id -> resulting
// id; the merge engine above the document passes it.
void MergeCustomers(CTheDocumentImpl& store, CTheDocumentImpl& source, std::map<CObjectID, CObjectID>& customers);
CObjectID MergeCustomer(CTheDocumentImpl& store, CTheDocumentImpl& source, const CObjectID& customer,
                        std::map<CObjectID, CObjectID>& customers);

} // namespace orders
