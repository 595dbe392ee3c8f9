// The order cache of an SQL job: the orders read whole, with their items, components,
// component images, item texts and identification, from five statements.

#include "document/orders/ordercachesql.h"

#include "platform/variant.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"

#include <stdexcept>
#include <unordered_set>

namespace {
// The .def list is expanded through STATEMENT inside the unnamed namespace, so what it declares
// stays local to this source. The macro is dropped right after, which leaves the name free for
// another list.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/orderssqlcache.statements.def"
#undef STATEMENT

// Shared by both operator[] overloads and erase, so the text alone does not tell which of these
// calls met the unknown key.
const char kMissingOrder[] = "Invalid argument for CTheDocumentSQL::COrderCache::operator[]()";
const char kMissingItem[] = "Invalid argument for CTheDocumentSQL::COrderCache::find_order_item()";

// The columns of kLoadOrders.
enum OrderColumn : unsigned {
    // The values are zero-based column positions, so the names must stand in the order in which
    // kLoadOrders selects its columns; a name put in the middle shifts all later ones. An item's
    // owner appears in three ways: the Id columns feed ItemObject, the Key columns give the item's
    // target, and the Row columns tell whether an identification exists.
    cOrderKey, cCreated, cDate, cSource, cCustomerId, cCustomerKey, cProductsCost, cOptionsCost, cDiscount,
    cDeductions, cPostageCost, cTax, cCcSurcharge, cCurrency, cLastname, cFirstname, cAddress, cCity, cState,
    cPostal, cCountry, cCountryCode, cDeliveryOptionCode, cEmail, cNotes, cPaid, cPmtMethod, cPmtReference,
    cPmtCcType, cPmtCcNumber, cPmtAmount, cPmtCurrency, cPmtFailureReason, cExistence, cPreOrderId,
    cPreOrderSetId, cItemKey, cSubjectId, cFamilyId, cFolderId, cTicketId, cSubjectKey, cFamilyKey, cFolderKey,
    cTicketKey, cJobKey, cOfferKey, cPackageKey, cPackageCode, cPackageName, cQualifier, cOptions, cCopies, cCost,
    cStatus, cContactRow, cContactName, cContactPhone, cContactEmail, cContactNotes, cSubjectRow, cSubjectLast,
    cSubjectFirst, cSubjectIdText, cSubjectFolder, cSubjectExtra, cFamilyRow, cFamilyName, cFamilyMembers,
    cFamilyIdText, cFamilyFolder, cFamilyExtra, cFolderRow, cFolderName, cFolderIdText, cFolderFolder,
    cFolderExtra,
};

// Items and components are kept per order and item key: keys of received items come from
// outside and an item may have none.
using ItemPlace = std::pair<CStringW, CStringW>;

COleCurrency ReadCurrency(sql::Result& row, unsigned column)
{
    sql::Value value;
    // A column without a value gives a default amount and never reaches the conversion through
    // VARIANT.
    if (!row.GetColumn(column, value))
        return COleCurrency();
    VARIANT variant;
    value.ToVariant(&variant);
    return COleCurrency(variant);
}

// With a null target only the result of GetColumn matters, which lets callers tell a missing value
// from an empty text or a zero.
bool Present(sql::Result& row, unsigned column) { return row.GetColumn(column, nullptr); }

// The object of the row's item, as an order names its owner: subject, family, folder,
// ticket, else none.
COrderObject ItemObject(sql::Result& row)
{
    // The order of the table is the precedence: the first column with a value decides. A row with
    // both a family id and a folder id gives a Family object.
    static const std::pair<unsigned, int> kinds[] = {{cSubjectId, COrderObject::Subject},
                                                     {cFamilyId, COrderObject::Family},
                                                     {cFolderId, COrderObject::Folder},
                                                     {cTicketId, COrderObject::Ticket}};
    for (const auto& [column, kind] : kinds) {
        if (Present(row, column))
            return COrderObject(kind, sql::ReadId(row, column));
    }
    return COrderObject();
}

// The plain columns of a row, each into its field of the record.
template <class Record, class Value>
using FieldColumn = std::pair<unsigned, Value Record::*>;

// A new text column needs its place in OrderColumn and an entry here; ReadHeader picks it up
// through ReadFields. Fields without an entry, such as Language, keep their defaults.
const FieldColumn<COrder, CStringW> kOrderTexts[] = {
    {cCustomerKey, &COrder::CustomerKey}, {cCurrency, &COrder::Currency},
    {cLastname, &COrder::Lastname}, {cFirstname, &COrder::Firstname},
    {cAddress, &COrder::Address}, {cCity, &COrder::City},
    {cState, &COrder::State}, {cPostal, &COrder::Postal},
    {cCountry, &COrder::Country}, {cCountryCode, &COrder::CountryCode},
    {cDeliveryOptionCode, &COrder::DeliveryOptionCode}, {cEmail, &COrder::Email},
    {cNotes, &COrder::Notes}, {cPmtMethod, &COrder::PmtMethod},
    {cPmtReference, &COrder::PmtReference}, {cPmtCcType, &COrder::PmtCcType},
    {cPmtCcNumber, &COrder::PmtCcNumber}, {cPmtCurrency, &COrder::PmtCurrency},
    {cPmtFailureReason, &COrder::PmtFailureReason},
};
// Surcharge and TaxIncluded have no entry, so they stay at the default amount in orders read here.
const FieldColumn<COrder, COleCurrency> kOrderAmounts[] = {
    {cProductsCost, &COrder::ProductsCost}, {cOptionsCost, &COrder::OptionsCost},
    {cDiscount, &COrder::Discount}, {cDeductions, &COrder::Deductions},
    {cPostageCost, &COrder::PostageCost}, {cTax, &COrder::Tax},
    {cCcSurcharge, &COrder::CcSurcharge}, {cPmtAmount, &COrder::PmtAmount},
};
const FieldColumn<COrderItem, CStringW> kItemTexts[] = {
    {cOfferKey, &COrderItem::OfferKey}, {cPackageKey, &COrderItem::PackageKey},
    {cPackageCode, &COrderItem::PackageCode}, {cPackageName, &COrderItem::PackageName},
    {cQualifier, &COrderItem::PackageQualifier}, {cOptions, &COrderItem::PackageOptions},
};

// Taking the table as an array reference lets N be deduced, so the loop covers a table of whatever
// length. The reader passed in must return something assignable to the field type: ReadText for
// texts, ReadCurrency for amounts.
template <class Record, class Value, std::size_t N, class Read>
void ReadFields(sql::Result& row, Record& record, const FieldColumn<Record, Value> (&fields)[N], Read read)
{
    for (const auto& [column, field] : fields)
        record.*field = read(row, column);
}

// Load calls this for the first row of an order only, so whatever is taken from item columns here
// describes the order's first item.
void ReadHeader(sql::Result& row, COrder& order)
{
    order.Source = sql::ReadInt(row, cSource);
    // One Value serves both dates; each is converted only when its own column was read, so a
    // missing order date stays null and does not take over the creation time.
    sql::Value value;
    if (row.GetColumn(cCreated, value))
        order.OrderCreated = value.ToDateTime();
    if (row.GetColumn(cDate, value))
        order.OrderDate = value.ToDate();
    order.OrderKey = sql::ReadText(row, cOrderKey);
    const bool hasCustomer = Present(row, cCustomerId);
    if (hasCustomer)
        order.Object = COrderObject(COrderObject::Customer, sql::ReadId(row, cCustomerId));
    // An order made from pre-orders also records the object of its item. With customer 7 and
    // subject 3, Object is the customer and SecondObject the subject; without a customer both are
    // the subject. For other sources a missing customer leaves Object at its default.
    if (order.Source == 0) {
        order.SecondObject = ItemObject(row);
        if (!hasCustomer)
            order.Object = order.SecondObject;
    }
    ReadFields(row, order, kOrderTexts, sql::ReadText);
    ReadFields(row, order, kOrderAmounts, ReadCurrency);
    order.Paid = WORD(sql::ReadInt(row, cPaid));
    order.Existence = SHORT(sql::ReadInt(row, cExistence));
    order.PreOrderSetID = sql::ReadId(row, cPreOrderSetId);
}

// Builds the item from one row of kLoadOrders, without components and texts, which Load adds from
// its maps afterwards.
COrderItem ReadItem(sql::Result& row)
{
    COrderItem item;
    item.OrderItemKey = sql::ReadText(row, cItemKey);
    item.OrderKey = sql::ReadText(row, cOrderKey);
    // Again the first column with a value wins. If none has one, the item keeps TargetNone and an
    // empty target key.
    static const std::pair<unsigned, int> targets[] = {{cSubjectKey, COrderItem::TargetSubject},
                                                       {cFamilyKey, COrderItem::TargetFamily},
                                                       {cFolderKey, COrderItem::TargetFolder},
                                                       {cTicketKey, COrderItem::TargetTicket},
                                                       {cJobKey, COrderItem::TargetJob}};
    for (const auto& [column, kind] : targets) {
        if (Present(row, column)) {
            item.TargetKind = kind;
            item.TargetKey = sql::ReadText(row, column);
            break;
        }
    }
    ReadFields(row, item, kItemTexts, sql::ReadText);
    item.Copies = sql::ReadInt(row, cCopies);
    item.Cost = ReadCurrency(row, cCost);
    item.PreOrderID = sql::ReadId(row, cPreOrderId);

    const bool contact = Present(row, cContactRow);
    const bool subject = Present(row, cSubjectRow);
    const bool family = Present(row, cFamilyRow);
    const bool folder = Present(row, cFolderRow);
    // Without any of the four joined rows nothing was recorded, so IdentifyStatus must stay -1 and
    // Identification null; reading the status column first would lose that distinction. A contact
    // row alone sets the status but still leaves Identification null.
    if (!(contact || subject || family || folder))
        return item;
    item.IdentifyStatus = sql::ReadInt(row, cStatus);
    if (contact) {
        item.ContactName = sql::ReadText(row, cContactName);
        item.ContactPhone = sql::ReadText(row, cContactPhone);
        item.ContactEmail = sql::ReadText(row, cContactEmail);
        item.ContactNotes = sql::ReadText(row, cContactNotes);
    }
    // Where the portal described the item more than one way, the folder wins over the family
    // and the family over the subject.
    if (folder)
        item.Identification = std::make_shared<COrderItemIdentifiyFolder>(
            sql::ReadText(row, cFolderName), sql::ReadText(row, cFolderIdText), sql::ReadText(row, cFolderFolder),
            sql::ReadText(row, cFolderExtra));
    else if (family)
        item.Identification = std::make_shared<COrderItemIdentifiyFamily>(
            sql::ReadText(row, cFamilyName), sql::ReadText(row, cFamilyMembers), sql::ReadText(row, cFamilyIdText),
            sql::ReadText(row, cFamilyFolder), sql::ReadText(row, cFamilyExtra));
    else if (subject)
        item.Identification = std::make_shared<COrderItemIdentifiySubject>(
            sql::ReadText(row, cSubjectLast), sql::ReadText(row, cSubjectFirst), sql::ReadText(row, cSubjectIdText),
            sql::ReadText(row, cSubjectFolder), sql::ReadText(row, cSubjectExtra));
    return item;
}

// The job id is the only parameter of all five statements. Load tests the returned pointer before
// stepping, so a null result counts as no rows.
std::unique_ptr<sql::Result> RunForJob(sql::StatementCache& statements, const sql::Statement& statement, int jobId)
{
    return sql::Run(statements, statement, {sql::JobValue(jobId)});
}

} // namespace

// The reference points into the map: inserting other orders leaves it valid, while erasing this
// order, clear or Load ends it.
COrder& COrderCache::operator[](const CStringW& orderKey)
{
    const auto found = m_orders.find(orderKey);
    if (found == m_orders.end())
        throw std::invalid_argument(kMissingOrder);
    return found->second;
}

const COrder& COrderCache::operator[](const CStringW& orderKey) const
{
    const auto found = m_orders.find(orderKey);
    if (found == m_orders.end())
        throw std::invalid_argument(kMissingOrder);
    return found->second;
}

bool COrderCache::contains(const CStringW& orderKey) const { return m_orders.count(orderKey) != 0; }

// emplace keeps an existing entry, so the first order to index an item key owns it. When
// find_order_item builds the index, orders come in key order: if A1 and B2 both hold item 5, it
// leads to A1.
void COrderCache::IndexItems(const COrder& order)
{
    for (int position = 0; position < order.Items.size(); ++position)
        m_itemIndex.emplace(order.Items[position].OrderItemKey, std::make_pair(order.OrderKey, position));
}

std::pair<CStringW, int> COrderCache::find_order_item(const CStringW& itemKey)
{
    // The scan over all orders runs once; from then on insert, erase and clear keep the index in
    // step. Positions hold as long as the order's Items keep their sequence.
    if (!m_indexBuilt) {
        for (const auto& entry : m_orders)
            IndexItems(entry.second);
        m_indexBuilt = true;
    }
    const auto found = m_itemIndex.find(itemKey);
    if (found == m_itemIndex.end())
        throw std::invalid_argument(kMissingItem);
    return found->second;
}

void COrderCache::insert(const COrder& order)
{
    // A refused order must not reach the index, or its item positions would be recorded against
    // the different order already stored under that key.
    if (!m_orders.emplace(order.OrderKey, order).second)
        return;
    if (m_indexBuilt)
        IndexItems(order);
}

void COrderCache::erase(const CStringW& orderKey)
{
    const auto found = m_orders.find(orderKey);
    if (found == m_orders.end())
        throw std::invalid_argument(kMissingOrder);
    if (m_indexBuilt) {
        // Only the entries that point into this order: an item key that another order
        // indexed first keeps its entry.
        for (const COrderItem& item : found->second.Items) {
            const auto entry = m_itemIndex.find(item.OrderItemKey);
            if (entry != m_itemIndex.end() && entry->second.first == orderKey)
                m_itemIndex.erase(entry);
        }
    }
    // The order goes last because the loop above still reads its items through the iterator.
    m_orders.erase(found);
}

// The index flag can stay set because an empty index is correct for an empty map, and later
// inserts add their items to it.
void COrderCache::clear()
{
    m_orders.clear();
    m_itemIndex.clear();
}

// Works from the inside out: images, components and texts are collected in maps first, so each
// item can be completed as soon as its order row is read. The inner blocks release each result
// before the next statement runs.
void COrderCache::Load(sql::StatementCache& statements, int jobId)
{
    clear();
    m_stale = true;

    std::unordered_set<CStringW> keys;
    {
        const std::unique_ptr<sql::Result> rows = RunForJob(statements, kLoadOrderKeys, jobId);
        while (rows && rows->Next())
            keys.insert(sql::ReadText(*rows, 0));
    }
    // Relies on column 0 being the order key in every statement. An order that turns up only in a
    // later statement is left out entirely, not cached in part.
    const auto known = [&keys](sql::Result& row) { return keys.count(sql::ReadText(row, 0)) != 0; };

    std::map<CStringW, QList<COrderComponentImage>> images; // by component id
    {
        const std::unique_ptr<sql::Result> rows = RunForJob(statements, kLoadComponentImages, jobId);
        while (rows && rows->Next()) {
            // A row without a place in its component is no image of it.
            if (!known(*rows) || !Present(*rows, 2))
                continue;
            // Appending keeps the images in the order the statement returns them.
            images[sql::ReadText(*rows, 1)].append(
                COrderComponentImage{sql::ReadInt(*rows, 2), sql::ReadText(*rows, 3), sql::ReadText(*rows, 4)});
        }
    }
    std::map<ItemPlace, QList<COrderComponent>> components;
    {
        const std::unique_ptr<sql::Result> rows = RunForJob(statements, kLoadComponents, jobId);
        while (rows && rows->Next()) {
            if (!known(*rows))
                continue;
            COrderComponent component;
            component.ProductKey = sql::ReadText(*rows, 3);
            component.ProductCode = sql::ReadText(*rows, 4);
            component.ProductDescription = sql::ReadText(*rows, 5);
            component.ProductOptions = sql::ReadText(*rows, 6);
            component.TemplateCode = sql::ReadText(*rows, 7);
            // Column 2 is the component id under which the images were collected; a component
            // without images keeps an empty list.
            const auto found = images.find(sql::ReadText(*rows, 2));
            if (found != images.end())
                component.Images = found->second;
            component.Copies = sql::ReadInt(*rows, 8);
            component.DigitalDPI = sql::ReadInt(*rows, 9);
            components[{sql::ReadText(*rows, 0), sql::ReadText(*rows, 1)}].append(component);
        }
    }
    std::map<ItemPlace, COrderItemTexts> texts;
    {
        const std::unique_ptr<sql::Result> rows = RunForJob(statements, kLoadItemTexts, jobId);
        while (rows && rows->Next()) {
            if (!known(*rows) || !Present(*rows, 2) || !Present(*rows, 3))
                continue;
            // Names compare without letter case, so rows named "Size" and "SIZE" share one entry
            // and the later value stays.
            texts[{sql::ReadText(*rows, 0), sql::ReadText(*rows, 1)}][sql::ReadText(*rows, 2)] = sql::ReadText(*rows, 3);
        }
    }

    const std::unique_ptr<sql::Result> rows = RunForJob(statements, kLoadOrders, jobId);
    COrder order;
    bool newOrder = true;
    for (;;) {
        const bool more = rows && rows->Next();
        // An order is complete only when a row with another key arrives or the rows end. For rows
        // A, A, B the third row stores A and the end stores B. Rows of one order must therefore be
        // adjacent: a later second group would be refused by insert.
        if (!more || (!order.OrderKey.empty() && sql::ReadText(*rows, cOrderKey) != order.OrderKey)) {
            if (!order.OrderKey.empty())
                insert(order);
            order = COrder();
            newOrder = true;
        }
        if (!more)
            break;
        // Tested after the step above, so an unknown row still closes the order before it.
        if (!known(*rows))
            continue;
        if (newOrder)
            ReadHeader(*rows, order);
        COrderItem item = ReadItem(*rows);
        const ItemPlace place{item.OrderKey, item.OrderItemKey};
        const auto itemComponents = components.find(place);
        if (itemComponents != components.end())
            item.Components = itemComponents->second;
        const auto itemTexts = texts.find(place);
        if (itemTexts != texts.end())
            item.Texts = itemTexts->second;
        // Each accepted row adds one item; only the first also fills the header.
        order.Items.append(item);
        newOrder = false;
    }
    m_stale = false;
}
