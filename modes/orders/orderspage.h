#pragma once

// The page "View all orders": every order of the orders filter, one bold heading row per
// order and one row per item naming its package and what it is for; and the counter's order
// entry. A subject or family picked in the tools pane or scanned becomes the order under
// entry, whose heading and lines are the last rows; each order code typed or scanned becomes
// a line. When the user moves on, the lines are stored as one pre-order item in the filter's
// pre-order set and the document processes that set; the refill then shows the new order.

#include "document/orders/offer.h"
#include "document/orders/packages.h"
#include "document/store/ordercode.h"
#include "modes/common/commandtable.h"
#include "modes/orders/orderscommands.h"
#include "modes/orders/ordersgridpage.h"

#include <functional>

class COrdersPage : public COrdersGridPage {
public:
    explicit COrdersPage(COrdersView& view);

    bool OnCommand(int id) override;
    std::optional<bool> OnUpdateCommand(int id) override;
    const CommandHandlers* Rows() const override { return &m_commands; }

    // The order under entry: its object (kind 0 when none) and its lines.
    const COrderObject& EntryObject() const { return m_entryObject; }
    const COrderCode& EntryCode() const { return m_entryCode; }
    // The customer typed for the order under entry; empty when none was.
    const CObjectID& EntryCustomer() const { return m_entryCustomer; }
    int EntryRow() const override;

    // Starts an order for the subject or family, committing the one before.
    void BeginEntry(const COrderObject& object) override;
    // Parses the text into the order under entry; true when it added a line.
    bool AddPendingLine(const CStringW& text);
    // Stores the lines as a pre-order item and has the document process the set.
    void CommitPendingOrder();

    void OnAddOrder();
    void OnEditDelete();
    void OnEditCustomer();
    void OnOrderSets();
    // The order-item identification dialog, then the orders' retouch requests.
    void OnIdentifyOrderEntities();
    void OnUnprocessOrders(bool reprocess);
    void OnSelectAll();

    // The texts of the item rows.
    QString ItemDescription(const COrderItem& item);
    QString ItemTarget(const COrder& order, const COrderItem& item);

protected:
    void AppendOrderRows(const COrder& order) override;
    void EndEntry() override { CommitPendingOrder(); }
    void OnPageEvent(Event& event) override;
    void IndexItemRow(int row, const COrder& order, int index) override;
    bool KeepsRowOrder() const override { return m_processing; }

private:
    void DropPendingOrder();
    int AddItemRow(const COrderItem& item, int index, const QString& target);
    void OnScannedOrder(const CStringW& code);
    void OnScannedSubject(const CStringW& text);
    void RefreshCustomerRows(const CObjectID& customer);
    void OnItemIdentified(const CStringW& orderKey, const CStringW& itemKey);
    bool CanDeleteSelection();
    bool CanEditCustomer(CObjectID* customer = nullptr);
    // The page's commands with their enabling.
    CommandHandlers PageCommands();
    // Add, delete and select all are left to the other pages while this one is not active.
    bool LeavesToOthers(int id) const;

    COrderObject m_entryObject;
    int m_entryRows = 0; // the heading and lines of the order under entry
    COrderCode m_entryCode;
    CObjectID m_entryCustomer;
    COrder m_placeholder;
    bool m_processing = false;
    const CommandHandlers m_commands = PageCommands();
};
