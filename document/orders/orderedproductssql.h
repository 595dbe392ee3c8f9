#pragma once

// The templates and product options ordered for a subject, family or folder of an SQL job.

#include "document/orders/order.h"
#include "document/orders/orderidentify.h"
#include "document/store/documentimpl.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"
#include <QList>
#include <memory>

class CSqlStoreContext;

class COrderedProductsSql {
public:
    explicit COrderedProductsSql(CSqlStoreContext& context);
    ~COrderedProductsSql();
    COrderedProductsSql(const COrderedProductsSql&) = delete;
    COrderedProductsSql& operator=(const COrderedProductsSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();

    COrderedTemplates GetObjectOrderedTemplates(const COrderObject& object, int productType);
    COrderedProductOptions GetObjectOrderedProductOptions(const COrderObject& object, int productType);

private:
    CSqlStoreContext& m_context;
};
