#pragma once

// One picture in the colour spaces phones and cameras save in: a red patch whose sRGB colour
// is known, encoded in the space and carrying its profile, so that a reader that ignores the
// profile sees other colours than one that converts.

#include <QColorSpace>
#include <QImage>
#include <QString>

#include <cstdlib>

namespace colourpatch {

constexpr QRgb kRed = qRgb(220, 30, 40);

// The sRGB colour as the named space encodes it, filling a picture that carries that space's
// profile (Qt's writers embed it).
inline QImage PatchIn(QColorSpace::NamedColorSpace space, QSize size = QSize(48, 64), QRgb srgb = kRed)
{
    const QColorSpace target(space);
    const QRgb encoded = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(target).map(srgb);
    QImage image(size, QImage::Format_RGB32);
    image.fill(encoded);
    image.setColorSpace(target);
    return image;
}

inline const char* SpaceName(QColorSpace::NamedColorSpace space)
{
    return space == QColorSpace::DisplayP3 ? "Display P3" : space == QColorSpace::AdobeRgb ? "Adobe RGB" : "sRGB";
}

inline bool NearRgb(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

inline QString RgbText(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace colourpatch
