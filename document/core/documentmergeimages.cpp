// The images step of a merge, which the merge engine does, and the backgrounds and masks
// of the images it copies, which this job stores its own way.

#include "document/core/document.h"
#include "document/core/mergeengine.h"
#include "document/store/onerror.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QString>

void CTheDocument::MergeImages(CTheDocument& source, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeImages();
}

void CTheDocument::MergeImagesOfType(CTheDocument& source, MergeData& context, int imageType)
{
    GetMergeEngine().Steps(*this, source, context)->MergeImagesOfType(imageType);
}

void CTheDocument::MergeImageAttributes(CTheDocument& source, const CObjectID& image, MergeData& context)
{
    GetMergeEngine().Steps(*this, source, context)->MergeImageAttributes(image);
}

void CTheDocument::MergeImageBackgroundAndMask(CTheDocument& source, const CObjectID& image, const CObjectID& copy,
                                               std::map<CObjectID, CObjectID>& backgrounds,
                                               std::map<CObjectID, CObjectID>& masks)
{
    if (source.IsImageBackgroundOn(image)) {
        const CObjectID background = source.GetImageBackgroundId(image);
        if (!background.IsEmpty()) {
            CObjectID target;
            const auto mapped = backgrounds.find(background);
            if (mapped != backgrounds.end()) {
                target = mapped->second;
            } else {
                const CStringW code = source.GetBackgroundCode(background);
                const CStringW key = source.GetBackgroundKey(background);
                OnErrorAbortRetryIgnore onError;
                if (const ovuImage::ImagePtr bitmap = source.GetCachedBackgroundBitmap(background, onError)) {
                    target = AddBackground(bitmap, code, key.empty() ? nullptr : &key);
                    backgrounds[background] = target;
                }
            }
            if (!target.IsEmpty()) {
                SetImageBackground(copy, target);
                SetImageBackgroundOn(copy, true);
            }
        }
    }

    if (!source.IsImageMaskOn(image))
        return;
    const CObjectID mask = source.GetImageMaskId(image);
    if (mask.IsEmpty())
        return;
    CObjectID target;
    const auto mapped = masks.find(mask);
    if (mapped != masks.end()) {
        target = mapped->second;
    } else {
        for (;;) {
            const CStringW code = source.GetMaskCode(mask);
            if (const ovuImage::ImagePtr bitmap = source.GetImageMaskBitmap(image, true)) {
                target = AddMask(bitmap, code);
                masks[mask] = target;
                break;
            }
            const QString text = QStringLiteral("Cannot access mask image file %1").arg(QString::fromStdU16String(code));
            const int answer = AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING);
            if (answer == IDABORT)
                throw CMyException(E_ABORT, "E_ABORT", "documentimages.cpp", __LINE__);
            if (answer != IDRETRY)
                break;
        }
    }
    if (!target.IsEmpty()) {
        SetImageMask(copy, target);
        SetImageMaskOn(copy, true);
    }
}
