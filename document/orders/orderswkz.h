#pragma once

// The orders of a job file ("@Orders2"): the order list, the index of the items by object, the remembered identifications of downloaded items and the retouch marks of subjects.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <map>
#include <memory>

class Archive;
class CItemsList;
class CWkzStoreContext;
class QWidget;

// The stream "@ItemIdentifies" of "@Orders2": u16 store schema 0x0100; u16 table schema
// 0x0100; u32 count; per entry in signature order: text signature, identifier object key,
// object kind as u16 (its low 16 bits). The reader takes the kind as i16 widened with its
// sign, empties the lookups first, and a later entry of a signature replaces an earlier
// one. A schema whose major version is not 1 raises Archive::BadSchema.
void ReadItemIdentifies(Archive& ar, CIdentifiedLookups& lookups);
void WriteItemIdentifies(Archive& ar, const CIdentifiedLookups& lookups);

// The stream "@Table" of "@Orders2": u16 store schema 0x0100, then the order list. The list
// read comes out as it was stored: the caller derives what the form does not hold.
void ReadOrdersTable(Archive& ar, CJobOrders& orders);
void WriteOrdersTable(Archive& ar, CJobOrders& orders);

// The values of a package options text ("<size>8x10</size><finish>matte</finish>"), joined
// by "; ", with "&comma;" turned back into ","; reading stops at the first malformed element.
CStringW OptionsDisplayText(const CStringW& options);

class COrdersWkz {
public:
    // The subject list carries the retouch marks; without it the retouch marks cannot be
    // set (CMyException E_POINTER).
    explicit COrdersWkz(CWkzStoreContext& context, CItemsList* items = nullptr);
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
    // Order key (identifier order) to the item's position in that order.
    using ItemPositions = std::map<CObjectID, int>;

    COrderObject TargetObject(const COrderItem& item) const;
    COrderObject DeriveObject(const COrder& order) const;
    void IndexItems(const COrder& order);
    void UnindexItems(const CStringW& orderKey);
    void BuildItemIndex();
    CStringW ItemsText(const QList<COrderItemWithKey>& entries);
    CItemsList& Items() const;

    CWkzStoreContext& m_context;
    CItemsList* m_items;
    CJobOrders m_orders;
    std::map<COrderObject, ItemPositions> m_itemIndex;
    bool m_rebuildItemIndex = true;
    CIdentifiedLookups m_lookups;
};
