#pragma once

// The orders of a job file ("@Orders2"): the order list, the index of the items by object, the remembered identifications of downloaded items and the retouch marks of subjects.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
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

class COrdersWkz : CStorePart {
public:
    // The subject list carries the retouch marks; without it the retouch marks cannot be
    // set (CMyException E_POINTER).
    explicit COrdersWkz(CWkzStoreContext& context, CItemsList* items = nullptr);
    ~COrdersWkz();

    // "@Orders2", in the container's order; reset empties the tables.
    void Load();
    void Save();
    void Reset();
    // The order list, for the pre-orders part, which moves and removes orders; whoever
    // changes it without following the index calls InvalidateItemIndex.
    CJobOrders& Orders();
    void InvalidateItemIndex();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/orders.def"
#include "document/store/ops/orderidentify.def"
#include "document/store/ops/orderitems.def"
#include "document/store/ops/ordertexts.def"
#include "document/store/ops/retouches.def"
#include "document/store/ops/retouchmarks.def"
#include "document/store/ops/end.def"

private:
    // Order key (identifier order) to the item's position in that order.
    // order key -> the positions of the object's items in that order, in item order
    using ItemPositions = std::map<CObjectID, QList<int>>;

    COrderObject DeriveObject(const COrder& order) const;
    void IndexItems(const COrder& order);
    void UnindexItems(const CStringW& orderKey);
    void BuildItemIndex();
    CItemsList& Items() const;

    CWkzStoreContext& m_context;
    CItemsList* m_items;
    CJobOrders m_orders;
    std::map<COrderObject, ItemPositions> m_itemIndex;
    bool m_rebuildItemIndex = true;
    CIdentifiedLookups m_lookups;
};
