#pragma once

// The customer typed with Ctrl+Plus in the order-code dialog, made a customer of the job so
// that the pre-order can name it.

#include "foundation/objectid.h"

struct CCustomerRecord;
class CTheDocument;

// Adds the dialog's customer record to the job under a new key and answers its id; an empty
// id when the record names nobody (only contact details, or nothing, were typed).
CObjectID AddOrderCodeCustomer(CTheDocument& document, const CCustomerRecord& customer);
