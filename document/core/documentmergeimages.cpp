// The images step of a merge, which the merge engine does.

#include "document/core/document.h"
#include "document/core/mergeengine.h"

// This document is the target of the merge: it goes first to the engine's steps and the source
// second, both under the caller's context. The two methods below do the same for one image type
// and for a single image.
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
