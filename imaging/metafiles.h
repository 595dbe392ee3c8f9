#pragma once

// Windows metafiles turned into SVG documents for QtSvg (private to the imaging library).

#include <QByteArray>
#include <QSize>

namespace ovuImage {

bool IsWmfStart(const QByteArray& bytes);
bool IsEmfStart(const QByteArray& bytes);

// The metafile as an SVG document of the metafile's size; false for bytes the converter
// does not read. `size` is the picture's size in pixels at 96 dpi.
bool WmfToSvg(const QByteArray& wmf, QByteArray* svg, QSize* size);
bool EmfToSvg(const QByteArray& emf, QByteArray* svg, QSize* size);

} // namespace ovuImage
