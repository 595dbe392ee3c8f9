#pragma once

// The layout commands of a view of thumbnail cells as rows of the view's commands: arranging
// off and on, the cell-size pop-up and the cell-size lock, each marked as the arrangement is.

#include "modes/common/celllayout.h"
#include "modes/common/commandtable.h"

#include <functional>
#include <vector>

struct CCellArrange;
class COwnerCellCtl;
class QWidget;

// `list` is the view's pointer to its cell list, read when a command runs (the rows may be
// made before the list). `usable` says whether the view offers the commands now (none:
// always); `relayout` and `changed` as RunCellLayoutCommand takes them.
std::vector<CommandHandler> CellLayoutRows(const CellLayoutCommands& ids, QWidget& view, COwnerCellCtl* const& list,
                                           CCellArrange& arrange, CellGridStart start, std::function<void()> relayout,
                                           std::function<void()> changed, std::function<bool()> usable = {});
