/*
 * Decides which colour space a drawn object's colours are in. GetObjectIcmType or PictureIcmType
 * first reduces the object or picture to an image type, and the GetSpace of the chosen source
 * space turns that number into a space. kOwnProfileIcmType is tested first in each GetSpace, so
 * such pictures get SRgbDevice whatever else applies.
 */
#include "render/icmsourcespace.h"

#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "foundation/myexception.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/objects/kinds.h"
#include "render/documenticmcache.h"

const QString kIcmTransformValue = QStringLiteral("_Zelph_IcmTransform");

bool IsOwnProfileFrame(IUnknown* object)
{
    auto* frame = dynamic_cast<ovuImage::IBitmapFrame*>(object);
    ovuImage::ImagePtr picture;
    // An object that is no frame, or whose picture cannot be fetched, counts as not having its own
    // profile.
    return frame && SUCCEEDED(frame->GetImage(&picture)) && IsSrgbFromOwnProfile(picture);
}

int PictureIcmType(const ovuImage::ImagePtr& picture, int imageType)
{
    return IsSrgbFromOwnProfile(picture) ? kOwnProfileIcmType : imageType;
}

int GetObjectIcmType(IUnknown* object)
{
    auto* image = dynamic_cast<ovuImage::IImageObject*>(object);
    // Both interfaces are needed; an object with only one of them gets 0 and its value is never
    // read.
    if (!image || !dynamic_cast<ovuImage::IBitmapFrame*>(object))
        return 0;
    if (IsOwnProfileFrame(object))
        return kOwnProfileIcmType;
    VARIANT value;
    const HRESULT read = image->GetValue(kIcmTransformValue, &value);
    if (FAILED(read))
        THROW_MY(read, "hr");
    if (value.vt != VT_EMPTY) {
        // A value of another type than a number (a text that is no number) means sRGB.
        const HRESULT changed = VariantChangeType(&value, &value, 0, VT_I4);
        // After a type mismatch the value still has its old type, so the VT_I4 test below turns it
        // into 0.
        if (FAILED(changed) && changed != DISP_E_TYPEMISMATCH)
            THROW_MY(changed, "hr");
    }
    return value.vt == VT_I4 ? int(value.lVal) : 0;
}

ColorSpacePtr IcmSourceSpace::SRgb()
{
    if (!m_srgb)
        m_srgb = ColorSpace::SRgb();
    return m_srgb;
}

DocSourceSpace::DocSourceSpace(CTheDocument& document) : m_cache(DocumentIcmCache::ForDocument(document)) {}

ColorSpacePtr DocSourceSpace::GetSpace(int objectImageType)
{
    if (objectImageType == kOwnProfileIcmType)
        return ColorSpace::SRgbDevice();
    // The object's own type is ignored here: -1 and 0 both get the individual-image space.
    return m_cache->getDocumentSpace(ImageTypeIndividual);
}

ImageSourceSpace::ImageSourceSpace(CTheDocument* document)
    : m_cache(document ? DocumentIcmCache::ForDocument(*document) : nullptr)
{
}

ColorSpacePtr ImageSourceSpace::GetSpace(int objectImageType)
{
    if (objectImageType == kOwnProfileIcmType)
        return ColorSpace::SRgbDevice();
    // Without a document there is no cache to share, so the base class's own sRGB is used, made
    // once per source space.
    if (!m_cache)
        return SRgb();
    if (objectImageType == 0)
        return m_cache->sRgb();
    return m_cache->getDocumentSpace(objectImageType);
}

ColorSpacePtr sRgbSourceSpace::GetSpace(int objectImageType)
{
    return objectImageType == kOwnProfileIcmType ? ColorSpace::SRgbDevice() : SRgb();
}
