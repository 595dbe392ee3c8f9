#include "modes/groupnames/groupnamesmode.h"

#include "modes/groupnames/groupnamesframe.h"

const ModeDescription& GroupNamesMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 6;
        mode.switchCommand = 33208;
        mode.menuItem = "&Group names";
        mode.menuPlace = 7;
        mode.beginsMenuGroup = true;
        // F6 switches to this mode while it is current, and Shift+F5 does nothing here.
        mode.keyRemaps = {{"F6", mode.switchCommand}, {"Shift+F5", 0}};
        mode.create = &MakeModeFrame<CGroupNamesFrame>;
        return mode;
    }();
    return description;
}
