#pragma once

// What the user is told of an image shown without its mask or its background because the
// stored picture of it is damaged: the image itself still shows, and render and export draw
// it without them.

#include "foundation/objectid.h"

#include <QString>

class CTheDocumentImpl;

namespace resources {

// 'Left out the mask of image 12: the stored picture of mask "oval.png" is damaged: ...';
// empty when the image's mask is off, it has none, or no read of its picture was refused.
QString ImageMaskLeftOut(CTheDocumentImpl& store, const CObjectID& image);
// The same of the preview of the image's background: 'Left out the background of image 12:
// the stored picture of background "sea.jpg" is damaged: ...'.
QString ImageBackgroundPreviewLeftOut(CTheDocumentImpl& store, const CObjectID& image);

} // namespace resources
