#pragma once

// One customer of a job, and the event that tells of a changed one.

#include "foundation/event.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

// The texts of a customer; the names are the columns of the database's Customers table. No
// password is kept: a customer's own password, received with online orders, is not stored.
struct CCustomerRecord {
    CStringW CustomerID;
    CStringW CustomerKey;
    CStringW Username;
    CStringW Lastname;
    CStringW Firstname;
    CStringW Address;
    CStringW City;
    CStringW State;
    CStringW Postal;
    CStringW Country;
    CStringW CountryCode;
    CStringW Email;
    CStringW Phone;
    CStringW Notes;

    friend bool operator==(const CCustomerRecord& a, const CCustomerRecord& b);
    friend bool operator!=(const CCustomerRecord& a, const CCustomerRecord& b) { return !(a == b); }
};

// The record's texts after its id and key, in the column order of the Customers table.
inline constexpr CStringW CCustomerRecord::* kCustomerTexts[] = {
    &CCustomerRecord::Username, &CCustomerRecord::Lastname, &CCustomerRecord::Firstname,
    &CCustomerRecord::Address,  &CCustomerRecord::City,     &CCustomerRecord::State,
    &CCustomerRecord::Postal,   &CCustomerRecord::Country,  &CCustomerRecord::CountryCode,
    &CCustomerRecord::Email,    &CCustomerRecord::Phone,    &CCustomerRecord::Notes,
};

// A customer was changed through SetCustomer: its id and the key it was given.
class CustomerChangeEvent : public Event {
public:
    CustomerChangeEvent(const CObjectID& customerId, const CStringW& customerKey) : id(customerId), key(customerKey) {}
    CObjectID id;
    CStringW key;
};
