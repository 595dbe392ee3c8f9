// The grid's focus cell and its selection of cells and rows.
#include "controls/gridcore.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Cells or rows beyond this many changed at once repaint the whole grid rather than each.
constexpr size_t kCellsRedrawnOneByOne = 64;

} // namespace

// --- Focus and selection -------------------------------------------------------------------

GridCellId CGridCore::SetFocusCell(int row, int column)
{
    // Moves the focus only and leaves the selected sets alone. Setting the cell that already has
    // the focus returns at once, with no notification or repaint.
    const GridCellId old = m_focus;
    const GridCellId cell{row, column};
    if (cell == old)
        return old;
    if (old.row >= 0) {
        // Sent before m_focus changes, so during this call the grid still reports the old cell as
        // its focus.
        SendNotify(GVN_SELCHANGING, old.row, old.column, row, column);
        if (CGridCell* oldCell = GetCell(old.row, old.column)) {
            oldCell->state &= ~GVIS_FOCUSED;
            InvalidateCell(old.row, old.column);
        }
        InvalidateRow(old.row);
    }
    m_focus = cell;
    if (CGridCell* newCell = GetCell(row, column)) {
        newCell->state |= GVIS_FOCUSED;
        InvalidateCell(row, column);
        // A target for which GetCell finds nothing still becomes the focus, but without this
        // notification.
        SendNotify(GVN_SELCHANGED, row, column, old.row, old.column);
    }
    if (row >= 0)
        InvalidateRow(row);
    // The headings of the focus column show it.
    for (int fixed = 0; fixed < m_fixedRows; ++fixed) {
        InvalidateCell(fixed, old.column);
        InvalidateCell(fixed, column);
    }
    return old;
}

// Makes the selection the kept base (m_prevSelectedCells) plus this range, so an invalid range
// leaves just the base. With m_singleRowSelection the base is ignored. An unchanged result returns
// true without notifying.
bool CGridCore::SetSelectedRange(const GridCellRange& range, bool /*redrawNow*/)
{
    std::set<std::pair<int, int>> wanted;
    if (!m_singleRowSelection)
        for (const auto& cell : m_prevSelectedCells)
            if (IsValid(cell.first, cell.second))
                wanted.insert(cell);
    if (range.IsValid()) {
        const int lastRow = std::min(range.maxRow, int(m_rows.size()) - 1);
        const int lastColumn = std::min(range.maxColumn, GetColumnCount() - 1);
        for (int row = range.minRow; row <= lastRow; ++row)
            for (int column = range.minColumn; column <= lastColumn; ++column)
                wanted.insert({row, column});
    }
    if (wanted == m_selectedCells)
        return true;

    // Collected before the swap, while both sets are at hand: cells leaving the selection first,
    // then cells joining it.
    std::vector<std::pair<int, int>> changed;
    for (const auto& cell : m_selectedCells)
        if (!wanted.count(cell))
            changed.push_back(cell);
    for (const auto& cell : wanted)
        if (!m_selectedCells.count(cell))
            changed.push_back(cell);
    // After the swap m_selectedCells is the new selection, which the loop below consults to set or
    // clear each changed cell's flag.
    m_selectedCells.swap(wanted);
    for (const auto& cell : changed)
        if (CGridCell* each = GetCell(cell.first, cell.second)) {
            if (m_selectedCells.count(cell))
                each->state |= GVIS_SELECTED;
            else
                each->state &= ~GVIS_SELECTED;
        }
    if (changed.size() > kCellsRedrawnOneByOne)
        Repaint();
    else
        for (const auto& cell : changed)
            InvalidateCell(cell.first, cell.second);
    SendNotify(GVN_SELECTIONCHANGED);
    return true;
}

// Works like SetSelectedRange, but on whole rows. Heading rows and rows of height 0 in the span
// are skipped, and a span with last below first, such as 0 to -1, adds nothing to the base.
bool CGridCore::SetSelectedRows(int first, int last, bool /*redrawNow*/)
{
    std::set<int> wanted;
    if (!m_singleRowSelection)
        for (int row : m_prevSelectedRows)
            if (row < int(m_rows.size()))
                wanted.insert(row);
    for (int row = std::max(first, m_fixedRows); row <= std::min(last, int(m_rows.size()) - 1); ++row)
        if (m_rowInfo[row].height > 0)
            wanted.insert(row);
    if (wanted == m_selectedRows)
        return true;
    std::vector<int> changed;
    // Both sets iterate in ascending order, as this algorithm requires; it yields the rows that
    // are in exactly one of them.
    std::set_symmetric_difference(wanted.begin(), wanted.end(), m_selectedRows.begin(), m_selectedRows.end(),
                                  std::back_inserter(changed));
    m_selectedRows.swap(wanted);
    if (changed.size() > kCellsRedrawnOneByOne)
        Repaint();
    else
        for (int row : changed)
            InvalidateRow(row);
    SendNotify(GVN_SELECTIONCHANGED);
    return true;
}

// Gives the bounding box of the selected cells, which may also enclose cells that are not
// selected; a default range when there are none.
GridCellRange CGridCore::GetSelectedCellRange() const
{
    if (m_selectedCells.empty())
        return GridCellRange();
    // Pairs sort by row first, so the set's ends give the row limits but not the column limits.
    // For cells (2,5) and (3,1) the rows are 2 to 3, and the loop widens the columns from 5 to 1
    // to 5.
    GridCellRange range{m_selectedCells.begin()->first, m_selectedCells.begin()->second,
                        m_selectedCells.rbegin()->first, m_selectedCells.begin()->second};
    for (const auto& cell : m_selectedCells) {
        range.minColumn = std::min(range.minColumn, cell.second);
        range.maxColumn = std::max(range.maxColumn, cell.second);
    }
    return range;
}

GridCellRange CGridCore::GetSelectedRowRange() const
{
    if (m_selectedRows.empty() || GetColumnCount() == 0)
        return GridCellRange();
    return {*m_selectedRows.begin(), m_fixedColumns, *m_selectedRows.rbegin(), GetColumnCount() - 1};
}

// Changes one row directly: no notification is sent, the kept base stays as it is, and a row of
// height 0 is accepted.
void CGridCore::SetRowSelected(int row, bool selected)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (selected)
        m_selectedRows.insert(row);
    else
        m_selectedRows.erase(row);
    InvalidateRow(row);
}

// Looks strictly past the given row, so a walk starts with -1 and passes each result back in until
// -1 returns.
int CGridCore::GetNextSelectedRow(int after) const
{
    const auto next = m_selectedRows.upper_bound(after);
    return next == m_selectedRows.end() ? -1 : *next;
}

void CGridCore::SelectAll(bool select)
{
    if (!select) {
        // The base must go first, or the two calls below would put its cells and rows back into
        // the selection. This branch runs even when m_allowSelection is off.
        m_prevSelectedCells.clear();
        m_prevSelectedRows.clear();
        SetSelectedRange(GridCellRange());
        SetSelectedRows(0, -1);
        SetFocusCell(-1, -1);
        return;
    }
    if (!m_allowSelection)
        return;
    const int lastRow = int(m_rows.size()) - 1;
    if (m_listMode) {
        if (!m_singleRowSelection && lastRow >= m_fixedRows)
            SetSelectedRows(m_fixedRows, lastRow);
    } else {
        const GridCellRange all{m_fixedRows, m_fixedColumns, lastRow, GetColumnCount() - 1};
        if (all.IsValid() && GetSelectedCellRange() != all)
            SetSelectedRange(all);
    }
}

void CGridCore::SelectRow(int row, bool alone)
{
    if (row == m_focus.row)
        return;
    // The focus moves first, to the row with no column; the step then selects from the anchor, or
    // just this row when alone is set.
    SetFocusCell(row, -1);
    SelectingStep(SelectMode::Rows, {row, -1}, alone);
}

void CGridCore::KeepSelectionBase()
{
    // Later ranges are added to this snapshot, so a range that grows and shrinks again never drops
    // what was selected before it began.
    m_prevSelectedCells = m_selectedCells;
    m_prevSelectedRows = m_selectedRows;
}

void CGridCore::DropSelectionBase()
{
    m_prevSelectedCells.clear();
    m_prevSelectedRows.clear();
}

void CGridCore::SelectingStep(SelectMode mode, GridCellId cell, bool oneRow)
{
    if (!m_allowSelection)
        return;
    const int lastRow = int(m_rows.size()) - 1;
    const int lastColumn = GetColumnCount() - 1;
    // Each coordinate falls back to the cell's own when the anchor has none, which makes the range
    // start and end at the cell.
    const GridCellId anchor{m_anchor.row >= 0 ? m_anchor.row : cell.row, m_anchor.column >= 0 ? m_anchor.column : cell.column};
    switch (mode) {
    case SelectMode::All: {
        const GridCellRange all{m_fixedRows, m_fixedColumns, lastRow, lastColumn};
        if (all.IsValid() && GetSelectedCellRange() != all)
            SetSelectedRange(all);
        break;
    }
    case SelectMode::Columns:
        if (cell.column >= m_fixedColumns)
            SetSelectedRange({m_fixedRows, std::min(anchor.column, cell.column), lastRow, std::max(anchor.column, cell.column)});
        break;
    case SelectMode::Rows: {
        if (cell.row < 0)
            break;
        // Anchor row 5 and cell row 2 give rows 2 to 5; in the single case only row 2. oneRow
        // narrows just this span: a kept base still joins it unless m_singleRowSelection is set.
        const bool single = m_singleRowSelection || oneRow;
        const int first = single ? cell.row : std::min(anchor.row, cell.row);
        const int last = single ? cell.row : std::max(anchor.row, cell.row);
        if (!m_listMode) {
            SetSelectedRange({first, m_fixedColumns, last, lastColumn});
            break;
        }
        // The outcome is worked out ahead of SetSelectedRows because GVN_ROWSCHANGING has to go
        // out before the change, and only if there is one.
        std::set<int> wanted;
        if (!m_singleRowSelection)
            wanted = m_prevSelectedRows;
        for (int row = std::max(first, m_fixedRows); row <= std::min(last, lastRow); ++row)
            if (m_rowInfo[row].height > 0)
                wanted.insert(row);
        if (wanted == m_selectedRows)
            break;
        // Read before the change: the lowest row selected so far, or -1, reported by both
        // notifications. SetSelectedRows sends its own GVN_SELECTIONCHANGED between them.
        const int previous = m_selectedRows.empty() ? -1 : *m_selectedRows.begin();
        SendNotify(GVN_ROWSCHANGING, cell.row, -1, previous, -1);
        SetSelectedRows(first, last);
        SendNotify(GVN_ROWSCHANGED, cell.row, -1, previous, -1);
        break;
    }
    case SelectMode::Cells:
        // A step over a heading row or fixed column leaves the selection as it was.
        if (cell.row >= m_fixedRows && cell.column >= m_fixedColumns)
            SetSelectedRange({std::min(anchor.row, cell.row), std::min(anchor.column, cell.column),
                              std::max(anchor.row, cell.row), std::max(anchor.column, cell.column)});
        break;
    }
}
