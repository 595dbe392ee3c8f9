/*
 * Lays text out in frames and judges the result by its geometry, not against stored pictures.
 * PlaceText gives the size of the text block and the scale chosen, while Render draws on a white
 * page whose coloured pixels Ink reduces to one bounding box. Expected values are shares of the
 * frame or ratios between two layouts, with tolerances, because the exact outlines come from the
 * font. Straight text is covered first, then text along an arc.
 */
#include "imaging/text/textlayout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>

using namespace ovuImage;

namespace {

TextContent Make(const QString& text, DWORD alignment = PFA_LEFT)
{
    TextContent content;
    TextCharFormat face;
    face.mask = CFM_FACE;
    face.SetFace(QStringLiteral("Liberation Serif"));
    // The insertion format covers what is typed next, and the call after it the final mark that is
    // already there. With only one of them the text would mix two faces, and the mark's could
    // affect the line height.
    content.SetInsertFormat(face);
    content.SetCharFormat(0, -1, face);
    content.InsertText(text);
    TextParaFormat paragraph;
    paragraph.mask = PFM_ALIGNMENT;
    paragraph.alignment = alignment;
    // Has to follow the insertion, so that the range takes in each paragraph of the finished text.
    content.SetParaFormat(0, -1, paragraph);
    return content;
}

QImage White(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage Render(const TextContent& text, const QRectF& frame, const TextLayoutOptions& options, const QSize& page)
{
    QImage image = White(page);
    QPainter painter(&image);
    DrawText(painter, text, frame, options);
    return image;
}

// The bounding box of every pixel that is not white.
QRect Ink(const QImage& image)
{
    // Starts as a null rectangle, which a union ignores, so a white page gives an empty result and
    // the first coloured pixel sets the box.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        // Reading rows as QRgb holds only for pictures of 32 bits per pixel, which White makes.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// A font size in inches needs the resolution to become pixels: 0.5 at 100 dpi is 50 pixels. The
// fitting mode 0 leaves text that is too large as it is, while 1 shrinks it.
TextLayoutOptions Fixed(double inches, double dpi, LONG fitting = 0)
{
    TextLayoutOptions options;
    options.autoSize = false;
    options.sizeFrame = {3, inches};
    options.pixelsPerInch = dpi;
    options.fitting = fitting;
    return options;
}

const QString kLong = QStringLiteral("Portraits of the whole class, taken on the first day of spring, with every name");

TEST(TextLayout, NothingIsDrawnOutsideTheFrame)
{
    const QRectF frame(50, 40, 200, 60);
    const QSize page(300, 200);
    // At 50 pixels the long text needs far more than the 60 pixels of height. The three settings
    // let it overflow, shrink it, or choose the size automatically; in each case the frame is the
    // limit.
    for (const TextLayoutOptions& options : {Fixed(0.5, 100), Fixed(0.5, 100, 1), TextLayoutOptions{}}) {
        const QRect ink = Ink(Render(Make(kLong), frame, options, page));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(frame.toAlignedRect().contains(ink)) << "ink " << ink.x() << "," << ink.y() << " "
                                                         << ink.width() << "x" << ink.height();
    }
}

struct AlignmentCase {
    DWORD alignment;
    double expectedCentre; // of the ink, as a share of the frame's width
};

void PrintTo(const AlignmentCase& c, std::ostream* os)
{
    *os << "alignment " << c.alignment;
}

class TextAlignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(TextAlignment, PlacesEachLineAcrossTheFrame)
{
    const QRectF frame(0, 0, 600, 100);
    const QRect ink = Ink(Render(Make(QStringLiteral("Ann"), GetParam().alignment), frame, Fixed(0.3, 100), {600, 100}));
    ASSERT_FALSE(ink.isEmpty());
    // The tolerance of 0.05 is 30 pixels of the 600. The outer centres are not 0 and 1 because the
    // word has a width: 0.04 is 24 pixels, about half of "Ann" at this size.
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0 / frame.width(), GetParam().expectedCentre, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Paragraphs, TextAlignment,
                         testing::Values(AlignmentCase{PFA_LEFT, 0.04}, AlignmentCase{PFA_CENTER, 0.5},
                                         AlignmentCase{PFA_RIGHT, 0.96}));

TEST(TextLayout, VerticalAlignmentPlacesTheBlockInTheFrame)
{
    const QRectF frame(0, 0, 300, 300);
    // Measures the middle of the ink from the top of the frame. A line of 40 pixels in a height of
    // 300 leaves the three positions far enough apart for wide limits.
    const auto inkCentre = [&](LONG vertical) {
        TextLayoutOptions options = Fixed(0.4, 100);
        options.verticalAlignment = vertical;
        const QRect ink = Ink(Render(Make(QStringLiteral("Xx")), frame, options, {300, 300}));
        return (ink.top() + ink.bottom()) / 2.0;
    };
    EXPECT_LT(inkCentre(TEXT_VALIGN_TOP), 50);
    EXPECT_NEAR(inkCentre(TEXT_VALIGN_CENTER), 150, 15);
    EXPECT_GT(inkCentre(TEXT_VALIGN_BOTTOM), 250);
}

TEST(TextLayout, AutomaticSizeFillsTheShareOfTheFrameTheScaleGives)
{
    const QRectF frame(0, 0, 400, 400);
    const TextContent text = Make(QStringLiteral("Wide single line"));
    for (const double scale : {1.0, 0.5}) {
        TextLayoutOptions options;
        options.scale = scale;
        const TextPlacement placement = PlaceText(text, frame, options);
        // The block takes the scale's share of the width: 400 pixels at 1.0 and 200 at 0.5.
        EXPECT_NEAR(placement.block.width(), 400 * scale, 0.5) << scale;
        const QRect ink = Ink(Render(text, frame, options, {400, 400}));
        // Ink is a little narrower than its block, since letters keep some space at their sides.
        // At scale 0.5 it has to lie between 180 and 201 pixels.
        EXPECT_GT(ink.width(), 400 * scale * 0.9) << scale;
        EXPECT_LE(ink.width(), 400 * scale + 1) << scale;
    }
}

TEST(TextLayout, FittingShrinksOverflowingTextUntilItFits)
{
    const QRectF frame(0, 0, 300, 120);
    const TextContent text = Make(kLong);
    // Serves as the starting point: unless the text overflows without fitting, the shrinking below
    // would prove nothing.
    const TextPlacement overflowing = PlaceText(text, frame, Fixed(0.5, 100));
    EXPECT_GT(overflowing.block.height(), frame.height());
    const TextPlacement fitted = PlaceText(text, frame, Fixed(0.5, 100, 1));
    EXPECT_LE(fitted.block.height(), frame.height() + 0.01);
    // Guards against shrinking too far: the fitted block has to be between 90 and 120 pixels high.
    EXPECT_GT(fitted.block.height(), frame.height() * 0.75) << "shrunk no more than needed";
    EXPECT_LT(fitted.scale, overflowing.scale);
    // Text that fits keeps its size.
    const TextContent small = Make(QStringLiteral("Ann"));
    // The scales are compared exactly, because a text that already fits must not be touched by the
    // fitting at all.
    EXPECT_EQ(PlaceText(small, frame, Fixed(0.2, 100, 1)).scale, PlaceText(small, frame, Fixed(0.2, 100)).scale);
}

TEST(TextLayout, BreaksLinesAlikeAtEveryResolution)
{
    const TextContent text = Make(kLong);
    const TextPlacement low = PlaceText(text, QRectF(0, 0, 300, 200), Fixed(0.25, 100));
    // Frame and resolution both grow threefold, so the layout should be the same one enlarged.
    // Were widths rounded to pixels before breaking, a word could move to another line and change
    // the height by a whole line.
    const TextPlacement high = PlaceText(text, QRectF(0, 0, 900, 600), Fixed(0.25, 300));
    EXPECT_NEAR(high.block.height(), 3 * low.block.height(), 0.01);
    EXPECT_NEAR(high.block.width(), 3 * low.block.width(), 0.01);
    const QRect lowInk = Ink(Render(text, QRectF(0, 0, 300, 200), Fixed(0.25, 100), {300, 200}));
    const QRect highInk = Ink(Render(text, QRectF(0, 0, 900, 600), Fixed(0.25, 300), {900, 600}));
    // Drawn pixels are rounded at the edges, so the ink is allowed 6 pixels where the computed
    // block above is allowed 0.01.
    EXPECT_NEAR(highInk.height(), 3 * lowInk.height(), 6);
}

TEST(TextLayout, RunsDrawInTheirColourAndOpacity)
{
    TextContent text = Make(QStringLiteral("\u2588\u2588\u2588")); // full blocks: solid ink
    TextCharFormat format;
    format.mask = CFM_COLOR | CFM_OPACITY | CFM_FACE;
    format.color = 0x000000FF; // red
    format.opacity = 128;
    format.SetFace(QStringLiteral("DejaVu Sans"));
    text.SetCharFormat(0, -1, format);
    const QImage picture = Render(text, QRectF(0, 0, 300, 100), TextLayoutOptions{}, {300, 100});
    const QRect ink = Ink(picture);
    ASSERT_FALSE(ink.isEmpty());
    // Taken from the middle of the solid ink, away from the smoothed edges.
    const QRgb middle = picture.pixel(ink.center());
    EXPECT_EQ(qRed(middle), 255);
    // Opacity 128 of 255 over white leaves 255 - 128 = 127 of green and blue, while red is full in
    // both the ink and the page.
    EXPECT_NEAR(qGreen(middle), 127, 2);
    EXPECT_NEAR(qBlue(middle), 127, 2);
}

TEST(TextLayout, SizesInFrameHeightsFollowTheFrame)
{
    TextLayoutOptions options;
    options.autoSize = false;
    options.sizeFrame = {2, 0.5}; // size 1.0 is half the frame's height
    const TextContent text = Make(QStringLiteral("A"));
    // A size of half the height makes 50 pixels in this frame and 100 in the next, although the
    // width stays at 200.
    const double small = PlaceText(text, QRectF(0, 0, 200, 100), options).block.height();
    const double large = PlaceText(text, QRectF(0, 0, 200, 200), options).block.height();
    EXPECT_NEAR(large, 2 * small, 0.01);
    EXPECT_NEAR(small, 50 * 1.15, 10); // one line of a 50-pixel font
}

QImage RenderCurved(const QString& characters, LONG alignment, const QRectF& frame, const QSize& page,
                    double share = 0.9)
{
    QImage image = White(page);
    QPainter painter(&image);
    CurvedTextOptions options;
    // The share of the arc that the text may take. The alignment test passes 0.3, since a text
    // that nearly fills the arc has no room to move.
    options.scale = share;
    options.alignment = alignment;
    DrawCurvedText(painter, Make(characters), frame, options);
    return image;
}

TEST(CurvedText, FollowsTheUpperArcInsideTheFrame)
{
    const QRectF frame(20, 20, 400, 300);
    const QImage picture = RenderCurved(QStringLiteral("Happy Birthday Anna"), 1, frame, {440, 340});
    const QRect ink = Ink(picture);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(frame.toAlignedRect().contains(ink));
    // Heights grow downwards, so ink above the centre at 170 means the upper half; 5 pixels are
    // allowed for letters that reach below it.
    EXPECT_LT(ink.bottom(), frame.center().y() + 5) << "the text stays on the upper half";
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, frame.center().x(), 10);
    EXPECT_GT(ink.width(), frame.width() * 0.8);
    // The middle of the frame's top holds text; the middle of the frame is empty.
    EXPECT_NE(Ink(picture.copy(int(frame.center().x()) - 40, 20, 80, 60)), QRect());
    // A square of 80 pixels around the centre at (220, 170). Text set on a straight line through
    // the middle would leave ink here.
    EXPECT_EQ(Ink(picture.copy(int(frame.center().x()) - 40, int(frame.center().y()) - 40, 80, 80)), QRect());
}

TEST(CurvedText, AlignmentChoosesTheStartMiddleOrEndOfTheArc)
{
    const QRectF frame(0, 0, 400, 400);
    // Gives the horizontal middle of the ink. On the frame of 400 pixels, alignment 0 has to land
    // left of 120, 1 near 200 and 2 right of 280.
    const auto centre = [&](LONG alignment) {
        const QRect ink = Ink(RenderCurved(QStringLiteral("Anna Lee"), alignment, frame, {400, 400}, 0.3));
        return (ink.left() + ink.right()) / 2.0;
    };
    EXPECT_LT(centre(0), 120);
    EXPECT_NEAR(centre(1), 200, 10);
    EXPECT_GT(centre(2), 280);
}

} // namespace
