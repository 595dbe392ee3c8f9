#include "document/core/documentpending.h"

#include "document/core/document.h"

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
#include "foundation/myexception.h"
#include "platform/olecurrency.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// The operation's name travels with the failure; the code's own text is what the user sees.
#define NOT_AVAILABLE(operation) throw CMyException(E_NOTIMPL, operation, __FILE__, __LINE__)

CTheDocumentPending::CTheDocumentPending(CTheDocument* owner) : CTheDocumentImpl(owner) {}

CTheDocumentPending::~CTheDocumentPending() = default;

// Mismatch monitoring

bool CTheDocumentPending::GetMonitorMismatched() { NOT_AVAILABLE("GetMonitorMismatched"); }
void CTheDocumentPending::SetMonitorMismatched(bool) { NOT_AVAILABLE("SetMonitorMismatched"); }

// Offer and products

CProduct CTheDocumentPending::GetProduct(const CStringW&) { NOT_AVAILABLE("GetProduct"); }
QList<CProduct> CTheDocumentPending::GetProducts() { NOT_AVAILABLE("GetProducts"); }
void CTheDocumentPending::SetProducts(const QList<CProduct>&) { NOT_AVAILABLE("SetProducts"); }
COffer CTheDocumentPending::GetOffer() { NOT_AVAILABLE("GetOffer"); }
bool CTheDocumentPending::SetOffer(const COffer&, const COfferScope&) { NOT_AVAILABLE("SetOffer"); }

// Images

int CTheDocumentPending::GetDraftImageSize(int) { NOT_AVAILABLE("GetDraftImageSize"); }
bool CTheDocumentPending::GetPrimaryImageFirst() { NOT_AVAILABLE("GetPrimaryImageFirst"); }
int CTheDocumentPending::GetImageCount(int) { NOT_AVAILABLE("GetImageCount"); }
CImageRecord CTheDocumentPending::GetImageRecord(const CObjectID&) { NOT_AVAILABLE("GetImageRecord"); }
CStringA CTheDocumentPending::GetImageGID(const CObjectID&) { NOT_AVAILABLE("GetImageGID"); }
CObjectID CTheDocumentPending::FindImageByGID(const CStringA&) { NOT_AVAILABLE("FindImageByGID"); }
CStringW CTheDocumentPending::GetOrCreateImageKey(const CObjectID&) { NOT_AVAILABLE("GetOrCreateImageKey"); }
CStringW CTheDocumentPending::RenewImageKey(const CObjectID&) { NOT_AVAILABLE("RenewImageKey"); }
CStringW CTheDocumentPending::GetImageKey(const CObjectID&) { NOT_AVAILABLE("GetImageKey"); }
CObjectID CTheDocumentPending::FindImageByKey(const CStringW&) { NOT_AVAILABLE("FindImageByKey"); }
void CTheDocumentPending::ReplaceImageBitmaps(const CObjectID&, const ovuImage::ImagePtr&) { NOT_AVAILABLE("ReplaceImageBitmaps"); }
CObjectID CTheDocumentPending::AddImageFile(const QString&, const QString&, const QImage&, const QString&, const CObjectID&) { NOT_AVAILABLE("AddImageFile"); }
CObjectID CTheDocumentPending::AddIndexedImage(int, int, const CNewImageInfo&, int, const CImageProcessing*) { NOT_AVAILABLE("AddIndexedImage"); }
CObjectID CTheDocumentPending::AddImage(int, int, const CNewImageInfo&, int, const CImageProcessing*) { NOT_AVAILABLE("AddImage"); }
CObjectID CTheDocumentPending::ReplaceImage(int, int, const CNewImageInfo&, int, const CImageProcessing*) { NOT_AVAILABLE("ReplaceImage"); }
CObjectID CTheDocumentPending::AddImageFromBitmap(int, CTheDocumentImpl&, const CObjectID&, bool) { NOT_AVAILABLE("AddImageFromBitmap"); }
void CTheDocumentPending::RemoveImages(const QList<CObjectID>&) { NOT_AVAILABLE("RemoveImages"); }
void CTheDocumentPending::RemoveImage(const CObjectID&) { NOT_AVAILABLE("RemoveImage"); }
CObjectID CTheDocumentPending::DuplicateImage(const CObjectID&, bool) { NOT_AVAILABLE("DuplicateImage"); }
bool CTheDocumentPending::IsImageDuplicate(const CObjectID&) { NOT_AVAILABLE("IsImageDuplicate"); }
QList<CObjectID> CTheDocumentPending::GetAllImages() { NOT_AVAILABLE("GetAllImages"); }
QList<CObjectID> CTheDocumentPending::GetImagesOfType(int) { NOT_AVAILABLE("GetImagesOfType"); }
bool CTheDocumentPending::ImageExists(const CObjectID&) { NOT_AVAILABLE("ImageExists"); }
bool CTheDocumentPending::IsValidImageNumber(int, int) { NOT_AVAILABLE("IsValidImageNumber"); }
QImage CTheDocumentPending::GetThumbnailImage(const CObjectID&, bool) { NOT_AVAILABLE("GetThumbnailImage"); }
QImage CTheDocumentPending::GetLargestCachedImage(const CObjectID&, bool) { NOT_AVAILABLE("GetLargestCachedImage"); }
QImage CTheDocumentPending::GetOriginalImage(const CObjectID&, bool) { NOT_AVAILABLE("GetOriginalImage"); }
QImage CTheDocumentPending::GetOriginalImageScaled(const CObjectID&, double, bool) { NOT_AVAILABLE("GetOriginalImageScaled"); }
QList<CImageFace> CTheDocumentPending::GetImageFaceRecords(const CObjectID&, bool&) { NOT_AVAILABLE("GetImageFaceRecords"); }
void CTheDocumentPending::SetImageFaces(const CObjectID&, const QList<CImageFace>&) { NOT_AVAILABLE("SetImageFaces"); }
ovuImage::ImagePtr CTheDocumentPending::GetDraftBitmap(const CObjectID&, int) { NOT_AVAILABLE("GetDraftBitmap"); }
ovuImage::ImagePtr CTheDocumentPending::GetCachedBitmap(const CObjectID&, int) { NOT_AVAILABLE("GetCachedBitmap"); }
HRESULT CTheDocumentPending::IsImageReadable(const CObjectID&) { NOT_AVAILABLE("IsImageReadable"); }
ovuImage::ImagePtr CTheDocumentPending::GetFinalBitmap(const CObjectID&) { NOT_AVAILABLE("GetFinalBitmap"); }
ovuImage::ImagePtr CTheDocumentPending::GetImageData(const CObjectID&) { NOT_AVAILABLE("GetImageData"); }
int CTheDocumentPending::GetImageType(const CObjectID&) { NOT_AVAILABLE("GetImageType"); }
QSize CTheDocumentPending::GetBitmapSize(const CObjectID&, bool) { NOT_AVAILABLE("GetBitmapSize"); }
bool CTheDocumentPending::IsBlankImage(const CObjectID&) { NOT_AVAILABLE("IsBlankImage"); }
bool CTheDocumentPending::HasAlphaChannel(const CObjectID&) { NOT_AVAILABLE("HasAlphaChannel"); }
bool CTheDocumentPending::SetImageFileNames(const CObjectID&, const CStringW&, const CStringW*) { NOT_AVAILABLE("SetImageFileNames"); }
std::pair<CStringW, CStringW> CTheDocumentPending::GetImageFileNames(const CObjectID&, bool) { NOT_AVAILABLE("GetImageFileNames"); }
QList<CObjectID> CTheDocumentPending::FindImageByFileName(const CStringW&, int) { NOT_AVAILABLE("FindImageByFileName"); }
int CTheDocumentPending::GetImageNumber(const CObjectID&) { NOT_AVAILABLE("GetImageNumber"); }
CObjectID CTheDocumentPending::GetImageByNumber(int, int) { NOT_AVAILABLE("GetImageByNumber"); }
std::map<CStringW, CObjectID> CTheDocumentPending::GetImageViewSets() { NOT_AVAILABLE("GetImageViewSets"); }
CObjectID CTheDocumentPending::AddImageViewSet(const CStringW&) { NOT_AVAILABLE("AddImageViewSet"); }
void CTheDocumentPending::RenameImageViewSet(const CObjectID&, const CStringW&) { NOT_AVAILABLE("RenameImageViewSet"); }
void CTheDocumentPending::RemoveImageViewSet(const CObjectID&) { NOT_AVAILABLE("RemoveImageViewSet"); }
CCropScale CTheDocumentPending::GetImageCropScale(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("GetImageCropScale"); }
CCropScale CTheDocumentPending::GetImageViewCropScale(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("GetImageViewCropScale"); }
CColorCorrect CTheDocumentPending::GetImageColorCorrection(const CObjectID&) { NOT_AVAILABLE("GetImageColorCorrection"); }
CImageProcessing CTheDocumentPending::GetImageAdjustments(const CObjectID&) { NOT_AVAILABLE("GetImageAdjustments"); }
ChromaKey CTheDocumentPending::GetImageChromaKey(const CObjectID&) { NOT_AVAILABLE("GetImageChromaKey"); }
int CTheDocumentPending::GetImageRotation(const CObjectID&) { NOT_AVAILABLE("GetImageRotation"); }
CImageMarks CTheDocumentPending::GetImageMarks(const CObjectID&) { NOT_AVAILABLE("GetImageMarks"); }
void CTheDocumentPending::SetImageCropScale(const CObjectID&, const CCropScale&, const CObjectID&) { NOT_AVAILABLE("SetImageCropScale"); }
void CTheDocumentPending::SetImagesCropScale(const QList<CObjectID>&, const CCropScaleChange&) { NOT_AVAILABLE("SetImagesCropScale"); }
void CTheDocumentPending::SetImageViewCropScale(const CObjectID&, const CObjectID&, const CCropScale&) { NOT_AVAILABLE("SetImageViewCropScale"); }
void CTheDocumentPending::SetImagesViewCropScale(const QList<CObjectID>&, const CObjectID&, const CCropScaleChange&) { NOT_AVAILABLE("SetImagesViewCropScale"); }
void CTheDocumentPending::SetImageColorCorrection(const CObjectID&, const CColorCorrect&) { NOT_AVAILABLE("SetImageColorCorrection"); }
void CTheDocumentPending::SetImagesColorCorrection(const QList<CObjectID>&, const CColorCorrect&) { NOT_AVAILABLE("SetImagesColorCorrection"); }
void CTheDocumentPending::SetImageChromaKey(const CObjectID&, const ChromaKey&) { NOT_AVAILABLE("SetImageChromaKey"); }
void CTheDocumentPending::SetImagesChromaKey(const QList<CObjectID>&, const ChromaKey&) { NOT_AVAILABLE("SetImagesChromaKey"); }
void CTheDocumentPending::SetImageRotation(const CObjectID&, int) { NOT_AVAILABLE("SetImageRotation"); }
void CTheDocumentPending::SetImagesRotation(const QList<CObjectID>&, int) { NOT_AVAILABLE("SetImagesRotation"); }
void CTheDocumentPending::SetImageMarks(const CObjectID&, const CImageMarks&) { NOT_AVAILABLE("SetImageMarks"); }
bool CTheDocumentPending::IsImageOff(const CObjectID&) { NOT_AVAILABLE("IsImageOff"); }
void CTheDocumentPending::SetImageOff(const CObjectID&, bool) { NOT_AVAILABLE("SetImageOff"); }
bool CTheDocumentPending::IsImageTagged(const CObjectID&) { NOT_AVAILABLE("IsImageTagged"); }
void CTheDocumentPending::SetImageTagged(const CObjectID&, bool) { NOT_AVAILABLE("SetImageTagged"); }
bool CTheDocumentPending::IsImageInLab(const CObjectID&) { NOT_AVAILABLE("IsImageInLab"); }
void CTheDocumentPending::SetImageInLab(const CObjectID&, bool) { NOT_AVAILABLE("SetImageInLab"); }
bool CTheDocumentPending::IsImagePreference0(const CObjectID&) { NOT_AVAILABLE("IsImagePreference0"); }
void CTheDocumentPending::SetImagePreference0(const CObjectID&) { NOT_AVAILABLE("SetImagePreference0"); }
bool CTheDocumentPending::IsImagePreference1(const CObjectID&) { NOT_AVAILABLE("IsImagePreference1"); }
void CTheDocumentPending::SetImagePreference1(const CObjectID&) { NOT_AVAILABLE("SetImagePreference1"); }
bool CTheDocumentPending::IsImagePreference2(const CObjectID&) { NOT_AVAILABLE("IsImagePreference2"); }
void CTheDocumentPending::SetImagePreference2(const CObjectID&) { NOT_AVAILABLE("SetImagePreference2"); }
bool CTheDocumentPending::IsImagePreference3(const CObjectID&) { NOT_AVAILABLE("IsImagePreference3"); }
void CTheDocumentPending::SetImagePreference3(const CObjectID&) { NOT_AVAILABLE("SetImagePreference3"); }
bool CTheDocumentPending::IsLinkedImage(const CObjectID&) { NOT_AVAILABLE("IsLinkedImage"); }
CStringW CTheDocumentPending::GetImagePath(const CObjectID&) { NOT_AVAILABLE("GetImagePath"); }
CStringW CTheDocumentPending::GetLinkedImageFile(const CObjectID&) { NOT_AVAILABLE("GetLinkedImageFile"); }
bool CTheDocumentPending::RefreshImage(const CObjectID&) { NOT_AVAILABLE("RefreshImage"); }
bool CTheDocumentPending::RefreshRenamedImage(const CObjectID&) { NOT_AVAILABLE("RefreshRenamedImage"); }
void CTheDocumentPending::RotateImageOrientation(const CObjectID&, int) { NOT_AVAILABLE("RotateImageOrientation"); }
CPoseSet CTheDocumentPending::GetSubjectPoses() { NOT_AVAILABLE("GetSubjectPoses"); }
CPoseSet CTheDocumentPending::GetFamilyPoses() { NOT_AVAILABLE("GetFamilyPoses"); }
CPoseSet CTheDocumentPending::GetFolderPoses() { NOT_AVAILABLE("GetFolderPoses"); }
CPoseSet CTheDocumentPending::GetImagePoses(const CObjectID&) { NOT_AVAILABLE("GetImagePoses"); }
void CTheDocumentPending::SetImagePose(const CObjectID&, const CStringW&) { NOT_AVAILABLE("SetImagePose"); }
void CTheDocumentPending::RemoveImagePose(const CObjectID&) { NOT_AVAILABLE("RemoveImagePose"); }
void CTheDocumentPending::MakePrimaryImage(const CObjectID&) { NOT_AVAILABLE("MakePrimaryImage"); }
bool CTheDocumentPending::IsImageMaskOn(const CObjectID&) { NOT_AVAILABLE("IsImageMaskOn"); }
void CTheDocumentPending::SetImageMaskOn(const CObjectID&, bool) { NOT_AVAILABLE("SetImageMaskOn"); }
void CTheDocumentPending::SetImageMask(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("SetImageMask"); }
CObjectID CTheDocumentPending::GetImageMaskId(const CObjectID&) { NOT_AVAILABLE("GetImageMaskId"); }
void CTheDocumentPending::ClearImageMask(const CObjectID&) { NOT_AVAILABLE("ClearImageMask"); }
ovuImage::ImagePtr CTheDocumentPending::GetImageMaskBitmap(const CObjectID&, bool) { NOT_AVAILABLE("GetImageMaskBitmap"); }
bool CTheDocumentPending::IsImageBackgroundOn(const CObjectID&) { NOT_AVAILABLE("IsImageBackgroundOn"); }
void CTheDocumentPending::SetImageBackgroundOn(const CObjectID&, bool) { NOT_AVAILABLE("SetImageBackgroundOn"); }
void CTheDocumentPending::SetImageBackground(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("SetImageBackground"); }
CObjectID CTheDocumentPending::GetImageBackgroundId(const CObjectID&) { NOT_AVAILABLE("GetImageBackgroundId"); }
void CTheDocumentPending::ClearImageBackground(const CObjectID&) { NOT_AVAILABLE("ClearImageBackground"); }
void CTheDocumentPending::AddImageRetouch(const CObjectID&) { NOT_AVAILABLE("AddImageRetouch"); }
int CTheDocumentPending::GetImageRetouchCount(const CObjectID&) { NOT_AVAILABLE("GetImageRetouchCount"); }

// Detail fields and tag sets

void CTheDocumentPending::SetDetailFieldSets(QWidget*) { NOT_AVAILABLE("SetDetailFieldSets"); }

// Image detail values

CDetailsValues CTheDocumentPending::GetImageDetailValues(const CObjectID&) { NOT_AVAILABLE("GetImageDetailValues"); }
VARIANT CTheDocumentPending::GetImageDetailValue(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("GetImageDetailValue"); }
void CTheDocumentPending::SetImageDetailValues(const CObjectID&, const CDetailsValues&) { NOT_AVAILABLE("SetImageDetailValues"); }
void CTheDocumentPending::SetImageExtras(const CObjectID&, const CObjectID&, const VARIANT&) { NOT_AVAILABLE("SetImageExtras"); }
void CTheDocumentPending::SetImageNamedExtras(const CObjectID&, const CDetailsValues&) { NOT_AVAILABLE("SetImageNamedExtras"); }
CDetailsValues CTheDocumentPending::GetImageExtras(const CObjectID&) { NOT_AVAILABLE("GetImageExtras"); }

// Images and folders (job file only)

void CTheDocumentPending::SetImageFolder(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("SetImageFolder"); }
bool CTheDocumentPending::HasImageFolder(const CObjectID&) { NOT_AVAILABLE("HasImageFolder"); }
CObjectID CTheDocumentPending::GetImageFolder(const CObjectID&) { NOT_AVAILABLE("GetImageFolder"); }
QList<CObjectID> CTheDocumentPending::GetImagesAssignedToFolder(const CObjectID&) { NOT_AVAILABLE("GetImagesAssignedToFolder"); }
void CTheDocumentPending::SetFolderImage(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("SetFolderImage"); }
bool CTheDocumentPending::HasFolderImage(const CObjectID&) { NOT_AVAILABLE("HasFolderImage"); }
CObjectID CTheDocumentPending::GetFolderImage(const CObjectID&) { NOT_AVAILABLE("GetFolderImage"); }
bool CTheDocumentPending::IsFolderImage(const CObjectID&) { NOT_AVAILABLE("IsFolderImage"); }
CObjectID CTheDocumentPending::GetFolderOfFolderImage(const CObjectID&) { NOT_AVAILABLE("GetFolderOfFolderImage"); }

// Folders

CPoseSet CTheDocumentPending::GetFolderImagePoses(const CObjectID&) { NOT_AVAILABLE("GetFolderImagePoses"); }
CObjectID CTheDocumentPending::GetFolderImageWithPose(const CObjectID&, const CStringW&) { NOT_AVAILABLE("GetFolderImageWithPose"); }

// Subjects

CPoseSet CTheDocumentPending::GetItemImagePoses(const CObjectID&) { NOT_AVAILABLE("GetItemImagePoses"); }
CObjectID CTheDocumentPending::GetItemImageWithPose(const CObjectID&, const CStringW&) { NOT_AVAILABLE("GetItemImageWithPose"); }

// Family sets

// Families

CPoseSet CTheDocumentPending::GetFamilyImagePoses(const CObjectID&) { NOT_AVAILABLE("GetFamilyImagePoses"); }
CObjectID CTheDocumentPending::GetFamilyImageWithPose(const CObjectID&, const CStringW&) { NOT_AVAILABLE("GetFamilyImageWithPose"); }

// Pre-order sets and orders

QList<CObjectID> CTheDocumentPending::GetOrderSets() { NOT_AVAILABLE("GetOrderSets"); }
CObjectID CTheDocumentPending::AddOrderSet(const CStringW&) { NOT_AVAILABLE("AddOrderSet"); }
void CTheDocumentPending::MoveOrderSet(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("MoveOrderSet"); }
void CTheDocumentPending::RemoveOrderSet(const CObjectID&) { NOT_AVAILABLE("RemoveOrderSet"); }
void CTheDocumentPending::RenameOrderSet(const CObjectID&, const CStringW&) { NOT_AVAILABLE("RenameOrderSet"); }
CStringW CTheDocumentPending::GetOrderSetName(const CObjectID&) { NOT_AVAILABLE("GetOrderSetName"); }
QList<CStringW> CTheDocumentPending::GetOrders() { NOT_AVAILABLE("GetOrders"); }
QList<CStringW> CTheDocumentPending::GetFilteredOrders() { NOT_AVAILABLE("GetFilteredOrders"); }
COrder CTheDocumentPending::GetOrder(const CStringW&) { NOT_AVAILABLE("GetOrder"); }
COrderItem CTheDocumentPending::GetOrderItem(const CStringW&) { NOT_AVAILABLE("GetOrderItem"); }
void CTheDocumentPending::AddOrder(const COrder&) { NOT_AVAILABLE("AddOrder"); }
void CTheDocumentPending::RemoveOrder(const CStringW&) { NOT_AVAILABLE("RemoveOrder"); }
CStringW CTheDocumentPending::GetOrderKeyByID(const CStringW&) { NOT_AVAILABLE("GetOrderKeyByID"); }
CStringW CTheDocumentPending::GetOrderItemKeyByID(const CStringW&) { NOT_AVAILABLE("GetOrderItemKeyByID"); }
CStringW CTheDocumentPending::GetOrderIDByKey(const CStringW&) { NOT_AVAILABLE("GetOrderIDByKey"); }
CStringW CTheDocumentPending::GetOrderItemIDByKey(const CStringW&) { NOT_AVAILABLE("GetOrderItemIDByKey"); }
void CTheDocumentPending::SetOrderItemText(const CStringW&, const CStringW&, const CStringW&) { NOT_AVAILABLE("SetOrderItemText"); }
void CTheDocumentPending::AddIdentifiedLookup(const CStringW&, const COrderObject&) { NOT_AVAILABLE("AddIdentifiedLookup"); }
std::map<CStringW, COrderObject> CTheDocumentPending::GetIdentifiedLookups() { NOT_AVAILABLE("GetIdentifiedLookups"); }
std::unique_ptr<COrderItemIdentifyIterator> CTheDocumentPending::CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject&) { NOT_AVAILABLE("CreateOrderItemIdentifyIterator"); }
void CTheDocumentPending::SetOrderItemIdentified(const CStringW&, int, const COrderObject&) { NOT_AVAILABLE("SetOrderItemIdentified"); }
QList<COrderItemWithKey> CTheDocumentPending::GetObjectOrderItems(const COrderObject&, const QList<int>&, const QList<int>&) { NOT_AVAILABLE("GetObjectOrderItems"); }
CStringW CTheDocumentPending::GetObjectOrdersText(const COrderObject&, const CStringW&) { NOT_AVAILABLE("GetObjectOrdersText"); }
CStringW CTheDocumentPending::GetOrderText(const CStringW&) { NOT_AVAILABLE("GetOrderText"); }

// Pre-orders, processing and retouches

CObjectID CTheDocumentPending::SetPreOrder(const COrderObject&, const COrderCode&, const CStringW&, const CObjectID&) { NOT_AVAILABLE("SetPreOrder"); }
CObjectID CTheDocumentPending::AddPreOrderItem(const COrderObject&, const COrderCode&, const CStringW&, const CObjectID&) { NOT_AVAILABLE("AddPreOrderItem"); }
CPreOrders CTheDocumentPending::GetPreOrders(const COrderObject&) { NOT_AVAILABLE("GetPreOrders"); }
CPreOrder CTheDocumentPending::GetPreOrder(const COrderObject&, const CStringW&, const CObjectID&) { NOT_AVAILABLE("GetPreOrder"); }
QList<COrderObject> CTheDocumentPending::GetPreOrderObjects(const CObjectID&) { NOT_AVAILABLE("GetPreOrderObjects"); }
void CTheDocumentPending::RemovePreOrders(const COrderObject&, const CObjectID&) { NOT_AVAILABLE("RemovePreOrders"); }
bool CTheDocumentPending::HasPreOrder(const COrderObject&, const CStringW&) { NOT_AVAILABLE("HasPreOrder"); }
void CTheDocumentPending::SetPreOrderItem(const CObjectID&, const COrderCode&) { NOT_AVAILABLE("SetPreOrderItem"); }
QList<std::pair<int, CRetouch>> CTheDocumentPending::GetRetouchList(int) { NOT_AVAILABLE("GetRetouchList"); }
CStringW CTheDocumentPending::LockRetouch(const CStringW&, const CStringW&, bool) { NOT_AVAILABLE("LockRetouch"); }
bool CTheDocumentPending::UnlockRetouch(const CStringW&, const CStringW&, bool) { NOT_AVAILABLE("UnlockRetouch"); }

// Offers and ordered products

CStringW CTheDocumentPending::GetPackageCode(const CStringW&) { NOT_AVAILABLE("GetPackageCode"); }
CStringW CTheDocumentPending::GetPackageName(const CStringW&) { NOT_AVAILABLE("GetPackageName"); }
CStringW CTheDocumentPending::GetPackageTitle(const CStringW&) { NOT_AVAILABLE("GetPackageTitle"); }
int CTheDocumentPending::GetPackageSequence(const CStringW&) { NOT_AVAILABLE("GetPackageSequence"); }
std::map<CStringW, int> CTheDocumentPending::GetObjectOrderedTemplates(const COrderObject&, int) { NOT_AVAILABLE("GetObjectOrderedTemplates"); }
std::map<CStringW, std::map<CStringW, int>> CTheDocumentPending::GetObjectOrderedProductOptions(const COrderObject&, int) { NOT_AVAILABLE("GetObjectOrderedProductOptions"); }
COleCurrency CTheDocumentPending::GetPreOrderPrice(const COrderObject&, const CStringW&) { NOT_AVAILABLE("GetPreOrderPrice"); }

// Payments and retouch marks

void CTheDocumentPending::SetPaymentAssumed(bool) { NOT_AVAILABLE("SetPaymentAssumed"); }
bool CTheDocumentPending::IsPaymentAssumed() { NOT_AVAILABLE("IsPaymentAssumed"); }
void CTheDocumentPending::SetObjectHasPaid(const COrderObject&, bool, const CStringW&) { NOT_AVAILABLE("SetObjectHasPaid"); }
bool CTheDocumentPending::GetObjectHasPaid(const COrderObject&, const CStringW&) { NOT_AVAILABLE("GetObjectHasPaid"); }
void CTheDocumentPending::SetObjectPaymentComment(const COrderObject&, const CStringW*, const CStringW&) { NOT_AVAILABLE("SetObjectPaymentComment"); }
CStringW CTheDocumentPending::GetObjectPaymentComment(const COrderObject&, const CStringW&) { NOT_AVAILABLE("GetObjectPaymentComment"); }
void CTheDocumentPending::SetObjectRetouchPending(const COrderObject&, bool, bool) { NOT_AVAILABLE("SetObjectRetouchPending"); }
bool CTheDocumentPending::IsObjectRetouchPending(const COrderObject&) { NOT_AVAILABLE("IsObjectRetouchPending"); }

// Customers

bool CTheDocumentPending::CustomerKeyExists(const CStringW&) { NOT_AVAILABLE("CustomerKeyExists"); }
CObjectID CTheDocumentPending::FindCustomerByKey(const CStringW&) { NOT_AVAILABLE("FindCustomerByKey"); }
QList<CObjectID> CTheDocumentPending::FindCustomersByUsername(const CStringW&) { NOT_AVAILABLE("FindCustomersByUsername"); }
QList<CObjectID> CTheDocumentPending::SearchCustomers(const CStringW&) { NOT_AVAILABLE("SearchCustomers"); }
CObjectID CTheDocumentPending::AddCustomer(const CCustomerRecord&, bool) { NOT_AVAILABLE("AddCustomer"); }
CCustomerRecord CTheDocumentPending::GetCustomer(const CObjectID&) { NOT_AVAILABLE("GetCustomer"); }
void CTheDocumentPending::SetCustomer(const CObjectID&, const CCustomerRecord&) { NOT_AVAILABLE("SetCustomer"); }
void CTheDocumentPending::RemoveCustomer(const CObjectID&) { NOT_AVAILABLE("RemoveCustomer"); }
QList<CObjectID> CTheDocumentPending::GetCustomers() { NOT_AVAILABLE("GetCustomers"); }

// Graphics

CObjectID CTheDocumentPending::AddGraphic(const CGraphicValue&, const CStringW&) { NOT_AVAILABLE("AddGraphic"); }
CGraphicNamedValue CTheDocumentPending::GetGraphic(const CStringW&, bool) { NOT_AVAILABLE("GetGraphic"); }
void CTheDocumentPending::RemoveGraphic(const CObjectID&) { NOT_AVAILABLE("RemoveGraphic"); }
CStringW CTheDocumentPending::GetGraphicName(const CObjectID&) { NOT_AVAILABLE("GetGraphicName"); }
CStringW CTheDocumentPending::GetGraphicPath(const CObjectID&) { NOT_AVAILABLE("GetGraphicPath"); }
QList<CObjectID> CTheDocumentPending::GetGraphics() { NOT_AVAILABLE("GetGraphics"); }
CStringW CTheDocumentPending::ResolveGraphicPath(const CStringW&) { NOT_AVAILABLE("ResolveGraphicPath"); }

// Masks

CObjectID CTheDocumentPending::AddMask(const ovuImage::ImagePtr&, const CStringW&) { NOT_AVAILABLE("AddMask"); }
ovuImage::ImagePtr CTheDocumentPending::GetMaskImage(const CObjectID&, int, bool) { NOT_AVAILABLE("GetMaskImage"); }
void CTheDocumentPending::RemoveMask(const CObjectID&) { NOT_AVAILABLE("RemoveMask"); }
CStringW CTheDocumentPending::GetMaskCode(const CObjectID&) { NOT_AVAILABLE("GetMaskCode"); }
QList<CObjectID> CTheDocumentPending::GetMasks() { NOT_AVAILABLE("GetMasks"); }

// Backgrounds

CObjectID CTheDocumentPending::AddBackgroundImage(const CStringW&, const CStringW&, const CStringW&, const QByteArray&) { NOT_AVAILABLE("AddBackgroundImage"); }
CObjectID CTheDocumentPending::AddBackground(const ovuImage::ImagePtr&, const CStringW&, const CStringW*) { NOT_AVAILABLE("AddBackground"); }
ovuImage::ImagePtr CTheDocumentPending::GetBackgroundBitmap(const CObjectID&, int) { NOT_AVAILABLE("GetBackgroundBitmap"); }
ovuImage::ImagePtr CTheDocumentPending::GetCachedBackgroundBitmap(const CObjectID&) { NOT_AVAILABLE("GetCachedBackgroundBitmap"); }
void CTheDocumentPending::RemoveBackground(const CObjectID&) { NOT_AVAILABLE("RemoveBackground"); }
CStringW CTheDocumentPending::GetBackgroundCode(const CObjectID&) { NOT_AVAILABLE("GetBackgroundCode"); }
CStringW CTheDocumentPending::GetBackgroundKey(const CObjectID&) { NOT_AVAILABLE("GetBackgroundKey"); }
QList<CObjectID> CTheDocumentPending::GetBackgrounds() { NOT_AVAILABLE("GetBackgrounds"); }
CObjectID CTheDocumentPending::FindBackgroundByCode(const CStringW&) { NOT_AVAILABLE("FindBackgroundByCode"); }
CObjectID CTheDocumentPending::FindBackgroundByKey(const CStringW&) { NOT_AVAILABLE("FindBackgroundByKey"); }
std::map<CStringW, CObjectID> CTheDocumentPending::GetBackgroundKeys() { NOT_AVAILABLE("GetBackgroundKeys"); }

// Match table

bool CTheDocumentPending::IsMatchTableLocked() { NOT_AVAILABLE("IsMatchTableLocked"); }
void CTheDocumentPending::SetMatchTableLocked(bool) { NOT_AVAILABLE("SetMatchTableLocked"); }
QList<CObjectID> CTheDocumentPending::GetMatchEntries() { NOT_AVAILABLE("GetMatchEntries"); }
void CTheDocumentPending::ClearMatch(int) { NOT_AVAILABLE("ClearMatch"); }
void CTheDocumentPending::MatchToFolder(int, const CObjectID&) { NOT_AVAILABLE("MatchToFolder"); }
void CTheDocumentPending::MatchToItem(int, const CObjectID&) { NOT_AVAILABLE("MatchToItem"); }
void CTheDocumentPending::MatchToFamily(int, const CObjectID&) { NOT_AVAILABLE("MatchToFamily"); }
void CTheDocumentPending::MatchToMiscellaneous(int, const CStringW&) { NOT_AVAILABLE("MatchToMiscellaneous"); }
bool CTheDocumentPending::HasMatchImage(const CObjectID&) { NOT_AVAILABLE("HasMatchImage"); }
bool CTheDocumentPending::IsMatched(const CObjectID&) { NOT_AVAILABLE("IsMatched"); }
bool CTheDocumentPending::IsMatchedToFolder(const CObjectID&) { NOT_AVAILABLE("IsMatchedToFolder"); }
bool CTheDocumentPending::IsMatchedToItem(const CObjectID&) { NOT_AVAILABLE("IsMatchedToItem"); }
bool CTheDocumentPending::IsMatchedToFamily(const CObjectID&) { NOT_AVAILABLE("IsMatchedToFamily"); }
bool CTheDocumentPending::IsMatchedToMiscellaneous(const CObjectID&) { NOT_AVAILABLE("IsMatchedToMiscellaneous"); }
bool CTheDocumentPending::IsMatchLocked(const CObjectID&) { NOT_AVAILABLE("IsMatchLocked"); }
bool CTheDocumentPending::IsMatchPrimary(const CObjectID&) { NOT_AVAILABLE("IsMatchPrimary"); }
int CTheDocumentPending::GetMatchImageNumber(const CObjectID&) { NOT_AVAILABLE("GetMatchImageNumber"); }
CObjectID CTheDocumentPending::GetMatchImage(const CObjectID&) { NOT_AVAILABLE("GetMatchImage"); }
CObjectID CTheDocumentPending::GetMatchFolder(const CObjectID&) { NOT_AVAILABLE("GetMatchFolder"); }
CObjectID CTheDocumentPending::GetMatchItem(const CObjectID&) { NOT_AVAILABLE("GetMatchItem"); }
CObjectID CTheDocumentPending::GetMatchFamily(const CObjectID&) { NOT_AVAILABLE("GetMatchFamily"); }
void CTheDocumentPending::SetMatchText(const CObjectID&, const CStringW&) { NOT_AVAILABLE("SetMatchText"); }
CStringW CTheDocumentPending::GetMatchText(const CObjectID&) { NOT_AVAILABLE("GetMatchText"); }
void CTheDocumentPending::MatchWithFolder(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("MatchWithFolder"); }
void CTheDocumentPending::MatchWithItem(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("MatchWithItem"); }
void CTheDocumentPending::MatchWithFamily(const CObjectID&, const CObjectID&) { NOT_AVAILABLE("MatchWithFamily"); }
void CTheDocumentPending::MatchWithMiscellaneous(const CObjectID&, const CStringW&) { NOT_AVAILABLE("MatchWithMiscellaneous"); }
void CTheDocumentPending::RemoveMatchImage(const CObjectID&) { NOT_AVAILABLE("RemoveMatchImage"); }
void CTheDocumentPending::RemoveMatchObject(const CObjectID&) { NOT_AVAILABLE("RemoveMatchObject"); }
void CTheDocumentPending::RemoveAllMatchObjects() { NOT_AVAILABLE("RemoveAllMatchObjects"); }
void CTheDocumentPending::SetMatchLocked(const CObjectID&, bool) { NOT_AVAILABLE("SetMatchLocked"); }
void CTheDocumentPending::SetMatchPrimary(const CObjectID&, bool) { NOT_AVAILABLE("SetMatchPrimary"); }
void CTheDocumentPending::RemoveBlankMatches() { NOT_AVAILABLE("RemoveBlankMatches"); }
bool CTheDocumentPending::RemoveBlankMatch(const CObjectID&) { NOT_AVAILABLE("RemoveBlankMatch"); }
bool CTheDocumentPending::CanMoveLeftFromMatch(const CObjectID&) { NOT_AVAILABLE("CanMoveLeftFromMatch"); }
bool CTheDocumentPending::CanSlideMatchesLeft(const CObjectID&) { NOT_AVAILABLE("CanSlideMatchesLeft"); }
bool CTheDocumentPending::CanMoveRightFromMatch(const CObjectID&) { NOT_AVAILABLE("CanMoveRightFromMatch"); }
bool CTheDocumentPending::CanSlideMatchesRight(const CObjectID&) { NOT_AVAILABLE("CanSlideMatchesRight"); }
bool CTheDocumentPending::MoveLeftFromMatch(const CObjectID&) { NOT_AVAILABLE("MoveLeftFromMatch"); }
bool CTheDocumentPending::SlideMatchesLeft(const CObjectID&) { NOT_AVAILABLE("SlideMatchesLeft"); }
bool CTheDocumentPending::MoveRightFromMatch(const CObjectID&) { NOT_AVAILABLE("MoveRightFromMatch"); }
bool CTheDocumentPending::SlideMatchesRight(const CObjectID&) { NOT_AVAILABLE("SlideMatchesRight"); }
bool CTheDocumentPending::HasImageMatchEntry(const CObjectID&) { NOT_AVAILABLE("HasImageMatchEntry"); }
CObjectID CTheDocumentPending::GetImageMatchEntry(const CObjectID&) { NOT_AVAILABLE("GetImageMatchEntry"); }
bool CTheDocumentPending::ItemHasMatches(const CObjectID&) { NOT_AVAILABLE("ItemHasMatches"); }
bool CTheDocumentPending::FamilyHasMatches(const CObjectID&) { NOT_AVAILABLE("FamilyHasMatches"); }
bool CTheDocumentPending::FolderHasMatches(const CObjectID&) { NOT_AVAILABLE("FolderHasMatches"); }

// Group pages

QList<CObjectID> CTheDocumentPending::GetGroups() { NOT_AVAILABLE("GetGroups"); }
CObjectID CTheDocumentPending::AddGroup(const CObjectID&, const CGroupDescription&, const CGroupVersions&, const CGroupCopies&, const QList<CGroupImage>&) { NOT_AVAILABLE("AddGroup"); }
void CTheDocumentPending::RemoveGroup(const CObjectID&) { NOT_AVAILABLE("RemoveGroup"); }
bool CTheDocumentPending::FolderHasGroup(const CObjectID&) { NOT_AVAILABLE("FolderHasGroup"); }
CObjectID CTheDocumentPending::GetGroupFolder(const CObjectID&) { NOT_AVAILABLE("GetGroupFolder"); }
CObjectID CTheDocumentPending::GetFolderGroup(const CObjectID&) { NOT_AVAILABLE("GetFolderGroup"); }
CStringW CTheDocumentPending::GetOrCreateGroupKey(const CObjectID&) { NOT_AVAILABLE("GetOrCreateGroupKey"); }
CStringW CTheDocumentPending::RenewGroupKey(const CObjectID&) { NOT_AVAILABLE("RenewGroupKey"); }
CStringW CTheDocumentPending::GetGroupKey(const CObjectID&) { NOT_AVAILABLE("GetGroupKey"); }
CObjectID CTheDocumentPending::FindGroupByKey(const CStringW&) { NOT_AVAILABLE("FindGroupByKey"); }
CGroupDescription CTheDocumentPending::GetGroupDescription(const CObjectID&) { NOT_AVAILABLE("GetGroupDescription"); }
void CTheDocumentPending::SetGroupDescription(const CObjectID&, const CGroupDescription&) { NOT_AVAILABLE("SetGroupDescription"); }
QList<CGroupImage> CTheDocumentPending::GetGroupImages(const CObjectID&) { NOT_AVAILABLE("GetGroupImages"); }
void CTheDocumentPending::SetGroupImages(const CObjectID&, const QList<CGroupImage>&) { NOT_AVAILABLE("SetGroupImages"); }
CGroupNames CTheDocumentPending::GetGroupNames(const CObjectID&) { NOT_AVAILABLE("GetGroupNames"); }
void CTheDocumentPending::SetGroupNames(const CObjectID&, const CGroupNames&) { NOT_AVAILABLE("SetGroupNames"); }
CGroupCopies CTheDocumentPending::GetGroupCopies(const CObjectID&) { NOT_AVAILABLE("GetGroupCopies"); }
void CTheDocumentPending::SetGroupCopies(const CObjectID&, const CGroupCopies&) { NOT_AVAILABLE("SetGroupCopies"); }
CGroupVersions CTheDocumentPending::GetGroupVersions(const CObjectID&) { NOT_AVAILABLE("GetGroupVersions"); }
void CTheDocumentPending::SetGroupVersions(const CObjectID&, const CGroupVersions&) { NOT_AVAILABLE("SetGroupVersions"); }
QList<CObjectID> CTheDocumentPending::GetImageGroups(const CObjectID&) { NOT_AVAILABLE("GetImageGroups"); }
QList<CObjectID> CTheDocumentPending::GetGroupImageIDs(const CObjectID&) { NOT_AVAILABLE("GetGroupImageIDs"); }
CStringW CTheDocumentPending::GetGroupName(const CObjectID&) { NOT_AVAILABLE("GetGroupName"); }
CStringW CTheDocumentPending::GetGroupFolderPath(const CObjectID&) { NOT_AVAILABLE("GetGroupFolderPath"); }
void CTheDocumentPending::RemoveImageFromGroups(const CObjectID&) { NOT_AVAILABLE("RemoveImageFromGroups"); }
QList<CObjectID> CTheDocumentPending::GetItemGroupsOfSubType(const CObjectID&, const CStringW&) { NOT_AVAILABLE("GetItemGroupsOfSubType"); }
QList<CObjectID> CTheDocumentPending::GetItemGroups(const CObjectID&) { NOT_AVAILABLE("GetItemGroups"); }

// Lookups, image previews, properties, templates folder

void CTheDocumentPending::EditProperties(QWidget*) { NOT_AVAILABLE("EditProperties"); }

// Aspect ratios

CAspectRatioList& CTheDocumentPending::GetAspectRatios(int) { NOT_AVAILABLE("GetAspectRatios"); }
void CTheDocumentPending::EditAspectRatios(QWidget*) { NOT_AVAILABLE("EditAspectRatios"); }

// Packages

CPackages& CTheDocumentPending::GetPackages() { NOT_AVAILABLE("GetPackages"); }
void CTheDocumentPending::SetPackages(const CPackages&) { NOT_AVAILABLE("SetPackages"); }
bool CTheDocumentPending::EditPackages(QWidget*) { NOT_AVAILABLE("EditPackages"); }

// Colour profiles

int CTheDocumentPending::GetColorProfileType(int) { NOT_AVAILABLE("GetColorProfileType"); }
bool CTheDocumentPending::SetColorProfileID(int, int) { NOT_AVAILABLE("SetColorProfileID"); }
bool CTheDocumentPending::ReadColorProfile(ColorProfileStreamOut&, int) { NOT_AVAILABLE("ReadColorProfile"); }
bool CTheDocumentPending::SetColorProfile(const CStringW&, int) { NOT_AVAILABLE("SetColorProfile"); }
bool CTheDocumentPending::SetColorProfileFromStream(ColorProfileStreamIn&, int) { NOT_AVAILABLE("SetColorProfileFromStream"); }

// Caches

void CTheDocumentPending::ClearGraphicCaches() { NOT_AVAILABLE("ClearGraphicCaches"); }

// Whole-record inserts of the merge and the import

CObjectID CTheDocumentPending::InsertImage(CTheDocumentImpl&, const CImageRecord&) { NOT_AVAILABLE("InsertImage"); }
CObjectID CTheDocumentPending::InsertItem(const CSubjectRecord&, const CObjectID&) { NOT_AVAILABLE("InsertItem"); }
CObjectID CTheDocumentPending::InsertFamilySet(const CFamilySetRecord&) { NOT_AVAILABLE("InsertFamilySet"); }
CObjectID CTheDocumentPending::InsertFamily(const CFamilyRecord&, const CObjectID&, const CObjectID&) { NOT_AVAILABLE("InsertFamily"); }

// Job attributes, designs, freezing

CDesigns* CTheDocumentPending::GetOrCreateDesigns() { NOT_AVAILABLE("GetOrCreateDesigns"); }
