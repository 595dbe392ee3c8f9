// The customers of an SQL job. Texts travel as UTF-8 both ways, so every character of a
// name survives; empty texts are stored as NULL. No password column exists: a customer's
// password is not kept.

#include "document/orders/customerssql.h"

#include "document/store/sqlstorecontext.h"
#include "foundation/texthelpers.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"

namespace {

// The included list is expanded with STATEMENT standing for the constant-making macro; the name is
// freed afterwards so that another expansion can define it anew.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/customerssql.statements.def"
#undef STATEMENT

// Adds twelve values in the order of kCustomerTexts. The insert and update statements must take
// their texts in that order, and the select must return them so, or texts land in the wrong
// columns.
void AppendFields(sql::Params& params, const CCustomerRecord& record)
{
    for (const auto field : kCustomerTexts)
        params.push_back(sql::Value::TextOrNull(record.*field));
}

const CStringW kPercent = u"%";

} // namespace

CCustomersSql::~CCustomersSql() = default;

// Look-ups answer from these two caches without asking the database, so both must go when rows may
// have changed by another way than this class.
void CCustomersSql::Reset()
{
    m_keys.clear();
    m_records.clear();
}

bool CCustomersSql::CustomerKeyExists(const CStringW& key)
{
    // Asks the database each time and passes no job id, unlike the search by username.
    return sql::RunForValue(m_context.Statements(), kCountByKey, {sql::Value(key)}).ToInt() != 0;
}

CObjectID CCustomersSql::FindCustomerByKey(const CStringW& key)
{
    const auto cached = m_keys.find(key);
    if (cached != m_keys.end())
        return cached->second;
    const CObjectID id = sql::ReadSingleId(sql::Run(m_context.Statements(), kSelectIdByKey, {sql::Value(key)}).get());
    // Whatever ReadSingleId returned is remembered for the key. AddCustomer and SetCustomer
    // overwrite the entry when they give a customer that key, which keeps it current.
    m_keys[key] = id;
    return id;
}

QList<CObjectID> CCustomersSql::FindCustomersByUsername(const CStringW& username)
{
    if (username.empty())
        return {};
    return sql::ReadIdColumn(sql::Run(m_context.Statements(), kSelectIdsByUsername,
                                      {sql::JobValue(m_context.GetJobId()), sql::Value(username)})
                                 .get());
}

// The text goes into the patterns as it is: "%" and "_" in it are wildcards. One character
// matches keys only when they begin with "-".
QList<CObjectID> CCustomersSql::SearchCustomers(const CStringW& text)
{
    if (text.empty())
        return {};
    // "ann" gives the key pattern "ann%", while "a" gives "-%". A name part that is empty leaves
    // the pattern "%", which matches any text but not NULL. The pair of name patterns is bound
    // twice, after the job and the key pattern.
    const CStringW keyPattern = text.size() >= 2 ? text + kPercent : CStringW(u"-%");
    CStringW second = text;
    const CStringW first = ExtractToken(second, u' ');
    const sql::Value firstPattern(first + kPercent);
    const sql::Value secondPattern(second + kPercent);
    return sql::ReadIdColumn(sql::Run(m_context.Statements(), kSearchJobCustomers,
                                      {sql::JobValue(m_context.GetJobId()), sql::Value(keyPattern), firstPattern,
                                       secondPattern, firstPattern, secondPattern})
                                 .get());
}

// The id inside the given record is not used; the database assigns one. Without link the job is
// bound as NULL.
CObjectID CCustomersSql::AddCustomer(const CCustomerRecord& customer, bool link)
{
    sql::Params params{sql::Value::TextOrNull(customer.CustomerKey),
                       link ? sql::JobValue(m_context.GetJobId()) : sql::Value()};
    AppendFields(params, customer);
    sql::Run(m_context.Statements(), kInsertCustomer, params);
    // Must follow the insert directly, since another insert in between would change the last id.
    const CObjectID id = m_context.Statements().GetLastInsertId();
    // An empty key is stored as NULL, which no key finds.
    if (!customer.CustomerKey.empty())
        m_keys[customer.CustomerKey] = id;
    return id;
}

// A customer without a row gives an empty record, which is cached too; its empty CustomerID tells
// it from a found one. Column 0 is the key, and the texts follow from column 1 to 12.
const CCustomerRecord& CCustomersSql::LoadCustomer(const CObjectID& customer)
{
    const auto cached = m_records.find(customer);
    if (cached != m_records.end())
        return cached->second;
    CCustomerRecord record;
    const auto result = sql::Run(m_context.Statements(), kSelectCustomer, {sql::IdValue(customer)});
    if (result && result->Next()) {
        record.CustomerID = customer.text();
        record.CustomerKey = sql::ReadText(*result, 0);
        unsigned column = 1;
        for (const auto field : kCustomerTexts)
            record.*field = sql::ReadText(*result, column++);
        sql::Drain(result.get());
    }
    return m_records.emplace(customer, record).first->second;
}

CCustomerRecord CCustomersSql::GetCustomer(const CObjectID& customer)
{
    return LoadCustomer(customer);
}

// Key look-ups follow a changed key at once: the old key's entry goes.
void CCustomersSql::SetCustomer(const CObjectID& customer, const CCustomerRecord& record)
{
    // Copied before the update, for two reasons: afterwards the row holds the new key, and the
    // cached record this comes from is overwritten below.
    const CStringW oldKey = LoadCustomer(customer).CustomerKey;
    sql::Params params{sql::Value::TextOrNull(record.CustomerKey)};
    AppendFields(params, record);
    params.push_back(sql::IdValue(customer));
    sql::Run(m_context.Statements(), kUpdateCustomer, params);

    const auto old = m_keys.find(oldKey);
    // The entry goes only if it leads to this customer; under a shared key it may belong to
    // another one.
    if (old != m_keys.end() && old->second == customer)
        m_keys.erase(old);
    CCustomerRecord& cached = m_records[customer];
    cached = record;
    // What a read of the row gives.
    cached.CustomerID = customer.text();
    if (!record.CustomerKey.empty())
        m_keys[record.CustomerKey] = customer;
    // Fired last, so a listener that reads the customer or looks up its key already gets the new
    // state.
    m_context.FireEvent(CustomerChangeEvent(customer, record.CustomerKey));
}

void CCustomersSql::RemoveCustomer(const CObjectID& customer)
{
    // Read while the row still exists, as the key is needed to drop its cache entry.
    const CStringW key = LoadCustomer(customer).CustomerKey;
    sql::Run(m_context.Statements(), kDeleteCustomer, {sql::IdValue(customer)});
    m_keys.erase(key);
    m_records.erase(customer);
    // An empty std::function would throw when called. The call comes last, when row and cache
    // entries are gone.
    if (m_removed)
        m_removed();
}

void CCustomersSql::SetCustomerRemoved(std::function<void()> removed) { m_removed = std::move(removed); }

// The ids are not cached, so each call shows the rows as they are now.
QList<CObjectID> CCustomersSql::GetCustomers()
{
    return sql::ReadIdColumn(
        sql::Run(m_context.Statements(), kSelectJobCustomers, {sql::JobValue(m_context.GetJobId())}).get());
}
