#pragma once

// The geometry of a sheet: the page size and the blocks (where items go) of a plain page
// or of a layout design's grid, for the front and the mirrored back side; and how a list of
// entries is laid out over pages of blocks.

#include "foundation/objectid.h"
#include "imaging/objects/frames.h"
#include "render/sheetdesigns.h"

#include <QList>
#include <QVector>

enum : int { SheetFront = 0, SheetBack = 1 };

// The size of one item in the arrangement's units: the plate's extent laid portrait or
// landscape.
void SheetItemSize(const SheetArrangement& arrangement, const ovuImage::TOvuSize& plate, double* width,
                   double* height);

// The page size of a plain page: the fixed size, or the items with margins (counted twice)
// and gaps; in the arrangement's units, turn 0. An automatic size without a plate is
// {3, 0, 0}.
ovuImage::TOvuSize PlainPageSize(const SheetArrangement& arrangement, const ovuImage::TOvuSize* plate);

// The blocks of a plain page of the given width (arrangement units), row by row or column
// by column by the flow; the back side mirrors the columns across the page. None for counts
// that do not fit a sheet.
QVector<ovuImage::OvuFrame> PlainPageBlocks(const SheetArrangement& arrangement, double pageWidth,
                                            const ovuImage::TOvuSize& plate, int side);

// The cells of a layout's grid as blocks: `grid` is the grid's absolute frame in the
// arrangement's units, `pageWidth` the layout's width in them.
QVector<ovuImage::OvuFrame> GridBlocks(const SheetArrangement& arrangement, const ovuImage::OvuFrame& grid,
                                       int columns, int rows, double pageWidth, int side);

// One place on a page: a subject and an image; both empty for a page break.
struct SheetEntry {
    CObjectID subject;
    CObjectID image;
    bool IsBreak() const { return subject.IsEmpty() && image.IsEmpty(); }
    bool operator==(const SheetEntry& o) const { return subject == o.subject && image == o.image; }
    bool operator<(const SheetEntry& o) const
    {
        return subject < o.subject || (!(o.subject < subject) && image < o.image);
    }
};
using SheetEntryPage = QVector<SheetEntry>;

// Lays entries over pages of `blocks` places. Stacked: entry j goes to page j mod P at place
// j div P (breaks take a place). Otherwise in order, a break starting a new page. With
// duplex each page is followed by its back, a copy of it. No blocks: no pages.
QVector<SheetEntryPage> DistributeEntries(const QVector<SheetEntry>& entries, int blocks, bool stacked,
                                          bool duplex);
