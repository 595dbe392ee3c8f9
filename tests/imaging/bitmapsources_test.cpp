/*
 * Moves pictures between the engine's IImage and QImage and checks the pixels that arrive. Make
 * wraps a QImage as a picture, ProcessBitmap passes its rows to a processor, and BitmapToQImage
 * brings the result back for comparison. Two small classes stand in for the outside world: a
 * picture that fails when asked for its size, and a processor that changes the rows it is given.
 * The remaining tests cover the content key, the loading of icons and the writing of a matte into
 * alpha, which need no picture object.
 */
#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/pixelbuffers.h"
#include "platform/variant.h"

#include <QIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ovuImage;
using namespace picturetest;

namespace {

// A picture whose size queries fail, to see the failure raised with the interface's id.
class BrokenImage final : public IImage {
public:
    // This code differs from the E_NOTIMPL of the other methods, so the test can tell that the
    // error raised came from a size query and not from a later call.
    HRESULT GetWidth(LONG*) override { return E_ACCESSDENIED; }
    HRESULT GetHeight(LONG*) override { return E_ACCESSDENIED; }
    HRESULT CopyFrom(IImage*) override { return E_NOTIMPL; }
    HRESULT Resample(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ResampleAlt(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFile(const QString&, LONG) override { return E_NOTIMPL; }
    HRESULT SaveFile(const QString&, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT HasExtraBuffer(bool*) override { return E_NOTIMPL; }
    HRESULT HasTransparency(bool*) override { return E_NOTIMPL; }
    HRESULT ProcessBitmap(IBitmapProcess*, LONG) override { return E_NOTIMPL; }
    HRESULT Rotate(float) override { return E_NOTIMPL; }
    HRESULT SetHueKey(float, float, float, float, float) override { return E_NOTIMPL; }
    HRESULT SetOption(LONG) override { return E_NOTIMPL; }
    HRESULT SetStreamOptions(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ClearMask() override { return E_NOTIMPL; }
    HRESULT SetMaskColor(COLORREF) override { return E_NOTIMPL; }
    HRESULT SetMaskImage(IImage*) override { return E_NOTIMPL; }
    HRESULT GetMaskColor(COLORREF*) override { return E_NOTIMPL; }
    HRESULT GetMaskImage(ImagePtr*) override { return E_NOTIMPL; }
};

// Writes every row back inverted, through the engine's write-back path.
class Inverter final : public IBitmapProcess, public IBitmapProcessRaster {
public:
    // Hands out the object itself with no transfer of ownership; the processor lives on the test's
    // stack and must outlast the ProcessBitmap call.
    HRESULT QueryRaster(IBitmapProcessRaster** raster) override { return *raster = this, S_OK; }
    HRESULT GetName(QString* name) override { return *name = QStringLiteral("invert"), S_OK; }
    HRESULT GetProperty(SHORT property, VARIANT* value) override
    {
        value->vt = VT_I2;
        // The answer 1 for PROP_ACCESS asks for changed rows to be written back; without it the
        // inverted bytes would not reach the picture.
        value->iVal = property == PROP_ACCESS ? 1 : 8;
        return S_OK;
    }
    HRESULT Begin() override { return ++begun, S_OK; }
    HRESULT End() override { return ++ended, S_OK; }
    HRESULT GetPixelFormat(LONG* format) override { return *format = 0, S_OK; }
    HRESULT GetChannelOffsets(LONG* r, LONG* g, LONG* b) override { return *r = 0, *g = 1, *b = 2, S_OK; }
    // With this order a picture of three rows is handed over as rows 2, 1, 0, which the test below
    // checks.
    HRESULT GetRowOrder(LONG* order) override { return *order = 1, S_OK; }
    HRESULT ProcessRow(LONG row, BYTE* record) override
    {
        rows.push_back(row);
        // A record starts with two bytes that are not pixels, followed by three bytes per pixel.
        // Inverting from index 0 would damage that head.
        for (int i = 2; i < 2 + width * 3; ++i)
            record[i] = BYTE(255 - record[i]);
        return S_OK;
    }
    // Must be set to the picture's width before processing; at 0 the loop above changes nothing.
    int width = 0;
    int begun = 0, ended = 0;
    std::vector<LONG> rows;
};

} // namespace

TEST(BitmapToQImage, CopiesEveryPixelThroughTheRasterCallback)
{
    const QImage original = Pattern(13, 7);
    const QImage back = BitmapToQImage(Make(original));
    EXPECT_EQ(back.format(), QImage::Format_ARGB32);
    // The original is converted first because the result always comes back as ARGB32, and images
    // of different formats do not compare as equal.
    EXPECT_EQ(back, original.convertToFormat(QImage::Format_ARGB32));
}

// Rows carry three bytes per pixel and no alpha, so the colour survives under a transparent pixel
// and its alpha becomes 255.
TEST(BitmapToQImage, TransparentPixelsComeBackOpaque)
{
    QImage image = Pattern(3, 3, QImage::Format_ARGB32);
    image.setPixel(1, 1, qRgba(9, 8, 7, 0));
    EXPECT_EQ(BitmapToQImage(Make(image)).pixel(1, 1), qRgba(9, 8, 7, 255));
}

// A picture given up hands its pixels over where they are already what the rows make, and
// makes the same image as the rows do for every form a picture keeps; one held elsewhere too
// is copied and left whole.
TEST(BitmapToQImage, APictureGivenUpGivesTheSameImage)
{
    QImage transparent = Pattern(9, 5, QImage::Format_ARGB32);
    transparent.setPixel(2, 3, qRgba(9, 8, 7, 0));
    for (const QImage& original :
         {Pattern(13, 7), transparent, Pattern(6, 4).convertToFormat(QImage::Format_Grayscale8)}) {
        SCOPED_TRACE(int(original.format()));
        // The ordinary copy serves as the reference, taken from a separate picture so that giving
        // one up cannot affect it.
        const QImage expected = BitmapToQImage(Make(original));
        // The picture is a temporary that the test keeps no pointer to, unlike kept below, which
        // is still held during and after the call.
        const QImage taken = TakeBitmapAsQImage(Make(original));
        EXPECT_EQ(taken.format(), QImage::Format_ARGB32);
        EXPECT_EQ(taken, expected);

        const ImagePtr kept = Make(original);
        EXPECT_EQ(TakeBitmapAsQImage(kept), expected);
        EXPECT_EQ(BitmapToQImage(kept), expected) << "a picture held elsewhere keeps its pixels";
    }
}

// 32-bit pixels are copied a word at a time; what comes back is what the rows of three bytes
// make, for every form of pixels and odd widths alike.
TEST(BitmapToQImage, ThePixelsCopiedWholeAreWhatTheRowsMake)
{
    QImage transparent = Pattern(17, 5, QImage::Format_ARGB32);
    transparent.setPixel(2, 3, qRgba(9, 8, 7, 0));
    // The last pixel of the last row, in an odd width, would show a copy that stops short. Its
    // alpha of 128 must come back as 255 like that of the fully transparent pixel.
    transparent.setPixel(16, 4, qRgba(200, 100, 50, 128));
    const QImage forms[] = {Pattern(1, 1), Pattern(13, 7), transparent,
                            transparent.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                            Pattern(6, 4).convertToFormat(QImage::Format_Grayscale8)};
    for (const QImage& original : forms) {
        SCOPED_TRACE(int(original.format()));
        const ImagePtr picture = Make(original);
        // Running CBmpToImage by hand forces the way over rows of three bytes, which gives a
        // reference for whatever shorter way BitmapToQImage takes.
        CBmpToImage rows(original.width(), original.height());
        ASSERT_EQ(picture->ProcessBitmap(&rows, ovuImage::PROCESS_RASTER), S_OK);
        EXPECT_EQ(BitmapToQImage(picture), rows.Image());
    }
}

// Three outcomes are kept apart: no picture raises E_POINTER, a failing picture raises its own
// error with the interface's id, and a picture without content is no error but gives a null image.
TEST(BitmapToQImage, FailuresAreRaisedOrGiveANullImage)
{
    try {
        BitmapToQImage(nullptr);
        FAIL() << "no error raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    try {
        BitmapToQImage(std::make_shared<BrokenImage>());
        FAIL() << "no error raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_ACCESSDENIED);
        EXPECT_EQ(error.Guid(), IID_IImage);
    }
    ImagePtr empty;
    ASSERT_EQ(CreateImage(&empty), S_OK);
    EXPECT_TRUE(BitmapToQImage(empty).isNull());
}

// Calls the processor directly, without a picture, to pin down the answers the engine relies on.
TEST(BitmapToQImage, CBmpToImageAnswersTheRasterQuestions)
{
    CBmpToImage processor(2, 2);
    VARIANT v;
    ASSERT_EQ(processor.GetProperty(0, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    // Unlike the 1 that CBmpProcFlip gives to the same question, 0 stands for a processor that
    // only reads.
    EXPECT_EQ(v.iVal, 0);
    ASSERT_EQ(processor.GetProperty(1, &v), S_OK);
    EXPECT_EQ(v.iVal, 4);
    ASSERT_EQ(processor.GetProperty(2, &v), S_OK);
    // The variant still holds the previous answer, so an unknown property has to be reset to empty
    // actively.
    EXPECT_EQ(v.vt, VT_EMPTY);
    IBitmapProcessRaster* raster = nullptr;
    ASSERT_EQ(processor.QueryRaster(&raster), S_OK);
    LONG r = -1, g = -1, b = -1;
    ASSERT_EQ(raster->GetChannelOffsets(&r, &g, &b), S_OK);
    EXPECT_EQ(QList<LONG>({r, g, b}), QList<LONG>({2, 1, 0}));
    // The first two bytes are skipped. With blue at offset 0 and red at offset 2, the bytes 1, 2,
    // 3 make a pixel of red 3, green 2 and blue 1.
    const BYTE row[] = {0xEE, 0xEE, 1, 2, 3, 4, 5, 6};
    // The array is const, so the cast is sound only as long as CBmpToImage does not write to the
    // rows it receives.
    ASSERT_EQ(raster->ProcessRow(1, const_cast<BYTE*>(row)), S_OK);
    EXPECT_EQ(processor.Image().pixel(0, 1), qRgba(3, 2, 1, 255));
    EXPECT_EQ(processor.Image().pixel(1, 1), qRgba(6, 5, 4, 255));
    // The image has rows 0 and 1, so row 2 is the first one outside.
    EXPECT_EQ(raster->ProcessRow(2, const_cast<BYTE*>(row)), E_INVALIDARG);
}

// Whole pixels change places about the middle of the counted bytes; a partial pixel at
// the end stays where it is.
TEST(BitmapToQImage, CBmpProcFlipMirrorsTheWholePixelsOfARow)
{
    CBmpProcFlip flip;
    VARIANT v;
    ASSERT_EQ(flip.GetProperty(0, &v), S_OK);
    EXPECT_EQ(v.iVal, 1) << "writes rows";
    ASSERT_EQ(flip.GetProperty(1, &v), S_OK);
    EXPECT_EQ(v.iVal, 5) << "counted rows without padding";
    // The first two bytes are the count, low byte first: 10 bytes follow, which make three whole
    // pixels and one byte over. The outer pixels swap, the middle one stays, and 0xEE keeps its
    // place.
    BYTE row[] = {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE};
    ASSERT_EQ(flip.ProcessRow(0, row), S_OK);
    const BYTE mirrored[] = {10, 0, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0xEE};
    EXPECT_TRUE(std::equal(std::begin(row), std::end(row), std::begin(mirrored)));

    const QImage original = Pattern(5, 3);
    const ImagePtr picture = Make(original);
    ASSERT_EQ(picture->ProcessBitmap(&flip, PROCESS_RASTER), S_OK);
    // Only left and right are exchanged; the rows keep their order.
    EXPECT_EQ(BitmapToQImage(picture), original.convertToFormat(QImage::Format_ARGB32).mirrored(true, false));
}

TEST(ProcessBitmap, WritingProcessorsChangeThePicture)
{
    const QImage original = Pattern(5, 3);
    ImagePtr picture = Make(original);
    Inverter inverter;
    // Has to match the width of the picture, or only part of each row would be inverted.
    inverter.width = 5;
    ASSERT_EQ(picture->ProcessBitmap(&inverter, PROCESS_RASTER), S_OK);
    EXPECT_EQ(inverter.rows, (std::vector<LONG>{2, 1, 0}));
    EXPECT_EQ(inverter.begun, 1);
    EXPECT_EQ(inverter.ended, 1);
    QImage inverted = original.convertToFormat(QImage::Format_ARGB32);
    // By default this inverts the colours and leaves alpha alone, just as the rows without alpha
    // do.
    inverted.invertPixels();
    EXPECT_EQ(BitmapToQImage(picture), inverted);
    EXPECT_EQ(picture->ProcessBitmap(&inverter, 2), E_INVALIDARG);
}

// An MD5 digest has 16 bytes, which Base64 writes as 22 characters and two padding signs; the key
// leaves the padding out and uses the URL-safe alphabet.
TEST(ImageContentKey, IsTwentyTwoUrlSafeCharactersOfThePixels)
{
    // Two images built separately show that the key depends on the pixels and not on where they
    // are stored.
    const QImage a = Pattern(31, 9), b = Pattern(31, 9);
    const QString key = ImageContentKey(a);
    EXPECT_EQ(key.size(), 22);
    EXPECT_FALSE(key.contains('='));
    for (QChar c : key)
        EXPECT_TRUE(c.isLetterOrNumber() || c == '-' || c == '_') << key.toStdString();
    EXPECT_EQ(ImageContentKey(b), key);
    QImage c = a.copy();
    // This is the very last pixel of 31 by 9, so a key that missed the end of the data would not
    // change.
    c.setPixel(30, 8, qRgb(0, 0, 1));
    EXPECT_NE(ImageContentKey(c), key);
    // The key of no rows is the MD5 of nothing.
    EXPECT_EQ(ImageContentKey(QImage()), QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg"));
}

TEST(LoadPngIcon, LoadsNamedPngResourcesOnly)
{
    const QIcon arrow = LoadPngIcon(QStringLiteral("arrow"));
    ASSERT_FALSE(arrow.isNull());
    // value(0) gives an invalid size when the list is empty, so the check fails cleanly instead of
    // reading past the end.
    EXPECT_EQ(arrow.availableSizes().value(0), QSize(4, 4));
    EXPECT_TRUE(LoadPngIcon(QStringLiteral("missing")).isNull());
    EXPECT_TRUE(LoadPngIcon(QStringLiteral("empty")).isNull());
}

// The matte goes into every pixel's alpha byte and nowhere else, in the vector steps and in
// the pixels left over after them.
TEST(MatteIntoAlphaRow, EveryPixelGetsItsMattesValueAsAlphaAndKeepsItsColour)
{
    // The widths lie below, at and above multiples of 16, from no pixels at all up to 69, which is
    // four times 16 and 5 over.
    for (const int width : {0, 1, 15, 16, 17, 33, 69}) {
        SCOPED_TRACE(width);
        // One element more than the row serves as a guard, and the loop below fills it too.
        std::vector<QRgb> pixels(std::size_t(width) + 1);
        std::vector<uchar> matte(std::size_t(width) + 1);
        for (int x = 0; x <= width; ++x) {
            // Old alpha and matte never agree: at x = 1 they are 254 and 37, and in general one is
            // odd where the other is even. A pixel left out, or the guard overwritten with its
            // matte, therefore always shows.
            pixels[std::size_t(x)] = qRgba(x * 7 % 256, x * 13 % 256, x * 29 % 256, 255 - x % 256);
            matte[std::size_t(x)] = uchar(x * 37 % 256);
        }
        // The row is changed in place, so the old colours have to be copied beforehand.
        const std::vector<QRgb> before = pixels;
        MatteIntoAlphaRow(pixels.data(), matte.data(), width);
        for (int x = 0; x < width; ++x) {
            const QRgb was = before[std::size_t(x)];
            EXPECT_EQ(pixels[std::size_t(x)], qRgba(qRed(was), qGreen(was), qBlue(was), matte[std::size_t(x)])) << x;
        }
        EXPECT_EQ(pixels[std::size_t(width)], before[std::size_t(width)]) << "the pixel past the row";
    }
}
