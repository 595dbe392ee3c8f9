#pragma once

// The grids of the order lists on the Orders view's pages (orders, text, retouching).

class CGridCtrl;
class QString;

// What every order grid of the pages shares: a list grid in 8 point type without header sort,
// one heading row of the height and a marker column of the width (in dialog units).
void SetUpOrderGridFrame(CGridCtrl& grid, int columns, double headingHeight, double markerWidth);

// A read-only list grid in 8 point type under one heading row: a narrow marker column, a wide
// first column and a second that fills the rest; the grid is named by its id.
void SetUpOrderListGrid(CGridCtrl& grid, int id, const QString& firstHeading, const QString& secondHeading);
