/*
 * Answers the store's order operations for a job file from three tables in memory: the order list,
 * the remembered identifications, and an index from object to order items. Load fills the first
 * two from the streams of the orders storage, and Save writes them back. The index is not stored.
 * It is built from the list when order items are first asked for by object, and again once
 * m_rebuildItemIndex is set, so whatever changes an order must either follow the index or set that
 * flag. Operations that change a table or a retouch mark also set the document dirty.
 */
#include "document/orders/orderswkz.h"

#include "document/details/details.h"
#include "document/orders/itemtarget.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/orders/ordertexts.h"
#include "document/people/itemslist.h"
#include "document/people/objectssort.h"
#include "document/store/peopleevents.h"
#include "document/store/sharedids.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"
#include "foundation/collation.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "platform/widetext.h"

#include <algorithm>
#include <utility>

namespace {

// Where a stored schema word is refused, as the job-file orders report it.
constexpr const char* kSource = "documentorderswkz";
// Passed along with kSource so that a refused schema tells which check raised it: 93 for the
// table, 128 for the identifications, 53 for the lookups inside them.
constexpr int kLineTableSchema = 93;
constexpr int kLineIdentifiesSchema = 128;
constexpr int kLineLookupsSchema = 53;

constexpr WORD kStoreSchema = 0x0100;
constexpr WORD kLookupsSchema = 0x0100;

QString OrdersStorageName() { return QStringLiteral("@Orders2"); }
QString TableStreamName() { return QStringLiteral("@Table"); }
QString IdentifiesStreamName() { return QStringLiteral("@ItemIdentifies"); }

void CheckSchema(Archive& ar, int line)
{
    // The high byte is the major version: 0x0100 and 0x0105 both give 1 and pass, while 0x0200
    // gives 2 and is refused.
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, line);
}

// The candidates for a subject identification: (display text, subject) in display order.
class CMyOrderItemIdentifyIterator : public COrderItemIdentifyIterator {
public:
    using Entries = QList<std::pair<CStringW, CObjectID>>;

    CMyOrderItemIdentifyIterator(int kind, Entries entries) : m_kind(kind), m_entries(std::move(entries)) {}

    // The position starts at -1, so Next has to be called once before the first candidate is asked
    // for. With two entries it returns true at 0 and 1 and false at 2; with none, the first call
    // already returns false.
    bool Next() override { return ++m_position < m_entries.size(); }
    COrderObject GetCandidate() override { return COrderObject(m_kind, m_entries.at(m_position).second); }
    CStringW GetCandidateText() override { return m_entries.at(m_position).first; }

private:
    int m_kind;
    Entries m_entries;
    int m_position = -1;
};

// Whether the value begins with the text, letter case and the locale's collation aside.
bool BeginsWith(const CStringW& value, const CStringW& text)
{
    // The value is cut to the length of the text before the comparison: for the text "mei",
    // "Meier" becomes "Mei" and matches. A value shorter than the text is compared whole.
    return CollateNoCase(value.substr(0, text.size()), text) == 0;
}

} // namespace

void ReadItemIdentifies(Archive& ar, CIdentifiedLookups& lookups)
{
    CheckSchema(ar, kLineIdentifiesSchema);
    // Emptied between the two checks: a refused first schema word leaves the old lookups in place,
    // a refused second one leaves none.
    lookups.clear();
    CheckSchema(ar, kLineLookupsSchema);
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CStringW signature;
        CObjectID key;
        // Signed on purpose of the round trip: a kind of -1 is written as 0xFFFF and comes back as
        // -1, not as 65535.
        SHORT kind = 0;
        ar >> signature >> key >> kind;
        lookups[signature] = COrderObject(kind, key);
    }
}

void WriteItemIdentifies(Archive& ar, const CIdentifiedLookups& lookups)
{
    ar.WriteSchema(kStoreSchema);
    ar.WriteSchema(kLookupsSchema);
    ar << DWORD(lookups.size());
    for (const auto& entry : lookups)
        ar << entry.first << entry.second.key << WORD(entry.second.kind & 0xFFFF);
}

void ReadOrdersTable(Archive& ar, CJobOrders& orders)
{
    CheckSchema(ar, kLineTableSchema);
    ar >> orders;
}

void WriteOrdersTable(Archive& ar, CJobOrders& orders)
{
    ar.WriteSchema(kStoreSchema);
    ar << orders;
}

COrdersWkz::COrdersWkz(CWkzStoreContext& context, CItemsList* items) : m_context(context), m_items(items) {}
COrdersWkz::~COrdersWkz() = default;

// An order made from pre-orders is stored without its object: the items' targets name it.
void COrdersWkz::Load()
{
    const StoragePtr& root = m_context.GetRootStorage();
    // A job without this storage is no error; the tables stay as they are.
    if (!StorageHasSubStorage(root.get(), OrdersStorageName()))
        return;
    const StoragePtr storage = m_context.OpenStorage(root, OrdersStorageName(), false);
    if (StorageHasStream(storage.get(), TableStreamName())) {
        ArchiveStream ar(m_context.OpenStream(storage, TableStreamName(), false));
        // Read into a list of its own, so a stream that fails half way adds nothing to m_orders,
        // and each order can be completed before it is added.
        CJobOrders read;
        ReadOrdersTable(ar, read);
        for (int i = 0; i < read.GetCount(); ++i) {
            COrder order = read.GetAt(i);
            // Only orders of source group 0 are completed; a downloaded order without an object
            // keeps none. The derivation looks keys up in the store, so the subjects, families and
            // folders have to be there before Load runs.
            if ((order.Object.kind == COrderObject::None || order.Object.key.IsEmpty()) && order.GetSourceGroup() == 0)
                order.Object = DeriveObject(order);
            // Adds to whatever m_orders holds and does not index the order. Load therefore counts
            // on the state after construction or Reset, with an empty list and a rebuild due.
            m_orders.Add(order);
        }
    }
    if (StorageHasStream(storage.get(), IdentifiesStreamName())) {
        ArchiveStream ar(m_context.OpenStream(storage, IdentifiesStreamName(), false));
        ReadItemIdentifies(ar, m_lookups);
    }
}

void COrdersWkz::Save()
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), OrdersStorageName(), true);
    {
        m_context.WriteWholeStream(storage, TableStreamName(), [&](Archive& ar) {
            WriteOrdersTable(ar, m_orders);
        });
    }
    // Without lookups the stream is removed; one left from an earlier save would otherwise be read
    // back by the next Load.
    if (m_lookups.empty()) {
        DestroyStorageElement(storage.get(), IdentifiesStreamName()); // absent already is fine
        return;
    }
    m_context.WriteWholeStream(storage, IdentifiesStreamName(), [&](Archive& ar) {
        WriteItemIdentifies(ar, m_lookups);
    });
}

void COrdersWkz::Reset()
{
    m_orders.RemoveAll();
    m_itemIndex.clear();
    // Needed even though list and index are both empty now, because Load adds orders without
    // indexing them.
    m_rebuildItemIndex = true;
    m_lookups.clear();
}

CJobOrders& COrdersWkz::Orders() { return m_orders; }

void COrdersWkz::InvalidateItemIndex() { m_rebuildItemIndex = true; }

// Tries each item's key as a subject, then a family, then a folder, and the last item that
// resolves decides: a subject followed by a family gives the family. A key that matches nothing
// leaves the earlier result, and if no key matches, the order's own object is returned unchanged.
COrderObject COrdersWkz::DeriveObject(const COrder& order) const
{
    CTheDocumentImpl& store = m_context.GetStore();
    COrderObject object = order.Object;
    for (const COrderItem& item : order.Items) {
        CObjectID found = store.FindItemByKey(item.TargetKey);
        if (!found.IsEmpty()) {
            object = COrderObject(COrderObject::Subject, found);
            continue;
        }
        found = store.FindFamilyByKey(item.TargetKey);
        if (!found.IsEmpty()) {
            object = COrderObject(COrderObject::Family, found);
            continue;
        }
        found = store.FindFolderByKey(item.TargetKey);
        if (!found.IsEmpty())
            object = COrderObject(COrderObject::Folder, found);
    }
    return object;
}

// Appends the position of each item that has a target: an object named by items 0 and 2 gets 0, 2
// under this order's key. Since positions are appended, an order already in the index must go
// through UnindexItems first, or its items would be found twice.
void COrdersWkz::IndexItems(const COrder& order)
{
    for (int position = 0; position < order.Items.size(); ++position) {
        const COrderObject object = orders::ItemTarget(m_context.GetStore(), order.Items.at(position));
        if (object.kind != COrderObject::None)
            m_itemIndex[object][CObjectID(order.OrderKey)].append(position);
    }
}

void COrdersWkz::UnindexItems(const CStringW& orderKey)
{
    // The index is keyed by object first, so the order has to be looked for under every object.
    // Objects left without orders are dropped, and the loop goes on from the iterator erase
    // returns, as the erased one is no longer valid.
    for (auto it = m_itemIndex.begin(); it != m_itemIndex.end();) {
        it->second.erase(CObjectID(orderKey));
        it = it->second.empty() ? m_itemIndex.erase(it) : std::next(it);
    }
}

void COrdersWkz::BuildItemIndex()
{
    if (!m_rebuildItemIndex)
        return;
    m_itemIndex.clear();
    for (int i = 0; i < m_orders.GetCount(); ++i)
        IndexItems(m_orders.GetAt(i));
    // Cleared last, so a failure while indexing leaves the rebuild due for the next query.
    m_rebuildItemIndex = false;
}

QList<CStringW> COrdersWkz::GetOrders()
{
    QList<CStringW> keys;
    for (int i = 0; i < m_orders.GetCount(); ++i)
        keys.append(m_orders.GetAt(i).OrderKey);
    return keys;
}

// Returns the keys in list order. A mode without a case of its own leaves every order in, and the
// chosen set counts only for FromChosenSet, which also requires source group 0.
QList<CStringW> COrdersWkz::GetFilteredOrders()
{
    const int mode = GetOptions().OrdersFilter;
    const CObjectID chosenSet = OrdersFilter::GetChosenSet();
    QList<CStringW> keys;
    for (int i = 0; i < m_orders.GetCount(); ++i) {
        const COrder& order = m_orders.GetAt(i);
        const int group = order.GetSourceGroup();
        bool included = true;
        switch (mode) {
        case OrdersFilter::FromPreOrders:
            included = group == 0;
            break;
        case OrdersFilter::FromChosenSet:
            included = group == 0 && order.PreOrderSetID == chosenSet;
            break;
        case OrdersFilter::FirstDownloads:
            included = group == 1;
            break;
        case OrdersFilter::SecondDownloads:
            included = group == 2;
            break;
        default:
            break;
        }
        if (included)
            keys.append(order.OrderKey);
    }
    return keys;
}

COrder COrdersWkz::GetOrder(const CStringW& orderKey) { return m_orders.GetOrder(orderKey); }

COrderItem COrdersWkz::GetOrderItem(const CStringW& itemKey) { return m_orders.GetOrderItem(itemKey); }

void COrdersWkz::AddOrder(const COrder& order)
{
    m_context.FireEvent(ProcessOrdersBeginEvent());
    m_orders.Add(order);
    // With a rebuild due there is nothing to keep up to date: BuildItemIndex starts from an empty
    // index and picks the new order up from the list.
    if (!m_rebuildItemIndex)
        IndexItems(order);
    m_context.FireEvent(ProcessOrdersEndEvent());
    m_context.SetDirty();
}

void COrdersWkz::RemoveOrder(const CStringW& orderKey)
{
    m_context.FireEvent(ProcessOrdersBeginEvent());
    // As in AddOrder, the index is followed only while it is current; otherwise the rebuild simply
    // no longer meets this order.
    if (!m_rebuildItemIndex)
        UnindexItems(orderKey);
    m_orders.RemoveOrder(orderKey);
    m_context.FireEvent(ProcessOrdersEndEvent());
    m_context.SetDirty();
}

// In a job file the id of an order or an item is its key.
CStringW COrdersWkz::GetOrderKeyByID(const CStringW& orderId) { return orderId; }
CStringW COrdersWkz::GetOrderItemKeyByID(const CStringW& itemId) { return itemId; }
CStringW COrdersWkz::GetOrderIDByKey(const CStringW& orderKey) { return orderKey; }
CStringW COrdersWkz::GetOrderItemIDByKey(const CStringW& itemKey) { return itemKey; }

// A job file keeps no texts of its own for items.
void COrdersWkz::SetOrderItemText(const CStringW&, const CStringW&, const CStringW&) {}

void COrdersWkz::AddIdentifiedLookup(const CStringW& signature, const COrderObject& object)
{
    m_lookups[signature] = object;
    m_context.SetDirty();
}

CIdentifiedLookups COrdersWkz::GetIdentifiedLookups() { return m_lookups; }

// Callers have to tell two empty outcomes apart: null for families, folders and a subject
// identification without data, but an iterator without entries for an unknown type. Otherwise the
// candidates are the subjects that meet every condition given.
std::unique_ptr<COrderItemIdentifyIterator> COrdersWkz::CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject& identification)
{
    switch (identification.GetType()) {
    case COrderItemIdentifiySubject::Type:
        break;
    case COrderItemIdentifiyFamily::Type:
    case COrderItemIdentifiyFolder::Type:
        return nullptr;
    default:
        return std::make_unique<CMyOrderItemIdentifyIterator>(COrderObject::None, CMyOrderItemIdentifyIterator::Entries());
    }
    if (!identification.HasData())
        return nullptr;
    // The switch above has let only the subject type through, which this cast relies on.
    const auto& subject = static_cast<const COrderItemIdentifiySubject&>(identification);

    CTheDocumentImpl& store = m_context.GetStore();
    const CDetailsFields fields = store.GetDetailFieldSets().ItemFields;
    CMyOrderItemIdentifyIterator::Entries entries;
    for (const CObjectID& item : store.GetItems()) {
        const CStringW last = store.GetItemLastName(item);
        // An empty field sets no condition; each filled one must match the beginning of the
        // subject's value. The same holds for first name, id and folder below.
        if (!subject.GetLastname().empty() && !BeginsWith(last, subject.GetLastname()))
            continue;
        const CStringW first = store.GetItemFirstName(item);
        if (!subject.GetFirstname().empty() && !BeginsWith(first, subject.GetFirstname()))
            continue;
        const CStringW id = AsCString(GetDetailsIdText(fields, store.GetItemDetailValues(item)));
        if (!subject.GetID().empty() && !BeginsWith(id, subject.GetID()))
            continue;
        const CObjectID folder = store.GetItemFolder(item);
        // A subject outside any folder is tested and shown with an empty folder name.
        const CStringW folderName = folder.IsEmpty() ? CStringW() : store.GetFolderName(folder);
        if (!subject.GetFolder().empty() && !BeginsWith(folderName, subject.GetFolder()))
            continue;
        // Gives, for example, "Meier, Anna (17) [3b]".
        entries.append({last + u", " + first + u" (" + id + u") [" + folderName + u"]", item});
    }
    // Ordered by plain character values, not by the collation used for matching. Equal texts fall
    // back to the object id, so two subjects of the same name and folder keep the same order on
    // every call.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    return std::make_unique<CMyOrderItemIdentifyIterator>(COrderObject::Subject, std::move(entries));
}

void COrdersWkz::SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object)
{
    CTheDocumentImpl& store = m_context.GetStore();
    // The item is changed as a copy and takes effect only with SetOrderItem below.
    COrderItem item = m_orders.GetOrderItem(itemKey);
    switch (object.kind) {
    case COrderObject::Subject:
        item.TargetKind = COrderItem::TargetSubject;
        item.TargetKey = store.GetItemKey(object.key);
        break;
    case COrderObject::Family:
        item.TargetKind = COrderItem::TargetFamily;
        item.TargetKey = store.GetFamilyKey(object.key);
        break;
    case COrderObject::Folder:
        item.TargetKind = COrderItem::TargetFolder;
        item.TargetKey = store.GetFolderKey(object.key);
        break;
    // The job has a single key, so object.key is not used for the target.
    case 8: // the job
        item.TargetKind = COrderItem::TargetJob;
        item.TargetKey = store.GetJobKey();
        break;
    // Any other kind takes the target away; the kind and the key are reset together so that no old
    // key stays behind.
    default:
        item.TargetKind = COrderItem::TargetNone;
        item.TargetKey.clear();
        break;
    }
    item.IdentifyStatus = status;
    m_orders.SetOrderItem(itemKey, item);
    // The item may now belong to another object, so the indexed positions no longer hold. Item,
    // flag and dirty mark are all set before the event goes out.
    m_rebuildItemIndex = true;
    m_context.SetDirty();
    m_context.FireEvent(OrderItemIdentifiedEvent(item.OrderKey, itemKey, status, object.kind, object.key));
}

// Returns the object's items by ascending order key and, within an order, by position. The two
// lists narrow the result independently, and an empty list sets no limit.
QList<COrderItemWithKey> COrdersWkz::GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants)
{
    BuildItemIndex();
    // Sorting does not upset the index built just before, since that refers to orders by key and
    // not by their place in the list.
    m_orders.Sort(); // looks orders up by key below
    QList<COrderItemWithKey> entries;
    const auto found = m_itemIndex.find(object);
    if (found == m_itemIndex.end())
        return entries;
    for (const auto& [orderKey, positions] : found->second) {
        const COrder& order = m_orders.GetOrder(orderKey.text());
        if (!sourceGroups.isEmpty() && !sourceGroups.contains(order.GetSourceGroup()))
            continue;
        if (!sourceVariants.isEmpty() && !sourceVariants.contains(order.GetSourceVariant()))
            continue;
        for (const int position : positions)
            if (position < order.Items.size())
                entries.append({order.Items.at(position), order.OrderKey});
    }
    return entries;
}

CStringW COrdersWkz::GetObjectOrdersText(const COrderObject& object, const CStringW& set)
{
    // Takes source groups 0 and 1 only, so orders of the second downloads (group 2) stay out of
    // the text.
    QList<COrderItemWithKey> entries = GetObjectOrderItems(object, {0, 1}, {});
    if (set != kAllPreOrderSets) {
        const CObjectID chosen(set);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const COrderItemWithKey& entry) {
                                         return m_orders.GetOrder(entry.orderKey).PreOrderSetID != chosen;
                                     }),
                      entries.end());
    }
    return OrderItemsText(m_context.GetStore(), entries);
}

// Takes the items straight from the order, so it needs no index and works for every source group.
CStringW COrdersWkz::GetOrderText(const CStringW& orderKey)
{
    const COrder order = m_orders.GetOrder(orderKey);
    QList<COrderItemWithKey> entries;
    for (const COrderItem& item : order.Items)
        entries.append({item, order.OrderKey});
    return OrderItemsText(m_context.GetStore(), entries);
}

CItemsList& COrdersWkz::Items() const
{
    // Checked on use and not in the constructor, because the order operations work without a
    // subject list.
    if (!m_items)
        THROW_MY(E_POINTER, "no subject list");
    return *m_items;
}

// A job file has no retouch jobs: every marked subject stands for one pending request.
CRetouchList COrdersWkz::GetRetouchList(int)
{
    // The argument is not used: each marked subject gives one entry with status 0 and all dates at
    // zero.
    CRetouchList list;
    for (const CObjectID& subject : Items().GetRetouchPending()) {
        CRetouch retouch;
        retouch.Object = COrderObject(COrderObject::Subject, subject);
        retouch.Status = 0;
        retouch.RetouchDate = COleDateTime(DATE(0));
        retouch.Locked.At = COleDateTime(DATE(0));
        retouch.Completed.At = COleDateTime(DATE(0));
        list.append({0, retouch});
    }
    return list;
}

// Nothing is recorded for a lock: the same text comes back whatever the arguments are, and
// unlocking reports success.
CStringW COrdersWkz::LockRetouch(const CStringW&, const CStringW&, bool) { return u"{code}"; }

bool COrdersWkz::UnlockRetouch(const CStringW&, const CStringW&, bool) { return true; }

// Only subjects carry a mark; the list refuses any other key before anything is announced.
void COrdersWkz::SetObjectRetouchPending(const COrderObject& object, bool pending, bool)
{
    // Comes first so that a missing list or a refused key raises before any event is fired or the
    // document is marked dirty.
    Items().SetRetouchPending(object.key, pending);
    m_context.FireEvent(ObjectRetouchChangeEvent(object.kind, object.key));
    m_context.FireEvent(ChangeItemEvent(object.key));
    m_context.FireEvent(ItemEvent());
    m_context.SetDirty();
}

bool COrdersWkz::IsObjectRetouchPending(const COrderObject& object)
{
    CTheDocumentImpl& store = m_context.GetStore();
    // Asks the store's record and not the subject list, so it works without one. The existence
    // test has to come first: for a key that is no subject the answer is false and no record is
    // fetched.
    return store.ItemExists(object.key) && store.GetItemRecord(object.key).RetouchPending;
}
