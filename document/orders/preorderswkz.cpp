#include "document/orders/preorderswkz.h"

#include "document/orders/orderevents.h"
#include "document/orders/ordercodetallies.h"
#include "document/orders/orderswkz.h"
#include "document/orders/packages.h"
#include "document/orders/preorderevents.h"
#include "document/store/sharedids.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

#include <QString>

// The other-sets stream of the folders is this store's own name; peers that do not know it
// keep the folders' pre-orders of named sets out of their files.
struct CPreOrdersWkz::KindStreams {
    int kind;
    const char* flat;
    const char* items;
    const char* otherSets;
};

namespace {

const QString kStorage = QStringLiteral("@Orders");
const QString kSets = QStringLiteral("@Sets");
constexpr WORD kStoreSchema = 0x0100;

// Failures of the stream schemas name the store's source and lines, as peers report them.
constexpr const char* kSource = "documentorderswkz";
constexpr int kLineItemsSchema = 183;
constexpr int kLineFlatSchema = 193;
constexpr int kLineOtherSetsSchema = 222;

void CheckStoreSchema(Archive& ar, int line)
{
    if ((ar.ReadSchema() >> 8) != (kStoreSchema >> 8))
        throw Archive::BadSchema(kSource, line);
}

// A key's number as the job's keys were always counted; 0 for a key that is not one.
int KeyNumber(const CObjectID& key) { return ParseDecimalOrZero(key.text()); }

int LargestItemKey(const PreOrderItems& items, int largest)
{
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        largest = std::max(largest, KeyNumber(it.key()));
    return largest;
}

COleCurrency Zero() { return COleCurrency(0, 0); }
COleCurrency OrZero(const COleCurrency& price)
{
    return price.GetStatus() == COleCurrency::null ? Zero() : price;
}

} // namespace

const CPreOrdersWkz::KindStreams CPreOrdersWkz::kKindStreams[3] = {
    {COrderObject::Subject, "@Table", "@Table2", "@TableX"},
    {COrderObject::Family, "@TableFamilies", "@TableFamilies2", "@TableFamiliesX"},
    {COrderObject::Folder, "@TableFolders1", "@TableFolders2", "@TableFoldersX"},
};

CPreOrdersWkz::CPreOrdersWkz(CWkzStoreContext& context, COrdersWkz& orders) : m_context(context), m_orders(orders) {}
CPreOrdersWkz::~CPreOrdersWkz() = default;

// ---- the job file ------------------------------------------------------------------------

void CPreOrdersWkz::Load()
{
    const StoragePtr& root = m_context.GetRootStorage();
    if (!StorageHasSubStorage(root.get(), kStorage))
        return;
    const StoragePtr storage = m_context.OpenStorage(root, kStorage, false);
    if (StorageHasStream(storage.get(), kSets)) {
        ArchiveStream ar(m_context.OpenStream(storage, kSets, false));
        ReadIdTextTable(ar, m_setNames);
    }
    for (const KindStreams& streams : kKindStreams)
        LoadKind(storage, streams);
    DropVanishedObjects();
    int largestSet = 0;
    for (const auto& name : m_setNames)
        largestSet = std::max(largestSet, KeyNumber(name.first));
    int largestItem = 0;
    for (const auto& set : m_tables)
        for (const auto& customer : set.second)
            for (const auto& object : customer.second.GetEntries())
                largestItem = LargestItemKey(object.second, largestItem);
    SetPreOrderKeyCounters(largestItem, largestSet);
}

// The items stream is the truth; the flat stream only adds objects the items stream lacks,
// and only when the two disagree (a peer that keeps the flat form alone).
void CPreOrdersWkz::LoadKind(const StoragePtr& storage, const KindStreams& streams)
{
    const QString flatName = QString::fromLatin1(streams.flat);
    const QString itemsName = QString::fromLatin1(streams.items);
    const QString otherName = QString::fromLatin1(streams.otherSets);
    PreOrderItemsById items;
    OrderCodeById flat;
    if (StorageHasStream(storage.get(), itemsName)) {
        ArchiveStream ar(m_context.OpenStream(storage, itemsName, false));
        CheckStoreSchema(ar, kLineItemsSchema);
        ReadPreOrderItemTable(ar, items);
    }
    if (StorageHasStream(storage.get(), flatName)) {
        ArchiveStream ar(m_context.OpenStream(storage, flatName, false));
        CheckStoreSchema(ar, kLineFlatSchema);
        ReadOrderCodeTable(ar, flat);
    }
    PreOrderObjectTable& table = Table(CObjectID(), CObjectID());
    table.MergeType(streams.kind, items);

    const OrderCodeById merged = FlattenPreOrderItems(items);
    const bool agree = merged.size() == flat.size()
        && std::equal(merged.begin(), merged.end(), flat.begin(), [](const auto& a, const auto& b) {
               return a.first == b.first && a.second == b.second;
           });
    if (!agree) {
        bool countersSet = false;
        for (const auto& entry : flat) {
            if (items.count(entry.first))
                continue;
            if (!countersSet) {
                // New keys must not repeat one the tables hold already.
                int largest = 0;
                for (const auto& set : m_tables)
                    for (const auto& customer : set.second)
                        for (const auto& object : customer.second.GetEntries())
                            largest = LargestItemKey(object.second, largest);
                SetPreOrderKeyCounters(largest, 0);
                countersSet = true;
            }
            PreOrderItems one;
            one.insert(NextPreOrderItemKey(), entry.second);
            table.Set(COrderObject(streams.kind, entry.first), one);
        }
    }

    if (StorageHasStream(storage.get(), otherName)) {
        ArchiveStream ar(m_context.OpenStream(storage, otherName, false));
        CheckStoreSchema(ar, kLineOtherSetsSchema);
        DWORD count = 0;
        ar >> count;
        for (DWORD i = 0; i < count; ++i) {
            CObjectID set, customer;
            ar >> set >> customer;
            PreOrderItemsById other;
            ReadPreOrderItemTable(ar, other);
            Table(set, customer).MergeType(streams.kind, other);
        }
    }
}

// Pre-orders of subjects, families and folders that are gone from the job are dropped; every
// set and customer keeps its table, also when it ends up empty.
void CPreOrdersWkz::DropVanishedObjects()
{
    CTheDocumentImpl& store = m_context.GetStore();
    for (auto& set : m_tables) {
        for (auto& customer : set.second) {
            auto& entries = customer.second.GetEntries();
            for (auto it = entries.begin(); it != entries.end();) {
                const COrderObject& object = it->first;
                bool exists = true;
                if (object.kind == COrderObject::Subject)
                    exists = store.ItemExists(object.key);
                else if (object.kind == COrderObject::Family)
                    exists = store.FamilyExists(object.key);
                else if (object.kind == COrderObject::Folder)
                    exists = store.FolderExists(object.key);
                it = exists ? std::next(it) : entries.erase(it);
            }
        }
    }
}

void CPreOrdersWkz::Save()
{
    const StoragePtr storage = m_context.OpenStorage(m_context.GetRootStorage(), kStorage, true);
    if (m_setNames.empty()) {
        DestroyStorageElement(storage.get(), kSets); // its absence is no failure
    } else {
        m_context.WriteWholeStream(storage, kSets, [&](Archive& ar) {
            WriteIdTextTable(ar, m_setNames);
        });
    }
    for (const KindStreams& streams : kKindStreams)
        SaveKind(storage, streams);
}

// Every stream is cut after what is written, so no tail of an older, longer save stays.
void CPreOrdersWkz::SaveKind(const StoragePtr& storage, const KindStreams& streams)
{
    const PreOrderItemsById items = Table(CObjectID(), CObjectID()).SelectType(streams.kind);
    {
        m_context.WriteWholeStream(storage, QString::fromLatin1(streams.flat), [&](Archive& ar) {
            ar.WriteSchema(kStoreSchema);
            WriteOrderCodeTable(ar, FlattenPreOrderItems(items));
        });
    }
    {
        m_context.WriteWholeStream(storage, QString::fromLatin1(streams.items), [&](Archive& ar) {
            ar.WriteSchema(kStoreSchema);
            WritePreOrderItemTable(ar, items);
        });
    }
    std::vector<std::pair<SetCustomer, const PreOrderObjectTable*>> others;
    for (const auto& set : m_tables)
        for (const auto& customer : set.second)
            if (!set.first.IsEmpty() || !customer.first.IsEmpty())
                others.push_back({{set.first, customer.first}, &customer.second});
    const QString otherName = QString::fromLatin1(streams.otherSets);
    if (others.empty()) {
        DestroyStorageElement(storage.get(), otherName);
        return;
    }
    m_context.WriteWholeStream(storage, otherName, [&](Archive& ar) {
        ar.WriteSchema(kStoreSchema);
        ar << DWORD(others.size());
        for (const auto& other : others) {
            ar << other.first.first << other.first.second;
            WritePreOrderItemTable(ar, other.second->SelectType(streams.kind));
        }
    });
}

void CPreOrdersWkz::Reset()
{
    m_tables.clear();
    m_index.clear();
    m_indexStale = true;
    m_setNames.clear();
    SetPreOrderKeyCounters(0, 0);
}

// ---- tables and index --------------------------------------------------------------------

PreOrderObjectTable& CPreOrdersWkz::Table(const CObjectID& set, const CObjectID& customer)
{
    return m_tables[set][customer];
}

void CPreOrdersWkz::BuildIndex()
{
    if (!m_indexStale)
        return;
    m_index.clear();
    for (const auto& set : m_tables)
        for (const auto& customer : set.second)
            for (const auto& object : customer.second.GetEntries())
                m_index[object.first.key].insert({set.first, customer.first});
    m_indexStale = false;
}

void CPreOrdersWkz::IndexAdd(const CObjectID& set, const CObjectID& customer, const CObjectID& key)
{
    if (!m_indexStale)
        m_index[key].insert({set, customer});
}

void CPreOrdersWkz::IndexRemoved(const CObjectID& set, const CObjectID& customer, const CObjectID& key)
{
    if (m_indexStale)
        return;
    const auto customers = m_tables.find(set);
    if (customers != m_tables.end()) {
        const auto table = customers->second.find(customer);
        if (table != customers->second.end() && table->second.ContainsKey(key))
            return;
    }
    const auto entry = m_index.find(key);
    if (entry == m_index.end())
        return;
    entry->second.erase({set, customer});
    if (entry->second.empty())
        m_index.erase(entry);
}

QList<COrderCode> CPreOrdersWkz::ObjectCodes(const COrderObject& object)
{
    BuildIndex();
    QList<COrderCode> codes;
    const auto entry = m_index.find(object.key);
    if (entry == m_index.end())
        return codes;
    for (const SetCustomer& pair : entry->second)
        codes.append(Table(pair.first, pair.second).Get(object).values());
    return codes;
}

// The orders keep their places: found from the end, they are added back in reverse.
void CPreOrdersWkz::MoveSet(const CObjectID& from, const CObjectID& to, bool join)
{
    BuildIndex();
    CustomerTables moving = std::move(m_tables[from]);
    m_tables.erase(from);
    for (const auto& customer : moving) {
        PreOrderObjectTable& target = Table(to, customer.first);
        for (const auto& object : customer.second.GetEntries()) {
            PreOrderItems items = object.second;
            if (join) {
                items = target.Get(object.first);
                for (auto item = object.second.cbegin(); item != object.second.cend(); ++item)
                    items.insert(items.contains(item.key()) ? NextPreOrderItemKey() : item.key(), item.value());
            }
            target.Set(object.first, items);
            IndexAdd(to, customer.first, object.first.key);
            IndexRemoved(from, customer.first, object.first.key);
        }
    }

    CJobOrders& orders = m_orders.Orders();
    QList<COrder> moved;
    for (int i = orders.GetCount() - 1; i >= 0; --i) {
        if (orders.GetAt(i).PreOrderSetID != from)
            continue;
        moved.append(orders.GetAt(i));
        moved.last().PreOrderSetID = to;
        orders.RemoveAt(i);
    }
    for (auto order = moved.crbegin(); order != moved.crend(); ++order)
        orders.Add(*order);
    if (!moved.isEmpty()) {
        m_orders.InvalidateItemIndex();
        m_context.FireEvent(ProcessOrdersBeginEvent());
        m_context.FireEvent(ProcessOrdersEndEvent());
    }
}

// ---- pre-order sets ----------------------------------------------------------------------

QList<CObjectID> CPreOrdersWkz::GetOrderSets()
{
    QList<CObjectID> sets;
    for (const auto& name : m_setNames)
        if (!name.first.IsEmpty())
            sets.append(name.first);
    return sets;
}

CObjectID CPreOrdersWkz::AddOrderSet(const CStringW& name)
{
    const CObjectID set = NextOrderSetKey();
    m_setNames.emplace(set, name);
    m_context.FireEvent(AddOrderSetEvent(set));
    m_context.SetDirty();
    return set;
}

// An object with pre-orders in both sets for one customer keeps only the moved one. Orders
// made from the moved set follow it, so none names a set the job no longer has.
void CPreOrdersWkz::MoveOrderSet(const CObjectID& target, const CObjectID& set)
{
    if (target != set) {
        m_setNames.erase(set);
        MoveSet(set, target, false);
    }
    m_context.FireEvent(MoveOrderSetEvent(target, set));
    m_context.SetDirty();
}

// The set's pre-orders join those of the default set and its orders become orders of the
// default set, so nothing is left naming a set the job no longer has (a merge of this job
// looks up every order's set among the job's sets).
void CPreOrdersWkz::RemoveOrderSet(const CObjectID& set)
{
    m_setNames.erase(set);
    if (!set.IsEmpty())
        MoveSet(set, CObjectID(), true);
    m_context.FireEvent(RemoveOrderSetEvent(set));
    m_context.SetDirty();
}

void CPreOrdersWkz::RenameOrderSet(const CObjectID& set, const CStringW& name)
{
    m_setNames[set] = name;
    m_context.FireEvent(RenameOrderSetEvent(set));
    m_context.SetDirty();
}

// Asking for a set without a name makes it a set of the job with the empty name; the
// default set is always there and gets no entry.
CStringW CPreOrdersWkz::GetOrderSetName(const CObjectID& set)
{
    if (set.IsEmpty()) {
        const auto found = m_setNames.find(set);
        return found == m_setNames.end() ? CStringW() : found->second;
    }
    return m_setNames.emplace(set, CStringW()).first->second;
}

// ---- pre-orders --------------------------------------------------------------------------

CObjectID CPreOrdersWkz::SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey,
                                     const CObjectID& set)
{
    const CObjectID customer(customerKey);
    Table(set, customer).Remove(object);
    IndexRemoved(set, customer, object.key);
    return AddPreOrderItem(object, code, customerKey, set);
}

CObjectID CPreOrdersWkz::AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                                         const CStringW& customerKey, const CObjectID& set)
{
    const CObjectID customer(customerKey);
    const CObjectID key = NextPreOrderItemKey();
    PreOrderObjectTable& table = Table(set, customer);
    PreOrderItems items = table.Get(object);
    items.insert(key, code);
    table.Set(object, items);
    IndexAdd(set, customer, object.key);
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
    m_context.SetDirty();
    return key;
}

CPreOrders CPreOrdersWkz::GetPreOrders(const COrderObject& object)
{
    BuildIndex();
    CPreOrders preOrders;
    const auto entry = m_index.find(object.key);
    if (entry == m_index.end())
        return preOrders;
    for (const SetCustomer& pair : entry->second)
        preOrders.insert(qMakePair(pair.first, pair.second.text()), Table(pair.first, pair.second).Get(object));
    return preOrders;
}

CPreOrder CPreOrdersWkz::GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set)
{
    return Table(set, CObjectID(customerKey)).Get(object);
}

// An object with pre-orders of several customers is listed once for each.
QList<COrderObject> CPreOrdersWkz::GetPreOrderObjects(const CObjectID& set)
{
    QList<COrderObject> objects;
    const auto customers = m_tables.find(set);
    if (customers == m_tables.end())
        return objects;
    for (const auto& customer : customers->second)
        objects.append(customer.second.GetKeys());
    return objects;
}

// The orders made from the object's pre-orders in the set go with them.
void CPreOrdersWkz::RemovePreOrders(const COrderObject& object, const CObjectID& set)
{
    for (auto& customer : m_tables[set]) {
        customer.second.Remove(object);
        IndexRemoved(set, customer.first, object.key);
        CJobOrders& orders = m_orders.Orders();
        if (orders.GetCount() == 0)
            continue;
        m_context.FireEvent(ProcessOrdersBeginEvent());
        bool removed = false;
        for (int i = orders.GetCount() - 1; i >= 0; --i) {
            const COrder& order = orders.GetAt(i);
            if (order.PreOrderSetID == set && order.Object == object) {
                orders.RemoveAt(i);
                removed = true;
            }
        }
        if (removed)
            m_orders.InvalidateItemIndex();
        m_context.FireEvent(ProcessOrdersEndEvent());
    }
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
    m_context.SetDirty();
}

bool CPreOrdersWkz::HasPreOrder(const COrderObject& object, const CStringW& set)
{
    BuildIndex();
    const auto entry = m_index.find(object.key);
    if (entry == m_index.end())
        return false;
    for (const SetCustomer& pair : entry->second)
        if (pair.first.text() == set)
            return true;
    return false;
}

// Only the default set and customer are searched: the counter keeps item keys apart, and
// pre-orders of named sets are changed through their object.
void CPreOrdersWkz::SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code)
{
    const auto set = m_tables.find(CObjectID());
    if (set == m_tables.end())
        return;
    const auto customer = set->second.find(CObjectID());
    if (customer == set->second.end())
        return;
    for (auto& object : customer->second.GetEntries()) {
        const auto item = object.second.find(itemKey);
        if (item == object.second.end())
            continue;
        item.value() = code;
        m_context.FireEvent(ObjectOrderChangeEvent(object.first.kind, object.first.key, CObjectID()));
        m_context.SetDirty();
        return;
    }
}

// ---- figures -----------------------------------------------------------------------------

template <class Tally>
Tally CPreOrdersWkz::TallyCodes(const COrderObject& object, int productType,
                                Tally (*add)(Tally, const COrderCode&, int), Tally unread)
{
    try {
        Tally tally;
        for (const COrderCode& code : ObjectCodes(object))
            tally = add(std::move(tally), code, productType);
        return tally;
    } catch (const std::exception&) {
        return unread;
    }
}

// An object whose codes cannot be read has ordered nothing.
COrderedTemplates CPreOrdersWkz::GetObjectOrderedTemplates(const COrderObject& object, int productType)
{
    return TallyCodes(object, productType, &AddTemplateCounts, COrderedTemplates());
}

// A job file has no product options: every count goes under the empty options text. An
// object whose codes cannot be read answers the one empty entry with no count.
COrderedProductOptions CPreOrdersWkz::GetObjectOrderedProductOptions(const COrderObject& object, int productType)
{
    return TallyCodes(object, productType, &AddProductOptionCounts, MakeProductOptionTally(0));
}

// Null while no line is priced; a package line (PackageLinePrice) and each item count their
// price times their copies. Prices the job does not list count as 0.
COleCurrency CPreOrdersWkz::GetPreOrderPrice(const COrderObject& object, const CStringW& set)
{
    COleCurrency total;
    total.SetStatus(COleCurrency::null);
    const CPackages& packages = m_context.GetStore().GetPackages();
    const CPreOrders preOrders = GetPreOrders(object);
    for (auto preOrder = preOrders.cbegin(); preOrder != preOrders.cend(); ++preOrder) {
        if (set != kAllPreOrderSets && preOrder.key().first.text() != set)
            continue;
        for (const COrderCode& code : preOrder.value()) {
            for (const COrderCodeLine& line : code.lines) {
                if (total.GetStatus() == COleCurrency::null)
                    total = Zero();
                if (!line.packageCode.empty()) {
                    if (packages.HasPackage(line.packageCode))
                        total += PackageLinePrice(packages.GetPackagePrice(line.packageCode), line.copies);
                    continue;
                }
                for (const COrderCodeItem& item : line.items) {
                    COleCurrency price;
                    price.SetStatus(COleCurrency::null);
                    if (item.kind == OrderItemPortrait) {
                        const CStringW pack = item.GetCodePart(0);
                        if (packages.HasComponent(pack))
                            price = packages.GetComponentPrice(pack);
                    } else if (item.kind == OrderItemComposite) {
                        price = packages.GetCompositeGroupPrice();
                    } else if (item.kind == OrderItemGroup) {
                        price = packages.GetTraditionalGroupPrice();
                    }
                    price = OrZero(price);
                    if (item.copies != 1)
                        price *= long(item.copies);
                    total += price;
                }
            }
        }
    }
    return total;
}
