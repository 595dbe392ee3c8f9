/*
 * Gives views that show a list in a grid of cells their shared layout commands: the bar, the check
 * marks and the handling of each click. The view passes its own command ids and keeps its state in
 * a CCellArrange, which every function here reads or updates. A click goes through
 * RunCellLayoutCommand, which changes that state and then lets the view react through its
 * callbacks.
 */
#include "modes/common/celllayout.h"

#include "controls/alphatoolbar.h"
#include "controls/cellsizepopup.h"
#include "controls/dialogunits.h"
#include "controls/ownercellctl.h"
#include "foundation/geometry.h"

#include <QApplication>
#include <QFont>

#include <algorithm>

QToolBar* BuildCellLayoutBar(QWidget* view, const CellLayoutCommands& ids, const CellLayoutBarLook& look,
                             const CellLayoutTexts& texts, std::function<void(int id)> click)
{
    std::vector<CommandItem> buttons = {
        CommandItem{ids.arrangeOff, texts.arrangeOff}.Picture(":/icons/24/image"),
        CommandItem{ids.arrangeOn, texts.arrangeOn}.Picture(":/icons/24/images"),
        CommandItem{ids.cellSize, texts.cellSize}.Picture(":/icons/24/toolbox"),
        CommandItem{ids.lockCellSize, texts.lockCellSize}.Picture(":/icons/24/link"),
    };
    // Position 2 puts the separator between the two arrange buttons and the two size buttons.
    if (look.separated)
        buttons.insert(buttons.begin() + 2, CommandSeparator());
    CAlphaToolBar* bar = BuildToolBar(view, buttons, std::move(click), look.pictureSize);
    bar->setWindowTitle(QString());
    return bar;
}

QFont CellTextFont(double dialogUnits)
{
    QFont font = QApplication::font();
    // Eight dialog units make one base height: with a base of 16 pixels, 8 units give 16 pixels,
    // while 2 units give 4 and are raised to 6.
    font.setPixelSize(std::max(6, int(dialogUnits * GetDialogBaseUnits().y / 8)));
    font.setWeight(QFont::Normal);
    return font;
}

std::optional<bool> CellLayoutChecked(const CellLayoutCommands& ids, const CCellArrange& arrange, int id)
{
    if (id == ids.arrangeOff)
        return !arrange.Arrange;
    if (id == ids.arrangeOn)
        return arrange.Arrange;
    if (id == ids.lockCellSize)
        return arrange.IsLocked;
    // No value means that the id has no check state, as for the cell-size command, which differs
    // from being unchecked.
    return std::nullopt;
}

void ApplyCellGrid(COwnerCellCtl& list, CCellArrange& arrange, int largestAcross, int largestDown)
{
    const QSize grid = arrange.GetGrid(list.ClientRect(), largestAcross, largestDown);
    list.SetCellLayout(grid.width(), grid.height());
}

bool PickCellGrid(QWidget& view, COwnerCellCtl& list, CCellArrange& arrange, CellGridStart start)
{
    const int inset = DialogUnitsToPixelsX(10);
    const QPoint at = view.mapToGlobal(QPoint(view.rect().left() + inset, view.rect().bottom() - inset));
    CCellSizeCtl popup;
    if (start == CellGridStart::Shown) {
        const QSize grid = arrange.GetGrid(list.ClientRect(), popup.GetMaximumAcross(), popup.GetMaximumDown());
        popup.across = grid.width();
        popup.down = grid.height();
    } else {
        // A profile written on a larger screen may hold more cells than the pop-up offers here.
        popup.across = std::clamp(arrange.NoAcross, 1, popup.GetMaximumAcross());
        popup.down = std::clamp(arrange.NoDown, 1, popup.GetMaximumDown());
    }
    // Cancelling leaves both the list and the arrangement as they were.
    if (!popup.Track(at, &view))
        return false;
    // A single cell switches arranging off but keeps the stored counts, so the last larger grid is
    // not lost.
    if (popup.across * popup.down == 1) {
        list.SetCellLayout(1, 1);
        arrange.Arrange = false;
    } else {
        list.SetCellLayout(popup.across, popup.down);
        arrange.NoAcross = popup.across;
        arrange.NoDown = popup.down;
        arrange.Arrange = true;
    }
    return true;
}

bool RunCellLayoutCommand(int id, const CellLayoutCommands& ids, QWidget& view, COwnerCellCtl& list,
                          CCellArrange& arrange, CellGridStart start, const std::function<void()>& relayout,
                          const std::function<void()>& changed)
{
    if (id == ids.arrangeOff || id == ids.arrangeOn) {
        arrange.Arrange = id == ids.arrangeOn;
        // Called without a test, so relayout must be set; changed may be empty and is not called
        // for these two commands.
        relayout();
        return true;
    }
    if (id == ids.cellSize) {
        if (PickCellGrid(view, list, arrange, start) && changed)
            changed();
        // A cancelled pop-up still counts as handled; false is only for ids that are not layout
        // commands.
        return true;
    }
    if (id == ids.lockCellSize) {
        ToggleCellSizeLock(list, arrange);
        if (changed)
            changed();
        return true;
    }
    return false;
}

void ToggleCellSizeLock(const COwnerCellCtl& list, CCellArrange& arrange)
{
    arrange.IsLocked = !arrange.IsLocked;
    if (arrange.IsLocked) {
        const QRect client = list.ClientRect();
        // Locking records the present cell size: 802 pixels over 4 cells give 200, the remainder
        // dropped. A count of zero is taken as one to avoid dividing by zero. Unlocking leaves the
        // recorded size in place.
        arrange.LockedX = client.width() / std::max(1, arrange.NoAcross);
        arrange.LockedY = client.height() / std::max(1, arrange.NoDown);
    }
}
