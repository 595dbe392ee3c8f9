#pragma once

// The orders of an SQL job: the order-key list, the order cache and the index of the items by object, the queries and keys of orders, adding and removing an order.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <functional>
#include <memory>

class COrderCache;
class CSqlStoreContext;

class COrdersSql {
public:
    explicit COrdersSql(CSqlStoreContext& context);
    ~COrdersSql();
    COrdersSql(const COrdersSql&) = delete;
    COrdersSql& operator=(const COrdersSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // After processing or unprocessing: the order-key list, the cache and the object index
    // are read again at their next use.
    void MarkStale();
    // The cached order of the key, reloading the cache when it is stale or lacks the key.
    const COrder& GetCachedOrder(const CStringW& orderKey);
    // The cache itself, for the parts that change a cached item in place.
    COrderCache& Cache();
    // Called after this part changed pre-orders (storing a downloaded order marks the
    // pre-orders it fulfils, removing an order deletes those it was made from).
    void SetPreOrdersChanged(std::function<void()> changed);

    QList<CStringW> GetOrders();
    QList<CStringW> GetFilteredOrders();
    COrder GetOrder(const CStringW& orderKey);
    COrderItem GetOrderItem(const CStringW& itemKey);
    void AddOrder(const COrder& order);
    void RemoveOrder(const CStringW& orderKey);
    CStringW GetOrderKeyByID(const CStringW& orderId);
    CStringW GetOrderItemKeyByID(const CStringW& itemId);
    CStringW GetOrderIDByKey(const CStringW& orderKey);
    CStringW GetOrderItemIDByKey(const CStringW& itemKey);
    void SetOrderItemText(const CStringW& itemKey, const CStringW& name, const CStringW& value);
    QList<COrderItemWithKey> GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants);

private:
    CSqlStoreContext& m_context;
    std::unique_ptr<COrderCache> m_cache;
    std::function<void()> m_preOrdersChanged;
};
