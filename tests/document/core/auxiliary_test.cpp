/*
 * Checks the two places where a job's images and preview sizes can be kept: a SQLite file of its
 * own, or a companion database whose rows carry a job id. Callers write statements once, with the
 * table and column names of the file, and the companion rewrites them before they reach its
 * server. Sizes flow from the sub-sample rows of the job database into ImageSizes when a job or a
 * file is made, and come back through GetImageSizes. The rewriting and plain file tests need no
 * server, while the fixture tests compare what the store reports with what the tables hold.
 */
#include "document/core/auxiliary.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/sqlite.h"
#include "sqljobfixture.h"
#include "support/printers.h"

#include <QFile>
#include <QFileInfo>

#include <set>

using sqljobtest::SqlJobTest;

namespace {

// A statement as callers write it for the per-job file, and the exact text the companion database
// must receive for it.
struct RewriteCase {
    const char* statement;
    const char* rewritten;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case shows its statement and
// not the raw bytes of the struct.
void PrintTo(const RewriteCase& c, std::ostream* out) { *out << testsupport::Quoted(c.statement); }

class CompanionRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(CompanionRewriteTest, QualifiesTheTablesAndDropsTheExtOfTheIds)
{
    // Rewriting is pure text work that never touches the connection, so a null one is enough here.
    const MysqlAuxiliary companion(nullptr, u"studio_aux");
    EXPECT_EQ(companion.Rewrite(GetParam().statement), std::string(GetParam().rewritten));
}

// The cases cover a table after FROM, INTO and JOIN, and an Ext prefix in a condition, a column
// list and behind an alias. ImageSizes shows that columns without the prefix, such as JobID, pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Statements, CompanionRewriteTest,
    ::testing::Values(
        RewriteCase{"SELECT Image FROM Images WHERE ExtImageID=? ORDER BY Size DESC LIMIT 1",
                    "SELECT Image FROM `studio_aux`.Images WHERE ImageID=? ORDER BY Size DESC LIMIT 1"},
        RewriteCase{"REPLACE INTO Backgrounds (ExtBackgroundID,Filename,Image) VALUES(?,?,?)",
                    "REPLACE INTO `studio_aux`.Backgrounds (BackgroundID,Filename,Image) VALUES(?,?,?)"},
        RewriteCase{"DELETE FROM ImageSizes WHERE Type=? AND JobID=?",
                    "DELETE FROM `studio_aux`.ImageSizes WHERE Type=? AND JobID=?"},
        RewriteCase{"SELECT Bitmap FROM Graphics g JOIN Masks m ON g.ExtGraphicID=m.ExtMaskID",
                    "SELECT Bitmap FROM `studio_aux`.Graphics g JOIN `studio_aux`.Masks m ON g.GraphicID=m.MaskID"}),
    testsupport::PrintedName());

TEST(CompanionDatabase, IsNamedAfterTheJobDatabaseAndQuotedWhole)
{
    EXPECT_EQ(GetAuxiliaryDatabaseName(u"studio"), CStringW(u"studio_aux"));
    EXPECT_EQ(GetAuxiliaryExtension(), CStringW(u".auxiliary"));
    // A name that holds a table's name or a back-quote is still one identifier.
    const MysqlAuxiliary odd(nullptr, u"Images`x_aux");
    // The back-quote inside the name is doubled, and the Images within the quoted qualifier is not
    // qualified a second time.
    EXPECT_EQ(odd.Rewrite("SELECT 1 FROM Images"), "SELECT 1 FROM `Images``x_aux`.Images");
}

// The names of the tables in the file, as a set so that the order of creation does not matter.
std::set<std::string> Tables(sql::Sqlite& database)
{
    std::set<std::string> names;
    const std::unique_ptr<sql::Result> rows = database.Query("SELECT name FROM sqlite_master WHERE type='table'");
    sql::Value value;
    while (rows->Next()) {
        rows->GetColumn(0, value);
        // SQLite adds sqlite_sequence by itself when a table uses AUTOINCREMENT, so it is not part
        // of the schema being compared.
        if (value.ToStdString() != "sqlite_sequence")
            names.insert(value.ToStdString());
    }
    return names;
}

TEST(AuxiliaryFile, IsMadeWithItsSchemaOnlyWhenWritableAndAllowed)
{
    QTemporaryDir dir;
    const CStringW path = dir.filePath(QStringLiteral("job.auxiliary")).toStdU16String();
    // The flags are writable, then allowed to create. Neither of these two calls may make the
    // file, not even an empty one.
    EXPECT_EQ(OpenSqliteAuxiliary(path, false, false), nullptr);
    EXPECT_EQ(OpenSqliteAuxiliary(path, true, false), nullptr);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdU16String(path)));

    auto created = OpenSqliteAuxiliary(path, true, true);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsPerJob());
    EXPECT_EQ(Tables(created->Database()),
              (std::set<std::string>{"Backgrounds", "Graphics", "ImageSizes", "Images", "Masks"}));
    created->Database().Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,320,80)");
    {
        ScriptedPrompts prompts; // the back end shows its failures before it raises them
        prompts.answer(IDOK);
        // The row differs from the first only in Quality, so its refusal shows that a type may
        // hold a given size once, whatever the quality.
        EXPECT_THROW(created->Database().Query("INSERT INTO ImageSizes (Type,Size,Quality) VALUES (-2,320,90)"),
                     sql::Sqlite::Error);
    }
    // Closed before the file is opened again, so the size read below comes from the file and not
    // from the first connection.
    created.reset();

    auto readOnly = OpenSqliteAuxiliary(path, false, false);
    ASSERT_NE(readOnly, nullptr);
    const std::unique_ptr<sql::PreparedStmt> select =
        readOnly->Prepare("SELECT Size FROM ImageSizes WHERE Type=?");
    // Parameters are bound from 0 here, unlike in SQLite's own interface, which counts from 1.
    select->Bind(0, sql::Value(std::int32_t(-2)));
    const std::unique_ptr<sql::Result> rows = select->Execute();
    EXPECT_EQ(sql::Result::GetSingleValue(rows.get()).ToInt(), 320);
}

// Gives each test a new job in a database with known sub-samples. The sub-samples must exist
// before NewFile, because making the job copies their sizes.
class AuxiliaryTest : public SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        // The sizes below refer to these rows by the ids 1 to 4 in insertion order. Type -2 has
        // two rows marked default, and type -1 has none, so both ways of choosing a default are
        // exercised.
        m_db->Exec("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'first',0),(-2,'default',1),"
                   "(-2,'also default',1),(-1,'group',0)");
        m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,100,50),(2,640,85),(2,320,80),"
                   "(3,999,99),(4,2048,95)");
        m_document = MakeDocument();
        CStringW path = u"SQL:Previews";
        ASSERT_TRUE(m_document->NewFile(&path, 0, nullptr, false));
    }
    void TearDown() override
    {
        // The document goes first, while the database that its store uses still exists.
        m_document.reset();
        SqlJobTest::TearDown();
    }

    // A query for this job's sizes as one string, such as "-2:320/80,-2:640/85" for
    // type:size/quality. It is ordered so that it can be compared as text, and limited to the job
    // because the companion's table is keyed by job.
    CStringA CompanionSizes()
    {
        return "SELECT GROUP_CONCAT(CONCAT(Type,':',Size,'/',Quality) ORDER BY Type,Size) FROM " +
               m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String()) + ".ImageSizes WHERE JobID=" +
               std::to_string(Store(*m_document).GetJobId());
    }

    std::unique_ptr<CTheDocument> m_document;
};

TEST_F(AuxiliaryTest, ANewJobWithoutAFileUsesTheCompanionDatabaseOfItsDatabase)
{
    CTheDocumentSQL& store = Store(*m_document);
    EXPECT_TRUE(store.HasAuxiliary());
    EXPECT_TRUE(store.GetAuxiliaryName().empty());
    // The default sub-sample of each type: the first marked default, else the lowest id.
    EXPECT_EQ(Single(CompanionSizes()), "-2:320/80,-2:640/85,-1:2048/95");
    // The sizes are expected in ascending order, although the 640 row was inserted before the 320
    // one.
    EXPECT_EQ(store.GetImageSizes(-2), (std::vector<CTheDocumentSQL::ImageSize>{{320, 80}, {640, 85}}));

    auto companion = store.OpenAuxiliary(true, false);
    ASSERT_NE(companion, nullptr);
    EXPECT_FALSE(companion->IsPerJob());
    // Uses the file's column name ExtImageID. The check below reads ImageID directly from the
    // server, so it passes only if the statement was rewritten on its way.
    const std::unique_ptr<sql::PreparedStmt> insert =
        companion->Prepare("REPLACE INTO Images (ExtImageID,Filename,Size,Quality,Image) VALUES(?,?,?,?,?)");
    insert->Bind(0, sql::Value(std::int32_t(7)));
    insert->Bind(1, sql::Value(u"a.jpg"));
    insert->Bind(2, sql::Value(std::int32_t(320)));
    insert->Bind(3, sql::Value(std::int32_t(80)));
    insert->Bind(4, sql::Value::FromBlob(QByteArray("picture")));
    insert->Execute();
    EXPECT_EQ(Single("SELECT Image FROM " + m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String()) +
                     ".Images WHERE ImageID=7"),
              "picture");
}

TEST_F(AuxiliaryTest, WriteImageSizesReplacesOneTypeFromASubSample)
{
    CTheDocumentSQL& store = Store(*m_document);
    auto companion = store.OpenAuxiliary(true, false);
    // Sub-sample 1 is not a default, so naming it must replace both sizes of type -2 with 100/50
    // and leave type -1 alone.
    store.WriteImageSizes(*companion, -2, 1);
    EXPECT_EQ(Single(CompanionSizes()), "-2:100/50,-1:2048/95");
    EXPECT_EQ(store.GetImageSizes(-2), (std::vector<CTheDocumentSQL::ImageSize>{{100, 50}}));
    m_db->Exec("DELETE FROM SubSamples WHERE Type=-1");
    // Sub-sample 0 asks for the default of the type. With no sub-sample left for -1, the old sizes
    // are still removed and nothing takes their place.
    store.WriteImageSizes(*companion, -1, 0);
    EXPECT_EQ(Single(CompanionSizes()), "-2:100/50");
    EXPECT_TRUE(store.GetImageSizes(-1).empty());
}

TEST_F(AuxiliaryTest, CreatingAFileOverAnExistingOneStartsAFreshFile)
{
    CTheDocumentSQL& store = Store(*m_document);
    // Neither folder exists yet, so creating the file has to make them as well.
    const QString file = m_dir.filePath(QStringLiteral("deep/folder/job.auxiliary"));
    ASSERT_TRUE(store.CreateAuxiliary(u"job", file.toStdU16String(), 0));
    {
        auto auxiliary = store.OpenAuxiliary(true, false);
        ASSERT_NE(auxiliary, nullptr);
        auxiliary->Prepare("INSERT INTO Masks (ExtMaskID,Filename,Image) VALUES (1,'m','x')")->Execute();
    }
    // The block above has released its handle by now. The mask it wrote must be gone afterwards,
    // which tells a fresh file from a reused one.
    ASSERT_TRUE(store.CreateAuxiliary(u"job", file.toStdU16String(), 1));
    auto reopened = OpenSqliteAuxiliary(file.toStdU16String(), false, false);
    ASSERT_NE(reopened, nullptr);
    const std::unique_ptr<sql::Result> masks = reopened->Database().Query("SELECT COUNT(*) FROM Masks");
    EXPECT_EQ(sql::Result::GetSingleValue(masks.get()).ToInt(), 0);
    const std::unique_ptr<sql::Result> sizes =
        reopened->Database().Query("SELECT GROUP_CONCAT(Type||':'||Size) FROM ImageSizes");
    // Sub-sample 1 belongs to type -2 and applies to that type alone, so type -1 still gets its
    // default, 2048.
    EXPECT_EQ(sql::Result::GetSingleValue(sizes.get()).ToStdString(), "-2:100,-1:2048");

    // A file that cannot be made leaves the store as it was.
    QFile blocker(m_dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "plain" is a file, so no folder of that name can be made to hold x.auxiliary.
    EXPECT_FALSE(store.CreateAuxiliary(u"other", m_dir.filePath(QStringLiteral("plain/x.auxiliary")).toStdU16String(), 0));
    EXPECT_EQ(store.GetAuxiliaryName(), CStringW(u"job"));
    EXPECT_EQ(QString::fromStdU16String(store.GetAuxiliaryPath()), file);
}

TEST_F(AuxiliaryTest, LoadAuxiliaryReadsThePreviewSizesOfTheJob)
{
    CTheDocumentSQL& store = Store(*m_document);
    const QString file = m_dir.filePath(QStringLiteral("job.auxiliary"));
    ASSERT_TRUE(store.CreateAuxiliary(u"job", file.toStdU16String(), 1));
    // Clears what the store knows but leaves the file, so the sizes checked at the end can only
    // come from loading it.
    store.ForgetAuxiliary();
    EXPECT_FALSE(store.HasAuxiliary());
    EXPECT_TRUE(store.GetImageSizes(-2).empty());
    EXPECT_EQ(store.OpenAuxiliary(false, false), nullptr);
    // A missing file is reported as a failure, and the load after it still succeeds.
    EXPECT_FALSE(store.LoadAuxiliary(u"job", m_dir.filePath(QStringLiteral("missing.auxiliary")).toStdU16String()));
    ASSERT_TRUE(store.LoadAuxiliary(u"job", file.toStdU16String()));
    EXPECT_EQ(store.GetImageSizes(-2), (std::vector<CTheDocumentSQL::ImageSize>{{100, 50}}));
    EXPECT_EQ(store.GetImageSizes(-1), (std::vector<CTheDocumentSQL::ImageSize>{{2048, 95}}));
}

} // namespace
