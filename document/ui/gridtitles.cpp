/*
 * Writes a list of titles into row 0 of a grid, starting at column 0.
 */
#include "document/ui/gridtitles.h"

#include "controls/gridctrl.h"

void SetGridTitles(CGridCtrl& grid, const QStringList& titles, int leftColumn)
{
    for (int column = 0; column < titles.size(); ++column) {
        GridItem title;
        title.row = 0;
        title.column = column;
        title.mask = GVIF_TEXT | GVIF_FORMAT;
        title.text = titles.at(column);
        title.textIsNull = false;
        // A leftColumn outside the list, such as -1, leaves all titles centred.
        title.format = (column == leftColumn ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE;
        grid.SetItem(title);
    }
}
