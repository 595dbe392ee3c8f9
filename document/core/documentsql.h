#pragma once

// The SQL store: a job kept in the job database that several workstations share. The
// store keeps at most one job open; it answers from the database through its statement
// cache and from caches that a reset empties. A job has a scope (season, workspace,
// account) that selects the scoped settings rows that apply to it, folder lists read from
// `Paths`, and an auxiliary database for bulky derived data (the companion "<db>_aux"
// database on the server, or a local ".auxiliary" file).
//
// Changes to image settings and match moves are queued and written by a deferred flush:
// 100 ms after the last change, then every 10 ms until nothing is left; closing, freezing,
// refreshing and destroying the store write what is still queued.
//
// The store is a shell over topic parts, each made over the store's context
// (document/store/sqlstorecontext.h), which the store implements: details (CDetailsSql),
// people (CPeopleSql), matches (CMatchSql) and images (the record cache CImageRecordsSql
// shared by CImagesSql, CImagePicturesSql and CImageAttributesSql). The operations of those topics are forwarded
// to the parts from the operation tables (below); documentsqlparts.cpp forwards the store's
// own operations of those topics, which the interface lacks. The rest of what is the
// store's own is defined here and in documentsqljob.cpp, documentnotessql.cpp,
// jobpathssql.cpp, auxiliary.cpp, jobpropertiessql.cpp and openobjectjob.cpp.

#include "document/core/jobdesigns.h"
#include "document/core/documentpending.h"
#include "document/groups/groupssql.h"
#include "document/images/imageattributessql.h"
#include "document/images/imagecache.h"
#include "document/images/imagepicturessql.h"
#include "document/images/imagerecordssql.h"
#include "document/images/imagessql.h"
#include "document/details/detailssql.h"
#include "document/match/matchsql.h"
#include "document/orders/customerssql.h"
#include "document/orders/offer.h"
#include "document/orders/offersql.h"
#include "document/orders/packagessql.h"
#include "document/orders/orderedproductssql.h"
#include "document/orders/orderidentifysql.h"
#include "document/orders/orderssql.h"
#include "document/orders/ordertextssql.h"
#include "document/orders/paymentssql.h"
#include "document/orders/preorderssql.h"
#include "document/orders/retouchessql.h"
#include "document/people/peoplesql.h"
#include "document/resources/aspectratiossql.h"
#include "document/resources/backgroundssql.h"
#include "document/resources/colorprofilessql.h"
#include "document/resources/graphicssql.h"
#include "document/resources/maskssql.h"
#include "document/store/jobinfo.h"
#include "document/store/sqlstorecontext.h"
#include "document/store/storeops.h"
#include "foundation/event.h"
#include "sql/scope.h"
#include "sql/statementcache.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace sql {
class Server;
}

struct CSqlJobChoice;

// What the people tables of the store interface are forwarded to: the people part, and the
// answers about the matches of its subjects, families and folders and about unphotographed
// subjects, which the shared match answers give over the match part.
class CSqlPeopleTopic : public CPeopleSql, public CMatchKindAnswers {
public:
    CSqlPeopleTopic(CSqlStoreContext& context, CMatchSql& match)
        : CPeopleSql(context), CMatchKindAnswers(match, context.Store())
    {
    }
};

// The scope conditions of the settings tables (sql/scope.h), as the store's code names them.
using sql::BuildScopeCondition;
using sql::BuildScopeKeyCondition;
// The draft size of an image type when the application has none: 512 KB for group images
// (-1), 64 KB for every other type.
int GetDefaultDraftImageSize(int imageType);
// For an SQL job (store type 1) the setup defined for all jobs of the database; otherwise
// the default setup of new job files.
CDetailsSetup GetDefaultDetailsSetup(int storeType);

class CTheDocumentSQL : public CTheDocumentPending {
    Q_OBJECT

public:
    using CStatementCache = sql::StatementCache;
    class Auxiliary; // auxiliary.h

    // The code and description of a scope object, read once until the next reset.
    struct CodeText {
        CStringW code;
        CStringW description;
        bool stale = true;
    };
    // A preview size of an image type with its encoding quality.
    struct ImageSize {
        int size = 0;
        int quality = 0;
        bool operator==(const ImageSize& other) const { return size == other.size && quality == other.quality; }
    };
    // One queued write of the deferred flush; raises the database's error when it fails.
    using DeferredWrite = CSqlStoreContext::DeferredWrite;

    // The open flags that the store tests.
    enum OpenFlags : int {
        OpenNoColorSpaces = 0x4,
        OpenTemplates = 0x8,
        OpenNoAuxiliary = 0x10,
    };

    CTheDocumentSQL(std::shared_ptr<sql::Server> connection, CTheDocument* owner);
    ~CTheDocumentSQL() override;

    // Information fields of the job: the scope codes and descriptions in mode 0.
    bool GetFileInfo(const CStringW& field, VARIANT& value, int mode) override;

    // Job lifecycle and identity
    bool NewFile(const CStringW* path, int flags, const NewJobParameters* parameters,
                 bool loadTemplates) override;
    bool OpenFile(const CStringW& path, int flags) override;
    bool ReopenFile(int flags) override;
    bool SaveFile() override;
    bool SaveFileAs() override;
    bool CloseFile() override;
    bool CompactFile() override;
    bool DeleteJob() override;
    void SetJobActive(bool active) override;
    void Refresh() override;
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
    bool IsSqlJob() override;
    bool SupportsOrderSets() override;
    bool GetMonitorMismatched() override { return m_monitorMismatched; }
    void SetMonitorMismatched(bool monitor) override;

    // Notes
    CStringW GetJobNotes() override;
    void SetJobNotes(const CStringW& notes) override;

    // Lookups, properties, templates folder
    bool CanLookupImage() override;
    bool LookupImage() override;
    bool CanLookupSubject() override;
    bool LookupSubject() override;
    void SetTemplatesFolder(const CStringW& folder) override;
    const CStringW& GetTemplatesFolderRef() override;
    void EditProperties(QWidget* parent) override;

    // Caches
    void ReleaseCachedDraftBitmaps() override;
    void ClearGraphicCaches() override;

    // Job attributes, freezing
    CJobStampInfo GetCreatedInfo() override;
    CJobStampInfo GetSavedInfo() override;
    CStringW GetTemplatesFolder() override;
    CDesigns* GetOrCreateDesigns() override;
    CStringW GetCompositeGroupsTemplatesFolder() override;
    CStringW GetTraditionalGroupsTemplatesFolder() override;
    void FreezeFile(int kind) override;

    // The store's own lifecycle operations
    bool OpenJob(int jobId, int flags);
    // The "SQL:" path of a job; empty when there is none.
    CStringW GetJobPath(int jobId);
    // The "SQL:" path (with the given key) and the id of the job with the key; empty and 0.
    std::pair<CStringW, int> FindJobByKey(const CStringW& key);
    // Forgets everything loaded, without touching the job's identity (id, name, scope, open)
    // or its auxiliary database: a job read afresh keeps where its previews go.
    void ResetCaches();

    // Scope of the job
    int GetJobId() const { return m_jobId; }
    int GetSeasonId() const { return m_seasonId; }
    int GetWorkspaceId() const { return m_workspaceId; }
    int GetAccountId() const { return m_accountId; }
    int GetOfferId() const { return m_offerId; }
    void SetOfferId(int offer) { m_offerId = offer; }
    // The job's "MonitorMismatched" setting as the open read it.
    bool IsMonitoringMismatched() const { return m_monitorMismatched; }
    CStringW LookupCodeDescription(const char* kind, int id, CodeText& text, bool description);
    CStringW GetAccountText(bool description);
    CStringW GetWorkspaceText(bool description);
    CStringW GetSeasonText(bool description);
    CStringW GetOfferText(bool description);

    // Paths and names
    // The full path of the first existing file of the name in the job's auxiliary folders.
    CStringW FindFileInPaths(const CStringW& fileName);
    // The text with "@+", "@<jobname>" and "@<field>" filled for the job; complete is false
    // when a substitution came out empty.
    std::pair<bool, CStringW> ExpandJobPath(const CStringW& text);
    // The job name with each of  " \ / : | > < ? *  replaced by "_".
    CStringW GetFileSafeJobName();

    // Job folder lists (jobpathssql.cpp)
    void LoadJobFolders(bool loadTemplates);
    void ClearJobFolders();
    const QStringList& GetImageFolders() const { return m_imageFolders; }
    const QStringList& GetGraphicFolders() const { return m_graphicFolders; }
    const QStringList& GetBackgroundFolders() const { return m_backgroundFolders; }
    const QStringList& GetTemplateFolders() const { return m_templateFolders; }

    // Auxiliary database (auxiliary.cpp)
    bool CreateAuxiliary(const CStringW& name, const CStringW& path, int subSample);
    bool LoadAuxiliary(const CStringW& name, const CStringW& path);
    void WriteImageSizes(Auxiliary& auxiliary, int imageType, int subSample);
    // A new accessor, or null while the job has no auxiliary database.
    std::unique_ptr<Auxiliary> OpenAuxiliary(bool writable, bool create);
    bool HasAuxiliary() const { return m_auxiliaryConfigured; }
    // The job has no auxiliary database (none chosen yet, or the job closed).
    void ForgetAuxiliary();
    const CStringW& GetAuxiliaryName() const { return m_auxiliaryName; }
    const CStringW& GetAuxiliaryPath() const { return m_auxiliaryPath; }
    // The preview sizes of an image type, ascending.
    std::vector<ImageSize> GetImageSizes(int imageType) const;

    // Job properties (jobpropertiessql.cpp): stores what the properties form of the job
    // dialog answered; the window's caption follows a new name.
    void ApplyProperties(const CSqlJobChoice& choice, QWidget* window);

    // Opening the job of an object (openobjectjob.cpp)
    bool SelectJob(int jobId);
    bool GoToImage(const CObjectID& image);
    bool GoToSubject(const CObjectID& subject);
    bool GoToOrder(const CStringW& orderKey);
    int GetJobOfImage(const CObjectID& image);
    int GetJobOfSubject(const CObjectID& subject);
    int GetJobOfOrder(const CStringW& orderKey);

    // Deferred writing, queued in the parts' context (CSqlStoreContext): the match changes
    // first, then the changes of one image per step. Each queue call schedules the flush.
    void QueueMatchChange(DeferredWrite write);
    void QueueImageChange(const CObjectID& image, DeferredWrite write);
    bool HasPendingChanges() const;
    // False while a queued image change is being written.
    bool IsDeferringImageChanges() const;
    static void FlushDeferredChanges(CTheDocumentSQL* store);
    static void CancelDeferredFlush(CTheDocumentSQL* store);
    static bool IsFlushScheduled(const CTheDocumentSQL* store);
    // One pass of the flush as its timer runs it: nothing before the time is due.
    static void RunDeferredFlush();

    // The topics of the parts: details (CDetailsSql), subjects, families and folders with
    // the answers about their matches (CSqlPeopleTopic), and matches (CMatchSql). Each
    // operation of a table that the stores answer goes to the part.
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(*m_people, __VA_ARGS__)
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
#define STORE_OP(...) STORE_FORWARD_TO(*m_details, __VA_ARGS__)
#include "document/store/ops/detailfields.def"
#include "document/store/ops/jobdetails.def"
#include "document/store/ops/end.def"
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(*m_match, __VA_ARGS__)
#include "document/store/ops/match.def"
#include "document/store/ops/imageposes.def"
#include "document/store/ops/end.def"

    // Images: records, numbers and files (CImagesSql), their pictures (CImagePicturesSql),
    // and their attributes with the masks and backgrounds of images (CImageAttributesSql).
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(*m_images, __VA_ARGS__)
#include "document/store/ops/images.def"
#include "document/store/ops/imagetype.def"
#include "document/store/ops/imagecontent.def"
#include "document/store/ops/imagenumbers.def"
#include "document/store/ops/imagelinks.def"
#include "document/store/ops/imageinserts.def"
#include "document/store/ops/end.def"
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(*m_pictures, __VA_ARGS__)
#include "document/store/ops/imagepictures.def"
#include "document/store/ops/imagesize.def"
#include "document/store/ops/imagefilenames.def"
#include "document/store/ops/imagefiles.def"
#include "document/store/ops/end.def"
#define STORE_OP(...) STORE_OVERRIDE(__VA_ARGS__)
#include "document/store/ops/imagepaths.def"
    void ResetBitmapCache(CDraftChromaKeyProvider* provider) override;
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(*m_imageAttributes, __VA_ARGS__)
#include "document/store/ops/imageattributes.def"
#include "document/store/ops/imagedetails.def"
#include "document/store/ops/imageretouches.def"
#include "document/store/ops/imagemasks.def"
#include "document/store/ops/end.def"
    // Links between images and folders are kept by job files only: an SQL job has none to
    // answer, and a link given to it (a merge from a job file) is not kept.
    void SetImageFolder(const CObjectID&, const CObjectID&) override {}
    bool HasImageFolder(const CObjectID&) override { return false; }
    CObjectID GetImageFolder(const CObjectID&) override { return CObjectID(); }
    QList<CObjectID> GetImagesAssignedToFolder(const CObjectID&) override { return {}; }
    void SetFolderImage(const CObjectID&, const CObjectID&) override {}
    bool HasFolderImage(const CObjectID&) override { return false; }
    CObjectID GetFolderImage(const CObjectID&) override { return CObjectID(); }
    bool IsFolderImage(const CObjectID&) override { return false; }
    CObjectID GetFolderOfFolderImage(const CObjectID&) override { return CObjectID(); }
    // The job's settings for its images: the draft budget follows the preview-size setting
    // of the type (documentsqlpictures.cpp).
    int GetDraftImageSize(int imageType) override;
    bool CanEditImagePreviews() override { return true; }
    // "Image Preview" for the kind; on OK the size chosen becomes the kind's preview size.
    bool EditImagePreviews(int imageType) override;
    // A new preview size (KiB, 0 none) for the type empties the picture cache and says so with
    // ImageDraftSizeChanged; the size the type already has changes nothing.
    void ApplyImagePreviewSetting(int setting, int imageType);
    bool GetPrimaryImageFirst() override { return IsPrimaryImageFirst(); }

    // The products and the offer with its package look-ups (COfferSql), the price list
    // (CPackagesSql), payment marks (CPaymentsSql), customers (CCustomersSql) and the
    // aspect ratios with trims and head guides (CAspectRatiosSql).
#define STORE_OP(...) STORE_FORWARD_TO(*m_offer, __VA_ARGS__)
#include "document/store/ops/offer.def"
#define STORE_OP(...) STORE_FORWARD_ALL_TO(*m_offer, __VA_ARGS__)
#include "document/store/ops/offerlookups.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_packages, __VA_ARGS__)
#include "document/store/ops/packages.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_payments, __VA_ARGS__)
#include "document/store/ops/payments.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_customers, __VA_ARGS__)
#include "document/store/ops/customers.def"

    // The group pages (CGroupsSql).
#define STORE_OP(...) STORE_FORWARD_TO(*m_groups, __VA_ARGS__)
#include "document/store/ops/groups.def"

    // Orders (COrdersSql), the identification of downloaded items (COrderIdentifySql), their
    // summary texts (COrderTextsSql), retouch requests and marks (CRetouchesSql), pre-order
    // sets, pre-orders and their processing (CPreOrdersSql) and the templates and options
    // ordered for an object (COrderedProductsSql).
#define STORE_OP(...) STORE_FORWARD_TO(*m_orders, __VA_ARGS__)
#include "document/store/ops/orders.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_orderIdentify, __VA_ARGS__)
#include "document/store/ops/orderidentify.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_orders, __VA_ARGS__)
#include "document/store/ops/orderitems.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_orderTexts, __VA_ARGS__)
#include "document/store/ops/ordertexts.def"
#define STORE_OP_KEEP
#define STORE_OP(...) STORE_FORWARD_TO(*m_retouches, __VA_ARGS__)
#include "document/store/ops/retouches.def"
#include "document/store/ops/retouchmarks.def"
#include "document/store/ops/end.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_preOrders, __VA_ARGS__)
#include "document/store/ops/ordersets.def"
#define STORE_OP(...) STORE_FORWARD_ALL_TO(*m_preOrders, __VA_ARGS__)
#include "document/store/ops/preorders.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_preOrders, __VA_ARGS__)
#include "document/store/ops/preorderprice.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_orderedProducts, __VA_ARGS__)
#include "document/store/ops/orderedproducts.def"
    // Order keys are unique over every job of the database: a scanned order key may name
    // another job's order (openobjectjob.cpp).
    bool OrderKeyExists(const CStringW& orderKey);
    // A scanned key: the subject, else the image, else the order of any job that has it,
    // opened as GoToSubject, GoToImage and GoToOrder do; false when none has it.
    bool OpenScannedKey(const CStringW& key);
#define STORE_OP(...) STORE_FORWARD_ALL_TO(*m_aspectRatios, __VA_ARGS__)
#include "document/store/ops/aspectratios.def"

    // Backgrounds (CBackgroundsSql), masks (CMasksSql), graphics (CGraphicsSql) and the
    // colour spaces of the image types (CColorProfilesSql).
#define STORE_OP(...) STORE_FORWARD_TO(*m_backgrounds, __VA_ARGS__)
#include "document/store/ops/backgrounds.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_masks, __VA_ARGS__)
#include "document/store/ops/masks.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_graphics, __VA_ARGS__)
#include "document/store/ops/graphics.def"
#define STORE_OP(...) STORE_FORWARD_TO(*m_colorProfiles, __VA_ARGS__)
#include "document/store/ops/colorprofiles.def"
    // Gives both image types the program's default colour space (a new job), or those that
    // have none (an opened job).
    void ApplyDefaultColorSpaces(bool newJob);
    // The full path of a picture file the job's image search finds for a stored path
    // (documentgraphics.cpp).
    CStringW FindGraphicImageFile(const CStringW& path);

    // The details and people parts themselves, for what the store does beside its interface:
    // the field definitions and tags of every scope, the storage split of a field set, and
    // finding an object of any job by its key.
    CDetailsSql& Details() { return *m_details; }
    CPeopleSql& People() { return *m_people; }
    // Forgets the people, matches, details and images read so far (ResetCaches calls it).
    void ResetPeopleCaches();
    // Empties the index of families by identifying text and marks it stale.
    void ResetFamilyIdIndex();
    // The cached match entry of an image (an empty entry when it has none).
    MatchEntry GetMatchEntry(const CObjectID& image);

    // The image parts, for the store's own code; their changes go through the operations.
    CImageRecordsSql& GetImageRecords() { return *m_imageRecords; }
    CImagesSql& GetImages() { return *m_images; }
    CImagePicturesSql& GetImagePictures() { return *m_pictures; }
    CImageAttributesSql& GetImageAttributes() { return *m_imageAttributes; }
    CMatchSql& GetMatch() { return *m_match; }

    // What every statement of the store goes through.
    CStatementCache& Statements() { return *m_statements; }
    const std::shared_ptr<sql::Server>& Connection() const { return m_statements->GetConnection(); }

private:
    class PartContext;

    // Drops what is queued and the image attributes' pending values.
    void DropPendingChanges();
    // Writes what is queued before the job closes, on a new session where the old one was
    // lost and the server answers.
    void FlushPendingBeforeClose();
    // The shared connection's server is gone: closes the job here without writing anything;
    // the job's name, or empty when none was open.
    QString CloseOnLostConnection();
    void CreateJobRows(const CStringW& name, const NewJobParameters* parameters);
    // The default values of the job's own fields, the graphic ones read from their files.
    void ApplyJobDetailDefaults();
    // What the image parts ask of the job (documentsqlimages.cpp, documentsqlpictures.cpp).
    CImagesSqlJob MakeImagesJob();
    CImagePicturesSqlJob MakePicturesJob();

    std::unique_ptr<CStatementCache> m_statements;
    int m_jobId = 0;
    int m_accountId = 0;
    int m_workspaceId = 0;
    int m_seasonId = 0;
    int m_offerId = 0;
    bool m_auxiliaryConfigured = false;
    CStringW m_auxiliaryName;
    CStringW m_auxiliaryPath;
    bool m_primaryImageFirst = false;
    bool m_monitorMismatched = false;
    CodeText m_accountText;
    CodeText m_workspaceText;
    CodeText m_seasonText;
    CodeText m_offerText;
    DocumentImageCache m_imageCache;
    std::map<int, std::vector<ImageSize>> m_imageSizes;
    CStringW m_templatesFolder;
    CStringW m_compositeGroupsTemplatesFolder;
    CStringW m_traditionalGroupsTemplatesFolder;
    CStringW m_jobName;
    CJobStampInfo m_created;
    CJobStampInfo m_saved;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_onSharedConnection = false; // listens for the loss of the program's connection
    CStringW m_selectedQueue;
    QStringList m_imageFolders;
    QStringList m_graphicFolders;
    QStringList m_backgroundFolders;
    QStringList m_templateFolders;

    // The topic parts over the store's context; made last, gone first.
    std::unique_ptr<PartContext> m_context;
    std::unique_ptr<CDetailsSql> m_details;
    std::unique_ptr<CMatchSql> m_match;
    std::unique_ptr<CSqlPeopleTopic> m_people;
    std::unique_ptr<CImageRecordsSql> m_imageRecords;
    std::unique_ptr<CImagesSql> m_images;
    std::unique_ptr<CImagePicturesSql> m_pictures;
    std::unique_ptr<CImageAttributesSql> m_imageAttributes;
    std::unique_ptr<COfferSql> m_offer;
    std::unique_ptr<CPackagesSql> m_packages;
    std::unique_ptr<CPaymentsSql> m_payments;
    std::unique_ptr<CCustomersSql> m_customers;
    std::unique_ptr<COrdersSql> m_orders;
    std::unique_ptr<COrderIdentifySql> m_orderIdentify;
    std::unique_ptr<COrderTextsSql> m_orderTexts;
    std::unique_ptr<COrderedProductsSql> m_orderedProducts;
    std::unique_ptr<CPreOrdersSql> m_preOrders;
    std::unique_ptr<CRetouchesSql> m_retouches;
    std::unique_ptr<CGroupsSql> m_groups;
    std::unique_ptr<CAspectRatiosSql> m_aspectRatios;
    std::unique_ptr<CBackgroundsSql> m_backgrounds;
    std::unique_ptr<CMasksSql> m_masks;
    std::unique_ptr<CGraphicsSql> m_graphics;
    std::unique_ptr<CColorProfilesSql> m_colorProfiles;
    // The store's own sink on its document: it opens what a scanned key names
    // (openobjectjob.cpp). Last, so that it leaves the document before the parts go.
    static std::unique_ptr<EventSink> MakeScannedKeySink(CTheDocumentSQL& store);
    std::unique_ptr<EventSink> m_scannedKeys = MakeScannedKeySink(*this);
    DesignsHolder m_designs;
};

// Makes opening an "SQL:" path build an SQL store on the GUI thread's connection in every
// document.
void InstallSqlStore();
