/*
 * Checks the outline that CDragFrame builds from a set of rectangles, how it inverts pixels when
 * drawn, and how points map to handles and ninths. The outline tests add and remove rectangles and
 * compare Lines(), where the horizontal segments come first and HorizontalCount() tells where the
 * vertical ones start. The drawing tests go through Drawn(), which paints on a White() image, so
 * an inverted pixel reads black and a second pass must give white again. Handle codes and ninths
 * share one numbering: 1 to 8 clockwise from the top left, 9 in the centre.
 */
#include "controls/dragframe.h"

#include "support/printers.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>

// Stays outside the unnamed namespace because gtest finds PrintTo by argument-dependent lookup,
// and LINE, nested in CDragFrame, belongs to the global namespace.
void PrintTo(const CDragFrame::LINE& line, std::ostream* out)
{
    *out << '{' << line.x1 << ", " << line.y1 << ", " << line.x2 << ", " << line.y2 << '}';
}

namespace {

using Lines = std::vector<CDragFrame::LINE>;

QImage White(int width = 80, int height = 80)
{
    // RGB32 pixels read back fully opaque, so they compare equal to plain qRgb values. A new
    // QImage holds undefined pixels until fill() runs.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage Drawn(const CDragFrame& frame, int times, QImage image = White())
{
    // One painter serves all passes, so they add up on the same pixels: an even number of
    // inversions must cancel out.
    QPainter painter(&image);
    for (int i = 0; i < times; ++i)
        frame.Draw(painter);
    return image;
}

TEST(DragFrameTest, OneRectangleIsItsFourEdges)
{
    CDragFrame frame;
    frame.AddRect(QRect(10, 20, 30, 10)); // [10, 40) x [20, 30)
    EXPECT_EQ(frame.BoundingRect(), QRect(10, 20, 30, 10));
    EXPECT_EQ(frame.HorizontalCount(), 2);
    // The ends of a segment are exclusive, but the lower row and right column are the last ones
    // inside: x runs to 10 + 30 = 40, while the bottom row is 20 + 10 - 1 = 29 and the right
    // column 39.
    EXPECT_EQ(frame.Lines(), (Lines{{10, 20, 40, 20}, {10, 29, 40, 29}, {10, 20, 10, 30}, {39, 20, 39, 30}}));
}

TEST(DragFrameTest, AddingTheSameRectangleTwiceLeavesTheOutline)
{
    CDragFrame frame;
    frame.AddRect(QRect(10, 20, 30, 10));
    // A copy, not a reference, so the second AddRect cannot change what is compared against.
    const Lines once = frame.Lines();
    frame.AddRect(QRect(10, 20, 30, 10));
    EXPECT_EQ(frame.Lines(), once);
    // Duplicates are merged in the outline alone; the stored list keeps both entries.
    EXPECT_EQ(frame.Rects().size(), 2u);
}

TEST(DragFrameTest, RectanglesSharingAnEdgeMakeOneSegmentThere)
{
    CDragFrame frame;
    frame.AddRect(QRect(0, 0, 10, 10));
    frame.AddRect(QRect(10, 0, 10, 10)); // touches the first on the right
    EXPECT_EQ(frame.BoundingRect(), QRect(0, 0, 20, 10));
    // Rows: the bounding top and bottom absorb both rectangles' rows.
    EXPECT_EQ(frame.HorizontalCount(), 2);
    // Columns 9 and 10 both remain: the first rectangle's right edge is its last pixel column, 9,
    // and the second's left edge is 10. Being neighbours, they do not merge.
    EXPECT_EQ(frame.Lines(), (Lines{{0, 0, 20, 0},
                                    {0, 9, 20, 9},
                                    {0, 0, 0, 10},
                                    {9, 0, 9, 10},
                                    {10, 0, 10, 10},
                                    {19, 0, 19, 10}}));

    // Two rectangles on one column, one above the other: one segment along it.
    CDragFrame stacked;
    stacked.AddRect(QRect(5, 5, 10, 10));
    stacked.AddRect(QRect(5, 15, 10, 10));
    const Lines& lines = stacked.Lines();
    // The search begins after the horizontal segments. The left edges 5 to 15 and 15 to 25 meet
    // end to end and must come out as the single segment 5 to 25.
    EXPECT_EQ(std::count(lines.begin() + stacked.HorizontalCount(), lines.end(), CDragFrame::LINE{5, 5, 5, 25}), 1);
}

TEST(DragFrameTest, OutlineFollowsAddsAndRemovals)
{
    CDragFrame frame;
    frame.AddRect(QRect(0, 0, 10, 10));
    const Lines first = frame.Lines();
    frame.AddRect(QRect(30, 30, 10, 10));
    frame.AddRect(QRect(12, 12, 4, 4)); // inside the bounding rectangle
    EXPECT_EQ(frame.BoundingRect(), QRect(0, 0, 40, 40));
    // The width is 5 instead of 4; removal needs an exact match, not an overlap.
    frame.RemoveRect(QRect(12, 12, 5, 4)); // not there: nothing
    EXPECT_EQ(frame.Rects().size(), 3u);
    frame.RemoveRect(QRect(12, 12, 4, 4));
    frame.RemoveRect(QRect(30, 30, 10, 10));
    // The bounds shrink back from 40 to 10, so they have to be worked out again from the
    // rectangles that remain.
    EXPECT_EQ(frame.BoundingRect(), QRect(0, 0, 10, 10));
    EXPECT_EQ(frame.Lines(), first);
    frame.RemoveRect(QRect(0, 0, 10, 10));
    EXPECT_TRUE(frame.Lines().empty());
    EXPECT_TRUE(frame.BoundingRect().isNull());
}

TEST(DragFrameTest, EmptyRectanglesAreIgnored)
{
    CDragFrame frame;
    frame.AddRect(QRect(5, 5, 0, 10));
    // A negative size counts as empty just like a zero one, and such a rectangle is not even
    // stored.
    frame.AddRect(QRect(5, 5, 10, -2));
    EXPECT_TRUE(frame.Rects().empty());
    EXPECT_TRUE(frame.Lines().empty());
}

TEST(DragFrameTest, DrawingInvertsEachOutlinePixelOnceAndTwiceRestores)
{
    CDragFrame frame;
    frame.AddRect(QRect(10, 10, 20, 20));
    frame.AddRect(QRect(20, 10, 20, 20)); // overlaps: shared rows drawn once
    const QImage once = Drawn(frame, 1);
    // A row and a column segment cross at each corner. If both inverted the pixel it would turn
    // white again, so black proves that the corner is inverted just once.
    for (const QPoint& corner : {QPoint(10, 10), QPoint(39, 10), QPoint(39, 29), QPoint(10, 29)})
        EXPECT_EQ(once.pixel(corner), qRgb(0, 0, 0)) << corner.x() << "," << corner.y();
    // x 25 lies in the top edges of both rectangles, [10, 30) and [20, 40); drawing them
    // separately would cancel out here.
    EXPECT_EQ(once.pixel(25, 10), qRgb(0, 0, 0)) << "overlapping rows";
    // Column 29 is the first rectangle's right edge, 10 + 20 - 1, and stays visible inside the
    // second.
    EXPECT_EQ(once.pixel(29, 20), qRgb(0, 0, 0)) << "inner edge";
    EXPECT_EQ(once.pixel(25, 20), qRgb(255, 255, 255));
    EXPECT_EQ(Drawn(frame, 2), White());
}

TEST(DragFrameTest, AnInvertedHandleDrawnTwiceDisappears)
{
    CDragFrame frame(CDragFrame::InvertedHandles);
    frame.AddRect(QRect(20, 20, 40, 30));
    const QImage once = Drawn(frame, 1);
    // Top-left handle [17, 24) x [17, 24): off the outline it is inverted.
    EXPECT_EQ(once.pixel(18, 18), qRgb(0, 0, 0));
    // The last pixel of the handle: it reaches three pixels to each side of the corner at 20, from
    // 17 to 23.
    EXPECT_EQ(once.pixel(23, 23), qRgb(0, 0, 0));
    EXPECT_EQ(once.pixel(24, 24), qRgb(255, 255, 255));
    EXPECT_EQ(Drawn(frame, 2), White());

    // This style draws just the border of the handle box, so its corner turns black while the
    // pixel next to it, inside the box, stays white.
    CDragFrame outlined(CDragFrame::OutlinedHandles);
    outlined.AddRect(QRect(20, 20, 40, 30));
    const QImage boxed = Drawn(outlined, 1);
    EXPECT_EQ(boxed.pixel(17, 17), qRgb(0, 0, 0));
    EXPECT_EQ(boxed.pixel(18, 18), qRgb(255, 255, 255)) << "inside the handle's outline";
    EXPECT_EQ(Drawn(outlined, 2), White());
}

struct HandleCase {
    QPoint point;
    int code;
};
// Writes digits and an underscore, characters that gtest accepts in the names of parameterized
// tests.
void PrintTo(const HandleCase& c, std::ostream* out) { *out << c.point.x() << '_' << c.point.y(); }

class DragFrameHandleTest : public ::testing::TestWithParam<HandleCase> {};

// Bounding rectangle [20, 60) x [20, 50): mx 40, my 35.
TEST_P(DragFrameHandleTest, HitTestHandle)
{
    CDragFrame frame(CDragFrame::InvertedHandles);
    frame.AddRect(QRect(20, 20, 40, 30));
    EXPECT_EQ(frame.HitTestHandle(GetParam().point), GetParam().code);
}

// Right and bottom handles are centred on the last pixel, not on the exclusive edge: 59 gives x 56
// to 62, and 49 gives y 46 to 52. The middle ones sit on 40 and 35, so x 37 to 43 hits and 44
// misses.
INSTANTIATE_TEST_SUITE_P(Points, DragFrameHandleTest,
                         ::testing::Values(HandleCase{{17, 17}, 1}, HandleCase{{23, 23}, 1}, HandleCase{{24, 24}, 0},
                                           HandleCase{{37, 17}, 2}, HandleCase{{43, 23}, 2}, HandleCase{{44, 20}, 0},
                                           HandleCase{{56, 17}, 3}, HandleCase{{62, 23}, 3}, HandleCase{{63, 20}, 0},
                                           HandleCase{{56, 32}, 4}, HandleCase{{62, 46}, 5}, HandleCase{{56, 52}, 5},
                                           HandleCase{{40, 46}, 6}, HandleCase{{17, 52}, 7}, HandleCase{{17, 35}, 8},
                                           HandleCase{{37, 32}, 9}, HandleCase{{43, 38}, 9}, HandleCase{{44, 38}, 0}),
                         testsupport::PrintedName());

TEST(DragFrameTest, NoHandlesWithoutRectangles)
{
    CDragFrame frame(CDragFrame::InvertedHandles);
    // An empty frame has a null bounding rectangle at the origin, which must not produce a handle
    // there.
    EXPECT_EQ(frame.HitTestHandle(QPoint(0, 0)), 0);
    frame.AddRect(QRect(0, 0, 10, 10));
    frame.Clear();
    // With the rectangle still present, (2, 2) would hit the top-left handle, which reaches from
    // -3 to 3.
    EXPECT_EQ(frame.HitTestHandle(QPoint(2, 2)), 0);
    EXPECT_EQ(Drawn(frame, 1), White());
}

TEST(DragFrameTest, NinthsOfATenPixelRectangle)
{
    // Width 10: columns x < 3, x < 7, the rest; height 11 (11 mod 3 = 2): rows y < 4, y < 7, the rest.
    const QRect r(0, 0, 10, 11);
    // Indexed by row first, then column. A remainder of 1 widens the middle (10 gives 3, 4, 3),
    // and a remainder of 2 widens both outer parts (11 gives 4, 3, 4).
    const int expected[3][3] = {{1, 2, 3}, {8, 9, 4}, {7, 6, 5}};
    const int columns[] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
    const int rows[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(CDragFrame::HitTestNinth(r, QPoint(x, y)), expected[rows[y]][columns[x]]) << x << "," << y;
    // Offset rectangles count from their left and top.
    EXPECT_EQ(CDragFrame::HitTestNinth(QRect(100, 200, 10, 10), QPoint(102, 209)), 7);
    // 103 - 100 = 3 is the first middle column, and 209 - 200 = 9 falls in the last row, hence 6.
    EXPECT_EQ(CDragFrame::HitTestNinth(QRect(100, 200, 10, 10), QPoint(103, 209)), 6);
}

TEST(DragFrameTest, HandlePointsAndContainment)
{
    const QRect r(10, 20, 31, 11); // right 41, bottom 31, mid (25, 25)
    // Right and bottom are exclusive here, 10 + 31 = 41, one more than QRect::right() returns. The
    // middle rounds down: (10 + 41) / 2 = 25. Codes 0 and 10 name no handle and give (0, 0).
    const QPoint expected[] = {{0, 0},   {10, 20}, {25, 20}, {41, 20}, {41, 25}, {41, 31},
                               {25, 31}, {10, 31}, {10, 25}, {25, 25}, {0, 0}};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(CDragFrame::HandlePoint(r, code), expected[code]) << code;
    EXPECT_TRUE(CDragFrame::Contains(r, QPoint(10, 20)));
    // The handle point at x 41 lies just outside the half-open rectangle; (40, 30) is the last
    // pixel inside.
    EXPECT_FALSE(CDragFrame::Contains(r, QPoint(41, 25)));
    EXPECT_FALSE(CDragFrame::Contains(r, QPoint(25, 31)));
    EXPECT_TRUE(CDragFrame::Contains(r, QPoint(40, 30)));
}

} // namespace
