// The owner cell control's selection and how it follows the mouse and the keyboard.
#include "controls/ownercellctl.h"

#include "controls/celllayout.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kWheelNotch = 120;

} // namespace

// Selection.

void COwnerCellCtl::SelectCell(const CellRef& ref, bool scroll)
{
    // The selection maps each selected index to its order number. A negative index means ref names
    // no cell: the call then clears the selection and leaves m_current and m_anchor as they were.
    const int index = CellIndexOf(ref);
    if (m_selection.size() == 1 && m_selection.begin()->first == index && index >= 0)
        return;
    const auto kept = m_selection.find(index);
    const bool wasSelected = kept != m_selection.end();
    // A cell that was already selected keeps its order number and a new one takes the next. With
    // {3:1, 5:2} and the counter at 2, selecting 5 leaves {5:2}, while selecting 8 leaves {8:3}.
    const int order = wasSelected ? kept->second : index >= 0 ? ++m_selectionCounter : 0;
    std::map<int, int> old;
    // The swap puts the new selection in place before the notification goes out, and keeps the old
    // entries for the repaint loop.
    old.swap(m_selection);
    if (index >= 0) {
        m_current = index;
        m_anchor = index;
        m_selection[index] = order;
    }
    bool othersDeselected = false;
    for (const auto& entry : old) {
        if (entry.first != index) {
            InvalidateIndex(entry.first);
            othersDeselected = true;
        }
    }
    // Dropping other cells counts as a change even when this cell was selected before; clearing an
    // empty selection does not. A clear is reported only under OCS_NOTIFYCLEAR, with the negative
    // index.
    const bool changed = (index >= 0 && !wasSelected) || othersDeselected;
    if (changed && (index >= 0 || (m_cellStyle & OCS_NOTIFYCLEAR))) {
        NotifySelectionChanged(index);
        InvalidateIndex(index);
    }
    if (scroll && index >= 0 && !IsIndexVisible(index))
        EnsureVisible(index);
}

// Changes one cell and keeps the others; m_current does not move. A cell already in the wanted
// state returns early, so ExtendSelection can pass a whole range and only real changes are
// notified.
void COwnerCellCtl::SetSelected(const CellRef& ref, bool select)
{
    const int index = CellIndexOf(ref);
    if (index < 0)
        return;
    const bool selected = m_selection.count(index) != 0;
    if (selected == select)
        return;
    if (select)
        m_selection[index] = ++m_selectionCounter;
    else
        m_selection.erase(index);
    NotifySelectionChanged(index);
    InvalidateIndex(index);
    // A cell left alone in the selection becomes the start of the next range.
    if (m_selection.size() == 1)
        m_anchor = m_selection.begin()->first;
}

void COwnerCellCtl::ExtendSelection(const CellRef& ref)
{
    if (m_anchor < 0) {
        SelectCell(ref, true);
        return;
    }
    const int target = CellIndexOf(ref);
    if (target < 0)
        return;
    m_current = target;
    // SetSelected may move m_anchor while cells are dropped, so the range works from a copy. With
    // {2, 3, 7} selected, anchor 5 and target 8, dropping 2 and 3 leaves 7 alone and m_anchor
    // becomes 7, yet the walk still starts at 5.
    const int anchor = m_anchor;
    const int low = std::min(target, anchor);
    const int high = std::max(target, anchor);
    // The indexes are collected first because SetSelected erases from the map, which would
    // invalidate the iterator of a loop over it.
    std::vector<int> outside;
    for (const auto& entry : m_selection)
        if (entry.first < low || entry.first > high)
            outside.push_back(entry.first);
    for (int index : outside)
        SetSelected(index, false);
    // Walking from the anchor outwards gives newly selected cells rising order numbers in that
    // direction: anchor 5 and target 3 visit 5, 4, 3. The test sits after the call, so the target
    // is included and a target equal to the anchor gets one pass.
    const int step = target >= anchor ? 1 : -1;
    for (int index = anchor;; index += step) {
        SetSelected(index, true);
        if (index == target)
            break;
    }
    if (m_selection.size() == 1)
        m_anchor = m_selection.begin()->first;
}

void COwnerCellCtl::OnCellClickSelect(UINT flags, int index)
{
    // Control is tested before Shift and wins when both are held. Without OCS_MULTISELECT both
    // keys are ignored and the click selects a single cell.
    if (m_cellStyle & OCS_MULTISELECT) {
        if (flags & MK_CONTROL) {
            SetSelected(index, GetSelectionOrder(index) == 0);
            return;
        }
        if (flags & MK_SHIFT) {
            ExtendSelection(index);
            return;
        }
    }
    SelectCell(index, true);
}

// The rules are those of the left button, so a plain right click on one of several selected cells
// narrows the selection to that cell.
void COwnerCellCtl::OnCellRClickSelect(UINT flags, int index)
{
    OnCellClickSelect(flags, index);
}

void COwnerCellCtl::OnNavigationKey(UINT key, UINT flags)
{
    const int page = GetPageSize();
    // Targets are counted from the current cell as it was before any page scroll.
    const int current = m_current;
    int target = 0;
    switch (key) {
    case Qt::Key_PageUp:
        // A page of one cell or less moves by a single cell, like the Left and Right keys, without
        // a page scroll.
        if (page > 1) {
            ScrollPageUp();
            target = current - page;
        } else {
            target = current - 1;
        }
        break;
    case Qt::Key_PageDown:
        if (page > 1) {
            ScrollPageDown();
            target = current + page;
        } else {
            target = current + 1;
        }
        break;
    case Qt::Key_End:
        target = GetCellCount() - 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_Left:
        target = current - 1;
        break;
    case Qt::Key_Right:
        target = current + 1;
        break;
    case Qt::Key_Up:
        target = current - m_cellsPerRow;
        break;
    case Qt::Key_Down:
        target = current + m_cellsPerRow;
        break;
    default:
        return;
    }
    // A target past either end is not clamped; the selection stays as it is. With 10 cells, 4 in a
    // row and cell 7 current, Down gives 11 and selects nothing.
    if (target >= 0 && target < GetCellCount()) {
        if ((m_cellStyle & OCS_MULTISELECT) && (flags & MK_SHIFT))
            ExtendSelection(target);
        else
            SelectCell(target, true);
    }
    EnsureVisible(target);
}

// Mouse and keyboard.

int COwnerCellCtl::HitTest(const QPoint& point, QRect& cell) const
{
    // Positions count from the first visible cell: with m_first at 4, position 3 is cell 7. A
    // position beyond the last cell is a miss.
    const int position = CellPositionAt(ClientRect(), m_cellsPerRow, m_rows, point);
    if (position >= 0 && m_first + position < GetCellCount()) {
        cell = GetPositionRect(position);
        return m_first + position;
    }
    // On a miss the caller gets the rectangle just after the last cell: 10 cells with m_first at 8
    // give position 2. When no cell lies at or after m_first, position 0 is used.
    cell = GetPositionRect(m_first < GetCellCount() ? GetCellCount() - m_first : 0);
    return -1;
}

// The handler runs on a miss too, with index -1. The returned index is the one found before the
// handler ran, and callers use it to decide on a follow-up call.
int COwnerCellCtl::RouteMouse(OwnerMouseHandler toOwner, MouseHandler toSelf, UINT flags, int x, int y)
{
    QRect cell;
    const int index = HitTest(QPoint(x, y), cell);
    m_cellOwner ? (m_cellOwner->*toOwner)(this, index, cell, flags, x, y) : (this->*toSelf)(index, cell, flags, x, y);
    return index;
}

// Entry 0 is the left button and entry 1 the right. The pairs are filled by position, so their
// order must match the fields of CellButton.
const COwnerCellCtl::CellButton COwnerCellCtl::kButtons[2] = {
    {{&COwnerCellCtlOwner::OnCellLButtonDown, &COwnerCellCtl::OnCellLButtonDown},
     {&COwnerCellCtlOwner::OnCellLButtonUp, &COwnerCellCtl::OnCellLButtonUp},
     {&COwnerCellCtlOwner::OnCellLButtonDblClk, &COwnerCellCtl::OnCellLButtonDblClk},
     {&COwnerCellCtlOwner::OnCellClickSelect, &COwnerCellCtl::OnCellClickSelect},
     {&COwnerCellCtlOwner::OnCellOpen, &COwnerCellCtl::OnCellOpen}},
    {{&COwnerCellCtlOwner::OnCellRButtonDown, &COwnerCellCtl::OnCellRButtonDown},
     {&COwnerCellCtlOwner::OnCellRButtonUp, &COwnerCellCtl::OnCellRButtonUp},
     {&COwnerCellCtlOwner::OnCellRButtonDblClk, &COwnerCellCtl::OnCellRButtonDblClk},
     {&COwnerCellCtlOwner::OnCellRClickSelect, &COwnerCellCtl::OnCellRClickSelect},
     {&COwnerCellCtlOwner::OnCellROpen, &COwnerCellCtl::OnCellROpen}},
};

// The raw press comes first, then the selection, which is skipped on a miss: pressing on empty
// space does not clear the selection here.
void COwnerCellCtl::ButtonDown(const CellButton& button, UINT flags, int x, int y)
{
    const int index = RouteMouse(button.down.toOwner, button.down.toSelf, flags, x, y);
    if (index >= 0)
        m_cellOwner ? (m_cellOwner->*button.select.toOwner)(this, flags, index)
                    : (this->*button.select.toSelf)(flags, index);
}

void COwnerCellCtl::ButtonUp(const CellButton& button, UINT flags, int x, int y)
{
    RouteMouse(button.up.toOwner, button.up.toSelf, flags, x, y);
}

void COwnerCellCtl::ButtonDblClk(const CellButton& button, UINT flags, int x, int y)
{
    const int index = RouteMouse(button.dblClk.toOwner, button.dblClk.toSelf, flags, x, y);
    if (index >= 0)
        m_cellOwner ? (m_cellOwner->*button.open.toOwner)(this, index) : (this->*button.open.toSelf)(index);
}

void COwnerCellCtl::OnCtlMouseMove(UINT flags, int x, int y)
{
    const int index = RouteMouse(&COwnerCellCtlOwner::OnCellMouseMove, &COwnerCellCtl::OnCellMouseMove, flags, x, y);
    // Hover follows the move handler and only over a cell; elsewhere the owner or the control gets
    // just the move, with index -1.
    if (index >= 0)
        m_cellOwner ? m_cellOwner->OnCellHover(this, index) : OnCellHover(index);
}

void COwnerCellCtl::OnCtlMouseWheel(UINT flags, short delta, int x, int y)
{
    QRect cell;
    // The wheel point is in screen coordinates and is mapped only for the hit test; the handler
    // receives x and y unchanged.
    const int index = HitTest(mapFromGlobal(QPoint(x, y)), cell);
    m_cellOwner ? m_cellOwner->OnCellMouseWheel(this, index, cell, flags, delta, x, y)
                : OnCellMouseWheel(index, cell, flags, delta, x, y);
}

void COwnerCellCtl::OnCellMouseWheel(int, const QRect&, UINT, short delta, int, int)
{
    int step = 0;
    // Horizontal scrolling moves by one cell and vertical by one row. WS_HSCROLL wins when both
    // are set.
    if (GetStyle() & WS_HSCROLL)
        step = 1;
    else if (GetStyle() & WS_VSCROLL)
        step = m_cellsPerRow;
    else
        return;
    // The division drops part notches: 300 gives 2 and 60 gives 0.
    const int notches = std::abs(delta / kWheelNotch);
    for (int n = 0; n < notches; ++n) {
        // A negative delta moves towards higher indexes. With 10 cells, a step of 4 and m_first at
        // 0, a delta of -360 reaches 4, then 8, and stops because 12 is past the end.
        const int first = delta < 0 ? m_first + step : m_first - step;
        if (first < 0 || first >= GetCellCount())
            break;
        SetFirstVisible(first);
    }
}

void COwnerCellCtl::OnCtlKeyDown(UINT key, UINT repeat, UINT flags)
{
    // With an owner, keys reach OnNavigationKey only if the owner passes them on. The repeat count
    // is not used for navigation: one call moves once.
    m_cellOwner ? m_cellOwner->OnCellKeyDown(this, key, repeat, flags) : OnNavigationKey(key, flags);
}

void COwnerCellCtl::OnCtlKeyUp(UINT key, UINT repeat, UINT flags)
{
    m_cellOwner ? m_cellOwner->OnCellKeyUp(this, key, repeat, flags) : OnCellKeyUp(key, repeat, flags);
}

void COwnerCellCtl::OnCtlChar(UINT character, UINT repeat, UINT flags)
{
    m_cellOwner ? m_cellOwner->OnCellChar(this, character, repeat, flags) : OnCellChar(character, repeat, flags);
}
