#include "document/orders/offersql.h"

#include "document/store/sqlstorecontext.h"
#include "foundation/myexception.h"

namespace {

template <class... T>
void Unused(const T&...)
{
}

[[noreturn]] void NotBuilt(const char* name)
{
    throw CMyException(E_NOTIMPL, name);
}

} // namespace

COfferSql::COfferSql(CSqlStoreContext& context) : m_context(context) {}
COfferSql::~COfferSql() = default;

void COfferSql::Reset() {}
void COfferSql::MarkOfferStale() {}

CProduct COfferSql::GetProduct(const CStringW& productKey)
{
    Unused(productKey);
    NotBuilt("GetProduct");
}

QList<CProduct> COfferSql::GetProducts()
{
    NotBuilt("GetProducts");
}

void COfferSql::SetProducts(const QList<CProduct>& products)
{
    Unused(products);
    NotBuilt("SetProducts");
}

COffer COfferSql::GetOffer()
{
    NotBuilt("GetOffer");
}

bool COfferSql::SetOffer(const COffer& offer, const COfferScope& scope)
{
    Unused(offer, scope);
    NotBuilt("SetOffer");
}

CStringW COfferSql::GetOfferDescription(const CStringW& offerKey)
{
    Unused(offerKey);
    NotBuilt("GetOfferDescription");
}

CStringW COfferSql::GetPackageCode(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageCode");
}

CStringW COfferSql::GetPackageName(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageName");
}

CStringW COfferSql::GetPackageTitle(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageTitle");
}

int COfferSql::GetPackageSequence(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageSequence");
}

COleCurrency COfferSql::GetPackageSellPrice(const CStringW& packageKey, int quantity)
{
    Unused(packageKey, quantity);
    NotBuilt("GetPackageSellPrice");
}
