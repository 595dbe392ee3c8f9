#pragma once

// Printing a grid as a paginated table. The grid's OnBeginPrinting, OnPrint and OnEndPrinting
// (gridctrl.h) do the work; PrintGrid drives them over a printer or a PDF file the way an
// owner's print command does.

#include <QRect>

#include <vector>

class CGridCtrl;
class QPagedPaintDevice;

// What the owner and the grid tell each other about a print job.
struct GridPrintInfo {
    int pageCount = 0;   // set by OnBeginPrinting; 0 while unset
    int currentPage = 0; // 1-based, set by the owner before each OnPrint
    QRect drawRect;      // the band being drawn, in the page's logical units
};

// The first row index (into heights) of each page. A page breaks before the row that would
// push its rows past the available height; a row taller than that gets a page of its own, and
// rows of height 0 never start a page. Empty when there are no rows.
std::vector<int> GridPageStarts(const std::vector<int>& heights, int available);

// Prints every page of the grid on the device; the number of pages printed, 0 when the grid
// has nothing but heading rows. The cells keep their screen proportions whatever the device's
// resolution.
int PrintGrid(CGridCtrl& grid, QPagedPaintDevice& device);
