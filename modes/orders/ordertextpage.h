#pragma once

// The page "Text": every order of the orders filter that carries texts on its items (the
// named values a customer supplies for a product, such as a name to print), one bold heading
// row per order and one row per item text, whose value the user corrects in place. A subject
// or family picked in the tools pane shows as one grey row at the end.
//
// Only the SQL store keeps order texts; in a job file the values are shown read-only.

#include "modes/orders/ordersgridpage.h"

class COrderTextPage : public COrdersGridPage {
public:
    explicit COrderTextPage(COrdersView& view);

    int EntryRow() const override;
    // The selection row for the subject or family, replacing any before.
    void BeginEntry(const COrderObject& object) override;
    void EndEntry() override;

protected:
    bool Lists(const COrder& order) const override;
    void AppendOrderRows(const COrder& order) override;

private:
    void OnEndEdit(int row, int column);

    bool m_hasSelection = false;
};
