/*
 * Keeps a job file's images as in-memory lists, one for individual and one for group images, each
 * loaded from and saved to a single list stream. Lookups answer from these lists. When an image is
 * added, its picture goes into storage under the image id first, then the record enters the list,
 * and only then do events and, for individual images, the match hooks hear of it. Positions count
 * from 0 and numbers from 1; an indexed type may have gaps between numbers, other types are
 * renumbered after a removal. A registry of the live parts lets one job file copy images straight
 * out of another.
 */
#include "document/images/imageswkz.h"
#include "document/images/imageimport.h"

#include "document/details/details.h"
#include "document/images/imagerecordarchive.h"
#include "document/store/documentruntime.h"
#include "document/store/imageevents.h"
#include "document/store/imagematchhooks.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// "@List": u16 store schema 0x0100 | the list record (imagerecordarchive.h)
constexpr WORD kListSchema = 0x0100;
const QString kListStream = QStringLiteral("@List");

// Every index of a job-file list but the one by id is keyed by type key 0.
constexpr int kTypeKey = 0;

// Type 0 counts as individual; other values pass unchanged. The adding and replacing entry points
// apply this once, and helpers such as MakeRoomAt, PutIndexedImage and ReplaceImageAt expect a
// type that is already normal.
int NormalType(int imageType)
{
    return imageType == 0 ? ImageTypeIndividual : imageType;
}

// Which stores are job files, so that an image can be copied from one into another.
std::map<const CTheDocumentImpl*, CImagesWkz*>& PartsOfStores()
{
    // Built on the first call, so the map exists before the first part registers itself, whatever
    // the initialisation order.
    static std::map<const CTheDocumentImpl*, CImagesWkz*> parts;
    return parts;
}

// Null when the store has no live CImagesWkz. Callers decide what that means: AddImageFromBitmap
// gives up with an empty id, InsertImage reads the picture through the store interface instead.
// The pointer is not owned and ends with the other part.
CImagesWkz* PartOfStore(const CTheDocumentImpl& store)
{
    const auto found = PartsOfStores().find(&store);
    return found == PartsOfStores().end() ? nullptr : found->second;
}

// Zero-based place of the image in its list, found by id because a number does not give the place
// when an indexed list has gaps: with numbers 1, 4, 7 the image numbered 4 is at position 1. An id
// missing from this list raises, so a record cannot be written over some other row by passing the
// wrong type.
int PositionOf(const CImagesList& list, const CObjectID& image)
{
    const int count = list.GetCountOfType(kTypeKey);
    for (int i = 0; i < count; ++i)
        if (list.GetImageOfType(i, kTypeKey).Id == image)
            return i;
    THROW_HR(E_INVALIDARG);
}

// Touches crop, colour correction and chroma only; rotation, faces, details and the rest of the
// record stay as the caller has them. Code that has its own processing settings must copy them in
// after this call, or they are overwritten.
void ResetSettings(CImageRecord& record)
{
    const NewImageDefaults& defaults = GetNewImageDefaults();
    record.Crop = defaults.CropScale;
    record.ColorCorrection = defaults.ColorCorrection;
    record.Chroma = defaults.Chroma;
}

} // namespace

CImagesWkz::CImagesWkz(CWkzStoreContext& context, CImageListsWkz& lists, DocumentImageCache& cache,
                       std::recursive_mutex& lock, CImagesWkzJob job)
    : m_context(context), m_lists(lists), m_cache(cache), m_lock(lock), m_job(std::move(job))
{
    // The hooks capture this part by bare pointer, so they must not outlive it; the destructor
    // clears each of them.
    m_context.hooks.imageExists = [this](const CObjectID& image) { return ImageExists(image); };
    m_context.hooks.individualImageCount = [this] { return GetImageCount(ImageTypeIndividual); };
    m_context.hooks.individualImageByNumber = [this](int number) {
        return GetImageByNumber(number, ImageTypeIndividual);
    };
    PartsOfStores()[&m_context.GetStore()] = this;
}

// Undoes the constructor's registrations. Without the erase PartOfStore would hand other stores a
// dangling pointer, and without the resets the context would call into a destroyed part.
CImagesWkz::~CImagesWkz()
{
    PartsOfStores().erase(&m_context.GetStore());
    m_context.hooks.imageExists = nullptr;
    m_context.hooks.individualImageCount = nullptr;
    m_context.hooks.individualImageByNumber = nullptr;
}

// Anything but the group type, 0 included, gives the individual storage.
QString CImagesWkz::ImageStorageName(int imageType)
{
    return imageType == ImageTypeGroup ? QStringLiteral("@Images-Group") : QStringLiteral("@Images-Individual");
}

// The image storages

void CImagesWkz::LoadImageLists()
{
    LoadImageList(ImageTypeIndividual);
    LoadImageList(ImageTypeGroup);
}

void CImagesWkz::SaveImageLists()
{
    SaveImageList(ImageTypeIndividual);
    SaveImageList(ImageTypeGroup);
}

// Drops cached pictures together with the records, so a picture of the old content cannot be
// served for an id that is loaded afterwards. No event is fired and the job is not marked changed.
void CImagesWkz::ClearImageLists()
{
    m_cache.Clear();
    for (auto& entry : m_lists.GetLists())
        entry.second.Clear();
    m_lists.Clear();
}

// A store schema word of an unknown major version is refused like a list of one: opening
// such a file empty would drop its images at the next save.
void CImagesWkz::LoadImageList(int imageType)
{
    // A job without this stream is no error: the list simply stays as it is.
    StreamPtr stream = m_context.OpenStoredStream(ImageStorageName(imageType), kListStream);
    if (!stream)
        return;
    ArchiveStream ar(std::move(stream));
    // Only the high byte, the major version, is compared: 0x0105 gives 1 as 0x0100 does and is
    // read, while 0x0200 gives 2 and is refused.
    if ((ar.ReadSchema() >> 8) != (kListSchema >> 8))
        THROW_BAD_SCHEMA();
    CImagesList& list = m_lists.GetImagesList(imageType);
    ReadImagesList(ar, list, imageType == ImageTypeGroup, kTypeKey);
    // What was just read equals what is stored, so the list starts out unchanged.
    list.SetChanged(false);
}

// Writes the list whether or not it is marked changed. The lock is held from opening the storage
// until the stream is written; it is recursive, so a caller that already holds it on the same
// thread can come through here.
void CImagesWkz::SaveImageList(int imageType)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const StoragePtr storage = OpenImageStorage(imageType, true);
    CImagesList& list = m_lists.GetImagesList(imageType);
    // The schema word goes first because LoadImageList checks it before it reads a record. The
    // type key and the group flag must be the same in both directions.
    m_context.WriteWholeStream(storage, kListStream, [&](Archive& ar) {
        ar.WriteSchema(kListSchema);
        WriteImagesList(ar, list, imageType == ImageTypeGroup, kTypeKey);
    });
    // Reached only when the write did not throw, so a failed save leaves the list marked as
    // changed.
    list.SetChanged(false);
}

StoragePtr CImagesWkz::OpenImageStorage(int imageType, bool create)
{
    return OpenImageStorageOf(m_context.GetRootStorage(), imageType, create);
}

StoragePtr CImagesWkz::OpenImageStorageOf(const StoragePtr& root, int imageType, bool create)
{
    return m_context.OpenStorage(root, ImageStorageName(imageType), create);
}

// Counts, numbers and lookups

int CImagesWkz::GetImageCount(int imageType)
{
    return m_lists.GetImagesList(NormalType(imageType)).GetCountOfType(kTypeKey);
}

// Returns a copy, and a default record for an unknown image, so callers that must tell the two
// apart should ask ImageExists first.
CImageRecord CImagesWkz::GetImageRecord(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record ? *record : CImageRecord();
}

CStringA CImagesWkz::GetImageGID(const CObjectID& image)
{
    CImageRecord* record = m_lists.FindRecord(image);
    return record ? GetObjectGid(*record) : CStringA();
}

// Searches the lists of all types in turn. HasGid is asked before FindByGid, so the search moves
// on to the next list on a miss; an empty id means no list has it.
CObjectID CImagesWkz::FindImageByGID(const CStringA& gid)
{
    for (const auto& entry : m_lists.GetLists())
        if (entry.second.HasGid(gid))
            return entry.second.FindByGid(gid).Id;
    return CObjectID();
}

CObjectID CImagesWkz::FindImageByKey(const CStringW& key)
{
    for (const auto& entry : m_lists.GetLists())
        if (entry.second.HasKey(key))
            return entry.second.FindByKey(key).Id;
    return CObjectID();
}

CStringW CImagesWkz::GetImageKey(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record ? record->Key : CStringW();
}

// Not a pure read: an image without a key gets one here, which also fires a change event and marks
// the job changed.
CStringW CImagesWkz::GetOrCreateImageKey(const CObjectID& image)
{
    const CImageRecord& record = m_lists.GetRecord(image);
    if (!record.Key.empty())
        return record.Key;
    return RenewImageKey(image);
}

// Changes a copy and puts it back through ReplaceRecord instead of editing the key in place,
// because the list also answers lookups by key. The event comes after the replacement, so a
// listener already reads the new key.
CStringW CImagesWkz::RenewImageKey(const CObjectID& image)
{
    const int type = m_lists.FindImageType(image);
    CImageRecord record = m_lists.GetRecord(image);
    record.Key = MakeRandomKey();
    ReplaceRecord(type, record);
    m_context.FireEvent(ImageChangedEvent(image, record.Number));
    m_context.SetDirty();
    return record.Key;
}

bool CImagesWkz::IsImageDuplicate(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record && (record->Flags & ImageFlagDuplicate);
}

QList<CObjectID> CImagesWkz::GetImagesOfType(int imageType)
{
    const CImagesList& list = m_lists.GetImagesList(NormalType(imageType));
    const int count = list.GetCountOfType(kTypeKey);
    QList<CObjectID> ids;
    ids.reserve(count);
    for (int i = 0; i < count; ++i)
        ids.append(list.GetImageOfType(i, kTypeKey).Id);
    return ids;
}

bool CImagesWkz::ImageExists(const CObjectID& image)
{
    return !image.IsEmpty() && m_lists.FindRecord(image) != nullptr;
}

// Numbers start at 1, so 0 and negative values are refused without a lookup. In an indexed list a
// number within the range can still be invalid, as nothing fills the gaps.
bool CImagesWkz::IsValidImageNumber(int number, int imageType)
{
    return number > 0 && m_lists.GetImagesList(NormalType(imageType)).HasNumber(number, kTypeKey);
}

int CImagesWkz::GetImageType(const CObjectID& image)
{
    return m_lists.FindImageType(image);
}

bool CImagesWkz::IsBlankImage(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record && (record->Flags & ImageFlagBlank);
}

bool CImagesWkz::HasAlphaChannel(const CObjectID&)
{
    return false;
}

bool CImagesWkz::IsLinkedImage(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record && (record->Flags & ImageFlagLinked);
}

CStringW CImagesWkz::GetImagePath(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record ? record->File : CStringW();
}

// An unknown image gives 0, which IsValidImageNumber never accepts.
int CImagesWkz::GetImageNumber(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    return record ? int(record->Number) : 0;
}

CObjectID CImagesWkz::GetImageByNumber(int number, int imageType)
{
    const CImagesList& list = m_lists.GetImagesList(NormalType(imageType));
    return list.HasNumber(number, kTypeKey) ? list.FindByNumber(number, kTypeKey).Id : CObjectID();
}

QList<CObjectID> CImagesWkz::FindImageByFileName(const CStringW& text, int imageType)
{
    return m_lists.GetImagesList(NormalType(imageType)).FindByFileName(text, kTypeKey);
}

// A null maskPath keeps the stored mask name, whereas a pointer to an empty string clears it. An
// unknown image returns false and changes nothing.
bool CImagesWkz::SetImageFileNames(const CObjectID& image, const CStringW& path, const CStringW* maskPath)
{
    const CImageRecord* found = m_lists.FindRecord(image);
    if (!found)
        return false;
    // Works on a copy since the found record lives in the list that ReplaceRecord is about to
    // rewrite.
    CImageRecord record = *found;
    record.File = path;
    if (maskPath)
        record.MaskFile = *maskPath;
    ReplaceRecord(m_lists.FindImageType(image), record);
    m_context.SetDirty();
    return true;
}

CImageFileNames CImagesWkz::GetImageFileNames(const CObjectID& image, bool namesOnly)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record)
        return CImageFileNames();
    // File titles; a linked image's file names when asked for names. A mask of an image that
    // is not linked comes as stored.
    const bool linked = (record->Flags & ImageFlagLinked) != 0;
    // For a linked "D:\in\cat.jpg" this gives "cat.jpg" when namesOnly is set and "cat" otherwise;
    // an image that is not linked gives "cat" either way.
    const auto name = [&](const CStringW& path) {
        return linked && namesOnly ? GetPathFileName(path) : GetPathFileTitle(path);
    };
    CStringW mask;
    if (!record->MaskFile.empty())
        mask = linked ? name(record->MaskFile) : record->MaskFile;
    return {name(record->File), mask};
}

QList<CImageFace> CImagesWkz::GetImageFaceRecords(const CObjectID& image, bool& faceControl)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    // The face-control flag stands while no detection has examined the image.
    faceControl = record && record->FacesNotExamined;
    return record ? record->Faces : QList<CImageFace>();
}

// An empty face list counts as a result too: it clears the not-examined flag, so
// GetImageFaceRecords reports no face control from then on.
void CImagesWkz::SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces)
{
    CImageRecord& record = m_lists.GetRecord(image);
    record.Faces = faces;
    record.FacesNotExamined = false;
    // The record was edited in place, behind the list's back, so the list has to be told that it
    // changed.
    m_lists.GetListOf(image).SetChanged();
    m_context.SetDirty();
    m_context.FireEvent(ImageFaceChangeEvent(image, false));
}

// Adding, replacing and removing

bool CImagesWkz::Follow() const
{
    // Tests the callback before calling it, as calling an empty std::function throws. A job that
    // supplies none does not follow.
    return m_job.followImportedImages && m_job.followImportedImages();
}

// A wanted id the job already holds would give two images one sub-storage: a fresh one
// is taken instead.
CObjectID CImagesWkz::NewImageId(const CStringW& wanted)
{
    const CObjectID id(wanted);
    if (!id.IsEmpty() && !m_lists.FindRecord(id))
        return id;
    return NewGuidId();
}

// Finds the row by the record's id, so the id must be unchanged and imageType must be the list
// that holds it; otherwise PositionOf raises. It fires no event and does not mark the job changed,
// which is left to the caller.
void CImagesWkz::ReplaceRecord(int imageType, const CImageRecord& record)
{
    CImagesList& list = m_lists.GetImagesList(imageType);
    list.ReplaceAt(PositionOf(list, record.Id), record, kTypeKey);
}

// Call it only once the record is in its list: the match hook gets just the number and listeners
// may look the image up. Group images are not passed to the match hook, and imageMatch may be
// null.
void CImagesWkz::Announce(const CObjectID& image, int number, int imageType)
{
    m_context.FireEvent(ImageAddedEvent(image, number, Follow()));
    if (imageType == ImageTypeIndividual && m_context.imageMatch)
        m_context.imageMatch->MatchImageAdded(number);
    m_context.SetDirty();
}

CObjectID CImagesWkz::AddNewRecord(int imageType, LONG number, const Stored& stored, const CNewImageInfo& info,
                                   bool linked, const CImageProcessing& processing)
{
    CImageRecord record;
    record.Number = number;
    // An empty stored id means that no picture was written. The image still gets a record, flagged
    // blank, and a fresh id of its own.
    const bool blank = stored.id.IsEmpty();
    record.Id = blank ? NewGuidId() : stored.id;
    record.Key = stored.key.empty() ? MakeRandomKey() : stored.key;
    record.File = info.Path;
    record.MaskFile = info.MaskPath;
    record.Created = info.Created;
    // A creation stamp brought along by the caller is kept; only an unstamped one is filled in.
    if (record.Created.Unstamped)
        record.Created.StampIfAbsent();
    record.Flags = (blank ? DWORD(ImageFlagBlank) : 0) | ImageFlagInLab;
    ResetSettings(record);
    // Only a linked image takes the processing into its record; for a stored one the settings were
    // handed to StoreNewImage along with the picture. This follows ResetSettings so that the
    // copied values win over the defaults.
    if (linked) {
        record.Flags |= ImageFlagLinked;
        processing.CopyToImageRecord(record);
    }
    m_lists.GetImagesList(imageType).Add(record, kTypeKey);
    Announce(record.Id, record.Number, imageType);
    return record.Id;
}

// Raises the number of each image from position on by one. It runs from the last image down so
// that every new number is already free: with numbers 1, 2, 3 and position 1, 3 becomes 4 and then
// 2 becomes 3. Going upwards, two images would share number 3 for a while. A position equal to the
// count moves nothing.
void CImagesWkz::MakeRoomAt(int imageType, int position)
{
    CImagesList& list = m_lists.GetImagesList(imageType);
    for (int i = list.GetCountOfType(kTypeKey) - 1; i >= position; --i) {
        CImageRecord record = list.GetImageOfType(i, kTypeKey);
        const LONG old = record.Number;
        ++record.Number;
        list.ReplaceAt(i, record, kTypeKey);
        if (imageType == ImageTypeIndividual && m_context.imageMatch)
            m_context.imageMatch->MatchImageRenumbered(record.Number, old);
    }
}

// Inserts at a zero-based position and derives the number from it, so it suits lists numbered
// without gaps. With three images, position 1 gives the new one number 2 and the old 2 and 3
// become 3 and 4; position -1 or 9 is taken as 3, which appends it as number 4.
CObjectID CImagesWkz::InsertNewImageRecord(int imageType, int position, const Stored& stored,
                                           const CNewImageInfo& info, bool linked,
                                           const CImageProcessing& processing)
{
    CImagesList& list = m_lists.GetImagesList(imageType);
    const int count = list.GetCountOfType(kTypeKey);
    if (position < 0 || position > count)
        position = count;
    MakeRoomAt(imageType, position);
    return AddNewRecord(imageType, position + 1, stored, info, linked, processing);
}

// Places a picture under a fixed number and moves no other image. A taken number means
// replacement, and the image already there keeps its id; a free one gets a new record, even if
// that leaves a gap before it.
CObjectID CImagesWkz::PutIndexedImage(int imageType, int number, const Stored& stored,
                                      const CNewImageInfo& info, bool linked, const CImageProcessing& processing)
{
    CImagesList& list = m_lists.GetImagesList(imageType);
    if (list.HasNumber(number, kTypeKey)) {
        const CImageRecord& existing = list.FindByNumber(number, kTypeKey);
        return ReplaceImageAt(imageType, PositionOf(list, existing.Id), stored, info, linked, processing);
    }
    return AddNewRecord(imageType, number, stored, info, linked, processing);
}

// Puts a new picture under an existing image. The record keeps its id, key and number, so
// references to the image stay valid; the id the picture was first stored under does not survive.
CObjectID CImagesWkz::ReplaceImageAt(int imageType, int position, const Stored& stored,
                                     const CNewImageInfo& info, bool linked, const CImageProcessing& processing)
{
    CImagesList& list = m_lists.GetImagesList(imageType);
    CImageRecord record = list.GetImageOfType(position, kTypeKey);
    if (stored.id.IsEmpty())
        record.Flags |= ImageFlagBlank | ImageFlagInLab;
    else
        record.Flags = (record.Flags & ~DWORD(ImageFlagBlank)) | ImageFlagInLab;
    // Cleared for every replacement and set again below only if the new picture is linked, so a
    // stored picture does not inherit the link of the old one.
    record.Flags &= ~DWORD(ImageFlagLinked);
    // The old sub-storage must go first: the new picture's storage then takes over the name of the
    // image's own id. A blank replacement has nothing to rename and ends up without a storage.
    DestroyImageStorage(record.Id);
    if (!stored.id.IsEmpty())
        RenameImageStorage(record.Id, stored.id);
    record.File = info.Path;
    record.MaskFile = info.MaskPath;
    ResetSettings(record);
    if (linked) {
        record.Flags |= ImageFlagLinked;
        processing.CopyToImageRecord(record);
    }
    list.ReplaceAt(position, record, kTypeKey);
    // The id stays the same, so the cache would go on serving the old picture. It is dropped
    // before the event, because listeners may fetch the picture at once.
    m_cache.Remove(record.Id);
    m_context.FireEvent(ImageReplacedEvent(record.Id, record.Number));
    if (imageType == ImageTypeIndividual && m_context.imageMatch)
        m_context.imageMatch->MatchImageChanged(record.Number);
    m_context.SetDirty();
    return record.Id;
}

namespace {

// Bits of addFlags that can be combined: 3 is a linked image with a full-size draft, 5 a linked
// one whose pictures are made without processing.
constexpr int kAddLinked = 1;
constexpr int kAddFullSizeDraft = 2;
constexpr int kAddNoProcessing = 4;

CImageProcessing ProcessingOf(const CImageProcessing* processing)
{
    return processing ? *processing : CImageProcessing();
}

} // namespace

CObjectID CImagesWkz::AddImageFile(const QString&, const QString&, const QImage&, const QString&, const CObjectID&)
{
    return CObjectID();
}

CObjectID CImagesWkz::AddIndexedImage(int imageType, int number, const CNewImageInfo& info, int addFlags,
                                      const CImageProcessing* processing)
{
    imageType = NormalType(imageType);
    const CImageProcessing settings = ProcessingOf(processing);
    const bool linked = (addFlags & kAddLinked) != 0;
    // The picture is stored before any record is touched, so if this throws the list and its
    // numbers are as before.
    const Stored stored = StoreNewImage(imageType, info.Bitmap, CObjectID(info.GlobalId), info.Key, linked, settings,
                                        !(addFlags & kAddFullSizeDraft));
    return PutIndexedImage(imageType, number, stored, info, linked, settings);
}

CObjectID CImagesWkz::AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                               const CImageProcessing* processing)
{
    imageType = NormalType(imageType);
    const CImageProcessing settings = ProcessingOf(processing);
    const bool linked = (addFlags & kAddLinked) != 0;
    // Two sets of settings on purpose: with the no-processing bit the pictures are made with
    // neutral settings, yet a linked image's record still receives the caller's real ones through
    // InsertNewImageRecord.
    const CImageProcessing pictureSettings = (addFlags & kAddNoProcessing) ? CImageProcessing() : settings;
    const Stored stored = StoreNewImage(imageType, info.Bitmap, CObjectID(info.GlobalId), info.Key, linked,
                                        pictureSettings, !(addFlags & kAddFullSizeDraft));
    return InsertNewImageRecord(imageType, position, stored, info, linked, settings);
}

CObjectID CImagesWkz::ReplaceImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                                   const CImageProcessing* processing)
{
    imageType = NormalType(imageType);
    // The image must be there before its new pictures are written.
    m_lists.GetImagesList(imageType).GetImageOfType(position, kTypeKey);
    const CImageProcessing settings = ProcessingOf(processing);
    const bool linked = (addFlags & kAddLinked) != 0;
    const Stored stored = StoreNewImage(imageType, info.Bitmap, CObjectID(info.GlobalId), info.Key, linked, settings,
                                        !(addFlags & kAddFullSizeDraft));
    return ReplaceImageAt(imageType, position, stored, info, linked, settings);
}

// Copies an image from another open job file, record and storage together. The id is kept, the
// number follows from the position, and the key is renewed only on request. A source that is not a
// registered job file yields an empty id.
CObjectID CImagesWkz::AddImageFromBitmap(int position, CTheDocumentImpl& source, const CObjectID& sourceImage,
                                         bool renewKey)
{
    CImagesWkz* other = PartOfStore(source);
    if (!other)
        return CObjectID();
    const int type = other->m_lists.FindImageType(sourceImage);
    CImageRecord record = other->m_lists.GetRecord(sourceImage);
    if (m_lists.FindRecord(record.Id))
        THROW_HR(E_INVALIDARG); // the same image twice would share one sub-storage
    // A blank image has no pictures to copy. The copy is done before MakeRoomAt, so a failure here
    // leaves the numbers of the existing images alone.
    if (!(record.Flags & ImageFlagBlank))
        CopyImageStorageFrom(*other, sourceImage);
    CImagesList& list = m_lists.GetImagesList(type);
    const int count = list.GetCountOfType(kTypeKey);
    if (position < 0 || position > count)
        position = count;
    MakeRoomAt(type, position);
    record.Number = position + 1;
    if (renewKey)
        record.Key = MakeRandomKey();
    list.Add(record, kTypeKey);
    Announce(record.Id, record.Number, type);
    return record.Id;
}

// Takes over a record as it is, with its id, key and number. It makes no room and checks no
// number, so the caller must choose one that fits the list.
CObjectID CImagesWkz::InsertImage(CTheDocumentImpl& source, const CImageRecord& record)
{
    // A job file's records do not carry their type: the source knows it.
    int type = source.GetImageType(record.Id);
    // Falls back to the type in the record when the source does not know the image; if that is 0
    // as well, the image becomes an individual one.
    if (type == 0)
        type = NormalType(int(record.Type));
    if (m_lists.FindRecord(record.Id))
        THROW_HR(E_INVALIDARG);
    if (!(record.Flags & ImageFlagBlank)) {
        if (CImagesWkz* other = PartOfStore(source)) {
            CopyImageStorageFrom(*other, record.Id);
        } else {
            // The source is no job file, so there is no sub-storage to copy: its final picture and
            // adjustments are fetched through the store interface and written here as new
            // pictures.
            const ovuImage::ImagePtr picture = source.GetFinalBitmap(record.Id);
            WriteNewImageBitmaps(record.Id, true, source.GetImageAdjustments(record.Id), picture, type, true);
        }
    }
    m_lists.GetImagesList(type).Add(record, kTypeKey);
    // Announced by hand because Announce would pass on the follow option; here following is off
    // whatever the option says.
    m_context.FireEvent(ImageAddedEvent(record.Id, record.Number, false));
    if (type == ImageTypeIndividual && m_context.imageMatch)
        m_context.imageMatch->MatchImageAdded(record.Number);
    return record.Id;
}

// Removes one image but leaves the gap in the numbers; RemoveImages closes it afterwards. Type and
// number are read up front because the record is gone by the time the later steps need them. The
// removing event fires while record and storage still exist, the removed event when both are gone.
void CImagesWkz::RemoveImageRecord(const CObjectID& image)
{
    const int type = m_lists.FindImageType(image);
    const LONG number = m_lists.GetRecord(image).Number;
    m_context.FireEvent(ImageRemovingEvent(image, number));
    if (type == ImageTypeIndividual && m_context.imageMatch)
        m_context.imageMatch->MatchImageRemoved(number);
    DestroyImageStorage(image);
    m_lists.GetImagesList(type).RemoveById(image);
    m_cache.Remove(image);
    m_context.FireEvent(ImageRemovedEvent(image, number));
    m_context.SetDirty();
    // Group pages do not outlive their pictures.
    m_context.GetStore().RemoveImageFromGroups(image);
}

int CImagesWkz::RenumberImages(int imageType, int position)
{
    CImagesList& list = m_lists.GetImagesList(imageType);
    QList<std::pair<CObjectID, LONG>> renumbered;
    int before = 0;
    const int count = list.GetCountOfType(kTypeKey);
    for (int i = 0; i < count; ++i) {
        const CImageRecord& record = list.GetImageOfType(i, kTypeKey);
        // Going upwards is right here because numbers only shrink: for 1, 3, 4 the 3 becomes 2,
        // and the 4 then takes the 3 just given up. Images whose number already fits are skipped
        // and get no event.
        if (record.Number == i + 1)
            continue;
        // Copied first, as the reference points into the list that ReplaceAt changes.
        CImageRecord copy = record;
        copy.Number = i + 1;
        list.ReplaceAt(i, copy, kTypeKey);
        renumbered.append({copy.Id, copy.Number});
        if (i < position)
            ++before;
    }
    m_context.SetDirty();
    // The match table holds the individual images only.
    if (imageType == ImageTypeIndividual && m_context.imageMatch)
        m_context.imageMatch->RenumberMatchImages();
    // Events wait until the whole list and the match table are renumbered, so no listener sees a
    // half-finished numbering.
    for (const auto& [id, number] : renumbered)
        m_context.FireEvent(ImageChangedEvent(id, number));
    return before;
}

void CImagesWkz::RemoveImage(const CObjectID& image)
{
    RemoveImages({image});
}

void CImagesWkz::RemoveImages(const QList<CObjectID>& images)
{
    std::set<int> types;
    for (const CObjectID& image : images) {
        // The type has to be noted before the removal, since it is looked up through the record.
        // Collecting the types in a set means each list is renumbered once, after all removals,
        // and not once per image.
        types.insert(m_lists.FindImageType(image));
        RemoveImageRecord(image);
    }
    for (const int type : types) {
        // In an indexed type the number is the image's fixed place, so the gap stays.
        if (m_job.indexedImages && m_job.indexedImages(type))
            continue;
        int& position = GetImageImportSettings().position;
        position -= RenumberImages(type, position);
    }
}

// Makes the copy as if it were a new image and then puts the source's settings on it. The crop,
// colour, chroma and rotation settings are copied in any case; copyAll adds details, extras and,
// in a list without indexing, the match. A blank image is not duplicated: the empty id is returned
// before the import start event fires.
CObjectID CImagesWkz::DuplicateImage(const CObjectID& image, bool copyAll)
{
    const CImageRecord source = m_lists.GetRecord(image);
    if (source.Flags & ImageFlagBlank)
        return CObjectID();
    const int type = m_lists.FindImageType(image);
    m_context.FireEvent(ImageImportStartEvent());

    const CObjectID id = NewGuidId();
    // The pictures are copied under the new id first, so the Stored value below describes a
    // finished storage just as StoreNewImage would return it.
    CopyImageStorage(id, image);
    const Stored stored{id, MakeRandomKey(), nullptr};
    CNewImageInfo info;
    info.Path = source.File;
    info.MaskPath = source.MaskFile;
    info.Created = source.Created;
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(source);
    // The copy reads its pictures the way the source does: a stored picture has a final
    // stream, a linked one its file.
    const bool linked = (source.Flags & ImageFlagLinked) != 0;

    // Null for group images as well as for a job without match hooks, so one test covers both
    // cases below.
    CImageMatchHooks* match = type == ImageTypeIndividual ? m_context.imageMatch : nullptr;
    if (match)
        match->SetDuplicating(true);
    try {
        if (m_job.indexedImages && m_job.indexedImages(type)) {
            // The copy goes behind the last used number. For individual images with a match table
            // that is the last entry holding an image, otherwise the last record of the list:
            // numbers 1, 4, 7 give 8, and with none found it stays 1.
            int number = 1;
            if (match) {
                CTheDocumentImpl& store = m_context.GetStore();
                for (const CObjectID& entry : store.GetMatchEntries())
                    if (store.HasMatchImage(entry))
                        number = store.GetMatchImageNumber(entry) + 1;
            } else {
                const CImagesList& list = m_lists.GetImagesList(type);
                const int count = list.GetCountOfType(kTypeKey);
                if (count > 0)
                    number = list.GetImageOfType(count - 1, kTypeKey).Number + 1;
            }
            PutIndexedImage(type, number, stored, info, linked, processing);
        } else {
            const CImagesList& list = m_lists.GetImagesList(type);
            // Directly behind the source: a source at position 1 puts the copy at position 2 with
            // number 3, and the former number 3 becomes 4.
            InsertNewImageRecord(type, PositionOf(list, image) + 1, stored, info, linked, processing);
            if (copyAll && match) {
                CTheDocumentImpl& store = m_context.GetStore();
                const CObjectID from = store.GetImageMatchEntry(image);
                // Read back from the list, as the number was only settled by the insertion; the
                // match calls address the copy by it.
                const int number = GetImageNumber(id);
                if (!from.IsEmpty() && store.IsMatched(from)) {
                    if (store.IsMatchedToFolder(from))
                        store.MatchToFolder(number, store.GetMatchFolder(from));
                    else if (store.IsMatchedToItem(from))
                        store.MatchToItem(number, store.GetMatchItem(from));
                    else if (store.IsMatchedToFamily(from))
                        store.MatchToFamily(number, store.GetMatchFamily(from));
                }
            }
        }
    } catch (...) {
        // The duplicating state must be left on this path too, or the match part would treat later
        // additions as duplicates.
        if (match)
            match->SetDuplicating(false);
        throw;
    }
    if (match)
        match->SetDuplicating(false);

    // Fetched again because the insertion assigned the number and reset crop, colour correction
    // and chroma to the defaults; the source's values can only go on now.
    CImageRecord copy = m_lists.GetRecord(id);
    copy.Flags |= ImageFlagDuplicate;
    if (source.Flags & ImageFlagHasProcessing)
        processing.CopyToImageRecord(copy);
    if (copyAll) {
        copy.Details = source.Details;
        copy.Extras = source.Extras;
    }
    copy.Crop = source.Crop;
    copy.ColorCorrection = source.ColorCorrection;
    copy.Chroma = source.Chroma;
    copy.Rotation = source.Rotation;
    // Only these two flags are taken from the source. The others keep what the insertion set, such
    // as the linked and in-lab flags.
    copy.Flags |= source.Flags & (ImageFlagMaskOn | ImageFlagBackgroundOn);
    // Written back before the events below, so listeners that read the copy find its final
    // settings.
    ReplaceRecord(type, copy);
    if (copyAll) {
        // One change for the detail values, one for the named extras, as their setters send.
        m_context.FireEvent(ImageChangedEvent(id, copy.Number));
        m_context.FireEvent(ImageChangedEvent(id, copy.Number));
    }
    m_context.FireEvent(ImageCropScaleChangeEvent(id, false, CStringW()));
    m_context.FireEvent(ImageColorCorrectChangeEvent(id, false));
    m_context.FireEvent(ImageChromaKeyChangeEvent(id, false));
    m_context.FireEvent(ImageRotationChangeEvent(id, false));
    m_context.SetDirty();
    m_context.FireEvent(ImageImportStopEvent(true));
    return id;
}
