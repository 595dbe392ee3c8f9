#include "picturehelpers.h"

#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cmath>

using namespace ovuImage;
using namespace picturetest;

namespace {

const HRESULT E_BAD_DATA = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

QByteArray Saved(const ImagePtr& picture, LONG fileType, LONG bitsPerPixel, LONG quality)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->SaveEncodedToStream(&stream, fileType, bitsPerPixel, quality), S_OK);
    return bytes;
}

HRESULT LoadEncoded(const ImagePtr& picture, QByteArray bytes)
{
    CBytes_IStream stream(&bytes);
    return As<IImageExtended>(picture)->LoadEncodedFromStream(&stream, 0);
}

// Qt's own JPEG of the image at 96 dpi, as the engine keeps every picture.
QByteArray QtJpeg(QImage image, int quality)
{
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

bool IsPng(const QByteArray& bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

bool IsJpeg(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

// A photograph-like picture: smooth, so JPEG qualities differ in size and not in kind.
QImage Smooth(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height)));
    return image;
}

struct JpegQualityCase {
    LONG quality;
    int jpegQuality; // what Qt's writer is told; -1 its default
};

void PrintTo(const JpegQualityCase& c, std::ostream* os)
{
    *os << "quality " << c.quality;
}

} // namespace

class JpegQuality : public ::testing::TestWithParam<JpegQualityCase> {};

TEST_P(JpegQuality, EachLevelIsTheDocumentedJpegQuality)
{
    const QImage image = Smooth(40, 30);
    const QByteArray bytes = Saved(Make(image), FILETYPE_JPEG, 0, GetParam().quality);
    ASSERT_TRUE(IsJpeg(bytes));
    EXPECT_EQ(bytes, QtJpeg(image, GetParam().jpegQuality));
}

INSTANTIATE_TEST_SUITE_P(Levels, JpegQuality,
                         ::testing::Values(JpegQualityCase{1, 95}, JpegQualityCase{2, 90}, JpegQualityCase{10, 50},
                                           JpegQualityCase{19, 5}, JpegQualityCase{40, 5},
                                           JpegQualityCase{-1, -1}));

TEST(EncodedStreams, LosslessTypesGiveThePixelsBackExactly)
{
    const QImage image = Pattern(9, 7);
    ImagePtr picture = Make(image);
    for (LONG quality : {0, -1}) {
        const QByteArray bytes = Saved(picture, quality == 0 ? FILETYPE_JPEG : FILETYPE_PNG, 0, quality);
        ASSERT_TRUE(IsPng(bytes));
        ImagePtr back;
        ASSERT_EQ(CreateImage(&back), S_OK);
        ASSERT_EQ(LoadEncoded(back, bytes), S_OK);
        EXPECT_EQ(BitmapToQImage(back), image.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(EncodedStreams, MasksAreGreyPngFiles)
{
    ImagePtr colour = Make(Pattern(5, 4));
    const QByteArray bytes = Saved(colour, FILETYPE_MASK, 0, -1);
    ASSERT_TRUE(IsPng(bytes));
    EXPECT_EQ(bytes.at(25), 0) << "PNG colour type"; // 0: grey
    const QImage back = QImage::fromData(bytes);
    EXPECT_EQ(back.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(back.pixel(3, 2), qRgb(qGray(Pattern(5, 4).pixel(3, 2)), qGray(Pattern(5, 4).pixel(3, 2)),
                                     qGray(Pattern(5, 4).pixel(3, 2))));
}

TEST(EncodedStreams, TheSamePictureAlwaysGivesTheSameBytes)
{
    QImage withText = Smooth(20, 10);
    withText.setText(QStringLiteral("Comment"), QStringLiteral("made elsewhere"));
    withText.setDotsPerMeterX(11811);
    for (const auto& [type, quality] : {std::pair<LONG, LONG>{FILETYPE_JPEG, 3}, {FILETYPE_JPEG, 0},
                                        {FILETYPE_PNG, -1}, {FILETYPE_MASK, -1}}) {
        ImagePtr a = Make(Smooth(20, 10));
        ImagePtr b;
        ASSERT_EQ(CreateImage(&b), S_OK);
        ASSERT_EQ(LoadEncoded(b, Encode(withText, "png")), S_OK);
        const QByteArray first = Saved(a, type, 0, quality);
        EXPECT_EQ(Saved(a, type, 0, quality), first) << type << "/" << quality;
        EXPECT_EQ(Saved(b, type, 0, quality), first) << type << "/" << quality;
    }
}

TEST(EncodedStreams, ReadsTiffThroughTheImageFormatPlugins)
{
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("tiff"))
        << "qt5-image-formats-plugins is missing (scripts/install-deps.sh)";
    const QImage image = Pattern(6, 5);
    ImagePtr picture;
    ASSERT_EQ(CreateImage(&picture), S_OK);
    ASSERT_EQ(LoadEncoded(picture, Encode(image, "tiff")), S_OK);
    EXPECT_EQ(BitmapToQImage(picture), image.convertToFormat(QImage::Format_ARGB32));
}

TEST(EncodedStreams, BytesThatDoNotDecodeFailAndLeaveThePicture)
{
    ImagePtr picture = Make(Pattern(3, 3));
    QByteArray png = Encode(Pattern(8, 8));
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a picture"), png.left(40)}) {
        EXPECT_EQ(LoadEncoded(picture, bad), E_BAD_DATA);
        EXPECT_EQ(SizeOf(picture), QSize(3, 3));
    }
    CBytes_IStream stream(&png);
    EXPECT_EQ(As<IImageExtended>(picture)->LoadEncodedFromStream(&stream, 1), E_INVALIDARG);
}

TEST(EncodedStreams, SavingRefusesWhatItCannotWrite)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    ImagePtr empty;
    ASSERT_EQ(CreateImage(&empty), S_OK);
    EXPECT_EQ(As<IImageExtended>(empty)->SaveEncodedToStream(&stream, FILETYPE_PNG, 0, -1), E_FAIL);
    ImagePtr picture = Make(Pattern(2, 2));
    auto ext = As<IImageExtended>(picture);
    EXPECT_EQ(ext->SaveEncodedToStream(&stream, 11, 0, -1), E_INVALIDARG);
    EXPECT_EQ(ext->SaveEncodedToStream(&stream, FILETYPE_PNG, 32, -1), E_INVALIDARG);
    EXPECT_EQ(ext->SaveEncodedToStream(nullptr, FILETYPE_PNG, 0, -1), E_POINTER);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(EncodedStreams, TransparentPicturesStayLosslessWhateverTheQuality)
{
    QImage image = Pattern(4, 4, QImage::Format_ARGB32);
    image.setPixel(1, 2, qRgba(5, 6, 7, 0));
    const QByteArray bytes = Saved(Make(image), FILETYPE_JPEG, 0, 12);
    ASSERT_TRUE(IsPng(bytes));
    EXPECT_EQ(qAlpha(QImage::fromData(bytes).pixel(1, 2)), 0);
}
