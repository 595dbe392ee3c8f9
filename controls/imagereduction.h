#pragma once

// Pictures reduced so that their pixel data stays within a byte budget.

#include <QImage>
#include <QtGlobal>

// A new picture whose width and height are the image's times the square root of
// budget / (b x width x height), truncated, with b = 3 for a depth of 24 bits or more, else
// 1; squeezed to those sides whatever its aspect ratio. When the two sides come out equal
// for a picture that is not square, the side of the longer one gets one pixel more. An
// image that would not get smaller on both sides, a null image and a budget of 0 come back as
// they are; a side that would truncate to nothing keeps one pixel.
QImage ShrinkImageToByteBudget(const QImage& image, quint32 budget, Qt::TransformationMode mode);
