#pragma once

// The pre-orders of an SQL job: the pre-order sets, the pre-orders with their caches and prices, writing them, processing them into orders and unprocessing.

#include "document/orders/designkeymaps.h"
#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "platform/olecurrency.h"
#include <QList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class COrderedProductsSql;
class CPreOrderRun;
class COrdersSql;
class CSqlStoreContext;

class CPreOrdersSql : CStorePart {
public:
    CPreOrdersSql(CSqlStoreContext& context, COrdersSql& orders, COrderedProductsSql& orderedProducts);
    ~CPreOrdersSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // The pre-orders were changed by another part (an order stored or removed): the caches
    // of pre-orders and prices are read again at their next use.
    void PreOrdersChanged();
    // Where a processing run gets the job's design key maps (none: every key stands for
    // itself).
    void SetDesignKeyMaps(std::function<DesignKeyMaps()> maps) { m_designKeyMaps = std::move(maps); }

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/ordersets.def"
#define STORE_OP(...) STORE_DECLARE_ALL(__VA_ARGS__)
#include "document/store/ops/preorders.def"
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/preorderprice.def"

private:
    // The sets a set argument names: the one set, or for kAllPreOrderSets the pre-orders
    // without a set and every set.
    QList<CObjectID> SetsNamed(const CStringW& set);

    // The pre-orders of the job: set id, customer id, object, then the pre-order map.
    using ObjectPreOrders = std::map<COrderObject, CPreOrder>;
    using CustomerPreOrders = std::map<CObjectID, ObjectPreOrders>;
    using SetPreOrders = std::map<CObjectID, CustomerPreOrders>;
    struct PriceEntry {
        std::map<COrderObject, COleCurrency> prices;
        bool stale = true;
    };
    // Where a pre-order id was found in the cache; kind 0 when nowhere.
    struct PreOrderPlace {
        COrderObject object;
        CObjectID set;
        CObjectID customer;
    };

    const std::map<CObjectID, CStringW>& GetSetNames();
    SetPreOrders& GetPreOrdersBySet();
    std::map<COrderObject, CPreOrders>& GetPreOrdersByObject();
    const std::map<COrderObject, COleCurrency>& GetSetPrices(const CObjectID& set);
    COleCurrency QueryPreOrderPrice(const COrderObject& object, const CObjectID& set);
    // The pre-order caches and prices are read again at their next use.
    void ResetPreOrderCaches();

    CObjectID InsertPreOrder(const COrderObject& object, const std::vector<COrderCodeLine>& lines,
                             const CObjectID& customer, const CObjectID& set);
    void UpdateObjectCustomer(const COrderObject& object);
    void RewritePreOrderLines(const CObjectID& preOrder, const std::vector<COrderCodeLine>& lines);
    PreOrderPlace FindPreOrder(const CObjectID& preOrder);
    // The object's pre-orders of the set, of every customer: as the caches show them, and as
    // last committed with their rows locked until the transaction ends.
    CPreOrder ShownPreOrders(const COrderObject& object, const CObjectID& set);
    CPreOrder ReadLockedPreOrders(const COrderObject& object, const CObjectID& set);
    // Puts the pre-order into the loaded caches; replace empties the object's map first.
    void CachePreOrder(const PreOrderPlace& place, const CObjectID& preOrder, const COrderCode& code, bool replace);
    void RefreshPrice(const COrderObject& object, const CObjectID& set);

    void ProcessSet(CPreOrderRun& run, const CObjectID& set);
    void UnprocessSet(const CObjectID& set, std::vector<std::pair<CObjectID, CObjectID>>& packPages);

    CSqlStoreContext& m_context;
    std::function<DesignKeyMaps()> m_designKeyMaps;
    COrdersSql& m_orders;
    COrderedProductsSql& m_orderedProducts;

    std::map<CObjectID, CStringW> m_setNames;
    bool m_setNamesStale = true;
    SetPreOrders m_bySet;
    bool m_bySetStale = true;
    // Derived from the by-set cache without a statement; made again after any change.
    std::map<COrderObject, CPreOrders> m_byObject;
    bool m_byObjectStale = true;
    std::map<CObjectID, PriceEntry> m_prices;
};
