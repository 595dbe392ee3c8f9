/*
 * Holds the cells of a paged grid in one vector, with two indexes beside it: key to position, and
 * position to selection number. Inserting, deleting and swapping bring both indexes back in line
 * with the vector. A change of the first visible cell repaints the page and refreshes the scroll
 * bar, and the bar's own actions come back through SetFirstVisible. Painting walks the page's
 * positions and has the owner, or the control itself, draw each one. Cells a quick pass leaves
 * undone wait in a set that idle events empty one at a time, and a timer redraws cells scheduled
 * singly.
 */
#include "controls/ownercellctl.h"

#include "controls/celllayout.h"
#include "foundation/idletimeevent.h"
#include "foundation/myexception.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace {

// After the first delay, scheduled cells are drawn one every this many ms.
constexpr int kUpdateInterval = 10;

} // namespace

// The owner's defaults: each forwards to the control's operation of the same name.

void COwnerCellCtlOwner::OnCellInserted(COwnerCellCtl* ctl, int index, CellItem item)
{
    ctl->OnCellInserted(index, item);
}

void COwnerCellCtlOwner::OnDeleteCellItem(COwnerCellCtl* ctl, CellItem item)
{
    ctl->OnDeleteCellItem(item);
}

bool COwnerCellCtlOwner::OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell,
                                    const QRect& clip, int pass)
{
    return ctl->OnDrawCell(dc, index, cell, clip, pass);
}

int COwnerCellCtlOwner::OnCompareCells(COwnerCellCtl* ctl, int a, CellItem itemA, int b, CellItem itemB)
{
    return ctl->OnCompareCells(a, itemA, b, itemB);
}

void COwnerCellCtlOwner::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    ctl->OnCellLButtonDown(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellLButtonUp(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    ctl->OnCellLButtonUp(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x,
                                             int y)
{
    ctl->OnCellLButtonDblClk(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellRButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    ctl->OnCellRButtonDown(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellRButtonUp(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    ctl->OnCellRButtonUp(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellRButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x,
                                             int y)
{
    ctl->OnCellRButtonDblClk(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellMouseMove(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y)
{
    ctl->OnCellMouseMove(index, cell, flags, x, y);
}

void COwnerCellCtlOwner::OnCellMouseWheel(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, short delta,
                                          int x, int y)
{
    ctl->OnCellMouseWheel(index, cell, flags, delta, x, y);
}

// Goes to the control's navigation, not to an operation of the same name, and drops the repeat
// count. An owner that overrides this without calling it takes over cursor movement entirely.
void COwnerCellCtlOwner::OnCellKeyDown(COwnerCellCtl* ctl, UINT key, UINT, UINT flags)
{
    ctl->OnNavigationKey(key, flags);
}

void COwnerCellCtlOwner::OnCellKeyUp(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags)
{
    ctl->OnCellKeyUp(key, repeat, flags);
}

void COwnerCellCtlOwner::OnCellChar(COwnerCellCtl* ctl, UINT character, UINT repeat, UINT flags)
{
    ctl->OnCellChar(character, repeat, flags);
}

void COwnerCellCtlOwner::OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index)
{
    ctl->OnCellClickSelect(flags, index);
}

// Calls this owner's virtual OnCellClickSelect, so overriding the left click's selection changes
// the right click's as well.
void COwnerCellCtlOwner::OnCellRClickSelect(COwnerCellCtl* ctl, UINT flags, int index)
{
    OnCellClickSelect(ctl, flags, index);
}

void COwnerCellCtlOwner::OnCellOpen(COwnerCellCtl* ctl, int index)
{
    ctl->OnCellOpen(index);
}

void COwnerCellCtlOwner::OnCellROpen(COwnerCellCtl* ctl, int index)
{
    OnCellOpen(ctl, index);
}

void COwnerCellCtlOwner::OnSelectionChanged(COwnerCellCtl* ctl, int index)
{
    ctl->OnSelectionChanged(index);
}

void COwnerCellCtlOwner::OnCellHover(COwnerCellCtl* ctl, int index)
{
    ctl->OnCellHover(index);
}

void COwnerCellCtlOwner::OnFirstVisibleChanged(COwnerCellCtl* ctl)
{
    ctl->OnFirstVisibleChanged();
}

// An owner that overrides this must still have the control's Refresh run, or the scroll bar keeps
// its old range and position.
void COwnerCellCtlOwner::OnRefresh(COwnerCellCtl* ctl)
{
    ctl->Refresh();
}

COwnerCellCtl::CellRef COwnerCellCtl::CellRef::Key(LONG k)
{
    // The int constructor makes a reference by index, so kind has to be switched to 1 before the
    // key counts.
    CellRef ref(-1);
    ref.kind = 1;
    ref.key = k;
    return ref;
}

COwnerCellCtl::COwnerCellCtl(int cellsPerRow, int rowsPerPage, DWORD cellStyle, COwnerCellCtlOwner* owner,
                             EventSource* events)
    : COwnerCtl(owner, events),
      m_cellOwner(owner),
      m_cellStyle(cellStyle),
      // A page of no cells would divide by zero everywhere the layout is used.
      m_cellsPerRow(std::max(1, cellsPerRow)),
      m_rows(std::max(1, rowsPerPage))
{
    m_bar = new QScrollBar(this);
    m_bar->hide();
    // actionTriggered reports scroll actions, not plain value changes, so the setValue in Refresh
    // does not come back here as a new scroll.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        TRY_COMMAND
        {
            OnScrollAction(action);
        }
        CATCH_COMMAND
    });
}

// Sends no OnDeleteCellItem for cells still held. Where the items own something, DeleteAllCells
// has to run first.
COwnerCellCtl::~COwnerCellCtl() = default;

bool COwnerCellCtl::Create(DWORD style, const QRect& rect, QWidget* parent, int id)
{
    COwnerCtl::Create(style, rect, parent, id);
    NotifyRefresh();
    return true;
}

void COwnerCellCtl::OnCtlInit()
{
    NotifyRefresh();
}

// Notifications.

void COwnerCellCtl::NotifyRefresh()
{
    // With redraw off nothing is refreshed, so a long run of insertions costs no scroll bar work.
    // SetRedraw(true) catches up with one refresh.
    if (!m_redraw)
        return;
    m_cellOwner ? m_cellOwner->OnRefresh(this) : Refresh();
}

void COwnerCellCtl::NotifySelectionChanged(int index)
{
    m_cellOwner ? m_cellOwner->OnSelectionChanged(this, index) : OnSelectionChanged(index);
}

void COwnerCellCtl::NotifyFirstVisibleChanged()
{
    m_cellOwner ? m_cellOwner->OnFirstVisibleChanged(this) : OnFirstVisibleChanged();
}

void COwnerCellCtl::NotifyDeleteCellItem(CellItem item)
{
    m_cellOwner ? m_cellOwner->OnDeleteCellItem(this, item) : OnDeleteCellItem(item);
}

int COwnerCellCtl::NotifyCompareCells(int a, CellItem itemA, int b, CellItem itemB)
{
    return m_cellOwner ? m_cellOwner->OnCompareCells(this, a, itemA, b, itemB) : OnCompareCells(a, itemA, b, itemB);
}

// References and visibility.

int COwnerCellCtl::IndexOf(const CellRef& ref) const
{
    // An index is passed on unchecked: it may be negative or past the last cell. Callers that go
    // on to read m_cells use CellIndexOf instead.
    if (ref.kind == 0)
        return ref.index;
    if (ref.kind == 1)
        return GetCellIndex(ref.key);
    return -1;
}

int COwnerCellCtl::CellIndexOf(const CellRef& ref) const
{
    const int index = IndexOf(ref);
    return index >= 0 && index < GetCellCount() ? index : -1;
}

bool COwnerCellCtl::IsIndexVisible(int index) const
{
    // Tests against the page, not the cell count. With m_first 8 and a page of 6, indices 8 to 13
    // count as visible even if only 10 cells exist, which lets DeleteCell invalidate positions
    // that have just become empty.
    return index >= m_first && index < m_first + GetPageSize();
}

bool COwnerCellCtl::IsCellVisible(const CellRef& ref) const
{
    return IsIndexVisible(IndexOf(ref));
}

QRect COwnerCellCtl::GetPositionRect(int position) const
{
    return CellPositionRect(ClientRect(), m_cellsPerRow, m_rows, position);
}

void COwnerCellCtl::InvalidateIndex(int index)
{
    // The page's positions are numbered from 0, so the first visible index is taken off to find
    // the rectangle.
    if (IsIndexVisible(index))
        update(GetPositionRect(index - m_first));
}

// Queries.

const COwnerCellCtl::Cell& COwnerCellCtl::GetCell(const CellRef& ref) const
{
    if (ref.kind != 0 && ref.kind != 1)
        THROW_HR(E_INVALIDARG);
    const int index = CellIndexOf(ref);
    if (index < 0)
        THROW_HR(E_INVALIDARG);
    // The reference points into the vector: an insertion or deletion can invalidate it, and a sort
    // can put another cell behind it.
    return m_cells[std::size_t(index)];
}

CellItem COwnerCellCtl::GetCellData(const CellRef& ref) const
{
    const int index = CellIndexOf(ref);
    return index < 0 ? 0 : m_cells[std::size_t(index)].item;
}

VARIANT COwnerCellCtl::GetCellValue(const CellRef& ref) const
{
    const int index = CellIndexOf(ref);
    return index < 0 ? VARIANT() : m_cells[std::size_t(index)].value;
}

LONG COwnerCellCtl::GetCellKey(int index) const
{
    return index >= 0 && index < GetCellCount() ? m_cells[std::size_t(index)].key : 0;
}

int COwnerCellCtl::GetCellIndex(LONG key) const
{
    const auto found = m_keys.find(key);
    return found == m_keys.end() ? -1 : found->second;
}

int COwnerCellCtl::GetSelectionOrder(const CellRef& ref) const
{
    // A reference to no cell looks up -1 and answers 0, the same as a cell that is not selected.
    const auto found = m_selection.find(CellIndexOf(ref));
    return found == m_selection.end() ? 0 : found->second;
}

COwnerCellCtl::CellId COwnerCellCtl::GetFirstSelected() const
{
    if (m_selection.empty())
        return {};
    const int index = m_selection.begin()->first;
    return {index, GetCellKey(index)};
}

COwnerCellCtl::CellId COwnerCellCtl::GetNextSelected(const CellRef& ref) const
{
    const int from = IndexOf(ref);
    // An unknown key ends the walk, while a negative plain index starts it from the first selected
    // cell.
    if (from < 0 && ref.kind != 0)
        return {};
    // The search includes ref itself, so a loop over the selection passes the last index plus one.
    // With cells 2 and 5 selected, 3 answers 5 and 6 answers (-1, 0).
    const auto found = m_selection.lower_bound(from);
    if (found == m_selection.end())
        return {};
    return {found->first, GetCellKey(found->first)};
}

// Filling and changing.

void COwnerCellCtl::ShiftIndices(int from, int by)
{
    // Runs after the vector has changed: positions are read back from the cells themselves, so by
    // matters only to the selection below.
    for (int i = std::max(0, from); i < GetCellCount(); ++i)
        m_keys[m_cells[std::size_t(i)].key] = i;
    // Built as a new map because the indices are its keys and cannot be changed in place. With
    // cells 1 and 4 selected, an insertion at 2 gives 1 and 5, and the selection numbers stay with
    // their cells.
    std::map<int, int> shifted;
    for (const auto& [index, order] : m_selection)
        shifted.emplace(index >= from ? index + by : index, order);
    m_selection.swap(shifted);
}

COwnerCellCtl::CellId COwnerCellCtl::InsertCell(const CellRef& position, CellItem item, const VARIANT& value)
{
    // An unknown key resolves to -1 and so inserts at the front; an index past the end appends.
    const int index = std::clamp(IndexOf(position), 0, GetCellCount());
    Cell cell;
    cell.key = m_keyCounter + 1;
    cell.item = item;
    cell.value = value; // a copy that fails leaves the cells as they were
    m_cells.insert(m_cells.begin() + index, std::move(cell));
    // The counter moves only once the cell is in the vector. It is not wound back if a later step
    // fails, so a key once taken is not handed out again.
    const LONG key = ++m_keyCounter;
    try {
        ShiftIndices(index, 1);
        m_keys[key] = index;
        OnCellInserted(index, item);
        if (m_redraw) {
            // Cells before the insertion keep their places, so only the rest of the page is
            // repainted.
            for (int i = std::max(index, m_first); i < m_first + GetPageSize(); ++i)
                InvalidateIndex(i);
            NotifyRefresh();
        }
    } catch (...) {
        // The cell has to leave the vector before ShiftIndices runs, since that rereads the
        // positions of the cells behind it.
        m_keys.erase(key);
        m_cells.erase(m_cells.begin() + index);
        ShiftIndices(index, -1);
        throw;
    }
    return {index, key};
}

// A binary search, so the cells must already be in the order that the same comparison gives.
COwnerCellCtl::CellId COwnerCellCtl::InsertCellSorted(CellItem item, const VARIANT& value)
{
    try {
        int low = 0;
        int high = GetCellCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            // The new cell has no position yet and is presented with the index one past the end.
            // The default comparison by index therefore finds it greater than every cell and
            // appends it.
            const int answer = NotifyCompareCells(middle, m_cells[std::size_t(middle)].item, GetCellCount(), item);
            if (answer < 0) {
                low = middle + 1;
            } else if (answer > 0) {
                high = middle;
            } else {
                // On a tie the search stops at once and the new cell goes directly before the
                // equal one it met, which need not be the first of several equals.
                low = middle;
                break;
            }
        }
        return InsertCell(low, item, value);
    } catch (...) {
        // The owner's comparison or the insertion failed: the cell is simply not added.
        return {};
    }
}

int COwnerCellCtl::SetCells(int count, const CellItem* items, const VARIANT* values)
{
    // The caller's flag is kept and put back, so SetCells can be used inside a SetRedraw(false)
    // stretch without ending it.
    const bool redraw = m_redraw;
    m_redraw = false;
    DeleteAllCells();
    int appended = 0;
    try {
        m_cells.reserve(std::size_t(std::max(0, count)));
        VARIANT zero;
        zero.vt = VT_INT;
        zero.intVal = 0;
        for (; appended < count; ++appended)
            InsertCell(GetCellCount(), items ? items[appended] : 0, values ? values[appended] : zero);
    } catch (...) {
        // The cells appended so far stay; the count answered tells the caller.
    }
    m_redraw = redraw;
    if (m_redraw) {
        Redraw();
        NotifyRefresh();
    }
    return appended;
}

void COwnerCellCtl::DeleteCell(const CellRef& ref)
{
    try {
        const int index = CellIndexOf(ref);
        if (index < 0)
            return;
        // The owner is told while the cell is still in place, so the item it releases is the one
        // that is about to go.
        NotifyDeleteCellItem(m_cells[std::size_t(index)].item);
        m_keys.erase(m_cells[std::size_t(index)].key);
        m_selection.erase(index);
        m_cells.erase(m_cells.begin() + index);
        // The cell that followed now sits at the removed index: its key moves down too.
        ShiftIndices(index, -1);
        // The page has run out of cells, so it steps back one row. With 3 per row and m_first 9,
        // deleting the tenth cell leaves 9 and asks for 6, which SetFirstVisible may lower
        // further.
        if (m_first >= GetCellCount())
            SetFirstVisible(m_first - m_cellsPerRow);
        // Positions before the removed cell still name the same cells. At or after it they would
        // name a neighbour, so the anchor, and likewise the current cell, is forgotten rather than
        // moved.
        if (m_anchor >= index)
            m_anchor = -1;
        if (m_current >= index)
            m_current = -1;
        if (m_redraw)
            for (int i = std::max(index, m_first); i < m_first + GetPageSize(); ++i)
                InvalidateIndex(i);
        NotifyRefresh();
    } catch (...) {
        // Deleting is best effort: a failing owner leaves the cell list consistent.
    }
}

void COwnerCellCtl::DeleteAllCells()
{
    // All items are released before any cell is dropped. m_keyCounter is left alone below, so keys
    // held from before match no later cell.
    for (const Cell& cell : m_cells)
        NotifyDeleteCellItem(cell.item);
    m_cells.clear();
    m_keys.clear();
    m_selection.clear();
    m_first = 0;
    m_anchor = -1;
    m_current = -1;
    Redraw();
    NotifyRefresh();
}

void COwnerCellCtl::SetCellItem(const CellRef& ref, CellItem item)
{
    const int index = CellIndexOf(ref);
    if (index >= 0)
        m_cells[std::size_t(index)].item = item;
}

// Exchanges whole cells, keys and values included, and moves each selection number along, so a
// selected cell stays selected at its new place. Both indices must be valid, as nothing here
// checks them.
void COwnerCellCtl::SwapCells(int a, int b)
{
    std::swap(m_cells[std::size_t(a)], m_cells[std::size_t(b)]);
    const auto orderA = m_selection.find(a);
    const int selectedA = orderA == m_selection.end() ? 0 : orderA->second;
    const auto orderB = m_selection.find(b);
    const int selectedB = orderB == m_selection.end() ? 0 : orderB->second;
    m_selection.erase(a);
    m_selection.erase(b);
    if (selectedA)
        m_selection[b] = selectedA;
    if (selectedB)
        m_selection[a] = selectedB;
    m_keys[m_cells[std::size_t(a)].key] = a;
    m_keys[m_cells[std::size_t(b)].key] = b;
    InvalidateIndex(a);
    InvalidateIndex(b);
}

// A Shell sort with halving gaps: 8 cells are compared 4, then 2, then 1 apart. Equal cells may
// change their relative order.
void COwnerCellCtl::SortCells()
{
    const int n = GetCellCount();
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = 0; i + gap < n; ++i) {
            // Carries a cell back in steps of gap until the one before it is not greater. The
            // comparison gets the positions of the moment, which shift with each swap.
            for (int j = i, k = i + gap; j >= 0; j -= gap, k -= gap) {
                if (NotifyCompareCells(j, m_cells[std::size_t(j)].item, k, m_cells[std::size_t(k)].item) <= 0)
                    break;
                SwapCells(j, k);
            }
        }
    }
}

// Layout and scrolling.

void COwnerCellCtl::SetCellLayout(int cellsPerRow, int rowsPerPage)
{
    cellsPerRow = std::max(1, cellsPerRow);
    rowsPerPage = std::max(1, rowsPerPage);
    if (cellsPerRow == m_cellsPerRow && rowsPerPage == m_rows)
        return;
    m_cellsPerRow = cellsPerRow;
    m_rows = rowsPerPage;
    const int page = GetPageSize();
    // Keeps the current cell on the page, or the first visible one when there is none, by starting
    // at a multiple of the page size. With current cell 14 and 4 by 3 cells, the page starts at 12
    // * (14 / 12) = 12.
    const int anchorCell = m_current >= 0 ? m_current : m_first;
    const int first = page * (anchorCell / page);
    const bool moved = first != m_first;
    m_first = first;
    if (moved)
        NotifyFirstVisibleChanged();
    Redraw();
    NotifyRefresh();
}

bool COwnerCellCtl::SetRedraw(bool redraw)
{
    const bool previous = m_redraw;
    m_redraw = redraw;
    // Redraws even when the flag was already on, so whatever changed while it was off shows up at
    // once.
    if (redraw) {
        Redraw();
        NotifyRefresh();
    }
    return previous;
}

void COwnerCellCtl::SetFirstVisible(const CellRef& ref)
{
    const int index = std::clamp(IndexOf(ref), 0, std::max(0, GetCellCount() - 1));
    // The last page may have to start earlier than the cell asked for, so the limit is applied
    // after the index has been brought into the cell range. With no cells the result is 0.
    const int limit = LargestFirstVisible(GetCellCount(), m_cellsPerRow, m_rows, Horizontal());
    const int first = std::max(0, std::min(limit, index));
    if (first == m_first)
        return;
    m_first = first;
    NotifyFirstVisibleChanged();
    Redraw();
    NotifyRefresh();
}

void COwnerCellCtl::EnsureVisible(const CellRef& ref)
{
    const int index = IndexOf(ref);
    if (IsIndexVisible(index))
        return;
    int first = 0;
    // A strip scrolls just far enough: with 5 cells shown from 0, cell 7 makes 3 the first,
    // showing 3 to 7. A grid of rows puts the cell's row on top: cell 14 with 4 per row gives 12.
    if (Horizontal())
        first = index >= m_first + GetPageSize() ? index - GetPageSize() + 1 : index;
    else
        first = index - index % m_cellsPerRow;
    SetFirstVisible(first);
}

void COwnerCellCtl::ScrollPageUp()
{
    if (m_first <= 0)
        return;
    ScrollToRowOf(std::max(0, m_first - GetPageSize()));
}

void COwnerCellCtl::ScrollPageDown()
{
    ScrollToRowOf(PageDownTarget(m_first, GetCellCount(), m_cellsPerRow, m_rows));
}

void COwnerCellCtl::ScrollToRowOf(const CellRef& ref)
{
    const int index = IndexOf(ref);
    // Rounds down to the start of the row: cell 7 with 3 per row gives 6.
    SetFirstVisible(index - index % m_cellsPerRow);
}

void COwnerCellCtl::Refresh()
{
    if (!(GetStyle() & (WS_HSCROLL | WS_VSCROLL)))
        return;
    const CellScrollInfo info =
        CellScrollInfoFor(GetCellCount(), m_first, m_cellsPerRow, m_rows, Horizontal());
    const bool needed = info.maximum + 1 > info.page;
    // Without OCS_AUTOHIDESCROLL the bar stays in view even when everything fits, and is only
    // disabled.
    const bool shown = needed || !(m_cellStyle & OCS_AUTOHIDESCROLL);
    m_bar->setOrientation(Horizontal() ? Qt::Horizontal : Qt::Vertical);
    // The maximum in info counts the page in, while Qt's range ends at the last starting position.
    // A maximum of 9 with a page of 4 gives 0 to 6.
    m_bar->setRange(0, std::max(0, info.maximum - info.page + 1));
    m_bar->setPageStep(std::max(1, info.page));
    m_bar->setValue(info.position);
    m_bar->setEnabled(needed);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_bar);
    const QMargins margins = !shown ? QMargins() : Horizontal() ? QMargins(0, 0, 0, extent) : QMargins(0, 0, extent, 0);
    // Only a real change of the margins moves the cells, so an ordinary refresh does not repaint
    // the page.
    if (margins != contentsMargins()) {
        setContentsMargins(margins);
        Redraw();
    }
    if (shown) {
        m_bar->setGeometry(Horizontal() ? QRect(0, height() - extent, width(), extent)
                                        : QRect(width() - extent, 0, extent, height()));
    }
    m_bar->setVisible(shown);
}

void COwnerCellCtl::OnScrollAction(int action)
{
    // Moving the bar below must not start a second scroll from inside the first.
    if (m_inScrollAction)
        return;
    m_inScrollAction = true;
    // A strip moves by one cell, a grid of rows by a whole row.
    const int step = Horizontal() ? 1 : m_cellsPerRow;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        if (m_first - step >= 0)
            SetFirstVisible(m_first - step);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        if (m_first + step < GetCellCount())
            SetFirstVisible(m_first + step);
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollPageUp();
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollPageDown();
        break;
    case QAbstractSlider::SliderMove:
        // In a strip the slider counts cells, otherwise rows: slider 3 with 4 per row scrolls to
        // cell 12.
        if (Horizontal())
            SetFirstVisible(m_bar->sliderPosition());
        else
            ScrollToRowOf(m_bar->sliderPosition() * m_cellsPerRow);
        break;
    default:
        break;
    }
    // The bar lands where the control scrolled to, not where the action would take it.
    m_bar->setSliderPosition(Horizontal() ? m_first : m_first / m_cellsPerRow);
    m_inScrollAction = false;
}

void COwnerCellCtl::resizeEvent(QResizeEvent*)
{
    m_deferred.clear();
    NotifyRefresh();
    // Placed here as well because NotifyRefresh does nothing while redraw is off, and an owner may
    // handle it without calling Refresh.
    if (m_bar->isVisible()) {
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_bar);
        m_bar->setGeometry(Horizontal() ? QRect(0, height() - extent, width(), extent)
                                        : QRect(width() - extent, 0, extent, height()));
    }
}

// Drawing.

void COwnerCellCtl::DrawCellFrame(QPainter& dc, const QRect& rect, bool framed, bool selected)
{
    const int grey = !framed ? 196 : selected ? 128 : 160;
    dc.save();
    dc.setPen(QPen(QColor(grey, grey, grey), 0));
    dc.setBrush(Qt::NoBrush);
    // The outline of a drawn rectangle reaches one pixel beyond its width and height, so both are
    // reduced to stay inside the cell.
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    dc.restore();
}

void COwnerCellCtl::OnCtlPaint(QPainter& dc, const QRect&, const QRect& update)
{
    const int page = GetPageSize();
    for (int position = 0; position < page; ++position) {
        const QRect cell = GetPositionRect(position);
        if (!cell.intersects(update))
            continue;
        const QRect clip = cell & update;
        // Positions beyond the last cell are drawn too, as index -1, so their background gets
        // painted.
        const int index = m_first + position < GetCellCount() ? m_first + position : -1;
        int pass = CELL_PASS_FULL;
        // A cell requested by DrawIndexNow uses the pass recorded for it, which overrides the
        // quick pass. The entry is used up here, and the cell no longer waits for idle time.
        const auto full = m_fullDraws.find(index);
        if (full != m_fullDraws.end()) {
            pass = full->second;
            m_fullDraws.erase(full);
            m_deferred.erase(index);
        } else if ((m_cellStyle & OCS_DEFERDRAW) && index >= 0) {
            pass = CELL_PASS_QUICK;
        }
        dc.save();
        dc.setClipRect(clip, Qt::IntersectClip);
        const bool done = m_cellOwner ? m_cellOwner->OnDrawCell(this, dc, index, cell, clip, pass)
                                      : OnDrawCell(dc, index, cell, clip, pass);
        dc.restore();
        // Only the quick pass can put a cell in the queue. The answer to a full or deferred pass
        // is ignored, so a cell cannot queue itself endlessly.
        if (pass == CELL_PASS_QUICK && !done)
            m_deferred.insert(index);
    }
}

void COwnerCellCtl::DrawIndexNow(int index, int pass)
{
    if (!IsIndexVisible(index) || index >= GetCellCount())
        return;
    m_deferred.erase(index);
    // The pass has to be recorded before repaint, which paints synchronously and reads it in
    // OnCtlPaint.
    m_fullDraws[index] = pass;
    repaint(GetPositionRect(index - m_first));
    // A hidden control paints nothing now; its next paint draws the cell as usual.
    m_fullDraws.erase(index);
}

void COwnerCellCtl::DrawCellNow(const CellRef& ref)
{
    DrawIndexNow(CellIndexOf(ref), CELL_PASS_FULL);
}

void COwnerCellCtl::RedrawCell(const CellRef& ref)
{
    if (m_redraw)
        InvalidateIndex(CellIndexOf(ref));
}

void COwnerCellCtl::ScheduleCellUpdate(const CellRef& ref, int delay)
{
    // Every call restarts the wait, so a burst starts drawing only delay ms after its last call.
    // Scheduling 5, 2 and 5 again draws cell 2 first and cell 5 one interval later, since the set
    // drops duplicates and is sorted.
    if (m_updateTimer)
        killTimer(m_updateTimer);
    m_updates.insert(IndexOf(ref));
    m_updateTimer = startTimer(std::max(0, delay));
}

void COwnerCellCtl::OnCtlTimer(int id)
{
    if (id != m_updateTimer) {
        COwnerCtl::OnCtlTimer(id);
        return;
    }
    // Qt timers repeat, so this one is stopped and started again with the short interval only
    // while cells remain.
    killTimer(m_updateTimer);
    m_updateTimer = 0;
    if (m_updates.empty())
        return;
    const int index = *m_updates.begin();
    m_updates.erase(m_updates.begin());
    DrawIndexNow(index, CELL_PASS_FULL);
    if (!m_updates.empty())
        m_updateTimer = startTimer(kUpdateInterval);
}

void COwnerCellCtl::DropPendingDraws()
{
    // A redraw of the whole control covers every cell, so draws still waiting for single ones
    // would only repeat the work.
    m_deferred.clear();
    m_updates.clear();
    m_fullDraws.clear();
    if (m_updateTimer) {
        killTimer(m_updateTimer);
        m_updateTimer = 0;
    }
}

void COwnerCellCtl::Redraw()
{
    DropPendingDraws();
    COwnerCtl::Redraw();
}

void COwnerCellCtl::RedrawNow()
{
    DropPendingDraws();
    repaint();
}

void COwnerCellCtl::RedrawLater(int milliseconds)
{
    DropPendingDraws();
    COwnerCtl::RedrawLater(milliseconds);
}

long COwnerCellCtl::OnEvent(EventSource*, Event& event)
{
    IdleTimeEvent* idle = EventCast<IdleTimeEvent>(event);
    if (!idle || m_deferred.empty())
        return 0;
    const int index = *m_deferred.begin();
    // Taken out before drawing. If the cell has scrolled out of view meanwhile, DrawIndexNow draws
    // nothing and the cell is simply dropped.
    m_deferred.erase(m_deferred.begin());
    DrawIndexNow(index, CELL_PASS_DEFERRED);
    // Asks for another idle event even after the last cell; that one finds the set empty and
    // leaves the flag alone.
    idle->moreTime = true;
    return 0;
}

// The control's own defaults.

void COwnerCellCtl::OnCellInserted(int, CellItem) {}
void COwnerCellCtl::OnDeleteCellItem(CellItem) {}

bool COwnerCellCtl::OnDrawCell(QPainter&, int, const QRect&, const QRect&, int)
{
    // Counts as finished, so without an owner's drawing no cell is queued for idle time.
    return true;
}

int COwnerCellCtl::OnCompareCells(int a, CellItem, int b, CellItem)
{
    // Orders cells by where they already are, so SortCells leaves them unchanged unless an owner
    // or a derived class compares the items.
    return a < b ? -1 : a > b ? 1 : 0;
}

void COwnerCellCtl::OnCellLButtonDown(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellLButtonUp(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellLButtonDblClk(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellRButtonDown(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellRButtonUp(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellRButtonDblClk(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellMouseMove(int, const QRect&, UINT, int, int) {}
void COwnerCellCtl::OnCellKeyUp(UINT, UINT, UINT) {}
void COwnerCellCtl::OnCellChar(UINT, UINT, UINT) {}
void COwnerCellCtl::OnCellOpen(int) {}

void COwnerCellCtl::OnCellROpen(int index)
{
    // Goes through the virtual OnCellOpen, so a derived class that overrides that one handles
    // opening with either button.
    OnCellOpen(index);
}

void COwnerCellCtl::OnCellHover(int) {}
void COwnerCellCtl::OnSelectionChanged(int) {}
void COwnerCellCtl::OnFirstVisibleChanged() {}
