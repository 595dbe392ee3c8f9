#pragma once

// The job-file store: a job kept in one WKZ job file, a compound file. The store holds the
// whole job in memory while it is open: each topic loads its streams into members of the
// store when the job is opened and writes them back when it is saved. The file is open
// transacted with write sharing denied, so everything written between two saves reaches
// the disk only at the save's commit; elements of the file that no topic writes are never
// touched and survive save, save as, copy and compact as they are.
//
// A topic's loader, saver and reset are members of this class defined in the topic's own
// store file; the container calls them in a fixed order.

#include "document/core/documentpending.h"
#include "document/core/imagecache.h"
#include "document/core/jobinfo.h"
#include "document/core/peopletypes.h"
#include "document/resources/aspectratios.h"
#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>

class Archive;

// The modified flag of a document kept in a file: false when built, set by every change,
// cleared when the document is saved.
class CDirty {
public:
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty = true) { m_dirty = dirty; }

private:
    bool m_dirty = false;
};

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

// Whether the storage holds a stream or a sub-storage of the name (tried by opening it for
// reading); a null storage raises E_POINTER.
bool StorageHasStream(IStorage* storage, const QString& name);
bool StorageHasSubStorage(IStorage* storage, const QString& name);
// Removes an element; S_FALSE for a null storage.
HRESULT DestroyStorageElement(IStorage* storage, const QString& name);

class CTheDocumentWKZ : public CTheDocumentPending, public CDirty {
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

    // What the topic loaders and savers work with.
    const StoragePtr& GetRootStorage() const { return m_root; }
    // The named sub-storage or stream of the parent, opened for reading on a read-only job
    // and for writing otherwise; a missing element is created when asked and the job is not
    // read-only. Raises CMyException for a missing element that is not created, for any
    // other failure, and E_POINTER for a null parent.
    StoragePtr OpenStorage(const StoragePtr& parent, const QString& name, bool create);
    StreamPtr OpenStream(const StoragePtr& parent, const QString& name, bool create);
    // Held by the image code around every access to the image storages.
    std::recursive_mutex& GetImageLock() { return m_imageLock; }
    DocumentImageCache& GetImageCache() { return m_imageCache; }

private:
    // The container
    void LoadJobFile();
    void SaveJobFile();
    void ResetJobFile();
    void ReleaseRoot() { m_root.reset(); }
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

    StoragePtr m_root;
    CStringW m_path;          // empty while untitled
    CStringW m_temporaryPath; // the file of an untitled job
    bool m_open = false;
    bool m_readOnly = false;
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

    std::recursive_mutex m_imageLock;
    DocumentImageCache m_imageCache;
};

// Makes opening a path that is not an "SQL:" path build a job-file store in every document.
void InstallJobFileStore();
