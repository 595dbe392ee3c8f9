/*
 * Makes the two pictures derived from an arriving one and holds the program's single set of import
 * settings. Both makers work on a copy from NewCopy, so the resampling or the mask goes to the
 * copy and not to the picture passed in. A null copy is handed on to the caller, while a failed
 * engine step throws through Check.
 */
#include "document/images/imageimport.h"

#include "document/store/documentruntime.h"
#include "foundation/comerror.h"
#include "imaging/ovuimage.h"

#include <algorithm>
#include <cmath>

namespace {

void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

// A new, started picture holding a copy of the source; null when the engine's pictures
// have no stream interface.
ovuImage::ImagePtr NewCopy(const ovuImage::ImagePtr& source)
{
    ovuImage::ImagePtr picture;
    Check(ovuImage::CreateImage(&picture));
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        return nullptr;
    Check(extended->Initialize(0));
    Check(picture->CopyFrom(source.get()));
    return picture;
}

} // namespace

ImageImportSettings& GetImageImportSettings()
{
    static ImageImportSettings settings;
    return settings;
}

ovuImage::ImagePtr MakeImportThumbnail(const ovuImage::ImagePtr& picture)
{
    const ovuImage::ImagePtr thumbnail = NewCopy(picture);
    if (!thumbnail)
        return nullptr;
    LONG w = 0, h = 0;
    Check(thumbnail->GetWidth(&w));
    Check(thumbnail->GetHeight(&h));
    // An empty picture goes back as copied; the area is the divisor below and must not be zero.
    if (w <= 0 || h <= 0)
        return thumbnail;
    // The factor applies to both sides, so the area changes by its square, hence the root: 1000 x
    // 1000 gives about 0.1478, so 147 x 147 pixels, or 64827 bytes.
    const double factor = std::sqrt(double(kImportThumbnailBytes) / (double(w) * double(h) * 3));
    // A side truncated to nothing would fail the resampling of a long, thin picture.
    const LONG width = std::max<LONG>(1, LONG(w * factor));
    const LONG height = std::max<LONG>(1, LONG(h * factor));
    // A 30000 x 1 picture has its height raised back to 1, which is no reduction, so it is not
    // resampled.
    if (width < w && height < h)
        Check(GetResizeDraftOnly() ? thumbnail->ResampleAlt(width, height, 24)
                                   : thumbnail->Resample(width, height, 24));
    return thumbnail;
}

ovuImage::ImagePtr MakeMaskedImportPicture(const ovuImage::ImagePtr& picture, const ovuImage::ImagePtr& mask)
{
    const ovuImage::ImagePtr masked = NewCopy(picture);
    if (masked)
        Check(masked->SetMaskImage(mask.get()));
    return masked;
}
