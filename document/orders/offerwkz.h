#pragma once

// The products and the offer of a job file ("@Products", "@Offer").

#include "document/orders/offer.h"
#include "platform/olecurrency.h"
#include "platform/wintypes.h"
#include <QList>

#include <map>

class CWkzStoreContext;

class COfferWkz {
public:
    explicit COfferWkz(CWkzStoreContext& context);
    ~COfferWkz();
    COfferWkz(const COfferWkz&) = delete;
    COfferWkz& operator=(const COfferWkz&) = delete;

    // "@Products" and "@Offer", in the container's order: each read only when the file
    // holds it, both always written; reset empties both and the package look-ups.
    void LoadProducts();
    void SaveProducts();
    void ResetProducts();
    void LoadOffer();
    void SaveOffer();
    void ResetOffer();

    CProduct GetProduct(const CStringW& productKey);
    QList<CProduct> GetProducts();
    void SetProducts(const QList<CProduct>& products);
    COffer GetOffer();
    bool SetOffer(const COffer& offer, const COfferScope& scope);
    CStringW GetOfferDescription(const CStringW& offerKey);
    CStringW GetPackageCode(const CStringW& packageKey);
    CStringW GetPackageName(const CStringW& packageKey);
    CStringW GetPackageTitle(const CStringW& packageKey);
    int GetPackageSequence(const CStringW& packageKey);
    COleCurrency GetPackageSellPrice(const CStringW& packageKey, int quantity);

private:
    const CPackageInfo& PackageInfo(const CStringW& packageKey);

    CWkzStoreContext& m_context;
    QList<CProduct> m_products;
    COffer m_offer;
    // Built from the offer on the first look-up; keys compare exactly.
    std::map<CStringW, CPackageInfo> m_packageInfo;
    bool m_packageInfoStale = true;
};
