/*
 * Builds the tabbed view of the Orders mode and steers selection, activation, commands and finds
 * to its pages. Two of the pages are wrappers that adapt widgets of the pre-orders room to the
 * page interface. Every change of m_current goes through SelectPage, whether it comes from a tab
 * click, the stored setting or a find. Commands and their states are put to the pages in an order
 * led by the current one until a page answers, whereas find steps go to whichever page is active.
 * The tab index is saved on destruction and restored on construction.
 */
#include "modes/orders/ordersview.h"

#include "controls/dialogunits.h"
#include "document/core/document.h"
#include "foundation/myexception.h"
#include "modes/orders/ordersevents.h"
#include "modes/orders/ordersfilterdlg.h"
#include "modes/orders/orderspage.h"
#include "modes/orders/orderssettings.h"
#include "modes/orders/ordertextpage.h"
#include "modes/preorders/preorderspage.h"
#include "modes/preorders/retouchpage.h"

#include <QTabBar>

namespace {

// A text's position is its page's index in COrdersViewTabs, so the two must keep the same order
// and count.
const char* const kTabTexts[] = {"View/change paper orders", "View all orders", "Retouch images", "Text"};

// A page of the pre-orders room on its tab: built over the tab, passes on activation and size
// and tells the view when its commands may have changed.
template <class Page>
class CHostedPage : public COrdersView::CPage, public EventSink {
public:
    // The hosted widget gets this page as its parent, which leaves only the document subscription
    // for the destructor to end.
    CHostedPage(COrdersView& view, int id)
        : COrdersViewPage(view, id), m_page(new Page(view.Document(), view.AppEvents(), this))
    {
        connect(m_page, &Page::commandsChanged, &view, &COrdersView::commandsChanged);
        Document().Subscribe(this);
    }
    ~CHostedPage() override { Document().Unsubscribe(this); }

    bool FindObject(const COrderObject& object) override { return m_page->FindObject(object); }
    bool OnCommand(int id) override { return m_page->OnCommand(id); }
    std::optional<bool> OnUpdateCommand(int id) override { return m_page->OnUpdateCommand(id); }
    const CommandHandlers* Rows() const override { return &m_page->Rows(); }

protected:
    void OnActiveChange(bool active) override { m_page->SetActive(active); }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_page->setGeometry(rect());
    }

    Page* m_page;
};

// The pre-orders page on its tab: also the tools pane's picks and the commands' marks.
class CPaperOrdersPage : public CHostedPage<CPreOrdersPage> {
public:
    explicit CPaperOrdersPage(COrdersView& view) : CHostedPage(view, PaperOrdersPage + 1) {}

    // Nullopt lets the view ask the next page, whereas false would end its search with an unmarked
    // command.
    std::optional<bool> IsCommandChecked(int id) override
    {
        bool checked = false;
        if (!m_page->OnUpdateCommand(id, &checked))
            return std::nullopt;
        return checked;
    }

    long OnEvent(EventSource*, Event& event) override
    {
        if (const auto* picked = EventCast<SelectOrderObjectEvent>(event))
            m_page->ShowObject(picked->object);
        return 0;
    }
};

// The retouching page on its tab: also customer and order finds with their steps, and the
// filter bar's changes.
class CRetouchTabPage : public CHostedPage<CRetouchPage> {
public:
    explicit CRetouchTabPage(COrdersView& view) : CHostedPage(view, RetouchPage + 1) {}

    bool FindOrder(const CStringW& text) override { return m_page->FindOrder(text); }
    bool CanFindStep(int step) override { return m_page->CanFindStep(step); }
    void FindStep(int step) override { m_page->FindStep(step); }

    long OnEvent(EventSource*, Event& event) override
    {
        // A new filter can change which entries belong on the page, so it is rebuilt; a new sort
        // order only needs Resort.
        if (IsEvent<OrdersFilterEvent>(event))
            RunCommand([&] { m_page->Rebuild(); });
        else if (IsEvent<OrdersSortEvent>(event))
            m_page->Resort();
        return 0;
    }
};

} // namespace

COrdersViewPage::COrdersViewPage(COrdersView& view, int id) : QWidget(&view), m_view(view)
{
    setObjectName(QString::number(id));
    // An explicit hide keeps Qt from showing every page together with the view; SelectPage makes
    // the chosen one visible.
    hide();
}

CTheDocument& COrdersViewPage::Document() const
{
    return m_view.Document();
}

EventSource* COrdersViewPage::AppEvents() const
{
    return m_view.AppEvents();
}

COrdersView::COrdersView(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : QWidget(parent), m_document(document), m_appEvents(appEvents)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QString::number(IdTabs));
    m_tabs->setDrawBase(true);
    for (const char* text : kTabTexts)
        m_tabs->addTab(QString::fromLatin1(text));
    m_filterBar = new COrdersFilterDlg(document, this);
    m_pages[PaperOrdersPage] = new CPaperOrdersPage(*this);
    m_pages[OrdersPage] = new COrdersPage(*this);
    m_pages[RetouchPage] = new CRetouchTabPage(*this);
    m_pages[TextPage] = new COrderTextPage(*this);
    for (int index = 0; index < PageCount; ++index)
        m_tabs->setTabEnabled(index, m_pages[size_t(index)] != nullptr);
    // Runs before currentChanged is connected. As m_current is still -1, the whole switch is
    // carried out even when the stored page is 0.
    OrdersSettings settings;
    settings.Load();
    SelectPage(settings.View);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectPage(index); });
    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
}

COrdersView::~COrdersView()
{
    OrdersSettings{m_current}.Save();
    m_document.Unsubscribe(this);
    if (m_appEvents)
        m_appEvents->Unsubscribe(this);
    // The pages go before the members they reach through the view.
    for (CPage*& page : m_pages) {
        // Left to Qt, the child pages would be deleted in the QWidget destructor, after the view's
        // own members are gone.
        delete page;
        page = nullptr;
    }
}

COrdersView::CPage* COrdersView::Page(int index) const
{
    return index >= 0 && index < PageCount ? m_pages[size_t(index)] : nullptr;
}

// The old page is deactivated before it is hidden, and the new one is activated only once it is
// marked visible and m_current names it, so code run by the activation already sees the new state.
void COrdersView::SelectPage(int index)
{
    // A stored number that names no page shows the first page there is.
    if (!Page(index)) {
        // A stored 7 ends up at 0, the first slot that holds a page. With no page at all the index
        // would stop at PageCount, for which Page returns null.
        index = 0;
        while (index < PageCount && !Page(index))
            ++index;
    }
    {
        // Without the blocker, setting the tab would emit currentChanged and enter SelectPage a
        // second time.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    // Tested after the tab is set, so an index that fell back to the current page still moves the
    // tab mark back.
    if (index == m_current)
        return;
    if (IsActive() && Page(m_current))
        Page(m_current)->SetActive(false);
    for (int i = 0; i < PageCount; ++i) {
        if (CPage* page = Page(i))
            page->setVisible(i == index);
    }
    m_current = index;
    if (IsActive() && Page(m_current))
        Page(m_current)->SetActive(true);
    m_filterBar->ApplyEnabled(index != PaperOrdersPage);
    m_filterBar->EnableShowCompleted(index == RetouchPage);
    emit commandsChanged();
}

void COrdersView::OnActiveChange(bool active)
{
    m_filterBar->SetActive(active);
    if (active) {
        if (CPage* page = Page(m_current))
            page->SetActive(true);
        for (int i = 0; i < PageCount; ++i) {
            if (CPage* page = Page(i))
                page->setVisible(i == m_current);
        }
    } else {
        // Goes through all pages, not just the current one, so that none stays active in an
        // inactive view.
        for (CPage* page : m_pages) {
            if (page)
                page->SetActive(false);
        }
    }
}

void COrdersView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void COrdersView::LayOut()
{
    const int barHeight = m_filterBar->BarHeight(width());
    m_filterBar->setGeometry(0, 0, width(), barHeight);
    // With a view of 800 by 600, a bar 40 high and margins that convert to 8 and 4 pixels, the
    // area starts at (8, 44) and is 784 wide and 552 high.
    const QRect area(DialogUnitsToPixelsX(4), barHeight + DialogUnitsToPixelsY(2),
                     width() - 2 * DialogUnitsToPixelsX(4), height() - barHeight - 2 * DialogUnitsToPixelsY(2));
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(area.left(), area.top(), area.width(), tabHeight);
    const QRect pages = area.adjusted(DialogUnitsToPixelsX(3), tabHeight + DialogUnitsToPixelsY(3),
                                      -DialogUnitsToPixelsX(3), -DialogUnitsToPixelsY(3));
    for (CPage* page : m_pages) {
        if (page)
            page->setGeometry(pages);
    }
}

COrdersView::CPage* COrdersView::ActivePage() const
{
    for (CPage* page : m_pages) {
        if (page && page->IsActive())
            return page;
    }
    return nullptr;
}

// The current page comes first so that it wins when several pages know a command. Before a page is
// selected each entry is -1, for which Page gives null, and no page is asked.
std::array<int, COrdersView::PageCount> COrdersView::CommandOrder() const
{
    switch (m_current) {
    case 0:
        return {0, 1, 2, 3};
    case 1:
        return {1, 0, 2, 3};
    case 2:
        return {2, 1, 0, 3};
    case 3:
        return {3, 2, 1, 0};
    default:
        return {-1, -1, -1, -1};
    }
}

bool COrdersView::OnCommand(int id)
{
    for (int index : CommandOrder()) {
        if (CPage* page = Page(index); page && page->OnCommand(id))
            return true;
    }
    return false;
}

std::optional<bool> COrdersView::OnUpdateCommand(int id)
{
    for (int index : CommandOrder()) {
        if (CPage* page = Page(index)) {
            // Tests whether there is an answer, not its value: a page that reports the command as
            // disabled also ends the search.
            if (std::optional<bool> answer = page->OnUpdateCommand(id))
                return answer;
        }
    }
    return std::nullopt;
}

// Lists the rows in tab order, independent of the current page, and leaves out pages that return
// null.
std::vector<const CommandHandlers*> COrdersView::PageRows() const
{
    std::vector<const CommandHandlers*> rows;
    for (const CPage* page : m_pages) {
        if (const CommandHandlers* each = page ? page->Rows() : nullptr)
            rows.push_back(each);
    }
    return rows;
}

bool COrdersView::IsCommandChecked(int id)
{
    for (int index : CommandOrder()) {
        if (CPage* page = Page(index)) {
            if (std::optional<bool> answer = page->IsCommandChecked(id))
                return *answer;
        }
    }
    return false;
}

bool COrdersView::FindObject(const COrderObject& object)
{
    // Customers are looked up on the orders page even while the view is inactive; other kinds need
    // an active page and otherwise give false.
    if (object.kind == COrderObject::Customer)
        return OrdersPageForFind().FindObject(object);
    CPage* page = ActivePage();
    return page && page->FindObject(object);
}

bool COrdersView::FindOrder(const CStringW& text)
{
    return OrdersPageForFind().FindOrder(text);
}

COrdersView::CPage& COrdersView::OrdersPageForFind()
{
    // Only the paper orders give way to the orders page; from the other tabs the current page
    // stays selected.
    if (m_current == PaperOrdersPage)
        SelectPage(OrdersPage);
    return *m_pages[OrdersPage];
}

bool COrdersView::CanFindStep(int step)
{
    CPage* page = ActivePage();
    return page && page->CanFindStep(step);
}

void COrdersView::FindStep(int step)
{
    if (CPage* page = ActivePage())
        page->FindStep(step);
}
