// The people tables of the job database: the keys that the SQL store's insert-or-ignore,
// replace and upsert statements rely on, and what goes with a deleted folder, subject,
// family, family set or job.

#include "document/store/peopleevents.h"
#include "document/details/details.h"
#include "document/people/folderslist.h"
#include "platform/variant.h"
#include "../core/sqljobfixture.h"

#include <QStringList>

#include <functional>
#include <set>
#include <string>
#include <utility>

using sqljobtest::SqlJobTest;
using sqljobtest::SqlWorkstationsTest;
using sqljobtest::FieldedSqlStore;

namespace {

// Works on the tables with plain SQL, without a document. The tests name rows by number, so they
// rely on the ids that the tables hand out in the order of the inserts in SetUp; a row put in
// between shifts the later ones.
class PeopleTablesTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        // Without a database there is nothing to fill, and the statements below would go through a
        // null pointer.
        if (!m_db)
            return;
        // The two jobs get the ids 1 and 2, which the rows below refer to as JobID.
        m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('JOBAAAA1','A'),('JOBBBBB2','B')");
        // These become fields 1, 2 and 3. The extras rows of the tests use 1 for folders, 2 for
        // subjects and 3 for families.
        m_db->Exec("INSERT INTO Fields (JobID,FieldSet,Name,Type) VALUES "
                   "(1,2,'Room',0),(1,3,'Nick',0),(1,5,'Motto',0)");
        // Job 1: folders 1 > 2 > 3, subject 1 at home in 2, family set 1 with family 1 at home in 2.
        m_db->Exec("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (1,'FOLDER01','A')");
        // Parents are named by id, so the folder inserted before must already be row 1, and
        // FOLDER02 must become row 2 before FOLDER03 refers to it.
        m_db->Exec("INSERT INTO Folders (JobID,FolderKey,ParentID,Name) VALUES "
                   "(1,'FOLDER02',1,'B'),(1,'FOLDER03',2,'C')");
        m_db->Exec("INSERT INTO Subjects (JobID,SubjectKey,FolderID) VALUES (1,'SUBJ0001',2)");
        m_db->Exec("INSERT INTO FamilySets (JobID,FamilySetKey,Name) VALUES (1,'FSET0001','Set')");
        m_db->Exec("INSERT INTO Families (JobID,FamilyKey,FamilySetID,FolderID,Name) VALUES (1,'FAMI0001',1,2,'Doe')");
        // Job 2: one of each, linked.
        m_db->Exec("INSERT INTO Folders (JobID,FolderKey) VALUES (2,'FOLDER09')");
        // Job 2's folder is the fourth row of Folders, after the three of job 1, hence 4. Its
        // subject and family are the second rows of their tables, hence (2,2) in FamilyMembers.
        m_db->Exec("INSERT INTO Subjects (JobID,FolderID) VALUES (2,4)");
        m_db->Exec("INSERT INTO Families (JobID,FolderID) VALUES (2,4)");
        m_db->Exec("INSERT INTO FamilyMembers (FamilyID,SubjectID) VALUES (2,2)");
        m_db->Exec("INSERT INTO JobTags (JobID,Tag) VALUES (2,'kept')");
    }

    // Every row of job 1's folder 2 in the tables that name a folder.
    void LinkEverythingToFolder2()
    {
        // Two rows for the same subject and folder, which differ in Type: 0 without a relationship
        // and -1 with one.
        m_db->Exec("INSERT INTO SubjectFolders (SubjectID,FolderID,Type,Relationship) VALUES "
                   "(1,2,0,NULL),(1,2,-1,'Teacher')");
        m_db->Exec("INSERT INTO FamilyFolders (FamilyID,FolderID,Type) VALUES (1,2,0)");
        m_db->Exec("INSERT INTO FolderTags (FolderID,Tag) VALUES (2,'t')");
        m_db->Exec("INSERT INTO FolderDetails (FolderID) VALUES (2)");
        m_db->Exec("INSERT INTO FolderExtras (FolderID,FieldID,TextValue) VALUES (2,1,'12')");
    }

    // The default condition "1" is true for every row, so a call with only a table counts both
    // jobs. The number comes back as text and is compared with texts such as "0".
    std::string Count(const std::string& table, const std::string& where = "1")
    {
        return Single(("SELECT COUNT(*) FROM " + table + " WHERE " + where).c_str());
    }
};

TEST_F(PeopleTablesTest, RepeatedLinkWritesKeepOneRowPerKey)
{
    // One write to be run twice, and the number of rows that table and where must then find, as
    // text.
    struct Case {
        const char* write;
        const char* table;
        const char* where;
        const char* rows;
    };
    // The cases share one database, so their order counts. The second expects 2 rows because the
    // Type 0 row of the first is still there beside its own Type -1 row.
    const Case cases[] = {
        // A further folder written twice is one membership; a related folder beside it is another row.
        {"INSERT IGNORE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (1,3,0)", "SubjectFolders",
         "SubjectID=1 AND FolderID=3", "1"},
        {"REPLACE INTO SubjectFolders (SubjectID,FolderID,Type,Relationship) VALUES (1,3,-1,'Coach')",
         "SubjectFolders", "SubjectID=1 AND FolderID=3", "2"},
        {"INSERT IGNORE INTO FamilyFolders (FamilyID,FolderID,Type) VALUES (1,3,0)", "FamilyFolders", "FamilyID=1",
         "1"},
        {"INSERT IGNORE INTO FamilyMembers (FamilyID,SubjectID) VALUES (1,1)", "FamilyMembers", "FamilyID=1", "1"},
        {"INSERT INTO FolderTags (FolderID,Tag) VALUES (3,'x') ON DUPLICATE KEY UPDATE Tag=VALUES(Tag)", "FolderTags",
         "FolderID=3", "1"},
        {"INSERT INTO FolderExtras (FolderID,FieldID,TextValue) VALUES (3,1,'v') ON DUPLICATE KEY UPDATE "
         "TextValue=VALUES(TextValue)",
         "FolderExtras", "FolderID=3", "1"},
        {"INSERT INTO FolderDetails SET FolderID=3 ON DUPLICATE KEY UPDATE FolderID=VALUES(FolderID)", "FolderDetails",
         "FolderID=3", "1"},
        {"INSERT INTO AsTags (JobID,Type,Code) VALUES (1,1,'c') ON DUPLICATE KEY UPDATE Code=VALUES(Code)", "AsTags",
         "JobID=1", "1"},
    };
    // The second run meets the row of the first. A table without the right unique key would take
    // it as a new row and the count would be one too high.
    for (const Case& test : cases) {
        m_db->Exec(test.write);
        m_db->Exec(test.write);
        EXPECT_EQ(Count(test.table, test.where), test.rows) << test.write;
    }
    // The related folder's text is replaced, not added.
    m_db->Exec("REPLACE INTO SubjectFolders (SubjectID,FolderID,Type,Relationship) VALUES (1,3,-1,'Parent')");
    // Had the text been added as another row, GROUP_CONCAT would list "Coach" as well as "Parent".
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Relationship) FROM SubjectFolders WHERE SubjectID=1 AND Type=-1"), "Parent");
    // Scope defaults of a tag set are rows without a job; several scopes keep one each.
    m_db->Exec("INSERT INTO AsTags (SeasonID,Type,Code) VALUES (NULL,1,'any'),(NULL,1,'again')");
    // A unique key treats NULLs as different from each other, so two rows with the same Type and
    // no job do not collide.
    EXPECT_EQ(Count("AsTags", "JobID IS NULL"), "2");
}

TEST_F(PeopleTablesTest, KeysCompareWithoutCaseGlobalIdsAndTagsExactly)
{
    m_db->Exec("UPDATE Folders SET FolderGID='AbCdEfGhIjKlMnOpQrStUv' WHERE FolderID=1");
    // The stored key is 'FOLDER01', so a match on the lower-case form shows that the column
    // compares without case.
    EXPECT_EQ(Single("SELECT FolderID FROM Folders WHERE JobID=1 AND FolderKey='folder01'"), "1");
    EXPECT_EQ(Single("SELECT FolderID FROM Folders WHERE JobID=1 AND FolderGID='AbCdEfGhIjKlMnOpQrStUv'"), "1");
    // Single gives an empty text when no row matches, as here; a row whose column is NULL reads as
    // "NULL" instead.
    EXPECT_EQ(Single("SELECT FolderID FROM Folders WHERE JobID=1 AND FolderGID='abcdefghijklmnopqrstuv'"), "");

    // "a" and "A" are two tags, and a delete of every other tag spares both.
    for (const char* table : {"FolderTags (FolderID", "FamilyTags (FamilyID", "JobTags (JobID"})
        m_db->Exec(std::string("INSERT INTO ") + table + ",Tag) VALUES (1,'a'),(1,'A'),(1,'b')");
    m_db->Exec("DELETE FROM FolderTags WHERE FolderID=1 AND Tag NOT IN ('a','A')");
    // The exact comparison also sorts by character code, which puts "A" before "a".
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag ORDER BY Tag) FROM FolderTags WHERE FolderID=1"), "A,a");
    // With a key that ignores case, 'a' and 'A' would have collided and the insert of three tags
    // could not have left three rows.
    EXPECT_EQ(Count("FamilyTags", "FamilyID=1"), "3");
    EXPECT_EQ(Count("JobTags", "JobID=1"), "3");
}

// Only the row in Folders is deleted by the test, so the database itself has to remove the links
// and clear the references.
TEST_F(PeopleTablesTest, ADeletedFolderTakesItsLinksAndLeavesItsObjectsWithoutIt)
{
    LinkEverythingToFolder2();
    m_db->Exec("DELETE FROM Folders WHERE FolderID=2");

    // Job 2 has no rows in these tables, so the whole table can be counted.
    for (const char* table : {"SubjectFolders", "FamilyFolders", "FolderTags", "FolderDetails", "FolderExtras"})
        EXPECT_EQ(Count(table), "0") << table;
    // The home folder is a column of the subject and the family, not a link row: it is set to NULL
    // and the object stays.
    EXPECT_EQ(Single("SELECT FolderID FROM Subjects WHERE SubjectID=1"), "NULL");
    EXPECT_EQ(Single("SELECT FolderID FROM Families WHERE FamilyID=1"), "NULL");
    // A subfolder left behind becomes a top-level folder rather than blocking the delete.
    EXPECT_EQ(Single("SELECT ParentID FROM Folders WHERE FolderID=3"), "NULL");
    // One subject and one family per job, so 2 means that the delete reached neither of those in
    // job 1.
    EXPECT_EQ(Count("Subjects"), "2");
    EXPECT_EQ(Count("Families"), "2");
}

// The deletes go from the subject to the set to the family. The family must outlive the first two,
// since its member row and its FamilySetID are what those steps check.
TEST_F(PeopleTablesTest, ADeletedSubjectFamilyOrSetTakesWhatBelongsToIt)
{
    LinkEverythingToFolder2();
    // Links the family and the subject of job 1, so this row hangs on both.
    m_db->Exec("INSERT INTO FamilyMembers (FamilyID,SubjectID,SortOrder,Responsibility) VALUES (1,1,'1',1)");
    m_db->Exec("INSERT INTO SubjectLabels (SubjectID,Label) VALUES (1,'L')");
    m_db->Exec("INSERT INTO SubjectDetails (SubjectID) VALUES (1)");
    m_db->Exec("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue) VALUES (1,2,'Al')");
    m_db->Exec("INSERT INTO FamilyLabels (FamilyID,Label) VALUES (1,'F')");
    m_db->Exec("INSERT INTO FamilyTags (FamilyID,Tag) VALUES (1,'t')");
    m_db->Exec("INSERT INTO FamilyDetails (FamilyID) VALUES (1)");
    m_db->Exec("INSERT INTO FamilyExtras (FamilyID,FieldID,TextValue) VALUES (1,3,'m')");

    m_db->Exec("DELETE FROM Subjects WHERE SubjectID=1");
    for (const char* table : {"SubjectFolders", "SubjectLabels", "SubjectDetails", "SubjectExtras"})
        EXPECT_EQ(Count(table), "0") << table;
    // Checked while the family still exists, so that only the delete of the subject can have
    // removed the member.
    EXPECT_EQ(Count("FamilyMembers", "FamilyID=1"), "0");

    m_db->Exec("DELETE FROM FamilySets WHERE FamilySetID=1");
    // The set is only a reference of the family: the family stays and loses its set.
    EXPECT_EQ(Single("SELECT FamilySetID FROM Families WHERE FamilyID=1"), "NULL");

    m_db->Exec("DELETE FROM Families WHERE FamilyID=1");
    for (const char* table : {"FamilyFolders", "FamilyLabels", "FamilyTags", "FamilyDetails", "FamilyExtras"})
        EXPECT_EQ(Count(table), "0") << table;
    // Both jobs are counted here, and the one row left is family 2 with subject 2 from SetUp.
    EXPECT_EQ(Count("FamilyMembers"), "1") << "the other job's member stays";
}

// Deletes the one row in Jobs and expects the tables that hang on it, directly or through a
// folder, subject or family, to follow.
TEST_F(PeopleTablesTest, ADeletedJobTakesAllItsPeopleAndLeavesTheOtherJobs)
{
    LinkEverythingToFolder2();
    m_db->Exec("INSERT INTO JobTags (JobID,Tag) VALUES (1,'t')");
    // Both jobs get a row, here and in AsTags, so that the check below can tell a proper delete
    // from one that empties the table.
    m_db->Exec("INSERT INTO JobDetails (JobID) VALUES (1),(2)");
    m_db->Exec("INSERT INTO JobExtras (JobID,FieldID,TextValue) VALUES (1,1,'x')");
    m_db->Exec("INSERT INTO AsTags (JobID,Type,Code) VALUES (1,1,'c'),(2,1,'d')");

    m_db->Exec("DELETE FROM Jobs WHERE JobID=1");
    // Lists the jobs that still have rows in a table, which must be just "2". FamilyMembers has no
    // job column of its own and gets it from its family. FamilySets had a row for job 1 only, and
    // GROUP_CONCAT over no rows is NULL.
    for (const char* table : {"Folders", "Subjects", "Families", "FamilySets", "FamilyMembers", "JobTags", "JobDetails",
                              "AsTags"})
        EXPECT_EQ(Single(("SELECT GROUP_CONCAT(DISTINCT JobID) FROM " + std::string(table) +
                          (std::string(table) == "FamilyMembers" ? " JOIN Families USING (FamilyID)" : ""))
                             .c_str()),
                  std::string(table) == "FamilySets" ? "NULL" : "2")
            << table;
    // Only job 1 had rows in these tables, so nothing may remain.
    for (const char* table : {"SubjectFolders", "FamilyFolders", "FolderTags", "FolderExtras", "JobExtras"})
        EXPECT_EQ(Count(table), "0") << table;
}

// The folder fields of these tests: the room (a column of every job), the motto (a row of
// the extras) and the day (a date, also an extra).
const CObjectID kRoom(u"1");
// These ids must match the order in which SetUp inserts the fields: Room 1, Motto 2, Day 3. A
// field that a test adds next gets 4.
const CObjectID kMotto(u"2");
const CObjectID kDay(u"3");

// Runs the folder methods of the SQL store against the database, with a second workstation,
// Other(), to show what was really written and what is only cached. The fields come from m_setup,
// and some tests add to it after the job is open and count on the stores to follow.
class SqlFoldersTest : public SqlWorkstationsTest<> {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        // The factory has to be in place before OpenJob, which needs it to make a store with the
        // test's fields.
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this](CTheDocument* owner) {
                                           // The lambda holds the fixture, not copies of its
                                           // members, so m_nextConnection is read when a store is
                                           // made and the factory must not be used once the
                                           // fixture is gone.
                                           return QSharedPointer<CTheDocumentImpl>(
                                               new FieldedSqlStore(m_nextConnection, owner, m_setup));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (2,'Room',0),(2,'Motto',0),(2,'Day',3)");
        // A field for all jobs is kept in a column of its own in FolderDetails, which must exist
        // before a folder is written. Motto and Day have no such scope and go to rows of
        // FolderExtras.
        sqljobtest::AddSiteDetailColumn(*m_db, "FolderDetails", QStringLiteral("Room"));
        m_setup.FolderFields.Add(CDetailsField(kRoom, QStringLiteral("Room"), DetailTypeText, DetailSpecialNone,
                                               DetailScopeAllJobs));
        m_setup.FolderFields.Add(CDetailsField(kMotto, QStringLiteral("Motto")));
        m_setup.FolderFields.Add(CDetailsField(kDay, QStringLiteral("Day"), DetailTypeDate));
        OpenJob(u"Folders");
    }

    // Hides SqlJobTest::Store, which takes a document, so tests that need the SQL class write the
    // full name of that one.
    CTheDocumentImpl& Store() { return m_document->Impl(); }

    // Keeps the order of the ids, so a comparison of two lists also checks how the folders are
    // sorted.
    static QStringList Texts(const QList<CObjectID>& ids)
    {
        QStringList texts;
        for (const CObjectID& id : ids)
            texts << id.toQString();
        return texts;
    }

    // Takes the events out of the log. Tests call it after their preparations, so that the next
    // call returns only what the step under test sent.
    QStringList TakeEvents() { return m_events.Take(); }

    static QString Name(const std::type_info& type) { return EventLog::ClassName(type); }

    CDetailsSetup m_setup;
};

TEST_F(SqlFoldersTest, AnAddedFolderIsStoredWithItsValuesAndReadBackByAnotherWorkstation)
{
    CDetailsValues values;
    values.SetValue(kRoom, VariantFromQString(QStringLiteral("12")));
    values.SetValue(kMotto, VariantFromQString(QStringLiteral("Be kind")));
    // Automation dates count days from 30 December 1899: 45292 is 1 January 2024, and 121 days
    // later is 1 May.
    values.SetValue(kDay, VariantFromDate(45413.0)); // 2024-05-01
    const CObjectID folder = Store().AddFolder(CObjectID(), CStringW(), values);
    // The event for the single change comes first and the general FolderEvent after it.
    EXPECT_EQ(TakeEvents(), QStringList({Name(typeid(AddFolderEvent)), Name(typeid(FolderEvent))}));

    const std::string where = " FROM Folders WHERE FolderID=" + folder.toQString().toStdString();
    EXPECT_EQ(Single(("SELECT Name" + where).c_str()), "");
    // The caller gave neither key nor global id, so the store made both up: 8 and 22 characters
    // long.
    EXPECT_EQ(Single(("SELECT LENGTH(FolderKey)" + where).c_str()), "8");
    EXPECT_EQ(Single(("SELECT LENGTH(FolderGID)" + where).c_str()), "22");
    EXPECT_EQ(Single("SELECT Room FROM FolderDetails"), "12");
    // CONCAT is NULL as soon as one part is, so IFNULL puts "-" for the column that is not used. A
    // text fills TextValue and leaves DateValue NULL; the date below does the reverse.
    EXPECT_EQ(Single("SELECT CONCAT(TextValue,'/',IFNULL(DateValue,'-')) FROM FolderExtras WHERE FieldID=2"),
              "Be kind/-");
    EXPECT_EQ(Single("SELECT CONCAT(IFNULL(TextValue,'-'),'/',DATE(DateValue)) FROM FolderExtras WHERE FieldID=3"),
              "-/2024-05-01");

    CTheDocumentImpl& other = Other();
    const CFolderRecord record = other.GetFolderRecord(folder);
    // The second workstation must read the same key and global id from the database as the first
    // one reports.
    EXPECT_EQ(record.Key, Store().GetFolderKey(folder));
    EXPECT_EQ(record.Gid, Store().GetFolderGID(folder));
    EXPECT_FALSE(record.Created.Unstamped);
    EXPECT_FALSE(record.Created.CreatedAt.isNull());
    EXPECT_EQ(VariantToQString(record.Values.GetValue(kRoom)), QStringLiteral("12"));
    EXPECT_EQ(VariantToQString(record.Values.GetValue(kMotto)), QStringLiteral("Be kind"));
    // The database layer hands dates back as their automation day number.
    const VARIANT& day = record.Values.GetValue(kDay);
    // Either type is accepted because both hold the day as a double in the same place of the
    // union, so dblVal is valid for both.
    EXPECT_TRUE(day.vt == VT_DATE || day.vt == VT_R8) << day.vt;
    EXPECT_EQ(day.dblVal, 45413.0);
    EXPECT_EQ(other.FindFolderByGID(Store().GetFolderGID(folder)), folder);
    // The lookup ignores case, as the key column does.
    EXPECT_EQ(other.FindFolderByKey(QString::fromStdU16String(record.Key).toLower().toStdU16String()), folder);
    EXPECT_TRUE(other.FolderExists(folder));
    EXPECT_FALSE(other.FolderExists(CObjectID(u"999")));
}

// The tree starts as a > b > c with d beside a. After the move it is a > b > c > d, and after the
// removal of b it is a > c > d.
TEST_F(SqlFoldersTest, TheTreeMovesAndARemovedFolderLeavesItsSubfoldersToItsParent)
{
    CTheDocumentImpl& store = Store();
    const CObjectID a = store.AddFolder(CObjectID(), u"A", CDetailsValues());
    const CObjectID b = store.AddFolder(a, u"B", CDetailsValues());
    const CObjectID c = store.AddFolder(b, u"C", CDetailsValues());
    const CObjectID d = store.AddFolder(CObjectID(), u"D", CDetailsValues());
    const std::string job = std::to_string(SqlJobTest::Store(*m_document).GetJobId());
    const std::string order = sqljobtest::AddOrderRow(*m_db, job);
    // An order item that points to b, to show that the removal of the folder takes it along.
    m_db->Exec(("INSERT INTO OrderItems (OrderID,FolderID) VALUES (" + order + "," + b.toQString().toStdString() + ")")
                   .c_str());
    TakeEvents();

    // c lies below a, so this move would close a ring in the tree; the next one would make a its
    // own parent. Both must throw.
    EXPECT_ANY_THROW(store.MoveFolder(a, c));
    EXPECT_ANY_THROW(store.MoveFolder(a, a));
    // c already has b as its parent, so nothing changes and no event may be sent.
    store.MoveFolder(c, b);
    EXPECT_TRUE(TakeEvents().isEmpty());

    store.MoveFolder(d, c);
    EXPECT_EQ(TakeEvents(), QStringList({Name(typeid(MoveFolderEvent)), Name(typeid(FolderEvent))}));
    // d is no longer a top folder once it hangs under c.
    EXPECT_EQ(Texts(store.GetTopFolders()), QStringList({a.toQString()}));
    EXPECT_EQ(Texts(Other().GetChildFolders(c)), QStringList({d.toQString()}));

    store.RemoveFolder(b);
    EXPECT_EQ(TakeEvents(), QStringList({Name(typeid(RemoveFolderEvent)), Name(typeid(FolderEvent))}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM OrderItems"), "0");
    // The other workstation read the whole tree before: it sees the removal after a refresh.
    m_other->Refresh();
    // The same checks run on the store that made the change and on the one that read it back, so a
    // wrong cache and a wrong table both show.
    for (CTheDocumentImpl* reader : {&store, &Other()}) {
        EXPECT_FALSE(reader->FolderExists(b));
        // Only the direct subfolder c moves up to a; d keeps c as its parent.
        EXPECT_EQ(reader->GetParentFolder(c), a);
        EXPECT_EQ(reader->GetParentFolder(d), c);
    }
    EXPECT_EQ(Texts(store.GetChildFolders(a)), QStringList({c.toQString()}));
    EXPECT_EQ(Texts(store.GetFolders()), QStringList({a.toQString(), c.toQString(), d.toQString()}));
}

TEST_F(SqlFoldersTest, TagsAreBoundSoQuotesInThemDeleteNothingElse)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = store.AddFolder(CObjectID(), u"F", CDetailsValues());
    const CObjectID g = store.AddFolder(CObjectID(), u"G", CDetailsValues());
    // The tag of a second folder is the witness: it must survive whatever is done to the tags of
    // f.
    store.SetFolderTags(g, {u"kept"});
    TakeEvents();

    // Pasted into a statement as it is, the third tag would end the list and add a condition that
    // is true for any row. Bound as a value it is just a text.
    store.SetFolderTags(f, {u"O'Brien", u"a", u"x') OR ('1'='1"});
    EXPECT_EQ(TakeEvents(), QStringList({Name(typeid(FolderTagsEvent)), Name(typeid(FolderEvent))}));
    // The new set replaces the old one. "a" gives way to "A", which needs an exact comparison, and
    // "O'Brien" stays.
    store.SetFolderTags(f, {u"O'Brien", u"A"});
    const std::set<CStringW> expected{u"A", u"O'Brien"};
    EXPECT_EQ(store.GetFolderTags(f), expected);
    EXPECT_EQ(Other().GetFolderTags(f), expected);
    EXPECT_EQ(Other().GetFolderTags(g), std::set<CStringW>{u"kept"});

    // An empty set removes the tags of f and leaves the one of g.
    store.SetFolderTags(f, {});
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(Tag) FROM FolderTags"), "kept");
    // The empty id names no folder and gives an empty set rather than an exception.
    EXPECT_TRUE(store.GetFolderTags(CObjectID()).empty());
}

TEST_F(SqlFoldersTest, DetailValuesGoToTheirColumnOrRowAndUnknownFieldsChangeNothing)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = store.AddFolder(CObjectID(), u"F", CDetailsValues());
    TakeEvents();

    // Field 77 is not in the setup, so the value is dropped without an exception and without an
    // event.
    store.SetFolderDetailValue(f, CObjectID(u"77"), VariantFromQString(QStringLiteral("x")));
    EXPECT_TRUE(TakeEvents().isEmpty());
    store.SetFolderDetailValue(f, kRoom, VariantFromQString(QStringLiteral("7")));
    // The same value again changes nothing and sends nothing, so the three calls for Room and
    // Motto give two events.
    store.SetFolderDetailValue(f, kRoom, VariantFromQString(QStringLiteral("7")));
    store.SetFolderDetailValue(f, kMotto, VariantFromQString(QStringLiteral("m")));
    EXPECT_EQ(TakeEvents(), QStringList({Name(typeid(FolderChangedEvent)), Name(typeid(FolderChangedEvent))}));
    EXPECT_EQ(Single("SELECT Room FROM FolderDetails"), "7");
    // A new VARIANT has the type VT_EMPTY, and writing it deletes the row instead of keeping an
    // empty one.
    store.SetFolderDetailValue(f, kMotto, VARIANT());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM FolderExtras"), "0");

    CDetailsValues values;
    values.SetValue(kMotto, VariantFromQString(QStringLiteral("n")));
    // The set replaces the values as a whole: Room is not in it and therefore becomes NULL.
    store.SetFolderDetailValues(f, values);
    EXPECT_EQ(TakeEvents().size(), 2) << "the single value cleared, then the whole set";
    // The join needs no condition because each table holds just one row here.
    EXPECT_EQ(Single("SELECT CONCAT(IFNULL(Room,'NULL'),'/',TextValue) FROM FolderDetails JOIN FolderExtras"),
              "NULL/n");
    EXPECT_EQ(VariantToQString(Other().GetFolderDetailValue(f, kMotto)), QStringLiteral("n"));
    EXPECT_EQ(Other().GetFolderDetailValue(f, kRoom).vt, VT_EMPTY);
}

// The writes are made to fail halfway. Database, cache and event log must then all still show the
// state before the call.
TEST_F(SqlFoldersTest, AFailedWriteLeavesCacheAndEventsAsTheDatabase)
{
    CTheDocumentImpl& store = Store();
    CDetailsValues before;
    before.SetValue(kRoom, VariantFromQString(QStringLiteral("1")));
    const CObjectID f = store.AddFolder(CObjectID(), u"F", before);
    store.SetFolderTags(f, {u"t"});
    TakeEvents();
    // Refuses inserts into the extras only. The room goes to FolderDetails, which still accepts
    // it, so a write that fails at the motto must also take back the room.
    m_db->Exec("CREATE TRIGGER refuse_extra BEFORE INSERT ON FolderExtras FOR EACH ROW SIGNAL SQLSTATE '45000'");
    m_db->Exec("CREATE TRIGGER refuse_tag BEFORE INSERT ON FolderTags FOR EACH ROW SIGNAL SQLSTATE '45000'");

    CDetailsValues after;
    after.SetValue(kRoom, VariantFromQString(QStringLiteral("2")));
    after.SetValue(kMotto, VariantFromQString(QStringLiteral("m")));
    EXPECT_ANY_THROW(store.SetFolderDetailValues(f, after));
    EXPECT_ANY_THROW(store.SetFolderTags(f, {u"u"}));
    // The folder has to be in Folders before its extras can refer to it, so the failure comes
    // after that insert and the new row must vanish again.
    EXPECT_ANY_THROW(store.AddFolder(CObjectID(), u"G", after));
    EXPECT_TRUE(TakeEvents().isEmpty());
    // The cache must still hold the old room "1", not the "2" of the failed call.
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValue(f, kRoom)), QStringLiteral("1"));
    EXPECT_EQ(Single("SELECT Room FROM FolderDetails"), "1");
    EXPECT_EQ(store.GetFolderTags(f), std::set<CStringW>{u"t"});
    EXPECT_EQ(Texts(store.GetFolders()), QStringList({f.toQString()}));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Folders"), "1");
}

TEST_F(SqlFoldersTest, AFieldNameBecomesAQuotedCheckedColumnName)
{
    sqljobtest::AddSiteDetailColumn(*m_db, "FolderDetails", QStringLiteral("Ro`om; DROP TABLE Jobs"));
    // The next row in Fields after the three from SetUp gets the id 4.
    const CObjectID odd(u"4");
    m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (2,'odd',0)");
    m_setup.FolderFields.Add(CDetailsField(odd, QStringLiteral("Ro`om; DROP TABLE Jobs"), DetailTypeText,
                                           DetailSpecialNone, DetailScopeAllJobs));
    CDetailsValues values;
    values.SetValue(odd, VariantFromQString(QStringLiteral("v")));
    const CObjectID f = Store().AddFolder(CObjectID(), u"F", values);
    // Writes the column once more through the call for a single value, so that both ways of
    // writing have to quote the name.
    Store().SetFolderDetailValue(f, odd, VariantFromQString(QStringLiteral("w")));
    // Inside a quoted name a backtick is written twice, so this names the column Ro`om; DROP TABLE
    // Jobs.
    EXPECT_EQ(Single("SELECT `Ro``om; DROP TABLE Jobs` FROM FolderDetails"), "w");
    EXPECT_EQ(VariantToQString(Other().GetFolderDetailValue(f, odd)), QStringLiteral("w"));

    // A name longer than the server allows is refused before any statement is sent.
    m_setup.FolderFields.Add(CDetailsField(CObjectID(u"5"), QString(65, QLatin1Char('n')), DetailTypeText,
                                           DetailSpecialNone, DetailScopeAllJobs));
    CDetailsValues longValues;
    longValues.SetValue(CObjectID(u"5"), VariantFromQString(QStringLiteral("x")));
    // MySQL allows 64 characters in a column name, so 65 is the first length that is too long. No
    // row for "G" may be left behind.
    EXPECT_ANY_THROW(Store().AddFolder(CObjectID(), u"G", longValues));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Folders"), "1");
}

TEST_F(SqlFoldersTest, KeysNamesAndFlagsAreWrittenAndOtherWorkstationsAreSeenAfterAReset)
{
    CTheDocumentImpl& store = Store();
    const CObjectID f = store.AddFolder(CObjectID(), u"A", CDetailsValues());
    TakeEvents();

    // A renewed key sends no event, yet the folder must be found under it at once; setting a key
    // by hand below does send one.
    const CStringW renewed = store.RenewFolderKey(f);
    EXPECT_TRUE(TakeEvents().isEmpty());
    EXPECT_EQ(store.FindFolderByKey(renewed), f);
    store.SetFolderKey(f, u"KEY23456");
    store.RenameFolder(f, u"B");
    store.SetFolderExcludeOnline(f, 0x101);
    store.SetFolderPresentOnline(f, 0x2);
    // Four calls give eight events: the key, the name and the two flags each send their own event
    // and then FolderEvent.
    EXPECT_EQ(TakeEvents(),
              QStringList({Name(typeid(ChangeFolderEvent)), Name(typeid(FolderEvent)), Name(typeid(RenameFolderEvent)),
                           Name(typeid(FolderEvent)), Name(typeid(FolderChangedEvent)), Name(typeid(FolderEvent)),
                           Name(typeid(FolderChangedEvent)), Name(typeid(FolderEvent))}));
    CTheDocumentImpl& other = Other();
    EXPECT_EQ(other.GetFolderName(f), CStringW(u"B"));
    EXPECT_EQ(other.GetFolderKey(f), CStringW(u"KEY23456"));
    EXPECT_EQ(other.GetFolderExcludeOnline(f), 0x101u);
    EXPECT_EQ(other.GetFolderPresentOnline(f), 0x2u);
    CTheDocumentSQL& sqlStore = SqlJobTest::Store(*m_document);
    EXPECT_EQ(sqlStore.People().GetJobOf(CPeopleSql::Kind::Folder, f), sqlStore.GetJobId());
    // The search across jobs ignores case too: the key was set as "KEY23456".
    EXPECT_EQ(sqlStore.People().FindByKeyInAnyJob(CPeopleSql::Kind::Folder, u"key23456"), f);
    // An unknown folder belongs to no job, which is reported as 0 and not as an exception.
    EXPECT_EQ(sqlStore.People().GetJobOf(CPeopleSql::Kind::Folder, CObjectID(u"999")), 0);

    // Changes made by the other workstation do not reach the cache of the first store by
    // themselves.
    other.RenameFolder(f, u"C");
    const CObjectID g = other.AddFolder(CObjectID(), u"G", CDetailsValues());
    EXPECT_EQ(store.GetFolderName(f), CStringW(u"B")) << "cached until a reset";
    sqlStore.ResetPeopleCaches();
    EXPECT_EQ(store.GetFolderName(f), CStringW(u"C"));
    // The reset also brings in g, which the first store had not seen before.
    EXPECT_EQ(Texts(store.GetTopFolders()), QStringList({f.toQString(), g.toQString()}));
}

TEST_F(SqlFoldersTest, ANewColumnFieldIsReadAndWrittenByStatementsMadeAfterIt)
{
    CTheDocumentImpl& store = Store();
    CDetailsValues values;
    values.SetValue(kRoom, VariantFromQString(QStringLiteral("1")));
    const CObjectID f = Other().AddFolder(CObjectID(), u"F", values);
    // Makes the first store read, and the next line write, while Room is the only column field, so
    // that any statement it keeps dates from before the new field.
    EXPECT_EQ(store.GetFolderName(f), CStringW(u"F"));
    store.SetFolderDetailValues(f, values);

    // A second field of all jobs: its column stands before the record's own columns.
    const CObjectID wing(u"4");
    m_db->Exec("INSERT INTO Fields (FieldSet,Name,Type) VALUES (2,'Wing',0)");
    sqljobtest::AddSiteDetailColumn(*m_db, "FolderDetails", QStringLiteral("Wing"));
    m_setup.FolderFields.Add(CDetailsField(wing, QStringLiteral("Wing"), DetailTypeText, DetailSpecialNone,
                                           DetailScopeAllJobs));
    values.SetValue(wing, VariantFromQString(QStringLiteral("east")));
    // The other workstation writes g with both columns; the first store has not read this folder
    // yet.
    const CObjectID g = Other().AddFolder(CObjectID(), u"G", values);
    // If the store still counted columns as before, the new one would shift the rest and the name
    // or the room would come out wrong.
    EXPECT_EQ(store.GetFolderName(g), CStringW(u"G"));
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValue(g, wing)), QStringLiteral("east"));
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValue(g, kRoom)), QStringLiteral("1"));

    values.SetValue(wing, VariantFromQString(QStringLiteral("west")));
    // f was written earlier without Wing, so the statement for writing has to gain the new column
    // as well.
    store.SetFolderDetailValues(f, values);
    EXPECT_EQ(Single(("SELECT CONCAT(Room,'/',Wing) FROM FolderDetails WHERE FolderID=" + f.toQString().toStdString())
                         .c_str()),
              "1/west");
}

// The statements a connection ran for the work, from the server's own counter (a prepared
// statement counts when it runs).
int StatementsOf(sql::Server& connection, const std::function<void()>& work)
{
    // The statement returns one row with the name in column 0 and the number in column 1. The
    // session counter covers this connection only, so work on other connections does not disturb
    // it.
    const auto count = [&connection] {
        const std::unique_ptr<sql::Result> result =
            connection.Query("SHOW SESSION STATUS LIKE 'Questions'");
        int sum = 0;
        sql::Value value;
        while (result->Next())
            if (result->GetColumn(1, value))
                sum += value.ToQString().toInt();
        return sum;
    };
    // Reading the counters may count itself.
    const int first = count();
    // What one reading adds to the counter. If readings give 10 and 11, idle is 1; with 12 before
    // and five statements of work the last reading is 18, and 18 - 12 - 1 = 5.
    const int idle = count() - first;
    const int before = count();
    work();
    return count() - before - idle;
}

// Guards against a statement per folder: twice the folders must not cost one statement more.
TEST_F(SqlFoldersTest, WalkingEveryFolderRunsAsManyStatementsForAHundredAsForFifty)
{
    const std::string job = std::to_string(SqlJobTest::Store(*m_document).GetJobId());
    // Fifty more folders under the first one, each with a room, a motto and a tag.
    const auto addFifty = [&] {
        // seq_1_to_50 is a table that MariaDB's Sequence engine supplies, with one row for each
        // number.
        m_db->Exec(("INSERT INTO Folders (JobID,Name) SELECT " + job + ",CONCAT('F',seq) FROM seq_1_to_50").c_str());
        // The lowest id stays the same when more folders are added, so both calls return the same
        // top folder.
        const std::string top = Single(("SELECT MIN(FolderID) FROM Folders WHERE JobID=" + job).c_str());
        // Leaves out the top folder itself, which would otherwise become its own parent.
        m_db->Exec(("UPDATE Folders SET ParentID=" + top + " WHERE JobID=" + job + " AND FolderID<>" + top).c_str());
        const std::string all = " FROM Folders WHERE JobID=" + job;
        // On the second call the first fifty already have their rows; IGNORE skips those and fills
        // in the new ones.
        m_db->Exec(("INSERT IGNORE INTO FolderTags (FolderID,Tag) SELECT FolderID,'t'" + all).c_str());
        m_db->Exec(("INSERT IGNORE INTO FolderDetails (FolderID,Room) SELECT FolderID,'r'" + all).c_str());
        m_db->Exec(
            ("INSERT IGNORE INTO FolderExtras (FolderID,FieldID,TextValue) SELECT FolderID,2,'m'" + all).c_str());
        return CObjectID(QString::fromStdString(top));
    };
    // Opens the job afresh and reads every folder as the folder lists do.
    const auto walk = [&](const CObjectID& top) {
        const std::shared_ptr<sql::MySql> connection = m_db->Connect();
        // A new document on a new connection starts with empty caches. It is opened before the
        // counting starts, so only the reading of the folders is measured.
        const std::unique_ptr<CTheDocument> document = Open(connection);
        CTheDocumentImpl& store = document->Impl();
        int folders = 0;
        const int statements = StatementsOf(*connection, [&] {
            for (const CObjectID& folder : store.GetFolders()) {
                const CFolderRecord record = store.GetFolderRecord(folder);
                EXPECT_EQ(VariantToQString(record.Values.GetValue(kRoom)), QStringLiteral("r"));
                EXPECT_EQ(VariantToQString(record.Values.GetValue(kMotto)), QStringLiteral("m"));
                EXPECT_EQ(store.GetParentFolder(folder), folder == top ? CObjectID() : top);
                EXPECT_EQ(store.GetFolderTags(folder), std::set<CStringW>{u"t"});
                ++folders;
            }
        });
        // The top folder is not its own child, so 50 folders give 49 children and 100 give 99.
        EXPECT_EQ(store.GetChildFolders(top).size(), folders - 1);
        return std::make_pair(folders, statements);
    };

    const CObjectID top = addFifty();
    const auto fifty = walk(top);
    addFifty();
    const auto hundred = walk(top);
    EXPECT_EQ(fifty.first, 50);
    EXPECT_EQ(hundred.first, 100);
    // Without this check a counter that stayed at 0 would make the comparison below pass.
    EXPECT_GT(fifty.second, 0);
    EXPECT_EQ(hundred.second, fifty.second);
}

TEST_F(SqlFoldersTest, AFolderAddedElsewhereAfterTheJobWasReadIsReadAlone)
{
    const CObjectID f = Other().AddFolder(CObjectID(), u"F", CDetailsValues());
    CTheDocumentImpl& store = Store();
    // The first question makes the store read the job, with f as its only folder.
    EXPECT_EQ(store.GetFolderName(f), CStringW(u"F"));
    EXPECT_TRUE(store.GetFolderTags(f).empty());
    EXPECT_EQ(store.GetParentFolder(f), CObjectID());

    CDetailsValues values;
    values.SetValue(kMotto, VariantFromQString(QStringLiteral("late")));
    // g comes into being after that reading, so the first store has to fetch it when asked,
    // without a reset. A folder it already knows would be answered from the cache.
    const CObjectID g = Other().AddFolder(f, u"G", values);
    Other().SetFolderTags(g, {u"new"});
    EXPECT_EQ(store.GetFolderName(g), CStringW(u"G"));
    EXPECT_EQ(VariantToQString(store.GetFolderDetailValue(g, kMotto)), QStringLiteral("late"));
    EXPECT_EQ(store.GetParentFolder(g), f);
    // Besides the record, the tags of the late folder must be read too, not taken as empty because
    // the job's tags were loaded before.
    EXPECT_EQ(store.GetFolderTags(g), std::set<CStringW>{u"new"});
}

} // namespace
