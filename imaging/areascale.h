#pragma once

// Pictures shrunk by averaging the area each new pixel covers (private to the imaging library).

#include <QImage>

namespace ovuImage {

// Whether AreaScaled shrinks the image to the size: no larger in either direction, smaller in one,
// and of a format pictures keep (Format_RGB32, Format_ARGB32, Format_Grayscale8).
bool CanAreaScale(const QImage& image, QSize size);

// The image shrunk to the size, in its own format: each new pixel the mean of the old pixels its
// area covers, those it covers in part counted in proportion, rounded to the nearest value. Colour
// is weighted by alpha, so that the colour of a transparent pixel does not bleed into its
// neighbours. A large picture is shrunk in bands of rows on the pictures' pool. Null when memory
// runs out.
QImage AreaScaled(const QImage& image, QSize size);

} // namespace ovuImage
