#pragma once

// The file buttons of a mode's tool bar stand for the main window's File menu items: a click
// runs the item and the button is enabled while the item is. The main window keeps its items'
// states current; a mode frame finds them by command id among its window's actions.

#include <QAction>
#include <QToolBar>
#include <QWidget>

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

inline bool IsFileButton(int id)
{
    return id == 57600 || id == 57601 || id == 57603;
}
