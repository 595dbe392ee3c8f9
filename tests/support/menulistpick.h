#pragma once

// Picks a choice of a menu list as a user does: a click on the list opens its menu, and the
// item with the text is chosen from it.

#include "controls/menulist.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// The texts of the choices, in order.
inline QStringList MenuListTexts(const CMenuList* list)
{
    QStringList texts;
    for (int i = 0; i < list->GetCount(); ++i)
        texts << list->GetItemText(i);
    return texts;
}

inline void PickMenuListText(CMenuList* list, const QString& text)
{
    ASSERT_NE(list, nullptr);
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                picked = true;
                return;
            }
        menu->close();
    });
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(picked) << "no choice " << text.toStdString() << " in the menu";
}
