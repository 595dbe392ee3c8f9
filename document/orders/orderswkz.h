#pragma once

// The orders of a job file ("@Orders2"): the order list, the index of the items by object, the remembered identifications of downloaded items and the retouch marks of subjects.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <memory>

class CWkzStoreContext;
class QWidget;

class COrdersWkz {
public:
    explicit COrdersWkz(CWkzStoreContext& context);
    ~COrdersWkz();
    COrdersWkz(const COrdersWkz&) = delete;
    COrdersWkz& operator=(const COrdersWkz&) = delete;

    // "@Orders2", in the container's order; reset empties the tables.
    void Load();
    void Save();
    void Reset();
    // The order list, for the pre-orders part, which moves and removes orders; whoever
    // changes it without following the index calls InvalidateItemIndex.
    CJobOrders& Orders();
    void InvalidateItemIndex();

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
    void AddIdentifiedLookup(const CStringW& signature, const COrderObject& object);
    CIdentifiedLookups GetIdentifiedLookups();
    std::unique_ptr<COrderItemIdentifyIterator> CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject& identification);
    void SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object);
    QList<COrderItemWithKey> GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants);
    CStringW GetObjectOrdersText(const COrderObject& object, const CStringW& set);
    CStringW GetOrderText(const CStringW& orderKey);
    CRetouchList GetRetouchList(int flags);
    CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force);
    bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete);
    void SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed);
    bool IsObjectRetouchPending(const COrderObject& object);

private:
    CWkzStoreContext& m_context;
};
