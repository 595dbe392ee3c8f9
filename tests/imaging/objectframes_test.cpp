// Frames, sizes, mappings and child frames of the design objects.

#include "imaging/objects/frames.h"

#include <QRect>

#include <gtest/gtest.h>

#include <cmath>

using namespace ovuImage;

namespace {

// Checks the geometry that places design objects, with inputs small enough to work out by hand.
// Angles are fractions of a full turn, so 0.25 is a quarter turn. The tests start from unit
// conversion and point rotation, go on to fitting, bounds and device mappings, and end with child
// frames placed inside a parent. Each test builds its own values and shares no state with the
// others. Results are compared exactly where the arithmetic allows it and with a tolerance
// elsewhere.
OvuFrame Frame(LONG units, double cx, double cy, double w, double h, double angle = 0)
{
    return OvuFrame{units, cx, cy, w, h, angle};
}

} // namespace

TEST(ObjectFrames, ConvertUnitsBetweenPhysicalCodesOnly)
{
    EXPECT_DOUBLE_EQ(ConvertUnits(1.0, UNITS_INCH, UNITS_MM), 25.4);
    EXPECT_DOUBLE_EQ(ConvertUnits(1.0, UNITS_INCH, UNITS_TWIPS), 1440.0);
    // One inch is 25.4 mm or 1440 twips, so one millimetre is 1440 / 25.4 = 56.6929... twips.
    EXPECT_DOUBLE_EQ(ConvertUnits(1.0, UNITS_MM, UNITS_TWIPS), 56.69291338582677);
    // Abstract, relative and device numbers have no fixed physical length, so the number comes
    // back unchanged instead of failing.
    EXPECT_DOUBLE_EQ(ConvertUnits(2.0, UNITS_ABSTRACT, UNITS_INCH), 2.0);
    EXPECT_DOUBLE_EQ(ConvertUnits(2.0, UNITS_RELATIVE, UNITS_MM), 2.0);
    EXPECT_DOUBLE_EQ(ConvertUnits(2.0, UNITS_DEVICE, UNITS_TWIPS), 2.0);
}

TEST(ObjectFrames, RotatePointExactQuarterTurnsAndRoundedOthers)
{
    struct Case {
        double angle, x, y;
    } cases[] = {
        {0, 3, 1},                     // unchanged
        {0.25, 1 - 1 + 1, 1 + 1 - 3},  // (cx - cy + y, cx + cy - x)
        {0.5, 2 * 1 - 3, 2 * 1 - 1},   // (2cx - x, 2cy - y)
        {0.75, 1 + 1 - 1, 1 - 1 + 3},  // (cx + cy - y, cy - cx + x)
    };
    for (const Case& c : cases) {
        double x, y;
        // The point lies 2 to the right of the centre (1, 1). A quarter turn takes it to (1, -1),
        // so positive angles turn the right-hand side towards smaller y.
        RotatePoint(3, 1, 1, 1, c.angle, &x, &y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.angle;
        EXPECT_DOUBLE_EQ(y, c.y) << c.angle;
    }
    // 1.25 takes the general branch: a quarter turn, rounded to 5 decimals.
    double x, y;
    RotatePoint(3, 1, 1, 1, 1.25, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, -1.0);
    // An eighth turn of (2, 0) gives 2 * 0.7071068 = 1.4142136, cut to 1.41421. The comparison is
    // tight enough to fail if the rounding to five decimals were dropped.
    RotatePoint(2, 0, 0, 0, 0.125, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1.41421);
    EXPECT_DOUBLE_EQ(y, -1.41421);
}

TEST(ObjectFrames, FitFrameConvertsThenScalesBySmallerRatio)
{
    // 100 mm is 3.937 inches, so the ratios are 4 / 3.937 = 1.016 and 2 / 3.937 = 0.508. The
    // smaller one gives 2 x 2 inches about the same centre.
    const OvuFrame fitted = Frame(UNITS_INCH, 2, 2, 4, 2).FitFrame(TOvuSize{UNITS_MM, 100, 100, 0});
    EXPECT_EQ(fitted.units, UNITS_INCH);
    EXPECT_DOUBLE_EQ(fitted.cx, 2);
    EXPECT_DOUBLE_EQ(fitted.width, 2);
    EXPECT_DOUBLE_EQ(fitted.height, 2);

    // Pixel and abstract sizes fit by their proportions; relative sizes are made absolute.
    const OvuFrame byPixels = Frame(UNITS_MM, 0, 0, 100, 100, 0.25).FitFrame(TOvuSize{UNITS_DEVICE, 400, 200, 0});
    // The ratios are 100 / 400 = 0.25 and 100 / 200 = 0.5. The smaller gives 100 x 50, and the
    // frame keeps its angle.
    EXPECT_DOUBLE_EQ(byPixels.width, 100);
    EXPECT_DOUBLE_EQ(byPixels.height, 50);
    EXPECT_DOUBLE_EQ(byPixels.angle, 0.25);
    const OvuFrame byRelative = Frame(UNITS_INCH, 0, 0, 4, 2).FitFrame(TOvuSize{UNITS_RELATIVE, 0.5, 1, 0});
    // Half of 4 and the whole of 2 make a 2 x 2 inch size, which already fills the frame's height.
    EXPECT_DOUBLE_EQ(byRelative.width, 2);
    EXPECT_DOUBLE_EQ(byRelative.height, 2);
    // A physical size in an abstract frame keeps its numbers.
    const OvuFrame abstractFrame = Frame(UNITS_ABSTRACT, 0, 0, 10, 10).FitFrame(TOvuSize{UNITS_MM, 2, 1, 0});
    // The millimetres are taken as plain numbers: 10 / 2 = 5 is smaller than 10 / 1 = 10, so the
    // result is 10 x 5.
    EXPECT_DOUBLE_EQ(abstractFrame.width, 10);
    EXPECT_DOUBLE_EQ(abstractFrame.height, 5);

    // A relative frame has no size of its own to fit into, so it is refused whatever the size's
    // units are.
    EXPECT_THROW(Frame(UNITS_RELATIVE, 0, 0, 1, 1).FitFrame(TOvuSize{UNITS_INCH, 1, 1, 0}), IllegalParentFrameUnits);
    try {
        Frame(UNITS_RELATIVE, 0, 0, 1, 1).FitFrame(TOvuSize{});
    } catch (const ovuimage_exception& e) {
        EXPECT_STREQ(e.what(), "Illegal parent frame units");
    }
}

TEST(ObjectFrames, DeviceRectKeepsRoundedSize)
{
    struct Case {
        OvuFrame frame;
        QRect rect;
    } cases[] = {
        {Frame(UNITS_DEVICE, 10.5, 10.5, 3, 3), QRect(9, 9, 3, 3)},
        {Frame(UNITS_DEVICE, 10, 10, 4, 2), QRect(8, 9, 4, 2)},
        {Frame(UNITS_DEVICE, 0.5, 0.5, 0.4, 0.4), QRect(0, 0, 1, 1)},
        {Frame(UNITS_DEVICE, 5.25, 5.75, 2.5, 2.5), QRect(4, 4, 3, 3)},
    };
    for (const Case& c : cases) {
        // A size of 2.5 becomes 3 pixels, and 0.4 still covers one pixel. In the last case the top
        // is 4 although 5.75 - 1.25 is 4.5, so changing how edges round can shift a rectangle even
        // when its size stays right.
        const QRect rect = c.frame.ToDeviceRect();
        EXPECT_EQ(rect, c.rect) << c.frame.cx << "," << c.frame.cy;
    }
}

TEST(ObjectFrames, BoundsAndBoundingFrameOfTurnedFrames)
{
    double l, t, r, b;
    // A quarter turn swaps the extents: the 4 x 2 frame reaches 1 to either side of x = 5 and 2
    // above and below y = 5.
    Frame(UNITS_INCH, 5, 5, 4, 2, 0.25).GetBounds(&l, &t, &r, &b);
    EXPECT_NEAR(l, 4, 1e-12);
    EXPECT_NEAR(r, 6, 1e-12);
    EXPECT_NEAR(t, 3, 1e-12);
    EXPECT_NEAR(b, 7, 1e-12);

    const OvuFrame quarter = Frame(UNITS_INCH, 5, 5, 4, 2, 0.75).BoundingFrame();
    EXPECT_DOUBLE_EQ(quarter.width, 2);
    EXPECT_DOUBLE_EQ(quarter.height, 4);
    EXPECT_DOUBLE_EQ(quarter.angle, 0);
    const OvuFrame eighth = Frame(UNITS_INCH, 0, 0, 2, 2, 0.125).BoundingFrame();
    // A square of side 2 on its corner spans its diagonal, 2.8284. The tolerance is looser here
    // than for quarter turns, which swap the sides exactly.
    EXPECT_NEAR(eighth.width, 2 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(eighth.height, 2 * std::sqrt(2.0), 1e-4);

    OvuFrame grown = Frame(UNITS_MM, 0, 0, 1, 1);
    // The arguments run left, right, top, bottom, unlike the left, top, right, bottom of
    // GetBounds. The new centre is the middle of those bounds, (20, 10).
    grown.GrowToBounds(10, 30, 5, 15);
    EXPECT_EQ(grown, Frame(UNITS_MM, 20, 10, 20, 10));
    OvuFrame turned = Frame(UNITS_MM, 0, 0, 4, 2, 0.25);
    // Width and height are measured along the frame's own axes, so bounds 4 wide and 8 high give a
    // quarter-turned frame of width 8 and height 4.
    turned.GrowToBounds(0, 4, 0, 8); // bounds 2 x 4 become 4 x 8
    EXPECT_NEAR(turned.width, 8, 1e-12);
    EXPECT_NEAR(turned.height, 4, 1e-12);
    EXPECT_DOUBLE_EQ(turned.angle, 0.25);

    TOvuPoint topLeft, bottomRight;
    Frame(UNITS_INCH, 2, 2, 2, 1, 0.5).GetCorners(&topLeft, &bottomRight);
    // The corners turn with the frame: the unturned top-left (1, 1.5) goes through the centre (2,
    // 2) to (3, 2.5).
    EXPECT_EQ(topLeft, (TOvuPoint{UNITS_INCH, 3, 2.5}));
    EXPECT_EQ(bottomRight, (TOvuPoint{UNITS_INCH, 1, 1.5}));
    // The corner point is the left edge with the larger y: 2 - 1 = 1 and 2 + 0.5 = 2.5.
    EXPECT_EQ(Frame(UNITS_INCH, 2, 2, 2, 1).CornerPoint(), (TOvuPoint{UNITS_INCH, 1, 2.5}));
}

TEST(ObjectFrames, SetMappingFillsPointsAndRefusesTurnedFrames)
{
    TOvuMapping m;
    SetMapping(&m, Frame(UNITS_INCH, 4.25, 5.5, 8.5, 11), QRect(0, 0, 850, 1100));
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.right, 850);
    EXPECT_EQ(m.logicalCentre, (TOvuPoint{UNITS_INCH, 4.25, 5.5}));
    EXPECT_EQ(m.deviceCentre, (TOvuPoint{UNITS_DEVICE, 425, 550}));
    // The scale is logical units per pixel, 8.5 / 850 = 0.01 inch, so going to the device divides
    // by it.
    EXPECT_DOUBLE_EQ(m.scale.x, 0.01);
    EXPECT_DOUBLE_EQ(m.scale.y, 0.01);
    double x, y;
    m.ToDevice(0, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);

    // The copy shows that a refused call leaves the caller's mapping as it was, not half filled.
    const TOvuMapping before = m;
    EXPECT_THROW(SetMapping(&m, Frame(UNITS_INCH, 0, 0, 1, 1, 0.5), QRect(0, 0, 10, 10)), IllegalMappingParameter);
    EXPECT_EQ(m.logical, before.logical);
    EXPECT_EQ(m.scale, before.scale);
}

TEST(ObjectFrames, FrameMappingOfPaperOntoDevice)
{
    TOvuMapping m = InitMapping(QRect(0, 0, 5100, 6600));
    EXPECT_EQ(m.logical, Frame(UNITS_ABSTRACT, 0, 0, 1, 1));
    EXPECT_EQ(m.scale, (TOvuPoint{UNITS_DEVICE, 1, 1}));
    SetFrameMapping(&m, Frame(UNITS_INCH, 4.25, 5.5, 8.5, 11), FrameFromRect(QRect(0, 0, 5100, 6600), 0));
    EXPECT_DOUBLE_EQ(m.scale.x, 1.0 / 600);
    EXPECT_DOUBLE_EQ(m.scale.y, 1.0 / 600);
    PageDrawContext context;
    context.mapping = m;
    // A frame of no size serves as a point. The paper corner is 4.25 inches left of the centre,
    // 2550 pixels at 600 per inch, which lands on device x = 0.
    const OvuFrame corner = FrameToDevice(context, Frame(UNITS_INCH, 0, 0, 0, 0));
    EXPECT_NEAR(corner.cx, 0, 1e-9);
    EXPECT_NEAR(corner.cy, 0, 1e-9);
    // A frame in millimetres goes through the scale's inches.
    const OvuFrame mm = FrameToDevice(context, Frame(UNITS_MM, 25.4, 50.8, 25.4, 12.7));
    EXPECT_NEAR(mm.cx, 600, 1e-9);
    EXPECT_NEAR(mm.cy, 1200, 1e-9);
    EXPECT_NEAR(mm.width, 600, 1e-9);
    EXPECT_NEAR(mm.height, 300, 1e-9);

    const TOvuMapping before = m;
    EXPECT_THROW(SetFrameMapping(&m, Frame(UNITS_INCH, 0, 0, 1, 1, 0.5), Frame(UNITS_DEVICE, 0, 0, 1, 1)),
                 IllegalMappingParameter);
    // An angle that is not a number is refused like a turn, and the check covers the device frame
    // as well as the logical one.
    EXPECT_THROW(SetFrameMapping(&m, Frame(UNITS_INCH, 0, 0, 1, 1), Frame(UNITS_DEVICE, 0, 0, 1, 1, std::nan(""))),
                 IllegalMappingParameter);
    EXPECT_EQ(m.scale, before.scale);
    EXPECT_EQ(m.logicalCentre, before.logicalCentre);
}

TEST(ObjectFrames, SizeToDeviceSwapsScalesForQuarterTurns)
{
    PageDrawContext context;
    context.mapping = InitMapping(QRect(0, 0, 100, 100));
    // The two axes get different scales, 0.01 inch per pixel across and 0.02 down, so a mix-up of
    // the axes shows in the results.
    SetFrameMapping(&context.mapping, Frame(UNITS_INCH, 0, 0, 1, 2), Frame(UNITS_DEVICE, 0, 0, 100, 100));
    const OvuFrame plain = SizeToDevice(context, Frame(UNITS_INCH, 0, 0, 1, 1));
    EXPECT_DOUBLE_EQ(plain.width, 100);
    EXPECT_DOUBLE_EQ(plain.height, 50);
    const OvuFrame quarter = SizeToDevice(context, Frame(UNITS_INCH, 0, 0, 1, 1, 0.25));
    // After a quarter turn the frame's width runs down the page, where an inch is 50 pixels, and
    // its height runs across, where it is 100.
    EXPECT_DOUBLE_EQ(quarter.width, 50);
    EXPECT_DOUBLE_EQ(quarter.height, 100);
    EXPECT_DOUBLE_EQ(quarter.angle, 0.25);
    const OvuFrame half = SizeToDevice(context, Frame(UNITS_INCH, 0, 0, 1, 1, 0.5));
    // A half turn leaves the width lying across the page, so the scales are not swapped.
    EXPECT_DOUBLE_EQ(half.width, 100);
}

TEST(ObjectFrames, RoundFrameRoundsInchesAndMillimetresOnly)
{
    EXPECT_DOUBLE_EQ(RoundFrame(Frame(UNITS_INCH, 0.12345, 0, 3.99999, 1)).width, 4.0);
    // Only the size is rounded; the centre keeps its digits.
    EXPECT_DOUBLE_EQ(RoundFrame(Frame(UNITS_INCH, 0.12345, 0, 3.99999, 1)).cx, 0.12345);
    EXPECT_DOUBLE_EQ(RoundFrame(Frame(UNITS_MM, 0, 0, 101.6049, 1)).width, 101.6);
    EXPECT_DOUBLE_EQ(RoundFrame(Frame(UNITS_TWIPS, 0, 0, 100.4, 1)).width, 100.4);
}

TEST(ObjectFrames, ChildFramesInParentUnits)
{
    const OvuFrame parent = Frame(UNITS_INCH, 4, 5, 8, 10);
    // Relative numbers are fractions of the parent measured from its top-left corner: 0.5 * 8 = 4
    // and 0.5 * 10 = 5.
    EXPECT_EQ(parent.MapChildFrame(Frame(UNITS_RELATIVE, 0.5, 0.5, 0.5, 0.5)), Frame(UNITS_INCH, 4, 5, 4, 5));

    // Turned parent: the relative origin lands on the top-left corner turned about the centre.
    OvuFrame turned = parent;
    turned.angle = 0.25;
    const TOvuPoint origin = turned.MapChildPoint(TOvuPoint{UNITS_RELATIVE, 0, 0});
    double x, y;
    // The parent's unturned corner is (0, 0), and a quarter turn about (4, 5) carries it to (-1,
    // 9).
    RotatePoint(0, 0, 4, 5, 0.25, &x, &y);
    EXPECT_EQ(origin, (TOvuPoint{UNITS_INCH, x, y}));

    const OvuFrame mm = parent.MapChildFrame(Frame(UNITS_MM, 25.4, 50.8, 25.4, 12.7));
    // The parent's top-left corner is at (0, 0), so the child's centre is just its millimetres
    // converted to the parent's inches.
    EXPECT_NEAR(mm.cx, 1, 1e-12);
    EXPECT_NEAR(mm.cy, 2, 1e-12);
    EXPECT_NEAR(mm.width, 1, 1e-12);
    EXPECT_NEAR(mm.height, 0.5, 1e-12);

    EXPECT_THROW(parent.MapChildFrame(Frame(UNITS_DEVICE, 0, 0, 1, 1)), IllegalChildFrameUnits);
    // A parent in abstract or relative units has no physical length, so no child can be placed in
    // it, not even a relative one.
    EXPECT_THROW(Frame(UNITS_ABSTRACT, 0, 0, 1, 1).MapChildFrame(Frame(UNITS_INCH, 0, 0, 1, 1)),
                 IllegalParentFrameUnits);
    EXPECT_THROW(Frame(UNITS_RELATIVE, 0, 0, 1, 1).MapChildPoint(TOvuPoint{UNITS_RELATIVE, 0, 0}),
                 IllegalParentFrameUnits);
    try {
        parent.MapChildPoint(TOvuPoint{UNITS_ABSTRACT, 0, 0});
    } catch (const ovuimage_exception& e) {
        EXPECT_STREQ(e.what(), "Illegal child frame units");
    }

    // A unit code outside the known set does not throw. It gives a frame of size 1 x 1 at the
    // origin.
    const OvuFrame unknown = parent.MapChildFrame(Frame(7, 3, 3, 3, 3, 0.1));
    EXPECT_EQ(unknown.cx, 0);
    EXPECT_EQ(unknown.cy, 0);
    EXPECT_EQ(unknown.width, 1);
    EXPECT_EQ(unknown.height, 1);

    // Angles add, keeping the fractional part with its sign.
    OvuFrame threeQuarters = parent;
    threeQuarters.angle = 0.75;
    // 0.75 + 0.5 = 1.25 keeps 0.25. In the next check -0.25 stays negative and does not become
    // 0.75.
    EXPECT_DOUBLE_EQ(threeQuarters.MapChildFrame(Frame(UNITS_RELATIVE, 0.5, 0.5, 1, 1, 0.5)).angle, 0.25);
    EXPECT_DOUBLE_EQ(parent.MapChildFrame(Frame(UNITS_RELATIVE, 0.5, 0.5, 1, 1, -0.25)).angle, -0.25);
}
