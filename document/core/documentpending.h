#pragma once

// The store operations whose topics are not built yet. Both stores derive from this class;
// each of its operations fails with E_NOTIMPL, naming itself, so that a caller that reaches
// a topic before its store code exists gets a clear failure and never a made-up answer.
// A topic's store code overrides its operations in the stores and removes them here.
//
// The operations that every store implements itself (the job lifecycle and identity, the
// job settings, the notes and the templates folder) stay pure.

#include "document/store/documentimpl.h"

class CTheDocumentPending : public CTheDocumentImpl {
public:
    explicit CTheDocumentPending(CTheDocument* owner);
    ~CTheDocumentPending() override;

    // Mismatch monitoring
    bool GetMonitorMismatched() override;
    void SetMonitorMismatched(bool monitor) override;

    // Offer and products
    CProduct GetProduct(const CStringW& productKey) override;
    QList<CProduct> GetProducts() override;
    void SetProducts(const QList<CProduct>& products) override;
    COffer GetOffer() override;
    bool SetOffer(const COffer& offer, const COfferScope& scope) override;

    // Images
    int GetDraftImageSize(int imageType) override;
    bool GetPrimaryImageFirst() override;
    int GetImageCount(int imageType) override;
    CImageRecord GetImageRecord(const CObjectID& image) override;
    CStringA GetImageGID(const CObjectID& image) override;
    CObjectID FindImageByGID(const CStringA& gid) override;
    CStringW GetOrCreateImageKey(const CObjectID& image) override;
    CStringW RenewImageKey(const CObjectID& image) override;
    CStringW GetImageKey(const CObjectID& image) override;
    CObjectID FindImageByKey(const CStringW& key) override;
    void ReplaceImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& finalBitmap) override;
    CObjectID AddImageFile(const QString& path, const QString& name, const QImage& thumbnail, const QString& text, const CObjectID& folder) override;
    CObjectID AddIndexedImage(int imageType, int number, const CNewImageInfo& info, int addFlags, const CImageProcessing* processing) override;
    CObjectID AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags, const CImageProcessing* processing) override;
    CObjectID ReplaceImage(int imageType, int position, const CNewImageInfo& info, int addFlags, const CImageProcessing* processing) override;
    CObjectID AddImageFromBitmap(int position, CTheDocumentImpl& source, const CObjectID& sourceImage, bool renewKey) override;
    void RemoveImages(const QList<CObjectID>& images) override;
    void RemoveImage(const CObjectID& image) override;
    CObjectID DuplicateImage(const CObjectID& image, bool copyAll) override;
    bool IsImageDuplicate(const CObjectID& image) override;
    QList<CObjectID> GetAllImages() override;
    QList<CObjectID> GetImagesOfType(int imageType) override;
    bool ImageExists(const CObjectID& image) override;
    bool IsValidImageNumber(int number, int imageType) override;
    QImage GetThumbnailImage(const CObjectID& image, bool withProcessing) override;
    QImage GetLargestCachedImage(const CObjectID& image, bool withProcessing) override;
    QImage GetOriginalImage(const CObjectID& image, bool withProcessing) override;
    QImage GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing) override;
    QList<CImageFace> GetImageFaceRecords(const CObjectID& image, bool& faceControl) override;
    void SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces) override;
    ovuImage::ImagePtr GetDraftBitmap(const CObjectID& image, int kind) override;
    ovuImage::ImagePtr GetCachedBitmap(const CObjectID& image, int kind) override;
    HRESULT IsImageReadable(const CObjectID& image) override;
    ovuImage::ImagePtr GetFinalBitmap(const CObjectID& image) override;
    ovuImage::ImagePtr GetImageData(const CObjectID& image) override;
    int GetImageType(const CObjectID& image) override;
    QSize GetBitmapSize(const CObjectID& image, bool finalBitmap) override;
    bool IsBlankImage(const CObjectID& image) override;
    bool HasAlphaChannel(const CObjectID& image) override;
    bool SetImageFileNames(const CObjectID& image, const CStringW& path, const CStringW* maskPath) override;
    std::pair<CStringW, CStringW> GetImageFileNames(const CObjectID& image, bool namesOnly) override;
    QList<CObjectID> FindImageByFileName(const CStringW& text, int imageType) override;
    int GetImageNumber(const CObjectID& image) override;
    CObjectID GetImageByNumber(int number, int imageType) override;
    std::map<CStringW, CObjectID> GetImageViewSets() override;
    CObjectID AddImageViewSet(const CStringW& code) override;
    void RenameImageViewSet(const CObjectID& view, const CStringW& code) override;
    void RemoveImageViewSet(const CObjectID& view) override;
    CCropScale GetImageCropScale(const CObjectID& image, const CObjectID& view) override;
    CCropScale GetImageViewCropScale(const CObjectID& image, const CObjectID& view) override;
    CColorCorrect GetImageColorCorrection(const CObjectID& image) override;
    CImageProcessing GetImageAdjustments(const CObjectID& image) override;
    ChromaKey GetImageChromaKey(const CObjectID& image) override;
    int GetImageRotation(const CObjectID& image) override;
    CImageMarks GetImageMarks(const CObjectID& image) override;
    void SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view) override;
    void SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change) override;
    void SetImageViewCropScale(const CObjectID& image, const CObjectID& view, const CCropScale& crop) override;
    void SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view, const CCropScaleChange& change) override;
    void SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction) override;
    void SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change) override;
    void SetImageChromaKey(const CObjectID& image, const ChromaKey& key) override;
    void SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key) override;
    void SetImageRotation(const CObjectID& image, int delta) override;
    void SetImagesRotation(const QList<CObjectID>& images, int delta) override;
    void SetImageMarks(const CObjectID& image, const CImageMarks& marks) override;
    bool IsImageOff(const CObjectID& image) override;
    void SetImageOff(const CObjectID& image, bool off) override;
    bool IsImageTagged(const CObjectID& image) override;
    void SetImageTagged(const CObjectID& image, bool tagged) override;
    bool IsImageInLab(const CObjectID& image) override;
    void SetImageInLab(const CObjectID& image, bool inLab) override;
    bool IsImagePreference0(const CObjectID& image) override;
    void SetImagePreference0(const CObjectID& image) override;
    bool IsImagePreference1(const CObjectID& image) override;
    void SetImagePreference1(const CObjectID& image) override;
    bool IsImagePreference2(const CObjectID& image) override;
    void SetImagePreference2(const CObjectID& image) override;
    bool IsImagePreference3(const CObjectID& image) override;
    void SetImagePreference3(const CObjectID& image) override;
    bool IsLinkedImage(const CObjectID& image) override;
    CStringW GetImagePath(const CObjectID& image) override;
    CStringW GetLinkedImageFile(const CObjectID& image) override;
    bool RefreshImage(const CObjectID& image) override;
    bool RefreshRenamedImage(const CObjectID& image) override;
    void RotateImageOrientation(const CObjectID& image, int step) override;
    CPoseSet GetSubjectPoses() override;
    CPoseSet GetFamilyPoses() override;
    CPoseSet GetFolderPoses() override;
    CPoseSet GetImagePoses(const CObjectID& image) override;
    void SetImagePose(const CObjectID& image, const CStringW& pose) override;
    void RemoveImagePose(const CObjectID& image) override;
    void MakePrimaryImage(const CObjectID& image) override;
    bool IsImageMaskOn(const CObjectID& image) override;
    void SetImageMaskOn(const CObjectID& image, bool on) override;
    void SetImageMask(const CObjectID& image, const CObjectID& mask) override;
    CObjectID GetImageMaskId(const CObjectID& image) override;
    void ClearImageMask(const CObjectID& image) override;
    ovuImage::ImagePtr GetImageMaskBitmap(const CObjectID& image, bool full) override;
    bool IsImageBackgroundOn(const CObjectID& image) override;
    void SetImageBackgroundOn(const CObjectID& image, bool on) override;
    void SetImageBackground(const CObjectID& image, const CObjectID& background) override;
    CObjectID GetImageBackgroundId(const CObjectID& image) override;
    void ClearImageBackground(const CObjectID& image) override;
    void AddImageRetouch(const CObjectID& image) override;
    int GetImageRetouchCount(const CObjectID& image) override;

    // Detail fields and tag sets
    void SetDetailFieldSets(QWidget* parent) override;

    // Image detail values
    CDetailsValues GetImageDetailValues(const CObjectID& image) override;
    VARIANT GetImageDetailValue(const CObjectID& image, const CObjectID& field) override;
    void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values) override;
    void SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value) override;
    void SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras) override;
    CDetailsValues GetImageExtras(const CObjectID& image) override;

    // Images and folders (job file only)
    void SetImageFolder(const CObjectID& image, const CObjectID& folder) override;
    bool HasImageFolder(const CObjectID& image) override;
    CObjectID GetImageFolder(const CObjectID& image) override;
    QList<CObjectID> GetImagesAssignedToFolder(const CObjectID& folder) override;
    void SetFolderImage(const CObjectID& folder, const CObjectID& image) override;
    bool HasFolderImage(const CObjectID& folder) override;
    CObjectID GetFolderImage(const CObjectID& folder) override;
    bool IsFolderImage(const CObjectID& image) override;
    CObjectID GetFolderOfFolderImage(const CObjectID& image) override;

    // Folders
    CPoseSet GetFolderImagePoses(const CObjectID& folder) override;
    CObjectID GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose) override;

    // Subjects
    CPoseSet GetItemImagePoses(const CObjectID& item) override;
    CObjectID GetItemImageWithPose(const CObjectID& item, const CStringW& pose) override;

    // Families
    CPoseSet GetFamilyImagePoses(const CObjectID& family) override;
    CObjectID GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose) override;

    // Pre-order sets and orders
    QList<CObjectID> GetOrderSets() override;
    CObjectID AddOrderSet(const CStringW& name) override;
    void MoveOrderSet(const CObjectID& target, const CObjectID& set) override;
    void RemoveOrderSet(const CObjectID& set) override;
    void RenameOrderSet(const CObjectID& set, const CStringW& name) override;
    CStringW GetOrderSetName(const CObjectID& set) override;
    QList<CStringW> GetOrders() override;
    QList<CStringW> GetFilteredOrders() override;
    COrder GetOrder(const CStringW& orderKey) override;
    COrderItem GetOrderItem(const CStringW& itemKey) override;
    void AddOrder(const COrder& order) override;
    void RemoveOrder(const CStringW& orderKey) override;
    CStringW GetOrderKeyByID(const CStringW& orderId) override;
    CStringW GetOrderItemKeyByID(const CStringW& itemId) override;
    CStringW GetOrderIDByKey(const CStringW& orderKey) override;
    CStringW GetOrderItemIDByKey(const CStringW& itemKey) override;
    void SetOrderItemText(const CStringW& itemKey, const CStringW& name, const CStringW& value) override;
    void AddIdentifiedLookup(const CStringW& signature, const COrderObject& object) override;
    std::map<CStringW, COrderObject> GetIdentifiedLookups() override;
    std::unique_ptr<COrderItemIdentifyIterator> CreateOrderItemIdentifyIterator(const COrderItemIdentifiyObject& identification) override;
    void SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object) override;
    QList<COrderItemWithKey> GetObjectOrderItems(const COrderObject& object, const QList<int>& sourceGroups, const QList<int>& sourceVariants) override;
    CStringW GetObjectOrdersText(const COrderObject& object, const CStringW& set) override;
    CStringW GetOrderText(const CStringW& orderKey) override;

    // Pre-orders, processing and retouches
    CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set) override;
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code, const CStringW& customerKey, const CObjectID& set) override;
    CPreOrders GetPreOrders(const COrderObject& object) override;
    CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customerKey, const CObjectID& set) override;
    QList<COrderObject> GetPreOrderObjects(const CObjectID& set) override;
    void RemovePreOrders(const COrderObject& object, const CObjectID& set) override;
    bool HasPreOrder(const COrderObject& object, const CStringW& set) override;
    void SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code) override;
    QList<std::pair<int, CRetouch>> GetRetouchList(int flags) override;
    CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force) override;
    bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete) override;

    // Offers and ordered products
    CStringW GetPackageCode(const CStringW& packageKey) override;
    CStringW GetPackageName(const CStringW& packageKey) override;
    CStringW GetPackageTitle(const CStringW& packageKey) override;
    int GetPackageSequence(const CStringW& packageKey) override;
    std::map<CStringW, int> GetObjectOrderedTemplates(const COrderObject& object, int productType) override;
    std::map<CStringW, std::map<CStringW, int>> GetObjectOrderedProductOptions(const COrderObject& object, int productType) override;
    COleCurrency GetPreOrderPrice(const COrderObject& object, const CStringW& set) override;

    // Payments and retouch marks
    void SetPaymentAssumed(bool assumed) override;
    bool IsPaymentAssumed() override;
    void SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set) override;
    bool GetObjectHasPaid(const COrderObject& object, const CStringW& set) override;
    void SetObjectPaymentComment(const COrderObject& object, const CStringW* comment, const CStringW& set) override;
    CStringW GetObjectPaymentComment(const COrderObject& object, const CStringW& set) override;
    void SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed) override;
    bool IsObjectRetouchPending(const COrderObject& object) override;

    // Customers
    bool CustomerKeyExists(const CStringW& key) override;
    CObjectID FindCustomerByKey(const CStringW& key) override;
    QList<CObjectID> FindCustomersByUsername(const CStringW& username) override;
    QList<CObjectID> SearchCustomers(const CStringW& text) override;
    CObjectID AddCustomer(const CCustomerRecord& customer, bool link) override;
    CCustomerRecord GetCustomer(const CObjectID& customer) override;
    void SetCustomer(const CObjectID& customer, const CCustomerRecord& record) override;
    void RemoveCustomer(const CObjectID& customer) override;
    QList<CObjectID> GetCustomers() override;

    // Graphics
    CObjectID AddGraphic(const CGraphicValue& value, const CStringW& source) override;
    CGraphicNamedValue GetGraphic(const CStringW& name, bool full) override;
    void RemoveGraphic(const CObjectID& graphic) override;
    CStringW GetGraphicName(const CObjectID& graphic) override;
    CStringW GetGraphicPath(const CObjectID& graphic) override;
    QList<CObjectID> GetGraphics() override;
    CStringW ResolveGraphicPath(const CStringW& name) override;

    // Masks
    CObjectID AddMask(const ovuImage::ImagePtr& picture, const CStringW& code) override;
    ovuImage::ImagePtr GetMaskImage(const CObjectID& mask, int step, bool full) override;
    void RemoveMask(const CObjectID& mask) override;
    CStringW GetMaskCode(const CObjectID& mask) override;
    QList<CObjectID> GetMasks() override;

    // Backgrounds
    CObjectID AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source, const QByteArray& bytes) override;
    CObjectID AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code, const CStringW* key) override;
    ovuImage::ImagePtr GetBackgroundBitmap(const CObjectID& background, int kind) override;
    ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background) override;
    void RemoveBackground(const CObjectID& background) override;
    CStringW GetBackgroundCode(const CObjectID& background) override;
    CStringW GetBackgroundKey(const CObjectID& background) override;
    QList<CObjectID> GetBackgrounds() override;
    CObjectID FindBackgroundByCode(const CStringW& code) override;
    CObjectID FindBackgroundByKey(const CStringW& key) override;
    std::map<CStringW, CObjectID> GetBackgroundKeys() override;

    // Match table
    bool IsMatchTableLocked() override;
    void SetMatchTableLocked(bool locked) override;
    QList<CObjectID> GetMatchEntries() override;
    void ClearMatch(int imageNumber) override;
    void MatchToFolder(int imageNumber, const CObjectID& folder) override;
    void MatchToItem(int imageNumber, const CObjectID& item) override;
    void MatchToFamily(int imageNumber, const CObjectID& family) override;
    void MatchToMiscellaneous(int imageNumber, const CStringW& text) override;
    bool HasMatchImage(const CObjectID& entry) override;
    bool IsMatched(const CObjectID& entry) override;
    bool IsMatchedToFolder(const CObjectID& entry) override;
    bool IsMatchedToItem(const CObjectID& entry) override;
    bool IsMatchedToFamily(const CObjectID& entry) override;
    bool IsMatchedToMiscellaneous(const CObjectID& entry) override;
    bool IsMatchLocked(const CObjectID& entry) override;
    bool IsMatchPrimary(const CObjectID& entry) override;
    int GetMatchImageNumber(const CObjectID& entry) override;
    CObjectID GetMatchImage(const CObjectID& entry) override;
    CObjectID GetMatchFolder(const CObjectID& entry) override;
    CObjectID GetMatchItem(const CObjectID& entry) override;
    CObjectID GetMatchFamily(const CObjectID& entry) override;
    void SetMatchText(const CObjectID& entry, const CStringW& text) override;
    CStringW GetMatchText(const CObjectID& entry) override;
    void MatchWithFolder(const CObjectID& entry, const CObjectID& folder) override;
    void MatchWithItem(const CObjectID& entry, const CObjectID& item) override;
    void MatchWithFamily(const CObjectID& entry, const CObjectID& family) override;
    void MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text) override;
    void RemoveMatchImage(const CObjectID& entry) override;
    void RemoveMatchObject(const CObjectID& entry) override;
    void RemoveAllMatchObjects() override;
    void SetMatchLocked(const CObjectID& entry, bool locked) override;
    void SetMatchPrimary(const CObjectID& entry, bool primary) override;
    void RemoveBlankMatches() override;
    bool RemoveBlankMatch(const CObjectID& entry) override;
    bool CanMoveLeftFromMatch(const CObjectID& entry) override;
    bool CanSlideMatchesLeft(const CObjectID& entry) override;
    bool CanMoveRightFromMatch(const CObjectID& entry) override;
    bool CanSlideMatchesRight(const CObjectID& entry) override;
    bool MoveLeftFromMatch(const CObjectID& entry) override;
    bool SlideMatchesLeft(const CObjectID& entry) override;
    bool MoveRightFromMatch(const CObjectID& entry) override;
    bool SlideMatchesRight(const CObjectID& entry) override;
    bool HasImageMatchEntry(const CObjectID& image) override;
    CObjectID GetImageMatchEntry(const CObjectID& image) override;
    bool ItemHasMatches(const CObjectID& item) override;
    bool FamilyHasMatches(const CObjectID& family) override;
    bool FolderHasMatches(const CObjectID& folder) override;

    // Group pages
    QList<CObjectID> GetGroups() override;
    CObjectID AddGroup(const CObjectID& folder, const CGroupDescription& description, const CGroupVersions& versions, const CGroupCopies& copies, const QList<CGroupImage>& images) override;
    void RemoveGroup(const CObjectID& group) override;
    bool FolderHasGroup(const CObjectID& folder) override;
    CObjectID GetGroupFolder(const CObjectID& group) override;
    CObjectID GetFolderGroup(const CObjectID& folder) override;
    CStringW GetOrCreateGroupKey(const CObjectID& group) override;
    CStringW RenewGroupKey(const CObjectID& group) override;
    CStringW GetGroupKey(const CObjectID& group) override;
    CObjectID FindGroupByKey(const CStringW& key) override;
    CGroupDescription GetGroupDescription(const CObjectID& group) override;
    void SetGroupDescription(const CObjectID& group, const CGroupDescription& description) override;
    QList<CGroupImage> GetGroupImages(const CObjectID& group) override;
    void SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images) override;
    CGroupNames GetGroupNames(const CObjectID& group) override;
    void SetGroupNames(const CObjectID& group, const CGroupNames& names) override;
    CGroupCopies GetGroupCopies(const CObjectID& group) override;
    void SetGroupCopies(const CObjectID& group, const CGroupCopies& copies) override;
    CGroupVersions GetGroupVersions(const CObjectID& group) override;
    void SetGroupVersions(const CObjectID& group, const CGroupVersions& versions) override;
    QList<CObjectID> GetImageGroups(const CObjectID& image) override;
    QList<CObjectID> GetGroupImageIDs(const CObjectID& group) override;
    CStringW GetGroupName(const CObjectID& group) override;
    CStringW GetGroupFolderPath(const CObjectID& group) override;
    void RemoveImageFromGroups(const CObjectID& image) override;
    QList<CObjectID> GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType) override;
    QList<CObjectID> GetItemGroups(const CObjectID& item) override;

    // Lookups, image previews, properties, templates folder
    void EditProperties(QWidget* parent) override;

    // Aspect ratios
    CAspectRatioList& GetAspectRatios(int imageType) override;
    void EditAspectRatios(QWidget* parent) override;

    // Packages
    CPackages& GetPackages() override;
    void SetPackages(const CPackages& packages) override;
    bool EditPackages(QWidget* parent) override;

    // Colour profiles
    int GetColorProfileType(int imageType) override;
    bool SetColorProfileID(int profileId, int imageType) override;
    bool ReadColorProfile(ColorProfileStreamOut& sink, int imageType) override;
    bool SetColorProfile(const CStringW& path, int imageType) override;
    bool SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType) override;

    // Caches
    void ClearGraphicCaches() override;

    // Whole-record inserts of the merge and the import
    CObjectID InsertImage(CTheDocumentImpl& source, const CImageRecord& record) override;
    CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder) override;
    CObjectID InsertFamilySet(const CFamilySetRecord& record) override;
    CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder) override;

    // Job attributes, designs, freezing
    CDesigns* GetOrCreateDesigns() override;
};
