// The cell layout the views of thumbnail cells share: the check marks of its commands, the
// grid given to the list, and the lock at the cells' present size.

#include "controls/dialogunits.h"
#include "controls/ownercellctl.h"
#include "foundation/geometry.h"
#include "modes/common/celllayout.h"

#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr CellLayoutCommands kIds{11, 12, 13, 14};

// A cell list with 400 x 300 of client area.
struct Cells {
    COwnerCellCtlOwner owner;
    QWidget window;
    COwnerCellCtl* list;

    Cells()
    {
        list = new COwnerCellCtl(1, 1, 0, &owner, nullptr);
        list->Create(WS_VISIBLE, QRect(0, 0, 400, 300), &window, 1000);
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
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.arrangeOff), false);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.arrangeOn), true);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.lockCellSize), false);
    // The pop-up carries no mark, and another view's command is not the layout's.
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, kIds.cellSize), std::nullopt);
    EXPECT_EQ(CellLayoutChecked(kIds, arrange, 99), std::nullopt);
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
    const Case cases[] = {
        {true, 3, 2, {3, 2}},
        {false, 3, 2, {1, 1}},
        {true, 40, 0, {16, 1}}, // a profile's grid is kept within what the view offers
    };
    for (const Case& c : cases) {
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
    ToggleCellSizeLock(*cells.list, arrange);
    ASSERT_TRUE(arrange.IsLocked);
    EXPECT_EQ(arrange.LockedX, 100);
    EXPECT_EQ(arrange.LockedY, 100);

    // Twice the room holds twice the cells of the locked size.
    cells.list->resize(cells.list->width() + 400, cells.list->height() + 300);
    ApplyCellGrid(*cells.list, arrange, 16, 16);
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
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(run(99));
    EXPECT_EQ(relayouts, 2);
    EXPECT_EQ(changes, 1);
}

TEST(CellLayout, CellTextsAreNormalWeightAtTheirDialogUnitsHeightSixPixelsAtTheLeast)
{
    const DialogBaseUnitsOverride units(DialogBaseUnits{8, 16});
    struct Case {
        double dialogUnits;
        int pixels;
    };
    for (const Case& c : {Case{7, 14}, Case{7.2, 14}, Case{12, 24}, Case{2, 6}}) {
        const QFont font = CellTextFont(c.dialogUnits);
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.dialogUnits;
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
}

} // namespace
