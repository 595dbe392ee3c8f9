// The images step of a merge of a job file into an SQL job on the private server: every image
// comes across with its picture, settings, match, poses and faces, the SQL job holds them in
// the database too, and a merge that matches image keys leaves out the images it has.

#include "imagemergejob.h"

#include "../core/sqljobfixture.h"

#include "document/core/document.h"
#include "document/core/documentfile.h"
#include "document/core/documentwkz.h"
#include "document/merge/documentmerge.h"
#include "foundation/options.h"

#include <QDir>

namespace {

using namespace mergeimagetest;

class MergeImagesSqlTest : public sqljobtest::SqlJobTest {
protected:
    void SetUp() override
    {
        SqlJobTest::SetUp();
        if (!m_db)
            return;
        GetOptions().FilesPath = m_dir.path();
        m_previousJobFileFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, {});
        InstallJobFileStore();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("pictures")));
    }
    void TearDown() override
    {
        if (m_db)
            CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(m_previousJobFileFactory));
        SqlJobTest::TearDown();
    }

    std::unique_ptr<CTheDocument> NewSqlJob(const char* name)
    {
        std::unique_ptr<CTheDocument> doc = MakeDocument();
        CStringW jobPath = u"SQL:" + QString::fromLatin1(name).toStdU16String();
        EXPECT_TRUE(doc->NewFile(&jobPath, 0, nullptr, false));
        return doc;
    }
    std::unique_ptr<CTheDocument> NewJobFile(const char* name)
    {
        auto doc = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        const CStringW file = m_dir.filePath(QString::fromLatin1(name)).toStdU16String();
        EXPECT_TRUE(doc->NewFile(&file, 0, nullptr, false));
        return doc;
    }
    QString Pictures() const { return m_dir.filePath(QStringLiteral("pictures")); }

    CTheDocument::StoreFactory m_previousJobFileFactory;
};

TEST_F(MergeImagesSqlTest, AJobFileIntoAnSqlJobBringsEveryImageAcrossOnce)
{
    // Image folder links are the job file's own: the source has none to lose.
    std::unique_ptr<CTheDocument> source = NewJobFile("a.wkz");
    FillJob(*source, Pictures(), false);
    QStringList expected = ImageLines(*source, false);
    ASSERT_EQ(expected.size(), 6);
    MarkObjectsOnlyImages(expected);

    std::unique_ptr<CTheDocument> target = NewSqlJob("Target");
    try {
        CDocumentMerge::CopyFrom(*target, *source, false, true, false, false, MergeData::PartAll);
        EXPECT_EQ(ImageLines(*target, false), expected);
        for (const CObjectID& image : target->GetAllImages())
            EXPECT_TRUE(target->IsBlankImage(image) || target->IsLinkedImage(image))
                << "an SQL job refers to the job file's picture files";
        target->Refresh();
        EXPECT_EQ(ImageLines(*target, false), expected) << "as read back from the database";
        EXPECT_EQ(Keys(*target), Keys(*source)) << "matching image keys keeps them";

        // The images come again only without matching: the target has them by key.
        CDocumentMerge::MergeFrom(*target, *source, false, true, false, false);
        EXPECT_EQ(ImageLines(*target, false), expected);
        CDocumentMerge::MergeFrom(*target, *source, false, false, false, false);
        EXPECT_EQ(target->GetImageCount(ImageTypeIndividual), 10);
        EXPECT_EQ(target->GetImageCount(ImageTypeGroup), 2);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

} // namespace

namespace {

TEST_F(MergeImagesSqlTest, AnSqlJobIntoAJobFileBringsEveryImageAcross)
{
    std::unique_ptr<CTheDocument> source = NewSqlJob("Source");
    FillJob(*source, Pictures(), false);
    QStringList expected = ImageLines(*source, false);
    ASSERT_EQ(expected.size(), 6);
    MarkObjectsOnlyImages(expected);

    std::unique_ptr<CTheDocument> target = NewJobFile("b.wkz");
    try {
        CDocumentMerge::CopyFrom(*target, *source, false, true, false, false, MergeData::PartAll);
        EXPECT_EQ(ImageLines(*target, false), expected);
        ASSERT_TRUE(target->SaveFile());
        const CStringW path = target->GetPathName();
        ASSERT_TRUE(target->CloseFile());
        ASSERT_TRUE(target->OpenFile(path, 0));
        EXPECT_EQ(ImageLines(*target, false), expected) << "as read back from the job file";
        EXPECT_EQ(Keys(*target), Keys(*source)) << "matching image keys keeps them";
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

} // namespace
