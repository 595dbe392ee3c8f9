#pragma once

// The one view of the Orders mode: the filter bar across the top and, on tabs below it, the
// pages "View/change paper orders", "View all orders", "Retouch images" and "Text". Only
// while the view is active is a page active, and then exactly the current one. Commands go
// to the pages starting with the current one; finds go to the active page, and customer and
// order finds always to the orders page.
//
// The view shows the pages it was given: a page not yet built leaves its tab disabled.

#include "controls/active.h"
#include "foundation/event.h"
#include "modes/orders/ordersactions.h"
#include "modes/orders/ordersviewpage.h"

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class COrdersFilterDlg;
class CTheDocument;
class EventSource;
class QTabBar;

class COrdersView : public QWidget, public COrdersActions, public CActive, public EventSink, public COrdersViewTabs {
    Q_OBJECT

public:
    static constexpr int IdTabs = 100;

    using CPage = COrdersViewPage;

    COrdersView(CTheDocument& document, EventSource* appEvents, QWidget* parent = nullptr);
    ~COrdersView() override;

    CTheDocument& Document() const { return m_document; }
    EventSource* AppEvents() const { return m_appEvents; }
    COrdersFilterDlg& FilterBar() const { return *m_filterBar; }
    QTabBar& Tabs() const { return *m_tabs; }
    CPage* Page(int index) const;
    int GetCurrentPage() const { return m_current; }

    // Shows the page of the index; an index without a page shows the first page there is.
    void SelectPage(int index);

    // Routes a command to the pages, starting with the current one.
    bool OnCommand(int id);
    std::optional<bool> OnUpdateCommand(int id);
    bool IsCommandChecked(int id);
    // The rows of the pages that have them.
    std::vector<const CommandHandlers*> PageRows() const;

    bool FindObject(const COrderObject& object) override;
    bool FindOrder(const CStringW& text) override;
    bool CanFindStep(int step) override;
    void FindStep(int step) override;

signals:
    // A page's selection or the current page changed: the enabled commands may differ.
    void commandsChanged();

protected:
    void OnActiveChange(bool active) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CPage* ActivePage() const;
    // Customer and order finds go to the orders page, shown in place of the paper orders.
    CPage& OrdersPageForFind();
    // The page order in which commands are offered.
    std::array<int, PageCount> CommandOrder() const;
    void LayOut();

    CTheDocument& m_document;
    EventSource* m_appEvents;
    COrdersFilterDlg* m_filterBar;
    QTabBar* m_tabs;
    std::array<CPage*, PageCount> m_pages{};
    int m_current = -1;
};
