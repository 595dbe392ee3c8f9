#pragma once

// The order-code dialog as the pages that add pre-orders open it (the details data page, the
// pre-orders page, the Orders page), the customer typed in it, and the scanned order codes
// those pages book: one way for all of them.

#include "document/orders/customer.h"
#include "document/store/orderobject.h"
#include "foundation/objectid.h"
#include "platform/widetext.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class COrderCodeDlg;
class CTheDocument;
class QWidget;

// The dialog for the open job: on a copy of the job's offer for an SQL job; for a job file
// without one, the package first when the job's price list holds a package or the option
// "JobSentToSQL" is on.
std::unique_ptr<COrderCodeDlg> MakeOrderCodeDlg(CTheDocument& document, QWidget* parent);

// What the user built in the dialog and the customer record typed with Ctrl+Plus.
struct OrderCodeEntry {
    CStringW code;
    CCustomerRecord customer;
};

// Runs the dialog modally; nothing when it was cancelled.
std::optional<OrderCodeEntry> RunOrderCodeDlg(CTheDocument& document, QWidget* parent);

// Adds the dialog's customer record to the job under a new key and answers its id; an empty
// id when the record names nobody (only contact details, or nothing, were typed).
CObjectID AddOrderCodeCustomer(CTheDocument& document, const CCustomerRecord& customer);

// Tells the user the code cannot be booked: "Can't process order: <code>".
void RefuseOrderCode(const CStringW& code);

// A code the option "CheckPreOrders" lets through (every code while it is off); a code it
// stops is refused in words and the answer is false.
bool AcceptOrderCode(CTheDocument& document, const CStringW& code);

// A scanned order code for the objects of a page, in their order: a definition text changes
// how codes read and books nothing; an empty code removes the objects' pre-orders of the set;
// any other code is booked for each object with the customer, until a code the check stops,
// which is refused and leaves the later objects as they were. `refreshed` is told the index
// of each object whose pre-orders changed.
void BookScannedOrderCode(CTheDocument& document, const CStringW& code, const std::vector<COrderObject>& objects,
                          const CStringW& customer, const CObjectID& set,
                          const std::function<void(size_t)>& refreshed);
