#pragma once

// The payment marks and comments of a job file ("@Payments"): one record for the whole job,
// whatever pre-order set a caller names.

#include "document/store/orderobject.h"
#include "document/orders/payments.h"
#include "platform/wintypes.h"

class Archive;
class CWkzStoreContext;

// The stream "@Table" of "@Payments": u16 store schema 0x0100, then the record. A store
// schema whose major version is not 1 raises Archive::BadSchema.
void ReadPaymentsTable(Archive& ar, CPayments& payments);
void WritePaymentsTable(Archive& ar, const CPayments& payments);

class CPaymentsWkz {
public:
    explicit CPaymentsWkz(CWkzStoreContext& context);
    ~CPaymentsWkz();
    CPaymentsWkz(const CPaymentsWkz&) = delete;
    CPaymentsWkz& operator=(const CPaymentsWkz&) = delete;

    // The topic's streams of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();

    void SetPaymentAssumed(bool assumed);
    bool IsPaymentAssumed();
    void SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set);
    bool GetObjectHasPaid(const COrderObject& object, const CStringW& set);
    void SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set);
    CStringW GetObjectPaymentComment(const COrderObject& object, const CStringW& set);

    const CPayments& GetPayments() const { return m_payments; }

private:
    CWkzStoreContext& m_context;
    CPayments m_payments;
};
