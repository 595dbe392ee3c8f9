// The identification of downloaded order items in an SQL job. The office's decision about
// an item (its status and its object) is written in one transaction; the order cache is
// then brought up to date in place, reloaded when it does not hold the item. Candidates are
// searched by the texts the customer typed, on the detail fields that name a subject, a
// family or a folder: a field for all jobs is a column of the kind's details table, a job's
// own field a row of its extras table.

#include "document/orders/orderidentifysql.h"

#include "document/details/detailsfields.h"
#include "document/orders/ordercachesql.h"
#include "document/orders/orderevents.h"
#include "document/orders/orderssql.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/orderidentifysql.statements.def"
#undef STATEMENT

// What fills {extraJoins}: one job field's values of a kind, joined under an alias of its own
// ({alias}); the field id is bound. Parts of a statement, not statements.
constexpr const char* kSubjectExtraJoin =
    " LEFT JOIN SubjectExtras AS {alias} ON {alias}.SubjectID=Subjects.SubjectID AND {alias}.FieldID=?";
constexpr const char* kFamilyExtraJoin =
    " LEFT JOIN FamilyExtras AS {alias} ON {alias}.FamilyID=Families.FamilyID AND {alias}.FieldID=?";
constexpr const char* kFolderExtraJoin =
    " LEFT JOIN FolderExtras AS {alias} ON {alias}.FolderID=Folders.FolderID AND {alias}.FieldID=?";

constexpr int kStatusIdentified = 1;

// An object id bound in the column of its kind, NULL in the others (and in all of them for
// any other kind or an empty id).
void AddObjectColumns(sql::Params& values, const COrderObject& object, std::initializer_list<int> kinds)
{
    for (const int kind : kinds)
        values.push_back(object.kind == kind ? sql::IdValue(object.key) : sql::Value());
}

// The first key that is not NULL decides what an item is for.
std::pair<LONG, CStringW> ItemTarget(sql::Result& row)
{
    static const LONG kTargets[] = {COrderItem::TargetSubject, COrderItem::TargetFamily, COrderItem::TargetFolder,
                                    COrderItem::TargetTicket, COrderItem::TargetJob};
    for (unsigned column = 0; column < 5; ++column)
        if (row.GetColumn(column, nullptr))
            return {kTargets[column], sql::ReadText(row, column)};
    return {COrderItem::TargetNone, CStringW()};
}

// ---- candidates ---------------------------------------------------------------------------

// The candidates of one statement, read one row per Next. The rows stay with the iterator
// until they are used up; its statement is its own, so that other statements run meanwhile
// on the connection cannot take the rows from it.
class CMyOrderItemIdentifyIterator : public COrderItemIdentifyIterator {
public:
    CMyOrderItemIdentifyIterator() = default;
    CMyOrderItemIdentifyIterator(int kind, std::unique_ptr<sql::PreparedStmt> statement,
                                 std::unique_ptr<sql::Result> result, QStringList formats)
        : m_kind(kind), m_statement(std::move(statement)), m_result(std::move(result)), m_formats(std::move(formats))
    {
    }

    bool Next() override
    {
        if (!m_result)
            return false;
        if (!m_result->Next()) {
            Release();
            return false;
        }
        // A row that repeats the candidate just given ends the walk.
        const COrderObject candidate = GetCandidate();
        if (candidate.kind == m_lastKind && candidate.key.text() == m_lastId.text()) {
            Release();
            return false;
        }
        m_lastKind = candidate.kind;
        m_lastId = candidate.key;
        return true;
    }

    COrderObject GetCandidate() override
    {
        if (!m_result || sql::ReadInt(*m_result, 0) == 0)
            return COrderObject();
        return COrderObject(m_kind, sql::ReadId(*m_result, 0));
    }

    // A NULL column shows nothing, not even its pattern; an empty one shows its pattern.
    CStringW GetCandidateText() override
    {
        if (!m_result)
            return CStringW();
        QString text;
        const unsigned columns = m_result->GetColumnCount();
        for (int i = 0; i < m_formats.size() && unsigned(i) + 1 < columns; ++i) {
            if (!m_result->GetColumn(unsigned(i) + 1, nullptr))
                continue;
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            QString shown = m_formats.at(i);
            text += shown.replace(QLatin1Char('%'), sql::ReadQString(*m_result, unsigned(i) + 1));
        }
        return sql::AsCString(text);
    }

private:
    void Release()
    {
        m_result.reset();
        m_statement.reset();
    }

    int m_kind = 0;
    std::unique_ptr<sql::PreparedStmt> m_statement; // declared first: goes after its rows
    std::unique_ptr<sql::Result> m_result;
    QStringList m_formats;
    int m_lastKind = 0;
    CObjectID m_lastId;
};

// A detail field that a search reads, as the Fields row gives it.
struct SearchField {
    CStringW name;
    CObjectID id;
    bool allJobs = false;
};

// One search text and where it is compared: a fixed column, or the column of a special field.
struct Condition {
    CStringW text;
    const char* column; // null: the special field's column
    int special;
};

// What the three kinds of search differ in.
struct Search {
    int kind;
    const sql::Statement& fields;
    const sql::Statement& candidates;
    const char* extraJoin;
    // The holes of the candidate statement that a special field's column fills.
    std::vector<std::pair<const char*, int>> columns;
    std::vector<Condition> conditions;
    QStringList formats;
};

// The typed texts match only themselves: "%", "_" and the escape character in them are
// escaped, whatever the customer or the user typed.
std::unique_ptr<COrderItemIdentifyIterator> CreateIterator(CSqlStoreContext& context, const Search& search)
{
    const sql::Value job = sql::JobValue(context.GetJobId());

    // When several definitions carry one special kind (the ones for all jobs and the job's
    // own come back together, in no asked order), the last one read counts.
    std::map<int, SearchField> found;
    {
        const std::unique_ptr<sql::Result> rows = sql::Run(context.Statements(), search.fields, {job});
        while (rows && rows->Next())
            found[sql::ReadInt(*rows, 0)] =
                SearchField{sql::ReadText(*rows, 1), sql::ReadId(*rows, 2), !rows->GetColumn(3, nullptr)};
    }

    sql::Server& connection = context.Connection();
    sql::Params values;
    CStringA joins;
    std::map<int, CStringA> columnOf;
    for (const auto& [hole, special] : search.columns) {
        const auto field = found.find(special);
        if (field == found.end())
            continue;
        if (field->second.allJobs) {
            columnOf[special] = "details." + connection.QuoteIdentifier(field->second.name);
            continue;
        }
        const CStringA alias = "extra" + std::to_string(special);
        joins += sql::FillHoles(search.extraJoin, {{"alias", alias}});
        values.push_back(sql::IdValue(field->second.id));
        columnOf[special] = alias + ".TextValue";
    }

    values.push_back(job);
    CStringA conditions;
    for (const Condition& condition : search.conditions) {
        if (condition.text.empty())
            continue;
        CStringA column;
        if (condition.column)
            column = condition.column;
        else if (const auto special = columnOf.find(condition.special); special != columnOf.end())
            column = special->second;
        else
            continue;
        conditions += (conditions.empty() ? "" : " AND ") + column + sql::kLikePrefix;
        values.push_back(sql::Value(sql::LikePrefixPattern(QString::fromStdU16String(condition.text))));
    }
    if (conditions.empty())
        return std::make_unique<CMyOrderItemIdentifyIterator>();

    std::vector<sql::Hole> holes{{"extraJoins", joins}, {"conditions", conditions}};
    for (const auto& [hole, special] : search.columns) {
        const auto column = columnOf.find(special);
        holes.push_back({hole, column == columnOf.end() ? CStringA("NULL") : column->second});
    }
    const CStringA text = sql::FillHoles(search.candidates.Text(), holes);
    std::unique_ptr<sql::PreparedStmt> statement = connection.Prepare(text, int(values.size()));
    std::unique_ptr<sql::Result> rows = sql::Execute(*statement, sql::Statement(text.c_str()), values);
    return std::make_unique<CMyOrderItemIdentifyIterator>(search.kind, std::move(statement), std::move(rows),
                                                          search.formats);
}

} // namespace

COrderIdentifySql::COrderIdentifySql(CSqlStoreContext& context, COrdersSql& orders)
    : m_context(context), m_orders(orders)
{
}
COrderIdentifySql::~COrderIdentifySql() = default;

// Nothing of a job is kept here: every call reads the database.
void COrderIdentifySql::Reset() {}

void COrderIdentifySql::AddIdentifiedLookup(const CStringW& signature, const COrderObject& object)
{
    sql::Params values{sql::JobValue(m_context.GetJobId()), sql::Value(signature)};
    AddObjectColumns(values, object, {COrderObject::Subject, COrderObject::Family, COrderObject::Folder});
    sql::Run(m_context.Statements(), kAddLookup, values);
}

CIdentifiedLookups COrderIdentifySql::GetIdentifiedLookups()
{
    CIdentifiedLookups lookups;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectLookups, {sql::JobValue(m_context.GetJobId())});
    static const int kKinds[] = {COrderObject::Subject, COrderObject::Family, COrderObject::Folder};
    while (rows && rows->Next()) {
        COrderObject target;
        for (unsigned column = 1; column <= 3; ++column)
            if (rows->GetColumn(column, nullptr)) {
                target = COrderObject(kKinds[column - 1], sql::ReadId(*rows, column));
                break;
            }
        lookups[sql::ReadText(*rows, 0)] = target;
    }
    return lookups;
}

std::unique_ptr<COrderItemIdentifyIterator> COrderIdentifySql::CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject& identification)
{
    switch (identification.GetType()) {
    case COrderItemIdentifiySubject::Type: {
        const auto& subject = static_cast<const COrderItemIdentifiySubject&>(identification);
        return CreateIterator(m_context, Search{COrderItemIdentifiySubject::Type,
                                     kSelectSubjectFields,
                                     kSelectSubjectCandidates,
                                     kSubjectExtraJoin,
                                     {{"lastname", DetailSpecialLastName},
                                      {"firstname", DetailSpecialFirstName},
                                      {"id", DetailSpecialUnique}},
                                     {{subject.GetLastname(), nullptr, DetailSpecialLastName},
                                      {subject.GetFirstname(), nullptr, DetailSpecialFirstName},
                                      {subject.GetID(), nullptr, DetailSpecialUnique},
                                      {subject.GetFolder(), "Folders.Name", 0}},
                                     {QStringLiteral("%,"), QStringLiteral("%"), QStringLiteral("(%)"),
                                      QStringLiteral("[%]")}});
    }
    case COrderItemIdentifiyFamily::Type: {
        const auto& family = static_cast<const COrderItemIdentifiyFamily&>(identification);
        return CreateIterator(m_context, Search{COrderItemIdentifiyFamily::Type,
                                     kSelectFamilyFields,
                                     kSelectFamilyCandidates,
                                     kFamilyExtraJoin,
                                     {{"id", DetailSpecialUnique}},
                                     {{family.GetName(), "Families.Name", 0},
                                      {family.GetID(), nullptr, DetailSpecialUnique},
                                      {family.GetFolder(), "FamilySets.Name", 0}},
                                     {QStringLiteral("%"), QStringLiteral("- %"), QStringLiteral("(%)"),
                                      QStringLiteral("[%]")}});
    }
    case COrderItemIdentifiyFolder::Type: {
        const auto& folder = static_cast<const COrderItemIdentifiyFolder&>(identification);
        return CreateIterator(m_context, Search{COrderItemIdentifiyFolder::Type,
                                     kSelectFolderFields,
                                     kSelectFolderCandidates,
                                     kFolderExtraJoin,
                                     {{"id", DetailSpecialUnique}},
                                     {{folder.GetName(), "Folders.Name", 0},
                                      {folder.GetID(), nullptr, DetailSpecialUnique},
                                      {folder.GetFolder(), "Parent.Name", 0}},
                                     {QStringLiteral("%"), QStringLiteral("(%)"), QStringLiteral("[%]")}});
    }
    default:
        return std::make_unique<CMyOrderItemIdentifyIterator>();
    }
}

// ---- the office's decision ------------------------------------------------------------------

void COrderIdentifySql::SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object)
{
    sql::StatementCache& statements = m_context.Statements();
    const sql::Value key(itemKey);
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kSetIdentifyStatus, {key, sql::Value(std::int32_t(status))});
        sql::Params values;
        AddObjectColumns(values, object,
                         {COrderObject::Subject, COrderObject::Family, COrderObject::Folder, COrderObject::Ticket});
        values.push_back(key);
        sql::Run(statements, kSetItemObject, values);
        if (status == kStatusIdentified)
            sql::Run(statements, kRepointRetouches, {key});
    });

    CStringW orderKey;
    {
        const std::unique_ptr<sql::Result> row = sql::Run(statements, kSelectItemObjectKeys, {key});
        if (row && row->Next()) {
            const auto [targetKind, targetKey] = ItemTarget(*row);
            orderKey = sql::ReadText(*row, 5);
            sql::Drain(row.get());
            orderKey = UpdateCachedItem(orderKey, itemKey, targetKind, targetKey, status);
        } else {
            // The item went since the commit; the cache tells what it knows of it.
            orderKey = m_orders.Cache().find_order_item(itemKey).first;
        }
    }

    sql::Run(statements, kSetItemVariable, {key});
    QList<CObjectID> pages;
    {
        const std::unique_ptr<sql::Result> rows = sql::Run(statements, kSelectItemPackPages);
        while (rows && rows->Next())
            pages.append(sql::ReadId(*rows, 0));
    }
    for (const CObjectID& page : pages)
        sql::Run(statements, kDeletePackPage, {sql::IdValue(page)});

    m_context.FireEvent(OrderItemIdentifiedEvent(orderKey, itemKey, status, object.kind, object.key));
}

// The cached item takes its new object and status; its identification record stays. A cache
// that does not hold the item (stale, or loaded before the order came) is read again, since
// the database holds the change already. The object index follows the item to its new
// object. Answers the key of the item's order.
CStringW COrderIdentifySql::UpdateCachedItem(const CStringW& orderKey, const CStringW& itemKey, LONG targetKind,
                                             const CStringW& targetKey, int status)
{
    m_orders.RemoveOrderFromObjectIndex(orderKey);
    std::pair<CStringW, int> place;
    if (!FindCachedItem(itemKey, place)) {
        m_orders.MarkStale();
        m_orders.GetCachedOrder(orderKey);
        if (!FindCachedItem(itemKey, place))
            return orderKey;
    }
    COrderItem& item = m_orders.Cache()[place.first].Items[place.second];
    item.TargetKind = targetKind;
    item.TargetKey = targetKey;
    item.IdentifyStatus = status;
    m_orders.AddOrderToObjectIndex(place.first);
    return place.first;
}

bool COrderIdentifySql::FindCachedItem(const CStringW& itemKey, std::pair<CStringW, int>& place)
{
    try {
        place = m_orders.Cache().find_order_item(itemKey);
        return true;
    } catch (const std::invalid_argument&) {
        // The cache's answer for a key it lacks: the caller reloads.
        return false;
    }
}
