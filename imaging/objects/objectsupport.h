#pragma once

// Helpers the object kinds share (private to the objects).

#include "imaging/objects/imageobject.h"

#include <QImage>
#include <QRectF>

namespace ovuImage {

// The pixels of a picture as drawn (transparency applied); null for an empty picture or
// one not made by this engine.
QImage DrawablePixels(IImage* image);

// Reports, once per key, that a picture could not be had.
void ReportPictureFailure(const QString& key, const QString& message);

// A VARIANT of the types an object keeps as a value or a tag: empty, null, 16- and 32-bit
// integers, floats, doubles, booleans and strings.
bool StorableValue(const VARIANT& value);

// The grey box with a cross that stands for a picture that cannot be had.
void DrawPlaceholder(QPainter* painter, const QRectF& rect);

// Where a picture of the given size goes in the target by the fit mode (FIT_NONE fits).
QRectF FitRect(const QSizeF& picture, const QRectF& target, LONG mode);

} // namespace ovuImage
