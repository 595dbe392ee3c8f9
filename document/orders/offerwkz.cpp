#include "document/orders/offerwkz.h"

#include "document/store/wkzstorecontext.h"
#include "foundation/archive.h"

#include <QString>

namespace {

// The root streams; the container's names for them are the same.
const QString kProductsStream = QStringLiteral("@Products");
const QString kOfferStream = QStringLiteral("@Offer");

CStringW Title(const CStringW& code, const CStringW& name)
{
    return code + u": " + name;
}

} // namespace

COfferWkz::~COfferWkz() = default;

void COfferWkz::LoadProducts()
{
    if (!StorageHasStream(m_context.GetRootStorage().get(), kProductsStream))
        return;
    ArchiveStream ar(m_context.OpenStream(m_context.GetRootStorage(), kProductsStream, false));
    ar >> m_products;
}

// Written from the start and cut behind: a shorter list leaves nothing of a longer one.
void COfferWkz::SaveProducts()
{
    m_context.WriteWholeStream(m_context.GetRootStorage(), kProductsStream, [&](Archive& ar) {
        ar << m_products;
    });
}

void COfferWkz::ResetProducts()
{
    m_products.clear();
}

void COfferWkz::LoadOffer()
{
    if (!StorageHasStream(m_context.GetRootStorage().get(), kOfferStream))
        return;
    ArchiveStream ar(m_context.OpenStream(m_context.GetRootStorage(), kOfferStream, false));
    ar >> m_offer;
    m_packageInfoStale = true;
}

void COfferWkz::SaveOffer()
{
    m_context.WriteWholeStream(m_context.GetRootStorage(), kOfferStream, [&](Archive& ar) {
        ar << m_offer;
    });
}

void COfferWkz::ResetOffer()
{
    m_offer = COffer();
    m_packageInfo.clear();
    m_packageInfoStale = true;
}

// Keys compare exactly here, letter case included.
CProduct COfferWkz::GetProduct(const CStringW& productKey)
{
    for (const CProduct& product : m_products)
        if (product.Key == productKey)
            return product;
    return CProduct();
}

QList<CProduct> COfferWkz::GetProducts()
{
    return m_products;
}

void COfferWkz::SetProducts(const QList<CProduct>& products)
{
    m_products = products;
}

COffer COfferWkz::GetOffer()
{
    return m_offer;
}

// The scope names where an SQL offer is kept; a job file keeps its own copy. The look-ups
// answer from the new offer.
bool COfferWkz::SetOffer(const COffer& offer, const COfferScope&)
{
    m_offer = offer;
    m_packageInfoStale = true;
    return true;
}

// A job file holds one offer: its description answers every key.
CStringW COfferWkz::GetOfferDescription(const CStringW&)
{
    return m_offer.Description;
}

// A later package with the same key replaces an earlier one; an unknown key is answered
// with a title that shows the key, and remembered.
CPackageInfo COfferWkz::GetPackageInfo(const CStringW& packageKey)
{
    if (m_packageInfoStale) {
        m_packageInfo.clear();
        for (int i = 0; i < m_offer.Packages.size(); ++i) {
            const COfferPackage& package = m_offer.Packages[i];
            m_packageInfo[package.Key] =
                CPackageInfo{package.Code, package.Name, Title(package.Code, package.Name), i};
        }
        m_packageInfoStale = false;
    }
    const auto found = m_packageInfo.find(packageKey);
    if (found != m_packageInfo.end())
        return found->second;
    return m_packageInfo.emplace(packageKey, CPackageInfo{{}, {}, u"Package #" + packageKey, 0})
        .first->second;
}


// A job file holds no prices.
COleCurrency COfferWkz::GetPackageSellPrice(const CStringW&, int)
{
    return COleCurrency();
}
