#pragma once

// The job-file part of an image's attributes: status flags and preference, the mask and
// background switches, colour correction, chroma key, fine rotation, marks, crop and scale
// with the job's crop views, faces, file names, detail values and extras, and retouches.
// Everything lives in the records of the shared image lists and in their crop-view map,
// reaching the file when the job is saved; a change marks the record's list changed and
// the job modified unless said otherwise, and fires its event after it is stored.
//
// An id no list holds raises E_INVALIDARG, as the lists do, except where said otherwise.

#include "document/images/imagelistswkz.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagetrim.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"

#include <QList>

#include <functional>

class CObjectLinksOneMany;
class CWkzStoreContext;
class DocumentImageCache;
class Event;


class CImageAttributesWkz {
public:
    // The cache holds the pictures whose settings the colour, chroma-key and rotation
    // setters update; the trim answers the image trim of a type (none: never on).
    CImageAttributesWkz(CWkzStoreContext& context, CImageListsWkz& lists, DocumentImageCache& cache,
                        ImageTrimOfType trim);
    CImageAttributesWkz(const CImageAttributesWkz&) = delete;
    CImageAttributesWkz& operator=(const CImageAttributesWkz&) = delete;

    // Crop views of the job: view id by code
    CObjectIDsByText GetImageViewSets();
    // An existing code gets the new view id. Fires ImageViewsChangeEvent.
    CObjectID AddImageViewSet(const CStringW& code);
    // The view is stored under the code whether or not it was found. No event.
    void RenameImageViewSet(const CObjectID& view, const CStringW& code);
    // Leaves the job unmodified and fires nothing.
    void RemoveImageViewSet(const CObjectID& view);

    // Crop and scale. A view's crop is kept relative to the image's own crop; an unknown
    // image or a view without a crop gives the default crop. The own crop carries the
    // image trim of the type's aspect-ratio settings when that is on.
    CCropScale GetImageViewCropScale(const CObjectID& image, const CObjectID& view);
    // The own crop combined with the view's (imagecropscale.h).
    CCropScale GetImageCropScale(const CObjectID& image, const CObjectID& view);
    // A named view gets the crop made relative to the own crop.
    void SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view);
    // Values out of bounds leave that image's crop as it was; the events fire anyway.
    void SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change);
    // A named view is stored without marking the list changed or the job modified.
    void SetImageViewCropScale(const CObjectID& image, const CObjectID& view, const CCropScale& crop);
    // The own crop of each image, whatever the view.
    void SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view,
                                const CCropScaleChange& change);

    // Colour, chroma key, rotation and marks
    CColorCorrect GetImageColorCorrection(const CObjectID& image);
    CImageProcessing GetImageAdjustments(const CObjectID& image);
    ChromaKey GetImageChromaKey(const CObjectID& image);
    int GetImageRotation(const CObjectID& image);
    CImageMarks GetImageMarks(const CObjectID& image);
    // Stored as given, without a bounds check.
    void SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction);
    // Each image's values plus the deltas; a result out of bounds keeps all six values of
    // that image, but its event still fires.
    void SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change);
    // A key equal to the stored one changes nothing and fires nothing.
    void SetImageChromaKey(const CObjectID& image, const ChromaKey& key);
    void SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key);
    // Adds the delta; a result of 90 degrees or more either way is refused silently.
    void SetImageRotation(const CObjectID& image, int delta);
    // Adds the delta modulo a full turn of tenths (the sign of the sum kept), unbounded.
    void SetImagesRotation(const QList<CObjectID>& images, int delta);
    void SetImageMarks(const CObjectID& image, const CImageMarks& marks);

    // Status flags and preference: a setter that leaves the flags as they were fires nothing.
    bool IsImageOff(const CObjectID& image);
    void SetImageOff(const CObjectID& image, bool off);
    bool IsImageTagged(const CObjectID& image);
    void SetImageTagged(const CObjectID& image, bool tagged);
    bool IsImageInLab(const CObjectID& image);
    void SetImageInLab(const CObjectID& image, bool inLab);
    bool IsImagePreference0(const CObjectID& image) { return GetPreference(image) == 0; }
    void SetImagePreference0(const CObjectID& image) { SetPreference(image, 0); }
    bool IsImagePreference1(const CObjectID& image) { return GetPreference(image) == 1; }
    void SetImagePreference1(const CObjectID& image) { SetPreference(image, 1); }
    bool IsImagePreference2(const CObjectID& image) { return GetPreference(image) == 2; }
    void SetImagePreference2(const CObjectID& image) { SetPreference(image, 2); }
    bool IsImagePreference3(const CObjectID& image) { return GetPreference(image) == 3; }
    void SetImagePreference3(const CObjectID& image) { SetPreference(image, 3); }
    // The switches of the mask and the background; the links to them are kept elsewhere.
    bool IsImageMaskOn(const CObjectID& image);
    void SetImageMaskOn(const CObjectID& image, bool on);
    bool IsImageBackgroundOn(const CObjectID& image);
    void SetImageBackgroundOn(const CObjectID& image, bool on);
    // The links to the job's masks and backgrounds (the context's link tables).
    void SetImageMask(const CObjectID& image, const CObjectID& mask);
    CObjectID GetImageMaskId(const CObjectID& image);
    void ClearImageMask(const CObjectID& image);
    void SetImageBackground(const CObjectID& image, const CObjectID& background);
    CObjectID GetImageBackgroundId(const CObjectID& image);
    void ClearImageBackground(const CObjectID& image);
    // The job mask of an image with its mask on, turned as the image is; null otherwise.
    ovuImage::ImagePtr GetImageMaskBitmap(const CObjectID& image, bool full);

    // A job file keeps no retouches: nothing is recorded and no image is retouched.
    void AddImageRetouch(const CObjectID&) {}
    bool IsImageRetouched(const CObjectID&) { return false; }
    int GetImageRetouchCount(const CObjectID&) { return 0; }

    // Detail values by field id, and the named extras
    CDetailsValues GetImageDetailValues(const CObjectID& image);
    VARIANT GetImageDetailValue(const CObjectID& image, const CObjectID& field);
    // Fires ImageChangedEvent also for the values the image already has.
    void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values);
    // A value equal to the image's changes nothing.
    void SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value);
    void SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras);
    CDetailsValues GetImageExtras(const CObjectID& image);

private:
    CImageRecord& Record(const CObjectID& image) const { return m_lists.GetRecord(image); }
    // The record's list marked changed, then the job modified around the event.
    void ListChanged(const CObjectID& image);
    void Modified();
    void FireEvent(Event& event);
    // The flag bits under the mask set to bits; when that changes them, ImageStatusEvent
    // or ImageChangedEvent.
    void SetFlags(const CObjectID& image, DWORD mask, DWORD bits, bool status);
    int GetPreference(const CObjectID& image);
    void SetPreference(const CObjectID& image, int preference);
    void StoreOwnCrop(const CObjectID& image, const CCropScale& crop);
    // Links the image to the target (empty: unlinks it), then ImageChangedEvent.
    void SetLink(CObjectLinksOneMany& links, const CObjectID& image, const CObjectID& target);

    CWkzStoreContext& m_context;
    CImageListsWkz& m_lists;
    DocumentImageCache& m_cache;
    ImageTrimOfType m_trim;
};
