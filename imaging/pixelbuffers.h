#pragma once

// Pixel buffers as pictures keep them: their form, their memory and their scaling.

#include <QImage>

namespace ovuImage {

// Larger pictures are refused before decoding: 1 GiB of 32-bit pixels.
inline constexpr qint64 kMaxPicturePixels = qint64(1) << 28;

// Pixels as a picture keeps them: Format_RGB32, Format_ARGB32 or Format_Grayscale8, at
// 96 dpi, without texts or colour space, so that equal pixels are equal pictures. An image
// handed over alone (moved in) is changed in place: its pixels are not copied.
QImage CanonicalPixels(QImage image);

// The image scaled to the size (proportions not kept), as QImage::scaled scales it; a small
// picture without waking more than one thread.
QImage ScaledImage(const QImage& image, QSize size, Qt::TransformationMode mode);

// A new image of the size and format whose every pixel is about to be written. A large one
// lies on huge pages where the system lends them (far fewer page faults to fill it); its
// pixels are freed with the last image that shares them. Null when memory runs out.
QImage NewPixels(QSize size, QImage::Format format);

} // namespace ovuImage
