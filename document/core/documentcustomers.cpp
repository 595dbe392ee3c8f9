// Merging the customers of another job into this one. Customers are matched by key across
// the two jobs; a matched customer keeps its id and takes the source's non-empty texts.

#include "document/core/document.h"

#include "document/orders/customer.h"

void CTheDocument::MergeCustomers(CTheDocument& source, std::map<CObjectID, CObjectID>& customers)
{
    const QList<CObjectID> ids = source.GetCustomers();
    for (const CObjectID& id : ids)
        MergeCustomer(source, id, customers);
}

CObjectID CTheDocument::MergeCustomer(CTheDocument& source, const CObjectID& customer,
                                      std::map<CObjectID, CObjectID>& customers)
{
    const CCustomerRecord from = source.GetCustomer(customer);
    CObjectID result;
    // A customer without a key matches none: in a job file keyless customers would all match.
    if (!from.CustomerKey.empty() && CustomerKeyExists(from.CustomerKey)) {
        result = FindCustomerByKey(from.CustomerKey);
        CCustomerRecord target = GetCustomer(result);
        // The user name and every text after it; an empty source text keeps the target's.
        CStringW CCustomerRecord::* const fields[] = {
            &CCustomerRecord::Username, &CCustomerRecord::Lastname, &CCustomerRecord::Firstname,
            &CCustomerRecord::Address,  &CCustomerRecord::City,     &CCustomerRecord::State,
            &CCustomerRecord::Postal,   &CCustomerRecord::Country,  &CCustomerRecord::CountryCode,
            &CCustomerRecord::Email,    &CCustomerRecord::Phone,    &CCustomerRecord::Notes,
        };
        for (const auto field : fields)
            if (!(from.*field).empty())
                target.*field = from.*field;
        SetCustomer(result, target);
    } else {
        result = AddCustomer(from, false);
    }
    customers[customer] = result;
    return result;
}
