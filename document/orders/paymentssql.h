#pragma once

// The payment marks and comments of an SQL job: the job's flag in Jobs.IsPrePaid, the marks
// and comments in the HasPaid and Comment columns of the object's PreOrders rows, apart for
// each pre-order set.

#include "document/store/orderobject.h"
#include "document/orders/payments.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "platform/wintypes.h"

#include <functional>
#include <map>
#include <optional>

class CSqlStoreContext;
namespace sql {
class Statement;
class Value;
} // namespace sql

class CPaymentsSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CPaymentsSql();

    // Forgets everything read: the next use reads again.
    void Reset();
    // The job's payment-assumed flag as the open read it.
    void SetJobPrePaid(bool prePaid);

    // The operations of the store interface that the part answers, as their tables list
    // them.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/payments.def"

private:
    // An object's mark; none where its rows hold NULL, which follows the job's flag.
    using Mark = std::optional<bool>;
    // One set's values, read on the first use after the set was made stale. Keyed by kind
    // and key: subjects, families and folders are numbered by tables of their own.
    template <class Value>
    struct SetCache {
        std::map<COrderObject, Value> values;
        bool stale = true;
    };

    const std::map<COrderObject, Mark>& GetPaymentMarks(const CStringW& set);
    const std::map<COrderObject, CStringW>& GetPaymentComments(const CStringW& set);
    // What the object's rows of a set hold as last committed.
    struct Stored {
        bool hasRow = false;
        Mark mark;
        CStringW comment;
    };
    // Writes the value into the object's rows of the set and, when it has none there and
    // insertMissing says so, inserts one; in one transaction, and only when mayWrite allows
    // it over what the rows hold (read with them locked). Answers what they held.
    Stored WriteObjectValue(const COrderObject& object, const CStringW& set, const sql::Statement& update,
                            const sql::Statement& insert, const sql::Value& value, bool insertMissing,
                            const std::function<bool(const Stored&)>& mayWrite);

    bool m_assumed = false;
    std::map<CStringW, SetCache<Mark>> m_marks;
    std::map<CStringW, SetCache<CStringW>> m_comments;
};
