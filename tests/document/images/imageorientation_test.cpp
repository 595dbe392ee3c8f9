// The orientation of the processing settings: what the import does to the engine's picture,
// what the stores do to the pictures they show, and what ImageMagick makes of the same turns
// and mirrors, pixel by pixel on a small picture whose every pixel differs.

#include "document/images/imageprocessing.h"

#include "imaging/picturehelpers.h"

#include <QProcess>
#include <QTransform>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using picturetest::Make;
using picturetest::Pattern;

struct OrientationCase {
    const char* name;
    LONG rotate; // quarter turns to the left
    bool horizontal;
    bool vertical;
    QStringList magick; // the same orientation as ImageMagick's operators, in order
};

void PrintTo(const OrientationCase& c, std::ostream* out)
{
    *out << c.name;
}

QImage Argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The picture turned and mirrored by ImageMagick; null when it did not run.
QImage Magick(const QImage& image, const QStringList& operators)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.png")), out = folder.filePath(QStringLiteral("out.png"));
    if (!image.save(in))
        return QImage();
    QProcess convert;
    convert.start(QStringLiteral("convert"), QStringList{in} + operators + QStringList{out});
    if (!convert.waitForFinished(30000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
        return QImage();
    return Argb(QImage(out));
}

class ImageOrientation : public testing::TestWithParam<OrientationCase> {
protected:
    CImageProcessing Settings() const
    {
        CImageProcessing processing;
        processing.Rotate = GetParam().rotate;
        processing.FlipHorizontal = GetParam().horizontal;
        processing.FlipVertical = GetParam().vertical;
        return processing;
    }

    const QImage original = Pattern(5, 3);
};

TEST_P(ImageOrientation, TheStoresShowWhatImageMagickMakes)
{
    const QImage expected = Magick(original, GetParam().magick);
    ASSERT_FALSE(expected.isNull()) << "ImageMagick's convert did not run";
    EXPECT_EQ(Argb(ApplyOrientationToQImage(original, Settings(), 1)), expected);
}

TEST_P(ImageOrientation, TheImportTurnsThePictureAsTheStoresShowIt)
{
    const QImage shown = Argb(ApplyOrientationToQImage(original, Settings(), 1));
    const ovuImage::ImagePtr picture = Make(original);
    ASSERT_TRUE(ApplyImageProcessing(picture, Settings()));
    EXPECT_EQ(BitmapToQImage(picture), shown);

    // A picture without the engine's processing interface is mirrored by the flip processor.
    const ovuImage::ImagePtr plain = std::make_shared<picturetest::PlainPicture>(Make(original));
    ASSERT_TRUE(ApplyImageProcessing(plain, Settings()));
    EXPECT_EQ(BitmapToQImage(plain), shown);
}

TEST_P(ImageOrientation, UndoingGivesThePictureBack)
{
    const QImage shown = ApplyOrientationToQImage(original, Settings(), 1);
    EXPECT_EQ(Argb(ApplyOrientationToQImage(shown, Settings(), -1)), Argb(original));
}

// Turning an image to the left turns its shown picture (the stored draft) to the left; the
// new orientation shows that picture.
TEST_P(ImageOrientation, AStepToTheLeftShowsThePictureTurnedLeft)
{
    const QImage shown = ApplyOrientationToQImage(original, Settings(), 1);
    for (const int step : {1, 2, 3, -1}) {
        SCOPED_TRACE(step);
        CImageProcessing after = Settings();
        after.Rotate = OrientationAfterStep(Settings(), step);
        QTransform left;
        left.rotate(-90.0 * step);
        EXPECT_EQ(Argb(ApplyOrientationToQImage(original, after, 1)), Argb(shown.transformed(left)));
    }
}

// Every quarter turn with each of the mirror settings: sixteen settings for the eight
// orientations a picture can have.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageOrientation,
    testing::Values(
        OrientationCase{"AsIs", 0, false, false, {}},
        OrientationCase{"Left", 1, false, false, {"-rotate", "-90"}},
        OrientationCase{"Half", 2, false, false, {"-rotate", "180"}},
        OrientationCase{"Right", 3, false, false, {"-rotate", "90"}},
        OrientationCase{"Mirrored", 0, true, false, {"-flop"}},
        OrientationCase{"LeftMirrored", 1, true, false, {"-rotate", "-90", "-flop"}},
        OrientationCase{"HalfMirrored", 2, true, false, {"-rotate", "180", "-flop"}},
        OrientationCase{"RightMirrored", 3, true, false, {"-rotate", "90", "-flop"}},
        OrientationCase{"Flipped", 0, false, true, {"-flip"}},
        OrientationCase{"LeftFlipped", 1, false, true, {"-rotate", "-90", "-flip"}},
        OrientationCase{"HalfFlipped", 2, false, true, {"-rotate", "180", "-flip"}},
        OrientationCase{"RightFlipped", 3, false, true, {"-rotate", "90", "-flip"}},
        OrientationCase{"Both", 0, true, true, {"-flop", "-flip"}},
        OrientationCase{"LeftBoth", 1, true, true, {"-rotate", "-90", "-flop", "-flip"}},
        OrientationCase{"HalfBoth", 2, true, true, {"-rotate", "180", "-flop", "-flip"}},
        OrientationCase{"RightBoth", 3, true, true, {"-rotate", "90", "-flop", "-flip"}}),
    [](const testing::TestParamInfo<OrientationCase>& info) { return std::string(info.param.name); });

TEST(ImageOrientation, ARotationOutsideTheQuarterTurnsTurnsNothing)
{
    const QImage original = Pattern(4, 3);
    for (const LONG rotate : {-1, 4, 5}) {
        CImageProcessing processing;
        processing.Rotate = rotate;
        EXPECT_EQ(ApplyOrientationToQImage(original, processing, 1), original) << rotate;
        const ovuImage::ImagePtr picture = Make(original);
        ASSERT_TRUE(ApplyImageProcessing(picture, processing));
        EXPECT_EQ(BitmapToQImage(picture), Argb(original)) << rotate;
    }
}

} // namespace
