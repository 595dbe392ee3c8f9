// The subject, family or folder an order item is for.

#include "document/orders/itemtarget.h"

#include "document/orders/order.h"
#include "document/store/documentimpl.h"

namespace orders {

// The kind picks the finder and is kept even when the key finds nothing, so a caller must check
// the key as well as the kind.
COrderObject ItemTarget(CTheDocumentImpl& store, const COrderItem& item)
{
    switch (item.TargetKind) {
    case COrderItem::TargetSubject:
        return COrderObject(COrderObject::Subject, store.FindItemByKey(item.TargetKey));
    case COrderItem::TargetFolder:
        return COrderObject(COrderObject::Folder, store.FindFolderByKey(item.TargetKey));
    case COrderItem::TargetFamily:
        return COrderObject(COrderObject::Family, store.FindFamilyByKey(item.TargetKey));
    // For other kinds the store is not asked and the target key is ignored.
    default:
        return COrderObject();
    }
}

} // namespace orders
