/*
 * Makes the order texts of an SQL job by collecting items from COrdersSql and handing them to
 * OrderItemsText, which job files use too.
 */
#include "document/orders/ordertextssql.h"

#include "document/orders/orderssql.h"
#include "document/orders/ordertexts.h"
#include "document/store/documentimpl.h"
#include "document/store/sharedids.h"
#include "document/store/sqlstorecontext.h"

COrderTextsSql::COrderTextsSql(CSqlStoreContext& context, COrdersSql& orders) : m_context(context), m_orders(orders) {}

CStringW COrderTextsSql::GetObjectOrdersText(const COrderObject& object, const CStringW& set)
{
    QList<COrderItemWithKey> items = m_orders.GetObjectOrderItems(object, {0, 1}, {});
    if (set != kAllPreOrderSets) {
        // The index advances only when an item is kept, because removeAt moves the next one into
        // the same place. The set is compared as text, so it must be spelled exactly as the id's
        // text() gives it.
        for (int i = 0; i < items.size();) {
            if (m_orders.GetOrder(items.at(i).orderKey).PreOrderSetID.text() == set)
                ++i;
            else
                items.removeAt(i);
        }
    }
    return OrderItemsText(m_context.Store(), items);
}

CStringW COrderTextsSql::GetOrderText(const CStringW& orderKey)
{
    const COrder& order = m_orders.GetCachedOrder(orderKey);
    QList<COrderItemWithKey> items;
    for (const COrderItem& item : order.Items)
        items.append({item, orderKey});
    return OrderItemsText(m_context.Store(), items);
}
