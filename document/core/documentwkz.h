#pragma once

// The job-file store: a job kept in one WKZ job file, a compound file. The store holds the
// whole job in memory while it is open: each topic loads its streams when the job is
// opened and writes them back when it is saved. The file is open transacted with write
// sharing denied, so everything written between two saves reaches the disk only at the
// save's commit; elements of the file that no topic writes are never touched and survive
// save, save as, copy and compact as they are.
//
// The store is the container: the header, the attributes and the other root streams, and
// the fixed order in which the topics are loaded, saved and reset. Each topic's own code is
// a part in the topic's room, working over the store context (CWkzStoreContext) the store
// owns; the store forwards each operation of a topic to its part.

#include "document/core/documentpending.h"
#include "document/core/imagecache.h"
#include "document/details/detailswkz.h"
#include "document/match/matchwkz.h"
#include "document/people/peoplewkz.h"
#include "document/resources/aspectratios.h"
#include "document/store/jobinfo.h"
#include "document/store/peopletypes.h"
#include "document/store/wkzstorecontext.h"
#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>

class Archive;

// Texts the job-file store reports and asks with.
namespace JobFileText {
constexpr const char* Untitled = "<untitled>";                                     // 1391
constexpr const char* CannotCreate = "Cannot create file.";                        // 567
constexpr const char* CannotSave = "Cannot save file.";                            // 568
constexpr const char* CannotOpen = "Cannot open file.";                            // 569
constexpr const char* InUse = "Cannot open file as it is in use.";                 // 570
constexpr const char* Invalid = "Cannot open file as it is invalid.";              // 572
constexpr const char* NewerVersion =
    "Cannot open file as it was created in a more recent version of the application."; // 573
constexpr const char* SaveNow = "Job file has not been saved. Save it now?";       // 565
constexpr const char* NewJob = "New job";                                          // 561
constexpr const char* Error = "Error";                                             // 1346
} // namespace JobFileText

// The stream names of the root storage.
namespace JobFileStream {
inline QString Header() { return QStringLiteral("@Header"); }
inline QString Attributes() { return QStringLiteral("@Attributes"); }
inline QString AspectRatios() { return QStringLiteral("@AspectRatios"); }
inline QString ImageViews() { return QStringLiteral("@ImageViews"); }
inline QString HeightSettings() { return QStringLiteral("@HeightSettings"); }
inline QString Products() { return QStringLiteral("@Products"); }
inline QString Offer() { return QStringLiteral("@Offer"); }
inline QString Notes() { return QStringLiteral("@Notes"); }
} // namespace JobFileStream

class CTheDocumentWKZ : public CTheDocumentPending {
    Q_OBJECT

public:
    // The file-system calls of the store. Tests replace them to make opens, moves and
    // deletes fail in ways a test run as root cannot bring about otherwise.
    struct FileSystem {
        std::function<HRESULT(const QString& path, DWORD mode, StoragePtr* storage)> openStorage;
        std::function<HRESULT(const QString& path, DWORD mode, StoragePtr* storage)> createStorage;
        // Moves a file, replacing the target, across file systems too.
        std::function<HRESULT(const QString& from, const QString& to)> moveFile;
        std::function<HRESULT(const QString& path)> deleteFile;
    };
    static FileSystem DefaultFileSystem();
    // Installs the calls for the whole program (a call left empty takes the default);
    // answers the previous ones.
    static FileSystem SetFileSystem(FileSystem fileSystem);

    explicit CTheDocumentWKZ(CTheDocument* owner);
    ~CTheDocumentWKZ() override;

    // Job lifecycle and identity
    bool NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                 bool applyDesigns) override;
    bool OpenFile(const CStringW& path, int flags) override;
    bool ReopenFile(int flags) override;
    bool SaveFile() override;
    bool SaveFileAs() override;
    bool CloseFile() override;
    bool CompactFile() override;
    bool DeleteJob() override;
    bool SaveCopyAs(const CStringW& path) override;
    bool SaveModified() override;
    bool IsOpen() override;
    bool IsUntitled() override;
    bool IsReadOnly() override;
    bool IsRemoteJob() override;
    bool IsBusy() override;
    bool IsModified() override;
    CStringW GetOrCreateJobKey() override;
    CStringW RenewJobKey() override;
    CStringW GetJobKey() override;
    CStringA GetJobGID() override;

    // Job settings and capabilities
    bool HasIndexedImages(int imageType) override;
    bool IsPrimaryImageFirst() override;
    CStringW GetPathName() override;
    CStringW GetJobName() override;
    CStringW GetTitle() override;

    // Images: the settings the job file keeps for them
    int GetDraftImageSize(int imageType) override;
    bool GetPrimaryImageFirst() override;
    void ResetBitmapCache(CDraftChromaKeyProvider* provider) override;

    // Subjects: the height indicators of "@HeightSettings"
    HeightSettings GetHeightSettings() override;

    // Folders, subjects, family sets, families and the subject lookup (documentwkzforward.cpp):
    // the people part answers them, but for the answers about matches, which are the shared
    // match answers over the match part.
    // Folders
    CObjectID AddFolder(const CObjectID& parent, const CStringW& name, const CDetailsValues& values) override;
    void RemoveFolder(const CObjectID& folder) override;
    void MoveFolder(const CObjectID& folder, const CObjectID& parent) override;
    bool CanChangeFolders() override;
    bool CanMoveFolder(const CObjectID& folder, const CObjectID& parent) override;
    QList<CObjectID> GetFolders() override;
    bool FolderExists(const CObjectID& folder) override;
    QList<CObjectID> GetChildFolders(const CObjectID& parent) override;
    CObjectID GetParentFolder(const CObjectID& folder) override;
    QList<CObjectID> GetTopFolders() override;
    CFolderRecord GetFolderRecord(const CObjectID& folder) override;
    CStringA GetFolderGID(const CObjectID& folder) override;
    CObjectID FindFolderByGID(const CStringA& gid) override;
    CStringW GetOrCreateFolderKey(const CObjectID& folder) override;
    CStringW RenewFolderKey(const CObjectID& folder) override;
    CStringW GetFolderKey(const CObjectID& folder) override;
    CObjectID FindFolderByKey(const CStringW& key) override;
    CStringW GetFolderName(const CObjectID& folder) override;
    CDetailsValues GetFolderDetailValues(const CObjectID& folder) override;
    VARIANT GetFolderDetailValue(const CObjectID& folder, const CObjectID& field) override;
    void RenameFolder(const CObjectID& folder, const CStringW& name) override;
    void SetFolderKey(const CObjectID& folder, const CStringW& key) override;
    void SetFolderDetailValues(const CObjectID& folder, const CDetailsValues& values) override;
    void SetFolderDetailValue(const CObjectID& folder, const CObjectID& field, const VARIANT& value) override;
    std::set<CStringW> GetFolderTags(const CObjectID& folder) override;
    void SetFolderTags(const CObjectID& folder, const std::set<CStringW>& tags) override;
    void SetFolderExcludeOnline(const CObjectID& folder, DWORD flags) override;
    DWORD GetFolderExcludeOnline(const CObjectID& folder) override;
    void SetFolderPresentOnline(const CObjectID& folder, DWORD flags) override;
    DWORD GetFolderPresentOnline(const CObjectID& folder) override;
    bool IsFolderPhotographed(const CObjectID& folder) override;
    MatchStatus GetFolderMatchStatus(const CObjectID& folder) override;
    CObjectID GetFolderPrimaryImage(const CObjectID& folder) override;
    QList<CObjectID> GetFolderMatchedImages(const CObjectID& folder) override;
    void ClearFolderPrimaryImage(const CObjectID& folder) override;
    CObjectID InsertFolder(const CFolderRecord& record, const CObjectID& parent) override;

    // Subjects
    CObjectID AddItemWithFlags(const CObjectID& folder, bool flags) override;
    CObjectID AddItemWithId(const CObjectID& folder, const VARIANT& idValue, const CStringW& label) override;
    CObjectID AddItemWithValues(const CObjectID& folder, const CStringW& label, const CDetailsValues& values) override;
    void AddItemToFolder(const CObjectID& item, const CObjectID& folder) override;
    bool IsItemInFolder(const CObjectID& item, const CObjectID& folder) override;
    void RemoveItemFromFolder(const CObjectID& item, const CObjectID& folder) override;
    QList<CObjectID> GetItemFolders(const CObjectID& item) override;
    void AddItemRelationship(const CObjectID& item, const CObjectID& folder) override;
    void SetItemRelationship(const CObjectID& item, const CObjectID& folder, const CStringW& text) override;
    bool HasItemRelationship(const CObjectID& item, const CObjectID& folder) override;
    CStringW GetItemRelationship(const CObjectID& item, const CObjectID& folder) override;
    void RemoveItemRelationship(const CObjectID& item, const CObjectID& folder) override;
    void RemoveItemRelationships(const CObjectID& item) override;
    QList<CObjectID> GetItemRelationshipFolders(const CObjectID& item) override;
    void RemoveItem(const CObjectID& item) override;
    QList<CObjectID> GetItems() override;
    QList<CObjectID> GetFolderItems(const CObjectID& folder) override;
    QList<CObjectID> GetItemsWithFolder(const CObjectID& folder) override;
    QList<CObjectID> GetFolderRelatedItems(const CObjectID& folder) override;
    QList<CObjectID> GetItemsWithoutFolder() override;
    bool ItemExists(const CObjectID& item) override;
    void SetItemFlags(const CObjectID& item, bool flags) override;
    bool GetItemFlags(const CObjectID& item) override;
    CSubjectRecord GetItemRecord(const CObjectID& item) override;
    CStringA GetItemGID(const CObjectID& item) override;
    CObjectID FindItemByGID(const CStringA& gid) override;
    CStringW RenewItemKey(const CObjectID& item) override;
    CStringW GetItemKey(const CObjectID& item) override;
    CObjectID FindItemByKey(const CStringW& key) override;
    CStringW GetItemLabel(const CObjectID& item) override;
    QList<CObjectID> FindItemsInFolderByText(const CObjectID& folder, const CStringW& text) override;
    QList<CObjectID> FindItemsByLabel(const CStringW& label) override;
    CDetailsValues GetItemDetailValues(const CObjectID& item) override;
    VARIANT GetItemDetailValue(const CObjectID& item, const CObjectID& field) override;
    void SetItemKey(const CObjectID& item, const CStringW& key) override;
    void SetItemLabel(const CObjectID& item, const CStringW& label) override;
    void SetItemDetailValues(const CObjectID& item, const CDetailsValues& values) override;
    void SetItemDetailValue(const CObjectID& item, const CObjectID& field, const VARIANT& value) override;
    CStringW GetItemLastName(const CObjectID& item) override;
    CStringW GetItemFirstName(const CObjectID& item) override;
    CStringW GetItemMiddleName(const CObjectID& item) override;
    CStringW GetItemSortName(const CObjectID& item) override;
    QList<CObjectID> GetItemFolderSet(const CObjectID& item) override;
    QList<CObjectID> GetItemRelationships(const CObjectID& item) override;
    void SetItemFolder(const CObjectID& item, const CObjectID& folder) override;
    CObjectID GetItemFolder(const CObjectID& item) override;
    bool HasItemFolder(const CObjectID& item) override;
    bool IsItemPhotographed(const CObjectID& item) override;
    MatchStatus GetItemMatchStatus(const CObjectID& item) override;
    CObjectID GetItemPrimaryImage(const CObjectID& item) override;
    QList<CObjectID> GetItemMatchedImages(const CObjectID& item) override;
    void ClearItemPrimaryImage(const CObjectID& item) override;
    UnphotographedItems GetUnphotographedItems(const QList<CObjectID>& includeFolders,
                                               const QList<CObjectID>& excludeFolders,
                                               const QList<CObjectID>& includeItems,
                                               const QList<CObjectID>& excludeItems) override;
    QList<CObjectID> FindItemByIdText(const CStringW& text) override;
    void SetHeightSettings(const HeightSettings& settings) override;
    bool SetItemHeight(const CObjectID& item, const CStringW& height) override;
    CStringW GetItemHeight(const CObjectID& item) override;
    CObjectID InsertItem(const CSubjectRecord& record, const CObjectID& folder) override;

    // Family sets
    QList<CObjectID> GetFamilySets() override;
    CObjectID AddFamilySet(const CStringW& name) override;
    void RemoveFamilySet(const CObjectID& set) override;
    void RenameFamilySet(const CObjectID& set, const CStringW& name) override;
    CStringW GetFamilySetName(const CObjectID& set) override;
    CFamilySetRecord GetFamilySet(const CObjectID& set) override;
    CStringW RenewFamilySetKey(const CObjectID& set) override;
    CStringW GetFamilySetKey(const CObjectID& set) override;
    CObjectID FindFamilySetByKey(const CStringW& key) override;
    CObjectID InsertFamilySet(const CFamilySetRecord& record) override;

    // Families
    CObjectID AddFamily(const CObjectID& set, const CObjectID& folder, const CStringW& name, const CDetailsValues& values) override;
    void RemoveFamily(const CObjectID& family) override;
    void MoveFamily(const CObjectID& family, const CObjectID& set) override;
    bool CanChangeFamilies() override;
    bool CanChangeFamily(const CObjectID& family) override;
    void AddFamilyToFolder(const CObjectID& family, const CObjectID& folder) override;
    bool IsFamilyInFolder(const CObjectID& family, const CObjectID& folder) override;
    void RemoveFamilyFromFolder(const CObjectID& family, const CObjectID& folder) override;
    QList<CObjectID> GetFamilyFolders(const CObjectID& family) override;
    QList<CObjectID> GetFamilies() override;
    QList<CObjectID> GetFamiliesInSet(const CObjectID& set) override;
    QList<CObjectID> GetFamiliesWithFolder(const CObjectID& folder) override;
    QList<CObjectID> GetFamiliesWithoutFolder() override;
    bool FamilyExists(const CObjectID& family) override;
    CObjectID GetFamilySetOfFamily(const CObjectID& family) override;
    CFamilyRecord GetFamilyRecord(const CObjectID& family) override;
    CStringA GetFamilyGID(const CObjectID& family) override;
    CObjectID FindFamilyByGID(const CStringA& gid) override;
    CStringW GetOrCreateFamilyKey(const CObjectID& family) override;
    CStringW RenewFamilyKey(const CObjectID& family) override;
    CStringW GetFamilyKey(const CObjectID& family) override;
    CObjectID FindFamilyByKey(const CStringW& key) override;
    CStringW GetFamilyLabel(const CObjectID& family) override;
    QList<CObjectID> FindFamiliesByLabelInFolder(const CObjectID& folder, const CStringW& label) override;
    QList<CObjectID> FindFamiliesByLabel(const CStringW& label) override;
    CStringW GetFamilyName(const CObjectID& family) override;
    CDetailsValues GetFamilyDetailValues(const CObjectID& family) override;
    VARIANT GetFamilyDetailValue(const CObjectID& family, const CObjectID& field) override;
    void RenameFamily(const CObjectID& family, const CStringW& name) override;
    void SetFamilyKey(const CObjectID& family, const CStringW& key) override;
    void SetFamilyLabel(const CObjectID& family, const CStringW& label) override;
    void SetFamilyDetailValues(const CObjectID& family, const CDetailsValues& values) override;
    void SetFamilyDetailValue(const CObjectID& family, const CObjectID& field, const VARIANT& value) override;
    std::set<CStringW> GetFamilyTags(const CObjectID& family) override;
    void SetFamilyTags(const CObjectID& family, const std::set<CStringW>& tags) override;
    QList<CObjectID> GetFamilyItems(const CObjectID& family) override;
    void AddFamilyItem(const CObjectID& family, const CObjectID& item) override;
    void RemoveFamilyItem(const CObjectID& family, const CObjectID& item) override;
    CFamilyMemberInfo GetFamilyMemberInfo(const CObjectID& family, const CObjectID& item) override;
    void SetFamilyMemberInfo(const CObjectID& family, const CObjectID& item, const CFamilyMemberInfo& info) override;
    QList<CObjectID> GetItemFamilies(const CObjectID& item) override;
    QList<CObjectID> GetItemFamiliesInSet(const CObjectID& item, const CObjectID& set) override;
    CObjectID GetItemFamily(const CObjectID& item) override;
    bool IsItemInFamily(const CObjectID& item) override;
    void SetFamilyFolder(const CObjectID& family, const CObjectID& folder) override;
    CObjectID GetFamilyFolder(const CObjectID& family) override;
    bool HasFamilyFolder(const CObjectID& family) override;
    bool IsFamilyPhotographed(const CObjectID& family) override;
    MatchStatus GetFamilyMatchStatus(const CObjectID& family) override;
    CObjectID GetFamilyPrimaryImage(const CObjectID& family) override;
    QList<CObjectID> GetFamilyMatchedImages(const CObjectID& family) override;
    void ClearFamilyPrimaryImage(const CObjectID& family) override;
    QList<CObjectID> FindFamiliesByIdText(const CStringW& text) override;
    CObjectID InsertFamily(const CFamilyRecord& record, const CObjectID& set, const CObjectID& folder) override;
    // Subject lookup
    QSharedPointer<LookupSubjectQuery> CreateLookupSubjectQuery(const CStringW& text) override;

    // The detail setup of a new job: lists shared, tag sets copied, every field given an id.
    void SetDetailsSetup(const CDetailsSetup& setup) { m_details.SetDetailsSetup(setup); }
    // The detail setup and the job's own values and tags: the details part's.
    const CDetailsSetup& GetDetailFieldSets() override;
    void SetFileDetailFields(const CDetailsFields& fields) override;
    void SetFolderDetailFields(const CDetailsFields& fields) override;
    void SetItemDetailFields(const CDetailsFields& fields) override;
    void SetFamilyDetailFields(const CDetailsFields& fields) override;
    void SetImageDetailFields(const CDetailsFields& fields) override;
    void SetFolderTagSet(const CDetailsTagSet& tags) override;
    void SetItemTagSet(const CDetailsTagSet& tags) override;
    void SetFamilyTagSet(const CDetailsTagSet& tags) override;
    void SetImageTagSet(const CDetailsTagSet& tags) override;
    CDetailsValues GetJobDetailValues() override;
    void SetJobDetailValues(const CDetailsValues& values) override;
    void SetJobDetailValue(const CObjectID& field, const VARIANT& value) override;
    std::set<CStringW> GetJobTags() override;
    void SetJobTags(const std::set<CStringW>& tags) override;

    // Match table: the match part's entries of subjects, families and folders and their
    // primary marks.
    void SetMatchPrimary(const CObjectID& entry, bool primary) override;
    QList<CObjectID> GetItemMatches(const CObjectID& item) override;
    QList<CObjectID> GetFamilyMatches(const CObjectID& family) override;
    QList<CObjectID> GetFolderMatches(const CObjectID& folder) override;

    // The parts, for the store's own code; their changes go through the store's operations.
    CDetailsWkz& GetDetails() { return m_details; }
    CPeopleWkz& GetPeople() { return m_people; }
    CMatchTable& GetMatchTable() { return m_match.GetTable(); }

    // Aspect ratios: one list, answered for every image type
    CAspectRatioList& GetAspectRatios(int imageType) override;
    void SetAspectRatios(int imageType, const CAspectRatioList& list) override;

    // Notes
    CStringW GetJobNotes() override;
    void SetJobNotes(const CStringW& notes) override;

    // Templates folder
    void SetTemplatesFolder(const CStringW& folder) override;
    const CStringW& GetTemplatesFolderRef() override;

    // Caches
    void ReleaseCachedDraftBitmaps() override;

    // Job attributes
    int GetFileGeneration() override;
    CJobStampInfo GetCreatedInfo() override;
    CJobStampInfo GetSavedInfo() override;
    CStringW GetWorkspaceCode() override;
    CStringW GetTemplatesFolder() override;
    CStringW GetCompositeGroupsTemplatesFolder() override;
    CStringW GetTraditionalGroupsTemplatesFolder() override;

    // The job's own templates folder: the folder beside the job file named after it with
    // "#templates" added, when it exists at the open; empty otherwise.
    CStringW GetJobTemplatesFolder() const { return m_jobTemplatesFolder; }
    // The size budget of pictures stored in the file, 0 for their full size.
    DWORD GetFinalBitmapBudget() const { return m_finalBitmapBudget; }

    // What the topic loaders and savers work with: the context's root storage and helpers.
    const StoragePtr& GetRootStorage() const { return m_context.GetRootStorage(); }
    StoragePtr OpenStorage(const StoragePtr& parent, const QString& name, bool create)
    {
        return m_context.OpenStorage(parent, name, create);
    }
    StreamPtr OpenStream(const StoragePtr& parent, const QString& name, bool create)
    {
        return m_context.OpenStream(parent, name, create);
    }
    // Held by the image code around every access to the image storages.
    std::recursive_mutex& GetImageLock() { return m_imageLock; }
    DocumentImageCache& GetImageCache() { return m_imageCache; }

private:
    // The container
    void LoadJobFile();
    void SaveJobFile();
    void ResetJobFile();
    void ReleaseRoot() { m_context.SetRootStorage(nullptr); }
    void ReadHeader();
    void WriteHeader();
    void ReadAttributes();
    void WriteAttributes();
    void ReadImageViews();
    void WriteImageViews();
    void ReadHeightSettings();
    void WriteHeightSettings();
    HRESULT OpenWritableJobFile(const QString& path, StoragePtr* storage);
    QString MakeTemporaryFile();
    void ThrowSaveFailure(HRESULT hr);
    // The open job's name as the function makes it of the path; "<untitled>" while untitled.
    CStringW NameOfJob(CStringW (*nameOfPath)(const CStringW&)) const;
    void ApplyNewJobParameters(int flags, const NewJobParameters* parameters);

    // Records of other topics that the root streams carry: the aspect-ratio settings at the
    // end of "@Attributes" and in "@AspectRatios", the products and the offer.
    void ReadAttributesAspectRatios(Archive& ar);
    void WriteAttributesAspectRatios(Archive& ar);
    void LoadAspectRatios();
    void SaveAspectRatios();
    void LoadProducts();
    void SaveProducts();
    void ResetProducts();
    void LoadOffer();
    void SaveOffer();
    void ResetOffer();

    // What a new job takes from its workspace and the program's defaults, and the colour
    // spaces of the image types.
    void SetUpNewJob(bool applyDesigns, bool empty);
    void ApplyDefaultColorSpaces(bool newJob);
    void SetUpDesigns();

    // The topics, in the order of the file.
    void LoadImages();
    void SaveImages();
    void ResetImages();
    void LoadDetails();
    void SaveDetails();
    void ResetDetails();
    void LoadCustomers();
    void SaveCustomers();
    void ResetCustomers();
    void LoadNotes();
    void SaveNotes();
    void ResetNotes();
    void LoadGraphics();
    void SaveGraphics();
    void ResetGraphics();
    void LoadMasks();
    void SaveMasks();
    void ResetMasks();
    void LoadBackgrounds();
    void SaveBackgrounds();
    void ResetBackgrounds();
    void LoadOrders();
    void SaveOrders();
    void ResetOrders();
    void LoadPackages();
    void SavePackages();
    void ResetPackages();
    void LoadPayments();
    void SavePayments();
    void ResetPayments();
    void LoadGroups();
    void SaveGroups();
    void ResetGroups();
    void SaveColorProfiles();
    void ResetColorProfiles();
    void RebuildGraphicReferences();
    void PurgeUnusedGraphics();

    CStringW m_path;          // empty while untitled
    CStringW m_temporaryPath; // the file of an untitled job
    bool m_open = false;
    GUID m_gid;
    CStringW m_key;
    DWORD m_fileGeneration = 0;
    CJobStampInfo m_created;
    CJobStampInfo m_saved;

    // "@Header": the form it was read in, written back the same way.
    WORD m_headerSchema = 0x0100;
    DWORD m_headerReserved = 0;  // major 2 only
    WORD m_headerReserved2 = 0;

    // "@Attributes"
    CStringW m_workspaceCode;
    CStringW m_templatesFolder;
    CStringW m_compositeGroupsTemplatesFolder;
    CStringW m_traditionalGroupsTemplatesFolder;
    CStringW m_jobTemplatesFolder;
    bool m_indexedImages = false;
    bool m_primaryImageFirst = false;
    bool m_monitorMismatched = false;
    DWORD m_finalBitmapBudget = 0;
    DWORD m_draftSize = 0;
    // The tail of "@Attributes", replaced by "@AspectRatios" when the file has it.
    CAspectRatioList m_aspectRatios;

    // "@ImageViews": crop views by code, codes compared without case.
    struct NoCaseLess {
        bool operator()(const CStringW& a, const CStringW& b) const;
    };
    std::map<CStringW, CObjectID, NoCaseLess> m_imageViews;

    // "@HeightSettings"
    HeightSettings m_heightSettings;

    // "@Notes"
    CStringW m_notes;
    bool m_notesChanged = false;

    // What the parts share of the store, then the parts: the detail setup and the people of
    // "@Details", and the match table of "@Details/@Match".
    CWkzStoreContext m_context{*this};
    CDetailsWkz m_details{m_context};
    CPeopleWkz m_people{m_context, m_details};
    CMatchWkz m_match{m_context};

    std::recursive_mutex m_imageLock;
    DocumentImageCache m_imageCache;
};

// Makes opening a path that is not an "SQL:" path build a job-file store in every document.
void InstallJobFileStore();
