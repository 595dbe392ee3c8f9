#include "document/orders/offerwkz.h"

#include "document/store/wkzstorecontext.h"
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

COfferWkz::COfferWkz(CWkzStoreContext& context) : m_context(context) {}
COfferWkz::~COfferWkz() = default;

void COfferWkz::LoadProducts() {}
void COfferWkz::SaveProducts() {}
void COfferWkz::ResetProducts() {}
void COfferWkz::LoadOffer() {}
void COfferWkz::SaveOffer() {}
void COfferWkz::ResetOffer() {}

CProduct COfferWkz::GetProduct(const CStringW& productKey)
{
    Unused(productKey);
    NotBuilt("GetProduct");
}

QList<CProduct> COfferWkz::GetProducts()
{
    NotBuilt("GetProducts");
}

void COfferWkz::SetProducts(const QList<CProduct>& products)
{
    Unused(products);
    NotBuilt("SetProducts");
}

COffer COfferWkz::GetOffer()
{
    NotBuilt("GetOffer");
}

bool COfferWkz::SetOffer(const COffer& offer, const COfferScope& scope)
{
    Unused(offer, scope);
    NotBuilt("SetOffer");
}

CStringW COfferWkz::GetOfferDescription(const CStringW& offerKey)
{
    Unused(offerKey);
    NotBuilt("GetOfferDescription");
}

CStringW COfferWkz::GetPackageCode(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageCode");
}

CStringW COfferWkz::GetPackageName(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageName");
}

CStringW COfferWkz::GetPackageTitle(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageTitle");
}

int COfferWkz::GetPackageSequence(const CStringW& packageKey)
{
    Unused(packageKey);
    NotBuilt("GetPackageSequence");
}

COleCurrency COfferWkz::GetPackageSellPrice(const CStringW& packageKey, int quantity)
{
    Unused(packageKey, quantity);
    NotBuilt("GetPackageSellPrice");
}
