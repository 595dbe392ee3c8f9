/*
 * Combines an image's own crop, kept under the empty view id, with a named view's relative crop,
 * undoing the subtraction and division of ViewRelativeCrop.
 */
#include "document/images/imagecropscale.h"

#include "document/store/documentimpl.h"

CCropScale GetEffectiveCropScale(CTheDocumentImpl& store, const CObjectID& image, const CObjectID& view)
{
    const CCropScale own = store.GetImageViewCropScale(image, CObjectID());
    if (view.IsEmpty())
        return own;
    const CCropScale relative = store.GetImageViewCropScale(image, view);
    return CCropScale(relative.CropX + own.CropX, relative.CropY + own.CropY, relative.Scale * own.Scale);
}
