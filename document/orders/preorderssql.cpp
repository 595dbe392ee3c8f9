// The pre-orders of an SQL job: the pre-order sets, the pre-orders with their caches and
// prices, writing them, processing them into orders and unprocessing.

#include "document/orders/preorderssql.h"

#include "document/details/details.h"
#include "document/orders/customer.h"
#include "document/orders/designkeymaps.h"
#include "document/orders/offer.h"
#include "document/orders/orderedproductssql.h"
#include "document/orders/orderevents.h"
#include "document/orders/orderssql.h"
#include "document/orders/preorderevents.h"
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

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/preorderssql.statements.def"
#undef STATEMENT

// Ids per statement of a batch: processing reads and marks pre-orders a hundred at a time.
constexpr int kBatchSize = 100;
// Orders unprocessed per statement, well inside the server's placeholder limit.
constexpr int kUnprocessChunk = 500;
// A made-up order key that is taken already is drawn again, this many times at most.
constexpr int kOrderKeyTries = 16;
constexpr int kDuplicateKey = 1062; // ER_DUP_ENTRY
// Products of this type ordered make retouch requests.
constexpr int kRetouchProduct = 5;

const CStringW kOrderUserPrefix = u"Order#";

const QString kCannotProcessOrder = QStringLiteral("Can't process order: ");
const QString kJobHasNoOffer =
    QStringLiteral("The job has no offer: the pre-orders stay unprocessed, with their codes, until it has one.");
const QString kNoSuchPackage =
    QStringLiteral("The job's offer has no package of that code: the pre-orders stay unprocessed, with their codes.");

// The statement's text for the set: the default set is the rows whose PreOrderSetID is
// NULL, a named set is bound.
CStringA ForSet(const sql::Statement& statement, const CStringW& set)
{
    return sql::FillHoles(statement.Text(), {{"setCondition", set.empty() ? "IS NULL" : "=?"}});
}

// The statement's text with one placeholder per id.
CStringA ForIds(const sql::Statement& statement, std::size_t count)
{
    CStringA list;
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ",?";
    return sql::FillHoles(statement.Text(), {{"ids", list}});
}

std::unique_ptr<sql::Result> RunText(sql::StatementCache& statements, const CStringA& text, const sql::Params& values)
{
    return sql::Run(statements, sql::Statement(text.c_str()), values);
}

void AddSet(sql::Params& values, const CStringW& set)
{
    if (!set.empty())
        values.push_back(sql::Value(set));
}

// The three object columns (SubjectID, FamilyID, FolderID): the id in the kind's column,
// NULL in the others.
void AddObject(sql::Params& values, const COrderObject& object)
{
    for (const int kind : {COrderObject::Subject, COrderObject::Family, COrderObject::Folder})
        values.push_back(object.kind == kind ? sql::IdValue(object.key) : sql::Value());
}

bool IsPreOrderObject(const COrderObject& object)
{
    return !object.key.IsEmpty() && (object.kind == COrderObject::Subject || object.kind == COrderObject::Family ||
                                     object.kind == COrderObject::Folder);
}

void RequirePreOrderObject(const COrderObject& object)
{
    if (!IsPreOrderObject(object))
        throw std::invalid_argument("A pre-order belongs to a subject, a family or a folder");
}

// The job three times, each followed by the set when it is named: the parameters of a
// statement with a subject, a family and a folder part.
sql::Params JobAndSetThrice(int job, const CStringW& set)
{
    sql::Params values;
    for (int part = 0; part < 3; ++part) {
        values.push_back(sql::JobValue(job));
        AddSet(values, set);
    }
    return values;
}

sql::Params JobThriceThenSet(int job, const CStringW& set)
{
    sql::Params values{sql::JobValue(job), sql::JobValue(job), sql::JobValue(job)};
    AddSet(values, set);
    return values;
}

// The object of a row whose subject, family and folder ids stand in three columns.
COrderObject RowObject(sql::Result& row, unsigned subject, unsigned family, unsigned folder)
{
    if (row.GetColumn(subject, nullptr))
        return COrderObject(COrderObject::Subject, sql::ReadId(row, subject));
    if (row.GetColumn(family, nullptr))
        return COrderObject(COrderObject::Family, sql::ReadId(row, family));
    if (row.GetColumn(folder, nullptr))
        return COrderObject(COrderObject::Folder, sql::ReadId(row, folder));
    return COrderObject();
}

COleCurrency AsCurrency(const sql::Value& value)
{
    CY cy;
    cy.int64 = std::llround(value.ToDouble() * 10000.0);
    return COleCurrency(cy);
}

// The lines as the database keeps them: in attribute form, each line what reading its row
// back gives.
std::vector<COrderCodeLine> StoredLines(const COrderCode& code)
{
    std::vector<COrderCodeLine> lines;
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

// The text between the first "<tag>" and the first "</tag>"; empty when either is missing
// or the closing tag comes first.
QString TaggedSection(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const int start = text.indexOf(open);
    const int end = text.indexOf(close);
    if (start < 0 || end < 0 || end < start + open.size())
        return QString();
    return text.mid(start + open.size(), end - start - open.size());
}

// Every row of a result read into values, so that other statements may run meanwhile.
std::vector<std::vector<sql::Value>> ReadAll(sql::Result* result)
{
    std::vector<std::vector<sql::Value>> rows;
    if (!result)
        return rows;
    const unsigned columns = result->GetColumnCount();
    while (result->Next()) {
        std::vector<sql::Value> row(columns);
        for (unsigned i = 0; i < columns; ++i)
            result->GetColumn(i, row[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Why pre-orders stayed unprocessed, naming their codes.
QString RefusedCodesText(const QStringList& codes, bool hasOffer)
{
    return kCannotProcessOrder + codes.join(QStringLiteral(", ")) + QStringLiteral("\n\n") +
           (hasOffer ? kNoSuchPackage : kJobHasNoOffer);
}

} // namespace

// What one processing run keeps: the offer's package components, the design keys and the
// customers read so far.
class CPreOrderRun {
public:
    struct Component {
        sql::Value product;
        sql::Value copies;
        sql::Value dpi;
        int type = 0;
        QString templateKey;
    };

    explicit CPreOrderRun(CSqlStoreContext& context) : m_context(context), m_statements(context.Statements()) {}

    void Start(const DesignKeyMaps& designs)
    {
        const int job = m_context.GetJobId();
        const sql::Value id = sql::JobValue(job);
        {
            const std::unique_ptr<sql::Result> variables = sql::Run(m_statements, kSetRunVariables, {id, id, id});
            m_hasOffer = variables && variables->Next() && variables->GetColumn(1, nullptr);
            sql::Drain(variables.get());
        }
        const std::unique_ptr<sql::Result> rows = sql::Run(m_statements, kSelectComponents);
        while (rows && rows->Next()) {
            Component component;
            rows->GetColumn(1, component.product);
            rows->GetColumn(2, component.copies);
            rows->GetColumn(3, component.dpi);
            component.type = sql::ReadInt(*rows, 4);
            component.templateKey = sql::ReadQString(*rows, 5);
            m_components[sql::ReadInt(*rows, 0)].push_back(component);
        }
        m_designs = designs;
    }

    // One batch of pre-order ids: their lines become order items, then they are processed.
    // A pre-order with a line whose package the offer does not have stays unprocessed as a
    // whole: an order item without its package would lose the code.
    void Batch(const std::vector<sql::Value>& ids)
    {
        const std::unique_ptr<sql::Result> result =
            RunText(m_statements, ForIds(kSelectBatchItems, ids.size()), sql::Params(ids.begin(), ids.end()));
        const std::vector<std::vector<sql::Value>> rows = ReadAll(result.get());
        std::set<QString> refused;
        for (const std::vector<sql::Value>& row : rows) {
            if (!row[Package].IsNull())
                continue;
            refused.insert(row[PreOrder].ToQString());
            const QString code = row[PackageCode].ToQString();
            if (!m_refusedCodes.contains(code))
                m_refusedCodes.append(code);
        }
        m_hasOrder = false;
        m_owner = COrderObject();
        m_pendingOrders.clear();
        m_orders.clear();
        m_retouchOrders.clear();
        // The batch's orders, items, their components and the components' pictures go in as
        // a few multi-row statements.
        std::vector<const std::vector<sql::Value>*> itemRows;
        std::vector<std::size_t> itemOrderIndexes;
        for (const std::vector<sql::Value>& row : rows)
            if (!refused.count(row[PreOrder].ToQString())) {
                Item(row);
                itemRows.push_back(&row);
                itemOrderIndexes.push_back(m_pendingOrders.size() - 1);
            }
        InsertNewOrders();
        for (const PendingOrder& order : m_pendingOrders) {
            Note(m_orders, order.id);
            // An order named by its key may hold retouch products from earlier runs.
            if (order.named)
                Note(m_retouchOrders, order.id);
        }

        sql::RowBatch items(m_statements, kInsertOrderItem);
        items.ReadIdsBy(kSelectNewItemIds, ItemKeyValue);
        std::vector<sql::Value> itemOrders;
        for (std::size_t i = 0; i < itemRows.size(); ++i) {
            const std::vector<sql::Value>& row = *itemRows[i];
            itemOrders.push_back(m_pendingOrders[itemOrderIndexes[i]].id);
            items.Add({itemOrders.back(), sql::Value(MakeRandomKey()), row[PreOrder], row[Subject], row[Family],
                       row[Folder], row[Package], row[Options], row[Copies], row[Package], row[Copies]});
        }
        items.Flush();

        sql::RowBatch components(m_statements, kInsertComponent);
        components.ReadIdsBy(kSelectNewComponentIds, 0);
        std::vector<std::pair<const std::vector<sql::Value>*, QString>> poses; // per component
        for (std::size_t i = 0; i < itemRows.size(); ++i)
            Components(*itemRows[i], sql::Value(items.GetId(i)), itemOrders[i], components, poses);
        components.Flush();

        // A component's picture is looked for only when its object has pictures at all.
        const auto withPoses = [&](Column column, const sql::Statement& select) {
            std::vector<sql::Value> objects;
            std::set<QString> seen;
            for (const auto& pose : poses)
                if (!pose.second.isEmpty() && !(*pose.first)[column].IsNull() &&
                    seen.insert((*pose.first)[column].ToQString()).second)
                    objects.push_back((*pose.first)[column]);
            std::set<QString> found;
            if (objects.empty())
                return found;
            const std::unique_ptr<sql::Result> rows = RunText(m_statements, ForIds(select, objects.size()),
                                                              sql::Params(objects.begin(), objects.end()));
            while (rows && rows->Next())
                found.insert(sql::ReadQString(*rows, 0));
            return found;
        };
        const std::set<QString> subjectsWithPoses = withPoses(Subject, kSelectSubjectsWithPoses);
        const std::set<QString> familiesWithPoses = withPoses(Family, kSelectFamiliesWithPoses);
        const std::set<QString> foldersWithPoses = withPoses(Folder, kSelectFoldersWithPoses);
        sql::RowBatch subjectImages(m_statements, kInsertSubjectImage);
        sql::RowBatch familyImages(m_statements, kInsertFamilyImage);
        sql::RowBatch folderImages(m_statements, kInsertFolderImage);
        for (std::size_t i = 0; i < poses.size(); ++i) {
            const std::vector<sql::Value>& row = *poses[i].first;
            if (poses[i].second.isEmpty())
                continue;
            const sql::Value added(components.GetId(i));
            const sql::Value pose(poses[i].second);
            if (!row[Subject].IsNull()) {
                if (subjectsWithPoses.count(row[Subject].ToQString()))
                    subjectImages.Add({added, row[Subject], pose});
            } else if (!row[Family].IsNull()) {
                if (familiesWithPoses.count(row[Family].ToQString()))
                    familyImages.Add({added, row[Family], pose});
            } else if (!row[Folder].IsNull() && foldersWithPoses.count(row[Folder].ToQString())) {
                folderImages.Add({added, row[Folder], pose});
            }
        }
        subjectImages.Flush();
        familyImages.Flush();
        folderImages.Flush();

        // The orders' totals and retouch requests, once all their items are written.
        if (!m_orders.empty())
            RunText(m_statements, ForIds(kUpdateOrdersTotals, m_orders.size()),
                    sql::Params(m_orders.begin(), m_orders.end()));
        if (!m_retouchOrders.empty())
            RunText(m_statements, ForIds(kInsertOrdersRetouches, m_retouchOrders.size()),
                    sql::Params(m_retouchOrders.begin(), m_retouchOrders.end()));
        std::vector<sql::Value> processed;
        for (const sql::Value& id : ids)
            if (!refused.count(id.ToQString()))
                processed.push_back(id);
        if (!processed.empty())
            RunText(m_statements, ForIds(kMarkProcessed, processed.size()),
                    sql::Params(processed.begin(), processed.end()));
    }

    bool HasOffer() const { return m_hasOffer; }
    // The package codes of the pre-orders left unprocessed, each once, as first met.
    const QStringList& RefusedCodes() const { return m_refusedCodes; }

private:
    enum Column { PreOrder, Customer, Subject, Family, Folder, PreOrderItem, PackageCode, Options, Copies, Package };
    // Where an item's own key stands among the values of its insert.
    static constexpr std::size_t ItemKeyValue = 1;

    // The row's order: the current one while the owner stays, else a new one.
    void Item(const std::vector<sql::Value>& row)
    {
        const bool hasCustomer = !row[Customer].IsNull();
        const CCustomerRecord customer =
            hasCustomer ? GetCustomer(CObjectID(row[Customer].ToCString())) : CCustomerRecord();
        COrderObject owner;
        if (hasCustomer)
            owner = COrderObject(COrderObject::Customer, CObjectID(row[Customer].ToCString()));
        else if (!row[Subject].IsNull())
            owner = COrderObject(COrderObject::Subject, CObjectID(row[Subject].ToCString()));
        else if (!row[Family].IsNull())
            owner = COrderObject(COrderObject::Family, CObjectID(row[Family].ToCString()));
        else if (!row[Folder].IsNull())
            owner = COrderObject(COrderObject::Folder, CObjectID(row[Folder].ToCString()));

        if (!m_hasOrder || owner.kind != m_owner.kind || owner.key.text() != m_owner.key.text()) {
            StartOrder(row, customer);
            m_owner = owner;
        }
    }

    // The order key a customer's user name "Order#<key>" gives; empty for any other.
    static CStringW NamedOrderKey(const CCustomerRecord& customer)
    {
        if (customer.Username.compare(0, kOrderUserPrefix.size(), kOrderUserPrefix) != 0)
            return CStringW();
        return customer.Username.substr(customer.Username.find(u'#') + 1);
    }

    void StartOrder(const std::vector<sql::Value>& row, const CCustomerRecord& customer)
    {
        sql::Params values{sql::Value(), sql::Value(QDateTime::currentDateTimeUtc()), sql::Value(QDate::currentDate()),
                           row[Customer]};
        for (const CStringW* text : {&customer.Lastname, &customer.Firstname, &customer.Address, &customer.City,
                                     &customer.State, &customer.Postal, &customer.Country, &customer.Email})
            values.push_back(sql::Value::TextOrNull(*text));
        const CStringW named = NamedOrderKey(customer);
        PendingOrder order;
        order.named = !named.empty();
        if (order.named) {
            // Written at once: the key may name an order already there (LAST_INSERT_ID(OrderID)).
            values[0] = sql::Value(named);
            sql::Run(m_statements, kInsertNamedOrder, values);
            order.id = sql::Value(m_statements.GetLastInsertId());
        }
        order.values = std::move(values);
        m_pendingOrders.push_back(std::move(order));
        m_hasOrder = true;
    }

    // The batch's orders with keys of their own, drawn by the program, as multi-row inserts.
    // A key another order took makes its slice fail whole: the orders left without an id
    // then go in one by one, each drawing its key again while it is taken.
    void InsertNewOrders()
    {
        std::vector<std::size_t> fresh;
        for (std::size_t i = 0; i < m_pendingOrders.size(); ++i)
            if (!m_pendingOrders[i].named)
                fresh.push_back(i);
        if (fresh.empty())
            return;
        sql::RowBatch orders(m_statements, kInsertNewOrder);
        orders.ReadIdsBy(kSelectNewOrderIds, 0);
        bool taken = false;
        try {
            for (const std::size_t i : fresh) {
                m_pendingOrders[i].values[0] = sql::Value(MakeRandomKey());
                orders.Add(m_pendingOrders[i].values);
            }
            orders.Flush();
        } catch (const sql::MySql::Error& error) {
            if (error.GetNumber() != kDuplicateKey)
                throw;
            taken = true;
        }
        // The slices sent before a refused one keep their orders.
        for (std::size_t n = 0; n < orders.GetCount(); ++n)
            if (!orders.GetId(n).empty())
                m_pendingOrders[fresh[n]].id = sql::Value(orders.GetId(n));
        for (const std::size_t i : fresh) {
            PendingOrder& order = m_pendingOrders[i];
            if (!order.id.IsNull())
                continue;
            if (!taken)
                throw std::runtime_error("An order written was not found again");
            for (int attempt = 1;; ++attempt) {
                order.values[0] = sql::Value(MakeRandomKey());
                try {
                    sql::Run(m_statements, kInsertNewOrder, order.values);
                    break;
                } catch (const sql::MySql::Error& error) {
                    // A taken key is drawn again; the statement alone failed, the run goes on.
                    if (error.GetNumber() != kDuplicateKey || attempt == kOrderKeyTries)
                        throw;
                }
            }
            order.id = sql::Value(m_statements.GetLastInsertId());
        }
    }

    // An order in a list of the batch's orders, once.
    static void Note(std::vector<sql::Value>& orders, const sql::Value& order)
    {
        for (const sql::Value& each : orders)
            if (each.ToQString() == order.ToQString())
                return;
        orders.push_back(order);
    }

    // The item's components; each component's pose (empty: none) is noted in their order.
    void Components(const std::vector<sql::Value>& row, const sql::Value& item, const sql::Value& order,
                    sql::RowBatch& components,
                    std::vector<std::pair<const std::vector<sql::Value>*, QString>>& poses)
    {
        const auto package = m_components.find(row[Package].ToInt());
        if (row[Package].IsNull() || package == m_components.end())
            return;
        const QString options = row[Options].ToQString();
        const auto section = [&](const char* kind) {
            return DecodeKeyValueList(TaggedSection(options, QString::fromLatin1(kind)));
        };
        // The pose carries over from one component of the item to the next.
        QString pose;
        for (const Component& component : package->second) {
            QMap<QString, QString> productOptions;
            QString templateCode;
            switch (component.type) {
            case 1: {
                const CStringW layout = m_designs.FindLayout(sql::AsCString(component.templateKey));
                templateCode = layout.empty() ? component.templateKey : sql::AsQString(layout);
                const QMap<QString, QString> portrait = section("portrait");
                if (portrait.contains(QStringLiteral("item-key"))) {
                    const QString key = portrait.value(QStringLiteral("item-key"));
                    const CStringW item = m_designs.FindItem(sql::AsCString(key));
                    productOptions.insert(QStringLiteral("item"), item.empty() ? key : sql::AsQString(item));
                }
                if (portrait.contains(QStringLiteral("pose"))) {
                    pose = portrait.value(QStringLiteral("pose"));
                    productOptions.insert(QStringLiteral("pose"), pose);
                }
                if (portrait.contains(QStringLiteral("view")))
                    productOptions.insert(QStringLiteral("view"), portrait.value(QStringLiteral("view")));
                break;
            }
            case 2:
                productOptions.insert(QStringLiteral("composite"), TaggedSection(options, QStringLiteral("composite")));
                break;
            case 3:
                productOptions.insert(QStringLiteral("group"), TaggedSection(options, QStringLiteral("group")));
                break;
            case 4:
            case kRetouchProduct:
                pose = section("image").value(QStringLiteral("pose"));
                if (pose.isEmpty())
                    pose = section("portrait").value(QStringLiteral("pose"));
                break;
            default:
                break;
            }
            const bool copiesKnown = !component.copies.IsNull() && !row[Copies].IsNull();
            if (component.type == kRetouchProduct)
                Note(m_retouchOrders, order);
            components.Add({item, component.product,
                            productOptions.isEmpty() ? sql::Value() : sql::Value(EncodeKeyValueList(productOptions)),
                            templateCode.isEmpty() ? sql::Value() : sql::Value(templateCode),
                            // The product as it is: a count the column cannot hold is refused, not cut.
                            sql::Value(static_cast<long long>(
                                copiesKnown ? component.copies.ToInt64() * row[Copies].ToInt64() : 0)),
                            component.dpi});
            poses.emplace_back(&row, pose);
        }
    }

    const CCustomerRecord& GetCustomer(const CObjectID& id)
    {
        auto found = m_customers.find(id);
        if (found == m_customers.end())
            found = m_customers.emplace(id, m_context.Store().GetCustomer(id)).first;
        return found->second;
    }

    CSqlStoreContext& m_context;
    sql::StatementCache& m_statements;
    std::map<int, std::vector<Component>> m_components;
    DesignKeyMaps m_designs;
    std::map<CObjectID, CCustomerRecord> m_customers;
    // An order of the batch: its values (the key first) and, once written, its id.
    struct PendingOrder {
        sql::Params values;
        bool named = false;
        sql::Value id;
    };
    std::vector<PendingOrder> m_pendingOrders;
    bool m_hasOrder = false;
    // The batch's orders, and those of them that make retouch requests, each once.
    std::vector<sql::Value> m_orders;
    std::vector<sql::Value> m_retouchOrders;
    COrderObject m_owner;
    bool m_hasOffer = false;
    QStringList m_refusedCodes;
};

CPreOrdersSql::CPreOrdersSql(CSqlStoreContext& context, COrdersSql& orders, COrderedProductsSql& orderedProducts)
    : m_context(context), m_orders(orders), m_orderedProducts(orderedProducts)
{
}
CPreOrdersSql::~CPreOrdersSql() = default;

void CPreOrdersSql::Reset()
{
    m_setNames.clear();
    m_setNamesStale = true;
    ResetPreOrderCaches();
}

void CPreOrdersSql::PreOrdersChanged() { ResetPreOrderCaches(); }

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
    m_setNamesStale = false;
    return m_setNames;
}

QList<CObjectID> CPreOrdersSql::GetOrderSets()
{
    QList<CObjectID> sets;
    for (const auto& entry : GetSetNames())
        if (!entry.first.IsEmpty())
            sets.append(entry.first);
    return sets;
}

CStringW CPreOrdersSql::GetOrderSetName(const CObjectID& set)
{
    const std::map<CObjectID, CStringW>& names = GetSetNames();
    const auto found = names.find(set);
    return found == names.end() ? CStringW() : found->second;
}

CObjectID CPreOrdersSql::AddOrderSet(const CStringW& name)
{
    sql::Run(m_context.Statements(), kInsertSet, {sql::JobValue(m_context.GetJobId()), sql::Value(name)});
    const CObjectID set(m_context.Statements().GetLastInsertId());
    if (!m_setNamesStale)
        m_setNames[set] = name;
    m_context.FireEvent(AddOrderSetEvent(set));
    return set;
}

void CPreOrdersSql::RenameOrderSet(const CObjectID& set, const CStringW& name)
{
    sql::Run(m_context.Statements(), kRenameSet,
             {sql::Value(name), sql::Value(set.text()), sql::JobValue(m_context.GetJobId())});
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
    if (!m_setNamesStale)
        m_setNames.erase(set);
    ResetPreOrderCaches();
    m_context.FireEvent(RemoveOrderSetEvent(set));
}

void CPreOrdersSql::MoveOrderSet(const CObjectID& target, const CObjectID& set)
{
    const int job = m_context.GetJobId();
    sql::Params values{sql::IdValue(target), sql::JobValue(job), sql::JobValue(job), sql::JobValue(job)};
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
    m_byObjectStale = true;
    const int job = m_context.GetJobId();
    const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), kSelectPreOrderLines,
                                                       {sql::JobValue(job), sql::JobValue(job), sql::JobValue(job)});
    while (rows && rows->Next()) {
        const COrderObject object = RowObject(*rows, 3, 4, 5);
        COrderCode& code =
            m_bySet[sql::ReadId(*rows, 1)][sql::ReadId(*rows, 2)][object][sql::ReadId(*rows, 0)];
        code.Add(COrderCodeLine(CStringW(), sql::ReadText(*rows, 6), sql::ReadText(*rows, 7), sql::ReadInt(*rows, 8)));
    }
    m_bySetStale = false;
    return m_bySet;
}

std::map<COrderObject, CPreOrders>& CPreOrdersSql::GetPreOrdersByObject()
{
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

bool CPreOrdersSql::HasPreOrder(const COrderObject& object, const CStringW& set)
{
    const CPreOrders preOrders = GetPreOrders(object);
    for (auto it = preOrders.cbegin(); it != preOrders.cend(); ++it)
        if ((set == kAllPreOrderSets || it.key().first.text() == set) && !it.value().isEmpty())
            return true;
    return false;
}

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
        const unsigned priceColumn =
            object.kind == COrderObject::Subject ? 1 : object.kind == COrderObject::Family ? 3 : 5;
        sql::Value price;
        rows->GetColumn(priceColumn, price);
        entry.prices[object] = AsCurrency(price);
    }
    entry.stale = false;
    return entry.prices;
}

COleCurrency CPreOrdersSql::GetPreOrderPrice(const COrderObject& object, const CStringW& set)
{
    if (set == kAllPreOrderSets)
        return COleCurrency();
    const std::map<COrderObject, COleCurrency>& prices = GetSetPrices(CObjectID(set));
    const auto found = prices.find(object);
    return found == prices.end() ? COleCurrency() : found->second;
}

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
        username = u"Subject#" + store.GetItemKey(object.key);
        email = sql::AsCString(GetDetailsEmail(fields.ItemFields, values));
        lastname = sql::AsCString(GetDetailsLastName(fields.ItemFields, values));
        firstname = sql::AsCString(GetDetailsFirstName(fields.ItemFields, values));
    } else if (object.kind == COrderObject::Family) {
        const CDetailsValues values = store.GetFamilyDetailValues(object.key);
        username = u"Family#" + store.GetFamilyKey(object.key);
        email = sql::AsCString(GetDetailsEmail(fields.FamilyFields, values));
        lastname = store.GetFamilyName(object.key);
    } else {
        const CDetailsValues values = store.GetFolderDetailValues(object.key);
        username = u"Folder#" + store.GetFolderKey(object.key);
        email = sql::AsCString(GetDetailsEmail(fields.FolderFields, values));
        lastname = store.GetFolderName(object.key);
    }
    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    const std::unique_ptr<sql::Result> inserted =
        sql::Run(statements, kInsertCustomer,
                 {job, sql::Value(username), sql::Value(email), sql::Value(lastname), sql::Value(firstname), job,
                  sql::Value(username)});
    if (inserted && inserted->GetAffectedRows() > 0)
        return;
    sql::Run(statements, kUpdateCustomer,
             {sql::Value(email), sql::Value(lastname), sql::Value(firstname), job, sql::Value(username)});
}

CObjectID CPreOrdersSql::InsertPreOrder(const COrderObject& object, const std::vector<COrderCodeLine>& lines,
                                        const CObjectID& customer, const CObjectID& set)
{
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
    sql::Run(statements, kDeleteSurplusLines, {sql::IdValue(preOrder), sql::Value(std::int16_t(lines.size()))});
}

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
    if (m_bySetStale)
        return;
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
    CachePreOrder({object, set, customer}, preOrder, AsCode(lines), false);
    RefreshPrice(object, set);
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
    return preOrder;
}

// The removal and the new pre-order are one transaction: the orders that the removal takes
// away come back when the new pre-order cannot be written.
CObjectID CPreOrdersSql::SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey,
                                     const CObjectID& set)
{
    RequirePreOrderObject(object);
    const std::vector<COrderCodeLine> lines = StoredLines(code);
    const CObjectID customer(customerKey);
    CObjectID preOrder;
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            RemovePreOrders(object, set);
            preOrder = InsertPreOrder(object, lines, customer, set);
        });
    } catch (...) {
        // The removal's changes to the caches were rolled back in the database.
        m_orders.MarkStale();
        ResetPreOrderCaches();
        throw;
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
        sql::Drain(row.get());
        if (!exists)
            return;
    }
    sql::InTransaction(m_context.Connection(), [&] { RewritePreOrderLines(itemKey, lines); });
    if (!known)
        return;
    CachePreOrder(place, itemKey, AsCode(lines), false);
    RefreshPrice(place.object, place.set);
    m_context.FireEvent(ObjectOrderChangeEvent(place.object.kind, place.object.key, place.set));
}

// The orders made from the pre-orders go with them, in one transaction with their
// deletion.
void CPreOrdersSql::RemovePreOrders(const COrderObject& object, const CObjectID& set)
{
    sql::StatementCache& statements = m_context.Statements();
    sql::Params where;
    AddObject(where, object);
    AddSet(where, set.text());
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
                if (ofCustomer != inSet->second.end())
                    ofCustomer->second.erase(object);
            }
        m_byObject.clear();
        m_byObjectStale = true;
    }
    const auto prices = m_prices.find(set);
    if (prices != m_prices.end() && !prices->second.stale)
        prices->second.prices.erase(object);
    m_context.FireEvent(ObjectOrderChangeEvent(object.kind, object.key, set));
}

// Processing

bool CPreOrdersSql::HasUnprocessedPreOrders(const CStringW& set)
{
    const std::unique_ptr<sql::Result> rows = RunText(m_context.Statements(), ForSet(kCountUnprocessed, set),
                                                      JobAndSetThrice(m_context.GetJobId(), set));
    return sql::Result::GetSingleValue(rows.get()).ToInt() != 0;
}

void CPreOrdersSql::ProcessSet(CPreOrderRun& run, const CObjectID& set)
{
    std::vector<sql::Value> ids;
    {
        const std::unique_ptr<sql::Result> rows =
            RunText(m_context.Statements(), ForSet(kSelectUnprocessed, set.text()),
                    JobThriceThenSet(m_context.GetJobId(), set.text()));
        while (rows && rows->Next())
            ids.push_back(sql::Value(sql::ReadText(*rows, 0)));
    }
    for (std::size_t first = 0; first < ids.size(); first += kBatchSize) {
        const std::size_t end = std::min(ids.size(), first + kBatchSize);
        run.Batch(std::vector<sql::Value>(ids.begin() + first, ids.begin() + end));
    }
}

void CPreOrdersSql::ProcessPreOrders(const CStringW& set)
{
    QList<CObjectID> sets;
    if (set == kAllPreOrderSets)
        sets = QList<CObjectID>{CObjectID()} + GetOrderSets();
    else
        sets.append(CObjectID(set));
    bool pending = false;
    for (const CObjectID& each : sets)
        if ((pending = HasUnprocessedPreOrders(each.text())))
            break;
    if (!pending)
        return;

    m_context.FireEvent(ProcessOrdersBeginEvent());
    QStringList refused;
    bool hasOffer = false;
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            CPreOrderRun run(m_context);
            run.Start(m_designKeyMaps ? m_designKeyMaps() : DesignKeyMaps());
            for (const CObjectID& each : sets)
                ProcessSet(run, each);
            refused = run.RefusedCodes();
            hasOffer = run.HasOffer();
        });
    } catch (...) {
        m_context.FireEvent(ProcessOrdersEndEvent());
        throw;
    }
    m_prices.clear();
    m_orderedProducts.Reset();
    m_orders.MarkStale();
    m_context.FireEvent(ProcessOrdersEndEvent());
    if (!refused.isEmpty())
        AfxMessageBox(RefusedCodesText(refused, hasOffer), MB_OK | MB_ICONWARNING);
}

void CPreOrdersSql::CreateOrderRetouches()
{
    m_context.FireEvent(ProcessOrdersBeginEvent());
    try {
        sql::Run(m_context.Statements(), kCreateOrderRetouches, {sql::JobValue(m_context.GetJobId())});
    } catch (...) {
        m_context.FireEvent(ProcessOrdersEndEvent());
        throw;
    }
    m_context.FireEvent(ProcessOrdersEndEvent());
}

// Unprocessing

void CPreOrdersSql::UnprocessSet(const CObjectID& set, std::vector<std::pair<CObjectID, CObjectID>>& packPages)
{
    sql::StatementCache& statements = m_context.Statements();
    std::vector<sql::Value> orders;
    {
        const std::unique_ptr<sql::Result> rows = RunText(statements, ForSet(kSelectSetOrders, set.text()),
                                                          JobThriceThenSet(m_context.GetJobId(), set.text()));
        while (rows && rows->Next())
            orders.push_back(sql::Value(sql::ReadText(*rows, 0)));
    }
    for (std::size_t first = 0; first < orders.size(); first += kUnprocessChunk) {
        const std::size_t end = std::min(orders.size(), first + kUnprocessChunk);
        const sql::Params chunk(orders.begin() + first, orders.begin() + end);
        std::vector<sql::Value> pages;
        {
            const std::unique_ptr<sql::Result> rows =
                RunText(statements, ForIds(kSelectOrdersPackPages, chunk.size()), chunk);
            while (rows && rows->Next()) {
                packPages.emplace_back(sql::ReadId(*rows, 0), sql::ReadId(*rows, 1));
                pages.push_back(sql::Value(sql::ReadText(*rows, 0)));
            }
        }
        if (!pages.empty())
            RunText(statements, ForIds(kDeletePackPages, pages.size()), sql::Params(pages.begin(), pages.end()));
        RunText(statements, ForIds(kResetOrdersPreOrders, chunk.size()), chunk);
        RunText(statements, ForIds(kDeleteOrders, chunk.size()), chunk);
    }
    RunText(statements, ForSet(kResetSetPreOrders, set.text()), JobThriceThenSet(m_context.GetJobId(), set.text()));
}

void CPreOrdersSql::UnprocessPreOrders(const CStringW& set)
{
    QList<CObjectID> sets;
    if (set == kAllPreOrderSets)
        sets = QList<CObjectID>{CObjectID()} + GetOrderSets();
    else
        sets.append(CObjectID(set));

    m_context.FireEvent(UnprocessOrdersBeginEvent());
    std::vector<std::pair<CObjectID, CObjectID>> packPages;
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            for (const CObjectID& each : sets)
                UnprocessSet(each, packPages);
        });
    } catch (...) {
        m_context.FireEvent(UnprocessOrdersEndEvent());
        throw;
    }
    m_prices.clear();
    m_orderedProducts.Reset();
    m_orders.MarkStale();
    for (const auto& page : packPages)
        m_context.FireEvent(QueueRemoveEvent(page.first, page.second));
    m_context.FireEvent(UnprocessOrdersEndEvent());
}
