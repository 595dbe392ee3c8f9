#pragma once

// Stores for tests. BareStore implements every operation the store interface leaves to the
// stores and keeps the interface's own defaults; RecordingStore replaces those too. Both
// record each operation asked of them, with a text for each argument, and answer what the
// test put in `answers` (a default value otherwise).
//
// Argument texts: numbers and flags as numbers, texts and ids as their text, pointers and
// objects passed by reference as their address, so a test sees that the very object it
// handed to the document reached the store.

#include "document/store/colorprofilestream.h"
#include "document/core/document.h"
#include "document/store/documentimpl.h"
#include "document/store/jobinfo.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/groups/groupnames.h"
#include "document/images/imageface.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecord.h"
#include "document/orders/customer.h"
#include "document/orders/offer.h"
#include "document/orders/order.h"
#include "document/orders/packages.h"
#include "document/people/familieslist.h"
#include "document/people/folderslist.h"
#include "document/people/itemslist.h"
#include "document/resources/aspectratios.h"
#include "document/resources/graphics.h"
#include "foundation/colorcorrect.h"
#include "platform/olecurrency.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <type_traits>
#include <vector>

namespace fakestore {

template <class T>
QString Describe(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return QString::number(value);
    else if constexpr (std::is_same_v<T, CStringW>)
        return QString::fromStdU16String(value);
    else if constexpr (std::is_same_v<T, CStringA>)
        return QString::fromStdString(value);
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, CObjectID>)
        return value.toQString();
    else if constexpr (std::is_pointer_v<T>)
        return value ? QStringLiteral("@%1").arg(quintptr(value), 0, 16) : QStringLiteral("null");
    else
        return QStringLiteral("@%1").arg(quintptr(&value), 0, 16);
}

} // namespace fakestore

struct StoreCall {
    QString name;
    QStringList args;
};

class BareStore : public CTheDocumentImpl {
    Q_OBJECT

public:
    explicit BareStore(CTheDocument* owner) : CTheDocumentImpl(owner) {}

    std::vector<StoreCall> calls;
    std::map<QString, std::any> answers;
    // What the operations that answer by reference give.
    CDetailsSetup detailsSetup;
    CStringW templatesFolder;
    CAspectRatioList aspectRatios;
    CPackages packages;

    template <class R>
    void SetAnswer(const char* operation, R value)
    {
        answers[QString::fromLatin1(operation)] = std::move(value);
    }
    QStringList CallNames() const
    {
        QStringList names;
        for (const StoreCall& call : calls)
            names << call.name;
        return names;
    }

    void EmitFileClosing() { emit fileClosing(); }
    void EmitFileClosed() { emit fileClosed(); }
    void EmitIcmChanged() { emit icmChanged(); }

    bool NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                 bool applyDesigns) override
    {
        Record("NewFile", path, flags, parameters, applyDesigns);
        return Answer<bool>("NewFile");
    }
    bool OpenFile(const CStringW& path, int flags) override
    {
        Record("OpenFile", path, flags);
        return Answer<bool>("OpenFile");
    }
    bool ReopenFile(int flags) override
    {
        Record("ReopenFile", flags);
        return Answer<bool>("ReopenFile");
    }
    bool SaveModified() override
    {
        Record("SaveModified");
        return Answer<bool>("SaveModified");
    }
    bool IsOpen() override
    {
        Record("IsOpen");
        return Answer<bool>("IsOpen");
    }
    bool IsUntitled() override
    {
        Record("IsUntitled");
        return Answer<bool>("IsUntitled");
    }
    bool IsReadOnly() override
    {
        Record("IsReadOnly");
        return Answer<bool>("IsReadOnly");
    }
    bool IsRemoteJob() override
    {
        Record("IsRemoteJob");
        return Answer<bool>("IsRemoteJob");
    }
    bool IsBusy() override
    {
        Record("IsBusy");
        return Answer<bool>("IsBusy");
    }
    bool IsModified() override
    {
        Record("IsModified");
        return Answer<bool>("IsModified");
    }
    CStringW GetOrCreateJobKey() override
    {
        Record("GetOrCreateJobKey");
        return Answer<CStringW>("GetOrCreateJobKey");
    }
    CStringW RenewJobKey() override
    {
        Record("RenewJobKey");
        return Answer<CStringW>("RenewJobKey");
    }
    CStringW GetJobKey() override
    {
        Record("GetJobKey");
        return Answer<CStringW>("GetJobKey");
    }
    CStringA GetJobGID() override
    {
        Record("GetJobGID");
        return Answer<CStringA>("GetJobGID");
    }
    bool GetMonitorMismatched() override
    {
        Record("GetMonitorMismatched");
        return Answer<bool>("GetMonitorMismatched");
    }
    void SetMonitorMismatched(bool monitor) override
    {
        Record("SetMonitorMismatched", monitor);
    }
    bool HasIndexedImages(int imageType) override
    {
        Record("HasIndexedImages", imageType);
        return Answer<bool>("HasIndexedImages");
    }
    bool IsPrimaryImageFirst() override
    {
        Record("IsPrimaryImageFirst");
        return Answer<bool>("IsPrimaryImageFirst");
    }
    CStringW GetPathName() override
    {
        Record("GetPathName");
        return Answer<CStringW>("GetPathName");
    }
    CStringW GetJobName() override
    {
        Record("GetJobName");
        return Answer<CStringW>("GetJobName");
    }
    CStringW GetTitle() override
    {
        Record("GetTitle");
        return Answer<CStringW>("GetTitle");
    }
    CProduct GetProduct(const CStringW& productKey) override
    {
        Record("GetProduct", productKey);
        return Answer<CProduct>("GetProduct");
    }
    QList<CProduct> GetProducts() override
    {
        Record("GetProducts");
        return Answer<QList<CProduct>>("GetProducts");
    }
    void SetProducts(const QList<CProduct>& products) override
    {
        Record("SetProducts", products);
    }
    COffer GetOffer() override
    {
        Record("GetOffer");
        return Answer<COffer>("GetOffer");
    }
    bool SetOffer(const COffer& offer, const COfferScope& scope) override
    {
        Record("SetOffer", offer, scope);
        return Answer<bool>("SetOffer");
    }
    int GetDraftImageSize(int imageType) override
    {
        Record("GetDraftImageSize", imageType);
        return Answer<int>("GetDraftImageSize");
    }
    bool GetPrimaryImageFirst() override
    {
        Record("GetPrimaryImageFirst");
        return Answer<bool>("GetPrimaryImageFirst");
    }
    int GetImageCount(int imageType) override
    {
        Record("GetImageCount", imageType);
        return Answer<int>("GetImageCount");
    }
    CImageRecord GetImageRecord(const CObjectID& image) override
    {
        Record("GetImageRecord", image);
        return Answer<CImageRecord>("GetImageRecord");
    }
    CStringA GetImageGID(const CObjectID& image) override
    {
        Record("GetImageGID", image);
        return Answer<CStringA>("GetImageGID");
    }
    CObjectID FindImageByGID(const CStringA& gid) override
    {
        Record("FindImageByGID", gid);
        return Answer<CObjectID>("FindImageByGID");
    }
    CStringW GetOrCreateImageKey(const CObjectID& image) override
    {
        Record("GetOrCreateImageKey", image);
        return Answer<CStringW>("GetOrCreateImageKey");
    }
    CStringW RenewImageKey(const CObjectID& image) override
    {
        Record("RenewImageKey", image);
        return Answer<CStringW>("RenewImageKey");
    }
    CStringW GetImageKey(const CObjectID& image) override
    {
        Record("GetImageKey", image);
        return Answer<CStringW>("GetImageKey");
    }
    CObjectID FindImageByKey(const CStringW& key) override
    {
        Record("FindImageByKey", key);
        return Answer<CObjectID>("FindImageByKey");
    }
    void ReplaceImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& finalBitmap) override
    {
        Record("ReplaceImageBitmaps", image, finalBitmap);
    }
    CObjectID AddImageFile(const QString& path, const QString& name, const QImage& thumbnail,
                           const QString& text, const CObjectID& folder) override
    {
        Record("AddImageFile", path, name, thumbnail, text, folder);
        return Answer<CObjectID>("AddImageFile");
    }
    CObjectID AddIndexedImage(int imageType, int number, const CNewImageInfo& info, int addFlags,
                              const CImageProcessing* processing) override
    {
        Record("AddIndexedImage", imageType, number, info, addFlags, processing);
        return Answer<CObjectID>("AddIndexedImage");
    }
    CObjectID AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                       const CImageProcessing* processing) override
    {
        Record("AddImage", imageType, position, info, addFlags, processing);
        return Answer<CObjectID>("AddImage");
    }
    CObjectID ReplaceImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                           const CImageProcessing* processing) override
    {
        Record("ReplaceImage", imageType, position, info, addFlags, processing);
        return Answer<CObjectID>("ReplaceImage");
    }
    CObjectID AddImageFromBitmap(int position, CTheDocumentImpl& source,
                                 const CObjectID& sourceImage, bool renewKey) override
    {
        Record("AddImageFromBitmap", position, source, sourceImage, renewKey);
        return Answer<CObjectID>("AddImageFromBitmap");
    }
    void RemoveImages(const QList<CObjectID>& images) override
    {
        Record("RemoveImages", images);
    }
    void RemoveImage(const CObjectID& image) override
    {
        Record("RemoveImage", image);
    }
    CObjectID DuplicateImage(const CObjectID& image, bool copyAll) override
    {
        Record("DuplicateImage", image, copyAll);
        return Answer<CObjectID>("DuplicateImage");
    }
    bool IsImageDuplicate(const CObjectID& image) override
    {
        Record("IsImageDuplicate", image);
        return Answer<bool>("IsImageDuplicate");
    }
    QList<CObjectID> GetAllImages() override
    {
        Record("GetAllImages");
        return Answer<QList<CObjectID>>("GetAllImages");
    }
    QList<CObjectID> GetImagesOfType(int imageType) override
    {
        Record("GetImagesOfType", imageType);
        return Answer<QList<CObjectID>>("GetImagesOfType");
    }
    bool ImageExists(const CObjectID& image) override
    {
        Record("ImageExists", image);
        return Answer<bool>("ImageExists");
    }
    bool IsValidImageNumber(int number, int imageType) override
    {
        Record("IsValidImageNumber", number, imageType);
        return Answer<bool>("IsValidImageNumber");
    }
    QImage GetThumbnailImage(const CObjectID& image, bool withProcessing) override
    {
        Record("GetThumbnailImage", image, withProcessing);
        return Answer<QImage>("GetThumbnailImage");
    }
    QImage GetLargestCachedImage(const CObjectID& image, bool withProcessing) override
    {
        Record("GetLargestCachedImage", image, withProcessing);
        return Answer<QImage>("GetLargestCachedImage");
    }
    QImage GetOriginalImage(const CObjectID& image, bool withProcessing) override
    {
        Record("GetOriginalImage", image, withProcessing);
        return Answer<QImage>("GetOriginalImage");
    }
    QImage GetOriginalImageScaled(const CObjectID& image, double scale,
                                  bool withProcessing) override
    {
        Record("GetOriginalImageScaled", image, scale, withProcessing);
        return Answer<QImage>("GetOriginalImageScaled");
    }
    QList<CImageFace> GetImageFaceRecords(const CObjectID& image, bool& faceControl) override
    {
        Record("GetImageFaceRecords", image, faceControl);
        return Answer<QList<CImageFace>>("GetImageFaceRecords");
    }
    void SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces) override
    {
        Record("SetImageFaces", image, faces);
    }
    ovuImage::ImagePtr GetDraftBitmap(const CObjectID& image, int kind) override
    {
        Record("GetDraftBitmap", image, kind);
        return Answer<ovuImage::ImagePtr>("GetDraftBitmap");
    }
    ovuImage::ImagePtr GetCachedBitmap(const CObjectID& image, int kind) override
    {
        Record("GetCachedBitmap", image, kind);
        return Answer<ovuImage::ImagePtr>("GetCachedBitmap");
    }
    HRESULT IsImageReadable(const CObjectID& image) override
    {
        Record("IsImageReadable", image);
        return Answer<HRESULT>("IsImageReadable");
    }
    ovuImage::ImagePtr GetFinalBitmap(const CObjectID& image) override
    {
        Record("GetFinalBitmap", image);
        return Answer<ovuImage::ImagePtr>("GetFinalBitmap");
    }
    ovuImage::ImagePtr GetImageData(const CObjectID& image) override
    {
        Record("GetImageData", image);
        return Answer<ovuImage::ImagePtr>("GetImageData");
    }
    int GetImageType(const CObjectID& image) override
    {
        Record("GetImageType", image);
        return Answer<int>("GetImageType");
    }
    QSize GetBitmapSize(const CObjectID& image, bool finalBitmap) override
    {
        Record("GetBitmapSize", image, finalBitmap);
        return Answer<QSize>("GetBitmapSize");
    }
    bool IsBlankImage(const CObjectID& image) override
    {
        Record("IsBlankImage", image);
        return Answer<bool>("IsBlankImage");
    }
    bool HasAlphaChannel(const CObjectID& image) override
    {
        Record("HasAlphaChannel", image);
        return Answer<bool>("HasAlphaChannel");
    }
    bool SetImageFileNames(const CObjectID& image, const CStringW& path,
                           const CStringW* maskPath) override
    {
        Record("SetImageFileNames", image, path, maskPath);
        return Answer<bool>("SetImageFileNames");
    }
    std::pair<CStringW, CStringW> GetImageFileNames(const CObjectID& image, bool namesOnly) override
    {
        Record("GetImageFileNames", image, namesOnly);
        return Answer<std::pair<CStringW, CStringW>>("GetImageFileNames");
    }
    QList<CObjectID> FindImageByFileName(const CStringW& text, int imageType) override
    {
        Record("FindImageByFileName", text, imageType);
        return Answer<QList<CObjectID>>("FindImageByFileName");
    }
    int GetImageNumber(const CObjectID& image) override
    {
        Record("GetImageNumber", image);
        return Answer<int>("GetImageNumber");
    }
    CObjectID GetImageByNumber(int number, int imageType) override
    {
        Record("GetImageByNumber", number, imageType);
        return Answer<CObjectID>("GetImageByNumber");
    }
    std::map<CStringW, CObjectID> GetImageViewSets() override
    {
        Record("GetImageViewSets");
        return Answer<std::map<CStringW, CObjectID>>("GetImageViewSets");
    }
    CObjectID AddImageViewSet(const CStringW& code) override
    {
        Record("AddImageViewSet", code);
        return Answer<CObjectID>("AddImageViewSet");
    }
    void RenameImageViewSet(const CObjectID& view, const CStringW& code) override
    {
        Record("RenameImageViewSet", view, code);
    }
    void RemoveImageViewSet(const CObjectID& view) override
    {
        Record("RemoveImageViewSet", view);
    }
    CCropScale GetImageCropScale(const CObjectID& image, const CObjectID& view) override
    {
        Record("GetImageCropScale", image, view);
        return Answer<CCropScale>("GetImageCropScale");
    }
    CCropScale GetImageViewCropScale(const CObjectID& image, const CObjectID& view) override
    {
        Record("GetImageViewCropScale", image, view);
        return Answer<CCropScale>("GetImageViewCropScale");
    }
    CColorCorrect GetImageColorCorrection(const CObjectID& image) override
    {
        Record("GetImageColorCorrection", image);
        return Answer<CColorCorrect>("GetImageColorCorrection");
    }
    CImageProcessing GetImageAdjustments(const CObjectID& image) override
    {
        Record("GetImageAdjustments", image);
        return Answer<CImageProcessing>("GetImageAdjustments");
    }
    ChromaKey GetImageChromaKey(const CObjectID& image) override
    {
        Record("GetImageChromaKey", image);
        return Answer<ChromaKey>("GetImageChromaKey");
    }
    int GetImageRotation(const CObjectID& image) override
    {
        Record("GetImageRotation", image);
        return Answer<int>("GetImageRotation");
    }
    CImageMarks GetImageMarks(const CObjectID& image) override
    {
        Record("GetImageMarks", image);
        return Answer<CImageMarks>("GetImageMarks");
    }
    void SetImageCropScale(const CObjectID& image, const CCropScale& crop,
                           const CObjectID& view) override
    {
        Record("SetImageCropScale", image, crop, view);
    }
    void SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change) override
    {
        Record("SetImagesCropScale", images, change);
    }
    void SetImageViewCropScale(const CObjectID& image, const CObjectID& view,
                               const CCropScale& crop) override
    {
        Record("SetImageViewCropScale", image, view, crop);
    }
    void SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view,
                                const CCropScaleChange& change) override
    {
        Record("SetImagesViewCropScale", images, view, change);
    }
    void SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction) override
    {
        Record("SetImageColorCorrection", image, correction);
    }
    void SetImagesColorCorrection(const QList<CObjectID>& images,
                                  const CColorCorrect& change) override
    {
        Record("SetImagesColorCorrection", images, change);
    }
    void SetImageChromaKey(const CObjectID& image, const ChromaKey& key) override
    {
        Record("SetImageChromaKey", image, key);
    }
    void SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key) override
    {
        Record("SetImagesChromaKey", images, key);
    }
    void SetImageRotation(const CObjectID& image, int delta) override
    {
        Record("SetImageRotation", image, delta);
    }
    void SetImagesRotation(const QList<CObjectID>& images, int delta) override
    {
        Record("SetImagesRotation", images, delta);
    }
    void SetImageMarks(const CObjectID& image, const CImageMarks& marks) override
    {
        Record("SetImageMarks", image, marks);
    }
    bool IsImageOff(const CObjectID& image) override
    {
        Record("IsImageOff", image);
        return Answer<bool>("IsImageOff");
    }
    void SetImageOff(const CObjectID& image, bool off) override
    {
        Record("SetImageOff", image, off);
    }
    bool IsImageTagged(const CObjectID& image) override
    {
        Record("IsImageTagged", image);
        return Answer<bool>("IsImageTagged");
    }
    void SetImageTagged(const CObjectID& image, bool tagged) override
    {
        Record("SetImageTagged", image, tagged);
    }
    bool IsImageInLab(const CObjectID& image) override
    {
        Record("IsImageInLab", image);
        return Answer<bool>("IsImageInLab");
    }
    void SetImageInLab(const CObjectID& image, bool inLab) override
    {
        Record("SetImageInLab", image, inLab);
    }
    bool IsImagePreference0(const CObjectID& image) override
    {
        Record("IsImagePreference0", image);
        return Answer<bool>("IsImagePreference0");
    }
    void SetImagePreference0(const CObjectID& image) override
    {
        Record("SetImagePreference0", image);
    }
    bool IsImagePreference1(const CObjectID& image) override
    {
        Record("IsImagePreference1", image);
        return Answer<bool>("IsImagePreference1");
    }
    void SetImagePreference1(const CObjectID& image) override
    {
        Record("SetImagePreference1", image);
    }
    bool IsImagePreference2(const CObjectID& image) override
    {
        Record("IsImagePreference2", image);
        return Answer<bool>("IsImagePreference2");
    }
    void SetImagePreference2(const CObjectID& image) override
    {
        Record("SetImagePreference2", image);
    }
    bool IsImagePreference3(const CObjectID& image) override
    {
        Record("IsImagePreference3", image);
        return Answer<bool>("IsImagePreference3");
    }
    void SetImagePreference3(const CObjectID& image) override
    {
        Record("SetImagePreference3", image);
    }
    bool IsLinkedImage(const CObjectID& image) override
    {
        Record("IsLinkedImage", image);
        return Answer<bool>("IsLinkedImage");
    }
    CStringW GetImagePath(const CObjectID& image) override
    {
        Record("GetImagePath", image);
        return Answer<CStringW>("GetImagePath");
    }
    CStringW GetLinkedImageFile(const CObjectID& image) override
    {
        Record("GetLinkedImageFile", image);
        return Answer<CStringW>("GetLinkedImageFile");
    }
    bool RefreshImage(const CObjectID& image) override
    {
        Record("RefreshImage", image);
        return Answer<bool>("RefreshImage");
    }
    bool RefreshRenamedImage(const CObjectID& image) override
    {
        Record("RefreshRenamedImage", image);
        return Answer<bool>("RefreshRenamedImage");
    }
    void RotateImageOrientation(const CObjectID& image, int step) override
    {
        Record("RotateImageOrientation", image, step);
    }
    CPoseSet GetSubjectPoses() override
    {
        Record("GetSubjectPoses");
        return Answer<CPoseSet>("GetSubjectPoses");
    }
    CPoseSet GetFamilyPoses() override
    {
        Record("GetFamilyPoses");
        return Answer<CPoseSet>("GetFamilyPoses");
    }
    CPoseSet GetFolderPoses() override
    {
        Record("GetFolderPoses");
        return Answer<CPoseSet>("GetFolderPoses");
    }
    CPoseSet GetImagePoses(const CObjectID& image) override
    {
        Record("GetImagePoses", image);
        return Answer<CPoseSet>("GetImagePoses");
    }
    void SetImagePose(const CObjectID& image, const CStringW& pose) override
    {
        Record("SetImagePose", image, pose);
    }
    void RemoveImagePose(const CObjectID& image) override
    {
        Record("RemoveImagePose", image);
    }
    void MakePrimaryImage(const CObjectID& image) override
    {
        Record("MakePrimaryImage", image);
    }
    bool IsImageMaskOn(const CObjectID& image) override
    {
        Record("IsImageMaskOn", image);
        return Answer<bool>("IsImageMaskOn");
    }
    void SetImageMaskOn(const CObjectID& image, bool on) override
    {
        Record("SetImageMaskOn", image, on);
    }
    void SetImageMask(const CObjectID& image, const CObjectID& mask) override
    {
        Record("SetImageMask", image, mask);
    }
    CObjectID GetImageMaskId(const CObjectID& image) override
    {
        Record("GetImageMaskId", image);
        return Answer<CObjectID>("GetImageMaskId");
    }
    void ClearImageMask(const CObjectID& image) override
    {
        Record("ClearImageMask", image);
    }
    ovuImage::ImagePtr GetImageMaskBitmap(const CObjectID& image, bool full) override
    {
        Record("GetImageMaskBitmap", image, full);
        return Answer<ovuImage::ImagePtr>("GetImageMaskBitmap");
    }
    bool IsImageBackgroundOn(const CObjectID& image) override
    {
        Record("IsImageBackgroundOn", image);
        return Answer<bool>("IsImageBackgroundOn");
    }
    void SetImageBackgroundOn(const CObjectID& image, bool on) override
    {
        Record("SetImageBackgroundOn", image, on);
    }
    void SetImageBackground(const CObjectID& image, const CObjectID& background) override
    {
        Record("SetImageBackground", image, background);
    }
    CObjectID GetImageBackgroundId(const CObjectID& image) override
    {
        Record("GetImageBackgroundId", image);
        return Answer<CObjectID>("GetImageBackgroundId");
    }
    void ClearImageBackground(const CObjectID& image) override
    {
        Record("ClearImageBackground", image);
    }
    void AddImageRetouch(const CObjectID& image) override
    {
        Record("AddImageRetouch", image);
    }
    int GetImageRetouchCount(const CObjectID& image) override
    {
        Record("GetImageRetouchCount", image);
        return Answer<int>("GetImageRetouchCount");
    }
    const CDetailsSetup& GetDetailFieldSets() override
    {
        Record("GetDetailFieldSets");
        return detailsSetup;
    }
    void SetFileDetailFields(const CDetailsFields& fields) override
    {
        Record("SetFileDetailFields", fields);
    }
    void SetFolderDetailFields(const CDetailsFields& fields) override
    {
        Record("SetFolderDetailFields", fields);
    }
    void SetItemDetailFields(const CDetailsFields& fields) override
    {
        Record("SetItemDetailFields", fields);
    }
    void SetFamilyDetailFields(const CDetailsFields& fields) override
    {
        Record("SetFamilyDetailFields", fields);
    }
    void SetImageDetailFields(const CDetailsFields& fields) override
    {
        Record("SetImageDetailFields", fields);
    }
    void SetFolderTagSet(const CDetailsTagSet& tags) override
    {
        Record("SetFolderTagSet", tags);
    }
    void SetItemTagSet(const CDetailsTagSet& tags) override
    {
        Record("SetItemTagSet", tags);
    }
    void SetFamilyTagSet(const CDetailsTagSet& tags) override
    {
        Record("SetFamilyTagSet", tags);
    }
    void SetImageTagSet(const CDetailsTagSet& tags) override
    {
        Record("SetImageTagSet", tags);
    }
    void SetDetailFieldSets(QWidget* parent) override
    {
        Record("SetDetailFieldSets", parent);
    }
    CDetailsValues GetImageDetailValues(const CObjectID& image) override
    {
        Record("GetImageDetailValues", image);
        return Answer<CDetailsValues>("GetImageDetailValues");
    }
    VARIANT GetImageDetailValue(const CObjectID& image, const CObjectID& field) override
    {
        Record("GetImageDetailValue", image, field);
        return Answer<VARIANT>("GetImageDetailValue");
    }
    void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values) override
    {
        Record("SetImageDetailValues", image, values);
    }
    void SetImageExtras(const CObjectID& image, const CObjectID& field,
                        const VARIANT& value) override
    {
        Record("SetImageExtras", image, field, value);
    }
    void SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras) override
    {
        Record("SetImageNamedExtras", image, extras);
    }
    CDetailsValues GetImageExtras(const CObjectID& image) override
    {
        Record("GetImageExtras", image);
        return Answer<CDetailsValues>("GetImageExtras");
    }
    void SetImageFolder(const CObjectID& image, const CObjectID& folder) override
    {
        Record("SetImageFolder", image, folder);
    }
    bool HasImageFolder(const CObjectID& image) override
    {
        Record("HasImageFolder", image);
        return Answer<bool>("HasImageFolder");
    }
    CObjectID GetImageFolder(const CObjectID& image) override
    {
        Record("GetImageFolder", image);
        return Answer<CObjectID>("GetImageFolder");
    }
    QList<CObjectID> GetImagesAssignedToFolder(const CObjectID& folder) override
    {
        Record("GetImagesAssignedToFolder", folder);
        return Answer<QList<CObjectID>>("GetImagesAssignedToFolder");
    }
    void SetFolderImage(const CObjectID& folder, const CObjectID& image) override
    {
        Record("SetFolderImage", folder, image);
    }
    bool HasFolderImage(const CObjectID& folder) override
    {
        Record("HasFolderImage", folder);
        return Answer<bool>("HasFolderImage");
    }
    CObjectID GetFolderImage(const CObjectID& folder) override
    {
        Record("GetFolderImage", folder);
        return Answer<CObjectID>("GetFolderImage");
    }
    bool IsFolderImage(const CObjectID& image) override
    {
        Record("IsFolderImage", image);
        return Answer<bool>("IsFolderImage");
    }
    CObjectID GetFolderOfFolderImage(const CObjectID& image) override
    {
        Record("GetFolderOfFolderImage", image);
        return Answer<CObjectID>("GetFolderOfFolderImage");
    }
    CDetailsValues GetJobDetailValues() override
    {
        Record("GetJobDetailValues");
        return Answer<CDetailsValues>("GetJobDetailValues");
    }
    void SetJobDetailValues(const CDetailsValues& values) override
    {
        Record("SetJobDetailValues", values);
    }
    void SetJobDetailValue(const CObjectID& field, const VARIANT& value) override
    {
        Record("SetJobDetailValue", field, value);
    }
    std::set<CStringW> GetJobTags() override
    {
        Record("GetJobTags");
        return Answer<std::set<CStringW>>("GetJobTags");
    }
    void SetJobTags(const std::set<CStringW>& tags) override
    {
        Record("SetJobTags", tags);
    }
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name,
                        const CDetailsValues& values) override
    {
        Record("AddFolder", parent, name, values);
        return Answer<CObjectID>("AddFolder");
    }
    void RemoveFolder(const CObjectID& folder) override
    {
        Record("RemoveFolder", folder);
    }
    void MoveFolder(const CObjectID& folder, const CObjectID& parent) override
    {
        Record("MoveFolder", folder, parent);
    }
    bool CanChangeFolders() override
    {
        Record("CanChangeFolders");
        return Answer<bool>("CanChangeFolders");
    }
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent) override
    {
        Record("CanMoveFolder", folder, parent);
        return Answer<bool>("CanMoveFolder");
    }
    QList<CObjectID> GetFolders() override
    {
        Record("GetFolders");
        return Answer<QList<CObjectID>>("GetFolders");
    }
    bool FolderExists(const CObjectID& folder) override
    {
        Record("FolderExists", folder);
        return Answer<bool>("FolderExists");
    }
    QList<CObjectID> GetChildFolders(const CObjectID& parent) override
    {
        Record("GetChildFolders", parent);
        return Answer<QList<CObjectID>>("GetChildFolders");
    }
    CObjectID GetParentFolder(const CObjectID& folder) override
    {
        Record("GetParentFolder", folder);
        return Answer<CObjectID>("GetParentFolder");
    }
    QList<CObjectID> GetTopFolders() override
    {
        Record("GetTopFolders");
        return Answer<QList<CObjectID>>("GetTopFolders");
    }
    CFolderRecord GetFolderRecord(const CObjectID& folder) override
    {
        Record("GetFolderRecord", folder);
        return Answer<CFolderRecord>("GetFolderRecord");
    }
    CStringA GetFolderGID(const CObjectID& folder) override
    {
        Record("GetFolderGID", folder);
        return Answer<CStringA>("GetFolderGID");
    }
    CObjectID FindFolderByGID(const CStringA& gid) override
    {
        Record("FindFolderByGID", gid);
        return Answer<CObjectID>("FindFolderByGID");
    }
    CStringW GetOrCreateFolderKey(const CObjectID& folder) override
    {
        Record("GetOrCreateFolderKey", folder);
        return Answer<CStringW>("GetOrCreateFolderKey");
    }
    CStringW RenewFolderKey(const CObjectID& folder) override
    {
        Record("RenewFolderKey", folder);
        return Answer<CStringW>("RenewFolderKey");
    }
    CStringW GetFolderKey(const CObjectID& folder) override
    {
        Record("GetFolderKey", folder);
        return Answer<CStringW>("GetFolderKey");
    }
    CObjectID FindFolderByKey(const CStringW& key) override
    {
        Record("FindFolderByKey", key);
        return Answer<CObjectID>("FindFolderByKey");
    }
    CStringW GetFolderName(const CObjectID& folder) override
    {
        Record("GetFolderName", folder);
        return Answer<CStringW>("GetFolderName");
    }
    CDetailsValues GetFolderDetailValues(const CObjectID& folder) override
    {
        Record("GetFolderDetailValues", folder);
        return Answer<CDetailsValues>("GetFolderDetailValues");
    }
    VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field) override
    {
        Record("GetFolderDetailValue", folder, field);
        return Answer<VARIANT>("GetFolderDetailValue");
    }
    void RenameFolder(const CObjectID& folder, const CStringW& name) override
    {
        Record("RenameFolder", folder, name);
    }
    void SetFolderKey(const CObjectID& folder, const CStringW& key) override
    {
        Record("SetFolderKey", folder, key);
    }
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values) override
    {
        Record("SetFolderDetailValues", folder, values);
    }
    void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field,
                              const VARIANT& value) override
    {
        Record("SetFolderDetailValue", folder, field, value);
    }
    std::set<CStringW> GetFolderTags(const CObjectID& folder) override
    {
        Record("GetFolderTags", folder);
        return Answer<std::set<CStringW>>("GetFolderTags");
    }
    void SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags) override
    {
        Record("SetFolderTags", folder, tags);
    }
    void SetFolderExcludeOnline(const CObjectID& folder, DWORD flags) override
    {
        Record("SetFolderExcludeOnline", folder, flags);
    }
    DWORD GetFolderExcludeOnline(const CObjectID& folder) override
    {
        Record("GetFolderExcludeOnline", folder);
        return Answer<DWORD>("GetFolderExcludeOnline");
    }
    void SetFolderPresentOnline(const CObjectID& folder, DWORD flags) override
    {
        Record("SetFolderPresentOnline", folder, flags);
    }
    DWORD GetFolderPresentOnline(const CObjectID& folder) override
    {
        Record("GetFolderPresentOnline", folder);
        return Answer<DWORD>("GetFolderPresentOnline");
    }
    bool IsFolderPhotographed(const CObjectID& folder) override
    {
        Record("IsFolderPhotographed", folder);
        return Answer<bool>("IsFolderPhotographed");
    }
    MatchStatus GetFolderMatchStatus(const CObjectID& folder) override
    {
        Record("GetFolderMatchStatus", folder);
        return Answer<MatchStatus>("GetFolderMatchStatus");
    }
    CObjectID GetFolderPrimaryImage(const CObjectID& folder) override
    {
        Record("GetFolderPrimaryImage", folder);
        return Answer<CObjectID>("GetFolderPrimaryImage");
    }
    QList<CObjectID> GetFolderMatchedImages(const CObjectID& folder) override
    {
        Record("GetFolderMatchedImages", folder);
        return Answer<QList<CObjectID>>("GetFolderMatchedImages");
    }
    void ClearFolderPrimaryImage(const CObjectID& folder) override
    {
        Record("ClearFolderPrimaryImage", folder);
    }
    CPoseSet GetFolderImagePoses(const CObjectID& folder) override
    {
        Record("GetFolderImagePoses", folder);
        return Answer<CPoseSet>("GetFolderImagePoses");
    }
    CObjectID GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose) override
    {
        Record("GetFolderImageWithPose", folder, pose);
        return Answer<CObjectID>("GetFolderImageWithPose");
    }
    CObjectID AddItemWithFlags(const CObjectID& folder, bool flags) override
    {
        Record("AddItemWithFlags", folder, flags);
        return Answer<CObjectID>("AddItemWithFlags");
    }
    CObjectID AddItemWithId(const CObjectID& folder, const VARIANT& idValue,
                            const CStringW& label) override
    {
        Record("AddItemWithId", folder, idValue, label);
        return Answer<CObjectID>("AddItemWithId");
    }
    CObjectID AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                const CDetailsValues& values) override
    {
        Record("AddItemWithValues", folder, label, values);
        return Answer<CObjectID>("AddItemWithValues");
    }
    void AddItemToFolder(const CObjectID& item, const CObjectID& folder) override
    {
        Record("AddItemToFolder", item, folder);
    }
    bool IsItemInFolder(const CObjectID& item, const CObjectID& folder) override
    {
        Record("IsItemInFolder", item, folder);
        return Answer<bool>("IsItemInFolder");
    }
    void RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder) override
    {
        Record("RemoveItemFromFolder", item, folder);
    }
    QList<CObjectID> GetItemFolders(const CObjectID& item) override
    {
        Record("GetItemFolders", item);
        return Answer<QList<CObjectID>>("GetItemFolders");
    }
    void AddItemRelationship(const CObjectID& item, const CObjectID& folder) override
    {
        Record("AddItemRelationship", item, folder);
    }
    void SetItemRelationship(const CObjectID& item, const CObjectID& folder,
                             const CStringW& text) override
    {
        Record("SetItemRelationship", item, folder, text);
    }
    bool HasItemRelationship(const CObjectID& item, const CObjectID& folder) override
    {
        Record("HasItemRelationship", item, folder);
        return Answer<bool>("HasItemRelationship");
    }
    CStringW GetItemRelationship(const CObjectID& item, const CObjectID& folder) override
    {
        Record("GetItemRelationship", item, folder);
        return Answer<CStringW>("GetItemRelationship");
    }
    void RemoveItemRelationship(const CObjectID& item, const CObjectID& folder) override
    {
        Record("RemoveItemRelationship", item, folder);
    }
    void RemoveItemRelationships(const CObjectID& item) override
    {
        Record("RemoveItemRelationships", item);
    }
    QList<CObjectID> GetItemRelationshipFolders(const CObjectID& item) override
    {
        Record("GetItemRelationshipFolders", item);
        return Answer<QList<CObjectID>>("GetItemRelationshipFolders");
    }
    void RemoveItem(const CObjectID& item) override
    {
        Record("RemoveItem", item);
    }
    QList<CObjectID> GetItems() override
    {
        Record("GetItems");
        return Answer<QList<CObjectID>>("GetItems");
    }
    QList<CObjectID> GetFolderItems(const CObjectID& folder) override
    {
        Record("GetFolderItems", folder);
        return Answer<QList<CObjectID>>("GetFolderItems");
    }
    QList<CObjectID> GetItemsWithFolder(const CObjectID& folder) override
    {
        Record("GetItemsWithFolder", folder);
        return Answer<QList<CObjectID>>("GetItemsWithFolder");
    }
    QList<CObjectID> GetFolderRelatedItems(const CObjectID& folder) override
    {
        Record("GetFolderRelatedItems", folder);
        return Answer<QList<CObjectID>>("GetFolderRelatedItems");
    }
    QList<CObjectID> GetItemsWithoutFolder() override
    {
        Record("GetItemsWithoutFolder");
        return Answer<QList<CObjectID>>("GetItemsWithoutFolder");
    }
    bool ItemExists(const CObjectID& item) override
    {
        Record("ItemExists", item);
        return Answer<bool>("ItemExists");
    }
    void SetItemFlags(const CObjectID& item, bool flags) override
    {
        Record("SetItemFlags", item, flags);
    }
    bool GetItemFlags(const CObjectID& item) override
    {
        Record("GetItemFlags", item);
        return Answer<bool>("GetItemFlags");
    }
    CSubjectRecord GetItemRecord(const CObjectID& item) override
    {
        Record("GetItemRecord", item);
        return Answer<CSubjectRecord>("GetItemRecord");
    }
    CStringA GetItemGID(const CObjectID& item) override
    {
        Record("GetItemGID", item);
        return Answer<CStringA>("GetItemGID");
    }
    CObjectID FindItemByGID(const CStringA& gid) override
    {
        Record("FindItemByGID", gid);
        return Answer<CObjectID>("FindItemByGID");
    }
    CStringW RenewItemKey(const CObjectID& item) override
    {
        Record("RenewItemKey", item);
        return Answer<CStringW>("RenewItemKey");
    }
    CStringW GetItemKey(const CObjectID& item) override
    {
        Record("GetItemKey", item);
        return Answer<CStringW>("GetItemKey");
    }
    CObjectID FindItemByKey(const CStringW& key) override
    {
        Record("FindItemByKey", key);
        return Answer<CObjectID>("FindItemByKey");
    }
    CStringW GetItemLabel(const CObjectID& item) override
    {
        Record("GetItemLabel", item);
        return Answer<CStringW>("GetItemLabel");
    }
    QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder, const CStringW& text) override
    {
        Record("FindItemsInFolderByText", folder, text);
        return Answer<QList<CObjectID>>("FindItemsInFolderByText");
    }
    QList<CObjectID> FindItemsByLabel(const CStringW& label) override
    {
        Record("FindItemsByLabel", label);
        return Answer<QList<CObjectID>>("FindItemsByLabel");
    }
    CDetailsValues GetItemDetailValues(const CObjectID& item) override
    {
        Record("GetItemDetailValues", item);
        return Answer<CDetailsValues>("GetItemDetailValues");
    }
    VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field) override
    {
        Record("GetItemDetailValue", item, field);
        return Answer<VARIANT>("GetItemDetailValue");
    }
    void SetItemKey(const CObjectID& item, const CStringW& key) override
    {
        Record("SetItemKey", item, key);
    }
    void SetItemLabel(const CObjectID& item, const CStringW& label) override
    {
        Record("SetItemLabel", item, label);
    }
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values) override
    {
        Record("SetItemDetailValues", item, values);
    }
    void SetItemDetailValue(const CObjectID& item, const CObjectID& field,
                            const VARIANT& value) override
    {
        Record("SetItemDetailValue", item, field, value);
    }
    CStringW GetItemLastName(const CObjectID& item) override
    {
        Record("GetItemLastName", item);
        return Answer<CStringW>("GetItemLastName");
    }
    CStringW GetItemFirstName(const CObjectID& item) override
    {
        Record("GetItemFirstName", item);
        return Answer<CStringW>("GetItemFirstName");
    }
    CStringW GetItemMiddleName(const CObjectID& item) override
    {
        Record("GetItemMiddleName", item);
        return Answer<CStringW>("GetItemMiddleName");
    }
    CStringW GetItemSortName(const CObjectID& item) override
    {
        Record("GetItemSortName", item);
        return Answer<CStringW>("GetItemSortName");
    }
    QList<CObjectID> GetItemFolderSet(const CObjectID& item) override
    {
        Record("GetItemFolderSet", item);
        return Answer<QList<CObjectID>>("GetItemFolderSet");
    }
    QList<CObjectID> GetItemRelationships(const CObjectID& item) override
    {
        Record("GetItemRelationships", item);
        return Answer<QList<CObjectID>>("GetItemRelationships");
    }
    void SetItemFolder(const CObjectID& item, const CObjectID& folder) override
    {
        Record("SetItemFolder", item, folder);
    }
    CObjectID GetItemFolder(const CObjectID& item) override
    {
        Record("GetItemFolder", item);
        return Answer<CObjectID>("GetItemFolder");
    }
    bool HasItemFolder(const CObjectID& item) override
    {
        Record("HasItemFolder", item);
        return Answer<bool>("HasItemFolder");
    }
    bool IsItemPhotographed(const CObjectID& item) override
    {
        Record("IsItemPhotographed", item);
        return Answer<bool>("IsItemPhotographed");
    }
    MatchStatus GetItemMatchStatus(const CObjectID& item) override
    {
        Record("GetItemMatchStatus", item);
        return Answer<MatchStatus>("GetItemMatchStatus");
    }
    CObjectID GetItemPrimaryImage(const CObjectID& item) override
    {
        Record("GetItemPrimaryImage", item);
        return Answer<CObjectID>("GetItemPrimaryImage");
    }
    QList<CObjectID> GetItemMatchedImages(const CObjectID& item) override
    {
        Record("GetItemMatchedImages", item);
        return Answer<QList<CObjectID>>("GetItemMatchedImages");
    }
    void ClearItemPrimaryImage(const CObjectID& item) override
    {
        Record("ClearItemPrimaryImage", item);
    }
    QList<CObjectID> FindItemByIdText(const CStringW& text) override
    {
        Record("FindItemByIdText", text);
        return Answer<QList<CObjectID>>("FindItemByIdText");
    }
    UnphotographedItems GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                               const QList<CObjectID>& excludeFolders,
                                               const QList<CObjectID>& includeItems,
                                               const QList<CObjectID>& excludeItems) override
    {
        Record("GetUnphotographedItems", includeFolders, excludeFolders, includeItems, excludeItems);
        return Answer<UnphotographedItems>("GetUnphotographedItems");
    }
    CPoseSet GetItemImagePoses(const CObjectID& item) override
    {
        Record("GetItemImagePoses", item);
        return Answer<CPoseSet>("GetItemImagePoses");
    }
    CObjectID GetItemImageWithPose(const CObjectID& item, const CStringW& pose) override
    {
        Record("GetItemImageWithPose", item, pose);
        return Answer<CObjectID>("GetItemImageWithPose");
    }
    HeightSettings GetHeightSettings() override
    {
        Record("GetHeightSettings");
        return Answer<HeightSettings>("GetHeightSettings");
    }
    void SetHeightSettings(const HeightSettings& settings) override
    {
        Record("SetHeightSettings", settings);
    }
    bool SetItemHeight(const CObjectID& item, const CStringW& height) override
    {
        Record("SetItemHeight", item, height);
        return Answer<bool>("SetItemHeight");
    }
    CStringW GetItemHeight(const CObjectID& item) override
    {
        Record("GetItemHeight", item);
        return Answer<CStringW>("GetItemHeight");
    }
    QSharedPointer<LookupSubjectQuery> CreateLookupSubjectQuery(const CStringW& text) override
    {
        Record("CreateLookupSubjectQuery", text);
        return Answer<QSharedPointer<LookupSubjectQuery>>("CreateLookupSubjectQuery");
    }
    QList<CObjectID> GetFamilySets() override
    {
        Record("GetFamilySets");
        return Answer<QList<CObjectID>>("GetFamilySets");
    }
    CObjectID AddFamilySet(const CStringW& name) override
    {
        Record("AddFamilySet", name);
        return Answer<CObjectID>("AddFamilySet");
    }
    void RemoveFamilySet(const CObjectID& set) override
    {
        Record("RemoveFamilySet", set);
    }
    void RenameFamilySet(const CObjectID& set, const CStringW& name) override
    {
        Record("RenameFamilySet", set, name);
    }
    CStringW GetFamilySetName(const CObjectID& set) override
    {
        Record("GetFamilySetName", set);
        return Answer<CStringW>("GetFamilySetName");
    }
    CFamilySetRecord GetFamilySet(const CObjectID& set) override
    {
        Record("GetFamilySet", set);
        return Answer<CFamilySetRecord>("GetFamilySet");
    }
    CStringW RenewFamilySetKey(const CObjectID& set) override
    {
        Record("RenewFamilySetKey", set);
        return Answer<CStringW>("RenewFamilySetKey");
    }
    CStringW GetFamilySetKey(const CObjectID& set) override
    {
        Record("GetFamilySetKey", set);
        return Answer<CStringW>("GetFamilySetKey");
    }
    CObjectID FindFamilySetByKey(const CStringW& key) override
    {
        Record("FindFamilySetByKey", key);
        return Answer<CObjectID>("FindFamilySetByKey");
    }
    CObjectID AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                        const CDetailsValues& values) override
    {
        Record("AddFamily", set, folder, name, values);
        return Answer<CObjectID>("AddFamily");
    }
    void RemoveFamily(const CObjectID& family) override
    {
        Record("RemoveFamily", family);
    }
    void MoveFamily(const CObjectID& family, const CObjectID& set) override
    {
        Record("MoveFamily", family, set);
    }
    bool CanChangeFamilies() override
    {
        Record("CanChangeFamilies");
        return Answer<bool>("CanChangeFamilies");
    }
    bool CanChangeFamily(const CObjectID& family) override
    {
        Record("CanChangeFamily", family);
        return Answer<bool>("CanChangeFamily");
    }
    void AddFamilyToFolder(const CObjectID& family, const CObjectID& folder) override
    {
        Record("AddFamilyToFolder", family, folder);
    }
    bool IsFamilyInFolder(const CObjectID& family, const CObjectID& folder) override
    {
        Record("IsFamilyInFolder", family, folder);
        return Answer<bool>("IsFamilyInFolder");
    }
    void RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder) override
    {
        Record("RemoveFamilyFromFolder", family, folder);
    }
    QList<CObjectID> GetFamilyFolders(const CObjectID& family) override
    {
        Record("GetFamilyFolders", family);
        return Answer<QList<CObjectID>>("GetFamilyFolders");
    }
    QList<CObjectID> GetFamilies() override
    {
        Record("GetFamilies");
        return Answer<QList<CObjectID>>("GetFamilies");
    }
    QList<CObjectID> GetFamiliesInSet(const CObjectID& set) override
    {
        Record("GetFamiliesInSet", set);
        return Answer<QList<CObjectID>>("GetFamiliesInSet");
    }
    QList<CObjectID> GetFamiliesWithFolder(const CObjectID& folder) override
    {
        Record("GetFamiliesWithFolder", folder);
        return Answer<QList<CObjectID>>("GetFamiliesWithFolder");
    }
    QList<CObjectID> GetFamiliesWithoutFolder() override
    {
        Record("GetFamiliesWithoutFolder");
        return Answer<QList<CObjectID>>("GetFamiliesWithoutFolder");
    }
    bool FamilyExists(const CObjectID& family) override
    {
        Record("FamilyExists", family);
        return Answer<bool>("FamilyExists");
    }
    CObjectID GetFamilySetOfFamily(const CObjectID& family) override
    {
        Record("GetFamilySetOfFamily", family);
        return Answer<CObjectID>("GetFamilySetOfFamily");
    }
    CFamilyRecord GetFamilyRecord(const CObjectID& family) override
    {
        Record("GetFamilyRecord", family);
        return Answer<CFamilyRecord>("GetFamilyRecord");
    }
    CStringA GetFamilyGID(const CObjectID& family) override
    {
        Record("GetFamilyGID", family);
        return Answer<CStringA>("GetFamilyGID");
    }
    CObjectID FindFamilyByGID(const CStringA& gid) override
    {
        Record("FindFamilyByGID", gid);
        return Answer<CObjectID>("FindFamilyByGID");
    }
    CStringW GetOrCreateFamilyKey(const CObjectID& family) override
    {
        Record("GetOrCreateFamilyKey", family);
        return Answer<CStringW>("GetOrCreateFamilyKey");
    }
    CStringW RenewFamilyKey(const CObjectID& family) override
    {
        Record("RenewFamilyKey", family);
        return Answer<CStringW>("RenewFamilyKey");
    }
    CStringW GetFamilyKey(const CObjectID& family) override
    {
        Record("GetFamilyKey", family);
        return Answer<CStringW>("GetFamilyKey");
    }
    CObjectID FindFamilyByKey(const CStringW& key) override
    {
        Record("FindFamilyByKey", key);
        return Answer<CObjectID>("FindFamilyByKey");
    }
    CStringW GetFamilyLabel(const CObjectID& family) override
    {
        Record("GetFamilyLabel", family);
        return Answer<CStringW>("GetFamilyLabel");
    }
    QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder,
                                                 const CStringW& label) override
    {
        Record("FindFamiliesByLabelInFolder", folder, label);
        return Answer<QList<CObjectID>>("FindFamiliesByLabelInFolder");
    }
    QList<CObjectID> FindFamiliesByLabel(const CStringW& label) override
    {
        Record("FindFamiliesByLabel", label);
        return Answer<QList<CObjectID>>("FindFamiliesByLabel");
    }
    CStringW GetFamilyName(const CObjectID& family) override
    {
        Record("GetFamilyName", family);
        return Answer<CStringW>("GetFamilyName");
    }
    CDetailsValues GetFamilyDetailValues(const CObjectID& family) override
    {
        Record("GetFamilyDetailValues", family);
        return Answer<CDetailsValues>("GetFamilyDetailValues");
    }
    VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field) override
    {
        Record("GetFamilyDetailValue", family, field);
        return Answer<VARIANT>("GetFamilyDetailValue");
    }
    void RenameFamily(const CObjectID& family, const CStringW& name) override
    {
        Record("RenameFamily", family, name);
    }
    void SetFamilyKey(const CObjectID& family, const CStringW& key) override
    {
        Record("SetFamilyKey", family, key);
    }
    void SetFamilyLabel(const CObjectID& family, const CStringW& label) override
    {
        Record("SetFamilyLabel", family, label);
    }
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values) override
    {
        Record("SetFamilyDetailValues", family, values);
    }
    void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field,
                              const VARIANT& value) override
    {
        Record("SetFamilyDetailValue", family, field, value);
    }
    std::set<CStringW> GetFamilyTags(const CObjectID& family) override
    {
        Record("GetFamilyTags", family);
        return Answer<std::set<CStringW>>("GetFamilyTags");
    }
    void SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags) override
    {
        Record("SetFamilyTags", family, tags);
    }
    QList<CObjectID> GetFamilyItems(const CObjectID& family) override
    {
        Record("GetFamilyItems", family);
        return Answer<QList<CObjectID>>("GetFamilyItems");
    }
    void AddFamilyItem(const CObjectID& family, const CObjectID& item) override
    {
        Record("AddFamilyItem", family, item);
    }
    void RemoveFamilyItem(const CObjectID& family, const CObjectID& item) override
    {
        Record("RemoveFamilyItem", family, item);
    }
    CFamilyMemberInfo GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item) override
    {
        Record("GetFamilyMemberInfo", family, item);
        return Answer<CFamilyMemberInfo>("GetFamilyMemberInfo");
    }
    void SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                             const CFamilyMemberInfo& info) override
    {
        Record("SetFamilyMemberInfo", family, item, info);
    }
    QList<CObjectID> GetItemFamilies(const CObjectID& item) override
    {
        Record("GetItemFamilies", item);
        return Answer<QList<CObjectID>>("GetItemFamilies");
    }
    QList<CObjectID> GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set) override
    {
        Record("GetItemFamiliesInSet", item, set);
        return Answer<QList<CObjectID>>("GetItemFamiliesInSet");
    }
    CObjectID GetItemFamily(const CObjectID& item) override
    {
        Record("GetItemFamily", item);
        return Answer<CObjectID>("GetItemFamily");
    }
    bool IsItemInFamily(const CObjectID& item) override
    {
        Record("IsItemInFamily", item);
        return Answer<bool>("IsItemInFamily");
    }
    void SetFamilyFolder(const CObjectID& family, const CObjectID& folder) override
    {
        Record("SetFamilyFolder", family, folder);
    }
    CObjectID GetFamilyFolder(const CObjectID& family) override
    {
        Record("GetFamilyFolder", family);
        return Answer<CObjectID>("GetFamilyFolder");
    }
    bool HasFamilyFolder(const CObjectID& family) override
    {
        Record("HasFamilyFolder", family);
        return Answer<bool>("HasFamilyFolder");
    }
    bool IsFamilyPhotographed(const CObjectID& family) override
    {
        Record("IsFamilyPhotographed", family);
        return Answer<bool>("IsFamilyPhotographed");
    }
    MatchStatus GetFamilyMatchStatus(const CObjectID& family) override
    {
        Record("GetFamilyMatchStatus", family);
        return Answer<MatchStatus>("GetFamilyMatchStatus");
    }
    CObjectID GetFamilyPrimaryImage(const CObjectID& family) override
    {
        Record("GetFamilyPrimaryImage", family);
        return Answer<CObjectID>("GetFamilyPrimaryImage");
    }
    QList<CObjectID> GetFamilyMatchedImages(const CObjectID& family) override
    {
        Record("GetFamilyMatchedImages", family);
        return Answer<QList<CObjectID>>("GetFamilyMatchedImages");
    }
    void ClearFamilyPrimaryImage(const CObjectID& family) override
    {
        Record("ClearFamilyPrimaryImage", family);
    }
    QList<CObjectID> FindFamiliesByIdText(const CStringW& text) override
    {
        Record("FindFamiliesByIdText", text);
        return Answer<QList<CObjectID>>("FindFamiliesByIdText");
    }
    CPoseSet GetFamilyImagePoses(const CObjectID& family) override
    {
        Record("GetFamilyImagePoses", family);
        return Answer<CPoseSet>("GetFamilyImagePoses");
    }
    CObjectID GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose) override
    {
        Record("GetFamilyImageWithPose", family, pose);
        return Answer<CObjectID>("GetFamilyImageWithPose");
    }
    QList<CObjectID> GetOrderSets() override
    {
        Record("GetOrderSets");
        return Answer<QList<CObjectID>>("GetOrderSets");
    }
    CObjectID AddOrderSet(const CStringW& name) override
    {
        Record("AddOrderSet", name);
        return Answer<CObjectID>("AddOrderSet");
    }
    void MoveOrderSet(const CObjectID& target, const CObjectID& set) override
    {
        Record("MoveOrderSet", target, set);
    }
    void RemoveOrderSet(const CObjectID& set) override
    {
        Record("RemoveOrderSet", set);
    }
    void RenameOrderSet(const CObjectID& set, const CStringW& name) override
    {
        Record("RenameOrderSet", set, name);
    }
    CStringW GetOrderSetName(const CObjectID& set) override
    {
        Record("GetOrderSetName", set);
        return Answer<CStringW>("GetOrderSetName");
    }
    QList<CStringW> GetOrders() override
    {
        Record("GetOrders");
        return Answer<QList<CStringW>>("GetOrders");
    }
    QList<CStringW> GetFilteredOrders() override
    {
        Record("GetFilteredOrders");
        return Answer<QList<CStringW>>("GetFilteredOrders");
    }
    COrder GetOrder(const CStringW& orderKey) override
    {
        Record("GetOrder", orderKey);
        return Answer<COrder>("GetOrder");
    }
    COrderItem GetOrderItem(const CStringW& itemKey) override
    {
        Record("GetOrderItem", itemKey);
        return Answer<COrderItem>("GetOrderItem");
    }
    void AddOrder(const COrder& order) override
    {
        Record("AddOrder", order);
    }
    void RemoveOrder(const CStringW& orderKey) override
    {
        Record("RemoveOrder", orderKey);
    }
    CStringW GetOrderKeyByID(const CStringW& orderId) override
    {
        Record("GetOrderKeyByID", orderId);
        return Answer<CStringW>("GetOrderKeyByID");
    }
    CStringW GetOrderItemKeyByID(const CStringW& itemId) override
    {
        Record("GetOrderItemKeyByID", itemId);
        return Answer<CStringW>("GetOrderItemKeyByID");
    }
    CStringW GetOrderIDByKey(const CStringW& orderKey) override
    {
        Record("GetOrderIDByKey", orderKey);
        return Answer<CStringW>("GetOrderIDByKey");
    }
    CStringW GetOrderItemIDByKey(const CStringW& itemKey) override
    {
        Record("GetOrderItemIDByKey", itemKey);
        return Answer<CStringW>("GetOrderItemIDByKey");
    }
    void SetOrderItemText(const CStringW& itemKey, const CStringW& name,
                          const CStringW& value) override
    {
        Record("SetOrderItemText", itemKey, name, value);
    }
    void AddIdentifiedLookup(const CStringW& signature, const COrderObject& object) override
    {
        Record("AddIdentifiedLookup", signature, object);
    }
    std::map<CStringW, COrderObject> GetIdentifiedLookups() override
    {
        Record("GetIdentifiedLookups");
        return Answer<std::map<CStringW, COrderObject>>("GetIdentifiedLookups");
    }
    std::unique_ptr<COrderItemIdentifyIterator> CreateOrderItemIdentifyIterator(
            const COrderItemIdentifiyObject& identification) override
    {
        Record("CreateOrderItemIdentifyIterator", identification);
        return nullptr;
    }
    void SetOrderItemIdentified(const CStringW& itemKey, int status,
                                const COrderObject& object) override
    {
        Record("SetOrderItemIdentified", itemKey, status, object);
    }
    QList<COrderItemWithKey> GetObjectOrderItems(const COrderObject& object,
                                                 const QList<int>& sourceGroups,
                                                 const QList<int>& sourceVariants) override
    {
        Record("GetObjectOrderItems", object, sourceGroups, sourceVariants);
        return Answer<QList<COrderItemWithKey>>("GetObjectOrderItems");
    }
    CStringW GetObjectOrdersText(const COrderObject& object, const CStringW& set) override
    {
        Record("GetObjectOrdersText", object, set);
        return Answer<CStringW>("GetObjectOrdersText");
    }
    CStringW GetOrderText(const CStringW& orderKey) override
    {
        Record("GetOrderText", orderKey);
        return Answer<CStringW>("GetOrderText");
    }
    CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code,
                          const CStringW& customerKey, const CObjectID& set) override
    {
        Record("SetPreOrder", object, code, customerKey, set);
        return Answer<CObjectID>("SetPreOrder");
    }
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                              const CStringW& customerKey, const CObjectID& set) override
    {
        Record("AddPreOrderItem", object, code, customerKey, set);
        return Answer<CObjectID>("AddPreOrderItem");
    }
    CPreOrders GetPreOrders(const COrderObject& object) override
    {
        Record("GetPreOrders", object);
        return Answer<CPreOrders>("GetPreOrders");
    }
    CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customerKey,
                          const CObjectID& set) override
    {
        Record("GetPreOrder", object, customerKey, set);
        return Answer<CPreOrder>("GetPreOrder");
    }
    QList<COrderObject> GetPreOrderObjects(const CObjectID& set) override
    {
        Record("GetPreOrderObjects", set);
        return Answer<QList<COrderObject>>("GetPreOrderObjects");
    }
    void RemovePreOrders(const COrderObject& object, const CObjectID& set) override
    {
        Record("RemovePreOrders", object, set);
    }
    bool HasPreOrder(const COrderObject& object, const CStringW& set) override
    {
        Record("HasPreOrder", object, set);
        return Answer<bool>("HasPreOrder");
    }
    void SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code) override
    {
        Record("SetPreOrderItem", itemKey, code);
    }
    QList<std::pair<int, CRetouch>> GetRetouchList(int flags) override
    {
        Record("GetRetouchList", flags);
        return Answer<QList<std::pair<int, CRetouch>>>("GetRetouchList");
    }
    CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force) override
    {
        Record("LockRetouch", retouchId, user, force);
        return Answer<CStringW>("LockRetouch");
    }
    bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete) override
    {
        Record("UnlockRetouch", retouchId, lockCode, complete);
        return Answer<bool>("UnlockRetouch");
    }
    CStringW GetPackageCode(const CStringW& packageKey) override
    {
        Record("GetPackageCode", packageKey);
        return Answer<CStringW>("GetPackageCode");
    }
    CStringW GetPackageName(const CStringW& packageKey) override
    {
        Record("GetPackageName", packageKey);
        return Answer<CStringW>("GetPackageName");
    }
    CStringW GetPackageTitle(const CStringW& packageKey) override
    {
        Record("GetPackageTitle", packageKey);
        return Answer<CStringW>("GetPackageTitle");
    }
    int GetPackageSequence(const CStringW& packageKey) override
    {
        Record("GetPackageSequence", packageKey);
        return Answer<int>("GetPackageSequence");
    }
    std::map<CStringW, int> GetObjectOrderedTemplates(const COrderObject& object,
                                                      int productType) override
    {
        Record("GetObjectOrderedTemplates", object, productType);
        return Answer<std::map<CStringW, int>>("GetObjectOrderedTemplates");
    }
    std::map<CStringW, std::map<CStringW, int>> GetObjectOrderedProductOptions(
            const COrderObject& object, int productType) override
    {
        Record("GetObjectOrderedProductOptions", object, productType);
        return Answer<std::map<CStringW, std::map<CStringW, int>>>("GetObjectOrderedProductOptions");
    }
    COleCurrency GetPreOrderPrice(const COrderObject& object, const CStringW& set) override
    {
        Record("GetPreOrderPrice", object, set);
        return Answer<COleCurrency>("GetPreOrderPrice");
    }
    void SetPaymentAssumed(bool assumed) override
    {
        Record("SetPaymentAssumed", assumed);
    }
    bool IsPaymentAssumed() override
    {
        Record("IsPaymentAssumed");
        return Answer<bool>("IsPaymentAssumed");
    }
    void SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set) override
    {
        Record("SetObjectHasPaid", object, paid, set);
    }
    bool GetObjectHasPaid(const COrderObject& object, const CStringW& set) override
    {
        Record("GetObjectHasPaid", object, set);
        return Answer<bool>("GetObjectHasPaid");
    }
    void SetObjectPaymentComment(const COrderObject& object, const CStringW* comment,
                                 const CStringW& set) override
    {
        Record("SetObjectPaymentComment", object, comment, set);
    }
    CStringW GetObjectPaymentComment(const COrderObject& object, const CStringW& set) override
    {
        Record("GetObjectPaymentComment", object, set);
        return Answer<CStringW>("GetObjectPaymentComment");
    }
    void SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed) override
    {
        Record("SetObjectRetouchPending", object, pending, completed);
    }
    bool IsObjectRetouchPending(const COrderObject& object) override
    {
        Record("IsObjectRetouchPending", object);
        return Answer<bool>("IsObjectRetouchPending");
    }
    bool CustomerKeyExists(const CStringW& key) override
    {
        Record("CustomerKeyExists", key);
        return Answer<bool>("CustomerKeyExists");
    }
    CObjectID FindCustomerByKey(const CStringW& key) override
    {
        Record("FindCustomerByKey", key);
        return Answer<CObjectID>("FindCustomerByKey");
    }
    QList<CObjectID> FindCustomersByUsername(const CStringW& username) override
    {
        Record("FindCustomersByUsername", username);
        return Answer<QList<CObjectID>>("FindCustomersByUsername");
    }
    QList<CObjectID> SearchCustomers(const CStringW& text) override
    {
        Record("SearchCustomers", text);
        return Answer<QList<CObjectID>>("SearchCustomers");
    }
    CObjectID AddCustomer(const CCustomerRecord& customer, bool link) override
    {
        Record("AddCustomer", customer, link);
        return Answer<CObjectID>("AddCustomer");
    }
    CCustomerRecord GetCustomer(const CObjectID& customer) override
    {
        Record("GetCustomer", customer);
        return Answer<CCustomerRecord>("GetCustomer");
    }
    void SetCustomer(const CObjectID& customer, const CCustomerRecord& record) override
    {
        Record("SetCustomer", customer, record);
    }
    void RemoveCustomer(const CObjectID& customer) override
    {
        Record("RemoveCustomer", customer);
    }
    QList<CObjectID> GetCustomers() override
    {
        Record("GetCustomers");
        return Answer<QList<CObjectID>>("GetCustomers");
    }
    CStringW GetJobNotes() override
    {
        Record("GetJobNotes");
        return Answer<CStringW>("GetJobNotes");
    }
    void SetJobNotes(const CStringW& notes) override
    {
        Record("SetJobNotes", notes);
    }
    CObjectID AddGraphic(const CGraphicValue& value, const CStringW& source) override
    {
        Record("AddGraphic", value, source);
        return Answer<CObjectID>("AddGraphic");
    }
    CGraphicNamedValue GetGraphic(const CStringW& name, bool full) override
    {
        Record("GetGraphic", name, full);
        return Answer<CGraphicNamedValue>("GetGraphic");
    }
    void RemoveGraphic(const CObjectID& graphic) override
    {
        Record("RemoveGraphic", graphic);
    }
    CStringW GetGraphicName(const CObjectID& graphic) override
    {
        Record("GetGraphicName", graphic);
        return Answer<CStringW>("GetGraphicName");
    }
    CStringW GetGraphicPath(const CObjectID& graphic) override
    {
        Record("GetGraphicPath", graphic);
        return Answer<CStringW>("GetGraphicPath");
    }
    QList<CObjectID> GetGraphics() override
    {
        Record("GetGraphics");
        return Answer<QList<CObjectID>>("GetGraphics");
    }
    CStringW ResolveGraphicPath(const CStringW& name) override
    {
        Record("ResolveGraphicPath", name);
        return Answer<CStringW>("ResolveGraphicPath");
    }
    CObjectID AddMask(const ovuImage::ImagePtr& picture, const CStringW& code) override
    {
        Record("AddMask", picture, code);
        return Answer<CObjectID>("AddMask");
    }
    ovuImage::ImagePtr GetMaskImage(const CObjectID& mask, int step, bool full) override
    {
        Record("GetMaskImage", mask, step, full);
        return Answer<ovuImage::ImagePtr>("GetMaskImage");
    }
    void RemoveMask(const CObjectID& mask) override
    {
        Record("RemoveMask", mask);
    }
    CStringW GetMaskCode(const CObjectID& mask) override
    {
        Record("GetMaskCode", mask);
        return Answer<CStringW>("GetMaskCode");
    }
    QList<CObjectID> GetMasks() override
    {
        Record("GetMasks");
        return Answer<QList<CObjectID>>("GetMasks");
    }
    CObjectID AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source,
                                 const QByteArray& bytes) override
    {
        Record("AddBackgroundImage", key, code, source, bytes);
        return Answer<CObjectID>("AddBackgroundImage");
    }
    CObjectID AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code,
                            const CStringW* key) override
    {
        Record("AddBackground", picture, code, key);
        return Answer<CObjectID>("AddBackground");
    }
    ovuImage::ImagePtr GetBackgroundBitmap(const CObjectID& background, int kind) override
    {
        Record("GetBackgroundBitmap", background, kind);
        return Answer<ovuImage::ImagePtr>("GetBackgroundBitmap");
    }
    ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background) override
    {
        Record("GetCachedBackgroundBitmap", background);
        return Answer<ovuImage::ImagePtr>("GetCachedBackgroundBitmap");
    }
    void RemoveBackground(const CObjectID& background) override
    {
        Record("RemoveBackground", background);
    }
    CStringW GetBackgroundCode(const CObjectID& background) override
    {
        Record("GetBackgroundCode", background);
        return Answer<CStringW>("GetBackgroundCode");
    }
    CStringW GetBackgroundKey(const CObjectID& background) override
    {
        Record("GetBackgroundKey", background);
        return Answer<CStringW>("GetBackgroundKey");
    }
    QList<CObjectID> GetBackgrounds() override
    {
        Record("GetBackgrounds");
        return Answer<QList<CObjectID>>("GetBackgrounds");
    }
    CObjectID FindBackgroundByCode(const CStringW& code) override
    {
        Record("FindBackgroundByCode", code);
        return Answer<CObjectID>("FindBackgroundByCode");
    }
    CObjectID FindBackgroundByKey(const CStringW& key) override
    {
        Record("FindBackgroundByKey", key);
        return Answer<CObjectID>("FindBackgroundByKey");
    }
    std::map<CStringW, CObjectID> GetBackgroundKeys() override
    {
        Record("GetBackgroundKeys");
        return Answer<std::map<CStringW, CObjectID>>("GetBackgroundKeys");
    }
    bool IsMatchTableLocked() override
    {
        Record("IsMatchTableLocked");
        return Answer<bool>("IsMatchTableLocked");
    }
    void SetMatchTableLocked(bool locked) override
    {
        Record("SetMatchTableLocked", locked);
    }
    QList<CObjectID> GetMatchEntries() override
    {
        Record("GetMatchEntries");
        return Answer<QList<CObjectID>>("GetMatchEntries");
    }
    void ClearMatch(int imageNumber) override
    {
        Record("ClearMatch", imageNumber);
    }
    void MatchToFolder(int imageNumber, const CObjectID& folder) override
    {
        Record("MatchToFolder", imageNumber, folder);
    }
    void MatchToItem(int imageNumber, const CObjectID& item) override
    {
        Record("MatchToItem", imageNumber, item);
    }
    void MatchToFamily(int imageNumber, const CObjectID& family) override
    {
        Record("MatchToFamily", imageNumber, family);
    }
    void MatchToMiscellaneous(int imageNumber, const CStringW& text) override
    {
        Record("MatchToMiscellaneous", imageNumber, text);
    }
    bool HasMatchImage(const CObjectID& entry) override
    {
        Record("HasMatchImage", entry);
        return Answer<bool>("HasMatchImage");
    }
    bool IsMatched(const CObjectID& entry) override
    {
        Record("IsMatched", entry);
        return Answer<bool>("IsMatched");
    }
    bool IsMatchedToFolder(const CObjectID& entry) override
    {
        Record("IsMatchedToFolder", entry);
        return Answer<bool>("IsMatchedToFolder");
    }
    bool IsMatchedToItem(const CObjectID& entry) override
    {
        Record("IsMatchedToItem", entry);
        return Answer<bool>("IsMatchedToItem");
    }
    bool IsMatchedToFamily(const CObjectID& entry) override
    {
        Record("IsMatchedToFamily", entry);
        return Answer<bool>("IsMatchedToFamily");
    }
    bool IsMatchedToMiscellaneous(const CObjectID& entry) override
    {
        Record("IsMatchedToMiscellaneous", entry);
        return Answer<bool>("IsMatchedToMiscellaneous");
    }
    bool IsMatchLocked(const CObjectID& entry) override
    {
        Record("IsMatchLocked", entry);
        return Answer<bool>("IsMatchLocked");
    }
    bool IsMatchPrimary(const CObjectID& entry) override
    {
        Record("IsMatchPrimary", entry);
        return Answer<bool>("IsMatchPrimary");
    }
    int GetMatchImageNumber(const CObjectID& entry) override
    {
        Record("GetMatchImageNumber", entry);
        return Answer<int>("GetMatchImageNumber");
    }
    CObjectID GetMatchImage(const CObjectID& entry) override
    {
        Record("GetMatchImage", entry);
        return Answer<CObjectID>("GetMatchImage");
    }
    CObjectID GetMatchFolder(const CObjectID& entry) override
    {
        Record("GetMatchFolder", entry);
        return Answer<CObjectID>("GetMatchFolder");
    }
    CObjectID GetMatchItem(const CObjectID& entry) override
    {
        Record("GetMatchItem", entry);
        return Answer<CObjectID>("GetMatchItem");
    }
    CObjectID GetMatchFamily(const CObjectID& entry) override
    {
        Record("GetMatchFamily", entry);
        return Answer<CObjectID>("GetMatchFamily");
    }
    void SetMatchText(const CObjectID& entry, const CStringW& text) override
    {
        Record("SetMatchText", entry, text);
    }
    CStringW GetMatchText(const CObjectID& entry) override
    {
        Record("GetMatchText", entry);
        return Answer<CStringW>("GetMatchText");
    }
    void MatchWithFolder(const CObjectID& entry, const CObjectID& folder) override
    {
        Record("MatchWithFolder", entry, folder);
    }
    void MatchWithItem(const CObjectID& entry, const CObjectID& item) override
    {
        Record("MatchWithItem", entry, item);
    }
    void MatchWithFamily(const CObjectID& entry, const CObjectID& family) override
    {
        Record("MatchWithFamily", entry, family);
    }
    void MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text) override
    {
        Record("MatchWithMiscellaneous", entry, text);
    }
    void RemoveMatchImage(const CObjectID& entry) override
    {
        Record("RemoveMatchImage", entry);
    }
    void RemoveMatchObject(const CObjectID& entry) override
    {
        Record("RemoveMatchObject", entry);
    }
    void RemoveAllMatchObjects() override
    {
        Record("RemoveAllMatchObjects");
    }
    void SetMatchLocked(const CObjectID& entry, bool locked) override
    {
        Record("SetMatchLocked", entry, locked);
    }
    void SetMatchPrimary(const CObjectID& entry, bool primary) override
    {
        Record("SetMatchPrimary", entry, primary);
    }
    void RemoveBlankMatches() override
    {
        Record("RemoveBlankMatches");
    }
    bool RemoveBlankMatch(const CObjectID& entry) override
    {
        Record("RemoveBlankMatch", entry);
        return Answer<bool>("RemoveBlankMatch");
    }
    bool CanMoveLeftFromMatch(const CObjectID& entry) override
    {
        Record("CanMoveLeftFromMatch", entry);
        return Answer<bool>("CanMoveLeftFromMatch");
    }
    bool CanSlideMatchesLeft(const CObjectID& entry) override
    {
        Record("CanSlideMatchesLeft", entry);
        return Answer<bool>("CanSlideMatchesLeft");
    }
    bool CanMoveRightFromMatch(const CObjectID& entry) override
    {
        Record("CanMoveRightFromMatch", entry);
        return Answer<bool>("CanMoveRightFromMatch");
    }
    bool CanSlideMatchesRight(const CObjectID& entry) override
    {
        Record("CanSlideMatchesRight", entry);
        return Answer<bool>("CanSlideMatchesRight");
    }
    bool MoveLeftFromMatch(const CObjectID& entry) override
    {
        Record("MoveLeftFromMatch", entry);
        return Answer<bool>("MoveLeftFromMatch");
    }
    bool SlideMatchesLeft(const CObjectID& entry) override
    {
        Record("SlideMatchesLeft", entry);
        return Answer<bool>("SlideMatchesLeft");
    }
    bool MoveRightFromMatch(const CObjectID& entry) override
    {
        Record("MoveRightFromMatch", entry);
        return Answer<bool>("MoveRightFromMatch");
    }
    bool SlideMatchesRight(const CObjectID& entry) override
    {
        Record("SlideMatchesRight", entry);
        return Answer<bool>("SlideMatchesRight");
    }
    bool HasImageMatchEntry(const CObjectID& image) override
    {
        Record("HasImageMatchEntry", image);
        return Answer<bool>("HasImageMatchEntry");
    }
    CObjectID GetImageMatchEntry(const CObjectID& image) override
    {
        Record("GetImageMatchEntry", image);
        return Answer<CObjectID>("GetImageMatchEntry");
    }
    bool ItemHasMatches(const CObjectID& item) override
    {
        Record("ItemHasMatches", item);
        return Answer<bool>("ItemHasMatches");
    }
    QList<CObjectID> GetItemMatches(const CObjectID& item) override
    {
        Record("GetItemMatches", item);
        return Answer<QList<CObjectID>>("GetItemMatches");
    }
    bool FamilyHasMatches(const CObjectID& family) override
    {
        Record("FamilyHasMatches", family);
        return Answer<bool>("FamilyHasMatches");
    }
    QList<CObjectID> GetFamilyMatches(const CObjectID& family) override
    {
        Record("GetFamilyMatches", family);
        return Answer<QList<CObjectID>>("GetFamilyMatches");
    }
    bool FolderHasMatches(const CObjectID& folder) override
    {
        Record("FolderHasMatches", folder);
        return Answer<bool>("FolderHasMatches");
    }
    QList<CObjectID> GetFolderMatches(const CObjectID& folder) override
    {
        Record("GetFolderMatches", folder);
        return Answer<QList<CObjectID>>("GetFolderMatches");
    }
    QList<CObjectID> GetGroups() override
    {
        Record("GetGroups");
        return Answer<QList<CObjectID>>("GetGroups");
    }
    CObjectID AddGroup(const CObjectID& folder, const CGroupDescription& description,
                       const CGroupVersions& versions, const CGroupCopies& copies,
                       const QList<CGroupImage>& images) override
    {
        Record("AddGroup", folder, description, versions, copies, images);
        return Answer<CObjectID>("AddGroup");
    }
    void RemoveGroup(const CObjectID& group) override
    {
        Record("RemoveGroup", group);
    }
    bool FolderHasGroup(const CObjectID& folder) override
    {
        Record("FolderHasGroup", folder);
        return Answer<bool>("FolderHasGroup");
    }
    CObjectID GetGroupFolder(const CObjectID& group) override
    {
        Record("GetGroupFolder", group);
        return Answer<CObjectID>("GetGroupFolder");
    }
    CObjectID GetFolderGroup(const CObjectID& folder) override
    {
        Record("GetFolderGroup", folder);
        return Answer<CObjectID>("GetFolderGroup");
    }
    CStringW GetOrCreateGroupKey(const CObjectID& group) override
    {
        Record("GetOrCreateGroupKey", group);
        return Answer<CStringW>("GetOrCreateGroupKey");
    }
    CStringW RenewGroupKey(const CObjectID& group) override
    {
        Record("RenewGroupKey", group);
        return Answer<CStringW>("RenewGroupKey");
    }
    CStringW GetGroupKey(const CObjectID& group) override
    {
        Record("GetGroupKey", group);
        return Answer<CStringW>("GetGroupKey");
    }
    CObjectID FindGroupByKey(const CStringW& key) override
    {
        Record("FindGroupByKey", key);
        return Answer<CObjectID>("FindGroupByKey");
    }
    CGroupDescription GetGroupDescription(const CObjectID& group) override
    {
        Record("GetGroupDescription", group);
        return Answer<CGroupDescription>("GetGroupDescription");
    }
    void SetGroupDescription(const CObjectID& group, const CGroupDescription& description) override
    {
        Record("SetGroupDescription", group, description);
    }
    QList<CGroupImage> GetGroupImages(const CObjectID& group) override
    {
        Record("GetGroupImages", group);
        return Answer<QList<CGroupImage>>("GetGroupImages");
    }
    void SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images) override
    {
        Record("SetGroupImages", group, images);
    }
    CGroupNames GetGroupNames(const CObjectID& group) override
    {
        Record("GetGroupNames", group);
        return Answer<CGroupNames>("GetGroupNames");
    }
    void SetGroupNames(const CObjectID& group, const CGroupNames& names) override
    {
        Record("SetGroupNames", group, names);
    }
    CGroupCopies GetGroupCopies(const CObjectID& group) override
    {
        Record("GetGroupCopies", group);
        return Answer<CGroupCopies>("GetGroupCopies");
    }
    void SetGroupCopies(const CObjectID& group, const CGroupCopies& copies) override
    {
        Record("SetGroupCopies", group, copies);
    }
    CGroupVersions GetGroupVersions(const CObjectID& group) override
    {
        Record("GetGroupVersions", group);
        return Answer<CGroupVersions>("GetGroupVersions");
    }
    void SetGroupVersions(const CObjectID& group, const CGroupVersions& versions) override
    {
        Record("SetGroupVersions", group, versions);
    }
    QList<CObjectID> GetImageGroups(const CObjectID& image) override
    {
        Record("GetImageGroups", image);
        return Answer<QList<CObjectID>>("GetImageGroups");
    }
    QList<CObjectID> GetGroupImageIDs(const CObjectID& group) override
    {
        Record("GetGroupImageIDs", group);
        return Answer<QList<CObjectID>>("GetGroupImageIDs");
    }
    CStringW GetGroupName(const CObjectID& group) override
    {
        Record("GetGroupName", group);
        return Answer<CStringW>("GetGroupName");
    }
    CStringW GetGroupFolderPath(const CObjectID& group) override
    {
        Record("GetGroupFolderPath", group);
        return Answer<CStringW>("GetGroupFolderPath");
    }
    void RemoveImageFromGroups(const CObjectID& image) override
    {
        Record("RemoveImageFromGroups", image);
    }
    QList<CObjectID> GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType) override
    {
        Record("GetItemGroupsOfSubType", item, subType);
        return Answer<QList<CObjectID>>("GetItemGroupsOfSubType");
    }
    QList<CObjectID> GetItemGroups(const CObjectID& item) override
    {
        Record("GetItemGroups", item);
        return Answer<QList<CObjectID>>("GetItemGroups");
    }
    void SetTemplatesFolder(const CStringW& folder) override
    {
        Record("SetTemplatesFolder", folder);
    }
    const CStringW& GetTemplatesFolderRef() override
    {
        Record("GetTemplatesFolderRef");
        return templatesFolder;
    }
    void EditProperties(QWidget* parent) override
    {
        Record("EditProperties", parent);
    }
    CAspectRatioList& GetAspectRatios(int imageType) override
    {
        Record("GetAspectRatios", imageType);
        return aspectRatios;
    }
    void EditAspectRatios(QWidget* parent) override
    {
        Record("EditAspectRatios", parent);
    }
    CPackages& GetPackages() override
    {
        Record("GetPackages");
        return packages;
    }
    void SetPackages(const CPackages& packages) override
    {
        Record("SetPackages", packages);
    }
    bool EditPackages(QWidget* parent) override
    {
        Record("EditPackages", parent);
        return Answer<bool>("EditPackages");
    }
    int GetColorProfileType(int imageType) override
    {
        Record("GetColorProfileType", imageType);
        return Answer<int>("GetColorProfileType");
    }
    bool SetColorProfileID(int profileId, int imageType) override
    {
        Record("SetColorProfileID", profileId, imageType);
        return Answer<bool>("SetColorProfileID");
    }
    bool ReadColorProfile(ColorProfileStreamOut& sink, int imageType) override
    {
        Record("ReadColorProfile", sink, imageType);
        return Answer<bool>("ReadColorProfile");
    }
    bool SetColorProfile(const CStringW& path, int imageType) override
    {
        Record("SetColorProfile", path, imageType);
        return Answer<bool>("SetColorProfile");
    }
    bool SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType) override
    {
        Record("SetColorProfileFromStream", source, imageType);
        return Answer<bool>("SetColorProfileFromStream");
    }
    void ReleaseCachedDraftBitmaps() override
    {
        Record("ReleaseCachedDraftBitmaps");
    }
    void ClearGraphicCaches() override
    {
        Record("ClearGraphicCaches");
    }
    CObjectID InsertImage(CTheDocumentImpl& source, const CImageRecord& record) override
    {
        Record("InsertImage", source, record);
        return Answer<CObjectID>("InsertImage");
    }
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent) override
    {
        Record("InsertFolder", record, parent);
        return Answer<CObjectID>("InsertFolder");
    }
    CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder) override
    {
        Record("InsertItem", record, folder);
        return Answer<CObjectID>("InsertItem");
    }
    CObjectID InsertFamilySet(const CFamilySetRecord& record) override
    {
        Record("InsertFamilySet", record);
        return Answer<CObjectID>("InsertFamilySet");
    }
    CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set,
                           const CObjectID& folder) override
    {
        Record("InsertFamily", record, set, folder);
        return Answer<CObjectID>("InsertFamily");
    }
    CDesigns* GetOrCreateDesigns() override
    {
        Record("GetOrCreateDesigns");
        return Answer<CDesigns*>("GetOrCreateDesigns");
    }

protected:
    template <class... A>
    void Record(const char* name, const A&... args)
    {
        calls.push_back({QString::fromLatin1(name), QStringList{fakestore::Describe(args)...}});
    }
    template <class R>
    R Answer(const char* name)
    {
        const auto found = answers.find(QString::fromLatin1(name));
        if (found == answers.end())
            return R();
        return std::any_cast<R>(found->second);
    }
};

class RecordingStore : public BareStore {
    Q_OBJECT

public:
    using BareStore::BareStore;

    bool GetDateTimeInfo(const CStringW& field, VARIANT& value, int mode) override
    {
        Record("GetDateTimeInfo", field, value, mode);
        return Answer<bool>("GetDateTimeInfo");
    }
    bool GetFileInfo(const CStringW& field, VARIANT& value, int mode) override
    {
        Record("GetFileInfo", field, value, mode);
        return Answer<bool>("GetFileInfo");
    }
    bool SaveFile() override
    {
        Record("SaveFile");
        return Answer<bool>("SaveFile");
    }
    bool SaveFileAs() override
    {
        Record("SaveFileAs");
        return Answer<bool>("SaveFileAs");
    }
    bool CloseFile() override
    {
        Record("CloseFile");
        return Answer<bool>("CloseFile");
    }
    bool CompactFile() override
    {
        Record("CompactFile");
        return Answer<bool>("CompactFile");
    }
    bool DeleteJob() override
    {
        Record("DeleteJob");
        return Answer<bool>("DeleteJob");
    }
    bool SaveCopyAs(const CStringW& path) override
    {
        Record("SaveCopyAs", path);
        return Answer<bool>("SaveCopyAs");
    }
    void SetJobActive(bool active) override
    {
        Record("SetJobActive", active);
    }
    void Refresh() override
    {
        Record("Refresh");
    }
    bool IsSqlJob() override
    {
        Record("IsSqlJob");
        return Answer<bool>("IsSqlJob");
    }
    bool SupportsOrderSets() override
    {
        Record("SupportsOrderSets");
        return Answer<bool>("SupportsOrderSets");
    }
    void ResetBitmapCache(CDraftChromaKeyProvider* provider) override
    {
        Record("ResetBitmapCache", provider);
    }
    bool CheckPackageCodes(const COrderCode& code) override
    {
        Record("CheckPackageCodes", code);
        return Answer<bool>("CheckPackageCodes");
    }
    void CreateOrderRetouches() override
    {
        Record("CreateOrderRetouches");
    }
    bool HasUnprocessedPreOrders(const CStringW& set) override
    {
        Record("HasUnprocessedPreOrders", set);
        return Answer<bool>("HasUnprocessedPreOrders");
    }
    void ProcessPreOrders(const CStringW& set) override
    {
        Record("ProcessPreOrders", set);
    }
    void UnprocessPreOrders(const CStringW& set) override
    {
        Record("UnprocessPreOrders", set);
    }
    CStringW GetOfferDescription(const CStringW& offerKey) override
    {
        Record("GetOfferDescription", offerKey);
        return Answer<CStringW>("GetOfferDescription");
    }
    COleCurrency GetPackageSellPrice(const CStringW& packageKey, int quantity) override
    {
        Record("GetPackageSellPrice", packageKey, quantity);
        return Answer<COleCurrency>("GetPackageSellPrice");
    }
    COrderCode GetPackageProducts(const COrderCode& code) override
    {
        Record("GetPackageProducts", code);
        return Answer<COrderCode>("GetPackageProducts");
    }
    bool CanLookupImage() override
    {
        Record("CanLookupImage");
        return Answer<bool>("CanLookupImage");
    }
    bool LookupImage() override
    {
        Record("LookupImage");
        return Answer<bool>("LookupImage");
    }
    bool CanLookupSubject() override
    {
        Record("CanLookupSubject");
        return Answer<bool>("CanLookupSubject");
    }
    bool LookupSubject() override
    {
        Record("LookupSubject");
        return Answer<bool>("LookupSubject");
    }
    bool CanEditImagePreviews() override
    {
        Record("CanEditImagePreviews");
        return Answer<bool>("CanEditImagePreviews");
    }
    bool EditImagePreviews(int imageType) override
    {
        Record("EditImagePreviews", imageType);
        return Answer<bool>("EditImagePreviews");
    }
    void SetAspectRatios(int imageType, const CAspectRatioList& list) override
    {
        Record("SetAspectRatios", imageType, list);
    }
    int GetFileGeneration() override
    {
        Record("GetFileGeneration");
        return Answer<int>("GetFileGeneration");
    }
    CJobStampInfo GetCreatedInfo() override
    {
        Record("GetCreatedInfo");
        return Answer<CJobStampInfo>("GetCreatedInfo");
    }
    CJobStampInfo GetSavedInfo() override
    {
        Record("GetSavedInfo");
        return Answer<CJobStampInfo>("GetSavedInfo");
    }
    CStringW GetWorkspaceCode() override
    {
        Record("GetWorkspaceCode");
        return Answer<CStringW>("GetWorkspaceCode");
    }
    CStringW GetTemplatesFolder() override
    {
        Record("GetTemplatesFolder");
        return Answer<CStringW>("GetTemplatesFolder");
    }
    CStringW GetCompositeGroupsTemplatesFolder() override
    {
        Record("GetCompositeGroupsTemplatesFolder");
        return Answer<CStringW>("GetCompositeGroupsTemplatesFolder");
    }
    CStringW GetTraditionalGroupsTemplatesFolder() override
    {
        Record("GetTraditionalGroupsTemplatesFolder");
        return Answer<CStringW>("GetTraditionalGroupsTemplatesFolder");
    }
    CDesigns* GetDesigns() override
    {
        Record("GetDesigns");
        return Answer<CDesigns*>("GetDesigns");
    }
    void FreezeFile(int kind) override
    {
        Record("FreezeFile", kind);
    }
    bool UnfreezeFile(int kind) override
    {
        Record("UnfreezeFile", kind);
        return Answer<bool>("UnfreezeFile");
    }
};

// The stores the document builds for the two kinds in tests.
class FakeSqlStore : public RecordingStore {
    Q_OBJECT

public:
    using RecordingStore::RecordingStore;
};

class FakeJobFileStore : public RecordingStore {
    Q_OBJECT

public:
    using RecordingStore::RecordingStore;
};
