#include "controls/alphatoolbar.h"

#include "resources/qtresources.h"
#include "support/printers.h"

#include <QAction>
#include <QIcon>
#include <QToolButton>

#include <optional>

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
    EXPECT_EQ(DisabledPixel(GetParam().pixel), GetParam().disabled);
    EXPECT_EQ(HotPixel(GetParam().pixel), GetParam().hot);
}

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
    strip.setPixel(3, 0, qRgba(0, 0, 0, 0));
    const ToolBarImages images = MakeToolBarImages(strip, 2, 1, 2, 32);
    EXPECT_EQ(images.normal[0].pixel(1, 0), kToolBarMaskColor);
    EXPECT_EQ(qAlpha(images.hot[1].pixel(1, 0)), 0);
    EXPECT_EQ(images.disabled[0].pixel(0, 0), qRgb(180, 180, 180));
}

TEST(ToolBarImagesTest, WithoutAlphaOnlyTheNormalImagesAreMade)
{
    const ToolBarImages images = MakeToolBarImages(Strip(false), 2, 1, 2, 4);
    ASSERT_EQ(images.normal.size(), 2u);
    EXPECT_TRUE(images.hot.empty());
    EXPECT_TRUE(images.disabled.empty());
    EXPECT_EQ(images.normal[0].pixel(1, 0), 0u);
}

class AlphaToolBarTest : public ::testing::Test {
protected:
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
    ASSERT_TRUE(bar.LoadToolBar(539, true));
    EXPECT_EQ(Commands(bar), (std::vector<int>{33701, 33702, 0, 33703, 33704}));
    EXPECT_EQ(bar.iconSize(), QSize(12, 12));
    EXPECT_EQ(bar.ColorDepth(), 32);
    QAction* first = bar.actions().front();
    EXPECT_EQ(bar.widgetForAction(first)->size(), QSize(20, 19));

    const QIcon icon = first->icon();
    const QImage normal = icon.pixmap(QSize(12, 12), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage hot = icon.pixmap(QSize(12, 12), QIcon::Active).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled = icon.pixmap(QSize(12, 12), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const QRgb pixel = normal.pixel(x, y);
            if (qAlpha(pixel) != 255)
                continue;
            ++opaque;
            EXPECT_EQ(hot.pixel(x, y), HotPixel(pixel));
            EXPECT_EQ(disabled.pixel(x, y), DisabledPixel(pixel));
        }
    EXPECT_GT(opaque, 10);
}

TEST_F(AlphaToolBarTest, LoadingAgainReplacesTheButtons)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadToolBar(539));
    ASSERT_TRUE(bar.LoadToolBar(135));
    EXPECT_EQ(Commands(bar), (std::vector<int>{33012, 33013, 33014, 33015}));
    EXPECT_EQ(bar.iconSize(), QSize(16, 16));
}

TEST_F(AlphaToolBarTest, MissingDescriptionFailsAndLeavesTheButtons)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadToolBar(135));
    EXPECT_FALSE(bar.LoadToolBar(9999));
    EXPECT_EQ(Commands(bar), (std::vector<int>{33012, 33013, 33014, 33015}));
    EXPECT_FALSE(FindToolBarDescription(9999).has_value());
    EXPECT_TRUE(LoadToolBarStrip(9999).isNull());
}

class ToolBarPictureTest : public AlphaToolBarTest, public ::testing::WithParamInterface<int> {};

// Every button of every bar shows a picture of the program's own resources: no button is
// left to show only its text.
TEST_P(ToolBarPictureTest, EveryButtonHasAPictureFromTheResources)
{
    const std::optional<ToolBarDescription> description = FindToolBarDescription(GetParam());
    ASSERT_TRUE(description.has_value());
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadToolBar(GetParam()));
    ASSERT_EQ(Commands(bar), std::vector<int>(description->commands.begin(), description->commands.end()));
    for (QAction* action : bar.actions()) {
        if (action->isSeparator())
            continue;
        const int command = action->data().toInt();
        const QString path = ToolBarPicture(command);
        EXPECT_TRUE(path.startsWith(QStringLiteral(":/"))) << command;
        EXPECT_FALSE(QImage(path).isNull()) << command;
        const QImage shown = action->icon().pixmap(bar.iconSize()).toImage();
        ASSERT_FALSE(shown.isNull()) << command;
        int opaque = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                opaque += qAlpha(shown.pixel(x, y)) > 0;
        EXPECT_GT(opaque, shown.width()) << command;
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
        ASSERT_NE(button, nullptr) << command;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Bars, ToolBarPictureTest, ::testing::Values(135, 507, 532, 533, 539, 594, 721, 820));

TEST_F(AlphaToolBarTest, AFrameMayLoadSomeOfABarsButtons)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadButtons({1, 16, 16, {32811, 0, 33003}}));
    EXPECT_EQ(Commands(bar), (std::vector<int>{32811, 0, 33003}));
    // A command without a picture fails the whole bar and leaves the buttons.
    EXPECT_FALSE(bar.LoadButtons({1, 16, 16, {32811, 12345}}));
    EXPECT_EQ(Commands(bar), (std::vector<int>{32811, 0, 33003}));
}

TEST_F(AlphaToolBarTest, WithoutAlphaTheDepthIsFour)
{
    CAlphaToolBar bar;
    ASSERT_TRUE(bar.LoadToolBar(135, false));
    EXPECT_EQ(bar.ColorDepth(), 4);
}

} // namespace
