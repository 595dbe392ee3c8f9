// Page sizes, blocks and the laying out of entries over pages.

#include "render/sheetlayout.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace ovuImage;

namespace {

// Checks the arithmetic of a sheet without opening a job: the page size that an arrangement and a
// plate give, the centres of the blocks on that page, and the spreading of entries over pages.
// Most arrangements come from Inches, and the width that PlainPageSize returns goes on to
// PlainPageBlocks, which needs it to mirror the back. The entry tests compare lists of indexes in
// place of the entries, so an expected page can be written as plain numbers.
SheetArrangement Inches(SHORT across, SHORT down, bool landscape, double gap = 0, double margin = 0)
{
    SheetArrangement a;
    a.Units = UNITS_INCH;
    a.Across = across;
    a.Down = down;
    a.Landscape = landscape;
    a.ColumnGap = a.RowGap = gap;
    a.LeftMargin = a.TopMargin = margin;
    return a;
}

// Width 4 and height 6, so upright; a landscape arrangement lays it as 6 x 4.
const TOvuSize kPlate4x6{UNITS_INCH, 4, 6, 0};

// The plate is in units of its own, while the width and height expected are in the units of the
// arrangement.
struct SizeCase {
    const char* name;
    SheetArrangement arrangement;
    TOvuSize plate;
    double width;
    double height;
};
// GoogleTest finds this by argument-dependent lookup and shows the case by name in its messages
// instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class PageSize : public ::testing::TestWithParam<SizeCase> {};

// The counts with 4 x 6 plates would make a page of 12 x 12, so 8.5 x 11 can come from the fixed
// size alone.
SheetArrangement Fixed()
{
    SheetArrangement a = Inches(3, 2, false);
    a.FixedPageSize = true;
    a.PageWidth = 8.5;
    a.PageHeight = 11;
    return a;
}

// The units are changed after Inches has set the margin, so the 10 counts as millimetres.
SheetArrangement Metric()
{
    SheetArrangement a = Inches(2, 1, false, 0, 10);
    a.Units = UNITS_MM;
    return a;
}

} // namespace

// The margin counts on both sides and the gap only between neighbours: three plates across give 3
// * 4 + 2 * 0.25 + 2 * 0.5 = 13.5, two down give 2 * 6 + 0.25 + 2 * 0.5 = 13.25.
TEST_P(PageSize, FollowsItemsMarginsAndGaps)
{
    const SizeCase& c = GetParam();
    const TOvuSize size = PlainPageSize(c.arrangement, &c.plate);
    EXPECT_EQ(size.units, c.arrangement.Units);
    EXPECT_NEAR(size.width, c.width, 1e-9);
    EXPECT_NEAR(size.height, c.height, 1e-9);
    EXPECT_EQ(size.extra, 0);
}

// Landscape swaps the sides of the plate but not the counts: 3 * 6 + 0.5 + 1 = 19.5 wide. In the
// last case the inch plate is converted, 4 * 25.4 = 101.6, before the millimetre margins are
// added.
INSTANTIATE_TEST_SUITE_P(
    Sheets, PageSize,
    ::testing::Values(SizeCase{"3x2 portrait 4x6 plates", Inches(3, 2, false, 0.25, 0.5), kPlate4x6, 13.5, 13.25},
                      SizeCase{"3x2 landscape 4x6 plates", Inches(3, 2, true, 0.25, 0.5), kPlate4x6, 19.5, 9.25},
                      SizeCase{"plate given landscape laid portrait", Inches(1, 1, false), TOvuSize{3, 6, 4, 0}, 4, 6},
                      SizeCase{"fixed size wins", Fixed(), kPlate4x6, 8.5, 11},
                      SizeCase{"inch plate in a millimetre sheet", Metric(), kPlate4x6, 2 * 101.6 + 20, 152.4 + 20}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so "fixed size
        // wins" becomes "fixed_size_wins". Two cases must not become equal by this, as the names
        // have to be unique.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// With neither a fixed size nor a plate to measure the size is zero, and the null plate is
// accepted.
TEST(PageSize, AutomaticWithoutPlateIsEmptyInches)
{
    const TOvuSize size = PlainPageSize(Inches(3, 2, false), nullptr);
    EXPECT_EQ(size.units, UNITS_INCH);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

// The first centre is the margin plus half a plate, 0.5 + 2 = 2.5, and each further column adds
// plate and gap, 4.25. Rows start at 0.5 + 3 = 3.5 and step by 6.25.
TEST(PlainBlocks, RowsAcrossColumnsDownAndMirroredBack)
{
    SheetArrangement a = Inches(3, 2, false, 0.25, 0.5);
    const double pageWidth = PlainPageSize(a, &kPlate4x6).width; // 13.5
    struct Expect {
        double cx;
        double cy;
    };
    // Across: row by row.
    const Expect across[] = {{2.5, 3.5}, {6.75, 3.5}, {11, 3.5}, {2.5, 9.75}, {6.75, 9.75}, {11, 9.75}};
    QVector<OvuFrame> blocks = PlainPageBlocks(a, pageWidth, kPlate4x6, SheetFront);
    ASSERT_EQ(blocks.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(blocks[i].cx, across[i].cx, 1e-9) << i;
        EXPECT_NEAR(blocks[i].cy, across[i].cy, 1e-9) << i;
        EXPECT_EQ(blocks[i].width, 4);
        EXPECT_EQ(blocks[i].height, 6);
        EXPECT_EQ(blocks[i].units, UNITS_INCH);
    }
    // The back mirrors the columns: block 0 sits where the last column is on the front.
    blocks = PlainPageBlocks(a, pageWidth, kPlate4x6, SheetBack);
    // Mirroring takes the centre from the page width, 13.5 - 2.5 = 11, and leaves the rows where
    // they are.
    EXPECT_NEAR(blocks[0].cx, 11, 1e-9);
    EXPECT_NEAR(blocks[2].cx, 2.5, 1e-9);
    EXPECT_NEAR(blocks[3].cy, 9.75, 1e-9);

    // Down: blocks 0 and 1 form the first column, block 2 starts the second.
    a.Flow = SheetArrangement::FlowDown;
    blocks = PlainPageBlocks(a, pageWidth, kPlate4x6, SheetFront);
    EXPECT_NEAR(blocks[0].cx, 2.5, 1e-9);
    EXPECT_NEAR(blocks[1].cx, 2.5, 1e-9);
    EXPECT_NEAR(blocks[1].cy, 9.75, 1e-9);
    EXPECT_NEAR(blocks[2].cx, 6.75, 1e-9);
    EXPECT_NEAR(blocks[2].cy, 3.5, 1e-9);
}

TEST(PlainPageBlocks, CountsASheetCannotHoldGiveNoBlocks)
{
    // The largest counts a sheet holds still lay out; beyond them nothing is allocated.
    EXPECT_EQ(PlainPageBlocks(Inches(100, 100, false), 400, kPlate4x6, SheetFront).size(), 10000);
    // The values lie on both sides of the valid range; 32767 is the largest SHORT, and its square
    // would ask for over a thousand million blocks.
    for (const SHORT count : {SHORT(0), SHORT(101), SHORT(4000), SHORT(32767)})
        EXPECT_TRUE(PlainPageBlocks(Inches(count, count, false), 400, kPlate4x6, SheetFront).isEmpty()) << count;
}

// The counts come from the arguments 2 and 3, not from the 1 x 1 arrangement. Cells are 8 / 2 = 4
// by 9 / 3 = 3, so block 0 is centred at 1 + 2 = 3 and 1.5 + 1.5 = 3. On the back it moves to 10 -
// 3 = 7, measured on the page and not within the grid.
TEST(GridBlocks, CellsOfALayoutGridAndTheirMirror)
{
    SheetArrangement a = Inches(1, 1, false);
    const OvuFrame grid{UNITS_INCH, 5, 6, 8, 9, 0}; // left 1, top 1.5
    QVector<OvuFrame> blocks = GridBlocks(a, grid, 2, 3, 10, SheetFront);
    ASSERT_EQ(blocks.size(), 6);
    EXPECT_NEAR(blocks[0].cx, 3, 1e-9);
    EXPECT_NEAR(blocks[0].cy, 3, 1e-9);
    EXPECT_NEAR(blocks[1].cx, 7, 1e-9);
    EXPECT_NEAR(blocks[5].cy, 9, 1e-9);
    EXPECT_EQ(blocks[0].width, 4);
    EXPECT_EQ(blocks[0].height, 3);
    blocks = GridBlocks(a, grid, 2, 3, 10, SheetBack);
    EXPECT_NEAR(blocks[0].cx, 7, 1e-9);
    EXPECT_NEAR(blocks[1].cx, 3, 1e-9);
}

namespace {

// Subjects are "s0", "s1" and so on, with one image for all, so the subject alone tells the
// entries apart.
QVector<SheetEntry> Numbered(int n)
{
    QVector<SheetEntry> entries;
    for (int i = 0; i < n; ++i)
        entries.append({CObjectID(CStringW(u"s") + char16_t(u'0' + i)), CObjectID(u"img")});
    return entries;
}

// Turns each entry into its position in the given list, and a break that was kept on a page into
// -1.
QVector<QVector<int>> Indexes(const QVector<SheetEntryPage>& pages, const QVector<SheetEntry>& entries)
{
    QVector<QVector<int>> result;
    for (const SheetEntryPage& page : pages) {
        QVector<int> row;
        for (const SheetEntry& e : page)
            row.append(e.IsBreak() ? -1 : entries.indexOf(e));
        result.append(row);
    }
    return result;
}

} // namespace

TEST(DistributeEntries, LaysEntriesOverPages)
{
    const QVector<SheetEntry> seven = Numbered(7);
    // An entry built from nothing is a break.
    const SheetEntry brk;
    struct Case {
        const char* name;
        QVector<SheetEntry> entries;
        int blocks;
        bool stacked;
        bool duplex;
        QVector<QVector<int>> pages;
    };
    // Stacked, entry i of seven goes to page i % 3, so that the cut piles laid on one another are
    // in order. A break ends a sequential page and takes no block; when stacked it takes a block
    // like an entry and shows as -1.
    const Case cases[] = {
        {"sequential", seven, 3, false, false, {{0, 1, 2}, {3, 4, 5}, {6}}},
        {"stacked", seven, 3, true, false, {{0, 3, 6}, {1, 4}, {2, 5}}},
        {"break starts a page", {seven[0], seven[1], brk, seven[2]}, 4, false, false, {{0, 1}, {2}}},
        {"two breaks leave an empty page", {seven[0], brk, brk, seven[1]}, 4, false, false, {{0}, {}, {1}}},
        {"stacked break keeps its place", {seven[0], brk, seven[1]}, 2, true, false, {{0, 1}, {-1}}},
        {"duplex backs follow their fronts", seven, 3, false, true,
         {{0, 1, 2}, {0, 1, 2}, {3, 4, 5}, {3, 4, 5}, {6}, {6}}},
        {"no blocks no pages", seven, 0, false, false, {}},
        {"no entries no pages", {}, 3, false, false, {}},
    };
    // Positions are looked up in the full list of seven, also for cases that use only some of its
    // entries.
    for (const Case& c : cases)
        EXPECT_EQ(Indexes(DistributeEntries(c.entries, c.blocks, c.stacked, c.duplex), seven), c.pages) << c.name;
}
