/*
 * Works out where items go on a sheet and which entries land on which page, as functions that
 * share no state. Lengths leave in the arrangement's units, each block given by its centre. Both
 * block functions number their cells through BlockCell, so block n on the mirrored back belongs to
 * block n on the front, and DistributeEntries can fill pages by that number alone.
 */
#include "render/sheetlayout.h"

#include <algorithm>
#include <cmath>

using namespace ovuImage;

void SheetItemSize(const SheetArrangement& arrangement, const TOvuSize& plate, double* width, double* height)
{
    // Conversion comes before comparing, and the plate's own orientation is ignored: 4 x 6 and 6 x
    // 4 both give 6 x 4 for landscape and 4 x 6 for portrait.
    const double w = ConvertUnits(plate.width, plate.units, arrangement.Units);
    const double h = ConvertUnits(plate.height, plate.units, arrangement.Units);
    *width = arrangement.Landscape ? std::max(w, h) : std::min(w, h);
    *height = arrangement.Landscape ? std::min(w, h) : std::max(w, h);
}

TOvuSize PlainPageSize(const SheetArrangement& a, const TOvuSize* plate)
{
    if (a.FixedPageSize)
        return TOvuSize{a.Units, a.PageWidth, a.PageHeight, 0};
    if (!plate)
        return TOvuSize{UNITS_INCH, 0, 0, 0};
    double itemWidth = 0;
    double itemHeight = 0;
    SheetItemSize(a, *plate, &itemWidth, &itemHeight);
    // Gaps lie only between items, hence the minus one: 3 across of width 2 with margin 1 and gap
    // 0.5 give 6 + 2 + 1 = 9.
    return TOvuSize{a.Units, a.Across * itemWidth + 2 * a.LeftMargin + (a.Across - 1) * a.ColumnGap,
                    a.Down * itemHeight + 2 * a.TopMargin + (a.Down - 1) * a.RowGap, 0};
}

namespace {

// Column and row of the n-th block by the flow.
void BlockCell(const SheetArrangement& a, int n, int across, int down, int* column, int* row)
{
    // With 3 across and 2 down, block 4 is column 2, row 0 when flowing down, but column 1, row 1
    // otherwise.
    if (a.Flow == SheetArrangement::FlowDown) {
        *column = n / down;
        *row = n % down;
    } else {
        *column = n % across;
        *row = n / across;
    }
}

} // namespace

QVector<OvuFrame> PlainPageBlocks(const SheetArrangement& a, double pageWidth, const TOvuSize& plate, int side)
{
    QVector<OvuFrame> blocks;
    if (!a.CountsFit())
        return blocks;
    double iw = 0;
    double ih = 0;
    SheetItemSize(a, plate, &iw, &ih);
    const bool back = side == SheetBack;
    const double stepX = back ? -(iw + a.ColumnGap) : iw + a.ColumnGap;
    const double stepY = ih + a.RowGap;
    // Three items of width 2 with margin 1 and gap 0.5 on a page 9 wide have their front centres
    // at 2, 4.5, 7 and their back centres at 7, 4.5, 2, so equal numbers meet when the sheet is
    // turned over sideways.
    const double firstX = back ? pageWidth - a.LeftMargin - iw / 2 : a.LeftMargin + iw / 2;
    const double firstY = a.TopMargin + ih / 2;
    const int count = a.Across * a.Down;
    blocks.reserve(count);
    for (int n = 0; n < count; ++n) {
        int column = 0;
        int row = 0;
        BlockCell(a, n, a.Across, a.Down, &column, &row);
        blocks.append(OvuFrame{a.Units, firstX + column * stepX, firstY + row * stepY, iw, ih, 0});
    }
    return blocks;
}

QVector<OvuFrame> GridBlocks(const SheetArrangement& a, const OvuFrame& grid, int columns, int rows,
                             double pageWidth, int side)
{
    QVector<OvuFrame> blocks;
    if (columns <= 0 || rows <= 0)
        return blocks;
    const double cw = grid.width / columns;
    const double ch = grid.height / rows;
    double x0 = 0;
    double y0 = 0;
    RotatePoint(grid.cx - grid.width / 2, grid.cy - grid.height / 2, grid.cx, grid.cy, grid.angle, &x0, &y0);
    const bool back = side == SheetBack;
    const double stepX = back ? -cw : cw;
    const double firstX = back ? pageWidth - x0 - cw / 2 : x0 + cw / 2;
    const double firstY = y0 + ch / 2;
    for (int n = 0; n < columns * rows; ++n) {
        int column = 0;
        int row = 0;
        BlockCell(a, n, columns, rows, &column, &row);
        blocks.append(OvuFrame{a.Units, firstX + column * stepX, firstY + row * ch, cw, ch, 0});
    }
    return blocks;
}

QVector<SheetEntryPage> DistributeEntries(const QVector<SheetEntry>& entries, int blocks, bool stacked, bool duplex)
{
    QVector<SheetEntryPage> pages;
    if (blocks <= 0)
        return pages;
    if (stacked) {
        const int n = entries.size();
        // Rounds up, so 5 entries on 2 blocks need 3 pages: page 0 gets entries 0 and 3, page 1
        // gets 1 and 4, page 2 only 2. Cutting the pile then leaves stacks in running order.
        const int pageCount = (n + blocks - 1) / blocks;
        pages.resize(pageCount);
        for (int j = 0; j < n; ++j)
            pages[j % pageCount].append(entries[j]);
    } else {
        pages.resize(1);
        for (const SheetEntry& entry : entries) {
            if (entry.IsBreak()) {
                pages.append(SheetEntryPage());
                continue;
            }
            // Checked only when an entry arrives, so a last page that is exactly full is followed
            // by no blank one.
            if (pages.last().size() >= blocks)
                pages.append(SheetEntryPage());
            pages.last().append(entry);
        }
        // No entries at all give no page.
        if (pages.size() == 1 && pages[0].isEmpty())
            pages.clear();
    }
    if (duplex) {
        QVector<SheetEntryPage> both;
        both.reserve(pages.size() * 2);
        for (const SheetEntryPage& page : pages) {
            both.append(page);
            both.append(page);
        }
        pages = both;
    }
    return pages;
}
