#pragma once

// The standard Edit commands by name, which the modes' views and pages answer alike (how the
// shared ones show: SharedLook in panecommands.h).

#include "controls/gridctrl.h"

namespace EditCommand {
enum : int {
    Delete = 32811,
    Rename = 32815,
    Clear = 57632,
    Copy = kIdEditCopy,
    Cut = kIdEditCut,
    Paste = kIdEditPaste,
    SelectAll = kIdEditSelectAll,
    Undo = 57643,
    Redo = 57644,
};
} // namespace EditCommand
