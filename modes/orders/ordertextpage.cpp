/*
 * Fills a grid with orders whose items carry texts and writes edited values back to the document.
 * Each text row stores a key of order, item index and text name, and the end of an edit uses that
 * key to find its target. The picked subject or family takes one extra row, which must stay last
 * because it is found by position.
 */
#include "modes/orders/ordertextpage.h"

#include "document/core/document.h"
#include "foundation/myexception.h"

COrderTextPage::COrderTextPage(COrdersView& view)
    : COrdersGridPage(view, TextPage + 1, true, QStringLiteral("Order/Package|Prompt"),
                      QStringLiteral("Customer/Text"))
{
    Grid().m_editable = true;
    connect(&Grid(), &CGridCtrl::Notify, this, [this](const GridNotify& notify) {
        if (notify.code == GVN_ENDLABELEDIT)
            RunCommand([&] { OnEndEdit(notify.row, notify.column); });
    });
    // Called in this constructor because overrides of this class would not yet be in effect in a
    // base constructor.
    Refill();
}

int COrderTextPage::EntryRow() const
{
    return m_hasSelection ? Grid().GetRowCount() - 1 : -1;
}

bool COrderTextPage::Lists(const COrder& order) const
{
    for (const COrderItem& item : order.Items) {
        if (!item.Texts.empty())
            return true;
    }
    return false;
}

// An order with two items holding two texts and none gives one heading and two text rows.
void COrderTextPage::AppendOrderRows(const COrder& order)
{
    AppendHeadingRow(order, OrderHeading(order), OrderDescription(order));
    // The job-file store drops what is typed here: its texts are shown, not offered for editing.
    const bool editable = Document().IsSqlJob();
    for (int index = 0; index < order.Items.size(); ++index) {
        const COrderItem& item = order.Items.at(index);
        for (const auto& [name, value] : item.Texts) {
            const int row = AppendRow({order.OrderKey, index, name}, false);
            Grid().SetItemText(row, 1, PackageText(item, QStringLiteral(" | ") + QString::fromStdU16String(name)));
            Grid().SetItemReadOnly(row, 1, true);
            Grid().SetItemText(row, 2, QString::fromStdU16String(value));
            Grid().SetItemReadOnly(row, 2, !editable);
        }
    }
}

void COrderTextPage::BeginEntry(const COrderObject& object)
{
    // Removes an earlier selection row first, so there is at most one and m_hasSelection stays
    // true to the grid.
    EndEntry();
    COrder placeholder;
    placeholder.Source = 0;
    placeholder.Object = object;
    AppendHeadingRow(placeholder, OrderHeading(placeholder), OrderDescription(placeholder));
    m_hasSelection = true;
    Grid().EnsureVisible(Grid().GetRowCount() - 1, 0);
}

void COrderTextPage::EndEntry()
{
    if (!m_hasSelection)
        return;
    Grid().DeleteRow(Grid().GetRowCount() - 1);
    m_hasSelection = false;
}

void COrderTextPage::OnEndEdit(int row, int column)
{
    if (column != 2 || row < 1 || row >= Grid().GetRowCount())
        return;
    const RowKey key = ParseRowKey(row);
    // Rows whose key names no order, item or text have nothing to store.
    if (key.orderKey.empty() || key.index < 0 || key.textName.empty())
        return;
    const COrder order = Document().GetOrder(key.orderKey);
    // The order is fetched anew and may have fewer items than when the row was made.
    if (key.index >= order.Items.size())
        return;
    Document().SetOrderItemText(order.Items.at(key.index).OrderItemKey, key.textName,
                                Grid().GetItemText(row, 2).toStdU16String());
}
