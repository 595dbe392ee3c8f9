#pragma once

// The job-file part of an image's attributes: status flags and preference, the mask and
// background switches, colour correction, chroma key, fine rotation, marks, crop and scale
// with the job's crop views, faces, file names, detail values and extras, and retouches.
// Everything lives in the records of the shared image lists and in their crop-view map,
// reaching the file when the job is saved; a change marks the record's list changed and
// the job modified unless said otherwise, and fires its event after it is stored.
//
// An id no list holds raises E_INVALIDARG, as the lists do, except where said otherwise.

#include "document/images/imageattributesbykind.h"
#include "document/images/imagelistswkz.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagetrim.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"
#include "document/store/storeops.h"
#include "document/store/storepart.h"

#include <QList>

#include <functional>

class CObjectLinksOneMany;
class CWkzStoreContext;
class DocumentImageCache;
class Event;


class CImageAttributesWkz : CStorePart {
public:
    // The cache holds the pictures whose settings the colour, chroma-key and rotation
    // setters update; the trim answers the image trim of a type (none: never on).
    CImageAttributesWkz(CWkzStoreContext& context, CImageListsWkz& lists, DocumentImageCache& cache,
                        ImageTrimOfType trim);

    // The operations of the store interface that the part answers, as their tables list
    // them. Of these:
    // AddImageViewSet: an existing code gets the new view id. Fires ImageViewsChangeEvent.
    // RenameImageViewSet: the view is stored under the code whether or not it was found. No
    // event.
    // RemoveImageViewSet: leaves the job unmodified and fires nothing.
    // Crop and scale: a view's crop is kept relative to the image's own crop; an unknown
    // image or a view without a crop gives the default crop. The own crop carries the image
    // trim of the type's aspect-ratio settings when that is on.
    // GetImageCropScale: the own crop combined with the view's (imagecropscale.h).
    // SetImageCropScale: a named view gets the crop made relative to the own crop.
    // SetImagesCropScale: values out of bounds leave that image's crop as it was; the events
    // fire anyway.
    // SetImageViewCropScale: a named view is stored without marking the list changed or the
    // job modified.
    // SetImagesViewCropScale: the own crop of each image, whatever the view.
    // SetImageColorCorrection: stored as given, without a bounds check.
    // SetImagesColorCorrection: each image's values plus the deltas; a result out of bounds
    // keeps all six values of that image, but its event still fires.
    // SetImageChromaKey: a key equal to the stored one changes nothing and fires nothing.
    // SetImageRotation: adds the delta; a result of 90 degrees or more either way is refused
    // silently.
    // SetImagesRotation: adds the delta modulo a full turn of tenths (the sign of the sum
    // kept), unbounded.
    // Status flags and preference: a setter that leaves the flags as they were fires nothing.
    // The switches of the mask and the background are the records'; the links to masks and
    // backgrounds are the context's link tables.
    // GetImageMaskBitmap: the job mask of an image with its mask on, turned as the image is;
    // null otherwise.
    // Retouches: a job file keeps none; nothing is recorded and no image is retouched.
    // SetImageDetailValues: fires ImageChangedEvent also for the values the image already has.
    // SetImageExtras: a value equal to the image's changes nothing.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_DECLARE(__VA_ARGS__)
#include "document/store/ops/imageattributes.def"
#include "document/store/ops/imagedetails.def"
#include "document/store/ops/imageretouches.def"
#include "document/store/ops/imagemasks.def"
#include "document/store/ops/end.def"

private:
    CImageRecord& Record(const CObjectID& image) const { return m_lists.GetRecord(image); }
    // The record's list marked changed, then the job modified around the event.
    void ListChanged(const CObjectID& image);
    void Modified();
    void FireEvent(Event& event);
    // A change of the image's record stored: its list changed, the event, the job modified.
    void Changed(const CObjectID& image, Event&& event);
    void StoreOwnCrop(const CObjectID& image, const CCropScale& crop);
    // The steps of the operations by kind (imageattributesbykind.h): the links are the
    // context's link tables; a link set fires ImageChangedEvent.
    IMAGE_ATTRIBUTES_BY_KIND_STEPS
    CObjectLinksOneMany& Links(ImageLink link);

    CWkzStoreContext& m_context;
    CImageListsWkz& m_lists;
    DocumentImageCache& m_cache;
    ImageTrimOfType m_trim;
};
