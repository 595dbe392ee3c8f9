#include "modes/poses/posesmode.h"

#include "modes/poses/posesframe.h"

const ModeDescription& PosesMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 4;
        mode.switchCommand = 35211;
        mode.menuItem = "&Poses\tF6";
        mode.menuPlace = 5;
        // The pose tools stay at hand while a long task runs; hidden, the mode takes no commands.
        mode.usableWhileBusy = true;
        mode.askedWhileInactive = false;
        mode.create = &MakeModeFrame<CPosesFrame>;
        return mode;
    }();
    return description;
}
