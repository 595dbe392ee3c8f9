/*
 * Converts sizes in dialog units to pixels, each along its own axis.
 */
#include "controls/dialogmetrics.h"

#include "controls/dialogunits.h"

namespace {

int Odd(int pixels)
{
    // 6 gives 6 + 7 % 2 = 7; 7 gives 7 + 8 % 2 = 7.
    return pixels + (1 + pixels) % 2;
}

} // namespace

int Pixels(DialogSize size)
{
    const DialogBaseUnits base = GetDialogBaseUnits();
    return size.axis == DialogAxis::Horizontal ? base.ToPixelsX(size.units) : base.ToPixelsY(size.units);
}

QSize GridCheckBoxSize()
{
    return QSize(Odd(Pixels(GridCtrlSizes::CheckBoxWidth)), Odd(Pixels(GridCtrlSizes::CheckBoxHeight)));
}
