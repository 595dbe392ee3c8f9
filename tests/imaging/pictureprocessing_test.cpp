// Mirroring and sharpening of the engine's pictures.

#include "picturehelpers.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using namespace ovuImage;
using namespace picturetest;

namespace {

// Builds a grey picture from values listed row by row. The number of values should be a multiple
// of width, since the division drops an incomplete last row, and each must lie in 0 to 255 to
// survive the cast to uchar.
QImage Grey(const std::vector<int>& values, int width)
{
    const int height = int(values.size()) / width;
    QImage grey(width, height, QImage::Format_Grayscale8);
    // Writes through scanLine because QImage pads rows to four bytes: a row of 6 grey pixels takes
    // 8.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.scanLine(y)[x] = uchar(values[std::size_t(y * width + x)]);
    return grey;
}

// Reads back row by row the values Grey laid out. Red alone is enough as long as the three
// channels are equal.
std::vector<int> GreyValues(const ImagePtr& picture)
{
    const QImage pixels = BitmapToQImage(picture);
    std::vector<int> values;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            values.push_back(qRed(pixels.pixel(x, y)));
    return values;
}

TEST(PictureProcessing, FlipsMirrorThePixelsTheMatteAndTheMask)
{
    const QImage pixels = Pattern(4, 3);
    // The mask has a size of its own, 2 by 5 against 4 by 3, so it has to be mirrored by its own
    // width and height.
    const QImage mask = Pattern(2, 5, QImage::Format_Grayscale8);
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        const ImagePtr picture = Make(pixels);
        ASSERT_EQ(As<IImageChromaProfile>(picture)->SetProfile(QByteArray()), S_OK); // an opaque matte
        const ImagePtr held = Make(mask);
        ASSERT_EQ(picture->SetMaskImage(held.get()), S_OK);
        // Fetched ahead of the flip, to show later that flipping gives the picture a new mask and
        // leaves the one already handed out alone.
        ImagePtr before;
        ASSERT_EQ(picture->GetMaskImage(&before), S_OK);

        const auto tools = As<IImageProcessing>(picture);
        ASSERT_EQ(horizontal ? tools->FlipHorizontal() : tools->FlipVertical(), S_OK);
        // Exactly one of the two arguments is true, matching the flip made. The expected image
        // also passes through Make, so both sides have had the same conversions.
        EXPECT_EQ(BitmapToQImage(picture), BitmapToQImage(Make(pixels.mirrored(horizontal, !horizontal))));
        bool matte = false;
        EXPECT_EQ(picture->HasExtraBuffer(&matte), S_OK);
        EXPECT_TRUE(matte);
        ImagePtr after;
        ASSERT_EQ(picture->GetMaskImage(&after), S_OK);
        ASSERT_TRUE(after);
        EXPECT_EQ(BitmapToQImage(after), BitmapToQImage(Make(mask.mirrored(horizontal, !horizontal))));
        EXPECT_EQ(BitmapToQImage(before), BitmapToQImage(held)) << "a mask held before stays as it was";
    }
}

TEST(PictureProcessing, AnEmptyPictureIsNeitherMirroredNorSharpened)
{
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    const auto tools = As<IImageProcessing>(picture);
    EXPECT_EQ(tools->FlipHorizontal(), E_FAIL);
    EXPECT_EQ(tools->FlipVertical(), E_FAIL);
    // Kernel 3 and strength 100 are accepted for filled pictures, so the refusal comes from the
    // emptiness.
    EXPECT_EQ(tools->Sharpen(3, 100), E_FAIL);
}

// kernel is the side of the square box and strength a percentage. after is compared on failure
// too, where it must equal before.
struct SharpenCase {
    const char* name;
    std::vector<int> before;
    int width;
    LONG kernel;
    LONG strength;
    HRESULT result;
    std::vector<int> after;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SharpenCase& c, std::ostream* out)
{
    *out << c.name;
}

class PictureSharpening : public testing::TestWithParam<SharpenCase> {};

// One row: the box is the mean of the pixel and its neighbours, the row repeated above and
// below, the ends repeated outwards.
TEST_P(PictureSharpening, MovesEveryValueAwayFromTheMeanAroundIt)
{
    const SharpenCase& c = GetParam();
    const ImagePtr picture = Make(Grey(c.before, c.width));
    EXPECT_EQ(As<IImageProcessing>(picture)->Sharpen(c.kernel, c.strength), c.result);
    EXPECT_EQ(GreyValues(picture), c.after);
}

// The new value is v + strength / 100 * (v - mean), clamped to 0 to 255. In HalfStrength the third
// value has mean (30 + 30 + 90) / 3 = 50, giving 30 - 10 = 20, and the fourth has mean 70, giving
// 90 + 10 = 100. In ClampedAtWhite the second becomes 200 - 16.67, rounded to 183, and the third
// would be 266.67 and stops at 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSharpening,
    testing::Values(
        SharpenCase{"FlatStaysFlat", {77, 77, 77, 77}, 4, 3, 100, S_OK, {77, 77, 77, 77}},
        SharpenCase{"StepOvershootsBothSides", {0, 0, 0, 90, 90, 90}, 6, 3, 100, S_OK, {0, 0, 0, 120, 90, 90}},
        SharpenCase{"HalfStrength", {30, 30, 30, 90, 90, 90}, 6, 3, 50, S_OK, {30, 30, 20, 100, 90, 90}},
        SharpenCase{"WiderKernelReachesFurther", {0, 0, 0, 100, 100, 100}, 6, 5, 100, S_OK, {0, 0, 0, 140, 120, 100}},
        SharpenCase{"ClampedAtWhite", {200, 200, 250, 250}, 4, 3, 100, S_OK, {200, 183, 255, 250}},
        SharpenCase{"StrengthZeroChangesNothing", {0, 90, 0, 90}, 4, 3, 0, S_OK, {0, 90, 0, 90}},
        SharpenCase{"KernelOtherThan357", {0, 90, 0, 90}, 4, 4, 100, E_INVALIDARG, {0, 90, 0, 90}}),
    [](const testing::TestParamInfo<SharpenCase>& info) { return std::string(info.param.name); });

// ImageMagick's convolution with the kernel that sharpening stands for: 1 + s at the centre
// less s / (k x k) everywhere. Its rounding may differ by one.
TEST(PictureProcessing, SharpeningAgreesWithImageMagicksConvolution)
{
    const QImage pixels = Pattern(9, 7);
    for (const LONG kernel : {3, 5, 7}) {
        SCOPED_TRACE(kernel);
        const double s = 0.8;
        QStringList weights;
        // The weights add up to 1, so flat areas keep their value. For k = 3 the centre, index 4,
        // gets 1.8 - 0.0889 = 1.7111 and the other eight get -0.0889.
        for (int i = 0; i < kernel * kernel; ++i)
            weights << QString::number((i == kernel * kernel / 2 ? 1 + s : 0) - s / (kernel * kernel), 'f', 8);
        QTemporaryDir folder;
        const QString in = folder.filePath(QStringLiteral("in.png")), out = folder.filePath(QStringLiteral("out.png"));
        ASSERT_TRUE(pixels.save(in));
        QProcess convert;
        // Needs the convert command on the path; without it the test fails and is not skipped. The
        // edge setting repeats border pixels outwards, as Sharpen does.
        convert.start(QStringLiteral("convert"),
                      {in, "-virtual-pixel", "edge", "-morphology", "Convolve",
                       QStringLiteral("%1x%1: %2").arg(kernel).arg(weights.join(QLatin1Char(','))), out});
        ASSERT_TRUE(convert.waitForFinished(30000));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        const QImage expected = QImage(out).convertToFormat(QImage::Format_ARGB32);

        const ImagePtr picture = Make(pixels);
        // The cast truncates, so s should be a value whose hundredfold comes out whole, as 0.8
        // gives 80. With 0.29 the product falls just below 29 and Sharpen would get 28 while the
        // weights used 0.29.
        ASSERT_EQ(As<IImageProcessing>(picture)->Sharpen(kernel, LONG(s * 100)), S_OK);
        const QImage sharpened = BitmapToQImage(picture);
        // Has to stop the test on a mismatch, because the loop below reads both images at the same
        // coordinates.
        ASSERT_EQ(sharpened.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = sharpened.pixel(x, y), b = expected.pixel(x, y);
                // Keeps the largest difference over the three colour channels of all pixels; alpha
                // is not compared.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 1);
        EXPECT_NE(sharpened, pixels.convertToFormat(QImage::Format_ARGB32)) << "the pattern has edges to sharpen";
    }
}

} // namespace
