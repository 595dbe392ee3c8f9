/*
 * Sets up a grid with one title row and lets the user's row be moved up or down below it.
 * MoveFocusRow relies on SwapFocusRow for the limits and the exchange, then lets focus and
 * selection follow the row.
 */
#include "document/ui/gridrows.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"

#include <algorithm>

void SetUpTitledGrid(CGridCtrl& grid, int columns, double titleHeight, double fixedWidth)
{
    grid.SetColumnCount(columns);
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetRowHeight(0, DialogUnitsToPixelsY(titleHeight));
    grid.SetColumnWidth(0, DialogUnitsToPixelsX(fixedWidth));
}

void SetGridTitles(CGridCtrl& grid, const QStringList& titles, int leftColumn)
{
    for (int column = 0; column < titles.size(); ++column) {
        GridItem title;
        title.row = 0;
        title.column = column;
        title.mask = GVIF_TEXT | GVIF_FORMAT;
        title.text = titles.at(column);
        title.textIsNull = false;
        title.format = (column == leftColumn ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE;
        grid.SetItem(title);
    }
}

int SwapFocusRow(CGridCtrl& grid, int by, int* focusColumn)
{
    const GridCellId focus = grid.GetFocusCell();
    *focusColumn = focus.column;
    // In a grid of four rows, row 3 moved by 1 would become 4, so nothing is swapped and 0 comes
    // back. Row 0 is the title, which leaves 0 free to mean failure.
    const int target = focus.row + by;
    if (focus.row < 1 || target < 1 || target >= grid.GetRowCount())
        return 0;
    grid.SwapRows(focus.row, target);
    return target;
}

bool MoveFocusRow(CGridCtrl& grid, int by, int firstColumn)
{
    int column = 0;
    const int row = SwapFocusRow(grid, by, &column);
    if (row == 0)
        return false;
    // Keeps the focus out of the columns left of firstColumn.
    column = std::max(column, firstColumn);
    grid.SetFocusCell(row, column);
    grid.SetSelectedRange({row, column, row, column});
    grid.EnsureVisible(row, column);
    return true;
}
