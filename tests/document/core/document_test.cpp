// What the document adds to its store: the default store kind, objects by reference, the
// busy state, the job's close, pending pre-orders, the commands and their enabling.

#include "storefixture.h"

#include "document/store/documentevents.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "document/orders/order.h"

namespace {

using FacadeTest = DocumentTest;

TEST_F(FacadeTest, DefaultStoreKindFollowsTheJobTypesOption)
{
    const struct {
        int jobTypes;
        int kind;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("JobTypes"), c.jobTypes);
        CTheDocument document(0);
        EXPECT_EQ(document.GetDefaultStoreType(), c.kind) << c.jobTypes;
    }
    DeleteProfileEntry(QStringLiteral("Settings"), QStringLiteral("JobTypes"));
    CTheDocument unset(0);
    EXPECT_EQ(unset.GetDefaultStoreType(), CTheDocument::StoreJobFile);
}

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
        for (const char* name : {c.folder, c.folder, c.key, c.status, c.poses})
            if (name)
                expected << QString::fromLatin1(name);
        EXPECT_EQ(store.CallNames(), expected);
        for (const StoreCall& call : store.calls)
            EXPECT_EQ(call.args, QStringList{QStringLiteral("x7")});
    }
}

TEST_F(FacadeTest, AnObjectWithAnEmptyFolderHasNone)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    EXPECT_FALSE(document.HasObjectFolder(CObjectRef(COrderObject::Subject, CObjectID(u"s1"))));
}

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
        const CObjectRef found = document.FindObjectByKey(u"K7P2M9QX");
        EXPECT_EQ(found.kind, kinds[first]);
        EXPECT_EQ(found.key, CObjectID(CStringW(u"id") + char16_t(u'0' + first)));
    }
    store.answers.clear();
    store.calls.clear();
    const CObjectRef none = document.FindObjectByKey(u"NOSUCH");
    EXPECT_EQ(none.kind, 0);
    EXPECT_TRUE(none.key.IsEmpty());
    EXPECT_EQ(store.CallNames(), QStringList({"FindItemByKey", "FindFamilyByKey", "FindFolderByKey", "FindImageByKey"}));
}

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
    store.answers.clear();

    int deleted = 0;
    document.SetBusyObject(std::make_unique<CountingBusy>(true, &deleted));
    store.calls.clear();
    EXPECT_TRUE(document.IsBusy());
    EXPECT_TRUE(store.calls.empty()); // not asked while the busy object works

    document.SetBusyObject(std::make_unique<CountingBusy>(false));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(document.IsBusy());
    EXPECT_EQ(store.CallNames(), QStringList{"IsBusy"});
}

TEST_F(FacadeTest, DeletingTheDocumentDeletesItsBusyObject)
{
    int deleted = 0;
    {
        CTheDocument document(0);
        document.SetBusyObject(std::make_unique<CountingBusy>(true, &deleted));
    }
    EXPECT_EQ(deleted, 1);
}

TEST_F(FacadeTest, CloseFileEmptiesTheChromaKeyUndoOnlyWhenTheStoreClosed)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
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
    for (const auto& step : ring.steps)
        EXPECT_TRUE(step.isEmpty());
}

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
        document.SetPreOrdersPending(false);
        change();
        EXPECT_TRUE(document.ArePreOrdersPending());
    }
    document.SetPreOrdersPending(false);
    document.SetPreOrder(object, COrderCode(), u"", CObjectID());
    document.RemovePreOrders(object, CObjectID());
    EXPECT_FALSE(document.ArePreOrdersPending());
}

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
    document.Unsubscribe(&log);
}

TEST_F(FacadeTest, HeightFromTextUsesTheJobsIndicators)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    RecordingStore& store = StoreOf(document);
    EXPECT_EQ(document.GetHeightFromText(u"5'11"), 180);
    store.SetAnswer("GetHeightSettings", HeightSettings{u'A', u"100", u'C', u"120"});
    EXPECT_EQ(document.GetHeightFromText(u"B"), 110);
}

// Commands

struct CommandState {
    int storeKind;
    bool open;
    bool untitled;
    bool sqlJob;
    bool busyObject;
};

class CommandTest : public DocumentTest {
protected:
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

TEST_F(CommandTest, EnablingRulesFollowTheJobAndItsStore)
{
    const CommandState none{0, false, false, false, false};
    const CommandState closedFile{CTheDocument::StoreJobFile, false, false, false, false};
    const CommandState jobFile{CTheDocument::StoreJobFile, true, false, false, false};
    const CommandState untitledFile{CTheDocument::StoreJobFile, true, true, false, false};
    const CommandState sqlJob{CTheDocument::StoreSql, true, false, true, false};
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
        EXPECT_EQ(*Make(none)->UpdateCommand(c.id), c.none);
        EXPECT_EQ(*Make(closedFile)->UpdateCommand(c.id), c.closedFile);
        EXPECT_EQ(*Make(jobFile)->UpdateCommand(c.id), c.jobFile);
        EXPECT_EQ(*Make(untitledFile)->UpdateCommand(c.id), c.untitledFile);
        EXPECT_EQ(*Make(sqlJob)->UpdateCommand(c.id), c.sqlJob);
        EXPECT_EQ(*Make(busyFile)->UpdateCommand(c.id), c.busyFile);
    }
    EXPECT_FALSE(Make(jobFile)->UpdateCommand(12345).has_value());
}

TEST_F(CommandTest, PortalTypeTwoOffersDownloadsForJobFilesOnly)
{
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SQL\\PortalType"), QStringLiteral("QvT"));
    EXPECT_EQ(CTheDocument::GetPortalType(), 2);
    EXPECT_TRUE(*Make({CTheDocument::StoreJobFile, true, false, false, false})->UpdateCommand(35424));
    EXPECT_FALSE(*Make({CTheDocument::StoreSql, true, false, true, false})->UpdateCommand(35424));
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("SQL\\PortalType"), QStringLiteral("ixd"));
    EXPECT_EQ(CTheDocument::GetPortalType(), 1);
    EXPECT_TRUE(*Make({CTheDocument::StoreSql, true, false, true, false})->UpdateCommand(35424));
}

TEST_F(CommandTest, StoreCommandsRunTheirStoreOperationWhenTheStoreOffersThem)
{
    auto document = Make({CTheDocument::StoreSql, true, false, true, false});
    RecordingStore& store = StoreOf(*document);
    QWidget* parent = nullptr;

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
        EXPECT_EQ(store.calls.back().name, QString::fromLatin1(c.operation));
        EXPECT_EQ(store.calls.back().args, c.args);
    }
    EXPECT_TRUE(document->OnCommand(32823, parent)); // print setup: nothing at the document
    EXPECT_FALSE(document->OnCommand(57602, parent)); // close: not handled here
    EXPECT_FALSE(document->OnCommand(12345, parent));
}

} // namespace
