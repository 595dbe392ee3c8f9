// What the document adds to its store: the default store kind, objects by reference, the
// busy state, the job's close, pending pre-orders, the commands and their enabling.

#include "storefixture.h"
#include "wkzjobmaker.h"

#include "document/images/imagecontract.h"
#include "document/store/chromakey.h"
#include "faces/faces.h"
#include "faces/facetemplates.h"
#include "faces/imagefaces.h"
#include "foundation/md5.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "sql/portalsettings.h"

#include <cmath>

#include "document/store/documentevents.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/orders/order.h"

namespace {

using FacadeTest = DocumentTest;

// Options 0 and 2 give kind 1, options 1 and 3 give kind 2, and values outside that range, such as
// 4 and -1, give 0.
TEST_F(FacadeTest, DefaultStoreKindFollowsTheJobTypesOption)
{
    const struct {
        int jobTypes;
        int kind;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // The option is set before the document is made, so the test holds whether the document
        // reads it on construction or on asking.
        GetOptions().JobTypes = c.jobTypes;
        CTheDocument document(0);
        EXPECT_EQ(document.GetDefaultStoreType(), c.kind) << c.jobTypes;
    }
    // The options are shared by the whole program, so they go back to their defaults, which must
    // lead to a job file.
    GetOptions() = COptions();
    CTheDocument unset(0);
    EXPECT_EQ(unset.GetDefaultStoreType(), CTheDocument::StoreJobFile);
}

// Each row names the store operations a kind of object leads to. A null name means the kind has no
// such operation: the document must then answer with an empty value and leave the store alone.
TEST_F(FacadeTest, ObjectOperationsAskTheStoreOperationOfTheKind)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    const CObjectID id(u"x7");
    const struct {
        int kind;
        const char* folder;
        const char* key;
        const char* status;
        const char* poses;
    } cases[] = {
        {COrderObject::Folder, "GetParentFolder", "GetFolderKey", "GetFolderMatchStatus", "GetFolderImagePoses"},
        {COrderObject::Subject, "GetItemFolder", "GetItemKey", "GetItemMatchStatus", "GetItemImagePoses"},
        {COrderObject::Family, "GetFamilyFolder", "GetFamilyKey", "GetFamilyMatchStatus", "GetFamilyImagePoses"},
        {COrderObject::Image, "GetImageFolder", "GetImageKey", nullptr, nullptr},
        {COrderObject::Customer, nullptr, nullptr, nullptr, nullptr},
        {COrderObject::Miscellaneous, nullptr, nullptr, nullptr, nullptr},
        {COrderObject::None, nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const CObjectRef object(c.kind, id);
        // Calls and answers of the previous kind are dropped, or its prepared values could hide a
        // wrong call here.
        store.calls.clear();
        store.answers.clear();
        if (c.folder)
            store.SetAnswer(c.folder, CObjectID(u"f1"));
        if (c.key)
            store.SetAnswer(c.key, CStringW(u"K1"));
        if (c.status)
            store.SetAnswer(c.status, MatchStatus{2, true, false});
        if (c.poses)
            store.SetAnswer(c.poses, CPoseSet{u"1"});

        EXPECT_EQ(document.GetObjectFolder(object), c.folder ? CObjectID(u"f1") : CObjectID());
        EXPECT_EQ(document.HasObjectFolder(object), c.folder != nullptr);
        EXPECT_EQ(document.GetObjectKey(object), c.key ? CStringW(u"K1") : CStringW());
        const MatchStatus expectedStatus = c.status ? MatchStatus{2, true, false} : MatchStatus();
        EXPECT_EQ(document.GetObjectMatchStatus(object), expectedStatus);
        EXPECT_EQ(document.GetObjectImagePoses(object).size(), c.poses ? 1u : 0u);

        QStringList expected;
        // The folder stands twice because GetObjectFolder and HasObjectFolder each ask for it. A
        // subject thus gives five calls, an image three and a customer none.
        for (const char* name : {c.folder, c.folder, c.key, c.status, c.poses})
            if (name)
                expected << QString::fromLatin1(name);
        EXPECT_EQ(store.CallNames(), expected);
        // The store receives the bare id; the kind of the reference is used up in choosing the
        // operation.
        for (const StoreCall& call : store.calls)
            EXPECT_EQ(call.args, QStringList{QStringLiteral("x7")});
    }
}

// A subject does have a folder operation, but with no answer prepared the store gives an empty id,
// and that must count as having no folder.
TEST_F(FacadeTest, AnObjectWithAnEmptyFolderHasNone)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    EXPECT_FALSE(document.HasObjectFolder(CObjectRef(COrderObject::Subject, CObjectID(u"s1"))));
}

// The store is asked kind by kind, and the first id that is not empty decides the kind of the
// reference.
TEST_F(FacadeTest, FindObjectByKeyPrefersSubjectThenFamilyThenFolderThenImage)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    const char* finders[] = {"FindItemByKey", "FindFamilyByKey", "FindFolderByKey", "FindImageByKey"};
    const int kinds[] = {COrderObject::Subject, COrderObject::Family, COrderObject::Folder, COrderObject::Image};
    for (int first = 0; first < 4; ++first) {
        store.answers.clear();
        // Every finder from this one on knows the key.
        for (int i = first; i < 4; ++i)
            store.SetAnswer(finders[i], CObjectID(CStringW(u"id") + char16_t(u'0' + i)));
        // With first at 2, for example, the folder and image finders know the key, and the result
        // must be the folder with id2.
        const CObjectRef found = document.FindObjectByKey(u"K7P2M9QX");
        EXPECT_EQ(found.kind, kinds[first]);
        EXPECT_EQ(found.key, CObjectID(CStringW(u"id") + char16_t(u'0' + first)));
    }
    store.answers.clear();
    store.calls.clear();
    // A key nobody knows costs one call to each of the four finders, in the order of preference,
    // and gives a reference of kind 0 with an empty key.
    const CObjectRef none = document.FindObjectByKey(u"NOSUCH");
    EXPECT_EQ(none.kind, 0);
    EXPECT_TRUE(none.key.IsEmpty());
    EXPECT_EQ(store.CallNames(), QStringList({"FindItemByKey", "FindFamilyByKey", "FindFolderByKey", "FindImageByKey"}));
}

// Answers a fixed busy state and, when given a counter, adds one to it on destruction. The counter
// is not owned and must outlive the object.
class CountingBusy : public CTheDocument::FileBusyObject {
public:
    explicit CountingBusy(bool busy, int* deleted = nullptr) : m_busy(busy), m_deleted(deleted) {}
    ~CountingBusy() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    bool IsBusy() override { return m_busy; }

private:
    bool m_busy;
    int* m_deleted;
};

TEST_F(FacadeTest, BusyWhileTheBusyObjectWorksOrTheStoreIsBusy)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    EXPECT_FALSE(document.IsBusy());

    store.SetAnswer("IsBusy", true);
    EXPECT_TRUE(document.IsBusy());
    // Without its answer the store is idle again, so the next busy result can come only from the
    // busy object.
    store.answers.clear();

    int deleted = 0;
    document.SetBusyObject(std::make_unique<CountingBusy>(true, &deleted));
    store.calls.clear();
    EXPECT_TRUE(document.IsBusy());
    EXPECT_TRUE(store.calls.empty()); // not asked while the busy object works

    // Setting a new busy object destroys the one before, hence the count of 1. The new one is
    // idle, so now the store is asked.
    document.SetBusyObject(std::make_unique<CountingBusy>(false));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(document.IsBusy());
    EXPECT_EQ(store.CallNames(), QStringList{"IsBusy"});
}

TEST_F(FacadeTest, DeletingTheDocumentDeletesItsBusyObject)
{
    // Declared outside the block because the busy object writes to it while the document is being
    // destroyed.
    int deleted = 0;
    {
        CTheDocument document(0);
        document.SetBusyObject(std::make_unique<CountingBusy>(true, &deleted));
    }
    EXPECT_EQ(deleted, 1);
}

// The undo steps refer to images of the open job. They must survive a close the store refuses, as
// the job stays open, and must be gone once it is closed.
TEST_F(FacadeTest, CloseFileEmptiesTheChromaKeyUndoOnlyWhenTheStoreClosed)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    // Writes the ring directly as if two steps had been committed: slots 0 and 1 are filled, and
    // current equals end at 2, so there is nothing to redo.
    auto fill = [&document] {
        CTheDocument::ChromaKeyUndoRing& ring = document.GetChromaKeyUndo();
        ring.steps[0].append({CObjectID(u"i1"), ChromaKey(), ChromaKey()});
        ring.steps[1].append({CObjectID(u"i2"), ChromaKey(), ChromaKey()});
        ring.oldest = 0;
        ring.current = 2;
        ring.end = 2;
    };
    fill();
    store.SetAnswer("CloseFile", false);
    EXPECT_FALSE(document.CloseFile());
    EXPECT_EQ(document.GetChromaKeyUndo().current, 2);
    EXPECT_EQ(document.GetChromaKeyUndo().steps[1].size(), 1);

    store.SetAnswer("CloseFile", true);
    EXPECT_TRUE(document.CloseFile());
    const CTheDocument::ChromaKeyUndoRing& ring = document.GetChromaKeyUndo();
    EXPECT_EQ(ring.oldest, 0);
    EXPECT_EQ(ring.end, 0);
    EXPECT_EQ(ring.current, 0);
    // Resetting the positions alone would not be enough, as an old change left in a slot would
    // become part of a later step.
    for (const auto& step : ring.steps)
        EXPECT_TRUE(step.isEmpty());
}

// A new document starts with pre-orders marked as pending, so that the first look at them is not
// skipped; the two in-progress guards start off and the undo ring empty.
TEST_F(FacadeTest, ANewDocumentHasPendingPreOrdersAndClearGuards)
{
    CTheDocument document(0);
    EXPECT_TRUE(document.ArePreOrdersPending());
    EXPECT_FALSE(document.IsImageWorkInProgress());
    EXPECT_FALSE(document.IsChromaKeyUndoInProgress());
    EXPECT_EQ(document.GetBusyObject(), nullptr);
    EXPECT_EQ(document.GetChromaKeyUndo().current, 0);
}

TEST_F(FacadeTest, AddingPreOrdersOrdersAndIdentificationsSetsThePendingFlag)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CObjectRef object(COrderObject::Subject, CObjectID(u"s1"));
    const std::function<void()> changes[] = {
        [&] { document.AddPreOrderItem(object, COrderCode(), u"", CObjectID()); },
        [&] { document.SetOrderItemIdentified(u"item", 1, object); },
        [&] { document.AddOrder(COrder()); },
    };
    for (const auto& change : changes) {
        // The flag is true at the start and after each change, so it is cleared here to make each
        // operation set it by itself.
        document.SetPreOrdersPending(false);
        change();
        EXPECT_TRUE(document.ArePreOrdersPending());
    }
    document.SetPreOrdersPending(false);
    // Replacing and removing pre-orders leave the flag as it was, unlike the three operations
    // above.
    document.SetPreOrder(object, COrderCode(), u"", CObjectID());
    document.RemovePreOrders(object, CObjectID());
    EXPECT_FALSE(document.ArePreOrdersPending());
}

// The document asks the store whether it holds an SQL job before passing the command on. In the
// second half the store would still answer true to EditPackages, so the false shows that it was
// not asked.
TEST_F(FacadeTest, EditPackagesDoesNothingForAnSqlJob)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    store.SetAnswer("EditPackages", true);
    EXPECT_TRUE(document.EditPackages(nullptr));
    EXPECT_EQ(store.CallNames(), QStringList({"IsSqlJob", "EditPackages"}));

    store.calls.clear();
    store.SetAnswer("IsSqlJob", true);
    EXPECT_FALSE(document.EditPackages(nullptr));
    EXPECT_EQ(store.CallNames(), QStringList{"IsSqlJob"});
}

// The store is set to answer true to any id, so the false for the empty one comes from the
// document itself.
TEST_F(FacadeTest, AnEmptyImageIdDoesNotExistWithoutAskingTheStore)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    store.SetAnswer("ImageExists", true);
    EXPECT_FALSE(document.ImageExists(CObjectID()));
    EXPECT_TRUE(store.calls.empty());
    EXPECT_TRUE(document.ImageExists(CObjectID(u"i1")));
}

TEST_F(FacadeTest, PostPrintIsAnnouncedToTheSinks)
{
    CTheDocument document(0);
    EventLog log;
    document.Subscribe(&log);
    document.FirePostPrintEvent();
    EXPECT_EQ(log.Count<PostPrintEvent>(), 1);
    // The log is destroyed before the document, being declared after it, so it must be
    // unsubscribed first.
    document.Unsubscribe(&log);
}

TEST_F(FacadeTest, HeightFromTextUsesTheJobsIndicators)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    // Five feet eleven is 5 x 30.48 + 11 x 2.54 = 180.34 cm, which gives 180.
    EXPECT_EQ(document.GetHeightFromText(u"5'11"), 180);
    store.SetAnswer("GetHeightSettings", HeightSettings{u'A', u"100", u'C', u"120"});
    // With A standing for 100 and C for 120, B lies halfway between them and gives 110.
    EXPECT_EQ(document.GetHeightFromText(u"B"), 110);
}

// Commands

struct CommandState {
    // Zero makes a document without a store, and then the next three flags are not used.
    int storeKind;
    bool open;
    bool untitled;
    // Set apart from storeKind, because the recording store answers IsSqlJob from its prepared
    // answers, not from its kind.
    bool sqlJob;
    bool busyObject;
};

class CommandTest : public DocumentTest {
protected:
    // Builds a document in the given state. The answers are prepared on its recording store, so no
    // job is really opened.
    std::unique_ptr<CTheDocument> Make(const CommandState& state)
    {
        auto document = std::make_unique<CTheDocument>(state.storeKind);
        if (document->HasStore()) {
            RecordingStore& store = StoreOf(*document);
            store.SetAnswer("IsOpen", state.open);
            store.SetAnswer("IsUntitled", state.untitled);
            store.SetAnswer("IsSqlJob", state.sqlJob);
        }
        if (state.busyObject)
            document->SetBusyObject(std::make_unique<CountingBusy>(true));
        return document;
    }
};

// Compares each command in six states of the document. The columns of the table follow the order
// in which the states are declared.
TEST_F(CommandTest, EnablingRulesFollowTheJobAndItsStore)
{
    const CommandState none{0, false, false, false, false};
    const CommandState closedFile{CTheDocument::StoreJobFile, false, false, false, false};
    const CommandState jobFile{CTheDocument::StoreJobFile, true, false, false, false};
    // Differs from jobFile in having no name yet, which changes the result for the upload, 32841,
    // alone.
    const CommandState untitledFile{CTheDocument::StoreJobFile, true, true, false, false};
    const CommandState sqlJob{CTheDocument::StoreSql, true, false, true, false};
    // Differs from jobFile in its busy object, which changes the result for the text import,
    // 34925, alone.
    const CommandState busyFile{CTheDocument::StoreJobFile, true, false, false, true};
    const struct {
        int id;
        bool none, closedFile, jobFile, untitledFile, sqlJob, busyFile;
    } cases[] = {
        {57600, true, true, true, true, true, true},       // New: always
        {32844, true, true, true, true, true, true},       // Import job file: always
        {57602, false, false, true, true, true, true},     // Close: a job is open
        {33816, false, false, true, true, true, true},     // Group names export
        {57603, false, false, true, true, false, true},    // Save: job file
        {32821, false, false, true, true, false, true},    // Close and compact
        {32845, false, false, false, false, true, false},  // Delete: SQL job
        {32836, false, false, false, false, true, false},  // Export to job file
        {34925, false, false, true, true, true, false},    // Import text file: not while busy
        {34401, false, false, true, true, false, true},    // Packages: not an SQL job
        {34502, false, false, false, false, true, false},  // Folder orders: SQL job
        {32841, false, false, true, false, false, true},   // Upload: a named job file
        {35405, false, false, true, true, true, true},     // Download orders, portal type 1
        {35406, false, false, true, true, false, true},    // Export downloaded orders
        {35400, false, false, false, false, false, false}, // Lookups: what the store says
        {32835, false, false, false, false, false, false}, // Image previews: likewise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each check makes its own document, so no state carries over. UpdateCommand gives an
        // optional, and dereferencing it relies on the id being one the document knows.
        EXPECT_EQ(*Make(none)->UpdateCommand(c.id), c.none);
        EXPECT_EQ(*Make(closedFile)->UpdateCommand(c.id), c.closedFile);
        EXPECT_EQ(*Make(jobFile)->UpdateCommand(c.id), c.jobFile);
        EXPECT_EQ(*Make(untitledFile)->UpdateCommand(c.id), c.untitledFile);
        EXPECT_EQ(*Make(sqlJob)->UpdateCommand(c.id), c.sqlJob);
        EXPECT_EQ(*Make(busyFile)->UpdateCommand(c.id), c.busyFile);
    }
    // An id the document does not know gives no value, which is different from false, the answer
    // for a known command that is disabled.
    EXPECT_FALSE(Make(jobFile)->UpdateCommand(12345).has_value());
}

// Under type 2 command 35424 is enabled for a job file and disabled for an SQL job; under type 1
// the same SQL job has it enabled.
TEST_F(CommandTest, PortalTypeTwoOffersDownloadsForJobFilesOnly)
{
    // The portal settings are shared by the whole program, so a copy is kept and put back at the
    // end.
    const sql::PortalSettings saved = sql::GetPortalSettings();
    sql::GetPortalSettings().type = QStringLiteral("QvT");
    EXPECT_EQ(CTheDocument::GetPortalType(), 2);
    EXPECT_TRUE(*Make({CTheDocument::StoreJobFile, true, false, false, false})->UpdateCommand(35424));
    EXPECT_FALSE(*Make({CTheDocument::StoreSql, true, false, true, false})->UpdateCommand(35424));
    sql::GetPortalSettings().type = QStringLiteral("ixd");
    EXPECT_EQ(CTheDocument::GetPortalType(), 1);
    EXPECT_TRUE(*Make({CTheDocument::StoreSql, true, false, true, false})->UpdateCommand(35424));
    sql::GetPortalSettings() = saved;
}

// The result of OnCommand tells whether the command was handled. The numbers in the rows are the
// arguments that must reach the store: 32835 and 32880 both pass -2, while 32881 passes -1.
TEST_F(CommandTest, StoreCommandsRunTheirStoreOperationWhenTheStoreOffersThem)
{
    auto document = Make({CTheDocument::StoreSql, true, false, true, false});
    RecordingStore& store = StoreOf(*document);
    QWidget* parent = nullptr;

    // No answers are prepared yet, so the store says it cannot look up: the command counts as not
    // handled and the operation itself is not called.
    EXPECT_FALSE(document->OnCommand(35400, parent)); // the store offers no lookup
    EXPECT_FALSE(store.CallNames().contains(QStringLiteral("LookupSubject")));

    for (const char* answer : {"CanLookupSubject", "CanLookupImage", "CanEditImagePreviews"})
        store.SetAnswer(answer, true);
    const struct {
        int id;
        const char* operation;
        QStringList args;
    } cases[] = {
        {35400, "LookupSubject", {}},
        {35401, "LookupImage", {}},
        {32835, "EditImagePreviews", {"-2"}},
        {32880, "EditImagePreviews", {"-2"}},
        {32881, "EditImagePreviews", {"-1"}},
        {32812, "SetDetailFieldSets", {"null"}},
    };
    for (const auto& c : cases) {
        store.calls.clear();
        EXPECT_TRUE(document->OnCommand(c.id, parent)) << c.id;
        ASSERT_FALSE(store.calls.empty());
        // The last call is compared, as the store may first have been asked whether it offers the
        // operation.
        EXPECT_EQ(store.calls.back().name, QString::fromLatin1(c.operation));
        EXPECT_EQ(store.calls.back().args, c.args);
    }
    EXPECT_TRUE(document->OnCommand(32823, parent)); // print setup: nothing at the document
    EXPECT_FALSE(document->OnCommand(57602, parent)); // close: not handled here
    EXPECT_FALSE(document->OnCommand(12345, parent));
}

// The chroma-key undo, on a job file

class ChromaKeyUndoTest : public ::testing::Test {
protected:
    // The key is switched on, so it differs from a default ChromaKey, and its colour number shows
    // which change an image currently holds.
    static ChromaKey Key(DWORD colour)
    {
        ChromaKey key;
        key.IsOn = true;
        key.ColourWord = colour;
        return key;
    }
    // Adds the image through the store and without a picture, since these tests compare the keys
    // alone and need no pixels.
    CObjectID AddImage() { return document.Impl().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr); }
    DWORD Colour(const CObjectID& image) { return document.GetImageChromaKey(image).ColourWord; }

    WkzJobMaker maker;
    // Refers to the maker's own document, so maker must stay declared before it.
    CTheDocument& document = maker.Document();
};

// The first step holds two changes, a and b from no key to colour 1, and the second holds one, a
// from 1 to 2. Undo and redo must move by whole steps, whatever number of images they touch.
TEST_F(ChromaKeyUndoTest, UndoAndRedoReplayWholeStepsWithoutRecordingThem)
{
    const CObjectID a = AddImage(), b = AddImage();
    EXPECT_FALSE(document.CanUndo());
    document.SetImageChromaKey(a, Key(1));
    document.SetImageChromaKey(b, Key(1));
    document.CommitUndoStep();
    document.SetImageChromaKey(a, Key(2));
    document.CommitUndoStep();
    EXPECT_TRUE(document.CanUndo());
    EXPECT_FALSE(document.CanRedo());

    document.Undo();
    // The first undo takes back the second step, so a returns to 1 and b, which that step did not
    // touch, keeps its 1.
    EXPECT_EQ(Colour(a), 1u);
    EXPECT_EQ(Colour(b), 1u);
    document.Undo();
    EXPECT_TRUE(document.GetImageChromaKey(a) == ChromaKey());
    EXPECT_TRUE(document.GetImageChromaKey(b) == ChromaKey());
    EXPECT_FALSE(document.CanUndo());
    document.Undo(); // nothing left: nothing happens
    EXPECT_TRUE(document.CanRedo());

    document.Redo();
    EXPECT_EQ(Colour(a), 1u);
    EXPECT_EQ(Colour(b), 1u);
    document.Redo();
    EXPECT_EQ(Colour(a), 2u);
    EXPECT_FALSE(document.CanRedo());
    EXPECT_FALSE(document.IsChromaKeyUndoInProgress());
    const CTheDocument::ChromaKeyUndoRing& ring = document.GetChromaKeyUndo();
    // Undo and redo set keys too. If those changes were recorded, the slots would hold more than
    // the original two and one, or the third would not be empty.
    EXPECT_EQ(ring.steps[0].size(), 2) << "the replays recorded nothing";
    EXPECT_EQ(ring.steps[1].size(), 1);
    EXPECT_TRUE(ring.steps[2].isEmpty());
}

// The sixteen commits run from no key to 1, then 1 to 2, up to 15 to 16. The oldest is dropped, so
// fifteen undos lead from 16 back to 1 and cannot reach the state without a key.
TEST_F(ChromaKeyUndoTest, AFullRingForgetsItsOldestStepSoFifteenCanBeUndone)
{
    const CObjectID image = AddImage();
    for (DWORD colour = 1; colour <= 16; ++colour) {
        document.SetImageChromaKey(image, Key(colour));
        document.CommitUndoStep();
    }
    int undone = 0;
    // The loop relies on CanUndo turning false at the oldest step still kept, also where the ring
    // has wrapped around.
    while (document.CanUndo()) {
        document.Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 15);
    EXPECT_EQ(Colour(image), 1u) << "the step from no key to the first one is gone";
}

TEST_F(ChromaKeyUndoTest, AnEmptyStepIsNotCommittedAndANewChangeDropsWhatCouldBeRedone)
{
    const CObjectID image = AddImage();
    // Nothing has changed since the image was added, so this commit must not leave an empty step
    // that an undo would spend itself on.
    document.CommitUndoStep();
    EXPECT_FALSE(document.CanUndo());

    document.SetImageChromaKey(image, Key(1));
    document.CommitUndoStep();
    document.SetImageChromaKey(image, Key(2));
    document.CommitUndoStep();
    document.Undo();
    // The undone step from 1 to 2 could still be redone here. Changing 1 to 3 drops it at once,
    // before the commit, because replaying it would no longer fit the image.
    document.SetImageChromaKey(image, Key(3));
    EXPECT_FALSE(document.CanRedo());
    document.CommitUndoStep();
    document.Undo();
    EXPECT_EQ(Colour(image), 1u);
    document.Undo();
    EXPECT_TRUE(document.GetImageChromaKey(image) == ChromaKey());
    EXPECT_FALSE(document.CanUndo());
}

// Removing the image makes the replay of its key throw. The exception must reach the caller with
// the in-progress guard cleared again, or later changes would be taken for part of a replay and
// not be recorded.
TEST_F(ChromaKeyUndoTest, AReplayThatFailsLeavesTheStepToBeUndoneAgain)
{
    const CObjectID image = AddImage();
    document.SetImageChromaKey(image, Key(1));
    document.CommitUndoStep();
    document.RemoveImage(image);
    EXPECT_ANY_THROW(document.Undo());
    EXPECT_FALSE(document.IsChromaKeyUndoInProgress());
    EXPECT_TRUE(document.CanUndo());
}

// Faces

// A face service whose detection answers the faces given and keeps the pictures it saw.
class ScriptedFaces : public Faces {
public:
    QString name() override { return QStringLiteral("scripted"); }
    // The same type as FaceAt gives its faces, so stored faces count as this service's own.
    int templateType() override { return 1; }
    QRect smallestFaceRect(const QImage&, const MinFaceSize&) override { return QRect(); }
    QList<QRect> faceRects(const QImage&, const MinFaceSize&) override { return {}; }
    // Throws before noting anything, so a failed detection leaves no entry in seen. Otherwise it
    // returns the prepared faces unchanged, whatever the picture shows.
    QList<CImageFace> analyseFaces(const QImage& image, const MinFaceSize& minSize) override
    {
        if (fail)
            throw std::runtime_error("the detector failed");
        seen.append(image.size());
        sizes.append(minSize.value);
        return found;
    }
    double verify(const QByteArray&, const QByteArray&) override { return 0; }
    QSharedPointer<TemplateIndex> createTemplateIndex() override { return {}; }
    SearchResult search(TemplateIndex*, const QByteArray&, unsigned) override { return {}; }

    // Positions and sizes are fractions of the picture handed to the detector, which may be just
    // the cropped part.
    QList<CImageFace> found;
    QList<QSize> seen;
    QList<double> sizes;
    bool fail = false;
};

// The four numbers are fractions of the picture's width and height. Angles and landmarks keep
// their defaults, and without template bytes the face has an empty template.
CImageFace FaceAt(double x, double y, double width, double height, const QByteArray& templateBytes = {})
{
    CImageFace face;
    face.TemplateType = 1; // the scripted service's, so that a stored face is not detected again
    face.CaptureX = x;
    face.CaptureY = y;
    face.CaptureCX = width;
    face.CaptureCY = height;
    face.TemplateValue = templateBytes;
    return face;
}

class DocumentFacesTest : public ::testing::Test {
protected:
    // Adds an image with a real bitmap, as detection needs pixels of a known size to work on.
    CObjectID AddPicture(int width, int height)
    {
        CNewImageInfo info;
        info.Bitmap = imagetest::Picture(width, height);
        return document.Impl().AddImage(ImageTypeIndividual, -1, info, 2, nullptr);
    }
    // Reads the record as the job holds it, before GetImageFaces turns the template back into
    // plain bytes. An index past the end gives an empty template, not an error.
    QByteArray RawTemplate(const CObjectID& image, int index)
    {
        bool faceControl = false;
        return document.GetImageFaceRecords(image, faceControl).value(index).TemplateValue;
    }

    WkzJobMaker maker;
    CTheDocument& document = maker.Document();
    ScriptedFaces faces;
};

TEST_F(DocumentFacesTest, TemplatesAreStoredScrambledBehindTheirDigestAndHandedOutPlain)
{
    const CObjectID image = AddPicture(40, 30);
    EXPECT_FALSE(ImageFaces::HasDetectedFaces(document.Impl(), image));
    const QByteArray plain("a recognition template of some length");
    // The second face has no template, to show below that it is stored as empty and not as the
    // digest of nothing.
    ImageFaces::StoreDetectedFaces(document.Impl(), image, {FaceAt(0.5, 0.5, 0.2, 0.2, plain), FaceAt(0.2, 0.2, 0.1, 0.1)});
    EXPECT_TRUE(ImageFaces::HasDetectedFaces(document.Impl(), image));

    const QByteArray stored = RawTemplate(image, 0);
    unsigned char digest[16];
    MD5Digest(digest, plain.constData(), std::size_t(plain.size()));
    // A stored template starts with the 16 bytes of the MD5 digest of the plain bytes; the
    // scrambled template follows from byte 16 on.
    EXPECT_EQ(stored.left(16), QByteArray(reinterpret_cast<const char*>(digest), 16));
    EXPECT_FALSE(stored.mid(16).contains("recognition")) << "the job does not hold the plain bytes";
    const QList<CImageFace> read = document.GetImageFaces(image);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].TemplateValue, plain);
    EXPECT_TRUE(read[1].TemplateValue.isEmpty());
    EXPECT_TRUE(RawTemplate(image, 1).isEmpty());
}

TEST(FaceTemplates, StoredValuesTooShortAreEmptyAndDamagedOnesRaise)
{
    EXPECT_TRUE(FaceTemplateToStored(QByteArray()).isEmpty());
    // Fifteen bytes cannot hold even the 16-byte digest, so the value counts as no template and
    // raises nothing.
    EXPECT_TRUE(FaceTemplateFromStored(QByteArray(15, 'x')).isEmpty());
    const QByteArray stored = FaceTemplateToStored(QByteArray(200, '\x07'));
    EXPECT_EQ(FaceTemplateFromStored(stored), QByteArray(200, '\x07'));

    QByteArray otherDigest = stored;
    otherDigest[3] = char(otherDigest[3] ^ 0x40);
    QByteArray damaged = stored;
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x01);
    // A single changed bit in the digest or in the data must be noticed. So must a value cut off
    // right after the digest, at 16 bytes, and one with just four bytes of data left.
    for (const QByteArray& bad : {otherDigest, damaged, stored.left(16), stored.left(20)}) {
        try {
            FaceTemplateFromStored(bad);
            // Reached only when no exception was thrown, so a damaged value that reads without
            // complaint fails the test.
            ADD_FAILURE() << "read " << bad.toHex().constData();
        } catch (const CMyException& e) {
            EXPECT_EQ(e.code, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
        }
    }
}

// A face is kept while the absolute value of each angle is below its limit; a limit of 0 switches
// the test of that angle off.
TEST_F(DocumentFacesTest, DetectedFacesTurnedTooFarAwayAreNotStored)
{
    const CObjectID image = AddPicture(40, 30);
    const auto turned = [](double pitch, double yaw, double roll) {
        CImageFace face = FaceAt(0.5, 0.5, 0.1, 0.1);
        face.PitchAngle = pitch;
        face.YawAngle = yaw;
        face.RollAngle = roll;
        return face;
    };
    // A separate object holds the built-in limits, because the loop overwrites those in the shared
    // options.
    const COptions builtIn;
    const struct {
        double pitch, yaw, roll;
        int kept;
    } cases[] = {
        {builtIn.FaceCaptureRemoveMaxPitch, builtIn.FaceCaptureRemoveMaxYaw, builtIn.FaceCaptureRemoveMaxRoll,
         2},                   // 1/9, 1/12, 5/72: the last two faces go
        {0.11, 0.08, 0.06, 2}, // as loaded from the hundredths
        {0, 0, 0, 4},          // no limits
        {0.30, 0.30, 0.30, 4},
        {0.10, 0, 0, 3},       // |pitch| must stay below 0.10
        {0, 0.09, 0, 3},       // |yaw| 0.09 is not below 0.09
        {0, 0, 0.07, 3},
    };
    // The first face is turned little on all three axes, and each of the others goes further on
    // one. With the built-in limits pitch 0.10 is below 1/9 and stays, while yaw 0.09 exceeds 1/12
    // and roll 0.07 exceeds 5/72, so two faces are kept.
    const QList<CImageFace> detected = {turned(0.04, 0.04, 0.04), turned(-0.10, 0, 0), turned(0, -0.09, 0),
                                        turned(0, 0, 0.07)};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.pitch).arg(c.yaw).arg(c.roll).toStdString());
        GetOptions().FaceCaptureRemoveMaxPitch = c.pitch;
        GetOptions().FaceCaptureRemoveMaxYaw = c.yaw;
        GetOptions().FaceCaptureRemoveMaxRoll = c.roll;
        // Storing replaces the faces of the case before, so the count belongs to this case alone.
        ImageFaces::StoreDetectedFaces(document.Impl(), image, detected);
        EXPECT_EQ(document.GetImageFaces(image).size(), c.kept);
    }
}

TEST_F(DocumentFacesTest, DetectionInACropLooksAtThatPartAndPlacesFacesOnTheWholePicture)
{
    const CObjectID image = AddPicture(200, 100);
    CImageFace found = FaceAt(0.5, 0.5, 0.2, 0.2, "tpl");
    // Only the first landmark is set; the others must pass through the conversion without turning
    // into real points.
    found.Landmarks[0] = {0.25, 0.75};
    faces.found = {found};
    CCropScale crop;
    crop.CropX = 0.1;
    crop.Scale = 1.5;
    // Moved right by 20 pixels, then shrunk by 50 and 25 on each side: (70,25)-(170,75).
    ImageFaces::DetectFacesInPicture(document.Impl(), faces, image, document.GetLargestCachedImage(image, true), crop);
    ASSERT_EQ(faces.seen, QList<QSize>({QSize(100, 50)}));
    EXPECT_EQ(faces.sizes, QList<double>({50.0}));
    const QList<CImageFace> stored = document.GetImageFaces(image);
    ASSERT_EQ(stored.size(), 1);
    // The detector saw the 100 by 50 part that starts at (70,25). Half of it gives (70 + 50) / 200
    // = 0.6 across and (25 + 25) / 100 = 0.5 down, and a width of 0.2 becomes 20 of 200 pixels,
    // 0.1.
    EXPECT_DOUBLE_EQ(stored[0].CaptureX, 0.6);
    EXPECT_DOUBLE_EQ(stored[0].CaptureY, 0.5);
    EXPECT_DOUBLE_EQ(stored[0].CaptureCX, 0.1);
    EXPECT_DOUBLE_EQ(stored[0].CaptureCY, 0.1);
    EXPECT_DOUBLE_EQ(stored[0].Landmarks[0].x, (70 + 25) / 200.0);
    EXPECT_DOUBLE_EQ(stored[0].Landmarks[0].y, (25 + 37.5) / 100.0);
    EXPECT_TRUE(std::isnan(stored[0].Landmarks[1].x)) << "a point not known stays so";
    EXPECT_EQ(stored[0].TemplateValue, QByteArray("tpl"));

    // The whole picture, unchanged, without a crop.
    faces.seen.clear();
    ImageFaces::DetectFacesInPicture(document.Impl(), faces, image, document.GetLargestCachedImage(image, true), CCropScale());
    EXPECT_EQ(faces.seen, QList<QSize>({QSize(200, 100)}));
    EXPECT_DOUBLE_EQ(document.GetImageFaces(image).value(0).CaptureX, 0.5);
}

TEST_F(DocumentFacesTest, ACropShowingNothingStoresNoFacesWithoutDetecting)
{
    const CObjectID image = AddPicture(60, 40);
    faces.found = {FaceAt(0.5, 0.5, 0.2, 0.2)};
    CCropScale crop;
    // One and a half widths of 60 pixels move the view 90 pixels to the right, past the edge of
    // the picture, so nothing of it is left to examine.
    crop.CropX = 1.5;
    ImageFaces::DetectFacesInPicture(document.Impl(), faces, image, document.GetLargestCachedImage(image, true), crop);
    EXPECT_TRUE(faces.seen.isEmpty());
    // An empty list is stored all the same. The image thus counts as examined, which is different
    // from one whose faces were never looked for.
    EXPECT_TRUE(ImageFaces::HasDetectedFaces(document.Impl(), image));
    EXPECT_TRUE(document.GetImageFaces(image).isEmpty());
}

TEST_F(DocumentFacesTest, FacesAreDetectedOnceAndNotForAnImageWithoutPicture)
{
    const CObjectID image = AddPicture(60, 40);
    faces.found = {FaceAt(0.5, 0.5, 0.2, 0.2, "tpl")};
    // The first call finds nothing stored, so it detects and stores. The prepared face carries the
    // service's template type, which lets the second call use it as it is.
    EXPECT_EQ(ImageFaces::GetImageFacesDetecting(document.Impl(), faces, image, CCropScale()).size(), 1);
    EXPECT_EQ(ImageFaces::GetImageFacesDetecting(document.Impl(), faces, image, CCropScale()).size(), 1);
    EXPECT_EQ(faces.seen.size(), 1) << "the second call reads the stored faces";

    // An image without a bitmap gives no faces and false, and nothing is stored for it, so it does
    // not count as examined.
    const CObjectID blank = document.Impl().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr);
    EXPECT_TRUE(ImageFaces::GetImageFacesDetecting(document.Impl(), faces, blank, CCropScale()).isEmpty());
    EXPECT_FALSE(ImageFaces::DetectFacesInImage(document.Impl(), faces, blank, CCropScale()));
    EXPECT_EQ(faces.seen.size(), 1);
    EXPECT_FALSE(ImageFaces::HasDetectedFaces(document.Impl(), blank));
}

// Errors are not turned into an empty result: the detector's exception reaches the caller before
// anything is stored, and so does the store's for an image it does not know.
TEST_F(DocumentFacesTest, FailuresOfTheDetectorAndOfTheStorePassOn)
{
    const CObjectID image = AddPicture(60, 40);
    faces.fail = true;
    EXPECT_THROW(ImageFaces::DetectFacesInImage(document.Impl(), faces, image, CCropScale()), std::runtime_error);
    EXPECT_FALSE(ImageFaces::HasDetectedFaces(document.Impl(), image));
    EXPECT_ANY_THROW(ImageFaces::StoreDetectedFaces(document.Impl(), CObjectID(u"no such image"), {FaceAt(0.5, 0.5, 0.1, 0.1)}));
}

TEST_F(DocumentFacesTest, RemovingAFaceDropsThoseWithItsRectangle)
{
    const CObjectID image = AddPicture(60, 40);
    // Removing from an image never examined must not store an empty list, which would mark it as
    // examined.
    document.RemoveImageFace(image, FaceAt(0.5, 0.5, 0.2, 0.2));
    EXPECT_FALSE(ImageFaces::HasDetectedFaces(document.Impl(), image)) << "nothing is stored for an image not examined";

    // The first and third faces share a rectangle but have different templates. One removal must
    // take both, as the rectangle alone is compared.
    ImageFaces::StoreDetectedFaces(document.Impl(), image, {FaceAt(0.5, 0.5, 0.2, 0.2, "one"), FaceAt(0.3, 0.3, 0.1, 0.1, "two"),
                                        FaceAt(0.5, 0.5, 0.2, 0.2, "three")});
    // Within a millionth of a millionth of the size: the same rectangle.
    document.RemoveImageFace(image, FaceAt(0.5 * (1 + 1e-14), 0.5, 0.2, 0.2));
    QList<CImageFace> left = document.GetImageFaces(image);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].TemplateValue, QByteArray("two"));
    // The height differs by one part in 10^9, which is beyond the tolerance, so the face "two"
    // stays.
    document.RemoveImageFace(image, FaceAt(0.3, 0.3, 0.1, 0.1 * (1 + 1e-9)));
    EXPECT_EQ(document.GetImageFaces(image).size(), 1) << "a larger difference is another face";
}

// Path tests

TEST(DocumentPaths, TheTestsOfPathTexts)
{
    const struct {
        const char16_t* text;
        bool absolute, driveRelative, incompleteUnc;
    } cases[] = {
        {u"", false, false, false},
        {u"C:", false, true, false},
        {u"C:x", false, true, false},
        {u"C:\\x", true, false, false},
        {u"C:/", true, false, false},
        {u"\\\\", false, false, true},
        {u"\\\\\\", true, false, true},
        {u"\\/server", true, false, true},
        {u"\\\\server\\", true, false, false},
        {u"\\\\server\\\\", true, false, true},
        {u"\\\\server\\share", true, false, false},
        {u"/home/job", true, false, false},
        {u"/", true, false, false},
        {u"name", false, false, false},
        {u"\\name", false, false, false},
    };
    for (const auto& c : cases) {
        const CStringW text(c.text);
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        EXPECT_EQ(CTheDocument::IsAbsolutePath(text), c.absolute);
        EXPECT_EQ(CTheDocument::IsDriveRelativePath(text), c.driveRelative);
        EXPECT_EQ(CTheDocument::IsIncompleteUncPath(text), c.incompleteUnc);
    }

    // A leading dot goes when it stands alone or a separator follows, together with all the
    // separators after it, so .\\name becomes name. In ..\x and .name the dot belongs to the name,
    // and the text stays as it is.
    const struct {
        const char16_t* text;
        const char16_t* stripped;
    } strips[] = {
        {u".\\\\name", u"name"}, {u"./a/b", u"a/b"}, {u".", u""},       {u"..\\x", u"..\\x"},
        {u".name", u".name"},    {u"name", u"name"}, {u"", u""},        {u"./", u""},
    };
    for (const auto& c : strips)
        EXPECT_EQ(CTheDocument::StripCurrentDirPrefix(c.text), CStringW(c.stripped)) << QString::fromStdU16String(c.text).toStdString();
}

} // namespace

