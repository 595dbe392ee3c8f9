#pragma once

// Values of one image that the stores take in and hand out: crop and scale, marks, chroma
// key, processing settings, the description of a picture to add, and the provider of the
// chroma key of drafts.

#include "document/people/createdstamp.h"
#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

#include <QList>

#include <array>

// Image types; several operations also take 0 for the individual images.
constexpr int ImageTypeIndividual = -2;
constexpr int ImageTypeGroup = -1;

// Crop and scale of an image, or of one crop view of it.
struct CCropScale {
    double CropX = 0;
    double CropY = 0;
    double Scale = 1.0;
    bool HasTrim = false;
    LONG TrimX = 1;
    LONG TrimY = 1;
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

// One region sample of the chroma-key engine: five integers whose meaning belongs to the
// engine; the program stores and copies them unchanged.
using ChromaKeySample = std::array<LONG, 5>;

// The chroma-key settings of an image (and of a background).
struct ChromaKey {
    DWORD Kind = 0; // 0 colour-parameter key, 1 profile key
    bool IsOn = false;
    DWORD ColourWord = 0;
    WORD Param1 = 0;
    WORD Param2 = 10;
    WORD Param3 = 3;
    float Level1 = 0.05f;
    float Level2 = 0.2f;
    CStringA Profile;
    QList<ChromaKeySample> Opaque;
    QList<ChromaKeySample> Garbage;
};

// Sharpening of a picture as the import setups choose it.
struct CSharpenValues {
    bool On = false;
    WORD Kernel = 3;
    WORD Strength = 50;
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

// Answers the chroma key to show on a draft whose own chroma key is off.
class CDraftChromaKeyProvider {
public:
    virtual ~CDraftChromaKeyProvider() = default;
    virtual ChromaKey GetDraftChromaKey(const CObjectID& image) = 0;
};
