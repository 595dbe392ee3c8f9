#pragma once

// The pictures of backgrounds over the store's background operations. A picture the text
// import brings is stored as a PNG file when it has an alpha channel and as a JPEG file
// otherwise. The full-size background of a missing or unreadable file asks the policy with
// the message "Cannot access background image file <code>" and, on a line of its own, the
// store's words of what is wrong: on "try again" the store is asked once more, otherwise
// there is none.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"

#include <QString>

#include <map>

class CTheDocumentImpl;
class OnError;
class QImage;

namespace resources {

CObjectID AddBackgroundQImage(CTheDocumentImpl& store, const QString& key, const QString& code, const QString& source,
                              const QImage& picture);
ovuImage::ImagePtr GetCachedBackgroundBitmap(CTheDocumentImpl& store, const CObjectID& background, OnError& onError);
// The background of an image while it has one switched on: the preview, or the full size
// through the policy as above; null otherwise.
ovuImage::ImagePtr GetImageBackgroundBitmap(CTheDocumentImpl& store, const CObjectID& image);
ovuImage::ImagePtr GetImageCachedBackgroundBitmap(CTheDocumentImpl& store, const CObjectID& image, OnError& onError);

// The background and the mask of a source image, each when switched on there, given to its
// copy and switched on: stored in this job once per merge through the maps (source id ->
// this job's id), which the merge engine above the document passes. A background that
// cannot be read asks through an Abort/Retry/Ignore policy; a mask, "Cannot access mask
// image file <code>", where Abort raises E_ABORT and Ignore copies the image without its
// mask.
void MergeImageBackgroundAndMask(CTheDocumentImpl& store, CTheDocumentImpl& source, const CObjectID& image,
                                 const CObjectID& copy, std::map<CObjectID, CObjectID>& backgrounds,
                                 std::map<CObjectID, CObjectID>& masks);

} // namespace resources
