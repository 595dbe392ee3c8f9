#pragma once

// The file buttons of a mode's tool bar run the main window's File items and are grey while
// those are: the checks every mode frame with such buttons shares.

#include "modes/common/modedescription.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace filebuttonstest {

inline std::vector<int> ButtonIds(const QToolBar& bar)
{
    std::vector<int> ids;
    for (const QAction* action : bar.actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

inline QAction* Button(const QToolBar& bar, int id)
{
    for (QAction* action : bar.actions()) {
        if (!action->isSeparator() && action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

inline void Click(QToolBar& bar, int id)
{
    QWidget* button = bar.widgetForAction(Button(bar, id));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Shows a Frame of the job in a window whose File menu holds the items, routed to the frame as
// the main window routes its commands, and checks the buttons (laid out as `ids`) run them and
// follow their states while the mode is current.
template <class Frame, class Job>
void ExpectFileButtonsRunWindowItems(Job& job, const std::vector<int>& ids)
{
    QWidget window;
    auto* file = new QMenu(&window);
    std::map<int, int> runs;
    for (int id : {57600, 57601, 57603}) {
        QAction* item = file->addAction(QString::number(id));
        item->setData(id);
        QObject::connect(item, &QAction::triggered, [&runs, id] { ++runs[id]; });
    }
    file->actions().at(1)->setEnabled(false);
    const auto item = [file](int id) -> QAction* {
        for (QAction* action : file->actions()) {
            if (action->data().toInt() == id)
                return action;
        }
        return nullptr;
    };
    ModeCommandRouter router{[item](int id) {
                                 QAction* action = item(id);
                                 if (!action || !action->isEnabled())
                                     return false;
                                 action->trigger();
                                 return true;
                             },
                             [item](int id) { return item(id) && item(id)->isEnabled(); }};
    auto* frame = new Frame(ModeContext(job.Document(), &job.AppEvents(), std::move(router)), &window);
    window.resize(1000, 520);
    window.show();
    frame->Activate();
    QToolBar& bar = *frame->GetToolBar();

    ASSERT_EQ(ButtonIds(bar), ids);
    EXPECT_TRUE(Button(bar, 57600)->isEnabled());
    EXPECT_FALSE(Button(bar, 57601)->isEnabled());

    Click(bar, 57600);
    Click(bar, 57601);
    EXPECT_EQ(runs, (std::map<int, int>{{57600, 1}}));

    // The window's item changes state on its own; the button follows while the mode is current.
    file->actions().at(1)->setEnabled(true);
    file->actions().at(2)->setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(Button(bar, 57601)->isEnabled(), 2000);
    EXPECT_FALSE(Button(bar, 57603)->isEnabled());
    Click(bar, 57601);
    EXPECT_EQ(runs, (std::map<int, int>{{57600, 1}, {57601, 1}}));
    frame->Deactivate();
}

// A frame shown without a window to route to: its file buttons are grey and run nothing.
inline void ExpectFileButtonsGreyWithoutWindowItems(QToolBar& bar)
{
    for (int id : {57600, 57601, 57603}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Button(bar, id)->isEnabled());
        // Its own button is no item of the window: a run would call itself for ever.
        Button(bar, id)->setEnabled(true);
        Button(bar, id)->trigger();
    }
}

} // namespace filebuttonstest
