#pragma once

// The customers of a job file ("@Customers2").

#include "document/orders/customer.h"
#include "document/orders/customerslist.h"
#include "foundation/objectid.h"
#include <QList>

class CWkzStoreContext;

class CCustomersWkz {
public:
    explicit CCustomersWkz(CWkzStoreContext& context);
    ~CCustomersWkz();
    CCustomersWkz(const CCustomersWkz&) = delete;
    CCustomersWkz& operator=(const CCustomersWkz&) = delete;

    // The topic's streams of the job file, in the container's order; reset empties it.
    void Load();
    void Save();
    void Reset();

    // Keys and ids compare exactly. A key or id the job does not hold raises CMyException
    // E_INVALIDARG (FindCustomerByKey, GetCustomer, SetCustomer); removing one does nothing.
    bool CustomerKeyExists(const CStringW& key);
    CObjectID FindCustomerByKey(const CStringW& key);
    // A job file keeps no user names to search: both answer the empty list.
    QList<CObjectID> FindCustomersByUsername(const CStringW& username);
    QList<CObjectID> SearchCustomers(const CStringW& text);
    // Every customer of a job file belongs to it: link is not needed.
    CObjectID AddCustomer(const CCustomerRecord& customer, bool link);
    CCustomerRecord GetCustomer(const CObjectID& customer);
    void SetCustomer(const CObjectID& customer, const CCustomerRecord& record);
    void RemoveCustomer(const CObjectID& customer);
    // In the order the customers were added or read.
    QList<CObjectID> GetCustomers();

    const CCustomersList& List() const { return m_list; }

private:
    CWkzStoreContext& m_context;
    CCustomersList m_list;
};
