#pragma once

// Mask pictures for the masks tests: grey patterns made with Qt and read as a picked file
// is read, and their grey levels read back.

#include "imaging/ovuimage.h"
#include "imaging/picturehelpers.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace masktest {

inline CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

// A grey mask whose every pixel differs from its neighbours, so that a turn or a lost pixel
// shows; the seed tells masks of one size apart.
inline QImage MaskPixels(int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 13 + seed * 29) & 0xFF);
    return image;
}

// The pixels as a picture of the engine, through a PNG file's bytes as a picked file is read.
inline ovuImage::ImagePtr PictureOf(const QImage& pixels)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "png");
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> ext;
    if (ovuImage::CreateImage(&picture) != S_OK || ovuImage::QueryInterface(picture, &ext) != S_OK)
        throw std::runtime_error("no picture object");
    CBytes_IStream stream(&bytes);
    if (ext->LoadFromStream(&stream, 0) != S_OK)
        throw std::runtime_error("the picture does not load");
    return picture;
}

inline ovuImage::ImagePtr Mask(int width, int height, int seed = 0)
{
    return PictureOf(MaskPixels(width, height, seed));
}

// The grey levels of a picture, read back by Qt from a lossless file.
inline QImage GreyOf(const ovuImage::ImagePtr& picture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grey.png"));
    if (!picture || picture->SaveFile(path, ovuImage::FILETYPE_PNG, 24, 0) != S_OK)
        return QImage();
    return QImage(path).convertToFormat(QImage::Format_Grayscale8);
}

using picturetest::SizeOf;

} // namespace masktest
