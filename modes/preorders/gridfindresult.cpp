/*
 * Keeps the rows found in a grid and steps through them, with exactly one shown as selected at a
 * time.
 */
#include "modes/preorders/gridfindresult.h"

#include "controls/gridctrl.h"

#include <algorithm>

bool CGridFindResult::Show(CGridCtrl& grid, std::vector<int> rows)
{
    // Sorting comes first because std::unique drops only adjacent duplicates: 7, 3, 7 becomes 3,
    // 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    m_rows = std::move(rows);
    if (m_rows.empty()) {
        m_position = -1;
        grid.SelectAll(false);
        grid.viewport()->update();
        return false;
    }
    ShowRow(grid, 0);
    return true;
}

void CGridFindResult::Clear()
{
    m_rows.clear();
    m_position = -1;
}

bool CGridFindResult::CanStep(int step) const
{
    // With two rows at position 0, a step of 1 is allowed and -1 is not.
    const int to = m_position + step;
    return to >= 0 && to < int(m_rows.size());
}

void CGridFindResult::Step(CGridCtrl& grid, int step)
{
    if (CanStep(step))
        ShowRow(grid, m_position + step);
}

void CGridFindResult::ShowRow(CGridCtrl& grid, int position)
{
    m_position = position;
    const int row = m_rows[size_t(position)];
    grid.SelectAll(false);
    grid.SetRowSelected(row, true);
    grid.EnsureVisible(row, 0);
    grid.viewport()->update();
}
