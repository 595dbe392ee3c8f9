/*
 * Builds the mode's description once, at the first call, and returns a reference to that same
 * object from then on.
 */
#include "modes/match/matchmode.h"

#include "modes/match/matchframe.h"

const ModeDescription& MatchMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 5;
        mode.switchCommand = 33204;
        mode.menuItem = "&Match\tShift+F5";
        mode.menuPlace = 4;
        mode.create = &MakeModeFrame<CMatchFrame>;
        return mode;
    }();
    return description;
}
