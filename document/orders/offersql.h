#pragma once

// The products and the offer of an SQL job.

#include "document/orders/offer.h"
#include "platform/olecurrency.h"
#include "platform/wintypes.h"
#include <QList>

#include <map>

class CSqlStoreContext;

class COfferSql {
public:
    explicit COfferSql(CSqlStoreContext& context);
    ~COfferSql();
    COfferSql(const COfferSql&) = delete;
    COfferSql& operator=(const COfferSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // The job's offer was changed elsewhere (its properties): read it again.
    void MarkOfferStale();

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

    CSqlStoreContext& m_context;
    COffer m_offer;
    bool m_offerStale = true;
    // Every answer is kept, the empty ones too, until the reset; keys compare exactly.
    std::map<CStringW, CStringW> m_descriptions;
    std::map<CStringW, CPackageInfo> m_packageInfo;
};
