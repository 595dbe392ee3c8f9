// The matches of an SQL job as the people answers read them: the rows of ImageMatches of the
// open job's images, the answers about a folder's images drawn from them, and what a removed
// object and a refresh do to them.

#include "document/match/matchtable.h"
#include "document/store/matchtypes.h"
#include "document/store/peopletypes.h"
#include "../core/sqljobfixture.h"

#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

using sqljobtest::SqlJobTest;
using sqljobtest::SqlWorkstationsTest;

namespace {

// An SQL store whose images have the poses the test gives them.
class PosedSqlStore : public CTheDocumentSQL {
public:
    // The store keeps only a reference to the map, so the map must outlive the store, and poses
    // that a test adds after the job is open still count.
    PosedSqlStore(std::shared_ptr<sql::Server> connection, CTheDocument* owner,
                  const std::map<CObjectID, CPoseSet>& poses)
        : CTheDocumentSQL(std::move(connection), owner), m_poses(poses)
    {
    }
    // Takes the place of the base store's answer, so the tests of folder poses need no rows of
    // poses. An image that is not in the map has the empty set.
    CPoseSet GetImagePoses(const CObjectID& image) override
    {
        // Counted before the lookup, so a question about an image without poses counts too.
        ++asked;
        const auto found = m_poses.find(image);
        return found == m_poses.end() ? CPoseSet() : found->second;
    }
    int asked = 0;

private:
    const std::map<CObjectID, CPoseSet>& m_poses;
};

// Keeps the order of the list, so a comparison of the texts checks the order of the ids as well.
QStringList Texts(const QList<CObjectID>& ids)
{
    QStringList texts;
    for (const CObjectID& id : ids)
        texts << id.toQString();
    return texts;
}

// The set-up connection m_db writes rows behind the store's back, and the store reads them over a
// connection of its own. What a test inserts before the store's first read is therefore found, and
// what it inserts later stays unseen until a refresh or a new open.
class SqlMatchesTest : public SqlWorkstationsTest<> {
protected:
    void SetUp() override
    {
        // Without a set-up connection there is no database to work on, so SetUp stops before
        // anything uses m_db and the ids stay empty.
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        // This has to come before OpenJob, which makes the document's store through the factory;
        // the pose test later casts that store to PosedSqlStore. The lambda reads m_nextConnection
        // only when a store is made, so it takes the connection that is current at that moment.
        CTheDocument::SetStoreFactory(CTheDocument::StoreSql,
                                      {[this](CTheDocument* owner) {
                                           return QSharedPointer<CTheDocumentImpl>(
                                               new PosedSqlStore(m_nextConnection, owner, m_poses));
                                       },
                                       &CTheDocumentSQL::staticMetaObject, [] { return true; }});
        OpenJob(u"Matches");
        // The ids are kept as text because they are pasted into the SQL statements below.
        m_job = std::to_string(SqlStore().GetJobId());

        // This job: folders d1 and d2, subject s1 at home in d1, family f1.
        m_d1 = Insert("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (" + m_job + ",'FOLDER01','D1')");
        m_d2 = Insert("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (" + m_job + ",'FOLDER02','D2')");
        m_s1 = Insert("INSERT INTO Subjects (JobID,SubjectKey,FolderID) VALUES (" + m_job + ",'SUBJ0001'," + m_d1 +
                      ")");
        m_f1 = Insert("INSERT INTO Families (JobID,FamilyKey,Name) VALUES (" + m_job + ",'FAMI0001','F1')");
        // Another job with a folder of its own.
        const std::string other = Insert("INSERT INTO Jobs (JobKey,Name) VALUES ('JOBOTHER','Other')");
        m_otherFolder = Insert("INSERT INTO Folders (JobID,FolderKey,Name) VALUES (" + other + ",'FOLDER09','X')");
    }

    // Runs the insert on the set-up connection and answers the new row's id.
    std::string Insert(const std::string& sql)
    {
        // MySQL keeps LAST_INSERT_ID per connection, so the question must follow on the connection
        // that ran the insert, before another insert there replaces the id.
        m_db->Exec(sql.c_str());
        return Single("SELECT LAST_INSERT_ID()");
    }

    // Gives the image a match row whose given column holds the object's id. The image row is added
    // first, so the match names an image that exists. The loop of cases below calls this again for
    // the same images after it has emptied ImageMatches.
    void Match(int image, const char* column, const std::string& object, int locked = 0, int primary = 0)
    {
        sqljobtest::AddImageRows(*m_db, m_job, {image});
        m_db->Exec(("INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary," + std::string(column) + ") VALUES (" +
                    std::to_string(image) + "," + std::to_string(locked) + "," + std::to_string(primary) + "," +
                    object + ")")
                       .c_str());
    }

    CTheDocumentSQL& SqlStore() { return SqlJobTest::Store(*m_document); }
    CTheDocumentImpl& Impl() { return m_document->Impl(); }
    CObjectID Id(const std::string& id) const { return CObjectID(QString::fromStdString(id)); }

    // The same job in a second document on a connection of its own.
    CTheDocumentImpl& Second() { return Other(); }

    // The statements the store's connection ran for the work (a prepared one counts when it
    // runs).
    int StatementsOf(const std::function<void()>& work)
    {
        // The counter belongs to the session, so it must be read on the store's own connection;
        // read on m_db it would not show the store's statements.
        const auto count = [this] {
            const std::unique_ptr<sql::Result> result =
                m_connection->Query("SHOW SESSION STATUS LIKE 'Questions'");
            int sum = 0;
            sql::Value value;
            while (result->Next())
                if (result->GetColumn(1, value))
                    sum += value.ToQString().toInt();
            return sum;
        };
        // Reading the counters may count itself.
        const int first = count();
        // Two reads with nothing between them give the cost of one read. If a read counts as 1 and
        // first is 10, the next read gives 11 and idle is 1; before is then 12. Work of 3
        // statements makes the last read 16, and 16 - 12 - 1 gives 3.
        const int idle = count() - first;
        const int before = count();
        work();
        return count() - before - idle;
    }

    std::map<CObjectID, CPoseSet> m_poses;
    std::string m_job, m_d1, m_d2, m_s1, m_f1, m_otherFolder;
};

// The first question about a folder loads the matches of the whole job, and the later questions
// must be answered from that load. The rows are all inserted before the first call of the store
// for this reason.
TEST_F(SqlMatchesTest, TheOpenJobsMatchesAreReadInOneStatementAndListedByImageNumber)
{
    Match(100, "FolderID", m_d1, 1, 1);
    Match(9, "FolderID", m_d1);
    Match(10, "FolderID", m_d1);
    Match(20, "SubjectID", m_s1, 1);
    sqljobtest::AddImageRows(*m_db, m_job, {21, 60, 70});
    // This row names a subject and a family at once. It has to read as a match of the subject, so
    // image 21 is expected under s1 and is missing from the family's list.
    m_db->Exec(("INSERT INTO ImageMatches (ImageID,SubjectID,FamilyID) VALUES (21," + m_s1 + "," + m_f1 + ")").c_str());
    Match(30, "FamilyID", m_f1, 0, 1);
    m_db->Exec("INSERT INTO ImageMatches (ImageID,Miscellaneous) VALUES (60,'Staff')");
    // Image 100 comes first among the individual images, 10 before 9; a group image after
    // them all.
    m_db->Exec("UPDATE Images SET Number=0 WHERE ImageID=100");
    // The order by id would be 5, 9, 10, 100, and the order by number alone would put group image
    // 5 right after 100. Only individual images first, then by number, gives 100, 10, 9, 5.
    m_db->Exec("UPDATE Images SET Number=8 WHERE ImageID=10");
    m_db->Exec(("INSERT INTO Images (ImageID,JobID,Type,Number) VALUES (5," + m_job + ",-1,1)").c_str());
    m_db->Exec(("INSERT INTO ImageMatches (ImageID,FolderID) VALUES (5," + m_d1 + ")").c_str());
    // An image of another job, matched to that job's folder.
    const std::string other = Single("SELECT JobID FROM Folders WHERE FolderID=" + CStringA(m_otherFolder));
    sqljobtest::AddImageRows(*m_db, other, {50});
    m_db->Exec(("INSERT INTO ImageMatches (ImageID,FolderID) VALUES (50," + m_otherFolder + ")").c_str());

    CTheDocumentImpl& store = Impl();
    QStringList folderImages;
    // The matches, then the individual and group images for their order.
    EXPECT_EQ(StatementsOf([&] { folderImages = Texts(store.GetFolderMatches(Id(m_d1))); }), 3);
    EXPECT_EQ(folderImages, QStringList({"100", "10", "9", "5"}));

    // Negative answers cost no statement either: a folder without matches, another job's folder
    // and an unknown subject are all settled by what was loaded above.
    EXPECT_EQ(StatementsOf([&] {
                  EXPECT_EQ(Texts(store.GetItemMatches(Id(m_s1))), QStringList({"20", "21"}));
                  EXPECT_EQ(Texts(store.GetFamilyMatches(Id(m_f1))), QStringList({"30"})) << "a subject's row first";
                  EXPECT_TRUE(store.FolderHasMatches(Id(m_d1)));
                  EXPECT_TRUE(store.ItemHasMatches(Id(m_s1)));
                  EXPECT_TRUE(store.FamilyHasMatches(Id(m_f1)));
                  EXPECT_FALSE(store.FolderHasMatches(Id(m_d2)));
                  EXPECT_TRUE(store.GetFolderMatches(Id(m_otherFolder)).isEmpty()) << "another job's match";
                  EXPECT_TRUE(store.GetItemMatches(CObjectID(u"999")).isEmpty());
              }),
              0);

    // In the SQL store an entry is an image, so the key and the image id are the same.
    const MatchEntry entry = SqlStore().GetMatchEntry(CObjectID(u"100"));
    EXPECT_EQ(entry.key, CObjectID(u"100"));
    EXPECT_EQ(entry.imageId, CStringW(u"100"));
    EXPECT_EQ(entry.type, MatchType::Folder);
    EXPECT_EQ(entry.objectId, Id(m_d1));
    EXPECT_EQ(entry.flags, MatchFlag::Locked | MatchFlag::Primary);
    EXPECT_EQ(SqlStore().GetMatchEntry(CObjectID(u"20")).flags, MatchFlag::Locked);
    EXPECT_EQ(SqlStore().GetMatchEntry(CObjectID(u"21")).type, MatchType::Item);
    const MatchEntry text = SqlStore().GetMatchEntry(CObjectID(u"60"));
    EXPECT_EQ(text.type, MatchType::Miscellaneous);
    EXPECT_EQ(text.text, CStringW(u"Staff"));
    // An image of the job without a row holds itself and nothing else.
    const MatchEntry unmatched = SqlStore().GetMatchEntry(CObjectID(u"70"));
    EXPECT_EQ(unmatched.imageId, CStringW(u"70"));
    EXPECT_FALSE(unmatched.IsMatched());
    // Image 50 exists but belongs to the other job, and 999 has no row in Images. Both must give
    // an entry with an empty key, unlike image 70 above, which is an image of the job that merely
    // has no match.
    for (const char16_t* unknown : {u"50", u"999"}) {
        const MatchEntry none = SqlStore().GetMatchEntry(CObjectID(unknown));
        EXPECT_FALSE(none.HasImage()) << QString::fromStdU16String(unknown).toStdString();
        EXPECT_FALSE(none.IsMatched());
        EXPECT_TRUE(none.key.IsEmpty());
    }
}

TEST_F(SqlMatchesTest, AFoldersStatusPrimaryImageAndPhotographedComeFromItsMatches)
{
    // The first value of the status is the number of images without the primary mark: three images
    // with one primary give 2, with two primaries 1. The second tells whether a primary is there.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rows; // image, primary
        bool primaryFirst;
        MatchStatus status;
        const char16_t* primary;
    };
    // The primary image is picked from the marked images, or from all of them when none is marked;
    // the job's flag chooses the first or the last. With 5, 7 and 9, where 7 and 9 are marked, the
    // flag gives 7 and its absence gives 9.
    const Case cases[] = {
        {"none", {}, false, {0, false, false}, u""},
        {"a primary in the middle", {{5, 0}, {7, 1}, {9, 0}}, false, {2, true, false}, u"7"},
        {"no primary: the last", {{5, 0}, {9, 0}}, false, {2, false, false}, u"9"},
        {"no primary, primary first: the first", {{5, 0}, {9, 0}}, true, {2, false, false}, u"5"},
        {"two primaries, primary first", {{5, 0}, {7, 1}, {9, 1}}, true, {1, true, false}, u"7"},
        {"two primaries: the last", {{5, 0}, {7, 1}, {9, 1}}, false, {1, true, false}, u"9"},
    };
    for (const Case& test : cases) {
        // Empties the table so that the rows of the case before do not count in this one.
        m_db->Exec("DELETE FROM ImageMatches");
        for (const auto& row : test.rows)
            Match(row.first, "FolderID", m_d1, 0, row.second);
        m_db->Exec(("UPDATE Jobs SET IsPrimaryImageFirst=" + std::to_string(test.primaryFirst ? 1 : 0) +
                    " WHERE JobID=" + m_job)
                       .c_str());
        // The rows and the job's flag were changed on the other connection, so the job is opened
        // again to have both read anew.
        ASSERT_TRUE(m_document->OpenFile(u"SQL:Matches:" + m_ownJobKey, 0));
        CTheDocumentImpl& store = Impl();
        const CObjectID folder = Id(m_d1);
        EXPECT_EQ(store.IsFolderPhotographed(folder), !test.rows.empty()) << test.name;
        EXPECT_EQ(store.GetFolderMatchStatus(folder), test.status) << test.name;
        EXPECT_EQ(store.GetFolderPrimaryImage(folder), CObjectID(test.primary)) << test.name;
        EXPECT_EQ(store.GetFolderMatchedImages(folder), store.GetFolderMatches(folder)) << test.name;
        // Clearing leaves the answer as it was, because the primary image is worked out from the
        // matches.
        store.ClearFolderPrimaryImage(folder);
        EXPECT_EQ(store.GetFolderPrimaryImage(folder), CObjectID(test.primary)) << test.name << ": kept";
    }
}

TEST_F(SqlMatchesTest, AFoldersPosesAreTheUnionOfItsImagesPosesInPoseOrder)
{
    // Poses are equal when they differ only in case or in leading zeros, and the first image in
    // number order gives the spelling. So "b" of image 9 wins over "B" of 10, and "1" of image 10
    // over "01" of 100. Numbers come before names and by value, 2 before 10.
    m_poses[CObjectID(u"9")] = {u"2", u"b"};
    m_poses[CObjectID(u"10")] = {u"10", u"B", u"1"};
    m_poses[CObjectID(u"100")] = {u"01", u"Smile"};
    m_poses[CObjectID(u"11")] = {u"99"};
    Match(100, "FolderID", m_d1);
    Match(10, "FolderID", m_d1);
    Match(9, "FolderID", m_d1);
    // Subject s1 is at home in d1, yet its image is not an image of the folder, so pose 99 must
    // stay out of the union and find no image.
    Match(11, "SubjectID", m_s1);

    CTheDocumentImpl& store = Impl();
    const CPoseSet poses = store.GetFolderImagePoses(Id(m_d1));
    EXPECT_EQ(std::vector<CStringW>(poses.begin(), poses.end()),
              (std::vector<CStringW>{u"1", u"2", u"10", u"b", u"Smile"}));
    struct Case {
        const char16_t* pose;
        const char16_t* image;
    };
    // The lookup compares poses as the union does: "001" finds image 10 through its "1", and "B"
    // finds image 9, the first of the two images that have it.
    const Case cases[] = {{u"1", u"10"}, {u"001", u"10"}, {u"B", u"9"}, {u"smile", u"100"}, {u"99", u""}, {u"x", u""}};
    for (const Case& test : cases)
        EXPECT_EQ(store.GetFolderImageWithPose(Id(m_d1), test.pose), CObjectID(test.image))
            << QString::fromStdU16String(test.pose).toStdString();

    auto& posed = static_cast<PosedSqlStore&>(SqlStore());
    // The questions above have raised the counter, so it starts again from zero for the empty
    // folder.
    posed.asked = 0;
    EXPECT_TRUE(store.GetFolderImagePoses(Id(m_d2)).empty());
    EXPECT_EQ(store.GetFolderImageWithPose(Id(m_d2), u"1"), CObjectID());
    EXPECT_EQ(posed.asked, 0) << "a folder without images asks for no poses";
}

TEST_F(SqlMatchesTest, ARemovedFolderTakesItsMatchesAndLeavesTheOthers)
{
    Match(9, "FolderID", m_d1, 1, 1);
    Match(10, "FolderID", m_d1);
    Match(11, "FolderID", m_d2);
    Match(20, "SubjectID", m_s1);
    CTheDocumentImpl& store = Impl();
    // This read fills the cache, so the removal below has to correct what is already loaded and
    // not only the table.
    ASSERT_EQ(Texts(store.GetFolderMatches(Id(m_d1))), QStringList({"9", "10"}));

    store.RemoveFolder(Id(m_d1));
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(ImageID ORDER BY ImageID) FROM ImageMatches"), "11,20");
    // The first reader answers from the cache it had before the removal, the second reads the job
    // over its own connection, and both must agree.
    for (CTheDocumentImpl* reader : {&store, &Second()}) {
        EXPECT_TRUE(reader->GetFolderMatches(Id(m_d1)).isEmpty());
        EXPECT_FALSE(reader->FolderHasMatches(Id(m_d1)));
        EXPECT_FALSE(reader->IsFolderPhotographed(Id(m_d1)));
        EXPECT_EQ(Texts(reader->GetFolderMatches(Id(m_d2))), QStringList({"11"}));
        EXPECT_EQ(Texts(reader->GetItemMatches(Id(m_s1))), QStringList({"20"}));
    }
    const MatchEntry left = SqlStore().GetMatchEntry(CObjectID(u"9"));
    EXPECT_FALSE(left.IsMatched());
    EXPECT_EQ(left.flags, 0u) << "no row keeps no flag";

    // Removed before the matches were ever read: the database alone answers.
    CTheDocumentImpl& fresh = OtherAfresh();
    fresh.RemoveFolder(Id(m_d2));
    EXPECT_TRUE(fresh.GetFolderMatches(Id(m_d2)).isEmpty());
    EXPECT_EQ(Texts(fresh.GetItemMatches(Id(m_s1))), QStringList({"20"}));
}

// The rows here are removed with plain SQL and no call of the store, so it is the database that
// must take the matches along.
TEST_F(SqlMatchesTest, AMatchGoesWithItsSubjectFamilyFolderOrJob)
{
    Match(1, "SubjectID", m_s1);
    Match(2, "FamilyID", m_f1);
    Match(3, "FolderID", m_d2);
    Match(4, "FolderID", m_otherFolder);
    sqljobtest::AddImageRows(*m_db, m_job, {5});
    m_db->Exec("INSERT INTO ImageMatches (ImageID,Miscellaneous) VALUES (5,'Staff')");
    struct Case {
        std::string remove;
        const char* left;
    };
    // The cases build on one another: the rows are inserted once and a list of images left takes
    // in the deletes before it, so the order matters. Image 4 goes because its folder goes with
    // the other job, and image 5 stays because a text match has no owner to lose.
    const Case cases[] = {
        {"DELETE FROM Subjects WHERE SubjectID=" + m_s1, "2,3,4,5"},
        {"DELETE FROM Families WHERE FamilyID=" + m_f1, "3,4,5"},
        {"DELETE FROM Folders WHERE FolderID=" + m_d2, "4,5"},
        {"DELETE FROM Jobs WHERE JobKey='JOBOTHER'", "5"},
    };
    for (const Case& test : cases) {
        m_db->Exec(test.remove.c_str());
        EXPECT_EQ(Single("SELECT GROUP_CONCAT(ImageID ORDER BY ImageID) FROM ImageMatches"), test.left) << test.remove;
    }
}

TEST_F(SqlMatchesTest, ARefreshForgetsEveryPeopleCacheAndReadsTheOtherWorkstationsRows)
{
    Match(9, "FolderID", m_d1);
    CTheDocumentImpl& store = Impl();
    // These first reads fill the caches of matches, folders, subjects, families and fields.
    // Without them the later reads would find the new rows anyway and prove nothing about the
    // refresh.
    ASSERT_EQ(Texts(store.GetFolderMatches(Id(m_d1))), QStringList({"9"}));
    ASSERT_EQ(store.GetFolderName(Id(m_d2)), CStringW(u"D2"));
    ASSERT_EQ(Texts(store.GetItems()), QStringList({QString::fromStdString(m_s1)}));
    ASSERT_EQ(Texts(store.GetFamilies()), QStringList({QString::fromStdString(m_f1)}));
    ASSERT_EQ(store.GetDetailFieldSets().FolderFields.GetCount(), 0);

    Match(10, "FolderID", m_d1);
    m_db->Exec(("UPDATE Folders SET Name='Renamed' WHERE FolderID=" + m_d2).c_str());
    const std::string s2 = Insert("INSERT INTO Subjects (JobID,SubjectKey) VALUES (" + m_job + ",'SUBJ0002')");
    const std::string f2 = Insert("INSERT INTO Families (JobID,FamilyKey,Name) VALUES (" + m_job + ",'FAMI0002','F2')");
    m_db->Exec(("INSERT INTO Fields (JobID,FieldSet,Name) VALUES (" + m_job + ",2,'Room')").c_str());
    EXPECT_EQ(Texts(store.GetFolderMatches(Id(m_d1))), QStringList({"9"})) << "cached until a refresh";
    EXPECT_EQ(store.GetFolderName(Id(m_d2)), CStringW(u"D2"));

    m_document->Refresh();
    EXPECT_EQ(Texts(store.GetFolderMatches(Id(m_d1))), QStringList({"9", "10"}));
    EXPECT_EQ(store.GetFolderName(Id(m_d2)), CStringW(u"Renamed"));
    EXPECT_EQ(Texts(store.GetItems()), QStringList({QString::fromStdString(m_s1), QString::fromStdString(s2)}));
    EXPECT_EQ(Texts(store.GetFamilies()), QStringList({QString::fromStdString(m_f1), QString::fromStdString(f2)}));
    EXPECT_EQ(store.GetDetailFieldSets().FolderFields.GetCount(), 1);
}

} // namespace
