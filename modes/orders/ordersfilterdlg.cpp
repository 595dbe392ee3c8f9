/*
 * Builds the Orders filter bar and keeps it in step with the application options. A click writes
 * the option first and then fires an event through the document; the bar receives the filter event
 * too and checks its buttons from the option, so a change made elsewhere shows as well. The list
 * of order sets is rebuilt only while the bar is active and is otherwise marked out of date until
 * activation. Controls stand in groups that one routine both measures and places, wrapping them
 * into rows.
 */
#include "modes/orders/ordersfilterdlg.h"

#include "controls/dialogunits.h"
#include "controls/menulist.h"
#include "document/core/document.h"
#include "document/orders/orderevents.h"
#include "document/orders/preorderevents.h"
#include "document/orders/ordersfilter.h"
#include "document/store/documentevents.h"
#include "foundation/options.h"
#include "modes/orders/ordersevents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int kTemplateWidth = 672;
constexpr int kTemplateHeight = 17;

// A control's id, label and rectangle in dialog units. The id becomes the object name, and cx the
// least width in the row layout.
struct Place {
    int id;
    const char* text;
    int x, y, cx, cy;
};

// The filter buttons in the order of their kinds 0 to 4.
const Place kFilterButtons[] = {
    {COrdersFilterDlg::IdAll, "All", 5, 3, 18, 10},
    {COrdersFilterDlg::IdPaper, "Paper orders", 29, 3, 52, 10},
    {COrdersFilterDlg::IdFromSet, "From order set", 88, 3, 59, 10},
    {COrdersFilterDlg::IdOnline, "Online orders", 259, 3, 55, 10},
    {COrdersFilterDlg::IdZurodOzu, "From ZurodOzu", 318, 3, 58, 10},
};

// The position in this table is the value stored in the option OrdersSort.
const Place kSortButtons[] = {
    {COrdersFilterDlg::IdSortDate, "Date", 406, 3, 26, 10},
    {COrdersFilterDlg::IdSortKey, "Key", 438, 3, 23, 10},
    {COrdersFilterDlg::IdSortCustomer, "Customer", 467, 3, 41, 10},
};

QRect Pixels(int x, int y, int cx, int cy)
{
    return QRect(DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(cx),
                 DialogUnitsToPixelsY(cy));
}

template <class T>
T* Make(QWidget* parent, const Place& place)
{
    auto* widget = new T(QString::fromLatin1(place.text), parent);
    // Button finds a control by this name, so it must be the plain decimal id.
    widget->setObjectName(QString::number(place.id));
    return widget;
}

QFrame* Etched(QWidget* parent, QFrame::Shape shape, int x, int y, int cx, int cy)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(Pixels(x, y, cx, cy));
    return line;
}

} // namespace

COrdersFilterDlg::COrdersFilterDlg(CTheDocument& document, QWidget* parent) : CFilterBar(document, parent)
{
    setObjectName(QStringLiteral("818"));
    MakeLine()->setGeometry(Pixels(0, 16, kTemplateWidth, 1));
    m_line->setObjectName(QString::number(IdLine));
    // The controls stand in the template's order from left to right, each at its full width;
    // a group that does not fit the bar's width goes to the next row (see LayOutControls).
    auto place = [&](QWidget* widget, int minimumWidth) {
        widget->setMinimumWidth(std::max(DialogUnitsToPixelsX(minimumWidth), widget->sizeHint().width()));
        m_groups.back().push_back(widget);
    };
    // Two groups, so that the filter and the sort buttons exclude only their own kind.
    auto* filters = new QButtonGroup(this);
    for (int kind = 0; kind < 5; ++kind) {
        m_filter[kind] = Make<QRadioButton>(this, kFilterButtons[kind]);
        filters->addButton(m_filter[kind], kind);
        // The signal clicked comes from the user's action and not from setChecked, so loading or
        // following the options does not write them back or fire events.
        connect(m_filter[kind], &QRadioButton::clicked, this, [this, kind] { OnFilterClicked(kind); });
    }
    m_setList = new CMenuList(this);
    m_setList->setObjectName(QString::number(IdSetList));
    connect(m_setList, &CMenuList::picked, this, &COrdersFilterDlg::OnSetPicked);
    // The place function adds to the last group, so a group must be opened before its first
    // control.
    m_groups.emplace_back();
    for (int kind : {0, 1, 2})
        place(m_filter[kind], kFilterButtons[kind].cx);
    m_setList->setMinimumWidth(DialogUnitsToPixelsX(60));
    m_setList->setMaximumWidth(DialogUnitsToPixelsX(102));
    m_groups.back().push_back(m_setList);
    m_groups.emplace_back();
    for (int kind : {3, 4})
        place(m_filter[kind], kFilterButtons[kind].cx);
    m_groups.emplace_back();
    // The separator has to be the first widget of its group: LayOutControls recognises it by that
    // position.
    m_groups.back().push_back(Etched(this, QFrame::VLine, 381, 2, 1, 14));
    m_groups.back().push_back(new QLabel(QStringLiteral("Sort"), this));
    auto* sorts = new QButtonGroup(this);
    for (int index = 0; index < 3; ++index) {
        m_sort[index] = Make<QRadioButton>(this, kSortButtons[index]);
        sorts->addButton(m_sort[index], index);
        connect(m_sort[index], &QRadioButton::clicked, this, &COrdersFilterDlg::OnSortClicked);
        place(m_sort[index], kSortButtons[index].cx);
    }
    m_descending = Make<QCheckBox>(this, {IdDescending, "Descending", 516, 3, 50, 10});
    connect(m_descending, &QCheckBox::clicked, this, &COrdersFilterDlg::OnSortClicked);
    place(m_descending, 50);
    m_groups.emplace_back();
    m_groups.back().push_back(Etched(this, QFrame::VLine, 569, 1, 1, 14));
    m_showCompleted = Make<QCheckBox>(this, {IdShowCompleted, "Show completed", 576, 3, 70, 10});
    connect(m_showCompleted, &QCheckBox::clicked, this, &COrdersFilterDlg::OnShowCompletedClicked);
    place(m_showCompleted, 70);

    const COptions& options = GetOptions();
    // A stored value outside 0 to 2 falls back to the first button, so 7 checks Date. The option
    // itself stays as it is until a sort control is clicked.
    m_sort[options.OrdersSort >= 0 && options.OrdersSort < 3 ? options.OrdersSort : 0]->setChecked(true);
    m_descending->setChecked(options.OrdersSortDescending);
    m_showCompleted->setChecked(options.OrdersShowCompleted);
    // Subscribed last, because OnEvent uses the buttons and the set list.
    m_document.Subscribe(this);
    UpdateFilterButtons();
}

COrdersFilterDlg::~COrdersFilterDlg()
{
    m_document.Unsubscribe(this);
}

int COrdersFilterDlg::TemplateHeight()
{
    return DialogUnitsToPixelsY(kTemplateHeight);
}

int COrdersFilterDlg::BarHeight(int width) const
{
    // Measuring with apply false moves and hides nothing, which is what makes the const_cast
    // acceptable here.
    return std::max(TemplateHeight(), const_cast<COrdersFilterDlg*>(this)->LayOutControls(width, false));
}

int COrdersFilterDlg::ControlWidth(QWidget* widget)
{
    if (widget == m_setList)
        return std::clamp(widget->sizeHint().width(), widget->minimumWidth(), widget->maximumWidth());
    // QLabel derives from QFrame, so the label "Sort" must be excluded to be measured by its text.
    // A separator keeps its own width, at least 2 pixels.
    if (qobject_cast<QFrame*>(widget) && !qobject_cast<QLabel*>(widget))
        return std::max(2, widget->width());
    return std::max(widget->minimumWidth(), widget->sizeHint().width());
}

// Fills rows from left to right and breaks before a group that does not fit. With width 500,
// margin 10, spacing 8 and groups of 300 and 200 pixels, the second would run from 318 to 518,
// past 490, so it starts a new row at 10. BarHeight and resizeEvent share this code, so the height
// reported matches the rows placed.
int COrdersFilterDlg::LayOutControls(int width, bool apply)
{
    const int margin = DialogUnitsToPixelsX(5);
    const int spacing = DialogUnitsToPixelsX(4);
    const int top = DialogUnitsToPixelsY(1);
    int rowHeight = DialogUnitsToPixelsY(12);
    for (const auto& group : m_groups)
        for (QWidget* widget : group)
            rowHeight = std::max(rowHeight, widget->sizeHint().height());
    int x = margin;
    int y = top;
    for (const auto& group : m_groups) {
        int groupWidth = 0;
        for (QWidget* widget : group)
            groupWidth += ControlWidth(widget) + spacing;
        groupWidth -= spacing;
        // The test for x beyond the margin keeps a group that is too wide from leaving an empty
        // row above it.
        if (x > margin && x + groupWidth > width - margin) {
            x = margin;
            y += rowHeight + top;
        }
        for (QWidget* widget : group) {
            // A separator that would start a row has nothing to separate.
            const bool separator = widget == group.front() && qobject_cast<QFrame*>(widget) && !qobject_cast<QLabel*>(widget);
            if (separator && x == margin) {
                if (apply)
                    widget->hide();
                continue;
            }
            const int w = ControlWidth(widget);
            // A group wider than the whole bar breaks between its controls.
            if (x > margin && x + w > width - margin) {
                x = margin;
                y += rowHeight + top;
            }
            if (apply) {
                // A separator hidden in a narrower layout comes back here when the bar grows.
                widget->show();
                const int h = separator ? rowHeight : std::min(rowHeight, widget->sizeHint().height());
                widget->setGeometry(x, y + (rowHeight - h) / 2, w, h);
            }
            x += w + spacing;
        }
    }
    return y + rowHeight + DialogUnitsToPixelsY(2) + m_line->height();
}

QAbstractButton* COrdersFilterDlg::Button(int id) const
{
    return findChild<QAbstractButton*>(QString::number(id));
}

void COrdersFilterDlg::UpdateFilterButtons()
{
    const int kind = GetOptions().OrdersFilter;
    // In an exclusive group, checking one button unchecks the other; setChecked(false) on the
    // checked one has no effect. A kind outside 0 to 4 therefore leaves the buttons as they were.
    for (int i = 0; i < 5; ++i)
        m_filter[i]->setChecked(i == kind);
}

bool COrdersFilterDlg::SupportsOrderSets()
{
    return m_document.HasStore() && m_document.SupportsOrderSets();
}

// The state is remembered so that OnEvent can apply it again for another job. The pass over all
// children comes first, and the set choices are then narrowed. It also overrides an earlier
// EnableShowCompleted, which has to be called afterwards to hold.
void COrdersFilterDlg::ApplyEnabled(bool enabled)
{
    m_enabled = enabled;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
    const bool sets = enabled && SupportsOrderSets();
    m_filter[OrdersFilter::FromPreOrders]->setEnabled(sets);
    m_filter[OrdersFilter::FromChosenSet]->setEnabled(sets);
    m_setList->setEnabled(sets);
}

void COrdersFilterDlg::EnableShowCompleted(bool enabled)
{
    m_showCompleted->setEnabled(enabled);
}

void COrdersFilterDlg::OnFilterClicked(int kind)
{
    GetOptions().OrdersFilter = kind;
    m_document.FireEvent(OrdersFilterEvent());
}

void COrdersFilterDlg::OnSetPicked()
{
    // Picking a set also selects the filter that uses it. The event fired by ApplyOrderSet comes
    // back to OnEvent, which checks the matching button.
    GetOptions().OrdersFilter = OrdersFilter::FromChosenSet;
    ApplyOrderSet();
}

void COrdersFilterDlg::OnSortClicked()
{
    COptions& options = GetOptions();
    for (int index = 0; index < 3; ++index) {
        if (m_sort[index]->isChecked())
            options.OrdersSort = index;
    }
    options.OrdersSortDescending = m_descending->isChecked();
    m_document.FireEvent(OrdersSortEvent());
}

void COrdersFilterDlg::OnShowCompletedClicked()
{
    GetOptions().OrdersShowCompleted = m_showCompleted->isChecked();
    // Completed requests change which rows are listed and not their order, hence the filter event.
    m_document.FireEvent(OrdersFilterEvent());
}

void COrdersFilterDlg::OnActiveChange(bool active)
{
    // RebuildOrderSets asks IsActive itself, so the bar must already count as active when this is
    // called.
    if (active && m_setsOutOfDate) {
        RebuildOrderSets();
        m_setsOutOfDate = false;
    }
}

void COrdersFilterDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the line along the bottom edge, in the space LayOutControls adds for it below the last
    // row.
    m_line->setGeometry(0, height() - m_line->height(), width(), m_line->height());
    LayOutControls(width(), true);
}

void COrdersFilterDlg::RebuildOrderSets()
{
    if (!IsActive()) {
        m_setsOutOfDate = true;
        return;
    }
    m_setList->RemoveAllItems();
    m_setIds.clear();
    // An entry's number is its index in m_setIds, so the two must be filled together. Entry 0 is
    // the default with an empty id; sets A and B get 1 and 2, and the ids are empty, A, B.
    m_setIds.push_back(CObjectID());
    const CObjectID chosen = OrdersFilter::GetChosenSet();
    m_setList->AddItem(CMenuList::IntValue(0), QStringLiteral("[default]"), chosen.IsEmpty());
    if (m_document.HasStore() && m_document.IsOpen()) {
        int number = 1;
        for (const CObjectID& set : m_document.GetOrderSets()) {
            m_setList->AddItem(CMenuList::IntValue(number++), QString::fromStdU16String(m_document.GetOrderSetName(set)),
                               set == chosen);
            m_setIds.push_back(set);
        }
    }
    // The chosen set may be gone, so the choice is read back from the new list and announced. The
    // resulting filter event only updates the buttons and does not lead back here.
    if (GetOptions().OrdersFilter == OrdersFilter::FromChosenSet)
        ApplyOrderSet();
    m_setsOutOfDate = false;
}

void COrdersFilterDlg::ApplyOrderSet()
{
    const int number = m_setList->GetCurInt();
    // A set that went away leaves no current entry: the default set takes its place.
    OrdersFilter::SetChosenSet(number >= 0 && size_t(number) < m_setIds.size() ? m_setIds[size_t(number)]
                                                                                 : CObjectID());
    m_document.FireEvent(OrdersFilterEvent());
}

long COrdersFilterDlg::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
        RebuildOrderSets();
        const int kind = GetOptions().OrdersFilter;
        // A job without order sets disables the set choices, so a filter that depends on them is
        // reset to Every and announced. This happens even while the bar is inactive and the list
        // waits.
        if (!SupportsOrderSets() && (kind == OrdersFilter::FromPreOrders || kind == OrdersFilter::FromChosenSet)) {
            GetOptions().OrdersFilter = OrdersFilter::Every;
            m_document.FireEvent(OrdersFilterEvent());
        }
        // Whether sets are supported depends on the job, so the enabling is worked out again with
        // the remembered state.
        ApplyEnabled(m_enabled);
    } else if (IsEvent<OrdersFilterEvent>(event)) {
        UpdateFilterButtons();
    } else if (IsEvent<AddOrderSetEvent>(event) || IsEvent<RemoveOrderSetEvent>(event) ||
               IsEvent<RenameOrderSetEvent>(event) || IsEvent<FileRefreshEvent>(event)) {
        RebuildOrderSets();
    }
    return 0;
}
