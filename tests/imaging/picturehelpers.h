#pragma once

// Making engine pictures from QImages and reading them back, for the imaging tests.

#include "imaging/bitmapsources.h"
#include "imaging/keyer.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"
#include "support/forwardingpicture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace picturetest {

inline QByteArray Encode(const QImage& image, const char* format = "png", int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A picture holding the image (through the stream loader, which reads picture files).
inline ovuImage::ImagePtr Make(const QImage& image)
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &ext), S_OK);
    QByteArray bytes = Encode(image);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(ext->LoadFromStream(&stream, 0), S_OK);
    return picture;
}

// Colours that differ in every pixel, so turned or mirrored pixels show.
inline QImage Pattern(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y + 7) & 0xFF, 255));
    return image.convertToFormat(format);
}

// Noise (every coefficient busy, no filter helps) or smooth shades with a few steps (most
// coefficients zero, every filter helps), in the format; alpha varies in both.
inline QImage NoiseOrShades(QSize size, QImage::Format format, bool noise)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(uint(size.width() * 7919 + size.height()));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           noise ? random.generate()
                                 : qRgba(x * 255 / size.width(), y * 255 / size.height(), (x + y) & 0xFF,
                                         255 - (x * 3 & 0x7F)));
    return image.convertToFormat(format);
}

// The picture's size; 0 by 0 for none.
inline QSize SizeOf(const ovuImage::ImagePtr& picture)
{
    if (!picture)
        return QSize(0, 0);
    LONG w = -1, h = -1;
    EXPECT_EQ(picture->GetWidth(&w), S_OK);
    EXPECT_EQ(picture->GetHeight(&h), S_OK);
    return QSize(w, h);
}

template <class I>
std::shared_ptr<I> As(const ovuImage::ImagePtr& picture)
{
    std::shared_ptr<I> result;
    EXPECT_EQ(ovuImage::QueryInterface(picture, &result), S_OK);
    return result;
}

// The picture as a lossless file read back by Qt: its alpha shows the matte.
inline QImage SavedPng(const ovuImage::ImagePtr& picture, const QString& path)
{
    EXPECT_EQ(picture->SaveFile(path, ovuImage::FILETYPE_PNG, 24, 0), S_OK);
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// A new, empty engine picture.
// The size a keyed read of the file with its matte as alpha asks of the caller once it knows
// it; refused, the read gives nothing. Invalid where it asked none.
inline QSize SizeAskedOfAKeyedRead(const QString& path, const QByteArray& profile)
{
    QSize asked;
    EXPECT_TRUE(ovuImage::ReadKeyedWithMatteAsAlpha(path, profile, [&asked](QSize size) {
                    asked = size;
                    return false;
                }).isNull());
    return asked;
}

inline ovuImage::ImagePtr NewPicture()
{
    ovuImage::ImagePtr picture;
    EXPECT_EQ(ovuImage::CreateImage(&picture), S_OK);
    return picture;
}

// The picture as its stream saver writes it: equal pixels make equal forms.
inline QByteArray Form(const ovuImage::ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<ovuImage::IImageExtended>(picture)->SaveToStream(&stream, 0), S_OK);
    return bytes;
}

// What Qt's reader makes of a picture file's bytes, as an engine picture; at the scaled size
// when one is given.
inline ovuImage::ImagePtr ReadByQt(QByteArray bytes, const char* format, const QSize& scaledSize = QSize())
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    return Make(image);
}

// Picture files in a folder of the test's own.
class FilesOnDisk : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// A picture that offers IImage alone, forwarding every call to an engine picture: how a
// caller meets a picture without the engine's other interfaces.
class PlainPicture final : public ForwardingPicture<ovuImage::IImage> {
public:
    using ForwardingPicture::ForwardingPicture;
};

} // namespace picturetest
