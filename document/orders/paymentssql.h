#pragma once

// The payment marks and comments of an SQL job.

#include "document/orders/orderobject.h"
#include "platform/wintypes.h"

class CSqlStoreContext;
class QWidget;

class CPaymentsSql {
public:
    explicit CPaymentsSql(CSqlStoreContext& context);
    ~CPaymentsSql();
    CPaymentsSql(const CPaymentsSql&) = delete;
    CPaymentsSql& operator=(const CPaymentsSql&) = delete;

    // Forgets everything read: the next use reads again.
    void Reset();
    // The job's payment-assumed flag as the open read it.
    void SetJobPrePaid(bool prePaid);

    void SetPaymentAssumed(bool assumed);
    bool IsPaymentAssumed();
    void SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set);
    bool GetObjectHasPaid(const COrderObject& object, const CStringW& set);
    void SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set);
    CStringW GetObjectPaymentComment(const COrderObject& object, const CStringW& set);

private:
    CSqlStoreContext& m_context;
};
