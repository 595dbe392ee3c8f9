#pragma once

// The customers of an SQL job: rows of the Customers table, which all jobs share. A job's
// customers are those its orders name.

#include "document/orders/customer.h"
#include "document/people/recordindex.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"
#include "foundation/objectid.h"

#include <QList>

#include <functional>
#include <map>

class CSqlStoreContext;

class CCustomersSql : CStorePartOn<CSqlStoreContext> {
public:
    using CStorePartOn::CStorePartOn;
    ~CCustomersSql();

    // Forgets everything read: the next use reads again.
    void Reset();

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // CustomerKeyExists: keys compare as the database compares them (without case) and are looked
    // up in every job's customers.
    // FindCustomerByKey: the empty id when no customer has the key; the answer is kept until Reset,
    // unless this store gives the key to a customer.
    // FindCustomersByUsername: the job's own (linked) customers of the user name; none for the
    // empty name.
    // SearchCustomers: customers with an order in the job whose key starts with the text, or whose
    // last and first names start with its first word and the rest (either way round); by name.
    // AddCustomer: link: the customer carries the job's id. The record's own id is not used.
    // GetCustomer: a default record for an id without a row.
    // RemoveCustomer: the orders and pre-orders that named the customer name none from then on (the
    // database clears their customer), so the parts that cache them are told.
    // GetCustomers: customers with an order in the job, by last and first name.
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/customers.def"
    void SetCustomerRemoved(std::function<void()> removed);

private:
    const CCustomerRecord& LoadCustomer(const CObjectID& customer);

    std::function<void()> m_removed;
    // key -> id; the empty id records that no customer has the key.
    std::map<CStringW, CObjectID, NoCaseLess> m_keys;
    // id -> record; a default record records that no row has the id.
    std::map<CObjectID, CCustomerRecord> m_records;
};
