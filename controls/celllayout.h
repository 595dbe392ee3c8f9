#pragma once

// The arithmetic of a page of equally sized cells: a fixed number of cells per row and rows
// per page, filling the client rectangle without gaps, scrolled by whole cells (a horizontal
// strip) or by whole rows.

#include <QPoint>
#include <QRect>

// The rectangle of page position p (0 top left, counting along the rows). Column and row
// edges are the client's size times the column (row) number over their count, truncated, so
// the cells tile the client exactly; positions past the page lie below it.
QRect CellPositionRect(const QRect& client, int cellsPerRow, int rows, int position);

// The page position whose rectangle holds point, any position from 0 up, also past the page;
// -1 when none does (the point is left of, right of or above the client).
int CellPositionAt(const QRect& client, int cellsPerRow, int rows, const QPoint& point);

// The largest index the top-left cell may have. A strip ends with its last cell at the end of
// the page (leaving one spare position); rows scroll until the last row is the top row's
// successor, so a last row that fills exactly is followed by one empty row.
int LargestFirstVisible(int count, int cellsPerRow, int rows, bool horizontal);

// The top-left index after a page down from first.
int PageDownTarget(int first, int count, int cellsPerRow, int rows);

// A scroll bar in the platform's terms: positions minimum 0 to maximum, page positions shown.
struct CellScrollInfo {
    int maximum = -1;
    int position = 0;
    int page = 0;
};
CellScrollInfo CellScrollInfoFor(int count, int first, int cellsPerRow, int rows, bool horizontal);
