#pragma once

// The document: the one object through which the program reaches the open job. It holds no
// job data of its own; the job lives in a store behind it (CTheDocumentImpl), and opening,
// creating or closing a job replaces the store, never the document. Every job operation
// forwards to the store operation of the same name. The document is also the event source
// on which every change of the job is announced, and relays the store's Qt signals.
//
// Besides the application's one main document, a few operations build a short-lived second
// document to read another job; nobody listens to it, so its store's events go nowhere.

#include "document/store/colorprofilestream.h"
#include "document/store/documentimpl.h"
#include "document/store/documentsignals.h"
#include "document/core/objectssort.h"
#include "foundation/infosource.h"
#include "foundation/objectidset.h"
#include "document/images/imagetypes.h"
#include "document/orders/orderobject.h"

#include <QList>
#include <QSharedPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QMetaObject;
class QWidget;
struct MergeData;

class CTheDocument : public TheDocumentSignals, public CInfoSource {
    Q_OBJECT

public:
    // What the sort text of a subject is made of: its sort value; the value or else its
    // display name; value, display name and key.
    enum ItemSortTextMode : int { SortTextValue = 0, SortTextValueOrName = 1, SortTextFull = 256 };
    // Subject id -> initials code ("JS", "JS1", ...).
    using ItemInitialsCodes = std::map<CObjectID, CStringW>;
    // A field id and the value a "name%value" text gives it.
    using FieldValueText = std::pair<CObjectID, VARIANT>;

    // Kinds of store; 0 is none.
    enum StoreKind : int { StoreNone = 0, StoreSql = 1, StoreJobFile = 2 };

    // Something that keeps the document busy beyond its store (the text import).
    class FileBusyObject {
    public:
        virtual ~FileBusyObject();
        virtual bool IsBusy() = 0;
    };

    using ColorProfileStreamIn = ::ColorProfileStreamIn;
    using ColorProfileStreamOut = ::ColorProfileStreamOut;

    // How the document builds a store of one kind. The store subsystems install theirs;
    // a kind without a factory builds nothing.
    struct StoreFactory {
        // A new store owned by the document given.
        std::function<QSharedPointer<CTheDocumentImpl>(CTheDocument* owner)> create;
        // The exact class of the stores it makes, for GetStoreType; none: the class named
        // "CTheDocumentSQL" or "CTheDocumentWKZ".
        const QMetaObject* storeClass = nullptr;
        // Kind 1 only: whether the calling thread's database connection is open; none: the
        // connection of sql::GetMySqlServer.
        std::function<bool()> connectionOpen;
    };
    // Installs the factory of a kind (1 or 2) for the whole program; returns the previous.
    static StoreFactory SetStoreFactory(int kind, StoreFactory factory);

    // One change of a chroma key, as the undo of chroma keys records it.
    struct ChromaKeyChange {
        CObjectID image;
        ChromaKey before;
        ChromaKey after;
    };
    // The last changes of chroma keys, as a ring of steps that undo and redo walk.
    struct ChromaKeyUndoRing {
        static constexpr int StepCount = 16;
        std::array<QList<ChromaKeyChange>, StepCount> steps;
        int oldest = 0;
        int end = 0;
        int current = 0;

        void Clear();
    };

    // The store of the kind is built (none for kind 0 or a kind without a factory); the
    // connection is not tested.
    explicit CTheDocument(int storeKind);
    ~CTheDocument() override;

    // The job's own fields for field substitution: the general and the "file" fields.
    bool GetValue(const CStringW* object, const CStringW& field, int flags, VARIANT& value, int mode) override;
    CTheDocument(const CTheDocument&) = delete;
    CTheDocument& operator=(const CTheDocument&) = delete;

    // 1 for the SQL store, 2 for the job-file store, 0 for none or another class of store.
    int GetStoreType() const;
    // Makes a store of the kind current; true when it is. The job of the old store is not
    // closed and nothing is announced.
    bool SetStoreType(int kind);
    // From the application option "JobTypes": 1 SQL, 2 job file, 0 none.
    int GetDefaultStoreType() const { return m_defaultStoreKind; }

    bool HasStore() const { return !GetImpl().isNull(); }
    // The current store; raises E_UNEXPECTED when there is none.
    CTheDocumentImpl& Impl() const;

    // True while the busy object reports work or the store is busy.
    bool IsBusy();
    FileBusyObject* GetBusyObject() const { return m_busyObject.get(); }
    // Installs a busy object, deleting the previous one.
    void SetBusyObject(std::unique_ptr<FileBusyObject> busyObject);

    bool ArePreOrdersPending() const { return m_preOrdersPending; }
    void SetPreOrdersPending(bool pending) { m_preOrdersPending = pending; }
    bool IsImageWorkInProgress() const { return m_imageWorkInProgress; }
    void SetImageWorkInProgress(bool inProgress) { m_imageWorkInProgress = inProgress; }
    bool IsChromaKeyUndoInProgress() const { return m_chromaKeyUndoInProgress; }
    void SetChromaKeyUndoInProgress(bool inProgress) { m_chromaKeyUndoInProgress = inProgress; }
    ChromaKeyUndoRing& GetChromaKeyUndo() { return m_chromaKeyUndo; }

    // The detail-field lists and tag sets of the job, by object kind.
    virtual CDetailsFields GetFileDetailFields();
    virtual CDetailsFields GetFolderDetailFields();
    virtual CDetailsFields GetItemDetailFields();
    virtual CDetailsFields GetFamilyDetailFields();
    virtual CDetailsFields GetImageDetailFields();
    virtual CDetailsTagSet GetFolderTagSet();
    virtual CDetailsTagSet GetItemTagSet();
    virtual CDetailsTagSet GetFamilyTagSet();
    virtual CDetailsTagSet GetImageTagSet();
    virtual void SetFileDetailFields(const CDetailsFields& fields);
    virtual void SetFolderDetailFields(const CDetailsFields& fields);
    virtual void SetItemDetailFields(const CDetailsFields& fields);
    virtual void SetFamilyDetailFields(const CDetailsFields& fields);
    virtual void SetImageDetailFields(const CDetailsFields& fields);
    virtual void SetFolderTagSet(const CDetailsTagSet& tags);
    virtual void SetItemTagSet(const CDetailsTagSet& tags);
    virtual void SetFamilyTagSet(const CDetailsTagSet& tags);
    virtual void SetImageTagSet(const CDetailsTagSet& tags);

    // Objects by reference (kind and id): 1 folder, 2 subject, 4 family, 6 image, 7 customer.
    CObjectID GetObjectFolder(const CObjectRef& object);
    bool HasObjectFolder(const CObjectRef& object);
    CStringW GetObjectKey(const CObjectRef& object);
    MatchStatus GetObjectMatchStatus(const CObjectRef& object);
    CPoseSet GetObjectImagePoses(const CObjectRef& object);
    // The subject, family, folder or image with the key, in that order of preference; kind
    // 0 and the empty id when none has it.
    CObjectRef FindObjectByKey(const CStringW& key);

    // Tells the sinks that a print run has ended.
    void FirePostPrintEvent();
    // A typed height in whole centimetres, 0 when none.
    int GetHeightFromText(const CStringW& text);

    // The document's commands. UpdateCommand answers whether a command is enabled now, and
    // nothing for an id that is not a command of the document; OnCommand runs the handler
    // the document has for it (false when it has none). The parent is the main window.
    std::optional<bool> UpdateCommand(int id);
    bool OnCommand(int id, QWidget* parent);
    // 2 when the setting "SQL\PortalType" is "qvt" in any case, else 1.
    static int GetPortalType();

    // Packages: nothing for an SQL job.
    bool EditPackages(QWidget* parent);

    // Information fields of the job
    bool GetDateTimeInfo(const CStringW& field, VARIANT& value, int mode);
    bool GetFileInfo(const CStringW& field, VARIANT& value, int mode);

    // Job lifecycle and identity
    bool NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                 bool applyDesigns);
    bool OpenFile(const CStringW& path, int flags);
    bool ReopenFile(int flags);
    bool SaveFile();
    bool SaveFileAs();
    bool CloseFile();
    bool CompactFile();
    bool DeleteJob();
    bool SaveCopyAs(const CStringW& path);
    void SetJobActive(bool active);
    void Refresh();
    bool SaveModified();
    bool IsOpen();
    bool IsUntitled();
    bool IsReadOnly();
    bool IsRemoteJob();
    bool IsModified();
    CStringW GetOrCreateJobKey();
    CStringW RenewJobKey();
    CStringW GetJobKey();
    CStringA GetJobGID();

    // Mismatch monitoring
    bool GetMonitorMismatched();
    void SetMonitorMismatched(bool monitor);

    // Job settings and capabilities
    bool HasIndexedImages(int imageType);
    bool IsPrimaryImageFirst();
    CStringW GetPathName();
    CStringW GetJobName();
    CStringW GetTitle();
    bool IsSqlJob();
    bool SupportsOrderSets();

    // Offer and products
    CProduct GetProduct(const CStringW& productKey);
    QList<CProduct> GetProducts();
    void SetProducts(const QList<CProduct>& products);
    COffer GetOffer();
    bool SetOffer(const COffer& offer, const COfferScope& scope);

    // Images
    int GetDraftImageSize(int imageType);
    bool GetPrimaryImageFirst();
    int GetImageCount(int imageType);
    CImageRecord GetImageRecord(const CObjectID& image);
    CStringA GetImageGID(const CObjectID& image);
    CObjectID FindImageByGID(const CStringA& gid);
    CStringW GetOrCreateImageKey(const CObjectID& image);
    CStringW RenewImageKey(const CObjectID& image);
    CStringW GetImageKey(const CObjectID& image);
    CObjectID FindImageByKey(const CStringW& key);
    void ReplaceImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& finalBitmap);
    CObjectID AddImageFile(const QString& path, const QString& name, const QImage& thumbnail,
                           const QString& text, const CObjectID& folder);
    CObjectID AddIndexedImage(int imageType, int number, const CNewImageInfo& info, int addFlags,
                              const CImageProcessing* processing);
    CObjectID AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                       const CImageProcessing* processing);
    CObjectID ReplaceImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                           const CImageProcessing* processing);
    CObjectID AddImageFromBitmap(int position, CTheDocumentImpl& source,
                                 const CObjectID& sourceImage, bool renewKey);
    void RemoveImages(const QList<CObjectID>& images);
    void RemoveImage(const CObjectID& image);
    CObjectID DuplicateImage(const CObjectID& image, bool copyAll);
    bool IsImageDuplicate(const CObjectID& image);
    QList<CObjectID> GetAllImages();
    QList<CObjectID> GetImagesOfType(int imageType);
    bool ImageExists(const CObjectID& image);
    bool IsValidImageNumber(int number, int imageType);
    void ResetBitmapCache(CDraftChromaKeyProvider* provider);
    QImage GetThumbnailImage(const CObjectID& image, bool withProcessing);
    QImage GetLargestCachedImage(const CObjectID& image, bool withProcessing);
    QImage GetOriginalImage(const CObjectID& image, bool withProcessing);
    QImage GetOriginalImageScaled(const CObjectID& image, double scale, bool withProcessing);
    QList<CImageFace> GetImageFaceRecords(const CObjectID& image, bool& faceControl);
    void SetImageFaces(const CObjectID& image, const QList<CImageFace>& faces);
    ovuImage::ImagePtr GetDraftBitmap(const CObjectID& image, int kind);
    ovuImage::ImagePtr GetCachedBitmap(const CObjectID& image, int kind);
    HRESULT IsImageReadable(const CObjectID& image);
    ovuImage::ImagePtr GetFinalBitmap(const CObjectID& image);
    ovuImage::ImagePtr GetImageData(const CObjectID& image);
    int GetImageType(const CObjectID& image);
    QSize GetBitmapSize(const CObjectID& image, bool finalBitmap);
    bool IsBlankImage(const CObjectID& image);
    bool HasAlphaChannel(const CObjectID& image);
    bool SetImageFileNames(const CObjectID& image, const CStringW& path, const CStringW* maskPath);
    std::pair<CStringW, CStringW> GetImageFileNames(const CObjectID& image, bool namesOnly);
    QList<CObjectID> FindImageByFileName(const CStringW& text, int imageType);
    int GetImageNumber(const CObjectID& image);
    CObjectID GetImageByNumber(int number, int imageType);
    std::map<CStringW, CObjectID> GetImageViewSets();
    CObjectID AddImageViewSet(const CStringW& code);
    void RenameImageViewSet(const CObjectID& view, const CStringW& code);
    void RemoveImageViewSet(const CObjectID& view);
    CCropScale GetImageCropScale(const CObjectID& image, const CObjectID& view);
    CCropScale GetImageViewCropScale(const CObjectID& image, const CObjectID& view);
    CColorCorrect GetImageColorCorrection(const CObjectID& image);
    CImageProcessing GetImageAdjustments(const CObjectID& image);
    ChromaKey GetImageChromaKey(const CObjectID& image);
    int GetImageRotation(const CObjectID& image);
    CImageMarks GetImageMarks(const CObjectID& image);
    void SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view);
    void SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change);
    void SetImageViewCropScale(const CObjectID& image, const CObjectID& view,
                               const CCropScale& crop);
    void SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view,
                                const CCropScaleChange& change);
    void SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction);
    void SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change);
    void SetImageChromaKey(const CObjectID& image, const ChromaKey& key);
    void SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key);
    void SetImageRotation(const CObjectID& image, int delta);
    void SetImagesRotation(const QList<CObjectID>& images, int delta);
    void SetImageMarks(const CObjectID& image, const CImageMarks& marks);
    bool IsImageOff(const CObjectID& image);
    void SetImageOff(const CObjectID& image, bool off);
    bool IsImageTagged(const CObjectID& image);
    void SetImageTagged(const CObjectID& image, bool tagged);
    bool IsImageInLab(const CObjectID& image);
    void SetImageInLab(const CObjectID& image, bool inLab);
    bool IsImagePreference0(const CObjectID& image);
    void SetImagePreference0(const CObjectID& image);
    bool IsImagePreference1(const CObjectID& image);
    void SetImagePreference1(const CObjectID& image);
    bool IsImagePreference2(const CObjectID& image);
    void SetImagePreference2(const CObjectID& image);
    bool IsImagePreference3(const CObjectID& image);
    void SetImagePreference3(const CObjectID& image);
    bool IsLinkedImage(const CObjectID& image);
    CStringW GetImagePath(const CObjectID& image);
    CStringW GetLinkedImageFile(const CObjectID& image);
    bool RefreshImage(const CObjectID& image);
    bool RefreshRenamedImage(const CObjectID& image);
    void RotateImageOrientation(const CObjectID& image, int step);
    CPoseSet GetSubjectPoses();
    CPoseSet GetFamilyPoses();
    CPoseSet GetFolderPoses();
    CPoseSet GetImagePoses(const CObjectID& image);
    void SetImagePose(const CObjectID& image, const CStringW& pose);
    void RemoveImagePose(const CObjectID& image);
    void MakePrimaryImage(const CObjectID& image);
    bool IsImageMaskOn(const CObjectID& image);
    void SetImageMaskOn(const CObjectID& image, bool on);
    void SetImageMask(const CObjectID& image, const CObjectID& mask);
    CObjectID GetImageMaskId(const CObjectID& image);
    void ClearImageMask(const CObjectID& image);
    ovuImage::ImagePtr GetImageMaskBitmap(const CObjectID& image, bool full);
    bool IsImageBackgroundOn(const CObjectID& image);
    void SetImageBackgroundOn(const CObjectID& image, bool on);
    void SetImageBackground(const CObjectID& image, const CObjectID& background);
    CObjectID GetImageBackgroundId(const CObjectID& image);
    void ClearImageBackground(const CObjectID& image);
    void AddImageRetouch(const CObjectID& image);
    int GetImageRetouchCount(const CObjectID& image);

    // Detail fields and tag sets
    const CDetailsSetup& GetDetailFieldSets();
    void SetDetailFieldSets(QWidget* parent);

    // Image detail values
    CDetailsValues GetImageDetailValues(const CObjectID& image);
    VARIANT GetImageDetailValue(const CObjectID& image, const CObjectID& field);
    void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values);
    void SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value);
    void SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras);
    CDetailsValues GetImageExtras(const CObjectID& image);

    // Images and folders (job file only)
    void SetImageFolder(const CObjectID& image, const CObjectID& folder);
    bool HasImageFolder(const CObjectID& image);
    CObjectID GetImageFolder(const CObjectID& image);
    QList<CObjectID> GetImagesAssignedToFolder(const CObjectID& folder);
    void SetFolderImage(const CObjectID& folder, const CObjectID& image);
    bool HasFolderImage(const CObjectID& folder);
    CObjectID GetFolderImage(const CObjectID& folder);
    bool IsFolderImage(const CObjectID& image);
    CObjectID GetFolderOfFolderImage(const CObjectID& image);

    // Job detail values and tags
    CDetailsValues GetJobDetailValues();
    void SetJobDetailValues(const CDetailsValues& values);
    void SetJobDetailValue(const CObjectID& field, const VARIANT& value);
    std::set<CStringW> GetJobTags();
    void SetJobTags(const std::set<CStringW>& tags);

    // Folders
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name,
                        const CDetailsValues& values);
    void RemoveFolder(const CObjectID& folder);
    void MoveFolder(const CObjectID& folder, const CObjectID& parent);
    bool CanChangeFolders();
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent);
    QList<CObjectID> GetFolders();
    bool FolderExists(const CObjectID& folder);
    QList<CObjectID> GetChildFolders(const CObjectID& parent);
    CObjectID GetParentFolder(const CObjectID& folder);
    QList<CObjectID> GetTopFolders();
    CFolderRecord GetFolderRecord(const CObjectID& folder);
    CStringA GetFolderGID(const CObjectID& folder);
    CObjectID FindFolderByGID(const CStringA& gid);
    CStringW GetOrCreateFolderKey(const CObjectID& folder);
    CStringW RenewFolderKey(const CObjectID& folder);
    CStringW GetFolderKey(const CObjectID& folder);
    CObjectID FindFolderByKey(const CStringW& key);
    CStringW GetFolderName(const CObjectID& folder);
    CDetailsValues GetFolderDetailValues(const CObjectID& folder);
    VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field);
    void RenameFolder(const CObjectID& folder, const CStringW& name);
    void SetFolderKey(const CObjectID& folder, const CStringW& key);
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values);
    void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field,
                              const VARIANT& value);
    std::set<CStringW> GetFolderTags(const CObjectID& folder);
    void SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags);
    void SetFolderExcludeOnline(const CObjectID& folder, DWORD flags);
    DWORD GetFolderExcludeOnline(const CObjectID& folder);
    void SetFolderPresentOnline(const CObjectID& folder, DWORD flags);
    DWORD GetFolderPresentOnline(const CObjectID& folder);
    bool IsFolderPhotographed(const CObjectID& folder);
    MatchStatus GetFolderMatchStatus(const CObjectID& folder);
    CObjectID GetFolderPrimaryImage(const CObjectID& folder);
    QList<CObjectID> GetFolderMatchedImages(const CObjectID& folder);
    void ClearFolderPrimaryImage(const CObjectID& folder);
    CPoseSet GetFolderImagePoses(const CObjectID& folder);
    CObjectID GetFolderImageWithPose(const CObjectID& folder, const CStringW& pose);

    // Subjects
    CObjectID AddItemWithFlags(const CObjectID& folder, bool flags);
    CObjectID AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label);
    CObjectID AddItemWithValues(const CObjectID& folder, const CStringW& label,
                                const CDetailsValues& values);
    void AddItemToFolder(const CObjectID& item, const CObjectID& folder);
    bool IsItemInFolder(const CObjectID& item, const CObjectID& folder);
    void RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder);
    QList<CObjectID> GetItemFolders(const CObjectID& item);
    void AddItemRelationship(const CObjectID& item, const CObjectID& folder);
    void SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text);
    bool HasItemRelationship(const CObjectID& item, const CObjectID& folder);
    CStringW GetItemRelationship(const CObjectID& item, const CObjectID& folder);
    void RemoveItemRelationship(const CObjectID& item, const CObjectID& folder);
    void RemoveItemRelationships(const CObjectID& item);
    QList<CObjectID> GetItemRelationshipFolders(const CObjectID& item);
    void RemoveItem(const CObjectID& item);
    QList<CObjectID> GetItems();
    QList<CObjectID> GetFolderItems(const CObjectID& folder);
    QList<CObjectID> GetItemsWithFolder(const CObjectID& folder);
    QList<CObjectID> GetFolderRelatedItems(const CObjectID& folder);
    QList<CObjectID> GetItemsWithoutFolder();
    bool ItemExists(const CObjectID& item);
    void SetItemFlags(const CObjectID& item, bool flags);
    bool GetItemFlags(const CObjectID& item);
    CSubjectRecord GetItemRecord(const CObjectID& item);
    CStringA GetItemGID(const CObjectID& item);
    CObjectID FindItemByGID(const CStringA& gid);
    CStringW RenewItemKey(const CObjectID& item);
    CStringW GetItemKey(const CObjectID& item);
    CObjectID FindItemByKey(const CStringW& key);
    CStringW GetItemLabel(const CObjectID& item);
    QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder, const CStringW& text);
    QList<CObjectID> FindItemsByLabel(const CStringW& label);
    CDetailsValues GetItemDetailValues(const CObjectID& item);
    VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field);
    void SetItemKey(const CObjectID& item, const CStringW& key);
    void SetItemLabel(const CObjectID& item, const CStringW& label);
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values);
    void SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value);
    CStringW GetItemLastName(const CObjectID& item);
    CStringW GetItemFirstName(const CObjectID& item);
    CStringW GetItemMiddleName(const CObjectID& item);
    CStringW GetItemSortName(const CObjectID& item);
    QList<CObjectID> GetItemFolderSet(const CObjectID& item);
    QList<CObjectID> GetItemRelationships(const CObjectID& item);
    void SetItemFolder(const CObjectID& item, const CObjectID& folder);
    CObjectID GetItemFolder(const CObjectID& item);
    bool HasItemFolder(const CObjectID& item);
    bool IsItemPhotographed(const CObjectID& item);
    MatchStatus GetItemMatchStatus(const CObjectID& item);
    CObjectID GetItemPrimaryImage(const CObjectID& item);
    QList<CObjectID> GetItemMatchedImages(const CObjectID& item);
    void ClearItemPrimaryImage(const CObjectID& item);
    QList<CObjectID> FindItemByIdText(const CStringW& text);
    UnphotographedItems GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                               const QList<CObjectID>& excludeFolders,
                                               const QList<CObjectID>& includeItems,
                                               const QList<CObjectID>& excludeItems);
    CPoseSet GetItemImagePoses(const CObjectID& item);
    CObjectID GetItemImageWithPose(const CObjectID& item, const CStringW& pose);
    HeightSettings GetHeightSettings();
    void SetHeightSettings(const HeightSettings& settings);
    bool SetItemHeight(const CObjectID& item, const CStringW& height);
    CStringW GetItemHeight(const CObjectID& item);
    QSharedPointer<LookupSubjectQuery> CreateLookupSubjectQuery(const CStringW& text);

    // Family sets
    QList<CObjectID> GetFamilySets();
    CObjectID AddFamilySet(const CStringW& name);
    void RemoveFamilySet(const CObjectID& set);
    void RenameFamilySet(const CObjectID& set, const CStringW& name);
    CStringW GetFamilySetName(const CObjectID& set);
    CFamilySetRecord GetFamilySet(const CObjectID& set);
    CStringW RenewFamilySetKey(const CObjectID& set);
    CStringW GetFamilySetKey(const CObjectID& set);
    CObjectID FindFamilySetByKey(const CStringW& key);

    // Families
    CObjectID AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name,
                        const CDetailsValues& values);
    void RemoveFamily(const CObjectID& family);
    void MoveFamily(const CObjectID& family, const CObjectID& set);
    bool CanChangeFamilies();
    bool CanChangeFamily(const CObjectID& family);
    void AddFamilyToFolder(const CObjectID& family, const CObjectID& folder);
    bool IsFamilyInFolder(const CObjectID& family, const CObjectID& folder);
    void RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder);
    QList<CObjectID> GetFamilyFolders(const CObjectID& family);
    QList<CObjectID> GetFamilies();
    QList<CObjectID> GetFamiliesInSet(const CObjectID& set);
    QList<CObjectID> GetFamiliesWithFolder(const CObjectID& folder);
    QList<CObjectID> GetFamiliesWithoutFolder();
    bool FamilyExists(const CObjectID& family);
    CObjectID GetFamilySetOfFamily(const CObjectID& family);
    CFamilyRecord GetFamilyRecord(const CObjectID& family);
    CStringA GetFamilyGID(const CObjectID& family);
    CObjectID FindFamilyByGID(const CStringA& gid);
    CStringW GetOrCreateFamilyKey(const CObjectID& family);
    CStringW RenewFamilyKey(const CObjectID& family);
    CStringW GetFamilyKey(const CObjectID& family);
    CObjectID FindFamilyByKey(const CStringW& key);
    CStringW GetFamilyLabel(const CObjectID& family);
    QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label);
    QList<CObjectID> FindFamiliesByLabel(const CStringW& label);
    CStringW GetFamilyName(const CObjectID& family);
    CDetailsValues GetFamilyDetailValues(const CObjectID& family);
    VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field);
    void RenameFamily(const CObjectID& family, const CStringW& name);
    void SetFamilyKey(const CObjectID& family, const CStringW& key);
    void SetFamilyLabel(const CObjectID& family, const CStringW& label);
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values);
    void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field,
                              const VARIANT& value);
    std::set<CStringW> GetFamilyTags(const CObjectID& family);
    void SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags);
    QList<CObjectID> GetFamilyItems(const CObjectID& family);
    void AddFamilyItem(const CObjectID& family, const CObjectID& item);
    void RemoveFamilyItem(const CObjectID& family, const CObjectID& item);
    CFamilyMemberInfo GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item);
    void SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item,
                             const CFamilyMemberInfo& info);
    QList<CObjectID> GetItemFamilies(const CObjectID& item);
    QList<CObjectID> GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set);
    CObjectID GetItemFamily(const CObjectID& item);
    bool IsItemInFamily(const CObjectID& item);
    void SetFamilyFolder(const CObjectID& family, const CObjectID& folder);
    CObjectID GetFamilyFolder(const CObjectID& family);
    bool HasFamilyFolder(const CObjectID& family);
    bool IsFamilyPhotographed(const CObjectID& family);
    MatchStatus GetFamilyMatchStatus(const CObjectID& family);
    CObjectID GetFamilyPrimaryImage(const CObjectID& family);
    QList<CObjectID> GetFamilyMatchedImages(const CObjectID& family);
    void ClearFamilyPrimaryImage(const CObjectID& family);
    QList<CObjectID> FindFamiliesByIdText(const CStringW& text);
    CPoseSet GetFamilyImagePoses(const CObjectID& family);
    CObjectID GetFamilyImageWithPose(const CObjectID& family, const CStringW& pose);

    // Texts, sorting and value texts of subjects, families and folders, worked out from the
    // store operations alone, so they are the same over both stores. The texts are empty
    // for an id that is not in the job.
    CStringW GetItemDisplayName(const CObjectID& item);
    // The context is the image the text is shown beside (its id as text).
    CStringW GetItemListText(const CObjectID& item, const CStringW& context);
    CStringW GetItemSortText(const CObjectID& item, int mode);
    CStringW GetItemUniqueId(const CObjectID& item);
    bool HasItemIdField();
    // Codes of the first letters of first and last name; a code that several subjects share
    // gets a running number. Subjects with neither name get none.
    std::shared_ptr<const ItemInitialsCodes> GetItemInitialsCodes(const CObjectIDSet& items);
    // Negative, 0 or positive; the keys are those PrepareSortKeys makes of the sort with the
    // subject and folder fields. Ties go by the sort texts and sort names unless noTieBreak.
    int CompareItems(const CObjectID& a, const CObjectID& b, const CItemsSort& sort, CObjectsComparer* comparer,
                     bool noTieBreak, const CPreparedSortKeys& keys);
    QList<CObjectID> SortItems(const CObjectIDSet& items, const CItemsSort& sort, CObjectsComparer* comparer);
    // "name%value": the field of that name or 1-based position; "height" names the height.
    FieldValueText ParseItemValueText(const CStringW& text);
    void SetItemValueFromText(const CObjectID& item, const CStringW& text);
    // Whether the subject counts as having ordered under the has-ordered options.
    bool HasItemOrdered(const CObjectID& item);

    // A new family named after the subjects' last names, with the subjects as members.
    CObjectID AddFamilyFromItems(const CObjectID& set, const CObjectID& folder, const QList<CObjectID>& items,
                                 const CDetailsValues& values);
    CStringW GetFamilyDisplayName(const CObjectID& family);
    CStringW GetFamilyListText(const CObjectID& family, const CObjectID& image);
    CStringW GetFamilySortText(const CObjectID& family, bool withKey);
    FieldValueText ParseFamilyValueText(const CStringW& text);
    void SetFamilyValueFromText(const CObjectID& family, const CStringW& text);
    int CompareFamilies(const CObjectID& a, const CObjectID& b, const CFamiliesSort& sort,
                        CObjectsComparer* comparer, bool noTieBreak, const CPreparedSortKeys& keys);
    QList<CObjectID> SortFamilies(const CObjectIDSet& families, const CFamiliesSort& sort,
                                  CObjectsComparer* comparer);

    CStringW GetFolderDisplayName(const CObjectID& folder);
    CStringW GetFolderListText(const CObjectID& folder, const CObjectID& image);
    CStringW GetFolderSortText(const CObjectID& folder, bool withKey);
    QList<CObjectID> SortFolders(const CObjectIDSet& folders);
    FieldValueText ParseFolderValueText(const CStringW& text);
    void SetFolderValueFromText(const CObjectID& folder, const CStringW& text);

    // The first of the image's file names: its file title, or with the flag its file name.
    CStringW GetImageFileName(const CObjectID& image, bool withExtension);

    // Pre-order sets and orders
    QList<CObjectID> GetOrderSets();
    CObjectID AddOrderSet(const CStringW& name);
    void MoveOrderSet(const CObjectID& target, const CObjectID& set);
    void RemoveOrderSet(const CObjectID& set);
    void RenameOrderSet(const CObjectID& set, const CStringW& name);
    CStringW GetOrderSetName(const CObjectID& set);
    QList<CStringW> GetOrders();
    QList<CStringW> GetFilteredOrders();
    COrder GetOrder(const CStringW& orderKey);
    COrderItem GetOrderItem(const CStringW& itemKey);
    void AddOrder(const COrder& order);
    void RemoveOrder(const CStringW& orderKey);
    CStringW GetOrderKeyByID(const CStringW& orderId);
    CStringW GetOrderItemKeyByID(const CStringW& itemId);
    CStringW GetOrderIDByKey(const CStringW& orderKey);
    CStringW GetOrderItemIDByKey(const CStringW& itemKey);
    void SetOrderItemText(const CStringW& itemKey, const CStringW& name, const CStringW& value);
    void AddIdentifiedLookup(const CStringW& signature, const COrderObject& object);
    std::map<CStringW, COrderObject> GetIdentifiedLookups();
    std::unique_ptr<COrderItemIdentifyIterator> CreateOrderItemIdentifyIterator(
            const COrderItemIdentifiyObject& identification);
    void SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object);
    QList<COrderItemWithKey> GetObjectOrderItems(const COrderObject& object,
                                                 const QList<int>& sourceGroups,
                                                 const QList<int>& sourceVariants);
    CStringW GetObjectOrdersText(const COrderObject& object, const CStringW& set);
    CStringW GetOrderText(const CStringW& orderKey);

    // Pre-orders, processing and retouches
    bool CheckPackageCodes(const COrderCode& code);
    CObjectID SetPreOrder(const COrderObject& object, const COrderCode& code,
                          const CStringW& customerKey, const CObjectID& set);
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                              const CStringW& customerKey, const CObjectID& set);
    CPreOrders GetPreOrders(const COrderObject& object);
    CPreOrder GetPreOrder(const COrderObject& object, const CStringW& customerKey,
                          const CObjectID& set);
    QList<COrderObject> GetPreOrderObjects(const CObjectID& set);
    void RemovePreOrders(const COrderObject& object, const CObjectID& set);
    bool HasPreOrder(const COrderObject& object, const CStringW& set);
    void SetPreOrderItem(const CObjectID& itemKey, const COrderCode& code);
    void CreateOrderRetouches();
    bool HasUnprocessedPreOrders(const CStringW& set);
    void ProcessPreOrders(const CStringW& set);
    void UnprocessPreOrders(const CStringW& set);
    QList<std::pair<int, CRetouch>> GetRetouchList(int flags);
    CStringW LockRetouch(const CStringW& retouchId, const CStringW& user, bool force);
    bool UnlockRetouch(const CStringW& retouchId, const CStringW& lockCode, bool complete);

    // Offers and ordered products
    CStringW GetOfferDescription(const CStringW& offerKey);
    CStringW GetPackageCode(const CStringW& packageKey);
    CStringW GetPackageName(const CStringW& packageKey);
    CStringW GetPackageTitle(const CStringW& packageKey);
    int GetPackageSequence(const CStringW& packageKey);
    COleCurrency GetPackageSellPrice(const CStringW& packageKey, int quantity);
    COrderCode GetPackageProducts(const COrderCode& code);
    std::map<CStringW, int> GetObjectOrderedTemplates(const COrderObject& object, int productType);
    std::map<CStringW, std::map<CStringW, int>> GetObjectOrderedProductOptions(
            const COrderObject& object, int productType);
    COleCurrency GetPreOrderPrice(const COrderObject& object, const CStringW& set);

    // Payments and retouch marks
    void SetPaymentAssumed(bool assumed);
    bool IsPaymentAssumed();
    void SetObjectHasPaid(const COrderObject& object, bool paid, const CStringW& set);
    bool GetObjectHasPaid(const COrderObject& object, const CStringW& set);
    void SetObjectPaymentComment(const COrderObject& object, const CStringW* comment,
                                 const CStringW& set);
    CStringW GetObjectPaymentComment(const COrderObject& object, const CStringW& set);
    void SetObjectRetouchPending(const COrderObject& object, bool pending, bool completed);
    bool IsObjectRetouchPending(const COrderObject& object);

    // Customers
    bool CustomerKeyExists(const CStringW& key);
    CObjectID FindCustomerByKey(const CStringW& key);
    QList<CObjectID> FindCustomersByUsername(const CStringW& username);
    QList<CObjectID> SearchCustomers(const CStringW& text);
    CObjectID AddCustomer(const CCustomerRecord& customer, bool link);
    CCustomerRecord GetCustomer(const CObjectID& customer);
    void SetCustomer(const CObjectID& customer, const CCustomerRecord& record);
    void RemoveCustomer(const CObjectID& customer);
    QList<CObjectID> GetCustomers();

    // Notes
    CStringW GetJobNotes();
    void SetJobNotes(const CStringW& notes);

    // Graphics
    CObjectID AddGraphic(const CGraphicValue& value, const CStringW& source);
    CGraphicNamedValue GetGraphic(const CStringW& name, bool full);
    void RemoveGraphic(const CObjectID& graphic);
    CStringW GetGraphicName(const CObjectID& graphic);
    CStringW GetGraphicPath(const CObjectID& graphic);
    QList<CObjectID> GetGraphics();
    CStringW ResolveGraphicPath(const CStringW& name);

    // Masks
    CObjectID AddMask(const ovuImage::ImagePtr& picture, const CStringW& code);
    ovuImage::ImagePtr GetMaskImage(const CObjectID& mask, int step, bool full);
    void RemoveMask(const CObjectID& mask);
    CStringW GetMaskCode(const CObjectID& mask);
    QList<CObjectID> GetMasks();

    // Backgrounds
    CObjectID AddBackgroundImage(const CStringW& key, const CStringW& code, const CStringW& source,
                                 const QByteArray& bytes);
    CObjectID AddBackground(const ovuImage::ImagePtr& picture, const CStringW& code,
                            const CStringW* key);
    ovuImage::ImagePtr GetBackgroundBitmap(const CObjectID& background, int kind);
    ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background);
    void RemoveBackground(const CObjectID& background);
    CStringW GetBackgroundCode(const CObjectID& background);
    CStringW GetBackgroundKey(const CObjectID& background);
    QList<CObjectID> GetBackgrounds();
    CObjectID FindBackgroundByCode(const CStringW& code);
    CObjectID FindBackgroundByKey(const CStringW& key);
    std::map<CStringW, CObjectID> GetBackgroundKeys();

    // Match table
    bool IsMatchTableLocked();
    void SetMatchTableLocked(bool locked);
    QList<CObjectID> GetMatchEntries();
    void ClearMatch(int imageNumber);
    void MatchToFolder(int imageNumber, const CObjectID& folder);
    void MatchToItem(int imageNumber, const CObjectID& item);
    void MatchToFamily(int imageNumber, const CObjectID& family);
    void MatchToMiscellaneous(int imageNumber, const CStringW& text);
    bool HasMatchImage(const CObjectID& entry);
    bool IsMatched(const CObjectID& entry);
    bool IsMatchedToFolder(const CObjectID& entry);
    bool IsMatchedToItem(const CObjectID& entry);
    bool IsMatchedToFamily(const CObjectID& entry);
    bool IsMatchedToMiscellaneous(const CObjectID& entry);
    bool IsMatchLocked(const CObjectID& entry);
    bool IsMatchPrimary(const CObjectID& entry);
    int GetMatchImageNumber(const CObjectID& entry);
    CObjectID GetMatchImage(const CObjectID& entry);
    CObjectID GetMatchFolder(const CObjectID& entry);
    CObjectID GetMatchItem(const CObjectID& entry);
    CObjectID GetMatchFamily(const CObjectID& entry);
    void SetMatchText(const CObjectID& entry, const CStringW& text);
    CStringW GetMatchText(const CObjectID& entry);
    void MatchWithFolder(const CObjectID& entry, const CObjectID& folder);
    void MatchWithItem(const CObjectID& entry, const CObjectID& item);
    void MatchWithFamily(const CObjectID& entry, const CObjectID& family);
    void MatchWithMiscellaneous(const CObjectID& entry, const CStringW& text);
    void RemoveMatchImage(const CObjectID& entry);
    void RemoveMatchObject(const CObjectID& entry);
    void RemoveAllMatchObjects();
    void SetMatchLocked(const CObjectID& entry, bool locked);
    void SetMatchPrimary(const CObjectID& entry, bool primary);
    void RemoveBlankMatches();
    bool RemoveBlankMatch(const CObjectID& entry);
    bool CanMoveLeftFromMatch(const CObjectID& entry);
    bool CanSlideMatchesLeft(const CObjectID& entry);
    bool CanMoveRightFromMatch(const CObjectID& entry);
    bool CanSlideMatchesRight(const CObjectID& entry);
    bool MoveLeftFromMatch(const CObjectID& entry);
    bool SlideMatchesLeft(const CObjectID& entry);
    bool MoveRightFromMatch(const CObjectID& entry);
    bool SlideMatchesRight(const CObjectID& entry);
    bool HasImageMatchEntry(const CObjectID& image);
    CObjectID GetImageMatchEntry(const CObjectID& image);
    bool ItemHasMatches(const CObjectID& item);
    QList<CObjectID> GetItemMatches(const CObjectID& item);
    bool FamilyHasMatches(const CObjectID& family);
    QList<CObjectID> GetFamilyMatches(const CObjectID& family);
    bool FolderHasMatches(const CObjectID& folder);
    QList<CObjectID> GetFolderMatches(const CObjectID& folder);

    // Group pages
    QList<CObjectID> GetGroups();
    CObjectID AddGroup(const CObjectID& folder, const CGroupDescription& description,
                       const CGroupVersions& versions, const CGroupCopies& copies,
                       const QList<CGroupImage>& images);
    void RemoveGroup(const CObjectID& group);
    bool FolderHasGroup(const CObjectID& folder);
    CObjectID GetGroupFolder(const CObjectID& group);
    CObjectID GetFolderGroup(const CObjectID& folder);
    CStringW GetOrCreateGroupKey(const CObjectID& group);
    CStringW RenewGroupKey(const CObjectID& group);
    CStringW GetGroupKey(const CObjectID& group);
    CObjectID FindGroupByKey(const CStringW& key);
    CGroupDescription GetGroupDescription(const CObjectID& group);
    void SetGroupDescription(const CObjectID& group, const CGroupDescription& description);
    QList<CGroupImage> GetGroupImages(const CObjectID& group);
    void SetGroupImages(const CObjectID& group, const QList<CGroupImage>& images);
    CGroupNames GetGroupNames(const CObjectID& group);
    void SetGroupNames(const CObjectID& group, const CGroupNames& names);
    CGroupCopies GetGroupCopies(const CObjectID& group);
    void SetGroupCopies(const CObjectID& group, const CGroupCopies& copies);
    CGroupVersions GetGroupVersions(const CObjectID& group);
    void SetGroupVersions(const CObjectID& group, const CGroupVersions& versions);
    QList<CObjectID> GetImageGroups(const CObjectID& image);
    QList<CObjectID> GetGroupImageIDs(const CObjectID& group);
    CStringW GetGroupName(const CObjectID& group);
    CStringW GetGroupFolderPath(const CObjectID& group);
    void RemoveImageFromGroups(const CObjectID& image);
    QList<CObjectID> GetItemGroupsOfSubType(const CObjectID& item, const CStringW& subType);
    QList<CObjectID> GetItemGroups(const CObjectID& item);

    // Lookups, image previews, properties, templates folder
    bool CanLookupImage();
    bool LookupImage();
    bool CanLookupSubject();
    bool LookupSubject();
    bool CanEditImagePreviews();
    bool EditImagePreviews(int imageType);
    void SetTemplatesFolder(const CStringW& folder);
    const CStringW& GetTemplatesFolderRef();
    void EditProperties(QWidget* parent);

    // Aspect ratios
    CAspectRatioList& GetAspectRatios(int imageType);
    void SetAspectRatios(int imageType, const CAspectRatioList& list);
    void EditAspectRatios(QWidget* parent);

    // Packages
    CPackages& GetPackages();
    void SetPackages(const CPackages& packages);

    // Colour profiles
    int GetColorProfileType(int imageType);
    bool SetColorProfileID(int profileId, int imageType);
    bool ReadColorProfile(ColorProfileStreamOut& sink, int imageType);
    bool SetColorProfile(const CStringW& path, int imageType);
    bool SetColorProfileFromStream(ColorProfileStreamIn& source, int imageType);

    // Caches
    void ReleaseCachedDraftBitmaps();
    void ClearGraphicCaches();

    // Whole-record inserts of the merge and the import
    CObjectID InsertImage(CTheDocumentImpl& source, const CImageRecord& record);
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent);
    CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder);
    CObjectID InsertFamilySet(const CFamilySetRecord& record);
    CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set,
                           const CObjectID& folder);

    // Merging another job into this one (documentmerge.h)
    bool MergeFile(const CStringW& path, bool copy, bool newKeys, bool matchImageKeys, bool takeOffer,
                   bool takeAspectRatios);
    void CopyFrom(CTheDocument& source, bool newKeys, bool matchImageKeys, bool takeOffer, bool takeAspectRatios,
                  int parts);
    void MergeFrom(CTheDocument& source, bool newKeys, bool matchImageKeys, bool takeOffer, bool takeAspectRatios);
    void MergeDocument(CTheDocument& source, MergeData& context);
    void MergeJobDetails(CTheDocument& source, MergeData& context);
    bool MapDetailFields(const CDetailsFields& source, CDetailsFields& working,
                         std::map<CObjectID, QString>& map) const;
    void MergeFolders(CTheDocument& source, MergeData& context);
    CObjectID MergeFolder(CTheDocument& source, const CObjectID& folder, MergeData& context);
    void MergeItems(CTheDocument& source, MergeData& context);
    CObjectID MergeItem(CTheDocument& source, const CObjectID& item, MergeData& context);
    void MergeFamilySets(CTheDocument& source, MergeData& context);
    CObjectID MergeFamilySet(CTheDocument& source, const CObjectID& set, MergeData& context);
    void MergeFamilies(CTheDocument& source, MergeData& context);
    void MergeFamiliesOfSet(CTheDocument& source, const CObjectID& set, MergeData& context);
    CObjectID MergeFamily(CTheDocument& source, const CObjectID& family, MergeData& context);

    // Job attributes, designs, freezing
    int GetFileGeneration();
    CJobStampInfo GetCreatedInfo();
    CJobStampInfo GetSavedInfo();
    CStringW GetWorkspaceCode();
    CStringW GetTemplatesFolder();
    CStringW GetCompositeGroupsTemplatesFolder();
    CStringW GetTraditionalGroupsTemplatesFolder();
    CDesigns* GetDesigns();
    CDesigns* GetOrCreateDesigns();
    void FreezeFile(int kind);
    bool UnfreezeFile(int kind);

private:
    QSharedPointer<CTheDocumentImpl> BuildStore(int kind);

    int m_defaultStoreKind = StoreNone;
    bool m_preOrdersPending = true;
    bool m_imageWorkInProgress = false;
    bool m_chromaKeyUndoInProgress = false;
    ChromaKeyUndoRing m_chromaKeyUndo;
    std::unique_ptr<FileBusyObject> m_busyObject;
};
