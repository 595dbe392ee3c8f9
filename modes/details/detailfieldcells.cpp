#include "modes/details/detailfieldcells.h"

#include "controls/gridctrl.h"
#include "document/details/details.h"

DetailGridCell DetailGridCellOf(LONG fieldType, bool oneLineRows)
{
    const DetailFieldKind& kind = DetailKind(fieldType);
    const int type = oneLineRows && kind.gridCell == GVT_MULTILINE ? GVT_TEXT : kind.gridCell;
    return {type, kind.gridDecimals};
}

namespace {

bool IsTextCell(int type)
{
    return type == GVT_TEXT || type == GVT_MULTILINE;
}

} // namespace

void ShowDetailValue(CGridCtrl& grid, int row, int column, LONG fieldType, const VARIANT& value)
{
    const DetailFieldKind& kind = DetailKind(fieldType);
    if (IsTextCell(kind.gridCell)) {
        grid.SetItemText(row, column, VariantToDisplayText(value));
        return;
    }
    QVariant cell = DetailCellValue(kind, value);
    if (!cell.isValid() && kind.gridCell == GVT_CHECKBOX)
        cell = false;
    if (cell.isValid()) {
        grid.SetItemValue(row, column, cell);
    } else {
        // A stored value that is no value of the kind still shows what it is.
        grid.SetItemValue(row, column, QVariant());
        grid.SetItemText(row, column, VariantToDisplayText(value));
    }
}

VARIANT ReadDetailValue(const CGridCtrl& grid, int row, int column, LONG fieldType)
{
    const DetailFieldKind& kind = DetailKind(fieldType);
    if (IsTextCell(kind.gridCell))
        return DetailValueOfCell(kind, grid.GetItemText(row, column));
    const QVariant cell = grid.GetItemValue(row, column);
    if (cell.isValid())
        return DetailValueOfCell(kind, cell);
    // A cell left with text and no value holds text that reads as none of the kind.
    return DetailValueOfCell(kind, grid.GetItemText(row, column));
}
