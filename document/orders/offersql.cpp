/*
 * Keeps a job's offer and products in the database and answers look-ups about packages and prices.
 * The offer is loaded as one flat result, folded into packages and lines, and cached until marked
 * stale; descriptions and package details are cached per key, while products and prices are
 * queried each time. Storing an offer writes products, offer, packages and lines in one
 * transaction, then points the job at it and drops the caches. The new offer id goes into the
 * store context, where the next load picks it up.
 */
#include "document/orders/offersql.h"

#include "document/store/sqlstorecontext.h"

#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <set>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/offersql.statements.def"
#undef STATEMENT

sql::Value Int32(int value)
{
    return sql::Value(std::int32_t(value));
}

// Numbers the database keeps as NULL when they are zero.
sql::Value Int32OrNull(LONG value)
{
    return value ? Int32(int(value)) : sql::Value();
}

sql::Value UInt16OrNull(WORD value)
{
    return value ? sql::Value::FromUInt16(value) : sql::Value();
}

// The nine values of kUpsertProduct.
sql::Params ProductParams(const CProduct& product)
{
    return {sql::Value(product.Key),
            sql::Value::TextOrNull(product.Description),
            Int32OrNull(product.Type),
            UInt16OrNull(product.UserType),
            sql::Value::TextOrNull(product.SubType),
            sql::Value::TextOrNull(product.VersionCode),
            Int32OrNull(product.Target),
            sql::Value::TextOrNull(product.TemplateKey),
            sql::Value::TextOrNull(product.Specialize)};
}

// The ten product columns from `first` on; NULL cells read as empty texts and zeros.
CProduct ReadProduct(sql::Result& row, unsigned first)
{
    CProduct product;
    product.Key = sql::ReadText(row, first);
    product.Code = sql::ReadText(row, first + 1);
    product.Description = sql::ReadText(row, first + 2);
    product.Type = sql::ReadInt(row, first + 3);
    product.UserType = WORD(sql::ReadInt(row, first + 4));
    product.SubType = sql::ReadText(row, first + 5);
    product.VersionCode = sql::ReadText(row, first + 6);
    product.Target = sql::ReadInt(row, first + 7);
    product.TemplateKey = sql::ReadText(row, first + 8);
    product.Specialize = sql::ReadText(row, first + 9);
    return product;
}

} // namespace

COfferSql::~COfferSql() = default;

void COfferSql::Reset()
{
    m_offer = COffer();
    m_offerStale = true;
    m_descriptions.clear();
    m_packageInfo.clear();
}

void COfferSql::MarkOfferStale()
{
    // Only the offer is read again; cached descriptions and package details stay, unlike in Reset.
    m_offerStale = true;
}

// Products are shared by every offer; nothing of them is cached.

CProduct COfferSql::GetProduct(const CStringW& productKey)
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectProduct, {sql::Value::TextOrNull(productKey)});
    CProduct product;
    if (rows && rows->Next())
        product = ReadProduct(*rows, 0);
    // Only the first row is wanted, so whatever is left of the result is consumed here; the loop
    // in GetProducts runs to the end by itself.
    sql::Drain(rows.get());
    return product;
}

QList<CProduct> COfferSql::GetProducts()
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectJobProducts, {Int32(m_context.GetJobId())});
    QList<CProduct> products;
    while (rows && rows->Next())
        products.append(ReadProduct(*rows, 0));
    return products;
}

void COfferSql::SetProducts(const QList<CProduct>& products)
{
    sql::InTransaction(m_context.Connection(), [&] {
        for (const CProduct& product : products)
            sql::Run(m_context.Statements(), kUpsertProduct, ProductParams(product));
    });
}

// The offer

COffer COfferSql::GetOffer()
{
    // An absent offer is cached too: after one empty read, Present stays false without another
    // query until the flag is set again.
    if (!m_offerStale)
        return m_offer;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectOffer, {Int32(m_context.GetOfferId())});
    COffer offer;
    COfferPackage package;
    int packageId = 0;
    // packageId alone cannot tell that no package has begun, since its starting 0 could equal an
    // id that was read.
    bool building = false;
    sql::Value value;
    while (rows && rows->Next()) {
        if (!offer.Present) {
            offer.Present = true;
            offer.Key = sql::ReadText(*rows, 0);
            offer.Code = sql::ReadText(*rows, 1);
            offer.Description = sql::ReadText(*rows, 2);
            offer.Currency = sql::ReadText(*rows, 3);
        }
        // A change of id closes the package being built: ids 7, 7, 9 give two packages, the first
        // with the lines of two rows. The statement must therefore return a package's rows
        // together, as 7, 9, 7 would give three.
        if (rows->GetColumn(4, value) && (!building || value.ToInt() != packageId)) {
            if (building)
                offer.AddPackage(package);
            package = COfferPackage();
            packageId = value.ToInt();
            building = true;
            package.Key = sql::ReadText(*rows, 5);
            package.Code = sql::ReadText(*rows, 6);
            package.Name = sql::ReadText(*rows, 7);
        }
        // Column 11 decides whether the row carries a line at all; without this test a package
        // with no products would get one blank line.
        if (rows->GetColumn(11, nullptr)) {
            COfferProduct line;
            line.Product = ReadProduct(*rows, 12);
            line.Target = WORD(sql::ReadInt(*rows, 8));
            line.Copies = WORD(sql::ReadInt(*rows, 9));
            line.DigitalDPI = WORD(sql::ReadInt(*rows, 10));
            package.Products.append(line);
        }
    }
    // No later row closes the last package, so it is added here.
    if (building)
        offer.AddPackage(package);
    // The flag is cleared only once the whole result is read; an exception before this leaves the
    // offer stale and the next call tries again.
    m_offer = offer;
    m_offerStale = false;
    return m_offer;
}

// Each package is written in its place (Sequence), so the offer reads back in the order
// set; a package the offer no longer holds leaves it. The look-ups answer from the new
// offer.
bool COfferSql::SetOffer(const COffer& offer, const COfferScope& scope)
{
    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        // Each product once per call, from its first line.
        std::set<CStringW> written;
        // Products go in before the package lines, which name them by key alone.
        for (const COfferPackage& package : offer.Packages)
            for (const COfferProduct& line : package.Products)
                if (written.insert(line.Product.Key).second)
                    sql::Run(statements, kUpsertProduct, ProductParams(line.Product));

        sql::Run(statements, kUpsertOffer,
                 {sql::Value(scope.SeasonKey), sql::Value(scope.WorkspaceKey), sql::Value(scope.AccountKey),
                  sql::Value(offer.Key), sql::Value(offer.Code), sql::Value(offer.Description),
                  sql::Value(offer.Currency)});
        // The statements that follow in this block receive no offer or package id as a value; they
        // depend on the ids kept here and by kKeepPackageId, so each must run right after its
        // upsert.
        sql::Run(statements, kKeepOfferId);
        sql::Run(statements, kReleasePackages);

        for (int i = 0; i < offer.Packages.size(); ++i) {
            const COfferPackage& package = offer.Packages[i];
            sql::Run(statements, kUpsertPackage,
                     {sql::Value(package.Key), Int32(i), sql::Value(package.Code), sql::Value(package.Name)});
            sql::Run(statements, kKeepPackageId);
            for (int n = 0; n < package.Products.size(); ++n) {
                const COfferProduct& line = package.Products[n];
                // Zero copies are stored as 0, while a zero target or DPI becomes NULL.
                sql::Run(statements, kUpsertPackageProduct,
                         {Int32(n), sql::Value(line.Product.Key), UInt16OrNull(line.Target),
                          sql::Value::FromUInt16(line.Copies), UInt16OrNull(line.DigitalDPI)});
            }
            // Lines are numbered from 0, so for three products the value passed is 3, the first
            // number not in use.
            sql::Run(statements, kTrimPackageProducts, {Int32(package.Products.size())});
        }
    });

    // An exception leaving InTransaction skips everything from here, so the context keeps its
    // former offer id and the caches stay.
    sql::Run(statements, kPointJobAtOffer, {Int32(m_context.GetJobId())});
    m_context.SetOfferId(sql::RunForValue(statements, kSelectKeptOfferId).ToInt());
    m_offerStale = true;
    m_descriptions.clear();
    m_packageInfo.clear();
    return true;
}

// Look-ups by key

CStringW COfferSql::GetOfferDescription(const CStringW& offerKey)
{
    const auto found = m_descriptions.find(offerKey);
    if (found != m_descriptions.end())
        return found->second;
    const sql::Value description =
        sql::RunForValue(m_context.Statements(), kSelectOfferDescription, {sql::Value(offerKey)});
    // An unknown key is remembered as an empty text, so it is not queried again until Reset or
    // SetOffer clears the map.
    return m_descriptions.emplace(offerKey, description.IsNull() ? CStringW() : description.ToCString())
        .first->second;
}

CPackageInfo COfferSql::GetPackageInfo(const CStringW& packageKey)
{
    const auto found = m_packageInfo.find(packageKey);
    if (found != m_packageInfo.end())
        return found->second;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectPackageInfo, {sql::Value(packageKey)});
    CPackageInfo info;
    if (rows && rows->Next()) {
        info.Code = sql::ReadText(*rows, 0);
        info.Name = sql::ReadText(*rows, 1);
        info.Title = sql::ReadText(*rows, 2);
        info.Sequence = sql::ReadInt(*rows, 3);
    }
    sql::Drain(rows.get());
    return m_packageInfo.emplace(packageKey, info).first->second;
}


// The server's DECIMAL reaches the currency exactly, never through a double; no price is
// a valid zero.
COleCurrency COfferSql::GetPackageSellPrice(const CStringW& packageKey, int quantity)
{
    // The answer depends on the job and the quantity besides the key, and each call queries it
    // afresh.
    const sql::Value price = sql::RunForValue(m_context.Statements(), kSelectSellPrice,
                                              {sql::Value(packageKey), Int32(m_context.GetJobId()), Int32(quantity)});
    if (price.IsNull())
        return COleCurrency();
    VARIANT variant;
    price.ToVariant(&variant);
    return COleCurrency(variant);
}
