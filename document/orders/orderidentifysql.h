#pragma once

// The identification of downloaded order items in an SQL job: their status and object, the remembered identifications and the candidates for an item.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include <QList>
#include <memory>
#include <utility>

class COrdersSql;
class CSqlStoreContext;

class COrderIdentifySql : CStorePart {
public:
    COrderIdentifySql(CSqlStoreContext& context, COrdersSql& orders);
    ~COrderIdentifySql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/orderidentify.def"

private:
    CStringW UpdateCachedItem(const CStringW& orderKey, const CStringW& itemKey, LONG targetKind,
                              const CStringW& targetKey, int status);
    bool FindCachedItem(const CStringW& itemKey, std::pair<CStringW, int>& place);

    CSqlStoreContext& m_context;
    COrdersSql& m_orders;
};
