#pragma once

// The pre-orders of a job file ("@Orders"): the pre-order tables of every set and customer, their index by object and the names of the pre-order sets.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <memory>

class COrdersWkz;
class CWkzStoreContext;
class QWidget;

class CPreOrdersWkz {
public:
    // The orders part holds the orders that pre-orders were made into.
    CPreOrdersWkz(CWkzStoreContext& context, COrdersWkz& orders);
    ~CPreOrdersWkz();
    CPreOrdersWkz(const CPreOrdersWkz&) = delete;
    CPreOrdersWkz& operator=(const CPreOrdersWkz&) = delete;

    // "@Orders", in the container's order; reset empties the tables.
    void Load();
    void Save();
    void Reset();

    QList<CObjectID> GetOrderSets();
    CObjectID AddOrderSet(const CStringW& name);
    void MoveOrderSet(const CObjectID& target, const CObjectID& set);
    void RemoveOrderSet(const CObjectID& set);
    void RenameOrderSet(const CObjectID& set, const CStringW& name);
    CStringW GetOrderSetName(const CObjectID& set);
    CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set);
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set);
    CPreOrders GetPreOrders(const COrderObject& object);
    CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set);
    QList<COrderObject> GetPreOrderObjects(const CObjectID& set);
    void RemovePreOrders(const COrderObject& object, const CObjectID& set);
    bool HasPreOrder(const COrderObject& object, const CStringW& set);
    void SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code);
    COrderedTemplates GetObjectOrderedTemplates(const COrderObject& object, int productType);
    COrderedProductOptions GetObjectOrderedProductOptions(const COrderObject& object, int productType);
    COleCurrency GetPreOrderPrice(const COrderObject& object, const CStringW& set);

private:
    CWkzStoreContext& m_context;
    COrdersWkz& m_orders;
};
