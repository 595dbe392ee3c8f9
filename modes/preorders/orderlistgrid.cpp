/*
 * Sets up order grids in two layers: the frame gives list mode, font and title row, and the list
 * call adds its own flags, widths and headings.
 */
#include "modes/preorders/orderlistgrid.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "document/ui/gridrows.h"

void SetUpOrderGridFrame(CGridCtrl& grid, int columns, double headingHeight, double markerWidth)
{
    grid.m_listMode = true;
    grid.m_headerSort = false;
    QFont font = grid.font();
    font.setPointSize(8);
    grid.SetGridFont(font);
    SetUpTitledGrid(grid, columns, headingHeight, markerWidth);
}

void SetUpOrderListGrid(CGridCtrl& grid, int id, const QString& firstHeading, const QString& secondHeading)
{
    grid.setObjectName(QString::number(id));
    grid.m_editable = false;
    grid.m_singleRowSelection = false;
    // The frame gets the column count of 3 first; the widths and headings below are for columns 1
    // and 2 of it.
    SetUpOrderGridFrame(grid, 3, 9, 7.5);
    grid.SetColumnWidth(1, DialogUnitsToPixelsX(128));
    grid.SetItemText(0, 1, firstHeading);
    grid.SetItemText(0, 2, secondHeading);
    grid.SetFillColumn(2);
}
