/*
 * Reads and writes an image's attributes in the SQL database: crop, colour, chroma key, rotation,
 * marks, flags, details and links. Getters go through Record, the cached record with any waiting
 * changes laid over it. Crop, colour, chroma key, rotation and marks pass through StoreBehind or
 * its counterpart for view crops; while the context defers image changes they wait in m_pending
 * until the queued WritePending runs, otherwise they are written at once. Flags, details, extras,
 * links and retouch stamps are never deferred. In these paths the database or the pending entry
 * takes a value before the cached record does, so a write that throws leaves the record as it was.
 */
#include "document/images/imageattributessql.h"

#include "document/details/details.h"
#include "document/details/sqldetails.h"
#include "document/images/imageattributesbykind.h"
#include "document/images/imagechanges.h"
#include "document/images/imagecropscale.h"
#include "document/images/imagesqltext.h"
#include "document/store/imageevents.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/comerror.h"
#include "foundation/systemhelpers.h"
#include "platform/variant.h"
#include "sql/connectionsubject.h"
#include "sql/rows.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"
#include "sql/value.h"

#include <QString>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The .def file is expanded with STATEMENT as a constant definition, which is where the
// kUpdate..., kSelect... and other statement names used below come from. The order of the values
// in each call must match the parameters of the statement's text there.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/images/imageattributessql.statements.def"
#undef STATEMENT

// Passed to the change events, which are fired only on the deferring path, so it is true in each
// of them.
constexpr bool kDeferred = true;

// Whether the crop changes nothing: no shift, a scale of exactly 1.0 and no trim. The comparison
// is exact, so a scale of 1.0001 counts as a crop and gets a row of its own.
bool IsIdentity(const CCropScale& crop)
{
    return crop.CropX == 0 && crop.CropY == 0 && crop.Scale == 1.0 && !crop.HasTrim;
}

// An unset mark is passed as a default value without a number, so that it stays distinct from a
// mark set to 0.
sql::Value MarkValue(const CImageMark& mark)
{
    return mark.Unset ? sql::Value() : sql::Value(mark.Value);
}

// The column of a switch or of the preference, and its value for the flag bits.
const sql::Statement& FlagUpdate(DWORD mask)
{
    // Matches one whole mask, not single bits: two switches combined in one mask reach the default
    // and raise E_INVALIDARG before anything is written.
    switch (mask) {
    case ImageFlagOff: return kUpdateOff;
    case ImageFlagTagged: return kUpdateTagged;
    case ImageFlagInLab: return kUpdateInLab;
    case ImageFlagMaskOn: return kUpdateMaskOn;
    case ImageFlagBackgroundOn: return kUpdateBackgroundOn;
    case ImageFlagPreference: return kUpdatePreference;
    default: ThrowComError(E_INVALIDARG);
    }
}

sql::Value FlagValue(DWORD mask, DWORD bits)
{
    // The preference is shifted down to its number: preference 2 arrives as 2 <<
    // ImagePreferenceShift and is stored as 2. A switch is stored as 0 or 1 wherever its bit lies.
    if (mask == ImageFlagPreference)
        return sql::Value(std::int16_t((bits & mask) >> ImagePreferenceShift));
    return sql::Value(std::int16_t((bits & mask) != 0 ? 1 : 0));
}

sql::Value Flag(bool on)
{
    return sql::Value(std::int16_t(on ? 1 : 0));
}

// The value column of a named extra, which has no field type of its own: by the value's.
DetailExtraColumn NamedExtraColumn(const VARIANT& value)
{
    // VT_TYPEMASK takes off the modifier bits such as VT_BYREF, so only the base type decides the
    // column. Whatever is neither a number, a boolean nor a date goes to the text column.
    switch (value.vt & VT_TYPEMASK) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
        return DetailExtraInteger;
    case VT_R4:
    case VT_R8:
        return DetailExtraFloat;
    case VT_DATE:
        return DetailExtraDate;
    default:
        return DetailExtraText;
    }
}

// The field list of named extras as the record read makes it: one text field of the
// image's own per name.
CDetailsFields NamedExtraFields(const CDetailsValues& extras)
{
    CDetailsFields fields;
    for (const auto& entry : extras) {
        // An empty value stands for no extra, as in SetImageNamedExtras, which stores no row for
        // it; it gets no field here either.
        if (entry.second.vt == VT_EMPTY)
            continue;
        // A named extra has only its name, which therefore serves as both the id and the caption
        // of the field.
        CDetailsField field(entry.first, entry.first.toQString(), DetailTypeText, DetailSpecialNone, DetailScopeJob);
        fields = fields.WithField(field);
    }
    return fields;
}

// Compares view codes without regard to case, so "Front" and "FRONT" are one code.
bool SameCodeNoCase(const CStringW& a, const CStringW& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The trim function is optional; GetImageViewCropScale checks it before calling and uses default
// trim sides when there is none.
CImageAttributesSql::CImageAttributesSql(CSqlStoreContext& context, CImageRecordsSql& records,
                                         DocumentImageCache& cache, ImageTrimOfType trim)
    : m_context(context), m_records(records), m_cache(cache), m_trim(std::move(trim))
{
}

CImageAttributesSql::~CImageAttributesSql() = default;

// Forgets the view list and the held statements, so that the next use reads and prepares them
// again. Changes still waiting in m_pending are not touched; DropPendingChanges is for those.
void CImageAttributesSql::Reset()
{
    m_viewSets.clear();
    m_viewSetsStale = true;
    m_detailsRow = sql::HeldStatement();
    m_detailField.clear();
}

// Discards the waiting values without writing them. Writes already queued with the context may
// still run, but WritePending finds no entry for their image and does nothing.
void CImageAttributesSql::DropPendingChanges()
{
    m_pending.clear();
}

// The one way to an image's record in this class. The loaded record may have been read from the
// database before a waiting change was written, so the pending values are laid over it on each
// call, and callers see their own changes before the flush. It returns the cached record itself,
// so assigning to the result changes the cache.
CImageRecord& CImageAttributesSql::Record(const CObjectID& image)
{
    CImageRecord& record = m_records.LoadImageRecord(image);
    const auto pending = m_pending.find(image);
    if (pending != m_pending.end())
        ShowPending(record, pending->second);
    return record;
}

void CImageAttributesSql::ShowPending(CImageRecord& record, const PendingChange& change)
{
    if (change.crop)
        record.Crop = *change.crop;
    // Only the views with a waiting crop are replaced; the crops of other views stay as loaded.
    for (const auto& view : change.views)
        record.CropViews[view.first] = view.second;
    if (change.correction)
        record.ColorCorrection = *change.correction;
    if (change.chroma)
        record.Chroma = *change.chroma;
    if (change.rotation)
        record.Rotation = *change.rotation;
    if (change.marks)
        record.Marks = *change.marks;
}

// Deferred writing

CImageAttributesSql::PendingChange& CImageAttributesSql::Pending(const CObjectID& image)
{
    // Makes an empty entry when the image has none; made.second tells whether this is the first
    // change since its last write.
    const auto made = m_pending.try_emplace(image);
    // The queued write keeps the image id and looks up the entry when it runs, so it picks up
    // changes made after queueing. Ten colour steps on one image thus end in one update with the
    // last values.
    if (made.second)
        m_context.QueueImageChange(image, [this, image] { WritePending(image); });
    else
        // The image's write is queued already; this only makes the flush wait for the
        // latest change.
        m_context.QueueImageChange(image, [] {});
    return made.first->second;
}

// Writes what waits for one image, kind by kind, and removes the entry once all of it is written.
// An exception leaves the entry in place, holding the values not yet written.
void CImageAttributesSql::WritePending(const CObjectID& image)
{
    const auto found = m_pending.find(image);
    // The entry is gone when DropPendingChanges ran after the write was queued.
    if (found == m_pending.end())
        return;
    PendingChange& change = found->second;
    // Each kind leaves the entry once written, so a failure keeps only what is still to do.
    const auto writeOnce = [&](auto& value, auto write) {
        if (value) {
            (this->*write)(image, *value);
            // Cleared only after the write returned; clearing first would lose the value if the
            // write threw.
            value.reset();
        }
    };
    writeOnce(change.crop, &CImageAttributesSql::WriteOwnCrop);
    // Takes the first view until none is left. The write uses references into the map entry, so
    // the entry is erased after it, which also leaves the remaining views in place if a write
    // throws.
    while (!change.views.empty()) {
        const auto view = change.views.begin();
        WriteViewCrop(image, view->first, view->second);
        change.views.erase(view);
    }
    writeOnce(change.correction, &CImageAttributesSql::WriteColour);
    writeOnce(change.chroma, &CImageAttributesSql::WriteChroma);
    writeOnce(change.rotation, &CImageAttributesSql::WriteRotation);
    writeOnce(change.marks, &CImageAttributesSql::WriteMarks);
    m_pending.erase(found);
}

// While changes are deferred the value waits in the image's pending change and the event
// fires; else it is written at once and nothing fires. The cached record takes it either
// way, then the picture cache through its setter when one is given.
template <class T, class Write, class CacheSetter>
void CImageAttributesSql::StoreBehind(const CObjectID& image, std::optional<T> PendingChange::*pending,
                                      T CImageRecord::*field, const T& value, Write write, ImageDeferredEvent&& event,
                                      CacheSetter cacheSetter)
{
    // Read once, so that the choice between waiting and writing and the choice to fire the event
    // agree.
    const bool deferring = m_context.IsDeferringImageChanges();
    if (deferring)
        Pending(image).*pending = value;
    else
        (this->*write)(image, value);
    Record(image).*field = value;
    // Crop and marks pass nullptr because they have no setter in the picture cache; the call is
    // then left out at compile time, as it could not be compiled with a null pointer type.
    if constexpr (!std::is_null_pointer_v<CacheSetter>)
        (m_cache.*cacheSetter)(image, value);
    // Fired last, so that a listener reading the image back gets the new value from both the
    // record and the picture cache.
    if (deferring)
        m_context.FireEvent(event);
}

// Stores scale and shift only; the trim is not part of the own crop's row and is added again on
// reading by GetImageViewCropScale.
void CImageAttributesSql::WriteOwnCrop(const CObjectID& image, const CCropScale& crop)
{
    sql::Run(m_context.Statements(), kUpdateOwnCrop,
             {sql::Value(crop.Scale), sql::Value(crop.CropX), sql::Value(crop.CropY), sql::IdValue(image)});
}

void CImageAttributesSql::WriteViewCrop(const CObjectID& image, const CObjectID& view, const CCropScale& crop)
{
    // A view without a row answers as uncropped, so the identity is stored by deleting the row
    // rather than by keeping one that says nothing.
    if (IsIdentity(crop)) {
        sql::Run(m_context.Statements(), kDeleteViewCrop, {sql::IdValue(view), sql::IdValue(image)});
        return;
    }
    // The view and image ids are given twice because the statement takes them both before and
    // after the crop values.
    sql::Run(m_context.Statements(), kUpsertViewCrop,
             {sql::IdValue(view), sql::IdValue(image), sql::Value(crop.Scale), sql::Value(crop.CropX),
              sql::Value(crop.CropY), sql::IdValue(view), sql::IdValue(image)});
}

void CImageAttributesSql::WriteColour(const CObjectID& image, const CColorCorrect& c)
{
    sql::Run(m_context.Statements(), kUpdateColour,
             {sql::Value(std::int32_t(c.Red)), sql::Value(std::int32_t(c.Green)), sql::Value(std::int32_t(c.Blue)),
              sql::Value(std::int32_t(c.Intensity)), sql::Value(std::int32_t(c.Contrast)),
              sql::Value(std::int32_t(c.Saturation)), sql::IdValue(image)});
}

void CImageAttributesSql::WriteChroma(const CObjectID& image, const ChromaKey& key)
{
    // Only the switch, the profile and the samples are kept; the colour parameters are not.
    const ChromaKeyColumns columns = ChromaKeyToImageColumns(key);
    // A key with nothing to keep has its row removed instead of being stored as empty columns.
    if (columns.IsEmpty()) {
        sql::Run(m_context.Statements(), kDeleteChromaKey, {sql::IdValue(image)});
        return;
    }
    sql::Run(m_context.Statements(), kUpsertChromaKey,
             {Flag(columns.isOn), sql::Value::TextOrNull(columns.profile), sql::Value::TextOrNull(columns.opaque),
              sql::Value::TextOrNull(columns.garbage), sql::IdValue(image)});
}

void CImageAttributesSql::WriteRotation(const CObjectID& image, LONG rotation)
{
    // Where its answer is cut, the rotation the image has is read back and named.
    const int number = m_records.GetImageNumber(image);
    // The scope must be open before the update runs and lasts to the end of the method. Its text
    // and the one read back have the same form so that they can be compared: setting 15 on image 7
    // gives "Rotate 15 for image 7", and a row still holding 0 reads back as "Rotate 0 for image
    // 7".
    const sql::WritingScope writing(
        QStringLiteral("Rotate %1 for image %2").arg(rotation).arg(number), [image, number](sql::Server& connection) {
            const std::unique_ptr<sql::Result> rows =
                sql::RunOnceForRows(connection, kSelectRotation, {sql::IdValue(image)});
            // The image may have been deleted meanwhile; the text then says so instead of naming a
            // rotation.
            if (!rows->Next())
                return QStringLiteral("no image %1 any more").arg(number);
            return QStringLiteral("Rotate %1 for image %2").arg(sql::ReadInt(*rows, 0)).arg(number);
        });
    sql::Run(m_context.Statements(), kUpdateRotation, {sql::Value(std::int32_t(rotation)), sql::IdValue(image)});
}

void CImageAttributesSql::WriteMarks(const CObjectID& image, const CImageMarks& marks)
{
    sql::Run(m_context.Statements(), kUpsertMarks,
             {MarkValue(marks.Head), MarkValue(marks.Feet), MarkValue(marks.Navel), sql::IdValue(image)});
}

// Crop views of the job

CObjectIDsByText CImageAttributesSql::GetImageViewSets()
{
    // The list is read on first use and again after a view is added, renamed or removed. The flag
    // is cleared only after the last row, so a read that throws halfway is started afresh by the
    // next call.
    if (m_viewSetsStale) {
        m_viewSets.clear();
        const std::unique_ptr<sql::Result> rows =
            sql::Run(m_context.Statements(), kSelectViewSets, {sql::JobValue(m_context.GetJobId())});
        while (rows->Next()) {
            const CObjectID view = sql::ReadId(*rows, 0);
            const CStringW code = sql::ReadText(*rows, 1);
            // Codes are compared without case, hence a scan instead of a lookup by key. Of two
            // rows that match, the later one gives the id while the first one's spelling stays:
            // "Front" with id 1, then "FRONT" with id 2, yields "Front" with id 2.
            auto entry = m_viewSets.begin();
            while (entry != m_viewSets.end() && !SameCodeNoCase(entry->first, code))
                ++entry;
            if (entry != m_viewSets.end())
                entry->second = view;
            else
                m_viewSets.emplace(code, view);
        }
        m_viewSetsStale = false;
    }
    return m_viewSets;
}

CObjectID CImageAttributesSql::AddImageViewSet(const CStringW& code)
{
    sql::Run(m_context.Statements(), kUpsertViewSet, {sql::JobValue(m_context.GetJobId()), sql::Value(code)});
    // The id is asked for straight after the upsert; another insert in between would change the
    // answer.
    const CObjectID view(sql::RunForValue(m_context.Statements(), kSelectLastInsertId).ToCString());
    // The list is marked stale before the event fires, so a listener that asks for the views reads
    // the new one.
    m_viewSets.clear();
    m_viewSetsStale = true;
    m_context.FireEvent(ImageViewsChangeEvent());
    return view;
}

// As in a job file, renaming and removing a view announce nothing.
void CImageAttributesSql::RenameImageViewSet(const CObjectID& view, const CStringW& code)
{
    sql::Run(m_context.Statements(), kRenameViewSet, {sql::Value(code), sql::IdValue(view)});
    m_viewSets.clear();
    m_viewSetsStale = true;
}

// The view's crops go with it (the tables cascade); none of them is written any more.
void CImageAttributesSql::RemoveImageViewSet(const CObjectID& view)
{
    sql::Run(m_context.Statements(), kDeleteViewSet, {sql::IdValue(view)});
    m_viewSets.clear();
    m_viewSetsStale = true;
    // Without this a later flush would write crops for a view that no longer exists.
    for (auto& pending : m_pending)
        pending.second.views.erase(view);
}

// Crop and scale

CCropScale CImageAttributesSql::GetImageCropScale(const CObjectID& image, const CObjectID& view)
{
    return GetEffectiveCropScale(m_context.Store(), image, view);
}

// The crop as kept for one view, relative to the own crop, or the own crop with the trim of the
// image's type when the view is empty. GetImageCropScale gives the effective crop instead.
CCropScale CImageAttributesSql::GetImageViewCropScale(const CObjectID& image, const CObjectID& view)
{
    const CImageRecord& record = Record(image);
    if (view.IsEmpty())
        return WithImageTrim(record.Crop, m_trim ? m_trim(m_records.GetImageType(image)) : ImageTrimSides());
    const auto found = record.CropViews.find(view);
    // A view the image has no crop for is normal and answers the default crop.
    return found == record.CropViews.end() ? CCropScale() : found->second;
}

// Takes the crop as it is to appear. For a view it is turned into one relative to the own crop and
// handed to SetImageViewCropScale; without a view it becomes the own crop, and existing view crops
// keep their relative values.
void CImageAttributesSql::SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view)
{
    if (!view.IsEmpty()) {
        // A view keeps its crop relative to the own crop.
        const CCropScale own = Record(image).Crop;
        SetImageViewCropScale(image, view, images::ViewRelativeCrop(crop, own));
        return;
    }
    StoreBehind(image, &PendingChange::crop, &CImageRecord::Crop, crop, &CImageAttributesSql::WriteOwnCrop,
                ImageCropScaleChangeEvent(image, kDeferred, CStringW()), nullptr);
}

void CImageAttributesSql::SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change)
{
    // Values out of bounds leave the crop; it is set (and announced) all the same.
    for (const CObjectID& image : images)
        SetImageCropScale(image, images::MovedCrop(Record(image).Crop, change), CObjectID());
}

// Takes a crop already relative to the own crop. It follows the same rules as StoreBehind, but
// does so itself because the crops of views are kept in a map by view and not in a single field.
void CImageAttributesSql::SetImageViewCropScale(const CObjectID& image, const CObjectID& view, const CCropScale& crop)
{
    // The two setters hand over to each other, but only for the case the other one handles itself,
    // so this does not loop.
    if (view.IsEmpty()) {
        SetImageCropScale(image, crop, view);
        return;
    }
    if (!m_context.IsDeferringImageChanges()) {
        WriteViewCrop(image, view, crop);
        Record(image).CropViews[view] = crop;
        return;
    }
    PendingChange& change = Pending(image);
    change.views[view] = crop;
    // The identity is kept too: the record answers it as the view's crop.
    Record(image).CropViews[view] = crop;
    // Both events follow the change of the record, the view's own event first.
    m_context.FireEvent(ImageViewChangeEvent(image, kDeferred, view.text()));
    m_context.FireEvent(ImageCropScaleChangeEvent(image, kDeferred, view.text()));
}

// Views are never moved in a batch: the own crop of each image is.
void CImageAttributesSql::SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID&,
                                                 const CCropScaleChange& change)
{
    SetImagesCropScale(images, change);
}

// Colour, chroma key, rotation and marks

CColorCorrect CImageAttributesSql::GetImageColorCorrection(const CObjectID& image)
{
    return Record(image).ColorCorrection;
}

CImageProcessing CImageAttributesSql::GetImageAdjustments(const CObjectID& image)
{
    return CImageProcessing::CopyFromImageRecord(Record(image));
}

ChromaKey CImageAttributesSql::GetImageChromaKey(const CObjectID& image)
{
    return Record(image).Chroma;
}

int CImageAttributesSql::GetImageRotation(const CObjectID& image)
{
    return int(Record(image).Rotation);
}

CImageMarks CImageAttributesSql::GetImageMarks(const CObjectID& image)
{
    return Record(image).Marks;
}

void CImageAttributesSql::SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction)
{
    // The cached picture is made again with the new values.
    StoreBehind(image, &PendingChange::correction, &CImageRecord::ColorCorrection, correction,
                &CImageAttributesSql::WriteColour, ImageColorCorrectChangeEvent(image, kDeferred),
                &DocumentImageCache::SetColorCorrection);
}

void CImageAttributesSql::SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change)
{
    for (const CObjectID& image : images) {
        // A sum out of bounds keeps all six values of that image; it is set all the same.
        SetImageColorCorrection(image, images::ChangedColorCorrection(Record(image).ColorCorrection, change));
    }
}

void CImageAttributesSql::SetImageChromaKey(const CObjectID& image, const ChromaKey& key)
{
    // The only setter of the deferrable values that checks for equality: an unchanged key causes
    // no write, no event and no call to the picture cache. The comparison includes a key still
    // waiting to be written.
    if (Record(image).Chroma == key)
        return;
    StoreBehind(image, &PendingChange::chroma, &CImageRecord::Chroma, key, &CImageAttributesSql::WriteChroma,
                ImageChromaKeyChangeEvent(image, kDeferred), &DocumentImageCache::SetChromaKey);
}

void CImageAttributesSql::SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key)
{
    for (const CObjectID& image : images)
        SetImageChromaKey(image, key);
}

void CImageAttributesSql::SetRotation(const CObjectID& image, LONG rotation)
{
    StoreBehind(image, &PendingChange::rotation, &CImageRecord::Rotation, rotation, &CImageAttributesSql::WriteRotation,
                ImageRotationChangeEvent(image, kDeferred), &DocumentImageCache::SetRotation);
}

void CImageAttributesSql::SetImageRotation(const CObjectID& image, int delta)
{
    // No result from TurnedRotation means that the turn is not made: nothing is stored or
    // announced.
    if (const std::optional<LONG> rotation = images::TurnedRotation(Record(image).Rotation, delta))
        SetRotation(image, *rotation);
}

void CImageAttributesSql::SetImagesRotation(const QList<CObjectID>& images, int delta)
{
    // Unlike the single turn, the batch gets a rotation for each image from its own helper, so
    // each one is set and, while deferring, announced.
    for (const CObjectID& image : images)
        SetRotation(image, images::TurnedRotationOfMany(Record(image).Rotation, delta));
}

void CImageAttributesSql::SetImageMarks(const CObjectID& image, const CImageMarks& marks)
{
    StoreBehind(image, &PendingChange::marks, &CImageRecord::Marks, marks, &CImageAttributesSql::WriteMarks,
                ImageMarksChangeEvent(image, kDeferred), nullptr);
}

// Status flags and preference, and the mask and background switches

void CImageAttributesSql::FireChanged(const CObjectID& image)
{
    m_context.FireEvent(ImageChangedEvent(image, m_records.GetImageNumber(image)));
}

// Changes the bits under the mask and leaves the others. With flags 0x5, mask 0x1 and bits 0 the
// result is 0x4; when the result equals the present flags, nothing is written or fired.
void CImageAttributesSql::SetFlags(const CObjectID& image, DWORD mask, DWORD bits, bool status)
{
    CImageRecord& record = Record(image);
    const DWORD flags = (record.Flags & ~mask) | (bits & mask);
    if (flags == record.Flags)
        return;
    // Written at once even while other image changes are deferred, and before the record takes the
    // flags, so an exception here leaves both unchanged.
    sql::Run(m_context.Statements(), FlagUpdate(mask), {FlagValue(mask, bits), sql::IdValue(image)});
    record.Flags = flags;
    if (status)
        m_context.FireEvent(ImageStatusEvent(image, m_records.GetImageNumber(image)));
    else
        FireChanged(image);
}

// Defines the switch, preference and link methods, among them IsImageMaskOn and GetImageMaskId
// used by GetImageMaskBitmap. A text search for their definitions in this class ends here, since
// the names are put together by the macro.
IMAGE_ATTRIBUTES_BY_KIND(CImageAttributesSql)

// Detail values by field id, and the named extras

CDetailsValues CImageAttributesSql::GetImageDetailValues(const CObjectID& image)
{
    return Record(image).Extras;
}

VARIANT CImageAttributesSql::GetImageDetailValue(const CObjectID& image, const CObjectID& field)
{
    return Record(image).Extras.GetValue(field);
}

// Replaces all of the image's values by field. The split sends some fields to columns of one
// details row and the others to an extra row each; the record then takes the whole set, and the
// change is announced even if no value differs.
void CImageAttributesSql::SetImageDetailValues(const CObjectID& image, const CDetailsValues& values)
{
    const CDetailsFields fields = m_records.GetImageFields();
    const CFieldStorageSplit split(fields, values, true);
    // A copy of the values before the change, against which the extras are compared below.
    const CDetailsValues current = Record(image).Extras;
    sql::Server& connection = m_context.Connection();
    const auto write = [&] {
        if (split.GetColumnCount() > 0) {
            // One parameter per column plus the image id at index 0: three columns make four
            // parameters, with the values at 1 to 3. The statement text depends on which columns
            // the split holds.
            sql::PreparedStmt& row = m_detailsRow.Get(connection, DetailsUpsertText(connection, "Image", split),
                                                      split.GetColumnCount() + 1);
            row.Bind(0, sql::IdValue(image));
            for (int i = 0; i < split.GetColumnCount(); ++i)
                row.Bind(unsigned(i + 1), DetailBindValue(split.GetColumnField(i), split.GetColumnValue(i)));
            row.Execute();
        }
        // Rows whose value did not change are left alone.
        for (int i = 0; i < split.GetExtraCount(); ++i) {
            const CDetailsField& field = split.GetExtraField(i);
            const VARIANT value = split.GetExtraValue(i);
            if (!DetailValuesEqual(current.GetValue(field.Id), value))
                WriteDetailExtra(m_context.Statements(), kUpsertFieldExtra, kDeleteFieldExtra, image, field, value);
        }
    };
    // Without extras there is at most one statement, which needs no transaction. With them, the
    // row and the extras must be stored together or not at all.
    if (split.GetExtraCount() == 0)
        write();
    else
        sql::InTransaction(connection, write);
    Record(image).Extras = values;
    FireChanged(image);
}

// Sets one value by field id. An unchanged value or a field the image's list does not hold is
// ignored without an event.
void CImageAttributesSql::SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value)
{
    if (DetailValuesEqual(Record(image).Extras.GetValue(field), value))
        return;
    const CDetailsFields fields = m_records.GetImageFields();
    if (!fields.HasId(field))
        return;
    const CDetailsField& definition = fields.GetById(field);
    // Fields of all jobs have a column in the details table; those of any other scope are kept as
    // extra rows.
    if (definition.Scope != DetailScopeAllJobs) {
        WriteDetailExtra(m_context.Statements(), kUpsertFieldExtra, kDeleteFieldExtra, image, definition, value);
    } else {
        sql::Server& connection = m_context.Connection();
        // Each field has its own upsert text, so one prepared statement is held per field and used
        // again for the next image until Reset.
        sql::PreparedStmt& statement =
            m_detailField[field].Get(connection, DetailsUpsertText(connection, "Image", definition), 2);
        statement.Bind(0, sql::IdValue(image));
        statement.Bind(1, DetailBindValue(definition, value));
        statement.Execute();
    }
    CDetailsValues& values = Record(image).Extras;
    // An empty value removes the entry from the record, so that no value and an empty one read
    // alike.
    if (value.vt == VT_EMPTY)
        values.RemoveValue(field);
    else
        values.SetValue(field, value);
    FireChanged(image);
}

// Makes the given set the image's whole set of named extras: each non-empty one is upserted, then
// those with other names are deleted, all in one transaction. An extra passed as empty is
// therefore deleted.
void CImageAttributesSql::SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras)
{
    // Points into extras rather than copying the variants; the caller's set outlives this call.
    std::vector<std::pair<CObjectID, const VARIANT*>> kept;
    for (const auto& entry : extras) {
        if (entry.second.vt != VT_EMPTY)
            kept.emplace_back(entry.first, &entry.second);
    }
    sql::StatementCache& statements = m_context.Statements();
    sql::InTransaction(m_context.Connection(), [&] {
        for (const auto& extra : kept) {
            sql::Params values(std::size_t(kUpsertNamedExtra.ParamCount()));
            values.at(0) = sql::IdValue(image);
            values.at(1) = sql::Value(extra.first.text());
            // The image and the name take the first two places, followed by one place per value
            // column. Only the column fitting the type is filled; the others keep the default
            // value, so a name that changes from number to text does not keep its old number.
            values.at(2 + std::size_t(NamedExtraColumn(*extra.second))) = sql::Value(*extra.second);
            sql::Run(statements, kUpsertNamedExtra, values);
        }
        // The named extras that are not in the set go; values kept by field stay.
        if (kept.empty()) {
            sql::Run(statements, kDeleteNamedExtras, {sql::IdValue(image)});
            // Leaves only the lambda; the transaction still ends normally and the record is
            // updated below.
            return;
        }
        // The text has as many placeholders as there are names to keep, so it differs by count:
        // three names give four parameters, the image at 0 and the names at 1 to 3.
        const std::shared_ptr<sql::PreparedStmt> remove = statements.Prepare(
            sql::FillHoles(kDeleteOtherNamedExtras.Text(), {{"count", std::to_string(kept.size())}}),
            int(kept.size()) + 1);
        remove->Bind(0, sql::IdValue(image));
        unsigned index = 1;
        for (const auto& extra : kept)
            remove->Bind(index++, sql::Value(extra.first.text()));
        remove->Execute();
    });
    // Done after the transaction, so a rollback leaves the cached extras as they were. The field
    // list skips empty values, while the value set is taken as given.
    CImageRecord& record = Record(image);
    record.Details.Fields = NamedExtraFields(extras);
    record.Details.Values = extras;
    FireChanged(image);
}

CDetailsValues CImageAttributesSql::GetImageExtras(const CObjectID& image)
{
    return Record(image).Details.Values;
}

// Retouch stamps

void CImageAttributesSql::AddImageRetouch(const CObjectID& image)
{
    // Each call adds another stamp with the user and computer, so the count grows with every
    // retouch.
    sql::Run(m_context.Statements(), kInsertRetouch, {sql::IdValue(image), sql::Value(GetUserAtComputer())});
    m_context.FireEvent(ImageRetouchedEvent(image, m_records.GetImageNumber(image)));
}

bool CImageAttributesSql::IsImageRetouched(const CObjectID& image)
{
    return GetImageRetouchCount(image) != 0;
}

// Counted in the database on each call; neither the record nor this class caches it.
int CImageAttributesSql::GetImageRetouchCount(const CObjectID& image)
{
    return sql::RunForValue(m_context.Statements(), kCountRetouches, {sql::IdValue(image)}).ToInt();
}

// The job's mask and background linked to an image: ids kept in Images, and in the record
// cache's index of each kind once read.

std::map<CObjectID, CObjectID>& CImageAttributesSql::LinkIndex(ImageLink link)
{
    // Returns the index itself, shared with the record cache, so that callers can add to it.
    return link == ImageLink::Mask ? m_records.maskIds : m_records.backgroundIds;
}

CObjectID CImageAttributesSql::GetImageLink(ImageLink link, const CObjectID& image)
{
    std::map<CObjectID, CObjectID>& index = LinkIndex(link);
    const auto found = index.find(image);
    if (found != index.end())
        return found->second;
    const sql::Statement& select = link == ImageLink::Mask ? kSelectMask : kSelectBackground;
    const sql::Value id = sql::RunForValue(m_context.Statements(), select, {sql::IdValue(image)});
    // An image without a link is remembered with the empty id, so that it is not asked for again.
    return index[image] = id.IsNull() ? CObjectID() : CObjectID(id.ToCString());
}

// The link is written and announced even when it does not change.
void CImageAttributesSql::SetImageLink(ImageLink link, const CObjectID& image, const CObjectID& id)
{
    const sql::Statement& update = link == ImageLink::Mask ? kUpdateMask : kUpdateBackground;
    sql::Run(m_context.Statements(), update, {sql::IdValue(id), sql::IdValue(image)});
    // Replaces the remembered id after the update, or GetImageLink would go on answering the old
    // one.
    LinkIndex(link)[image] = id;
    FireChanged(image);
}

// Null when the mask is switched off or none is linked. The switch is checked first, which saves
// the query for the link. The mask is requested with the image's quarter turns so that it can
// match the turned picture.
ovuImage::ImagePtr CImageAttributesSql::GetImageMaskBitmap(const CObjectID& image, bool full)
{
    if (!IsImageMaskOn(image))
        return nullptr;
    const CObjectID mask = GetImageMaskId(image);
    if (mask.IsEmpty())
        return nullptr;
    return m_context.Store().GetMaskImage(mask, int(GetImageAdjustments(image).Rotate), full);
}
