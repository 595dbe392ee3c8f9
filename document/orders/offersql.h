#pragma once

// The products and the offer of an SQL job.

#include "document/orders/offer.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/olecurrency.h"
#include "platform/wintypes.h"
#include <QList>

#include <map>

class CSqlStoreContext;

class COfferSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~COfferSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // The job's offer was changed elsewhere (its properties): read it again.
    void MarkOfferStale();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/offer.def"
#define STORE_OP(...) STORE_DECLARE_ALL(__VA_ARGS__)
#include "document/store/ops/offerlookups.def"

private:
    COffer m_offer;
    bool m_offerStale = true;
    // Every answer is kept, the empty ones too, until the reset; keys compare exactly.
    std::map<CStringW, CStringW> m_descriptions;
    std::map<CStringW, CPackageInfo> m_packageInfo;
};
