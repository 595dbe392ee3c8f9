#pragma once

// The document: the one object through which the program reaches the open job. It holds no
// job data of its own; the job lives in a store behind it (CTheDocumentImpl), and opening,
// creating or closing a job replaces the store, never the document. Every job operation
// forwards to the store operation of the same name. The document is also the event source
// on which every change of the job is announced, and relays the store's Qt signals.
//
// Besides the application's one main document, a few operations build a short-lived second
// document to read another job; nobody listens to it, so its store's events go nowhere.

#include "document/groups/groupmerge.h"
#include "document/orders/designkeymaps.h"
#include "document/store/colorprofilestream.h"
#include "document/store/documentimpl.h"
#include "document/store/documentsignals.h"
#include "document/people/createdstamp.h"
#include "document/people/objectssort.h"
#include "document/people/peoplehost.h"
#include "foundation/infosource.h"
#include "foundation/objectidset.h"
#include "document/images/imagetypes.h"
#include "document/store/orderobject.h"

#include <QList>
#include <QSharedPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class Faces;
struct COrderCodeLine;
struct DetailsExportOutcome;
struct CGroupCopyCounts;
class HttpClient;
class OnError;
struct HttpResponse;
class QByteArray;
class QImage;
class QMetaObject;
class QWidget;
struct MergeData;

class CTheDocument : public TheDocumentSignals, public CInfoSource, public CPeopleHost {
    Q_OBJECT

public:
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
    CTheDocumentImpl& Impl() const override;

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

    // The undo of chroma keys (documentimages.cpp). The chroma-key tools change keys through
    // SetImageChromaKey, which records each change in the current step, and then close the
    // step; undo and redo replay whole steps. At most StepCount - 1 steps can be undone.
    void RecordChromaKeyChange(const CObjectID& image, const ChromaKey& before, const ChromaKey& after);
    // Nothing when the current step holds no change.
    void CommitUndoStep();
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();

    // The detail-field lists and tag sets of the job, by object kind (the setters are the
    // store's own, forwarded).
    virtual CDetailsFields GetFileDetailFields();
    virtual CDetailsFields GetFolderDetailFields();
    virtual CDetailsFields GetItemDetailFields();
    virtual CDetailsFields GetFamilyDetailFields();
    virtual CDetailsFields GetImageDetailFields();
    virtual CDetailsTagSet GetFolderTagSet();
    virtual CDetailsTagSet GetItemTagSet();
    virtual CDetailsTagSet GetFamilyTagSet();
    virtual CDetailsTagSet GetImageTagSet();

    // Objects by reference (kind and id): 1 folder, 2 subject, 4 family, 6 image, 7 customer.
    CObjectID GetObjectFolder(const CObjectRef& object);
    bool HasObjectFolder(const CObjectRef& object);
    CStringW GetObjectKey(const CObjectRef& object);
    MatchStatus GetObjectMatchStatus(const CObjectRef& object);
    CPoseSet GetObjectImagePoses(const CObjectRef& object);
    // The label of a folder, subject, family or image; a customer's user name; empty for
    // any other kind.
    CStringW GetObjectDisplayName(const CObjectRef& object);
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
    // False for a command of the document whose handler the program installs from above and
    // has not installed: the menus show it grey whatever UpdateCommand answers.
    static bool HasCommandHandler(int id);
    // Whether a command of the document runs now: a job's store, enabled by its rule, and
    // its handler built or installed.
    bool CanRunCommand(int id);
    // The handler of a document command whose work stands above the document (the portal's),
    // installed by the program at start-up; an empty one removes it.
    using CommandHandler = std::function<void(CTheDocument& document, QWidget* parent)>;
    static void SetCommandHandler(int id, CommandHandler handler);
    // Command 32812 "Fields ...": the detail-fields dialog of the open job over the main
    // window; the store's failures pass out to the command's handling.
    void OnDetailsFields();
    // 2 when the setting "SQL\PortalType" is "qvt" in any case, else 1.
    static int GetPortalType();

    // Packages: nothing for an SQL job.
    bool EditPackages(QWidget* parent);
    // Command 34401 "Packages ...": enabled while a job file is open; the command edits the
    // job's price list over the parent and does nothing for an SQL job.
    bool OnUpdatePackages();
    void OnPackagesCommand(QWidget* parent);

    // Backgrounds (document/resources/backgroundpictures.h).
    CObjectID AddBackgroundQImage(const QString& key, const QString& code, const QString& source, const QImage& picture);
    ovuImage::ImagePtr GetCachedBackgroundBitmap(const CObjectID& background, OnError& onError);
    ovuImage::ImagePtr GetImageBackgroundBitmap(const CObjectID& image);
    ovuImage::ImagePtr GetImageCachedBackgroundBitmap(const CObjectID& image, OnError& onError);
    // Why the image shows without its mask or its background's preview, in words; empty when
    // it does not (document/resources/leftoutpictures.h).
    QString GetImageMaskLeftOut(const CObjectID& image);
    QString GetImageBackgroundPreviewLeftOut(const CObjectID& image);

    // The full path of the graphic file a name stands for: as it is, then followed by
    // ".JPG", ".JPEG", ".PNG" and ".TIF"; empty when none is found (documentgraphics.cpp).
    CStringW LookupGraphic(const CStringW& name);

    // The store operations the document forwards unchanged (documentforward.cpp).
#define STORE_OP(kind, ret, name, params, args) STORE_OP_IF(kind, FORWARD, ret name params;)
#include "document/store/ops/all.def"

    // The File menu's commands the document answers, each a row of the document's command
    // table (document.cpp) with its rule and its handler (documentfilecommands.cpp): runs the
    // command and answers true when the id is one of them; the enabled state of one of them,
    // none for another id. Dialogs belong to the main window. New from a RURO CD is the
    // export's, installed from above: OnFileCommand leaves it to OnCommand.
    bool OnFileCommand(UINT id);
    std::optional<bool> OnUpdateFileCommand(UINT id);
    // The handlers. Each reports its failures through the standard handler chain.
    void OnFileNew();
    void OnFileOpen();
    void OnFileNewJobFile();
    void OnFileOpenJobFile();
    void OnFileNewSqlJob();
    void OnFileOpenSqlJob();
    void OnFileClose();
    void OnFileCloseCompact();
    void OnFileDelete();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileExportToJobFile();
    void OnFileImportJobFile();
    void OnFileNewFromJobFile();

    // The main window's caption after a command: its base title and the job's title.
    void UpdateFrameTitle();
    // "This file is read only. ..." when the open job is read-only; after every open by the
    // user (command or recent-file list).
    void ShowReadOnlyMessage();
    // Writes a copy of the open job into a new job file with the parts chosen (the subjects,
    // families, folders, details and the rest always); true when the file was made, filled
    // and saved. The open job is read, never changed.
    bool SaveCopyToJobFile(const CStringW& path, bool images, bool orders, bool offer);
    // Brings a job file into the job database: merged into the SQL job it came from (found by
    // its key or by the keys of its subjects, families or folders) or into the open job, or
    // made a new job, as the user chooses. True when that was done.
    bool ImportJobFile(const CStringW& path);
    // A new job of the current store kind holding the whole of the job file; with
    // `independent` its objects get new keys, else the new job keeps the file's keys. False
    // when nothing was made (a job made and then failing is deleted again). A file that does
    // not open changes nothing here.
    bool NewFromJobFile(const CStringW& path, bool independent);

    // Store operations the document does more for than forward (document.cpp); the rest of
    // them are declared above.
    bool OpenFile(const CStringW& path, int flags);
    bool CloseFile();
    bool IsOpen();
    bool ImageExists(const CObjectID& image);
    // Stores the key when it differs from the image's, recording the change for undo unless
    // an undo or redo is replaying (documentimages.cpp).
    void SetImageChromaKey(const CObjectID& image, const ChromaKey& key);
    // The monitoring of mismatched faces stays off at the document: the getter answers false
    // and the setter does nothing, whatever the store holds.
    bool GetMonitorMismatched() { return false; }
    void SetMonitorMismatched(bool) {}
    void AddOrder(const COrder& order);
    void SetOrderItemIdentified(const CStringW& itemKey, int status, const COrderObject& object);
    CObjectID AddPreOrderItem(const COrderObject& object, const COrderCode& code,
                              const CStringW& customerKey, const CObjectID& set);

    // Orders and pre-orders (document/orders/preordercodes.h). Order-code text is parsed in
    // the attribute form in an SQL job and when the option "JobSentToSQL" is on, else in the
    // item form. Parse failures answer an empty key or false and show nothing.
    bool UsesStrictOrderCodes();
    // Text beginning with "+/" or "%" amends the first item of the existing pre-order; any
    // other adds an item. The item key; empty when nothing was stored.
    CObjectID AddPreOrderFromCode(const COrderObject& object, const CStringW& code, const CStringW& customerKey,
                                  const CObjectID& set);
    // The pre-order of the customer and set becomes the one item of the text.
    CObjectID SetPreOrderFromCode(const COrderObject& object, const CStringW& code, const CStringW& customerKey,
                                  const CObjectID& set);
    // Space-separated lists, one pre-order item per package code; a missing pose or view
    // entry takes the whole list, a missing copies entry the number the copies text starts
    // with (1 to 9999).
    void AddPreOrdersFromLists(const COrderObject& object, const CStringW& packageCodes, const CStringW& poses,
                               const CStringW& views, const CStringW& copies, const CObjectID& set);
    // Amendment and definition texts are valid as they stand; other text must parse and
    // name packages of the job's offer.
    bool IsValidOrderCode(const CStringW& code);
    // The lines of every item of the pre-order, in item-key order.
    QList<COrderCodeLine> GetPreOrderLines(const COrderObject& object, const CStringW& customerKey,
                                           const CObjectID& set);
    QList<CObjectID> GetPreOrderObjectsOfKind(int kind, const CObjectID& set);
    // The images of the open job's retouch jobs of the status flags (bit 128 is ignored).
    CObjectIDSet GetRetouchImages(int flags);
    COrderedProductOptions GetObjectOrderedCompositeOptions(const COrderObject& object);
    COrderedProductOptions GetObjectOrderedGroupOptions(const COrderObject& object);
    // Turns the pending pre-orders of every set into orders: only in an SQL job with an
    // offer, and only when something is pending or force is set.
    void ProcessPendingPreOrders(bool force);
    // The key maps of the job's designs: layouts from the first design set, items from the
    // second.
    DesignKeyMaps GetDesignKeyMaps();

    // The texts of an object's pre-orders; set "*" is every set, the empty id the default
    // set. Any failure gives the empty text.
    CStringW GetOrdersSummary(const COrderObject& object, const CStringW& set);
    CStringW GetOrdersDescription(const COrderObject& object, const CStringW& set);
    // The pre-orders in order-entry syntax, parseable again.
    CStringW GetOrderCode(const COrderObject& object, const CStringW& set);
    // The object's order items by order: "#<order> [<package>] x <copies> / ...". Failures
    // pass to the caller.
    CStringW GetOrderItemsSummary(const COrderObject& object, const QList<int>& sourceGroups,
                                  const QList<int>& sourceVariants);

    // Texts, sorting and value texts of subjects, families and folders: the people room's
    // (document/people/peopletexts.h, peoplesort.h) for the document's store. The texts
    // are empty for an id that is not in the job.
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
    // Whether the subject has any order or pre-order, in any pre-order set.
    bool ItemHasOrders(const CObjectID& item);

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

    // Images (document/images/imageoperations.h).
    bool IsImageLandscape(const CObjectID& image);
    CStringW GetImageDisplayName(const CObjectID& image);
    bool SelectImageByNumber(int number);
    CObjectID ImportImage(int number, const ovuImage::ImagePtr& bitmap, const CStringW& path, int flags,
                          const CImageProcessing* processing);
    CObjectID ImportImageMasked(int number, const ovuImage::ImagePtr& bitmap, const CStringW& path,
                                const ovuImage::ImagePtr& mask, const CStringW& maskPath, int flags,
                                const CImageProcessing* processing);
    void RotateImageLeft(const CObjectID& image);
    void RotateImage180(const CObjectID& image);
    void RotateImageRight(const CObjectID& image);

    // The faces found on images (faces/imagefaces.h).
    QList<CImageFace> GetImageFaces(const CObjectID& image);
    void RemoveImageFace(const CObjectID& image, const CImageFace& face);

    // Tests of path texts (documentpaths.cpp); "\" and "/" both separate.
    // Two separators first, or a drive, ":" and a separator; or a leading "/".
    static bool IsAbsolutePath(const CStringW& text);
    // A drive and ":" without a separator after them ("C:", "C:x").
    static bool IsDriveRelativePath(const CStringW& text);
    // Two separators and no complete server and share after them.
    static bool IsIncompleteUncPath(const CStringW& text);
    // Without a leading "." and the separators after it.
    static CStringW StripCurrentDirPrefix(const CStringW& text);

    // Matches by object, the images of objects and the face checks of matches
    // (document/match/matchobjects.h, faces/matchfaces.h).
    CObjectRef GetMatchObject(const CObjectID& entry);
    QList<CObjectID> GetMatchesForObject(const CObjectRef& object);
    QList<CObjectID> GetObjectImages(const CObjectRef& object);
    bool HasObjectEyesClosed(const CObjectRef& object);
    bool IsObjectMismatched(const CObjectRef& object, QSharedPointer<Faces> faces = {});

    // Populate and change case (detailsbulkcommands.h) take their kind's settings
    // (detailsbulksettings.h), compute every new value first, then write object by object
    // between the kind's multiple-begin and multiple-end events; an SQL job writes detail
    // values in one transaction. A target the kind's fields do not have changes nothing.
    void PopulateItemFields(const QList<CObjectID>& ids);
    void PopulateFamilyFields(const QList<CObjectID>& ids);
    void PopulateFolderFields(const QList<CObjectID>& ids);
    void ChangeItemFieldCase(const QList<CObjectID>& ids);
    void ChangeFamilyFieldCase(const QList<CObjectID>& ids);
    void ChangeFolderFieldCase(const QList<CObjectID>& ids);
    // The number of folders (1), subjects (2) or families (4) in the job.
    int CountDetailsObjects(int kind);
    // Subjects, families and folders by kind, beside what the store answers by kind
    // (document/store/ops/people.def, forwarded above): each is its kind's member of this
    // class, chosen in documentkinds.cpp.
    CDetailsFields GetDetailFields(PeopleObjectKind kind);
    CreatedStamp GetCreated(PeopleObjectKind kind, const CObjectID& id);
    CStringW GetDisplayName(PeopleObjectKind kind, const CObjectID& id);
    void SetValueFromText(PeopleObjectKind kind, const CObjectID& id, const CStringW& text);
    // The ids in the kind's list order, or by the sort keys where given; folders keep their
    // own order whatever the keys.
    QList<CObjectID> SortIds(PeopleObjectKind kind, const QList<CObjectID>& ids, const CObjectsSort* keys);
    void PopulateFields(PeopleObjectKind kind, const QList<CObjectID>& ids);
    void ChangeFieldCase(PeopleObjectKind kind, const QList<CObjectID>& ids);
    bool ExportDetails(PeopleObjectKind kind, const QString& path, const QList<CObjectID>& ids,
                       DetailsExportOutcome* outcome = nullptr);
    // The details text export of the kind's setup (detailsexportcb.h); false when the
    // file cannot be written. The outcome, when given, says what was written.
    bool ExportItems(const QString& path, const QList<CObjectID>& ids, DetailsExportOutcome* outcome = nullptr);
    bool ExportFamilies(const QString& path, const QList<CObjectID>& ids, DetailsExportOutcome* outcome = nullptr);
    bool ExportFolders(const QString& path, const QList<CObjectID>& ids, DetailsExportOutcome* outcome = nullptr);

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
    // The images with their pictures, settings, matches and poses (documentmergeimages.cpp;
    // their backgrounds and masks in document/resources/backgroundpictures.h):
    // the crop views, then the individual and the group images.
    void MergeImages(CTheDocument& source, MergeData& context);
    void MergeImagesOfType(CTheDocument& source, MergeData& context, int imageType);
    // Details, extras and folder links of an image the merge copied.
    void MergeImageAttributes(CTheDocument& source, const CObjectID& image, MergeData& context);
    // The customers of the source (document/orders/customermerge.h).
    void MergeCustomers(CTheDocument& source, std::map<CObjectID, CObjectID>& customers);
    CObjectID MergeCustomer(CTheDocument& source, const CObjectID& customer,
                            std::map<CObjectID, CObjectID>& customers);

    // Group pages (document/groups/groupmerge.h; the copy counts in documentgroups.cpp)
    CStringW GetGroupFolderPath(const CObjectID& group);
    // The copies of the page counted from mode 0 (its names), 1 (its folder's subjects) or
    // 2 (their ordered group products); any other mode takes the page's CopiesFrom (the
    // portal's job XML passes -1).
    CGroupCopyCounts GetGroupCopyCounts(const CObjectID& group, int mode);
    using GroupMergeMaps = ::GroupMergeMaps;
    void MergeGroups(CTheDocument& source, GroupMergeMaps& maps);
    CObjectID MergeGroup(CTheDocument& source, const CObjectID& group, GroupMergeMaps& maps);

private:
    // What the people texts ask of the document (documentpeopletexts.cpp).
    CTheDocument* GetSourceDocument() override { return this; }
    CStringW GetOrderFieldText(int kind, const CObjectID& object, const CStringW& field) override;
    double GetImageHeadHeight(const CObjectID& image) override;

    QSharedPointer<CTheDocumentImpl> BuildStore(int kind);
    // What belongs to the job and not the store: emptied whenever the job closes.
    void ClearJobState();
    // The new job of NewFromJobFile, from a source already open.
    bool NewFromSource(CTheDocument& source, const CStringW& path, bool independent);

    int m_defaultStoreKind = StoreNone;
    bool m_preOrdersPending = true;
    bool m_imageWorkInProgress = false;
    bool m_chromaKeyUndoInProgress = false;
    ChromaKeyUndoRing m_chromaKeyUndo;
    std::unique_ptr<FileBusyObject> m_busyObject;
};

// Fetches a background of an offer from the portal into destination: false, with a message
// box, for an answer other than 200, and false without one when the server is unreachable.
bool DownloadOrderBackground(HttpClient& client, const CStringW& offerKey, const CStringW& name,
                             QByteArray& destination);
// The message, a blank line and the description of the response, in a message box of the
// style; the box's answer.
int ShowHttpErrorMessage(const QString& message, const HttpResponse& response, UINT style);

