// The aspect ratios of an SQL job as rows: the entries of the job's enclosing scopes read
// beside its own, the job's rows rewritten by sequence, the stored forms of colours and
// head-guide fractions, a list per image type, the cache and a failed write.

#include "aspectratioscontract.h"
#include "resourcestoremakers.h"

#include "sql/scope.h"

#include <QStringList>

#include <string>

namespace aspecttest {
namespace {

// A COLORREF: red in the low byte.
constexpr DWORD Rgb(DWORD red, DWORD green, DWORD blue)
{
    // Each argument has to lie within 0 to 255, as nothing is masked. Rgb(0x56, 0x34, 0x12) gives
    // 0x123456.
    return red | green << 8 | blue << 16;
}

// Works on a job in a test database through the document and checks the tables beside it. After a
// write, ResetCaches makes the next read come from the rows. When the maker reports something
// missing, SetUp skips the test and m_maker stays null.
class AspectRatiosSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlResourceStoreMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<SqlResourceStoreMaker>();
        log.Attach(m_maker->Document());
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentSQL& Sql() { return m_maker->Store(); }
    sqltest::TestDatabase& Db() { return m_maker->Database(); }
    std::string Job() { return std::to_string(Sql().GetJobId()); }
    void Exec(const std::string& statement) { Db().Exec(CStringA(statement)); }

    // The rows of a query, each as its cells joined by "|", NULL as "NULL".
    QStringList Rows(const std::string& query)
    {
        // Asks the database directly, so the answer does not depend on the store's cache. A false
        // from GetColumn stands for NULL, and a query without a result gives an empty list.
        QStringList rows;
        const std::unique_ptr<sql::Result> result = Db().Admin().Query(CStringA(query));
        while (result && result->Next()) {
            QStringList cells;
            for (unsigned column = 0; column < result->GetColumnCount(); ++column) {
                sql::Value value;
                cells << (result->GetColumn(column, value) ? value.ToQString() : QStringLiteral("NULL"));
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    QStringList JobRatios(int type = ImageTypeIndividual)
    {
        return Rows("SELECT Sequence,Description FROM AspectRatios WHERE JobID=" + Job() +
                    " AND ImageType=" + std::to_string(type) + " ORDER BY Sequence");
    }

    // An inherited entry as a list read from the database holds it.
    static CAspectRatio Inherited(const char16_t* description)
    {
        CAspectRatio ratio = Ratio(description, 1, 1, 0);
        ratio.Inherited = true;
        return ratio;
    }

    // Marks inherited entries with a star, so one comparison checks both the order and the origin
    // of the entries.
    static QStringList Descriptions(const CAspectRatioList& list, bool markInherited = true)
    {
        QStringList texts;
        for (const CAspectRatio& ratio : list.Ratios)
            texts << QString::fromStdU16String(ratio.Description) + (markInherited && ratio.Inherited ? "*" : "");
        return texts;
    }

    std::unique_ptr<SqlResourceStoreMaker> m_maker;
    // Declared after m_maker and so destroyed first, while the document it is subscribed to still
    // exists.
    AspectEventLog log;
};

TEST_F(AspectRatiosSql, TheJobReadsTheRatiosOfItsSeasonWorkspaceAndDatabaseBesideItsOwn)
{
    // The job of the scope condition's example: season 7, workspace 3, no account.
    EXPECT_EQ(sql::BuildScopeCondition(7, 3, 0, 42),
              CStringA("(((SeasonID=7 AND WorkspaceID=3) OR (SeasonID IS NULL AND WorkspaceID IS NULL) OR "
                       "(SeasonID=7 AND WorkspaceID IS NULL) OR (SeasonID IS NULL AND WorkspaceID=3)) AND "
                       "AccountID IS NULL) AND JobID IS NULL OR JobID=42"));
    // Season 8, workspace 4, account 1 and the other job are there for rows that this job must not
    // see.
    Exec("INSERT INTO Seasons (SeasonID,SeasonKey) VALUES (7,'S7'),(8,'S8')");
    Exec("INSERT INTO Workspaces (WorkspaceID,WorkspaceKey) VALUES (3,'W3'),(4,'W4')");
    Exec("INSERT INTO Accounts (AccountID,AccountKey) VALUES (1,'A1')");
    Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('OTHERJOB','Other')");
    const std::string other = std::to_string(Db().Admin().GetLastInsertId());
    Exec("UPDATE Jobs SET SeasonID=7,WorkspaceID=3 WHERE JobID=" + Job());
    Exec("INSERT INTO AspectRatios (SeasonID,WorkspaceID,AccountID,JobID,ImageType,Sequence,Description) VALUES "
         "(7,3,NULL,NULL,-2,1,'season and workspace'),"
         "(7,NULL,NULL,NULL,-2,1,'season'),"
         "(NULL,3,NULL,NULL,-2,1,'workspace'),"
         "(NULL,NULL,NULL,NULL,-2,2,'database 2'),"
         "(NULL,NULL,NULL,NULL,-2,1,'database 1'),"
         "(NULL,NULL,NULL," + Job() + ",-2,1,'own'),"
         "(8,NULL,NULL,NULL,-2,1,'other season'),"
         "(NULL,4,NULL,NULL,-2,1,'other workspace'),"
         "(7,3,1,NULL,-2,1,'an account'),"
         "(NULL,NULL,NULL," + other + ",-2,1,'other job'),"
         "(NULL,NULL,NULL,NULL,-1,1,'group images')");
    // The job's season and workspace were changed by SQL under the open document, which takes them
    // up on reopening.
    m_maker->Reopen();

    // The order fits a sort by season, workspace, job and sequence with NULL first: the rows for
    // the whole database, by sequence although 2 was inserted before 1, then the job's own, then
    // those with a workspace, with a season and with both.
    const QStringList expected = {"database 1*", "database 2*", "own", "workspace*", "season*",
                                  "season and workspace*"};
    EXPECT_EQ(Descriptions(Document().GetAspectRatios(ImageTypeIndividual)), expected);

    // Written back, only the job's own entries become rows; the inherited ones take no
    // sequence.
    CAspectRatioList list = Document().GetAspectRatios(ImageTypeIndividual);
    list.Append(Ratio(u"added", 3, 2, 0));
    Document().SetAspectRatios(ImageTypeIndividual, list);
    EXPECT_EQ(JobRatios(), (QStringList{"1|own", "2|added"}));
    // Nine of the eleven rows inserted have no job, and the write neither removed one nor added to
    // them.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM AspectRatios WHERE JobID IS NULL"), QStringList{"9"});

    Sql().ResetCaches();
    QStringList afterwards = expected;
    // Appended at the end of the list, the entry comes back right behind the job's own one, at
    // index 3, because the scope decides the order before the sequence does.
    afterwards.insert(3, QStringLiteral("added"));
    EXPECT_EQ(Descriptions(Document().GetAspectRatios(ImageTypeIndividual)), afterwards);
}

TEST_F(AspectRatiosSql, WritingRewritesTheJobsRowsBySequenceAndDeletesThoseBeyond)
{
    CAspectRatioList four;
    for (const char16_t* description : {u"a", u"b", u"c", u"d"})
        four.Append(Ratio(description, 1, 1, 0));
    Document().SetAspectRatios(ImageTypeIndividual, four);
    EXPECT_EQ(JobRatios(), (QStringList{"1|a", "2|b", "3|c", "4|d"}));
    const QStringList ids = Rows("SELECT AspectRatioID FROM AspectRatios WHERE JobID=" + Job() + " ORDER BY Sequence");

    CAspectRatioList two;
    // Inherited entries stand among the job's own to show that only the latter are counted: x at
    // index 1 gets sequence 1 and y at index 3 gets 2. Rows 3 and 4 of the longer list must go, or
    // c and d would come back.
    two.Append(Inherited(u"from the season"));
    two.Append(Ratio(u"x", 2, 3, 0));
    two.Append(Inherited(u"from the workspace"));
    two.Append(Ratio(u"y", 3, 4, 0));
    Document().SetAspectRatios(ImageTypeIndividual, two);
    EXPECT_EQ(JobRatios(), (QStringList{"1|x", "2|y"}));
    // Updated in place, not deleted and inserted again.
    EXPECT_EQ(Rows("SELECT AspectRatioID FROM AspectRatios WHERE JobID=" + Job() + " ORDER BY Sequence"),
              ids.mid(0, 2));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM AspectRatios"), QStringList{"2"});
}

TEST_F(AspectRatiosSql, ColoursAndHeadGuideFractionsAreStoredAsTheDatabaseKeepsThem)
{
    CAspectRatioList list;
    // The table keeps red in the high byte, the reverse of the list: 0x0000FF is stored as
    // 0xFF0000 = 16711680 and 0x123456 as 0x563412 = 5649426.
    list.Append(Ratio(u"red", 1, 1, Rgb(255, 0, 0)));
    list.Append(Ratio(u"blue", 1, 1, Rgb(0, 0, 255)));
    list.Append(Ratio(u"mixed", 1, 1, Rgb(0x56, 0x34, 0x12)));
    list.HeadGuide.Top = 0.08f;
    // Fractions are stored in whole percent. This one is 82.5 percent, kept as 83 and read back as
    // 0.83, so a list with finer values does not come back equal.
    list.HeadGuide.Bottom = 0.825f;
    list.HeadGuide.Center = 0.5f;
    Document().SetAspectRatios(ImageTypeIndividual, list);

    EXPECT_EQ(Rows("SELECT Description,Color FROM AspectRatios WHERE JobID=" + Job() + " ORDER BY Sequence"),
              (QStringList{"red|16711680", "blue|255", "mixed|5649426"}));
    EXPECT_EQ(Rows("SELECT Top,Bottom,Center FROM HeadGuides WHERE ImageType=-2 AND JobID=" + Job()),
              QStringList{"8|83|50"});

    // Otherwise the cache would answer the list as it was set, with 0.825.
    Sql().ResetCaches();
    const CAspectRatioList& read = Document().GetAspectRatios(ImageTypeIndividual);
    ASSERT_EQ(read.Ratios.size(), 3);
    EXPECT_EQ(read.Ratios[0].Color, Rgb(255, 0, 0));
    EXPECT_EQ(read.Ratios[2].Color, Rgb(0x56, 0x34, 0x12));
    EXPECT_EQ(read.HeadGuide.Top, 0.08f);
    EXPECT_EQ(read.HeadGuide.Bottom, 0.83f);
    EXPECT_EQ(read.HeadGuide.Center, 0.5f);
}

TEST_F(AspectRatiosSql, GroupImagesKeepAListOfTheirOwnWithoutAHeadGuideRow)
{
    CAspectRatioList group = Changed();
    Document().SetAspectRatios(ImageTypeGroup, group);
    EXPECT_EQ(JobRatios(ImageTypeGroup).size(), 3);
    EXPECT_EQ(Rows("SELECT IsOn,X,Y FROM ImageTrims WHERE ImageType=-1 AND JobID=" + Job()), QStringList{"1|5|7"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HeadGuides WHERE ImageType=-1 AND JobID=" + Job()), QStringList{"0"});

    Sql().ResetCaches();
    // The head guide set with the group list is not stored and reads back as the default, while
    // the rest must be equal.
    group.HeadGuide = CHeadGuide();
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeGroup), group);
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeIndividual), CAspectRatioList());
}

TEST_F(AspectRatiosSql, TheCacheAnswersUntilItIsResetAndEverythingComesBackThen)
{
    const CAspectRatioList individual = Changed();
    CAspectRatioList group;
    group.Append(Ratio(u"group", 3, 2, Rgb(1, 2, 3)));
    group.ImageTrim = {true, 2, 1};
    Document().SetAspectRatios(ImageTypeIndividual, individual);
    Document().SetAspectRatios(ImageTypeGroup, group);

    // Another workstation's change shows only after the cache was dropped.
    Exec("UPDATE AspectRatios SET Description='changed' WHERE ImageType=-1 AND JobID=" + Job());
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeGroup), group);

    // The reset covers the lists of both types: one comes back equal from its rows, the other with
    // the changed text.
    Sql().ResetCaches();
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeIndividual), individual);
    group.Ratios[0].Description = u"changed";
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeGroup), group);
}

TEST_F(AspectRatiosSql, AFailedWriteIsRolledBackAndFiresNothing)
{
    CAspectRatioList stored;
    stored.Append(Ratio(u"kept", 4, 5, 0));
    Document().SetAspectRatios(ImageTypeIndividual, stored);
    // The first write fired its own event; clearing leaves only what the refused one does.
    log.seen.clear();

    // The third description is longer than the column: the server refuses it after two rows
    // were written in the same transaction.
    CAspectRatioList refused;
    refused.Append(Ratio(u"first", 1, 1, 0));
    refused.Append(Ratio(u"second", 1, 1, 0));
    refused.Append(Ratio(std::u16string(300, u'x').c_str(), 1, 1, 0));
    EXPECT_ANY_THROW(Document().SetAspectRatios(ImageTypeIndividual, refused));
    EXPECT_TRUE(log.seen.empty());
    // The refused write had got as far as 'first' in row 1 and a new row 2. The rollback takes
    // back both.
    EXPECT_EQ(JobRatios(), QStringList{"1|kept"});
    // The cache holds what was asked for until it is reset.
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeIndividual), refused);
    Sql().ResetCaches();
    EXPECT_EQ(Document().GetAspectRatios(ImageTypeIndividual), stored);
}

TEST_F(AspectRatiosSql, AScopeKeepsOneRowPerTypeAndSequence)
{
    // In MySQL a plain unique index lets rows repeat when a key column is NULL. Both inserts for
    // season 7 leave workspace, account and job NULL, and the second must still be refused, so
    // NULL has to count as a value here. The row for all jobs has the same type and sequence but
    // another scope, and may stand beside them.
    Exec("INSERT INTO Seasons (SeasonID,SeasonKey) VALUES (7,'S7')");
    Exec("INSERT INTO AspectRatios (SeasonID,ImageType,Sequence,Description) VALUES (7,-2,1,'a')");
    Exec("INSERT INTO AspectRatios (ImageType,Sequence,Description) VALUES (-2,1,'all jobs')");
    EXPECT_ANY_THROW(Exec("INSERT INTO AspectRatios (SeasonID,ImageType,Sequence,Description) VALUES (7,-2,1,'b')"));
    // The same key turns this insert into an update, so the scope keeps its one row, now with the
    // text b.
    Exec("INSERT INTO AspectRatios (SeasonID,ImageType,Sequence,Description) VALUES (7,-2,1,'b') "
         "ON DUPLICATE KEY UPDATE Description=VALUES(Description)");
    EXPECT_EQ(Rows("SELECT Description FROM AspectRatios ORDER BY SeasonID"), (QStringList{"all jobs", "b"}));
}

} // namespace
} // namespace aspecttest
