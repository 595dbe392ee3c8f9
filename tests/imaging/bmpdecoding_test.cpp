#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/bitmapsources.h"
#include "imaging/keyer.h"
#include "imaging/keying.h"
#include "imaging/picture.h"

#include "support/greenscreen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

using namespace ovuImage;
using namespace picturetest;

namespace {

const HRESULT kBadData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The form a BMP file of the image takes: bits per pixel (24, or 32 with a byte that holds
// no colour), the order of its rows, the size of its info header and any bytes between the
// headers and the rows.
struct BmpForm {
    int bits = 24;
    bool topDown = false;
    int infoBytes = 40;
    int gapBytes = 0;
};

// Little-endian, as every number of the file.
void Put(QByteArray& bytes, int at, quint32 value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A BMP file written byte by byte: Qt's writer makes only bottom-up 24-bit files.
QByteArray Bmp(const QImage& image, const BmpForm& form)
{
    const int bytesPerPixel = form.bits / 8;
    const int stride = (image.width() * form.bits + 31) / 32 * 4;
    const int firstRow = 14 + form.infoBytes + form.gapBytes;
    QByteArray bytes(firstRow + stride * image.height(), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put(bytes, 2, quint32(bytes.size()));
    Put(bytes, 10, quint32(firstRow));
    Put(bytes, 14, quint32(form.infoBytes));
    Put(bytes, 18, quint32(image.width()));
    Put(bytes, 22, quint32(form.topDown ? -image.height() : image.height()));
    Put(bytes, 26, 1, 2);
    Put(bytes, 28, quint32(form.bits), 2);
    Put(bytes, 34, quint32(stride * image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const int fileRow = form.topDown ? y : image.height() - 1 - y;
        char* row = bytes.data() + firstRow + fileRow * stride;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            char* at = row + x * bytesPerPixel;
            at[0] = char(qBlue(p));
            at[1] = char(qGreen(p));
            at[2] = char(qRed(p));
            if (bytesPerPixel == 4)
                at[3] = char(x * 7 + y); // no alpha: whatever a writer left there
        }
        // Padding that is not zero, as some writers leave it.
        for (int x = image.width() * bytesPerPixel; x < stride; ++x)
            row[x] = char(0xA5);
    }
    return bytes;
}

using BmpFiles = FilesOnDisk;

struct LayoutCase {
    const char* name;
    QSize size;
    BmpForm form;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BmpLayoutTest : public BmpFiles, public ::testing::WithParamInterface<LayoutCase> {};

} // namespace

// Every pixel lands where the file puts it, whatever the order of its rows, their padding,
// the headers before them, or how the rows fall to the cores; and the picture is the one
// Qt's reader makes of the file.
TEST_P(BmpLayoutTest, ReadsEveryPixelWhereTheFilePutsIt)
{
    const LayoutCase& c = GetParam();
    const QImage image = Pattern(c.size.width(), c.size.height());
    const QByteArray bmp = Bmp(image, c.form);
    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(fromFile->LoadFile(Write("in.bmp", bmp), 0), S_OK);
    const QByteArray form = Form(fromFile);
    EXPECT_EQ(form, Form(Make(image)));
    EXPECT_EQ(form, Form(ReadByQt(bmp, "bmp")));

    QByteArray bytes = bmp;
    CBytes_IStream stream(&bytes);
    ImagePtr fromStream = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), S_OK);
    EXPECT_EQ(Form(fromStream), form);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpLayoutTest,
    ::testing::Values(
        // Large enough to be read on all cores, with a height no count of cores divides.
        LayoutCase{"BottomUpPadded", QSize(257, 263), {24, false, 40, 0}},
        LayoutCase{"TopDownPadded", QSize(257, 263), {24, true, 40, 0}},
        // Rows wider than a core reads at once, several reads to a core's rows.
        LayoutCase{"WideRows", QSize(4099, 211), {24, false, 40, 0}},
        LayoutCase{"WideRowsTopDown", QSize(4099, 211), {24, true, 40, 0}},
        LayoutCase{"OnePixelWide", QSize(1, 66001), {24, false, 40, 0}},
        LayoutCase{"Small", QSize(5, 3), {24, false, 40, 0}},
        LayoutCase{"ThirtyTwoBits", QSize(300, 251), {32, false, 40, 0}},
        LayoutCase{"ThirtyTwoBitsTopDown", QSize(300, 251), {32, true, 40, 0}},
        LayoutCase{"LongHeaderAndAGap", QSize(301, 250), {24, false, 124, 6}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(BmpFiles, KindsLeftToQtsReaderLoadAsItReadsThem)
{
    // Qt writes a grey picture as a palette of greys.
    const QImage grey = Pattern(90, 70).convertToFormat(QImage::Format_Grayscale8);
    const QByteArray bmp = Encode(grey, "bmp");
    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(fromFile->LoadFile(Write("grey.bmp", bmp), 0), S_OK);
    EXPECT_EQ(Form(fromFile), Form(ReadByQt(bmp, "bmp")));
    EXPECT_EQ(Form(fromFile), Form(Make(grey)));
}

TEST_F(BmpFiles, ScaledLoadsScaleAsQtsReaderScales)
{
    const QImage image = Pattern(257, 263);
    const QByteArray bmp = Bmp(image, {24, false, 40, 0});
    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromFile)->LoadFileScaled(Write("in.bmp", bmp), 100, 100), S_OK);
    const QSize box = image.size().scaled(100, 100, Qt::KeepAspectRatio);
    EXPECT_EQ(SizeOf(fromFile), box);
    EXPECT_EQ(Form(fromFile), Form(ReadByQt(bmp, "bmp", box)));
}

namespace {

struct CutCase {
    const char* name;
    int cutBytes; // taken from the end of the file
    bool loads;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BmpCutTest : public BmpFiles, public ::testing::WithParamInterface<CutCase> {};

} // namespace

// A file that ends before its last row of pixels is refused in words, never shown with
// rows of whatever the memory held; one that lacks only the last row's padding is whole.
TEST_P(BmpCutTest, AFileCutShortIsRefusedInWords)
{
    const CutCase& c = GetParam();
    const QImage image = Pattern(257, 263); // rows of 771 bytes and one of padding
    const QByteArray bmp = Bmp(image, {24, false, 40, 0});
    QByteArray cut = bmp.left(bmp.size() - c.cutBytes);
    const QString path = Write("cut.bmp", cut);
    GetErrorInfo();
    ImagePtr fromFile = NewPicture(), fromStream = NewPicture();
    CBytes_IStream stream(&cut);
    if (c.loads) {
        ASSERT_EQ(fromFile->LoadFile(path, 0), S_OK);
        EXPECT_EQ(Form(fromFile), Form(Make(image)));
        ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), S_OK);
        EXPECT_EQ(Form(fromStream), Form(Make(image)));
        return;
    }
    EXPECT_EQ(fromFile->LoadFile(path, 0), kBadData);
    ComErrorInfoPtr info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.contains("cut.bmp")) << info->description.toStdString();
    EXPECT_TRUE(info->description.contains("ends before its last row")) << info->description.toStdString();
    EXPECT_EQ(SizeOf(fromFile), QSize(0, 0)) << "nothing of the file was kept";

    EXPECT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), kBadData);
    info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.contains("ends before its last row")) << info->description.toStdString();
    EXPECT_EQ(SizeOf(fromStream), QSize(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cuts, BmpCutTest,
                         ::testing::Values(CutCase{"OnlyThePadding", 1, true}, CutCase{"OnePixelByte", 2, false},
                                           CutCase{"HalfTheRows", 263 / 2 * 772, false},
                                           CutCase{"AllTheRows", 263 * 772, false}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(BmpFiles, APictureBeyondTheEnginesLimitIsRefusedInWordsBeforeItsRowsAreRead)
{
    QByteArray bmp = Bmp(Pattern(4, 4), {24, false, 40, 0});
    Put(bmp, 18, 70000);
    Put(bmp, 22, 70000);
    GetErrorInfo();
    ImagePtr picture = NewPicture();
    EXPECT_EQ(picture->LoadFile(Write("huge.bmp", bmp), 0), kBadData);
    const ComErrorInfoPtr info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.contains("more pixels than a picture can have")) << info->description.toStdString();
}

namespace {

// A green-screen portrait (screen, soft edge, spill) in one form of BMP file, keyed by one
// profile.
struct KeyedCase {
    const char* name;
    QSize size;
    BmpForm form;
    const char* profile; // empty: the first profile the keyer finds for the picture
    bool keyedAsRead = true;
    int turnedChannels = 0; // 1: a red screen, 2: a blue one
};

void PrintTo(const KeyedCase& c, std::ostream* os)
{
    *os << c.name;
}

class BmpKeyedTest : public BmpFiles, public ::testing::WithParamInterface<KeyedCase> {};

// The green screen with its channels turned: red takes green's level, blue red's and green
// blue's, once or twice.
QImage TurnedChannels(QImage image, int turns)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            for (int t = 0; t < turns; ++t)
                line[x] = qRgb(qGreen(line[x]), qBlue(line[x]), qRed(line[x]));
    }
    return image;
}

QByteArray ProfileFor(const KeyedCase& c, const QImage& image)
{
    return *c.profile ? QByteArray(c.profile) : FormatKeyProfile(ComputeKeyProfile(image, 0, 0));
}

QByteArray MatteForm(const ImagePtr& picture)
{
    ImagePtr matte;
    EXPECT_EQ(As<IImageRawBitmap>(picture)->GetMatte(&matte), S_OK);
    return matte ? Form(matte) : QByteArray();
}

} // namespace

// Read and keyed at once, a picture file gives the pixels and the matte that reading it and
// keying it after give, whatever the order of its rows, their padding and depth, how its
// rows fall to the cores and to the reads of each core, and the profile.
TEST_P(BmpKeyedTest, KeyedAsItIsReadItIsWhatReadingThenKeyingMakes)
{
    const KeyedCase& c = GetParam();
    const QImage image = TurnedChannels(testsupport::GreenScreen(c.size).pixels, c.turnedChannels);
    const QString path = Write("screen.bmp", Bmp(image, c.form));
    const QByteArray profile = ProfileFor(c, image);
    SCOPED_TRACE(profile.toStdString());

    ImagePtr twoSteps = NewPicture();
    ASSERT_EQ(twoSteps->LoadFile(path, 0), S_OK);
    ASSERT_EQ(As<IImageChromaProfile>(twoSteps)->SetProfile(profile), S_OK);

    ImagePtr atOnce = NewPicture();
    ASSERT_EQ(As<IImageKeyedFile>(atOnce)->LoadFileKeyed(path, profile), S_OK);
    EXPECT_EQ(SizeOf(atOnce), c.size);
    EXPECT_EQ(Form(atOnce), Form(twoSteps)) << "the keyed pixels and the matte";
    EXPECT_EQ(MatteForm(atOnce), MatteForm(twoSteps));

    // The key took: the screen is keyed out and the subject kept (partly, where a tuned colour
    // takes some of its matte).
    ImagePtr matte;
    ASSERT_EQ(As<IImageRawBitmap>(atOnce)->GetMatte(&matte), S_OK);
    const QImage matteImage = SavedPng(matte, m_dir.filePath("matte.png"));
    EXPECT_EQ(qGray(matteImage.pixel(0, 0)), 0);
    EXPECT_GT(qGray(matteImage.pixel(c.size.width() / 2, c.size.height() / 2)), 128);

    // Handed out with its matte as alpha (24-bit rows keyed straight from the file's bytes):
    // what the keyed picture hands out, or nothing where the file is not keyed as it is read.
    const QImage withAlpha = ReadKeyedWithMatteAsAlpha(path, profile);
    if (!c.keyedAsRead) {
        EXPECT_TRUE(withAlpha.isNull());
        return;
    }
    ASSERT_FALSE(withAlpha.isNull());
    EXPECT_EQ(withAlpha.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(withAlpha == TakeBitmapWithMatte(std::move(twoSteps)));

    // Asked its size once it is known, before the rows are keyed; a size not wanted gives
    // nothing.
    EXPECT_EQ(SizeAskedOfAKeyedRead(path, profile), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Keyed, BmpKeyedTest,
    ::testing::Values(
        // Rows padded by a byte, on all cores, with a height no count of cores divides.
        KeyedCase{"BottomUp", QSize(301, 263), {24, false, 40, 0}, ""},
        KeyedCase{"TopDown", QSize(301, 263), {24, true, 40, 0}, ""},
        KeyedCase{"ThirtyTwoBits", QSize(300, 251), {32, false, 40, 0}, ""},
        KeyedCase{"ThirtyTwoBitsTopDown", QSize(300, 251), {32, true, 40, 0}, ""},
        // Several reads to a core's rows, and a row no kernel width divides.
        KeyedCase{"WideRows", QSize(4099, 211), {24, false, 40, 0}, ""},
        KeyedCase{"Small", QSize(7, 5), {24, true, 124, 6}, ""},
        // The profiles whose rows the fast kernels leave to the exact forms.
        KeyedCase{"TunedColours", QSize(301, 263), {24, false, 40, 0},
                  "bg=1EAA3C inner=0.08 outer=0.2 alg=1 tune=C89678,0.5,-0.25,1 tune=50A050,-1,0.75,-0.5"},
        KeyedCase{"SpillReplaced", QSize(301, 263), {24, true, 40, 0},
                  "bg=1EAA3C inner=0.08 outer=0.2 spill=1 spillcolor=C89678 spillamt=1.5"},
        KeyedCase{"Chromaticity", QSize(301, 263), {32, true, 40, 0}, "bg=1EAA3C inner=0.05 outer=0.2 alg=2"},
        // The fast kernels' other forms: with luma, without spill, a red or a blue screen.
        KeyedCase{"ChromaLuma", QSize(301, 263), {24, false, 40, 0}, "bg=1EAA3C inner=0.05 outer=0.2 alg=1"},
        KeyedCase{"NoSpill", QSize(301, 263), {24, true, 40, 0}, "bg=1EAA3C inner=0.08 outer=0.2 spillamt=0"},
        KeyedCase{"RedScreen", QSize(301, 263), {24, false, 40, 0}, "", true, 1},
        KeyedCase{"BlueScreen", QSize(301, 263), {24, true, 40, 0}, "", true, 2},
        // The mean kept colour needs the whole picture: keyed after it is read.
        KeyedCase{"SpillDefocused", QSize(301, 263), {24, false, 40, 0}, "bg=1EAA3C inner=0.08 outer=0.2 spill=2",
                  false}),
    [](const ::testing::TestParamInfo<KeyedCase>& info) { return std::string(info.param.name); });

// Files the engine's reader leaves to Qt's, and an empty profile, are keyed after the read
// as SetProfile keys them.
TEST_F(BmpFiles, OtherFilesAndAnEmptyProfileAreKeyedAsSetProfileKeysThem)
{
    const QImage image = testsupport::GreenScreen(QSize(120, 90)).pixels;
    const QByteArray profile = FormatKeyProfile(ComputeKeyProfile(image, 0, 0));
    for (const auto& [name, bytes, text] :
         {std::tuple<QString, QByteArray, QByteArray>{"screen.png", Encode(image, "png"), profile},
          {"screen.bmp", Bmp(image, {24, false, 40, 0}), ""},
          {"screen.bmp", Bmp(image, {24, false, 40, 0}), "  "}}) {
        SCOPED_TRACE(name.toStdString() + " keyed by \"" + text.toStdString() + "\"");
        const QString path = Write(name, bytes);
        ImagePtr twoSteps = NewPicture();
        ASSERT_EQ(twoSteps->LoadFile(path, 0), S_OK);
        ASSERT_EQ(As<IImageChromaProfile>(twoSteps)->SetProfile(text), S_OK);
        ImagePtr atOnce = NewPicture();
        ASSERT_EQ(As<IImageKeyedFile>(atOnce)->LoadFileKeyed(path, text), S_OK);
        EXPECT_EQ(Form(atOnce), Form(twoSteps));
        EXPECT_EQ(MatteForm(atOnce), MatteForm(twoSteps));
    }
    // Handed out with its matte as alpha, a kind of file that is not keyed as it is read is
    // left to the steps one by one without its size asked.
    bool asked = false;
    EXPECT_TRUE(ReadKeyedWithMatteAsAlpha(m_dir.filePath("screen.png"), profile, [&asked](QSize) {
                    asked = true;
                    return true;
                }).isNull());
    EXPECT_FALSE(asked);
}

// A profile the keyer refuses is refused before the file is read; a file cut short is
// refused in words as LoadFile refuses it; either way the picture keeps what it had.
TEST_F(BmpFiles, ARefusedProfileOrADamagedFileLeavesThePictureAsItWas)
{
    const QImage image = testsupport::GreenScreen(QSize(120, 90)).pixels;
    const QByteArray bmp = Bmp(image, {24, false, 40, 0});
    const QString whole = Write("whole.bmp", bmp);
    const QString cut = Write("cut.bmp", bmp.left(bmp.size() - 100));
    ImagePtr picture = Make(Pattern(30, 20));
    const QByteArray before = Form(picture);

    EXPECT_EQ(As<IImageKeyedFile>(picture)->LoadFileKeyed(whole, "inner=0.1"), E_INVALIDARG) << "no background";
    EXPECT_EQ(Form(picture), before);

    GetErrorInfo();
    EXPECT_EQ(As<IImageKeyedFile>(picture)->LoadFileKeyed(cut, "bg=1EAA3C inner=0.08 outer=0.2"), kBadData);
    const ComErrorInfoPtr info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.contains("cut.bmp")) << info->description.toStdString();
    EXPECT_TRUE(info->description.contains("ends before its last row")) << info->description.toStdString();
    EXPECT_EQ(Form(picture), before);

    EXPECT_EQ(As<IImageKeyedFile>(picture)->LoadFileKeyed(m_dir.filePath("none.bmp"), "bg=1EAA3C"),
              NewPicture()->LoadFile(m_dir.filePath("none.bmp"), 0));
    EXPECT_EQ(Form(picture), before);
}
