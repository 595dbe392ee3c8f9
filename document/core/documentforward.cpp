#include "document/core/document.h"

// The operations the document forwards unchanged to its store, in the store's order.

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

// Information fields of the job
bool CTheDocument::GetDateTimeInfo(const CStringW& field, VARIANT& value, int mode)
{ return Impl().GetDateTimeInfo(field, value, mode); }
bool CTheDocument::GetFileInfo(const CStringW& field, VARIANT& value, int mode)
{ return Impl().GetFileInfo(field, value, mode); }

// Job lifecycle and identity
bool CTheDocument::NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                           bool applyDesigns)
{ return Impl().NewFile(path, flags, parameters, applyDesigns); }
bool CTheDocument::ReopenFile(int flags) { return Impl().ReopenFile(flags); }
bool CTheDocument::SaveFile() { return Impl().SaveFile(); }
bool CTheDocument::SaveFileAs() { return Impl().SaveFileAs(); }
bool CTheDocument::CompactFile() { return Impl().CompactFile(); }
bool CTheDocument::DeleteJob() { return Impl().DeleteJob(); }
bool CTheDocument::SaveCopyAs(const CStringW& path) { return Impl().SaveCopyAs(path); }
void CTheDocument::SetJobActive(bool active) { Impl().SetJobActive(active); }
void CTheDocument::Refresh() { Impl().Refresh(); }
bool CTheDocument::SaveModified() { return Impl().SaveModified(); }
bool CTheDocument::IsUntitled() { return Impl().IsUntitled(); }
bool CTheDocument::IsReadOnly() { return Impl().IsReadOnly(); }
bool CTheDocument::IsRemoteJob() { return Impl().IsRemoteJob(); }
bool CTheDocument::IsModified() { return Impl().IsModified(); }
CStringW CTheDocument::GetOrCreateJobKey() { return Impl().GetOrCreateJobKey(); }
CStringW CTheDocument::RenewJobKey() { return Impl().RenewJobKey(); }
CStringW CTheDocument::GetJobKey() { return Impl().GetJobKey(); }
CStringA CTheDocument::GetJobGID() { return Impl().GetJobGID(); }

// Mismatch monitoring
bool CTheDocument::GetMonitorMismatched() { return Impl().GetMonitorMismatched(); }
void CTheDocument::SetMonitorMismatched(bool monitor) { Impl().SetMonitorMismatched(monitor); }

// Job settings and capabilities
bool CTheDocument::HasIndexedImages(int imageType) { return Impl().HasIndexedImages(imageType); }
bool CTheDocument::IsPrimaryImageFirst() { return Impl().IsPrimaryImageFirst(); }
CStringW CTheDocument::GetPathName() { return Impl().GetPathName(); }
CStringW CTheDocument::GetJobName() { return Impl().GetJobName(); }
CStringW CTheDocument::GetTitle() { return Impl().GetTitle(); }
bool CTheDocument::IsSqlJob() { return Impl().IsSqlJob(); }
bool CTheDocument::SupportsOrderSets() { return Impl().SupportsOrderSets(); }

// Offer and products
CProduct CTheDocument::GetProduct(const CStringW& productKey)
{ return Impl().GetProduct(productKey); }
QList<CProduct> CTheDocument::GetProducts() { return Impl().GetProducts(); }
void CTheDocument::SetProducts(const QList<CProduct>& products) { Impl().SetProducts(products); }
COffer CTheDocument::GetOffer() { return Impl().GetOffer(); }
bool CTheDocument::SetOffer(const COffer& offer, const COfferScope& scope)
{ return Impl().SetOffer(offer, scope); }

// Images
int CTheDocument::GetDraftImageSize(int imageType) { return Impl().GetDraftImageSize(imageType); }
bool CTheDocument::GetPrimaryImageFirst() { return Impl().GetPrimaryImageFirst(); }
int CTheDocument::GetImageCount(int imageType) { return Impl().GetImageCount(imageType); }
CImageRecord CTheDocument::GetImageRecord(const CObjectID& image)
{ return Impl().GetImageRecord(image); }
CStringA CTheDocument::GetImageGID(const CObjectID& image) { return Impl().GetImageGID(image); }
CObjectID CTheDocument::FindImageByGID(const CStringA& gid) { return Impl().FindImageByGID(gid); }
CStringW CTheDocument::GetOrCreateImageKey(const CObjectID& image)
{ return Impl().GetOrCreateImageKey(image); }
CStringW CTheDocument::RenewImageKey(const CObjectID& image) { return Impl().RenewImageKey(image); }
CStringW CTheDocument::GetImageKey(const CObjectID& image) { return Impl().GetImageKey(image); }
CObjectID CTheDocument::FindImageByKey(const CStringW& key) { return Impl().FindImageByKey(key); }
void CTheDocument::ReplaceImageBitmaps(const CObjectID& image,
                                       const ovuImage::ImagePtr& finalBitmap)
{ Impl().ReplaceImageBitmaps(image, finalBitmap); }
CObjectID CTheDocument::AddImageFile(const QString& path, const QString& name,
                                     const QImage& thumbnail, const QString& text,
                                     const CObjectID& folder)
{ return Impl().AddImageFile(path, name, thumbnail, text, folder); }
CObjectID CTheDocument::AddIndexedImage(int imageType, int number, const CNewImageInfo& info,
                                        int addFlags, const CImageProcessing* processing)
{ return Impl().AddIndexedImage(imageType, number, info, addFlags, processing); }
CObjectID CTheDocument::AddImage(int imageType, int position, const CNewImageInfo& info,
                                 int addFlags, const CImageProcessing* processing)
{ return Impl().AddImage(imageType, position, info, addFlags, processing); }
CObjectID CTheDocument::ReplaceImage(int imageType, int position, const CNewImageInfo& info,
                                     int addFlags, const CImageProcessing* processing)
{ return Impl().ReplaceImage(imageType, position, info, addFlags, processing); }
CObjectID CTheDocument::AddImageFromBitmap(int position, CTheDocumentImpl& source,
                                           const CObjectID& sourceImage, bool renewKey)
{ return Impl().AddImageFromBitmap(position, source, sourceImage, renewKey); }
void CTheDocument::RemoveImages(const QList<CObjectID>& images) { Impl().RemoveImages(images); }
void CTheDocument::RemoveImage(const CObjectID& image) { Impl().RemoveImage(image); }
CObjectID CTheDocument::DuplicateImage(const CObjectID& image, bool copyAll)
{ return Impl().DuplicateImage(image, copyAll); }
bool CTheDocument::IsImageDuplicate(const CObjectID& image)
{ return Impl().IsImageDuplicate(image); }
QList<CObjectID> CTheDocument::GetAllImages() { return Impl().GetAllImages(); }
QList<CObjectID> CTheDocument::GetImagesOfType(int imageType)
{ return Impl().GetImagesOfType(imageType); }
bool CTheDocument::IsValidImageNumber(int number, int imageType)
{ return Impl().IsValidImageNumber(number, imageType); }
void CTheDocument::ResetBitmapCache(CDraftChromaKeyProvider* provider)
{ Impl().ResetBitmapCache(provider); }
QImage CTheDocument::GetThumbnailImage(const CObjectID& image, bool withProcessing)
{ return Impl().GetThumbnailImage(image, withProcessing); }
QImage CTheDocument::GetLargestCachedImage(const CObjectID& image, bool withProcessing)
{ return Impl().GetLargestCachedImage(image, withProcessing); }
QImage CTheDocument::GetOriginalImage(const CObjectID& image, bool withProcessing)
{ return Impl().GetOriginalImage(image, withProcessing); }
QImage CTheDocument::GetOriginalImageScaled(const CObjectID& image, double scale,
                                            bool withProcessing)
{ return Impl().GetOriginalImageScaled(image, scale, withProcessing); }
QList<CImageFace> CTheDocument::GetImageFaceRecords(const CObjectID& image, bool& faceControl)
{ return Impl().GetImageFaceRecords(image, faceControl); }
void CTheDocument::SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces)
{ Impl().SetImageFaces(image, faces); }
ovuImage::ImagePtr CTheDocument::GetDraftBitmap(const CObjectID& image, int kind)
{ return Impl().GetDraftBitmap(image, kind); }
ovuImage::ImagePtr CTheDocument::GetCachedBitmap(const CObjectID& image, int kind)
{ return Impl().GetCachedBitmap(image, kind); }
HRESULT CTheDocument::IsImageReadable(const CObjectID& image)
{ return Impl().IsImageReadable(image); }
ovuImage::ImagePtr CTheDocument::GetFinalBitmap(const CObjectID& image)
{ return Impl().GetFinalBitmap(image); }
ovuImage::ImagePtr CTheDocument::GetImageData(const CObjectID& image)
{ return Impl().GetImageData(image); }
int CTheDocument::GetImageType(const CObjectID& image) { return Impl().GetImageType(image); }
QSize CTheDocument::GetBitmapSize(const CObjectID& image, bool finalBitmap)
{ return Impl().GetBitmapSize(image, finalBitmap); }
bool CTheDocument::IsBlankImage(const CObjectID& image) { return Impl().IsBlankImage(image); }
bool CTheDocument::HasAlphaChannel(const CObjectID& image) { return Impl().HasAlphaChannel(image); }
bool CTheDocument::SetImageFileNames(const CObjectID& image, const CStringW& path,
                                     const CStringW* maskPath)
{ return Impl().SetImageFileNames(image, path, maskPath); }
std::pair<CStringW, CStringW> CTheDocument::GetImageFileNames(const CObjectID& image,
                                                              bool namesOnly)
{ return Impl().GetImageFileNames(image, namesOnly); }
QList<CObjectID> CTheDocument::FindImageByFileName(const CStringW& text, int imageType)
{ return Impl().FindImageByFileName(text, imageType); }
int CTheDocument::GetImageNumber(const CObjectID& image) { return Impl().GetImageNumber(image); }
CObjectID CTheDocument::GetImageByNumber(int number, int imageType)
{ return Impl().GetImageByNumber(number, imageType); }
std::map<CStringW, CObjectID> CTheDocument::GetImageViewSets() { return Impl().GetImageViewSets(); }
CObjectID CTheDocument::AddImageViewSet(const CStringW& code)
{ return Impl().AddImageViewSet(code); }
void CTheDocument::RenameImageViewSet(const CObjectID& view, const CStringW& code)
{ Impl().RenameImageViewSet(view, code); }
void CTheDocument::RemoveImageViewSet(const CObjectID& view) { Impl().RemoveImageViewSet(view); }
CCropScale CTheDocument::GetImageCropScale(const CObjectID& image, const CObjectID& view)
{ return Impl().GetImageCropScale(image, view); }
CCropScale CTheDocument::GetImageViewCropScale(const CObjectID& image, const CObjectID& view)
{ return Impl().GetImageViewCropScale(image, view); }
CColorCorrect CTheDocument::GetImageColorCorrection(const CObjectID& image)
{ return Impl().GetImageColorCorrection(image); }
CImageProcessing CTheDocument::GetImageAdjustments(const CObjectID& image)
{ return Impl().GetImageAdjustments(image); }
ChromaKey CTheDocument::GetImageChromaKey(const CObjectID& image)
{ return Impl().GetImageChromaKey(image); }
int CTheDocument::GetImageRotation(const CObjectID& image)
{ return Impl().GetImageRotation(image); }
CImageMarks CTheDocument::GetImageMarks(const CObjectID& image)
{ return Impl().GetImageMarks(image); }
void CTheDocument::SetImageCropScale(const CObjectID& image, const CCropScale& crop,
                                     const CObjectID& view)
{ Impl().SetImageCropScale(image, crop, view); }
void CTheDocument::SetImagesCropScale(const QList<CObjectID>& images,
                                      const CCropScaleChange& change)
{ Impl().SetImagesCropScale(images, change); }
void CTheDocument::SetImageViewCropScale(const CObjectID& image, const CObjectID& view,
                                         const CCropScale& crop)
{ Impl().SetImageViewCropScale(image, view, crop); }
void CTheDocument::SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view,
                                          const CCropScaleChange& change)
{ Impl().SetImagesViewCropScale(images, view, change); }
void CTheDocument::SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction)
{ Impl().SetImageColorCorrection(image, correction); }
void CTheDocument::SetImagesColorCorrection(const QList<CObjectID>& images,
                                            const CColorCorrect& change)
{ Impl().SetImagesColorCorrection(images, change); }
void CTheDocument::SetImageChromaKey(const CObjectID& image, const ChromaKey& key)
{ Impl().SetImageChromaKey(image, key); }
void CTheDocument::SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key)
{ Impl().SetImagesChromaKey(images, key); }
void CTheDocument::SetImageRotation(const CObjectID& image, int delta)
{ Impl().SetImageRotation(image, delta); }
void CTheDocument::SetImagesRotation(const QList<CObjectID>& images, int delta)
{ Impl().SetImagesRotation(images, delta); }
void CTheDocument::SetImageMarks(const CObjectID& image, const CImageMarks& marks)
{ Impl().SetImageMarks(image, marks); }
bool CTheDocument::IsImageOff(const CObjectID& image) { return Impl().IsImageOff(image); }
void CTheDocument::SetImageOff(const CObjectID& image, bool off) { Impl().SetImageOff(image, off); }
bool CTheDocument::IsImageTagged(const CObjectID& image) { return Impl().IsImageTagged(image); }
void CTheDocument::SetImageTagged(const CObjectID& image, bool tagged)
{ Impl().SetImageTagged(image, tagged); }
bool CTheDocument::IsImageInLab(const CObjectID& image) { return Impl().IsImageInLab(image); }
void CTheDocument::SetImageInLab(const CObjectID& image, bool inLab)
{ Impl().SetImageInLab(image, inLab); }
bool CTheDocument::IsImagePreference0(const CObjectID& image)
{ return Impl().IsImagePreference0(image); }
void CTheDocument::SetImagePreference0(const CObjectID& image)
{ Impl().SetImagePreference0(image); }
bool CTheDocument::IsImagePreference1(const CObjectID& image)
{ return Impl().IsImagePreference1(image); }
void CTheDocument::SetImagePreference1(const CObjectID& image)
{ Impl().SetImagePreference1(image); }
bool CTheDocument::IsImagePreference2(const CObjectID& image)
{ return Impl().IsImagePreference2(image); }
void CTheDocument::SetImagePreference2(const CObjectID& image)
{ Impl().SetImagePreference2(image); }
bool CTheDocument::IsImagePreference3(const CObjectID& image)
{ return Impl().IsImagePreference3(image); }
void CTheDocument::SetImagePreference3(const CObjectID& image)
{ Impl().SetImagePreference3(image); }
bool CTheDocument::IsLinkedImage(const CObjectID& image) { return Impl().IsLinkedImage(image); }
CStringW CTheDocument::GetImagePath(const CObjectID& image) { return Impl().GetImagePath(image); }
CStringW CTheDocument::GetLinkedImageFile(const CObjectID& image)
{ return Impl().GetLinkedImageFile(image); }
bool CTheDocument::RefreshImage(const CObjectID& image) { return Impl().RefreshImage(image); }
bool CTheDocument::RefreshRenamedImage(const CObjectID& image)
{ return Impl().RefreshRenamedImage(image); }
void CTheDocument::RotateImageOrientation(const CObjectID& image, int step)
{ Impl().RotateImageOrientation(image, step); }
CPoseSet CTheDocument::GetSubjectPoses() { return Impl().GetSubjectPoses(); }
CPoseSet CTheDocument::GetFamilyPoses() { return Impl().GetFamilyPoses(); }
CPoseSet CTheDocument::GetFolderPoses() { return Impl().GetFolderPoses(); }
CPoseSet CTheDocument::GetImagePoses(const CObjectID& image) { return Impl().GetImagePoses(image); }
void CTheDocument::SetImagePose(const CObjectID& image, const CStringW& pose)
{ Impl().SetImagePose(image, pose); }
void CTheDocument::RemoveImagePose(const CObjectID& image) { Impl().RemoveImagePose(image); }
void CTheDocument::MakePrimaryImage(const CObjectID& image) { Impl().MakePrimaryImage(image); }
bool CTheDocument::IsImageMaskOn(const CObjectID& image) { return Impl().IsImageMaskOn(image); }
void CTheDocument::SetImageMaskOn(const CObjectID& image, bool on)
{ Impl().SetImageMaskOn(image, on); }
void CTheDocument::SetImageMask(const CObjectID& image, const CObjectID& mask)
{ Impl().SetImageMask(image, mask); }
CObjectID CTheDocument::GetImageMaskId(const CObjectID& image)
{ return Impl().GetImageMaskId(image); }
void CTheDocument::ClearImageMask(const CObjectID& image) { Impl().ClearImageMask(image); }
ovuImage::ImagePtr CTheDocument::GetImageMaskBitmap(const CObjectID& image, bool full)
{ return Impl().GetImageMaskBitmap(image, full); }
bool CTheDocument::IsImageBackgroundOn(const CObjectID& image)
{ return Impl().IsImageBackgroundOn(image); }
void CTheDocument::SetImageBackgroundOn(const CObjectID& image, bool on)
{ Impl().SetImageBackgroundOn(image, on); }
void CTheDocument::SetImageBackground(const CObjectID& image, const CObjectID& background)
{ Impl().SetImageBackground(image, background); }
CObjectID CTheDocument::GetImageBackgroundId(const CObjectID& image)
{ return Impl().GetImageBackgroundId(image); }
void CTheDocument::ClearImageBackground(const CObjectID& image)
{ Impl().ClearImageBackground(image); }
void CTheDocument::AddImageRetouch(const CObjectID& image) { Impl().AddImageRetouch(image); }
int CTheDocument::GetImageRetouchCount(const CObjectID& image)
{ return Impl().GetImageRetouchCount(image); }

// Detail fields and tag sets
const CDetailsSetup& CTheDocument::GetDetailFieldSets() { return Impl().GetDetailFieldSets(); }
void CTheDocument::SetDetailFieldSets(QWidget* parent) { Impl().SetDetailFieldSets(parent); }

// Image detail values
CDetailsValues CTheDocument::GetImageDetailValues(const CObjectID& image)
{ return Impl().GetImageDetailValues(image); }
VARIANT CTheDocument::GetImageDetailValue(const CObjectID& image, const CObjectID& field)
{ return Impl().GetImageDetailValue(image, field); }
void CTheDocument::SetImageDetailValues(const CObjectID& image, const CDetailsValues& values)
{ Impl().SetImageDetailValues(image, values); }
void CTheDocument::SetImageExtras(const CObjectID& image, const CObjectID& field,
                                  const VARIANT& value)
{ Impl().SetImageExtras(image, field, value); }
void CTheDocument::SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras)
{ Impl().SetImageNamedExtras(image, extras); }
CDetailsValues CTheDocument::GetImageExtras(const CObjectID& image)
{ return Impl().GetImageExtras(image); }

// Images and folders (job file only)
void CTheDocument::SetImageFolder(const CObjectID& image, const CObjectID& folder)
{ Impl().SetImageFolder(image, folder); }
bool CTheDocument::HasImageFolder(const CObjectID& image) { return Impl().HasImageFolder(image); }
CObjectID CTheDocument::GetImageFolder(const CObjectID& image)
{ return Impl().GetImageFolder(image); }
QList<CObjectID> CTheDocument::GetImagesAssignedToFolder(const CObjectID& folder)
{ return Impl().GetImagesAssignedToFolder(folder); }
void CTheDocument::SetFolderImage(const CObjectID& folder, const CObjectID& image)
{ Impl().SetFolderImage(folder, image); }
bool CTheDocument::HasFolderImage(const CObjectID& folder) { return Impl().HasFolderImage(folder); }
CObjectID CTheDocument::GetFolderImage(const CObjectID& folder)
{ return Impl().GetFolderImage(folder); }
bool CTheDocument::IsFolderImage(const CObjectID& image) { return Impl().IsFolderImage(image); }
CObjectID CTheDocument::GetFolderOfFolderImage(const CObjectID& image)
{ return Impl().GetFolderOfFolderImage(image); }

// Job detail values and tags
CDetailsValues CTheDocument::GetJobDetailValues() { return Impl().GetJobDetailValues(); }
void CTheDocument::SetJobDetailValues(const CDetailsValues& values)
{ Impl().SetJobDetailValues(values); }
void CTheDocument::SetJobDetailValue(const CObjectID& field, const VARIANT& value)
{ Impl().SetJobDetailValue(field, value); }
std::set<CStringW> CTheDocument::GetJobTags() { return Impl().GetJobTags(); }
void CTheDocument::SetJobTags(const std::set<CStringW>& tags) { Impl().SetJobTags(tags); }

// Folders
CObjectID CTheDocument::AddFolder(const CObjectID& parent, const CStringW& name,
                                  const CDetailsValues& values)
{ return Impl().AddFolder(parent, name, values); }
void CTheDocument::RemoveFolder(const CObjectID& folder) { Impl().RemoveFolder(folder); }
void CTheDocument::MoveFolder(const CObjectID& folder, const CObjectID& parent)
{ Impl().MoveFolder(folder, parent); }
bool CTheDocument::CanChangeFolders() { return Impl().CanChangeFolders(); }
bool CTheDocument::CanMoveFolder(const CObjectID& folder, const CObjectID& parent)
{ return Impl().CanMoveFolder(folder, parent); }
QList<CObjectID> CTheDocument::GetFolders() { return Impl().GetFolders(); }
bool CTheDocument::FolderExists(const CObjectID& folder) { return Impl().FolderExists(folder); }
QList<CObjectID> CTheDocument::GetChildFolders(const CObjectID& parent)
{ return Impl().GetChildFolders(parent); }
CObjectID CTheDocument::GetParentFolder(const CObjectID& folder)
{ return Impl().GetParentFolder(folder); }
QList<CObjectID> CTheDocument::GetTopFolders() { return Impl().GetTopFolders(); }
CFolderRecord CTheDocument::GetFolderRecord(const CObjectID& folder)
{ return Impl().GetFolderRecord(folder); }
CStringA CTheDocument::GetFolderGID(const CObjectID& folder) { return Impl().GetFolderGID(folder); }
CObjectID CTheDocument::FindFolderByGID(const CStringA& gid) { return Impl().FindFolderByGID(gid); }
CStringW CTheDocument::GetOrCreateFolderKey(const CObjectID& folder)
{ return Impl().GetOrCreateFolderKey(folder); }
CStringW CTheDocument::RenewFolderKey(const CObjectID& folder)
{ return Impl().RenewFolderKey(folder); }
CStringW CTheDocument::GetFolderKey(const CObjectID& folder) { return Impl().GetFolderKey(folder); }
CObjectID CTheDocument::FindFolderByKey(const CStringW& key) { return Impl().FindFolderByKey(key); }
CStringW CTheDocument::GetFolderName(const CObjectID& folder)
{ return Impl().GetFolderName(folder); }
CDetailsValues CTheDocument::GetFolderDetailValues(const CObjectID& folder)
{ return Impl().GetFolderDetailValues(folder); }
VARIANT CTheDocument::GetFolderDetailValue(const CObjectID& folder, const CObjectID& field)
{ return Impl().GetFolderDetailValue(folder, field); }
void CTheDocument::RenameFolder(const CObjectID& folder, const CStringW& name)
{ Impl().RenameFolder(folder, name); }
void CTheDocument::SetFolderKey(const CObjectID& folder, const CStringW& key)
{ Impl().SetFolderKey(folder, key); }
void CTheDocument::SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values)
{ Impl().SetFolderDetailValues(folder, values); }
void CTheDocument::SetFolderDetailValue(const CObjectID& folder, const CObjectID& field,
                                        const VARIANT& value)
{ Impl().SetFolderDetailValue(folder, field, value); }
std::set<CStringW> CTheDocument::GetFolderTags(const CObjectID& folder)
{ return Impl().GetFolderTags(folder); }
void CTheDocument::SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags)
{ Impl().SetFolderTags(folder, tags); }
void CTheDocument::SetFolderExcludeOnline(const CObjectID& folder, DWORD flags)
{ Impl().SetFolderExcludeOnline(folder, flags); }
DWORD CTheDocument::GetFolderExcludeOnline(const CObjectID& folder)
{ return Impl().GetFolderExcludeOnline(folder); }
void CTheDocument::SetFolderPresentOnline(const CObjectID& folder, DWORD flags)
{ Impl().SetFolderPresentOnline(folder, flags); }
DWORD CTheDocument::GetFolderPresentOnline(const CObjectID& folder)
{ return Impl().GetFolderPresentOnline(folder); }
bool CTheDocument::IsFolderPhotographed(const CObjectID& folder)
{ return Impl().IsFolderPhotographed(folder); }
MatchStatus CTheDocument::GetFolderMatchStatus(const CObjectID& folder)
{ return Impl().GetFolderMatchStatus(folder); }
CObjectID CTheDocument::GetFolderPrimaryImage(const CObjectID& folder)
{ return Impl().GetFolderPrimaryImage(folder); }
QList<CObjectID> CTheDocument::GetFolderMatchedImages(const CObjectID& folder)
{ return Impl().GetFolderMatchedImages(folder); }
void CTheDocument::ClearFolderPrimaryImage(const CObjectID& folder)
{ Impl().ClearFolderPrimaryImage(folder); }
CPoseSet CTheDocument::GetFolderImagePoses(const CObjectID& folder)
{ return Impl().GetFolderImagePoses(folder); }
CObjectID CTheDocument::GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose)
{ return Impl().GetFolderImageWithPose(folder, pose); }

// Subjects
CObjectID CTheDocument::AddItemWithFlags(const CObjectID& folder, bool flags)
{ return Impl().AddItemWithFlags(folder, flags); }
CObjectID CTheDocument::AddItemWithId(const CObjectID& folder, const VARIANT& idValue,
                                      const CStringW& label)
{ return Impl().AddItemWithId(folder, idValue, label); }
CObjectID CTheDocument::AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                          const CDetailsValues& values)
{ return Impl().AddItemWithValues(folder, label, values); }
void CTheDocument::AddItemToFolder(const CObjectID& item, const CObjectID& folder)
{ Impl().AddItemToFolder(item, folder); }
bool CTheDocument::IsItemInFolder(const CObjectID& item, const CObjectID& folder)
{ return Impl().IsItemInFolder(item, folder); }
void CTheDocument::RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder)
{ Impl().RemoveItemFromFolder(item, folder); }
QList<CObjectID> CTheDocument::GetItemFolders(const CObjectID& item)
{ return Impl().GetItemFolders(item); }
void CTheDocument::AddItemRelationship(const CObjectID& item, const CObjectID& folder)
{ Impl().AddItemRelationship(item, folder); }
void CTheDocument::SetItemRelationship(const CObjectID& item, const CObjectID& folder,
                                       const CStringW& text)
{ Impl().SetItemRelationship(item, folder, text); }
bool CTheDocument::HasItemRelationship(const CObjectID& item, const CObjectID& folder)
{ return Impl().HasItemRelationship(item, folder); }
CStringW CTheDocument::GetItemRelationship(const CObjectID& item, const CObjectID& folder)
{ return Impl().GetItemRelationship(item, folder); }
void CTheDocument::RemoveItemRelationship(const CObjectID& item, const CObjectID& folder)
{ Impl().RemoveItemRelationship(item, folder); }
void CTheDocument::RemoveItemRelationships(const CObjectID& item)
{ Impl().RemoveItemRelationships(item); }
QList<CObjectID> CTheDocument::GetItemRelationshipFolders(const CObjectID& item)
{ return Impl().GetItemRelationshipFolders(item); }
void CTheDocument::RemoveItem(const CObjectID& item) { Impl().RemoveItem(item); }
QList<CObjectID> CTheDocument::GetItems() { return Impl().GetItems(); }
QList<CObjectID> CTheDocument::GetFolderItems(const CObjectID& folder)
{ return Impl().GetFolderItems(folder); }
QList<CObjectID> CTheDocument::GetItemsWithFolder(const CObjectID& folder)
{ return Impl().GetItemsWithFolder(folder); }
QList<CObjectID> CTheDocument::GetFolderRelatedItems(const CObjectID& folder)
{ return Impl().GetFolderRelatedItems(folder); }
QList<CObjectID> CTheDocument::GetItemsWithoutFolder() { return Impl().GetItemsWithoutFolder(); }
bool CTheDocument::ItemExists(const CObjectID& item) { return Impl().ItemExists(item); }
void CTheDocument::SetItemFlags(const CObjectID& item, bool flags)
{ Impl().SetItemFlags(item, flags); }
bool CTheDocument::GetItemFlags(const CObjectID& item) { return Impl().GetItemFlags(item); }
CSubjectRecord CTheDocument::GetItemRecord(const CObjectID& item)
{ return Impl().GetItemRecord(item); }
CStringA CTheDocument::GetItemGID(const CObjectID& item) { return Impl().GetItemGID(item); }
CObjectID CTheDocument::FindItemByGID(const CStringA& gid) { return Impl().FindItemByGID(gid); }
CStringW CTheDocument::RenewItemKey(const CObjectID& item) { return Impl().RenewItemKey(item); }
CStringW CTheDocument::GetItemKey(const CObjectID& item) { return Impl().GetItemKey(item); }
CObjectID CTheDocument::FindItemByKey(const CStringW& key) { return Impl().FindItemByKey(key); }
CStringW CTheDocument::GetItemLabel(const CObjectID& item) { return Impl().GetItemLabel(item); }
QList<CObjectID> CTheDocument::FindItemsInFolderByText(const CObjectID& folder,
                                                       const CStringW& text)
{ return Impl().FindItemsInFolderByText(folder, text); }
QList<CObjectID> CTheDocument::FindItemsByLabel(const CStringW& label)
{ return Impl().FindItemsByLabel(label); }
CDetailsValues CTheDocument::GetItemDetailValues(const CObjectID& item)
{ return Impl().GetItemDetailValues(item); }
VARIANT CTheDocument::GetItemDetailValue(const CObjectID& item, const CObjectID& field)
{ return Impl().GetItemDetailValue(item, field); }
void CTheDocument::SetItemKey(const CObjectID& item, const CStringW& key)
{ Impl().SetItemKey(item, key); }
void CTheDocument::SetItemLabel(const CObjectID& item, const CStringW& label)
{ Impl().SetItemLabel(item, label); }
void CTheDocument::SetItemDetailValues(const CObjectID& item, const CDetailsValues& values)
{ Impl().SetItemDetailValues(item, values); }
void CTheDocument::SetItemDetailValue(const CObjectID& item, const CObjectID& field,
                                      const VARIANT& value)
{ Impl().SetItemDetailValue(item, field, value); }
CStringW CTheDocument::GetItemLastName(const CObjectID& item)
{ return Impl().GetItemLastName(item); }
CStringW CTheDocument::GetItemFirstName(const CObjectID& item)
{ return Impl().GetItemFirstName(item); }
CStringW CTheDocument::GetItemMiddleName(const CObjectID& item)
{ return Impl().GetItemMiddleName(item); }
CStringW CTheDocument::GetItemSortName(const CObjectID& item)
{ return Impl().GetItemSortName(item); }
QList<CObjectID> CTheDocument::GetItemFolderSet(const CObjectID& item)
{ return Impl().GetItemFolderSet(item); }
QList<CObjectID> CTheDocument::GetItemRelationships(const CObjectID& item)
{ return Impl().GetItemRelationships(item); }
void CTheDocument::SetItemFolder(const CObjectID& item, const CObjectID& folder)
{ Impl().SetItemFolder(item, folder); }
CObjectID CTheDocument::GetItemFolder(const CObjectID& item) { return Impl().GetItemFolder(item); }
bool CTheDocument::HasItemFolder(const CObjectID& item) { return Impl().HasItemFolder(item); }
bool CTheDocument::IsItemPhotographed(const CObjectID& item)
{ return Impl().IsItemPhotographed(item); }
MatchStatus CTheDocument::GetItemMatchStatus(const CObjectID& item)
{ return Impl().GetItemMatchStatus(item); }
CObjectID CTheDocument::GetItemPrimaryImage(const CObjectID& item)
{ return Impl().GetItemPrimaryImage(item); }
QList<CObjectID> CTheDocument::GetItemMatchedImages(const CObjectID& item)
{ return Impl().GetItemMatchedImages(item); }
void CTheDocument::ClearItemPrimaryImage(const CObjectID& item)
{ Impl().ClearItemPrimaryImage(item); }
QList<CObjectID> CTheDocument::FindItemByIdText(const CStringW& text)
{ return Impl().FindItemByIdText(text); }
UnphotographedItems CTheDocument::GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                         const QList<CObjectID>& excludeFolders,
                                                         const QList<CObjectID>& includeItems,
                                                         const QList<CObjectID>& excludeItems)
{ return Impl().GetUnphotographedItems(includeFolders, excludeFolders, includeItems, excludeItems); }
CPoseSet CTheDocument::GetItemImagePoses(const CObjectID& item)
{ return Impl().GetItemImagePoses(item); }
CObjectID CTheDocument::GetItemImageWithPose(const CObjectID& item, const CStringW& pose)
{ return Impl().GetItemImageWithPose(item, pose); }
HeightSettings CTheDocument::GetHeightSettings() { return Impl().GetHeightSettings(); }
void CTheDocument::SetHeightSettings(const HeightSettings& settings)
{ Impl().SetHeightSettings(settings); }
bool CTheDocument::SetItemHeight(const CObjectID& item, const CStringW& height)
{ return Impl().SetItemHeight(item, height); }
CStringW CTheDocument::GetItemHeight(const CObjectID& item) { return Impl().GetItemHeight(item); }
QSharedPointer<LookupSubjectQuery> CTheDocument::CreateLookupSubjectQuery(const CStringW& text)
{ return Impl().CreateLookupSubjectQuery(text); }

// Family sets
QList<CObjectID> CTheDocument::GetFamilySets() { return Impl().GetFamilySets(); }
CObjectID CTheDocument::AddFamilySet(const CStringW& name) { return Impl().AddFamilySet(name); }
void CTheDocument::RemoveFamilySet(const CObjectID& set) { Impl().RemoveFamilySet(set); }
void CTheDocument::RenameFamilySet(const CObjectID& set, const CStringW& name)
{ Impl().RenameFamilySet(set, name); }
CStringW CTheDocument::GetFamilySetName(const CObjectID& set)
{ return Impl().GetFamilySetName(set); }
CFamilySetRecord CTheDocument::GetFamilySet(const CObjectID& set)
{ return Impl().GetFamilySet(set); }
CStringW CTheDocument::RenewFamilySetKey(const CObjectID& set)
{ return Impl().RenewFamilySetKey(set); }
CStringW CTheDocument::GetFamilySetKey(const CObjectID& set) { return Impl().GetFamilySetKey(set); }
CObjectID CTheDocument::FindFamilySetByKey(const CStringW& key)
{ return Impl().FindFamilySetByKey(key); }

// Families
CObjectID CTheDocument::AddFamily(const CObjectID& set, const CObjectID& folder,
                                  const CStringW& name, const CDetailsValues& values)
{ return Impl().AddFamily(set, folder, name, values); }
void CTheDocument::RemoveFamily(const CObjectID& family) { Impl().RemoveFamily(family); }
void CTheDocument::MoveFamily(const CObjectID& family, const CObjectID& set)
{ Impl().MoveFamily(family, set); }
bool CTheDocument::CanChangeFamilies() { return Impl().CanChangeFamilies(); }
bool CTheDocument::CanChangeFamily(const CObjectID& family)
{ return Impl().CanChangeFamily(family); }
void CTheDocument::AddFamilyToFolder(const CObjectID& family, const CObjectID& folder)
{ Impl().AddFamilyToFolder(family, folder); }
bool CTheDocument::IsFamilyInFolder(const CObjectID& family, const CObjectID& folder)
{ return Impl().IsFamilyInFolder(family, folder); }
void CTheDocument::RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder)
{ Impl().RemoveFamilyFromFolder(family, folder); }
QList<CObjectID> CTheDocument::GetFamilyFolders(const CObjectID& family)
{ return Impl().GetFamilyFolders(family); }
QList<CObjectID> CTheDocument::GetFamilies() { return Impl().GetFamilies(); }
QList<CObjectID> CTheDocument::GetFamiliesInSet(const CObjectID& set)
{ return Impl().GetFamiliesInSet(set); }
QList<CObjectID> CTheDocument::GetFamiliesWithFolder(const CObjectID& folder)
{ return Impl().GetFamiliesWithFolder(folder); }
QList<CObjectID> CTheDocument::GetFamiliesWithoutFolder()
{ return Impl().GetFamiliesWithoutFolder(); }
bool CTheDocument::FamilyExists(const CObjectID& family) { return Impl().FamilyExists(family); }
CObjectID CTheDocument::GetFamilySetOfFamily(const CObjectID& family)
{ return Impl().GetFamilySetOfFamily(family); }
CFamilyRecord CTheDocument::GetFamilyRecord(const CObjectID& family)
{ return Impl().GetFamilyRecord(family); }
CStringA CTheDocument::GetFamilyGID(const CObjectID& family) { return Impl().GetFamilyGID(family); }
CObjectID CTheDocument::FindFamilyByGID(const CStringA& gid) { return Impl().FindFamilyByGID(gid); }
CStringW CTheDocument::GetOrCreateFamilyKey(const CObjectID& family)
{ return Impl().GetOrCreateFamilyKey(family); }
CStringW CTheDocument::RenewFamilyKey(const CObjectID& family)
{ return Impl().RenewFamilyKey(family); }
CStringW CTheDocument::GetFamilyKey(const CObjectID& family) { return Impl().GetFamilyKey(family); }
CObjectID CTheDocument::FindFamilyByKey(const CStringW& key) { return Impl().FindFamilyByKey(key); }
CStringW CTheDocument::GetFamilyLabel(const CObjectID& family)
{ return Impl().GetFamilyLabel(family); }
QList<CObjectID> CTheDocument::FindFamiliesByLabelInFolder(const CObjectID& folder,
                                                           const CStringW& label)
{ return Impl().FindFamiliesByLabelInFolder(folder, label); }
QList<CObjectID> CTheDocument::FindFamiliesByLabel(const CStringW& label)
{ return Impl().FindFamiliesByLabel(label); }
CStringW CTheDocument::GetFamilyName(const CObjectID& family)
{ return Impl().GetFamilyName(family); }
CDetailsValues CTheDocument::GetFamilyDetailValues(const CObjectID& family)
{ return Impl().GetFamilyDetailValues(family); }
VARIANT CTheDocument::GetFamilyDetailValue(const CObjectID& family, const CObjectID& field)
{ return Impl().GetFamilyDetailValue(family, field); }
void CTheDocument::RenameFamily(const CObjectID& family, const CStringW& name)
{ Impl().RenameFamily(family, name); }
void CTheDocument::SetFamilyKey(const CObjectID& family, const CStringW& key)
{ Impl().SetFamilyKey(family, key); }
void CTheDocument::SetFamilyLabel(const CObjectID& family, const CStringW& label)
{ Impl().SetFamilyLabel(family, label); }
void CTheDocument::SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values)
{ Impl().SetFamilyDetailValues(family, values); }
void CTheDocument::SetFamilyDetailValue(const CObjectID& family, const CObjectID& field,
                                        const VARIANT& value)
{ Impl().SetFamilyDetailValue(family, field, value); }
std::set<CStringW> CTheDocument::GetFamilyTags(const CObjectID& family)
{ return Impl().GetFamilyTags(family); }
void CTheDocument::SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags)
{ Impl().SetFamilyTags(family, tags); }
QList<CObjectID> CTheDocument::GetFamilyItems(const CObjectID& family)
{ return Impl().GetFamilyItems(family); }
void CTheDocument::AddFamilyItem(const CObjectID& family, const CObjectID& item)
{ Impl().AddFamilyItem(family, item); }
void CTheDocument::RemoveFamilyItem(const CObjectID& family, const CObjectID& item)
{ Impl().RemoveFamilyItem(family, item); }
CFamilyMemberInfo CTheDocument::GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item)
{ return Impl().GetFamilyMemberInfo(family, item); }
void CTheDocument::SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                                       const CFamilyMemberInfo& info)
{ Impl().SetFamilyMemberInfo(family, item, info); }
QList<CObjectID> CTheDocument::GetItemFamilies(const CObjectID& item)
{ return Impl().GetItemFamilies(item); }
QList<CObjectID> CTheDocument::GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set)
{ return Impl().GetItemFamiliesInSet(item, set); }
CObjectID CTheDocument::GetItemFamily(const CObjectID& item) { return Impl().GetItemFamily(item); }
bool CTheDocument::IsItemInFamily(const CObjectID& item) { return Impl().IsItemInFamily(item); }
void CTheDocument::SetFamilyFolder(const CObjectID& family, const CObjectID& folder)
{ Impl().SetFamilyFolder(family, folder); }
CObjectID CTheDocument::GetFamilyFolder(const CObjectID& family)
{ return Impl().GetFamilyFolder(family); }
bool CTheDocument::HasFamilyFolder(const CObjectID& family)
{ return Impl().HasFamilyFolder(family); }
bool CTheDocument::IsFamilyPhotographed(const CObjectID& family)
{ return Impl().IsFamilyPhotographed(family); }
MatchStatus CTheDocument::GetFamilyMatchStatus(const CObjectID& family)
{ return Impl().GetFamilyMatchStatus(family); }
CObjectID CTheDocument::GetFamilyPrimaryImage(const CObjectID& family)
{ return Impl().GetFamilyPrimaryImage(family); }
QList<CObjectID> CTheDocument::GetFamilyMatchedImages(const CObjectID& family)
{ return Impl().GetFamilyMatchedImages(family); }
void CTheDocument::ClearFamilyPrimaryImage(const CObjectID& family)
{ Impl().ClearFamilyPrimaryImage(family); }
QList<CObjectID> CTheDocument::FindFamiliesByIdText(const CStringW& text)
{ return Impl().FindFamiliesByIdText(text); }
CPoseSet CTheDocument::GetFamilyImagePoses(const CObjectID& family)
{ return Impl().GetFamilyImagePoses(family); }
CObjectID CTheDocument::GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose)
{ return Impl().GetFamilyImageWithPose(family, pose); }

// Pre-order sets and orders
QList<CObjectID> CTheDocument::GetOrderSets() { return Impl().GetOrderSets(); }
CObjectID CTheDocument::AddOrderSet(const CStringW& name) { return Impl().AddOrderSet(name); }
void CTheDocument::MoveOrderSet(const CObjectID& target, const CObjectID& set)
{ Impl().MoveOrderSet(target, set); }
void CTheDocument::RemoveOrderSet(const CObjectID& set) { Impl().RemoveOrderSet(set); }
void CTheDocument::RenameOrderSet(const CObjectID& set, const CStringW& name)
{ Impl().RenameOrderSet(set, name); }
CStringW CTheDocument::GetOrderSetName(const CObjectID& set) { return Impl().GetOrderSetName(set); }
QList<CStringW> CTheDocument::GetOrders() { return Impl().GetOrders(); }
QList<CStringW> CTheDocument::GetFilteredOrders() { return Impl().GetFilteredOrders(); }
COrder CTheDocument::GetOrder(const CStringW& orderKey) { return Impl().GetOrder(orderKey); }
COrderItem CTheDocument::GetOrderItem(const CStringW& itemKey)
{ return Impl().GetOrderItem(itemKey); }
void CTheDocument::RemoveOrder(const CStringW& orderKey) { Impl().RemoveOrder(orderKey); }
CStringW CTheDocument::GetOrderKeyByID(const CStringW& orderId)
{ return Impl().GetOrderKeyByID(orderId); }
CStringW CTheDocument::GetOrderItemKeyByID(const CStringW& itemId)
{ return Impl().GetOrderItemKeyByID(itemId); }
CStringW CTheDocument::GetOrderIDByKey(const CStringW& orderKey)
{ return Impl().GetOrderIDByKey(orderKey); }
CStringW CTheDocument::GetOrderItemIDByKey(const CStringW& itemKey)
{ return Impl().GetOrderItemIDByKey(itemKey); }
void CTheDocument::SetOrderItemText(const CStringW& itemKey, const CStringW& name,
                                    const CStringW& value)
{ Impl().SetOrderItemText(itemKey, name, value); }
void CTheDocument::AddIdentifiedLookup(const CStringW& signature, const COrderObject& object)
{ Impl().AddIdentifiedLookup(signature, object); }
std::map<CStringW, COrderObject> CTheDocument::GetIdentifiedLookups()
{ return Impl().GetIdentifiedLookups(); }
std::unique_ptr<COrderItemIdentifyIterator> CTheDocument::CreateOrderItemIdentifyIterator(
        const COrderItemIdentifiyObject& identification)
{ return Impl().CreateOrderItemIdentifyIterator(identification); }
QList<COrderItemWithKey> CTheDocument::GetObjectOrderItems(const COrderObject& object,
                                                           const QList<int>& sourceGroups,
                                                           const QList<int>& sourceVariants)
{ return Impl().GetObjectOrderItems(object, sourceGroups, sourceVariants); }
CStringW CTheDocument::GetObjectOrdersText(const COrderObject& object, const CStringW& set)
{ return Impl().GetObjectOrdersText(object, set); }
CStringW CTheDocument::GetOrderText(const CStringW& orderKey)
{ return Impl().GetOrderText(orderKey); }

// Pre-orders, processing and retouches
bool CTheDocument::CheckPackageCodes(const COrderCode& code)
{ return Impl().CheckPackageCodes(code); }
CObjectID CTheDocument::SetPreOrder(const COrderObject& object, const COrderCode& code,
                                    const CStringW& customerKey, const CObjectID& set)
{ return Impl().SetPreOrder(object, code, customerKey, set); }
CPreOrders CTheDocument::GetPreOrders(const COrderObject& object)
{ return Impl().GetPreOrders(object); }
CPreOrder CTheDocument::GetPreOrder(const COrderObject& object, const CStringW& customerKey,
                                    const CObjectID& set)
{ return Impl().GetPreOrder(object, customerKey, set); }
QList<COrderObject> CTheDocument::GetPreOrderObjects(const CObjectID& set)
{ return Impl().GetPreOrderObjects(set); }
void CTheDocument::RemovePreOrders(const COrderObject& object, const CObjectID& set)
{ Impl().RemovePreOrders(object, set); }
bool CTheDocument::HasPreOrder(const COrderObject& object, const CStringW& set)
{ return Impl().HasPreOrder(object, set); }
void CTheDocument::SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code)
{ Impl().SetPreOrderItem(itemKey, code); }
void CTheDocument::CreateOrderRetouches() { Impl().CreateOrderRetouches(); }
bool CTheDocument::HasUnprocessedPreOrders(const CStringW& set)
{ return Impl().HasUnprocessedPreOrders(set); }
void CTheDocument::ProcessPreOrders(const CStringW& set) { Impl().ProcessPreOrders(set); }
void CTheDocument::UnprocessPreOrders(const CStringW& set) { Impl().UnprocessPreOrders(set); }
QList<std::pair<int, CRetouch>> CTheDocument::GetRetouchList(int flags)
{ return Impl().GetRetouchList(flags); }
CStringW CTheDocument::LockRetouch(const CStringW& retouchId, const CStringW& user, bool force)
{ return Impl().LockRetouch(retouchId, user, force); }
bool CTheDocument::UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete)
{ return Impl().UnlockRetouch(retouchId, lockCode, complete); }

// Offers and ordered products
CStringW CTheDocument::GetOfferDescription(const CStringW& offerKey)
{ return Impl().GetOfferDescription(offerKey); }
CStringW CTheDocument::GetPackageCode(const CStringW& packageKey)
{ return Impl().GetPackageCode(packageKey); }
CStringW CTheDocument::GetPackageName(const CStringW& packageKey)
{ return Impl().GetPackageName(packageKey); }
CStringW CTheDocument::GetPackageTitle(const CStringW& packageKey)
{ return Impl().GetPackageTitle(packageKey); }
int CTheDocument::GetPackageSequence(const CStringW& packageKey)
{ return Impl().GetPackageSequence(packageKey); }
COleCurrency CTheDocument::GetPackageSellPrice(const CStringW& packageKey, int quantity)
{ return Impl().GetPackageSellPrice(packageKey, quantity); }
COrderCode CTheDocument::GetPackageProducts(const COrderCode& code)
{ return Impl().GetPackageProducts(code); }
std::map<CStringW, int> CTheDocument::GetObjectOrderedTemplates(const COrderObject& object,
                                                                int productType)
{ return Impl().GetObjectOrderedTemplates(object, productType); }
std::map<CStringW, std::map<CStringW, int>> CTheDocument::GetObjectOrderedProductOptions(
        const COrderObject& object, int productType)
{ return Impl().GetObjectOrderedProductOptions(object, productType); }
COleCurrency CTheDocument::GetPreOrderPrice(const COrderObject& object, const CStringW& set)
{ return Impl().GetPreOrderPrice(object, set); }

// Payments and retouch marks
void CTheDocument::SetPaymentAssumed(bool assumed) { Impl().SetPaymentAssumed(assumed); }
bool CTheDocument::IsPaymentAssumed() { return Impl().IsPaymentAssumed(); }
void CTheDocument::SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set)
{ Impl().SetObjectHasPaid(object, paid, set); }
bool CTheDocument::GetObjectHasPaid(const COrderObject& object, const CStringW& set)
{ return Impl().GetObjectHasPaid(object, set); }
void CTheDocument::SetObjectPaymentComment(const COrderObject& object, const CStringW* comment,
                                           const CStringW& set)
{ Impl().SetObjectPaymentComment(object, comment, set); }
CStringW CTheDocument::GetObjectPaymentComment(const COrderObject& object, const CStringW& set)
{ return Impl().GetObjectPaymentComment(object, set); }
void CTheDocument::SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed)
{ Impl().SetObjectRetouchPending(object, pending, completed); }
bool CTheDocument::IsObjectRetouchPending(const COrderObject& object)
{ return Impl().IsObjectRetouchPending(object); }

// Customers
bool CTheDocument::CustomerKeyExists(const CStringW& key) { return Impl().CustomerKeyExists(key); }
CObjectID CTheDocument::FindCustomerByKey(const CStringW& key)
{ return Impl().FindCustomerByKey(key); }
QList<CObjectID> CTheDocument::FindCustomersByUsername(const CStringW& username)
{ return Impl().FindCustomersByUsername(username); }
QList<CObjectID> CTheDocument::SearchCustomers(const CStringW& text)
{ return Impl().SearchCustomers(text); }
CObjectID CTheDocument::AddCustomer(const CCustomerRecord& customer, bool link)
{ return Impl().AddCustomer(customer, link); }
CCustomerRecord CTheDocument::GetCustomer(const CObjectID& customer)
{ return Impl().GetCustomer(customer); }
void CTheDocument::SetCustomer(const CObjectID& customer, const CCustomerRecord& record)
{ Impl().SetCustomer(customer, record); }
void CTheDocument::RemoveCustomer(const CObjectID& customer) { Impl().RemoveCustomer(customer); }
QList<CObjectID> CTheDocument::GetCustomers() { return Impl().GetCustomers(); }

// Notes
CStringW CTheDocument::GetJobNotes() { return Impl().GetJobNotes(); }
void CTheDocument::SetJobNotes(const CStringW& notes) { Impl().SetJobNotes(notes); }

// Graphics
CObjectID CTheDocument::AddGraphic(const CGraphicValue& value, const CStringW& source)
{ return Impl().AddGraphic(value, source); }
CGraphicNamedValue CTheDocument::GetGraphic(const CStringW& name, bool full)
{ return Impl().GetGraphic(name, full); }
void CTheDocument::RemoveGraphic(const CObjectID& graphic) { Impl().RemoveGraphic(graphic); }
CStringW CTheDocument::GetGraphicName(const CObjectID& graphic)
{ return Impl().GetGraphicName(graphic); }
CStringW CTheDocument::GetGraphicPath(const CObjectID& graphic)
{ return Impl().GetGraphicPath(graphic); }
QList<CObjectID> CTheDocument::GetGraphics() { return Impl().GetGraphics(); }
CStringW CTheDocument::ResolveGraphicPath(const CStringW& name)
{ return Impl().ResolveGraphicPath(name); }

// Masks
CObjectID CTheDocument::AddMask(const ovuImage::ImagePtr& picture, const CStringW& code)
{ return Impl().AddMask(picture, code); }
ovuImage::ImagePtr CTheDocument::GetMaskImage(const CObjectID& mask, int step, bool full)
{ return Impl().GetMaskImage(mask, step, full); }
void CTheDocument::RemoveMask(const CObjectID& mask) { Impl().RemoveMask(mask); }
CStringW CTheDocument::GetMaskCode(const CObjectID& mask) { return Impl().GetMaskCode(mask); }
QList<CObjectID> CTheDocument::GetMasks() { return Impl().GetMasks(); }

// Backgrounds
CObjectID CTheDocument::AddBackgroundImage(const CStringW& key, const CStringW& code,
                                           const CStringW& source, const QByteArray& bytes)
{ return Impl().AddBackgroundImage(key, code, source, bytes); }
CObjectID CTheDocument::AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code,
                                      const CStringW* key)
{ return Impl().AddBackground(picture, code, key); }
ovuImage::ImagePtr CTheDocument::GetBackgroundBitmap(const CObjectID& background, int kind)
{ return Impl().GetBackgroundBitmap(background, kind); }
ovuImage::ImagePtr CTheDocument::GetCachedBackgroundBitmap(const CObjectID& background)
{ return Impl().GetCachedBackgroundBitmap(background); }
void CTheDocument::RemoveBackground(const CObjectID& background)
{ Impl().RemoveBackground(background); }
CStringW CTheDocument::GetBackgroundCode(const CObjectID& background)
{ return Impl().GetBackgroundCode(background); }
CStringW CTheDocument::GetBackgroundKey(const CObjectID& background)
{ return Impl().GetBackgroundKey(background); }
QList<CObjectID> CTheDocument::GetBackgrounds() { return Impl().GetBackgrounds(); }
CObjectID CTheDocument::FindBackgroundByCode(const CStringW& code)
{ return Impl().FindBackgroundByCode(code); }
CObjectID CTheDocument::FindBackgroundByKey(const CStringW& key)
{ return Impl().FindBackgroundByKey(key); }
std::map<CStringW, CObjectID> CTheDocument::GetBackgroundKeys()
{ return Impl().GetBackgroundKeys(); }

// Match table
bool CTheDocument::IsMatchTableLocked() { return Impl().IsMatchTableLocked(); }
void CTheDocument::SetMatchTableLocked(bool locked) { Impl().SetMatchTableLocked(locked); }
QList<CObjectID> CTheDocument::GetMatchEntries() { return Impl().GetMatchEntries(); }
void CTheDocument::ClearMatch(int imageNumber) { Impl().ClearMatch(imageNumber); }
void CTheDocument::MatchToFolder(int imageNumber, const CObjectID& folder)
{ Impl().MatchToFolder(imageNumber, folder); }
void CTheDocument::MatchToItem(int imageNumber, const CObjectID& item)
{ Impl().MatchToItem(imageNumber, item); }
void CTheDocument::MatchToFamily(int imageNumber, const CObjectID& family)
{ Impl().MatchToFamily(imageNumber, family); }
void CTheDocument::MatchToMiscellaneous(int imageNumber, const CStringW& text)
{ Impl().MatchToMiscellaneous(imageNumber, text); }
bool CTheDocument::HasMatchImage(const CObjectID& entry) { return Impl().HasMatchImage(entry); }
bool CTheDocument::IsMatched(const CObjectID& entry) { return Impl().IsMatched(entry); }
bool CTheDocument::IsMatchedToFolder(const CObjectID& entry)
{ return Impl().IsMatchedToFolder(entry); }
bool CTheDocument::IsMatchedToItem(const CObjectID& entry) { return Impl().IsMatchedToItem(entry); }
bool CTheDocument::IsMatchedToFamily(const CObjectID& entry)
{ return Impl().IsMatchedToFamily(entry); }
bool CTheDocument::IsMatchedToMiscellaneous(const CObjectID& entry)
{ return Impl().IsMatchedToMiscellaneous(entry); }
bool CTheDocument::IsMatchLocked(const CObjectID& entry) { return Impl().IsMatchLocked(entry); }
bool CTheDocument::IsMatchPrimary(const CObjectID& entry) { return Impl().IsMatchPrimary(entry); }
int CTheDocument::GetMatchImageNumber(const CObjectID& entry)
{ return Impl().GetMatchImageNumber(entry); }
CObjectID CTheDocument::GetMatchImage(const CObjectID& entry)
{ return Impl().GetMatchImage(entry); }
CObjectID CTheDocument::GetMatchFolder(const CObjectID& entry)
{ return Impl().GetMatchFolder(entry); }
CObjectID CTheDocument::GetMatchItem(const CObjectID& entry) { return Impl().GetMatchItem(entry); }
CObjectID CTheDocument::GetMatchFamily(const CObjectID& entry)
{ return Impl().GetMatchFamily(entry); }
void CTheDocument::SetMatchText(const CObjectID& entry, const CStringW& text)
{ Impl().SetMatchText(entry, text); }
CStringW CTheDocument::GetMatchText(const CObjectID& entry) { return Impl().GetMatchText(entry); }
void CTheDocument::MatchWithFolder(const CObjectID& entry, const CObjectID& folder)
{ Impl().MatchWithFolder(entry, folder); }
void CTheDocument::MatchWithItem(const CObjectID& entry, const CObjectID& item)
{ Impl().MatchWithItem(entry, item); }
void CTheDocument::MatchWithFamily(const CObjectID& entry, const CObjectID& family)
{ Impl().MatchWithFamily(entry, family); }
void CTheDocument::MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text)
{ Impl().MatchWithMiscellaneous(entry, text); }
void CTheDocument::RemoveMatchImage(const CObjectID& entry) { Impl().RemoveMatchImage(entry); }
void CTheDocument::RemoveMatchObject(const CObjectID& entry) { Impl().RemoveMatchObject(entry); }
void CTheDocument::RemoveAllMatchObjects() { Impl().RemoveAllMatchObjects(); }
void CTheDocument::SetMatchLocked(const CObjectID& entry, bool locked)
{ Impl().SetMatchLocked(entry, locked); }
void CTheDocument::SetMatchPrimary(const CObjectID& entry, bool primary)
{ Impl().SetMatchPrimary(entry, primary); }
void CTheDocument::RemoveBlankMatches() { Impl().RemoveBlankMatches(); }
bool CTheDocument::RemoveBlankMatch(const CObjectID& entry)
{ return Impl().RemoveBlankMatch(entry); }
bool CTheDocument::CanMoveLeftFromMatch(const CObjectID& entry)
{ return Impl().CanMoveLeftFromMatch(entry); }
bool CTheDocument::CanSlideMatchesLeft(const CObjectID& entry)
{ return Impl().CanSlideMatchesLeft(entry); }
bool CTheDocument::CanMoveRightFromMatch(const CObjectID& entry)
{ return Impl().CanMoveRightFromMatch(entry); }
bool CTheDocument::CanSlideMatchesRight(const CObjectID& entry)
{ return Impl().CanSlideMatchesRight(entry); }
bool CTheDocument::MoveLeftFromMatch(const CObjectID& entry)
{ return Impl().MoveLeftFromMatch(entry); }
bool CTheDocument::SlideMatchesLeft(const CObjectID& entry)
{ return Impl().SlideMatchesLeft(entry); }
bool CTheDocument::MoveRightFromMatch(const CObjectID& entry)
{ return Impl().MoveRightFromMatch(entry); }
bool CTheDocument::SlideMatchesRight(const CObjectID& entry)
{ return Impl().SlideMatchesRight(entry); }
bool CTheDocument::HasImageMatchEntry(const CObjectID& image)
{ return Impl().HasImageMatchEntry(image); }
CObjectID CTheDocument::GetImageMatchEntry(const CObjectID& image)
{ return Impl().GetImageMatchEntry(image); }
bool CTheDocument::ItemHasMatches(const CObjectID& item) { return Impl().ItemHasMatches(item); }
QList<CObjectID> CTheDocument::GetItemMatches(const CObjectID& item)
{ return Impl().GetItemMatches(item); }
bool CTheDocument::FamilyHasMatches(const CObjectID& family)
{ return Impl().FamilyHasMatches(family); }
QList<CObjectID> CTheDocument::GetFamilyMatches(const CObjectID& family)
{ return Impl().GetFamilyMatches(family); }
bool CTheDocument::FolderHasMatches(const CObjectID& folder)
{ return Impl().FolderHasMatches(folder); }
QList<CObjectID> CTheDocument::GetFolderMatches(const CObjectID& folder)
{ return Impl().GetFolderMatches(folder); }

// Group pages
QList<CObjectID> CTheDocument::GetGroups() { return Impl().GetGroups(); }
CObjectID CTheDocument::AddGroup(const CObjectID& folder, const CGroupDescription& description,
                                 const CGroupVersions& versions, const CGroupCopies& copies,
                                 const QList<CGroupImage>& images)
{ return Impl().AddGroup(folder, description, versions, copies, images); }
void CTheDocument::RemoveGroup(const CObjectID& group) { Impl().RemoveGroup(group); }
bool CTheDocument::FolderHasGroup(const CObjectID& folder) { return Impl().FolderHasGroup(folder); }
CObjectID CTheDocument::GetGroupFolder(const CObjectID& group)
{ return Impl().GetGroupFolder(group); }
CObjectID CTheDocument::GetFolderGroup(const CObjectID& folder)
{ return Impl().GetFolderGroup(folder); }
CStringW CTheDocument::GetOrCreateGroupKey(const CObjectID& group)
{ return Impl().GetOrCreateGroupKey(group); }
CStringW CTheDocument::RenewGroupKey(const CObjectID& group) { return Impl().RenewGroupKey(group); }
CStringW CTheDocument::GetGroupKey(const CObjectID& group) { return Impl().GetGroupKey(group); }
CObjectID CTheDocument::FindGroupByKey(const CStringW& key) { return Impl().FindGroupByKey(key); }
CGroupDescription CTheDocument::GetGroupDescription(const CObjectID& group)
{ return Impl().GetGroupDescription(group); }
void CTheDocument::SetGroupDescription(const CObjectID& group, const CGroupDescription& description)
{ Impl().SetGroupDescription(group, description); }
QList<CGroupImage> CTheDocument::GetGroupImages(const CObjectID& group)
{ return Impl().GetGroupImages(group); }
void CTheDocument::SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images)
{ Impl().SetGroupImages(group, images); }
CGroupNames CTheDocument::GetGroupNames(const CObjectID& group)
{ return Impl().GetGroupNames(group); }
void CTheDocument::SetGroupNames(const CObjectID& group, const CGroupNames& names)
{ Impl().SetGroupNames(group, names); }
CGroupCopies CTheDocument::GetGroupCopies(const CObjectID& group)
{ return Impl().GetGroupCopies(group); }
void CTheDocument::SetGroupCopies(const CObjectID& group, const CGroupCopies& copies)
{ Impl().SetGroupCopies(group, copies); }
CGroupVersions CTheDocument::GetGroupVersions(const CObjectID& group)
{ return Impl().GetGroupVersions(group); }
void CTheDocument::SetGroupVersions(const CObjectID& group, const CGroupVersions& versions)
{ Impl().SetGroupVersions(group, versions); }
QList<CObjectID> CTheDocument::GetImageGroups(const CObjectID& image)
{ return Impl().GetImageGroups(image); }
QList<CObjectID> CTheDocument::GetGroupImageIDs(const CObjectID& group)
{ return Impl().GetGroupImageIDs(group); }
CStringW CTheDocument::GetGroupName(const CObjectID& group) { return Impl().GetGroupName(group); }
CStringW CTheDocument::GetGroupFolderPath(const CObjectID& group)
{ return Impl().GetGroupFolderPath(group); }
void CTheDocument::RemoveImageFromGroups(const CObjectID& image)
{ Impl().RemoveImageFromGroups(image); }
QList<CObjectID> CTheDocument::GetItemGroupsOfSubType(const CObjectID& item,
                                                      const CStringW& subType)
{ return Impl().GetItemGroupsOfSubType(item, subType); }
QList<CObjectID> CTheDocument::GetItemGroups(const CObjectID& item)
{ return Impl().GetItemGroups(item); }

// Lookups, image previews, properties, templates folder
bool CTheDocument::CanLookupImage() { return Impl().CanLookupImage(); }
bool CTheDocument::LookupImage() { return Impl().LookupImage(); }
bool CTheDocument::CanLookupSubject() { return Impl().CanLookupSubject(); }
bool CTheDocument::LookupSubject() { return Impl().LookupSubject(); }
bool CTheDocument::CanEditImagePreviews() { return Impl().CanEditImagePreviews(); }
bool CTheDocument::EditImagePreviews(int imageType) { return Impl().EditImagePreviews(imageType); }
void CTheDocument::SetTemplatesFolder(const CStringW& folder) { Impl().SetTemplatesFolder(folder); }
const CStringW& CTheDocument::GetTemplatesFolderRef() { return Impl().GetTemplatesFolderRef(); }
void CTheDocument::EditProperties(QWidget* parent) { Impl().EditProperties(parent); }

// Aspect ratios
CAspectRatioList& CTheDocument::GetAspectRatios(int imageType)
{ return Impl().GetAspectRatios(imageType); }
void CTheDocument::SetAspectRatios(int imageType, const CAspectRatioList& list)
{ Impl().SetAspectRatios(imageType, list); }
void CTheDocument::EditAspectRatios(QWidget* parent) { Impl().EditAspectRatios(parent); }

// Packages
CPackages& CTheDocument::GetPackages() { return Impl().GetPackages(); }
void CTheDocument::SetPackages(const CPackages& packages) { Impl().SetPackages(packages); }

// Colour profiles
int CTheDocument::GetColorProfileType(int imageType)
{ return Impl().GetColorProfileType(imageType); }
bool CTheDocument::SetColorProfileID(int profileId, int imageType)
{ return Impl().SetColorProfileID(profileId, imageType); }
bool CTheDocument::ReadColorProfile(ColorProfileStreamOut& sink, int imageType)
{ return Impl().ReadColorProfile(sink, imageType); }
bool CTheDocument::SetColorProfile(const CStringW& path, int imageType)
{ return Impl().SetColorProfile(path, imageType); }
bool CTheDocument::SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType)
{ return Impl().SetColorProfileFromStream(source, imageType); }

// Caches
void CTheDocument::ReleaseCachedDraftBitmaps() { Impl().ReleaseCachedDraftBitmaps(); }
void CTheDocument::ClearGraphicCaches() { Impl().ClearGraphicCaches(); }

// Whole-record inserts of the merge and the import
CObjectID CTheDocument::InsertImage(CTheDocumentImpl& source, const CImageRecord& record)
{ return Impl().InsertImage(source, record); }
CObjectID CTheDocument::InsertFolder(const CFolderRecord& record, const CObjectID& parent)
{ return Impl().InsertFolder(record, parent); }
CObjectID CTheDocument::InsertItem(const CSubjectRecord& record, const CObjectID& folder)
{ return Impl().InsertItem(record, folder); }
CObjectID CTheDocument::InsertFamilySet(const CFamilySetRecord& record)
{ return Impl().InsertFamilySet(record); }
CObjectID CTheDocument::InsertFamily(const CFamilyRecord& record, const CObjectID& set,
                                     const CObjectID& folder)
{ return Impl().InsertFamily(record, set, folder); }

// Job attributes, designs, freezing
int CTheDocument::GetFileGeneration() { return Impl().GetFileGeneration(); }
CJobStampInfo CTheDocument::GetCreatedInfo() { return Impl().GetCreatedInfo(); }
CJobStampInfo CTheDocument::GetSavedInfo() { return Impl().GetSavedInfo(); }
CStringW CTheDocument::GetWorkspaceCode() { return Impl().GetWorkspaceCode(); }
CStringW CTheDocument::GetTemplatesFolder() { return Impl().GetTemplatesFolder(); }
CStringW CTheDocument::GetCompositeGroupsTemplatesFolder()
{ return Impl().GetCompositeGroupsTemplatesFolder(); }
CStringW CTheDocument::GetTraditionalGroupsTemplatesFolder()
{ return Impl().GetTraditionalGroupsTemplatesFolder(); }
CDesigns* CTheDocument::GetDesigns() { return Impl().GetDesigns(); }
CDesigns* CTheDocument::GetOrCreateDesigns() { return Impl().GetOrCreateDesigns(); }
void CTheDocument::FreezeFile(int kind) { Impl().FreezeFile(kind); }
bool CTheDocument::UnfreezeFile(int kind) { return Impl().UnfreezeFile(kind); }
