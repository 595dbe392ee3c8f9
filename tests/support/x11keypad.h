#pragma once

// Ctrl with the keypad's plus or minus as Qt on X11 hands the press to a widget: Qt's key with
// the keypad flag its X11 platform sets, and the X key code, key symbol and modifier state,
// with Num Lock on or off, sent as a spontaneous key press. Where Qt matches a shortcut to it
// the shortcut runs; where Qt on X11 misses the keypad shortcut, the press reaches the focused
// widget as it is, and the mode has to run the command itself.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QWidget>

#include <ostream>

namespace testsupport {

struct X11KeypadPress {
    const char* name;
    Qt::Key key; // Qt::Key_Plus or Qt::Key_Minus
    bool numLock;
};

inline void PrintTo(const X11KeypadPress& press, std::ostream* os)
{
    *os << press.name;
}

// Ctrl+Num+ and Ctrl+Num- with Num Lock on and off.
inline const X11KeypadPress kX11KeypadPresses[] = {
    {"Ctrl+Num+ with Num Lock on", Qt::Key_Plus, true},
    {"Ctrl+Num- with Num Lock on", Qt::Key_Minus, true},
    {"Ctrl+Num+ with Num Lock off", Qt::Key_Plus, false},
    {"Ctrl+Num- with Num Lock off", Qt::Key_Minus, false},
};

// Presses and releases the key on the widget.
inline void SendX11KeypadPress(QWidget* widget, const X11KeypadPress& press)
{
    constexpr quint32 kControlMask = 0x04, kNumLockMask = 0x10;
    const bool plus = press.key == Qt::Key_Plus;
    const quint32 keyCode = plus ? 86 : 82;        // KP_Add, KP_Subtract on a PC keyboard
    const quint32 keySym = plus ? 0xFFAB : 0xFFAD; // XK_KP_Add, XK_KP_Subtract
    const quint32 state = kControlMask | (press.numLock ? kNumLockMask : 0);
    const Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::KeypadModifier;
    const QString text = plus ? QStringLiteral("+") : QStringLiteral("-");
    QKeyEvent down(QEvent::KeyPress, press.key, modifiers, keyCode, keySym, state, text);
    QKeyEvent up(QEvent::KeyRelease, press.key, modifiers, keyCode, keySym, state, text);
    QSpontaneKeyEvent::setSpontaneous(&down);
    QSpontaneKeyEvent::setSpontaneous(&up);
    QCoreApplication::sendEvent(widget, &down);
    QCoreApplication::sendEvent(widget, &up);
    QCoreApplication::processEvents();
}

} // namespace testsupport
