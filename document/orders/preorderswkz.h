#pragma once

// The pre-orders of a job file ("@Orders"): the pre-order tables of every set and customer, their index by object and the names of the pre-order sets.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/orders/preordertables.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include "platform/storage/storageapi.h"
#include <QList>

#include <map>
#include <memory>
#include <set>
#include <utility>

class COrdersWkz;
class CWkzStoreContext;
class QWidget;

class CPreOrdersWkz : CStorePart {
public:
    // The orders part holds the orders that pre-orders were made into.
    CPreOrdersWkz(CWkzStoreContext& context, COrdersWkz& orders);
    ~CPreOrdersWkz();

    // "@Orders", in the container's order; reset empties the tables.
    void Load();
    void Save();
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/ordersets.def"
#include "document/store/ops/preorders.def"
#include "document/store/ops/orderedproducts.def"
#include "document/store/ops/preorderprice.def"
#include "document/store/ops/end.def"

private:
    // The three streams of one object kind in "@Orders".
    struct KindStreams;
    static const KindStreams kKindStreams[3];
    // set id -> customer key -> table; the empty ids are the default set and customer.
    using CustomerTables = std::map<CObjectID, PreOrderObjectTable>;
    using SetCustomer = std::pair<CObjectID, CObjectID>;

    // The table of a set and customer, created empty when absent.
    PreOrderObjectTable& Table(const CObjectID& set, const CObjectID& customer);
    void BuildIndex();
    void IndexAdd(const CObjectID& set, const CObjectID& customer, const CObjectID& key);
    // After the table lost an object: the pair goes when no object of that key is left.
    void IndexRemoved(const CObjectID& set, const CObjectID& customer, const CObjectID& key);
    // The pre-order's codes of every set and customer that hold the object, in pair order.
    QList<COrderCode> ObjectCodes(const COrderObject& object);
    // The tally `add` makes of the object's codes of the product type; `unread` when the
    // codes cannot be read.
    template <class Tally>
    Tally TallyCodes(const COrderObject& object, int productType, Tally (*add)(Tally, const COrderCode&, int),
                     Tally unread);
    // Moves the pre-orders of `from` into `to`, and the orders made from them with them.
    // Joined, an object's items are added to those it has in `to` (a key it already holds
    // gets a new one); otherwise they replace them.
    void MoveSet(const CObjectID& from, const CObjectID& to, bool join);
    void LoadKind(const StoragePtr& storage, const KindStreams& streams);
    void SaveKind(const StoragePtr& storage, const KindStreams& streams);
    void DropVanishedObjects();

    CWkzStoreContext& m_context;
    COrdersWkz& m_orders;
    std::map<CObjectID, CustomerTables> m_tables;
    // object key (whatever the kind) -> the (set, customer) pairs whose table holds it
    std::map<CObjectID, std::set<SetCustomer>> m_index;
    bool m_indexStale = true;
    IdTextById m_setNames;
};
