// The people contract run on the job-file store, and what only the job-file store does:
// keeping the people across a save and an open, refusing unknown ids, and the notice about
// the online flags of folders.

#include "peoplecontract.h"

#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "platform/profile.h"
#include "document/core/peopletypes.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QTemporaryDir>

namespace peopletest {

// A document with a new job file open in a folder of its own.
class WkzStoreMaker {
public:
    WkzStoreMaker()
    {
        m_profile = std::make_unique<ProfileFileOverride>(m_dir.filePath(QStringLiteral("profile.ini")));
        SetFilesPathOption(m_dir.path());
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = m_dir.filePath(QStringLiteral("people.wkz")).toStdU16String();
        if (!m_document->NewFile(&file, 0, nullptr, false))
            throw std::runtime_error("no new job file");
    }
    ~WkzStoreMaker()
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousFactory));
    }

    CTheDocument& Document() { return *m_document; }
    CTheDocumentWKZ& Store() { return *qobject_cast<CTheDocumentWKZ*>(&m_document->Impl()); }
    CStringW Path() const { return m_dir.filePath(QStringLiteral("people.wkz")).toStdU16String(); }

    void SetItemFields(const CDetailsFields& fields)
    {
        CDetailsSetup setup = Store().GetPeople().setup;
        setup.ItemFields = fields;
        Store().SetDetailsSetup(setup);
    }
    void SetFamilyFields(const CDetailsFields& fields)
    {
        CDetailsSetup setup = Store().GetPeople().setup;
        setup.FamilyFields = fields;
        Store().SetDetailsSetup(setup);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProfileFileOverride> m_profile;
    CTheDocument::StoreFactory m_previousFactory;
    std::unique_ptr<CTheDocument> m_document;
};

INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PeopleContract, ::testing::Types<WkzStoreMaker>);

class PeopleJobFile : public ::testing::Test {
protected:
    WkzStoreMaker maker;
    CTheDocumentImpl& store = maker.Document().Impl();
};

TEST_F(PeopleJobFile, ChangesMarkTheJobModifiedAndReadsDoNot)
{
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_FALSE(store.IsModified());
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    EXPECT_TRUE(store.IsModified());
    ASSERT_TRUE(maker.Document().SaveFile());
    store.SetFolderDetailValue(f, CObjectID(u"x"), VARIANT());
    EXPECT_FALSE(store.IsModified()) << "an equal value changes nothing";
    EXPECT_EQ(store.GetFolderKey(f), store.GetOrCreateFolderKey(f));
    EXPECT_FALSE(store.IsModified());
}

TEST_F(PeopleJobFile, NewIdsAreGuidTextsThatAreTheirOwnGids)
{
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithFlags(f, true);
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    for (const CObjectID& id : {f, item, family})
        EXPECT_EQ(id.GetLength(), 22);
    EXPECT_EQ(store.GetFolderGID(f), f.toQString().toStdString());
    EXPECT_EQ(store.FindItemByGID(item.toQString().toLatin1().toStdString()), item);
    EXPECT_EQ(store.GetFamilyGID(family), family.toQString().toStdString());
    EXPECT_TRUE(store.GetItemFlags(item));
    EXPECT_EQ(Texts(store.GetItemFolders(item)), QStringList({Q(f)})) << "the own folder is a membership too";
}

TEST_F(PeopleJobFile, UnknownIdsRaiseInvalidArgumentAndChangeNothing)
{
    PeopleEventLog log(maker.Document());
    const CObjectID ghost(u"ghost");
    const auto expectInvalid = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const CMyException& e) {
            EXPECT_EQ(e.code, E_INVALIDARG);
        }
    };
    expectInvalid([&] { store.GetFolderRecord(ghost); });
    expectInvalid([&] { store.RenameFolder(ghost, W("x")); });
    expectInvalid([&] { store.RemoveFolder(ghost); });
    expectInvalid([&] { store.SetFolderTags(ghost, {}); });
    expectInvalid([&] { store.GetItemLabel(ghost); });
    expectInvalid([&] { store.RemoveItem(ghost); });
    expectInvalid([&] { store.SetItemDetailValue(ghost, CObjectID(u"f"), Text("1")); });
    expectInvalid([&] { store.GetFamilyName(ghost); });
    expectInvalid([&] { store.RemoveFamily(ghost); });
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_FALSE(store.GetItemFlags(ghost));
    EXPECT_TRUE(store.GetChildFolders(ghost).isEmpty());
    EXPECT_EQ(store.GetParentFolder(ghost), CObjectID());
}

TEST_F(PeopleJobFile, JobFileOnlyEventsOfKeysAndHeights)
{
    PeopleEventLog log(maker.Document());
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    log.Take();
    store.RenewFolderKey(f);
    store.RenewItemKey(item);
    store.RenewFamilyKey(family);
    store.SetItemFlags(item, true);
    store.SetHeightSettings(HeightSettings());
    EXPECT_EQ(log.Take(), QStringList({Ev("FolderChangedEvent", {f}), Ev("ChangeItemEvent", {item}),
                                       Ev("ChangeFamilyEvent", {family}), Ev("ChangeItemEvent", {item}),
                                       Ev("ItemEvent"), Ev("HeightSettingsChangeEvent")}));
}

TEST_F(PeopleJobFile, ThePeopleOfASavedJobFileComeBackWhenItIsOpened)
{
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    const ItemFields fields;
    maker.SetItemFields(fields.List());
    const CObjectID school = store.AddFolder(CObjectID(), W("School"), CDetailsValues());
    const CObjectID cls = store.AddFolder(school, W("Class"), CDetailsValues());
    store.SetFolderTags(cls, {W("t1")});
    store.SetFolderExcludeOnline(cls, ExcludeOnlineImages);
    EXPECT_EQ(prompts.asked().size(), 1u) << "the user is told the flags are not kept";
    CDetailsValues values;
    values.SetValue(fields.id, Text("S-1"));
    values.SetValue(fields.last, Text("Smith"));
    const CObjectID ann = store.AddItemWithValues(cls, W("Ann"), values);
    store.AddItemToFolder(ann, school);
    store.SetItemRelationship(ann, school, W("Helper"));
    const CObjectID set = store.AddFamilySet(W("2024"));
    const CObjectID family = store.AddFamily(set, cls, W("Smith"), CDetailsValues());
    store.AddFamilyItem(family, ann);
    store.AddFamilyToFolder(family, school);
    const CSubjectRecord before = store.GetItemRecord(ann);
    const CStringW setKey = store.GetFamilySetKey(set);
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));

    CTheDocumentImpl& reopened = maker.Document().Impl();
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(Texts(reopened.GetTopFolders()), QStringList({Q(school)}));
    EXPECT_EQ(reopened.GetParentFolder(cls), school);
    EXPECT_EQ(reopened.GetFolderTags(cls), (std::set<CStringW>{W("t1")}));
    EXPECT_EQ(reopened.GetFolderExcludeOnline(cls), 0u);
    const CSubjectRecord after = reopened.GetItemRecord(ann);
    EXPECT_EQ(after.Key, before.Key);
    EXPECT_EQ(after.Label, before.Label);
    EXPECT_EQ(after.Created.CreatedAt, before.Created.CreatedAt);
    EXPECT_EQ(after.Created.CreatedBy, before.Created.CreatedBy);
    EXPECT_EQ(reopened.GetItemSortName(ann), W("Smith\t\t"));
    EXPECT_EQ(reopened.GetItemFolder(ann), cls);
    EXPECT_EQ(Texts(reopened.GetItemFolders(ann)), QStringList({Q(cls), Q(school)}));
    EXPECT_EQ(reopened.GetItemRelationship(ann, school), W("Helper"));
    EXPECT_EQ(Texts(reopened.FindItemByIdText(W("s-1"))), QStringList({Q(ann)}));
    EXPECT_EQ(reopened.GetFamilySetKey(set), setKey);
    EXPECT_EQ(reopened.GetFamilySetOfFamily(family), set);
    EXPECT_EQ(reopened.GetFamilyFolder(family), cls);
    EXPECT_EQ(Texts(reopened.GetFamilyFolders(family)), QStringList({Q(school)}));
    EXPECT_EQ(Texts(reopened.GetFamilyItems(family)), QStringList({Q(ann)}));
}

} // namespace peopletest
