/*
 * Describes the Orders mode, built once at the first call: its numbers, its menu entry and the
 * function that makes its frame.
 */
#include "modes/orders/ordersmode.h"

#include "modes/orders/ordersframe.h"

const ModeDescription& OrdersMode()
{
    static const ModeDescription description = [] {
        ModeDescription mode;
        mode.number = 2;
        mode.switchCommand = 35212;
        mode.menuItem = "&Orders\tShift+F4";
        mode.menuPlace = 2;
        mode.create = &MakeModeFrame<COrdersFrame>;
        return mode;
    }();
    return description;
}
