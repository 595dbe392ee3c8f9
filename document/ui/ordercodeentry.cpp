/*
 * Takes an order code from the dialog or a scanner and carries it towards the document. A typed
 * code only travels back: MakeOrderCodeDlg picks the dialog's form, RunOrderCodeDlg returns what
 * was built, and adding the customer is a separate call. A scanned code is booked here, with
 * AcceptOrderCode asked before each booking.
 */
#include "document/ui/ordercodeentry.h"

#include "document/core/document.h"
#include "document/orders/offer.h"
#include "document/orders/packages.h"
#include "document/store/documentruntime.h"
#include "document/store/ordercode.h"
#include "document/ui/ordercodedlg.h"
#include "foundation/options.h"
#include "platform/prompt.h"

std::unique_ptr<COrderCodeDlg> MakeOrderCodeDlg(CTheDocument& document, QWidget* parent)
{
    if (document.IsSqlJob())
        return std::make_unique<COrderCodeDlg>(document.GetOffer(), parent);
    const CPackages packages = document.GetPackages();
    // A price list with a name or group prices but no package has nothing to start with.
    const bool startWithPackage = packages.GetPackageCount() > 0 || GetOptions().JobSentToSQL;
    return std::make_unique<COrderCodeDlg>(startWithPackage, packages, parent);
}

std::optional<OrderCodeEntry> RunOrderCodeDlg(CTheDocument& document, QWidget* parent)
{
    const std::unique_ptr<COrderCodeDlg> dialog = MakeOrderCodeDlg(document, parent);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return OrderCodeEntry{dialog->GetOrderCode(), dialog->GetCustomer()};
}

CObjectID AddOrderCodeCustomer(CTheDocument& document, const CCustomerRecord& customer)
{
    CCustomerRecord named = customer;
    // Blanked in a copy, so a record holding only a phone number compares equal to an empty one
    // and yields the empty id.
    named.CustomerID.clear();
    named.Email.clear();
    named.Phone.clear();
    if (named == CCustomerRecord())
        return CObjectID();
    // Starts again from the argument, because the copy above has lost its contact details.
    CCustomerRecord record = customer;
    record.CustomerKey = MakeRandomKey();
    return document.AddCustomer(record, true);
}

void RefuseOrderCode(const CStringW& code)
{
    AfxMessageBox(QStringLiteral("Can't process order: ") + AsQString(code), MB_OK);
}

bool AcceptOrderCode(CTheDocument& document, const CStringW& code)
{
    if (!GetOptions().CheckPreOrders || document.IsValidOrderCode(code))
        return true;
    RefuseOrderCode(code);
    return false;
}

void BookScannedOrderCode(CTheDocument& document, const CStringW& code, const std::vector<COrderObject>& objects,
                          const CStringW& customer, const CObjectID& set,
                          const std::function<void(size_t)>& refreshed)
{
    // Tested ahead of the loop, so a definition text is applied once, even when there are no
    // objects.
    if (COrderCode::IsDefinitionText(code)) {
        COrderCode::ApplyDefinitionText(code);
        return;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (code.empty()) {
            document.RemovePreOrders(objects[i], set);
        } else {
            // The objects before keep what they were given.
            if (!AcceptOrderCode(document, code))
                return;
            document.AddPreOrderFromCode(objects[i], code, customer, set);
        }
        // Not reached for a refused object: if the check stops index 1, only index 0 has been
        // reported.
        refreshed(i);
    }
}
