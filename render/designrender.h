#pragma once

// Single pictures and whole designs rendered for export and for the sheets: a picture cut to
// its crop, a picture with its crop, aspect, mask and background in a bitmap frame, a design
// drawn into an image of at most a given size, and the objects of a design as parse items.

#include "document/images/imagetypes.h"
#include "imaging/objects/imageobject.h"

#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class CTheDocument;

// The crop's aspect terms oriented by a picture: the larger one across for a landscape
// picture, down for a portrait or square one.
QSize OrientedAspect(const CCropScale& crop, bool landscape);

// The picture cut to its crop and scale, and to the aspect (oriented by the picture) when
// the crop has one; the flags go to the engine's region cut. The identity crop gives the
// picture itself; a crop that leaves nothing visible, or a picture the engine cannot cut,
// gives none.
ovuImage::ImagePtr PoseImage(const ovuImage::ImagePtr& image, const CCropScale& crop, LONG flags);

// Gives a bitmap frame the crop, the aspect terms oriented by the picture, the mask and the
// background (each when the frame takes it); the picture itself is not set.
void SetFramePicture(const ovuImage::ImageObjectPtr& frame, const ovuImage::ImagePtr& image,
                     const ovuImage::ImagePtr& mask, const ovuImage::ImagePtr& background, const CCropScale& crop);

// A new bitmap frame showing the picture (or none) with the crop; the aspect terms are
// oriented by the picture (a square counts as portrait).
ovuImage::ImageObjectPtr MakeBitmapFrame(const ovuImage::ImagePtr& image, const ovuImage::ImagePtr& mask,
                                         const ovuImage::ImagePtr& background, const CCropScale& crop);

// The design drawn on white, its size fitted into maxWidth x maxHeight pixels; without a
// design a white image of that size. Colours come from the job's image types when a
// document is given, else from sRGB, and go to sRGB.
// None when the engine cannot make the picture.
ovuImage::ImagePtr RenderDesignToImage(CTheDocument* document, const ovuImage::ImageObjectPtr& design, int maxWidth,
                                       int maxHeight);

// Every object of the design (nested ones too) as a parse item, mapped onto the rectangle.
ovuImage::ParseItemsPtr CollectDesignItems(const ovuImage::ImageObjectPtr& design, const QRect& rect);

// The items of a parse in their order; an entry that is no parse item is left out.
std::vector<ovuImage::ParseItemPtr> ParseItemList(const ovuImage::ParseItemsPtr& items);

// The image objects of a parse item and of its parent item; null for one that holds none.
std::pair<ovuImage::ImageObjectPtr, ovuImage::ImageObjectPtr> ObjectAndContainer(ovuImage::IImageParseItem& item,
                                                                                 ovuImage::IImageParseItem& parent);
