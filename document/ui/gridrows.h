#pragma once

// The rows of a dialog's grid under its one fixed title row.

#include <QStringList>

class CGridCtrl;

// Columns with one title row and, at the left, one narrow fixed column; sizes in dialog
// units.
void SetUpTitledGrid(CGridCtrl& grid, int columns, double titleHeight, double fixedWidth);

// The title row: centred titles, but for the one column whose values are names, aligned
// left like them.
void SetGridTitles(CGridCtrl& grid, const QStringList& titles, int leftColumn);

// Swaps the focus row with the row `by` away, neither of them the title row; the row it
// went to, or 0 when it cannot go. *focusColumn: the focus cell's column before.
int SwapFocusRow(CGridCtrl& grid, int by, int* focusColumn);

// The same, then the focus cell (in `firstColumn` or right of it) selected alone and
// scrolled into view; false when the row cannot go.
bool MoveFocusRow(CGridCtrl& grid, int by, int firstColumn);
