#pragma once

// The base of the pages on the Orders view's tabs, apart from the view so that the pages need
// not know the view that holds them.

#include "controls/active.h"
#include "modes/orders/ordersactions.h"

#include <QWidget>

class CommandHandlers;

#include <optional>

class COrdersView;
class CTheDocument;
class EventSource;

// The tabs of the Orders view, in order; a page's id is its tab + 1.
struct COrdersViewTabs {
    enum : int { PaperOrdersPage = 0, OrdersPage = 1, RetouchPage = 2, TextPage = 3, PageCount = 4 };
};

// A child window of the view that is also active or not and answers finds. A page handles the
// commands it knows; the view asks them in turn.
class COrdersViewPage : public QWidget, public CActive, public COrdersActions, public COrdersViewTabs {
public:
    COrdersViewPage(COrdersView& view, int id);
    COrdersView& View() const { return m_view; }
    CTheDocument& Document() const;
    EventSource* AppEvents() const;
    // Runs the page's handler of a command; false when it has none.
    virtual bool OnCommand(int /*id*/) { return false; }
    // Whether a command the page handles is enabled now; none passes it on.
    virtual std::optional<bool> OnUpdateCommand(int /*id*/) { return std::nullopt; }
    // The mark of a command the page shows as chosen; none passes it on.
    virtual std::optional<bool> IsCommandChecked(int /*id*/) { return std::nullopt; }
    // The page's rows, which the mode's menus and buttons are named from; null for a page
    // without commands.
    virtual const CommandHandlers* Rows() const { return nullptr; }

private:
    COrdersView& m_view;
};
