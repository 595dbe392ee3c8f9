#pragma once

// The image trim of an image type's aspect-ratio settings, which the job's resources keep;
// the own crop of an image carries it when it is on.

#include "document/images/imagetypes.h"
#include "platform/wintypes.h"

#include <functional>

struct ImageTrimSides {
    bool IsOn = false;
    LONG X = 1;
    LONG Y = 1;
};
using ImageTrimOfType = std::function<ImageTrimSides(int imageType)>;

// The own crop with the trim of its type applied when the trim is on.
inline CCropScale WithImageTrim(CCropScale crop, const ImageTrimSides& trim)
{
    if (trim.IsOn) {
        crop.HasTrim = true;
        crop.TrimX = trim.X;
        crop.TrimY = trim.Y;
    }
    return crop;
}
