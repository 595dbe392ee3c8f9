// The orders of an SQL job: three structures read whole for the open job (the order-key
// list, the order cache and the object index), the queries answered from them, and the
// writes of one order, which keep them current in place.

#include "document/orders/orderssql.h"

#include "document/details/sqlwritecheck.h"
#include "document/orders/itemtarget.h"
#include "document/orders/ordercachesql.h"
#include "document/orders/orderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/orders/preordersetsql.h"
#include "document/store/eventbracket.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/options.h"
#include "sql/mysql.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <stdexcept>

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/orderssql.statements.def"
#undef STATEMENT

// The server's number for a row whose unique key another row holds.
constexpr int kDuplicateKey = 1062;
// How often an order row is written again after another workstation took its key meanwhile.
constexpr int kInsertAttempts = 3;

// Exception messages and the keys of shown values are std::string, so wide texts pass through
// here.
std::string Utf8(const CStringW& text) { return sql::AsQString(text).toStdString(); }

// Hands over the currency's scaled integer itself, 12.50 being 125000, so no amount passes through
// floating point.
sql::Value Money(const COleCurrency& amount) { return sql::Value::FromCurrency(amount.m_cur.int64); }
// Amounts the order row keeps as NULL when they are zero.
sql::Value MoneyOrNull(const COleCurrency& amount)
{
    return amount.m_cur.int64 == 0 ? sql::Value() : Money(amount);
}
sql::Value IntOrNull(int value) { return value == 0 ? sql::Value() : sql::Value(std::int32_t(value)); }

// Reads one text from the server; SetOrderItemText takes an empty answer to mean that no row
// matched.
CStringW SingleText(sql::StatementCache& statements, const sql::Statement& statement, const sql::Params& values)
{
    return sql::RunForValue(statements, statement, values).ToCString();
}

// The set of a value, as the orders filter and the source filters of a query test it.
bool Admits(const QList<int>& allowed, int value) { return allowed.isEmpty() || allowed.contains(value); }

} // namespace

// Nothing is read here: the key list and the object index start stale and are filled at their
// first use.
COrdersSql::COrdersSql(CSqlStoreContext& context) : m_context(context), m_cache(std::make_unique<COrderCache>()) {}
// Defined here because the header only forward-declares COrderCache, and the unique_ptr needs the
// complete type to delete it.
COrdersSql::~COrdersSql() = default;

// Unlike MarkStale, this also drops the contents, so references handed out earlier into the key
// list must not be used afterwards.
void COrdersSql::Reset()
{
    m_keyList.clear();
    m_keyListStale = true;
    m_cache->clear();
    m_cache->SetStale(true);
    m_objectIndex.clear();
    m_objectIndexStale = true;
}

// Only the flags change. The key list and the object index keep their old entries until the next
// read clears and refills them.
void COrdersSql::MarkStale()
{
    m_keyListStale = true;
    m_cache->SetStale(true);
    m_objectIndexStale = true;
}

// Gives the same instance the lookups here read. A caller that changes an item's target must take
// the order out of the object index first and put it back after, or the index keeps the old place.
COrderCache& COrdersSql::Cache() { return *m_cache; }
// Replaces an earlier callback. An empty function is allowed, as the callers test it before
// calling.
void COrdersSql::SetPreOrdersChanged(std::function<void()> changed) { m_preOrdersChanged = std::move(changed); }

// Answers a reference to the member itself, which a later call refills once the list has been
// marked stale; a caller that needs the keys for longer takes a copy.
const std::map<CStringW, CStringW>& COrdersSql::GetOrderKeyList()
{
    if (m_keyListStale) {
        m_keyList.clear();
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectOrderKeyList, {sql::JobValue(m_context.GetJobId())});
        while (rows && rows->Next())
            m_keyList.emplace(sql::ReadText(*rows, 0), sql::ReadText(*rows, 1));
        // Cleared only after the last row, so a read that throws leaves the list stale and the
        // next call starts again from an empty map.
        m_keyListStale = false;
    }
    return m_keyList;
}

// Callers that change the order, or keep it across other reads, copy it: the reference points into
// the cache, which a later lookup may load again.
const COrder& COrdersSql::GetCachedOrder(const CStringW& orderKey)
{
    if (m_cache->IsStale()) {
        m_cache->Load(m_context.Statements(), m_context.GetJobId());
        return (*m_cache)[orderKey];
    }
    if (m_cache->contains(orderKey))
        return (*m_cache)[orderKey];
    // A key a valid cache lacks costs one reload (another workstation may have added the
    // order); when that finds nothing, or fails, the answer is the empty order, never an error.
    static const COrder empty;
    // A missing key is not remembered as missing, so asking for it again loads the whole cache
    // again.
    try {
        m_cache->Load(m_context.Statements(), m_context.GetJobId());
        return (*m_cache)[orderKey];
    } catch (const std::exception&) {
        return empty; // the reader of a missing order sees no order; a failed load stays stale
    }
}

// The keys come in the sort order of the map, not in the order of download or date.
QList<CStringW> COrdersSql::GetOrders()
{
    QList<CStringW> keys;
    for (const auto& entry : GetOrderKeyList())
        keys.append(entry.first);
    return keys;
}

// Asks the server at each call and leaves the key list and the cache alone, so the answer can hold
// an order that the key list does not have yet.
QList<CStringW> COrdersSql::GetFilteredOrders()
{
    // Bound once for each place where a statement names the job, hence four times in the two
    // pre-order filters and once in the others.
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    std::unique_ptr<sql::Result> rows;
    sql::StatementCache& statements = m_context.Statements();
    switch (GetOptions().OrdersFilter) {
    case OrdersFilter::FromPreOrders:
        rows = sql::Run(statements, kFilterFromPreOrders, {job, job, job, job});
        break;
    // The statement text and its values are both built from the same set text, so that the
    // placeholders and the values stay in step.
    case OrdersFilter::FromChosenSet: {
        const CStringW set = OrdersFilter::GetChosenSet().text();
        sql::Params values{job, job, job, job};
        orders::AddSet(values, set);
        rows = orders::RunText(statements, orders::ForSet(kFilterFromSet, set), values);
        break;
    }
    case OrdersFilter::FirstDownloads:
        rows = sql::Run(statements, kFilterFirstDownloads, {job});
        break;
    case OrdersFilter::SecondDownloads:
        rows = sql::Run(statements, kFilterSecondDownloads, {job});
        break;
    // Takes Every and also an option value outside the enumeration, so an unknown mode shows all
    // orders instead of none.
    default:
        rows = sql::Run(statements, kFilterEvery, {job});
        break;
    }
    QList<CStringW> keys;
    while (rows && rows->Next())
        keys.append(sql::ReadText(*rows, 0));
    return keys;
}

// Returns a copy, which the caller may change without touching the cache; SetOrderItemText relies
// on this.
COrder COrdersSql::GetOrder(const CStringW& orderKey) { return GetCachedOrder(orderKey); }

// The server names the order of the item within this job, then the item is taken from the cached
// order. An unknown item gives an empty order key, which GetCachedOrder treats like another
// missing key.
COrderItem COrdersSql::GetOrderItem(const CStringW& itemKey)
{
    const CStringW orderKey = SingleText(m_context.Statements(), kSelectOrderOfItem,
                                         {sql::Value(itemKey), sql::JobValue(m_context.GetJobId())});
    const COrder& order = GetCachedOrder(orderKey);
    for (const COrderItem& item : order.Items) {
        if (item.OrderItemKey == itemKey)
            return item;
    }
    // Reached when the order found does not hold the item; the caller recognises this by the empty
    // OrderItemKey.
    return COrderItem();
}

// This lookup and the three after it ask the server directly, so they neither need nor load the
// cache.
CStringW COrdersSql::GetOrderKeyByID(const CStringW& orderId)
{
    return SingleText(m_context.Statements(), kOrderKeyById, {sql::Value(orderId)});
}

CStringW COrdersSql::GetOrderItemKeyByID(const CStringW& itemId)
{
    return SingleText(m_context.Statements(), kOrderItemKeyById, {sql::Value(itemId)});
}

CStringW COrdersSql::GetOrderIDByKey(const CStringW& orderKey)
{
    return SingleText(m_context.Statements(), kOrderIdByKey, {sql::Value(orderKey)});
}

CStringW COrdersSql::GetOrderItemIDByKey(const CStringW& itemKey)
{
    return SingleText(m_context.Statements(), kOrderItemIdByKey, {sql::Value(itemKey)});
}

// ---- the object index ----------------------------------------------------------------------

void COrdersSql::IndexOrder(const CStringW& orderKey)
{
    // A copy, so the loop holds no reference into the cache while ItemTarget works through the
    // store.
    const COrder order = GetCachedOrder(orderKey);
    // The position counts all items, also those left out of the index. Items of order "A" for a
    // subject, a ticket and a folder give the places ("A", 0) and ("A", 2).
    for (int position = 0; position < order.Items.size(); ++position) {
        const COrderObject object = orders::ItemTarget(m_context.Store(), order.Items[position]);
        if (object.kind != COrderObject::None)
            m_objectIndex[object].emplace(orderKey, position);
    }
}

// The places are found by working out the targets again from the given record, so it must still be
// the record that was indexed. Once an item has moved, the search goes to its new object and the
// old place stays behind.
void COrdersSql::UnindexOrder(const COrder& order)
{
    for (int position = 0; position < order.Items.size(); ++position) {
        const COrderObject object = orders::ItemTarget(m_context.Store(), order.Items[position]);
        if (object.kind != COrderObject::None) {
            // Looked up with find so that an unknown object gets no entry. An object that loses
            // its last place keeps an empty set, which answers the same as no entry.
            const auto places = m_objectIndex.find(object);
            if (places != m_objectIndex.end())
                places->second.erase({order.OrderKey, position});
        }
    }
}

void COrdersSql::RemoveOrderFromObjectIndex(const CStringW& orderKey)
{
    // Testing the flag first also saves loading the cache for an index that will be rebuilt
    // anyway.
    if (!m_objectIndexStale)
        UnindexOrder(GetCachedOrder(orderKey));
}

void COrdersSql::AddOrderToObjectIndex(const CStringW& orderKey)
{
    if (!m_objectIndexStale)
        IndexOrder(orderKey);
}

// Rebuilds the index from all orders of the job when it is stale, then turns the places of the
// object into items. They come sorted by order key and then by position, as the set keeps them.
QList<COrderItemWithKey> COrdersSql::GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants)
{
    if (m_objectIndexStale) {
        m_objectIndex.clear();
        // A copy, so the loop does not walk the member map while IndexOrder reads orders.
        const std::map<CStringW, CStringW> keys = GetOrderKeyList();
        for (const auto& entry : keys)
            IndexOrder(entry.first);
        // Set after the loop: if reading an order throws, the half-built index stays stale and the
        // next call clears it.
        m_objectIndexStale = false;
    }
    // A copy: reading an order may reload the cache, and the index with it.
    const ItemPlaces places = m_objectIndex[object];
    QList<COrderItemWithKey> items;
    for (const auto& [orderKey, position] : places) {
        const COrder& order = GetCachedOrder(orderKey);
        // The order may have been loaded again with fewer items since it was indexed. A place at
        // position 2 is skipped when only two items are left.
        if (position >= order.Items.size())
            continue;
        // Both lists must admit the order, and an empty list admits everything: groups {1, 2} with
        // no variants gives the orders of groups 1 and 2 in whatever variant.
        if (!Admits(sourceGroups, order.GetSourceGroup()) || !Admits(sourceVariants, order.GetSourceVariant()))
            continue;
        items.append(COrderItemWithKey{order.Items[position], orderKey});
    }
    return items;
}

// ---- removing and adding orders -------------------------------------------------------------

QList<COrdersSql::PackPage> COrdersSql::ReadPackPages(const CStringW& orderId)
{
    // Read before the rows are deleted, because the page and queue ids are needed afterwards for
    // the remove events.
    QList<PackPage> pages;
    const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), kSelectPackPages, {sql::Value(orderId)});
    while (rows && rows->Next())
        pages.append({sql::ReadId(*rows, 0), sql::ReadId(*rows, 1)});
    return pages;
}

void COrdersSql::DeleteOrderRows(const CStringW& orderId, const QList<PackPage>& pages)
{
    sql::StatementCache& statements = m_context.Statements();
    // The pages are deleted by their own ids, so the caller must have read them from this same
    // order beforehand.
    for (const PackPage& page : pages)
        sql::Run(statements, kDeletePackPage, {sql::IdValue(page.first)});
    sql::Run(statements, kDeleteDeliveryQueue, {sql::Value(orderId)});
    // The job is bound as well as the id, so an order of another job does not match.
    sql::Run(statements, kDeleteOrder, {sql::Value(orderId), sql::JobValue(m_context.GetJobId())});
}

// Takes the order out of the object index and the cache. The key list is left to the callers:
// RemoveOrder erases the entry, AddOrder overwrites it.
void COrdersSql::ForgetOrder(const CStringW& orderKey, const std::optional<COrder>& cached)
{
    if (!m_objectIndexStale) {
        // Without the order's record the places of its items are not known.
        if (cached && !cached->OrderKey.empty())
            UnindexOrder(*cached);
        else
            m_objectIndexStale = true;
    }
    // A stale cache is left alone, since its next use loads it without the order.
    if (!m_cache->IsStale() && m_cache->contains(orderKey))
        m_cache->erase(orderKey);
}

// Reads what is needed first, deletes in one transaction, and only then changes the structures in
// memory and tells the others. A key the job does not list is ignored without an event.
void COrdersSql::RemoveOrder(const CStringW& orderKey)
{
    const std::map<CStringW, CStringW>& list = GetOrderKeyList();
    const auto listed = list.find(orderKey);
    if (listed == list.end())
        return;
    const CStringW orderId = listed->second;
    // The record is read before the rows go: the object index needs its items afterwards.
    std::optional<COrder> cached;
    // With both structures stale ForgetOrder has no use for the record, so the cache is not loaded
    // just to remove an order.
    if (!m_objectIndexStale || !m_cache->IsStale())
        cached = GetCachedOrder(orderKey);
    const QList<PackPage> pages = ReadPackPages(orderId);
    // One transaction, so a failure cannot leave the order standing without the pre-orders it was
    // made from. The pre-orders are deleted by the order's id while its rows still exist.
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(m_context.Statements(), kDeleteOrderPreOrders, {sql::Value(orderId)});
        DeleteOrderRows(orderId, pages);
    });
    // Fired after the transaction, so a deletion that failed announces nothing.
    for (const PackPage& page : pages)
        m_context.FireEvent(QueueRemoveEvent(page.first, page.second));
    if (!m_keyListStale)
        m_keyList.erase(orderKey);
    FireAround(m_context, ProcessOrdersBeginEvent(), ProcessOrdersEndEvent(), [&] { ForgetOrder(orderKey, cached); });
    // Called without checking whether the order had pre-orders, unlike in AddOrder, where the
    // order's own list tells.
    if (m_preOrdersChanged)
        m_preOrdersChanged();
}

bool COrdersSql::WriteOrderRow(const COrder& order, QList<PackPage>& replacedPages)
{
    sql::StatementCache& statements = m_context.Statements();
    const int job = m_context.GetJobId();
    // The values are matched to kInsertOrder by position. A column added to the statement needs
    // its value at the same place in this sequence.
    sql::Params values{sql::Value(order.OrderKey), sql::Value(order.OrderCreated), sql::Value(order.OrderDate),
                       sql::Value(std::int32_t(order.Source)), sql::JobValue(job),
                       sql::Value::TextOrNull(order.CustomerKey), sql::JobValue(job),
                       sql::Value::TextOrNull(order.Language)};
    // These amounts are written even when they are zero; only the card surcharge and the payment
    // amount below become NULL.
    for (const COleCurrency* amount : {&order.ProductsCost, &order.OptionsCost, &order.Discount, &order.Deductions,
                                       &order.PostageCost, &order.Surcharge, &order.Tax, &order.TaxIncluded})
        values.push_back(Money(*amount));
    values.push_back(MoneyOrNull(order.CcSurcharge));
    for (const CStringW* text : {&order.Currency, &order.Lastname, &order.Firstname, &order.Address, &order.City,
                                 &order.State, &order.Postal, &order.Country, &order.CountryCode,
                                 &order.DeliveryOptionCode, &order.Email, &order.Notes})
        values.push_back(sql::Value::TextOrNull(*text));
    values.push_back(sql::Value(std::int16_t(order.Paid)));
    // Only the last digits of a card number are ever kept, as in a job file.
    const CStringW cardNumber = MaskCardNumber(order.PmtCcNumber);
    for (const CStringW* text : {&order.PmtMethod, &order.PmtReference, &order.PmtCcType, &cardNumber})
        values.push_back(sql::Value::TextOrNull(*text));
    values.push_back(MoneyOrNull(order.PmtAmount));
    values.push_back(sql::Value::TextOrNull(order.PmtCurrency));
    values.push_back(sql::Value::TextOrNull(order.PmtFailureReason));

    // The key is looked up with its row locked, the job's order under it replaced, another
    // job's refused; an insert that still meets the key (another workstation stored it
    // meanwhile) looks again.
    bool replaced = false;
    // If no row is found but the insert meets the key, the second round finds the row the other
    // workstation stored and replaces it, provided it belongs to this job. The third failed insert
    // passes its error on.
    for (int attempt = 1;; ++attempt) {
        const std::unique_ptr<sql::Result> rows = sql::Run(statements, kLockOrderByKey, {sql::Value(order.OrderKey)});
        if (rows && rows->Next()) {
            const CStringW existingId = sql::ReadText(*rows, 0);
            const int existingJob = sql::ReadInt(*rows, 1);
            // Both columns are read before the rest of the result is consumed, which frees the
            // connection for the statements that follow.
            sql::Drain(rows.get());
            if (existingJob != job)
                throw std::invalid_argument("The order key " + Utf8(order.OrderKey)
                                            + " names an order of another job; the order is not stored");
            const QList<PackPage> pages = ReadPackPages(existingId);
            DeleteOrderRows(existingId, pages);
            // Appended rather than assigned, because a later round may replace yet another order,
            // and the pages of both need their remove events.
            replacedPages += pages;
            replaced = true;
        }
        try {
            sql::Run(statements, kInsertOrder, values);
            return replaced;
        } catch (const sql::MySql::Error& error) {
            // Only a duplicate key is worth another round; other errors leave at once and end the
            // caller's transaction.
            if (error.GetNumber() != kDuplicateKey || attempt >= kInsertAttempts)
                throw;
        }
    }
}

// The inserts pass neither an order id nor an item id: they depend on variables kept on the
// connection. AddOrder must have set the order's variable before this runs.
void COrdersSql::WriteItems(const COrder& order)
{
    sql::StatementCache& statements = m_context.Statements();
    // Five target columns are written, of which only the one matching the item's kind gets the
    // key. A folder item with key "F7" gives empty, empty, "F7", empty, empty.
    const auto keyIf = [](const COrderItem& item, int kind) {
        return sql::Value(item.TargetKind == kind ? item.TargetKey : CStringW());
    };
    for (const COrderItem& item : order.Items) {
        sql::Run(statements, kInsertItem,
                 {sql::Value::TextOrNull(item.OrderItemKey), sql::Value::TextOrNull(item.PreOrderID.text()),
                  keyIf(item, COrderItem::TargetSubject), keyIf(item, COrderItem::TargetFamily),
                  keyIf(item, COrderItem::TargetFolder), keyIf(item, COrderItem::TargetTicket),
                  keyIf(item, COrderItem::TargetJob), sql::Value(item.PackageKey),
                  sql::Value::TextOrNull(item.PackageQualifier), sql::Value::TextOrNull(item.PackageOptions),
                  sql::Value(std::int32_t(item.Copies)), Money(item.Cost)});
        // Must follow the item's insert and come before its contact, identification, component and
        // text rows, which would otherwise attach to the previous item.
        sql::Run(statements, kSetItemVariable);
        if (item.HasContact())
            sql::Run(statements, kInsertContact,
                     {sql::Value::TextOrNull(item.ContactName), sql::Value::TextOrNull(item.ContactPhone),
                      sql::Value::TextOrNull(item.ContactEmail), sql::Value::TextOrNull(item.ContactNotes)});
        // The dynamic type chooses the table. An identification of none of the three types writes
        // no row.
        const COrderItemIdentifiyObject& identification = item.GetIdentification();
        if (const auto* subject = dynamic_cast<const COrderItemIdentifiySubject*>(&identification))
            sql::Run(statements, kInsertIdentifySubject,
                     {sql::Value::TextOrNull(subject->GetLastname()), sql::Value::TextOrNull(subject->GetFirstname()),
                      sql::Value::TextOrNull(subject->GetID()), sql::Value::TextOrNull(subject->GetFolder()),
                      sql::Value::TextOrNull(subject->GetExtra())});
        else if (const auto* family = dynamic_cast<const COrderItemIdentifiyFamily*>(&identification))
            sql::Run(statements, kInsertIdentifyFamily,
                     {sql::Value::TextOrNull(family->GetName()), sql::Value::TextOrNull(family->GetMembers()),
                      sql::Value::TextOrNull(family->GetID()), sql::Value::TextOrNull(family->GetFolder()),
                      sql::Value::TextOrNull(family->GetExtra())});
        else if (const auto* folder = dynamic_cast<const COrderItemIdentifiyFolder*>(&identification))
            sql::Run(statements, kInsertIdentifyFolder,
                     {sql::Value::TextOrNull(folder->GetName()), sql::Value::TextOrNull(folder->GetID()),
                      sql::Value::TextOrNull(folder->GetFolder()), sql::Value::TextOrNull(folder->GetExtra())});
        for (const COrderComponent& component : item.Components) {
            sql::Run(statements, kInsertComponent,
                     {sql::Value(component.ProductKey), sql::Value::TextOrNull(component.ProductOptions),
                      sql::Value::TextOrNull(component.TemplateCode), sql::Value(std::int32_t(component.Copies)),
                      IntOrNull(component.DigitalDPI)});
            // The same pattern one level down: the image rows carry no component id and rely on
            // this variable.
            sql::Run(statements, kSetComponentVariable);
            for (const COrderComponentImage& image : component.Images)
                sql::Run(statements, kInsertComponentImage,
                         {sql::Value(std::int32_t(image.Sequence)), sql::Value(image.ImageKey),
                          sql::Value(image.BackgroundKey)});
        }
        for (const auto& [name, value] : item.Texts)
            sql::Run(statements, kInsertItemText, {sql::Value(name), sql::Value(value)});
    }
}

// Checks and writes the order in one transaction, then brings the cache, the object index and the
// key list up to date in place, so that a download of many orders does not reload them for each
// one.
void COrdersSql::AddOrder(const COrder& order)
{
    if (order.OrderKey.empty())
        throw std::invalid_argument("An order without a key is not stored");
    sql::StatementCache& statements = m_context.Statements();
    const int job = m_context.GetJobId();
    // The copy meant for the cache, made to match what the database keeps: the card number is
    // masked, and the items carry the order's key even if the caller left it out.
    COrder stored = order;
    stored.PmtCcNumber = MaskCardNumber(order.PmtCcNumber);
    for (COrderItem& item : stored.Items)
        item.OrderKey = order.OrderKey;

    // The transaction lies inside the bracket here, while RemoveOrder brackets only the change in
    // memory.
    FireAround(m_context, ProcessOrdersBeginEvent(), ProcessOrdersEndEvent(), [&] {
        const QList<CObjectID> preOrders = order.GetPreOrderIDs();
        QList<PackPage> replacedPages;
        bool replaced = false;
        sql::InTransaction(m_context.Connection(), [&] {
            sql::Run(statements, kSetJobVariable, {sql::JobValue(job)});
            // The pre-orders an order names must be the job's: a download must not mark,
            // or link to, another job's pre-orders.
            for (const CObjectID& preOrder : preOrders) {
                const sql::Value id = sql::IdValue(preOrder);
                // Zero means the id matches no pre-order of the job. The exception leaves the
                // transaction, so pre-orders marked earlier in this loop are not left marked.
                if (sql::RunForValue(statements, kPreOrderOfJob, {id, sql::JobValue(job), sql::JobValue(job),
                                                                   sql::JobValue(job)})
                        .ToInt() == 0)
                    throw std::invalid_argument("The order " + Utf8(order.OrderKey) + " names the pre-order "
                                                + Utf8(preOrder.text()) + ", which is no pre-order of this job");
                sql::Run(statements, kMarkPreOrderProcessed, {id});
            }
            // A replaced order's own pre-orders stay: the download fulfils them again.
            replaced = WriteOrderRow(order, replacedPages);
            // The note, cost, surcharge, tax and item inserts below pass no order id, so this has
            // to come before them.
            sql::Run(statements, kSetOrderVariable);
            if (!order.Notes.empty())
                sql::Run(statements, kInsertNoteRead);
            for (const COrderCharge& cost : order.Costs)
                sql::Run(statements, kInsertCost, {sql::Value(cost.Code), Money(cost.Amount)});
            for (const COrderCharge& surcharge : order.Surcharges)
                sql::Run(statements, kInsertSurcharge, {sql::Value(surcharge.Code), Money(surcharge.Amount)});
            for (const COrderTax& tax : order.Taxes)
                sql::Run(statements, kInsertTax,
                         {sql::Value(tax.Type), sql::Value(tax.TaxRate), Money(tax.ExTaxAmount), Money(tax.TaxAmount)});
            WriteItems(order);
            // Takes no values of its own and runs last, when the order and its items are already
            // written.
            sql::Run(statements, kInsertOrderRetouches);
        });
        // The variable belongs to the connection and outlives the commit, so the new order's id
        // can still be read for the key list.
        const CStringW orderId = sql::RunForValue(statements, kSelectOrderVariable).ToCString();

        if (replaced) {
            // The old record is taken from the cache only if it is there. GetCachedOrder could
            // load the new rows by now, and their items would not lead to the places the index
            // holds for the old ones.
            std::optional<COrder> cached;
            if (!m_cache->IsStale() && m_cache->contains(order.OrderKey))
                cached = (*m_cache)[order.OrderKey];
            ForgetOrder(order.OrderKey, cached);
        }
        // Comes before IndexOrder, which reads the order through GetCachedOrder. If the cache is
        // stale, that call loads the committed order from the server instead.
        if (!m_cache->IsStale())
            m_cache->insert(stored);
        if (!m_objectIndexStale)
            IndexOrder(order.OrderKey);
        // Assigned rather than emplaced, because a replaced order already has an entry with its
        // old id.
        if (!m_keyListStale)
            m_keyList[order.OrderKey] = orderId;
        for (const PackPage& page : replacedPages)
            m_context.FireEvent(QueueRemoveEvent(page.first, page.second));
        if (!preOrders.isEmpty() && m_preOrdersChanged)
            m_preOrdersChanged();
    });
}

// Writes the text only if the server still holds what the workstation showed. An item unknown to
// the job, or missing from its cached order, is ignored without an event.
void COrdersSql::SetOrderItemText(const CStringW& itemKey, const CStringW& name, const CStringW& value)
{
    const int job = m_context.GetJobId();
    const CStringW orderKey =
        SingleText(m_context.Statements(), kSelectOrderOfItem, {sql::Value(itemKey), sql::JobValue(job)});
    if (orderKey.empty())
        return;
    // A copy to work on: the cache takes it over only after the server has answered.
    COrder order = GetOrder(orderKey);
    COrderItem* item = nullptr;
    for (COrderItem& candidate : order.Items) {
        if (candidate.OrderItemKey == itemKey) {
            item = &candidate;
            break;
        }
    }
    if (!item)
        return;
    // Written only over the text the workstation showed, as the other values are.
    const auto showing = item->Texts.find(name);
    // The name is lowercased so that "Title" and "title" share one remembered value. Without a
    // cached text, the empty text counts as the current one.
    const CStringW shown = ShownValuesOfCommand::Shown(
        "ItemText:" + Utf8(orderKey) + "/" + Utf8(itemKey) + "/" + QString::fromStdU16String(name).toLower().toStdString(),
        showing != item->Texts.end() ? showing->second : CStringW());
    CStringW stored;
    bool written = false;
    {
        const QString words = QStringLiteral("the text \"%1\" of the item \"%2\"")
                                  .arg(QString::fromStdU16String(name), QString::fromStdU16String(itemKey));
        // Where its answer is cut, the text the item has is read back and named.
        const sql::WritingScope writing(words, [=](sql::Server& connection) {
            // Runs on the connection it is handed and not through the statement cache, and it
            // captures its values by copy.
            const std::unique_ptr<sql::Result> rows = sql::RunOnceForRows(
                connection, kSelectItemText,
                {sql::Value(itemKey), sql::Value(orderKey), sql::JobValue(job), sql::Value(name)});
            return QStringLiteral("%1 for %2")
                .arg(ValueWords(rows->Next() ? sql::ReadQString(*rows, 0) : QString()), words);
        });
        sql::InTransaction(m_context.Connection(), [&] {
            const std::unique_ptr<sql::Result> rows = sql::Run(
                m_context.Statements(), kSelectItemTextLocked,
                {sql::Value(itemKey), sql::Value(orderKey), sql::JobValue(job), sql::Value(name)});
            // A missing row counts as empty text, so a first text is written when the workstation
            // showed none. The locked read and the write share one transaction, so no other
            // workstation can change the text between them.
            stored = rows->Next() ? sql::ReadText(*rows, 0) : CStringW();
            written = stored == shown;
            if (written)
                sql::Run(m_context.Statements(), kSetItemText,
                         {sql::Value(itemKey), sql::Value(orderKey), sql::JobValue(job), sql::Value(name),
                          sql::Value(value)});
        });
    }
    // The name takes the caller's letter case: the entry under any case goes first.
    item->Texts.erase(name);
    // The copy takes what the server now holds. With "Red" shown, "Blue" stored and "Green"
    // entered, nothing is written and the item becomes "Blue".
    item->Texts.emplace(name, written ? value : stored);
    // The object index needs no change, since a text alters neither the item's target nor its
    // position.
    if (!m_cache->IsStale()) {
        if (m_cache->contains(orderKey))
            m_cache->erase(orderKey);
        m_cache->insert(order);
    }
    // Fired even when nothing was written, because the cached text may have changed to the one
    // stored elsewhere.
    m_context.FireEvent(OrderItemChangedEvent(orderKey, itemKey));
    // If the other workstation stored the same value the user entered, there is nothing to tell.
    if (!written && stored != value)
        TellChangedElsewhere({{QStringLiteral("Text \"%1\"").arg(QString::fromStdU16String(name)),
                               ValueWords(QString::fromStdU16String(shown)), ValueWords(QString::fromStdU16String(stored)),
                               ValueWords(QString::fromStdU16String(value))}});
}
