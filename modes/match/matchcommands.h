#pragma once

// The Match mode's command ids; its Find commands, which the Images mode answers too, are
// in modes/common/commandids.h.

#include "modes/common/commandids.h"

namespace MatchCommand {
enum : int {
    ArrangeOff = 33701,
    ArrangeOn = 33702,
    CellSize = 33703,
    LockCellSize = 33704,
    MoveRight = 33708,
    MoveLeft = 33709,
    SlideRight = 33710,
    SlideLeft = 33711,
    Lock = 33712,
    RemoveObject = 33713,
    MatchMiscellaneous = 33714,
    ChangeMiscellaneous = 33715,
    MatchFolder = 33716,
    MatchSubject = 33717,
    ViewNumbers = 33718,
    ViewTags = 33719,
    ViewCameraCards = 33720,
    RemoveBlanks = 33721,
    LockTable = 33722,
    MarkPrimary = 33727,
    RemoveAllObjects = 33729,
    MatchFamily = 33730,
};
} // namespace MatchCommand
