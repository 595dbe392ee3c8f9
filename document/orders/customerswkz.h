#pragma once

// The customers of a job file ("@Customers2").

#include "document/orders/customer.h"
#include "foundation/objectid.h"
#include <QList>

class CWkzStoreContext;
class QWidget;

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

    bool CustomerKeyExists(const CStringW& key);
    CObjectID FindCustomerByKey(const CStringW& key);
    QList<CObjectID> FindCustomersByUsername(const CStringW& username);
    QList<CObjectID> SearchCustomers(const CStringW& text);
    CObjectID AddCustomer(const CCustomerRecord& customer, bool link);
    CCustomerRecord GetCustomer(const CObjectID& customer);
    void SetCustomer(const CObjectID& customer, const CCustomerRecord& record);
    void RemoveCustomer(const CObjectID& customer);
    QList<CObjectID> GetCustomers();

private:
    CWkzStoreContext& m_context;
};
