// The commercial side of a merge: customers, pre-order sets, the pre-orders that each merged
// folder, subject and family carries, and afterwards the job's orders with the backgrounds
// their images use. Everything goes through the document operations, so it works between
// any two stores.

#include "document/merge/documentmerge.h"

#include "document/core/document.h"
#include "document/orders/order.h"
#include "document/store/documentruntime.h"
#include "document/store/onerror.h"

namespace {

// The target of a folder, subject or family of the source; none for another kind.
COrderObject MappedOwner(const MergeData& data, const COrderObject& object)
{
    switch (object.kind) {
    case COrderObject::Folder:
        return COrderObject(object.kind, FindMapped(data.folders, object.key));
    case COrderObject::Subject:
        return COrderObject(object.kind, FindMapped(data.items, object.key));
    case COrderObject::Family:
        return COrderObject(object.kind, FindMapped(data.families, object.key));
    default:
        return COrderObject();
    }
}

// The key by which an order item names its subject, family or folder in the target: a
// merged object may have come across under a new key, or met a target object of another.
CStringW MappedTargetKey(CTheDocument& target, CTheDocument& source, const MergeData& data, const COrderItem& item)
{
    if (item.TargetKey.empty())
        return item.TargetKey;
    CObjectID mapped;
    switch (item.TargetKind) {
    case COrderItem::TargetSubject:
        mapped = FindMapped(data.items, source.FindItemByKey(item.TargetKey));
        return mapped.IsEmpty() ? item.TargetKey : target.GetItemKey(mapped);
    case COrderItem::TargetFamily:
        mapped = FindMapped(data.families, source.FindFamilyByKey(item.TargetKey));
        return mapped.IsEmpty() ? item.TargetKey : target.GetFamilyKey(mapped);
    case COrderItem::TargetFolder:
        mapped = FindMapped(data.folders, source.FindFolderByKey(item.TargetKey));
        return mapped.IsEmpty() ? item.TargetKey : target.GetFolderKey(mapped);
    default:
        return item.TargetKey;
    }
}

} // namespace

void CDocumentMerge::MergeCustomers()
{
    m_target.MergeCustomers(m_source, m_data.customers);
}

// The sets come across whatever the parts: a job copied without its orders keeps its sets.
void CDocumentMerge::MergeOrderSets()
{
    std::map<CStringW, CObjectID, NoCaseLess> byName;
    if (m_data.MatchExisting()) {
        for (const CObjectID& set : m_target.GetOrderSets())
            byName.emplace(m_target.GetOrderSetName(set), set);
    }
    const auto setNamed = [&](const CStringW& name) {
        const auto found = byName.find(name);
        if (found != byName.end())
            return found->second;
        const CObjectID added = m_target.AddOrderSet(name);
        if (m_data.MatchExisting())
            byName.emplace(name, added);
        return added;
    };
    for (const CObjectID& set : m_source.GetOrderSets())
        m_data.orderSets[set] = setNamed(m_source.GetOrderSetName(set));
    const FileMergeSettings& settings = m_data.settings;
    const CStringW defaultName = settings.orderSetName.toStdU16String();
    if (m_data.MatchExisting() && !defaultName.empty() && (settings.useOrderSet || settings.order == 3))
        m_data.orderSets[CObjectID()] = settings.order == 3 ? m_target.AddOrderSet(defaultName) : setNamed(defaultName);
}

void CDocumentMerge::MergeObjectPreOrders(const COrderObject& object, int mode)
{
    MergePreOrdersOfSet(object, CObjectID(), mode);
    for (const auto& set : m_data.orderSets) {
        if (!set.first.IsEmpty())
            MergePreOrdersOfSet(object, set.first, 1);
    }
}

void CDocumentMerge::MergePreOrdersOf(const COrderObject& object)
{
    if (!m_data.HasPart(MergeData::PartPreOrders))
        return;
    MergeObjectPreOrders(object, m_data.settings.order);
    // A retouch request stands on its own: an object without pre-orders may carry one.
    const COrderObject owner = MappedOwner(m_data, object);
    if (!owner.key.IsEmpty() && m_source.IsObjectRetouchPending(object))
        m_target.SetObjectRetouchPending(owner, true, false);
}

void CDocumentMerge::MergePreOrdersOfSet(const COrderObject& object, const CObjectID& sourceSet, int mode)
{
    const COrderObject owner = MappedOwner(m_data, object);
    if (owner.kind == COrderObject::None || owner.key.IsEmpty())
        return;
    const CObjectID targetSet = FindMapped(m_data.orderSets, sourceSet);
    const CStringW defaultSet;
    // The target's own pre-orders are what a mode replaces or keeps; those this merge has
    // written there for another customer stay.
    const auto written = std::make_tuple(int(owner.kind), owner.key, targetSet);
    const CPreOrders preOrders = m_source.GetPreOrders(object);
    for (auto entry = preOrders.begin(); entry != preOrders.end(); ++entry) {
        if (entry.key().first != sourceSet)
            continue;
        const CStringW& customer = entry.key().second;
        const CStringW targetCustomer = FindMapped(m_data.customers, CObjectID(customer)).text();
        const CPreOrder preOrder = m_source.GetPreOrder(object, customer, sourceSet);
        // In item-key order; the orders copied later find their items through the map.
        const auto copyItems = [&] {
            m_data.preOrdersWritten.insert(written);
            for (auto item = preOrder.begin(); item != preOrder.end(); ++item)
                m_data.preOrderItems[item.key()] = m_target.AddPreOrderItem(owner, item.value(), targetCustomer, targetSet);
        };
        if (!preOrder.isEmpty()) {
            const bool joins = m_data.preOrdersWritten.count(written) != 0;
            if (mode == 1) {
                if (!joins)
                    m_target.RemovePreOrders(owner, targetSet);
                copyItems();
                m_target.SetObjectHasPaid(owner, m_source.GetObjectHasPaid(object, sourceSet.text()), targetSet.text());
                const CStringW comment = m_source.GetObjectPaymentComment(object, sourceSet.text());
                m_target.SetObjectPaymentComment(owner, &comment, targetSet.text());
            } else if (mode == 2) {
                copyItems();
                const bool paid = m_target.GetObjectHasPaid(owner, targetSet.text()) ||
                                  m_source.GetObjectHasPaid(object, sourceSet.text());
                m_target.SetObjectHasPaid(owner, paid, targetSet.text());
            } else {
                if (joins || !m_target.HasPreOrder(owner, targetSet.text())) {
                    if (!joins)
                        m_target.RemovePreOrders(owner, targetSet);
                    copyItems();
                    m_target.SetObjectHasPaid(owner, m_source.GetObjectHasPaid(object, defaultSet), targetSet.text());
                }
                // A comment reaches an object that has none, whether or not the items came.
                const CStringW comment = m_source.GetObjectPaymentComment(object, defaultSet);
                if (!comment.empty() && m_target.GetObjectPaymentComment(owner, defaultSet).empty())
                    m_target.SetObjectPaymentComment(owner, &comment, defaultSet);
            }
        }
    }
}

void CDocumentMerge::MergeOrders()
{
    if (!m_data.HasPart(MergeData::PartPreOrders))
        return;
    const QList<CStringW> targetKeys = m_target.GetOrders();
    const std::set<CStringW> known(targetKeys.begin(), targetKeys.end());
    const QList<CStringW> sourceKeys = m_source.GetOrders();
    for (const CStringW& key : sourceKeys) {
        COrder order = m_source.GetOrder(key);
        if (known.count(order.OrderKey) != 0)
            continue;
        if (order.Object.kind != COrderObject::None && !order.Object.key.IsEmpty())
            order.Object = m_data.mapped(order.Object);
        // A set the merge did not map (the copy left out the pre-orders) holds the order in
        // the target's default set rather than ending the merge half-way.
        if (!order.PreOrderSetID.IsEmpty())
            order.PreOrderSetID = FindMapped(m_data.orderSets, order.PreOrderSetID);
        for (COrderItem& item : order.Items) {
            if (!item.PreOrderID.IsEmpty())
                item.PreOrderID = FindMapped(m_data.preOrderItems, item.PreOrderID);
            item.TargetKey = MappedTargetKey(m_target, m_source, m_data, item);
        }
        if (m_data.FreshKeys()) {
            order.OrderKey = MakeRandomKey();
            for (COrderItem& item : order.Items) {
                item.OrderItemKey = MakeRandomKey();
                item.OrderKey = order.OrderKey;
            }
        }
        // A background has the same key in every job: the images keep theirs.
        for (const COrderItem& item : order.Items)
            for (const COrderComponent& component : item.Components)
                for (const COrderComponentImage& image : component.Images)
                    if (!image.BackgroundKey.empty())
                        CopyOrderBackground(image.BackgroundKey);
        m_target.AddOrder(order);
    }
}

void CDocumentMerge::CopyOrderBackground(const CStringW& key)
{
    const CObjectID background = m_source.FindBackgroundByKey(key);
    if (background.IsEmpty() || m_data.backgrounds.count(background) != 0)
        return;
    const CStringW code = m_source.GetBackgroundCode(background);
    // Abort raises E_ABORT and ends the merge; Ignore leaves the background out, once.
    OnErrorAbortRetryIgnore onError;
    const ovuImage::ImagePtr picture = m_source.GetCachedBackgroundBitmap(background, onError);
    m_data.backgrounds[background] = picture ? m_target.AddBackground(picture, code, &key) : CObjectID();
}
