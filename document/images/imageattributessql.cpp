#include "document/images/imageattributessql.h"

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

CImageAttributesSql::CImageAttributesSql(CSqlStoreContext& context, CImageRecordsSql& records,
                                         DocumentImageCache& cache)
    : m_context(context), m_records(records), m_cache(cache)
{
}

CImageAttributesSql::~CImageAttributesSql() = default;

void CImageAttributesSql::Reset() {}

void CImageAttributesSql::DropPendingChanges() {}

CObjectIDsByText CImageAttributesSql::GetImageViewSets()
{
    Unread();
    NOT_BUILT("GetImageViewSets");
}

CObjectID CImageAttributesSql::AddImageViewSet(const CStringW& code)
{
    Unread(code);
    NOT_BUILT("AddImageViewSet");
}

void CImageAttributesSql::RenameImageViewSet(const CObjectID& view, const CStringW& code)
{
    Unread(view, code);
    NOT_BUILT("RenameImageViewSet");
}

void CImageAttributesSql::RemoveImageViewSet(const CObjectID& view)
{
    Unread(view);
    NOT_BUILT("RemoveImageViewSet");
}

CCropScale CImageAttributesSql::GetImageCropScale(const CObjectID& image, const CObjectID& view)
{
    Unread(image, view);
    NOT_BUILT("GetImageCropScale");
}

CCropScale CImageAttributesSql::GetImageViewCropScale(const CObjectID& image, const CObjectID& view)
{
    Unread(image, view);
    NOT_BUILT("GetImageViewCropScale");
}

CColorCorrect CImageAttributesSql::GetImageColorCorrection(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageColorCorrection");
}

CImageProcessing CImageAttributesSql::GetImageAdjustments(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageAdjustments");
}

ChromaKey CImageAttributesSql::GetImageChromaKey(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageChromaKey");
}

int CImageAttributesSql::GetImageRotation(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageRotation");
}

CImageMarks CImageAttributesSql::GetImageMarks(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageMarks");
}

void CImageAttributesSql::SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view)
{
    Unread(image, crop, view);
    NOT_BUILT("SetImageCropScale");
}

void CImageAttributesSql::SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change)
{
    Unread(images, change);
    NOT_BUILT("SetImagesCropScale");
}

void CImageAttributesSql::SetImageViewCropScale(const CObjectID& image, const CObjectID& view, const CCropScale& crop)
{
    Unread(image, view, crop);
    NOT_BUILT("SetImageViewCropScale");
}

void CImageAttributesSql::SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view, const CCropScaleChange& change)
{
    Unread(images, view, change);
    NOT_BUILT("SetImagesViewCropScale");
}

void CImageAttributesSql::SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction)
{
    Unread(image, correction);
    NOT_BUILT("SetImageColorCorrection");
}

void CImageAttributesSql::SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change)
{
    Unread(images, change);
    NOT_BUILT("SetImagesColorCorrection");
}

void CImageAttributesSql::SetImageChromaKey(const CObjectID& image, const ChromaKey& key)
{
    Unread(image, key);
    NOT_BUILT("SetImageChromaKey");
}

void CImageAttributesSql::SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key)
{
    Unread(images, key);
    NOT_BUILT("SetImagesChromaKey");
}

void CImageAttributesSql::SetImageRotation(const CObjectID& image, int delta)
{
    Unread(image, delta);
    NOT_BUILT("SetImageRotation");
}

void CImageAttributesSql::SetImagesRotation(const QList<CObjectID>& images, int delta)
{
    Unread(images, delta);
    NOT_BUILT("SetImagesRotation");
}

void CImageAttributesSql::SetImageMarks(const CObjectID& image, const CImageMarks& marks)
{
    Unread(image, marks);
    NOT_BUILT("SetImageMarks");
}

bool CImageAttributesSql::IsImageOff(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageOff");
}

void CImageAttributesSql::SetImageOff(const CObjectID& image, bool off)
{
    Unread(image, off);
    NOT_BUILT("SetImageOff");
}

bool CImageAttributesSql::IsImageTagged(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageTagged");
}

void CImageAttributesSql::SetImageTagged(const CObjectID& image, bool tagged)
{
    Unread(image, tagged);
    NOT_BUILT("SetImageTagged");
}

bool CImageAttributesSql::IsImageInLab(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageInLab");
}

void CImageAttributesSql::SetImageInLab(const CObjectID& image, bool inLab)
{
    Unread(image, inLab);
    NOT_BUILT("SetImageInLab");
}

bool CImageAttributesSql::IsImagePreference0(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImagePreference0");
}

void CImageAttributesSql::SetImagePreference0(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("SetImagePreference0");
}

bool CImageAttributesSql::IsImagePreference1(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImagePreference1");
}

void CImageAttributesSql::SetImagePreference1(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("SetImagePreference1");
}

bool CImageAttributesSql::IsImagePreference2(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImagePreference2");
}

void CImageAttributesSql::SetImagePreference2(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("SetImagePreference2");
}

bool CImageAttributesSql::IsImagePreference3(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImagePreference3");
}

void CImageAttributesSql::SetImagePreference3(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("SetImagePreference3");
}

CDetailsValues CImageAttributesSql::GetImageDetailValues(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageDetailValues");
}

VARIANT CImageAttributesSql::GetImageDetailValue(const CObjectID& image, const CObjectID& field)
{
    Unread(image, field);
    NOT_BUILT("GetImageDetailValue");
}

void CImageAttributesSql::SetImageDetailValues(const CObjectID& image, const CDetailsValues& values)
{
    Unread(image, values);
    NOT_BUILT("SetImageDetailValues");
}

void CImageAttributesSql::SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value)
{
    Unread(image, field, value);
    NOT_BUILT("SetImageExtras");
}

void CImageAttributesSql::SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras)
{
    Unread(image, extras);
    NOT_BUILT("SetImageNamedExtras");
}

CDetailsValues CImageAttributesSql::GetImageExtras(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageExtras");
}

void CImageAttributesSql::AddImageRetouch(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("AddImageRetouch");
}

int CImageAttributesSql::GetImageRetouchCount(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageRetouchCount");
}

bool CImageAttributesSql::IsImageMaskOn(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageMaskOn");
}

void CImageAttributesSql::SetImageMaskOn(const CObjectID& image, bool on)
{
    Unread(image, on);
    NOT_BUILT("SetImageMaskOn");
}

void CImageAttributesSql::SetImageMask(const CObjectID& image, const CObjectID& mask)
{
    Unread(image, mask);
    NOT_BUILT("SetImageMask");
}

CObjectID CImageAttributesSql::GetImageMaskId(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageMaskId");
}

void CImageAttributesSql::ClearImageMask(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("ClearImageMask");
}

bool CImageAttributesSql::IsImageBackgroundOn(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("IsImageBackgroundOn");
}

void CImageAttributesSql::SetImageBackgroundOn(const CObjectID& image, bool on)
{
    Unread(image, on);
    NOT_BUILT("SetImageBackgroundOn");
}

void CImageAttributesSql::SetImageBackground(const CObjectID& image, const CObjectID& background)
{
    Unread(image, background);
    NOT_BUILT("SetImageBackground");
}

CObjectID CImageAttributesSql::GetImageBackgroundId(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("GetImageBackgroundId");
}

void CImageAttributesSql::ClearImageBackground(const CObjectID& image)
{
    Unread(image);
    NOT_BUILT("ClearImageBackground");
}
