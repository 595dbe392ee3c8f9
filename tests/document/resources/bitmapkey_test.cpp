// Content keys of bitmaps: which bytes the raster key digests and when it falls back to
// the encoded picture, the stream key over the engine's own picture form, their alphabets,
// and both keys on real pictures of the engine.

#include "document/resources/bitmapkey.h"

#include "foundation/comerror.h"
#include "foundation/md5.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"
#include "support/forwardingpicture.h"
#include "support/printers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

QString Text(const CStringW& key)
{
    return QString::fromStdU16String(key);
}

// Both formats used here, PNG and BMP, keep the pixels exactly. A lossy one would break the tests
// that compare keys of the same pixels.
QByteArray File(const QImage& image, const char* format = "png")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Loads an encoded image file, as opposed to LoadFromStream, which takes the engine's own form.
ovuImage::ImagePtr Load(QByteArray bytes)
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    std::shared_ptr<ovuImage::IImageExtended> extended;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &extended), S_OK);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(extended->LoadEncodedFromStream(&stream, 0), S_OK);
    return picture;
}

// The seed shifts the red channel only: pixel (0, 0) is red 0, green 0, blue 7 with seed 0 and red
// 1, green 0, blue 7 with seed 1. The three channels follow different formulas, so swapped
// channels would change the key.
QImage Pattern(int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11 + seed) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y + 7) & 0xFF));
    return image;
}

// A row record: the 16-bit count of the bytes, the bytes, then padding the key must skip.
QByteArray Record(const QByteArray& pixels, const QByteArray& padding = QByteArray("\xEE\xEE", 2))
{
    QByteArray record;
    // The low byte of the count goes first: 300 bytes are counted as 2C 01.
    record.append(char(pixels.size() & 0xFF)).append(char(pixels.size() >> 8));
    return record + pixels + padding;
}

// A picture of the engine whose row hand-over and file encoding are scripted; everything
// else is the real picture's.
class ScriptedPicture final : public picturetest::ForwardingExtendedPicture {
public:
    struct Row {
        LONG number;
        QByteArray record;
    };

    std::vector<Row> rows;           // handed over in this order
    // The rows are handed over even when this is a failure, so a processor may already have
    // digested bytes by the time it learns that the pass failed.
    HRESULT processResult = S_OK;    // what ProcessBitmap answers after the rows
    QByteArray encoded = "encoded";  // what SaveEncodedToStream writes
    HRESULT encodeResult = S_OK;
    HRESULT saveResult = S_OK;       // SaveToStream: writes "own form" when it succeeds
    std::vector<std::vector<LONG>> encodeCalls; // file type, bits per pixel, quality

    // Drives the processor as the engine would: it asks for the raster interface, passes the rows
    // in the scripted order with their scripted numbers, and only then gives its result.
    HRESULT ProcessBitmap(ovuImage::IBitmapProcess* processor, LONG mode) override
    {
        EXPECT_EQ(mode, ovuImage::PROCESS_RASTER);
        ovuImage::IBitmapProcessRaster* raster = nullptr;
        EXPECT_EQ(processor->QueryRaster(&raster), S_OK);
        for (Row& row : rows) {
            // ProcessRow takes a pointer to bytes it may change, so it gets a copy and the script
            // stays as it was.
            QByteArray record = row.record;
            EXPECT_EQ(raster->ProcessRow(row.number, reinterpret_cast<BYTE*>(record.data())), S_OK);
        }
        return processResult;
    }
    HRESULT SaveEncodedToStream(IStream* stream, LONG fileType, LONG bitsPerPixel, LONG quality) override
    {
        // Noted before the result is looked at, so a call that is refused counts as well.
        encodeCalls.push_back({fileType, bitsPerPixel, quality});
        if (FAILED(encodeResult))
            return encodeResult;
        return stream->Write(encoded.constData(), ULONG(encoded.size()), nullptr);
    }
    HRESULT SaveToStream(IStream* stream, LONG reserved) override
    {
        EXPECT_EQ(reserved, 0);
        if (FAILED(saveResult))
            return saveResult;
        // The same four bytes that the raster cases pass as rows. Both keys are then digests of
        // equal input and can differ only in their alphabet.
        return stream->Write("row5", 4, nullptr);
    }
};

// MD5 of "row5", whose base64 holds both characters each alphabet changes: the raster key
// writes it URL-safe, the stream key standard with "/" made "-".
const char* const kRow5Raster = "-7x-_dBL4IMpi7qw9zanRw";
const char* const kRow5Stream = "+7x+-dBL4IMpi7qw9zanRw";
const char* const kNothing = "1B2M2Y8AsgTpgAmY7PhCfg"; // MD5 of no bytes
const char* const kEncoded = "S3GazuSh1eMFd_WegNBiBQ"; // MD5 of "encoded"

// The two results script how the row pass and the encoding end; fellBack says whether the encoder
// must have been called.
struct RasterCase {
    const char* name;
    std::vector<ScriptedPicture::Row> rows;
    HRESULT processResult;
    HRESULT encodeResult;
    const char* key;
    bool fellBack;
};

void PrintTo(const RasterCase& c, std::ostream* out) { *out << c.name; }

class RasterKey : public ::testing::TestWithParam<RasterCase> {};

TEST_P(RasterKey, DigestsThePixelBytesOfTheRowsOrFallsBackToTheEncodedPicture)
{
    const RasterCase& c = GetParam();
    auto picture = std::make_shared<ScriptedPicture>();
    picture->rows = c.rows;
    picture->processResult = c.processResult;
    picture->encodeResult = c.encodeResult;

    EXPECT_EQ(Text(CalcBitmapKey(picture)), QString::fromLatin1(c.key));
    // A fallback is exactly one call, for a PNG with 0 bits per pixel and quality -1. When the
    // rows were enough, the picture must not be encoded at all.
    if (c.fellBack)
        EXPECT_EQ(picture->encodeCalls, (std::vector<std::vector<LONG>>{{ovuImage::FILETYPE_PNG, 0, -1}}));
    else
        EXPECT_TRUE(picture->encodeCalls.empty());
}

// In "two rows" the parts "ro" and "w5" are digested as they arrive, row 9 before row 2, and give
// the key of a single row "row5". Rows without bytes still count as rows, so their key is the
// digest of nothing, while a picture that hands over no row falls back. A failure after a row
// discards what was digested so far. If the encoding fails too, the key is empty and nothing is
// raised.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasterKey,
    ::testing::Values(
        // Neither the counts, the padding nor the row numbers are digested.
        RasterCase{"two rows", {{9, Record("ro")}, {2, Record("w5", "pad")}}, S_OK, S_OK, kRow5Raster, false},
        RasterCase{"one row", {{0, Record("row5", "")}}, S_OK, S_OK, kRow5Raster, false},
        RasterCase{"empty rows digest nothing", {{0, Record("")}, {1, Record("")}}, S_OK, S_OK, kNothing, false},
        RasterCase{"no rows", {}, S_OK, S_OK, kEncoded, true},
        RasterCase{"refused", {}, E_INVALIDARG, S_OK, kEncoded, true},
        RasterCase{"failed after a row", {{0, Record("row5")}}, E_FAIL, S_OK, kEncoded, true},
        RasterCase{"refused and not encoded", {}, E_INVALIDARG, E_FAIL, "", true},
        RasterCase{"no rows and not encoded", {}, S_OK, E_OUTOFMEMORY, "", true}),
    testsupport::PrintedName());

TEST(RasterKey, ARowLongerThan255BytesIsCountedInBothBytes)
{
    auto picture = std::make_shared<ScriptedPicture>();
    // The count 300 is 0x012C. Reading its low byte alone would digest 44 bytes, which here would
    // give another key.
    picture->rows = {{0, Record(QByteArray(300, 'x'))}};
    EXPECT_EQ(Text(CalcBitmapKey(picture)), QStringLiteral("ikh26lXZmKXZHtWdt5avKA"));
}

TEST(BitmapKeys, ANullPictureHasTheEmptyKey)
{
    EXPECT_EQ(CalcBitmapKey(nullptr), CStringW());
    EXPECT_EQ(CalcBitmapStreamKey(nullptr), CStringW());
}

TEST(BitmapKeys, AnEmptyPictureHasNoRasterKeyButAStreamKey)
{
    ovuImage::ImagePtr empty;
    ASSERT_EQ(ovuImage::CreateImage(&empty), S_OK);
    // There are no pixels to hand over or to encode, so both ways to a raster key fail and it is
    // empty. The engine's own form can still be saved, and its 16 digest bytes give 22 characters.
    EXPECT_EQ(CalcBitmapKey(empty), CStringW());
    EXPECT_EQ(CalcBitmapStreamKey(empty).size(), 22u);
}

TEST(StreamKey, DigestsTheOwnPictureFormInTheStandardAlphabet)
{
    auto picture = std::make_shared<ScriptedPicture>();
    EXPECT_EQ(Text(CalcBitmapStreamKey(picture)), QString::fromLatin1(kRow5Stream));
    // The stream key has no way round through an encoded file; it rests on SaveToStream alone.
    EXPECT_TRUE(picture->encodeCalls.empty());
}

TEST(StreamKey, AFailingSaveIsRaisedWithTheIdOfThePictureInterface)
{
    auto picture = std::make_shared<ScriptedPicture>();
    // The raster key answers a failed encoding with an empty key; the stream key has nothing to
    // fall back on and raises the engine's error code.
    picture->saveResult = E_OUTOFMEMORY;
    try {
        CalcBitmapStreamKey(picture);
        FAIL() << "no error";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
        EXPECT_EQ(error.Guid(), ovuImage::IID_IImage);
    }
}

TEST(BmpCalcKey, AsksTheEngineForCountedBlueGreenRedRowsFromTheTop)
{
    CBmpCalcKey processor;
    const std::vector<std::pair<SHORT, int>> properties = {{0, 1}, {1, 5}};
    for (const auto& [property, expected] : properties) {
        VARIANT value;
        EXPECT_EQ(processor.GetProperty(property, &value), S_OK);
        EXPECT_EQ(value.vt, VT_I2) << property;
        EXPECT_EQ(value.iVal, expected) << property;
    }
    // Set to another type beforehand, so that VT_EMPTY can only come from GetProperty, which
    // answers S_OK even for a property it does not know.
    VARIANT other;
    other.vt = VT_I4;
    EXPECT_EQ(processor.GetProperty(2, &other), S_OK);
    EXPECT_EQ(other.vt, VT_EMPTY);

    ovuImage::IBitmapProcessRaster* raster = nullptr;
    ASSERT_EQ(processor.QueryRaster(&raster), S_OK);
    // -1 is none of the expected answers, so a value that was not filled in would show.
    LONG format = -1, red = -1, green = -1, blue = -1, order = -1;
    EXPECT_EQ(raster->GetPixelFormat(&format), S_OK);
    EXPECT_EQ(raster->GetChannelOffsets(&red, &green, &blue), S_OK);
    EXPECT_EQ(raster->GetRowOrder(&order), S_OK);
    // Offsets 2, 1 and 0 for red, green and blue put the blue byte first in a pixel, the order in
    // which RowsKey builds its rows.
    EXPECT_EQ(std::vector<LONG>({format, red, green, blue, order}), std::vector<LONG>({0, 2, 1, 0, 0}));
    QString name = QStringLiteral("x");
    EXPECT_EQ(processor.GetName(&name), S_OK);
    EXPECT_TRUE(name.isEmpty());
    // The digest alone could not tell a picture with empty rows from one that handed over none;
    // this flag can.
    EXPECT_FALSE(processor.RowsSeen());
}

// Keys of real pictures: their form, their stability, and what they tell apart.
TEST(BitmapKeys, RealPicturesGetStableKeysOfTheirAlphabetsThatFollowThePixels)
{
    const QImage image = Pattern(40, 30);
    const ovuImage::ImagePtr picture = Load(File(image));
    // The same pixels from a file of other bytes.
    const ovuImage::ImagePtr samePixels = Load(File(image, "bmp"));
    const ovuImage::ImagePtr otherPixels = Load(File(Pattern(40, 30, 1)));

    const QString raster = Text(CalcBitmapKey(picture));
    const QString stream = Text(CalcBitmapStreamKey(picture));
    // Each key is 22 characters without "=". The raster key may hold "-" and "_", the stream key
    // "+" and "-", so a key of one kind cannot in general stand in for the other.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(raster).hasMatch()) << raster.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+-]{22}$")).match(stream).hasMatch()) << stream.toStdString();
    EXPECT_NE(raster, stream);

    // Asked again of the same picture: working out a key must not leave the picture in a state
    // that changes the next one.
    EXPECT_EQ(Text(CalcBitmapKey(picture)), raster);
    EXPECT_EQ(Text(CalcBitmapStreamKey(picture)), stream);
    // Only the raster key is expected to agree for equal pixels from different files; nothing is
    // claimed here about their stream keys.
    EXPECT_EQ(Text(CalcBitmapKey(samePixels)), raster);
    EXPECT_NE(Text(CalcBitmapKey(otherPixels)), raster);
    EXPECT_NE(Text(CalcBitmapStreamKey(otherPixels)), stream);
}

TEST(StreamKey, APictureReadBackFromItsOwnFormKeepsItsKey)
{
    const ovuImage::ImagePtr picture = Load(File(Pattern(17, 9)));
    std::shared_ptr<ovuImage::IImageExtended> extended;
    ASSERT_EQ(ovuImage::QueryInterface(picture, &extended), S_OK);
    QByteArray form;
    CBytes_IStream out(&form);
    ASSERT_EQ(extended->SaveToStream(&out, 0), S_OK);

    ovuImage::ImagePtr copy;
    ASSERT_EQ(ovuImage::CreateImage(&copy), S_OK);
    std::shared_ptr<ovuImage::IImageExtended> copyExtended;
    ASSERT_EQ(ovuImage::QueryInterface(copy, &copyExtended), S_OK);
    // A second stream over the same bytes starts at the beginning, whereas the first one stands
    // behind what it has written.
    CBytes_IStream in(&form);
    ASSERT_EQ(copyExtended->LoadFromStream(&in, 0), S_OK);

    // If saving a loaded picture gave other bytes, a background read from a job and added again
    // without a key would get a new identifier.
    EXPECT_EQ(CalcBitmapStreamKey(copy), CalcBitmapStreamKey(picture));
    unsigned char digest[16];
    MD5Digest(digest, form.constData(), std::size_t(form.size()));
    // The standard alphabet has no "-", so turning it back into "/" is unambiguous. Qt decodes the
    // text without the missing "=".
    EXPECT_EQ(QByteArray::fromBase64(Text(CalcBitmapStreamKey(picture)).replace(u'-', u'/').toLatin1()),
              QByteArray(reinterpret_cast<const char*>(digest), 16));
}

} // namespace

namespace {

// The rows as the raster key digests them: blue, green, red, row 0 first.
QString RowsKey(const QImage& image)
{
    // Worked out with Qt alone, as a check that does not use the code under test. Pixels are read
    // by their coordinates, so the padding of the image's scan lines does not get in, and a grey
    // pixel gives three equal bytes.
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            rows.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
    const QByteArray digest = QCryptographicHash::hash(rows, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TEST(RasterKey, OfARealPictureIsTheDigestOfItsBlueGreenRedRowsWithoutAlpha)
{
    // 23 pixels are 69 bytes, not a multiple of four, so rows digested together with padding to 72
    // bytes would give another key.
    const QImage image = Pattern(23, 7);
    EXPECT_EQ(Text(CalcBitmapKey(Load(File(image)))), RowsKey(image));

    QImage translucent = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < translucent.width(); ++x)
        translucent.setPixel(x, 0, (translucent.pixel(x, 0) & 0x00FFFFFF) | 0x80000000);
    const QString opaqueKey = RowsKey(image);
    EXPECT_EQ(Text(CalcBitmapKey(Load(File(translucent)))), opaqueKey);

    // The image has one byte per pixel, but its key is still that of three bytes per pixel.
    QImage grey(5, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb(x * 50, x * 50, x * 50));
    EXPECT_EQ(Text(CalcBitmapKey(Load(File(grey)))), RowsKey(grey));
}

TEST(RasterKey, APictureWhoseRowsTheEngineCannotCountIsKeyedByItsPngFile)
{
    // 21846 pixels of three bytes are more than the 16-bit count holds.
    const ovuImage::ImagePtr wide = Load(File(Pattern(21846, 2)));
    std::shared_ptr<ovuImage::IImageExtended> extended;
    ASSERT_EQ(ovuImage::QueryInterface(wide, &extended), S_OK);
    QByteArray png;
    CBytes_IStream stream(&png);
    // The same arguments as in the fallback of CalcBitmapKey. The comparison relies on the engine
    // encoding the same picture to the same bytes each time.
    ASSERT_EQ(extended->SaveEncodedToStream(&stream, ovuImage::FILETYPE_PNG, 0, -1), S_OK);
    const QByteArray digest = QCryptographicHash::hash(png, QCryptographicHash::Md5);
    EXPECT_EQ(Text(CalcBitmapKey(wide)),
              QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

} // namespace
