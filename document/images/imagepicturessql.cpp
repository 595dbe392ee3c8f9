#include "document/images/imagepicturessql.h"

#include "document/images/imagessql.h"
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

CImagePicturesSql::CImagePicturesSql(CSqlStoreContext& context, CImageRecordsSql& records, CImagesSql& images,
                                     DocumentImageCache& cache, CImagePicturesSqlJob job)
    : m_context(context), m_records(records), m_images(images), m_cache(cache), m_job(std::move(job))
{
}

CImagePicturesSql::~CImagePicturesSql() = default;

void CImagePicturesSql::Reset() {}

void CImagePicturesSql::ResetBitmapCache(CDraftChromaKeyProvider* provider)
{
    Unread(provider);
    m_cache.Clear();
}

QImage CImagePicturesSql::GetThumbnailImage(const CObjectID& image, bool withProcessing)
{
    Unread(image, withProcessing);
    NOT_BUILT("GetThumbnailImage");
}

QImage CImagePicturesSql::GetLargestCachedImage(const CObjectID& image, bool withProcessing)
{
    Unread(image, withProcessing);
    NOT_BUILT("GetLargestCachedImage");
}

QImage CImagePicturesSql::GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing)
{
    Unread(image, scale, withProcessing);
    NOT_BUILT("GetOriginalImageScaled");
}

QList<CImageFace> CImagePicturesSql::GetImageFaceRecords(const CObjectID& image, bool& faceControl)
{
    Unread(image, faceControl);
    NOT_BUILT("GetImageFaceRecords");
}

void CImagePicturesSql::SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces)
{
    Unread(image, faces);
    NOT_BUILT("SetImageFaces");
}

ovuImage::ImagePtr CImagePicturesSql::GetDraftBitmap(const CObjectID& image, int kind)
{
    Unread(image, kind);
    NOT_BUILT("GetDraftBitmap");
}

ovuImage::ImagePtr CImagePicturesSql::GetCachedBitmap(const CObjectID& image, int kind)
{
    Unread(image, kind);
    NOT_BUILT("GetCachedBitmap");
}

HRESULT CImagePicturesSql::IsImageReadable(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageReadable");
}

ovuImage::ImagePtr CImagePicturesSql::GetFinalBitmap(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetFinalBitmap");
}

ovuImage::ImagePtr CImagePicturesSql::GetImageData(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageData");
}

QSize CImagePicturesSql::GetBitmapSize(const CObjectID& image, bool finalBitmap)
{
    Unread(image, finalBitmap);
    NOT_BUILT("GetBitmapSize");
}

CImageFileNames CImagePicturesSql::GetImageFileNames(const CObjectID& image, bool namesOnly)
{
    Unread(image, namesOnly);
    NOT_BUILT("GetImageFileNames");
}

CStringW CImagePicturesSql::GetLinkedImageFile(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetLinkedImageFile");
}

bool CImagePicturesSql::RefreshImage(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("RefreshImage");
}

bool CImagePicturesSql::RefreshRenamedImage(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("RefreshRenamedImage");
}

void CImagePicturesSql::RotateImageOrientation(const CObjectID& image, int step)
{
    Unread(image, step);
    NOT_BUILT("RotateImageOrientation");
}
