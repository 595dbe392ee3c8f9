// Pictures posed by their crop and designs rendered for export: which part of a picture a
// crop, a scale and an aspect leave, and the size of a rendered design.

#include "designbuilders.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagetools.h"
#include "render/designrender.h"
#include "support/forwardingpicture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

using namespace ovuImage;
using namespace sheettest;

namespace {

// Each pixel tells where it stands: red x / 5, green y / 5.
ImagePtr Coordinates(int width, int height)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, y, qRgb(x / 5, y / 5, 128));
    ImagePtr picture;
    EXPECT_EQ(CreateImageFromPixels(pixels, &picture), S_OK);
    return picture;
}

CCropScale Crop(double x, double y, double scale, bool aspect = false, LONG a = 1, LONG b = 1)
{
    CCropScale crop;
    crop.CropX = x;
    crop.CropY = y;
    crop.Scale = scale;
    crop.HasTrim = aspect;
    crop.TrimX = a;
    crop.TrimY = b;
    return crop;
}

struct Seen {
    QPoint at;     // in the posed picture
    QPoint source; // the pixel of the picture it shows
};

struct PoseCase {
    const char* name;
    QSize picture;
    CCropScale crop;
    QSize posed;
    std::vector<Seen> seen;
};

void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class PoseImageCut : public ::testing::TestWithParam<PoseCase> {};

// A picture that answers IImage alone: the engine's region cut is out of reach.
class PlainPicture final : public picturetest::ForwardingPicture<IImage> {
public:
    using ForwardingPicture::ForwardingPicture;
};

} // namespace

TEST_P(PoseImageCut, ShowsThePartTheCropLeaves)
{
    const PoseCase& c = GetParam();
    const ImagePtr posed = PoseImage(Coordinates(c.picture.width(), c.picture.height()), c.crop, EXTRACT_SMOOTH);
    ASSERT_NE(posed, nullptr);
    const QImage pixels = BitmapToQImage(posed);
    EXPECT_EQ(pixels.size(), c.posed);
    for (const Seen& s : c.seen) {
        const QRgb p = pixels.pixel(s.at);
        EXPECT_LE(std::abs(qRed(p) - s.source.x() / 5), 1) << "x at " << s.at.x() << "," << s.at.y();
        EXPECT_LE(std::abs(qGreen(p) - s.source.y() / 5), 1) << "y at " << s.at.x() << "," << s.at.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crops, PoseImageCut,
    ::testing::Values(
        // The visible area moves 100 pixels to the right; nothing is shown beyond the picture.
        PoseCase{"CropXMovesRight", {1000, 800}, Crop(0.1, 0, 1), {900, 800},
                 {{{0, 0}, {100, 0}}, {{450, 400}, {550, 400}}, {{895, 795}, {995, 795}}}},
        PoseCase{"CropYMovesDown", {1000, 800}, Crop(0, 0.25, 1), {1000, 600},
                 {{{0, 0}, {0, 200}}, {{500, 595}, {500, 795}}}},
        // The central half of each side, at the picture's size.
        PoseCase{"HalfScaleKeepsTheCentre", {1000, 800}, Crop(0, 0, 0.5), {1000, 800},
                 {{{0, 0}, {250, 200}}, {{500, 400}, {500, 400}}, {{996, 796}, {748, 598}}}},
        // 4 and 5: a landscape picture is cut to 5:4, a portrait one and a square to 4:5.
        PoseCase{"LandscapeCutToFiveByFour", {1200, 800}, Crop(0, 0, 1, true, 4, 5), {1000, 800},
                 {{{0, 0}, {100, 0}}, {{999, 400}, {1099, 400}}}},
        PoseCase{"PortraitCutToFourByFive", {800, 1200}, Crop(0, 0, 1, true, 5, 4), {800, 1000},
                 {{{0, 0}, {0, 100}}, {{400, 999}, {400, 1099}}}},
        PoseCase{"SquareCountsAsPortrait", {1000, 1000}, Crop(0, 0, 1, true, 4, 5), {800, 1000},
                 {{{0, 0}, {100, 0}}, {{799, 500}, {899, 500}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PoseImage, IdentityGivesThePictureAndNothingVisibleGivesNone)
{
    const ImagePtr picture = Coordinates(100, 80);
    EXPECT_EQ(PoseImage(picture, CCropScale(), EXTRACT_SMOOTH), picture);
    EXPECT_EQ(PoseImage(picture, Crop(0, 0, 0), EXTRACT_SMOOTH), nullptr) << "scale 0 leaves no area";
    EXPECT_EQ(PoseImage(nullptr, Crop(0.1, 0, 1), EXTRACT_SMOOTH), nullptr);

    const ImagePtr plain = std::make_shared<PlainPicture>(picture);
    EXPECT_EQ(PoseImage(plain, CCropScale(), EXTRACT_SMOOTH), plain);
    EXPECT_EQ(PoseImage(plain, Crop(0.1, 0, 1), EXTRACT_SMOOTH), nullptr) << "no region cut: no posed picture";
}

TEST(RenderDesignToImage, FitsTheDesignOrGivesAWhitePicture)
{
    const ImagePtr fitted = RenderDesignToImage(nullptr, Composite(3.5, 5), 700, 700);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(BitmapToQImage(fitted).size(), QSize(490, 700));

    const QImage blank = BitmapToQImage(RenderDesignToImage(nullptr, nullptr, 300, 200));
    ASSERT_EQ(blank.size(), QSize(300, 200));
    EXPECT_EQ(blank.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(blank.pixelColor(299, 199), QColor(Qt::white));
}
