#pragma once

// The templates and product options ordered for a subject, family or folder of an SQL job.
// Each (object, product type) costs one statement while the job stays open: the answers are
// cached until the job state is reset or pre-orders are processed or unprocessed (Reset).

#include "document/store/orderobject.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <map>
#include <utility>

class CSqlStoreContext;

class COrderedProductsSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~COrderedProductsSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // GetObjectOrderedTemplates: template key -> copies of the object's counted components of the
    // product type.
    // GetObjectOrderedProductOptions: subtype -> version -> copies, both matched without regard to
    // letter case; the item's options for the product type name them before the product's own.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/orderedproducts.def"

private:
    using Key = std::pair<COrderObject, int>;

    std::map<Key, COrderedTemplates> m_templates;
    std::map<Key, COrderedProductOptions> m_options;
};
