#pragma once

// The payment marks and comments of a job file ("@Payments").

#include "document/orders/orderobject.h"
#include "platform/wintypes.h"

class CWkzStoreContext;
class QWidget;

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

private:
    CWkzStoreContext& m_context;
};
