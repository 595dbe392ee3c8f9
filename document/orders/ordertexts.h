#pragma once

// The summary texts both stores make of order items: an item's options, and the items of one
// order or of one subject, family or folder.

#include "document/orders/order.h"
#include "platform/wintypes.h"

#include <QList>

class CTheDocumentImpl;

// The contents of the sections "<kind>...</kind>" of an options text joined by "; ", each
// with "&comma;" written back as ","; the summary ends at the first section that is not
// closed.
CStringW GetOptionsSummary(const CStringW& options);

// "[code] (options) x copies" per package code (from the store's offer) and options summary,
// in the order of the code and then the summary, joined by " / "; the copies of equal pairs
// add up and a total of 1 is not written.
CStringW OrderItemsText(CTheDocumentImpl& store, const QList<COrderItemWithKey>& items);
