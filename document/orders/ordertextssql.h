#pragma once

// The summary texts of an SQL job's orders: every package code in brackets with its options
// and copies, for the items of one order or of one subject, family or folder.

#include "document/orders/order.h"
#include "document/orders/ordertexts.h"
#include "document/store/orderobject.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/wintypes.h"

#include <QList>

class COrdersSql;
class CSqlStoreContext;

class COrderTextsSql : CStorePart {
public:
    COrderTextsSql(CSqlStoreContext& context, COrdersSql& orders);

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // GetObjectOrdersText: the object's items of orders made from pre-orders and of online orders
    // (source groups 0 and 1); a set id other than "*" keeps those whose order is of that pre-order
    // set.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/ordertexts.def"

private:
    CSqlStoreContext& m_context;
    COrdersSql& m_orders;
};
