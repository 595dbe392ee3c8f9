// Processing the pre-orders of an SQL job into orders, and unprocessing them.

#include "document/orders/preorderssql.h"

#include "document/details/details.h"
#include "document/orders/customer.h"
#include "document/orders/designkeymaps.h"
#include "document/orders/offer.h"
#include "document/orders/orderedproductssql.h"
#include "document/orders/orderevents.h"
#include "document/orders/orderssql.h"
#include "document/orders/preorderevents.h"
#include "document/orders/preordersetsql.h"
#include "document/store/documentruntime.h"
#include "document/store/eventbracket.h"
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
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

using namespace orders;

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/preordersprocessingsql.statements.def"
#undef STATEMENT

// Processing takes pre-orders in parts of a hundred: a customer's order takes the
// pre-orders of one such part.
constexpr std::size_t kBatchSize = 100;
// Pre-orders read and written together: five parts of a hundred.
constexpr std::size_t kWriteBatchSize = 5 * kBatchSize;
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

// The statement's text with one placeholder per id.
CStringA ForIds(const sql::Statement& statement, std::size_t count)
{
    CStringA list;
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ",?";
    return sql::FillHoles(statement.Text(), {{"ids", list}});
}

sql::Params JobThriceThenSet(int job, const CStringW& set)
{
    sql::Params values{sql::JobValue(job), sql::JobValue(job), sql::JobValue(job)};
    AddSet(values, set);
    return values;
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

// Exact sums of the server's decimals of four places (its prices), as its own SUM makes them.
class DecimalSum {
public:
    void Add(const QString& text)
    {
        static const QRegularExpression decimal(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,4}))?$"));
        const QRegularExpressionMatch match = decimal.match(text);
        if (!match.hasMatch())
            throw std::runtime_error("A price is not a decimal number");
        __int128 units = 0;
        for (const QChar digit : match.captured(2) + match.captured(3).leftJustified(4, QLatin1Char('0')))
            units = units * 10 + digit.digitValue();
        m_units += match.captured(1).isEmpty() ? units : -units;
    }

    QString Text() const
    {
        unsigned __int128 magnitude = m_units < 0 ? -static_cast<unsigned __int128>(m_units) : m_units;
        QString digits;
        do {
            digits.prepend(QChar(u'0' + int(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude != 0 || digits.size() < 5);
        return (m_units < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 4) + QLatin1Char('.') +
               digits.right(4);
    }

private:
    __int128 m_units = 0; // ten-thousandths
};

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

    // An order of the batch: its values (the key first) and, once written, its id.
    struct PendingOrder {
        sql::Params values;
        bool named = false;
        sql::Value id;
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
        m_idStep = sql::RowBatch::ServerIdStep(m_statements);
    }

    // The rows of a set's pre-orders and their lines as kSelectUnprocessedLines reads them:
    // they go in batches of pre-orders, which are then marked processed.
    void Lines(std::vector<std::vector<sql::Value>> rows)
    {
        std::size_t first = 0;
        std::size_t preOrders = 0;
        for (std::size_t r = 0; r <= rows.size(); ++r) {
            if (r > 0 && r < rows.size() && rows[r][PreOrder].ToInt64() == rows[r - 1][PreOrder].ToInt64())
                continue;
            if (r > first && (r == rows.size() || preOrders == kWriteBatchSize)) {
                Batch(std::vector<std::vector<sql::Value>>(std::make_move_iterator(rows.begin() + first),
                                                           std::make_move_iterator(rows.begin() + r)));
                first = r;
                preOrders = 0;
            }
            ++preOrders;
        }
        MarkProcessed();
    }

    // One batch of pre-orders, each with its rows (its lines, or one row without a line)
    // together, in the order of their ids: their lines become order items, then they are
    // processed. A pre-order with a line whose package the offer does not have stays
    // unprocessed as a whole: an order item without its package would lose the code.
    void Batch(std::vector<std::vector<sql::Value>> rows)
    {
        LookUpPackages(rows);
        // A customer's order takes the pre-orders of one part of a hundred: within each part
        // the rows go by customer (none first), pre-order and line.
        std::vector<std::size_t> partOfRow(rows.size());
        std::size_t preOrders = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == 0 || rows[r][PreOrder].ToInt64() != rows[r - 1][PreOrder].ToInt64())
                ++preOrders;
            partOfRow[r] = (preOrders - 1) / kBatchSize;
        }
        std::vector<std::size_t> order(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            order[r] = r;
        const auto nullFirst = [](const sql::Value& a, const sql::Value& b) {
            if (a.IsNull() || b.IsNull())
                return a.IsNull() && !b.IsNull();
            return a.ToInt64() < b.ToInt64();
        };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (partOfRow[a] != partOfRow[b])
                return partOfRow[a] < partOfRow[b];
            const std::vector<sql::Value>& x = rows[a];
            const std::vector<sql::Value>& y = rows[b];
            if (nullFirst(x[Customer], y[Customer]) || nullFirst(y[Customer], x[Customer]))
                return nullFirst(x[Customer], y[Customer]);
            if (x[PreOrder].ToInt64() != y[PreOrder].ToInt64())
                return x[PreOrder].ToInt64() < y[PreOrder].ToInt64();
            return nullFirst(x[Sequence], y[Sequence]);
        });
        std::vector<std::vector<sql::Value>> sorted;
        sorted.reserve(rows.size());
        std::vector<bool> partStart(rows.size(), false);
        for (std::size_t i = 0; i < order.size(); ++i) {
            partStart[i] = i == 0 || partOfRow[order[i]] != partOfRow[order[i - 1]];
            sorted.push_back(std::move(rows[order[i]]));
        }
        rows = std::move(sorted);
        std::set<std::int64_t> refused;
        for (const std::vector<sql::Value>& row : rows) {
            if (row[PreOrderItem].IsNull() || !row[Package].IsNull())
                continue;
            refused.insert(row[PreOrder].ToInt64());
            const QString code = row[PackageCode].ToQString();
            if (!m_refusedCodes.contains(code))
                m_refusedCodes.append(code);
        }
        for (const std::vector<sql::Value>& row : rows) {
            const std::int64_t id = row[PreOrder].ToInt64();
            if (!refused.count(id) && (m_processed.empty() || m_processed.back() != id))
                m_processed.push_back(id);
        }
        m_hasOrder = false;
        m_owner = COrderObject();
        // The batch's orders are made now, at one time.
        const QDateTime now = QDateTime::currentDateTime();
        m_created = sql::Value(now.toUTC());
        m_createdDate = sql::Value(now.date());
        m_pendingOrders.clear();
        m_namedOrders.clear();
        m_namedOrderIds.clear();
        m_retouches.clear();
        m_retouchOrders.clear();
        m_retouchKeys.clear();
        // The batch's orders, items, their components and the components' pictures go in as
        // a few multi-row statements.
        std::vector<const std::vector<sql::Value>*> itemRows;
        std::vector<std::size_t> itemOrderIndexes;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::vector<sql::Value>& row = rows[r];
            if (partStart[r]) {
                m_hasOrder = false;
                m_owner = COrderObject();
            }
            if (!row[PreOrderItem].IsNull() && !refused.count(row[PreOrder].ToInt64())) {
                Item(row);
                itemRows.push_back(&row);
                itemOrderIndexes.push_back(m_pendingOrders.size() - 1);
            }
        }
        ReadPrices(itemRows);
        NewOrdersTotals(itemRows, itemOrderIndexes);
        DrawOrderKeys();
        // The items and their components are made before the orders go in, while the server
        // may still write the rows sent ahead; the ids they refer to are put in as they come.
        std::vector<sql::Params> itemValues;
        itemValues.reserve(itemRows.size());
        const std::vector<CStringW> itemKeys = MakeRandomKeys(itemRows.size());
        for (std::size_t i = 0; i < itemRows.size(); ++i) {
            const std::vector<sql::Value>& row = *itemRows[i];
            itemValues.push_back({sql::Value(), sql::Value(itemKeys[i]), row[PreOrder], row[Subject], row[Family],
                                  row[Folder], row[Package], row[Options], row[Copies], m_prices.at(PriceKey(row))});
        }
        std::vector<sql::Params> componentValues;
        std::vector<std::size_t> itemOfComponent;
        std::vector<std::pair<const std::vector<sql::Value>*, QString>> poses; // per component
        for (std::size_t i = 0; i < itemRows.size(); ++i) {
            Components(*itemRows[i], itemOrderIndexes[i], componentValues, poses);
            itemOfComponent.resize(componentValues.size(), i);
        }

        InsertNewOrders();
        // An order named by its key may hold items from earlier runs: its totals and retouch
        // requests are worked out by the server from all of its items.
        for (const PendingOrder& order : m_pendingOrders)
            if (order.named && m_namedOrderIds.insert(order.id.ToQString()).second)
                m_namedOrders.push_back(order.id);

        sql::RowBatch items(m_statements, kInsertOrderItem);
        items.ReadIdsBy(kSelectNewItemIds, ItemKeyValue);
        items.UseServerIdStep(m_idStep);
        for (std::size_t i = 0; i < itemValues.size(); ++i) {
            itemValues[i][0] = m_pendingOrders[itemOrderIndexes[i]].id;
            items.Add(std::move(itemValues[i]));
        }
        items.Flush();

        // The components' ids are read only for their pictures: without any, the components
        // go to the server while the run goes on.
        sql::RowBatch components(m_statements, kInsertComponent);
        if (std::any_of(itemRows.begin(), itemRows.end(),
                        [](const std::vector<sql::Value>* row) { return (*row)[HasPoses].ToInt() != 0; })) {
            components.ReadIdsBy(kSelectNewComponentIds, 0);
            components.UseServerIdStep(m_idStep);
        }
        for (std::size_t c = 0; c < componentValues.size(); ++c) {
            componentValues[c][0] = sql::IntegerIdValue(CObjectID(items.GetId(itemOfComponent[c])));
            components.Add(std::move(componentValues[c]));
        }
        components.Flush();

        // A component's picture is looked for only when its object has pictures at all (the
        // set's read tells).
        sql::RowBatch subjectImages(m_statements, kInsertSubjectImage);
        sql::RowBatch familyImages(m_statements, kInsertFamilyImage);
        sql::RowBatch folderImages(m_statements, kInsertFolderImage);
        for (std::size_t i = 0; i < poses.size(); ++i) {
            const std::vector<sql::Value>& row = *poses[i].first;
            if (poses[i].second.isEmpty())
                continue;
            const sql::Value added = sql::IntegerIdValue(CObjectID(components.GetId(i)));
            const sql::Value pose(poses[i].second);
            if (row[HasPoses].ToInt() == 0)
                continue;
            if (!row[Subject].IsNull())
                subjectImages.Add({added, row[Subject], pose});
            else if (!row[Family].IsNull())
                familyImages.Add({added, row[Family], pose});
            else if (!row[Folder].IsNull())
                folderImages.Add({added, row[Folder], pose});
        }
        subjectImages.Flush();
        familyImages.Flush();
        folderImages.Flush();

        // The named orders' totals and the retouch requests, once all their items are written.
        if (!m_namedOrders.empty()) {
            RunText(m_statements, ForIds(kUpdateOrdersTotals, m_namedOrders.size()),
                    sql::Params(m_namedOrders.begin(), m_namedOrders.end()));
            RunText(m_statements, ForIds(kInsertOrdersRetouches, m_namedOrders.size()),
                    sql::Params(m_namedOrders.begin(), m_namedOrders.end()));
        }
        sql::RowBatch retouches(m_statements, kInsertNewOrderRetouch);
        for (std::size_t r = 0; r < m_retouches.size(); ++r) {
            m_retouches[r][0] = m_pendingOrders[m_retouchOrders[r]].id;
            retouches.Add(std::move(m_retouches[r]));
        }
        retouches.Flush();
    }

    // Marks the pre-orders of the batches so far processed: each run of consecutive ids is
    // one condition, up to kGroupsPerStatement of them to a statement.
    void MarkProcessed()
    {
        std::sort(m_processed.begin(), m_processed.end());
        m_processed.erase(std::unique(m_processed.begin(), m_processed.end()), m_processed.end());
        sql::Params ranges;
        for (std::size_t i = 0; i < m_processed.size();) {
            std::size_t last = i;
            while (last + 1 < m_processed.size() && m_processed[last + 1] == m_processed[last] + 1)
                ++last;
            ranges.push_back(sql::Value(static_cast<long long>(m_processed[i])));
            ranges.push_back(sql::Value(static_cast<long long>(m_processed[last])));
            i = last + 1;
        }
        m_processed.clear();
        const CStringA text = kMarkProcessed.Text();
        const std::size_t where = text.find(" WHERE ") + 7;
        RunRepeated(text.substr(0, where), text.substr(where), ranges, " OR ", false);
    }

    bool HasOffer() const { return m_hasOffer; }
    // The package codes of the pre-orders left unprocessed, each once, as first met.
    const QStringList& RefusedCodes() const { return m_refusedCodes; }

private:
    enum Column {
        PreOrder,
        Customer,
        Subject,
        Family,
        Folder,
        PreOrderItem,
        PackageCode,
        Options,
        Copies,
        Sequence,
        // Whether the first of subject, family and folder that the pre-order names has pictures.
        HasPoses,
        // The offer's package of the line's code (NULL: none), put there by LookUpPackages.
        Package
    };
    // Groups of values (ranges of ids, codes) in one statement at most.
    static constexpr std::size_t kGroupsPerStatement = 256;

    // Runs head + group repeated once for each group of values (two values a group), joined
    // by the separator, up to kGroupsPerStatement groups a statement; answers the last
    // statement's result, or, when no answer is wanted, sends them ahead. A slice's groups
    // are filled up to a power of two by repeating its last one, so that a run prepares few
    // texts.
    std::unique_ptr<sql::Result> RunRepeated(const CStringA& head, const CStringA& group, const sql::Params& values,
                                             const char* separator, bool answered)
    {
        constexpr std::size_t kPerGroup = 2;
        std::unique_ptr<sql::Result> last;
        const std::size_t groups = values.size() / kPerGroup;
        for (std::size_t first = 0; first < groups; first += kGroupsPerStatement) {
            const std::size_t count = std::min(kGroupsPerStatement, groups - first);
            std::size_t places = 1;
            while (places < count)
                places *= 2;
            CStringA sql = head;
            sql::Params slice;
            slice.reserve(places * kPerGroup);
            for (std::size_t g = 0; g < places; ++g) {
                if (g > 0)
                    sql += separator;
                sql += group;
                const std::size_t from = (first + std::min(g, count - 1)) * kPerGroup;
                slice.insert(slice.end(), values.begin() + from, values.begin() + from + kPerGroup);
            }
            if (answered)
                last = RunText(m_statements, sql, slice);
            else
                m_statements.Prepare(sql, int(slice.size()))->ExecuteAhead(std::move(slice));
        }
        return last;
    }

    // Puts the offer's package of each line's code at the end of its row, asking the server
    // only for the codes not met before in this run.
    void LookUpPackages(std::vector<std::vector<sql::Value>>& rows)
    {
        std::vector<QString> codes;
        for (const std::vector<sql::Value>& row : rows) {
            if (row[PreOrderItem].IsNull() || row[PackageCode].IsNull())
                continue;
            const QString code = row[PackageCode].ToQString();
            if (!m_packageOfCode.count(code) && std::find(codes.begin(), codes.end(), code) == codes.end())
                codes.push_back(code);
        }
        for (std::size_t first = 0; first < codes.size(); first += kGroupsPerStatement) {
            const std::size_t count = std::min(kGroupsPerStatement, codes.size() - first);
            sql::Params values;
            for (std::size_t i = 0; i < count; ++i) {
                values.push_back(sql::Value(static_cast<long long>(i)));
                values.push_back(sql::Value(codes[first + i]));
            }
            // Each code answers once, with its number: repeated slots answer again.
            const std::unique_ptr<sql::Result> result =
                RunRepeated(CStringA(), kSelectPackageOfCode.Text(), values, " UNION ALL ", true);
            while (result && result->Next()) {
                const std::size_t number = std::size_t(sql::ReadInt(*result, 0));
                sql::Value package;
                result->GetColumn(1, package);
                if (number < count)
                    m_packageOfCode.emplace(codes[first + number], package);
            }
        }
        for (std::vector<sql::Value>& row : rows) {
            const auto found = row[PreOrderItem].IsNull() || row[PackageCode].IsNull()
                                   ? m_packageOfCode.end()
                                   : m_packageOfCode.find(row[PackageCode].ToQString());
            row.push_back(found == m_packageOfCode.end() ? sql::Value() : found->second);
        }
    }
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
        sql::Params values{sql::Value(), m_created, m_createdDate, row[Customer]};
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
            order.id = sql::IntegerIdValue(CObjectID(m_statements.GetLastInsertId()));
        }
        order.values = std::move(values);
        m_pendingOrders.push_back(std::move(order));
        m_hasOrder = true;
    }

    // The keys of the batch's orders that are not named by their customers, drawn at once.
    void DrawOrderKeys()
    {
        std::vector<std::size_t> fresh;
        for (std::size_t i = 0; i < m_pendingOrders.size(); ++i)
            if (!m_pendingOrders[i].named)
                fresh.push_back(i);
        const std::vector<CStringW> keys = MakeRandomKeys(fresh.size());
        for (std::size_t n = 0; n < fresh.size(); ++n)
            m_pendingOrders[fresh[n]].values[0] = sql::Value(keys[n]);
    }

    // The batch's orders with the keys drawn for them, as multi-row inserts. A key another
    // order took makes its slice fail whole: the orders left without an id then go in one by
    // one, each drawing its key again while it is taken.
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
        orders.UseServerIdStep(m_idStep);
        bool taken = false;
        try {
            for (std::size_t n = 0; n < fresh.size(); ++n)
                orders.Add(m_pendingOrders[fresh[n]].values);
            orders.Flush();
        } catch (const sql::MySql::Error& error) {
            if (error.GetNumber() != kDuplicateKey)
                throw;
            taken = true;
        }
        // The slices sent before a refused one keep their orders.
        for (std::size_t n = 0; n < orders.GetCount(); ++n)
            if (!orders.GetId(n).empty())
                m_pendingOrders[fresh[n]].id = sql::IntegerIdValue(CObjectID(orders.GetId(n)));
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
            order.id = sql::IntegerIdValue(CObjectID(m_statements.GetLastInsertId()));
        }
    }

    // What a line's item costs is looked up by its package and copies.
    static QString PriceKey(const std::vector<sql::Value>& row)
    {
        return row[Package].ToQString() + QLatin1Char('/') +
               (row[Copies].IsNull() ? QStringLiteral("-") : row[Copies].ToQString());
    }

    // The prices of the lines' packages and copies not asked for yet in this run: the
    // server's price function once per package and number of copies, not once per item.
    void ReadPrices(const std::vector<const std::vector<sql::Value>*>& rows)
    {
        for (const std::vector<sql::Value>* row : rows) {
            const QString key = PriceKey(*row);
            if (m_prices.count(key))
                continue;
            const std::unique_ptr<sql::Result> price =
                sql::Run(m_statements, kSelectPackagePrice, {(*row)[Package], (*row)[Copies]});
            // A decimal goes back to the server as its exact text.
            const sql::Value value = sql::Result::GetSingleValue(price.get());
            m_prices.emplace(key, value.IsNull() ? sql::Value() : sql::Value(value.ToQString()));
        }
    }

    // A new order's totals go in with it: it holds one item per pre-order line it came from,
    // each costing its line, so its products cost the sum of its items' costs, less the
    // offer's discount (asked for once per sum).
    void NewOrdersTotals(const std::vector<const std::vector<sql::Value>*>& rows,
                         const std::vector<std::size_t>& orderIndexes)
    {
        std::vector<std::optional<DecimalSum>> sums(m_pendingOrders.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const sql::Value& cost = m_prices.at(PriceKey(*rows[i]));
            if (cost.IsNull())
                continue;
            std::optional<DecimalSum>& sum = sums[orderIndexes[i]];
            if (!sum)
                sum = DecimalSum();
            sum->Add(cost.ToQString());
        }
        for (std::size_t i = 0; i < m_pendingOrders.size(); ++i) {
            PendingOrder& order = m_pendingOrders[i];
            if (order.named)
                continue;
            const QString total = sums[i] ? sums[i]->Text() : QString();
            auto found = m_offerTotals.find(total);
            if (found == m_offerTotals.end()) {
                const sql::Value amount = total.isNull() ? sql::Value() : sql::Value(total);
                const std::unique_ptr<sql::Result> result = sql::Run(m_statements, kSelectOfferTotals, {amount, amount});
                if (!result || !result->Next())
                    throw std::runtime_error("The offer's totals of an order were not found");
                sql::Value cost;
                sql::Value discount;
                result->GetColumn(0, cost);
                result->GetColumn(1, discount);
                sql::Drain(result.get());
                found = m_offerTotals
                            .emplace(total, std::make_pair(cost.IsNull() ? sql::Value() : sql::Value(cost.ToQString()),
                                                      discount.IsNull() ? sql::Value() : sql::Value(discount.ToQString())))
                            .first;
            }
            order.values.push_back(found->second.first);
            order.values.push_back(found->second.second);
        }
    }

    // The values of the item's components, their item's id left for later; each component's
    // pose (empty: none) is noted in their order. The retouch products of a new order make its
    // retouch requests, one per product and subject or family, their order's id left for later.
    void Components(const std::vector<sql::Value>& row, std::size_t orderIndex, std::vector<sql::Params>& components,
                    std::vector<std::pair<const std::vector<sql::Value>*, QString>>& poses)
    {
        const PendingOrder& order = m_pendingOrders[orderIndex];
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
            if (component.type == kRetouchProduct && !order.named) {
                const QString key = QString::number(orderIndex) + QLatin1Char('/') + component.product.ToQString() +
                                    QLatin1Char('/') + row[Subject].ToQString() + QLatin1Char('/') +
                                    row[Family].ToQString();
                if (m_retouchKeys.insert(key).second) {
                    m_retouches.push_back({sql::Value(), order.values[1], component.product, row[Subject], row[Family]});
                    m_retouchOrders.push_back(orderIndex);
                }
            }
            components.push_back({sql::Value(), component.product,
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
    std::vector<PendingOrder> m_pendingOrders;
    bool m_hasOrder = false;
    // The batch's orders named by their keys, each once; the retouch requests of its new
    // orders, each once.
    std::vector<sql::Value> m_namedOrders;
    std::set<QString> m_namedOrderIds;
    std::vector<sql::Params> m_retouches;
    std::vector<std::size_t> m_retouchOrders; // the pending order of each retouch request
    std::set<QString> m_retouchKeys;
    // The run's item prices by package and copies, and an order's products cost and discount
    // by its sum (empty: none).
    std::map<QString, sql::Value> m_prices;
    std::map<QString, std::pair<sql::Value, sql::Value>> m_offerTotals;
    // The offer's package of each code met in this run (NULL: none).
    std::map<QString, sql::Value> m_packageOfCode;
    // The pre-orders of the batches so far that are to be marked processed.
    std::vector<std::int64_t> m_processed;
    COrderObject m_owner;
    // When the batch's orders are made, and the day.
    sql::Value m_created;
    sql::Value m_createdDate;
    bool m_hasOffer = false;
    // How the server numbers a batch's new rows (RowBatch::ServerIdStep), asked once a run.
    int m_idStep = 0;
    QStringList m_refusedCodes;
};

// Processing

bool CPreOrdersSql::HasUnprocessedPreOrders(const CStringW& set)
{
    const std::unique_ptr<sql::Result> rows = RunText(m_context.Statements(), ForSet(kAnyUnprocessed, set),
                                                      JobAndSetThrice(m_context.GetJobId(), set));
    return sql::Result::GetSingleValue(rows.get()).ToInt() != 0;
}

void CPreOrdersSql::ProcessSet(CPreOrderRun& run, const CObjectID& set)
{
    std::vector<std::vector<sql::Value>> rows;
    {
        const std::unique_ptr<sql::Result> result =
            RunText(m_context.Statements(), ForSet(kSelectUnprocessedLines, set.text()),
                    JobThriceThenSet(m_context.GetJobId(), set.text()));
        rows = ReadAll(result.get());
    }
    run.Lines(std::move(rows));
}

QList<CObjectID> CPreOrdersSql::SetsNamed(const CStringW& set)
{
    if (set == kAllPreOrderSets)
        return QList<CObjectID>{CObjectID()} + GetOrderSets();
    return {CObjectID(set)};
}

void CPreOrdersSql::ProcessPreOrders(const CStringW& set)
{
    const QList<CObjectID> sets = SetsNamed(set);
    bool pending = false;
    for (const CObjectID& each : sets)
        if ((pending = HasUnprocessedPreOrders(each.text())))
            break;
    if (!pending)
        return;

    QStringList refused;
    bool hasOffer = false;
    FireAround(m_context, ProcessOrdersBeginEvent(), ProcessOrdersEndEvent(), [&] {
        sql::InTransaction(m_context.Connection(), [&] {
            // Rows that need no answer go to the server while the run goes on; all of them
            // have gone before the commit.
            sql::SendingAhead ahead(m_context.Connection());
            CPreOrderRun run(m_context);
            run.Start(m_designKeyMaps ? m_designKeyMaps() : DesignKeyMaps());
            for (const CObjectID& each : sets)
                ProcessSet(run, each);
            ahead.Finish();
            refused = run.RefusedCodes();
            hasOffer = run.HasOffer();
        });
        m_prices.clear();
        m_orderedProducts.Reset();
        m_orders.MarkStale();
    });
    if (!refused.isEmpty())
        AfxMessageBox(RefusedCodesText(refused, hasOffer), MB_OK | MB_ICONWARNING);
}

void CPreOrdersSql::CreateOrderRetouches()
{
    FireAround(m_context, ProcessOrdersBeginEvent(), ProcessOrdersEndEvent(), [&] {
        sql::Run(m_context.Statements(), kCreateOrderRetouches, {sql::JobValue(m_context.GetJobId())});
    });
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
    const QList<CObjectID> sets = SetsNamed(set);

    std::vector<std::pair<CObjectID, CObjectID>> packPages;
    FireAround(m_context, UnprocessOrdersBeginEvent(), UnprocessOrdersEndEvent(), [&] {
        sql::InTransaction(m_context.Connection(), [&] {
            for (const CObjectID& each : sets)
                UnprocessSet(each, packPages);
        });
        m_prices.clear();
        m_orderedProducts.Reset();
        m_orders.MarkStale();
        for (const auto& page : packPages)
            m_context.FireEvent(QueueRemoveEvent(page.first, page.second));
    });
}
