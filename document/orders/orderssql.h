#pragma once

// The orders of an SQL job: the order-key list, the order cache and the index of the items by object, the queries and keys of orders, adding and removing an order.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include <QList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class COrderCache;
class CSqlStoreContext;

class COrdersSql : CStorePart {
public:
    explicit COrdersSql(CSqlStoreContext& context);
    ~COrdersSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // After processing or unprocessing: the order-key list, the cache and the object index
    // are read again at their next use.
    void MarkStale();
    // The cached order of the key, reloading the cache when it is stale or lacks the key.
    // A key the cache lacks after the reload raises std::invalid_argument when the cache was
    // stale as the read began, and answers one shared empty order when it was not.
    const COrder& GetCachedOrder(const CStringW& orderKey);
    // The cache itself, for the parts that change a cached item in place.
    COrderCache& Cache();
    // Called after this part changed pre-orders (storing a downloaded order marks the
    // pre-orders it fulfils, removing an order deletes those it was made from).
    void SetPreOrdersChanged(std::function<void()> changed);
    // Every order of the job, key to OrderID, reloaded when stale.
    const std::map<CStringW, CStringW>& GetOrderKeyList();
    // The places of the cached order's items in the object index, taken out before an item
    // of the order moves to another object and put in again after; nothing while the index
    // is stale, since its next read rebuilds it.
    void RemoveOrderFromObjectIndex(const CStringW& orderKey);
    void AddOrderToObjectIndex(const CStringW& orderKey);

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/orders.def"
#include "document/store/ops/orderitems.def"
#include "document/store/ops/end.def"

private:
    using ItemPlaces = std::set<std::pair<CStringW, int>>;
    // A queued pack page: its id and its queue's.
    using PackPage = std::pair<CObjectID, CObjectID>;

    // Items for other than a subject, family or folder are not in the object index.
    void IndexOrder(const CStringW& orderKey);
    void UnindexOrder(const COrder& order);
    QList<PackPage> ReadPackPages(const CStringW& orderId);
    // Within the caller's transaction: the order's pack pages, delivery queue entries and row.
    void DeleteOrderRows(const CStringW& orderId, const QList<PackPage>& pages);
    // The order's row written within the caller's transaction, replacing an order of the
    // job under its key; answers whether one was replaced, with its queued pack pages.
    bool WriteOrderRow(const COrder& order, QList<PackPage>& replacedPages);
    void WriteItems(const COrder& order);
    // The structures after an order left them (its record as cached before, when known).
    void ForgetOrder(const CStringW& orderKey, const std::optional<COrder>& cached);

    CSqlStoreContext& m_context;
    std::unique_ptr<COrderCache> m_cache;
    std::function<void()> m_preOrdersChanged;
    std::map<CStringW, CStringW> m_keyList;
    bool m_keyListStale = true;
    std::map<COrderObject, ItemPlaces> m_objectIndex;
    bool m_objectIndexStale = true;
};
