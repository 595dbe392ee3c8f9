#pragma once

// The customers of a job file ("@Customers2").

#include "document/orders/customer.h"
#include "document/orders/customerslist.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"
#include <QList>

class CWkzStoreContext;

class CCustomersWkz : CStorePartOn<CWkzStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CCustomersWkz();

    // The topic's streams of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // CustomerKeyExists: keys and ids compare exactly. A key or id the job does not hold raises
    // CMyException E_INVALIDARG (FindCustomerByKey, GetCustomer, SetCustomer); removing one does
    // nothing.
    // FindCustomersByUsername: a job file keeps no user names to search: both answer the empty
    // list.
    // AddCustomer: every customer of a job file belongs to it: link is not needed.
    // GetCustomers: in the order the customers were added or read.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/customers.def"

    const CCustomersList& List() const { return m_list; }

private:
    CCustomersList m_list;
};
