#pragma once

// The file buttons of a mode's tool bar stand for the main window's File menu items: a click
// runs the item and the button is enabled while the item is. The main window keeps its items'
// states current; a mode frame finds them by command id among its window's actions.

#include "foundation/myexception.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <optional>

inline bool IsFileButton(int id)
{
    return id == 57600 || id == 57601 || id == 57603;
}

inline QAction* FindWindowCommand(const QWidget& frame, int id, const QToolBar& own)
{
    for (QAction* action : frame.window()->findChildren<QAction*>()) {
        if (action->data().isValid() && action->data().toInt() == id && action->parent() != &own &&
            !own.actions().contains(action))
            return action;
    }
    return nullptr;
}

// Runs the window's item of a file button when it is enabled; false when there is none to run.
inline bool RunWindowCommand(const QWidget& frame, int id, const QToolBar& own)
{
    QAction* item = FindWindowCommand(frame, id, own);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// A click on a file button runs the window's item; any other button goes to the frame's own
// handler.
template <class OnCommand>
void ConnectToolButton(QWidget& frame, QAction& action, const QToolBar& own, int id, OnCommand onCommand)
{
    QObject::connect(&action, &QAction::triggered, &frame, [&frame, &own, id, onCommand] {
        if (IsFileButton(id))
            RunCommand([&] { RunWindowCommand(frame, id, own); });
        else
            onCommand(id);
    });
}

// The file buttons follow the main window's items, whose states change without the frame
// hearing of it: a timer, started while the mode is shown, runs the frame's update.
template <class Update>
QTimer* FollowWindowCommands(QWidget& frame, Update update)
{
    auto* timer = new QTimer(&frame);
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, &frame, [update] { RunCommand([&] { update(); }); });
    return timer;
}

// Enables each button of a mode's tool bar: a file button while the window's item is, any
// other as the frame answers for its command.
template <class Answer>
void EnableToolButtons(const QWidget& frame, const QToolBar& own, Answer answer)
{
    for (QAction* action : own.actions()) {
        if (action->isSeparator())
            continue;
        const int id = action->data().toInt();
        if (IsFileButton(id)) {
            const QAction* item = FindWindowCommand(frame, id, own);
            action->setEnabled(item && item->isEnabled());
        } else {
            const std::optional<bool> enabled = answer(id);
            action->setEnabled(enabled.value_or(false));
        }
    }
}
