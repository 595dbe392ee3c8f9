/*
 * Builds the template designer's mode description on the first call and returns that same constant
 * record from then on, so a caller may hold the reference for as long as the program runs.
 */
#include "modes/designer/designermode.h"

#include "modes/designer/designerframe.h"

const ModeDescription& DesignerMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 7;
        mode.switchCommand = 33201;
        mode.menuItem = "&Template designer\tF10";
        mode.menuPlace = 6;
        // The File menu's keys open, make and save designs here.
        mode.keyRemaps = {
            {"Ctrl+N", CDesignerFrame::CmdNew}, {"Ctrl+O", CDesignerFrame::CmdOpen}, {"Ctrl+S", CDesignerFrame::CmdSave}};
        mode.create = &MakeModeFrame<CDesignerFrame>;
        return mode;
    }();
    return description;
}
