/*
 * Keeps one price list in memory for an SQL job and moves it to and from database rows. The first
 * use after Reset fills it through LoadPackages, and later uses get the same object. SetPackages
 * and EditPackages change that object in place and pass it to SavePackages, which writes numbered
 * entries in one transaction or, for an empty list, runs a single delete.
 */
#include "document/orders/packagessql.h"

#include "document/orders/packagesevents.h"
#include "document/orders/variantcells.h"
#include "document/store/sqlstorecontext.h"
#include "platform/variant.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/transaction.h"

#include <cstdint>

namespace {

#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/orders/packagessql.statements.def"
#undef STATEMENT

// Packages.OldType: which entry of the price list a row is; NULL for a package of an offer.
enum OldType : std::int16_t { OldPackage = 0, OldComponent = 1, OldCompositeGroup = 2, OldTraditionalGroup = 3 };

sql::Value JobOrNull(int jobId)
{
    return jobId ? sql::Value(std::uint32_t(jobId)) : sql::Value();
}

// The status decides, not the amount: a valid 0 is stored as 0, a null or invalid price as NULL.
sql::Value PriceValue(const COleCurrency& price)
{
    return price.GetStatus() == COleCurrency::valid ? sql::Value::FromCurrency(price.m_cur.int64) : sql::Value();
}

} // namespace

CPackagesSql::~CPackagesSql() = default;

void CPackagesSql::Reset()
{
    m_packages = CPackages();
    // Assignment leaves the name as it was, so it has to be emptied separately.
    m_packages.SetName({});
    m_stale = true;
}

CPackages& CPackagesSql::GetPackages() { return GetCachedPackages(); }

CPackages& CPackagesSql::GetCachedPackages()
{
    if (!m_stale)
        return m_packages;
    m_packages.Clear();
    m_packages.SetName({});
    // Set ahead of the read: set only afterwards, it would make each use repeat a failing read.
    m_stale = false;
    LoadPackages(m_context.GetJobId(), m_packages);
    m_stale = false;
    return m_packages;
}

void CPackagesSql::LoadPackages(int jobId, CPackages& packages)
{
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectPackages, {sql::Value(std::uint32_t(jobId))});
    while (rows->Next()) {
        packages.SetName(sql::ReadText(*rows, 0));
        // An offer without packages still gives its row: it names the price list, nothing more.
        if (!rows->GetColumn(5, nullptr))
            continue;
        // A NULL price reads as a valid zero; one out of the currency's range as invalid.
        const COleCurrency price = ReadThroughVariant<COleCurrency>(*rows, 4);
        const CStringW code = sql::ReadText(*rows, 2);
        // A NULL type marks a package of an offer. When its code comes twice, in whatever case,
        // the first row stays, since AddPackage would raise and end the read.
        if (!rows->GetColumn(1, nullptr)) {
            if (!packages.HasPackage(code))
                packages.AddPackage(code, sql::ReadText(*rows, 3), price);
            continue;
        }
        // Group prices ignore the code, and a later row of the same type replaces the earlier
        // price. A type outside 0 to 3 is passed over.
        switch (sql::ReadInt(*rows, 1)) {
        case OldPackage:
            packages.AddPackage(code, sql::ReadText(*rows, 3), price);
            break;
        case OldComponent:
            packages.AddComponent(code, price);
            break;
        case OldCompositeGroup:
            packages.SetCompositeGroupPrice(price);
            break;
        case OldTraditionalGroup:
            packages.SetTraditionalGroupPrice(price);
            break;
        default:
            break;
        }
    }
}

void CPackagesSql::SavePackages(const CPackages& packages, int jobId)
{
    sql::StatementCache& statements = m_context.Statements();
    if (packages.IsEmpty()) {
        sql::Run(statements, kDeleteJobOffer, {JobOrNull(jobId)});
    } else {
        sql::InTransaction(m_context.Connection(), [&] {
            sql::Run(statements, kInsertJobOffer, {JobOrNull(jobId), sql::Value::TextOrNull(packages.GetName())});
            sql::Run(statements, kSelectJobOfferInto, {JobOrNull(jobId)});
            // Counts through packages, components and group prices alike. Two packages, one
            // component and a valid composite price get 0, 1, 2 and 3, which leaves 4 for the
            // delete below.
            std::int16_t sequence = 0;
            const auto write = [&](OldType type, const sql::Value& code, const sql::Value& name,
                                   const COleCurrency& price) {
                // The order matters: the price insert receives the price alone, so its entry has
                // to come from the statements before it.
                sql::Run(statements, kInsertEntry, {sql::Value(sequence), sql::Value(std::int16_t(type)), code, name});
                sql::Run(statements, kSelectEntryInto, {sql::Value(sequence)});
                sql::Run(statements, kInsertEntryPrice, {PriceValue(price)});
                ++sequence;
            };
            for (auto pos = packages.FirstPackage(); pos.IsValid(); pos = packages.NextPackage(pos)) {
                const CStringW& code = pos.GetString();
                write(OldPackage, sql::Value(code), sql::Value(packages.GetPackageDescription(code)),
                      packages.GetPackagePrice(code));
            }
            for (auto pos = packages.FirstComponent(); pos.IsValid(); pos = packages.NextComponent(pos))
                write(OldComponent, sql::Value(pos.GetString()), sql::Value(), packages.GetComponentPrice(pos.GetString()));
            if (packages.GetCompositeGroupPrice().GetStatus() == COleCurrency::valid)
                write(OldCompositeGroup, sql::Value(), sql::Value(), packages.GetCompositeGroupPrice());
            if (packages.GetTraditionalGroupPrice().GetStatus() == COleCurrency::valid)
                write(OldTraditionalGroup, sql::Value(), sql::Value(), packages.GetTraditionalGroupPrice());
            sql::Run(statements, kDeleteEntriesFrom, {sql::Value(sequence)});
            sql::Run(statements, kUpdateJobOffer, {sql::JobValue(m_context.GetJobId())});
        });
    }
    // The job's row now names the offer it sells by, or none once its own offer went.
    if (jobId == m_context.GetJobId()) {
        // Runs after either branch; a NULL answer becomes offer id 0. Saving another job leaves
        // the context as it is.
        const sql::Value offer = sql::RunForValue(statements, kSelectJobOfferId, {sql::JobValue(jobId)});
        m_context.SetOfferId(offer.IsNull() ? 0 : offer.ToInt());
    }
}

void CPackagesSql::SetPackages(const CPackages& packages)
{
    CPackages& kept = GetCachedPackages();
    // GetPackages hands out the kept list itself, so a caller may pass it back; then there is
    // nothing to copy, only to save.
    if (&kept == &packages)
        return SavePackages(kept, m_context.GetJobId());
    // The copy does not bring the argument's name, so the offer is saved under the name already
    // kept.
    kept = packages;
    SavePackages(kept, m_context.GetJobId());
}

bool CPackagesSql::EditPackages(QWidget* parent)
{
    CPackages& packages = GetCachedPackages();
    if (!packages.Edit(parent))
        return false;
    // The dialog has already changed the kept list. Saving comes before the event, so an edit
    // whose save raises an exception is not announced.
    SavePackages(packages, m_context.GetJobId());
    m_context.FireEvent(PackagesChangeEvent());
    return true;
}
