#pragma once

// Pre-orders as order-code text, over the store's order operations: entering them, checking
// them and the texts that show them. Order-code text is parsed in the attribute form in an
// SQL job and when the option "JobSentToSQL" is on, else in the item form. Parse failures
// answer an empty key or false and show nothing. The functions that store a pre-order set
// `preOrdersPending`, the document's note that pre-orders wait to become orders.

#include "document/store/orderobject.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"

#include <QList>

#include <map>

class CTheDocumentImpl;
using COrderedProductOptions = std::map<CStringW, std::map<CStringW, int>>;

namespace orders {

bool UsesStrictOrderCodes(CTheDocumentImpl& store);
// Text beginning with "+/" or "%" amends the first item of the existing pre-order; any
// other adds an item. The item key; empty when nothing was stored.
CObjectID AddPreOrderFromCode(CTheDocumentImpl& store, bool& preOrdersPending, const COrderObject& object,
                              const CStringW& code, const CStringW& customerKey, const CObjectID& set);
// The pre-order of the customer and set becomes the one item of the text.
CObjectID SetPreOrderFromCode(CTheDocumentImpl& store, bool& preOrdersPending, const COrderObject& object,
                              const CStringW& code, const CStringW& customerKey, const CObjectID& set);
// Space-separated lists, one pre-order item per package code; a missing pose or view
// entry takes the whole list, a missing copies entry the number the copies text starts
// with (1 to 9999).
void AddPreOrdersFromLists(CTheDocumentImpl& store, bool& preOrdersPending, const COrderObject& object,
                           const CStringW& packageCodes, const CStringW& poses, const CStringW& views,
                           const CStringW& copies, const CObjectID& set);
// Amendment and definition texts are valid as they stand; other text must parse and
// name packages of the job's offer.
bool IsValidOrderCode(CTheDocumentImpl& store, const CStringW& code);
// The lines of every item of the pre-order, in item-key order.
QList<COrderCodeLine> GetPreOrderLines(CTheDocumentImpl& store, const COrderObject& object,
                                       const CStringW& customerKey, const CObjectID& set);
QList<CObjectID> GetPreOrderObjectsOfKind(CTheDocumentImpl& store, int kind, const CObjectID& set);
COrderedProductOptions GetObjectOrderedCompositeOptions(CTheDocumentImpl& store, const COrderObject& object);
COrderedProductOptions GetObjectOrderedGroupOptions(CTheDocumentImpl& store, const COrderObject& object);
// Turns the pending pre-orders of every set into orders: only in an SQL job with an
// offer, and only when something is pending or force is set.
void ProcessPendingPreOrders(CTheDocumentImpl& store, bool& preOrdersPending, bool force);

// The texts of an object's pre-orders; set "*" is every set, the empty id the default
// set. Any failure gives the empty text.
CStringW GetOrdersSummary(CTheDocumentImpl& store, const COrderObject& object, const CStringW& set);
CStringW GetOrdersDescription(CTheDocumentImpl& store, const COrderObject& object, const CStringW& set);
// The pre-orders in order-entry syntax, parseable again.
CStringW GetOrderCode(CTheDocumentImpl& store, const COrderObject& object, const CStringW& set);
// The object's order items by order: "#<order> [<package>] x <copies> / ...". Failures
// pass to the caller.
CStringW GetOrderItemsSummary(CTheDocumentImpl& store, const COrderObject& object, const QList<int>& sourceGroups,
                              const QList<int>& sourceVariants);

} // namespace orders
