#pragma once

// One customer of a job.

#include "platform/wintypes.h"

struct CCustomerRecord {
    CStringW CustomerID;
    CStringW CustomerKey;
    CStringW Username;
    CStringW Lastname;
    CStringW Firstname;
    CStringW Password; // the customer's own, as received with online orders
    CStringW Address;
    CStringW City;
    CStringW State;
    CStringW Postal;
    CStringW Country;
    CStringW CountryCode;
    CStringW Email;
    CStringW Phone;
    CStringW Notes;
};
