// The document's own group operations: the copy counts of a page on a test store that
// answers one page, its folder's subjects and their ordered group products; the folder path
// and the merge of group pages on both stores, through the merge engine too.

#include "document/core/document.h"
#include "document/groups/group.h"
#include "document/groups/groupcopycounts.h"
#include "document/core/fakestore.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/details/detailsvalues.h"
#include "document/groups/groupevents.h"
#include "document/images/imagetypes.h"
#include "document/merge/documentmerge.h"
#include "support/documenteventlog.h"
#include "support/printers.h"
#include "support/testsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// GetGroupFolder and GetFolderItems answer just for these IDs, so a count by folder has to go from
// the page to its folder and on to the folder's items.
const CObjectID kPage(u"P1");
const CObjectID kFolder(u"F1");

// One page in one folder; every other operation answers nothing.
class PageStore : public BareStore {
public:
    using BareStore::BareStore;

    // A test case sets these members before the call, and the overrides below hand them out
    // unchanged.
    CGroupNames names;
    CGroupCopies copies;
    CStringW subType;
    QList<CObjectID> folderItems;
    std::map<CObjectID, COrderedProductOptions> ordered; // by subject
    // The product type of each request to GetObjectOrderedProductOptions, in call order.
    QList<int> productTypesAsked;

    CObjectID GetGroupFolder(const CObjectID& group) override { return group == kPage ? kFolder : CObjectID(); }
    CGroupNames GetGroupNames(const CObjectID&) override { return names; }
    CGroupCopies GetGroupCopies(const CObjectID&) override { return copies; }
    CGroupDescription GetGroupDescription(const CObjectID&) override { return {u"page", subType}; }
    QList<CObjectID> GetFolderItems(const CObjectID& folder) override
    {
        return folder == kFolder ? folderItems : QList<CObjectID>();
    }
    // The request is recorded before the object is looked at, so requests without an answer are
    // logged too. A subject missing from ordered gets an empty entry through operator[], which
    // reads as no orders.
    COrderedProductOptions GetObjectOrderedProductOptions(const COrderObject& object, int productType) override
    {
        productTypesAsked << productType;
        return object.kind == COrderObject::Subject ? ordered[object.key] : COrderedProductOptions();
    }
};

// "subject{code=n,...} ... | unassigned{code=n,...}"
QString Describe(const CGroupCopyCounts& counts)
{
    // The version code stands before the equals sign and is empty for copies without one:
    // "{=1,bw=3}" is one copy without a code and three of bw.
    const auto inner = [](const CGroupCopyCounts::Counts& map) {
        QStringList parts;
        for (const auto& [code, number] : map)
            parts << QString::fromStdU16String(code) + QLatin1Char('=') + QString::number(number);
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    };
    QStringList subjects;
    for (const auto& [subject, map] : counts.perSubject)
        subjects << subject.toQString() + inner(map);
    return subjects.join(QLatin1Char(' ')) + QStringLiteral(" | ") + inner(counts.unassigned);
}

// The value is stored as an ID for a subject position and as text for the other types.
CGroupNamePosition Position(LONG type, const char16_t* value)
{
    CGroupNamePosition position;
    position.type = type;
    if (type == CGroupNamePosition::Subject)
        position.subjectId = CObjectID(value);
    else
        position.text = value;
    return position;
}

// The mode goes straight to GetGroupCopyCounts: 0 counts the page's names, 1 the folder's
// subjects, 2 the ordered products, and -1 leaves the choice to the page's own copies. The
// expected counts are in the format of Describe.
struct CountCase {
    const char* what;
    int mode;
    std::function<void(PageStore&)> fill;
    const char* counts;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's description
// instead of the bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.what; }

// Puts a PageStore behind a job file document by replacing the store factory for the life of the
// fixture. The factory is set through a static function, so it has to be put back afterwards.
class GroupCopyCounts : public ::testing::TestWithParam<CountCase> {
protected:
    // The factory has to be replaced before the document is built, so that the document's store is
    // a PageStore.
    GroupCopyCounts()
    {
        m_previous = CTheDocument::SetStoreFactory(
            CTheDocument::StoreJobFile,
            {[](CTheDocument* owner) { return QSharedPointer<CTheDocumentImpl>(new PageStore(owner)); }, nullptr, {}});
        m_document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    }
    // The document goes first, while the factory that made its store is still set. Putting the
    // previous factory back keeps later tests in the same program from getting a PageStore.
    ~GroupCopyCounts() override
    {
        m_document.reset();
        CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, m_previous);
    }
    // The static cast holds because the factory set in the constructor makes nothing but PageStore
    // objects.
    PageStore& Store() { return static_cast<PageStore&>(m_document->Impl()); }

    CTheDocument::StoreFactory m_previous;
    std::unique_ptr<CTheDocument> m_document;
};

// Rows: a subject twice, a text and a blank; the page-level list names another subject.
void NamedTwice(PageStore& store)
{
    // S1 stands in both rows but counts once, while the guest and the blank each add one
    // unassigned copy, hence "S1{=1} | {=2}". Row -1 is the page-level list, and S9 in it is not
    // counted.
    store.names.AppendRow(u"front", 0);
    store.names.AppendName(0, Position(CGroupNamePosition::Subject, u"S1"));
    store.names.AppendName(0, Position(CGroupNamePosition::Text, u"Guest"));
    store.names.AppendRow(u"back", 0);
    store.names.AppendName(1, Position(CGroupNamePosition::Blank, u""));
    store.names.AppendName(1, Position(CGroupNamePosition::Subject, u"S1"));
    store.names.AppendName(-1, Position(CGroupNamePosition::Subject, u"S9"));
}

// Three subjects in the folder and their group products by subtype and version code.
void Ordered(PageStore& store)
{
    // S4 is in the folder but has no orders, so it must not show up in the counts.
    store.folderItems = {CObjectID(u"S1"), CObjectID(u"S2"), CObjectID(u"S3"), CObjectID(u"S4")};
    // For the subtype "Team" the products "team" and "Team" are added up: one copy without a code,
    // and 2 + 1 for "BW" and "bw", which become one lower-case code. "Class" is passed over, which
    // leaves "S1{=1,bw=3}".
    store.ordered[CObjectID(u"S1")] = {{u"team", {{u"", 1}, {u"BW", 2}}}, {u"Team", {{u"bw", 1}}}, {u"Class", {{u"", 5}}}};
    store.ordered[CObjectID(u"S2")] = {{u"TEAM", {{u"bw", 1}}}};
    // The product with the empty subtype counts for a page that has no subtype itself, giving
    // "S3{=6}".
    store.ordered[CObjectID(u"S3")] = {{u"Other", {{u"", 4}}}, {u"", {{u"", 6}}}};
}

TEST_P(GroupCopyCounts, CountFromTheSourceTheModeOrThePageNames)
{
    GetParam().fill(Store());
    EXPECT_EQ(Describe(m_document->GetGroupCopyCounts(kPage, GetParam().mode)), QString::fromUtf8(GetParam().counts));
}

// The first number in copies is the source. {-1, 3, 2, 0} gives 3 + 2 = 5 unassigned copies; with
// source 3 the extra 2 is left out, and the unlisted source 9 is treated the same way and gives
// its 4. A mode other than -1 disregards these numbers, so mode 0 without names counts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupCopyCounts,
    ::testing::Values(
        CountCase{"names count a subject once and every other place", 0, NamedTwice, "S1{=1} | {=2}"},
        CountCase{"the page's source names", -1,
                  [](PageStore& s) {
                      // With mode -1 the page decides, so the names alone are not enough:
                      // CopiesFrom has to point to them.
                      NamedTwice(s);
                      s.copies.CopiesFrom = CGroupCopies::FromNames;
                  },
                  "S1{=1} | {=2}"},
        CountCase{"the folder's subjects", 1,
                  [](PageStore& s) {
                      // The folder lists S2 first, yet S1 leads the result, because the counts
                      // come out in the order of the subject IDs. The page's names are filled in
                      // but add no unassigned copies in this mode.
                      s.folderItems = {CObjectID(u"S2"), CObjectID(u"S1")};
                      NamedTwice(s);
                  },
                  "S1{=1} S2{=1} | {}"},
        CountCase{"ordered products of the page's subtype in any case", 2,
                  [](PageStore& s) {
                      Ordered(s);
                      s.subType = u"Team";
                  },
                  "S1{=1,bw=3} S2{bw=1} | {}"},
        CountCase{"a page without subtype counts products without one", 2, Ordered, "S3{=6} | {}"},
        CountCase{"explicit and extra", -1, [](PageStore& s) { s.copies = {-1, 3, 2, 0}; }, " | {=5}"},
        CountCase{"explicit without the extra", -1, [](PageStore& s) { s.copies = {3, 3, 2, 0}; }, " | {=3}"},
        CountCase{"any other source is explicit", -1, [](PageStore& s) { s.copies = {9, 4, 2, 0}; }, " | {=4}"},
        CountCase{"a mode of its own ignores the page's source", 0, [](PageStore& s) { s.copies = {-1, 3, 2, 0}; },
                  " | {}"},
        CountCase{"a folder mode ignores the page's explicit copies", 1,
                  [](PageStore& s) {
                      s.copies = {3, 3, 0, 0};
                      s.folderItems = {CObjectID(u"S5")};
                  },
                  "S5{=1} | {}"}),
    testsupport::PrintedName());

// A derived class gives the TEST_F test below a suite of its own. No parameter is set there, so
// its body must not call GetParam().
class GroupCopyCountsAsked : public GroupCopyCounts {};

// Four subjects in the folder make four requests, S4 included although it has no orders, and each
// asks for product type 3.
TEST_F(GroupCopyCountsAsked, OrdersAreAskedForTheGroupProductsOfEachSubject)
{
    Ordered(Store());
    m_document->GetGroupCopyCounts(kPage, 2);
    EXPECT_EQ(Store().productTypesAsked, (QList<int>{3, 3, 3, 3}));
}

// On both stores

// The group events of one document, each as "<event> <page>".
class GroupEventLog : public DocumentEventLog {
protected:
    // The casts are tried in turn and the first that fits names the event. An event of another
    // kind gets an empty text.
    QString Describe(Event& event) override
    {
        if (auto* e = EventCast<AddGroupEvent>(event))
            return QStringLiteral("AddGroup ") + e->id.toQString();
        if (auto* e = EventCast<GroupChangedEvent>(event))
            return QStringLiteral("GroupChanged ") + e->id.toQString();
        if (auto* e = EventCast<GroupNameChangedEvent>(event))
            return QStringLiteral("GroupNameChanged ") + e->id.toQString();
        if (auto* e = EventCast<GroupImagesChangedEvent>(event))
            return QStringLiteral("GroupImagesChanged ") + e->id.toQString();
        if (auto* e = EventCast<GroupVersionsChangedEvent>(event))
            return QStringLiteral("GroupVersionsChanged ") + e->id.toQString();
        if (auto* e = EventCast<GroupNamesChangedEvent>(event))
            return QStringLiteral("GroupNamesChanged ") + e->id.toQString();
        return QString();
    }
};

// Runs each test once for each Maker type. A Maker has to offer Missing(), which is empty when its
// store can be used, and Document().
template <class Maker>
class DocumentGroups : public ::testing::Test {
protected:
    // The makers are built here because availability has to be checked first. GTEST_SKIP returns
    // from SetUp with both pointers still null, and GoogleTest then leaves out the test body.
    void SetUp() override
    {
        const std::string missing = Maker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        // Target and source are separate jobs of the same store type, so a merge here does not
        // cross from one store type to the other.
        m_target = std::make_unique<Maker>();
        m_source = std::make_unique<Maker>();
    }

    CTheDocument& Target() { return m_target->Document(); }
    CTheDocument& Source() { return m_source->Document(); }

    static CObjectID Folder(CTheDocument& doc, const CObjectID& parent, const char16_t* name)
    {
        return doc.AddFolder(parent, name, CDetailsValues());
    }
    static CObjectID Page(CTheDocument& doc, const CObjectID& folder, const CGroupDescription& description = {},
                          const CGroupCopies& copies = {}, const QList<CGroupImage>& images = {})
    {
        return doc.AddGroup(folder, description, CGroupVersions(), copies, images);
    }
    // A blank image of the job (no picture), which group pages can show.
    static CObjectID Image(CTheDocument& doc, const char16_t* path)
    {
        CNewImageInfo info;
        info.Path = path;
        return doc.Impl().AddImage(ImageTypeGroup, -1, info, 0, nullptr);
    }
    // Gives one "id:description:layout" text for each image, in page order. An image without a
    // layout therefore ends in a colon.
    static QStringList ImageIds(CTheDocument& doc, const CObjectID& page)
    {
        QStringList ids;
        for (const CGroupImage& image : doc.GetGroupImages(page))
            ids << image.ImageId.toQString() + QLatin1Char(':') + QString::fromStdU16String(image.Description) +
                    QLatin1Char(':') + image.Layout.toQString();
        return ids;
    }

    std::unique_ptr<Maker> m_target;
    std::unique_ptr<Maker> m_source;
};

using Makers = ::testing::Types<WkzJobMaker, SqlJobMaker>;
TYPED_TEST_SUITE(DocumentGroups, Makers);

// Folder names are joined by a comma and a blank, from the outermost folder to the one that holds
// the page. The page adds nothing of its own, so a page directly in the top folder gives "School".
TYPED_TEST(DocumentGroups, TheFolderPathNamesTheFoldersFromTheTopDown)
{
    CTheDocument& doc = this->Target();
    const CObjectID school = this->Folder(doc, CObjectID(), u"School");
    const CObjectID grade = this->Folder(doc, school, u"Grade 4");
    const CObjectID room = this->Folder(doc, grade, u"Room 2");
    EXPECT_EQ(doc.GetGroupFolderPath(this->Page(doc, room)), u"School, Grade 4, Room 2");
    EXPECT_EQ(doc.GetGroupFolderPath(this->Page(doc, school)), u"School");
}

// The source job of the merge tests: a page with everything a merge carries in a folder
// that the maps take to the target's, and a page in a folder they leave out.
struct MergeSource {
    CObjectID folder, leftOut, ann, bob, first, second, page, strayPage;
    CGroupVersions versions;
    CGroupCopies copies{3, 4, 1, 0};

    // The order of the steps follows the IDs: the page needs its folder and images, and the names
    // need the page and its subjects.
    explicit MergeSource(CTheDocument& doc)
    {
        folder = doc.AddFolder(CObjectID(), u"Class A", CDetailsValues());
        leftOut = doc.AddFolder(CObjectID(), u"Class B", CDetailsValues());
        ann = doc.AddItemWithValues(folder, u"Ann", CDetailsValues());
        bob = doc.AddItemWithValues(folder, u"Bob", CDetailsValues());
        CNewImageInfo info;
        info.Path = u"first.png";
        first = doc.Impl().AddImage(ImageTypeGroup, -1, info, 0, nullptr);
        info.Path = u"second.png";
        second = doc.Impl().AddImage(ImageTypeGroup, -1, info, 0, nullptr);
        versions.BaseVersion.NameFormat = u"%F %L";
        CGroupVersion version;
        version.Code = u"BW";
        version.Description = u"Black and white";
        versions.AddVersion(version);
        // The second image has the layout "7", which a merge does not carry over: the tests expect
        // an empty layout on the merged image.
        page = doc.AddGroup(folder, {u"Class photo", u"Sports"}, versions, copies,
                            {{first, u"first", CObjectID()}, {second, u"second", CObjectID(u"7")}});
        strayPage = doc.AddGroup(leftOut, {u"stray", u""}, CGroupVersions(), CGroupCopies(), {});
        CGroupNames names;
        names.AppendRow(u"Front", 3);
        CGroupNamePosition subject;
        subject.type = CGroupNamePosition::Subject;
        subject.subjectId = ann;
        subject.prefix = u"(";
        // The face is filled so that the merge has something to clear; the merged position must
        // equal a default face.
        subject.face.FaceId = QStringLiteral("face-1");
        subject.face.Face.CaptureX = 0.5;
        names.AppendName(0, subject);
        // A copy of Ann's position, so the prefix and the face come along. Bob exists in the
        // source, but the item maps of the merge tests leave him out.
        CGroupNamePosition unknown = subject;
        unknown.subjectId = bob;
        names.AppendName(0, unknown);
        CGroupNamePosition text;
        text.type = CGroupNamePosition::Text;
        text.text = u"Coach";
        text.suffix = u"*";
        names.AppendName(0, text);
        // The same text again, this time at page level and outside the rows. A merge carries the
        // rows and leaves this one behind.
        names.AppendName(-1, text);
        doc.SetGroupNames(page, names);
    }
};

// Covers a target folder that has no page yet, so the merge must add one. The item and image maps
// are incomplete: Bob and the first image have no counterpart in the target.
TYPED_TEST(DocumentGroups, MergeAddsAPageToAMappedFolderWithTheSourcesValues)
{
    const MergeSource source(this->Source());
    const CObjectID folder = this->Folder(this->Target(), CObjectID(), u"Class A");
    const CObjectID ann = this->Target().AddItemWithValues(folder, u"Ann", CDetailsValues());
    const CObjectID second = this->Image(this->Target(), u"second.png");
    std::map<CObjectID, CObjectID> folders{{source.folder, folder}};
    std::map<CObjectID, CObjectID> items{{source.ann, ann}};
    std::map<CObjectID, CObjectID> images{{source.second, second}};
    std::map<CObjectID, CObjectID> groups;
    // The maps object refers to the local maps, as the later check of groups shows, so they have
    // to outlive it.
    CTheDocument::GroupMergeMaps maps{folders, items, images, groups};
    this->Target().MergeGroups(this->Source(), maps);

    const QList<CObjectID> pages = this->Target().GetGroups();
    ASSERT_EQ(pages.size(), 1) << "the page of the folder left out is not merged";
    const CObjectID page = pages.first();
    // The merge records the new page here by the source page's ID. The stray page gets no entry
    // because its folder is not mapped.
    EXPECT_EQ(groups, (std::map<CObjectID, CObjectID>{{source.page, page}}));
    EXPECT_EQ(this->Target().GetGroupFolder(page), folder);
    EXPECT_EQ(this->Target().GetGroupDescription(page), (CGroupDescription{u"Class photo", u"Sports"}));
    EXPECT_EQ(this->Target().GetGroupVersions(page).GetVersionAt(0).Code, u"BW");
    EXPECT_EQ(this->Target().GetGroupVersions(page).BaseVersion.NameFormat, u"%F %L");
    EXPECT_EQ(this->Target().GetGroupCopies(page), source.copies);
    // The first image is not in the image map and is dropped without stopping the merge; the
    // second appears under its target ID.
    EXPECT_EQ(this->ImageIds(this->Target(), page), QStringList{second.toQString() + QStringLiteral(":second:")});

    const CGroupNames names = this->Target().GetGroupNames(page);
    ASSERT_EQ(names.GetRowCount(), 1);
    EXPECT_EQ(names.GetRow(0).description, u"Front");
    EXPECT_EQ(names.GetRow(0).type, 3);
    ASSERT_EQ(names.GetNameCount(0), 3);
    EXPECT_EQ(names.GetName(0, 0).subjectId, ann);
    EXPECT_EQ(names.GetName(0, 0).prefix, u"(");
    EXPECT_TRUE(names.GetName(0, 0).face.FaceId.isEmpty()) << "faces belong to the source's pictures";
    EXPECT_EQ(names.GetName(0, 0).face, CGroupNameFace());
    EXPECT_EQ(names.GetName(0, 1).type, CGroupNamePosition::Subject);
    // Bob's place in the row is kept as a subject position with an empty ID, so the positions
    // after him do not move up.
    EXPECT_TRUE(names.GetName(0, 1).subjectId.IsEmpty()) << "a subject the merge did not map";
    EXPECT_EQ(names.GetName(0, 2).text, u"Coach");
    EXPECT_EQ(names.GetName(0, 2).suffix, u"*");
    EXPECT_EQ(names.GetNameCount(-1), 0) << "the page-level names stay behind";
}

// The page in the mapped folder is updated although its old description differs from the source's,
// and no second page is added.
TYPED_TEST(DocumentGroups, MergeUpdatesThePageTheTargetFolderHas)
{
    const MergeSource source(this->Source());
    CTheDocument& target = this->Target();
    const CObjectID folder = this->Folder(target, CObjectID(), u"Class A");
    const CObjectID first = this->Image(target, u"first.png");
    const CObjectID second = this->Image(target, u"second.png");
    const CGroupCopies own{1, 0, 0, 0};
    const CObjectID page = this->Page(target, folder, {u"old", u"old"}, own, {{second, u"kept", CObjectID()}});
    std::map<CObjectID, CObjectID> folders{{source.folder, folder}};
    std::map<CObjectID, CObjectID> items;
    std::map<CObjectID, CObjectID> images{{source.first, first}, {source.second, second}};
    std::map<CObjectID, CObjectID> groups;
    CTheDocument::GroupMergeMaps maps{folders, items, images, groups};
    GroupEventLog log;
    // Attached after the target has been set up, so that the log holds the events of the merge and
    // none from creating the page.
    log.Attach(target);
    EXPECT_EQ(target.MergeGroup(this->Source(), source.page, maps), page);

    const QString p = page.toQString();
    // Description, versions, images and names are written in turn, each reported by a GroupChanged
    // and an event of its own. For the names GroupChanged comes second. There is no further pair,
    // because the copies are not written.
    EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("GroupChanged ") + p, QStringLiteral("GroupNameChanged ") + p,
                                       QStringLiteral("GroupChanged ") + p, QStringLiteral("GroupVersionsChanged ") + p,
                                       QStringLiteral("GroupChanged ") + p, QStringLiteral("GroupImagesChanged ") + p,
                                       QStringLiteral("GroupNamesChanged ") + p, QStringLiteral("GroupChanged ") + p}))
        << "the target's own copies stay";
    EXPECT_EQ(target.GetGroups(), QList<CObjectID>{page});
    EXPECT_EQ(target.GetGroupDescription(page), (CGroupDescription{u"Class photo", u"Sports"}));
    EXPECT_EQ(target.GetGroupCopies(page), own);
    // The target's own image stays in front and the source's images follow in their order, so the
    // page ends with second, first, second.
    EXPECT_EQ(this->ImageIds(target, page),
              (QStringList{second.toQString() + QStringLiteral(":kept:"), first.toQString() + QStringLiteral(":first:"),
                           second.toQString() + QStringLiteral(":second:")}))
        << "an image already on the page is added again";
    // The item map is empty, yet the row still arrives: unmapped subjects do not keep the names
    // from being merged.
    EXPECT_EQ(target.GetGroupNames(page).GetRowCount(), 1);
    EXPECT_EQ(groups.at(source.page), page);
}

// The source page has one page-level name but no rows, which the merge treats as having no names.
// Writing them anyway would wipe the target's row "kept".
TYPED_TEST(DocumentGroups, MergeKeepsTheTargetsNamesWhenTheSourceHasNoRows)
{
    CTheDocument& from = this->Source();
    const CObjectID sourceFolder = this->Folder(from, CObjectID(), u"A");
    const CObjectID sourcePage = this->Page(from, sourceFolder);
    CGroupNames pageLevelOnly;
    CGroupNamePosition text;
    text.type = CGroupNamePosition::Text;
    text.text = u"outside";
    pageLevelOnly.AppendName(-1, text);
    from.SetGroupNames(sourcePage, pageLevelOnly);

    CTheDocument& target = this->Target();
    const CObjectID folder = this->Folder(target, CObjectID(), u"A");
    const CObjectID page = this->Page(target, folder);
    CGroupNames own;
    own.AppendRow(u"kept", 0);
    target.SetGroupNames(page, own);

    std::map<CObjectID, CObjectID> folders{{sourceFolder, folder}};
    // One empty map serves for both items and images, as the source page has neither subjects nor
    // images to map.
    std::map<CObjectID, CObjectID> none;
    std::map<CObjectID, CObjectID> groups;
    CTheDocument::GroupMergeMaps maps{folders, none, none, groups};
    target.MergeGroups(from, maps);
    EXPECT_EQ(target.GetGroupNames(page), own);
}

// No maps are passed in here: the copy takes over both folders itself, so the page in "Class B"
// arrives too.
TYPED_TEST(DocumentGroups, CopyingAJobBringsItsPagesIntoTheCopiedFolders)
{
    const MergeSource source(this->Source());
    // Without the images part: blank images have no picture to copy.
    CDocumentMerge::CopyFrom(this->Target(), this->Source(), false, false, false, false, 0);
    const QList<CObjectID> pages = this->Target().GetGroups();
    ASSERT_EQ(pages.size(), 2);
    QStringList paths;
    for (const CObjectID& page : pages)
        paths << QString::fromStdU16String(this->Target().GetGroupFolderPath(page)) + QLatin1Char('=') +
                QString::fromStdU16String(this->Target().GetGroupDescription(page).Description);
    // Sorting keeps the comparison independent of the order in which GetGroups returns the pages.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Class A=Class photo"), QStringLiteral("Class B=stray")}));
}

// Runs on the job file store alone. After its folder is removed the page can still be asked by its
// ID, but its path is empty and not "Top", although that outer folder was not removed.
TEST(DocumentGroupsJobFile, APageWhoseFolderWasRemovedHasNoFolderPath)
{
    WkzJobMaker job;
    CTheDocument& doc = job.Document();
    const CObjectID top = doc.AddFolder(CObjectID(), u"Top", CDetailsValues());
    const CObjectID inner = doc.AddFolder(top, u"Inner", CDetailsValues());
    const CObjectID page = doc.AddGroup(inner, {}, CGroupVersions(), CGroupCopies(), {});
    doc.RemoveFolder(inner);
    EXPECT_EQ(doc.GetGroupFolderPath(page), u"");
}

} // namespace
