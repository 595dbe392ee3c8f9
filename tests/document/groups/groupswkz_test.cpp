// The group pages of a job file: the contract, then what only the job file does (keys made
// on demand, one page per folder, the stored list and its older versions).

#include "groupscontract.h"
#include "groupsstoremakers.h"

#include "document/core/documentwkz.h"
#include "document/groups/groupslist.h"
#include "document/people/peoplewkz.h"
#include "document/store/peopleevents.h"
#include "foundation/archive.h"
#include "foundation/myexception.h"
#include "platform/variant.h"
#include "support/testsupport.h"

#include <functional>

using namespace groupstest;

// Runs the shared group contract against the job file store, then checks how group pages behave
// there and how their list is stored. The fixture inherits the contract's helpers and event log.
// It adds a save, close and open cycle, so a test can read or patch the raw stream between closing
// the job and opening it again. A second fixture marks a saved list as older, so that opening the
// job converts its pages. The last tests need no job: they drive the list class directly and write
// it to and read it from memory.
INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, GroupsContract, ::testing::Types<WkzGroupStoreMaker>);

namespace {

using testsupport::hex;

// Gives the message of whatever std::exception the work throws, so a caller can search it for a
// place such as "groupslist(363)". Work that ends normally gives "nothing raised", which contains
// no such place and so makes the search fail. An exception not derived from std::exception passes
// through.
std::string Failure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "nothing raised";
}

// Tests that call SaveAndClose must call Open before they touch the log or ask the store again.
// ListingOfGroups belongs between the two, or after a refused open, when the job is closed.
class GroupsWkz : public GroupsContract<WkzGroupStoreMaker> {
protected:
    // The concrete store, for tests that change the people links directly. Such a change goes past
    // the rules that AddGroup and RemoveFolder apply, which is how states that a file may contain
    // are built here.
    CTheDocumentWKZ& Wkz() { return Make().Store(); }
    QString File() const { return QString::fromStdU16String(m_file); }
    // The job saved and closed, so that its file can be read or changed from outside.
    void SaveAndClose()
    {
        // The log is null from here until Open makes a new one, so log->Take() must not be called
        // in between.
        log.reset();
        // Kept before the close, because Open and File work from this copy. File gives an empty
        // path until SaveAndClose has run once.
        m_file = Make().Path();
        // ASSERT_TRUE needs a function returning void, which is why these helpers return nothing.
        // A failure leaves only the helper; the calling test goes on.
        ASSERT_TRUE(Document().SaveFile());
        ASSERT_TRUE(Document().CloseFile());
    }
    void Open()
    {
        ASSERT_TRUE(Document().OpenFile(m_file, 0));
        // Attached only after the job is open, so the log holds what happens from then on and
        // nothing fired during the loading.
        log = std::make_unique<GroupEventLog>();
        log->Attach(Document());
    }
    // Keeps only the lines of the #Group storage. The storage itself comes first and its @List
    // stream second, as name, size and the first bytes in hex, separated by tabs. The tests rely
    // on that order when they use index 1.
    QStringList ListingOfGroups()
    {
        QStringList listing;
        for (const QString& line : testsupport::olefileListing(File()))
            if (line.startsWith(QLatin1String("#Group/")))
                listing << line;
        return listing;
    }

private:
    // Path of the job on disk, set by SaveAndClose.
    CStringW m_file;
};

TEST_F(GroupsWkz, AddGroupSendsItsSettersEventsAfterTheAddAndLeavesTheKeyEmpty)
{
    const CObjectID folder = Folder("Class 5");
    const CObjectID image = Make().AddImage();
    // Drops the events of making the folder and the image, so that the list below holds those of
    // AddGroup alone.
    log->Take();
    // Saving clears the modified flag; without it the IsModified check at the end would prove
    // nothing about AddGroup.
    ASSERT_TRUE(Document().SaveFile());

    const CObjectID page = Store().AddGroup(folder, CGroupDescription{W("Class 5"), W("")}, TwoVersions(),
                                            Copies(0, 0, 1), {Image(image, "")});

    const QString p = Q(page);
    // After the add, each part follows in argument order with a GroupChangedEvent and, where there
    // is one, its own event: the name, the versions with their count of 2, the copies with no
    // event of their own, and the images. No further GroupChangedEvent follows, which fits the key
    // being left empty.
    EXPECT_EQ(log->Take(), (QStringList{
                               QStringLiteral("AddGroupEvent %1 %2").arg(p, Q(folder)),
                               "GroupChangedEvent " + p,
                               "GroupNameChangedEvent " + p,
                               "GroupChangedEvent " + p,
                               "GroupVersionsChangedEvent " + p + " 2",
                               "GroupChangedEvent " + p,
                               "GroupChangedEvent " + p,
                               QStringLiteral("GroupImagesChangedEvent %1 %2").arg(p, Q(image)),
                           }));
    EXPECT_EQ(page.toQString().size(), 22);
    EXPECT_TRUE(Store().GetGroupKey(page).empty());
    EXPECT_TRUE(Store().IsModified());
}

// A folder has one page at a time: the second AddPage takes over the link and the first page stays
// in the job without a folder. "Autumn" is still its name because that comes from its own
// description. The reopening shows that the missing link is stored too.
TEST_F(GroupsWkz, AddingAPageToAFolderLeavesItsOlderPageWithoutAFolder)
{
    const CObjectID folder = Folder("Team");
    const CObjectID older = AddPage(folder, "Autumn");
    const CObjectID newer = AddPage(folder, "Spring");

    EXPECT_TRUE(Store().GetGroupFolder(older).IsEmpty());
    EXPECT_EQ(Store().GetGroupFolder(newer), folder);
    EXPECT_EQ(Store().GetFolderGroup(folder), newer);
    EXPECT_EQ(Store().GetGroups().size(), 2);
    EXPECT_EQ(Store().GetGroupName(older), W("Autumn"));

    SaveAndClose();
    Open();
    EXPECT_TRUE(Store().GetGroupFolder(older).IsEmpty());
    EXPECT_EQ(Store().GetFolderGroup(folder), newer);
}

TEST_F(GroupsWkz, AFolderWithTwoLinkedPagesAnswersNoPage)
{
    const CObjectID folder = Folder("Club");
    const CObjectID a = AddPage(folder);
    const CObjectID b = AddPage(Folder("Other"));
    // AddPage would have unlinked page a, so the second link is set directly. From folder to page
    // the answer is now ambiguous and comes back empty, while from page to folder each page still
    // has one parent.
    Wkz().GetPeople().groupFolders.SetParent(b, folder);
    EXPECT_TRUE(Store().GetFolderGroup(folder).IsEmpty());
    EXPECT_FALSE(Store().FolderHasGroup(folder));
    EXPECT_EQ(Store().GetGroupFolder(a), folder);
}

// Operations on a page id the job does not hold.
TEST_F(GroupsWkz, UnknownPagesAreRefusedWithInvalidArgumentAndNothingIsFired)
{
    // One known page, so the list is not empty and the check on GetGroups can show that it was
    // left alone.
    const CObjectID kept = AddPage(Folder("Kept"));
    const CObjectID unknown(QStringLiteral("no-such-page"));
    CTheDocumentImpl& store = Store();
    const struct {
        // name labels the trace, work is the refused call, and where is the place expected in the
        // error message. All rows but RemoveGroup share one lookup, at 193; removing has its own
        // check, at 202. These numbers are part of the message text, so they must follow it when
        // it changes.
        const char* name;
        std::function<void()> work;
        const char* where;
    } cases[] = {
        {"GetGroupKey", [&] { store.GetGroupKey(unknown); }, "groupslist(193)"},
        {"GetOrCreateGroupKey", [&] { store.GetOrCreateGroupKey(unknown); }, "groupslist(193)"},
        {"RenewGroupKey", [&] { store.RenewGroupKey(unknown); }, "groupslist(193)"},
        {"GetGroupDescription", [&] { store.GetGroupDescription(unknown); }, "groupslist(193)"},
        {"SetGroupDescription", [&] { store.SetGroupDescription(unknown, {W("x"), W("")}); }, "groupslist(193)"},
        {"GetGroupImages", [&] { store.GetGroupImages(unknown); }, "groupslist(193)"},
        {"SetGroupImages", [&] { store.SetGroupImages(unknown, {}); }, "groupslist(193)"},
        {"GetGroupNames", [&] { store.GetGroupNames(unknown); }, "groupslist(193)"},
        {"SetGroupNames", [&] { store.SetGroupNames(unknown, CGroupNames()); }, "groupslist(193)"},
        {"GetGroupCopies", [&] { store.GetGroupCopies(unknown); }, "groupslist(193)"},
        {"SetGroupCopies", [&] { store.SetGroupCopies(unknown, Copies(1, 1, 1)); }, "groupslist(193)"},
        {"GetGroupVersions", [&] { store.GetGroupVersions(unknown); }, "groupslist(193)"},
        {"SetGroupVersions", [&] { store.SetGroupVersions(unknown, TwoVersions()); }, "groupslist(193)"},
        {"GetGroupName", [&] { store.GetGroupName(unknown); }, "groupslist(193)"},
        {"RemoveGroup", [&] { store.RemoveGroup(unknown); }, "groupslist(202)"},
    };
    // Starts the cases with a clear modified flag, so a setter that marked the job before refusing
    // the id would show up below.
    ASSERT_TRUE(Document().SaveFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.work();
            // Reached only when the call returns normally. The loop then goes on, so one run
            // reports each operation that accepts the unknown id.
            ADD_FAILURE() << "nothing raised";
        } catch (const CMyException& error) {
            EXPECT_EQ(error.code, E_INVALIDARG);
            EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
        }
    }
    // The log was not emptied after AddPage, so this also relies on that helper leaving no events
    // behind.
    EXPECT_TRUE(log->Take().isEmpty());
    EXPECT_FALSE(Store().IsModified());
    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{kept});
    // Answers made of links alone have nothing to name.
    EXPECT_TRUE(Store().GetGroupFolder(unknown).IsEmpty());
    // An unknown page simply has no link to follow, so these calls give empty answers and do not
    // throw.
    EXPECT_TRUE(Store().GetGroupFolderPath(unknown).empty());
    EXPECT_TRUE(Store().GetGroupImageIDs(unknown).isEmpty());
}

TEST_F(GroupsWkz, AKeyIsMadeOnFirstAskWithAnEventAndRenewingItAlsoFires)
{
    const CObjectID page = AddPage(Folder("Staff"));
    // Clears the modified flag, so that the check after the first ask shows the new key alone
    // marking the job.
    ASSERT_TRUE(Document().SaveFile());

    const CStringW key = Store().GetOrCreateGroupKey(page);
    EXPECT_EQ(key.size(), 8u);
    EXPECT_EQ(log->Take(), QStringList{"GroupChangedEvent " + Q(page)});
    EXPECT_TRUE(Store().IsModified());

    ASSERT_TRUE(Document().SaveFile());
    // The key exists by now, so asking again only reads it: no event, and the flag cleared by the
    // save stays clear.
    Store().GetOrCreateGroupKey(page);
    EXPECT_TRUE(log->Take().isEmpty());
    EXPECT_FALSE(Store().IsModified());

    Store().RenewGroupKey(page);
    EXPECT_EQ(log->Take(), QStringList{"GroupChangedEvent " + Q(page)});
    EXPECT_TRUE(Store().IsModified());
}

TEST_F(GroupsWkz, APageWithoutDescriptionWhoseFolderWasRemovedHasNoName)
{
    const CObjectID folder = Folder("Gone");
    const CObjectID page = AddPage(folder);
    // Links read from a file may name a folder the job no longer has.
    Wkz().GetPeople().folders.Remove(folder);
    // The folder was taken out behind the store's back, so the link still names it. The page must
    // be treated as having no folder, and with no description either there is nothing left to take
    // a name from.
    EXPECT_TRUE(Store().GetGroupFolder(page).IsEmpty());
    EXPECT_TRUE(Store().GetGroupName(page).empty());
    EXPECT_TRUE(Store().GetGroupFolderPath(page).empty());
}

TEST_F(GroupsWkz, RemovingAFolderRemovesItsPageFirst)
{
    const CObjectID folder = Folder("Leaving");
    // Loses its link when the next page is added to the same folder, so removing the folder must
    // leave it in the job.
    const CObjectID unlinked = AddPage(folder);
    const CObjectID page = AddPage(folder);

    Store().RemoveFolder(folder);

    EXPECT_EQ(log->Take(), QStringList{"RemoveGroupEvent " + Q(page)});
    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{unlinked});
    EXPECT_TRUE(Store().GetGroupFolder(unlinked).IsEmpty());
}

TEST_F(GroupsWkz, RemovingAnImageFromTheJobTakesItOffThePages)
{
    const CObjectID kept = Make().AddImage();
    const CObjectID removed = Make().AddImage();
    const CObjectID page = AddPage(Folder("Pictured"));
    Store().SetGroupImages(page, {Image(removed, "a"), Image(kept, "b")});
    log->Take();

    Store().RemoveImage(removed);

    // The images event lists what remains on the page, here only the kept image, and not the one
    // taken off.
    EXPECT_EQ(log->Take(), (QStringList{"GroupChangedEvent " + Q(page),
                                        QStringLiteral("GroupImagesChangedEvent %1 %2").arg(Q(page), Q(kept))}));
    EXPECT_TRUE(Store().GetGroupImages(page) == QList<CGroupImage>{Image(kept, "b")});
    // The lookup from image to pages must forget the image as well, not just the page's own list.
    EXPECT_TRUE(Store().GetImageGroups(removed).isEmpty());
}

TEST_F(GroupsWkz, ThreePagesReadBackIdenticalAndTheirStreamIsListedByOtherReaders)
{
    const CObjectID subject = Store().AddItemWithFlags(Folder("Class 1"), false);
    const CObjectID image = Make().AddImage();
    // A page for each stored form: with a description, with further versions, with a key only.
    const CObjectID described = AddPage(Folder("Class 1"), "Class one", "pano");
    Store().SetGroupNames(described, TwoRows(subject, subject));
    Store().SetGroupImages(described, {Image(image, "main")});
    const CObjectID versioned = AddPage(Folder("Class 2"));
    Store().SetGroupVersions(versioned, TwoVersions());
    // The -1 checks that a negative number survives the file, and Reserved that a value beyond the
    // three arguments does too. Reserved is also checked by itself after the reopening.
    CGroupCopies copies = Copies(-1, 3, 2);
    copies.Reserved = 77;
    Store().SetGroupCopies(versioned, copies);
    const CObjectID keyed = AddPage(Folder("Class 3"));
    const CStringW key = Store().GetOrCreateGroupKey(keyed);

    // All that the store answers about one page, gathered before the close and compared field by
    // field after the open.
    struct Answers {
        CGroupDescription description;
        CGroupVersions versions;
        CGroupCopies copies;
        QList<CGroupImage> images;
        CGroupNames names;
        CStringW key;
        CObjectID folder;
    };
    const auto answers = [&](const CObjectID& page) {
        // Store() is asked for on each call and not captured once, because the job is closed and
        // opened between the two uses.
        CTheDocumentImpl& store = Store();
        return Answers{store.GetGroupDescription(page), store.GetGroupVersions(page), store.GetGroupCopies(page),
                       store.GetGroupImages(page),      store.GetGroupNames(page),    store.GetGroupKey(page),
                       store.GetGroupFolder(page)};
    };
    const QList<CObjectID> pages{described, versioned, keyed};
    QList<Answers> before;
    for (const CObjectID& page : pages)
        before << answers(page);

    SaveAndClose();
    const QStringList listing = ListingOfGroups();
    // An assertion that stops the test, since the next lines index both entries.
    ASSERT_EQ(listing.size(), 2) << listing.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(listing[0], QStringLiteral("#Group/"));
    EXPECT_TRUE(listing[1].startsWith(QStringLiteral("#Group/@List\t"))) << listing[1].toStdString();
    // Bytes 10 01 are the version of the stream, 00 01 that of the list inside it, and 03 00 00 00
    // the count of three pages, low byte first. The listing shows only these first eight bytes.
    EXPECT_TRUE(listing[1].endsWith(QStringLiteral("\t1001000103000000"))) << listing[1].toStdString();
    Open();

    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const Answers after = answers(pages[i]);
        EXPECT_TRUE(after.description == before[i].description);
        EXPECT_TRUE(after.versions == before[i].versions);
        EXPECT_TRUE(after.copies == before[i].copies);
        EXPECT_TRUE(after.images == before[i].images);
        EXPECT_TRUE(after.names == before[i].names);
        EXPECT_EQ(after.key, before[i].key);
        EXPECT_EQ(after.folder, before[i].folder);
    }
    EXPECT_EQ(Store().GetGroupCopies(versioned).Reserved, 77);
    // The key is not looked up by scanning saved answers: it must be findable again from what was
    // read.
    EXPECT_EQ(Store().FindGroupByKey(key), keyed);
    EXPECT_FALSE(Store().IsModified());
}

// Even with no pages the stream is written, eight bytes long: 10 01, then 00 01, then a count of
// zero.
TEST_F(GroupsWkz, AJobWithoutPagesWritesAnEmptyListOfTheCurrentVersion)
{
    SaveAndClose();
    EXPECT_EQ(ListingOfGroups(), (QStringList{QStringLiteral("#Group/"), QStringLiteral("#Group/@List\t8\t1001000100000000")}));
}

TEST_F(GroupsWkz, AListOfAnotherMajorVersionRefusesTheJobAndStaysAsItWas)
{
    AddPage(Folder("Future"));
    SaveAndClose();
    // Turns the leading 10 01 into 10 02. With the low byte first, the second byte holds the major
    // version, which goes from 1 to 2.
    testsupport::patchStream(File(), {QStringLiteral("#Group"), QStringLiteral("@List")}, 0, hex("10 02"));
    // Taken after the patch, so the comparison below shows that the refused opening wrote nothing
    // back to the list.
    const QStringList stored = ListingOfGroups();

    try {
        Document().OpenFile(Make().Path(), 0);
        ADD_FAILURE() << "the job opened";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_FILE_INVALID);
        EXPECT_NE(std::string(error.what()).find("more recent version"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ListingOfGroups(), stored);
    // The patched 10 02 is still there, followed by the list version 00 01 and a count of one
    // page.
    EXPECT_TRUE(stored[1].endsWith(QStringLiteral("\t1002000101000000"))) << stored[1].toStdString();
}

// ---- job files of older versions -------------------------------------------------------

// Pages linked to folders as older versions kept them, written by the program and then
// marked as an older list.
class OlderGroupsWkz : public GroupsWkz {
protected:
    // Adds the page to a folder of its own first and then moves the link. Adding it straight to
    // the given folder would unlink the page already there, and several pages in one folder could
    // not be built. Each call leaves an empty "Elsewhere" folder behind.
    CObjectID Linked(const CObjectID& folder, const char* description)
    {
        const CObjectID page = AddPage(Folder("Elsewhere"), description);
        Wkz().GetPeople().groupFolders.SetParent(page, folder);
        return page;
    }
    void ReopenAsOlder()
    {
        SaveAndClose();
        // Makes the stream version 00 01 in place of 10 01: the same major version, so the job
        // opens, but older, so its pages are converted.
        testsupport::patchStream(File(), {QStringLiteral("#Group"), QStringLiteral("@List")}, 0, hex("00 01"));
        Open();
    }
};

// On conversion the description of a folder's only page becomes the folder's name, as with
// "Tigers". An empty text or "group" in either case leaves the name "Class 7". The description is
// emptied in all four cases, and the page keeps its folder.
TEST_F(OlderGroupsWkz, AFoldersOnlyPageNamesItsFolderUnlessItWasTheOldDefault)
{
    const struct {
        const char* description;
        const char* folderName;
    } cases[] = {
        {"Tigers", "Tigers"},
        {"GROUP", "Class 7"},
        {"group", "Class 7"},
        {"", "Class 7"},
    };
    QList<std::pair<CObjectID, CObjectID>> made;
    for (const auto& c : cases) {
        // Four separate folders of the same name; each must hold just one page, or the rule for
        // several pages would apply instead.
        const CObjectID folder = Folder("Class 7");
        made.append({folder, Linked(folder, c.description)});
    }

    ReopenAsOlder();

    EXPECT_TRUE(log->Take().isEmpty());
    // Conversion happens in memory on opening and must not make the job look edited by the user.
    EXPECT_FALSE(Store().IsModified());
    for (int i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].description);
        EXPECT_EQ(Store().GetFolderName(made[i].first), W(cases[i].folderName));
        EXPECT_EQ(Store().GetFolderGroup(made[i].first), made[i].second);
        EXPECT_TRUE(Store().GetGroupDescription(made[i].second).Description.empty());
    }
}

// With several pages the folder cannot take one name, so each page gets a new folder beside it,
// named by the page's description and given a copy of the folder's details. The original folder
// keeps its people and ends up without a page.
TEST_F(OlderGroupsWkz, AFolderOfThreePagesGivesEachPageANewSiblingFolder)
{
    const CObjectID parent = Folder("School");
    CDetailsValues values;
    values.SetValue(CObjectID(QStringLiteral("room")), VariantFromQString(QStringLiteral("B12")));
    const CObjectID folder = Store().AddFolder(parent, W("Year 9"), values);
    const CObjectID subject = Store().AddItemWithFlags(folder, false);
    const QList<CObjectID> pages{Linked(folder, "Boys"), Linked(folder, "Girls"), Linked(folder, "Staff")};
    // Counted after the Linked calls, so their "Elsewhere" folders are included and the three
    // extra folders found later come from the conversion alone.
    const int folderCount = Store().GetFolders().size();

    ReopenAsOlder();

    EXPECT_EQ(Store().GetFolders().size(), folderCount + 3);
    EXPECT_TRUE(Store().GetFolderGroup(folder).IsEmpty());
    EXPECT_EQ(Store().GetFolderItems(folder), QList<CObjectID>{subject});
    QStringList names;
    for (const CObjectID& page : pages) {
        const CObjectID made = Store().GetGroupFolder(page);
        ASSERT_FALSE(made.IsEmpty());
        EXPECT_EQ(made.toQString().size(), 22);
        EXPECT_EQ(Store().GetParentFolder(made), parent);
        EXPECT_EQ(Store().GetFolderGroup(made), page);
        EXPECT_EQ(VariantToQString(Store().GetFolderDetailValue(made, CObjectID(QStringLiteral("room")))), QStringLiteral("B12"));
        EXPECT_TRUE(Store().GetGroupDescription(page).Description.empty());
        names << QString::fromStdU16String(Store().GetFolderName(made));
    }
    EXPECT_EQ(names, (QStringList{"Boys", "Girls", "Staff"}));
    EXPECT_FALSE(Store().IsModified());

    // Saved again, the list is of the current version and is not converted a second time.
    SaveAndClose();
    EXPECT_TRUE(ListingOfGroups()[1].contains(QStringLiteral("\t1001"))) << ListingOfGroups()[1].toStdString();
    Open();
    EXPECT_EQ(Store().GetFolders().size(), folderCount + 3);
}

// ---- the list ---------------------------------------------------------------------------

CGroupPage Page(const char* key, std::initializer_list<const char*> images)
{
    CGroupPage page;
    // An empty text stands for a page without a key. Images are kept in the given order, repeats
    // included, which the index test depends on.
    page.Key = W(key);
    for (const char* image : images)
        page.Images.append(Image(CObjectID(QString::fromLatin1(image)), ""));
    return page;
}

// Setting a page again must first take its old entries out of both indexes. Page p moves from K1
// to K2 and from i1 and i2 to i3, so K1 finds nothing and i2 leads only to q.
TEST(GroupsList, SettingAPageAgainBringsTheKeyAndImageIndexesUpToDate)
{
    CGroupsList list;
    const CObjectID p(QStringLiteral("p")), q(QStringLiteral("q"));
    list.Set(p, Page("K1", {"i1", "i2", "i1"}));
    list.Set(q, Page("", {"i2"}));
    EXPECT_EQ(list.FindByKey(W("K1")), p);
    // The page names i1 twice, but the index gives each image once, in order of first appearance.
    EXPECT_EQ(Ids(list.GetPageImages(p)), QStringLiteral("i1,i2"));
    EXPECT_EQ(Ids(list.GetImagePages(CObjectID(QStringLiteral("i2")))), QStringLiteral("p,q"));

    list.Set(p, Page("K2", {"i3"}));
    EXPECT_TRUE(list.FindByKey(W("K1")).IsEmpty());
    EXPECT_EQ(list.FindByKey(W("K2")), p);
    EXPECT_EQ(Ids(list.GetPageImages(p)), QStringLiteral("i3"));
    EXPECT_EQ(Ids(list.GetImagePages(CObjectID(QStringLiteral("i2")))), QStringLiteral("q"));
    EXPECT_TRUE(list.FindByKey(W("")).IsEmpty()) << "pages without a key are not found by the empty text";

    list.Remove(p);
    EXPECT_TRUE(list.FindByKey(W("K2")).IsEmpty());
    EXPECT_TRUE(list.GetImagePages(CObjectID(QStringLiteral("i3"))).isEmpty());
    EXPECT_EQ(list.GetIds(), QList<CObjectID>{q});
}

// The list as it writes itself, starting with its own version 00 01. The leading 10 01 seen in a
// job file is not part of these bytes. They are copied out because the archive's buffer ends with
// this function.
QByteArray Written(const CGroupsList& list)
{
    ArchiveMemory ar(64);
    ar << list;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

void Read(const QByteArray& bytes, CGroupsList& list)
{
    // The archive takes a writable pointer, so it gets a private copy. The copy is declared first
    // and therefore outlives the archive that reads from it.
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), copy.size());
    ar >> list;
}

TEST(GroupsList, WritesThePagesInIdOrderWhateverTheOrderOfAdding)
{
    CGroupsList list;
    list.Set(CObjectID(QStringLiteral("b")), CGroupPage());
    list.Set(CObjectID(QStringLiteral("a")), CGroupPage());
    // 00 01 | count 2 | id "a" (00 01, 01 'a') | page 0x100 ... | id "b" ...
    const QByteArray bytes = Written(list);
    EXPECT_EQ(bytes.left(10), hex("00 01 02 00 00 00 00 01 01 61"));
    // Both entries have the same length n after a header of 6 bytes, so the size is 6 + 2n and the
    // second entry starts at 6 + n, which is half the size plus 3.
    EXPECT_EQ(bytes.indexOf(hex("00 01 01 62")), bytes.size() / 2 + 3);
}

TEST(GroupsList, EveryCutOfAValidListFailsAndAnotherMajorVersionIsRefused)
{
    CGroupsList list;
    list.Set(CObjectID(QStringLiteral("p")), Page("KEY", {"i"}));
    const QByteArray bytes = Written(list);
    // From no bytes at all to one byte short of the whole; each cut must throw rather than give a
    // shorter list. A fresh list for each keeps the cuts apart.
    for (int size = 0; size < bytes.size(); ++size) {
        CGroupsList read;
        EXPECT_THROW(Read(bytes.left(size), read), Archive::Exception) << size;
    }
    QByteArray other = bytes;
    // The version 00 01 becomes 00 02, a different major version in the list's own header.
    other[1] = 0x02;
    CGroupsList read;
    read.Set(CObjectID(QStringLiteral("old")), CGroupPage());
    const std::string failure = Failure([&] { Read(other, read); });
    EXPECT_NE(failure.find("groupslist(363)"), std::string::npos) << failure;
    EXPECT_EQ(read.GetCount(), 0) << "the list is emptied before anything is read";

    // The same object reads a valid list after the refusal, and both its key and its image lookups
    // must work from what was read.
    Read(bytes, read);
    EXPECT_EQ(read.Get(CObjectID(QStringLiteral("p"))).Key, W("KEY"));
    EXPECT_EQ(read.FindByKey(W("KEY")), CObjectID(QStringLiteral("p")));
    EXPECT_EQ(Ids(read.GetImagePages(CObjectID(QStringLiteral("i")))), QStringLiteral("p"));
}

} // namespace
