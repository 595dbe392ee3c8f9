#pragma once

// JPEG files written by libjpeg-turbo straight from the pixels a picture keeps (private to the
// imaging library).

#include <QByteArray>
#include <QImage>

namespace ovuImage {

// Writes the pixels as a JPEG file into bytes, the very bytes Qt's "jpg" writer writes for
// the same image and quality (-1: its default): the same libjpeg settings, density and text
// comments, without its per-call plugin lookup and row conversions. False, with bytes left
// empty, for a picture it leaves to that writer (another pixel format, a colour space to
// embed, an oversized text) or when libjpeg fails.
bool EncodeJpeg(const QImage& pixels, int quality, QByteArray* bytes);

} // namespace ovuImage
