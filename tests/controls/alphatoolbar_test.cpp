/*
 * Checks how the pictures of a toolbar are made, from single pixels up to a loaded bar. The pixel
 * table fixes the results of DisabledPixel and HotPixel; the image tests cut a tiny strip with
 * MakeToolBarImages and look for the same values, and the bar tests compare a loaded icon with the
 * two functions again. The colour depth decides whether the mask colour turns transparent and
 * whether hot and disabled pictures exist at all. Loading a bar either replaces its buttons as a
 * whole or leaves them untouched.
 */
#include "controls/alphatoolbar.h"

#include "resources/qtresources.h"
#include "support/printers.h"

#include <QAction>
#include <QIcon>

#include <gtest/gtest.h>

namespace {

struct PixelCase {
    const char* name;
    QRgb pixel;
    QRgb disabled;
    QRgb hot;
};
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class ToolBarPixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ToolBarPixelTest, DisabledIsABrightenedGreyAndHotADarkenedCopy)
{
    // Both functions must pass the alpha through: the half-transparent red keeps its 128 in either
    // result.
    EXPECT_EQ(DisabledPixel(GetParam().pixel), GetParam().disabled);
    EXPECT_EQ(HotPixel(GetParam().pixel), GetParam().hot);
}

// The greys fit the square root of the luminance: for 128 the root of 128 / 255 is 0.7085, and 255
// times that is 180.66, cut to 180. White and black are fixed points of both functions.
INSTANTIATE_TEST_SUITE_P(
    Pixels, ToolBarPixelTest,
    ::testing::Values(PixelCase{"White", qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)},
                      PixelCase{"Black", qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
                      PixelCase{"Grey128", qRgb(128, 128, 128), qRgb(180, 180, 180), qRgb(97, 97, 97)},
                      // Luminance 76.245: trunc(255 * 0.5468) = 139; 255 stays, 0 stays.
                      PixelCase{"RedHalfAlpha", qRgba(255, 0, 0, 128), qRgba(139, 139, 139, 128), qRgba(255, 0, 0, 128)}),
    testsupport::PrintedName());

// Two images of 2 x 1: the first grey 128 and the mask colour, the second white and black.
QImage Strip(bool alphaChannel)
{
    // The four pixels are two images side by side, so x = 2 of the strip is x = 0 of the second
    // image.
    QImage strip(4, 1, alphaChannel ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    strip.setPixel(0, 0, qRgb(128, 128, 128));
    strip.setPixel(1, 0, kToolBarMaskColor);
    strip.setPixel(2, 0, qRgb(255, 255, 255));
    strip.setPixel(3, 0, qRgb(0, 0, 0));
    return strip;
}

TEST(ToolBarImagesTest, TwentyFourBitStripsKeepTheMaskColourTransparent)
{
    const ToolBarImages images = MakeToolBarImages(Strip(false), 2, 1, 2, 24);
    ASSERT_EQ(images.normal.size(), 2u);
    ASSERT_EQ(images.hot.size(), 2u);
    ASSERT_EQ(images.disabled.size(), 2u);
    // The value 0 is black with alpha 0. The mask colour must vanish from all three sets, so it
    // may not be greyed or darkened first.
    EXPECT_EQ(images.normal[0].pixel(1, 0), 0u);
    EXPECT_EQ(images.disabled[0].pixel(1, 0), 0u);
    EXPECT_EQ(images.hot[0].pixel(1, 0), 0u);
    EXPECT_EQ(images.disabled[0].pixel(0, 0), qRgb(180, 180, 180));
    EXPECT_EQ(images.hot[0].pixel(0, 0), qRgb(97, 97, 97));
    EXPECT_EQ(images.normal[1].pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ToolBarImagesTest, ThirtyTwoBitStripsKeepTheirAlphaAndTheGrey192)
{
    QImage strip = Strip(true);
    // This is the second pixel of the second image. Its own alpha of 0 has to survive, while the
    // mask colour in the first image stays as an ordinary grey.
    strip.setPixel(3, 0, qRgba(0, 0, 0, 0));
    const ToolBarImages images = MakeToolBarImages(strip, 2, 1, 2, 32);
    EXPECT_EQ(images.normal[0].pixel(1, 0), kToolBarMaskColor);
    EXPECT_EQ(qAlpha(images.hot[1].pixel(1, 0)), 0);
    EXPECT_EQ(images.disabled[0].pixel(0, 0), qRgb(180, 180, 180));
}

TEST(ToolBarImagesTest, WithoutAlphaOnlyTheNormalImagesAreMade)
{
    // At depth 4 the hot and disabled sets stay empty, so a caller must not index them; the mask
    // colour is still removed from the normal images.
    const ToolBarImages images = MakeToolBarImages(Strip(false), 2, 1, 2, 4);
    ASSERT_EQ(images.normal.size(), 2u);
    EXPECT_TRUE(images.hot.empty());
    EXPECT_TRUE(images.disabled.empty());
    EXPECT_EQ(images.normal[0].pixel(1, 0), 0u);
}

// A bar of four pictures of 12 x 12 with a separator, as a view's layout bar shows them.
ToolBarDescription SmallBar()
{
    // The first two numbers are the width and height of a picture. The entry left empty becomes
    // the separator, which Commands lists as 0.
    return {12,
            12,
            {{33701, QStringLiteral(":/icons/24/image")},
             {33702, QStringLiteral(":/icons/24/images")},
             {},
             {33703, QStringLiteral(":/icons/24/toolbox")},
             {33704, QStringLiteral(":/icons/24/link")}}};
}

// Shares no command with SmallBar and has another picture size, so anything left over from an
// earlier load shows up.
ToolBarDescription LargeBar()
{
    return {16,
            16,
            {{32811, QStringLiteral(":/symbol/delete")},
             {},
             {33003, QStringLiteral(":/symbol/edit")},
             {33004, QStringLiteral(":/icons/24/cursor")}}};
}

class AlphaToolBarTest : public ::testing::Test {
protected:
    // The ":/" paths name Qt resources, which have to be registered before a bar can load them.
    AlphaToolBarTest() { InitQtResources(); }

    static std::vector<int> Commands(const QToolBar& bar)
    {
        std::vector<int> commands;
        for (const QAction* action : bar.actions())
            commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
        return commands;
    }
};

TEST_F(AlphaToolBarTest, LoadsButtonsSizesAndThreePictures)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadButtons(SmallBar(), true));
    EXPECT_EQ(Commands(bar), (std::vector<int>{33701, 33702, 0, 33703, 33704}));
    EXPECT_EQ(bar.iconSize(), QSize(12, 12));
    EXPECT_EQ(bar.ColorDepth(), 32);
    QAction* first = bar.actions().front();
    // The button is larger than its picture: 12 x 12 becomes 20 x 19, that is 8 more across and 7
    // more down.
    EXPECT_EQ(bar.widgetForAction(first)->size(), QSize(20, 19));

    const QIcon icon = first->icon();
    // A pixmap may come back in another pixel format, so all three are brought to ARGB32 before
    // their values are compared.
    const QImage normal = icon.pixmap(QSize(12, 12), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage hot = icon.pixmap(QSize(12, 12), QIcon::Active).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled = icon.pixmap(QSize(12, 12), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const QRgb pixel = normal.pixel(x, y);
            // Half-transparent pixels can be rounded on the way through a pixmap, so the exact
            // comparison is kept to opaque ones.
            if (qAlpha(pixel) != 255)
                continue;
            ++opaque;
            EXPECT_EQ(hot.pixel(x, y), HotPixel(pixel));
            EXPECT_EQ(disabled.pixel(x, y), DisabledPixel(pixel));
        }
    // Guards the loop above, which would pass without comparing anything if the picture were
    // blank.
    EXPECT_GT(opaque, 10);
}

TEST_F(AlphaToolBarTest, LoadingAgainReplacesTheButtons)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadButtons(SmallBar()));
    ASSERT_TRUE(bar.LoadButtons(LargeBar()));
    EXPECT_EQ(Commands(bar), (std::vector<int>{32811, 0, 33003, 33004}));
    EXPECT_EQ(bar.iconSize(), QSize(16, 16));
    EXPECT_EQ(bar.CommandPicture(33003), QStringLiteral(":/symbol/edit"));
    EXPECT_TRUE(bar.CommandPicture(33701).isEmpty()) << "the old buttons' pictures are gone with them";
}

// A picture the program lacks, or a button without one, fails the whole bar and leaves the
// buttons as they were.
TEST_F(AlphaToolBarTest, AMissingPictureFailsAndLeavesTheButtons)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadButtons(LargeBar()));
    ToolBarDescription missing = LargeBar();
    missing.buttons.push_back({12345, QStringLiteral(":/icons/24/no_such_picture")});
    EXPECT_FALSE(bar.LoadButtons(missing));
    // The same extra button now fails in the second way, with no picture name at all. The strip
    // made from this description is null too.
    missing.buttons.back().picture.clear();
    EXPECT_FALSE(bar.LoadButtons(missing));
    EXPECT_TRUE(MakeToolBarStrip(missing).isNull());
    EXPECT_EQ(Commands(bar), (std::vector<int>{32811, 0, 33003, 33004}));
    EXPECT_EQ(bar.CommandPicture(32811), QStringLiteral(":/symbol/delete"));
}

TEST_F(AlphaToolBarTest, WithoutAlphaTheDepthIsFour)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadButtons(LargeBar(), false));
    // Depth 4 is the one at which MakeToolBarImages makes no hot or disabled pictures.
    EXPECT_EQ(bar.ColorDepth(), 4);
}

} // namespace
