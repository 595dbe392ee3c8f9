#pragma once

// The products and the offer of a job file ("@Products", "@Offer").

#include "document/orders/offer.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/olecurrency.h"
#include "platform/wintypes.h"
#include <QList>

#include <map>

class CWkzStoreContext;

class COfferWkz : CStorePartOn<CWkzStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~COfferWkz();

    // "@Products" and "@Offer", in the container's order: each read only when the file
    // holds it, both always written; reset empties both and the package look-ups.
    void LoadProducts();
    void SaveProducts();
    void ResetProducts();
    void LoadOffer();
    void SaveOffer();
    void ResetOffer();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/offer.def"
#define STORE_OP(...) STORE_DECLARE_ALL(__VA_ARGS__)
#include "document/store/ops/offerlookups.def"

private:
    QList<CProduct> m_products;
    COffer m_offer;
    // Built from the offer on the first look-up; keys compare exactly.
    std::map<CStringW, CPackageInfo> m_packageInfo;
    bool m_packageInfoStale = true;
};
