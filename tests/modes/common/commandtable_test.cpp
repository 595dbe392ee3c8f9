// The one form of command table every mode and the main window write: the menus and tool bar
// the builder makes of it, the marks it puts on, the handlers by id, and the mode frame's
// activation.

#include "controls/alphatoolbar.h"
#include "foundation/commandids.h"
#include "modes/common/modeframe.h"
#include "platform/prompt.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Searches the menu depth first and returns the first item with this id, or null when there is
// none. An action that opens a popup is searched but not matched itself. Ask for ids other than 0,
// since an action without data, such as a separator, also reads as 0.
QAction* ItemOf(QMenu* menu, int id)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            if (QAction* found = ItemOf(popup, id))
                return found;
        } else if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

// The text after the tab is the key shown to the user. An item's third field holds the items of a
// sub-popup, the fourth its keys, with | between alternatives, and the last makes it a radio item.
// Several tests count on this exact order and on the ids 1 to 7.
const CommandTable kTable = {
    {"&Edit",
     {
         {1, "&Delete\tDel"},
         {2, "&Undo\tCtrl+Z", {}, "Ctrl+Z|Alt+Backspace"},
         CommandSeparator(),
         {0, "&Sort",
          {
              {3, "&Up\tCtrl+PgDn"},
              {4, "No key"},
          }},
         {5, "Paid", {}, nullptr, true},
         {6, "Unpaid", {}, nullptr, true},
     }},
    {"&View", {{7, "&Numbers\tAlt+Shift+N"}}},
};

// One item of kTable, whether keys may be taken from its text, and the shortcuts it must end up
// with.
struct KeyCase {
    int id;
    bool keysFromText;
    QList<QKeySequence> keys;
};

void PrintTo(const KeyCase& keyCase, std::ostream* out)
{
    *out << keyCase.id << (keyCase.keysFromText ? " from text" : " from table");
}

class CommandTableKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CommandTableKeys, BindTheTablesKeysElseTheKeyTheTextShowsWhenTheRulesSaySo)
{
    MenuRules rules;
    rules.keysFromText = GetParam().keysFromText;
    QWidget owner;
    const QList<QMenu*> menus = BuildMenus(kTable, &owner, rules);
    QAction* item = nullptr;
    // Keeps the first hit, so the item is found in whichever of the menus holds it.
    for (QMenu* menu : menus)
        item = item ? item : ItemOf(menu, GetParam().id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcuts(), GetParam().keys);
}

// Item 1 has its key only in the text, so it loses it when the rule is off. Item 2 has keys in the
// table and keeps both either way, though its text shows just Ctrl+Z. Item 4 shows no key, so the
// rule finds nothing to bind.
INSTANTIATE_TEST_SUITE_P(
    Items, CommandTableKeys,
    ::testing::Values(KeyCase{1, true, {QKeySequence(Qt::Key_Delete)}},
                      KeyCase{1, false, {}},
                      KeyCase{2, true, {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
                      KeyCase{2, false, {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
                      KeyCase{3, true, {QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
                      KeyCase{4, true, {}},
                      KeyCase{7, true, {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_N)}}));

TEST(CommandTable, MakesThePopupsInOrderWithSeparatorsSubPopupsAndOneRadioGroupAPopup)
{
    QWidget owner;
    const QList<QMenu*> menus = BuildMenus(kTable, &owner, {});
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(menus[1]->title(), QStringLiteral("&View"));
    const QList<QAction*> edit = menus[0]->actions();
    // Delete, Undo, the separator, Sort, Paid and Unpaid. The sub-popup counts as one action here,
    // and its two items are counted in its own menu.
    ASSERT_EQ(edit.size(), 6);
    EXPECT_TRUE(edit[2]->isSeparator());
    ASSERT_NE(edit[3]->menu(), nullptr);
    EXPECT_EQ(edit[3]->menu()->actions().size(), 2);

    QAction* paid = ItemOf(menus[0], 5);
    QAction* unpaid = ItemOf(menus[0], 6);
    ASSERT_NE(paid->actionGroup(), nullptr);
    EXPECT_EQ(paid->actionGroup(), unpaid->actionGroup());
    EXPECT_TRUE(paid->actionGroup()->isExclusive());
    // An ordinary item must stay out of the group, or checking it would clear the radio mark.
    EXPECT_EQ(ItemOf(menus[0], 1)->actionGroup(), nullptr);
}

TEST(CommandTable, PutsTheMarksOnWhenAPopupOpensAndLeavesARadioItemCheckable)
{
    std::map<int, std::optional<bool>> marks = {{1, true}, {3, false}, {5, false}, {6, true}};
    MenuRules rules;
    // Reads the map by reference, so changing marks later changes what the next opening shows. An
    // id that is not in the map has no mark, which differs from a mark of false.
    rules.checked = [&marks](int id) { return marks.count(id) ? marks[id] : std::nullopt; };
    QWidget owner;
    QMenu* edit = BuildMenus(kTable, &owner, rules).first();
    EXPECT_FALSE(ItemOf(edit, 1)->isChecked()) << "not before the popup opens";

    // Emitting the signal by hand does what opening the popup would, without putting a menu on the
    // screen.
    emit edit->aboutToShow();
    EXPECT_TRUE(ItemOf(edit, 1)->isCheckable());
    EXPECT_TRUE(ItemOf(edit, 1)->isChecked());
    EXPECT_TRUE(ItemOf(edit, 3)->isCheckable()) << "a sub-popup's items too";
    EXPECT_FALSE(ItemOf(edit, 3)->isChecked());
    EXPECT_FALSE(ItemOf(edit, 2)->isCheckable()) << "no mark, no box";
    EXPECT_TRUE(ItemOf(edit, 6)->isChecked());

    // Item 1 is no longer in the map, so it must lose its box as well as its check, while the
    // radio mark moves from 6 to 5.
    marks = {{5, true}, {6, false}};
    emit edit->aboutToShow();
    EXPECT_FALSE(ItemOf(edit, 1)->isCheckable());
    EXPECT_TRUE(ItemOf(edit, 5)->isChecked());
    EXPECT_FALSE(ItemOf(edit, 6)->isChecked());
    marks.clear();
    emit edit->aboutToShow();
    EXPECT_TRUE(ItemOf(edit, 5)->isCheckable()) << "a radio item stays one of its group's choices";
}

TEST(CommandTable, MarksWhenBuiltAreThereBeforeThePopupOpens)
{
    MenuRules rules;
    rules.checked = [](int id) { return id == 7 ? std::optional<bool>(true) : std::nullopt; };
    rules.marksWhenBuilt = true;
    QWidget owner;
    // The popup is never opened here, so the check can only have been set while the menus were
    // built.
    EXPECT_TRUE(ItemOf(BuildMenus(kTable, &owner, rules).last(), 7)->isChecked());
}

TEST(CommandHandlers, RunAndAnswerOnlyForTheirOwnCommands)
{
    int runs = 0;
    bool open = false;
    // Each row is an id, what it runs and, if wanted, whether it is enabled. The lambdas read open
    // by reference, so the second Update below sees the new value.
    const CommandHandlers handlers({{10, [&] { ++runs; }, [&] { return open; }}, {11, [&] { runs += 10; }, nullptr}});
    EXPECT_EQ(handlers.Update(10), std::optional<bool>(false));
    open = true;
    EXPECT_EQ(handlers.Update(10), std::optional<bool>(true));
    EXPECT_EQ(handlers.Update(11), std::optional<bool>(true)) << "no enabling: always enabled";
    EXPECT_EQ(handlers.Update(12), std::nullopt);
    EXPECT_TRUE(handlers.Run(11));
    EXPECT_TRUE(handlers.Run(10));
    EXPECT_FALSE(handlers.Run(12));
    // One run of command 11 adds 10 and one of command 10 adds 1; the unknown id 12 adds nothing.
    EXPECT_EQ(runs, 11);
}

TEST(CommandHandlers, RowsGiveTheMenusAndTheToolBarTheirTextsKeysAndPictures)
{
    // Three sorts of row: 21 has a text for menus, another for buttons, and a picture; 22 has a
    // menu text and keys of its own; 23 has no text at all. The id 24 used below has no row.
    const CommandHandlers rows({
        CommandHandler{21, "&Lock/unlock\tCtrl+L", [] {}}.Button("Lock").Picture(":/icons/24/link_add"),
        CommandHandler{22, "&Match\tCtrl+Enter", [] {}}.Keys("Ctrl+Return|Ctrl+Enter"),
        CommandHandler{23, [] {}},
    });
    CommandTable table = {
        {"&Edit",
         {CommandRow(21), CommandSeparator(), {0, "&More", {CommandRow(22), CommandRow(23), CommandRow(24)}},
          {25, "Pane's\tCtrl+P"}}},
    };
    // Fills the table in place, down into sub-popups, and has to run before BuildMenus, which
    // needs the texts.
    TakeRowTexts(table, rows);
    // Commands whose rows carry no text, or that have none here, stay named by id alone, and
    // a menu made of them fails rather than showing a separator.
    auto& more = table.front().items[2].items;
    EXPECT_EQ(more[1].text, nullptr);
    EXPECT_EQ(more[2].text, nullptr);
    EXPECT_THROW(BuildMenus(table, nullptr, {}), std::logic_error);
    // Drops 23 and 24, the two items without a text, so that the table can be built.
    more.resize(1);
    // Built without an owner, so the test deletes these menus itself further down.
    const QList<QMenu*> menus = BuildMenus(table, nullptr, {});
    ASSERT_EQ(menus.size(), 1);
    QMenu* edit = menus.front();
    ASSERT_NE(ItemOf(edit, 21), nullptr);
    EXPECT_EQ(ItemOf(edit, 21)->text(), QStringLiteral("&Lock/unlock\tCtrl+L"));
    EXPECT_EQ(ItemOf(edit, 21)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L)) << "the key the row's text shows";
    ASSERT_NE(ItemOf(edit, 22), nullptr) << "a row's item in a sub-popup";
    // Return and the keypad's Enter are different keys to Qt, so the row lists both.
    EXPECT_EQ(ItemOf(edit, 22)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}));
    ASSERT_NE(ItemOf(edit, 25), nullptr);
    EXPECT_EQ(ItemOf(edit, 25)->text(), QStringLiteral("Pane's\tCtrl+P")) << "an item with its own text keeps it";
    qDeleteAll(menus);

    // The first three named items carry nothing but an id, or an id and a picture for a row with
    // or without one; the last has its own text. Together they show what an item keeps and what it
    // takes from its row.
    std::vector<CommandItem> buttons = {CommandRow(21), CommandSeparator(), CommandRow(22),
                                        CommandRow(22).Picture(":/symbol/accept"),
                                        CommandRow(21).Picture(":/symbol/add"),
                                        CommandItem{21, "Pane's lock"}};
    // The last argument asks for button texts and pictures; the menus in this test are filled
    // without it.
    TakeRowTexts(buttons, rows, true);
    EXPECT_STREQ(buttons[0].text, "Lock") << "the button's own text";
    EXPECT_STREQ(buttons[0].picture, ":/icons/24/link_add") << "the row's picture";
    EXPECT_STREQ(buttons[2].text, "&Match\tCtrl+Enter") << "else the menu's";
    EXPECT_EQ(buttons[2].keys, nullptr) << "a button binds no keys of the menu's";
    EXPECT_EQ(buttons[2].picture, nullptr) << "a row without a picture gives none";
    EXPECT_STREQ(buttons[3].picture, ":/symbol/accept") << "the item's picture where the row has none";
    EXPECT_STREQ(buttons[4].picture, ":/symbol/add") << "an item's own picture is kept";
    EXPECT_STREQ(buttons[5].text, "Pane's lock");
    EXPECT_STREQ(buttons[5].picture, ":/icons/24/link_add") << "an item with its own text still takes the picture";

    // A row that no menu shows gives its button the button's text and its keys.
    const CommandHandlers buttonRows({CommandHandler{31, [] {}}.Button("Retouched").Keys("Shift+Ctrl+R")});
    std::vector<CommandItem> onlyButtons = {CommandRow(31), CommandItem{31, nullptr, {}, "F9"}};
    TakeRowTexts(onlyButtons, buttonRows, true);
    EXPECT_STREQ(onlyButtons[0].text, "Retouched");
    // Unlike row 22 above, this row has no menu text, so no menu item could bind the key and the
    // button takes it.
    EXPECT_STREQ(onlyButtons[0].keys, "Shift+Ctrl+R");
    EXPECT_STREQ(onlyButtons[1].keys, "F9") << "a button's own keys are kept";

    // A menu takes no pictures.
    CommandTable menu = {{"&Edit", {CommandRow(21)}}};
    TakeRowTexts(menu, rows);
    EXPECT_EQ(menu.front().items.front().picture, nullptr);
}

TEST(ModeToolBar, ShowsTheButtonsWithTheirTextsAndKeysAndReportsAFailingClick)
{
    const int command = 33003;
    QWidget owner;
    std::vector<int> clicked;
    CAlphaToolBar* bar = BuildToolBar(&owner,
                                      {CommandItem{command, "Edit image", {}, "Ctrl+E"}.Picture(":/symbol/edit"),
                                       CommandSeparator()},
                                      [&](int id) {
                                          clicked.push_back(id);
                                          // Thrown on purpose: the tool bar has to catch it and
                                          // tell the user, since an exception must not pass out
                                          // through Qt's signal handling.
                                          throw std::runtime_error("The edit failed");
                                      });
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Control Bar"));
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    QAction* button = bar->CommandAction(command);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Edit image"));
    EXPECT_EQ(bar->CommandPicture(command), QStringLiteral(":/symbol/edit"));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    // A shortcut works where its action has been added, so the button's action has to belong to
    // the owner as well as to the bar.
    EXPECT_TRUE(owner.actions().contains(button)) << "the key reaches the button anywhere in the frame";

    ScriptedPrompts prompts;
    // The answer is set before the click, because the prompt comes up while trigger() is still
    // running.
    prompts.answer(IDOK);
    button->trigger();
    EXPECT_EQ(clicked, std::vector<int>{command});
    // Exactly one prompt, and an assertion, because the next line reads the first one.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked().front().text.contains(QStringLiteral("The edit failed")));
}

TEST(ModeToolBar, ButtonsFollowTheirCommandsEnablingAndMarks)
{
    QWidget owner;
    CAlphaToolBar* bar = BuildToolBar(&owner,
                                      {CommandItem{33003, "Edit image"}.Picture(":/symbol/edit"), CommandSeparator(),
                                       CommandItem{33004, "No tool"}.Picture(":/icons/24/cursor")},
                                      [](int) {});
    bool toolChosen = true;
    // Reads toolChosen by reference, so the second update below sees the change without new rules.
    const MenuRules marks = MarksWhileChecked([&](int id) { return id == 33004 && toolChosen; });
    // Enabling and marks come from separate functions: 33003 is disabled and has no mark, 33004 is
    // enabled and checked.
    UpdateToolButtons(*bar, [](int id) { return id == 33004; }, marks);
    EXPECT_FALSE(bar->CommandAction(33003)->isEnabled());
    EXPECT_FALSE(bar->CommandAction(33003)->isCheckable());
    EXPECT_TRUE(bar->CommandAction(33004)->isEnabled());
    EXPECT_TRUE(bar->CommandAction(33004)->isChecked());

    toolChosen = false;
    UpdateToolButtons(*bar, [](int) { return true; }, marks);
    EXPECT_TRUE(bar->CommandAction(33003)->isEnabled());
    EXPECT_FALSE(bar->CommandAction(33004)->isCheckable()) << "a mark only while checked";
}

// A button the program draws no picture for is a fault of the program, not a bar left empty.
TEST(ModeToolBar, AButtonWithoutAPictureOfTheProgramFails)
{
    QWidget owner;
    // No picture was named at all; the next case names one that does not exist. Both must fail
    // while the bar is being built.
    EXPECT_THROW(BuildToolBar(&owner, {{33003, "Edit image"}}, [](int) {}), std::logic_error);
    EXPECT_THROW(
        BuildToolBar(&owner, {CommandItem{33003, "Edit image"}.Picture(":/icons/24/no_such_picture")}, [](int) {}),
        std::logic_error);
    const QStringList files = {QStringLiteral("New"), QStringLiteral("Open"), QStringLiteral("Save")};
    CAlphaToolBar* bar = BuildToolBar(&owner, JobFileButtons(), [](int) {});
    // The loop below indexes the actions by number, so the count is asserted first.
    ASSERT_EQ(bar->actions().size(), 3) << "the file buttons bring their pictures";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar->actions()[i]->text(), files[i]);
}

// Counts the calls of the two activation hooks and answers no command itself, so the counts show
// what the frame does on its own.
class ModeDouble : public CModeFrame {
public:
    bool OnCommand(int) override { return false; }
    std::optional<bool> OnUpdateCommand(int) override { return std::nullopt; }
    void OnModeActivate() override { ++activated; }
    void OnModeDeactivate() override { ++deactivated; }

    int activated = 0;
    int deactivated = 0;

protected:
    CommandTable Commands() const override { return kTable; }
};

TEST(ModeFrame, ActivatesOnceShownAndMakesItsMenusFromItsTable)
{
    QWidget window;
    auto* mode = new ModeDouble;
    // The window becomes the parent and deletes the mode with itself, so the test does not.
    mode->setParent(&window);
    // Hidden before the window is shown, so that only Activate can make the mode visible.
    mode->hide();
    // A widget counts as visible only when its window is shown too, so the check after Activate
    // depends on this.
    window.show();
    mode->Activate();
    // The second call finds the mode already active and must not reach the hook again; Deactivate
    // is tried in the same way.
    mode->Activate();
    EXPECT_EQ(mode->activated, 1);
    EXPECT_TRUE(mode->isVisible());
    mode->Deactivate();
    mode->Deactivate();
    EXPECT_EQ(mode->deactivated, 1);
    EXPECT_FALSE(mode->isVisible());

    const QList<QMenu*> menus = mode->CreateMenus(&window);
    ASSERT_EQ(menus.size(), 2);
    EXPECT_NE(ItemOf(menus.first(), 6), nullptr);
}

// A mode whose commands are rows and panes: a pane answers the ids it was given, enabled as
// the map says, and records what it runs.
class LookupDouble : public CModeFrame {
public:
    // Has the two methods that PaneOf needs: OnUpdateCommand answers an enabled state or nothing,
    // and OnCommand tells whether the command was taken.
    struct Pane {
        std::map<int, bool> enabled;
        std::vector<int> ran;
        std::optional<bool> OnUpdateCommand(int id)
        {
            const auto found = enabled.find(id);
            return found == enabled.end() ? std::nullopt : std::optional<bool>(found->second);
        }
        bool OnCommand(int id)
        {
            // Only asks whether the id is known. An id entered as disabled is still run and
            // recorded, which lets the test see that a command was offered to this pane.
            if (!enabled.count(id))
                return false;
            ran.push_back(id);
            return true;
        }
    };

    Pane first;
    Pane second;
    std::vector<int> rowsRan;
    bool rowEnabled = true;

protected:
    // Row 10 is enabled while rowEnabled is true; row 11 has an empty rule and so stays enabled.
    std::vector<CommandHandler> OwnCommands() override
    {
        return {{10, [this] { rowsRan.push_back(10); }, [this] { return rowEnabled; }},
                {11, [this] { rowsRan.push_back(11); }, {}}};
    }
    std::vector<CommandPane> CommandPanes() override
    {
        // The shared entry for 20 comes first because panes are tried in order. After
        // PaneOf(first), command 20 would be answered by the first pane alone and would show as
        // disabled.
        return {HeardByAll({20}, {PaneOf(first), PaneOf(second)}), PaneOf(first), PaneOf(second)};
    }
};

TEST(ModeFrame, LooksACommandUpInItsRowsThenInItsPanesInOrder)
{
    LookupDouble mode;
    // The row wins over a pane that answers the same id; the first pane over the second.
    mode.first.enabled = {{10, true}, {12, false}, {20, false}};
    mode.second.enabled = {{12, true}, {13, true}, {20, true}};

    EXPECT_EQ(mode.OnUpdateCommand(10), std::optional<bool>(true));
    EXPECT_EQ(mode.OnUpdateCommand(11), std::optional<bool>(true)) << "a row without a rule is always enabled";
    // The first pane knows 12 and says disabled, which settles it; the second pane's true is not
    // asked for.
    EXPECT_EQ(mode.OnUpdateCommand(12), std::optional<bool>(false));
    EXPECT_EQ(mode.OnUpdateCommand(13), std::optional<bool>(true));
    EXPECT_EQ(mode.OnUpdateCommand(20), std::optional<bool>(true)) << "heard by all: enabled while any is";
    EXPECT_EQ(mode.OnUpdateCommand(99), std::nullopt);

    EXPECT_TRUE(mode.OnCommand(10));
    EXPECT_TRUE(mode.OnCommand(13));
    EXPECT_TRUE(mode.OnCommand(20));
    EXPECT_FALSE(mode.OnCommand(99));
    EXPECT_EQ(mode.rowsRan, std::vector<int>{10});
    // The first pane ran neither 10, which the row took, nor 13, which it does not know. It did
    // get 20 although it reports it as disabled, because the shared entry passes the command to
    // both panes.
    EXPECT_EQ(mode.first.ran, std::vector<int>{20});
    EXPECT_EQ(mode.second.ran, (std::vector<int>{13, 20}));

    // A disabled row's command is the mode's: taken, and not run nor offered to a pane.
    mode.rowEnabled = false;
    EXPECT_EQ(mode.OnUpdateCommand(10), std::optional<bool>(false));
    // Taken means true even though nothing ran. If it returned false, the command would look
    // unhandled and could be offered elsewhere.
    EXPECT_TRUE(mode.OnCommand(10));
    EXPECT_EQ(mode.rowsRan, std::vector<int>{10});
    EXPECT_EQ(mode.first.ran, std::vector<int>{20});
}

} // namespace

// A mode whose own commands are written once: its menu and its tool bar name them by id. The
// tool bar is made before the mode's panes exist, as a mode's constructor does.
class OwnRowsDouble : public CModeFrame {
public:
    static constexpr int kEdit = 33003;
    static constexpr int kNoPicture = 33004;
    static constexpr int kPanes = 33005;
    OwnRowsDouble()
    {
        // Called in this class's own constructor body, where a virtual call already reaches the
        // OwnCommands below; in the base constructor it would not.
        bar = MakeToolBar({CommandSeparator(), CommandRow(kEdit), CommandRow(kNoPicture).Picture(":/icons/24/cursor"),
                           CommandItem{kPanes, "Pane's"}.Picture(":/icons/24/cursor_crop")});
        // Set after the bar is made, so a question for panes during MakeToolBar can be told from a
        // later one.
        panesReady = true;
    }

    CAlphaToolBar* bar = nullptr;
    bool panesReady = false;
    bool panesAskedEarly = false;
    int runs = 0;

protected:
    // kEdit has all its texts and its picture here, while kNoPicture leaves the picture to the
    // tool bar's item.
    std::vector<CommandHandler> OwnCommands() override
    {
        return {CommandHandler{kEdit, "&Edit image ...\tCtrl+E", [this] { ++runs; }}.Button("Edit image").Picture(
                    ":/symbol/edit"),
                {kNoPicture, "No tool", [] {}}};
    }
    std::vector<CommandPane> CommandPanes() override
    {
        // Each call writes the flag anew, so the test reads it right after construction, before
        // making menus or running commands.
        panesAskedEarly = !panesReady;
        return {};
    }
    // The item for kEdit is a bare id and takes its text from the row above; 7 has no row and
    // brings its own.
    CommandTable Commands() const override { return {{"&Images", {CommandRow(kEdit), {7, "Pane's"}}}}; }
};

TEST(ModeFrame, TakesTheTextsOfItsMenusAndTheTextsAndPicturesOfItsToolBarFromItsOwnRows)
{
    OwnRowsDouble mode;
    EXPECT_FALSE(mode.panesAskedEarly) << "the tool bar asks only for the mode's own rows";
    QAction* button = mode.bar->CommandAction(OwnRowsDouble::kEdit);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Edit image"));
    EXPECT_EQ(mode.bar->CommandPicture(OwnRowsDouble::kEdit), QStringLiteral(":/symbol/edit")) << "the row's picture";
    EXPECT_EQ(mode.bar->CommandPicture(OwnRowsDouble::kNoPicture), QStringLiteral(":/icons/24/cursor"))
        << "the item's picture where the row has none";
    EXPECT_EQ(mode.bar->CommandPicture(OwnRowsDouble::kPanes), QStringLiteral(":/icons/24/cursor_crop"))
        << "the item's picture for a pane's command";
    // Triggering the button must come through the frame to the row's own function, which counts
    // the run.
    button->trigger();
    EXPECT_EQ(mode.runs, 1);

    const QList<QMenu*> menus = mode.CreateMenus(nullptr);
    ASSERT_EQ(menus.size(), 1);
    QAction* item = ItemOf(menus.front(), OwnRowsDouble::kEdit);
    ASSERT_NE(item, nullptr);
    // The menu shows the row's full text with the key, where the button showed the shorter one
    // given by Button().
    EXPECT_EQ(item->text(), QStringLiteral("&Edit image ...\tCtrl+E"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    ASSERT_NE(ItemOf(menus.front(), 7), nullptr);
    EXPECT_EQ(ItemOf(menus.front(), 7)->text(), QStringLiteral("Pane's"));
    qDeleteAll(menus);
}

// A mode whose pane carries the rows of its commands: the frame names them from the pane's
// rows before its own, and its first tool bar begins with the file buttons.
class PaneRowsDouble : public CModeFrame {
public:
    static constexpr int kPane = 33005;
    static constexpr int kBoth = 33006;
    static constexpr int kDesignNew = 33605;

    // Chooses between the file buttons every mode gets from the frame and one of the mode's own.
    // The member is set before the body runs, so FileButtons can already read it while the first
    // bar is made.
    explicit PaneRowsDouble(bool filesOfItsOwn) : m_filesOfItsOwn(filesOfItsOwn)
    {
        // Has to come before the bars: they are given bare ids, and kPane has its text only in the
        // pane's rows.
        NameCommandsFrom(m_paneRows);
        first = MakeToolBar({kPane});
        second = MakeToolBar({kBoth}, QStringLiteral("Second"));
    }

    CAlphaToolBar* first = nullptr;
    CAlphaToolBar* second = nullptr;

protected:
    std::vector<CommandItem> FileButtons() const override
    {
        // The id alone is enough, since OwnCommands has a row with the text and picture of
        // kDesignNew.
        return m_filesOfItsOwn ? std::vector<CommandItem>{kDesignNew} : CModeFrame::FileButtons();
    }
    // kBoth is named here and in the pane's rows with different texts and pictures, so the tests
    // can see which of the two was used.
    std::vector<CommandHandler> OwnCommands() override
    {
        return {CommandHandler{kBoth, "Own text", [] {}}.Picture(":/icons/24/cursor"),
                CommandHandler{kDesignNew, "&New design", [] {}}.Picture(":/symbol/edit")};
    }
    CommandTable Commands() const override { return {{"&Pane", {kPane, kBoth}}}; }

private:
    const bool m_filesOfItsOwn;
    // Initialized before the constructor body, which hands these rows to the frame.
    const CommandHandlers m_paneRows{
        {CommandHandler{kPane, "&Pane command\tCtrl+P", [] {}}.Button("Pane").Picture(":/symbol/edit"),
         CommandHandler{kBoth, "Pane's text", [] {}}.Picture(":/icons/24/cursor_crop")}};
};

// Lists a bar's ids in order, with 0 for a separator, so a whole bar can be compared at once.
std::vector<int> ButtonIds(const QToolBar& bar)
{
    std::vector<int> ids;
    for (const QAction* action : bar.actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

TEST(ModeFrame, BeginsItsFirstToolBarWithTheFileButtonsAndNamesAPanesCommandsFromThePanesRows)
{
    PaneRowsDouble mode(false);
    // MakeToolBar was given kPane alone; the three file buttons and the separator after them were
    // put in front by the frame.
    EXPECT_EQ(ButtonIds(*mode.first), (std::vector<int>{WindowCommand::FileNew, WindowCommand::FileOpen,
                                                         WindowCommand::FileSave, 0, PaneRowsDouble::kPane}));
    EXPECT_EQ(mode.first->CommandAction(WindowCommand::FileSave)->text(), QStringLiteral("Save"));
    EXPECT_EQ(mode.first->CommandAction(PaneRowsDouble::kPane)->text(), QStringLiteral("Pane")) << "the pane's row";
    EXPECT_EQ(ButtonIds(*mode.second), std::vector<int>{PaneRowsDouble::kBoth}) << "only the first bar has them";
    EXPECT_EQ(mode.second->CommandPicture(PaneRowsDouble::kBoth), QStringLiteral(":/icons/24/cursor_crop"))
        << "the pane's row before the mode's own";

    const QList<QMenu*> menus = mode.CreateMenus(nullptr);
    ASSERT_EQ(menus.size(), 1);
    ASSERT_NE(ItemOf(menus.front(), PaneRowsDouble::kPane), nullptr);
    EXPECT_EQ(ItemOf(menus.front(), PaneRowsDouble::kPane)->text(), QStringLiteral("&Pane command\tCtrl+P"));
    EXPECT_EQ(ItemOf(menus.front(), PaneRowsDouble::kPane)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // The pane's row wins in the menu as it does on the bar; the mode's own row would have given
    // "Own text".
    EXPECT_EQ(ItemOf(menus.front(), PaneRowsDouble::kBoth)->text(), QStringLiteral("Pane's text"));
    qDeleteAll(menus);
}

// The designer's New, Open and Save make and open designs: its first bar begins with those.
TEST(ModeFrame, AModeWithFileCommandsOfItsOwnBeginsItsFirstToolBarWithThem)
{
    PaneRowsDouble mode(true);
    // The mode's single button replaces all three of the frame's, and the separator still follows
    // it.
    EXPECT_EQ(ButtonIds(*mode.first), (std::vector<int>{PaneRowsDouble::kDesignNew, 0, PaneRowsDouble::kPane}));
    // This row sets no text for buttons, so the button shows the menu's text, ampersand included.
    EXPECT_EQ(mode.first->CommandAction(PaneRowsDouble::kDesignNew)->text(), QStringLiteral("&New design"));
}
