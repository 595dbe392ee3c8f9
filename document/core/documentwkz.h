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

#include "document/core/jobdesigns.h"
#include "document/core/documentpending.h"
#include "document/details/detailswkz.h"
#include "document/groups/groupswkz.h"
#include "document/images/imageattributeswkz.h"
#include "document/images/imagecache.h"
#include "document/images/imagelistswkz.h"
#include "document/images/imageswkz.h"
#include "document/match/matchanswers.h"
#include "document/match/matchwkz.h"
#include "document/orders/customerswkz.h"
#include "document/orders/orderswkz.h"
#include "document/orders/preorderswkz.h"
#include "document/resources/backgroundswkz.h"
#include "document/resources/colorprofileswkz.h"
#include "document/resources/graphicswkz.h"
#include "document/resources/maskswkz.h"
#include "document/orders/offerwkz.h"
#include "document/orders/packageswkz.h"
#include "document/orders/paymentswkz.h"
#include "document/people/peoplewkz.h"
#include "document/resources/aspectratios.h"
#include "document/store/jobinfo.h"
#include "document/store/peopletypes.h"
#include "document/store/storeops.h"
#include "document/store/wkzstorecontext.h"
#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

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
constexpr const char* Saving = "Saving file ... please wait.";                     // 900
constexpr const char* Compacting = "Compacting file ... please wait.";             // 899
constexpr const char* CompactUntitled =
    "This job has not been saved to a file yet, so there is nothing to compact. Save the job "
    "first (File > Save As), then choose Close & Compact.";
} // namespace JobFileText

// The stream names of the root storage.
namespace JobFileStream {
inline QString Header() { return QStringLiteral("@Header"); }
inline QString Attributes() { return QStringLiteral("@Attributes"); }
inline QString AspectRatios() { return QStringLiteral("@AspectRatios"); }
inline QString ImageViews() { return QStringLiteral("@ImageViews"); }
inline QString Products() { return QStringLiteral("@Products"); }
inline QString Offer() { return QStringLiteral("@Offer"); }
inline QString Notes() { return QStringLiteral("@Notes"); }
} // namespace JobFileStream

// What the people tables of the store interface are forwarded to: the people part, and the
// answers about the matches of its subjects, families and folders and about unphotographed
// subjects, which the shared match answers give over the match part.
class CWkzPeopleTopic : public CPeopleWkz, public CMatchKindAnswers {
public:
    CWkzPeopleTopic(CWkzStoreContext& context, CDetailsWkz& details, CMatchWkz& match)
        : CPeopleWkz(context, details), CMatchKindAnswers(match, context.GetStore())
    {
    }
};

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

    // The job's lifecycle and identity, its settings, notes and caches: what every store
    // answers itself (documentwkz.cpp, jobnoteswkz.cpp), and the lifecycle operations with
    // a default answer that a job file answers its own way.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_OVERRIDE(__VA_ARGS__)
#include "document/store/ops/lifecycle.def"
#include "document/store/ops/settings.def"
#include "document/store/ops/notes.def"
#include "document/store/ops/caches.def"
#include "document/store/ops/end.def"
    bool SaveFile() override;
    bool SaveFileAs() override;
    bool CloseFile() override;
    bool CompactFile() override;
    bool DeleteJob() override;
    bool SaveCopyAs(const CStringW& path) override;
    // A job file keeps pre-order sets as an SQL job does (its "@Orders" storage).
    bool SupportsOrderSets() override { return true; }

    // Images: the settings the job file keeps for them
    int GetDraftImageSize(int imageType) override;
    bool GetPrimaryImageFirst() override;
    // Whether mismatched faces are signalled: a job attribute.
    bool GetMonitorMismatched() override { return m_monitorMismatched; }
    void SetMonitorMismatched(bool monitor) override;
    void ResetBitmapCache(CDraftChromaKeyProvider* provider) override;

    // Records, numbers, pictures and files of images: the image records part's.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_images, __VA_ARGS__)
#include "document/store/ops/images.def"
#include "document/store/ops/imagepictures.def"
#include "document/store/ops/imagetype.def"
#include "document/store/ops/imagesize.def"
#include "document/store/ops/imagecontent.def"
#include "document/store/ops/imagefilenames.def"
#include "document/store/ops/imagenumbers.def"
#include "document/store/ops/imagelinks.def"
#include "document/store/ops/imagefiles.def"
#include "document/store/ops/imageinserts.def"
#include "document/store/ops/end.def"
#define STORE_OP(...) STORE_OVERRIDE(__VA_ARGS__)
#include "document/store/ops/imagepaths.def"
    CImagesWkz& GetImages() { return m_images; }

    // Crop views, crop, colour, chroma key, rotation, marks and status of images, their
    // detail values and retouches, and the switches of their masks and backgrounds: the
    // image attributes part's. The links between images and folders: the people part's.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_imageAttributes, __VA_ARGS__)
#include "document/store/ops/imageattributes.def"
#include "document/store/ops/imagedetails.def"
#include "document/store/ops/imageretouches.def"
#include "document/store/ops/imagemasks.def"
#include "document/store/ops/end.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_peopleTopic, __VA_ARGS__)
#include "document/store/ops/imagefolders.def"
    CImageAttributesWkz& GetImageAttributes() { return m_imageAttributes; }

    // Folders, subjects, family sets and families, and their whole-record inserts: the
    // people topic's. Detail fields, tag sets and the job's own values and tags: the
    // details part's. The entries of the match table by object: the match part's.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_peopleTopic, __VA_ARGS__)
#include "document/store/ops/people.def"
#include "document/store/ops/folders.def"
#include "document/store/ops/foldermatches.def"
#include "document/store/ops/subjects.def"
#include "document/store/ops/subjectmatches.def"
#include "document/store/ops/subjectids.def"
#include "document/store/ops/unphotographed.def"
#include "document/store/ops/heights.def"
#include "document/store/ops/familysets.def"
#include "document/store/ops/families.def"
#include "document/store/ops/familymatches.def"
#include "document/store/ops/familyids.def"
#include "document/store/ops/inserts.def"
#include "document/store/ops/end.def"
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_details, __VA_ARGS__)
#include "document/store/ops/detailfields.def"
#include "document/store/ops/jobdetails.def"
#include "document/store/ops/end.def"
    // The match table, the poses and the primary images: the match part's.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_match, __VA_ARGS__)
#include "document/store/ops/match.def"
#include "document/store/ops/imageposes.def"
#include "document/store/ops/end.def"

    // The detail setup of a new job: lists shared, tag sets copied, every field given an id.
    void SetDetailsSetup(const CDetailsSetup& setup) { m_details.SetDetailsSetup(setup); }
    // The parts, for the store's own code; their changes go through the store's operations.
    CDetailsWkz& GetDetails() { return m_details; }
    CPeopleWkz& GetPeople() { return m_peopleTopic; }
    CMatchTable& GetMatchTable() { return m_match.GetTable(); }
    CImageListsWkz& GetImageLists() { return m_imageLists; }

    // The products and the offer with its package look-ups: the offer part's. The price
    // list: the packages part's. Payment marks: the payments part's. Customers: the
    // customers part's.
#define STORE_OP(...) STORE_FORWARD_TO(m_offer, __VA_ARGS__)
#include "document/store/ops/offer.def"
#define STORE_OP(...) STORE_FORWARD_ALL_TO(m_offer, __VA_ARGS__)
#include "document/store/ops/offerlookups.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_packages, __VA_ARGS__)
#include "document/store/ops/packages.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_payments, __VA_ARGS__)
#include "document/store/ops/payments.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_customers, __VA_ARGS__)
#include "document/store/ops/customers.def"

    // The group pages: the groups part's.
#define STORE_OP(...) STORE_FORWARD_TO(m_groups, __VA_ARGS__)
#include "document/store/ops/groups.def"

    // Orders, their identification and summary texts, and retouch requests and marks: the
    // orders part's. Pre-order sets, pre-orders and the products ordered for an object: the
    // pre-orders part's, which leaves the package check and the processing to the interface.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_orders, __VA_ARGS__)
#include "document/store/ops/orders.def"
#include "document/store/ops/orderidentify.def"
#include "document/store/ops/orderitems.def"
#include "document/store/ops/ordertexts.def"
#include "document/store/ops/retouches.def"
#include "document/store/ops/retouchmarks.def"
#include "document/store/ops/end.def"
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(m_preOrders, __VA_ARGS__)
#include "document/store/ops/ordersets.def"
#include "document/store/ops/preorders.def"
#include "document/store/ops/orderedproducts.def"
#include "document/store/ops/preorderprice.def"
#include "document/store/ops/end.def"

    // Backgrounds, masks, graphics and the colour spaces of the image types: their parts'.
#define STORE_OP(...) STORE_FORWARD_TO(m_backgrounds, __VA_ARGS__)
#include "document/store/ops/backgrounds.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_masks, __VA_ARGS__)
#include "document/store/ops/masks.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_graphics, __VA_ARGS__)
#include "document/store/ops/graphics.def"
#define STORE_OP(...) STORE_FORWARD_TO(m_colorProfiles, __VA_ARGS__)
#include "document/store/ops/colorprofiles.def"

    // Aspect ratios: one list, answered for every image type
#define STORE_OP(...) STORE_OVERRIDE_ALL(__VA_ARGS__)
#include "document/store/ops/aspectratios.def"

    // The "File Properties" sheet over the job's numbering, primary image, bitmap sizes and
    // workspace (jobpropertieswkz.cpp).
    void EditProperties(QWidget* parent) override;

    // Templates folder
    void SetTemplatesFolder(const CStringW& folder) override;
    const CStringW& GetTemplatesFolderRef() override;

    // Job attributes
    int GetFileGeneration() override;
    CJobStampInfo GetCreatedInfo() override;
    CJobStampInfo GetSavedInfo() override;
    CStringW GetWorkspaceCode() override;
    CStringW GetTemplatesFolder() override;
    CDesigns* GetOrCreateDesigns() override;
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
    HRESULT OpenWritableJobFile(const QString& path, StoragePtr* storage);
    QString MakeTemporaryFile();
    void ThrowSaveFailure(HRESULT hr, const QString& file);
    // The open job's name as the function makes it of the path; "<untitled>" while untitled.
    CStringW NameOfJob(CStringW (*nameOfPath)(const CStringW&)) const;
    void ApplyNewJobParameters(int flags, const NewJobParameters* parameters);
    // A new or opened job is unmodified; sends the event, the queue selection and, when the
    // job changed it, the templates folder.
    void JobReady(Event&& event, const CStringW& previousTemplatesFolder);

    // Records of other topics that the root streams carry: the aspect-ratio settings at the
    // end of "@Attributes" and in "@AspectRatios", the products and the offer.
    void ReadAttributesAspectRatios(Archive& ar);
    void WriteAttributesAspectRatios(Archive& ar);
    void LoadAspectRatios();
    void SaveAspectRatios();

    // What a new job takes from its workspace and the program's defaults, and the colour
    // spaces of the image types.
    // The workspace's own resources where it has them (none: the defaults throughout).
    void SetUpNewJob(bool applyDesigns, bool empty, const class CWorkspace* workspace = nullptr);
    void ApplyDefaultColorSpaces(bool newJob);
    // The designs of the job's workspace (the defaults without one) and of the job's own
    // templates folder, given or the one beside the file.
    void SetUpDesigns();
    void SetUpDesigns(const CStringW& jobFolder);
    // The opened job's workspace; one the workspaces no longer know is said (the defaults
    // stand in for it, the job keeps its code).
    void CheckOpenedWorkspace();

    // One part of the file as the container loads, saves and resets it; a step left empty
    // does nothing in that action.
    struct FilePart {
        std::function<void()> load;
        std::function<void()> save;
        std::function<void()> reset;
    };
    // The parts in the order of the file, which is the order of every action
    // (documentwkztopics.cpp).
    std::vector<FilePart> FileParts();
    // The job's own notes ("@Notes", jobnoteswkz.cpp).
    void LoadNotes();
    void SaveNotes();
    void ResetNotes();
    // The pictures' part of StripImagePaths: each picture path becomes its file name.
    void StripImageListPaths();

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


    // "@Notes"
    CStringW m_notes;
    bool m_notesChanged = false;

    // What the parts share of the store, then the parts: the detail setup and the people of
    // "@Details", and the match table of "@Details/@Match".
    CWkzStoreContext m_context{*this};
    CDetailsWkz m_details{m_context};
    CMatchWkz m_match{m_context};
    CWkzPeopleTopic m_peopleTopic{m_context, m_details, m_match};
    // The image lists and crop views ("@Images-*/@List", "@ImageViews"), shared by the image
    // parts below.
    CImageListsWkz m_imageLists;
    std::recursive_mutex m_imageLock;
    DocumentImageCache m_imageCache;
    // The image records and their pictures ("@Images-*").
    CImagesWkzJob MakeImagesJob();
    CImagesWkz m_images{m_context, m_imageLists, m_imageCache, m_imageLock, MakeImagesJob()};

    CImageAttributesWkz m_imageAttributes{m_context, m_imageLists, m_imageCache, [this](int imageType) {
        const CImageTrim& trim = GetAspectRatios(imageType).ImageTrim;
        return ImageTrimSides{trim.IsOn, trim.X, trim.Y};
    }};

    // The products and offer ("@Products", "@Offer"), the price list ("@Packages"), the
    // payment marks ("@Payments") and the customers ("@Customers2").
    COfferWkz m_offer{m_context};
    CPackagesWkz m_packages{m_context};
    CPaymentsWkz m_payments{m_context};
    CCustomersWkz m_customers{m_context};
    COrdersWkz m_orders{m_context, &m_peopleTopic.items};
    CPreOrdersWkz m_preOrders{m_context, m_orders};

    // The group pages ("#Group").
    CGroupsWkz m_groups{m_context, m_peopleTopic};

    // The backgrounds ("@Backgrounds"), masks ("@Masks"), graphics ("@Graphics") and the
    // colour spaces of the image types ("@ICM").
    CBackgroundsWkz m_backgrounds{m_context};
    CMasksWkz m_masks{m_context};
    CGraphicsWkz m_graphics{m_context};
    CColorProfilesWkz m_colorProfiles{m_context};
    // Installs the hooks the graphics part asks of the image part and the options.
    void InstallGraphicHooks();

    DesignsHolder m_designs;
};

// Makes opening a path that is not an "SQL:" path build a job-file store in every document.
void InstallJobFileStore();
