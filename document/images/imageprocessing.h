#pragma once

// The processing applied to an image's picture when it is taken into the job or read
// again: a quarter-turn rotation, two mirror flags, a colour look-up table and sharpening.

#include "document/images/imagetypes.h"
#include "imaging/lut.h"
#include "platform/wintypes.h"

class CImageProcessing {
public:
    LONG Rotate = 0; // quarter turns: 0 none, 1 = 90, 2 = 180, 3 = 270 degrees
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    CLUTEntry LUT;
    CSharpenValues Sharpen{false, 3, 100};
};
