/*
 * Turns the four layout command ids into handler rows whose closures read the list pointer, the
 * arrangement and the view when a command is run or updated. The rows must not outlive any of the
 * three.
 */
#include "modes/common/celllayoutrows.h"

#include "controls/ownercellctl.h"
#include "foundation/geometry.h"

#include <QWidget>

std::vector<CommandHandler> CellLayoutRows(const CellLayoutCommands& ids, QWidget& view, COwnerCellCtl* const& list,
                                           CCellArrange& arrange, CellGridStart start, std::function<void()> relayout,
                                           std::function<void()> changed, std::function<bool()> usable)
{
    if (!usable)
        usable = [] { return true; };
    // The pointer itself is captured by reference, so it may be null here; it must be set by the
    // time a command runs.
    const auto run = [=, &view, &list, &arrange](int id) {
        return [=, &view, &list, &arrange] { RunCellLayoutCommand(id, ids, view, *list, arrange, start, relayout, changed); };
    };
    const auto mark = [ids, &arrange](int id) {
        return [ids, &arrange, id] { return CellLayoutChecked(ids, arrange, id).value_or(false); };
    };
    // The pop-up is off while the cells are locked. A lock can be released even in an empty view,
    // but set only in one with an area.
    return {
        {ids.arrangeOff, run(ids.arrangeOff), usable, mark(ids.arrangeOff)},
        {ids.arrangeOn, run(ids.arrangeOn), usable, mark(ids.arrangeOn)},
        {ids.cellSize, run(ids.cellSize), [usable, &arrange] { return usable() && !arrange.IsLocked; }, mark(ids.cellSize)},
        {ids.lockCellSize, run(ids.lockCellSize),
         [usable, &arrange, &view] { return usable() && (arrange.IsLocked || !view.rect().isEmpty()); },
         mark(ids.lockCellSize)},
    };
}
