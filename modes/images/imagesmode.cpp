/*
 * Describes the Images mode to the program, with its number, switch command, menu entry and frame
 * maker, built on the first call and shared afterwards.
 */
#include "modes/images/imagesmode.h"

#include "modes/images/imagesframe.h"

const ModeDescription& ImagesMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 3;
        mode.switchCommand = 33203;
        mode.menuItem = "&Images\tF5";
        mode.menuPlace = 3;
        // The mode a first run shows.
        mode.shownFirst = true;
        mode.create = &MakeModeFrame<CImagesFrame>;
        return mode;
    }();
    return description;
}
