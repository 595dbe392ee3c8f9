// The people of a job file in its "@Details" storage: what a save writes, what a load
// reads back, and what a load repairs.

#include "document/core/documentwkz.h"
#include "document/people/detailsstoragewkz.h"
#include "foundation/archive.h"
#include "platform/prompt.h"
#include "platform/storage/bytestreams.h"
#include "platform/variant.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds people in memory, saves them into a compound file with CDetailsStorageWKZ, loads them
// into a second, independent PeopleParts and compares the two. Some tests also read the file raw,
// through StreamBytes and HasStream or with a Python reader, to pin down which streams a save
// writes and how they begin. Damage is made by writing to the public link tables past the people
// methods, or by overwriting bytes of a saved stream. Files held in memory live in a byte array
// owned by the fixture, so a storage must be gone before the next such file is made.
CStringW W(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

// Keeps order and duplicates, so comparing two of these lists also checks the order in which the
// ids came.
QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// Treats the path's last part as a stream and the parts before it as nested storages. An empty
// result means either that a part could not be opened or that the stream holds nothing; HasStream
// tells the two apart.
QByteArray StreamBytes(IStorage* storage, const QStringList& path)
{
    StoragePtr current;
    IStorage* at = storage;
    // Stops one short of the end: for @Details, @Subjects, @List it opens two storages and leaves
    // @List to OpenStream.
    for (int i = 0; i + 1 < path.size(); ++i) {
        StoragePtr next;
        if (FAILED(at->OpenStorage(path[i], STGM_SHARE_EXCLUSIVE | STGM_READ, &next)))
            return QByteArray();
        // Keeps the child alive while the raw pointer walks on. The reference to the parent is
        // dropped here, so the child has to stay usable without it.
        current = next;
        at = current.get();
    }
    StreamPtr stream;
    if (FAILED(at->OpenStream(path.last(), STGM_SHARE_EXCLUSIVE | STGM_READ, &stream)))
        return QByteArray();
    QByteArray bytes;
    char buffer[4096];
    ULONG got = 0;
    // At the end of a stream Read still reports success, so a count of zero bytes is what ends the
    // loop.
    while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &got)) && got != 0)
        bytes.append(buffer, int(got));
    return bytes;
}

// Walks as StreamBytes does but answers by opening alone, so a stream without content still counts
// as present.
bool HasStream(IStorage* storage, const QStringList& path)
{
    StoragePtr current;
    IStorage* at = storage;
    for (int i = 0; i + 1 < path.size(); ++i) {
        StoragePtr next;
        if (FAILED(at->OpenStorage(path[i], STGM_SHARE_EXCLUSIVE | STGM_READ, &next)))
            return false;
        current = next;
        at = current.get();
    }
    StreamPtr stream;
    return SUCCEEDED(at->OpenStream(path.last(), STGM_SHARE_EXCLUSIVE | STGM_READ, &stream));
}

// The details and people parts over a context of their own, with a store that has no
// document: it fires nothing.
struct PeopleParts {
    // Each part is built over the ones before it. C++ initialises members in the order they are
    // declared, so store, context, details and people must keep that order.
    PeopleParts() : store(nullptr), context(store), details(context), people(context, details) {}

    CTheDocumentWKZ store;
    CWkzStoreContext context;
    CDetailsWkz details;
    CPeopleWkz people;
};

// Holds the people that a test fills and saves. Tests that load make a further PeopleParts of
// their own, so nothing left in memory can pass for something read from the file.
class PeopleStorageTest : public ::testing::Test {
protected:

    // Makes an empty compound file over m_bytes. A second call replaces that array while an
    // earlier storage would still point at the old one, so the earlier storage has to be released
    // first.
    StoragePtr NewMemoryFile()
    {
        m_bytes = std::make_unique<QByteArray>();
        StoragePtr root;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(SUCCEEDED(StgCreateDocfileOnILockBytes(std::make_shared<CBytes_ILockBytes>(m_bytes.get()),
                                                           STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                                           &root)));
        return root;
    }

    PeopleParts parts;
    // The two references are shorthands into parts and must be declared after it, since they are
    // bound to its members.
    CDetailsWkz& details = parts.details;
    CPeopleWkz& people = parts.people;
    // The storage gets a plain pointer to this array. A test's own storages are destroyed before
    // the fixture's members, so the array outlives them.
    std::unique_ptr<QByteArray> m_bytes;
};

// Gives the job at least one of each thing the file can hold, saves it, and compares the loaded
// copy id by id. It ends by having an unrelated reader open the same file.
TEST_F(PeopleStorageTest, SavedPeopleReadBackWithEveryKeyLabelStampValueLinkAndRelationship)
{
    ScriptedPrompts prompts;
    // The single answer is for the prompt that SetFolderExcludeOnline raises further down; the
    // count of one checks that nothing else in this long setup asks.
    prompts.answer(IDOK);
    CDetailsSetup setup;
    setup.ItemFields.Add(CDetailsField(CObjectID(), QStringLiteral("Student ID"), DetailTypeText, DetailSpecialUnique));
    setup.FamilyFields.Add(CDetailsField(CObjectID(u"fam"), QStringLiteral("Family ID")));
    details.SetDetailsSetup(setup);
    // The id is made while the setup is being stored, so it is read from details.setup. The local
    // setup still holds what the test put in.
    const CObjectID idField = details.setup.ItemFields.GetAt(0).Id;
    ASSERT_EQ(idField.GetLength(), 22) << "a field without an id gets one";

    CDetailsValues jobValues;
    jobValues.SetValue(CObjectID(u"season"), VariantFromQString(QStringLiteral("Spring")));
    details.jobValues = jobValues;
    details.jobTags = W("a\tb");

    const CObjectID school = people.AddFolder(CObjectID(), W("School"), CDetailsValues());
    const CObjectID cls = people.AddFolder(school, W("Class 1"), CDetailsValues());
    people.SetFolderTags(cls, {W("x"), W("y")});
    CDetailsValues values;
    values.SetValue(idField, VariantFromQString(QStringLiteral("S-1")));
    values.SetValue(CObjectID(u"age"), VariantFromI4(9));
    const CObjectID ann = people.AddItemWithValues(cls, W("Ann"), values);
    const CObjectID bob = people.AddItemWithFlags(CObjectID(), true);
    // Gives Bob a further folder, School, and then a home folder, Class 1. The two kinds of link
    // are kept in separate tables, and both have to survive the save.
    people.AddItemToFolder(bob, school);
    people.SetItemFolder(bob, cls);
    people.SetItemRelationship(bob, cls, W("Teacher"));
    const CObjectID set = people.AddFamilySet(W("2024"));
    const CObjectID smith = people.AddFamily(set, cls, W("Smith"), CDetailsValues());
    // Has neither set nor folder, which makes it the one family found later under the empty set
    // id.
    const CObjectID loose = people.AddFamily(CObjectID(), CObjectID(), W("Loose"), CDetailsValues());
    people.SetFamilyLabel(smith, W("SM"));
    people.AddFamilyToFolder(smith, school);
    people.AddFamilyItem(smith, ann);
    people.AddFamilyItem(smith, bob);
    people.SetFamilyMemberInfo(smith, ann, CFamilyMemberInfo{W("1"), true});
    // Set here on purpose although the file drops it: the loaded folder is expected to answer 0.
    people.SetFolderExcludeOnline(cls, ExcludeOnlineImages);
    EXPECT_EQ(prompts.asked().size(), 1u);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("people.wkz"));
    {
        // The block ends the exclusive writer before the file is opened again for reading.
        StoragePtr root;
        ASSERT_TRUE(SUCCEEDED(StgCreateDocfile(file, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root)));
        CDetailsStorageWKZ(root, false).Save(people);
        ASSERT_TRUE(SUCCEEDED(root->Commit(0)));
    }

    PeopleParts other;
    CPeopleWkz& read = other.people;
    int listSize = 0;
    {
        StoragePtr root;
        ASSERT_TRUE(SUCCEEDED(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READ, &root)));
        CDetailsStorageWKZ(root, true).Load(read);
        // The save writes the subject list three times under different names, and the copies must
        // match the main list byte for byte.
        EXPECT_EQ(StreamBytes(root.get(), {"@Details", "@Subjects", "@List_copy"}),
                  StreamBytes(root.get(), {"@Details", "@Subjects", "@List"}));
        EXPECT_EQ(StreamBytes(root.get(), {"@Details", "@Subjects", "@List_2"}),
                  StreamBytes(root.get(), {"@Details", "@Subjects", "@List"}));
        // Kept for the Python reader below, which must find a stream of the same length.
        listSize = StreamBytes(root.get(), {"@Details", "@Subjects", "@List"}).size();
    }

    EXPECT_EQ(other.details.setup.ItemFields.GetAt(0).Id, idField);
    EXPECT_EQ(other.details.setup.FamilyFields.GetCount(), 1);
    EXPECT_EQ(VariantToQString(other.details.jobValues.GetValue(CObjectID(u"season"))), QStringLiteral("Spring"));
    EXPECT_EQ(other.details.jobTags, W("a\tb"));

    // Compared unsorted, so the load must also give the folders back in their original order.
    EXPECT_EQ(Texts(read.GetFolders()), Texts(people.GetFolders()));
    EXPECT_EQ(Texts(read.GetChildFolders(CObjectID())), QStringList({school.toQString()}));
    EXPECT_EQ(read.GetParentFolder(cls), school);
    for (const CObjectID& f : people.GetFolders()) {
        const CFolderRecord a = people.GetFolderRecord(f);
        const CFolderRecord b = read.GetFolderRecord(f);
        EXPECT_EQ(b.Key, a.Key);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.Tags, a.Tags);
        EXPECT_EQ(b.Created.CreatedAt, a.Created.CreatedAt);
        EXPECT_EQ(b.Created.CreatedBy, a.Created.CreatedBy);
        EXPECT_EQ(read.GetFolderGID(f), people.GetFolderGID(f));
    }
    EXPECT_EQ(read.GetFolderExcludeOnline(cls), 0u) << "a job file does not keep the online flags";

    EXPECT_EQ(Texts(read.GetItems()), Texts(people.GetItems()));
    for (const CObjectID& item : people.GetItems()) {
        const CSubjectRecord a = people.GetItemRecord(item);
        const CSubjectRecord b = read.GetItemRecord(item);
        EXPECT_EQ(b.Key, a.Key);
        EXPECT_EQ(b.Label, a.Label);
        EXPECT_EQ(b.Flags, a.Flags);
        EXPECT_EQ(b.Created.CreatedAt, a.Created.CreatedAt);
        EXPECT_EQ(b.Created.CreatedBy, a.Created.CreatedBy);
        // Compares how many values each subject has; the lookups of age and Student ID below check
        // two of the values themselves.
        EXPECT_EQ(b.Values.GetCount(), a.Values.GetCount());
        EXPECT_EQ(Texts(read.GetItemFolders(item)), Texts(people.GetItemFolders(item)));
        EXPECT_EQ(read.GetItemFolder(item), people.GetItemFolder(item));
    }
    EXPECT_EQ(read.GetItemDetailValue(ann, CObjectID(u"age")).lVal, 9);
    EXPECT_EQ(read.GetItemRelationship(bob, cls), W("Teacher"));
    // Searches in lower case for the stored S-1: the id lookup ignores case and works on loaded
    // people.
    EXPECT_EQ(Texts(read.FindItemByIdText(W("s-1"))), QStringList({ann.toQString()}));

    EXPECT_EQ(Texts(read.GetFamilySets()), QStringList({set.toQString()}));
    EXPECT_EQ(read.GetFamilySet(set).Key, people.GetFamilySet(set).Key);
    EXPECT_EQ(Texts(read.GetFamilies()), Texts(people.GetFamilies()));
    EXPECT_EQ(read.GetFamilySetOfFamily(smith), set);
    EXPECT_EQ(Texts(read.GetFamiliesInSet(CObjectID())), QStringList({loose.toQString()}));
    EXPECT_EQ(read.GetFamilyLabel(smith), W("SM"));
    EXPECT_EQ(read.GetFamilyKey(smith), people.GetFamilyKey(smith));
    EXPECT_EQ(read.GetFamilyFolder(smith), cls);
    // Lists the further folders without the home folder: Class 1 is Smith's home, so School stands
    // alone here.
    EXPECT_EQ(Texts(read.GetFamilyFolders(smith)), QStringList({school.toQString()}));
    // The file holds members as (subject, family) pairs, so a reopened family lists them in
    // subject-id order.
    QStringList members = Texts(read.GetFamilyItems(smith));
    members.sort();
    QStringList expected({ann.toQString(), bob.toQString()});
    expected.sort();
    EXPECT_EQ(members, expected);
    EXPECT_TRUE(read.GetFamilyMemberInfo(smith, ann).Responsible);
    EXPECT_EQ(read.GetFamilyMemberInfo(smith, ann).SortOrder, W("1"));
    EXPECT_EQ(read.GetFamilyRecord(smith).Created.CreatedAt, people.GetFamilyRecord(smith).Created.CreatedAt);

    // Another compound-file reader opens the same file.
    const QString python = QStringLiteral("/usr/bin/python3");
    // Skips just the rest. The checks above have already run, and a failure among them still fails
    // the test.
    if (!QFile::exists(python))
        GTEST_SKIP() << "no /usr/bin/python3";
    QProcess process;
    // The script prints the stream names on one line and the length of the subject list on the
    // next. If Python cannot import olefile it exits with an error, and the test fails instead of
    // being skipped.
    process.start(python, {QStringLiteral("-c"), QStringLiteral(
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "names=['/'.join(e) for e in o.listdir()]\n"
        "print(' '.join(sorted(names)))\n"
        "print(len(o.openstream('@Details/@Subjects/@List').read()))\n"), file});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    for (const char* name : {"@Details/@Attributes", "@Details/@File", "@Details/@Folders/@List",
                             "@Details/@Folders/@Links", "@Details/@Folders/@Links#SubjectsRelationships",
                             "@Details/@Subjects/@List", "@Details/@Families/@Links#Folders",
                             "@Details/@Families/@Subjects#Atts"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(name))) << name << " in " << out.toStdString();
    EXPECT_TRUE(out.endsWith(QString::number(listSize) + QLatin1Char('\n'))) << out.toStdString();
}

// Setting a flag value of 0 asks nothing, the first real flag asks once, and a second flag of the
// other kind stays quiet.
TEST_F(PeopleStorageTest, OnlineFlagsTellTheUserOnceThatTheJobFileDoesNotKeepThem)
{
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    const CObjectID f = people.AddFolder(CObjectID(), W("A"), CDetailsValues());
    people.SetFolderPresentOnline(f, 0);
    EXPECT_TRUE(prompts.asked().empty()) << "no flags, nothing to lose";
    people.SetFolderExcludeOnline(f, ExcludeOnlineImages);
    people.SetFolderPresentOnline(f, PresentOnlineSelf);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QString::fromLatin1(OnlineFlagsNotKeptText));
    // The message does not stop the change: the flag holds in memory and is lost only with the
    // save.
    EXPECT_EQ(people.GetFolderExcludeOnline(f), DWORD(ExcludeOnlineImages));
}

// Builds A, B and C as a chain and then hangs A under C, so that going up from any of the three
// leads round without end: A to C, C to B, B to A. The link is written into folderParents
// directly.
TEST_F(PeopleStorageTest, ACyclicFolderTreeIsRepairedOnLoadAndWalksEnd)
{
    const CObjectID a = people.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID b = people.AddFolder(a, W("B"), CDetailsValues());
    const CObjectID c = people.AddFolder(b, W("C"), CDetailsValues());
    // As a damaged file holds it: A under C closes a cycle.
    people.folderParents.SetParent(a, c);
    EXPECT_FALSE(people.CanMoveFolder(a, b)) << "the walk ends on a cyclic tree";
    // The empty id stands for the top level, which lies under no folder, so the move is allowed
    // even from inside the cycle.
    EXPECT_TRUE(people.CanMoveFolder(c, CObjectID()));

    const StoragePtr root = NewMemoryFile();
    CDetailsStorageWKZ(root, false).Save(people);
    PeopleParts other;
    CPeopleWkz& read = other.people;
    CDetailsStorageWKZ(root, false).Load(read);
    for (const CObjectID& folder : {a, b, c}) {
        int depth = 0;
        // In a sound tree of three folders a walk up meets at most two parents. A third step
        // therefore proves a loop, and the assertion also keeps the test itself from running
        // forever.
        for (CObjectID p = read.GetParentFolder(folder); !p.IsEmpty(); p = read.GetParentFolder(p))
            ASSERT_LT(++depth, 3) << "cycle left above " << folder.toQString().toStdString();
    }
    // A single top-level folder means that one link was cut and the other two kept.
    EXPECT_EQ(read.GetChildFolders(CObjectID()).size(), 1);
}

// Puts links to unknown ids into the tables beside one real subject and one real family. After a
// load the real ones must be found alone.
TEST_F(PeopleStorageTest, LoadDropsLinksOfSubjectsFoldersAndFamiliesTheJobDoesNotHold)
{
    const CObjectID f = people.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const CObjectID item = people.AddItemWithValues(f, W("Ann"), CDetailsValues());
    const CObjectID family = people.AddFamily(CObjectID(), CObjectID(), W("Smith"), CDetailsValues());
    people.itemHome.SetParent(CObjectID(u"ghost-item"), f);
    people.itemFolders.Add(CObjectID(u"ghost-item"), f);
    people.itemHome.SetParent(CObjectID(u"x"), CObjectID(u"ghost-folder"));
    people.familyHome.SetParent(CObjectID(u"ghost-family"), f);
    people.familyMembers.Add(CObjectID(u"ghost-item"), family);

    const StoragePtr root = NewMemoryFile();
    CDetailsStorageWKZ(root, false).Save(people);
    PeopleParts other;
    CPeopleWkz& read = other.people;
    CDetailsStorageWKZ(root, false).Load(read);
    EXPECT_EQ(Texts(read.GetItemsWithFolder(f)), QStringList({item.toQString()}));
    EXPECT_EQ(Texts(read.GetFolderItems(f)), QStringList({item.toQString()}));
    EXPECT_TRUE(read.GetFamiliesWithFolder(f).isEmpty());
    EXPECT_TRUE(read.GetFamilyItems(family).isEmpty());
    EXPECT_EQ(Texts(read.GetFamiliesWithoutFolder()), QStringList({family.toQString()}));
}

// Each case starts from a default setup and changes at most one thing. Image tags raise the number
// to 2; family tags or a family field raise it to 3, so a file without them keeps a lower number.
TEST_F(PeopleStorageTest, AttributesSchemaFollowsWhatTheSetupHolds)
{
    struct Case {
        const char* name;
        std::function<void(CDetailsSetup&)> change;
        char schema;
    };
    const Case cases[] = {
        {"default", [](CDetailsSetup&) {}, 0x01},
        {"image tags", [](CDetailsSetup& s) { s.ImageTags[1] = CDetailsTag(QStringLiteral("@Name")); }, 0x02},
        {"family tags", [](CDetailsSetup& s) { s.FamilyTags[1] = CDetailsTag(QStringLiteral("@Name")); }, 0x03},
        {"family field", [](CDetailsSetup& s) { s.FamilyFields.Add(CDetailsField(CObjectID(u"f"), QStringLiteral("F"))); }, 0x03},
    };
    for (const Case& test : cases) {
        CDetailsSetup setup;
        test.change(setup);
        details.SetDetailsSetup(setup);
        // Made inside the loop, so that the storage of one round is gone before the next round
        // replaces the byte array under it.
        const StoragePtr root = NewMemoryFile();
        CDetailsStorageWKZ(root, false).Save(people);
        const QByteArray bytes = StreamBytes(root.get(), {"@Details", "@Attributes"});
        // Guards the index below: a stream that is missing comes back as an empty array.
        ASSERT_GE(bytes.size(), 2) << test.name;
        EXPECT_EQ(bytes[1], test.schema) << test.name;

        PeopleParts other;
        CPeopleWkz& read = other.people;
        CDetailsStorageWKZ(root, false).Load(read);
        EXPECT_TRUE(other.details.setup.ImageTags == details.setup.ImageTags) << test.name;
        EXPECT_TRUE(other.details.setup.FamilyTags == details.setup.FamilyTags) << test.name;
        EXPECT_EQ(other.details.setup.FamilyFields.GetCount(), details.setup.FamilyFields.GetCount()) << test.name;
    }
}

// Saves three times into the same storage: with the group table empty, with one link, and emptied
// again. If the last save skipped the empty table as the first did, the old link would stay in the
// file and come back on the next load.
TEST_F(PeopleStorageTest, EmptyLinkTablesCreateNoStreamButRewriteOneThatExists)
{
    const CObjectID f = people.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const StoragePtr root = NewMemoryFile();
    CDetailsStorageWKZ(root, false).Save(people);
    EXPECT_FALSE(HasStream(root.get(), {"@Details", "@Folders", "@Links#Groups"}));

    people.groupFolders.SetParent(CObjectID(u"g1"), f);
    CDetailsStorageWKZ(root, false).Save(people);
    const QByteArray filled = StreamBytes(root.get(), {"@Details", "@Folders", "@Links#Groups"});
    people.groupFolders.Clear();
    CDetailsStorageWKZ(root, false).Save(people);
    const QByteArray emptied = StreamBytes(root.get(), {"@Details", "@Folders", "@Links#Groups"});
    // A table without links is still a complete stream of eight bytes, not one of length zero.
    EXPECT_EQ(emptied, testsupport::hex("00 01 00 01 00 00 00 00"));
    EXPECT_GT(filled.size(), emptied.size());
}

// The storage has no @Details at all, as nothing was saved into it. Load must take that as a job
// without people and not throw.
TEST_F(PeopleStorageTest, AJobFileWithoutDetailsLoadsEmpty)
{
    const StoragePtr root = NewMemoryFile();
    PeopleParts other;
    CPeopleWkz& read = other.people;
    CDetailsStorageWKZ(root, false).Load(read);
    EXPECT_TRUE(read.GetFolders().isEmpty());
    EXPECT_TRUE(read.GetItems().isEmpty());
    EXPECT_EQ(other.details.setup.ItemFields.GetCount(), 0);
}

TEST_F(PeopleStorageTest, AStreamOfAnotherMajorVersionIsRefused)
{
    people.AddFolder(CObjectID(), W("A"), CDetailsValues());
    const StoragePtr root = NewMemoryFile();
    CDetailsStorageWKZ(root, false).Save(people);
    StoragePtr details;
    StoragePtr folders;
    ASSERT_TRUE(SUCCEEDED(root->OpenStorage(QStringLiteral("@Details"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &details)));
    ASSERT_TRUE(SUCCEEDED(details->OpenStorage(QStringLiteral("@Folders"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &folders)));
    StreamPtr links;
    ASSERT_TRUE(SUCCEEDED(folders->OpenStream(QStringLiteral("@Links"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &links)));
    const char schema2[] = {0x00, 0x02};
    // A newly opened stream starts at position 0, so this replaces the first two bytes in place
    // and leaves the rest of the saved table as it was.
    ASSERT_TRUE(SUCCEEDED(links->Write(schema2, 2, nullptr)));
    // The handles were opened for exclusive use, so they are let go, innermost first, before Load
    // opens the same elements.
    links.reset();
    folders.reset();
    details.reset();
    PeopleParts other;
    CPeopleWkz& read = other.people;
    EXPECT_THROW(CDetailsStorageWKZ(root, false).Load(read), Archive::BadSchema);
}

} // namespace
