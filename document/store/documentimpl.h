#pragma once

// The store interface: every query and change of a job, as virtual operations grouped by
// topic. The SQL store and the job-file store implement it; the rest of the program reaches
// it only through the document (CTheDocument), which forwards. The order of the operations
// is the order of the virtual table and stays as it is.
//
// Object ids are CObjectID texts, the empty id meaning none. Image types are -2 for the
// individual images and -1 for the group images; several image operations take 0 for the
// individual images too. Operations that change the job fire their events through the
// owning document after the change; a store without an owner fires nothing.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>

class QByteArray;
class QImage;
class QSize;
class QString;
class QWidget;
class VARIANT;
class Event;

namespace ovuImage {
class IImage;
using ImagePtr = std::shared_ptr<IImage>;
} // namespace ovuImage

class CTheDocument;
class TheDocumentSignals;
class CDesigns;
class ColorProfileStreamIn;
class ColorProfileStreamOut;
struct CJobStampInfo;
struct HeightSettings;
struct MatchStatus;
struct NumericNoCaseLess;
struct UnphotographedItems;
class LookupSubjectQuery;
using CPoseSet = std::set<CStringW, NumericNoCaseLess>;
using NewJobParameters = std::map<CStringW, VARIANT>;

class CDetailsFields;
class CDetailsSetup;
class CDetailsTagSet;
class CDetailsValues;
class CFamilyRecord;
class CFamilySetRecord;
class CFolderRecord;
class CSubjectRecord;
struct CFamilyMemberInfo;

class CColorCorrect;
class CDraftChromaKeyProvider;
class CImageProcessing;
class CImageRecord;
struct CCropScale;
struct CCropScaleChange;
struct CImageFace;
struct CImageMarks;
struct CNewImageInfo;
struct ChromaKey;

struct CAspectRatioList;
struct CGraphicNamedValue;
struct CGraphicValue;
struct CGraphicValueCache;

class COleCurrency;
class COrderItemIdentifiyObject;
class COrderItemIdentifyIterator;
struct CCustomerRecord;
struct COffer;
struct COfferScope;
struct COrder;
struct COrderCode;
struct COrderItem;
struct COrderItemWithKey;
struct COrderObject;
struct CPackages;
struct CProduct;
struct CRetouch;
using CPreOrder = QMap<CObjectID, COrderCode>;
using CPreOrders = QMap<QPair<CObjectID, CStringW>, CPreOrder>;

class CGroupNames;
struct CGroupCopies;
struct CGroupDescription;
struct CGroupImage;
struct CGroupVersions;

class CTheDocumentImpl : public QObject {
    Q_OBJECT

public:
    // The owner may be null: such a store fires no events. The owner is the document, whose
    // event side is all the store itself needs; the conversion happens where the document's
    // type is known.
    template <class Owner>
    explicit CTheDocumentImpl(Owner* owner) : CTheDocumentImpl(owner, owner) {}
    explicit CTheDocumentImpl(std::nullptr_t) : CTheDocumentImpl(nullptr, nullptr) {}
    ~CTheDocumentImpl() override;
    CTheDocumentImpl(const CTheDocumentImpl&) = delete;
    CTheDocumentImpl& operator=(const CTheDocumentImpl&) = delete;

    CTheDocument* GetOwner() const { return m_owner; }
    // The document calls it when it drops the store: a store kept alive elsewhere then no
    // longer reaches the document's sinks.
    void DetachOwner()
    {
        m_owner = nullptr;
        m_events = nullptr;
    }
    // Sends the event through the owning document; nothing without an owner.
    void FireEvent(Event& event);
    void FireEvent(Event&& event) { FireEvent(static_cast<Event&>(event)); }

    int GetFreezeDepth() const { return m_freezeDepth; }
    CDraftChromaKeyProvider* GetDraftChromaKeyProvider() const { return m_draftChromaKeyProvider; }
    // The chroma key of a draft whose own key is off: the provider's, else the default.
    ChromaKey GetDraftChromaKey(const CObjectID& image);
    // The cache of decoded graphics for full or for reduced pictures, made on first use.
    CGraphicValueCache& GetGraphicCache(bool full);
    // The poses of an object's matched images together, and the first of those images that
    // carries the pose (empty when none does).
    CPoseSet GetPosesOfImages(const QList<CObjectID>& images);
    CObjectID GetImageWithPose(const QList<CObjectID>& images, const CStringW& pose);

    // Information fields of the job
    virtual bool GetDateTimeInfo(const CStringW& field, VARIANT& value, int mode);
    virtual bool GetFileInfo(const CStringW& field, VARIANT& value, int mode);

    // Job lifecycle and identity
    virtual bool NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                         bool applyDesigns) = 0;
    virtual bool OpenFile(const CStringW& path, int flags) = 0;
    virtual bool ReopenFile(int flags) = 0;
    virtual bool SaveFile();
    virtual bool SaveFileAs();
    virtual bool CloseFile();
    virtual bool CompactFile();
    virtual bool DeleteJob();
    virtual bool SaveCopyAs(const CStringW& path);
    virtual void SetJobActive(bool active);
    virtual void Refresh();
    virtual bool SaveModified() = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsUntitled() = 0;
    virtual bool IsReadOnly() = 0;
    virtual bool IsRemoteJob() = 0;
    virtual bool IsBusy() = 0;
    virtual bool IsModified() = 0;
    virtual CStringW GetOrCreateJobKey() = 0;
    virtual CStringW RenewJobKey() = 0;
    virtual CStringW GetJobKey() = 0;
    virtual CStringA GetJobGID() = 0;

    // Mismatch monitoring
    virtual bool GetMonitorMismatched() = 0;
    virtual void SetMonitorMismatched(bool monitor) = 0;

    // Job settings and capabilities
    virtual bool HasIndexedImages(int imageType) = 0;
    virtual bool IsPrimaryImageFirst() = 0;
    virtual CStringW GetPathName() = 0;
    virtual CStringW GetJobName() = 0;
    virtual CStringW GetTitle() = 0;
    virtual bool IsSqlJob();
    virtual bool SupportsOrderSets();

    // Offer and products
    virtual CProduct GetProduct(const CStringW& productKey) = 0;
    virtual QList<CProduct> GetProducts() = 0;
    virtual void SetProducts(const QList<CProduct>& products) = 0;
    virtual COffer GetOffer() = 0;
    virtual bool SetOffer(const COffer& offer, const COfferScope& scope) = 0;

    // Images
    virtual int GetDraftImageSize(int imageType) = 0;
    virtual bool GetPrimaryImageFirst() = 0;
    virtual int GetImageCount(int imageType) = 0;
    virtual CImageRecord GetImageRecord(const CObjectID& image) = 0;
    virtual CStringA GetImageGID(const CObjectID& image) = 0;
    virtual CObjectID FindImageByGID(const CStringA& gid) = 0;
    virtual CStringW GetOrCreateImageKey(const CObjectID& image) = 0;
    virtual CStringW RenewImageKey(const CObjectID& image) = 0;
    virtual CStringW GetImageKey(const CObjectID& image) = 0;
    virtual CObjectID FindImageByKey(const CStringW& key) = 0;
    virtual void ReplaceImageBitmaps(const CObjectID& image,
                                     const ovuImage::ImagePtr& finalBitmap) = 0;
    virtual CObjectID AddImageFile(const QString& path, const QString& name,
                                   const QImage& thumbnail, const QString& text,
                                   const CObjectID& folder) = 0;
    virtual CObjectID AddIndexedImage(int imageType, int number, const CNewImageInfo& info,
                                      int addFlags, const CImageProcessing* processing) = 0;
    virtual CObjectID AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                               const CImageProcessing* processing) = 0;
    virtual CObjectID ReplaceImage(int imageType, int position, const CNewImageInfo& info,
                                   int addFlags, const CImageProcessing* processing) = 0;
    virtual CObjectID AddImageFromBitmap(int position, CTheDocumentImpl& source,
                                         const CObjectID& sourceImage, bool renewKey) = 0;
    virtual void RemoveImages(const QList<CObjectID>& images) = 0;
    virtual void RemoveImage(const CObjectID& image) = 0;
    virtual CObjectID DuplicateImage(const CObjectID& image, bool copyAll) = 0;
    virtual bool IsImageDuplicate(const CObjectID& image) = 0;
    virtual QList<CObjectID> GetAllImages() = 0;
    virtual QList<CObjectID> GetImagesOfType(int imageType) = 0;
    virtual bool ImageExists(const CObjectID& image) = 0;
    virtual bool IsValidImageNumber(int number, int imageType) = 0;
    virtual void ResetBitmapCache(CDraftChromaKeyProvider* provider);
    virtual QImage GetThumbnailImage(const CObjectID& image, bool withProcessing) = 0;
    virtual QImage GetLargestCachedImage(const CObjectID& image, bool withProcessing) = 0;
    virtual QImage GetOriginalImage(const CObjectID& image, bool withProcessing) = 0;
    virtual QImage GetOriginalImageScaled(const CObjectID& image, double scale,
                                          bool withProcessing) = 0;
    virtual QList<CImageFace> GetImageFaceRecords(const CObjectID& image, bool& faceControl) = 0;
    virtual void SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces) = 0;
    virtual ovuImage::ImagePtr GetDraftBitmap(const CObjectID& image, int kind) = 0;
    virtual ovuImage::ImagePtr GetCachedBitmap(const CObjectID& image, int kind) = 0;
    virtual HRESULT IsImageReadable(const CObjectID& image) = 0;
    virtual ovuImage::ImagePtr GetFinalBitmap(const CObjectID& image) = 0;
    virtual ovuImage::ImagePtr GetImageData(const CObjectID& image) = 0;
    virtual int GetImageType(const CObjectID& image) = 0;
    virtual QSize GetBitmapSize(const CObjectID& image, bool finalBitmap) = 0;
    virtual bool IsBlankImage(const CObjectID& image) = 0;
    virtual bool HasAlphaChannel(const CObjectID& image) = 0;
    virtual bool SetImageFileNames(const CObjectID& image, const CStringW& path,
                                   const CStringW* maskPath) = 0;
    virtual std::pair<CStringW, CStringW> GetImageFileNames(const CObjectID& image,
                                                            bool namesOnly) = 0;
    virtual QList<CObjectID> FindImageByFileName(const CStringW& text, int imageType) = 0;
    virtual int GetImageNumber(const CObjectID& image) = 0;
    virtual CObjectID GetImageByNumber(int number, int imageType) = 0;
    virtual std::map<CStringW, CObjectID> GetImageViewSets() = 0;
    virtual CObjectID AddImageViewSet(const CStringW& code) = 0;
    virtual void RenameImageViewSet(const CObjectID& view, const CStringW& code) = 0;
    virtual void RemoveImageViewSet(const CObjectID& view) = 0;
    virtual CCropScale GetImageCropScale(const CObjectID& image, const CObjectID& view) = 0;
    virtual CCropScale GetImageViewCropScale(const CObjectID& image, const CObjectID& view) = 0;
    virtual CColorCorrect GetImageColorCorrection(const CObjectID& image) = 0;
    virtual CImageProcessing GetImageAdjustments(const CObjectID& image) = 0;
    virtual ChromaKey GetImageChromaKey(const CObjectID& image) = 0;
    virtual int GetImageRotation(const CObjectID& image) = 0;
    virtual CImageMarks GetImageMarks(const CObjectID& image) = 0;
    virtual void SetImageCropScale(const CObjectID& image, const CCropScale& crop,
                                   const CObjectID& view) = 0;
    virtual void SetImagesCropScale(const QList<CObjectID>& images,
                                    const CCropScaleChange& change) = 0;
    virtual void SetImageViewCropScale(const CObjectID& image, const CObjectID& view,
                                       const CCropScale& crop) = 0;
    virtual void SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view,
                                        const CCropScaleChange& change) = 0;
    virtual void SetImageColorCorrection(const CObjectID& image,
                                         const CColorCorrect& correction) = 0;
    virtual void SetImagesColorCorrection(const QList<CObjectID>& images,
                                          const CColorCorrect& change) = 0;
    virtual void SetImageChromaKey(const CObjectID& image, const ChromaKey& key) = 0;
    virtual void SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key) = 0;
    virtual void SetImageRotation(const CObjectID& image, int delta) = 0;
    virtual void SetImagesRotation(const QList<CObjectID>& images, int delta) = 0;
    virtual void SetImageMarks(const CObjectID& image, const CImageMarks& marks) = 0;
    virtual bool IsImageOff(const CObjectID& image) = 0;
    virtual void SetImageOff(const CObjectID& image, bool off) = 0;
    virtual bool IsImageTagged(const CObjectID& image) = 0;
    virtual void SetImageTagged(const CObjectID& image, bool tagged) = 0;
    virtual bool IsImageInLab(const CObjectID& image) = 0;
    virtual void SetImageInLab(const CObjectID& image, bool inLab) = 0;
    virtual bool IsImagePreference0(const CObjectID& image) = 0;
    virtual void SetImagePreference0(const CObjectID& image) = 0;
    virtual bool IsImagePreference1(const CObjectID& image) = 0;
    virtual void SetImagePreference1(const CObjectID& image) = 0;
    virtual bool IsImagePreference2(const CObjectID& image) = 0;
    virtual void SetImagePreference2(const CObjectID& image) = 0;
    virtual bool IsImagePreference3(const CObjectID& image) = 0;
    virtual void SetImagePreference3(const CObjectID& image) = 0;
    virtual bool IsLinkedImage(const CObjectID& image) = 0;
    virtual CStringW GetImagePath(const CObjectID& image) = 0;
    virtual CStringW GetLinkedImageFile(const CObjectID& image) = 0;
    virtual bool RefreshImage(const CObjectID& image) = 0;
    virtual bool RefreshRenamedImage(const CObjectID& image) = 0;
    virtual void RotateImageOrientation(const CObjectID& image, int step) = 0;
    virtual CPoseSet GetSubjectPoses() = 0;
    virtual CPoseSet GetFamilyPoses() = 0;
    virtual CPoseSet GetFolderPoses() = 0;
    virtual CPoseSet GetImagePoses(const CObjectID& image) = 0;
    virtual void SetImagePose(const CObjectID& image, const CStringW& pose) = 0;
    virtual void RemoveImagePose(const CObjectID& image) = 0;
    virtual void MakePrimaryImage(const CObjectID& image) = 0;
    virtual bool IsImageMaskOn(const CObjectID& image) = 0;
    virtual void SetImageMaskOn(const CObjectID& image, bool on) = 0;
    virtual void SetImageMask(const CObjectID& image, const CObjectID& mask) = 0;
    virtual CObjectID GetImageMaskId(const CObjectID& image) = 0;
    virtual void ClearImageMask(const CObjectID& image) = 0;
    virtual ovuImage::ImagePtr GetImageMaskBitmap(const CObjectID& image, bool full) = 0;
    virtual bool IsImageBackgroundOn(const CObjectID& image) = 0;
    virtual void SetImageBackgroundOn(const CObjectID& image, bool on) = 0;
    virtual void SetImageBackground(const CObjectID& image, const CObjectID& background) = 0;
    virtual CObjectID GetImageBackgroundId(const CObjectID& image) = 0;
    virtual void ClearImageBackground(const CObjectID& image) = 0;
    virtual void AddImageRetouch(const CObjectID& image) = 0;
    virtual int GetImageRetouchCount(const CObjectID& image) = 0;

    // Detail fields and tag sets
    virtual const CDetailsSetup& GetDetailFieldSets() = 0;
    virtual void SetFileDetailFields(const CDetailsFields& fields) = 0;
    virtual void SetFolderDetailFields(const CDetailsFields& fields) = 0;
    virtual void SetItemDetailFields(const CDetailsFields& fields) = 0;
    virtual void SetFamilyDetailFields(const CDetailsFields& fields) = 0;
    virtual void SetImageDetailFields(const CDetailsFields& fields) = 0;
    virtual void SetFolderTagSet(const CDetailsTagSet& tags) = 0;
    virtual void SetItemTagSet(const CDetailsTagSet& tags) = 0;
    virtual void SetFamilyTagSet(const CDetailsTagSet& tags) = 0;
    virtual void SetImageTagSet(const CDetailsTagSet& tags) = 0;
    virtual void SetDetailFieldSets(QWidget* parent) = 0;

    // Image detail values
    virtual CDetailsValues GetImageDetailValues(const CObjectID& image) = 0;
    virtual VARIANT GetImageDetailValue(const CObjectID& image, const CObjectID& field) = 0;
    virtual void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values) = 0;
    virtual void SetImageExtras(const CObjectID& image, const CObjectID& field,
                                const VARIANT& value) = 0;
    virtual void SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras) = 0;
    virtual CDetailsValues GetImageExtras(const CObjectID& image) = 0;

    // Images and folders (job file only)
    virtual void SetImageFolder(const CObjectID& image, const CObjectID& folder) = 0;
    virtual bool HasImageFolder(const CObjectID& image) = 0;
    virtual CObjectID GetImageFolder(const CObjectID& image) = 0;
    virtual QList<CObjectID> GetImagesAssignedToFolder(const CObjectID& folder) = 0;
    virtual void SetFolderImage(const CObjectID& folder, const CObjectID& image) = 0;
    virtual bool HasFolderImage(const CObjectID& folder) = 0;
    virtual CObjectID GetFolderImage(const CObjectID& folder) = 0;
    virtual bool IsFolderImage(const CObjectID& image) = 0;
    virtual CObjectID GetFolderOfFolderImage(const CObjectID& image) = 0;

    // Job detail values and tags
    virtual CDetailsValues GetJobDetailValues() = 0;
    virtual void SetJobDetailValues(const CDetailsValues& values) = 0;
    virtual void SetJobDetailValue(const CObjectID& field, const VARIANT& value) = 0;
    virtual std::set<CStringW> GetJobTags() = 0;
    virtual void SetJobTags(const std::set<CStringW>& tags) = 0;

    // Folders
    virtual CObjectID AddFolder(const CObjectID& parent, const CStringW& name,
                                const CDetailsValues& values) = 0;
    virtual void RemoveFolder(const CObjectID& folder) = 0;
    virtual void MoveFolder(const CObjectID& folder, const CObjectID& parent) = 0;
    virtual bool CanChangeFolders() = 0;
    virtual bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent) = 0;
    virtual QList<CObjectID> GetFolders() = 0;
    virtual bool FolderExists(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetChildFolders(const CObjectID& parent) = 0;
    virtual CObjectID GetParentFolder(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetTopFolders() = 0;
    virtual CFolderRecord GetFolderRecord(const CObjectID& folder) = 0;
    virtual CStringA GetFolderGID(const CObjectID& folder) = 0;
    virtual CObjectID FindFolderByGID(const CStringA& gid) = 0;
    virtual CStringW GetOrCreateFolderKey(const CObjectID& folder) = 0;
    virtual CStringW RenewFolderKey(const CObjectID& folder) = 0;
    virtual CStringW GetFolderKey(const CObjectID& folder) = 0;
    virtual CObjectID FindFolderByKey(const CStringW& key) = 0;
    virtual CStringW GetFolderName(const CObjectID& folder) = 0;
    virtual CDetailsValues GetFolderDetailValues(const CObjectID& folder) = 0;
    virtual VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field) = 0;
    virtual void RenameFolder(const CObjectID& folder, const CStringW& name) = 0;
    virtual void SetFolderKey(const CObjectID& folder, const CStringW& key) = 0;
    virtual void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values) = 0;
    virtual void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field,
                                      const VARIANT& value) = 0;
    virtual std::set<CStringW> GetFolderTags(const CObjectID& folder) = 0;
    virtual void SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags) = 0;
    virtual void SetFolderExcludeOnline(const CObjectID& folder, DWORD flags) = 0;
    virtual DWORD GetFolderExcludeOnline(const CObjectID& folder) = 0;
    virtual void SetFolderPresentOnline(const CObjectID& folder, DWORD flags) = 0;
    virtual DWORD GetFolderPresentOnline(const CObjectID& folder) = 0;
    virtual bool IsFolderPhotographed(const CObjectID& folder) = 0;
    virtual MatchStatus GetFolderMatchStatus(const CObjectID& folder) = 0;
    virtual CObjectID GetFolderPrimaryImage(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetFolderMatchedImages(const CObjectID& folder) = 0;
    virtual void ClearFolderPrimaryImage(const CObjectID& folder) = 0;
    virtual CPoseSet GetFolderImagePoses(const CObjectID& folder) = 0;
    virtual CObjectID GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose) = 0;

    // Subjects
    virtual CObjectID AddItemWithFlags(const CObjectID& folder, bool flags) = 0;
    virtual CObjectID AddItemWithId(const CObjectID& folder, const VARIANT& idValue,
                                    const CStringW& label) = 0;
    virtual CObjectID AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                        const CDetailsValues& values) = 0;
    virtual void AddItemToFolder(const CObjectID& item, const CObjectID& folder) = 0;
    virtual bool IsItemInFolder(const CObjectID& item, const CObjectID& folder) = 0;
    virtual void RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetItemFolders(const CObjectID& item) = 0;
    virtual void AddItemRelationship(const CObjectID& item, const CObjectID& folder) = 0;
    virtual void SetItemRelationship(const CObjectID& item, const CObjectID& folder,
                                     const CStringW& text) = 0;
    virtual bool HasItemRelationship(const CObjectID& item, const CObjectID& folder) = 0;
    virtual CStringW GetItemRelationship(const CObjectID& item, const CObjectID& folder) = 0;
    virtual void RemoveItemRelationship(const CObjectID& item, const CObjectID& folder) = 0;
    virtual void RemoveItemRelationships(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItemRelationshipFolders(const CObjectID& item) = 0;
    virtual void RemoveItem(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItems() = 0;
    virtual QList<CObjectID> GetFolderItems(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetItemsWithFolder(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetFolderRelatedItems(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetItemsWithoutFolder() = 0;
    virtual bool ItemExists(const CObjectID& item) = 0;
    virtual void SetItemFlags(const CObjectID& item, bool flags) = 0;
    virtual bool GetItemFlags(const CObjectID& item) = 0;
    virtual CSubjectRecord GetItemRecord(const CObjectID& item) = 0;
    virtual CStringA GetItemGID(const CObjectID& item) = 0;
    virtual CObjectID FindItemByGID(const CStringA& gid) = 0;
    virtual CStringW RenewItemKey(const CObjectID& item) = 0;
    virtual CStringW GetItemKey(const CObjectID& item) = 0;
    virtual CObjectID FindItemByKey(const CStringW& key) = 0;
    virtual CStringW GetItemLabel(const CObjectID& item) = 0;
    virtual QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder,
                                                     const CStringW& text) = 0;
    virtual QList<CObjectID> FindItemsByLabel(const CStringW& label) = 0;
    virtual CDetailsValues GetItemDetailValues(const CObjectID& item) = 0;
    virtual VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field) = 0;
    virtual void SetItemKey(const CObjectID& item, const CStringW& key) = 0;
    virtual void SetItemLabel(const CObjectID& item, const CStringW& label) = 0;
    virtual void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values) = 0;
    virtual void SetItemDetailValue(const CObjectID& item, const CObjectID& field,
                                    const VARIANT& value) = 0;
    virtual CStringW GetItemLastName(const CObjectID& item) = 0;
    virtual CStringW GetItemFirstName(const CObjectID& item) = 0;
    virtual CStringW GetItemMiddleName(const CObjectID& item) = 0;
    virtual CStringW GetItemSortName(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItemFolderSet(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItemRelationships(const CObjectID& item) = 0;
    virtual void SetItemFolder(const CObjectID& item, const CObjectID& folder) = 0;
    virtual CObjectID GetItemFolder(const CObjectID& item) = 0;
    virtual bool HasItemFolder(const CObjectID& item) = 0;
    virtual bool IsItemPhotographed(const CObjectID& item) = 0;
    virtual MatchStatus GetItemMatchStatus(const CObjectID& item) = 0;
    virtual CObjectID GetItemPrimaryImage(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItemMatchedImages(const CObjectID& item) = 0;
    virtual void ClearItemPrimaryImage(const CObjectID& item) = 0;
    virtual QList<CObjectID> FindItemByIdText(const CStringW& text) = 0;
    virtual UnphotographedItems GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                                       const QList<CObjectID>& excludeFolders,
                                                       const QList<CObjectID>& includeItems,
                                                       const QList<CObjectID>& excludeItems) = 0;
    virtual CPoseSet GetItemImagePoses(const CObjectID& item) = 0;
    virtual CObjectID GetItemImageWithPose(const CObjectID& item, const CStringW& pose) = 0;
    virtual HeightSettings GetHeightSettings() = 0;
    virtual void SetHeightSettings(const HeightSettings& settings) = 0;
    virtual bool SetItemHeight(const CObjectID& item, const CStringW& height) = 0;
    virtual CStringW GetItemHeight(const CObjectID& item) = 0;
    virtual QSharedPointer<LookupSubjectQuery> CreateLookupSubjectQuery(const CStringW& text) = 0;

    // Family sets
    virtual QList<CObjectID> GetFamilySets() = 0;
    virtual CObjectID AddFamilySet(const CStringW& name) = 0;
    virtual void RemoveFamilySet(const CObjectID& set) = 0;
    virtual void RenameFamilySet(const CObjectID& set, const CStringW& name) = 0;
    virtual CStringW GetFamilySetName(const CObjectID& set) = 0;
    virtual CFamilySetRecord GetFamilySet(const CObjectID& set) = 0;
    virtual CStringW RenewFamilySetKey(const CObjectID& set) = 0;
    virtual CStringW GetFamilySetKey(const CObjectID& set) = 0;
    virtual CObjectID FindFamilySetByKey(const CStringW& key) = 0;

    // Families
    virtual CObjectID AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                                const CDetailsValues& values) = 0;
    virtual void RemoveFamily(const CObjectID& family) = 0;
    virtual void MoveFamily(const CObjectID& family, const CObjectID& set) = 0;
    virtual bool CanChangeFamilies() = 0;
    virtual bool CanChangeFamily(const CObjectID& family) = 0;
    virtual void AddFamilyToFolder(const CObjectID& family, const CObjectID& folder) = 0;
    virtual bool IsFamilyInFolder(const CObjectID& family, const CObjectID& folder) = 0;
    virtual void RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetFamilyFolders(const CObjectID& family) = 0;
    virtual QList<CObjectID> GetFamilies() = 0;
    virtual QList<CObjectID> GetFamiliesInSet(const CObjectID& set) = 0;
    virtual QList<CObjectID> GetFamiliesWithFolder(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetFamiliesWithoutFolder() = 0;
    virtual bool FamilyExists(const CObjectID& family) = 0;
    virtual CObjectID GetFamilySetOfFamily(const CObjectID& family) = 0;
    virtual CFamilyRecord GetFamilyRecord(const CObjectID& family) = 0;
    virtual CStringA GetFamilyGID(const CObjectID& family) = 0;
    virtual CObjectID FindFamilyByGID(const CStringA& gid) = 0;
    virtual CStringW GetOrCreateFamilyKey(const CObjectID& family) = 0;
    virtual CStringW RenewFamilyKey(const CObjectID& family) = 0;
    virtual CStringW GetFamilyKey(const CObjectID& family) = 0;
    virtual CObjectID FindFamilyByKey(const CStringW& key) = 0;
    virtual CStringW GetFamilyLabel(const CObjectID& family) = 0;
    virtual QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder,
                                                         const CStringW& label) = 0;
    virtual QList<CObjectID> FindFamiliesByLabel(const CStringW& label) = 0;
    virtual CStringW GetFamilyName(const CObjectID& family) = 0;
    virtual CDetailsValues GetFamilyDetailValues(const CObjectID& family) = 0;
    virtual VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field) = 0;
    virtual void RenameFamily(const CObjectID& family, const CStringW& name) = 0;
    virtual void SetFamilyKey(const CObjectID& family, const CStringW& key) = 0;
    virtual void SetFamilyLabel(const CObjectID& family, const CStringW& label) = 0;
    virtual void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values) = 0;
    virtual void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field,
                                      const VARIANT& value) = 0;
    virtual std::set<CStringW> GetFamilyTags(const CObjectID& family) = 0;
    virtual void SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags) = 0;
    virtual QList<CObjectID> GetFamilyItems(const CObjectID& family) = 0;
    virtual void AddFamilyItem(const CObjectID& family, const CObjectID& item) = 0;
    virtual void RemoveFamilyItem(const CObjectID& family, const CObjectID& item) = 0;
    virtual CFamilyMemberInfo GetFamilyMemberInfo(const CObjectID& family,
                                                  const CObjectID& item) = 0;
    virtual void SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                                     const CFamilyMemberInfo& info) = 0;
    virtual QList<CObjectID> GetItemFamilies(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set) = 0;
    virtual CObjectID GetItemFamily(const CObjectID& item) = 0;
    virtual bool IsItemInFamily(const CObjectID& item) = 0;
    virtual void SetFamilyFolder(const CObjectID& family, const CObjectID& folder) = 0;
    virtual CObjectID GetFamilyFolder(const CObjectID& family) = 0;
    virtual bool HasFamilyFolder(const CObjectID& family) = 0;
    virtual bool IsFamilyPhotographed(const CObjectID& family) = 0;
    virtual MatchStatus GetFamilyMatchStatus(const CObjectID& family) = 0;
    virtual CObjectID GetFamilyPrimaryImage(const CObjectID& family) = 0;
    virtual QList<CObjectID> GetFamilyMatchedImages(const CObjectID& family) = 0;
    virtual void ClearFamilyPrimaryImage(const CObjectID& family) = 0;
    virtual QList<CObjectID> FindFamiliesByIdText(const CStringW& text) = 0;
    virtual CPoseSet GetFamilyImagePoses(const CObjectID& family) = 0;
    virtual CObjectID GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose) = 0;

    // Pre-order sets and orders
    virtual QList<CObjectID> GetOrderSets() = 0;
    virtual CObjectID AddOrderSet(const CStringW& name) = 0;
    virtual void MoveOrderSet(const CObjectID& target, const CObjectID& set) = 0;
    virtual void RemoveOrderSet(const CObjectID& set) = 0;
    virtual void RenameOrderSet(const CObjectID& set, const CStringW& name) = 0;
    virtual CStringW GetOrderSetName(const CObjectID& set) = 0;
    virtual QList<CStringW> GetOrders() = 0;
    virtual QList<CStringW> GetFilteredOrders() = 0;
    virtual COrder GetOrder(const CStringW& orderKey) = 0;
    virtual COrderItem GetOrderItem(const CStringW& itemKey) = 0;
    virtual void AddOrder(const COrder& order) = 0;
    virtual void RemoveOrder(const CStringW& orderKey) = 0;
    virtual CStringW GetOrderKeyByID(const CStringW& orderId) = 0;
    virtual CStringW GetOrderItemKeyByID(const CStringW& itemId) = 0;
    virtual CStringW GetOrderIDByKey(const CStringW& orderKey) = 0;
    virtual CStringW GetOrderItemIDByKey(const CStringW& itemKey) = 0;
    virtual void SetOrderItemText(const CStringW& itemKey, const CStringW& name,
                                  const CStringW& value) = 0;
    virtual void AddIdentifiedLookup(const CStringW& signature, const COrderObject& object) = 0;
    virtual std::map<CStringW, COrderObject> GetIdentifiedLookups() = 0;
    virtual std::unique_ptr<COrderItemIdentifyIterator> CreateOrderItemIdentifyIterator(
            const COrderItemIdentifiyObject& identification) = 0;
    virtual void SetOrderItemIdentified(const CStringW& itemKey, int status,
                                        const COrderObject& object) = 0;
    virtual QList<COrderItemWithKey> GetObjectOrderItems(const COrderObject& object,
                                                         const QList<int>& sourceGroups,
                                                         const QList<int>& sourceVariants) = 0;
    virtual CStringW GetObjectOrdersText(const COrderObject& object, const CStringW& set) = 0;
    virtual CStringW GetOrderText(const CStringW& orderKey) = 0;

    // Pre-orders, processing and retouches
    virtual bool CheckPackageCodes(const COrderCode& code);
    virtual CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code,
                                  const CStringW& customerKey, const CObjectID& set) = 0;
    virtual CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                                      const CStringW& customerKey, const CObjectID& set) = 0;
    virtual CPreOrders GetPreOrders(const COrderObject& object) = 0;
    virtual CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customerKey,
                                  const CObjectID& set) = 0;
    virtual QList<COrderObject> GetPreOrderObjects(const CObjectID& set) = 0;
    virtual void RemovePreOrders(const COrderObject& object, const CObjectID& set) = 0;
    virtual bool HasPreOrder(const COrderObject& object, const CStringW& set) = 0;
    virtual void SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code) = 0;
    virtual void CreateOrderRetouches();
    virtual bool HasUnprocessedPreOrders(const CStringW& set);
    virtual void ProcessPreOrders(const CStringW& set);
    virtual void UnprocessPreOrders(const CStringW& set);
    virtual QList<std::pair<int, CRetouch>> GetRetouchList(int flags) = 0;
    virtual CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force) = 0;
    virtual bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode,
                               bool complete) = 0;

    // Offers and ordered products
    virtual CStringW GetOfferDescription(const CStringW& offerKey);
    virtual CStringW GetPackageCode(const CStringW& packageKey) = 0;
    virtual CStringW GetPackageName(const CStringW& packageKey) = 0;
    virtual CStringW GetPackageTitle(const CStringW& packageKey) = 0;
    virtual int GetPackageSequence(const CStringW& packageKey) = 0;
    virtual COleCurrency GetPackageSellPrice(const CStringW& packageKey, int quantity);
    virtual COrderCode GetPackageProducts(const COrderCode& code);
    virtual std::map<CStringW, int> GetObjectOrderedTemplates(const COrderObject& object,
                                                              int productType) = 0;
    virtual std::map<CStringW, std::map<CStringW, int>> GetObjectOrderedProductOptions(
            const COrderObject& object, int productType) = 0;
    virtual COleCurrency GetPreOrderPrice(const COrderObject& object, const CStringW& set) = 0;

    // Payments and retouch marks
    virtual void SetPaymentAssumed(bool assumed) = 0;
    virtual bool IsPaymentAssumed() = 0;
    virtual void SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set) = 0;
    virtual bool GetObjectHasPaid(const COrderObject& object, const CStringW& set) = 0;
    virtual void SetObjectPaymentComment(const COrderObject& object, const CStringW* comment,
                                         const CStringW& set) = 0;
    virtual CStringW GetObjectPaymentComment(const COrderObject& object, const CStringW& set) = 0;
    virtual void SetObjectRetouchPending(const COrderObject& object, bool pending,
                                         bool completed) = 0;
    virtual bool IsObjectRetouchPending(const COrderObject& object) = 0;

    // Customers
    virtual bool CustomerKeyExists(const CStringW& key) = 0;
    virtual CObjectID FindCustomerByKey(const CStringW& key) = 0;
    virtual QList<CObjectID> FindCustomersByUsername(const CStringW& username) = 0;
    virtual QList<CObjectID> SearchCustomers(const CStringW& text) = 0;
    virtual CObjectID AddCustomer(const CCustomerRecord& customer, bool link) = 0;
    virtual CCustomerRecord GetCustomer(const CObjectID& customer) = 0;
    virtual void SetCustomer(const CObjectID& customer, const CCustomerRecord& record) = 0;
    virtual void RemoveCustomer(const CObjectID& customer) = 0;
    virtual QList<CObjectID> GetCustomers() = 0;

    // Notes
    virtual CStringW GetJobNotes() = 0;
    virtual void SetJobNotes(const CStringW& notes) = 0;

    // Graphics
    virtual CObjectID AddGraphic(const CGraphicValue& value, const CStringW& source) = 0;
    virtual CGraphicNamedValue GetGraphic(const CStringW& name, bool full) = 0;
    virtual void RemoveGraphic(const CObjectID& graphic) = 0;
    virtual CStringW GetGraphicName(const CObjectID& graphic) = 0;
    virtual CStringW GetGraphicPath(const CObjectID& graphic) = 0;
    virtual QList<CObjectID> GetGraphics() = 0;
    virtual CStringW ResolveGraphicPath(const CStringW& name) = 0;

    // Masks
    virtual CObjectID AddMask(const ovuImage::ImagePtr& picture, const CStringW& code) = 0;
    virtual ovuImage::ImagePtr GetMaskImage(const CObjectID& mask, int step, bool full) = 0;
    virtual void RemoveMask(const CObjectID& mask) = 0;
    virtual CStringW GetMaskCode(const CObjectID& mask) = 0;
    virtual QList<CObjectID> GetMasks() = 0;

    // Backgrounds
    virtual CObjectID AddBackgroundImage(const CStringW& key, const CStringW& code,
                                         const CStringW& source, const QByteArray& bytes) = 0;
    virtual CObjectID AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code,
                                    const CStringW* key) = 0;
    virtual ovuImage::ImagePtr GetBackgroundBitmap(const CObjectID& background, int kind) = 0;
    virtual ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background) = 0;
    virtual void RemoveBackground(const CObjectID& background) = 0;
    virtual CStringW GetBackgroundCode(const CObjectID& background) = 0;
    virtual CStringW GetBackgroundKey(const CObjectID& background) = 0;
    virtual QList<CObjectID> GetBackgrounds() = 0;
    virtual CObjectID FindBackgroundByCode(const CStringW& code) = 0;
    virtual CObjectID FindBackgroundByKey(const CStringW& key) = 0;
    virtual std::map<CStringW, CObjectID> GetBackgroundKeys() = 0;

    // Match table
    virtual bool IsMatchTableLocked() = 0;
    virtual void SetMatchTableLocked(bool locked) = 0;
    virtual QList<CObjectID> GetMatchEntries() = 0;
    virtual void ClearMatch(int imageNumber) = 0;
    virtual void MatchToFolder(int imageNumber, const CObjectID& folder) = 0;
    virtual void MatchToItem(int imageNumber, const CObjectID& item) = 0;
    virtual void MatchToFamily(int imageNumber, const CObjectID& family) = 0;
    virtual void MatchToMiscellaneous(int imageNumber, const CStringW& text) = 0;
    virtual bool HasMatchImage(const CObjectID& entry) = 0;
    virtual bool IsMatched(const CObjectID& entry) = 0;
    virtual bool IsMatchedToFolder(const CObjectID& entry) = 0;
    virtual bool IsMatchedToItem(const CObjectID& entry) = 0;
    virtual bool IsMatchedToFamily(const CObjectID& entry) = 0;
    virtual bool IsMatchedToMiscellaneous(const CObjectID& entry) = 0;
    virtual bool IsMatchLocked(const CObjectID& entry) = 0;
    virtual bool IsMatchPrimary(const CObjectID& entry) = 0;
    virtual int GetMatchImageNumber(const CObjectID& entry) = 0;
    virtual CObjectID GetMatchImage(const CObjectID& entry) = 0;
    virtual CObjectID GetMatchFolder(const CObjectID& entry) = 0;
    virtual CObjectID GetMatchItem(const CObjectID& entry) = 0;
    virtual CObjectID GetMatchFamily(const CObjectID& entry) = 0;
    virtual void SetMatchText(const CObjectID& entry, const CStringW& text) = 0;
    virtual CStringW GetMatchText(const CObjectID& entry) = 0;
    virtual void MatchWithFolder(const CObjectID& entry, const CObjectID& folder) = 0;
    virtual void MatchWithItem(const CObjectID& entry, const CObjectID& item) = 0;
    virtual void MatchWithFamily(const CObjectID& entry, const CObjectID& family) = 0;
    virtual void MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text) = 0;
    virtual void RemoveMatchImage(const CObjectID& entry) = 0;
    virtual void RemoveMatchObject(const CObjectID& entry) = 0;
    virtual void RemoveAllMatchObjects() = 0;
    virtual void SetMatchLocked(const CObjectID& entry, bool locked) = 0;
    virtual void SetMatchPrimary(const CObjectID& entry, bool primary) = 0;
    virtual void RemoveBlankMatches() = 0;
    virtual bool RemoveBlankMatch(const CObjectID& entry) = 0;
    virtual bool CanMoveLeftFromMatch(const CObjectID& entry) = 0;
    virtual bool CanSlideMatchesLeft(const CObjectID& entry) = 0;
    virtual bool CanMoveRightFromMatch(const CObjectID& entry) = 0;
    virtual bool CanSlideMatchesRight(const CObjectID& entry) = 0;
    virtual bool MoveLeftFromMatch(const CObjectID& entry) = 0;
    virtual bool SlideMatchesLeft(const CObjectID& entry) = 0;
    virtual bool MoveRightFromMatch(const CObjectID& entry) = 0;
    virtual bool SlideMatchesRight(const CObjectID& entry) = 0;
    virtual bool HasImageMatchEntry(const CObjectID& image) = 0;
    virtual CObjectID GetImageMatchEntry(const CObjectID& image) = 0;
    virtual bool ItemHasMatches(const CObjectID& item) = 0;
    virtual QList<CObjectID> GetItemMatches(const CObjectID& item) = 0;
    virtual bool FamilyHasMatches(const CObjectID& family) = 0;
    virtual QList<CObjectID> GetFamilyMatches(const CObjectID& family) = 0;
    virtual bool FolderHasMatches(const CObjectID& folder) = 0;
    virtual QList<CObjectID> GetFolderMatches(const CObjectID& folder) = 0;

    // Group pages
    virtual QList<CObjectID> GetGroups() = 0;
    virtual CObjectID AddGroup(const CObjectID& folder, const CGroupDescription& description,
                               const CGroupVersions& versions, const CGroupCopies& copies,
                               const QList<CGroupImage>& images) = 0;
    virtual void RemoveGroup(const CObjectID& group) = 0;
    virtual bool FolderHasGroup(const CObjectID& folder) = 0;
    virtual CObjectID GetGroupFolder(const CObjectID& group) = 0;
    virtual CObjectID GetFolderGroup(const CObjectID& folder) = 0;
    virtual CStringW GetOrCreateGroupKey(const CObjectID& group) = 0;
    virtual CStringW RenewGroupKey(const CObjectID& group) = 0;
    virtual CStringW GetGroupKey(const CObjectID& group) = 0;
    virtual CObjectID FindGroupByKey(const CStringW& key) = 0;
    virtual CGroupDescription GetGroupDescription(const CObjectID& group) = 0;
    virtual void SetGroupDescription(const CObjectID& group,
                                     const CGroupDescription& description) = 0;
    virtual QList<CGroupImage> GetGroupImages(const CObjectID& group) = 0;
    virtual void SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images) = 0;
    virtual CGroupNames GetGroupNames(const CObjectID& group) = 0;
    virtual void SetGroupNames(const CObjectID& group, const CGroupNames& names) = 0;
    virtual CGroupCopies GetGroupCopies(const CObjectID& group) = 0;
    virtual void SetGroupCopies(const CObjectID& group, const CGroupCopies& copies) = 0;
    virtual CGroupVersions GetGroupVersions(const CObjectID& group) = 0;
    virtual void SetGroupVersions(const CObjectID& group, const CGroupVersions& versions) = 0;
    virtual QList<CObjectID> GetImageGroups(const CObjectID& image) = 0;
    virtual QList<CObjectID> GetGroupImageIDs(const CObjectID& group) = 0;
    virtual CStringW GetGroupName(const CObjectID& group) = 0;
    virtual CStringW GetGroupFolderPath(const CObjectID& group) = 0;
    virtual void RemoveImageFromGroups(const CObjectID& image) = 0;
    virtual QList<CObjectID> GetItemGroupsOfSubType(const CObjectID& item,
                                                    const CStringW& subType) = 0;
    virtual QList<CObjectID> GetItemGroups(const CObjectID& item) = 0;

    // Lookups, image previews, properties, templates folder
    virtual bool CanLookupImage();
    virtual bool LookupImage();
    virtual bool CanLookupSubject();
    virtual bool LookupSubject();
    virtual bool CanEditImagePreviews();
    virtual bool EditImagePreviews(int imageType);
    virtual void SetTemplatesFolder(const CStringW& folder) = 0;
    virtual const CStringW& GetTemplatesFolderRef() = 0;
    virtual void EditProperties(QWidget* parent) = 0;

    // Aspect ratios
    virtual CAspectRatioList& GetAspectRatios(int imageType) = 0;
    virtual void SetAspectRatios(int imageType, const CAspectRatioList& list);
    virtual void EditAspectRatios(QWidget* parent) = 0;

    // Packages
    virtual CPackages& GetPackages() = 0;
    virtual void SetPackages(const CPackages& packages) = 0;
    virtual bool EditPackages(QWidget* parent) = 0;

    // Colour profiles
    virtual int GetColorProfileType(int imageType) = 0;
    virtual bool SetColorProfileID(int profileId, int imageType) = 0;
    virtual bool ReadColorProfile(ColorProfileStreamOut& sink, int imageType) = 0;
    virtual bool SetColorProfile(const CStringW& path, int imageType) = 0;
    virtual bool SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType) = 0;

    // Caches
    virtual void ReleaseCachedDraftBitmaps() = 0;
    virtual void ClearGraphicCaches() = 0;

    // Whole-record inserts of the merge and the import
    virtual CObjectID InsertImage(CTheDocumentImpl& source, const CImageRecord& record) = 0;
    virtual CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent) = 0;
    virtual CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder) = 0;
    virtual CObjectID InsertFamilySet(const CFamilySetRecord& record) = 0;
    virtual CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set,
                                   const CObjectID& folder) = 0;

    // Job attributes, designs, freezing
    virtual int GetFileGeneration();
    virtual CJobStampInfo GetCreatedInfo();
    virtual CJobStampInfo GetSavedInfo();
    virtual CStringW GetWorkspaceCode();
    virtual CStringW GetTemplatesFolder();
    virtual CStringW GetCompositeGroupsTemplatesFolder();
    virtual CStringW GetTraditionalGroupsTemplatesFolder();
    virtual CDesigns* GetDesigns();
    virtual CDesigns* GetOrCreateDesigns() = 0;
    virtual void FreezeFile(int kind);
    virtual bool UnfreezeFile(int kind);

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

private:
    CTheDocumentImpl(CTheDocument* owner, TheDocumentSignals* events);

    CTheDocument* m_owner = nullptr;
    TheDocumentSignals* m_events = nullptr;
    int m_freezeDepth = 0;
    CDraftChromaKeyProvider* m_draftChromaKeyProvider = nullptr;
    std::unique_ptr<CGraphicValueCache> m_graphicCaches[2];
};
