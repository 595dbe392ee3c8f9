/*
 * Checks pictures from the file down to their memory: loading, saving, resampling, turning and
 * recolouring through the picture interfaces, then the pixel buffers and the scaler beneath them.
 * A test typically builds a known pattern, wraps it as a picture, makes a call and compares the
 * returned code, size or pixels with what the pattern predicts. Tests that need files share a
 * fixture with a temporary folder, and the others work in memory. The NewPixels tests look at the
 * state of fresh memory, so there nothing may write to the pixels before the check.
 */
#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/areascale.h"
#include "imaging/picture.h"
#include "platform/safearray.h"
#include "platform/variant.h"
#include "support/printers.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace ovuImage;
using namespace picturetest;

namespace {

// Gives the mean difference per colour channel, from 0 to 255, leaving alpha out. One pixel that
// differs by 30 in red alone, in a picture of 10 by 1, gives 30 / (3 * 10) = 1. The loops follow
// the size of the first picture, so the second must be at least as large, and an empty picture
// would divide zero by zero.
double MeanAbsDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// gtest builds a new fixture for each test, so every test has a folder of its own, deleted with
// its content when the fixture goes. File names can therefore repeat between tests.
class PictureFiles : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PictureFiles, PngFilesRoundTripExactly)
{
    const QImage original = Pattern(37, 23);
    ASSERT_TRUE(original.save(Path("in.png")));
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    ASSERT_EQ(picture->LoadFile(Path("in.png"), 24), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(37, 23));

    ASSERT_EQ(picture->SaveFile(Path("out.png"), FILETYPE_PNG, 24, 0), S_OK);
    QImageReader reader(Path("out.png"));
    // Makes Qt judge by the file's bytes instead of its suffix, so the check proves that a PNG was
    // written and not just that the name says so.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    // QImage's == also compares the format, hence the conversion back to that of the original.
    EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), original);
}

// TIFF files are what the external editor is handed: written as the picture is, with its
// transparency, and read back the same.
TEST_F(PictureFiles, TiffFilesRoundTripWithTransparency)
{
    QImage original = Pattern(9, 6, QImage::Format_ARGB32);
    // Colour and alpha are all zero, so this pixel comes out the same even if it passes through
    // premultiplied form, and the exact comparison at the end can hold.
    original.setPixel(4, 2, qRgba(0, 0, 0, 0));
    ImagePtr picture = Make(original);
    ASSERT_EQ(picture->SaveFile(Path("out.tif"), FILETYPE_TIFF, 0, -1), S_OK);
    QImageReader reader(Path("out.tif"));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("tiff"));

    ImagePtr back;
    ASSERT_EQ(CreateImage(&back), S_OK);
    // The picture is loaded at 24 bits, yet the comparison below includes alpha: the bit count
    // asked for does not strip the transparency.
    ASSERT_EQ(back->LoadFile(Path("out.tif"), 24), S_OK);
    EXPECT_EQ(SizeOf(back), QSize(9, 6));
    EXPECT_EQ(SavedPng(back, Path("back.png")).convertToFormat(QImage::Format_ARGB32), original);
}

TEST_F(PictureFiles, JpegFilesKeepThePictureAndFollowTheQuality)
{
    // A smooth gradient, which JPEG keeps well; hard edges would push the error up. The blue value
    // peaks at (255 + 191) / 2 = 223, so nothing overflows a byte.
    QImage original(256, 192, QImage::Format_RGB32);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            original.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    ASSERT_TRUE(original.save(Path("in.jpg"), "jpg", 95));
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    ASSERT_EQ(picture->LoadFile(Path("in.jpg"), 0), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(256, 192));

    // Quality values are the JPEG quality plus one.
    ASSERT_EQ(picture->SaveFile(Path("high.jpg"), FILETYPE_JPEG, 24, 96), S_OK);
    ASSERT_EQ(picture->SaveFile(Path("low.jpg"), FILETYPE_JPEG, 24, 11), S_OK);
    QImageReader reader(Path("high.jpg"));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage high = reader.read();
    ASSERT_EQ(high.size(), original.size());
    // The picture has been through JPEG twice by now, on the way in and on the way out, and the
    // limit of 3 levels per channel has to cover both losses.
    EXPECT_LT(MeanAbsDifference(high, original), 3.0);
    EXPECT_LT(QFile(Path("low.jpg")).size(), QFile(Path("high.jpg")).size());
}

TEST_F(PictureFiles, MissingOrUnreadableFilesFailAndLeaveThePicture)
{
    ImagePtr picture = Make(Pattern(5, 4));
    // A missing file in an existing folder and a missing folder give different codes, and callers
    // can tell them apart. The text file below exists and carries a picture's suffix, so it gets
    // as far as decoding and fails there with a third code.
    EXPECT_EQ(picture->LoadFile(Path("missing.jpg"), 24), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(picture->LoadFile(Path("nofolder/missing.jpg"), 24), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    QFile text(Path("notes.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    EXPECT_EQ(picture->LoadFile(Path("notes.jpg"), 24), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(SizeOf(picture), QSize(5, 4));
}

TEST_F(PictureFiles, SaveFileRefusesUnknownTypesAndEmptyPictures)
{
    ImagePtr picture = Make(Pattern(5, 4));
    EXPECT_EQ(picture->SaveFile(Path("x.bmp"), 2, 24, 0), E_INVALIDARG);
    EXPECT_EQ(picture->SaveFile(Path("x.png"), FILETYPE_PNG, 16, 0), E_INVALIDARG);
    // Only failure as such is required here, not a particular code.
    EXPECT_TRUE(FAILED(picture->SaveFile(Path("nofolder/x.png"), FILETYPE_PNG, 24, 0)));
    ImagePtr empty;
    ASSERT_EQ(CreateImage(&empty), S_OK);
    // The arguments are the valid ones, so the code differs from the refusals above: the call is
    // fine, but there is nothing to save.
    EXPECT_EQ(empty->SaveFile(Path("x.png"), FILETYPE_PNG, 24, 0), E_FAIL);
}

TEST_F(PictureFiles, ScaledDecodingFitsTheBoxAndKeepsProportions)
{
    ASSERT_TRUE(Pattern(80, 60).scaled(800, 600).save(Path("big.jpg"), "jpg", 90));
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    auto ext = As<IImageExtended>(picture);
    // The tighter side decides: 200 / 800 is 0.25 and 200 / 600 is 0.33, so the 800 by 600 picture
    // becomes 200 by 150. The box of 1000 below would allow enlarging, but the picture keeps its
    // own size.
    ASSERT_EQ(ext->LoadFileScaled(Path("big.jpg"), 200, 200), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(200, 150));
    ASSERT_EQ(ext->LoadFileScaled(Path("big.jpg"), 1000, 1000), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(800, 600));
    EXPECT_EQ(ext->LoadFileScaled(Path("big.jpg"), 0, 100), E_INVALIDARG);
    EXPECT_EQ(ext->LoadFileScaled(Path("gone.jpg"), 10, 10), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(PictureFiles, TransparencySurvivesALosslessFileAtTwentyFourBits)
{
    QImage source = Pattern(8, 8, QImage::Format_ARGB32);
    source.setPixel(2, 3, qRgba(10, 20, 30, 0));
    ImagePtr picture = Make(source);
    // Both start as the opposite of what is expected, so a call that returned S_OK without setting
    // its result would be caught. The opaque picture further down works the same way, as the
    // variable is still true from here.
    bool transparent = false, extra = true;
    ASSERT_EQ(picture->HasTransparency(&transparent), S_OK);
    ASSERT_EQ(picture->HasExtraBuffer(&extra), S_OK);
    EXPECT_TRUE(transparent);
    EXPECT_FALSE(extra);
    EXPECT_EQ(qAlpha(SavedPng(picture, Path("a.png")).pixel(2, 3)), 0);

    ImagePtr opaque = Make(Pattern(8, 8));
    ASSERT_EQ(opaque->HasTransparency(&transparent), S_OK);
    EXPECT_FALSE(transparent);
}

// One row of the resampling table. For a refused size or bit count the expected code also decides
// which size the picture must have afterwards.
struct ResampleCase {
    LONG width;
    LONG height;
    LONG bits;
    HRESULT expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as the
// struct.
void PrintTo(const ResampleCase& c, std::ostream* out)
{
    *out << c.width << " by " << c.height << ", " << c.bits << " bits";
}

class ResampleTest : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(ResampleTest, BothResamplersGiveTheAskedSize)
{
    const ResampleCase& c = GetParam();
    for (bool alt : {false, true}) {
        // A new picture for each resampler, so the second does not start from the first one's
        // result.
        ImagePtr picture = Make(Pattern(120, 90));
        const HRESULT hr = alt ? picture->ResampleAlt(c.width, c.height, c.bits)
                               : picture->Resample(c.width, c.height, c.bits);
        EXPECT_EQ(hr, c.expected) << "alt " << alt;
        // A refused call must leave the picture at its old 120 by 90.
        EXPECT_EQ(SizeOf(picture), SUCCEEDED(c.expected) ? QSize(c.width, c.height) : QSize(120, 90));
        // Eight bits means grey, seen here as three equal channels in the middle pixel.
        if (SUCCEEDED(hr) && c.bits == 8) {
            const QImage back = BitmapToQImage(picture);
            const QRgb p = back.pixel(c.width / 2, c.height / 2);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
        }
    }
}

// The sizes are set without regard to proportions: 60 by 45 halves the picture, 724 by 482
// enlarges it and stretches it too. The refused rows change one argument each: a zero width, a
// negative height and a bit count of 16.
INSTANTIATE_TEST_SUITE_P(Sizes, ResampleTest,
                         ::testing::Values(ResampleCase{60, 45, 24, S_OK}, ResampleCase{724, 482, 24, S_OK},
                                           ResampleCase{1, 1, 24, S_OK}, ResampleCase{30, 20, 8, S_OK},
                                           ResampleCase{30, 20, 32, S_OK}, ResampleCase{0, 20, 24, E_INVALIDARG},
                                           ResampleCase{30, -1, 24, E_INVALIDARG},
                                           ResampleCase{30, 20, 16, E_INVALIDARG}),
                         testsupport::PrintedName());

TEST(Picture, ResamplingAveragesWhereTheAlternativePicksPixels)
{
    // Alternate black and white columns: averaging gives grey, picking gives black or white.
    QImage stripes(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ImagePtr smooth = Make(stripes), fast = Make(stripes);
    // From 64 columns to 8, each new pixel covers 8 old ones, 4 black and 4 white, whose mean is
    // 127.5. The tolerance of 8 leaves room for the filter, while a picked pixel would miss by
    // more than 100.
    ASSERT_EQ(smooth->Resample(8, 1, 24), S_OK);
    ASSERT_EQ(fast->ResampleAlt(8, 1, 24), S_OK);
    const int averaged = qRed(BitmapToQImage(smooth).pixel(3, 0));
    const int picked = qRed(BitmapToQImage(fast).pixel(3, 0));
    EXPECT_NEAR(averaged, 128, 8);
    EXPECT_TRUE(picked == 0 || picked == 255);
}

TEST(Picture, EmptyPicturesHaveNoSizeAndRefusePixelWork)
{
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(0, 0));
    EXPECT_EQ(picture->Resample(10, 10, 24), E_FAIL);
    EXPECT_EQ(picture->Rotate(0.25f), E_FAIL);
    // The null pointer is reported even though the picture is empty, where a valid pointer would
    // have received a width of 0.
    EXPECT_EQ(picture->GetWidth(nullptr), E_POINTER);
}

TEST(Picture, CopiesAreIndependent)
{
    ImagePtr source = Make(Pattern(20, 10));
    ImagePtr copy;
    ASSERT_EQ(CreateImage(&copy), S_OK);
    ASSERT_EQ(copy->CopyFrom(source.get()), S_OK);
    // Changing the copy is what would show shared pixels: the source must keep both its size and
    // its content.
    ASSERT_EQ(copy->Resample(5, 5, 24), S_OK);
    EXPECT_EQ(SizeOf(source), QSize(20, 10));
    EXPECT_EQ(BitmapToQImage(source), Pattern(20, 10).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(copy->CopyFrom(nullptr), E_POINTER);
}

TEST(Picture, QuarterTurnsAreExactAndSwapTheSides)
{
    const QImage original = Pattern(7, 4);
    ImagePtr picture = Make(original);
    ASSERT_EQ(picture->Rotate(0.25f), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(4, 7));
    // With 7 by 4 pixels turned to 4 by 7, the pixel at x, y moves to 3 - y, x: the corner 0, 0
    // goes to 3, 0 and 6, 3 goes to 0, 6.
    const QImage turned = BitmapToQImage(picture);
    // Clockwise: the top-left pixel goes to the top-right corner.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(turned.pixel(3 - y, x), original.pixel(x, y)) << x << "," << y;
    // Together with the quarter turn before it this makes a full turn, and since no pixel is
    // interpolated the original must come back exactly.
    ASSERT_EQ(picture->Rotate(0.75f), S_OK);
    EXPECT_EQ(BitmapToQImage(picture), original.convertToFormat(QImage::Format_ARGB32));
    ASSERT_EQ(picture->Rotate(1.0f), S_OK);
    EXPECT_EQ(SizeOf(picture), QSize(7, 4));
}

TEST(Picture, FineTurnsKeepTheSizeAndFillTheCorners)
{
    // A uniform grey, because blending equal pixels gives the same grey again; the middle can then
    // be compared exactly even though 0.05 of a turn, 18 degrees, needs interpolation.
    QImage grey(100, 60, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    ImagePtr white = Make(grey), blue = Make(grey);
    ASSERT_EQ(white->Rotate(0.05f), S_OK);
    ASSERT_EQ(As<IImageRotateFill>(blue)->RotateFill(0.05f, 0, 0xFF0000 /* blue as 0x00BBGGRR */), S_OK);
    EXPECT_EQ(SizeOf(white), QSize(100, 60));
    EXPECT_EQ(BitmapToQImage(white).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(BitmapToQImage(blue).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(BitmapToQImage(white).pixel(50, 30), qRgb(128, 128, 128));
}

TEST(Picture, SaturationMinusOneMakesGrey)
{
    ImagePtr picture = Make(Pattern(10, 10));
    ASSERT_EQ(As<IImageSaturation>(picture)->SetSaturation(-1.0f), S_OK);
    const QImage back = BitmapToQImage(picture);
    for (int i = 0; i < 10; ++i) {
        const QRgb p = back.pixel(i, 9 - i);
        EXPECT_LE(std::abs(qRed(p) - qBlue(p)), 1);
        // A difference of 1 is allowed for rounding.
        EXPECT_LE(std::abs(qRed(p) - qGreen(p)), 1);
    }
}

TEST(Picture, LookupTablesGoThroughTheChannelThenTheMaster)
{
    // In a SAFEARRAY the first dimension runs fastest, so each table of 256 entries lies in one
    // piece and entry i of table t is at 256 * t + i, the layout that the loop below fills.
    SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
    VARIANT tables;
    tables.vt = VT_ARRAY | VT_UI1;
    tables.parray = SafeArrayCreate(VT_UI1, 2, bounds);
    ASSERT_NE(tables.parray, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(tables.parray, &data), S_OK);
    auto* bytes = static_cast<BYTE*>(data);
    for (int i = 0; i < 256; ++i) {
        bytes[i] = BYTE(255 - i);            // master: invert
        bytes[256 + i] = BYTE(i / 2);        // red: halve
        bytes[512 + i] = BYTE(i);            // green: as is
        bytes[768 + i] = BYTE(i < 100 ? 0 : i); // blue: cut the dark
    }
    // Releases the lock taken by SafeArrayAccessData before the array is handed on.
    SafeArrayUnaccessData(tables.parray);

    QImage one(1, 1, QImage::Format_RGB32);
    one.setPixel(0, 0, qRgb(200, 40, 60));
    ImagePtr picture = Make(one);
    ASSERT_EQ(As<IImageAdjust>(picture)->Adjust(tables), S_OK);
    // Red goes 200, 100, 155, green 40, 40, 215 and blue 60, 0, 255. The order shows in red:
    // inverting first would give 55 and then 27.
    EXPECT_EQ(BitmapToQImage(picture).pixel(0, 0), qRgb(255 - 100, 255 - 40, 255 - 0));

    VARIANT wrong;
    wrong.vt = VT_I4;
    EXPECT_EQ(As<IImageAdjust>(picture)->Adjust(wrong), E_INVALIDARG);
}

TEST(Picture, PicturesLackTheCalculatorInterface)
{
    ImagePtr picture = Make(Pattern(2, 2));
    std::shared_ptr<IProfileCalculator> calculator;
    EXPECT_EQ(QueryInterface(picture, &calculator), E_NOINTERFACE);
    // A refused query leaves the caller's pointer null.
    EXPECT_EQ(calculator, nullptr);
}

TEST(Picture, WorkerThreadsLoadAndResampleTheirOwnPictures)
{
    const QByteArray png = Encode(Pattern(300, 200));
    // Each worker writes only to its own element and the vector never grows, so no lock is needed.
    // A default QSize is invalid, so a worker that failed shows up as a wrong size; gtest's checks
    // stay on the main thread.
    std::vector<QSize> sizes(4);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            ImagePtr picture;
            CreateImage(&picture);
            std::shared_ptr<IImageExtended> ext = std::dynamic_pointer_cast<IImageExtended>(picture);
            // The stream takes a pointer to a byte array that it may change, so each worker gives
            // it a copy of its own.
            QByteArray bytes = png;
            CBytes_IStream stream(&bytes);
            if (ext->LoadFromStream(&stream, 0) == S_OK && picture->Resample(30 + i, 20 + i, 24) == S_OK) {
                LONG w = 0, h = 0;
                picture->GetWidth(&w);
                picture->GetHeight(&h);
                sizes[std::size_t(i)] = QSize(w, h);
            }
        });
    // Joining comes first, because the sizes may be read only once the workers have finished.
    for (std::thread& t : workers)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sizes[std::size_t(i)], QSize(30 + i, 20 + i));
}

// New pixels, from the allocator or on huge pages, lay out and share as QImage's own.
TEST(NewPixels, LayOutAndShareAsQImagesOwnPixels)
{
    // The sizes run from under a KiB to 36 MB. The odd width of 6001 at one byte per pixel needs
    // padding: lines are aligned to four bytes, so each takes 6004.
    const struct {
        QSize size;
        QImage::Format format;
    } cases[] = {{QSize(37, 5), QImage::Format_RGB32},
                 {QSize(750, 500), QImage::Format_RGB32},
                 {QSize(3001, 3000), QImage::Format_RGB32},
                 {QSize(6001, 6000), QImage::Format_Grayscale8}};
    for (const auto& c : cases) {
        QImage pixels = NewPixels(c.size, c.format);
        ASSERT_EQ(pixels.size(), c.size);
        ASSERT_EQ(pixels.format(), c.format);
        EXPECT_EQ(pixels.bytesPerLine(), QImage(c.size, c.format).bytesPerLine()) << c.size.width();
        // Every byte of a line, padding included, gets the low byte of its line number, so a line
        // that overlapped another would show a wrong value later.
        for (int y = 0; y < pixels.height(); ++y)
            std::memset(pixels.scanLine(y), y & 0xFF, std::size_t(pixels.bytesPerLine()));
        QImage copy = pixels;
        copy.scanLine(1)[0] = 0xAB; // detaches: the first image keeps its pixels
        EXPECT_EQ(pixels.constScanLine(1)[0], 1);
        // Drops the first image while the copy lives on. The copy's memory must not go with it,
        // and its last line must still hold its number: 2999 & 0xFF is 183.
        pixels = QImage();
        EXPECT_EQ(copy.constScanLine(1)[0], 0xAB);
        EXPECT_EQ(copy.constScanLine(c.size.height() - 1)[c.size.width() - 1], (c.size.height() - 1) & 0xFF);
    }
}

// A new picture of some hundred KiB has its pages in memory before anything is written to it,
// so that writing it does not fault once a page; a small one comes from the allocator.
TEST(NewPixels, APictureOfSomeHundredKiBIsMappedBeforeItIsWritten)
{
    const long page = sysconf(_SC_PAGESIZE);
    // All three stay below 1 MiB, where memory is not yet kept for reuse: 627 by 418 at four bytes
    // is 1048344 bytes, 232 short of it.
    for (const QSize size : {QSize(627, 418), QSize(400, 200), QSize(511, 511)}) {
        const QImage pixels = NewPixels(size, QImage::Format_RGB32);
        ASSERT_FALSE(pixels.isNull());
        // mincore wants a start on a page boundary, so the address is rounded down: with pages of
        // 4096, address 10000 becomes 8192. The number of pages is rounded up to include a partly
        // used last one.
        const auto first = reinterpret_cast<quintptr>(pixels.constBits()) / quintptr(page) * quintptr(page);
        const auto end = reinterpret_cast<quintptr>(pixels.constBits()) + quintptr(pixels.sizeInBytes());
        std::vector<unsigned char> resident(std::size_t((end - first + quintptr(page) - 1) / quintptr(page)));
        ASSERT_EQ(mincore(reinterpret_cast<void*>(first), end - first, resident.data()), 0) << size.width();
        // The lowest bit of each entry says whether that page is in memory, and it must be set for
        // all of them.
        EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }),
                  std::ptrdiff_t(resident.size()))
            << size.width();
    }
}

// The memory of a picture of 1 MiB or more that is gone serves the next picture of its size
// as it is, neither mapped nor cleared again (the bytes it held are still there); pictures
// alive never share memory. Such a picture starts on a huge page, so that it can lie on them.
TEST(NewPixels, ALargePicturesMemoryServesTheNextOfItsSize)
{
    // 36 MB of 32-bit pixels, and the 1.5 MB that a 6- or 24-megapixel file decodes into
    // at the scale of a 1 MiB budget.
    for (const QSize size : {QSize(3001, 3000), QSize(750, 500)}) {
        // These are kept as bare addresses. They outlive the images they came from and are only
        // compared, not read through.
        std::vector<const uchar*> held;
        {
            QImage a = NewPixels(size, QImage::Format_RGB32);
            QImage b = NewPixels(size, QImage::Format_RGB32);
            ASSERT_FALSE(a.isNull() || b.isNull());
            EXPECT_NE(a.constBits(), b.constBits());
            // Leaves a mark in the memory that can be recognised after the images are gone. Both
            // must be alive together up to the end of this block, so that two separate pieces of
            // memory are given back.
            std::memset(a.bits(), 0x5A, std::size_t(a.sizeInBytes()));
            std::memset(b.bits(), 0x5A, std::size_t(b.sizeInBytes()));
            held = {a.constBits(), b.constBits()};
        }
        const QImage again = NewPixels(size, QImage::Format_RGB32);
        const QImage other = NewPixels(size, QImage::Format_RGB32);
        ASSERT_FALSE(again.isNull() || other.isNull());
        EXPECT_NE(again.constBits(), other.constBits());
        for (const QImage* picture : {&again, &other}) {
            // 2 << 20 is 2 MiB, the size of a huge page. Either picture may get either of the two
            // old addresses, so the next line looks for a match in both.
            EXPECT_EQ(reinterpret_cast<quintptr>(picture->constBits()) % (quintptr(2) << 20), 0u) << size.width();
            EXPECT_NE(std::find(held.begin(), held.end(), picture->constBits()), held.end()) << size.width();
            EXPECT_EQ(picture->constScanLine(size.height() - 1)[17], 0x5A) << "the memory was cleared";
        }
    }
}

// A picture resampled smaller takes the mean of the area each of its new pixels covers;
// larger, it is scaled as Qt scales it smoothly.
TEST(ScaledImage, APictureShrunkSmoothlyAveragesTheAreaOfEachPixel)
{
    for (const QSize size : {QSize(750, 500), QSize(1200, 860)}) {
        const QImage image = Pattern(size.width(), size.height());
        const QImage averaged = AreaScaled(image, QSize(724, 482));
        // The scaler is checked first on its own and then through Resample, so a failure in the
        // second alone points at the picture's side.
        EXPECT_EQ(ScaledImage(image, QSize(724, 482), Qt::SmoothTransformation), averaged) << size.width();
        ImagePtr picture = Make(image);
        ASSERT_EQ(picture->Resample(724, 482, 24), S_OK);
        EXPECT_EQ(BitmapToQImage(picture).convertToFormat(QImage::Format_RGB32), averaged) << size.width();
    }
    const QImage image = Pattern(75, 50);
    // One side grows while the other shrinks, from 75 by 50 to 100 by 40. Such a mixed case goes
    // to Qt's smooth scaling and not to the area mean.
    EXPECT_EQ(ScaledImage(image, QSize(100, 40), Qt::SmoothTransformation),
              image.scaled(QSize(100, 40), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
