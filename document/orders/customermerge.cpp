// Merging the customers of another job into this one. Customers are matched by key across
// the two jobs; a matched customer keeps its id and takes the source's non-empty texts.

#include "document/orders/customermerge.h"

#include "document/orders/customer.h"
#include "document/store/documentimpl.h"

namespace orders {

void MergeCustomers(CTheDocumentImpl& store, CTheDocumentImpl& source, std::map<CObjectID, CObjectID>& customers)
{
    const QList<CObjectID> ids = source.GetCustomers();
    for (const CObjectID& id : ids)
        MergeCustomer(store, source, id, customers);
}

CObjectID MergeCustomer(CTheDocumentImpl& store, CTheDocumentImpl& source, const CObjectID& customer,
                        std::map<CObjectID, CObjectID>& customers)
{
    const CCustomerRecord from = source.GetCustomer(customer);
    CObjectID result;
    // A customer without a key matches none: in a job file keyless customers would all match.
    if (!from.CustomerKey.empty() && store.CustomerKeyExists(from.CustomerKey)) {
        result = store.FindCustomerByKey(from.CustomerKey);
        CCustomerRecord target = store.GetCustomer(result);
        // Every text but the id and key; an empty source text keeps the target's.
        for (const auto field : kCustomerTexts)
            if (!(from.*field).empty())
                target.*field = from.*field;
        store.SetCustomer(result, target);
    } else {
        result = store.AddCustomer(from, false);
    }
    customers[customer] = result;
    return result;
}

} // namespace orders
