// The cell layout the views of thumbnail cells share: the check marks of its commands, the
// grid given to the list, the lock at the cells' present size, and the views' bars of layout
// buttons.

#include "controls/alphatoolbar.h"
#include "controls/dialogunits.h"
#include "controls/ownercellctl.h"
#include "foundation/geometry.h"
#include "modes/common/celllayout.h"

#include <QAction>
#include <QFont>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The bar cases at the end write these ids as plain numbers, so a change here has to be made there
// too. The tests use 99 for a command that is not the layout's.
constexpr CellLayoutCommands kIds{11, 12, 13, 14};

// A cell list with 400 x 300 of client area.
struct Cells {
    // Declared before the window, and so destroyed after it, because the list is given this
    // object's address.
    COwnerCellCtlOwner owner;
    QWidget window;
    COwnerCellCtl* list;

    Cells()
    {
        list = new COwnerCellCtl(1, 1, 0, &owner, nullptr);
        list->Create(WS_VISIBLE, QRect(0, 0, 400, 300), &window, 1000);
        // Adds whatever the frame takes, so that the client area and not the outer size is 400 x
        // 300. With a frame of 2 pixels in all, the list would become 402 x 302.
        list->resize(400 + (list->width() - list->ClientRect().width()),
                     300 + (list->height() - list->ClientRect().height()));
    }

    QSize Grid() const { return {list->GetCellsPerRow(), list->GetRowsPerPage()}; }
};

TEST(CellLayout, ChecksArrangingAndTheLockOnlyForItsOwnCommands)
{
    CCellArrange arrange;
    arrange.Arrange = true;
    arrange.IsLocked = false;
    // False is an answer, a command of the layout that is not checked; std::nullopt means there is
    // no mark to show.
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.arrangeOff), false);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.arrangeOn), true);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.lockCellSize), false);
    // The pop-up carries no mark, and another view's command is not the layout's.
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.cellSize), std::nullopt);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, 99), std::nullopt);
    // Both flags are turned round, so each mark is seen in both states. The mark of arrangeOff is
    // the opposite of Arrange.
    arrange.Arrange = false;
    arrange.IsLocked = true;
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.arrangeOff), true);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.arrangeOn), false);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.lockCellSize), true);
}

TEST(CellLayout, GivesTheListTheArrangedGridWithinTheLargestOrOneCell)
{
    struct Case {
        bool arrange;
        int across, down;
        QSize grid;
    };
    // With arranging off the grid is one cell, whatever numbers are kept. The last case goes past
    // both ends: 40 across is cut to the limit of 16, and 0 down is raised to 1.
    const Case cases[] = {
        {true, 3, 2, {3, 2}},
        {false, 3, 2, {1, 1}},
        {true, 40, 0, {16, 1}}, // a profile's grid is kept within what the view offers
    };
    for (const Case& c : cases) {
        // A new list for each case, so no grid is left over from the case before.
        Cells cells;
        CCellArrange arrange;
        arrange.Arrange = c.arrange;
        arrange.IsLocked = false;
        arrange.NoAcross = c.across;
        arrange.NoDown = c.down;
        ApplyCellGrid(*cells.list, arrange, 16, 16);
        EXPECT_EQ(cells.Grid(), c.grid) << c.arrange << " " << c.across << "x" << c.down;
    }
}

TEST(CellLayout, LockKeepsTheCellSizeAsTheListGrows)
{
    Cells cells;
    CCellArrange arrange;
    arrange.Arrange = true;
    arrange.IsLocked = false;
    arrange.NoAcross = 4;
    arrange.NoDown = 3;
    // Locking stores the present cell size, worked out from the client area and the grid: 400 / 4
    // = 100 across and 300 / 3 = 100 down.
    ToggleCellSizeLock(*cells.list, arrange);
    ASSERT_TRUE(arrange.IsLocked);
    EXPECT_EQ(arrange.LockedX, 100);
    EXPECT_EQ(arrange.LockedY, 100);

    // Twice the room holds twice the cells of the locked size.
    cells.list->resize(cells.list->width() + 400, cells.list->height() + 300);
    ApplyCellGrid(*cells.list, arrange, 16, 16);
    // While locked, the grid follows from the size and not from the kept 4 x 3: 800 / 100 = 8
    // across, 600 / 100 = 6 down.
    EXPECT_EQ(cells.Grid(), QSize(8, 6));

    ToggleCellSizeLock(*cells.list, arrange);
    EXPECT_FALSE(arrange.IsLocked);
}

TEST(CellLayout, CommandsSwitchArrangingAndTheLockAndLeaveOthersAlone)
{
    Cells cells;
    QWidget view;
    CCellArrange arrange;
    arrange.Arrange = false;
    arrange.IsLocked = false;
    int relayouts = 0;
    int changes = 0;
    // Binds everything but the id, so the two counters show which callback a command reached.
    const auto run = [&](int id) {
        return RunCellLayoutCommand(id, kIds, view, *cells.list, arrange, CellGridStart::Arranged,
                                    [&] { ++relayouts; }, [&] { ++changes; });
    };
    EXPECT_TRUE(run(kIds.arrangeOn));
    EXPECT_TRUE(arrange.Arrange);
    EXPECT_TRUE(run(kIds.arrangeOff));
    EXPECT_FALSE(arrange.Arrange);
    EXPECT_EQ(relayouts, 2);
    EXPECT_EQ(changes, 0) << "arranging is not kept by the command";
    EXPECT_TRUE(run(kIds.lockCellSize));
    EXPECT_TRUE(arrange.IsLocked);
    // The lock is reported as a change, while the relayout count, read again at the end, stays at
    // 2.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(run(99));
    EXPECT_EQ(relayouts, 2);
    EXPECT_EQ(changes, 1);
}

TEST(CellLayout, CellTextsAreNormalWeightAtTheirDialogUnitsHeightSixPixelsAtTheLeast)
{
    // Fixes the dialog base units while this object lives, so the expected pixels do not depend on
    // the machine's font.
    const DialogBaseUnitsOverride units(DialogBaseUnits{8, 16});
    struct Case {
        double dialogUnits;
        int pixels;
    };
    // A vertical dialog unit is an eighth of the base height, here 16 / 8 = 2 pixels. So 7 gives
    // 14, 7.2 gives 14.4 and is rounded to 14, and 2 would give 4 but is held at the least height
    // of 6.
    for (const Case& c : {Case{7, 14}, Case{7.2, 14}, Case{12, 24}, Case{2, 6}}) {
        const QFont font = CellTextFont(c.dialogUnits);
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.dialogUnits;
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
}

struct LayoutBarCase {
    const char* name;
    CellLayoutBarLook look;
    // The ids in the order of the bar, with 0 for a separator.
    std::vector<int> commands;
};
void PrintTo(const LayoutBarCase& c, std::ostream* out) { *out << c.name; }

class CellLayoutBar : public ::testing::TestWithParam<LayoutBarCase> {};

// Each button shows the picture of its layout command, the same on every view's bar, at the
// bar's size; a click runs the button's command.
TEST_P(CellLayoutBar, ShowsTheLayoutPicturesAtTheBarsSizeAndRunsTheClickedCommand)
{
    QWidget view;
    std::vector<int> clicked;
    QToolBar* built = BuildCellLayoutBar(&view, kIds, GetParam().look, {}, [&](int id) { clicked.push_back(id); });
    // The builder returns a plain QToolBar, but looking up pictures and actions by id needs
    // CAlphaToolBar.
    auto* bar = dynamic_cast<CAlphaToolBar*>(built);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QString()) << "a view's bar carries no title";
    std::vector<int> commands;
    for (const QAction* action : bar->actions())
        commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(commands, GetParam().commands);
    const int size = GetParam().look.pictureSize;
    EXPECT_EQ(bar->iconSize(), QSize(size, size));
    const std::pair<int, const char*> pictures[] = {
        {11, ":/icons/24/image"}, {12, ":/icons/24/images"}, {13, ":/icons/24/toolbox"}, {14, ":/icons/24/link"}};
    for (const auto& [id, picture] : pictures) {
        EXPECT_EQ(bar->CommandPicture(id), QString::fromLatin1(picture)) << id;
        ASSERT_NE(bar->CommandAction(id), nullptr) << id;
        // A picture name alone proves little; this shows that the icon really yields an image at
        // the bar's size.
        EXPECT_FALSE(bar->CommandAction(id)->icon().pixmap(size, size).isNull()) << id;
    }
    EXPECT_EQ(bar->CommandAction(12)->text(), QStringLiteral("Arranged cells"));
    bar->CommandAction(13)->trigger();
    EXPECT_EQ(clicked, std::vector<int>{13});
}

// The two looks hold the same four commands; the small one also puts a separator between the
// second and the third.
INSTANTIATE_TEST_SUITE_P(Looks, CellLayoutBar,
                         ::testing::Values(LayoutBarCase{"Strip", kStripCellLayoutBar, {11, 12, 13, 14}},
                                           LayoutBarCase{"Small", kSmallCellLayoutBar, {11, 12, 0, 13, 14}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
