/*
 * Answers and changes the attributes of a job file's images directly in memory. The shared image
 * lists own the records, and Record returns a reference into them, so a setter's assignment is the
 * store itself. The usual order is to change the record, hand colour, chroma key or rotation to
 * the picture cache, and then call Changed, which marks the list, fires the event and sets the job
 * dirty. View codes live in a map of the lists and mask and background links in tables of the
 * context, so their setters skip the list mark and announce changes themselves.
 */
#include "document/images/imageattributeswkz.h"

#include "document/details/details.h"
#include "document/images/imageattributesbykind.h"
#include "document/images/imagecache.h"
#include "document/images/imagechanges.h"
#include "document/images/imagecropscale.h"
#include "document/store/imageevents.h"
#include "document/store/wkzstorecontext.h"
#include "foundation/comerror.h"
#include "foundation/pathhelpers.h"
#include "platform/variant.h"

#include <utility>

namespace {

// The job file keeps one list per type and indexes it under the type key 0.
constexpr int kTypeKey = 0;

// Stores fire their deferred events with the change already stored.
constexpr bool kStored = false;

} // namespace

CImageAttributesWkz::CImageAttributesWkz(CWkzStoreContext& context, CImageListsWkz& lists, DocumentImageCache& cache,
                                         ImageTrimOfType trim)
    : m_context(context), m_lists(lists), m_cache(cache), m_trim(std::move(trim))
{
}

void CImageAttributesWkz::ListChanged(const CObjectID& image)
{
    m_lists.GetListOf(image).SetChanged();
}

void CImageAttributesWkz::Modified()
{
    m_context.SetDirty();
}

void CImageAttributesWkz::FireEvent(Event& event)
{
    m_context.FireEvent(event);
}

// Call this once the record holds the new value, since the event announces a finished change. The
// rvalue parameter lets callers pass a temporary event, which FireEvent's non-const reference
// could not bind.
void CImageAttributesWkz::Changed(const CObjectID& image, Event&& event)
{
    ListChanged(image);
    FireEvent(event);
    Modified();
}

// Crop views

CObjectIDsByText CImageAttributesWkz::GetImageViewSets()
{
    const CImageViewSets& views = m_lists.GetViewSets();
    return CObjectIDsByText(views.begin(), views.end());
}

CObjectID CImageAttributesWkz::AddImageViewSet(const CStringW& code)
{
    const CObjectID view = NewGuidId();
    // Indexing replaces the id of a code that already exists. Records keep view crops by id, so
    // crops stored under the replaced id do not pass to the new one.
    m_lists.GetViewSets()[code] = view;
    Modified();
    ImageViewsChangeEvent event;
    FireEvent(event);
    return view;
}

namespace {

// Whether there was one to erase.
bool EraseFirstView(CImageViewSets& views, const CObjectID& view)
{
    // The map is keyed by code, so finding an id means walking the values.
    for (auto it = views.begin(); it != views.end(); ++it) {
        if (it->second == view) {
            views.erase(it);
            // The walk must end here, because the erase has invalidated the iterator.
            return true;
        }
    }
    return false;
}

} // namespace

void CImageAttributesWkz::RenameImageViewSet(const CObjectID& view, const CStringW& code)
{
    CImageViewSets& views = m_lists.GetViewSets();
    // The old entry goes first. If the new code were written first, the search could meet and
    // erase it, and renaming a view to its present code would lose the view. The id stays the
    // same, so crops in the records still match. A code held by another view is taken over.
    EraseFirstView(views, view);
    views[code] = view;
    Modified();
}

// The job changed: a save must write the map without the view, else it comes back.
void CImageAttributesWkz::RemoveImageViewSet(const CObjectID& view)
{
    if (EraseFirstView(m_lists.GetViewSets(), view))
        Modified();
}

// Crop and scale

CCropScale CImageAttributesWkz::GetImageViewCropScale(const CObjectID& image, const CObjectID& view)
{
    // FindRecord gives null for an unknown image where Record would raise, which is how this
    // getter can answer with a default crop.
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record)
        return CCropScale();
    if (!view.IsEmpty()) {
        const auto found = record->CropViews.find(view);
        return found == record->CropViews.end() ? CCropScale() : found->second;
    }
    // The trim is laid over a copy on reading and the record keeps the crop without it. The type
    // is looked up only when a trim function was given.
    return WithImageTrim(record->Crop, m_trim ? m_trim(m_lists.FindImageType(image)) : ImageTrimSides());
}

CCropScale CImageAttributesWkz::GetImageCropScale(const CObjectID& image, const CObjectID& view)
{
    return GetEffectiveCropScale(m_context.GetStore(), image, view);
}

void CImageAttributesWkz::StoreOwnCrop(const CObjectID& image, const CCropScale& crop)
{
    Record(image).Crop = crop;
    Changed(image, ImageCropScaleChangeEvent(image, kStored, CStringW()));
}

void CImageAttributesWkz::SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view)
{
    if (view.IsEmpty()) {
        StoreOwnCrop(image, crop);
        return;
    }
    // The own crop is read through the getter, so it includes the image trim, and the view is made
    // relative to what the reader of the own crop sees. For an unknown image this yields a default
    // crop, and the call that stores the view then raises through Record.
    const CCropScale own = GetImageViewCropScale(image, CObjectID());
    SetImageViewCropScale(image, view, images::ViewRelativeCrop(crop, own));
}

void CImageAttributesWkz::SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change)
{
    // The move starts from the record's crop, not from the getter. Otherwise a trim that is on
    // would be written into the stored crop. An image listed twice is moved twice.
    for (const CObjectID& image : images)
        StoreOwnCrop(image, images::MovedCrop(Record(image).Crop, change));
}

void CImageAttributesWkz::SetImageViewCropScale(const CObjectID& image, const CObjectID& view, const CCropScale& crop)
{
    if (view.IsEmpty()) {
        // The two setters call each other but cannot loop: an empty view ends in StoreOwnCrop
        // there, and a named view comes back here and is stored.
        SetImageCropScale(image, crop, view);
        return;
    }
    // A view's crop is kept in the image's record: a save must write it.
    Record(image).CropViews[view] = crop;
    ListChanged(image);
    Modified();
    // One stored view crop is announced twice, as a view change and as a crop change, both
    // carrying the view id as text. An own crop fires just the second, with an empty text.
    ImageViewChangeEvent viewEvent(image, kStored, view.text());
    FireEvent(viewEvent);
    ImageCropScaleChangeEvent cropEvent(image, kStored, view.text());
    FireEvent(cropEvent);
}

void CImageAttributesWkz::SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID&,
                                                 const CCropScaleChange& change)
{
    // Views are never moved in a batch: the own crop of each image is.
    SetImagesCropScale(images, change);
}

// Colour, chroma key, rotation and marks

CColorCorrect CImageAttributesWkz::GetImageColorCorrection(const CObjectID& image)
{
    return Record(image).ColorCorrection;
}

CImageProcessing CImageAttributesWkz::GetImageAdjustments(const CObjectID& image)
{
    return CImageProcessing::CopyFromImageRecord(Record(image));
}

ChromaKey CImageAttributesWkz::GetImageChromaKey(const CObjectID& image)
{
    return Record(image).Chroma;
}

int CImageAttributesWkz::GetImageRotation(const CObjectID& image)
{
    return int(Record(image).Rotation);
}

CImageMarks CImageAttributesWkz::GetImageMarks(const CObjectID& image)
{
    return Record(image).Marks;
}

void CImageAttributesWkz::SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction)
{
    Record(image).ColorCorrection = correction;
    // The cache holds its own copy of the settings. Without this call it would keep giving
    // pictures built with the former correction.
    m_cache.SetColorCorrection(image, correction);
    Changed(image, ImageColorCorrectChangeEvent(image, kStored));
}

void CImageAttributesWkz::SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change)
{
    for (const CObjectID& image : images) {
        // The reference points into the record, so the change is added to that image's present
        // values and the result replaces them. The cache then receives the result, not the change.
        CColorCorrect& correction = Record(image).ColorCorrection;
        correction = images::ChangedColorCorrection(correction, change);
        m_cache.SetColorCorrection(image, correction);
        Changed(image, ImageColorCorrectChangeEvent(image, kStored));
    }
}

void CImageAttributesWkz::SetImageChromaKey(const CObjectID& image, const ChromaKey& key)
{
    CImageRecord& record = Record(image);
    // Leaving early also spares the cached pictures, which the cache drops on a set even when the
    // value is the same.
    if (record.Chroma == key)
        return;
    record.Chroma = key;
    m_cache.SetChromaKey(image, key);
    Changed(image, ImageChromaKeyChangeEvent(image, kStored));
}

void CImageAttributesWkz::SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key)
{
    for (const CObjectID& image : images)
        SetImageChromaKey(image, key);
}

void CImageAttributesWkz::SetImageRotation(const CObjectID& image, int delta)
{
    CImageRecord& record = Record(image);
    // No value means the turn was refused: record and cache keep the old angle and no event fires.
    const std::optional<LONG> rotation = images::TurnedRotation(record.Rotation, delta);
    if (!rotation)
        return;
    record.Rotation = *rotation;
    m_cache.SetRotation(image, *rotation);
    Changed(image, ImageRotationChangeEvent(image, kStored));
}

void CImageAttributesWkz::SetImagesRotation(const QList<CObjectID>& images, int delta)
{
    for (const CObjectID& image : images) {
        CImageRecord& record = Record(image);
        // Here the result is a plain number and not an optional, so no image of the batch is
        // skipped: each is stored, passed to the cache and announced.
        record.Rotation = images::TurnedRotationOfMany(record.Rotation, delta);
        m_cache.SetRotation(image, record.Rotation);
        Changed(image, ImageRotationChangeEvent(image, kStored));
    }
}

void CImageAttributesWkz::SetImageMarks(const CObjectID& image, const CImageMarks& marks)
{
    Record(image).Marks = marks;
    Changed(image, ImageMarksChangeEvent(image, kStored));
}

// Status flags and preference, and the mask and background switches

void CImageAttributesWkz::SetFlags(const CObjectID& image, DWORD mask, DWORD bits, bool status)
{
    CImageRecord& record = Record(image);
    // Bits outside the mask keep their old state, whatever the caller passes in them. With flags
    // 1010, mask 0110 and bits 0100 in binary, 1000 is kept and 0100 added, giving 1100.
    const DWORD flags = (record.Flags & ~mask) | (bits & mask);
    if (flags == record.Flags)
        return;
    record.Flags = flags;
    if (status)
        Changed(image, ImageStatusEvent(image, int(record.Number)));
    else
        Changed(image, ImageChangedEvent(image, int(record.Number)));
}

// Defines the operations that differ only by kind on top of this class's steps, such as SetFlags,
// GetImageLink and SetImageLink.
IMAGE_ATTRIBUTES_BY_KIND(CImageAttributesWkz)

// A job file keeps no retouches.
void CImageAttributesWkz::AddImageRetouch(const CObjectID&) {}
bool CImageAttributesWkz::IsImageRetouched(const CObjectID&) { return false; }
int CImageAttributesWkz::GetImageRetouchCount(const CObjectID&) { return 0; }

// Detail values and extras: the values by field id are the record's Extras, the named
// extras the values of its Details.

CDetailsValues CImageAttributesWkz::GetImageDetailValues(const CObjectID& image)
{
    return Record(image).Extras;
}

VARIANT CImageAttributesWkz::GetImageDetailValue(const CObjectID& image, const CObjectID& field)
{
    return Record(image).Extras.GetValue(field);
}

void CImageAttributesWkz::SetImageDetailValues(const CObjectID& image, const CDetailsValues& values)
{
    CImageRecord& record = Record(image);
    // The whole set is replaced, so a field absent from the new values is gone from the record.
    // SetImageExtras changes a single field.
    record.Extras = values;
    Changed(image, ImageChangedEvent(image, int(record.Number)));
}

void CImageAttributesWkz::SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value)
{
    CImageRecord& record = Record(image);
    if (DetailValuesEqual(record.Extras.GetValue(field), value))
        return;
    record.Extras.SetValue(field, value);
    Changed(image, ImageChangedEvent(image, int(record.Number)));
}

void CImageAttributesWkz::SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras)
{
    CImageRecord& record = Record(image);
    // Only the values are replaced; whatever else Details holds stays.
    record.Details.Values = extras;
    Changed(image, ImageChangedEvent(image, int(record.Number)));
}

CDetailsValues CImageAttributesWkz::GetImageExtras(const CObjectID& image)
{
    return Record(image).Details.Values;
}

// Links to the job's masks and backgrounds: kept in the context's link tables, which the
// masks and backgrounds parts save. Written and announced even when the link stays as it
// was; an empty id removes the link.

CObjectLinksOneMany& CImageAttributesWkz::Links(ImageLink link)
{
    return link == ImageLink::Mask ? m_context.maskLinks : m_context.backgroundLinks;
}

CObjectID CImageAttributesWkz::GetImageLink(ImageLink link, const CObjectID& image)
{
    // The mask or background is the parent and the image its child, so one mask can serve many
    // images while an image has one mask.
    return Links(link).GetParent(image);
}

void CImageAttributesWkz::SetImageLink(ImageLink link, const CObjectID& image, const CObjectID& id)
{
    // Reading the number first also checks the image: Record raises for an unknown id before a
    // link is written for it.
    const int number = int(Record(image).Number);
    if (id.IsEmpty())
        Links(link).RemoveChild(image);
    else
        Links(link).SetParent(image, id);
    ImageChangedEvent event(image, number);
    FireEvent(event);
    Modified();
}

ovuImage::ImagePtr CImageAttributesWkz::GetImageMaskBitmap(const CObjectID& image, bool full)
{
    // Switch and link are separate, so a linked mask gives no picture while the switch is off, and
    // a switch that is on gives none without a link.
    if (!IsImageMaskOn(image))
        return nullptr;
    const CObjectID mask = GetImageMaskId(image);
    if (mask.IsEmpty())
        return nullptr;
    return m_context.GetStore().GetMaskImage(mask, int(GetImageAdjustments(image).Rotate), full);
}

// Faces and file names
