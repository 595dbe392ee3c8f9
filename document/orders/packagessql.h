#pragma once

// The price list of an SQL job: read from the package rows of the job's offer, written
// back as an offer that belongs to the job alone. The part keeps the price list it read
// until the store's reset.

#include "document/orders/packages.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

class CSqlStoreContext;
class QWidget;

class CPackagesSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CPackagesSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // SetPackages: written to the job as an accepted edit is; the kept price list becomes the copy.
    // EditPackages: an accepted edit is written at once, then announced.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/packages.def"

    // The kept price list, read first when stale. A read that fails keeps the rows read so
    // far and counts as current.
    CPackages& GetCachedPackages();
    // Into an empty price list: packages of an offer (no OldType) and the entries of a job's
    // price list (OldType 0 to 3), in their sequence.
    void LoadPackages(int jobId, CPackages& packages);
    // An empty price list deletes the job's own offer; any other becomes the job's own
    // offer in one transaction, and the job is set to it.
    void SavePackages(const CPackages& packages, int jobId);

private:
    CPackages m_packages;
    bool m_stale = true;
};
