#pragma once

// A detail value in a grid cell, as the field's kind (document/details/detailkinds.h) shows it:
// the cell that shows and edits it, the value put in, and the value read back as the kind
// holds it. Graphic fields are the callers' own (a graphic is shown by name, chosen in a
// dialog).

#include "platform/wintypes.h"

struct VARIANT;
class CGridCtrl;

// The cell type and its argument for values of the field type; a grid of one-line rows edits
// multi-line text on one line.
struct DetailGridCell {
    int type;
    int typeArg;
};
DetailGridCell DetailGridCellOf(LONG fieldType, bool oneLineRows);

// Puts a stored value in the cell: a value of the kind as the cell's value (its text written
// by the cell, a date with its century kept), any other value as its display text. An empty
// yes/no shows an unticked box, so that it can be ticked.
void ShowDetailValue(CGridCtrl& grid, int row, int column, LONG fieldType, const VARIANT& value);
// The value to store for what the cell holds: the date, amount or number typed, not its
// shown text; VT_EMPTY for an empty cell.
VARIANT ReadDetailValue(const CGridCtrl& grid, int row, int column, LONG fieldType);
