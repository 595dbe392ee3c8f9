/*
 * Describes the Details mode once, at the first call: number, switch command, menu text and place,
 * and the function that makes its frame.
 */
#include "modes/details/detailsmode.h"

#include "modes/details/detailsframe.h"

const ModeDescription& DetailsMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 1;
        mode.switchCommand = 33202;
        mode.menuItem = "&Details\tF4";
        mode.menuPlace = 1;
        mode.create = &MakeModeFrame<CDetailsFrame>;
        return mode;
    }();
    return description;
}
