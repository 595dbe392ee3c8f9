// The pre-orders of an SQL job: the pre-order sets, the pre-orders with their caches and
// prices, and writing them.

#include "document/orders/preorderssql.h"

#include "document/details/details.h"
#include "document/details/sqlwritecheck.h"
#include "document/orders/customer.h"
#include "document/orders/designkeymaps.h"
#include "document/orders/offer.h"
#include "document/orders/orderedproductssql.h"
#include "document/orders/orderevents.h"
#include "document/orders/orderssql.h"
#include "document/orders/preorderevents.h"
#include "document/orders/preordersetsql.h"
#include "document/store/documentruntime.h"
#include "document/store/sharedids.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/texthelpers.h"
#include "platform/prompt.h"
#include "sql/mysql.h"
#include "sql/rowbatch.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>

using namespace orders;

namespace {
// Stores a job's pre-orders in the database and answers questions about them from caches filled on
// first use. Pre-order lines are read into a map by set, customer and object; a second map by
// object is derived from it, and prices are cached per set. The writing methods turn a code into
// its stored form, write it in a transaction, then adjust or drop the caches before firing an
// event, so that listeners read the new state. Orders made from pre-orders are removed through the
// shared orders object, which is marked stale when such a transaction fails.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/preorderssql.statements.def"
#undef STATEMENT

// Called first by the methods that create pre-orders, so an object naming nothing is refused
// before a row is written. UpdateObjectCustomer relies on this, as it treats whatever is neither
// subject nor family as a folder.
void RequirePreOrderObject(const COrderObject& object)
{
    if (!NamesAnObject(object))
        throw std::invalid_argument("A pre-order belongs to a subject, a family or a folder");
}

COleCurrency AsCurrency(const sql::Value& value)
{
    CY cy;
    // CY is a 64-bit integer counting ten-thousandths, so 12.5 becomes 125000. Rounding instead of
    // truncating keeps a product that falls just below a whole number from losing its last unit.
    cy.int64 = std::llround(value.ToDouble() * 10000.0);
    return COleCurrency(cy);
}

// The lines as the database keeps them: in attribute form, each line what reading its row
// back gives.
std::vector<COrderCodeLine> StoredLines(const COrderCode& code)
{
    std::vector<COrderCodeLine> lines;
    // The first argument stays empty here just as in the methods that read rows, so a code built
    // from these lines can be compared with one read from the database.
    for (const COrderCodeLine& line : code.ToAttributeForm().lines)
        lines.emplace_back(CStringW(), line.packageCode, line.GetAttributesText(), line.copies);
    return lines;
}

COrderCode AsCode(const std::vector<COrderCodeLine>& lines)
{
    COrderCode code;
    for (const COrderCodeLine& line : lines)
        code.Add(line);
    return code;
}

// The codes as the message shows them: each line's package, its copies after a "." when
// more than one, and its attributes.
QString CodeWords(const QList<COrderCode>& codes)
{
    QStringList lines;
    for (const COrderCode& code : codes)
        for (const COrderCodeLine& line : code.lines) {
            QString text = QString::fromStdU16String(line.packageCode);
            // A single copy is left unmarked: package AB with one copy starts as "AB", with three
            // copies as "AB.3", and the attributes text follows directly.
            if (line.copies != 1)
                text += QStringLiteral(".%1").arg(line.copies);
            text += QString::fromStdU16String(line.GetAttributesText());
            lines << text;
        }
    return ValueWords(lines.join(QLatin1Char(' ')));
}

QString CodeWords(const COrderCode& code)
{
    return CodeWords(QList<COrderCode>{code});
}

} // namespace

CPreOrdersSql::CPreOrdersSql(CSqlStoreContext& context, COrdersSql& orders, COrderedProductsSql& orderedProducts)
    : m_context(context), m_orders(orders), m_orderedProducts(orderedProducts)
{
}
CPreOrdersSql::~CPreOrdersSql() = default;

// Forgets the set names as well as the pre-orders, whereas PreOrdersChanged keeps the names, which
// do not depend on the pre-orders.
void CPreOrdersSql::Reset()
{
    m_setNames.clear();
    m_setNamesStale = true;
    ResetPreOrderCaches();
}

void CPreOrdersSql::PreOrdersChanged() { ResetPreOrderCaches(); }

// Clearing the maps is not enough: an empty map is also the right answer for a job without
// pre-orders, so the flags tell "not read" from "none". Prices carry their own flag in each set's
// entry.
void CPreOrdersSql::ResetPreOrderCaches()
{
    m_bySet.clear();
    m_bySetStale = true;
    m_byObject.clear();
    m_byObjectStale = true;
    m_prices.clear();
}

// Sets

const std::map<CObjectID, CStringW>& CPreOrdersSql::GetSetNames()
{
    if (!m_setNamesStale)
        return m_setNames;
    m_setNames.clear();
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectSetNames, {sql::JobValue(m_context.GetJobId())});
    while (rows && rows->Next())
        m_setNames[sql::ReadId(*rows, 0)] = sql::ReadText(*rows, 1);
    // Cleared only after the last row, so a read that throws leaves the names stale and the next
    // call starts over. A null result counts as no rows and is cached as an empty map.
    m_setNamesStale = false;
    return m_setNames;
}

// The sets come in the key order of the map, not by name. An entry with an empty ID is left out
// here, though GetOrderSetName can still look it up.
QList<CObjectID> CPreOrdersSql::GetOrderSets()
{
    QList<CObjectID> sets;
    for (const auto& entry : GetSetNames())
        if (!entry.first.IsEmpty())
            sets.append(entry.first);
    return sets;
}

// An unknown set gives an empty name, which the caller cannot tell from a set whose name is empty.
CStringW CPreOrdersSql::GetOrderSetName(const CObjectID& set)
{
    const std::map<CObjectID, CStringW>& names = GetSetNames();
    const auto found = names.find(set);
    return found == names.end() ? CStringW() : found->second;
}

CObjectID CPreOrdersSql::AddOrderSet(const CStringW& name)
{
    sql::Run(m_context.Statements(), kInsertSet, {sql::JobValue(m_context.GetJobId()), sql::Value(name)});
    // Must be read straight after the insert, since a later insert on the same connection would
    // replace the ID.
    const CObjectID set(m_context.Statements().GetLastInsertId());
    // Names not yet read are left alone: the next GetSetNames clears the map and reads the new row
    // with the others.
    if (!m_setNamesStale)
        m_setNames[set] = name;
    m_context.FireEvent(AddOrderSetEvent(set));
    return set;
}

void CPreOrdersSql::RenameOrderSet(const CObjectID& set, const CStringW& name)
{
    sql::Run(m_context.Statements(), kRenameSet,
             {sql::Value(name), sql::Value(set.text()), sql::JobValue(m_context.GetJobId())});
    // The count check keeps an ID that is not among the job's cached names from being added to
    // them by the assignment.
    if (!m_setNamesStale && m_setNames.count(set))
        m_setNames[set] = name;
    m_context.FireEvent(RenameOrderSetEvent(set));
}

// The orders made from the set's pre-orders go first, then the set's row, which takes the
// set's pre-orders with it (the schema deletes them): the whole removal is one
// transaction, and the pre-order caches are read again.
void CPreOrdersSql::RemoveOrderSet(const CObjectID& set)
{
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            // Several pre-orders can lead to the same order, and the std::set makes RemoveOrder
            // run once per key. The inner block ends the life of the result before RemoveOrder
            // uses the connection.
            std::set<CStringW> keys;
            {
                const std::unique_ptr<sql::Result> rows =
                    sql::Run(m_context.Statements(), kSelectSetOrderKeys, {sql::IdValue(set)});
                while (rows && rows->Next())
                    keys.insert(sql::ReadText(*rows, 0));
            }
            for (const CStringW& key : keys)
                if (!key.empty())
                    m_orders.RemoveOrder(key);
            sql::Run(m_context.Statements(), kDeleteSet, {sql::Value(set.text()), sql::JobValue(m_context.GetJobId())});
        });
    } catch (...) {
        // Orders removed inside the rolled-back transaction are back in the database.
        m_orders.MarkStale();
        ResetPreOrderCaches();
        throw;
    }
    // Done after the commit, so a failed removal leaves the name in the cache, matching the row
    // that is still there.
    if (!m_setNamesStale)
        m_setNames.erase(set);
    ResetPreOrderCaches();
    m_context.FireEvent(RemoveOrderSetEvent(set));
}

void CPreOrdersSql::MoveOrderSet(const CObjectID& target, const CObjectID& set)
{
    const int job = m_context.GetJobId();
    // The values are positional: the job three times, the target, then what AddSet appends for the
    // source set. AddSet and ForSet get the same set text so that values and statement fit
    // together.
    sql::Params values{sql::JobValue(job), sql::JobValue(job), sql::JobValue(job), sql::IdValue(target)};
    AddSet(values, set.text());
    RunText(m_context.Statements(), ForSet(kMoveSet, set.text()), values);
    // Both sets' prices change with their pre-orders.
    m_bySet.clear();
    m_bySetStale = true;
    m_byObject.clear();
    m_byObjectStale = true;
    m_prices.erase(target);
    m_prices.erase(set);
    m_context.FireEvent(MoveOrderSetEvent(target, set));
}

// Reading pre-orders

CPreOrdersSql::SetPreOrders& CPreOrdersSql::GetPreOrdersBySet()
{
    if (!m_bySetStale)
        return m_bySet;
    m_bySet.clear();
    // The map by object is copied from this one, so it must be rebuilt whenever this one is read
    // again.
    m_byObjectStale = true;
    const int job = m_context.GetJobId();
    const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), kSelectPreOrderLines,
                                                       {sql::JobValue(job), sql::JobValue(job), sql::JobValue(job)});
    while (rows && rows->Next()) {
        const COrderObject object = RowObject(*rows, 3, 4, 5);
        // Each row is one line, and the subscripts create the missing levels. Two rows with
        // pre-order 7 in column 0 thus reach the same code, which ends up with two lines in the
        // order of the rows.
        COrderCode& code =
            m_bySet[sql::ReadId(*rows, 1)][sql::ReadId(*rows, 2)][object][sql::ReadId(*rows, 0)];
        code.Add(COrderCodeLine(CStringW(), sql::ReadText(*rows, 6), sql::ReadText(*rows, 7), sql::ReadInt(*rows, 8)));
    }
    // Set last: when reading throws halfway, the partly filled map still counts as stale and is
    // cleared on the next call.
    m_bySetStale = false;
    return m_bySet;
}

std::map<COrderObject, CPreOrders>& CPreOrdersSql::GetPreOrdersByObject()
{
    // Must come before the test of m_byObjectStale, because reading the main cache again is what
    // sets that flag. Testing first could return a map built from old pre-orders.
    SetPreOrders& bySet = GetPreOrdersBySet();
    if (!m_byObjectStale)
        return m_byObject;
    m_byObject.clear();
    for (const auto& set : bySet)
        for (const auto& customer : set.second)
            for (const auto& object : customer.second)
                m_byObject[object.first].insert(qMakePair(set.first, customer.first.text()), object.second);
    m_byObjectStale = false;
    return m_byObject;
}

// Answers the pre-orders of exactly one customer. An empty customer key finds those made without a
// customer, and a gap at any level gives an empty result without adding entries to the cache.
CPreOrder CPreOrdersSql::GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set)
{
    const SetPreOrders& bySet = GetPreOrdersBySet();
    const auto inSet = bySet.find(set);
    if (inSet == bySet.end())
        return CPreOrder();
    const auto ofCustomer = inSet->second.find(CObjectID(customerKey));
    if (ofCustomer == inSet->second.end())
        return CPreOrder();
    const auto ofObject = ofCustomer->second.find(object);
    return ofObject == ofCustomer->second.end() ? CPreOrder() : ofObject->second;
}

CPreOrders CPreOrdersSql::GetPreOrders(const COrderObject& object)
{
    const std::map<COrderObject, CPreOrders>& byObject = GetPreOrdersByObject();
    const auto found = byObject.find(object);
    return found == byObject.end() ? CPreOrders() : found->second;
}

// With kAllPreOrderSets one non-empty entry in whichever set is enough; otherwise the set's text
// must match. Entries that hold no pre-order do not count.
bool CPreOrdersSql::HasPreOrder(const COrderObject& object, const CStringW& set)
{
    const CPreOrders preOrders = GetPreOrders(object);
    for (auto it = preOrders.cbegin(); it != preOrders.cend(); ++it)
        if ((set == kAllPreOrderSets || it.key().first.text() == set) && !it.value().isEmpty())
            return true;
    return false;
}

// Asks the database on each call instead of using the caches. The value for all sets is not
// expanded here: it gives an empty list without a query.
QList<COrderObject> CPreOrdersSql::GetPreOrderObjects(const CObjectID& set)
{
    QList<COrderObject> objects;
    if (set.text() == kAllPreOrderSets)
        return objects;
    const std::unique_ptr<sql::Result> rows =
        RunText(m_context.Statements(), ForSet(kSelectPreOrderObjects, set.text()),
                JobAndSetThrice(m_context.GetJobId(), set.text()));
    while (rows && rows->Next())
        objects.append(RowObject(*rows, 0, 1, 2));
    return objects;
}

const std::map<COrderObject, COleCurrency>& CPreOrdersSql::GetSetPrices(const CObjectID& set)
{
    PriceEntry& entry = m_prices[set];
    if (!entry.stale)
        return entry.prices;
    entry.prices.clear();
    const std::unique_ptr<sql::Result> rows = RunText(m_context.Statements(), ForSet(kSelectSetPrices, set.text()),
                                                      JobAndSetThrice(m_context.GetJobId(), set.text()));
    while (rows && rows->Next()) {
        const COrderObject object = RowObject(*rows, 0, 2, 4);
        // Each kind has its key column followed by its price column: subject 0 and 1, family 2 and
        // 3, folder 4 and 5. A family row therefore takes its price from column 3.
        const unsigned priceColumn =
            object.kind == COrderObject::Subject ? 1 : object.kind == COrderObject::Family ? 3 : 5;
        sql::Value price;
        rows->GetColumn(priceColumn, price);
        entry.prices[object] = AsCurrency(price);
    }
    entry.stale = false;
    return entry.prices;
}

// Reads the prices of the whole set on first use, so asking for many objects costs one query. An
// object without a row, like the value for all sets, gives a default COleCurrency.
COleCurrency CPreOrdersSql::GetPreOrderPrice(const COrderObject& object, const CStringW& set)
{
    if (set == kAllPreOrderSets)
        return COleCurrency();
    const std::map<COrderObject, COleCurrency>& prices = GetSetPrices(CObjectID(set));
    const auto found = prices.find(object);
    return found == prices.end() ? COleCurrency() : found->second;
}

// Reads one object's price past the cache. Each kind has its own statement, and an object of no
// kind gets a default COleCurrency without a query.
COleCurrency CPreOrdersSql::QueryPreOrderPrice(const COrderObject& object, const CObjectID& set)
{
    const sql::Statement* statement = object.kind == COrderObject::Subject  ? &kSubjectPrice
                                      : object.kind == COrderObject::Family ? &kFamilyPrice
                                      : object.kind == COrderObject::Folder ? &kFolderPrice
                                                                            : nullptr;
    if (!statement)
        return COleCurrency();
    return AsCurrency(
        sql::RunForValue(m_context.Statements(), *statement, {sql::IdValue(object.key), sql::IdValue(set)}));
}

// Updates one object in a set whose prices are loaded. In a stale set nothing is queried, since
// GetSetPrices will read all its prices when they are first needed. Call it after the commit and
// before the event, so that listeners find the new price.
void CPreOrdersSql::RefreshPrice(const COrderObject& object, const CObjectID& set)
{
    PriceEntry& entry = m_prices[set];
    if (!entry.stale)
        entry.prices[object] = QueryPreOrderPrice(object, set);
}

// Writing pre-orders

bool CPreOrdersSql::CheckPackageCodes(const COrderCode& code)
{
    COffer offer = m_context.Store().GetOffer();
    for (const COrderCodeLine& line : code.lines)
        if (offer.FindPackageIndex(line.packageCode) == -1)
            return false;
    return true;
}

// One customer record per subject, family or folder of the job, named after the object
// and brought up to date from its details whenever it orders without a customer.
void CPreOrdersSql::UpdateObjectCustomer(const COrderObject& object)
{
    CTheDocumentImpl& store = m_context.Store();
    const CDetailsSetup& fields = store.GetDetailFieldSets();
    CStringW username, email, lastname, firstname;
    if (object.kind == COrderObject::Subject) {
        const CDetailsValues values = store.GetItemDetailValues(object.key);
        // The prefix keeps the kinds apart, as a subject and a family may have the same key: key
        // 17 gives "Subject#17" for one and "Family#17" for the other. Together with the job this
        // name identifies the record.
        username = u"Subject#" + store.GetItemKey(object.key);
        email = sql::AsCString(GetDetailsEmail(fields.ItemFields, values));
        lastname = sql::AsCString(GetDetailsLastName(fields.ItemFields, values));
        firstname = sql::AsCString(GetDetailsFirstName(fields.ItemFields, values));
    } else if (object.kind == COrderObject::Family) {
        const CDetailsValues values = store.GetFamilyDetailValues(object.key);
        username = u"Family#" + store.GetFamilyKey(object.key);
        email = sql::AsCString(GetDetailsEmail(fields.FamilyFields, values));
        // A family or folder has a single name, which goes into the last name; the first name
        // stays empty.
        lastname = store.GetFamilyName(object.key);
    } else {
        const CDetailsValues values = store.GetFolderDetailValues(object.key);
        username = u"Folder#" + store.GetFolderKey(object.key);
        email = sql::AsCString(GetDetailsEmail(fields.FolderFields, values));
        lastname = store.GetFolderName(object.key);
    }
    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    // Job and username are passed twice, the second time at the end of the values. When the insert
    // adds no row, the record is taken to exist and is updated below from the same details.
    const std::unique_ptr<sql::Result> inserted =
        sql::Run(statements, kInsertCustomer,
                 {job, sql::Value(username), sql::Value(email), sql::Value(lastname), sql::Value(firstname), job,
                  sql::Value(username)});
    if (inserted && inserted->GetAffectedRows() > 0)
        return;
    sql::Run(statements, kUpdateCustomer,
             {sql::Value(email), sql::Value(lastname), sql::Value(firstname), job, sql::Value(username)});
}

// Runs inside the caller's transaction, so that the customer record, the pre-order and its lines
// are kept or dropped together.
CObjectID CPreOrdersSql::InsertPreOrder(const COrderObject& object, const std::vector<COrderCodeLine>& lines,
                                        const CObjectID& customer, const CObjectID& set)
{
    // Has to precede the pre-order's insert: it may insert a customer row itself, and
    // GetLastInsertId below must answer the pre-order's ID.
    if (customer.IsEmpty())
        UpdateObjectCustomer(object);
    sql::Params values{sql::IdValue(set)};
    AddObject(values, object);
    values.push_back(sql::IdValue(customer));
    sql::Run(m_context.Statements(), kInsertPreOrder, values);
    const CObjectID preOrder(m_context.Statements().GetLastInsertId());
    RewritePreOrderLines(preOrder, lines);
    return preOrder;
}

void CPreOrdersSql::RewritePreOrderLines(const CObjectID& preOrder, const std::vector<COrderCodeLine>& lines)
{
    // Both the line index and the line count are sent as 16-bit signed integers, whose largest
    // value is 32767. A longer list would wrap around to negative positions.
    if (lines.size() > 32767)
        throw std::invalid_argument("A pre-order holds at most 32767 lines");
    sql::StatementCache& statements = m_context.Statements();
    const std::shared_ptr<sql::PreparedStmt> write = sql::Prepare(statements, kWriteLine);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const COrderCodeLine& line = lines[i];
        sql::Execute(*write, kWriteLine,
                     {sql::IdValue(preOrder), sql::Value(std::int16_t(i)), sql::Value(line.packageCode),
                      sql::Value::TextOrNull(line.GetAttributesText()), sql::Value(std::int32_t(line.copies))});
    }
    // Removes what a longer earlier version left behind. Going from five lines to three, the loop
    // writes positions 0 to 2 and the count 3 is passed here, so positions 3 and 4 go. With no
    // lines the loop is skipped and the count is 0.
    sql::Run(statements, kDeleteSurplusLines, {sql::IdValue(preOrder), sql::Value(std::int16_t(lines.size()))});
}

// Searches the whole main cache, loading it if needed, since no index leads from a pre-order's ID
// to its place. When nothing matches, the default place tells SetPreOrderItem that the pre-order
// is unknown.
CPreOrdersSql::PreOrderPlace CPreOrdersSql::FindPreOrder(const CObjectID& preOrder)
{
    for (const auto& set : GetPreOrdersBySet())
        for (const auto& customer : set.second)
            for (const auto& object : customer.second)
                if (object.second.contains(preOrder))
                    return {object.first, set.first, customer.first};
    return PreOrderPlace();
}

void CPreOrdersSql::CachePreOrder(const PreOrderPlace& place, const CObjectID& preOrder, const COrderCode& code,
                                  bool replace)
{
    // A stale cache is read in full on next use and will then contain the change. Adding one entry
    // now would serve nothing, as that read clears the map first.
    if (m_bySetStale)
        return;
    // With replace, only this customer's pre-orders for the object are cleared; those of other
    // customers in the set must have been taken out already, as RemovePreOrders does for
    // SetPreOrder. Without it, an existing ID gets the new code and the others stay.
    CPreOrder& preOrders = m_bySet[place.set][place.customer][place.object];
    if (replace)
        preOrders.clear();
    preOrders.insert(preOrder, code);
    m_byObject.clear();
    m_byObjectStale = true;
}

CObjectID CPreOrdersSql::AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                                         const CStringW& customerKey, const CObjectID& set)
{
    RequirePreOrderObject(object);
    const std::vector<COrderCodeLine> lines = StoredLines(code);
    const CObjectID customer(customerKey);
    CObjectID preOrder;
    sql::InTransaction(m_context.Connection(), [&] { preOrder = InsertPreOrder(object, lines, customer, set); });
    // The cache gets the stored form, not the caller's code, so it equals what a fresh read gives.
    // Reached only after the commit: when the transaction throws, the caches are unchanged.
    CachePreOrder({object, set, customer}, preOrder, AsCode(lines), false);
    RefreshPrice(object, set);
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
    return preOrder;
}

// Merges the pre-orders of all customers for the object in this set, because ReadLockedPreOrders
// selects by object and set alone. SetPreOrder compares the two, so both must cover the same
// pre-orders.
CPreOrder CPreOrdersSql::ShownPreOrders(const COrderObject& object, const CObjectID& set)
{
    CPreOrder shown;
    const SetPreOrders& bySet = GetPreOrdersBySet();
    const auto inSet = bySet.find(set);
    if (inSet == bySet.end())
        return shown;
    for (const auto& customer : inSet->second) {
        const auto ofObject = customer.second.find(object);
        if (ofObject != customer.second.end())
            shown.insert(ofObject->second);
    }
    return shown;
}

// Reads past the caches to see what other workstations have written. It belongs inside the
// transaction that then writes, because row locks last only until the transaction ends.
CPreOrder CPreOrdersSql::ReadLockedPreOrders(const COrderObject& object, const CObjectID& set)
{
    sql::Params where;
    AddObject(where, object);
    AddSet(where, set.text());
    CPreOrder stored;
    const std::unique_ptr<sql::Result> rows =
        RunText(m_context.Statements(), ForSet(kSelectObjectLinesLocked, set.text()), where);
    while (rows && rows->Next())
        stored[sql::ReadId(*rows, 0)].Add(
            COrderCodeLine(CStringW(), sql::ReadText(*rows, 1), sql::ReadText(*rows, 2), sql::ReadInt(*rows, 3)));
    return stored;
}

// The removal and the new pre-order are one transaction: the orders that the removal takes
// away come back when the new pre-order cannot be written. The object's pre-orders are
// replaced only when they are those the workstation showed; when another workstation changed
// them since, they are kept and shown, the user is told, and no pre-order is answered.
CObjectID CPreOrdersSql::SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey,
                                     const CObjectID& set)
{
    RequirePreOrderObject(object);
    const std::vector<COrderCodeLine> lines = StoredLines(code);
    const CObjectID customer(customerKey);
    // The kind is part of the key because a subject and a family can have the same object key in
    // the same set; without it one would be compared with what was shown for the other.
    const CPreOrder shown = ShownValuesOfCommand::Shown(
        ShownValueKey("PreOrders", object.key, set) + '\x1f' + std::to_string(object.kind), ShownPreOrders(object, set));
    CPreOrder stored;
    CObjectID preOrder;
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            preOrder = CObjectID();
            stored = ReadLockedPreOrders(object, set);
            // Leaves only the lambda, so the transaction ends with nothing written; the same
            // comparison after it handles the conflict.
            if (stored != shown)
                return;
            // Must come before the insert, or it would delete the new pre-order too. It also
            // changes the caches before the outer transaction has ended, which is why the handler
            // below drops them.
            RemovePreOrders(object, set);
            preOrder = InsertPreOrder(object, lines, customer, set);
        });
    } catch (...) {
        // The removal's changes to the caches were rolled back in the database.
        m_orders.MarkStale();
        ResetPreOrderCaches();
        throw;
    }
    if (stored != shown) {
        // The caches still hold what was shown, so they are dropped, and the event makes listeners
        // fetch what the other workstation stored.
        ResetPreOrderCaches();
        m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
        const COrderCode yours = AsCode(lines);
        // The other workstation stored exactly the code wanted here, as the object's one
        // pre-order. There is nothing to tell the user, and that pre-order's ID is the answer.
        if (stored.size() == 1 && stored.first() == yours)
            return stored.firstKey();
        TellChangedElsewhere({{QStringLiteral("Order codes"), CodeWords(shown.values()), CodeWords(stored.values()),
                               CodeWords(yours)}});
        return CObjectID();
    }
    CachePreOrder({object, set, customer}, preOrder, AsCode(lines), true);
    RefreshPrice(object, set);
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
    return preOrder;
}

// The lines are rewritten in one transaction. A pre-order the job's caches do not hold is
// written only when its row exists (another workstation's), and announces nothing.
void CPreOrdersSql::SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code)
{
    const std::vector<COrderCodeLine> lines = StoredLines(code);
    const PreOrderPlace place = FindPreOrder(itemKey);
    const bool known = place.object.kind != COrderObject::None && !place.object.key.IsEmpty();
    if (!known) {
        const std::unique_ptr<sql::Result> row =
            sql::Run(m_context.Statements(), kSelectPreOrderRow, {sql::IdValue(itemKey)});
        const bool exists = row && row->Next();
        // Reads off what is left of the result, so that the connection is free for the
        // transaction's statements.
        sql::Drain(row.get());
        if (!exists)
            return;
    }
    // The lines are written only over those the workstation showed; when another workstation
    // changed them since, the stored ones are shown and the user is told.
    const COrderCode yours = AsCode(lines);
    const COrderCode shown = ShownValuesOfCommand::Shown(
        ShownValueKey("PreOrderLines", itemKey),
        known ? m_bySet[place.set][place.customer][place.object].value(itemKey) : COrderCode());
    COrderCode stored;
    sql::InTransaction(m_context.Connection(), [&] {
        // Add appends, so the code is emptied at the start of the lambda; lines from an earlier
        // run would otherwise pile up and spoil the comparison.
        stored = COrderCode();
        {
            const std::unique_ptr<sql::Result> rows =
                sql::Run(m_context.Statements(), kSelectLinesLocked, {sql::IdValue(itemKey)});
            while (rows && rows->Next())
                stored.Add(COrderCodeLine(CStringW(), sql::ReadText(*rows, 0), sql::ReadText(*rows, 1),
                                          sql::ReadInt(*rows, 2)));
        }
        // An unknown pre-order has no shown value to compare with, so it is written regardless. A
        // known one is written only if the stored lines are still those shown.
        if (!known || stored == shown)
            RewritePreOrderLines(itemKey, lines);
    });
    if (!known)
        return;
    // Three outcomes. With A shown and B wanted: stored A is overwritten and B cached; stored B
    // needs no write and no message; stored C is kept and cached, and the user is told.
    const bool refused = stored != shown && stored != yours;
    CachePreOrder(place, itemKey, stored == shown ? yours : stored, false);
    RefreshPrice(place.object, place.set);
    m_context.FireEvent(ObjectOrderChangeEvent(place.object.kind, place.object.key, place.set));
    if (refused)
        TellChangedElsewhere({{QStringLiteral("Order codes"), CodeWords(shown), CodeWords(stored), CodeWords(yours)}});
}

// The orders made from the pre-orders go with them, in one transaction with their
// deletion.
void CPreOrdersSql::RemovePreOrders(const COrderObject& object, const CObjectID& set)
{
    sql::StatementCache& statements = m_context.Statements();
    // These values serve three statements, so all three must take the object first and then the
    // set.
    sql::Params where;
    AddObject(where, object);
    AddSet(where, set.text());
    // Starts with the empty ID because pre-orders without a customer are cached under it; they
    // must leave the cache even if the query names no such customer.
    std::set<CObjectID> customers{CObjectID()};
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            std::set<CStringW> keys;
            {
                const std::unique_ptr<sql::Result> rows =
                    RunText(statements, ForSet(kSelectObjectOrderKeys, set.text()), where);
                while (rows && rows->Next())
                    keys.insert(sql::ReadText(*rows, 0));
            }
            {
                const std::unique_ptr<sql::Result> rows =
                    RunText(statements, ForSet(kSelectObjectCustomers, set.text()), where);
                while (rows && rows->Next())
                    customers.insert(sql::ReadId(*rows, 0));
            }
            for (const CStringW& key : keys)
                if (!key.empty())
                    m_orders.RemoveOrder(key);
            // Comes after both queries, since the order keys and customers are found through the
            // pre-orders deleted here.
            RunText(statements, ForSet(kDeleteObjectPreOrders, set.text()), where);
        });
    } catch (...) {
        m_orders.MarkStale();
        ResetPreOrderCaches();
        throw;
    }
    if (!m_bySetStale) {
        const auto inSet = m_bySet.find(set);
        if (inSet != m_bySet.end())
            for (const CObjectID& customer : customers) {
                const auto ofCustomer = inSet->second.find(customer);
                // Takes out this object alone; the customer's other objects stay cached. A
                // customer left with an empty map does no harm, as lookups then find no pre-order.
                if (ofCustomer != inSet->second.end())
                    ofCustomer->second.erase(object);
            }
        m_byObject.clear();
        m_byObjectStale = true;
    }
    const auto prices = m_prices.find(set);
    // Without pre-orders the object has no price, and GetPreOrderPrice answers a default value for
    // a missing entry. Stale prices need no change, as they are read afresh.
    if (prices != m_prices.end() && !prices->second.stale)
        prices->second.prices.erase(object);
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
}
