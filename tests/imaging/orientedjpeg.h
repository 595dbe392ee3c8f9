#pragma once

// JPEG files as phones and cameras write them: pixels stored as the sensor saw them and an
// EXIF orientation (written by Exiv2) saying how to show them upright. What upright is comes
// from Qt's own reading of the tag, so a test never checks the program's reading against
// itself.

#include <QColor>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace orientedjpeg {

// Four quarters of clearly different colours, wider than high.
inline QImage Quarters(QSize size = QSize(96, 64), int shade = 0)
{
    QImage pixels(size, QImage::Format_RGB32);
    QPainter painter(&pixels);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(220, 30 + shade, 30));
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 200, 30 + shade));
    painter.fillRect(0, h, w, size.height() - h, QColor(30 + shade, 30, 220));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(230, 220, 40 + shade));
    return pixels;
}

// Writes the pixels as a JPEG file with the orientation value (none for 0), carrying the
// Display P3 profile when asked (Qt's writer embeds it).
inline void WriteJpeg(const QString& path, const QImage& stored, int orientation, bool displayP3 = false)
{
    QImage pixels = stored;
    if (displayP3)
        pixels.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    if (!pixels.save(path, "JPEG", 95))
        throw std::runtime_error("no JPEG written");
    if (orientation == 0)
        return;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    image->writeMetadata();
}

// The file as a viewer that honours the tag shows it.
inline QImage Upright(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The file's pixels as stored, whatever its tag says.
inline QImage Stored(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The colour in the middle of each quarter, as the picture shows them.
inline QList<QColor> QuarterColours(const QImage& image)
{
    QList<QColor> colours;
    for (const QPoint at : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)})
        colours << image.pixelColor(image.width() * at.x() / 4, image.height() * at.y() / 4);
    return colours;
}

// The picture shows what the reference shows: the same proportions and the same colour in
// each quarter, within JPEG's and resampling's error and the shift of a phone's profile
// converted to sRGB (the quarters differ by far more).
inline testing::AssertionResult ShowsAs(const QImage& shown, const QImage& reference)
{
    if (shown.isNull())
        return testing::AssertionFailure() << "no picture";
    if ((shown.width() > shown.height()) != (reference.width() > reference.height()))
        return testing::AssertionFailure() << "shown " << shown.width() << " x " << shown.height() << ", upright "
                                           << reference.width() << " x " << reference.height();
    const QList<QColor> got = QuarterColours(shown), wanted = QuarterColours(reference);
    for (int i = 0; i < 4; ++i) {
        const QColor a = got[i], b = wanted[i];
        if (std::abs(a.red() - b.red()) > 80 || std::abs(a.green() - b.green()) > 80 ||
            std::abs(a.blue() - b.blue()) > 80)
            return testing::AssertionFailure() << "quarter " << i << " is " << a.name().toStdString()
                                               << ", upright " << b.name().toStdString();
    }
    return testing::AssertionSuccess();
}

} // namespace orientedjpeg
