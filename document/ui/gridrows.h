#pragma once

// The rows of a dialog's grid under its one fixed title row.

#include <QStringList>

class CGridCtrl;

// The title row: centred titles, but for the one column whose values are names, aligned
// left like them.
void SetGridTitles(CGridCtrl& grid, const QStringList& titles, int leftColumn);

// Swaps the focus row with the row `by` away, neither of them the title row; the row it
// went to, or 0 when it cannot go. *focusColumn: the focus cell's column before.
int SwapFocusRow(CGridCtrl& grid, int by, int* focusColumn);

// Focuses and selects the cell alone, scrolled into view.
void FocusGridCell(CGridCtrl& grid, int row, int column);
