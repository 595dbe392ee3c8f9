#pragma once

// Values of one image that the stores take in and hand out: crop and scale, marks,
// processing settings and the description of a picture to add.

#include "document/images/sharpenvalues.h"
#include "document/people/createdstamp.h"
#include "document/store/chromakey.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

#include <QList>

#include <array>

// Image types; several operations also take 0 for the individual images.
constexpr int ImageTypeIndividual = -2;
constexpr int ImageTypeGroup = -1;

// The bounds of a crop: the offsets lie in [-1.5, 1.5], the scale in [0.15, 5].
constexpr double kCropOffsetLimit = 1.5;
constexpr double kCropScaleMin = 0.15;
constexpr double kCropScaleMax = 5.0;
bool CropOffsetsInBounds(double x, double y);
// A crop value to hundredths, half away from zero.
double RoundToHundredths(double value);
bool CropScaleInBounds(double scale);

// Crop and scale of an image, or of one crop view of it, within the bounds above.
struct CCropScale {
    double CropX = 0;
    double CropY = 0;
    double Scale = 1.0;
    bool HasTrim = false;
    LONG TrimX = 1;
    LONG TrimY = 1;

    CCropScale() = default;
    // Rounded to hundredths, half away from zero; when a rounded value lies out of its
    // bounds, all three are stored unrounded and clamped into their bounds instead.
    CCropScale(double x, double y, double scale);
    // Stores the values rounded to hundredths and answers true when all lie within the
    // bounds; otherwise changes nothing. The trim stays.
    bool Set(double x, double y, double scale);
};

// A change applied to the own crop of several images at once.
struct CCropScaleChange {
    double DeltaX = 0;
    double DeltaY = 0;
    double Factor = 1.0;
};

struct CImageMark {
    double Value = -1.0;
    bool Unset = true;
};

// The head, feet and navel marks of an image.
struct CImageMarks {
    CImageMark Head;
    CImageMark Feet;
    CImageMark Navel;
};

// The description of a picture to add to a job or to put in place of an image's picture.
struct CNewImageInfo {
    ovuImage::ImagePtr Bitmap; // null for a blank image
    CStringW Path;
    CStringW MaskPath;
    CStringW GlobalId; // known global id, read by the job-file store only
    CStringW Key;      // empty: a new random key
    CreatedStamp Created;
};
