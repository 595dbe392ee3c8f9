// The group pages of an SQL job: whole pages read back from the tables, the rows the writers
// leave, the caches against other workstations' changes, the pages of a subject, and the
// folder indexes after a folder is removed.

#include "groupscontract.h"
#include "groupsstoremakers.h"

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/sqljobmaker.h"
#include "document/groups/groupevents.h"
#include "document/images/imagetypes.h"
#include "document/store/documentimpl.h"
#include "foundation/myexception.h"
#include "sql/rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace groupstest {
// Runs the whole contract on the SQL store, and must stand in the namespace of the suite because
// the macro uses names generated there. The prefix Sql keeps the test names apart from those of
// another store's instantiation.
INSTANTIATE_TYPED_TEST_SUITE_P(Sql, GroupsContract, ::testing::Types<SqlGroupStoreMaker>);
} // namespace groupstest

namespace {

// The group events of a document, as texts, in order.
class GroupEventLog : public DocumentEventLog {
public:
    // Empties the log like Take, but gives std::string, so that a list can be compared directly
    // with texts built from Id() and is printed readably when a comparison fails.
    std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> texts;
        for (const QString& text : Take())
            texts.push_back(text.toStdString());
        return texts;
    }

protected:
    // The texts are shorter than those of the contract's log: only an added page tells more than
    // its own id. Tests that need the new images or versions ask the store or the tables for them.
    QString Describe(Event& event) override
    {
        const auto page = [](const CObjectID& id) { return id.toQString(); };
        if (auto* e = dynamic_cast<AddGroupEvent*>(&event))
            return "Add " + page(e->id) + " " + page(e->folder);
        if (auto* e = dynamic_cast<RemoveGroupEvent*>(&event))
            return "Remove " + page(e->id);
        if (auto* e = dynamic_cast<GroupChangedEvent*>(&event))
            return "Changed " + page(e->id);
        if (auto* e = dynamic_cast<GroupNameChangedEvent*>(&event))
            return "NameChanged " + page(e->id);
        if (auto* e = dynamic_cast<GroupNamesChangedEvent*>(&event))
            return "NamesChanged " + page(e->id);
        if (auto* e = dynamic_cast<GroupImagesChangedEvent*>(&event))
            return "ImagesChanged " + page(e->id);
        if (auto* e = dynamic_cast<GroupVersionsChangedEvent*>(&event))
            return "VersionsChanged " + page(e->id);
        // The empty text leaves out events that are not about group pages.
        return QString();
    }
};

// Ids in this store are row numbers, so the text can go into a statement without quotes as well as
// into an expected row.
std::string Id(const CObjectID& id) { return id.toQString().toStdString(); }

// An empty layout or code is a case of its own here, because the tests look at whether the table
// then holds NULL or an empty text.
CGroupVersion Version(const char16_t* code, const char16_t* description, const char16_t* layout,
                      const char16_t* format, bool excludeOnline)
{
    CGroupVersion version;
    version.Code = code;
    version.Description = description;
    version.PageLayout = CObjectID(layout);
    version.NameFormat = format;
    version.ExcludeOnline = excludeOnline;
    return version;
}

CGroupNamePosition TextName(const char16_t* text, const char16_t* prefix = u"", const char16_t* suffix = u"")
{
    CGroupNamePosition position;
    position.type = CGroupNamePosition::Text;
    position.text = text;
    position.prefix = prefix;
    position.suffix = suffix;
    return position;
}

// Leaves the text empty: a name of this type refers to the subject by id, and its row has NULL in
// the text column.
CGroupNamePosition SubjectName(const CObjectID& subject)
{
    CGroupNamePosition position;
    position.type = CGroupNamePosition::Subject;
    position.subjectId = subject;
    return position;
}

CGroupNameFace Face(const char* id, double x, LONG templateType, const QByteArray& bytes, const CObjectID& subject)
{
    CGroupNameFace face;
    face.FaceId = QString::fromUtf8(id);
    face.Face.CaptureX = x;
    face.Face.CaptureY = x + 1;
    face.Face.CaptureCX = 0.25;
    face.Face.CaptureCY = 0.5;
    face.Face.TemplateType = templateType;
    face.Face.TemplateValue = bytes;
    face.SubjectId = subject;
    return face;
}

// Asks both stores the same questions about one page. Image entries are compared by id and
// description only; their layouts are not looked at.
void ExpectSamePage(CTheDocumentImpl& expected, CTheDocumentImpl& actual, const CObjectID& page)
{
    SCOPED_TRACE("page " + Id(page));
    EXPECT_EQ(actual.GetGroupKey(page), expected.GetGroupKey(page));
    EXPECT_EQ(actual.GetGroupFolder(page), expected.GetGroupFolder(page));
    EXPECT_TRUE(actual.GetGroupDescription(page) == expected.GetGroupDescription(page));
    EXPECT_TRUE(actual.GetGroupVersions(page) == expected.GetGroupVersions(page));
    EXPECT_TRUE(actual.GetGroupNames(page) == expected.GetGroupNames(page));
    const CGroupCopies a = actual.GetGroupCopies(page);
    const CGroupCopies e = expected.GetGroupCopies(page);
    EXPECT_EQ(a.CopiesFrom, e.CopiesFrom);
    EXPECT_EQ(a.ExplicitCopies, e.ExplicitCopies);
    EXPECT_EQ(a.ExtraCopies, e.ExtraCopies);
    const QList<CGroupImage> ai = actual.GetGroupImages(page);
    const QList<CGroupImage> ei = expected.GetGroupImages(page);
    // Fatal, because the loop uses the first list's size to index both. It leaves this function
    // and not the calling test, which goes on to its next page.
    ASSERT_EQ(ai.size(), ei.size());
    for (int i = 0; i < ai.size(); ++i) {
        EXPECT_EQ(ai[i].ImageId, ei[i].ImageId);
        EXPECT_EQ(ai[i].Description, ei[i].Description);
    }
}

class GroupsSql : public ::testing::Test {
protected:
    // Stops before a maker is made when the database cannot be used. The members below that go
    // through m_maker may be called only after this has succeeded, which a skipped test body
    // guarantees.
    void SetUp() override
    {
        const std::string missing = SqlJobMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<SqlJobMaker>();
        log.Attach(m_maker->Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return Document().Impl(); }
    // A connection apart from the store's own. What is written through it changes the tables
    // without the store's knowledge, which the cache tests depend on.
    sql::MySql& Admin() { return m_maker->Database().Admin(); }
    void Reopen() { m_maker->Reopen(); }

    CObjectID Folder(const char16_t* name, const CObjectID& parent = CObjectID())
    {
        return Store().AddFolder(parent, name, CDetailsValues());
    }
    CObjectID Subject(const CObjectID& folder) { return Store().AddItemWithFlags(folder, false); }
    CObjectID Image() { return Store().AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr); }

    // Adds a page without description, so its name is that of its folder, and empties the log
    // afterwards. The id is all that remains of the adding for the test.
    CObjectID Page(const CObjectID& folder, const char16_t* subType = u"")
    {
        const CObjectID page =
            Store().AddGroup(folder, CGroupDescription{u"", subType}, CGroupVersions(), CGroupCopies(), {});
        log.TakeTexts();
        return page;
    }

    // Runs a statement on the admin connection, as another workstation would.
    void Exec(const std::string& statement) { m_maker->Database().Exec(statement); }
    // The cells of the query's rows, as texts ("NULL" for NULL), a row per line.
    std::vector<std::string> Rows(const std::string& query)
    {
        // The result may be null, and then the answer is an empty list, the same as for a query
        // that finds no row.
        const std::unique_ptr<sql::Result> result = Admin().Query(query);
        std::vector<std::string> rows;
        while (result && result->Next()) {
            std::string line;
            for (unsigned i = 0; i < result->GetColumnCount(); ++i) {
                if (i)
                    line += "|";
                // NULL and an empty text must stay distinguishable, as the store writes both: a
                // version row with an empty code reads "2||No code", while the base row has "NULL"
                // in that place.
                line += result->GetColumn(i, nullptr) ? sql::ReadQString(*result, i).toStdString() : "NULL";
            }
            rows.push_back(line);
        }
        return rows;
    }

    // The maker is declared before the log, and members are destroyed in reverse order, so the log
    // goes while the document it is attached to still exists.
    std::unique_ptr<SqlJobMaker> m_maker;
    GroupEventLog log;
};

// Three pages with versions, images, rows, page-level names and faces.
TEST_F(GroupsSql, ThreePagesReadBackIdenticalInAFreshStoreAndInTheRows)
{
    const CObjectID school = Folder(u"School");
    const CObjectID classA = Folder(u"4A", school);
    const CObjectID classB = Folder(u"4B", school);
    const CObjectID anna = Subject(classA);
    const CObjectID ben = Subject(classA);
    const CObjectID first = Image();
    const CObjectID second = Image();

    // The versions cover three cases: a base with layout and format but no code, a complete
    // version, and one that has just a description and its online flag.
    CGroupVersions versions;
    versions.BaseVersion = Version(u"", u"", u"L-base", u"{first} {last}", true);
    versions.AddVersion(Version(u"A", u"With teacher", u"L-a", u"{last}", false));
    versions.AddVersion(Version(u"", u"No code", u"", u"", true));
    CGroupCopies explicitPlus;
    // -1 lies outside the range the shared contract keeps to, but this store keeps it, as the row
    // check and the fresh document show below.
    explicitPlus.CopiesFrom = -1;
    explicitPlus.ExplicitCopies = 3;
    explicitPlus.ExtraCopies = 2;
    const CObjectID p1 = Store().AddGroup(classA, CGroupDescription{u"Class 4A", u"Team"}, versions, explicitPlus,
                                          {CGroupImage{first, u"front", CObjectID()}, CGroupImage{second, u"", CObjectID()}});
    CGroupCopies fromFolder;
    fromFolder.CopiesFrom = 1;
    const CObjectID p2 = Store().AddGroup(classB, CGroupDescription{u"", u""}, CGroupVersions(), fromFolder,
                                          {CGroupImage{second, u"back", CObjectID()}});
    const CObjectID p3 = Store().AddGroup(school, CGroupDescription{u"Everyone", u""}, CGroupVersions(), CGroupCopies(), {});

    // Row 0 gets a subject, a text with a face and a blank; row 1 has neither title nor names; row
    // 2 gets a subject with a face. Two names go to the page itself. The empty row in the middle
    // must survive, or the front row would move up.
    CGroupNames names;
    names.AppendRow(u"Back row", 1);
    names.AppendName(0, SubjectName(anna));
    CGroupNamePosition withFace = TextName(u"Ms Grey", u"Teacher: ", u".");
    // The template begins with a zero byte, so its length must be given; otherwise the array would
    // be empty.
    withFace.face = Face("f-1", 0.5, 3, QByteArray("\x00\x01\xff", 3), ben);
    names.AppendName(0, withFace);
    names.AppendName(0, CGroupNamePosition());
    names.AppendRow(u"", 0);
    names.AppendRow(u"Front", 0);
    CGroupNamePosition subjectFace = SubjectName(ben);
    // A face with template type 0, no template and no subject: its row is expected to hold NULL in
    // those three columns.
    subjectFace.face = Face("f-2", 2.0, 0, QByteArray(), CObjectID());
    names.AppendName(2, subjectFace);
    names.AppendName(-1, TextName(u"Absent: Carl"));
    CGroupNamePosition pageFace = SubjectName(anna);
    pageFace.face = Face("f-3", 7.0, 9, QByteArray("tmpl"), anna);
    names.AppendName(-1, pageFace);
    Store().SetGroupNames(p1, names);
    CGroupNames second3;
    second3.AppendRow(u"Only", 0);
    second3.AppendName(0, TextName(u"x"));
    Store().SetGroupNames(p3, second3);

    // A second document on the same database answers from the tables alone.
    CTheDocument fresh(CTheDocument::StoreSql);
    // The second document opens the same job by its path. It has asked nothing yet, so it cannot
    // answer from what the first store holds in memory.
    CStringW path = m_maker->Store().GetJobPath(m_maker->Store().GetJobId());
    ASSERT_TRUE(fresh.OpenFile(path, 0));
    // The row numbers rise as pages are added, so the order of adding is also the id order in
    // which the pages are listed.
    EXPECT_EQ(fresh.Impl().GetGroups(), (QList<CObjectID>{p1, p2, p3}));
    for (const CObjectID& page : {p1, p2, p3})
        ExpectSamePage(Store(), fresh.Impl(), page);
    // These two are checked against fixed values as well, because the comparison above would also
    // pass if both stores gave the same wrong answer.
    EXPECT_EQ(fresh.Impl().GetGroupCopies(p1).CopiesFrom, -1);
    EXPECT_EQ(fresh.Impl().GetGroupNames(p1).GetNameCount(-1), 2);
    fresh.CloseFile();

    const std::string page = Id(p1);
    EXPECT_EQ(Rows("SELECT Description,SubType,CopiesFrom,ExplicitCopies,ExtraCopies,FolderID FROM GroupPages "
                   "WHERE GroupPageID=" + page),
              std::vector<std::string>{"Class 4A|Team|-1|3|2|" + Id(classA)});
    // The base version has sequence 0 and the further ones count from 1. An empty code is NULL in
    // the base row but an empty text in a further version.
    EXPECT_EQ(Rows("SELECT Sequence,Code,Description,ExcludeOnline,PageLayout,NameFormat FROM GroupPageVersions "
                   "WHERE GroupPageID=" + page + " ORDER BY Sequence"),
              (std::vector<std::string>{"0|NULL|NULL|1|L-base|{first} {last}", "1|A|With teacher|0|L-a|{last}",
                                        "2||No code|1|NULL|NULL"}));
    // Entries are numbered from 1, and an empty description is written as NULL.
    EXPECT_EQ(Rows("SELECT Sequence,ImageID,Description FROM GroupPageImages WHERE GroupPageID=" + page +
                   " ORDER BY Sequence"),
              (std::vector<std::string>{"1|" + Id(first) + "|front", "2|" + Id(second) + "|NULL"}));
    // Table rows are numbered one higher than in memory, so the back row at index 0 has number 1.
    // Number 0 is an extra row for the names of the page itself, which memory addresses as -1.
    EXPECT_EQ(Rows("SELECT RowNumber,Type,Description FROM GroupPageRows WHERE GroupPageID=" + page +
                   " ORDER BY RowNumber"),
              (std::vector<std::string>{"0|0|NULL", "1|1|Back row", "2|0|NULL", "3|0|Front"}));
    // Positions count from 1 within their row. The blank keeps its place, 1|3, with type 0 and
    // NULL elsewhere, so that names after a blank would not slide forward.
    EXPECT_EQ(Rows("SELECT RowNumber,RowPosition,Type,Text,SubjectID,Prefix,Suffix FROM GroupPageRowNames "
                   "WHERE GroupPageID=" + page + " ORDER BY RowNumber,RowPosition"),
              (std::vector<std::string>{"0|1|1|Absent: Carl|NULL|NULL|NULL", "0|2|2|NULL|" + Id(anna) + "|NULL|NULL",
                                        "1|1|2|NULL|" + Id(anna) + "|NULL|NULL",
                                        "1|2|1|Ms Grey|NULL|Teacher: |.", "1|3|0|NULL|NULL|NULL|NULL",
                                        "3|1|2|NULL|" + Id(ben) + "|NULL|NULL"}));
    // A face row refers to its name by that name's own id, so the join is needed to find the page
    // and place. HEX makes the template bytes comparable as text, including the zero byte.
    EXPECT_EQ(Rows("SELECT n.RowNumber,n.RowPosition,FaceID,CaptureX,CaptureY,CaptureCX,CaptureCY,TemplateType,"
                   "HEX(TemplateValue),f.SubjectID FROM GroupPageRowNameFaces f JOIN GroupPageRowNames n USING "
                   "(GroupPageRowNameID) WHERE n.GroupPageID=" + page + " ORDER BY n.RowNumber,n.RowPosition"),
              (std::vector<std::string>{"0|2|f-3|7|8|0.25|0.5|9|746D706C|" + Id(anna),
                                        "1|2|f-1|0.5|1.5|0.25|0.5|3|0001FF|" + Id(ben),
                                        "3|1|f-2|2|3|0.25|0.5|NULL|NULL|NULL"}));
}

// What another workstation changes is seen after the job state is reset, not before.
TEST_F(GroupsSql, CachesKeepTheirAnswersUntilTheJobStateIsReset)
{
    const CObjectID folder = Folder(u"4A");
    const CObjectID page = Page(folder);
    const CObjectID image = Image();
    // Each question is put once before the tables change, so that the store has an answer to keep.
    // Without these calls the later ones would read the changed rows and prove nothing.
    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{page});
    EXPECT_TRUE(Store().GetGroupDescription(page).Description.empty());
    EXPECT_TRUE(Store().GetImageGroups(image).isEmpty());
    EXPECT_EQ(Store().GetFolderGroup(folder), page);

    const std::string job = std::to_string(m_maker->Store().GetJobId());
    Exec("UPDATE GroupPages SET Description='Elsewhere' WHERE GroupPageID=" + Id(page));
    Exec("INSERT INTO GroupPages (GroupPageKey,JobID,FolderID) VALUES ('K2'," + job + "," + Id(folder) + ")");
    // Must be asked before the next insert on this connection, which would replace the number. The
    // image entry below needs it as the id of its page.
    const CObjectID other(QString::number(Admin().GetLastInsertId()));
    Exec("INSERT INTO GroupPageImages (GroupPageID,Sequence,ImageID) VALUES (" + Id(other) + ",1," + Id(image) + ")");
    // With this the tables say that the folder belongs to the other page and the first page has
    // none, the opposite of what the store has in memory.
    Exec("UPDATE GroupPages SET FolderID=NULL WHERE GroupPageID=" + Id(page));

    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{page});
    EXPECT_TRUE(Store().GetGroupDescription(page).Description.empty());
    // The table now links the folder to the other page, so this answer can only come from memory.
    EXPECT_EQ(Store().GetFolderGroup(folder), page);
    // An image on no page is asked again every time.
    EXPECT_EQ(Store().GetImageGroups(image), QList<CObjectID>{other});
    // The key is looked up in the table every time.
    EXPECT_EQ(Store().FindGroupByKey(u"K2"), other);

    Reopen();
    EXPECT_EQ(Store().GetGroups(), (QList<CObjectID>{page, other}));
    EXPECT_EQ(Store().GetGroupDescription(page).Description, u"Elsewhere");
    // After the reset the folder answers with the page inserted from outside, and the first page
    // has lost its folder: the links are read again in both directions.
    EXPECT_EQ(Store().GetFolderGroup(folder), other);
    EXPECT_TRUE(Store().GetGroupFolder(page).IsEmpty());
    EXPECT_EQ(Store().GetGroupKey(other), u"K2");
}

// The subject's pages: those naming it (rank 0), its folder and that folder's ancestors
// (ranks 1 up), the folders it is a member of (next rank); grouped by subtype first.
struct ItemGroupsCase {
    // Also becomes part of the test's name, so it has to be unique and may hold letters and digits
    // only.
    const char* name;
    // Chooses the query: true asks for pages of whatever subtype and leaves subType unused.
    bool anySubType;
    const char16_t* subType;
    // The labels of the expected pages in the exact order of the answer; an empty list means that
    // nothing may be found.
    std::vector<const char*> pages;
};
// Lets the test library print a case by its name instead of its bytes. It must stand in the
// namespace of the struct to be found.
void PrintTo(const ItemGroupsCase& c, std::ostream* out) { *out << c.name; }

// Adds the case parameter to the SQL fixture, so these tests get the same maker, helpers and
// skipping as the plain ones.
class GroupsSqlItemGroups : public GroupsSql, public ::testing::WithParamInterface<ItemGroupsCase> {};

TEST_P(GroupsSqlItemGroups, FindsPagesThroughNamesFolderAncestorsAndMemberships)
{
    // The subject lies in 4B, which is rank 1; Year 4 is rank 2 and School rank 3. The chess club,
    // where it is a member, follows as rank 4.
    const CObjectID top = Folder(u"School");
    const CObjectID year = Folder(u"Year 4", top);
    const CObjectID own = Folder(u"4B", year);
    const CObjectID club = Folder(u"Chess club");
    const CObjectID related = Folder(u"Siblings");
    const CObjectID elsewhere = Folder(u"4C");
    const CObjectID subject = Subject(own);
    Store().AddItemToFolder(subject, club);
    // A relationship to a folder is not a membership. The page of this folder is in no expected
    // list, so it would show up if the query followed relationships.
    Store().AddItemRelationship(subject, related);

    std::map<CObjectID, std::string> names;
    // The pages are added in an order that differs from the expected one, so an answer sorted by
    // id would fail. Each gets a label, so the cases need not know ids.
    names[Page(own)] = "own";
    names[Page(top, u"team")] = "top";
    names[Page(club, u"Class")] = "club";
    names[Page(related)] = "related";
    names[Page(year, u"O'Neill")] = "year";
    const CObjectID named = Page(elsewhere, u"Team");
    names[named] = "named";
    // Has nothing to do with the subject and gets no label; if it were found, it would appear as
    // unexpected with its id.
    Page(Folder(u"Other"));
    CGroupNames list;
    list.AppendRow(u"", 0);
    list.AppendName(0, SubjectName(subject));
    // Naming the subject is the one link between it and this page, whose folder is none of the
    // subject's. That makes it rank 0.
    Store().SetGroupNames(named, list);

    const ItemGroupsCase& c = GetParam();
    const QList<CObjectID> found =
        c.anySubType ? Store().GetItemGroups(subject) : Store().GetItemGroupsOfSubType(subject, c.subType);
    std::vector<std::string> pages;
    for (const CObjectID& page : found)
        pages.push_back(names.count(page) ? names[page] : "unexpected " + Id(page));
    EXPECT_EQ(pages, std::vector<std::string>(c.pages.begin(), c.pages.end()));
}

// In the first case the subtypes come in the order none, Class, O'Neill, Team, and ranks decide
// inside a subtype: named (0) stands before top (3). Team and team count as one. The quotes in the
// last two subtypes belong to the text; the last would match pages if they ended the text in the
// statement.
const ItemGroupsCase kItemGroups[] = {
    {"AnySubType", true, u"", {"own", "club", "year", "named", "top"}},
    {"NoSubType", false, u"", {"own"}},
    {"SubTypeIgnoringCase", false, u"TEAM", {"named", "top"}},
    {"SubTypeWithApostrophe", false, u"O'Neill", {"year"}},
    {"UnknownSubType", false, u"x' OR '1'='1", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, GroupsSqlItemGroups, ::testing::ValuesIn(kItemGroups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupsSql, SubjectWithoutFolderIsFoundByNamesAndMemberships)
{
    const CObjectID club = Folder(u"Club");
    const CObjectID subject = Subject(CObjectID());
    Store().AddItemToFolder(subject, club);
    // The club's page is added first and has the smaller id, yet the page naming the subject comes
    // before it: the rank decides, not the id.
    const CObjectID clubPage = Page(club);
    const CObjectID named = Page(Folder(u"X"));
    CGroupNames list;
    list.AppendRow(u"", 0);
    list.AppendName(0, SubjectName(subject));
    Store().SetGroupNames(named, list);
    EXPECT_EQ(Store().GetItemGroups(subject), (QList<CObjectID>{named, clubPage}));
    // An empty subject id gives an empty list, not the pages that lack a subject.
    EXPECT_TRUE(Store().GetItemGroups(CObjectID()).isEmpty());
}

TEST_F(GroupsSql, SettingEqualNamesWritesAndFiresNothingWhileAChangedFaceIsStored)
{
    const CObjectID page = Page(Folder(u"4A"));
    CGroupNames names;
    names.AppendRow(u"Row", 0);
    CGroupNamePosition position = TextName(u"Ann");
    position.face = Face("f", 1.0, 2, QByteArray("ab"), CObjectID());
    names.AppendName(0, position);
    Store().SetGroupNames(page, names);
    // This take both checks the first write and empties the log, which the check for no events
    // below needs.
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"NamesChanged " + Id(page), "Changed " + Id(page)}));

    // Another workstation's edit stays: equal names write nothing.
    Exec("UPDATE GroupPageRows SET Description='Theirs' WHERE GroupPageID=" + Id(page));
    CGroupNames equal;
    equal.AppendRow(u"Row", 0);
    CGroupNamePosition same = TextName(u"Ann");
    same.face = Face("f", 1.0, 2, QByteArray("ab"), CObjectID());
    same.face.Face.PitchAngle = 0.3; // a working value, not stored
    equal.AppendName(0, same);
    // The store compares with the names it holds and not with the rows, so it does not notice the
    // foreign title and leaves it alone. The pitch angle differs from the first list, but that
    // alone must not count as a change.
    Store().SetGroupNames(page, equal);
    EXPECT_TRUE(log.TakeTexts().empty());
    EXPECT_EQ(Rows("SELECT Description FROM GroupPageRows WHERE GroupPageID=" + Id(page)),
              std::vector<std::string>{"Theirs"});

    CGroupNames moved = equal;
    // The capture position is stored, so this one difference makes the names unequal and has to be
    // written and reported.
    same.face.Face.CaptureX = 4.0;
    moved.SetName(0, 0, same);
    Store().SetGroupNames(page, moved);
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"NamesChanged " + Id(page), "Changed " + Id(page)}));
    EXPECT_EQ(Rows("SELECT CaptureX FROM GroupPageRowNameFaces"), std::vector<std::string>{"4"});
}

TEST_F(GroupsSql, RemovingAFolderMakesThePagesFolderReadAgain)
{
    const CObjectID parent = Folder(u"School");
    const CObjectID folder = Folder(u"4A", parent);
    const CObjectID page = Page(folder);
    // These four calls make the store read the page's folder and what follows from it, so that
    // stale answers would show after the removal.
    EXPECT_EQ(Store().GetGroupFolder(page), folder);
    EXPECT_EQ(Store().GetFolderGroup(folder), page);
    EXPECT_EQ(Store().GetGroupName(page), u"4A");
    EXPECT_EQ(Store().GetGroupFolderPath(page), u"School, 4A");

    Store().RemoveFolder(folder);
    EXPECT_TRUE(Store().GetGroupFolder(page).IsEmpty());
    EXPECT_TRUE(Store().GetFolderGroup(folder).IsEmpty());
    EXPECT_FALSE(Store().FolderHasGroup(folder));
    // The page has no description, so its name came from the folder. With the folder gone, the
    // name and the path are empty.
    EXPECT_TRUE(Store().GetGroupName(page).empty());
    EXPECT_TRUE(Store().GetGroupFolderPath(page).empty());
    // Removing a folder does not remove its page; the page just no longer has a folder.
    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{page});
}

// Rows another program left: gaps in the numbering, numbers out of range, values of codes
// the store does not know.
TEST_F(GroupsSql, ReadsRowsWithGapsAndSkipsWhatIsOutOfRange)
{
    const std::string job = std::to_string(m_maker->Store().GetJobId());
    // The three numbers are treated differently: 7 is no known source for copies and reads as 0,
    // while -2 and 32767, the largest SHORT, come back as stored.
    Exec("INSERT INTO GroupPages (GroupPageKey,JobID,CopiesFrom,ExplicitCopies,ExtraCopies) VALUES ('K'," + job +
         ",7,-2,32767)");
    // Has to be read before the next insert changes it, since the rows below all refer to this
    // page.
    const std::string page = std::to_string(Admin().GetLastInsertId());
    // The sequences are 0, 2 and 5. The first is the base version; the others are numbered anew
    // without gaps, so 2 becomes version 1 and 5 becomes version 2.
    Exec("INSERT INTO GroupPageVersions (GroupPageID,Sequence,Code,Description,ExcludeOnline,NameFormat) VALUES (" +
         page + ",0,NULL,NULL,0,'base')," + "(" + page + ",2,'B','two',1,NULL),(" + page + ",5,'','five',0,'f')");
    // Numbers 1 and 3 become indexes 0 and 2, and the missing 2 becomes an untitled row between
    // them. Row 150 is out of range and is dropped, so three rows are read and not 150. Number 0
    // stands for the page itself and adds no row.
    Exec("INSERT INTO GroupPageRows (GroupPageID,RowNumber,Type,Description) VALUES (" + page + ",1,1,'one'),(" +
         page + ",3,4,'three'),(" + page + ",150,0,'far'),(" + page + ",0,0,NULL)");
    // Row 1 has names at 1 and 4 only, which gives four places with two blanks in the middle. The
    // name at row 3 has an unknown type, and the one in row 150 goes with its row.
    Exec("INSERT INTO GroupPageRowNames (GroupPageID,RowNumber,RowPosition,Type,Text,Prefix) VALUES (" + page +
         ",1,1,1,'a','Mr '),(" + page + ",1,4,1,'d',NULL),(" + page + ",3,1,5,'odd','p'),(" + page +
         ",150,1,1,'far',NULL),(" + page + ",0,1,1,'loose',NULL)");
    const CObjectID id(QString::fromStdString(page));

    const CGroupCopies copies = Store().GetGroupCopies(id);
    EXPECT_EQ(copies.CopiesFrom, 0);
    EXPECT_EQ(copies.ExplicitCopies, -2);
    EXPECT_EQ(copies.ExtraCopies, 32767);

    const CGroupVersions versions = Store().GetGroupVersions(id);
    EXPECT_EQ(versions.BaseVersion.NameFormat, u"base");
    EXPECT_EQ(versions.Order, (QList<LONG>{1, 2}));
    EXPECT_EQ(versions.GetVersion(1).Code, u"B");
    EXPECT_TRUE(versions.GetVersion(1).ExcludeOnline);
    EXPECT_EQ(versions.GetVersion(2).Description, u"five");
    EXPECT_TRUE(versions.GetVersion(2).Code.empty());

    const CGroupNames names = Store().GetGroupNames(id);
    // Fatal, because the lines below read rows 0 to 2.
    ASSERT_EQ(names.GetRowCount(), 3);
    EXPECT_EQ(names.GetRow(0).description, u"one");
    EXPECT_EQ(names.GetRow(0).type, 1);
    EXPECT_TRUE(names.GetRow(1).description.empty());
    // The stored type 4 is not known and is read as 0; the row's title and names are not lost by
    // it.
    EXPECT_EQ(names.GetRow(2).type, 0);
    ASSERT_EQ(names.GetNameCount(0), 4);
    EXPECT_EQ(names.GetName(0, 0).prefix, u"Mr ");
    EXPECT_EQ(names.GetName(0, 1).type, CGroupNamePosition::Blank);
    EXPECT_EQ(names.GetName(0, 2).type, CGroupNamePosition::Blank);
    EXPECT_EQ(names.GetName(0, 3).text, u"d");
    ASSERT_EQ(names.GetNameCount(2), 1);
    // An unknown type turns the name into a blank, and its prefix is dropped with it, so a blank
    // does not carry leftover text.
    EXPECT_EQ(names.GetName(2, 0).type, CGroupNamePosition::Blank);
    EXPECT_TRUE(names.GetName(2, 0).prefix.empty());
    ASSERT_EQ(names.GetNameCount(-1), 1);
    EXPECT_EQ(names.GetName(-1, 0).text, u"loose");
}

TEST_F(GroupsSql, APositionBelowOneMakesThePageUnreadableUntilMended)
{
    const CObjectID page = Page(Folder(u"4A"));
    // The name row belongs to this row, and position 0 is the single thing wrong: positions start
    // at 1. Unlike a gap or an unknown type, it is an error and is not passed over.
    Exec("INSERT INTO GroupPageRows (GroupPageID,RowNumber) VALUES (" + Id(page) + ",1)");
    Exec("INSERT INTO GroupPageRowNames (GroupPageID,RowNumber,RowPosition,Type) VALUES (" + Id(page) + ",1,0,1)");
    // Makes the store forget the page it has just added, so that the names are read from the rows
    // written above.
    Reopen();
    EXPECT_THROW(Store().GetGroupNames(page), CMyException);
    // Nothing was cached: the mended rows are read.
    Exec("UPDATE GroupPageRowNames SET RowPosition=1 WHERE GroupPageID=" + Id(page));
    // There is no reopening between mending and reading; a kept failure or an empty list from the
    // first attempt would show here.
    EXPECT_EQ(Store().GetGroupNames(page).GetNameCount(0), 1);
}

TEST_F(GroupsSql, ListsAreRewrittenInPlaceAndCutAtTheirNewEnd)
{
    const CObjectID page = Page(Folder(u"4A"));
    QList<CGroupImage> images;
    for (int i = 0; i < 5; ++i)
        images.append(CGroupImage{Image(), u"", CObjectID()});
    Store().SetGroupImages(page, images);
    // Drops the first two entries, so the old entries 3 to 5 move to sequences 1 to 3 and the rows
    // at 4 and 5 have to go.
    Store().SetGroupImages(page, images.mid(2));
    const std::string where = " WHERE GroupPageID=" + Id(page);
    EXPECT_EQ(Rows("SELECT Sequence,ImageID FROM GroupPageImages" + where + " ORDER BY Sequence"),
              (std::vector<std::string>{"1|" + Id(images[2].ImageId), "2|" + Id(images[3].ImageId),
                                        "3|" + Id(images[4].ImageId)}));
    Store().SetGroupImages(page, {});
    EXPECT_TRUE(Rows("SELECT * FROM GroupPageImages" + where).empty());

    CGroupVersions versions;
    versions.AddVersion(Version(u"A", u"", u"", u"", false));
    versions.AddVersion(Version(u"B", u"", u"", u"", false));
    Store().SetGroupVersions(page, versions);
    // The base row at 0 is written although it carries no values of its own. Here an empty name
    // format is stored as an empty text, while the added page of the first test has NULL for it.
    EXPECT_EQ(Rows("SELECT Sequence,Code,NameFormat FROM GroupPageVersions" + where + " ORDER BY Sequence"),
              (std::vector<std::string>{"0|NULL|", "1|A|", "2|B|"}));
    // Versions without any content leave no row, not even the base row.
    Store().SetGroupVersions(page, CGroupVersions());
    EXPECT_TRUE(Rows("SELECT * FROM GroupPageVersions" + where).empty());

    // Five page-level names with faces, then three, then none.
    CGroupNames names;
    names.AppendRow(u"Row", 0);
    for (int i = 0; i < 5; ++i) {
        CGroupNamePosition position = TextName(u"n");
        // The loop number serves as face id, so the faces that remain can later be told apart as
        // "0" and "2".
        position.face = Face(std::to_string(i).c_str(), i, 0, QByteArray(), CObjectID());
        names.AppendName(-1, position);
    }
    Store().SetGroupNames(page, names);
    // Reads the id of each name row with its place. It is run before and after the change, so rows
    // updated in place can be told from rows deleted and inserted again.
    const auto ids = [&] { return Rows("SELECT RowNumber,RowPosition,GroupPageRowNameID FROM GroupPageRowNames" +
                                       where + " ORDER BY RowNumber,RowPosition"); };
    const std::vector<std::string> before = ids();
    // Fatal, because the comparison below takes the first three elements of this list.
    ASSERT_EQ(before.size(), 5u);
    names.SetNameCount(-1, 3);
    CGroupNamePosition faceless = names.GetName(-1, 1);
    // The middle name loses its face while its neighbours keep theirs, so the store must delete a
    // single face row without touching the name row it belonged to.
    faceless.face = CGroupNameFace();
    CGroupNames shrunk;
    shrunk.AppendRow(u"Row", 0);
    shrunk.AppendName(-1, names.GetName(-1, 0));
    shrunk.AppendName(-1, faceless);
    shrunk.AppendName(-1, names.GetName(-1, 2));
    Store().SetGroupNames(page, shrunk);
    // The places kept keep their ids; the one that lost its face lost its face row.
    EXPECT_EQ(ids(), std::vector<std::string>(before.begin(), before.begin() + 3));
    EXPECT_EQ(Rows("SELECT FaceID FROM GroupPageRowNameFaces f JOIN GroupPageRowNames n USING (GroupPageRowNameID)" +
                   where + " ORDER BY RowPosition"),
              (std::vector<std::string>{"0", "2"}));

    // No names are left on the page itself, so the extra row number 0 goes too, and both tables
    // hold number 1 alone.
    CGroupNames rowsOnly;
    rowsOnly.AppendRow(u"Row", 0);
    rowsOnly.AppendName(0, TextName(u"kept"));
    Store().SetGroupNames(page, rowsOnly);
    EXPECT_EQ(Rows("SELECT RowNumber FROM GroupPageRows" + where), std::vector<std::string>{"1"});
    EXPECT_EQ(Rows("SELECT RowNumber,RowPosition FROM GroupPageRowNames" + where), std::vector<std::string>{"1|1"});
    Reopen();
    EXPECT_TRUE(Store().GetGroupNames(page) == rowsOnly);
}

TEST_F(GroupsSql, NewPagesTakeTheServersKeyAndTheDefaultNameFormatWhereTheyHaveNone)
{
    // The setting is in place before any page is added, so the pages below can take their default
    // format from it.
    Exec("INSERT INTO Settings (KeyName,TextValue) VALUES ('DefaultGroupNameFormat','{last}, {first}')");
    const CObjectID folder = Folder(u"4A");
    log.TakeTexts();
    const CObjectID empty = Store().AddGroup(folder, CGroupDescription(), CGroupVersions(), CGroupCopies(), {});
    // Everything is stored at once: the one event is the page's.
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"Add " + Id(empty) + " " + Id(folder)});
    // The default format alone is no reason to write a base row: a page added without versions has
    // none.
    EXPECT_TRUE(Rows("SELECT * FROM GroupPageVersions WHERE GroupPageID=" + Id(empty)).empty());

    CGroupVersions layoutOnly;
    // The base version has a layout but no name format, so it gets the default one. The further
    // version brings its own format and keeps it.
    layoutOnly.BaseVersion.PageLayout = CObjectID(u"L1");
    layoutOnly.AddVersion(Version(u"T", u"", u"", u"{first}", false));
    const CObjectID page = Store().AddGroup(folder, CGroupDescription(), layoutOnly, CGroupCopies(), {});
    EXPECT_EQ(Rows("SELECT Sequence,PageLayout,NameFormat FROM GroupPageVersions WHERE GroupPageID=" + Id(page) +
                   " ORDER BY Sequence"),
              (std::vector<std::string>{"0|L1|{last}, {first}", "1|NULL|{first}"}));
    // Taken before reopening, so that the comparison below shows that the store kept the default
    // format in memory just as it wrote it to the table.
    const CGroupVersions cached = Store().GetGroupVersions(page);
    // The newest page answers for its folder while the caches last, the oldest after.
    EXPECT_EQ(Store().GetFolderGroup(folder), page);
    Reopen();
    EXPECT_EQ(Store().GetFolderGroup(folder), empty);
    EXPECT_TRUE(Store().GetGroupVersions(page) == cached);

    const std::vector<std::string> key = Rows("SELECT GroupPageKey FROM GroupPages WHERE GroupPageID=" + Id(page));
    // Fatal, because the two checks below read the first line.
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key[0].size(), 8u);
    // The added page already has a key in its row, so this call must return that one and not make
    // another.
    EXPECT_EQ(QString::fromStdU16String(Store().GetOrCreateGroupKey(page)).toStdString(), key[0]);
}

TEST_F(GroupsSql, RenewingAKeyNeitherReadsThePageNorFires)
{
    const CObjectID page = Page(Folder(u"4A"));
    // The old key is read before reopening, because asking for it afterwards would load the page,
    // and the renewal is meant to work on one the store has not read.
    const CStringW old = Store().GetGroupKey(page);
    Reopen();
    Exec("UPDATE GroupPages SET Description='Theirs' WHERE GroupPageID=" + Id(page));
    const CStringW key = Store().RenewGroupKey(page);
    // Nothing is reported, so a listener does not learn of a renewed key through the group events.
    EXPECT_TRUE(log.TakeTexts().empty());
    EXPECT_NE(key, old);
    EXPECT_EQ(Store().FindGroupByKey(key), page);
    EXPECT_TRUE(Store().FindGroupByKey(old).IsEmpty());
    // Read only now, so with the other workstation's change.
    EXPECT_EQ(Store().GetGroupDescription(page).Description, u"Theirs");
    EXPECT_EQ(Store().GetGroupKey(page), key);
}

TEST_F(GroupsSql, RemovingAnImageTakesEveryEntryOfItFromEveryPage)
{
    const CObjectID image = Image();
    const CObjectID other = Image();
    const CObjectID twice = Page(Folder(u"A"));
    const CObjectID once = Page(Folder(u"B"));
    const CObjectID none = Page(Folder(u"C"));
    // The image stands first and last, with another between. The three pages hold it twice, once
    // and not at all, which covers the ways the removal can meet a page.
    Store().SetGroupImages(twice, {CGroupImage{image, u"1", {}}, CGroupImage{other, u"2", {}}, CGroupImage{image, u"3", {}}});
    Store().SetGroupImages(once, {CGroupImage{image, u"", {}}});
    Store().SetGroupImages(none, {CGroupImage{other, u"", {}}});
    // Besides checking the answer, this makes the store remember the image's pages, so that an
    // answer that is out of date would show after the removal.
    EXPECT_EQ(Store().GetImageGroups(image), (QList<CObjectID>{twice, once}));
    log.TakeTexts();

    Store().RemoveImageFromGroups(image);
    // Each page reports its pair of events before the next page begins, in id order. The page that
    // holds just the other image is absent.
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"Changed " + Id(twice), "ImagesChanged " + Id(twice),
                                                    "Changed " + Id(once), "ImagesChanged " + Id(once)}));
    EXPECT_EQ(Store().GetGroupImageIDs(twice), QList<CObjectID>{other});
    EXPECT_TRUE(Store().GetImageGroups(image).isEmpty());
    Reopen();
    // The same questions after reopening are answered from the tables, which shows that the
    // entries are gone there and not just from memory.
    EXPECT_EQ(Store().GetGroupImageIDs(twice), QList<CObjectID>{other});
    EXPECT_TRUE(Store().GetGroupImageIDs(once).isEmpty());
    EXPECT_EQ(Store().GetImageGroups(other), (QList<CObjectID>{twice, none}));
    // This image is on no page; the call must do nothing and raise no error.
    Store().RemoveImageFromGroups(Image());
}

TEST_F(GroupsSql, RemovingAPageTakesItsRowsAndForgetsIt)
{
    const CObjectID folder = Folder(u"A");
    const CObjectID image = Image();
    const CObjectID page = Store().AddGroup(folder, CGroupDescription(), CGroupVersions(), CGroupCopies(),
                                            {CGroupImage{image, u"", {}}});
    CGroupNames names;
    names.AppendRow(u"", 0);
    CGroupNamePosition position = TextName(u"a");
    // The face gives the page a row in the deepest table, which refers to a name and not to the
    // page, so its removal has to follow the names.
    position.face = Face("f", 1, 0, QByteArray(), CObjectID());
    names.AppendName(0, position);
    Store().SetGroupNames(page, names);
    // Makes the store remember the image's page before the removal, so the empty answer below
    // shows that the link was forgotten.
    EXPECT_EQ(Store().GetImageGroups(image), QList<CObjectID>{page});
    log.TakeTexts();

    Store().RemoveGroup(page);
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"Remove " + Id(page)});
    EXPECT_TRUE(Store().GetGroups().isEmpty());
    EXPECT_TRUE(Store().GetFolderGroup(folder).IsEmpty());
    EXPECT_TRUE(Store().GetImageGroups(image).isEmpty());
    for (const char* table : {"GroupPages", "GroupPageImages", "GroupPageRows", "GroupPageRowNames"})
        EXPECT_TRUE(Rows(std::string("SELECT * FROM ") + table + " WHERE GroupPageID=" + Id(page)).empty()) << table;
    // Face rows carry no page id, so the table is checked as a whole; this page had the only face
    // in the job.
    EXPECT_TRUE(Rows("SELECT * FROM GroupPageRowNameFaces").empty());
}

// A refused statement rolls its transaction back: the tables, the caches and the log stay
// as they were.
TEST_F(GroupsSql, AFailedWriteLeavesTablesAndCachesAsTheyWereAndFiresNothing)
{
    const CObjectID folder = Folder(u"4A");
    const CObjectID page = Page(folder);
    const CObjectID image = Image();
    // Gives the page an entry that the failing write would replace. Both the stored row and the
    // answer from memory are compared with it afterwards.
    Store().SetGroupImages(page, {CGroupImage{image, u"kept", {}}});
    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{page});
    log.TakeTexts();
    // No page, folder or image has this id, so a row that refers to it is refused by the tables.
    const CObjectID missing(u"999999");

    // The first entry is good and the second is refused, so the failure comes after part of the
    // list was accepted. The old row must still be there, with its description.
    EXPECT_ANY_THROW(Store().SetGroupImages(page, {CGroupImage{Image(), u"", {}}, CGroupImage{missing, u"", {}}}));
    EXPECT_EQ(Store().GetGroupImageIDs(page), QList<CObjectID>{image});
    EXPECT_EQ(Rows("SELECT Sequence,Description FROM GroupPageImages WHERE GroupPageID=" + Id(page)),
              std::vector<std::string>{"1|kept"});

    CGroupVersions versions;
    versions.AddVersion(Version(u"A", u"", u"", u"", false));
    // The folder is the one that does not exist. The list of pages and the number of rows must
    // stay at one, so no page remains without its folder or versions.
    EXPECT_ANY_THROW(Store().AddGroup(missing, CGroupDescription(), versions, CGroupCopies(), {}));
    EXPECT_EQ(Store().GetGroups(), QList<CObjectID>{page});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM GroupPages"), std::vector<std::string>{"1"});

    CGroupNames names;
    names.AppendRow(u"Row", 0);
    EXPECT_ANY_THROW(Store().SetGroupNames(missing, names));
    // The names must not be kept in memory after the refused write; the unknown page answers with
    // an empty list.
    EXPECT_TRUE(Store().GetGroupNames(missing).IsEmpty());
    // Nothing has emptied the log since the preparation, so this covers all three failed writes at
    // once.
    EXPECT_TRUE(log.TakeTexts().empty());
}

} // namespace
