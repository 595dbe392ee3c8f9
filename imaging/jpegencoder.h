#pragma once

// JPEG files written by libjpeg-turbo straight from the pixels a picture keeps (private to the
// imaging library).

#include <QByteArray>
#include <QImage>

namespace ovuImage {

// Writes the pixels as a JPEG file into bytes, the very bytes Qt's "jpg" writer writes for
// the same image and quality (-1: its default): the same libjpeg settings, density and text
// comments, the colour space's ICC profile (sRGB's for a picture converted from its own
// profile), without its per-call plugin lookup and row conversions. False, with bytes left
// empty, for a picture it leaves to that writer (another pixel format, a grey picture with a
// colour space, an oversized text) or when libjpeg fails.
// `profile`, where given, is embedded instead of the colour space's (the same bytes as for
// pixels carrying it, without labelling a copy of them).
bool EncodeJpeg(const QImage& pixels, int quality, QByteArray* bytes, const QByteArray& profile = {});

} // namespace ovuImage
