#pragma once

// Mouse and key events sent to a widget as the window system would deliver them (through
// the application, so event filters see them too).

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace controlstest {

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons held = Qt::NoButton)
{
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        held |= button;
    if (type == QEvent::MouseMove)
        button = Qt::NoButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* widget, QPoint at) { Mouse(widget, QEvent::MouseButtonPress, at); }
inline void Release(QWidget* widget, QPoint at) { Mouse(widget, QEvent::MouseButtonRelease, at); }
// A move with the left button held down.
inline void Drag(QWidget* widget, QPoint at) { Mouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
// A move with no button down.
inline void Hover(QWidget* widget, QPoint at) { Mouse(widget, QEvent::MouseMove, at); }
inline void DoubleClick(QWidget* widget, QPoint at)
{
    Press(widget, at);
    Release(widget, at);
    Mouse(widget, QEvent::MouseButtonDblClick, at);
    Release(widget, at);
}

inline void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

} // namespace controlstest
