#pragma once

// The selected cells of a view's thumbnail list, first to last.

#include "controls/ownercellctl.h"

#include <vector>

inline std::vector<COwnerCellCtl::CellId> SelectedCells(const COwnerCellCtl& list)
{
    std::vector<COwnerCellCtl::CellId> cells;
    for (COwnerCellCtl::CellId cell = list.GetNextSelected(0); cell.index >= 0; cell = list.GetNextSelected(cell.index + 1))
        cells.push_back(cell);
    return cells;
}
