#include "document/images/imagessql.h"

#include "document/images/imagepicturessql.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/myexception.h"

namespace {
// Until an operation is written here it fails as a pending one does.
#define NOT_BUILT(operation) throw CMyException(E_NOTIMPL, operation, __FILE__, __LINE__)
template <class... A>
void Unread(const A&...)
{
}

} // namespace

CImagesSql::CImagesSql(CSqlStoreContext& context, CImageRecordsSql& records, DocumentImageCache& cache,
                       CImagesSqlJob job)
    : m_context(context), m_records(records), m_cache(cache), m_job(std::move(job))
{
}

CImagesSql::~CImagesSql() = default;

void CImagesSql::Reset() {}

// The picture operations

QImage CImagesSql::GetThumbnailImage(const CObjectID& image, bool withProcessing)
{
    return m_pictures->GetThumbnailImage(image, withProcessing);
}

QImage CImagesSql::GetLargestCachedImage(const CObjectID& image, bool withProcessing)
{
    return m_pictures->GetLargestCachedImage(image, withProcessing);
}

QImage CImagesSql::GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing)
{
    return m_pictures->GetOriginalImageScaled(image, scale, withProcessing);
}

QList<CImageFace> CImagesSql::GetImageFaceRecords(const CObjectID& image, bool& faceControl)
{
    return m_pictures->GetImageFaceRecords(image, faceControl);
}

void CImagesSql::SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces)
{
    return m_pictures->SetImageFaces(image, faces);
}

ovuImage::ImagePtr CImagesSql::GetDraftBitmap(const CObjectID& image, int kind)
{
    return m_pictures->GetDraftBitmap(image, kind);
}

ovuImage::ImagePtr CImagesSql::GetCachedBitmap(const CObjectID& image, int kind)
{
    return m_pictures->GetCachedBitmap(image, kind);
}

HRESULT CImagesSql::IsImageReadable(const CObjectID& image)
{
    return m_pictures->IsImageReadable(image);
}

ovuImage::ImagePtr CImagesSql::GetFinalBitmap(const CObjectID& image)
{
    return m_pictures->GetFinalBitmap(image);
}

ovuImage::ImagePtr CImagesSql::GetImageData(const CObjectID& image)
{
    return m_pictures->GetImageData(image);
}

QSize CImagesSql::GetBitmapSize(const CObjectID& image, bool finalBitmap)
{
    return m_pictures->GetBitmapSize(image, finalBitmap);
}

CImageFileNames CImagesSql::GetImageFileNames(const CObjectID& image, bool namesOnly)
{
    return m_pictures->GetImageFileNames(image, namesOnly);
}

CStringW CImagesSql::GetLinkedImageFile(const CObjectID& image)
{
    return m_pictures->GetLinkedImageFile(image);
}

bool CImagesSql::RefreshImage(const CObjectID& image)
{
    return m_pictures->RefreshImage(image);
}

bool CImagesSql::RefreshRenamedImage(const CObjectID& image)
{
    return m_pictures->RefreshRenamedImage(image);
}

void CImagesSql::RotateImageOrientation(const CObjectID& image, int step)
{
    return m_pictures->RotateImageOrientation(image, step);
}

int CImagesSql::GetImageCount(int imageType)
{
    Unread(imageType);
    NOT_BUILT("GetImageCount");
}

CImageRecord CImagesSql::GetImageRecord(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageRecord");
}

CStringA CImagesSql::GetImageGID(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageGID");
}

CObjectID CImagesSql::FindImageByGID(const CStringA& gid)
{
    Unread(gid);
    NOT_BUILT("FindImageByGID");
}

CStringW CImagesSql::GetOrCreateImageKey(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetOrCreateImageKey");
}

CStringW CImagesSql::RenewImageKey(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("RenewImageKey");
}

CStringW CImagesSql::GetImageKey(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageKey");
}

CObjectID CImagesSql::FindImageByKey(const CStringW& key)
{
    Unread(key);
    NOT_BUILT("FindImageByKey");
}

void CImagesSql::ReplaceImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& finalBitmap)
{
    Unread(image, finalBitmap);
    NOT_BUILT("ReplaceImageBitmaps");
}

CObjectID CImagesSql::AddImageFile(const QString& path, const QString& name, const QImage& thumbnail, const QString& text, const CObjectID& folder)
{
    Unread(path, name, thumbnail, text, folder);
    NOT_BUILT("AddImageFile");
}

CObjectID CImagesSql::AddIndexedImage(int imageType, int number, const CNewImageInfo& info, int addFlags, const CImageProcessing* processing)
{
    Unread(imageType, number, info, addFlags, processing);
    NOT_BUILT("AddIndexedImage");
}

CObjectID CImagesSql::AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags, const CImageProcessing* processing)
{
    Unread(imageType, position, info, addFlags, processing);
    NOT_BUILT("AddImage");
}

CObjectID CImagesSql::ReplaceImage(int imageType, int position, const CNewImageInfo& info, int addFlags, const CImageProcessing* processing)
{
    Unread(imageType, position, info, addFlags, processing);
    NOT_BUILT("ReplaceImage");
}

CObjectID CImagesSql::AddImageFromBitmap(int position, CTheDocumentImpl& source, const CObjectID& sourceImage, bool renewKey)
{
    Unread(position, source, sourceImage, renewKey);
    NOT_BUILT("AddImageFromBitmap");
}

void CImagesSql::RemoveImages(const QList<CObjectID>& images)
{
    Unread(images);
    NOT_BUILT("RemoveImages");
}

void CImagesSql::RemoveImage(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("RemoveImage");
}

CObjectID CImagesSql::DuplicateImage(const CObjectID& image, bool copyAll)
{
    Unread(image, copyAll);
    NOT_BUILT("DuplicateImage");
}

bool CImagesSql::IsImageDuplicate(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageDuplicate");
}

QList<CObjectID> CImagesSql::GetImagesOfType(int imageType)
{
    Unread(imageType);
    NOT_BUILT("GetImagesOfType");
}

bool CImagesSql::ImageExists(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("ImageExists");
}

bool CImagesSql::IsValidImageNumber(int number, int imageType)
{
    Unread(number, imageType);
    NOT_BUILT("IsValidImageNumber");
}

int CImagesSql::GetImageType(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageType");
}

bool CImagesSql::IsBlankImage(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsBlankImage");
}

bool CImagesSql::HasAlphaChannel(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("HasAlphaChannel");
}

bool CImagesSql::SetImageFileNames(const CObjectID& image, const CStringW& path, const CStringW* maskPath)
{
    Unread(image, path, maskPath);
    NOT_BUILT("SetImageFileNames");
}

QList<CObjectID> CImagesSql::FindImageByFileName(const CStringW& text, int imageType)
{
    Unread(text, imageType);
    NOT_BUILT("FindImageByFileName");
}

int CImagesSql::GetImageNumber(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageNumber");
}

CObjectID CImagesSql::GetImageByNumber(int number, int imageType)
{
    Unread(number, imageType);
    NOT_BUILT("GetImageByNumber");
}

bool CImagesSql::IsLinkedImage(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsLinkedImage");
}

CStringW CImagesSql::GetImagePath(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImagePath");
}

CObjectID CImagesSql::InsertImage(CTheDocumentImpl& source, const CImageRecord& record)
{
    Unread(source, record);
    NOT_BUILT("InsertImage");
}

ovuImage::ImagePtr CImagesSql::PrepareDraftBitmap(int imageType, const ovuImage::ImagePtr& source, int flags,
                                                  const CImageProcessing& processing)
{
    Unread(imageType, source, flags, processing);
    NOT_BUILT("PrepareDraftBitmap");
}

QByteArray CImagesSql::EncodeImage(const ovuImage::ImagePtr& bitmap)
{
    Unread(bitmap);
    NOT_BUILT("EncodeImage");
}

bool CImagesSql::WriteImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& draft,
                                   const ovuImage::ImagePtr& final)
{
    Unread(image, draft, final);
    NOT_BUILT("WriteImageBitmaps");
}

bool CImagesSql::WriteImageThumbnail(const CObjectID& image, const ovuImage::ImagePtr& draft)
{
    Unread(image, draft);
    NOT_BUILT("WriteImageThumbnail");
}

bool CImagesSql::WriteAuxiliaryRenditions(const CObjectID& image, const ovuImage::ImagePtr& bitmap)
{
    Unread(image, bitmap);
    NOT_BUILT("WriteAuxiliaryRenditions");
}

void CImagesSql::ClearImagePathColumn()
{
    NOT_BUILT("ClearImagePathColumn");
}
