#pragma once

// The summary texts of an SQL job's orders: every package code in brackets with its options
// and copies, for the items of one order or of one subject, family or folder.

#include "document/orders/order.h"
#include "document/orders/orderobject.h"
#include "platform/wintypes.h"

#include <QList>

class COrdersSql;
class CSqlStoreContext;

class COrderTextsSql {
public:
    COrderTextsSql(CSqlStoreContext& context, COrdersSql& orders);
    COrderTextsSql(const COrderTextsSql&) = delete;
    COrderTextsSql& operator=(const COrderTextsSql&) = delete;

    CStringW GetObjectOrdersText(const COrderObject& object, const CStringW& set);
    CStringW GetOrderText(const CStringW& orderKey);

private:
    CSqlStoreContext& m_context;
    COrdersSql& m_orders;
};
