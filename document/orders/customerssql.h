#pragma once

// The customers of an SQL job.

#include "document/orders/customer.h"
#include "foundation/objectid.h"
#include <QList>

class CSqlStoreContext;
class QWidget;

class CCustomersSql {
public:
    explicit CCustomersSql(CSqlStoreContext& context);
    ~CCustomersSql();
    CCustomersSql(const CCustomersSql&) = delete;
    CCustomersSql& operator=(const CCustomersSql&) = delete;

    // Forgets everything read: the next use reads again.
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
    CSqlStoreContext& m_context;
};
