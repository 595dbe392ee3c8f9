#pragma once

// The stores the payments suites run on: a document with a new, empty job open, which it
// can put away and open again, and the payment flag such a new job starts with.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"

#include <gtest/gtest.h>

namespace paymentstest {

// A job file: reopening saves, closes and opens the file again.
class WkzPaymentsStoreMaker : public WkzJobMaker {
public:
    static constexpr bool kNewJobAssumesPayment = false;
    void Reopen()
    {
        ASSERT_TRUE(Document().Impl().SaveFile());
        ASSERT_TRUE(Document().CloseFile());
        ASSERT_TRUE(Document().OpenFile(Path(), 0));
    }
};

// An SQL job: reopening opens the job again, which drops every cache of the store.
class SqlPaymentsStoreMaker : public SqlJobMaker {
public:
    static constexpr bool kNewJobAssumesPayment = true;
    void Reopen() { ASSERT_TRUE(Document().OpenFile(Store().GetJobPath(Store().GetJobId()), 0)); }
};

} // namespace paymentstest
