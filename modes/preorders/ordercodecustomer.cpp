/*
 * Blanks the id, email and phone in a copy and compares it with an empty record; a record with
 * anything else in it is added under a fresh random key.
 */
#include "modes/preorders/ordercodecustomer.h"

#include "document/core/document.h"
#include "document/store/documentruntime.h"
#include "document/orders/customer.h"

CObjectID AddOrderCodeCustomer(CTheDocument& document, const CCustomerRecord& customer)
{
    CCustomerRecord named = customer;
    named.CustomerID.clear();
    named.Email.clear();
    named.Phone.clear();
    if (named == CCustomerRecord())
        return CObjectID();
    CCustomerRecord record = customer;
    record.CustomerKey = MakeRandomKey();
    return document.AddCustomer(record, true);
}
