// The people contract run on the job-file store, and what only the job-file store does:
// keeping the people across a save and an open, refusing unknown ids, and the notice about
// the online flags of folders.

#include "peoplecontract.h"
#include "../core/wkzjobmaker.h"

#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/match/matchtable.h"
#include "platform/storage/storageapi.h"
#include "platform/profile.h"
#include "document/store/peopletypes.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace peopletest {

using WkzStoreMaker = WkzJobMaker;

// Runs the shared typed contract suite against the job-file maker, then adds tests of its own on
// two fixtures, the second of which derives from the first. People changes go in through the
// document implementation, and a PeopleEventLog attached to the same document shows which events
// they sent and in what order. The match tests put entries straight into the match table and read
// the result back through the implementation. Persistence tests save, close and open the same path
// on one maker, so whatever they compare afterwards must be copied out before the close.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, PeopleContract, ::testing::Types<WkzStoreMaker>);

// GoogleTest builds a new fixture object for each test, so every test starts with its own maker
// and document and no state passes between tests.
class PeopleJobFile : public ::testing::Test {
protected:
    WkzStoreMaker maker;
    // Bound from maker, and members are initialised in declaration order, so it has to stay below
    // maker.
    CTheDocumentImpl& store = maker.Document().Impl();
};

TEST_F(PeopleJobFile, ChangesMarkTheJobModifiedAndReadsDoNot)
{
    // Saving first gives a known unmodified state; without it the later check could not tell that
    // AddFolder set the flag.
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_FALSE(store.IsModified());
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    EXPECT_TRUE(store.IsModified());
    ASSERT_TRUE(maker.Document().SaveFile());
    // The folder was added without details, so a default VARIANT for a field it does not have
    // counts as equal to what is stored, and the flag stays clear after the save.
    store.SetFolderDetailValue(f, CObjectID(u"x"), VARIANT());
    EXPECT_FALSE(store.IsModified()) << "an equal value changes nothing";
    // GetOrCreateFolderKey could write a key. Equality alone would not show that, since the two
    // arguments may be evaluated in either order; the IsModified check after it does.
    EXPECT_EQ(store.GetFolderKey(f), store.GetOrCreateFolderKey(f));
    EXPECT_FALSE(store.IsModified());
}

TEST_F(PeopleJobFile, NewIdsAreGuidTextsThatAreTheirOwnGids)
{
    const CObjectID f = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithFlags(f, true);
    const CObjectID family = store.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    // The three objects come from three different add calls, one of them without a label, and all
    // must yield ids of the same length.
    for (const CObjectID& id : {f, item, family})
        EXPECT_EQ(id.GetLength(), 22);
    EXPECT_EQ(store.GetFolderGID(f), f.toQString().toStdString());
    // The reverse direction: the id's own text, given as a GID, must lead back to the same item.
    EXPECT_EQ(store.FindItemByGID(item.toQString().toLatin1().toStdString()), item);
    EXPECT_EQ(store.GetFamilyGID(family), family.toQString().toStdString());
    EXPECT_TRUE(store.GetItemFlags(item));
    EXPECT_EQ(Texts(store.GetItemFolders(item)), QStringList({Q(f)})) << "the own folder is a membership too";
}

TEST_F(PeopleJobFile, UnknownIdsRaiseInvalidArgumentAndChangeNothing)
{
    // Attached before the failing calls, so that an event sent ahead of a throw would be caught as
    // well.
    PeopleEventLog log(maker.Document());
    const CObjectID ghost(u"ghost");
    // ADD_FAILURE records the failure without throwing, so the remaining calls are still tried. An
    // exception of another type is not caught here and fails the whole test.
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
    // Not every call refuses an unknown id: these three reads answer with a neutral value instead,
    // namely false, an empty list and an empty id.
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
    // Take also empties the log, so the events of the three adds are dropped and the comparison
    // below starts at RenewFolderKey.
    log.Take();
    store.RenewFolderKey(f);
    store.RenewItemKey(item);
    store.RenewFamilyKey(family);
    store.SetItemFlags(item, true);
    store.SetHeightSettings(HeightSettings());
    // Five calls are expected to send six events. The lists are compared in order, so an extra,
    // missing or swapped event fails. ItemEvent and HeightSettingsChangeEvent carry no ids.
    EXPECT_EQ(log.Take(), QStringList({Ev("FolderChangedEvent", {f}), Ev("ChangeItemEvent", {item}),
                                       Ev("ChangeFamilyEvent", {family}), Ev("ChangeItemEvent", {item}),
                                       Ev("ItemEvent"), Ev("HeightSettingsChangeEvent")}));
}

TEST_F(PeopleJobFile, ThePeopleOfASavedJobFileComeBackWhenItIsOpened)
{
    ScriptedPrompts prompts;
    // The answer must be queued before SetFolderExcludeOnline, which prompts. One answer is enough
    // because the test expects exactly one question.
    prompts.answer(IDOK);
    const ItemFields fields;
    // The field definitions go in before the values, because the sort name and the search by id
    // text checked at the end depend on which field is the last name and which is the id.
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
    // Ann now has cls as her own folder and school as an additional one; the relationship text
    // belongs to the pair of Ann and school.
    store.AddItemToFolder(ann, school);
    store.SetItemRelationship(ann, school, W("Helper"));
    const CObjectID set = store.AddFamilySet(W("2024"));
    const CObjectID family = store.AddFamily(set, cls, W("Smith"), CDetailsValues());
    store.AddFamilyItem(family, ann);
    store.AddFamilyToFolder(family, school);
    // Record and set key are copied while the document is still open, as the reference for the
    // comparison after reopening.
    const CSubjectRecord before = store.GetItemRecord(ann);
    const CStringW setKey = store.GetFamilySetKey(set);
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));

    // Asked for again after the open, so the checks do not depend on the open keeping the same
    // implementation object.
    CTheDocumentImpl& reopened = maker.Document().Impl();
    // Loading fills the store but must not count as a change by the user.
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(Texts(reopened.GetTopFolders()), QStringList({Q(school)}));
    EXPECT_EQ(reopened.GetParentFolder(cls), school);
    EXPECT_EQ(reopened.GetFolderTags(cls), (std::set<CStringW>{W("t1")}));
    // ExcludeOnlineImages was set on cls before the save and comes back as 0, which is the loss
    // the prompt announced.
    EXPECT_EQ(reopened.GetFolderExcludeOnline(cls), 0u);
    const CSubjectRecord after = reopened.GetItemRecord(ann);
    EXPECT_EQ(after.Key, before.Key);
    EXPECT_EQ(after.Label, before.Label);
    // Equal creation data shows that loading restores the stored record; adding the item anew
    // would stamp it again.
    EXPECT_EQ(after.Created.CreatedAt, before.Created.CreatedAt);
    EXPECT_EQ(after.Created.CreatedBy, before.Created.CreatedBy);
    // The last name followed by two tabs with nothing after either of them. The label Ann does not
    // take part.
    EXPECT_EQ(reopened.GetItemSortName(ann), W("Smith\t\t"));
    EXPECT_EQ(reopened.GetItemFolder(ann), cls);
    EXPECT_EQ(Texts(reopened.GetItemFolders(ann)), QStringList({Q(cls), Q(school)}));
    EXPECT_EQ(reopened.GetItemRelationship(ann, school), W("Helper"));
    // Stored as S-1 and searched as s-1, so the search ignores case on reopened data too.
    EXPECT_EQ(Texts(reopened.FindItemByIdText(W("s-1"))), QStringList({Q(ann)}));
    EXPECT_EQ(reopened.GetFamilySetKey(set), setKey);
    EXPECT_EQ(reopened.GetFamilySetOfFamily(family), set);
    EXPECT_EQ(reopened.GetFamilyFolder(family), cls);
    // Unlike an item's folder list, which starts with its own folder, a family's list leaves out
    // its own folder cls and holds only the one added later.
    EXPECT_EQ(Texts(reopened.GetFamilyFolders(family)), QStringList({Q(school)}));
    EXPECT_EQ(Texts(reopened.GetFamilyItems(family)), QStringList({Q(ann)}));
}

// Matches: the job file's own table, filled directly as the match operations will.

class PeopleMatchesJobFile : public PeopleJobFile {
protected:
    // Bypasses the store, so a test can build states that its calls would not leave behind, such
    // as two primaries for one object. The returned reference lets the caller fill fields that
    // have no parameter here, such as text and poses; callers finish with it before the next Add.
    MatchEntry& Add(const char16_t* key, LONG number, MatchType type, const CObjectID& object, DWORD flags = 0)
    {
        MatchEntry entry;
        entry.key = CObjectID(key);
        entry.imageNumber = number;
        entry.type = type;
        entry.objectId = object;
        entry.flags = flags;
        return *maker.Store().GetMatchTable().Append(entry);
    }
    bool Primary(const char16_t* key) { return maker.Store().GetMatchTable().GetEntry(CObjectID(key)).IsPrimary(); }
};

TEST_F(PeopleMatchesJobFile, StatusAndPhotographedComeFromTheObjectsOwnEntries)
{
    const CObjectID folder = store.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = store.AddItemWithValues(folder, W("Ann"), CDetailsValues());
    const CObjectID family = store.AddFamily(CObjectID(), folder, W("Smith"), CDetailsValues());
    // Bundles the calls for one kind of object, so that the same scenario runs for item, family
    // and folder. The lambdas capture by reference and must not outlive the locals of this test.
    struct Kind {
        MatchType type;
        CObjectID id;
        std::function<bool()> photographed;
        std::function<MatchStatus()> status;
        std::function<QList<CObjectID>()> matches;
        std::function<CObjectID()> primary;
        std::function<QList<CObjectID>()> images;
    };
    const Kind kinds[] = {
        {MatchType::Item, item, [&] { return store.IsItemPhotographed(item); }, [&] { return store.GetItemMatchStatus(item); },
         [&] { return store.GetItemMatches(item); }, [&] { return store.GetItemPrimaryImage(item); },
         [&] { return store.GetItemMatchedImages(item); }},
        {MatchType::Family, family, [&] { return store.IsFamilyPhotographed(family); },
         [&] { return store.GetFamilyMatchStatus(family); }, [&] { return store.GetFamilyMatches(family); },
         [&] { return store.GetFamilyPrimaryImage(family); }, [&] { return store.GetFamilyMatchedImages(family); }},
        {MatchType::Folder, folder, [&] { return store.IsFolderPhotographed(folder); },
         [&] { return store.GetFolderMatchStatus(folder); }, [&] { return store.GetFolderMatches(folder); },
         [&] { return store.GetFolderPrimaryImage(folder); }, [&] { return store.GetFolderMatchedImages(folder); }},
    };
    for (const Kind& kind : kinds) {
        // Each kind starts from an empty table, because the keys below are used again in every
        // round.
        maker.Store().GetMatchTable().Clear();
        // An entry with image number 0 belongs to the object but does not make it photographed; in
        // the status it only sets the last value.
        Add(u"blank", 0, kind.type, kind.id);
        EXPECT_FALSE(kind.photographed()) << int(kind.type);
        EXPECT_EQ(kind.status(), (MatchStatus{0, false, true})) << int(kind.type);

        maker.Store().GetMatchTable().Clear();
        Add(u"e1", 4, kind.type, kind.id);
        // Same type, different object: its primary flag and image number must not show up in the
        // status or the matches of the object under test.
        Add(u"other", 1, kind.type, CObjectID(u"someone else"), MatchFlag::Primary);
        Add(u"e2", 2, kind.type, kind.id, MatchFlag::Primary);
        Add(u"e3", 0, kind.type, kind.id);
        Add(u"e4", 3, kind.type, kind.id);
        EXPECT_TRUE(kind.photographed()) << int(kind.type);
        // The 2 stands for e1 and e4, which have an image number and are not primary. The first
        // true comes from the primary e2, the second from e3 with its image number 0.
        EXPECT_EQ(kind.status(), (MatchStatus{2, true, true})) << int(kind.type);
        // Matches come in the order they were appended, not by image number (4, 2, 0, 3), and
        // include the blank e3.
        EXPECT_EQ(Texts(kind.matches()), QStringList({"e1", "e2", "e3", "e4"})) << int(kind.type);
        // The image lists are not read yet: no image number names an image of the job.
        EXPECT_EQ(kind.primary(), CObjectID()) << int(kind.type);
        EXPECT_TRUE(kind.images().isEmpty()) << int(kind.type);
    }
    maker.Store().GetMatchTable().Clear();
    Add(u"x", 0, MatchType::Item, item);
    EXPECT_EQ(store.GetUnphotographedItems({folder}, {}, {}, {}).Unphotographed, std::set<CObjectID>{item});
    // One entry with an image number is enough, even though the blank entry x is still in the
    // table.
    Add(u"y", 7, MatchType::Item, item);
    EXPECT_TRUE(store.GetUnphotographedItems({folder}, {}, {}, {}).Unphotographed.empty());
}

TEST_F(PeopleMatchesJobFile, SetMatchPrimaryLeavesOnePrimaryPerObjectAndSendsChangedForEachEntryItChanges)
{
    // No person with this id is added: SetMatchPrimary works on the match entries alone.
    const CObjectID item(u"S1");
    Add(u"k1", 1, MatchType::Item, item, MatchFlag::Primary);
    Add(u"k2", 2, MatchType::Item, item);
    Add(u"k3", 3, MatchType::Item, item);
    // Same object id as the k entries but another type, so this shows that type and id together
    // decide which entries compete for the primary mark.
    Add(u"o", 4, MatchType::Family, item, MatchFlag::Primary);
    Add(u"misc", 5, MatchType::Miscellaneous, CObjectID());
    // Clears the modified flag left by the setup, so that the later IsModified check speaks for
    // SetMatchPrimary alone.
    ASSERT_TRUE(maker.Document().SaveFile());
    PeopleEventLog log(maker.Document());

    // The old primary k1 is cleared first and k2 is marked after it, which gives two events in
    // that order. k3 was not primary and stays silent.
    store.SetMatchPrimary(CObjectID(u"k2"), true);
    EXPECT_EQ(log.Take(), QStringList({Ev("MatchChangedEvent", {CObjectID(u"k1")}),
                                       Ev("MatchChangedEvent", {CObjectID(u"k2")})}));
    EXPECT_FALSE(Primary(u"k1"));
    EXPECT_TRUE(Primary(u"k2"));
    EXPECT_TRUE(Primary(u"o")) << "another kind of object keeps its primary";
    EXPECT_TRUE(store.IsModified());

    // k2 is already primary and k3 already is not, so both calls ask for the present state.
    store.SetMatchPrimary(CObjectID(u"k2"), true);
    store.SetMatchPrimary(CObjectID(u"k3"), false);
    EXPECT_TRUE(log.Take().isEmpty()) << "nothing changed, nothing sent";

    // An entry without an object can be marked too, and doing so takes the mark from no other
    // entry.
    store.SetMatchPrimary(CObjectID(u"misc"), true);
    EXPECT_EQ(log.Take(), QStringList({Ev("MatchChangedEvent", {CObjectID(u"misc")})}));
    EXPECT_TRUE(Primary(u"k2"));

    try {
        store.SetMatchPrimary(CObjectID(u"ghost"), true);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_INVALIDARG);
    }
    EXPECT_TRUE(log.Take().isEmpty());
}

TEST_F(PeopleMatchesJobFile, ClearingAPrimaryImageClearsEveryMarkOfThatObjectOnly)
{
    const CObjectID item(u"S1");
    const CObjectID family(u"F1");
    const CObjectID folder(u"D1");
    // Two primaries for one object, so the clear has to go through all entries and not stop at the
    // first. Locked is set as well, to show that only the primary bit is removed.
    Add(u"i1", 1, MatchType::Item, item, MatchFlag::Primary | MatchFlag::Locked);
    Add(u"i2", 2, MatchType::Item, item, MatchFlag::Primary);
    Add(u"f", 3, MatchType::Family, family, MatchFlag::Primary);
    Add(u"d", 4, MatchType::Folder, folder, MatchFlag::Primary);
    PeopleEventLog log(maker.Document());

    store.ClearItemPrimaryImage(item);
    EXPECT_EQ(log.Take(), QStringList({Ev("MatchChangedEvent", {CObjectID(u"i1")}),
                                       Ev("MatchChangedEvent", {CObjectID(u"i2")})}));
    // Compares the whole flags value, so a clear that reset all flags would fail here.
    EXPECT_EQ(maker.Store().GetMatchTable().GetEntry(CObjectID(u"i1")).flags, MatchFlag::Locked);
    EXPECT_TRUE(Primary(u"f"));
    store.ClearFamilyPrimaryImage(family);
    store.ClearFolderPrimaryImage(folder);
    EXPECT_EQ(log.Take(), QStringList({Ev("MatchChangedEvent", {CObjectID(u"f")}),
                                       Ev("MatchChangedEvent", {CObjectID(u"d")})}));
    EXPECT_FALSE(Primary(u"d"));
}

TEST_F(PeopleMatchesJobFile, MatchEntriesOfASavedJobFileComeBackWhenItIsOpened)
{
    const CObjectID item = store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    MatchEntry& misc = Add(u"m", 1, MatchType::Miscellaneous, CObjectID());
    // A non-ASCII letter here and a trailing tab in poses below would expose a lossy text
    // conversion or trimming on the way through the file.
    misc.text = W("Staff \u00e9");
    Add(u"a", 2, MatchType::Item, item);
    MatchEntry& b = Add(u"b", 3, MatchType::Item, item);
    b.poses = W("1\t");
    Add(u"blank", 0, MatchType::None, CObjectID());
    // The table is locked before the primary is set: the lock does not stop SetMatchPrimary, and
    // both must survive the save.
    maker.Store().GetMatchTable().SetLocked(true);
    store.SetMatchPrimary(CObjectID(u"b"), true);
    // A copy, since closing empties the table the entries live in.
    std::vector<MatchEntry> before(maker.Store().GetMatchTable().GetEntries().begin(),
                                   maker.Store().GetMatchTable().GetEntries().end());
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    // Without this check, entries left over in memory could make the comparison after the open
    // pass.
    ASSERT_TRUE(maker.Store().GetMatchTable().GetEntries().empty()) << "closing empties the table";
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));

    CMatchTable& table = maker.Store().GetMatchTable();
    EXPECT_TRUE(table.IsLocked());
    EXPECT_EQ(std::vector<MatchEntry>(table.GetEntries().begin(), table.GetEntries().end()), before);
    EXPECT_EQ(Texts(maker.Document().Impl().GetItemMatches(item)), QStringList({"a", "b"}));
    // The 1 is entry a, true comes from the primary b, and false means that none of Ann's own
    // entries has image number 0; the blank entry has type None and no object.
    EXPECT_EQ(maker.Document().Impl().GetItemMatchStatus(item), (MatchStatus{1, true, false}));
    EXPECT_FALSE(maker.Document().Impl().IsModified());

    // Another compound-file reader finds the table: both schema words, locked, 4 entries.
    const QString python = QStringLiteral("/usr/bin/python3");
    // Only a missing interpreter skips, and by then the checks above have run. A script error,
    // such as olefile not being installed, gives a nonzero exit code and fails the test.
    if (!QFile::exists(python))
        GTEST_SKIP() << "no /usr/bin/python3";
    // The document lets go of the file before another process reads it.
    ASSERT_TRUE(maker.Document().CloseFile());
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QStringLiteral(
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "print(o.openstream('@Details/@Match/@Table').read()[:9].hex())\n"),
        QString::fromStdU16String(maker.Path())});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Nine bytes: two schema words of two bytes each, one byte 01 for the lock, and the entry
    // count 4 in four bytes, lowest byte first.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QStringLiteral("000100010104000000"));
}

TEST_F(PeopleMatchesJobFile, AJobFileWithoutAMatchTableOpensWithAnEmptyOneAndANewerTableIsRefused)
{
    store.AddItemWithValues(CObjectID(), W("Ann"), CDetailsValues());
    Add(u"a", 1, MatchType::None, CObjectID());
    ASSERT_TRUE(maker.Document().SaveFile());
    ASSERT_TRUE(maker.Document().CloseFile());
    const QString file = QString::fromStdU16String(maker.Path());
    // Edits the closed job file directly at storage level. The document must be closed, as the
    // file is opened for exclusive use, and commits run from the inner storage to the outer one. A
    // failed ASSERT leaves only the lambda it stands in, not the test.
    const auto editDetails = [&](const std::function<void(IStorage*)>& edit) {
        StoragePtr root;
        ASSERT_EQ(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        StoragePtr details;
        ASSERT_EQ(root->OpenStorage(QStringLiteral("@Details"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &details), S_OK);
        edit(details.get());
        ASSERT_EQ(details->Commit(STGC_DEFAULT), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    };

    editDetails([](IStorage* details) {
        StoragePtr match;
        ASSERT_EQ(details->OpenStorage(QStringLiteral("@Match"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &match), S_OK);
        StreamPtr stream;
        ASSERT_EQ(match->OpenStream(QStringLiteral("@Table"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream), S_OK);
        // Overwrites just the first two bytes of the stream, the first schema word, which a normal
        // save writes as 00 01. Everything after it stays as saved.
        const QByteArray major2 = testsupport::hex("00 02");
        ASSERT_EQ(stream->Write(major2.constData(), ULONG(major2.size()), nullptr), S_OK);
        ASSERT_EQ(match->Commit(STGC_DEFAULT), S_OK);
    });
    try {
        maker.Document().OpenFile(maker.Path(), 9);
        ADD_FAILURE() << "a table of another major version opened";
    } catch (const CMyException& e) {
        EXPECT_EQ(QString::fromLocal8Bit(e.what()),
                  QStringLiteral("Cannot open file as it was created in a more recent version of the application."));
    }

    // Removes the whole storage including the altered stream, which leaves a job file that has no
    // match table at all.
    editDetails([](IStorage* details) { ASSERT_EQ(details->DestroyElement(QStringLiteral("@Match")), S_OK); });
    // The same document object opens the file after the refused attempt, so a refusal must not
    // leave it unusable.
    ASSERT_TRUE(maker.Document().OpenFile(maker.Path(), 9));
    EXPECT_EQ(maker.Store().GetMatchTable().GetCount(), 0) << "the job holds no individual images yet";
    // The item is still there: a missing match table costs only the matches, not the people.
    EXPECT_EQ(maker.Document().Impl().GetItems().size(), 1);
}

} // namespace peopletest
