// A pane's commands as rows: a row the pane hears only at times, and the pane's own menus
// made of its rows.

#include "modes/common/panecommands.h"

#include "modes/common/commandids.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// A row heard only at times answers nothing at other times, so that the command goes on to
// the next pane; running it stays the row's business.
TEST(PaneCommands, ARowHeardOnlyAtTimesLeavesTheCommandToTheNextPaneMeanwhile)
{
    bool focused = false;
    bool enabled = true;
    int runs = 0;
    const PaneCommands pane({{1, [&] { ++runs; }, [&] { return enabled; }}, {2, [&] { ++runs; }}},
                            {{1, [&] { return focused; }}});
    struct Case {
        bool focused;
        bool enabled;
        std::optional<bool> answer;
    };
    for (const Case& c : {Case{false, true, std::nullopt}, Case{true, true, true}, Case{true, false, false}}) {
        focused = c.focused;
        enabled = c.enabled;
        EXPECT_EQ(pane.Update(1), c.answer) << c.focused << c.enabled;
    }
    EXPECT_EQ(pane.Update(2), true) << "a row heard always";
    EXPECT_EQ(pane.Update(3), std::nullopt) << "no row";
    focused = false;
    EXPECT_TRUE(pane.Run(1));
    EXPECT_FALSE(pane.Run(3));
    EXPECT_EQ(runs, 1);
}

QAction* Item(QMenu& menu, int id)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* popup = action->menu()) {
            if (QAction* found = Item(*popup, id))
                return found;
        } else if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

// The menu takes its texts from the rows and, each time it opens, their enabling and marks
// (or the pane's own marks where it gives them); a pick, in a sub-popup too, runs its command
// once.
TEST(PaneCommands, APaneMenuTakesTextsEnablingAndMarksFromTheRowsAndRunsAPickOnce)
{
    QWidget pane;
    bool enabled = true;
    bool checked = false;
    const CommandHandlers rows({{1, "&Open", [] {}, [&] { return enabled; }},
                                {2, "&Mark", [] {}, {}, [&] { return checked; }},
                                {3, "&Inner", [] {}}});
    std::vector<int> picked;
    QMenu* menu = MakePaneMenu(&pane, "Pane", {CommandRow(1), CommandSeparator(), CommandRow(2), {0, "&More", {CommandRow(3)}}},
                               rows, [&](int id) { picked.push_back(id); });
    ASSERT_NE(Item(*menu, 1), nullptr);
    EXPECT_EQ(Item(*menu, 1)->text(), QStringLiteral("&Open"));
    EXPECT_EQ(Item(*menu, 3)->text(), QStringLiteral("&Inner"));
    EXPECT_TRUE(Item(*menu, 1)->shortcut().isEmpty());

    enabled = false;
    checked = true;
    emit menu->aboutToShow();
    EXPECT_FALSE(Item(*menu, 1)->isEnabled());
    EXPECT_TRUE(Item(*menu, 2)->isChecked());
    EXPECT_FALSE(Item(*menu, 1)->isCheckable()) << "a row without a mark";
    enabled = true;
    checked = false;
    emit menu->aboutToShow();
    EXPECT_TRUE(Item(*menu, 1)->isEnabled());
    EXPECT_FALSE(Item(*menu, 2)->isChecked());

    Item(*menu, 3)->trigger();
    Item(*menu, 1)->trigger();
    EXPECT_EQ(picked, (std::vector<int>{3, 1}));

    // The pane's own marks stand in for the rows'.
    QMenu* own = MakePaneMenu(&pane, "Own", {CommandRow(1), CommandRow(2)}, rows, [](int) {},
                              [](int id) { return id == 1 ? std::optional<bool>(true) : std::nullopt; });
    emit own->aboutToShow();
    EXPECT_TRUE(Item(*own, 1)->isChecked());
    EXPECT_FALSE(Item(*own, 2)->isCheckable());
}

// A command heard by panes of several modes takes its look from one place; a row keeps what
// it writes itself, and a look or a row that is not there is a fault of the program.
TEST(PaneCommands, ASharedCommandLooksAlikeInEveryPaneThatHearsIt)
{
    const CommandHandler deleteRow = SharedLook({EditCommand::Delete, [] {}});
    EXPECT_STREQ(deleteRow.text, "&Delete\tDel");
    EXPECT_STREQ(deleteRow.button, "Delete");
    EXPECT_STREQ(deleteRow.picture, ":/symbol/delete");
    const CommandHandler edit = SharedLook({ImagesCommand::EditImage, "Edit &image ...\tCtrl+E", [] {}});
    EXPECT_STREQ(edit.text, "Edit &image ...\tCtrl+E") << "the mode's own menu text";
    EXPECT_STREQ(edit.button, "Edit image");
    EXPECT_STREQ(edit.picture, ":/symbol/edit");
    EXPECT_THROW(SharedLook({ImagesCommand::Remove, [] {}}), std::logic_error);

    std::vector<CommandHandler> rows = {{1, [] {}}, {2, [] {}}};
    GiveLooks(rows, {{2, "&Two\tCtrl+2", "Two", ":/symbol/add"}});
    EXPECT_EQ(rows[0].text, nullptr);
    EXPECT_STREQ(rows[1].text, "&Two\tCtrl+2");
    EXPECT_STREQ(rows[1].button, "Two");
    EXPECT_STREQ(rows[1].picture, ":/symbol/add");
    EXPECT_THROW(GiveLooks(rows, {{3, "Three"}}), std::logic_error);
}

} // namespace
