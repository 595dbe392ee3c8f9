#pragma once

// The draft of a picture: the picture scaled down until its pixel data fits a byte budget.

#include <QImage>

// The picture reduced so that its pixels (3 bytes each from a depth of 24 bits, else 1)
// fit `budget` bytes, scaled to the truncated sides of the area factor with `mode`; sides
// that truncate to the same length give the longer original side one more pixel. A null
// picture, one that fits already, a budget of 0 (no reduction) and a reduction that does not
// shrink both sides give an unchanged copy. Pure.
QImage ReduceImageToDraftSize(const QImage& image, unsigned budget, Qt::TransformationMode mode);
