#include "document/core/jobpaths.h"
#include "sqljobfixture.h"

#include <QDir>

using sqljobtest::SqlJobTest;

namespace {

class JobFoldersTest : public SqlJobTest {
protected:
    QString Make(const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    void Row(int type, const QString& path, int sequence, int used = 1)
    {
        m_db->Exec("INSERT INTO Paths (Type,Path,Sequence,Used) VALUES (" + std::to_string(type) + ",'" +
                   path.toStdString() + "'," + std::to_string(sequence) + "," + std::to_string(used) + ")");
    }
    QStringList Under(const QStringList& folders)
    {
        QStringList relative;
        for (const QString& folder : folders)
            relative << QDir(m_dir.path()).relativeFilePath(folder);
        return relative;
    }
};

TEST_F(JobFoldersTest, TheJobsFoldersAreExpandedCheckedAndJoinedByTheirSubFolders)
{
    const QString images = Make(QStringLiteral("img"));
    Make(QStringLiteral("img#images"));
    Make(QStringLiteral("img/Spring#images"));
    const QString logos = Make(QStringLiteral("@logos"));
    Make(QStringLiteral("jobs/Spring"));
    Make(QStringLiteral("jobs/Spring#backgrounds"));
    Make(QStringLiteral("tpl/Spring"));
    Make(QStringLiteral("tpl/Spring#templates"));
    Make(QStringLiteral("unused"));

    Row(1, images, 1);
    Row(1, images + QStringLiteral("/"), 2);            // the same folder again
    Row(1, m_dir.filePath(QStringLiteral("missing")), 3); // does not exist
    Row(1, m_dir.filePath(QStringLiteral("unused")), 4, 2);
    Row(2, QStringLiteral("@") + logos, 1);              // taken as it is, "@" included in the name
    Row(4, m_dir.filePath(QStringLiteral("jobs/@+")), 1);
    Row(3, m_dir.filePath(QStringLiteral("tpl/@<jobname>")), 1);
    Row(3, m_dir.filePath(QStringLiteral("tpl/@<nosuchfield>")), 2); // incomplete: skipped

    TemplateSearchPaths()[1] = QStringList{QStringLiteral("kept")};
    auto document = MakeDocument();
    CStringW path = u"SQL:Spring";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    CTheDocumentSQL& store = Store(*document);
    EXPECT_EQ(Under(store.GetImageFolders()), (QStringList{"img", "img#images", "img/Spring#images", "img",
                                                            "img#images", "img/Spring#images"}));
    EXPECT_EQ(Under(store.GetGraphicFolders()), QStringList{"@logos"});
    EXPECT_EQ(Under(store.GetBackgroundFolders()), (QStringList{"jobs/Spring", "jobs/Spring#backgrounds"}));
    EXPECT_TRUE(store.GetTemplateFolders().isEmpty());
    EXPECT_EQ(ImageSearchPaths()[1], store.GetImageFolders());
    EXPECT_EQ(GraphicSearchPaths()[1], store.GetGraphicFolders());
    EXPECT_EQ(TemplateSearchPaths()[1], QStringList{QStringLiteral("kept")});

    // Opened with the template folders.
    const CStringW key = document->GetJobKey();
    ASSERT_TRUE(document->OpenFile(u"SQL::" + key, 9));
    EXPECT_EQ(Under(Store(*document).GetTemplateFolders()), (QStringList{"tpl/Spring", "tpl/Spring#templates"}));
    EXPECT_EQ(TemplateSearchPaths()[1], Store(*document).GetTemplateFolders());

    EXPECT_TRUE(document->CloseFile());
    EXPECT_TRUE(Store(*document).GetImageFolders().isEmpty());
    for (SearchPathPair* pair : {&ImageSearchPaths(), &GraphicSearchPaths(), &TemplateSearchPaths()})
        EXPECT_TRUE((*pair)[1].isEmpty());
}

TEST_F(JobFoldersTest, ARowNamingTheJobIsSkippedForAJobWithoutAName)
{
    Make(QStringLiteral("jobs"));
    Row(1, m_dir.filePath(QStringLiteral("jobs/@+")), 1);
    Row(1, m_dir.filePath(QStringLiteral("jobs")), 2);
    auto document = MakeDocument();
    CStringW path = u"SQL:";
    ASSERT_TRUE(document->NewFile(&path, 0, nullptr, false));
    EXPECT_EQ(Under(Store(*document).GetImageFolders()), QStringList{"jobs"});
}

TEST(SearchPaths, TheJobEntryIsSetAlone)
{
    ImageSearchPaths()[0] = QStringList{QStringLiteral("/options")};
    SetJobSearchPaths(SearchPathKind::Images, QStringList{QStringLiteral("/job")}, 1);
    SetJobSearchPaths(SearchPathKind::Images, QStringList{QStringLiteral("/ignored")}, 2);
    EXPECT_EQ(ImageSearchPaths()[0], QStringList{QStringLiteral("/options")});
    EXPECT_EQ(ImageSearchPaths()[1], QStringList{QStringLiteral("/job")});
    SetJobSearchPaths(SearchPathKind::Images, QStringList(), 1);
    ImageSearchPaths()[0].clear();
}

} // namespace
