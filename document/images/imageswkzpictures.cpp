/*
 * Stores an image's pictures in the job file and hands them out again in the forms callers ask
 * for. A new or replaced picture becomes a reduced, processed draft and, where the image keeps
 * one, a processed final picture, each a stream in the image's own sub-storage. Reading takes the
 * raw bytes under the image lock and decodes them after it is released; drafts then go through the
 * bitmap cache, which supplies the kind asked for. A linked image takes its full picture from a
 * file found by the path search and stores only a draft. Methods that change a picture bring
 * streams and cache up to date before they fire their event.
 */
#include "document/images/imageswkz.h"

#include "document/images/finalpicturereader.h"
#include "document/images/imageoperations.h"
#include "document/images/storedpicture.h"
#include "document/store/documentruntime.h"
#include "document/store/imageevents.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"
#include "imaging/picturerefusal.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagepages.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace {

// A picture stream: "<ovu>\0" | u16 schema 0x0100 | the engine's own picture form
const char kPictureMarker[6] = {'<', 'o', 'v', 'u', '>', '\0'};
// Written whole, but only the high byte is compared on reading: streams marked 0x0100 or 0x0107
// are accepted, 0x0200 is refused. A change that older readers cannot follow must therefore raise
// the high byte.
constexpr WORD kPictureSchema = 0x0100;

// STGM_CREATE replaces an element that already has the name, so creating a sub-storage twice for
// one id discards the first one's streams. Compound storage demands exclusive sharing for elements
// opened inside another storage.
constexpr DWORD kCreateElement = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

QString SubStorageName(const CObjectID& image)
{
    return QLatin1Char('-') + image.toQString();
}

// Turns a failed engine call into an exception. Success codes other than S_OK pass, because FAILED
// looks only at the sign of the result.
void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

std::shared_ptr<ovuImage::IImageExtended> Extended(const ovuImage::ImagePtr& picture)
{
    std::shared_ptr<ovuImage::IImageExtended> extended;
    Check(ovuImage::QueryInterface(picture, &extended));
    return extended;
}

// The caller chooses the code and name of the exception. A creation that reports success but
// leaves the pointer null counts as a failure too, so the result can be used without a check.
ovuImage::ImagePtr NewPicture(HRESULT failure, const char* name)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        throw CMyException(failure, name, "imageswkz", __LINE__);
    return picture;
}

// Writes from the stream's current position and cuts nothing off behind it. A caller that reuses
// an existing stream has to rewind it first and truncate it afterwards, as RewriteImageBitmaps
// does.
void SavePicture(const StreamPtr& stream, const ovuImage::ImagePtr& picture)
{
    ArchiveStream ar(stream);
    ar.Write(kPictureMarker, sizeof(kPictureMarker));
    ar.WriteSchema(kPictureSchema);
    Check(Extended(picture)->SaveToStream(stream.get(), 0));
}

// The factor that brings a picture within a byte budget of 24-bit pixels: never above 1,
// and 1 for a budget of 0 (no reduction).
double ReductionFactor(DWORD budget, const QSize& size)
{
    // An empty or invalid size would lead to a division by zero below; it is answered as no
    // reduction.
    if (budget == 0 || size.width() < 1 || size.height() < 1)
        return 1.0;
    // The square root is there because the factor applies to both sides. A 2000 x 2000 picture
    // takes 12,000,000 bytes; with a budget of 3,000,000 the ratio is 0.25 and the factor 0.5,
    // giving 1000 x 1000, which is exactly the budget.
    const double factor = std::sqrt(double(budget) / (double(size.width()) * double(size.height()) * 3.0));
    return std::min(1.0, factor);
}

QImage Scaled(const QImage& image, double factor)
{
    if (image.isNull() || factor == 1.0)
        return image;
    // Each side keeps at least one pixel: 1000 x 1 at a factor of 0.5 becomes 500 x 1, where plain
    // truncation would give a height of 0 and an empty picture.
    const QSize size(std::max(1, int(image.width() * factor)), std::max(1, int(image.height() * factor)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A linked file read by Qt's reader at a reduced size; null when it is missing, unreadable
// or empty.
QImage ReadFileScaled(const QString& path, double factor)
{
    if (path.isEmpty())
        return QImage();
    ovuImage::BoundedImageReader bounded(path);
    QImageReader& reader = bounded.reader();
    // The orientation noted in the file is not applied, so size and pixels are those stored;
    // callers add the orientation kept in the image record themselves.
    reader.setAutoTransform(false);
    // The page has to be chosen before the size is asked, since both the size and the read refer
    // to the reader's current page.
    SeekLargestPage(reader);
    const QSize full = reader.size();
    if (full.width() < 1 || full.height() < 1)
        return QImage();
    // Scaling is asked of the reader before it reads, so the full picture need not be held here.
    // The factor is not limited: one above 1 enlarges.
    if (factor != 1.0)
        reader.setScaledSize(QSize(std::max(1, int(full.width() * factor)), std::max(1, int(full.height() * factor))));
    QImage read = reader.read();
    // As every load of the engine: a picture with its own colour profile shows in sRGB.
    ConvertFileToSrgb(read, path);
    return read;
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

QString CImagesWkz::FinalStreamName() { return QStringLiteral("@Bitmap-Final"); }
QString CImagesWkz::DraftStreamName() { return QStringLiteral("@Bitmap-Draft"); }

// The image's own key wins when it is switched on; otherwise the store's draft key for this image
// applies. Cached drafts and final pictures both take their key from here, so they agree.
ChromaKey CImagesWkz::ChromaKeyOf(const CImageRecord& record)
{
    return record.Chroma.IsOn ? record.Chroma : m_context.GetStore().GetDraftChromaKey(record.Id);
}

// Writing pictures

ovuImage::ImagePtr CImagesWkz::MakeDraft(const ovuImage::ImagePtr& bitmap, int imageType, bool reduce,
                                         const CImageProcessing& processing)
{
    // A budget of 0, which keeps the full size, results when the caller wants no reduction and
    // also when the job supplies no budget function.
    const DWORD budget = reduce && m_job.draftBudget ? m_job.draftBudget(imageType) : 0;
    ovuImage::ImagePtr draft = ShrinkBitmapRgb24(bitmap, budget, true);
    if (!draft)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    // Sharpening is left out of drafts only; MakeFinal applies the processing in full. It is
    // switched off in a copy, so the caller's settings stay as they are for the final picture.
    CImageProcessing unsharpened = processing;
    unsharpened.Sharpen.On = false;
    ApplyImageProcessing(draft, unsharpened);
    return draft;
}

// The budget is the same for all image types, unlike that of a draft, and 0 keeps the full size.
// The processing is applied in place to the picture returned.
ovuImage::ImagePtr CImagesWkz::MakeFinal(const ovuImage::ImagePtr& bitmap, const CImageProcessing& processing)
{
    const DWORD budget = m_job.finalBudget ? m_job.finalBudget() : 0;
    ovuImage::ImagePtr final = ShrinkBitmapRgb24(bitmap, budget, processing.HasProcessing());
    if (!final)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    ApplyImageProcessing(final, processing);
    return final;
}

ovuImage::ImagePtr CImagesWkz::WriteNewImageBitmaps(const CObjectID& image, bool noFinal,
                                                    const CImageProcessing& processing,
                                                    const ovuImage::ImagePtr& bitmap, int imageType,
                                                    bool reduceDraft)
{
    if (!bitmap)
        return nullptr;
    // The draft is made before the lock is taken, so its pixel work holds up no other reader. It
    // is also returned, which spares the caller a decode of what was just written.
    const ovuImage::ImagePtr draft = MakeDraft(bitmap, imageType, reduceDraft, processing);
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const StoragePtr storage = OpenImageStorage(imageType, true);
    StoragePtr pictures;
    HRESULT hr = storage->CreateStorage(SubStorageName(image), kCreateElement, &pictures);
    if (FAILED(hr))
        THROW_HR(hr);
    if (!noFinal)
        SavePicture(CreateJobStream(pictures, FinalStreamName()), MakeFinal(bitmap, processing));
    SavePicture(CreateJobStream(pictures, DraftStreamName()), draft);
    return draft;
}

CImagesWkz::Stored CImagesWkz::StoreNewImage(int imageType, const ovuImage::ImagePtr& bitmap, const CObjectID& image,
                                             const CStringW& key, bool noFinal, const CImageProcessing& processing,
                                             bool reduceDraft)
{
    Stored stored;
    // A caller without a key gets a random one, and this holds for blank images as well, since the
    // key is set before the early return.
    stored.key = key.empty() ? MakeRandomKey() : key;
    if (!bitmap)
        return stored; // a blank image: no id, no pictures
    // The id has to be settled before anything is written, because it names the sub-storage that
    // receives the pictures.
    stored.id = NewImageId(image.text());
    stored.draft = WriteNewImageBitmaps(stored.id, noFinal, processing, bitmap, imageType, reduceDraft);
    return stored;
}

ovuImage::ImagePtr CImagesWkz::RewriteImageBitmaps(const CObjectID& image, bool linked,
                                                   const CImageProcessing& processing,
                                                   const ovuImage::ImagePtr& bitmap)
{
    // Without a picture nothing is touched: the streams stay as they were, and the null answer
    // tells the caller that there is no new draft.
    if (!bitmap)
        return nullptr;
    const int type = m_lists.FindImageType(image);
    const ovuImage::ImagePtr draft = MakeDraft(bitmap, type, true, processing);
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const StoragePtr pictures = m_context.OpenStorage(OpenImageStorage(type, true), SubStorageName(image), false);
    if (!linked) {
        // An image that was linked until now has no final stream yet, so this one may be created.
        // The sub-storage itself and the draft stream are expected to exist.
        const StreamPtr stream = m_context.OpenStream(pictures, FinalStreamName(), true);
        ArchiveStream ar(stream);
        ar.Seek(0, 0);
        SavePicture(stream, MakeFinal(bitmap, processing));
        // Needed when the new picture is shorter than the old. Writing 300 KB over 500 KB would
        // leave 200 KB of the former picture, and ReadPictureBytes, which reads to the end of the
        // stream, would hand them to the decoder.
        ar.Truncate();
    } else {
        // A linked image keeps no final picture; there may be none to drop.
        DestroyStorageElement(pictures.get(), FinalStreamName());
    }
    const StreamPtr stream = m_context.OpenStream(pictures, DraftStreamName(), false);
    ArchiveStream ar(stream);
    ar.Seek(0, 0);
    SavePicture(stream, draft);
    ar.Truncate();
    return draft;
}

// Replaces the draft alone and leaves a final picture in the same sub-storage untouched. The
// sub-storage must already exist; it is not created here.
void CImagesWkz::RewriteDraftBitmap(const CObjectID& image, const ovuImage::ImagePtr& draft, int imageType)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const StoragePtr pictures =
        m_context.OpenStorage(OpenImageStorage(imageType, true), SubStorageName(image), false);
    SavePicture(CreateJobStream(pictures, DraftStreamName()), draft);
}

void CImagesWkz::CopyImageStorageFrom(CImagesWkz& source, const CObjectID& image)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The type comes from the source's lists, so this job does not need a record of the image yet.
    // The image keeps its id and its type in the copy.
    const int type = source.m_lists.FindImageType(image);
    // The image storage of the source may be created on opening only if that job is writable; a
    // read-only job must not be changed by being copied from.
    const StoragePtr from =
        source.OpenImageStorageOf(source.m_context.GetRootStorage(), type, !source.m_context.IsReadOnly());
    const StoragePtr to = OpenImageStorage(type, true);
    StoragePtr target;
    HRESULT hr = to->CreateStorage(SubStorageName(image), kCreateElement, &target);
    if (FAILED(hr))
        THROW_HR(hr);
    StoragePtr origin;
    hr = from->OpenStorage(SubStorageName(image), STGM_READ | STGM_SHARE_EXCLUSIVE, &origin);
    if (FAILED(hr))
        THROW_HR(hr);
    // Copies the streams as they are, without decoding, so the pictures lose nothing and keep the
    // processing and size they had in the source job.
    hr = origin->CopyTo(target.get());
    if (FAILED(hr))
        THROW_HR(hr);
}

void CImagesWkz::CopyImageStorage(const CObjectID& newImage, const CObjectID& image)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Source and copy lie in the same storage, so the new image is of the old one's type.
    // STGMOVE_COPY leaves the original in place; without that flag the element would be moved.
    const StoragePtr storage = OpenImageStorage(m_lists.FindImageType(image), true);
    const HRESULT hr = storage->MoveElementTo(SubStorageName(image), storage.get(), SubStorageName(newImage),
                                              STGMOVE_COPY);
    if (FAILED(hr))
        THROW_HR(hr);
}

// Neither the rename nor the destroy is checked: a blank image has no pictures to move.
void CImagesWkz::RenameImageStorage(const CObjectID& oldImage, const CObjectID& newImage)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const StoragePtr storage = OpenImageStorage(m_lists.FindImageType(oldImage), true);
    storage->RenameElement(SubStorageName(newImage), SubStorageName(oldImage));
}

void CImagesWkz::DestroyImageStorage(const CObjectID& image)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The type is looked up in the lists, so the pictures have to be destroyed while the image's
    // record is still there.
    const StoragePtr storage = OpenImageStorage(m_lists.FindImageType(image), true);
    DestroyStorageElement(storage.get(), SubStorageName(image));
}

// Reading pictures

// The caller holds the lock while the stream is open.
StreamPtr CImagesWkz::OpenPictureStream(const CObjectID& image, bool finalBitmap)
{
    const int type = m_lists.FindImageType(image);
    const StoragePtr pictures = m_context.OpenStorage(OpenImageStorage(type, false), SubStorageName(image), false);
    const StreamPtr stream = m_context.OpenStream(pictures, finalBitmap ? FinalStreamName() : DraftStreamName(), false);
    ArchiveStream ar(stream);
    char marker[sizeof(kPictureMarker)];
    // A stream too short for the marker is reported as a premature end; one with other bytes in
    // that place fails below as a wrong format.
    if (ar.Read(marker, sizeof(marker)) != sizeof(marker))
        ARCHIVE_EOF();
    if (std::memcmp(marker, kPictureMarker, sizeof(marker)) != 0)
        THROW_MY(E_FAIL, "E_FAIL");
    if ((ar.ReadSchema() >> 8) != (kPictureSchema >> 8))
        THROW_MY(E_FAIL, "E_FAIL");
    // The stream is returned standing behind the six marker bytes and the two of the schema.
    // ReadPictureBytes and StoredDraftSize go on from there and so begin with the engine's own
    // form.
    return stream;
}

QByteArray CImagesWkz::ReadPictureBytes(const CObjectID& image, bool finalBitmap)
{
    // Declared before the stream and so destroyed after it: the stream is closed while the lock is
    // still held. Otherwise another thread could find it still open, and a stream can be open only
    // once.
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    ArchiveStream ar(OpenPictureStream(image, finalBitmap));
    QByteArray bytes;
    char chunk[65536];
    for (DWORD got; (got = ar.Read(chunk, sizeof(chunk))) > 0;)
        bytes.append(chunk, int(got));
    return bytes;
}

// Decoded off the lock: a decode takes far longer than the read, and the store's other
// readers need not wait for it.
ovuImage::ImagePtr CImagesWkz::LoadImageBitmap(const CObjectID& image, bool finalBitmap)
{
    QByteArray bytes = ReadPictureBytes(image, finalBitmap);
    return DecodeStoredPicture(std::move(bytes), StoredPictureName(m_lists.GetRecord(image)));
}

CDraftPictureReader CImagesWkz::GetDraftPictureReader(const CObjectID& image)
{
    // A blank image has no sub-storage to read, so the answer is an empty function, which the
    // caller must test before calling it.
    if (IsBlankImage(image))
        return nullptr;
    // The bytes are read now and the decoding waits until the function is called. It owns its
    // bytes and name, so it needs neither the lock nor the record lists and can be called more
    // than once.
    return [bytes = ReadPictureBytes(image, false), name = StoredPictureName(m_lists.GetRecord(image))] {
        return DecodeStoredPicture(bytes, name);
    };
}

// Whether the image's sub-storage holds the stream; every element is let go before the
// answer, since a stream can be open only once.
bool CImagesWkz::HasPictureStream(const CObjectID& image, int imageType, const QString& stream)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const StoragePtr& root = m_context.GetRootStorage();
    // Each level is looked for before it is opened, so a missing storage answers false and does
    // not end in a failed open.
    if (!StorageHasSubStorage(root.get(), ImageStorageName(imageType)))
        return false;
    const StoragePtr storage = OpenImageStorage(imageType, false);
    const QString name = SubStorageName(image);
    return StorageHasSubStorage(storage.get(), name) &&
           StorageHasStream(m_context.OpenStorage(storage, name, false).get(), stream);
}

void CImagesWkz::RefreshCacheEntry(const CObjectID& image, const ovuImage::ImagePtr& draft)
{
    // An image that is not cached stays out, so rewriting many images does not push the ones in
    // use from the cache. For a cached one, correction, chroma key and rotation are read from the
    // record as it stands, so a caller changing settings must update the record first.
    if (!m_cache.Contains(image))
        return;
    const CImageRecord& record = m_lists.GetRecord(image);
    m_cache.Put(image, draft, record.ColorCorrection, ChromaKeyOf(record), record.Rotation);
}

ovuImage::ImagePtr CImagesWkz::GetCachedBitmap(const CObjectID& image, int kind)
{
    // Kinds run from 0 to 4. A null answer for a valid kind makes GetDraftBitmap load the stored
    // draft.
    if (kind < 0 || kind > 4)
        THROW_HR(E_UNEXPECTED);
    if (IsBlankImage(image))
        return nullptr;
    return m_cache.GetOfKind(image, kind);
}

ovuImage::ImagePtr CImagesWkz::GetDraftBitmap(const CObjectID& image, int kind)
{
    if (IsBlankImage(image))
        return nullptr;
    // The range of the kind is checked by this call, so a wrong one throws before anything is
    // loaded. Only a blank image answers null whatever the kind.
    if (ovuImage::ImagePtr cached = GetCachedBitmap(image, kind))
        return cached;
    const ovuImage::ImagePtr draft = LoadImageBitmap(image, false);
    const CImageRecord& record = m_lists.GetRecord(image);
    m_cache.Put(image, draft, record.ColorCorrection, ChromaKeyOf(record), record.Rotation);
    // Asked a second time because only the draft was put in; the kind the caller wants is made
    // from it by the cache.
    return GetCachedBitmap(image, kind);
}

ovuImage::ImagePtr CImagesWkz::GetImageData(const CObjectID& image)
{
    // A linked image has no final stream, so its file is opened instead, with its mask but without
    // the processing of the record.
    if (IsLinkedImage(image))
        return OpenLinkedImageFile(image, false);
    return LoadImageBitmap(image, true);
}

// The final picture with every setting of the image: its processing, fine rotation, chroma
// key and colour correction, made as the bitmap cache makes its derived pictures.
ovuImage::ImagePtr CImagesWkz::GetFinalBitmap(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record || (record->Flags & ImageFlagBlank))
        return nullptr;
    ovuImage::ImagePtr picture;
    if (record->Flags & ImageFlagLinked) {
        picture = OpenLinkedImageFile(image, true);
    } else {
        picture = LoadImageBitmap(image, true);
        ApplyImageProcessing(picture, CImageProcessing::CopyFromImageRecord(*record));
    }
    if (!picture)
        return nullptr;
    // A cache of one entry that lives only for this call. It derives the picture by the same steps
    // as the shared cache without putting a full-size picture in there in place of drafts.
    DocumentImageCache processed(1);
    processed.Put(image, picture, record->ColorCorrection, ChromaKeyOf(*record), record->Rotation);
    // Only the derived steps are covered. A linked file that is missing or a stream that cannot be
    // read has already thrown above and reaches the caller as an error.
    try {
        return processed.GetImage(image, false);
    } catch (const _com_error&) {
        return nullptr; // a failing step of the engine gives no picture, not an error
    }
}

CFinalPictureReader CImagesWkz::GetFinalPictureReader(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record || (record->Flags & ImageFlagBlank))
        return nullptr;
    CFinalPictureSource source;
    if (record->Flags & ImageFlagLinked) {
        source.File = AsQString(GetLinkedImagePaths(image).first);
        // A missing file is reported here, while the reader is being made, and not later when it
        // runs.
        if (source.File.isEmpty())
            THROW_MY(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE");
    } else {
        // The engine's picture form, read whole here (a stream can be open only once) and
        // decoded by the reader.
        source.Bytes = ReadPictureBytes(image, true);
    }
    // All settings are copied into the source, so a later change of the record does not alter a
    // reader already handed out.
    source.Processing = CImageProcessing::CopyFromImageRecord(*record);
    source.Correction = record->ColorCorrection;
    source.Chroma = ChromaKeyOf(*record);
    source.Rotation = record->Rotation;
    return MakeFinalPictureReader(std::move(source));
}

QSize CImagesWkz::GetBitmapSize(const CObjectID& image, bool finalBitmap)
{
    if (!finalBitmap && !IsBlankImage(image) && !m_cache.Contains(image)) {
        // The stored draft's header tells its size: an export asks it of every picture, and
        // decoding a draft costs far more than its pictures' own work.
        const QSize stored = StoredDraftSize(image);
        if (stored.isValid())
            return stored;
    }
    // Reached for a final picture, a cached or blank image, or a draft whose header tells no size.
    // The final picture is built with all its steps just to be measured, which is costly in a
    // loop.
    return images::PictureSize(finalBitmap ? GetFinalBitmap(image) : GetDraftBitmap(image, 0));
}

QSize CImagesWkz::StoredDraftSize(const CObjectID& image)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    ArchiveStream ar(OpenPictureStream(image, false));
    QByteArray head(20, '\0');
    // A stream with fewer than 20 bytes behind its marker and schema gives an invalid size, and
    // GetBitmapSize then falls back to decoding the draft.
    if (ar.Read(head.data(), DWORD(head.size())) != DWORD(head.size()))
        return QSize();
    return ovuImage::PictureFormSize(head);
}

HRESULT CImagesWkz::IsImageReadable(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record)
        return E_CANNOT_FIND_IMAGE_FILE;
    // The value 1 is S_FALSE: it passes a SUCCEEDED test but differs from S_OK, so callers can
    // tell a blank image from a readable one.
    if (record->Flags & ImageFlagBlank)
        return 1;
    if (record->Flags & ImageFlagLinked) {
        const QString file = AsQString(GetLinkedImagePaths(image).first);
        if (!FileExists(file))
            return E_CANNOT_FIND_IMAGE_FILE;
        // Tests only whether the reader recognises the file, without decoding it. A stored
        // picture, in contrast, is decoded in full below, so that check costs much more.
        return ovuImage::BoundedImageReader(file)->canRead() ? S_OK : E_CANNOT_OPEN_IMAGE_FILE;
    }
    try {
        return LoadImageBitmap(image, true) ? S_OK : E_CANNOT_FIND_IMAGE_FILE;
    } catch (const CMyException& error) {
        // Stored bytes that no longer decode are answered as the SQL store answers them; a
        // failure to read the job file itself goes on to the caller.
        if (error.code != E_CANNOT_OPEN_IMAGE_FILE)
            throw;
        return E_CANNOT_FIND_IMAGE_FILE;
    }
}

QImage CImagesWkz::GetThumbnailImage(const CObjectID& image, bool withProcessing)
{
    const CImageRecord* found = m_lists.FindRecord(image);
    if (!found || (found->Flags & ImageFlagBlank))
        return QImage();
    const CImageRecord record = *found;
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    const int type = m_lists.FindImageType(image);
    if (HasPictureStream(image, type, DraftStreamName())) {
        const QImage draft = BitmapToQImage(LoadImageBitmap(image, false));
        // The stored draft was processed when it was written, so it is the answer with processing
        // as it stands. Without processing only the orientation is taken back, by the -1; other
        // changes to the pixels stay.
        if (!draft.isNull())
            return withProcessing ? draft : ApplyOrientationToQImage(draft, processing, -1);
    }
    const DWORD budget = m_job.draftBudget ? m_job.draftBudget(type) : 0;
    if (record.Flags & ImageFlagLinked) {
        const QString file = AsQString(GetLinkedImagePaths(image).first);
        ovuImage::BoundedImageReader probe(file);
        SeekLargestPage(probe.reader());
        // The size comes from a separate reader, since the factor must be known before the reading
        // starts. An unreadable file gives no valid size, hence a factor of 1, and the read then
        // answers null.
        const QImage read = ReadFileScaled(file, ReductionFactor(budget, probe->size()));
        if (read.isNull())
            return QImage();
        // The file holds the picture without the record's settings, the reverse of a stored draft:
        // the orientation is added when processing is wanted, and nothing is undone otherwise.
        return withProcessing ? ApplyOrientationToQImage(read, processing, 1) : read;
    }
    const QImage full = BitmapToQImage(LoadImageBitmap(image, true));
    const QImage draft = Scaled(full, ReductionFactor(budget, full.size()));
    return withProcessing ? draft : ApplyOrientationToQImage(draft, processing, -1);
}

QImage CImagesWkz::GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing)
{
    const CImageRecord* found = m_lists.FindRecord(image);
    if (!found || (found->Flags & ImageFlagBlank))
        return QImage();
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(*found);
    if (found->Flags & ImageFlagLinked) {
        const QImage read = ReadFileScaled(AsQString(GetLinkedImagePaths(image).first), scale);
        if (read.isNull())
            return QImage();
        // As for thumbnails, a linked file gets its orientation added on request, while a stored
        // final picture has it taken back when processing is not wanted.
        return withProcessing ? ApplyOrientationToQImage(read, processing, 1) : read;
    }
    const QImage full = Scaled(BitmapToQImage(LoadImageBitmap(image, true)), scale);
    return withProcessing ? full : ApplyOrientationToQImage(full, processing, -1);
}

QImage CImagesWkz::GetLargestCachedImage(const CObjectID& image, bool withProcessing)
{
    // Reads the stored final picture or the linked file at full size on each call; the bitmap
    // cache is not consulted.
    return GetOriginalImageScaled(image, 1.0, withProcessing);
}

void CImagesWkz::ReplaceImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& finalBitmap)
{
    const CImageRecord record = m_lists.GetRecord(image);
    const ovuImage::ImagePtr draft = RewriteImageBitmaps(image, (record.Flags & ImageFlagLinked) != 0,
                                                         CImageProcessing::CopyFromImageRecord(record), finalBitmap);
    // With a null picture nothing was rewritten and the cache keeps its entry, yet the event is
    // still fired and the job marked as changed.
    if (draft)
        RefreshCacheEntry(image, draft);
    m_context.FireEvent(ImageReplacedEvent(image, record.Number));
    m_context.SetDirty();
}

// Linked files

// Paths from the job are only looked for beside it: a relative search folder, a file name
// and the job's "#images" folder all stay inside the job's folder.
CStringW CImagesWkz::ResolveImageFile(const CStringW& path)
{
    if (path.empty())
        return CStringW();
    // An absolute path is taken as it stands only while its file exists. Otherwise its folder is
    // dropped and just the file name is searched for, so "/old/pics/a.png" is looked for as
    // "a.png".
    const QString text = AsQString(path);
    if (IsAbsolutePath(text) && FileExists(text))
        return path;
    const QString name = GetPathFileName(text);
    const QString job = m_job.jobPath ? AsQString(m_job.jobPath()) : QString();
    // An untitled job has no folder to search in, so its linked images are found only through an
    // absolute path that still exists.
    if (name.isEmpty() || job.isEmpty())
        return CStringW();
    const QString title = GetPathFileTitle(job);
    QString folder = GetPathFolder(job);
    MakeFullPath(folder);

    const QStringList entries = m_job.imageSearchPaths ? m_job.imageSearchPaths() : QStringList();
    // The folders are tried in the order of the list and the first hit wins; the job's own folder
    // and its "#images" folder come after all of them.
    for (QString entry : entries) {
        if (entry.size() >= 2 && IsSeparator(entry[0]) && IsSeparator(entry[1])) {
            const QString rest = entry.mid(2);
            const int separator = rest.indexOf(QRegularExpression(QStringLiteral("[\\\\/]")));
            // An entry starting with two separators needs a server name and a single separator
            // behind it. For "\\server\share" the separator is found at 6 and the entry is used;
            // "\\server" gives -1 and "\\\share" gives 0, and both are skipped, as is
            // "\\server\\share".
            if (rest.isEmpty() || separator <= 0 || (separator + 1 < rest.size() && IsSeparator(rest[separator + 1])))
                continue;
        }
        // "@+" stands for the job's title: for a job titled Alpha the entry "@+_pics" becomes
        // "Alpha_pics", searched for in the job's folder.
        entry.replace(QStringLiteral("@+"), title);
        QString base;
        if (IsAbsolutePath(entry)) {
            base = entry;
        } else {
            if (entry.size() >= 2 && entry[1] == QLatin1Char(':'))
                continue; // drive-relative
            base = ResolvePathInFolder(folder, entry);
            if (base.isEmpty())
                continue;
        }
        const QString candidate = ResolvePathInFolder(base, name);
        if (FileExists(candidate))
            return AsCString(candidate);
    }
    const QString beside = ResolvePathInFolder(folder, name);
    if (FileExists(beside))
        return AsCString(beside);
    // For the job "/jobs/Alpha" with any extension and the name "a.png" this is
    // "/jobs/Alpha#images/a.png".
    const QString images = ResolvePathInFolder(folder, title + QStringLiteral("#images/") + name);
    if (FileExists(images))
        return AsCString(images);
    return CStringW();
}

CStringW CImagesWkz::ResolveImageFileAnyExtension(const CStringW& path)
{
    const CStringW found = ResolveImageFile(path);
    if (!found.empty())
        return found;
    const QString text = AsQString(path);
    const QString own = GetPathExtension(text);
    // File names on Linux have a case: the extensions are tried as the converters write
    // them, in lower case, then in upper case.
    for (const char* extension : {"png", "jpg", "jpeg", "PNG", "JPG", "JPEG"}) {
        const QString other = QString::fromLatin1(extension);
        // The extension is compared with and without a leading dot. For "a.jpg" both jpg and JPG
        // are passed over, which leaves a.png, a.jpeg, a.PNG and a.JPEG, in that order.
        if (own.compare(other, Qt::CaseInsensitive) == 0 ||
            own.compare(QLatin1Char('.') + other, Qt::CaseInsensitive) == 0)
            continue; // the path itself was tried
        const QString renamed = AddTrailingBackslash(GetPathFolder(text)) + GetPathFileTitle(text) + QLatin1Char('.') + other;
        const CStringW result = ResolveImageFile(AsCString(GetPathFolder(text).isEmpty() ? GetPathFileTitle(text) + QLatin1Char('.') + other : renamed));
        if (!result.empty())
            return result;
    }
    return CStringW();
}

std::pair<CStringW, CStringW> CImagesWkz::GetLinkedImagePaths(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record)
        return {};
    // A mask named in the record whose file is not found comes back empty, just like no mask at
    // all, so callers carry on without one.
    return {ResolveImageFileAnyExtension(record->File),
            record->MaskFile.empty() ? CStringW() : ResolveImageFileAnyExtension(record->MaskFile)};
}

ovuImage::ImagePtr CImagesWkz::OpenLinkedImageFile(const CObjectID& image, bool withProcessing)
{
    const auto [file, mask] = GetLinkedImagePaths(image);
    if (file.empty())
        THROW_MY(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE");
    const ovuImage::ImagePtr picture = NewPicture(E_NOINTERFACE, "E_NOINTERFACE");
    // The engine's words name the file and say what is wrong with it.
    if (const HRESULT hr = picture->LoadFile(AsQString(file), 0); FAILED(hr))
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, ovuImage::TakePictureRefusal(hr, AsQString(file)).sentence);
    if (!mask.empty()) {
        // A mask file that does not load leaves the image without a picture.
        const ovuImage::ImagePtr matte = NewPicture(E_NOINTERFACE, "E_NOINTERFACE");
        if (FAILED(matte->LoadFile(AsQString(mask), 24)) || FAILED(picture->SetMaskImage(matte.get())))
            return nullptr;
    }
    if (withProcessing)
        ApplyImageProcessing(picture, CImageProcessing::CopyFromImageRecord(m_lists.GetRecord(image)));
    return picture;
}

CStringW CImagesWkz::GetLinkedImageFile(const CObjectID& image)
{
    return GetLinkedImagePaths(image).first;
}

bool CImagesWkz::RefreshImage(const CObjectID& image)
{
    // Answers false, with nothing changed, if the image is not linked or its file is missing or
    // does not load. The loading comes before the first write, so the old draft survives a failed
    // refresh.
    const CImageRecord* found = m_lists.FindRecord(image);
    if (!found || !(found->Flags & ImageFlagLinked))
        return false;
    const CImageRecord record = *found;
    const auto [file, mask] = GetLinkedImagePaths(image);
    if (file.empty())
        return false;
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(picture->LoadFile(AsQString(file), 0)))
        return false;
    if (!mask.empty()) {
        ovuImage::ImagePtr matte;
        if (FAILED(ovuImage::CreateImage(&matte)) || FAILED(matte->LoadFile(AsQString(mask), 0)))
            return false;
    }
    const int type = m_lists.FindImageType(image);
    const ovuImage::ImagePtr draft = MakeDraft(picture, type, true, CImageProcessing::CopyFromImageRecord(record));
    // Only the draft is renewed, because a linked image has no final picture in the job.
    RewriteDraftBitmap(image, draft, type);
    RefreshCacheEntry(image, draft);
    m_context.SetDirty();
    m_context.FireEvent(ImageChangedEvent(image, record.Number));
    return true;
}

bool CImagesWkz::RefreshRenamedImage(const CObjectID& image)
{
    const CImageRecord* record = m_lists.FindRecord(image);
    if (!record)
        return false;
    const QString stored = AsQString(record->File);
    QString best = AsQString(ResolveImageFile(record->File));
    // Looks for a file of the same title but another extension that is newer than the one found
    // now. When that one is gone, the null time leaves nothing to compare with.
    const QString newer = images::NewestPictureFile(
        best.isEmpty() ? QDateTime() : QFileInfo(best).lastModified(), [&](const QString& extension) {
            const QString folder = GetPathFolder(stored);
            const QString name = GetPathFileTitle(stored) + QLatin1Char('.') + extension;
            return AsQString(
                ResolveImageFile(AsCString(folder.isEmpty() ? name : AddTrailingBackslash(folder) + name)));
        });
    if (!newer.isEmpty())
        best = newer;
    if (best.isEmpty())
        return false;
    const QString folder = GetPathFolder(stored);
    const CStringW empty;
    // A record that held a bare file name gets a bare one again, so the link still works after the
    // job's folder is moved; a record with a folder gets the path that was found. The new name
    // stays even if the refresh below answers false.
    SetImageFileNames(image, AsCString(folder.isEmpty() ? GetPathFileName(best) : best), &empty);
    return RefreshImage(image);
}

void CImagesWkz::RotateImageOrientation(const CObjectID& image, int step)
{
    CImageRecord& record = m_lists.GetRecord(image);
    if (record.Flags & ImageFlagBlank)
        return;
    const int type = m_lists.FindImageType(image);
    // Loaded before the record is touched: if the draft cannot be read, the orientation in the
    // record still matches the stored picture.
    const ovuImage::ImagePtr draft = LoadImageBitmap(image, false);
    if (!draft)
        return;
    CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    processing.Rotate = OrientationAfterStep(processing, step);
    processing.CopyToImageRecord(record);
    // Brings a step of either sign into 0 to 3: 5 gives 1, and -1 gives 3, because the remainder
    // of a negative number is negative in C++ until 4 is added.
    const int quarters = ((step % 4) + 4) % 4;
    // The draft already has the former orientation in its pixels, so only the step is applied, as
    // a fraction of a full turn: step 1 gives 0.75, step 2 gives 0.5 and step -1 gives 0.25.
    if (quarters != 0)
        Check(draft->Rotate(float(4 - quarters) * 0.25f));
    RewriteDraftBitmap(image, draft, type);
    RefreshCacheEntry(image, draft);
    // Faces found earlier refer to the picture as it lay before the turn, so they are dropped and
    // the image counts as not examined again.
    record.Faces.clear();
    record.FacesNotExamined = true;
    // The record was changed in place through a reference, so its list has to be told of the
    // change explicitly.
    m_lists.GetListOf(image).SetChanged();
    m_context.SetDirty();
    m_context.FireEvent(ImageChangedEvent(image, record.Number));
    m_context.FireEvent(ImageFaceChangeEvent(image, false));
}
