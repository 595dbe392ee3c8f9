/*
 * Translates the mouse buttons and modifier keys Qt reports as held into one MK_ mask, each bit
 * tested independently: left button with Shift gives 0x01 | 0x04 = 0x05.
 */
#include "controls/keystate.h"

DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    state |= buttons & Qt::LeftButton ? MK_LBUTTON : 0;
    state |= buttons & Qt::RightButton ? MK_RBUTTON : 0;
    state |= buttons & Qt::MiddleButton ? MK_MBUTTON : 0;
    state |= modifiers & Qt::ShiftModifier ? MK_SHIFT : 0;
    state |= modifiers & Qt::ControlModifier ? MK_CONTROL : 0;
    state |= modifiers & Qt::AltModifier ? MK_ALT : 0;
    return state;
}
