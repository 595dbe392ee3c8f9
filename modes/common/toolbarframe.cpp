/*
 * Hands the frame menu rules whose marks come from IsCommandChecked.
 */
#include "modes/common/toolbarframe.h"

MenuRules CToolBarModeFrame::CommandRules()
{
    return MarksWhileChecked([this](int id) { return IsCommandChecked(id); });
}
