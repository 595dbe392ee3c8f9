#pragma once

// The stores the payments suites run on: a document with a new, empty job open, which it
// can put away and open again, and the payment flag such a new job starts with.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"

#include <gtest/gtest.h>

namespace paymentstest {

// A job file starts without assuming payment, an SQL job assuming it.
class WkzPaymentsStoreMaker : public WkzJobMaker {
public:
    static constexpr bool kNewJobAssumesPayment = false;
};

class SqlPaymentsStoreMaker : public SqlJobMaker {
public:
    static constexpr bool kNewJobAssumesPayment = true;
};

} // namespace paymentstest
