#include "foundation/geometry.h"

#include "platform/profile.h"
#include "support/printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct FitCase {
    QRect rect;
    int w, h;
    QRect fit, fill;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.rect) << " for " << c.w << 'x' << c.h;
}

class ScaleTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScaleTest, FitsAndFillsCentred)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(ScaleToFit(c.rect, c.w, c.h), c.fit);
    EXPECT_EQ(ScaleToFill(c.rect, c.w, c.h), c.fill);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTest,
    ::testing::Values(FitCase{QRect(0, 0, 200, 200), 100, 50, QRect(0, 50, 200, 100), QRect(-100, 0, 400, 200)},
                      FitCase{QRect(10, 20, 100, 100), 0, 50, QRect(10, 20, 100, 100), QRect(10, 20, 100, 100)},
                      // An odd remainder: the extra pixel goes to the left.
                      FitCase{QRect(0, 0, 101, 50), 2, 1, QRect(1, 0, 100, 50), QRect(0, -1, 101, 51)},
                      FitCase{QRect(5, 5, 30, 90), 3, 4, QRect(5, 30, 30, 40), QRect(-14, 5, 68, 90)}),
    testsupport::PrintedName());

TEST(CenterScaledSizeTest, RoundsHalfUp)
{
    EXPECT_EQ(CenterScaledSize(QRect(0, 0, 10, 10), 0.5f, 5, 3), QRect(4, 4, 3, 2));
}

class CellArrangeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProfileFileOverride profile{dir.filePath(QStringLiteral("p.ini"))};
};

TEST_F(CellArrangeTest, SavesAndLoadsUnderThePrefix)
{
    CCellArrange saved;
    saved.Arrange = false;
    saved.NoAcross = 5;
    saved.NoDown = 4;
    saved.IsLocked = true;
    saved.LockedX = 120;
    saved.LockedY = 90;
    saved.Save(QStringLiteral("Settings\\ImageList"), QStringLiteral("Cell"));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Settings\\ImageList"), QStringLiteral("CellLockedX"), 0), 120);

    CCellArrange loaded;
    loaded.Load(QStringLiteral("Settings\\ImageList"), QStringLiteral("Cell"));
    EXPECT_FALSE(loaded.Arrange);
    EXPECT_EQ(loaded.NoAcross, 5);
    EXPECT_EQ(loaded.NoDown, 4);
    EXPECT_TRUE(loaded.IsLocked);
    EXPECT_EQ(loaded.LockedX, 120);
    EXPECT_EQ(loaded.LockedY, 90);
}

TEST_F(CellArrangeTest, LoadingWithoutValuesKeepsTheFieldsButFixesTheLockedSize)
{
    CCellArrange a;
    a.NoAcross = 3;
    a.Load(QStringLiteral("Empty"), QStringLiteral("Cell"));
    EXPECT_TRUE(a.Arrange);
    EXPECT_EQ(a.NoAcross, 3);
    EXPECT_FALSE(a.IsLocked);
    EXPECT_EQ(a.LockedX, 1);
    EXPECT_EQ(a.LockedY, 1);
}

TEST_F(CellArrangeTest, AStoredLockedWidthOfZeroUnlocks)
{
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("IsLocked"), 7);
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("LockedX"), 0);
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("LockedY"), 50);
    WriteProfileInt(QStringLiteral("S"), QStringLiteral("Arrange"), 2);
    CCellArrange a;
    a.Load(QStringLiteral("S"), QString());
    EXPECT_FALSE(a.IsLocked);
    EXPECT_EQ(a.LockedX, 1);
    EXPECT_EQ(a.LockedY, 1);
    // Only 1 turns the arrangement on.
    EXPECT_FALSE(a.Arrange);
}

struct GridCase {
    bool arrange;
    bool locked;
    int across, down, lockedX, lockedY;
    QRect client;
    int largestAcross, largestDown;
    QSize grid;
    int keptAcross, keptDown;
};

void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.across << " across " << c.down << " down" << (c.arrange ? " arranged" : "");
    if (c.locked)
        *out << " locked " << c.lockedX << 'x' << c.lockedY;
    *out << " in " << ::testing::PrintToString(c.client) << " largest " << c.largestAcross << 'x' << c.largestDown;
}

class GetGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GetGridTest, CountsCells)
{
    const GridCase& c = GetParam();
    CCellArrange a;
    a.Arrange = c.arrange;
    a.IsLocked = c.locked;
    a.NoAcross = c.across;
    a.NoDown = c.down;
    a.LockedX = c.lockedX;
    a.LockedY = c.lockedY;
    EXPECT_EQ(a.GetGrid(c.client, c.largestAcross, c.largestDown), c.grid);
    EXPECT_EQ(a.NoAcross, c.keptAcross);
    EXPECT_EQ(a.NoDown, c.keptDown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetGridTest,
    ::testing::Values(GridCase{true, false, 3, 2, 0, 0, QRect(0, 0, 800, 600), 10, 10, QSize(3, 2), 3, 2},
                      GridCase{true, true, 3, 2, 150, 100, QRect(0, 0, 800, 650), 10, 10, QSize(5, 6), 5, 6},
                      GridCase{true, true, 3, 2, 150, 100, QRect(0, 0, 800, 650), 4, 4, QSize(4, 4), 4, 4},
                      GridCase{true, true, 3, 2, 900, 900, QRect(0, 0, 800, 650), 4, 4, QSize(1, 1), 1, 1},
                      GridCase{true, false, 0, -3, 0, 0, QRect(0, 0, 800, 600), 4, 4, QSize(1, 1), 1, 1},
                      GridCase{false, false, 3, 2, 0, 0, QRect(0, 0, 800, 600), 10, 10, QSize(1, 1), 3, 2}),
    testsupport::PrintedName());

} // namespace
