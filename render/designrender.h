#pragma once

// Single pictures and whole designs rendered for export and for the sheets: a picture with
// its crop, aspect, mask and background in a bitmap frame, a design drawn into an image of
// at most a given size, and the objects of a design as parse items.

#include "document/images/imagetypes.h"
#include "imaging/objects/imageobject.h"

#include <QImage>
#include <QRect>

class CTheDocument;

// A new bitmap frame showing the picture (or none) with the crop; the aspect terms are
// oriented by the picture (a square counts as portrait).
ovuImage::ImageObjectPtr MakeBitmapFrame(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                                         const ovuImage::ImagePtr& background, const CCropScale& crop);

// The design drawn on white, its size fitted into maxWidth x maxHeight pixels; without a
// design a white image of that size. Colours come from the job's image types when a
// document is given, else from sRGB, and go to sRGB.
QImage RenderDesignToImage(CTheDocument* document, const ovuImage::ImageObjectPtr& design, int maxWidth,
                           int maxHeight);

// Every object of the design (nested ones too) as a parse item, mapped onto the rectangle.
ovuImage::ParseItemsPtr CollectDesignItems(const ovuImage::ImageObjectPtr& design, const QRect& rect);
