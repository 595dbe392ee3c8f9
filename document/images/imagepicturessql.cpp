// Reading the pictures of an SQL job's images: the stored draft and final pictures, the
// auxiliary renditions as previews, linked files opened whole or for a budget, and the
// bitmap cache of drafts with their corrections.

#include "document/images/finalpicturereader.h"
#include "document/images/imageoperations.h"
#include "document/images/imagepicturessql.h"

#include "document/images/imageprocessing.h"
#include "document/images/imagessql.h"
#include "document/images/storedpicture.h"
#include "document/store/documentruntime.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/bitmapsources.h"
#include "imaging/imagepages.h"
#include "imaging/ovuimage.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"
#include "imaging/picturerefusal.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {
#define QUILLMAR_STATEMENT_TABLE "document/images/imagepicturessql.statements.def"
#include "sql/statementtable.h"

// The source the store's picture failures are raised under.
constexpr const char* kSource = "documentimagessql";

[[noreturn]] void Raise(HRESULT code, const char* name, int line)
{
    throw CMyException(code, name, kSource, line);
}

ovuImage::ImagePtr NewPicture()
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        Raise(E_NOINTERFACE, "E_NOINTERFACE", __LINE__);
    return picture;
}

// The bytes of a blob cell; false for NULL or another kind of value.
bool BlobOf(const sql::Value& value, QByteArray& bytes)
{
    if (value.GetType() != sql::Value::Blob)
        return false;
    bytes = value.BlobMember();
    return true;
}

// A preview rendition of the auxiliary database; null when it does not load, as a rendition
// only stands in for the stored draft, which is read then.
ovuImage::ImagePtr PictureFromBytes(QByteArray bytes)
{
    CBytes_IStream stream(&bytes);
    return LoadImageFromStream(&stream);
}

// A QImage handed to the engine through a PNG file's bytes, stored uncompressed since they
// live only for the load; null when the engine refuses them.
ovuImage::ImagePtr PictureFromQImage(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png", 100))
        return nullptr;
    const ovuImage::ImagePtr picture = NewPicture();
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        Raise(E_NOINTERFACE, "E_NOINTERFACE", __LINE__);
    CBytes_IStream stream(&bytes);
    return SUCCEEDED(extended->LoadFromStream(&stream, 0)) ? picture : nullptr;
}




// The factor that brings a picture of the size to the budget of 24-bit pixels; it enlarges
// a picture smaller than the budget.
double BudgetFactor(DWORD budget, const QSize& size)
{
    return std::sqrt(double(budget) / (double(size.width()) * double(size.height()) * 3.0));
}

// Whether stored picture bytes decode as the final picture is read; at an eighth of their
// size, which a JPEG decodes at its DCT scale, since the pixels themselves are not wanted.
bool StoredPictureReads(QByteArray bytes)
{
    const ovuImage::ImagePtr picture = NewPicture();
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        Raise(E_NOINTERFACE, "E_NOINTERFACE", __LINE__);
    CBytes_IStream stream(&bytes);
    if (SUCCEEDED(extended->LoadFromStreamReduced(&stream, [](const QSize& full) { return full / 8; })))
        return true;
    GetErrorInfo(); // the answer is the code; the words are not wanted here
    return false;
}

} // namespace

QImage ReadPictureAtSize(QImageReader& reader, const std::function<QSize(const QSize& full)>& size)
{
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return QImage();
    SeekLargestPage(reader);
    const QSize full = reader.size();
    if (full.width() < 1 || full.height() < 1)
        return QImage();
    const QSize wanted = size ? size(full) : full;
    if (wanted != full)
        reader.setScaledSize(QSize(std::max(1, wanted.width()), std::max(1, wanted.height())));
    return reader.read();
}

QImage ReadPictureFileForBudget(const QString& path, DWORD budget)
{
    if (path.isEmpty())
        return QImage();
    ovuImage::BoundedImageReader reader(path);
    reader->setDecideFormatFromContent(true);
    QImage read = ReadPictureAtSize(reader.reader(), [budget](const QSize& full) {
        if (budget == 0)
            return full;
        const double factor = BudgetFactor(budget, full);
        return QSize(qRound(full.width() * factor), qRound(full.height() * factor));
    });
    // As every load of the engine: a picture with its own colour profile shows in sRGB.
    ConvertFileToSrgb(read, path);
    return read;
}

CImagePicturesSql::CImagePicturesSql(CSqlStoreContext& context, CImageRecordsSql& records, CImagesSql& images,
                                     DocumentImageCache& cache, CImagePicturesSqlJob job)
    : m_context(context), m_records(records), m_images(images), m_cache(cache), m_job(std::move(job))
{
}

CImagePicturesSql::~CImagePicturesSql() = default;

// Nothing is kept between calls but the bitmap cache, which the store resets on its own.
void CImagePicturesSql::Reset() {}

// The provider is kept by the store (CTheDocumentImpl::ResetBitmapCache).
void CImagePicturesSql::ResetBitmapCache(CDraftChromaKeyProvider*)
{
    m_cache.Clear();
}

int CImagePicturesSql::TypeOf(const CImageRecord& record) const
{
    return record.Type == 0 ? ImageTypeIndividual : int(record.Type);
}

ChromaKey CImagePicturesSql::ChromaKeyOf(const CImageRecord& record)
{
    return record.Chroma.IsOn ? record.Chroma : m_context.Store().GetDraftChromaKey(record.Id);
}

QByteArray CImagePicturesSql::SelectPictureBytes(const CObjectID& image, bool finalBitmap)
{
    QByteArray bytes;
    BlobOf(sql::RunForValue(m_context.Statements(), finalBitmap ? kSelectOriginal : kSelectThumbnail,
                            {sql::IdValue(image)}),
           bytes);
    return bytes;
}

ovuImage::ImagePtr CImagePicturesSql::FetchBitmap(const CObjectID& image, bool finalBitmap)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    const int type = TypeOf(record);
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    const bool linked = (record.Flags & ImageFlagLinked) != 0;

    const int setting = m_job.previewSetting ? m_job.previewSetting(type) : 0;
    if (!finalBitmap && setting > 0 && m_job.auxiliary) {
        if (const std::unique_ptr<CImageAuxiliary> auxiliary = m_job.auxiliary(false)) {
            const sql::Statement& statement =
                auxiliary->IsPerJob() ? kSelectPreviewUpToPerJob : kSelectPreviewUpToShared;
            const std::unique_ptr<sql::PreparedStmt> select = auxiliary->Prepare(statement.Text());
            const std::unique_ptr<sql::Result> rows =
                sql::Execute(*select, statement, {sql::IdValue(image), sql::Value(std::uint32_t(setting))});
            sql::Value cell;
            QByteArray bytes;
            if (rows->Next() && rows->GetColumn(0, cell) && BlobOf(cell, bytes)) {
                // Renditions are made from the final picture, which is stored unprocessed.
                if (const ovuImage::ImagePtr preview = PictureFromBytes(bytes)) {
                    ApplyImageProcessing(preview, processing);
                    return preview;
                }
            }
        }
    }

    QByteArray stored;
    if (BlobOf(sql::RunForValue(m_context.Statements(), finalBitmap ? kSelectOriginal : kSelectThumbnail,
                                {sql::IdValue(image)}),
               stored))
        return stored.isEmpty() ? nullptr : DecodeStoredPicture(std::move(stored), StoredPictureName(record, m_records.GetImageNumber(image)));
    if (!linked)
        return nullptr;
    try {
        return finalBitmap ? OpenLinkedImageFile(image, true)
                           : OpenLinkedImageDraft(image, m_job.previewBudget ? m_job.previewBudget(type) : 0);
    } catch (const CMyException&) {
        return nullptr; // a missing or unreadable file: no picture here; the final-picture reads raise it
    } catch (const _com_error&) {
        return nullptr; // the engine failed on the file, as above
    }
}

ovuImage::ImagePtr CImagePicturesSql::FetchStoredDraft(const CObjectID& image)
{
    QByteArray stored = SelectPictureBytes(image, false);
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (!stored.isEmpty())
        return DecodeStoredPicture(std::move(stored), StoredPictureName(record, m_records.GetImageNumber(image)));
    if (!(record.Flags & ImageFlagLinked))
        return nullptr;
    const int type = TypeOf(record);
    try {
        return OpenLinkedImageDraft(image, m_job.storedDraftBudget ? m_job.storedDraftBudget(type) : 0);
    } catch (const CMyException&) {
        return nullptr; // the file cannot be read: there is no draft to change
    }
}

void CImagePicturesSql::RefreshCacheEntry(const CObjectID& image, const ovuImage::ImagePtr& draft)
{
    if (!m_cache.Contains(image))
        return;
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (m_job.previewSetting && m_job.previewSetting(TypeOf(record)) != 0) {
        m_cache.Remove(image);
        return;
    }
    m_cache.Put(image, draft, record.ColorCorrection, ChromaKeyOf(record), record.Rotation);
}

// Previews as QImages

QImage CImagePicturesSql::GetThumbnailImage(const CObjectID& image, bool withProcessing)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (record.Flags & ImageFlagBlank)
        return QImage();
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    const bool linked = (record.Flags & ImageFlagLinked) != 0;
    const int type = TypeOf(record);

    // The stored draft carries the processing already.
    const QImage draft = ovuImage::ReadPictureBytes(SelectPictureBytes(image, false));
    if (!draft.isNull())
        return withProcessing ? draft : ApplyOrientationToQImage(draft, processing, -1);
    if (linked) {
        const QImage read =
            ReadPictureFileForBudget(ResolveLinkedImageFiles(image).first, m_job.previewBudget ? m_job.previewBudget(type) : 0);
        if (read.isNull())
            return QImage();
        return withProcessing ? ApplyOrientationToQImage(read, processing, 1) : read;
    }
    const QImage original = ovuImage::ReadPictureBytes(SelectPictureBytes(image, true));
    if (original.isNull())
        return QImage();
    return withProcessing ? ApplyOrientationToQImage(original, processing, 1) : original;
}

QImage CImagePicturesSql::GetLargestCachedImage(const CObjectID& image, bool withProcessing)
{
    if (m_job.auxiliary) {
        if (const std::unique_ptr<CImageAuxiliary> auxiliary = m_job.auxiliary(false)) {
            const sql::Statement& statement =
                auxiliary->IsPerJob() ? kSelectLargestPreviewPerJob : kSelectLargestPreviewShared;
            const std::unique_ptr<sql::PreparedStmt> select = auxiliary->Prepare(statement.Text());
            const std::unique_ptr<sql::Result> rows = sql::Execute(*select, statement, {sql::IdValue(image)});
            sql::Value cell;
            QByteArray bytes;
            if (rows->Next() && rows->GetColumn(0, cell) && BlobOf(cell, bytes)) {
                const QImage preview = ovuImage::ReadPictureBytes(bytes);
                if (!preview.isNull()) {
                    if (!withProcessing)
                        return preview;
                    return ApplyOrientationToQImage(
                        preview, CImageProcessing::CopyFromImageRecord(m_records.LoadImageRecord(image)), 1);
                }
            }
        }
    }
    return GetOriginalImageScaled(image, 1.0, withProcessing);
}

QImage CImagePicturesSql::GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (record.Flags & ImageFlagBlank)
        return QImage();
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    const auto scaled = [scale](const QSize& full) {
        return scale == 1.0 ? full : QSize(qRound(full.width() * scale), qRound(full.height() * scale));
    };
    QImage read;
    if (record.Flags & ImageFlagLinked) {
        const QString file = ResolveLinkedImageFiles(image).first;
        if (file.isEmpty())
            return QImage();
        ovuImage::BoundedImageReader reader(file);
        reader->setDecideFormatFromContent(true);
        read = ReadPictureAtSize(reader.reader(), scaled);
        ConvertFileToSrgb(read, file);
    } else {
        QByteArray bytes = SelectPictureBytes(image, true);
        if (bytes.isEmpty())
            return QImage();
        ovuImage::BoundedImageReader reader(bytes);
        read = ReadPictureAtSize(reader.reader(), scaled);
        ConvertBytesToSrgb(read, bytes);
    }
    if (read.isNull())
        return QImage();
    // The final picture is kept as it was received, without the processing.
    return withProcessing ? ApplyOrientationToQImage(read, processing, 1) : read;
}

// Bitmaps of the engine

ovuImage::ImagePtr CImagePicturesSql::GetCachedBitmap(const CObjectID& image, int kind)
{
    if (kind < 0 || kind > 4)
        Raise(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    if (m_records.LoadImageRecord(image).Flags & ImageFlagBlank)
        return nullptr;
    return m_cache.GetOfKind(image, kind);
}

ovuImage::ImagePtr CImagePicturesSql::GetDraftBitmap(const CObjectID& image, int kind)
{
    if (m_records.LoadImageRecord(image).Flags & ImageFlagBlank)
        return nullptr;
    if (ovuImage::ImagePtr cached = GetCachedBitmap(image, kind))
        return cached;
    const ovuImage::ImagePtr draft = FetchBitmap(image, false);
    if (!draft)
        return nullptr;
    const CImageRecord& record = m_records.LoadImageRecord(image);
    m_cache.Put(image, draft, record.ColorCorrection, ChromaKeyOf(record), record.Rotation);
    return GetCachedBitmap(image, kind);
}

HRESULT CImagePicturesSql::IsImageReadable(const CObjectID& image)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (record.Flags & ImageFlagBlank)
        return S_FALSE;
    if (record.Flags & ImageFlagLinked) {
        const QString file = ResolveLinkedImageFiles(image).first;
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return E_CANNOT_FIND_IMAGE_FILE;
        ovuImage::BoundedImageReader reader(file);
        reader->setDecideFormatFromContent(true);
        return reader->canRead() ? S_OK : E_CANNOT_OPEN_IMAGE_FILE;
    }
    const QByteArray stored = SelectPictureBytes(image, true);
    return !stored.isEmpty() && StoredPictureReads(stored) ? S_OK : E_CANNOT_FIND_IMAGE_FILE;
}

// The final picture with every setting of the image: its processing, fine rotation, chroma
// key and colour correction, made as the bitmap cache makes its derived pictures.
ovuImage::ImagePtr CImagePicturesSql::GetFinalBitmap(const CObjectID& image)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (record.Flags & ImageFlagBlank)
        return nullptr;
    ovuImage::ImagePtr picture;
    if (record.Flags & ImageFlagLinked) {
        picture = OpenLinkedImageFile(image, true);
    } else {
        picture = FetchBitmap(image, true);
        if (picture)
            ApplyImageProcessing(picture, CImageProcessing::CopyFromImageRecord(m_records.LoadImageRecord(image)));
    }
    if (!picture)
        return nullptr;
    const CImageRecord& current = m_records.LoadImageRecord(image);
    DocumentImageCache processed(1);
    processed.Put(image, picture, current.ColorCorrection, ChromaKeyOf(current), current.Rotation);
    try {
        return processed.GetImage(image, false);
    } catch (const _com_error&) {
        return nullptr; // a failing step of the engine gives no picture, as in the job file
    }
}

// The Original cell in one statement here; the decoding is the reader's, on a worker.
CFinalPictureReader CImagePicturesSql::GetFinalPictureReader(const CObjectID& image)
{
    const CImageRecord record = m_records.LoadImageRecord(image);
    if (record.Flags & ImageFlagBlank)
        return nullptr;
    CFinalPictureSource source;
    source.Bytes = SelectPictureBytes(image, true);
    if (source.Bytes.isEmpty()) {
        if (!(record.Flags & ImageFlagLinked))
            return nullptr;
        source.File = ResolveLinkedImageFiles(image).first;
        if (source.File.isEmpty())
            Raise(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    }
    source.Processing = CImageProcessing::CopyFromImageRecord(record);
    source.Correction = record.ColorCorrection;
    source.Chroma = ChromaKeyOf(record);
    source.Rotation = record.Rotation;
    return MakeFinalPictureReader(std::move(source));
}

// The stored draft is the draft only where no preview rendition stands in for it and the
// image keeps one; a linked image's draft is made from its file by GetDraftBitmap.
CDraftPictureReader CImagePicturesSql::GetDraftPictureReader(const CObjectID& image)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (record.Flags & ImageFlagBlank)
        return nullptr;
    if (m_job.previewSetting && m_job.previewSetting(TypeOf(record)) > 0 && m_job.auxiliary)
        return nullptr;
    QByteArray bytes = SelectPictureBytes(image, false);
    if (bytes.isEmpty())
        return nullptr;
    return [bytes = std::move(bytes), name = StoredPictureName(record, m_records.GetImageNumber(image))] { return DecodeStoredPicture(bytes, name); };
}

ovuImage::ImagePtr CImagePicturesSql::GetImageData(const CObjectID& image)
{
    if (m_records.LoadImageRecord(image).Flags & ImageFlagLinked)
        return OpenLinkedImageFile(image, false);
    return FetchBitmap(image, true);
}

QSize CImagePicturesSql::GetBitmapSize(const CObjectID& image, bool finalBitmap)
{
    if (!finalBitmap) {
        // The stored draft's file header tells its size: an export asks it of every picture,
        // and decoding a draft costs far more than its pictures' own work.
        const QSize stored = StoredDraftSize(image);
        if (stored.isValid())
            return stored;
    }
    return images::PictureSize(finalBitmap ? GetFinalBitmap(image) : GetDraftBitmap(image, 0));
}

QSize CImagePicturesSql::StoredDraftSize(const CObjectID& image)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if ((record.Flags & ImageFlagBlank) || m_cache.Contains(image))
        return QSize();
    // Under a preview setting the draft is a rendition, turned and processed as it is made.
    if (m_job.previewSetting && m_job.previewSetting(TypeOf(record)) > 0 && m_job.auxiliary)
        return QSize();
    const QByteArray bytes = SelectPictureBytes(image, false);
    if (bytes.isEmpty())
        return QSize();
    const QSize form = ovuImage::PictureFormSize(bytes.left(20));
    if (form.isValid())
        return form;
    // A JPEG or PNG file (what the store writes): its header, read as the decoder reads it
    // (orientation not applied). Other files may hold pages: they are decoded.
    ovuImage::BoundedImageReader reader(bytes);
    const QByteArray format = reader->format();
    if (format != "jpeg" && format != "png")
        return QSize();
    const QSize size = reader->size();
    return size.isEmpty() ? QSize() : size;
}

// Linked files opened

ovuImage::ImagePtr CImagePicturesSql::OpenLinkedImageFile(const CObjectID& image, bool withProcessing)
{
    const auto [file, mask] = ResolveLinkedImageFiles(image);
    if (file.isEmpty())
        Raise(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    const ovuImage::ImagePtr picture = NewPicture();
    // The engine's words name the file and say what is wrong with it.
    if (const HRESULT hr = picture->LoadFile(file, 0); FAILED(hr))
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, ovuImage::TakePictureRefusal(hr, file).sentence);
    if (!mask.isEmpty()) {
        // A mask file that does not load leaves the image without a picture.
        const ovuImage::ImagePtr matte = NewPicture();
        if (FAILED(matte->LoadFile(mask, 24)) || FAILED(picture->SetMaskImage(matte.get())))
            return nullptr;
    }
    if (withProcessing)
        ApplyImageProcessing(picture, CImageProcessing::CopyFromImageRecord(m_records.LoadImageRecord(image)));
    return picture;
}

ovuImage::ImagePtr CImagePicturesSql::OpenLinkedImageDraft(const CObjectID& image, DWORD budget)
{
    const QString file = ResolveLinkedImageFiles(image).first;
    if (file.isEmpty())
        Raise(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    ovuImage::BoundedImageReader reader(file);
    reader->setDecideFormatFromContent(true);
    // Small pictures are enlarged to the budget too.
    QImage read = ReadPictureAtSize(reader.reader(), [budget](const QSize& full) {
        if (budget == 0)
            return full;
        const double factor = BudgetFactor(budget, full);
        return QSize(int(full.width() * factor), int(full.height() * factor));
    });
    const bool converted = ConvertFileToSrgb(read, file);
    if (read.isNull())
        Raise(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    const ovuImage::ImagePtr picture = PictureFromQImage(read);
    if (!picture)
        Raise(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    // Drawn from sRGB, not from the job's colour space.
    if (converted)
        MarkSrgbFromOwnProfile(picture);
    ApplyImageProcessing(picture, CImageProcessing::CopyFromImageRecord(m_records.LoadImageRecord(image)));
    return picture;
}
