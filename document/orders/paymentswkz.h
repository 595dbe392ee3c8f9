#pragma once

// The payment marks and comments of a job file ("@Payments"): one record for the whole job,
// whatever pre-order set a caller names.

#include "document/store/orderobject.h"
#include "document/orders/payments.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/wintypes.h"

class Archive;
class CWkzStoreContext;

// The stream "@Table" of "@Payments": u16 store schema 0x0100, then the record. A store
// schema whose major version is not 1 raises Archive::BadSchema.
void ReadPaymentsTable(Archive& ar, CPayments& payments);
void WritePaymentsTable(Archive& ar, const CPayments& payments);

class CPaymentsWkz : CStorePartOn<CWkzStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CPaymentsWkz();

    // The topic's streams of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/payments.def"

    const CPayments& GetPayments() const { return m_payments; }

private:
    CPayments m_payments;
};
