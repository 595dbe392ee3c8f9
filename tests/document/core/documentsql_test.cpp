/*
 * Checks the SQL text and path handling of the document store at two levels. The first tests call
 * free functions and compare their results with fixed values, so they need no database. The
 * SqlJobTest cases first put rows into the fixture's database through m_db, then run a built
 * condition there or create a job with NewFile and question it. Rows a job refers to by id are
 * inserted before that job is created.
 */
#include "document/core/documentsql.h"
#include "platform/variant.h"
#include "sqljobfixture.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>

#include <set>

using sqljobtest::SqlJobTest;

namespace {

// An id of 0 means the job has none, and the expected text then asks for NULL in that column. The
// text is compared whole, so spaces, brackets and the order of the terms all count.
struct ScopeCase {
    int season, workspace, account, job;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScopeCase. It leaves out the long SQL text; the four ids already tell the cases apart.
void PrintTo(const ScopeCase& c, std::ostream* out)
{
    *out << "season " << c.season << ", workspace " << c.workspace << ", account " << c.account << ", job " << c.job;
}

class ScopeConditionTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeConditionTest, IsThePatternTranslated)
{
    const ScopeCase& c = GetParam();
    EXPECT_EQ(BuildScopeCondition(c.season, c.workspace, c.account, c.job), std::string(c.text));
}

// Each id that is set doubles the accepted combinations of its column, id or NULL: one id gives a
// simple OR, two give four bracketed terms, three give eight. A job id adds "OR JobID=7" at the
// end. AND binds tighter than OR, so that job's rows match whatever their scope columns hold, and
// a caller adding a further AND has to bracket the whole condition first.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScopeConditionTest,
    ::testing::Values(
        ScopeCase{0, 0, 0, 0, "(SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL"},
        ScopeCase{3, 0, 0, 0,
                  "((SeasonID=3 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL"},
        ScopeCase{3, 0, 0, 7,
                  "((SeasonID=3 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL "
                  "OR JobID=7"},
        ScopeCase{0, 5, 0, 0,
                  "(SeasonID IS NULL AND (WorkspaceID=5 OR WorkspaceID IS NULL) AND AccountID IS NULL) AND JobID IS "
                  "NULL"},
        ScopeCase{0, 0, 8, 0,
                  "(SeasonID IS NULL AND (AccountID=8 OR AccountID IS NULL) AND WorkspaceID IS NULL) AND JobID IS "
                  "NULL"},
        ScopeCase{3, 5, 0, 0,
                  "(((SeasonID=3 AND WorkspaceID=5) OR (SeasonID IS NULL AND WorkspaceID IS NULL) OR (SeasonID=3 AND "
                  "WorkspaceID IS NULL) OR (SeasonID IS NULL AND WorkspaceID=5)) AND AccountID IS NULL) AND JobID IS "
                  "NULL"},
        ScopeCase{1, 2, 3, 0,
                  "((SeasonID=1 AND WorkspaceID=2 AND AccountID=3) OR (SeasonID IS NULL AND WorkspaceID IS NULL AND "
                  "AccountID IS NULL) OR (SeasonID=1 AND WorkspaceID=2 AND AccountID IS NULL) OR (SeasonID=1 AND "
                  "WorkspaceID IS NULL AND AccountID=3) OR (SeasonID IS NULL AND WorkspaceID=2 AND AccountID=3) OR "
                  "(SeasonID=1 AND WorkspaceID IS NULL AND AccountID IS NULL) OR (SeasonID IS NULL AND WorkspaceID=2 "
                  "AND AccountID IS NULL) OR (SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID=3)) AND JobID IS "
                  "NULL"}),
    testsupport::PrintedName());

TEST(ScopeKeyCondition, AddressesOneRowByTheFlags)
{
    // A true flag gives a placeholder, a false one IS NULL. Values are bound from left to right,
    // so here the first is the season and the second the account.
    EXPECT_EQ(BuildScopeKeyCondition(true, false, true, false), "SeasonID=? AND WorkspaceID IS NULL AND AccountID=?");
    // The job flag differs from the other three: when false, it leaves JobID out altogether
    // instead of asking for NULL.
    EXPECT_EQ(BuildScopeKeyCondition(false, false, false, false),
              "SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL");
    EXPECT_EQ(BuildScopeKeyCondition(true, true, true, true),
              "SeasonID=? AND WorkspaceID=? AND AccountID=? AND JobID=?");
}

TEST(DefaultDraftImageSize, IsLargerForGroupImages)
{
    // The value for -1 is eight times the one that -2 and 0 share.
    EXPECT_EQ(GetDefaultDraftImageSize(-1), 0x80000);
    EXPECT_EQ(GetDefaultDraftImageSize(-2), 0x10000);
    EXPECT_EQ(GetDefaultDraftImageSize(0), 0x10000);
}

// Every combination of scope ids (NULL, the job's, another) against every kind of job scope:
// the condition selects exactly the rows whose scope columns are NULL or the job's, and with
// a job id also that job's rows.
TEST_F(SqlJobTest, ScopeConditionSelectsTheRowsThatApplyToTheJob)
{
    // The Paths rows below refer to ids 1 and 2, so each parent table gets two rows first.
    for (const char* sql : {"INSERT INTO Seasons (SeasonKey) VALUES ('s1'),('s2')",
                            "INSERT INTO Workspaces (WorkspaceKey) VALUES ('w1'),('w2')",
                            "INSERT INTO Accounts (AccountKey) VALUES ('a1'),('a2')",
                            "INSERT INTO Jobs (JobKey,Name) VALUES ('JOBKEY01','one'),('JOBKEY02','two')"})
        m_db->Exec(sql);
    // 0 is stored as NULL, 1 can be the job's id and 2 never is. Four columns of three values make
    // 81 rows.
    const int values[] = {0, 1, 2};
    for (int s : values)
        for (int w : values)
            for (int a : values)
                for (int j : values) {
                    auto id = [](int v) { return v ? std::to_string(v) : std::string("NULL"); };
                    // The path spells out the row's own ids, for example "1NULL2NULL" for season 1
                    // and account 2. No two rows share a path, so the path alone identifies a row
                    // in the sets compared below.
                    m_db->Exec("INSERT INTO Paths (Type,Path,SeasonID,WorkspaceID,AccountID,JobID) VALUES (0,'" +
                               id(s) + id(w) + id(a) + id(j) + "'," + id(s) + "," + id(w) + "," + id(a) + "," + id(j) +
                               ")");
                }

    for (int s : {0, 1})
        for (int w : {0, 1})
            for (int a : {0, 1})
                for (int j : {0, 1}) {
                    // The expected set is worked out in plain C++, independently of the SQL. For
                    // s=1 and the rest 0 it holds two rows, season NULL or 1 with all else NULL;
                    // with j=1 as well, the 27 rows of job 1 join them, making 29.
                    std::set<std::string> expected;
                    for (int rs : values)
                        for (int rw : values)
                            for (int ra : values)
                                for (int rj : values) {
                                    auto fits = [](int row, int job) { return row == 0 || row == job; };
                                    const bool scoped = rj == 0 && fits(rs, s) && fits(rw, w) && fits(ra, a);
                                    // Without the test for j != 0, a job id of 0 would equal rj ==
                                    // 0 and let in rows of every scope.
                                    if (scoped || (j != 0 && rj == j)) {
                                        auto id = [](int v) { return v ? std::to_string(v) : std::string("NULL"); };
                                        expected.insert(id(rs) + id(rw) + id(ra) + id(rj));
                                    }
                                }
                    std::set<std::string> selected;
                    const std::unique_ptr<sql::Result> rows =
                        m_db->Admin().Query("SELECT Path FROM Paths WHERE " + BuildScopeCondition(s, w, a, j));
                    sql::Value value;
                    while (rows->Next()) {
                        rows->GetColumn(0, value);
                        selected.insert(value.ToStdString());
                    }
                    EXPECT_EQ(selected, expected) << s << w << a << j;
                }
}

TEST_F(SqlJobTest, FileSafeNameAndPathExpansion)
{
    auto document = MakeDocument();
    CStringW path = u"SQL:A/B:C";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    CTheDocumentSQL& store = Store(*document);
    // The "SQL:" prefix is not part of the name, and the slash and colon inside it each become an
    // underscore.
    EXPECT_EQ(store.GetFileSafeJobName(), CStringW(u"A_B_C"));

    struct Case {
        const char16_t* text;
        bool complete;
        const char16_t* expanded;
    };
    // Both "@+" and "@<JobName>" stand for the file-safe name. An unknown field expands to nothing
    // and makes the result incomplete, though the text after it stays. A field without its closing
    // bracket also expands to nothing but still counts as complete.
    for (const Case& c : {Case{u"/jobs/@+/x", true, u"/jobs/A_B_C/x"},
                          Case{u"/jobs/@<JobName>", true, u"/jobs/A_B_C"},
                          Case{u"@<nosuchfield>x", false, u"x"},
                          Case{u"/jobs/@<jobname", true, u"/jobs/"},
                          Case{u"/plain", true, u"/plain"}}) {
        const auto [complete, expanded] = store.ExpandJobPath(c.text);
        EXPECT_EQ(complete, c.complete) << QString::fromStdU16String(c.text).toStdString();
        EXPECT_EQ(expanded, CStringW(c.expanded)) << QString::fromStdU16String(c.text).toStdString();
    }
}

TEST_F(SqlJobTest, ScopeFieldsAnswerCodesAndDescriptionsWithoutRegardToCase)
{
    m_db->Exec("INSERT INTO Seasons (SeasonKey,Code,Description) VALUES ('s','SP24','Frühling 2024')");
    m_db->Exec("INSERT INTO Accounts (AccountKey,Code,Description) VALUES ('a','ACC','Acme')");
    NewJobParameters parameters;
    // The keys differ in case on purpose; both must reach their scope column. The value is the id
    // of the row inserted above.
    parameters[u"Season"] = VariantFromI4(1);
    parameters[u"account"] = VariantFromI4(1);
    auto document = MakeDocument();
    CStringW path = u"SQL:Spring";
    ASSERT_TRUE(document->NewFile(&path, 0, &parameters, false));

    VARIANT value;
    // The name ending in "code" answers the Code column, the bare scope name the Description.
    ASSERT_TRUE(document->GetFileInfo(u"SEASONCODE", value, 0));
    EXPECT_EQ(VariantToQString(value), QStringLiteral("SP24"));
    ASSERT_TRUE(document->GetFileInfo(u"season", value, 0));
    EXPECT_EQ(VariantToQString(value), QStringLiteral("Frühling 2024"));
    ASSERT_TRUE(document->GetFileInfo(u"Account", value, 0));
    EXPECT_EQ(VariantToQString(value), QStringLiteral("Acme"));
    // The job has no workspace, yet the field is known: the call succeeds with an empty text.
    ASSERT_TRUE(document->GetFileInfo(u"workspacecode", value, 0));
    EXPECT_EQ(VariantToQString(value), QString());
    ASSERT_TRUE(document->GetFileInfo(u"jobname", value, 0));
    EXPECT_EQ(VariantToQString(value), QStringLiteral("Spring"));
    EXPECT_FALSE(document->GetFileInfo(u"seasoncode", value, 1));
}

TEST_F(SqlJobTest, FindFileInPathsSearchesTheAuxiliaryFoldersOfTheScopeInOrder)
{
    QDir root(m_dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("first")) && root.mkpath(QStringLiteral("second/Spring")));
    // An empty file is enough, as the search is asked only for its path.
    QFile file(root.filePath(QStringLiteral("second/Spring/job.auxiliary")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The first folder exists but lacks the file, so the search must go on to the next. There "@+"
    // has to become the job's name, Spring, before the folder can be found.
    m_db->Exec("INSERT INTO Paths (Type,Path,Sequence) VALUES (0,'" + root.filePath(QStringLiteral("first")).toStdString() +
               "',1),(0,'" + root.filePath(QStringLiteral("second/@+")).toStdString() + "/',2),(1,'" +
               root.filePath(QStringLiteral("second/Spring")).toStdString() + "',0)");

    auto document = MakeDocument();
    CStringW path = u"SQL:Spring";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    CTheDocumentSQL& store = Store(*document);
    EXPECT_EQ(QString::fromStdU16String(store.FindFileInPaths(u"job.auxiliary")),
              root.filePath(QStringLiteral("second/Spring/job.auxiliary")));
    // A file found in no folder gives an empty path.
    EXPECT_TRUE(store.FindFileInPaths(u"other.auxiliary").empty());
}

} // namespace
