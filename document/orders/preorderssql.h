#pragma once

// The pre-orders of an SQL job: the pre-order sets, the pre-orders with their caches and prices, writing them, processing them into orders and unprocessing.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <memory>

class COrderedProductsSql;
class COrdersSql;
class CSqlStoreContext;

class CPreOrdersSql {
public:
    CPreOrdersSql(CSqlStoreContext& context, COrdersSql& orders, COrderedProductsSql& orderedProducts);
    ~CPreOrdersSql();
    CPreOrdersSql(const CPreOrdersSql&) = delete;
    CPreOrdersSql& operator=(const CPreOrdersSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // The pre-orders were changed by another part (an order stored or removed): the caches
    // of pre-orders and prices are read again at their next use.
    void PreOrdersChanged();

    QList<CObjectID> GetOrderSets();
    CObjectID AddOrderSet(const CStringW& name);
    void MoveOrderSet(const CObjectID& target, const CObjectID& set);
    void RemoveOrderSet(const CObjectID& set);
    void RenameOrderSet(const CObjectID& set, const CStringW& name);
    CStringW GetOrderSetName(const CObjectID& set);
    bool CheckPackageCodes(const COrderCode& code);
    CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set);
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set);
    CPreOrders GetPreOrders(const COrderObject& object);
    CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set);
    QList<COrderObject> GetPreOrderObjects(const CObjectID& set);
    void RemovePreOrders(const COrderObject& object, const CObjectID& set);
    bool HasPreOrder(const COrderObject& object, const CStringW& set);
    void SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code);
    void CreateOrderRetouches();
    bool HasUnprocessedPreOrders(const CStringW& set);
    void ProcessPreOrders(const CStringW& set);
    void UnprocessPreOrders(const CStringW& set);
    COleCurrency GetPreOrderPrice(const COrderObject& object, const CStringW& set);

private:
    CSqlStoreContext& m_context;
    COrdersSql& m_orders;
    COrderedProductsSql& m_orderedProducts;
};
