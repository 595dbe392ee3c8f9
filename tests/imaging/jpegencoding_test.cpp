#include "picturehelpers.h"
#include "profilefiles.h"

#include "imaging/icm/pictureprofile.h"
#include "imaging/jpegencoder.h"
#include "imaging/picture.h"

#include <QColorSpace>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;

// The engine's encoder must write the very bytes Qt's writer writes: stored and uploaded
// JPEG files keep their bytes whichever writes them.
TEST(JpegEncoding, WritesTheBytesQtsWriterWrites)
{
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_Grayscale8};
    const QSize sizes[] = {{1, 1}, {17, 3}, {160, 120}, {1001, 7}, {9, 33}};
    // Qt's default, its extremes, the portal's 95 and the exports' range.
    const int qualities[] = {-1, 0, 1, 5, 50, 75, 90, 95, 100};
    // 96 dpi as pictures keep it, 72 dpi, 300 dpi, whole dots per centimetre, and apart.
    const std::pair<int, int> densities[] = {{3780, 3780}, {2835, 2835}, {11811, 11811}, {4000, 4000}, {3780, 11811},
                                             {1, 1}};
    int round = 0;
    for (QImage::Format format : formats) {
        for (QSize size : sizes) {
            for (bool noise : {true, false}) {
                QImage image = NoiseOrShades(size, format, noise);
                for (int quality : qualities) {
                    const auto [x, y] = densities[round++ % std::size(densities)];
                    image.setDotsPerMeterX(x);
                    image.setDotsPerMeterY(y);
                    QByteArray bytes;
                    ASSERT_TRUE(EncodeJpeg(image, quality, &bytes));
                    EXPECT_EQ(bytes, Encode(image, "jpg", quality))
                        << "format " << format << ", " << size.width() << "x" << size.height()
                        << (noise ? " noise" : " smooth") << ", quality " << quality << ", " << x << "x" << y
                        << " dots per metre";
                }
            }
        }
    }
}

TEST(JpegEncoding, TextsBecomeCommentsAsQtWritesThem)
{
    QImage image = NoiseOrShades({40, 30}, QImage::Format_RGB32, false);
    image.setText(QStringLiteral("Title"), QStringLiteral("Klasse 4b"));
    image.setText(QStringLiteral("Author"), QStringLiteral("Studio Müller"));
    image.setText(QStringLiteral("Description"), QStringLiteral("first line\nsecond: line"));
    QByteArray bytes;
    ASSERT_TRUE(EncodeJpeg(image, 95, &bytes));
    EXPECT_EQ(bytes, Encode(image, "jpg", 95));
    EXPECT_TRUE(bytes.contains("Author: Studio M\xC3\xBCller"));
}

// A colour space goes in as Qt's writer embeds it, sRGB's for a picture converted from its own
// profile: one APP2 segment or several, with texts or without.
TEST(JpegEncoding, ColourSpacesGoInAsTheProfileQtsWriterEmbeds)
{
    const QSize sizes[] = {{1, 1}, {160, 120}};
    const QColorSpace large = QColorSpace::fromIccProfile(profiletest::BigProfile(40000));
    ASSERT_TRUE(large.isValid());
    ASSERT_GT(large.iccProfile().size(), 65519) << "one that needs a second segment";
    const std::pair<const char*, QColorSpace> spaces[] = {
        {"sRGB", QColorSpace::SRgb}, {"Adobe RGB", QColorSpace::AdobeRgb}, {"Display P3", QColorSpace::DisplayP3},
        {"large", large}};
    for (const auto& [name, space] : spaces) {
        for (QSize size : sizes) {
            for (bool texts : {false, true}) {
                QImage image = NoiseOrShades(size, QImage::Format_RGB32, true);
                image.setColorSpace(space);
                if (texts)
                    image.setText(QStringLiteral("Title"), QStringLiteral("Klasse 4b"));
                QByteArray bytes;
                ASSERT_TRUE(EncodeJpeg(image, 90, &bytes)) << name;
                EXPECT_EQ(bytes, Encode(image, "jpg", 90)) << name << " " << size.width() << (texts ? " texts" : "");
                EXPECT_EQ(QImage::fromData(bytes).colorSpace(), space) << name;
            }
        }
    }
}

// What the encoder does not write exactly as Qt does is left to Qt's writer.
TEST(JpegEncoding, LeavesOtherPicturesToQtsWriter)
{
    QImage profiled = NoiseOrShades({20, 10}, QImage::Format_Grayscale8, true);
    profiled.setColorSpace(QColorSpace::SRgb);
    QImage longText = NoiseOrShades({20, 10}, QImage::Format_RGB32, true);
    longText.setText(QStringLiteral("Description"), QString(70000, QLatin1Char('x')));
    for (const QImage& image : {profiled, longText, NoiseOrShades({20, 10}, QImage::Format_RGB888, true),
                                NoiseOrShades({20, 10}, QImage::Format_Indexed8, true), QImage()}) {
        QByteArray bytes("left");
        EXPECT_FALSE(EncodeJpeg(image, 90, &bytes)) << image.format();
        EXPECT_TRUE(bytes.isEmpty());
    }
}

namespace {

// A stream whose every write fails.
class FullStream final : public CBytes_IStream {
public:
    using CBytes_IStream::CBytes_IStream;
    HRESULT Write(const void*, ULONG, ULONG* written) override
    {
        if (written)
            *written = 0;
        return STG_E_MEDIUMFULL;
    }
};

} // namespace

// The picture's JPEG files, to a stream (the portal's pictures at quality 1, grey masks of
// the exports) and to a file, are Qt's bytes for the pixels the picture keeps; a colour
// picture converted from its own profile carries sRGB's profile as Qt writes it, and is
// marked again when it is read.
TEST(JpegEncoding, PicturesWriteQtsBytesToStreamsAndFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QImage& image :
         {NoiseOrShades({160, 120}, QImage::Format_RGB32, false), NoiseOrShades({17, 3}, QImage::Format_Grayscale8, true)}) {
        ImagePtr picture = Make(image);
        auto ext = As<IImageExtended>(picture);
        // The pixels as the picture keeps them, at 96 dpi.
        QImage kept = BitmapToQImage(picture);
        kept.setDotsPerMeterX(3780);
        kept.setDotsPerMeterY(3780);
        for (bool marked : {false, true}) {
            MarkSrgbFromOwnProfile(picture, marked);
            for (LONG depth : {0L, 8L}) {
                // A grey picture stays grey at its own depth, and carries no profile.
                const bool grey = depth == 8 || image.format() == QImage::Format_Grayscale8;
                QImage pixels = grey ? kept.convertToFormat(QImage::Format_Grayscale8) : kept;
                if (marked && !grey)
                    pixels.setColorSpace(QColorSpace::SRgb);
                const std::string name = std::string(marked ? "marked, " : "") + "depth " + std::to_string(depth);
                QByteArray bytes;
                CBytes_IStream stream(&bytes);
                ASSERT_EQ(ext->SaveEncodedToStream(&stream, FILETYPE_JPEG, depth, 1), S_OK);
                EXPECT_EQ(bytes, Encode(pixels, "jpg", 95)) << name;
                ImagePtr read;
                ASSERT_EQ(CreateImage(&read), S_OK);
                CBytes_IStream back(&bytes);
                ASSERT_EQ(As<IImageExtended>(read)->LoadFromStream(&back, 0), S_OK);
                EXPECT_EQ(IsSrgbFromOwnProfile(read), marked && !grey) << name;

                const QString path = dir.filePath(QStringLiteral("out%1.jpg").arg(depth));
                ASSERT_EQ(picture->SaveFile(path, FILETYPE_JPEG, depth, 86), S_OK);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), Encode(pixels, "jpg", 85)) << name;
            }
        }
        // Failures are the ones Qt's writer gave.
        QByteArray unused;
        FullStream full(&unused);
        EXPECT_EQ(ext->SaveEncodedToStream(&full, FILETYPE_JPEG, 0, 1), STG_E_MEDIUMFULL);
        EXPECT_EQ(picture->SaveFile(dir.filePath(QStringLiteral("none/out.jpg")), FILETYPE_JPEG, 24, 86),
                  HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(picture->SaveFile(dir.path(), FILETYPE_JPEG, 24, 86), E_ACCESSDENIED);
    }
}
