// The document's store: built by kind, switched by kind and by path, relayed signals and
// events from the current store only, and the document's life around it.

#include "storefixture.h"

#include "document/store/documentevents.h"
#include "foundation/myexception.h"

#include <QWeakPointer>

namespace {

// Counts the emissions of a signal of the document.
class SignalCount {
public:
    SignalCount(CTheDocument& document, void (TheDocumentSignals::*signal)())
    {
        QObject::connect(&document, signal, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

using StoreSwitchTest = DocumentTest;

TEST_F(StoreSwitchTest, ConstructionBuildsTheStoreOfTheKindOwnedByTheDocument)
{
    const struct {
        int kind;
        int storeType;
    } cases[] = {{CTheDocument::StoreSql, 1}, {CTheDocument::StoreJobFile, 2}, {0, 0}, {5, 0}};
    for (const auto& c : cases) {
        CTheDocument document(c.kind);
        EXPECT_EQ(document.GetStoreType(), c.storeType) << c.kind;
        EXPECT_EQ(document.HasStore(), c.storeType != 0) << c.kind;
        if (document.HasStore()) {
            EXPECT_EQ(document.GetImpl()->GetOwner(), &document);
        }
    }
}

TEST_F(StoreSwitchTest, ConstructionDoesNotTestTheConnection)
{
    m_stores.sqlConnectionOpen = false;
    CTheDocument document(CTheDocument::StoreSql);
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreSql);
}

TEST_F(StoreSwitchTest, ADocumentWithoutStoreIsNotOpenAndRaisesForJobQuestions)
{
    CTheDocument document(0);
    EXPECT_FALSE(document.IsOpen());
    EXPECT_FALSE(document.IsBusy());
    EXPECT_EQ(document.GetStoreType(), 0);
    EXPECT_TRUE(document.SetStoreType(0));
    try {
        document.GetJobKey();
        FAIL() << "no exception";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_UNEXPECTED);
    }
}

TEST_F(StoreSwitchTest, AskingForTheInstalledKindKeepsTheStoreItself)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    CTheDocumentImpl* store = document.GetImpl().data();
    EXPECT_TRUE(document.SetStoreType(CTheDocument::StoreJobFile));
    EXPECT_EQ(document.GetImpl().data(), store);
    EXPECT_EQ(m_stores.built, 1);
}

TEST_F(StoreSwitchTest, SwitchingReplacesAndDeletesTheOldStore)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    QWeakPointer<CTheDocumentImpl> old = document.GetImpl();
    ASSERT_TRUE(document.SetStoreType(CTheDocument::StoreSql));
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreSql);
    EXPECT_TRUE(old.isNull());
    ASSERT_TRUE(document.SetStoreType(CTheDocument::StoreJobFile));
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreJobFile);
    EXPECT_EQ(m_stores.built, 3);
}

TEST_F(StoreSwitchTest, RefusedSwitchesKeepTheCurrentStore)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    CTheDocumentImpl* store = document.GetImpl().data();

    m_stores.sqlConnectionOpen = false;
    EXPECT_FALSE(document.SetStoreType(CTheDocument::StoreSql));
    EXPECT_FALSE(document.SetStoreType(0));
    EXPECT_FALSE(document.SetStoreType(3));
    m_stores.sqlConnectionOpen = true;
    m_stores.failBuilding = true;
    EXPECT_FALSE(document.SetStoreType(CTheDocument::StoreSql));

    EXPECT_EQ(document.GetImpl().data(), store);
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreJobFile);
}

TEST_F(StoreSwitchTest, AStoreOfAnotherClassCountsAsNoKind)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    document.SetImpl(QSharedPointer<CTheDocumentImpl>(new RecordingStore(&document)));
    EXPECT_EQ(document.GetStoreType(), 0);
    EXPECT_TRUE(document.SetStoreType(CTheDocument::StoreJobFile));
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreJobFile);
}

TEST_F(StoreSwitchTest, OpenFileChoosesTheStoreByThePath)
{
    const struct {
        const char16_t* path;
        int startKind;
        int storeType;
        bool sameStore;
    } cases[] = {
        {u"SQL:Spring 2024:K7P2M9QX", CTheDocument::StoreJobFile, CTheDocument::StoreSql, false},
        {u"SQL:Spring 2024", CTheDocument::StoreSql, CTheDocument::StoreSql, true},
        {u"sql:Spring", CTheDocument::StoreSql, CTheDocument::StoreJobFile, false},
        {u"/jobs/spring.wkz", CTheDocument::StoreJobFile, CTheDocument::StoreJobFile, true},
        {u"/jobs/spring.wkz", 0, CTheDocument::StoreJobFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.path).toStdString());
        // The connection is not tested when a path needs the SQL store.
        m_stores.sqlConnectionOpen = false;
        CTheDocument document(c.startKind);
        CTheDocumentImpl* before = document.GetImpl().data();
        if (before)
            StoreOf(document).SetAnswer("OpenFile", true);

        const bool opened = document.OpenFile(c.path, 9);

        EXPECT_EQ(document.GetStoreType(), c.storeType);
        EXPECT_EQ(document.GetImpl().data() == before, c.sameStore);
        EXPECT_EQ(opened, c.sameStore); // a new store answers false, the kept one true
        const RecordingStore& store = StoreOf(document);
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_EQ(store.calls[0].name, QStringLiteral("OpenFile"));
        EXPECT_EQ(store.calls[0].args, QStringList({QString::fromUtf16(c.path), QStringLiteral("9")}));
    }
}

TEST_F(StoreSwitchTest, OpenFileWithoutAFactoryForThePathOpensNothing)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    const CTheDocument::StoreFactory previous = CTheDocument::SetStoreFactory(CTheDocument::StoreSql, {});
    EXPECT_FALSE(document.OpenFile(u"SQL:Spring", 9));
    CTheDocument::SetStoreFactory(CTheDocument::StoreSql, previous);
    EXPECT_EQ(document.GetStoreType(), CTheDocument::StoreJobFile);
    EXPECT_TRUE(StoreOf(document).calls.empty());
}

using RelayTest = DocumentTest;

TEST_F(RelayTest, SignalsAndEventsComeFromTheCurrentStoreOnly)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    EventLog log;
    document.Subscribe(&log);
    SignalCount closing(document, &TheDocumentSignals::fileClosing);
    SignalCount closed(document, &TheDocumentSignals::fileClosed);
    SignalCount icm(document, &TheDocumentSignals::icmChanged);

    // Kept alive on purpose, to see that a dropped store no longer reaches the document.
    QSharedPointer<CTheDocumentImpl> oldStore = document.GetImpl();
    auto* old = qobject_cast<RecordingStore*>(oldStore.data());
    old->EmitFileClosing();
    old->EmitFileClosed();
    old->EmitIcmChanged();
    old->FireEvent(FileCloseEvent());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(icm.count(), 1);
    EXPECT_EQ(log.Count<FileCloseEvent>(), 1);

    ASSERT_TRUE(document.SetStoreType(CTheDocument::StoreSql));
    old->EmitFileClosed();
    old->EmitIcmChanged();
    old->FireEvent(FileCloseEvent());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(icm.count(), 1);
    EXPECT_EQ(log.Count<FileCloseEvent>(), 1);
    EXPECT_EQ(old->GetOwner(), nullptr);

    RecordingStore& current = StoreOf(document);
    current.EmitFileClosing();
    current.EmitFileClosed();
    current.EmitIcmChanged();
    current.FireEvent(FileOpenEvent());
    EXPECT_EQ(closing.count(), 2);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(icm.count(), 2);
    EXPECT_EQ(log.Count<FileOpenEvent>(), 1);
    document.Unsubscribe(&log);
}

TEST_F(RelayTest, ASwitchKeepsTheDocumentsSinksAndConnections)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    EventLog log;
    document.Subscribe(&log);
    int heard = 0;
    QObject::connect(&document, &TheDocumentSignals::fileClosed, [&heard] { ++heard; });

    for (int kind : {CTheDocument::StoreSql, CTheDocument::StoreJobFile, CTheDocument::StoreSql}) {
        ASSERT_TRUE(document.SetStoreType(kind));
        StoreOf(document).EmitFileClosed();
        StoreOf(document).FireEvent(FileNewEvent());
    }
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(log.Count<FileNewEvent>(), 3);
    document.Unsubscribe(&log);
}

TEST_F(RelayTest, InstallingTheInstalledStoreAgainKeepsOneRelay)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    SignalCount closed(document, &TheDocumentSignals::fileClosed);
    document.SetImpl(document.GetImpl());
    StoreOf(document).EmitFileClosed();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(RelayTest, EventsOfASecondDocumentReachOnlyItsOwnSinks)
{
    CTheDocument main(CTheDocument::StoreJobFile);
    EventLog mainLog;
    main.Subscribe(&mainLog);
    {
        CTheDocument second(CTheDocument::StoreJobFile);
        EXPECT_TRUE(second.Sinks().empty());
        StoreOf(second).FireEvent(FileOpenEvent());
        StoreOf(second).FreezeFile(0);
    }
    StoreOf(main).FireEvent(FileOpenEvent());
    EXPECT_EQ(mainLog.Count<FileOpenEvent>(), 1);
    EXPECT_EQ(mainLog.Count<FileFreezeEvent>(), 0);
    main.Unsubscribe(&mainLog);
}

TEST_F(RelayTest, AStoreWithoutOwnerFiresNothing)
{
    BareStore store(nullptr);
    store.FireEvent(FileOpenEvent());
    store.FreezeFile(0);
    EXPECT_TRUE(store.UnfreezeFile(0));
}

TEST_F(RelayTest, TheDocumentAnswersQtCastsForItsTwoParts)
{
    CTheDocument document(0);
    EXPECT_EQ(document.qt_metacast("TheDocumentSignals"), static_cast<TheDocumentSignals*>(&document));
    EXPECT_EQ(document.qt_metacast("EventSource"), static_cast<EventSource*>(&document));
    const QMetaObject& store = CTheDocumentImpl::staticMetaObject;
    EXPECT_STREQ(store.className(), "CTheDocumentImpl");
    EXPECT_LT(store.indexOfSignal("fileClosing()"), store.indexOfSignal("fileClosed()"));
    EXPECT_LT(store.indexOfSignal("fileClosed()"), store.indexOfSignal("icmChanged()"));
}

TEST_F(RelayTest, DeletingTheDocumentReleasesTheStore)
{
    QWeakPointer<CTheDocumentImpl> weak;
    QSharedPointer<CTheDocumentImpl> shared;
    {
        CTheDocument document(CTheDocument::StoreJobFile);
        weak = document.GetImpl();
    }
    EXPECT_TRUE(weak.isNull());
    {
        CTheDocument document(CTheDocument::StoreJobFile);
        shared = document.GetImpl();
    }
    // Another holder keeps the store; it no longer points at the document that is gone.
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(shared->GetOwner(), nullptr);
    shared->FireEvent(FileOpenEvent());
}

} // namespace
