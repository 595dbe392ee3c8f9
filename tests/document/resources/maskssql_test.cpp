// The masks of an SQL job as the database holds them: the rows and their drafts, the
// full-size copies in the auxiliary database (the companion database and a job's own file),
// a job without one, the order of the list and the caches.

#include "maskpictures.h"
#include "resourcestoremakers.h"

#include "document/images/imagetypes.h"
#include "foundation/myexception.h"

#include "document/core/auxiliary.h"
#include "document/core/sqljobfixture.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/sqlite.h"

#include <QFileInfo>

namespace masktest {
namespace {

// Adds masks through the document and then reads the tables over the test database's admin
// connection, so that the store's answers and the rows are checked apart from each other. The
// maker owns the document and the database, and its Reopen makes the store start again from the
// rows after a test changed them behind its back. The second fixture creates its documents itself,
// because its job is given an auxiliary file by name and path.
class MasksSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = SqlResourceStoreMaker::Missing();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_maker = std::make_unique<SqlResourceStoreMaker>();
    }

    CTheDocument& Document() { return m_maker->Document(); }
    CTheDocumentImpl& Store() { return Document().Impl(); }
    sqltest::TestDatabase& Db() { return m_maker->Database(); }
    std::string Job() { return std::to_string(m_maker->Store().GetJobId()); }

    // The first column of the first row as text; "NULL" for NULL, "" for no row.
    std::string Single(const std::string& sql)
    {
        const std::unique_ptr<sql::Result> result = Db().Admin().Query(sql);
        if (!result->Next())
            return std::string();
        sql::Value value;
        return result->GetColumn(0, value) ? value.ToQString().toStdString() : std::string("NULL");
    }
    // No row and NULL both give an empty array, which Decoded turns into a null image.
    QByteArray Blob(const std::string& sql)
    {
        const std::unique_ptr<sql::Result> result = Db().Admin().Query(sql);
        sql::Value value;
        if (!result->Next() || !result->GetColumn(0, value))
            return QByteArray();
        return value.BlobMember();
    }
    // Single and Blob query the job's database, so a table of the companion has to be named with
    // its database; the backticks quote that name.
    std::string Companion() { return "`" + (Db().Name() + QStringLiteral("_aux")).toStdString() + "`"; }

    std::unique_ptr<SqlResourceStoreMaker> m_maker;
};

QImage Decoded(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

TEST_F(MasksSqlTest, ARowHoldsTheKeyTheCodeAndAGreyDraftWithinTheBudget)
{
    const CObjectID mask = Document().AddMask(Mask(900, 600), W("masks/oval.png"));
    const std::string where = " FROM Masks WHERE MaskID=" + mask.toQString().toStdString();
    EXPECT_EQ(Single("SELECT JobID" + where), Job());
    EXPECT_EQ(Single("SELECT Code" + where), "masks/oval.png");
    EXPECT_EQ(QString::fromStdString(Single("SELECT MaskKey" + where)).size(), 22);
    const QImage draft = Decoded(Blob("SELECT Image" + where));
    ASSERT_FALSE(draft.isNull());
    EXPECT_TRUE(draft.isGrayscale());
    EXPECT_LE(draft.width() * draft.height(), 0x20000);
    // The 540000 pixels of 900 x 600 have to shrink to at most 0x20000 (131072), but to more than
    // 117964, so a draft that wastes over a tenth of its budget fails as well.
    EXPECT_GT(draft.width() * draft.height(), 0x20000 * 9 / 10);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Masks"), "1");
}

TEST_F(MasksSqlTest, ASecondAddOfAKnownMaskRunsNoStatement)
{
    const CObjectID mask = Document().AddMask(Mask(40, 30), W("oval.png"));
    // Behind the store's back the row goes: only a statement could notice.
    Db().Exec("DELETE FROM Masks");
    // Picture object and code are new, so the mask is recognised by its pixels alone. A lookup in
    // the table would have found no row and led to an insert, which the count of 0 rules out.
    EXPECT_EQ(Document().AddMask(Mask(40, 30), W("again.png")), mask);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Masks"), "0");
}

TEST_F(MasksSqlTest, TheFullMaskIsInTheCompanionDatabaseUnderTheMasksId)
{
    const CObjectID mask = Document().AddMask(Mask(900, 600), W("masks/oval.png"));
    const std::string where = " FROM " + Companion() + ".Masks WHERE MaskID=" + mask.toQString().toStdString();
    // The Code column keeps the folder, while the full copy is filed under the bare file name.
    EXPECT_EQ(Single("SELECT Filename" + where), "oval.png");
    const QImage full = Decoded(Blob("SELECT Image" + where));
    EXPECT_EQ(full.size(), QSize(900, 600));
    EXPECT_TRUE(full.isGrayscale());
}

TEST_F(MasksSqlTest, MasksAreListedByCodeAndRemovingChangesNothing)
{
    // Added as b, c, a, so that the expected order a, b, c cannot come from the order of adding.
    const CObjectID b = Document().AddMask(Mask(20, 20, 1), W("b.png"));
    const CObjectID c = Document().AddMask(Mask(20, 20, 2), W("c.png"));
    const CObjectID a = Document().AddMask(Mask(20, 20, 3), W("a.png"));
    EXPECT_EQ(Store().GetMasks(), QList<CObjectID>({a, b, c}));
    // An SQL job keeps the mask with its code and picture after RemoveMask, unlike a job file,
    // where it is gone at once.
    Store().RemoveMask(b);
    EXPECT_EQ(Store().GetMasks(), QList<CObjectID>({a, b, c}));
    EXPECT_EQ(Document().GetMaskCode(b), W("b.png"));
    EXPECT_NE(Store().GetMaskImage(b, 0, false), nullptr);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Masks"), "3");
}

TEST_F(MasksSqlTest, TheDraftCacheAnswersUntilTheStoresReset)
{
    const QImage pixels = MaskPixels(40, 30);
    const CObjectID mask = Document().AddMask(PictureOf(pixels), W("oval.png"));
    // Drops what adding the mask left in memory, so that the next read takes the draft from the
    // row and fills the cache.
    m_maker->Reopen();
    EXPECT_EQ(GreyOf(Store().GetMaskImage(mask, 0, false)), pixels);
    Db().Exec("UPDATE Masks SET Image=NULL");
    EXPECT_EQ(GreyOf(Store().GetMaskImage(mask, 0, false)), pixels);
    m_maker->Reopen();
    // The full copy was not touched, yet it does not stand in for the lost draft.
    EXPECT_EQ(Store().GetMaskImage(mask, 0, false), nullptr);
}

TEST_F(MasksSqlTest, AJobWithoutAnAuxiliaryDatabaseHasNoFullMask)
{
    const CObjectID mask = Document().AddMask(Mask(40, 30), W("oval.png"));
    Db().Exec("UPDATE Jobs SET Auxiliary='gone' WHERE JobID=" + Job());
    {
        // The answer has to be queued before Reopen, because the question comes up while the job
        // is being opened.
        ScriptedPrompts prompts;
        prompts.answer(IDYES); // go on without the missing file
        m_maker->Reopen();
    }
    ASSERT_FALSE(m_maker->Store().HasAuxiliary());
    EXPECT_EQ(Store().GetMaskImage(mask, 0, true), nullptr);
    // A turned full mask is missing like the unturned one; the draft is not handed out in its
    // place.
    EXPECT_EQ(Store().GetMaskImage(mask, 1, true), nullptr);
    EXPECT_EQ(SizeOf(Store().GetMaskImage(mask, 0, false)), QSize(40, 30));
    // A mask added now has its row only.
    const CObjectID added = Document().AddMask(Mask(40, 30, 1), W("new.png"));
    EXPECT_FALSE(added.IsEmpty());
    EXPECT_EQ(Store().GetMaskImage(added, 0, true), nullptr);
}

// A job whose auxiliary database is a file of its own.
class MasksSqlFileTest : public sqljobtest::SqlJobTest {
protected:
    void TearDown() override
    {
        // Members are destroyed only after TearDown has run, so without this the documents would
        // still be there during the base class's cleanup.
        m_documents.clear();
        SqlJobTest::TearDown();
    }
    // The file goes into the job's folder under the site's auxiliary path (a Paths row of
    // type 0), where opening the job looks for it.
    CTheDocument& NewJobWithFile()
    {
        m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + Folder().toStdString() + "/@+')");
        NewJobParameters parameters;
        parameters[u"AuxiliaryName"] = VariantFromQString(QStringLiteral("masks"));
        parameters[u"AuxiliaryPath"] = VariantFromQString(Folder() + QStringLiteral("/@+"));
        m_documents.push_back(MakeDocument());
        CStringW path = u"SQL:Masks";
        // An ASSERT macro needs a function returning void, so a failure is only recorded here and
        // the test goes on.
        EXPECT_TRUE(m_documents.back()->NewFile(&path, 0, &parameters, false));
        return *m_documents.back();
    }
    QString Folder() const { return m_dir.filePath(QStringLiteral("aux")); }

    std::vector<std::unique_ptr<CTheDocument>> m_documents;
};

TEST_F(MasksSqlFileTest, TheFullMaskComesBackFromTheJobsOwnFile)
{
    ScriptedPrompts prompts; // nothing is asked
    CTheDocument& document = NewJobWithFile();
    ASSERT_TRUE(Store(document).HasAuxiliary());
    const QImage pixels = MaskPixels(500, 400);
    // The folder is cut off at the backslash and the case is kept, which gives Oval.PNG in the
    // file's row.
    const CObjectID mask = document.AddMask(PictureOf(pixels), W("C:\\masks\\Oval.PNG"));
    const CStringW key = document.GetJobKey();
    document.CloseFile();

    // A new document has none of the first one's pictures in memory, so the full mask has to come
    // from the file.
    auto reopened = MakeDocument();
    ASSERT_TRUE(reopened->OpenFile(u"SQL:Masks:" + key, 0));
    EXPECT_EQ(GreyOf(reopened->Impl().GetMaskImage(mask, 0, true)), pixels);
    EXPECT_EQ(GreyOf(reopened->Impl().GetMaskImage(mask, 2, true)), pixels.mirrored(true, true));

    // The row as another reader of the file finds it.
    const QString file = QString::fromStdU16String(Store(*reopened).GetAuxiliaryPath());
    // The path was taken while the job was open; now the document goes, so that the file is read
    // without the store.
    reopened.reset();
    std::shared_ptr<sql::Sqlite> database = sql::Sqlite::Open(file.toStdU16String(), true);
    ASSERT_NE(database, nullptr);
    const std::unique_ptr<sql::Result> rows = database->Query("SELECT ExtMaskID,Filename FROM Masks");
    ASSERT_TRUE(rows->Next());
    sql::Value id, name;
    rows->GetColumn(0, id);
    rows->GetColumn(1, name);
    EXPECT_EQ(id.ToQString(), mask.toQString());
    EXPECT_EQ(name.ToQString(), QStringLiteral("Oval.PNG"));
    EXPECT_FALSE(rows->Next());
}

} // namespace
} // namespace masktest
