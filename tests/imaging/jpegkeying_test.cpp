// A JPEG file read and keyed at once: its rows are keyed on the other cores while the decoder
// makes the rows after them, or, from a megapixel on, decoded in bands on every core and keyed
// by the core that made them; the picture and matte are what reading it and keying it after
// make, byte for byte; handed out with the matte as alpha, it is what the keyed picture hands
// out.

#include "jpegfiles.h"
#include "picturehelpers.h"

#include "imaging/keyer.h"
#include "imaging/keying.h"

#include "support/greenscreen.h"

#include <QImageWriter>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace ovuImage;
using namespace picturetest;

namespace {

// A green-screen portrait as one kind of JPEG file, keyed by one profile.
struct JpegKeyedCase {
    const char* name;
    QSize size;
    bool grey = false;
    bool progressive = false;
    const char* profile = ""; // empty: the first profile the keyer finds for the picture
    bool keyedAsRead = true;  // false: read first and keyed after
    // Written by libjpeg itself with the luma's sampling factors (0: by Qt's writer) and a
    // restart marker every so many rows of MCUs (0: none).
    int lumaWide = 0, lumaHigh = 0, restartRows = 0;
};

void PrintTo(const JpegKeyedCase& c, std::ostream* os)
{
    *os << c.name;
}

using JpegKeyedFiles = FilesOnDisk;

class JpegKeyedTest : public JpegKeyedFiles, public ::testing::WithParamInterface<JpegKeyedCase> {};

QByteArray JpegOf(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QByteArray MatteForm(const ImagePtr& picture)
{
    ImagePtr matte;
    EXPECT_EQ(As<IImageRawBitmap>(picture)->GetMatte(&matte), S_OK);
    return matte ? Form(matte) : QByteArray();
}

TEST_P(JpegKeyedTest, KeyedAsItIsReadItIsWhatReadingThenKeyingMakes)
{
    const JpegKeyedCase& c = GetParam();
    const QImage screen = testsupport::GreenScreen(c.size).pixels;
    const QByteArray bytes = c.lumaWide > 0 ? jpegtest::SampledJpeg(screen, c.lumaWide, c.lumaHigh, c.restartRows)
                                            : JpegOf(c.grey ? screen.convertToFormat(QImage::Format_Grayscale8) : screen,
                                                     c.progressive);
    const QString path = Write("screen.jpg", bytes);
    const QByteArray profile = *c.profile ? QByteArray(c.profile) : FormatKeyProfile(ComputeKeyProfile(screen, 0, 0));
    SCOPED_TRACE(profile.toStdString());

    ImagePtr twoSteps = NewPicture();
    ASSERT_EQ(twoSteps->LoadFile(path, 0), S_OK);
    ASSERT_EQ(As<IImageChromaProfile>(twoSteps)->SetProfile(profile), S_OK);

    ImagePtr atOnce = NewPicture();
    ASSERT_EQ(As<IImageKeyedFile>(atOnce)->LoadFileKeyed(path, profile), S_OK);
    EXPECT_EQ(SizeOf(atOnce), c.size);
    EXPECT_EQ(Form(atOnce), Form(twoSteps)) << "the keyed pixels and the matte";
    EXPECT_EQ(MatteForm(atOnce), MatteForm(twoSteps));

    // Handed out with its matte as alpha: what the keyed picture hands out, or nothing where
    // the file is not keyed as it is read.
    const QImage withAlpha = ReadKeyedWithMatteAsAlpha(path, profile);
    if (!c.keyedAsRead) {
        EXPECT_TRUE(withAlpha.isNull());
        return;
    }
    const QImage handedOut = TakeBitmapWithMatte(std::move(twoSteps));
    ASSERT_FALSE(withAlpha.isNull());
    EXPECT_EQ(withAlpha.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(withAlpha == handedOut);
    // The key took: the screen is keyed out and the subject kept.
    EXPECT_EQ(qAlpha(withAlpha.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(withAlpha.pixel(c.size.width() / 2, c.size.height() / 2)), 128);

    // Asked its size once it is known, before the rows are keyed; a size not wanted gives
    // nothing.
    EXPECT_EQ(SizeAskedOfAKeyedRead(path, profile), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Keyed, JpegKeyedTest,
    ::testing::Values(
        // Keyed on the reader's thread after it is read: too small to share.
        JpegKeyedCase{"Small", QSize(64, 48)},
        // Bands of rows on the other cores, the last one short.
        JpegKeyedCase{"OnTheOtherCores", QSize(640, 483)},
        JpegKeyedCase{"WideRows", QSize(4099, 131)},
        // Every row comes from the decoder at the end.
        JpegKeyedCase{"Progressive", QSize(640, 483), false, true},
        // The profiles whose rows the fast kernels leave to the exact forms.
        JpegKeyedCase{"TunedColours", QSize(640, 483), false, false,
                      "bg=1EAA3C inner=0.08 outer=0.2 alg=1 tune=C89678,0.5,-0.25,1 tune=50A050,-1,0.75,-0.5"},
        JpegKeyedCase{"SpillReplaced", QSize(640, 483), false, false,
                      "bg=1EAA3C inner=0.08 outer=0.2 spill=1 spillcolor=C89678 spillamt=1.5"},
        JpegKeyedCase{"Chromaticity", QSize(640, 483), false, false, "bg=1EAA3C inner=0.05 outer=0.2 alg=2"},
        // The mean kept colour needs the whole picture; a grey file keeps its values: both
        // are keyed after they are read.
        JpegKeyedCase{"SpillDefocused", QSize(640, 483), false, false, "bg=1EAA3C inner=0.08 outer=0.2 spill=2",
                      false},
        JpegKeyedCase{"Grey", QSize(640, 483), true, false, "", false},
        // From a megapixel on, bands of rows decoded and keyed on every core: each way of
        // sampling the colour, the bands' edges within a row of blocks of the chroma, the
        // last row of blocks short; restart markers in the data.
        JpegKeyedCase{"InBands", QSize(1203, 877)},
        JpegKeyedCase{"InBandsColourOnEveryPixel", QSize(1203, 877), false, false, "", true, 1, 1},
        JpegKeyedCase{"InBandsColourOnEverySecondColumn", QSize(1203, 877), false, false, "", true, 2, 1},
        JpegKeyedCase{"InBandsColourOnEverySecondRow", QSize(1203, 877), false, false, "", true, 1, 2},
        JpegKeyedCase{"InBandsColourOnEveryFourth", QSize(1203, 877), false, false, "", true, 2, 2},
        JpegKeyedCase{"InBandsRestartMarkers", QSize(1203, 877), false, false, "", true, 2, 2, 3},
        JpegKeyedCase{"InBandsTall", QSize(641, 2999), false, false, "", true, 2, 2},
        JpegKeyedCase{"InBandsProgressive", QSize(1203, 877), false, true},
        JpegKeyedCase{"InBandsSpillDefocused", QSize(1203, 877), false, false, "bg=1EAA3C inner=0.08 outer=0.2 spill=2",
                      false}),
    [](const ::testing::TestParamInfo<JpegKeyedCase>& info) { return std::string(info.param.name); });

// A file that is not there, no picture or cut short, and a profile the keyer refuses, give
// no picture handed out; the picture that was to take a damaged file keeps what it had.
TEST_F(JpegKeyedFiles, AKeyedJpegThatDoesNotReadGivesNothingAndChangesNothing)
{
    const QImage screen = testsupport::GreenScreen(QSize(320, 240)).pixels;
    const QByteArray profile = FormatKeyProfile(ComputeKeyProfile(screen, 0, 0));
    const QByteArray jpeg = JpegOf(screen, false);
    const QString whole = Write("whole.jpg", jpeg);
    const QString damaged = Write("damaged.jpg", jpeg.left(40));
    // Its rows are keyed on the other cores while it is decoded, up to where it ends.
    const QString cutShort = Write("cut.jpg", JpegOf(testsupport::GreenScreen(QSize(640, 483)).pixels, false).left(9000));
    EXPECT_TRUE(ReadKeyedWithMatteAsAlpha(m_dir.filePath("none.jpg"), profile).isNull());
    EXPECT_TRUE(ReadKeyedWithMatteAsAlpha(damaged, profile).isNull());
    EXPECT_TRUE(ReadKeyedWithMatteAsAlpha(cutShort, profile).isNull());
    EXPECT_TRUE(ReadKeyedWithMatteAsAlpha(whole, "inner=0.1").isNull()) << "no background";
    EXPECT_TRUE(ReadKeyedWithMatteAsAlpha(whole, "").isNull()) << "no profile";

    ImagePtr picture = Make(Pattern(30, 20));
    const QByteArray before = Form(picture);
    EXPECT_NE(As<IImageKeyedFile>(picture)->LoadFileKeyed(damaged, profile), S_OK);
    EXPECT_EQ(Form(picture), before);
    EXPECT_EQ(As<IImageKeyedFile>(picture)->LoadFileKeyed(cutShort, profile), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(Form(picture), before);
}

// A file of a megapixel or more with a fault in its data (a marker or bytes that do not
// belong, a cut) reads keyed as reading it and keying it after reads it: the same answer, and
// where it reads, the same pixels and matte.
TEST_F(JpegKeyedFiles, ALargeFileWithAFaultReadsKeyedAsReadingItThenKeyingIt)
{
    const QImage screen = testsupport::GreenScreen(QSize(1203, 877)).pixels;
    const QByteArray profile = FormatKeyProfile(ComputeKeyProfile(screen, 0, 0));
    const QByteArray whole = JpegOf(screen, false);
    const int middle = whole.size() / 2;
    QByteArray flipped = whole;
    for (int i = 0; i < 16; ++i)
        flipped[middle + 7 * i] = char(flipped[middle + 7 * i] ^ 0x5A);
    QByteArray strayMarker = whole;
    strayMarker[middle] = char(0xFF);
    strayMarker[middle + 1] = char(0xD3);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"flipped.jpg", flipped}, {"marker.jpg", strayMarker}, {"cut.jpg", whole.left(middle)},
                 {"nearlyWhole.jpg", whole.left(whole.size() - 40)}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = Write(file.name, file.bytes);
        ImagePtr twoSteps = NewPicture();
        HRESULT expected = twoSteps->LoadFile(path, 0);
        if (SUCCEEDED(expected))
            expected = As<IImageChromaProfile>(twoSteps)->SetProfile(profile);
        ImagePtr atOnce = NewPicture();
        EXPECT_EQ(As<IImageKeyedFile>(atOnce)->LoadFileKeyed(path, profile), expected);
        const QImage withAlpha = ReadKeyedWithMatteAsAlpha(path, profile);
        EXPECT_EQ(withAlpha.isNull(), FAILED(expected));
        if (FAILED(expected))
            continue;
        EXPECT_EQ(Form(atOnce), Form(twoSteps));
        EXPECT_EQ(MatteForm(atOnce), MatteForm(twoSteps));
        EXPECT_TRUE(withAlpha == TakeBitmapWithMatte(std::move(twoSteps)));
    }
}

} // namespace
