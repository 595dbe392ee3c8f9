#pragma once

// Pictures made from pixels and cut to regions.

#include "imaging/ovuimage.h"

#include <QRect>

class QImage;

namespace ovuImage {

// How ExtractRegion resamples: smoothly (averaging) or from the nearest pixel.
enum : LONG { EXTRACT_SMOOTH = 0, EXTRACT_NEAREST = 1 };

// Cutting a picture to a region, scaled. The placement is where the picture is to lie in an
// output of the picture's own size: the picture is scaled, keeping its proportions, until
// it covers the placement, centred on it, and the new picture is the part of the placement
// inside that output. So a placement inside the output cuts, one reaching beyond it zooms
// in, and one narrower than the picture's proportions cuts to its own proportions. The
// matte and the transparency colour go with the pixels; a mask image does not. A placement
// that misses the output or has no area gives E_INVALIDARG, an empty picture E_FAIL.
class IImageTools {
public:
    virtual ~IImageTools() = default;
    virtual HRESULT ExtractRegion(const QRect& placement, LONG flags, ImagePtr* result) = 0;
};

// A new picture holding the pixels (E_INVALIDARG for none, or for more than the engine takes).
HRESULT CreateImageFromPixels(const QImage& pixels, ImagePtr* image);

} // namespace ovuImage
