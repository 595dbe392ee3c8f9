#pragma once

// The grid of the order lists on the Orders view's pages (orders, text, retouching).

class CGridCtrl;
class QString;

// A read-only list grid in 8 point type under one heading row: a narrow marker column, a wide
// first column and a second that fills the rest; the grid is named by its id.
void SetUpOrderListGrid(CGridCtrl& grid, int id, const QString& firstHeading, const QString& secondHeading);
