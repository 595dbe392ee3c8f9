/*
 * Runs one set of tests against whichever store a maker type opens. The fixture makes the maker in
 * SetUp, attaches an event log to its document and hands the tests the store behind that document.
 * A test changes the store, takes the logged texts and compares them, and the store's answers,
 * with values built anew by the helper functions. Taking the log empties it, so a test first takes
 * away what its preparation fired. After Reopen a test must fetch the store again, because a
 * reference from before belongs to the earlier session.
 */
#pragma once

// The contract of the group-page operations of the store interface, as one typed suite
// that both stores run. A store's test file instantiates it with its maker
// (groupsstoremakers.h):
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(JobFile, GroupsContract, ::testing::Types<WkzGroupStoreMaker>);
//
// A maker is default-constructible; while it lives it holds a document with a new, empty job
// open in its store, and it answers:
//   static std::string Missing();  // why the store cannot run here; empty when it can
//   CTheDocument& Document();
//   CObjectID AddImage();          // a new image of the job
//   void Reopen();                 // the job as a later session finds it
//
// The suite checks answers and the exact group events in order. It keeps to values both
// stores keep (row types 0 and 1, copies from 0 to 3, image entries without a layout, page
// names only with a face); AddGroup's further events, keys of new pages and unknown page
// ids are left to the stores' own tests.

#include "document/core/document.h"
#include "document/groups/group.h"
#include "document/groups/groupevents.h"
#include "document/groups/groupnames.h"
#include "support/documenteventlog.h"
#include "document/store/documentimpl.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace groupstest {

// Converts at run time from UTF-8 to UTF-16, so the tests can write plain literals for both kinds
// of store. An empty literal gives an empty string.
inline CStringW W(const char* utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}

inline QString Q(const CObjectID& id)
{
    return id.toQString();
}

// Keeps the order and any duplicates: ids 12 and 15 give "12,15", while 15 and 12 give a different
// text. An empty list gives an empty text, so a comparison of two such texts checks order and
// number together.
inline QString Ids(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts.join(QLatin1Char(','));
}

// Takes just the image ids, in entry order; descriptions are left out, so tests that care about
// them compare the lists themselves. An image with two entries appears twice in the text.
inline QString ImageIds(const QList<CGroupImage>& images)
{
    QStringList texts;
    for (const CGroupImage& image : images)
        texts << image.ImageId.toQString();
    return texts.join(QLatin1Char(','));
}

// Each group event with its payload, others left out: "AddGroupEvent <page> <folder>",
// "GroupImagesChangedEvent <page> <image ids>", "GroupVersionsChangedEvent <page> <count>",
// the class's name and the page for the rest.
class GroupEventLog : public DocumentEventLog {
protected:
    // Tries the group event classes one after the other and builds the text from the event's own
    // payload, not from the store. A test can therefore tell a wrong payload from a wrong stored
    // value.
    QString Describe(Event& event) override
    {
        if (auto* e = EventCast<AddGroupEvent>(event))
            return QStringLiteral("AddGroupEvent %1 %2").arg(Q(e->id), Q(e->folder));
        if (auto* e = EventCast<GroupImagesChangedEvent>(event))
            return QStringLiteral("GroupImagesChangedEvent %1 %2").arg(Q(e->id), ImageIds(e->images));
        // The count covers the further versions and not the base one: TwoVersions gives 2, which
        // the setter test expects in its text.
        if (auto* e = EventCast<GroupVersionsChangedEvent>(event))
            return QStringLiteral("GroupVersionsChangedEvent %1 %2").arg(Q(e->id)).arg(e->versions.GetCount());
        if (auto* e = EventCast<RemoveGroupEvent>(event))
            return QStringLiteral("RemoveGroupEvent %1").arg(Q(e->id));
        if (auto* e = EventCast<GroupChangedEvent>(event))
            return QStringLiteral("GroupChangedEvent %1").arg(Q(e->id));
        if (auto* e = EventCast<GroupNameChangedEvent>(event))
            return QStringLiteral("GroupNameChangedEvent %1").arg(Q(e->id));
        if (auto* e = EventCast<GroupNamesChangedEvent>(event))
            return QStringLiteral("GroupNamesChangedEvent %1").arg(Q(e->id));
        // An empty text leaves the event out, so folder, image and subject events do not disturb
        // the exact lists the tests expect.
        return QString();
    }
};

// Sets the members one by one and gives the version no key; a key comes from
// CGroupVersions::AddVersion.
inline CGroupVersion Version(const char* code, const char* description, const char* layout, const char* format, bool excluded)
{
    CGroupVersion version;
    version.Code = W(code);
    version.Description = W(description);
    version.PageLayout = CObjectID(QString::fromUtf8(layout));
    version.NameFormat = W(format);
    version.ExcludeOnline = excluded;
    return version;
}

// A base layout and two further versions, keys given out as a store reading them gives them.
inline CGroupVersions TwoVersions()
{
    // Tests call this once to write and again to compare, so it must build an equal value at each
    // call. The order of the AddVersion calls is part of that value: BW comes first, XL second.
    CGroupVersions versions;
    versions.BaseVersion = Version("", "", "layout-base", "%F %L", false);
    versions.AddVersion(Version("BW", "Black and white", "layout-bw", "%L, %F", true));
    versions.AddVersion(Version("XL", "Large print", "", "%F", false));
    return versions;
}

// Callers keep from within 0 to 3. A number outside what a store knows need not come back: the SQL
// tests show a stored 7 read as 0.
inline CGroupCopies Copies(LONG from, SHORT explicitCopies, SHORT extra)
{
    CGroupCopies copies;
    copies.CopiesFrom = from;
    copies.ExplicitCopies = explicitCopies;
    copies.ExtraCopies = extra;
    return copies;
}

// Leaves the entry's layout at its default, because the suite compares entries without one.
inline CGroupImage Image(const CObjectID& id, const char* description)
{
    CGroupImage image;
    image.ImageId = id;
    image.Description = W(description);
    return image;
}

// Sets no face; a caller that wants one assigns it to the result before appending the position to
// a row.
inline CGroupNamePosition Position(LONG type, const char* text, const CObjectID& subject, const char* prefix, const char* suffix)
{
    CGroupNamePosition position;
    position.type = type;
    position.text = W(text);
    position.subjectId = subject;
    position.prefix = W(prefix);
    position.suffix = W(suffix);
    return position;
}

// The capture numbers are sums of powers of two, such as 80.125 = 80 + 1/8, so a store may keep
// them in binary or as decimal text and they still compare equal. Values like 0.1 would make the
// comparisons depend on rounding.
inline CGroupNameFace Face(const char* faceId, const CObjectID& subject)
{
    CGroupNameFace face;
    face.FaceId = QString::fromUtf8(faceId);
    face.SubjectId = subject;
    face.Face.TemplateType = 3;
    // The length is given because the second byte is zero: 3 bytes and the 8 letters make 11.
    // Without it the array would end after the first byte, and the test would no longer show that
    // a store keeps zero bytes.
    face.Face.TemplateValue = QByteArray("\x01\x00\xFFtemplate", 11);
    face.Face.CaptureX = 10.5;
    face.Face.CaptureY = 20.25;
    face.Face.CaptureCX = 64;
    face.Face.CaptureCY = 80.125;
    return face;
}

// Two rows (a text with prefix and suffix, a blank, a subject with a face; a titled row of
// type 1 with a subject) and a page-level name with a face.
inline CGroupNames TwoRows(const CObjectID& subjectA, const CObjectID& subjectB)
{
    CGroupNames names;
    // AppendRow answers the index of the new row, 0 here and 1 for the back row, and AppendName
    // takes that index.
    const int front = names.AppendRow(W("Front row"), 0);
    names.AppendName(front, Position(CGroupNamePosition::Text, "Ms Ortega", {}, "Teacher: ", " (absent)"));
    names.AppendName(front, Position(CGroupNamePosition::Blank, "", {}, "", ""));
    // The face is assigned before the position is appended. This name must stay the third of the
    // first row, since the reopening test looks for its face at row 0, position 2.
    CGroupNamePosition withFace = Position(CGroupNamePosition::Subject, "", subjectA, "", "");
    withFace.face = Face("face-a", subjectA);
    names.AppendName(front, withFace);
    const int back = names.AppendRow(W("Back row"), 1);
    names.AppendName(back, Position(CGroupNamePosition::Subject, "", subjectB, "", ""));
    // Row -1 addresses the names of the page itself, outside the rows. The face of this one has no
    // subject, so a store must also keep a face that belongs to nobody.
    CGroupNamePosition pageName = Position(CGroupNamePosition::Text, "Mascot", {}, "", "");
    pageName.face = Face("face-m", {});
    names.AppendName(-1, pageName);
    return names;
}

// The fixture is a template, so its members are names of a dependent base inside a typed test and
// have to be reached through this->. Without it the compiler does not find them.
template <class Maker>
class GroupsContract : public ::testing::Test {
protected:
    // Asks for the reason to skip before making the maker, because a maker opens a job as soon as
    // it exists. Skipping here also skips the test body, and leaves both pointers null.
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<Maker>();
        Attach();
    }
    // The log goes first, while the document it is attached to still exists. After a skipped SetUp
    // both pointers are null and the resets do nothing.
    void TearDown() override
    {
        log.reset();
        m_maker.reset();
    }

    // Asks the maker at each call instead of keeping a reference, so that after Reopen the answer
    // belongs to the reopened job.
    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return Document().Impl(); }
    Maker& Make() { return *m_maker; }
    // The log follows a reopened job.
    void Reopen()
    {
        // The log is dropped before the maker reopens and a new one attached after it. Events not
        // yet taken are lost, and those of the reopening itself do not reach the new log.
        log.reset();
        m_maker->Reopen();
        Attach();
    }

    // Without a parent the folder is a top one, which the path test relies on when it expects
    // "School" alone.
    CObjectID Folder(const char* name, const CObjectID& parent = {})
    {
        return Store().AddFolder(parent, W(name), CDetailsValues());
    }
    // Adds a page without versions or images and with default copies, then empties the log.
    // Whatever the log held before the call is thrown away too, so a test must take events it
    // cares about before adding a page.
    CObjectID AddPage(const CObjectID& folder, const char* description = "", const char* subType = "")
    {
        const CObjectID page = Store().AddGroup(folder, CGroupDescription{W(description), W(subType)},
                                                CGroupVersions(), CGroupCopies(), {});
        log->Take();
        return page;
    }

    std::unique_ptr<GroupEventLog> log;

private:
    // Needs m_maker to be set. It makes a new log instead of moving the old one, so no text from
    // before a reopening can turn up in a later comparison.
    void Attach()
    {
        log = std::make_unique<GroupEventLog>();
        log->Attach(Document());
    }

    std::unique_ptr<Maker> m_maker;
};

// Has to stand before the first TYPED_TEST_P, which adds its test to the suite declared here.
TYPED_TEST_SUITE_P(GroupsContract);

TYPED_TEST_P(GroupsContract, AddGroupStoresTheValuesAndLinksThePageToItsFolder)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID folder = this->Folder("Class 4B");
    const CObjectID a = this->Make().AddImage();
    const CObjectID b = this->Make().AddImage();
    // Takes away what the folder and the two images may have logged, so that the first event below
    // is the page's.
    this->log->Take();

    const QList<CGroupImage> images{Image(a, "front"), Image(b, "")};
    const CObjectID page = store.AddGroup(folder, CGroupDescription{W("Class photo"), W("panorama")}, TwoVersions(),
                                          Copies(3, 25, 2), images);

    ASSERT_FALSE(page.IsEmpty());
    const QStringList events = this->log->Take();
    // A fatal check, because front() on an empty list is undefined. Only the first event and the
    // number of its kind are tested, as the stores may differ in what follows.
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.front(), QStringLiteral("AddGroupEvent %1 %2").arg(Q(page), Q(folder)));
    EXPECT_EQ(events.filter(QStringLiteral("AddGroupEvent")).size(), 1);

    EXPECT_EQ(store.GetGroups(), QList<CObjectID>{page});
    // The inner parentheses are needed: a macro would otherwise split its argument at the comma
    // between the braces.
    EXPECT_TRUE(store.GetGroupDescription(page) == (CGroupDescription{W("Class photo"), W("panorama")}));
    EXPECT_TRUE(store.GetGroupVersions(page) == TwoVersions());
    EXPECT_TRUE(store.GetGroupCopies(page) == Copies(3, 25, 2));
    EXPECT_TRUE(store.GetGroupImages(page) == images);
    EXPECT_TRUE(store.GetGroupNames(page).IsEmpty());
    EXPECT_EQ(store.GetGroupFolder(page), folder);
    EXPECT_EQ(store.GetFolderGroup(folder), page);
    EXPECT_TRUE(store.FolderHasGroup(folder));
    EXPECT_FALSE(store.FolderHasGroup(this->Folder("Class 4C")));
    EXPECT_EQ(Ids(store.GetImageGroups(a)), Q(page));
    // The ids are expected in id order, not in entry order. The images were entered as a, b; if b
    // has the smaller id, the expected list is b, a.
    EXPECT_EQ(Ids(store.GetGroupImageIDs(page)), Ids(a < b ? QList<CObjectID>{a, b} : QList<CObjectID>{b, a}));
}

TYPED_TEST_P(GroupsContract, GetGroupsListsEveryPageOnceInIdOrder)
{
    CTheDocumentImpl& store = this->Store();
    QList<CObjectID> pages;
    for (const char* name : {"A", "B", "C"})
        pages << this->AddPage(this->Folder(name));
    // The order in which a store gives out ids is not assumed, so the expected list is sorted with
    // the ids' own comparison before it is used twice, once on the live store and once after
    // reopening.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(store.GetGroups(), pages);
    this->Reopen();
    EXPECT_EQ(this->Store().GetGroups(), pages);
}

TYPED_TEST_P(GroupsContract, RemoveGroupDropsThePageAndItsFolderLink)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID folder = this->Folder("Team");
    // A second page in another folder shows that the removal takes the given page and no other.
    const CObjectID kept = this->AddPage(this->Folder("Club"));
    const CObjectID page = this->AddPage(folder);

    store.RemoveGroup(page);

    // One event is the whole answer: a removal does not also report changes of the page's images,
    // names or folder.
    EXPECT_EQ(this->log->Take(), QStringList{QStringLiteral("RemoveGroupEvent %1").arg(Q(page))});
    EXPECT_EQ(store.GetGroups(), QList<CObjectID>{kept});
    EXPECT_TRUE(store.GetFolderGroup(folder).IsEmpty());
    EXPECT_FALSE(store.FolderHasGroup(folder));
    this->Reopen();
    EXPECT_EQ(this->Store().GetGroups(), QList<CObjectID>{kept});
}

// Each setter's events in order: names first for SetGroupNames, the page's change first for
// the others.
TYPED_TEST_P(GroupsContract, SettersStoreTheirValueAndFireTheirEventsInOrder)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID page = this->AddPage(this->Folder("Choir"));
    const QString p = Q(page);
    const CObjectID image = this->Make().AddImage();
    // TwoRows needs a subject id. One subject serves for both rows, because this test is about
    // values and events and not about who is named.
    const CObjectID subject = store.AddItemWithFlags(store.GetGroupFolder(page), false);
    this->log->Take();

    store.SetGroupDescription(page, CGroupDescription{W("Choir 2026"), W("wide")});
    // A page's name is its description where it has one, so a new description is reported as a
    // change of the page and then of its name.
    EXPECT_EQ(this->log->Take(), (QStringList{QStringLiteral("GroupChangedEvent ") + p, QStringLiteral("GroupNameChangedEvent ") + p}));
    EXPECT_TRUE(store.GetGroupDescription(page) == (CGroupDescription{W("Choir 2026"), W("wide")}));

    store.SetGroupImages(page, {Image(image, "main")});
    EXPECT_EQ(this->log->Take(), (QStringList{QStringLiteral("GroupChangedEvent ") + p,
                                              QStringLiteral("GroupImagesChangedEvent %1 %2").arg(p, Q(image))}));
    EXPECT_TRUE(store.GetGroupImages(page) == QList<CGroupImage>{Image(image, "main")});

    store.SetGroupVersions(page, TwoVersions());
    EXPECT_EQ(this->log->Take(), (QStringList{QStringLiteral("GroupChangedEvent ") + p,
                                              QStringLiteral("GroupVersionsChangedEvent %1 2").arg(p)}));
    EXPECT_TRUE(store.GetGroupVersions(page) == TwoVersions());

    store.SetGroupCopies(page, Copies(1, 4, 1));
    // Copies have no event of their own; the page's change is all a listener gets.
    EXPECT_EQ(this->log->Take(), QStringList{QStringLiteral("GroupChangedEvent ") + p});
    EXPECT_TRUE(store.GetGroupCopies(page) == Copies(1, 4, 1));

    store.SetGroupNames(page, TwoRows(subject, subject));
    EXPECT_EQ(this->log->Take(), (QStringList{QStringLiteral("GroupNamesChangedEvent ") + p, QStringLiteral("GroupChangedEvent ") + p}));
    EXPECT_TRUE(store.GetGroupNames(page) == TwoRows(subject, subject));
}

TYPED_TEST_P(GroupsContract, APageReadsBackIdenticalAfterReopening)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID folder = this->Folder("Year 6");
    const CObjectID a = this->Make().AddImage();
    const CObjectID b = this->Make().AddImage();
    const CObjectID first = store.AddItemWithFlags(folder, false);
    const CObjectID second = store.AddItemWithFlags(folder, false);
    const CObjectID page = this->AddPage(folder, "Year 6", "sports");
    store.SetGroupVersions(page, TwoVersions());
    // Image b stands before a although it was added later, so the comparison after reopening fails
    // for a store that returns entries by image id instead of by their place in the list.
    store.SetGroupImages(page, {Image(b, "second"), Image(a, "first")});
    store.SetGroupCopies(page, Copies(2, 7, 3));
    store.SetGroupNames(page, TwoRows(first, second));
    // The key is made before reopening, so that the later session has to find the stored one and
    // cannot pass by making its own.
    const CStringW key = store.GetOrCreateGroupKey(page);

    this->Reopen();

    CTheDocumentImpl& reopened = this->Store();
    EXPECT_EQ(reopened.GetGroups(), QList<CObjectID>{page});
    EXPECT_TRUE(reopened.GetGroupDescription(page) == (CGroupDescription{W("Year 6"), W("sports")}));
    EXPECT_TRUE(reopened.GetGroupVersions(page) == TwoVersions());
    EXPECT_TRUE(reopened.GetGroupImages(page) == (QList<CGroupImage>{Image(b, "second"), Image(a, "first")}));
    EXPECT_TRUE(reopened.GetGroupCopies(page) == Copies(2, 7, 3));
    const CGroupNames names = reopened.GetGroupNames(page);
    EXPECT_TRUE(names == TwoRows(first, second));
    // The working values of a face read back unknown.
    const CImageFace& face = names.GetName(0, 2).face.Face;
    // NaN is unequal even to itself, so the coordinate needs isnan, while the estimate's state has
    // a plain number, -1, for unknown.
    EXPECT_TRUE(std::isnan(face.Landmarks[0].x));
    EXPECT_EQ(face.LeftEyeEstimate.State, -1);
    EXPECT_EQ(reopened.GetGroupKey(page), key);
    EXPECT_EQ(reopened.FindGroupByKey(key), page);
    EXPECT_EQ(reopened.GetGroupFolder(page), folder);
    EXPECT_EQ(reopened.GetFolderGroup(folder), page);
}

TYPED_TEST_P(GroupsContract, NamesGivenOutDoNotChangeWithTheReceiversEdits)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID page = this->AddPage(this->Folder("Band"));
    CGroupNames names;
    names.AppendRow(W("Row 1"), 0);
    store.SetGroupNames(page, names);

    // Two ways to reach the stored names are tried: editing the list the store gave out, and
    // editing the caller's own list after it was set. Both must leave the one row titled "Row 1".
    CGroupNames given = store.GetGroupNames(page);
    given.SetRowTitle(0, W("Edited"));
    given.AppendRow(W("Row 2"), 0);
    names.SetRowTitle(0, W("Edited by the caller"));

    const CGroupNames stored = store.GetGroupNames(page);
    // Fatal, because the next line reads row 0 and needs it to exist.
    ASSERT_EQ(stored.GetRowCount(), 1);
    EXPECT_EQ(stored.GetRow(0).description, W("Row 1"));
}

TYPED_TEST_P(GroupsContract, KeysAreMadeOnceRenewedAndFoundByTheCurrentKeyOnly)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID page = this->AddPage(this->Folder("Staff"));

    const CStringW key = store.GetOrCreateGroupKey(page);
    ASSERT_FALSE(key.empty());
    // A second call must return the key made by the first; otherwise a key already handed out
    // would stop working.
    EXPECT_EQ(store.GetOrCreateGroupKey(page), key);
    EXPECT_EQ(store.GetGroupKey(page), key);
    EXPECT_EQ(store.FindGroupByKey(key), page);
    this->log->Take();

    const CStringW renewed = store.RenewGroupKey(page);
    EXPECT_NE(renewed, key);
    EXPECT_EQ(store.GetGroupKey(page), renewed);
    EXPECT_EQ(store.FindGroupByKey(renewed), page);
    // The renewed key replaces the old one, and a key no page has gives an empty id instead of an
    // error.
    EXPECT_TRUE(store.FindGroupByKey(key).IsEmpty());
    EXPECT_TRUE(store.FindGroupByKey(W("no such key")).IsEmpty());
    this->Reopen();
    EXPECT_EQ(this->Store().FindGroupByKey(renewed), page);
    EXPECT_TRUE(this->Store().FindGroupByKey(key).IsEmpty());
}

TYPED_TEST_P(GroupsContract, RemoveImageFromGroupsDropsEveryEntryAndLeavesOtherPagesAlone)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID a = this->Make().AddImage();
    const CObjectID b = this->Make().AddImage();
    const CObjectID twice = this->AddPage(this->Folder("Twice"));
    const CObjectID other = this->AddPage(this->Folder("Other"));
    // Image a stands at both ends with b between: one, two, three must become just two. A store
    // that stops at the first match would leave three behind.
    store.SetGroupImages(twice, {Image(a, "one"), Image(b, "two"), Image(a, "three")});
    store.SetGroupImages(other, {Image(b, "only")});
    this->log->Take();

    store.RemoveImageFromGroups(a);

    // The page reports once although it lost two entries, with the list as it is afterwards. The
    // other page did not hold the image and reports nothing.
    EXPECT_EQ(this->log->Take(), (QStringList{QStringLiteral("GroupChangedEvent ") + Q(twice),
                                              QStringLiteral("GroupImagesChangedEvent %1 %2").arg(Q(twice), Q(b))}));
    EXPECT_TRUE(store.GetGroupImages(twice) == QList<CGroupImage>{Image(b, "two")});
    EXPECT_TRUE(store.GetGroupImages(other) == QList<CGroupImage>{Image(b, "only")});
    EXPECT_TRUE(store.GetImageGroups(a).isEmpty());
    QList<CObjectID> both{twice, other};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(store.GetImageGroups(b), both);
}

TYPED_TEST_P(GroupsContract, GroupNameIsTheDescriptionOrElseTheFolderName)
{
    CTheDocumentImpl& store = this->Store();
    // The first page has a description and the second has none, so the two branches of the name
    // are tested side by side, each in a folder whose name differs from the description.
    const CObjectID described = this->AddPage(this->Folder("Class 1"), "Our class");
    const CObjectID plain = this->AddPage(this->Folder("Class 2"));
    EXPECT_EQ(store.GetGroupName(described), W("Our class"));
    EXPECT_EQ(store.GetGroupName(plain), W("Class 2"));
}

TYPED_TEST_P(GroupsContract, FolderPathNamesTheFoldersFromTheTopDown)
{
    CTheDocumentImpl& store = this->Store();
    const CObjectID top = this->Folder("School");
    const CObjectID inner = this->AddPage(this->Folder("Class 3", top));
    const CObjectID outer = this->AddPage(top);
    // The names are joined with a comma and a space, the topmost first; a page directly in a top
    // folder gives that one name without a separator.
    EXPECT_EQ(store.GetGroupFolderPath(inner), W("School, Class 3"));
    EXPECT_EQ(store.GetGroupFolderPath(outer), W("School"));
}

TYPED_TEST_P(GroupsContract, SubjectQueriesOfAJobWithoutPagesAnswerNothing)
{
    CTheDocumentImpl& store = this->Store();
    // The subject exists and lies in a folder, so the empty answers come from the lack of pages
    // and not from an unknown id.
    const CObjectID subject = store.AddItemWithFlags(this->Folder("Class"), false);
    EXPECT_TRUE(store.GetItemGroups(subject).isEmpty());
    EXPECT_TRUE(store.GetItemGroupsOfSubType(subject, W("sports")).isEmpty());
    EXPECT_TRUE(store.GetGroups().isEmpty());
}

// A new TYPED_TEST_P has to be added to this list by name; the test library reports an error for a
// test of the suite that is missing here.
REGISTER_TYPED_TEST_SUITE_P(GroupsContract, AddGroupStoresTheValuesAndLinksThePageToItsFolder,
                            GetGroupsListsEveryPageOnceInIdOrder, RemoveGroupDropsThePageAndItsFolderLink,
                            SettersStoreTheirValueAndFireTheirEventsInOrder, APageReadsBackIdenticalAfterReopening,
                            NamesGivenOutDoNotChangeWithTheReceiversEdits,
                            KeysAreMadeOnceRenewedAndFoundByTheCurrentKeyOnly,
                            RemoveImageFromGroupsDropsEveryEntryAndLeavesOtherPagesAlone,
                            GroupNameIsTheDescriptionOrElseTheFolderName, FolderPathNamesTheFoldersFromTheTopDown,
                            SubjectQueriesOfAJobWithoutPagesAnswerNothing);

} // namespace groupstest
