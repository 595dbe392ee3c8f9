// The main frame: its menus by the option JobTypes, the registration and switching of mode
// frames, the routing of commands, the busy state, the help commands and the close sequence.

#include "appfixture.h"

#include "modes/common/modeframe.h"
#include "app/mainframe.h"
#include "app/recentfilelist.h"
#include "app/zelphapp.h"
#include "foundation/options.h"
#include "controls/windowplacement.h"
#include "modes/details/detailsframe.h"
#include "modes/groupnames/groupnamesframe.h"
#include "modes/images/imagesframe.h"
#include "modes/match/matchframe.h"
#include "modes/orders/ordersframe.h"
#include "modes/poses/posesframe.h"

#include "document/images/imagetypes.h"
#include "document/resources/aspectratios.h"
#include "support/printers.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <set>
#include <stdexcept>
#include <vector>

using namespace apptest;

namespace {

// These are the ids that commands are routed and looked up by. The constants cover the modes used
// repeatedly below, while other commands appear as plain numbers in the tests.
constexpr int kDetailsCommand = 33202;
constexpr int kImagesCommand = 33203;
constexpr int kPosesCommand = 35211;
constexpr int kGroupNamesCommand = 33208;
// The ids of the seven items of the Mode menu, in the menu's order from Details to Group names.
// 33201 is the template designer's item.
const int kModeCommands[] = {33202, 35212, 33203, 33204, 35211, 33201, 33208};

// A mode's frame as the main frame sees it: it counts its hooks and handles the commands
// it is given, recording each one it runs.
class ModeFrameDouble : public CModeFrame {
public:
    // The default empty set gives a frame that declines all commands, which is enough for tests
    // that look at modes alone.
    explicit ModeFrameDouble(std::set<int> handled = {}) : m_handled(std::move(handled)) {}

    void OnModeActivate() override { ++activated; }
    void OnModeDeactivate() override { ++deactivated; }
    void OnSelectedAgain() override { ++selectedAgain; }
    bool OnCommand(int id) override
    {
        // False means the command was not this frame's, so the main frame can go on to ask another
        // one.
        if (!m_handled.count(id))
            return false;
        ran.push_back(id);
        if (throwing)
            throw std::runtime_error("The frame's handler failed");
        return true;
    }
    // The answer is either true or no answer, not false: an id in the set is enabled, and any
    // other id is left for someone else to decide.
    std::optional<bool> OnUpdateCommand(int id) override
    {
        return m_handled.count(id) ? std::optional<bool>(true) : std::nullopt;
    }

    int activated = 0;
    int deactivated = 0;
    int selectedAgain = 0;
    bool throwing = false;
    // The ids in the order they were run. Tests compare the whole vector, so a command delivered
    // twice or to the wrong frame fails as well as a missing one.
    std::vector<int> ran;

private:
    std::set<int> m_handled;
};

// The titles keep their ampersands, so expected values must be written with them, as in "&File".
QStringList MenuBarTitles(const QMainWindow& window)
{
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// The title has to match exactly, ampersand included. Without a match the result is null, which
// Listing does not accept.
QMenu* MenuBarPopup(const QMainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// The items of a popup in order: "-" for a separator, "Popup/Item" for the items of a
// sub-popup, "Popup/" for an empty one.
QStringList Listing(const QMenu* menu)
{
    // Goes one level deep. A popup "Look&up" with two items gives two entries that both start with
    // "Look&up/", so the popup has no entry of its own.
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << QStringLiteral("-");
        } else if (QMenu* popup = action->menu()) {
            // The loop below adds nothing for an empty popup, so this entry is what makes one
            // visible to a test.
            if (popup->actions().isEmpty())
                items << action->text() + QLatin1Char('/');
            for (QAction* inner : popup->actions())
                items << action->text() + QLatin1Char('/') + inner->text();
        } else {
            items << action->text();
        }
    }
    return items;
}

// Gives the tests below a fresh document and main frame. The frame is not started here, because
// tests first set options, help paths, the saved mode or mode frames that Start depends on.
class MainFrameTest : public AppTest {
protected:
    MainFrameTest() : m_frame(m_document) {}

    // Registers a frame double for the mode and answers it (owned by the main frame).
    ModeFrameDouble* Register(int mode, std::set<int> handled = {})
    {
        // The tests register their doubles before Start, since Start chooses the first mode from
        // the frames it finds. The returned pointer is for looking at the counters and must not be
        // deleted.
        auto* frame = new ModeFrameDouble(std::move(handled));
        m_frame.RegisterModeFrame(mode, frame);
        return frame;
    }

    // Declared before m_frame because the constructor hands it on: members are built in
    // declaration order and destroyed in reverse, so the frame goes before its document.
    CTheDocument m_document{CTheDocument::StoreJobFile};
    CMainFrame_Data m_frame;
};

} // namespace

TEST_F(MainFrameTest, FirstRunWithoutModesShowsFileModeAndHelpAndNoMode)
{
    // 0 stands for no saved mode, so Start has to choose by itself.
    GetWindowPlacement().LastMode = 0;
    // The test creates neither file. The missing quick start is what shortens the Help menu
    // checked below.
    m_frame.SetHelpPaths(path(QStringLiteral("missing.hlp")), path(QStringLiteral("missing.pdf")));
    ASSERT_TRUE(m_frame.Start());

    EXPECT_EQ(MenuBarTitles(m_frame), (QStringList{"&File", "&Mode", "&Help"}));
    EXPECT_EQ(Listing(MenuBarPopup(m_frame, QStringLiteral("&Mode"))),
              (QStringList{"&Details\tF4", "&Orders\tShift+F4", "&Images\tF5", "&Match\tShift+F5", "&Poses\tF6",
                           "&Template designer\tF10", "-", "&Group names"}));
    // Without the quick-start file its item goes, and the separator after it.
    EXPECT_EQ(Listing(MenuBarPopup(m_frame, QStringLiteral("&Help"))), QStringList{"&About Quillmar ..."});
    EXPECT_EQ(m_frame.GetCurrentMode(), 0);
    EXPECT_EQ(m_frame.GetActiveFrame(), nullptr);
    // The same state is checked from three sides: the frame's own answer, the menu action and the
    // attempt to run the command. They must agree, or an item could look usable and do nothing.
    for (int id : kModeCommands) {
        EXPECT_FALSE(m_frame.IsCommandEnabled(id)) << id;
        ASSERT_NE(m_frame.FindCommand(id), nullptr) << id;
        EXPECT_FALSE(m_frame.FindCommand(id)->isEnabled()) << id;
        // No mode is current, so no item carries a mark, not even an empty box.
        EXPECT_FALSE(m_frame.FindCommand(id)->isCheckable()) << id;
        EXPECT_FALSE(m_frame.OnCmdMsg(id)) << id;
    }
    // Switching by number has to fail in the same way as the menu commands do, and the failed
    // attempts must leave the current mode at 0.
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_FALSE(m_frame.SwitchMode(mode)) << mode;
    EXPECT_EQ(m_frame.GetCurrentMode(), 0);
}

// One value of the JobTypes option with the File menu expected for it, written in the form that
// Listing produces.
struct FileMenuCase {
    const char* name;
    int jobTypes;
    QStringList items;
};

// GoogleTest finds this function through the type's namespace, so it stands outside the unnamed
// one. A failing case is then reported by its name instead of a dump of its bytes.
void PrintTo(const FileMenuCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileMenuRules : public MainFrameTest, public ::testing::WithParamInterface<FileMenuCase> {};

TEST_P(FileMenuRules, KeepTheItemsOfTheJobTypesWithoutDoubleSeparatorsOrEmptyPopups)
{
    // Has to be set before Start, as the menu is compared right after it.
    GetOptions().JobTypes = GetParam().jobTypes;
    ASSERT_TRUE(m_frame.Start());
    const QStringList items = Listing(MenuBarPopup(m_frame, QStringLiteral("&File")));
    EXPECT_EQ(items, GetParam().items);
    // Starts at 1 because each item is compared with the one before it. The two loops also guard
    // the expected lists: a double separator copied into both the menu and a list would pass the
    // comparison above.
    for (int i = 1; i < items.size(); ++i)
        EXPECT_FALSE(items.at(i) == QStringLiteral("-") && items.at(i - 1) == QStringLiteral("-")) << i;
    // A trailing slash is Listing's mark for a popup without items.
    for (const QString& item : items)
        EXPECT_FALSE(item.endsWith(QLatin1Char('/'))) << item.toStdString();
}

namespace {

// The pieces shared by the expected menus. This one begins with its own separator, so the part
// before it must not end with one; kClose below does end with one, so what follows it must not
// start with one.
const QStringList kTail = {"-", "Recent files", "-", "&Save\tCtrl+S", "Save &as ...", "-", "&Print\tCtrl+P",
                           "Up&load ...", "-", "Notes &...", "P&roperties ...", "Image previews ...", "Fields ...",
                           "&Aspect ratio && head guides ...", "Options ...", "Color management ...", "&Workspaces ...", "-", "E&xit"};
// The Look up popup, present for job types 0, 1 and 2 and gone for 3. There its separator goes
// too, which is why the last case joins the export item directly to kTail.
const QStringList kLookup = {"Look&up/&Subject ...\tAlt+Shift+S", "Look&up/&Image ...\tAlt+Shift+I"};
const QStringList kHead = {"&New\tCtrl+N", "&Open ...\tCtrl+O", "New &from/&RURO CD ...", "New &from/&WKZ file ..."};
const QStringList kClose = {"Close", "Close && Compact", "&Delete ...", "-"};

} // namespace

// Types 0 and 1 offer a popup for the other kind of job and a Merge popup with two items. Types 2
// and 3 have no such popup, and Merge shrinks to a single plain item. "Import WKZ file" appears
// for type 0 alone. The lambda makes the case name part of the test name, so names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    JobTypes, FileMenuRules,
    ::testing::Values(
        FileMenuCase{"MainlySql", 0,
                     kHead + QStringList{"WKZ file/&New WKZ file", "WKZ file/&Open WKZ file ..."} + kClose +
                         QStringList{"Merge/&WKZ file ...", "Merge/&SQL job ...", "Import &WKZ file ...",
                                     "&Import text file ...\tCtrl+T", "&Export ...", "Export to WK&Z file ...", "-"} +
                         kLookup + kTail},
        FileMenuCase{"MainlyJobFiles", 1,
                     kHead + QStringList{"SQL job/&New SQL job", "SQL job/&Open SQL job ..."} + kClose +
                         QStringList{"Merge/&WKZ file ...", "Merge/&SQL job ...", "&Import text file ...\tCtrl+T",
                                     "&Export ...", "Export to WK&Z file ...", "-"} +
                         kLookup + kTail},
        FileMenuCase{"OnlySql", 2,
                     kHead + kClose + QStringList{"&Merge ...", "&Import text file ...\tCtrl+T", "&Export ...", "Export to WK&Z file ...", "-"} +
                         kLookup + kTail},
        FileMenuCase{"OnlyJobFiles", 3, kHead + kClose + QStringList{"&Merge ...", "&Import text file ...\tCtrl+T", "&Export ...", "Export to WK&Z file ..."} +
                                            kTail}),
    [](const ::testing::TestParamInfo<FileMenuCase>& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, ARegisteredModeSwitchesActivatesAndIsSelectedAgain)
{
    GetWindowPlacement().LastMode = 0;
    ModeFrameDouble* images = Register(ImagesMode().number);
    ModeFrameDouble* details = Register(DetailsMode().number);
    ASSERT_TRUE(m_frame.Start());

    // The first run falls back to the Images mode.
    EXPECT_EQ(m_frame.GetCurrentMode(), ImagesMode().number);
    EXPECT_EQ(m_frame.GetActiveFrame(), images);
    EXPECT_TRUE(images->IsActive());
    EXPECT_EQ(images->activated, 1);
    EXPECT_FALSE(details->IsActive());
    EXPECT_TRUE(m_frame.FindCommand(kImagesCommand)->isEnabled());
    // The mark belongs to the current mode. The other items are made uncheckable, not just
    // unchecked, so that no empty box is drawn beside them.
    EXPECT_TRUE(m_frame.FindCommand(kImagesCommand)->isChecked());
    EXPECT_TRUE(m_frame.FindCommand(kDetailsCommand)->isEnabled());
    EXPECT_FALSE(m_frame.FindCommand(kDetailsCommand)->isChecked());
    EXPECT_FALSE(m_frame.FindCommand(kDetailsCommand)->isCheckable());
    EXPECT_FALSE(m_frame.FindCommand(kPosesCommand)->isEnabled());

    // The mode's key switches; the mode again only calls its hook.
    m_frame.show();
    // The key presses below act through the menu shortcuts, which need the window on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    QTest::keyClick(&m_frame, Qt::Key_F4);
    EXPECT_EQ(m_frame.GetCurrentMode(), DetailsMode().number);
    EXPECT_EQ(images->deactivated, 1);
    EXPECT_FALSE(images->isVisible());
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(m_frame.FindCommand(kDetailsCommand)->isChecked());
    // Details is already current, so this press must reach OnSelectedAgain and leave both other
    // counters as they were: activated stays 1 and deactivated stays 0.
    QTest::keyClick(&m_frame, Qt::Key_F4);
    EXPECT_EQ(details->selectedAgain, 1);
    EXPECT_EQ(details->activated, 1);
    EXPECT_EQ(details->deactivated, 0);

    // An unregistered mode fails and changes nothing.
    EXPECT_FALSE(m_frame.SwitchMode(PosesMode().number));
    EXPECT_EQ(m_frame.GetActiveFrame(), details);
}

TEST_F(MainFrameTest, StartShowsTheSavedModeWhenItsFrameExists)
{
    // Images is registered too, although it is not expected. Without it the test could not tell a
    // restored mode from the fallback to Images.
    Register(ImagesMode().number);
    ModeFrameDouble* match = Register(MatchMode().number);
    GetWindowPlacement().LastMode = MatchMode().number;
    ASSERT_TRUE(m_frame.Start());
    EXPECT_EQ(m_frame.GetActiveFrame(), match);
    // The settings are shared through a global accessor, so the saved mode is cleared for the
    // tests that follow.
    GetWindowPlacement().LastMode = 0;
}

TEST_F(MainFrameTest, TheGroupNamesTableMapsF6ToItsOwnMode)
{
    Register(PosesMode().number);
    Register(GroupNamesMode().number);
    GetWindowPlacement().LastMode = GroupNamesMode().number;
    ASSERT_TRUE(m_frame.Start());
    // F6 is normally the key of Poses, and the Group names item has no key in its menu text. While
    // Group names is current, it takes F6, and both Poses and 33204 lose their keys.
    EXPECT_EQ(m_frame.FindCommand(kGroupNamesCommand)->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_TRUE(m_frame.FindCommand(kPosesCommand)->shortcut().isEmpty());
    EXPECT_TRUE(m_frame.FindCommand(33204)->shortcut().isEmpty());
    // The remap lasts only as long as its mode is current: leaving it gives F6 back to Poses and
    // Shift+F5 back to 33204.
    ASSERT_TRUE(m_frame.SwitchMode(PosesMode().number));
    EXPECT_EQ(m_frame.FindCommand(kPosesCommand)->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(m_frame.FindCommand(33204)->shortcut(), QKeySequence(Qt::SHIFT + Qt::Key_F5));
    GetWindowPlacement().LastMode = 0;
}

namespace {

// Mode frames the window makes from its context, as it makes the program's: each handles
// 40002, and the second 40003 as well.
class DescribedFrame : public ModeFrameDouble {
public:
    // The context is accepted because the window constructs the frame with one, but the double
    // needs nothing from it.
    explicit DescribedFrame(const ModeContext&) : ModeFrameDouble({40002}) {}
};

class DescribedFrameWithMore : public ModeFrameDouble {
public:
    explicit DescribedFrameWithMore(const ModeContext&) : ModeFrameDouble({40002, 40003}) {}
};

} // namespace

TEST_F(MainFrameTest, TheModeMenuKeysBusyRuleAndRemapsComeFromTheModesDescriptions)
{
    // Beta's item comes first, Gamma's after a separator; Alpha is shown first; Beta stays
    // usable while busy, is asked for commands only while current and leaves Alpha's key unbound.
    const ModeDescription alpha = DescribeMode<DescribedFrame>(1, 40101, "&Alpha\tF7", 2).ShowFirst();
    // The last argument sets the place in the menu: 1 puts Beta ahead of Alpha with 2 and Gamma
    // with 3. The remap to 0 means F7 has no key binding while Beta is current.
    const ModeDescription beta = DescribeMode<DescribedFrameWithMore>(2, 40102, "&Beta\tF8", 1)
                                     .StayUsableWhileBusy()
                                     .AskOnlyWhileCurrent()
                                     .RemapKeys({{"F7", 0}});
    const ModeDescription gamma = DescribeMode<DescribedFrame>(3, 40103, "&Gamma", 3).BeginMenuGroup();
    // The window gets pointers to the descriptions, which are declared before it and so outlive
    // it. They are passed as gamma, alpha, beta, so the menu order below cannot come from the
    // order of this list.
    CMainFrame_Data window(m_document, {&gamma, &alpha, &beta});
    // Comes before Start, which needs the frames to exist in order to show one.
    window.CreateModeFrames(nullptr);
    GetWindowPlacement().LastMode = 0;
    ASSERT_TRUE(window.Start());

    EXPECT_EQ(Listing(MenuBarPopup(window, QStringLiteral("&Mode"))),
              (QStringList{"&Beta\tF8", "&Alpha\tF7", "-", "&Gamma"}));
    // Mode 1 is Alpha, chosen by ShowFirst although Beta leads the menu.
    EXPECT_EQ(window.GetCurrentMode(), 1);
    EXPECT_TRUE(window.FindCommand(40101)->isChecked());
    EXPECT_EQ(window.FindCommand(40101)->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(window.FindCommand(40102)->shortcut(), QKeySequence(Qt::Key_F8));
    // Beta, not current, is not asked for the command only it handles.
    auto* betaFrame = static_cast<ModeFrameDouble*>(window.GetModeFrame(2));
    // Alpha and Gamma handle 40002 alone, so with Beta left out nobody takes 40003 and it counts
    // as disabled.
    EXPECT_FALSE(window.IsCommandEnabled(40003));
    EXPECT_FALSE(window.OnCmdMsg(40003));
    EXPECT_TRUE(betaFrame->ran.empty());

    ASSERT_TRUE(window.SwitchMode(2));
    EXPECT_TRUE(window.FindCommand(40102)->isChecked());
    EXPECT_FALSE(window.FindCommand(40101)->isChecked());
    EXPECT_TRUE(window.FindCommand(40101)->shortcut().isEmpty());
    // The key also disappears from the item's text, so the menu does not advertise an F7 that does
    // nothing.
    EXPECT_EQ(window.FindCommand(40101)->text(), QStringLiteral("&Alpha"));
    EXPECT_EQ(window.FindCommand(40102)->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_TRUE(window.OnCmdMsg(40003));
    EXPECT_EQ(betaFrame->ran, std::vector<int>{40003});

    // Despite the name, true starts the busy state and disables frames; false ends it. Beta stays
    // enabled through its description, not because it is current, as the busy test with Poses
    // shows for a mode in the background.
    window.EnableFrame(true);
    EXPECT_TRUE(betaFrame->isEnabled());
    EXPECT_FALSE(window.GetModeFrame(1)->isEnabled());
    EXPECT_FALSE(window.GetModeFrame(3)->isEnabled());
    window.EnableFrame(false);
    EXPECT_TRUE(window.GetModeFrame(3)->isEnabled());
}

TEST_F(MainFrameTest, CommandsGoToTheActiveFrameThenTheOthersInTheirOrder)
{
    constexpr int kEveryone = 40001;
    constexpr int kNotActive = 40002;
    constexpr int kPosesOnly = 40003;
    ModeFrameDouble* details = Register(DetailsMode().number, {kEveryone, kNotActive});
    ModeFrameDouble* orders = Register(OrdersMode().number, {kEveryone, kNotActive});
    ModeFrameDouble* images = Register(ImagesMode().number, {kEveryone});
    ModeFrameDouble* poses = Register(PosesMode().number, {kEveryone, kPosesOnly});
    ASSERT_TRUE(m_frame.Start());
    // Details was registered first, so the first mode does not follow from the order of
    // registration.
    ASSERT_EQ(m_frame.GetActiveFrame(), images);

    // All four frames handle the first command, and Images gets it as the active frame. Images
    // declines the second, so it goes to Details, which comes before Orders. Orders could run it
    // too but must not, because routing stops at the first frame that does.
    EXPECT_TRUE(m_frame.OnCmdMsg(kEveryone));
    EXPECT_TRUE(m_frame.OnCmdMsg(kNotActive));
    // The Poses frame is asked only while it is the active one.
    EXPECT_FALSE(m_frame.IsCommandEnabled(kPosesOnly));
    EXPECT_FALSE(m_frame.OnCmdMsg(kPosesOnly));
    EXPECT_EQ(images->ran, std::vector<int>{kEveryone});
    EXPECT_EQ(details->ran, std::vector<int>{kNotActive});
    EXPECT_TRUE(orders->ran.empty());
    EXPECT_TRUE(poses->ran.empty());

    // Poses as the active frame now answers for its own command and also comes ahead of the others
    // for the shared one.
    ASSERT_TRUE(m_frame.SwitchMode(PosesMode().number));
    EXPECT_TRUE(m_frame.OnCmdMsg(kPosesOnly));
    EXPECT_TRUE(m_frame.OnCmdMsg(kEveryone));
    EXPECT_EQ(poses->ran, (std::vector<int>{kPosesOnly, kEveryone}));
    // Commands nobody handles are disabled.
    EXPECT_FALSE(m_frame.IsCommandEnabled(40999));
    EXPECT_FALSE(m_frame.OnCmdMsg(40999));
}

TEST_F(MainFrameTest, AFailingMenuCommandIsReportedAndTheFrameGoesOn)
{
    Register(ImagesMode().number);
    ASSERT_TRUE(m_frame.Start());
    bool failing = true;
    int shown = 0;
    // The hook throws on the first run and counts on the second, so one action shows both the
    // report and the recovery.
    m_frame.SetAboutHook([&](QWidget*) {
        if (failing)
            throw std::runtime_error("The about window failed");
        ++shown;
    });
    QAction* about = m_frame.FindCommand(57664);
    ASSERT_NE(about, nullptr);

    // The answer is queued beforehand because the message box is asked for inside trigger.
    m_prompts.answer(IDOK);
    about->trigger();
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("The about window failed"));
    EXPECT_EQ(m_prompts.asked()[0].style, ERROR_BOX_STYLE);

    failing = false;
    about->trigger();
    EXPECT_EQ(shown, 1);
    // Images is already current, and selecting it again still counts as success.
    EXPECT_TRUE(m_frame.SwitchMode(ImagesMode().number));
}

TEST_F(MainFrameTest, WhileBusyMenusAreGreyModesDisabledAndTheWindowStaysOpen)
{
    ModeFrameDouble* images = Register(ImagesMode().number);
    ModeFrameDouble* details = Register(DetailsMode().number);
    ModeFrameDouble* poses = Register(PosesMode().number);
    ASSERT_TRUE(m_frame.Start());
    const CStringW file = path(QStringLiteral("busy.wkz")).toStdU16String();
    // A job is opened so that the refused close can be seen to leave it open.
    ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    m_frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    // Shortcuts reach the active window only.
    m_frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));

    // True starts the busy state. Poses is the one registered frame that stays enabled, even
    // though Images is current.
    m_frame.EnableFrame(true);
    for (QAction* popup : m_frame.menuBar()->actions())
        EXPECT_FALSE(popup->isEnabled()) << popup->text().toStdString();
    EXPECT_FALSE(images->isEnabled());
    EXPECT_FALSE(details->isEnabled());
    EXPECT_TRUE(poses->isEnabled());
    EXPECT_FALSE(m_frame.IsCommandEnabled(kDetailsCommand));
    // The same key is pressed again after the busy state ends. That it then switches to Details
    // shows that the busy state blocked it here, not a missing shortcut.
    QTest::keyClick(&m_frame, Qt::Key_F4);
    EXPECT_EQ(m_frame.GetCurrentMode(), ImagesMode().number);
    EXPECT_FALSE(m_frame.close());
    EXPECT_TRUE(m_frame.isVisible());
    EXPECT_TRUE(m_document.IsOpen());

    m_frame.EnableFrame(false);
    for (QAction* popup : m_frame.menuBar()->actions())
        EXPECT_TRUE(popup->isEnabled()) << popup->text().toStdString();
    EXPECT_TRUE(images->isEnabled());
    EXPECT_TRUE(details->isEnabled());
    QTest::keyClick(&m_frame, Qt::Key_F4);
    EXPECT_EQ(m_frame.GetCurrentMode(), DetailsMode().number);
    EXPECT_TRUE(m_document.CloseFile());
}

TEST_F(MainFrameTest, ClosingAsksToSaveAndCancelKeepsTheJobOpen)
{
    Register(ImagesMode().number);
    ASSERT_TRUE(m_frame.Start());
    const CStringW file = path(QStringLiteral("unsaved.wkz")).toStdU16String();
    ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    // Gives the job an unsaved change. The assertion below secures it, as the question on closing
    // depends on it.
    m_document.RenewJobKey();
    ASSERT_TRUE(m_document.IsModified());
    m_frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    // Cleared so that a mode written by closing can be recognised: it must still be 0 after Cancel
    // and be Images after the real close.
    GetWindowPlacement().LastMode = 0;

    m_prompts.answer(IDCANCEL);
    EXPECT_FALSE(m_frame.close());
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("Job file has not been saved. Save it now?"));
    EXPECT_TRUE(m_frame.isVisible());
    EXPECT_TRUE(m_document.IsOpen());
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_EQ(GetWindowPlacement().LastMode, 0);

    // No drops the change and lets the close go on, which closes the job, stores mode and
    // placement, and returns the caption to the bare program name.
    m_prompts.answer(IDNO);
    EXPECT_TRUE(m_frame.close());
    EXPECT_FALSE(m_document.IsOpen());
    EXPECT_EQ(GetWindowPlacement().LastMode, ImagesMode().number);
    EXPECT_TRUE(GetWindowPlacement().HasPlacement);
    EXPECT_EQ(m_frame.windowTitle(), QStringLiteral("Quillmar"));
    // Closing filled in more than the mode, so the whole record is put back to its defaults for
    // later tests.
    GetWindowPlacement() = WindowPlacementSettings();
}

TEST_F(MainFrameTest, TheCaptionNamesTheJob)
{
    ASSERT_TRUE(m_frame.Start());
    EXPECT_EQ(m_frame.windowTitle(), QStringLiteral("Quillmar"));
    const CStringW file = path(QStringLiteral("Spring portraits.wkz")).toStdU16String();
    ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    // The job was made directly on the document, so the test asks for the new caption itself.
    m_frame.UpdateCaption();
    EXPECT_EQ(m_frame.windowTitle(), QStringLiteral("Quillmar - ") + QString::fromStdU16String(m_document.GetTitle()));
    // With an empty title the comparison above would also hold for a bare "Quillmar - ".
    EXPECT_FALSE(m_document.GetTitle().empty());
    EXPECT_TRUE(m_document.CloseFile());
}

TEST_F(MainFrameTest, HelpOpensWhatIsBesideTheProgramAndNamesTheManualWhenMissing)
{
    const QString quickStart = path(QStringLiteral("quillmarQuickStart.hlp"));
    QFile help(quickStart);
    // Opening for writing creates an empty file. Its presence is enough for the menu item, and it
    // is closed before it is removed below.
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    m_frame.SetHelpPaths(quickStart, path(QStringLiteral("Manualquillmar.pdf")));
    ASSERT_TRUE(m_frame.Start());
    EXPECT_EQ(Listing(MenuBarPopup(m_frame, QStringLiteral("&Help"))),
              (QStringList{"&Quick start ...", "-", "&About Quillmar ..."}));
    EXPECT_TRUE(m_frame.IsCommandEnabled(34702));

    // The quick start goes when its file does, the next time the menu opens.
    ASSERT_TRUE(QFile::remove(quickStart));
    // Stands in for the user opening the menu, which is when the items are checked against the
    // files again. The separator has to go along with the quick start.
    emit MenuBarPopup(m_frame, QStringLiteral("&Help"))->aboutToShow();
    EXPECT_EQ(Listing(MenuBarPopup(m_frame, QStringLiteral("&Help"))), QStringList{"&About Quillmar ..."});

    m_prompts.answer(IDOK);
    // The command counts as handled although the manual is missing, because the warning is its
    // answer.
    EXPECT_TRUE(m_frame.OnCmdMsg(34703));
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text,
              QStringLiteral("Cannot find the user manual file. Please download it from our web site and copy it "
                             "to:\n\n") +
                  path(QStringLiteral("Manualquillmar.pdf")));
    // The style also carries the button bits, so the mask leaves the icon alone for the
    // comparison.
    EXPECT_EQ(m_prompts.asked()[0].style & MB_ICONMASK, MB_ICONWARNING);

    int aboutShown = 0;
    m_frame.SetAboutHook([&](QWidget* owner) {
        EXPECT_EQ(owner, &m_frame);
        ++aboutShown;
    });
    m_frame.FindCommand(57664)->trigger();
    EXPECT_EQ(aboutShown, 1);
}

TEST_F(MainFrameTest, OptionsAndWorkspacesNeedNoJobAndPackagesAndAspectRatiosFollowTheJob)
{
    ASSERT_TRUE(m_frame.Start());
    for (int id : {32824, 35255})
        EXPECT_TRUE(m_frame.IsCommandEnabled(id)) << id;
    // These two are asked without a job, with one and after closing it. No refresh is called in
    // between, so the answer has to follow the document's state at the time of asking.
    EXPECT_FALSE(m_frame.IsCommandEnabled(34401));
    EXPECT_FALSE(m_frame.IsCommandEnabled(32808));
    EXPECT_TRUE(m_frame.IsCommandEnabled(57665));
    const CStringW file = path(QStringLiteral("packages.wkz")).toStdU16String();
    ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    EXPECT_TRUE(m_frame.IsCommandEnabled(34401));
    EXPECT_TRUE(m_frame.IsCommandEnabled(32808));
    EXPECT_TRUE(m_frame.IsCommandEnabled(32822)) << "print";
    // The document's commands whose work is still to come stay grey with a job open too.
    for (int id : {35292, 33002}) {
        // The document by itself would allow the command, so it must be the main frame that keeps
        // it disabled and refuses to run it.
        EXPECT_TRUE(m_document.UpdateCommand(id).value_or(false)) << id;
        EXPECT_FALSE(m_frame.IsCommandEnabled(id)) << id;
        EXPECT_FALSE(m_frame.OnCmdMsg(id)) << id;
    }
    EXPECT_TRUE(m_document.CloseFile());
    EXPECT_FALSE(m_frame.IsCommandEnabled(32808));
    EXPECT_FALSE(m_frame.IsCommandEnabled(32822));
}

TEST_F(MainFrameTest, MenuItemsWithAPromptShowItInTheStatusBar)
{
    // The Look up items are missing for job type 3, so the option is fixed to a type that has
    // them.
    GetOptions().JobTypes = 0;
    ASSERT_TRUE(m_frame.Start());
    QAction* lookup = m_frame.FindCommand(35400);
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->statusTip(), QStringLiteral("Lookup subject"));
    // Sends the status tip as hovering over the item would, by way of the menu bar up to the
    // window.
    lookup->showStatusText(m_frame.menuBar());
    EXPECT_EQ(m_frame.statusBar()->currentMessage(), QStringLiteral("Lookup subject"));
    EXPECT_EQ(m_frame.FindCommand(33208)->statusTip(), QStringLiteral("Open names screen"));
    EXPECT_EQ(m_frame.FindCommand(33201)->statusTip(), QStringLiteral("Open template designer screen"));
    // An item without a prompt clears the bar.
    m_frame.FindCommand(57602)->showStatusText(m_frame.menuBar());
    // The bar still held "Lookup subject" from above, so an empty message shows that it was really
    // cleared.
    EXPECT_TRUE(m_frame.statusBar()->currentMessage().isEmpty());
}

namespace {

class AspectRatiosAnswer : public testsupport::UnexpectedDocumentDialogs {
public:
    bool accept = true;
    QWidget* parent = nullptr;

    // As the dialog does: the list changes on OK only.
    bool EditAspectRatioList(CAspectRatioList& list, QWidget* owner) override
    {
        // Noted before the answer is chosen, so the owner can be checked for Cancel as well.
        parent = owner;
        if (!accept)
            return false;
        CAspectRatio ratio(false);
        ratio.Description = u"Panorama";
        ratio.X = 3;
        ratio.Y = 1;
        list.Append(ratio);
        return true;
    }
};

} // namespace

TEST_F(MainFrameTest, AspectRatioCommandEditsTheOpenJobsListOverTheFrame)
{
    ASSERT_TRUE(m_frame.Start());
    const CStringW file = path(QStringLiteral("ratios.wkz")).toStdU16String();
    ASSERT_TRUE(m_document.NewFile(&file, 0, nullptr, false));
    // A copy of the list, kept to compare with after both runs of the command.
    const CAspectRatioList before = m_document.GetAspectRatios(ImageTypeIndividual);

    // No call hands this object over; declaring it is all the test does, so it has to stay in
    // scope across both commands.
    AspectRatiosAnswer dialog;
    dialog.accept = false;
    // Cancel still counts as a handled command. What shows it is the unchanged list, not the
    // return value.
    EXPECT_TRUE(m_frame.OnCmdMsg(32808));
    EXPECT_EQ(dialog.parent, &m_frame);
    EXPECT_EQ(m_document.GetAspectRatios(ImageTypeIndividual), before) << "Cancel keeps the list";

    dialog.accept = true;
    EXPECT_TRUE(m_frame.OnCmdMsg(32808));
    const CAspectRatioList after = m_document.GetAspectRatios(ImageTypeIndividual);
    // Exactly one more entry, which also shows that the cancelled run added nothing. The new ratio
    // has to be the last one, as it was appended.
    ASSERT_EQ(after.Ratios.size(), before.Ratios.size() + 1);
    EXPECT_EQ(after.Ratios.last().Description, CStringW(u"Panorama"));
    EXPECT_TRUE(m_document.CloseFile());
}
