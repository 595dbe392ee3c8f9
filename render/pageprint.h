#pragma once

// A page on paper: printed at its place on the sheet of paper (by the printer's placement
// code), or previewed fitted into a rectangle of a dialog with an optional frame.

#include "imaging/objects/frames.h"
#include "imaging/objects/imageobject.h"

#include <QRect>

class CPage;
class PrinterDevice;
class QPainter;
class RenderDevice;

// Where the page's frame lies on the paper (paper units; inches unless the paper is in
// abstract units, where the page is fitted into the paper keeping its proportions).
ovuImage::OvuFrame PagePlacementOnPaper(const ovuImage::TOvuSize& paper, const ovuImage::TOvuSize& page,
                                        int placement);

// What a printed page hands its objects: the design with its effects, without the outlines
// that only mark empty holders and grids on screen.
constexpr LONG kPrintDrawOptions = ovuImage::DRAW_NO_PLACEHOLDERS;

// Draws the final part of the page at its place; `device` is the paper's pixel rectangle.
void PrintPage(QPainter* painter, PrinterDevice& printer, const QRect& device, CPage& page,
               const ovuImage::TOvuSize& paper);

// The page on its paper fitted into the rectangle: frame style 0 none, 1 outline outside
// left and top, 2 grey outline, 3 outline with a folded corner; block 0 the whole page on
// white, another number that block alone over what is there.
void DrawPagePreview(QPainter* painter, RenderDevice& device, const QRect& rect, CPage& page,
                     const ovuImage::TOvuSize& paper, LONG options, int frameStyle, int block);
