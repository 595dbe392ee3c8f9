#pragma once

// The makers the customers suites run on: a document with a new, empty job open in its
// store (tests/document/core/wkzjobmaker.h, sqljobmaker.h), and what the customers
// contract asks of a store beyond the store interface:
//   void GiveOrder(const CObjectID& customer);  // the customer has an order in the job
//   void Reopen();                              // the job saved, closed and opened again

#include "document/core/document.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "sql/value.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace customerstest {

// A job file lists every customer it holds.
class WkzCustomerStoreMaker : public WkzJobMaker {
public:
    void GiveOrder(const CObjectID&) {}
};

// An SQL job lists the customers its orders name: the order rows come from the admin
// connection, as the order store or another workstation writes them.
class SqlCustomerStoreMaker : public SqlJobMaker {
public:
    void GiveOrder(const CObjectID& customer)
    {
        const std::unique_ptr<sql::PreparedStmt> insert =
            Database().Admin().Prepare("INSERT INTO Orders (OrderKey,JobID,CustomerID) VALUES (?,?,?)", 3);
        insert->Bind(0, sql::Value(QStringLiteral("order-%1").arg(++m_orders).toStdU16String()));
        insert->Bind(1, sql::Value(std::int32_t(Store().GetJobId())));
        insert->Bind(2, sql::Value(customer.text()));
        insert->Execute();
    }
private:
    int m_orders = 0;
};

} // namespace customerstest
