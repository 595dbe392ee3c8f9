/*
 * Converts between cell positions, rectangles and scroll values with integer arithmetic and no
 * stored state. cellsPerRow and rows are divisors and must not be 0.
 */
#include "controls/celllayout.h"

#include <algorithm>

// Each edge is worked out from the full size, which spreads the remainder: a width of 100 in 3
// columns has edges 0, 33, 66 and 100.
QRect CellPositionRect(const QRect& client, int cellsPerRow, int rows, int position)
{
    const int column = position % cellsPerRow;
    const int row = position / cellsPerRow;
    const int w = client.width();
    const int h = client.height();
    const int left = client.left() + w * column / cellsPerRow;
    const int right = client.left() + w * (column + 1) / cellsPerRow;
    const int top = client.top() + h * row / rows;
    const int bottom = client.top() + h * (row + 1) / rows;
    return QRect(left, top, right - left, bottom - top);
}

int CellPositionAt(const QRect& client, int cellsPerRow, int rows, const QPoint& point)
{
    const int w = client.width();
    const int h = client.height();
    const int x = point.x() - client.left();
    const int y = point.y() - client.top();
    if (w <= 0 || h <= 0 || x < 0 || x >= w || y < 0)
        return -1;
    // The truncated edges differ from the plain quotient by less than a cell: look at the
    // neighbours too.
    const long long guessColumn = (long long)x * cellsPerRow / w;
    const long long guessRow = (long long)y * rows / h;
    int column = -1;
    // At width 100 with 3 columns, x = 66 gives a guess of 1, though column 2 starts at 66.
    for (long long c = std::max(0LL, guessColumn - 1); c <= guessColumn + 1 && c < cellsPerRow; ++c) {
        if (w * c / cellsPerRow <= x && x < w * (c + 1) / cellsPerRow) {
            column = int(c);
            break;
        }
    }
    int row = -1;
    // No upper limit on the row, since positions below the page count too.
    for (long long r = std::max(0LL, guessRow - 1); r <= guessRow + 1; ++r) {
        if ((long long)h * r / rows <= y && y < (long long)h * (r + 1) / rows) {
            row = int(r);
            break;
        }
    }
    if (column < 0 || row < 0)
        return -1;
    return row * cellsPerRow + column;
}

// With 10 items, 4 to a row, a strip of one row gives 7 and two scrolling rows give 4. Fewer items
// than a page can give a negative result.
int LargestFirstVisible(int count, int cellsPerRow, int rows, bool horizontal)
{
    if (horizontal)
        return count + 1 - cellsPerRow * rows;
    return count - count % cellsPerRow - (rows - 1) * cellsPerRow;
}

// Moves a whole page only while items remain beyond the new page: with pages of 8 and 17 items, 0
// leads to 8.
int PageDownTarget(int first, int count, int cellsPerRow, int rows)
{
    const int page = cellsPerRow * rows;
    if (first + 2 * page < count)
        return first + page;
    return count - (rows - 1) * cellsPerRow;
}

// Horizontal values count cells, vertical ones count rows: 10 items at 4 to a row have a maximum
// of 2. No items give -1, an empty range.
CellScrollInfo CellScrollInfoFor(int count, int first, int cellsPerRow, int rows, bool horizontal)
{
    CellScrollInfo info;
    const bool single = cellsPerRow * rows < 2;
    if (horizontal) {
        info.maximum = single ? count - 1 : count;
        info.position = first;
        info.page = cellsPerRow;
    } else {
        info.maximum = single ? count / cellsPerRow - 1 : count / cellsPerRow;
        info.position = first / cellsPerRow;
        info.page = rows;
    }
    if (count == 0)
        info.maximum = -1;
    return info;
}
