#pragma once

// Where the colours of what a device draws come from: the job's individual-image space, the
// space of each picture's image type, or sRGB. Built on the stack for one draw.

#include "imaging/icm/colorspace.h"
#include "imaging/ovuimage.h"

#include <QString>

#include <limits>

class CTheDocument;
class DocumentIcmCache;
class IUnknown;

// The value in which a picture's frame carries its image type for the colour management.
extern const QString kIcmTransformValue;

// The image type of a picture whose pixels are sRGB converted from its file's own profile
// (IsSrgbFromOwnProfile): every source space takes for it the sRGB its pixels were converted
// into (ColorSpace::SRgbDevice), whatever the job's space, which would convert its colours a
// second time.
constexpr int kOwnProfileIcmType = std::numeric_limits<int>::min();

// The image type whose space applies to a drawn object: kOwnProfileIcmType for a picture
// frame whose picture is sRGB from its own profile; else the frame's value
// "_Zelph_IcmTransform" when it reads as a non-zero number (page items and image holders
// set it); 0, sRGB, for every other object and value. A value that fails to read, or to
// convert for another reason than its type, raises CMyException.
int GetObjectIcmType(IUnknown* object);
// Whether the object is a picture frame whose picture is sRGB from its own profile.
bool IsOwnProfileFrame(IUnknown* object);
// The image type for drawing a picture of the job's image type: kOwnProfileIcmType when the
// picture is sRGB from its own profile.
int PictureIcmType(const ovuImage::ImagePtr& picture, int imageType);

class IcmSourceSpace {
public:
    virtual ~IcmSourceSpace() = default;
    // The space of an object with the image type it carries (0: none; kOwnProfileIcmType:
    // sRGB from its own profile); null for no colour management.
    virtual ColorSpacePtr GetSpace(int objectImageType) = 0;

protected:
    ColorSpacePtr SRgb();

private:
    ColorSpacePtr m_srgb;
};

// The job's individual-image space for everything drawn but pictures sRGB from their own
// profile.
class DocSourceSpace final : public IcmSourceSpace {
public:
    explicit DocSourceSpace(CTheDocument& document);
    ColorSpacePtr GetSpace(int objectImageType) override;

private:
    DocumentIcmCache* m_cache;
};

// Each picture's own image type's space; pictures without one, and everything without a
// document, are sRGB.
class ImageSourceSpace final : public IcmSourceSpace {
public:
    explicit ImageSourceSpace(CTheDocument* document);
    ColorSpacePtr GetSpace(int objectImageType) override;

private:
    DocumentIcmCache* m_cache;
};

class sRgbSourceSpace final : public IcmSourceSpace {
public:
    ColorSpacePtr GetSpace(int objectImageType) override;
};
