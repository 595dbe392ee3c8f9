/*
 * Checks the sepia hue band at three levels: the rendered image, the arithmetic from a pointer
 * position to a hue, and the swatch control that combines them. The band is 400 units long for 360
 * degrees, with 20 units of wrapped hues at either end, so at a width of 400 the hue is x - 20.
 * The control tests send mouse events straight to the widget, collect hueChanged in a vector, and
 * use grab to force painting before they look at pixels or at the cached bands.
 */
#include "controls/sepiahueswatch.h"

#include "controls/dialogunits.h"
#include "sendinput.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <vector>

using namespace controlstest;

TEST(SepiaHueBand, ColoursFollowTheHueAcrossAndFadeDown)
{
    const QImage band = RenderSepiaHueBand({400, 10}, false);
    struct Case {
        QPoint at;
        QRgb colour;
    };
    // The top row runs between 206 and 229. At x = 399 the hue is 379 - 360 = 19, so green is 206
    // + 23 x 19 / 60, about 213.
    const Case cases[] = {
        {{0, 0}, qRgb(229, 206, 214)},   // hue 340 wrapped round, pale at the top
        {{20, 0}, qRgb(229, 206, 206)},  // hue 0
        {{20, 9}, qRgb(160, 86, 86)},    // hue 0 at the bottom: saturation 0.46, value 0.63
        {{140, 0}, qRgb(206, 229, 206)}, // hue 120
        {{399, 0}, qRgb(229, 213, 206)}, // hue 19, the wrap-around at the right end
    };
    for (const Case& c : cases)
        EXPECT_EQ(band.pixel(c.at), c.colour) << c.at.x() << "," << c.at.y();

    const QImage grey = RenderSepiaHueBand({400, 10}, true);
    EXPECT_EQ(grey.pixel(0, 0), qRgb(213, 213, 213));
}

TEST(SepiaHueBand, PointerPositionGivesAHueWithinTheCircle)
{
    struct Case {
        int x;
        int hue;
    };
    // Unlike the drawing, the pointer does not wrap: positions over the repeated hues at the ends
    // are held to 0 and 359.
    const Case cases[] = {{-30, 0}, {0, 0}, {10, 0}, {20, 0}, {21, 1}, {200, 180}, {379, 359}, {400, 359}, {450, 359}};
    for (const Case& c : cases)
        EXPECT_EQ(SepiaHueAt(c.x, 400), c.hue) << c.x;
    // A band without width gives hue 0, where scaling by the width would divide by zero.
    EXPECT_EQ(SepiaHueAt(5, 0), 0);
}

namespace {

struct SwatchTest : ::testing::Test {
    SwatchTest() : swatch(nullptr)
    {
        swatch.resize(404, 24); // a band of 400 x 20
        swatch.SetHue(100);
        swatch.show();
        QObject::connect(&swatch, &CSepiaHueSwatchCtl::hueChanged, [this](int hue) { told.push_back(hue); });
    }

    // Declared before the swatch, so the base units are in place when it is constructed and until
    // it is destroyed.
    DialogBaseUnitsOverride units{{8, 16}};
    CSepiaHueSwatchCtl swatch;
    std::vector<int> told;
};

} // namespace

TEST_F(SwatchTest, DraggingToTheEndsGivesTheEndsOfTheCircle)
{
    Press(&swatch, {200, 10});
    Drag(&swatch, {-50, 10});
    Drag(&swatch, {-10, 12}); // the same hue again: nothing told
    Drag(&swatch, {900, 10});
    Release(&swatch, {900, 10});
    EXPECT_EQ(told, (std::vector<int>{180, 0, 359}));
    EXPECT_EQ(swatch.GetHue(), 359);

    Hover(&swatch, {200, 10}); // no button: nothing
    EXPECT_EQ(swatch.GetHue(), 359);
}

TEST_F(SwatchTest, SettingTheHueByProgramTellsNothing)
{
    swatch.SetHue(200);
    swatch.Redraw();
    EXPECT_TRUE(told.empty());
    Press(&swatch, {220, 10}); // hue 200 already
    Release(&swatch, {220, 10});
    EXPECT_TRUE(told.empty());
}

TEST_F(SwatchTest, EachLookIsRenderedOnceAndKept)
{
    // Showing the widget has not painted it yet, as no events have run since. The grab below
    // paints at once.
    EXPECT_FALSE(swatch.HasCachedBand(false));
    const QImage enabled = swatch.grab().toImage();
    testsupport::SaveScreenshot(enabled, QStringLiteral("sepia-hue-swatch"));
    EXPECT_TRUE(swatch.HasCachedBand(false));
    EXPECT_FALSE(swatch.HasCachedBand(true));
    EXPECT_EQ(enabled.pixel(1, 12), qRgb(0, 0, 0));     // the black frame
    // The frame takes two pixels on each side, so this is the band's own pixel (20, 0).
    EXPECT_EQ(enabled.pixel(22, 2), qRgb(229, 206, 206)); // hue 0 at the band's top

    swatch.setEnabled(false);
    const QImage disabled = swatch.grab().toImage();
    EXPECT_TRUE(swatch.HasCachedBand(true));
    const QRgb pixel = disabled.pixel(22, 2);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
}

TEST_F(SwatchTest, TheMarkerStandsAtTheHue)
{
    swatch.SetHue(180); // x = 400 x 200 / 400 + 2 - 6 = 196, 12 wide
    const QImage picture = swatch.grab().toImage();
    const QRgb light = swatch.palette().color(QPalette::Light).rgb();
    const QRgb dark = swatch.palette().color(QPalette::Dark).rgb();
    // The marker covers x = 196 to 207, and its middle lies over band position 200, which is hue
    // 180.
    EXPECT_EQ(picture.pixel(196, 10), light); // outer left edge
    EXPECT_EQ(picture.pixel(197, 10), dark);  // inner left edge
    EXPECT_EQ(picture.pixel(207, 10), dark);  // outer right edge
    EXPECT_EQ(picture.pixel(196, 0), light);  // two pixels above the band
}
