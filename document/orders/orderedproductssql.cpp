/*
 * Answers what an object has on order, as copies per template and as copies per subtype and
 * version. Both lookups take the same path: look in a map keyed by object and product type,
 * otherwise run a statement through RunForObject, add up its rows, store the tally and return it.
 * An object without rows is cached too, as an empty tally. Nothing here notices a change of
 * orders, so Reset has to be called before newer numbers can be seen.
 */
#include "document/orders/orderedproductssql.h"

#include "document/orders/ordercodetallies.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/texthelpers.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/value.h"

#include <QMap>

#include <cstdint>

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/orderedproductssql.statements.def"
#undef STATEMENT

// Binds four values in a fixed order that the statements have to share: subject, family and folder
// id, then the product type. For a family that is NULL, id, NULL, type.
std::unique_ptr<sql::Result> RunForObject(CSqlStoreContext& context, const sql::Statement& statement,
                                          const COrderObject& object, int productType)
{
    sql::Params values;
    for (const int kind : {COrderObject::Subject, COrderObject::Family, COrderObject::Folder})
        values.push_back(object.kind == kind ? sql::IdValue(object.key) : sql::Value());
    values.push_back(sql::Value(std::int32_t(productType)));
    return sql::Run(context.Statements(), statement, values);
}

} // namespace

COrderedProductsSql::~COrderedProductsSql() = default;

void COrderedProductsSql::Reset()
{
    m_templates.clear();
    m_options.clear();
}

// The cache takes the map only once every row is read, so a failure leaves no entry.
COrderedTemplates COrderedProductsSql::GetObjectOrderedTemplates(const COrderObject& object, int productType)
{
    const Key key(object, productType);
    const auto cached = m_templates.find(key);
    if (cached != m_templates.end())
        return cached->second;
    COrderedTemplates templates;
    const std::unique_ptr<sql::Result> rows = RunForObject(m_context, kSelectOrderedTemplates, object, productType);
    // Rows that name the same template add up: 2 and 3 copies give 5.
    while (rows && rows->Next())
        templates[sql::ReadText(*rows, 0)] += sql::ReadInt(*rows, 1);
    m_templates[key] = templates;
    return templates;
}

COrderedProductOptions COrderedProductsSql::GetObjectOrderedProductOptions(const COrderObject& object, int productType)
{
    const Key key(object, productType);
    const auto cached = m_options.find(key);
    if (cached != m_options.end())
        return cached->second;
    static const QString kSubtype = QStringLiteral("subtype");
    static const QString kVersion = QStringLiteral("version");
    COrderedProductOptions options;
    const std::unique_ptr<sql::Result> rows =
        RunForObject(m_context, kSelectOrderedProductOptions, object, productType);
    while (rows && rows->Next()) {
        // The list in column 0 overrides columns 2 and 3, for subtype and version separately.
        // Presence of the key decides, not its content, so an empty subtype in the list still wins
        // over column 2.
        const QMap<QString, QString> chosen = DecodeKeyValueList(sql::ReadQString(*rows, 0));
        const CStringW subtype =
            chosen.contains(kSubtype) ? sql::AsCString(chosen.value(kSubtype)) : sql::ReadText(*rows, 2);
        const CStringW version =
            chosen.contains(kVersion) ? sql::AsCString(chosen.value(kVersion)) : sql::ReadText(*rows, 3);
        // The inner call finds the subtype's entry, the outer one the version within it. "Matte"
        // with 2 copies followed by "matte" with 1 leaves a single "Matte" with 3.
        EntryIgnoringCase(EntryIgnoringCase(options, subtype), version) += sql::ReadInt(*rows, 1);
    }
    m_options[key] = options;
    return options;
}
