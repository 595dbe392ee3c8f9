/*
 * Checks how the image references of an import file become files on disk and image descriptions.
 * The first group resolves references against a temporary folder tree, with message boxes replaced
 * by scripted answers, and looks at both the path found and the questions asked. Answers about
 * folders outside the import folder are remembered in an OutsideFolders object, so a test shares
 * one to check the memory and makes a new one to start afresh. The second group maps the columns
 * of small tables, builds a plan from them and reads the image descriptions of single rows.
 */
#include "csvtext.h"
#include "import/csvmodel.h"
#include "import/importimages.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using importtest::ModelOf;

using M = ImportFileModel;

// An import folder beside a folder outside it, both holding empty files, and the process's
// current folder holding a file of its own.
class ImportImageFiles : public ::testing::Test {
protected:
    // The names overlap on purpose: photo1 exists with two suffixes, shared.jpg both inside and
    // outside the import folder, and here.jpg only in the current folder.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("import/sub")));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("outside")));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("current")));
        m_folder = m_root.filePath(QStringLiteral("import"));
        for (const char* name : {"import/photo1.png", "import/photo1.jpg", "import/photo2.jpg", "import/sub/p3.jpg",
                                 "import/shared.jpg", "outside/shared.jpg", "outside/far.jpg", "current/here.jpg"})
            Touch(QString::fromLatin1(name));
        // Saved before the change, since the current folder belongs to the whole process and later
        // tests would inherit it.
        m_previousCurrent = QDir::currentPath();
        QDir::setCurrent(m_root.filePath(QStringLiteral("current")));
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time it is removed.
    void TearDown() override { QDir::setCurrent(m_previousCurrent); }

    // Opening for writing creates the file. Empty content is enough, because these tests compare
    // paths and decode nothing.
    void Touch(const QString& name)
    {
        QFile file(m_root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Resolves links in the temporary folder's own path, so the result can be compared with the
    // canonical paths the search returns. The file must exist, otherwise Qt gives an empty string.
    QString Canonical(const char* name) { return QFileInfo(m_root.filePath(QLatin1String(name))).canonicalFilePath(); }

    QTemporaryDir m_root;
    QString m_folder;
    QString m_previousCurrent;
};

TEST_F(ImportImageFiles, FindsReferencesInTheImportFolderInTheirOrder)
{
    struct Case {
        const char* reference;
        const char* found; // relative to the temporary root; null: not found
    };
    const Case cases[] = {
        {"photo1", "import/photo1.png"},          // plain, then .png before .jpg
        {"photo2", "import/photo2.jpg"},
        {"photo1.jpg", "import/photo1.jpg"},
        {"C:\\elsewhere\\photo1.jpg", "import/photo1.jpg"}, // a Windows folder that is not here
        {"sub\\p3.jpg", "import/sub/p3.jpg"},     // relative, with Windows separators
        {"/no/such/folder/photo2.jpg", "import/photo2.jpg"},
        {"here.jpg", nullptr},                    // never from the current folder
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        ScriptedPrompts prompts;
        prompts.answer(IDIGNORE);
        // New for each case, so no answer about a folder carries over to the next one.
        OutsideFolders folders(m_folder);
        const QPair<int, QString> found = findImportFile(QStringLiteral("image"), folders, QLatin1String(c.reference));
        if (c.found) {
            // The first part of the pair is 0 for a found file and otherwise the button that ended
            // the question.
            EXPECT_EQ(found.first, 0);
            EXPECT_EQ(found.second, Canonical(c.found));
            EXPECT_TRUE(prompts.asked().empty());
        } else {
            EXPECT_EQ(found.first, IDIGNORE);
            EXPECT_TRUE(found.second.isEmpty());
            // Ignore ends the search after a single question.
            ASSERT_EQ(prompts.asked().size(), 1u);
            // The question quotes the reference as the import file wrote it, not a path tried
            // during the search.
            EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Unable to find image '%1'.").arg(QLatin1String(c.reference)));
            EXPECT_EQ(prompts.asked()[0].caption, QStringLiteral("Import File"));
        }
    }
}

// Answers each box through a function while it lives.
class PromptBy : public PromptService {
public:
    // Members are initialized in the order of their declaration, so the answer function is in
    // place before this object becomes the process's prompt service.
    explicit PromptBy(std::function<int(const QString&)> answer)
        : m_answer(std::move(answer)), m_previous(SetPromptService(this)) {}
    // Puts back the service that was active before, so nested prompt objects must end in the
    // reverse order of their creation.
    ~PromptBy() override { SetPromptService(m_previous); }
    // Only the text reaches the function; caption and buttons are ignored.
    int MessageBox(const QString& text, const QString&, UINT) override { return m_answer(text); }

private:
    std::function<int(const QString&)> m_answer;
    PromptService* m_previous;
};

TEST_F(ImportImageFiles, RetrySearchesAgainAndAbortIsPassedOn)
{
    OutsideFolders folders(m_folder);
    {
        ScriptedPrompts prompts;
        // Retry searches once more and finds nothing, which leads to the second question; its
        // Abort is returned with an empty path.
        prompts.answer({IDRETRY, IDABORT});
        const QPair<int, QString> found = findImportFile(QStringLiteral("background"), folders, QStringLiteral("late"));
        EXPECT_EQ(found.first, IDABORT);
        EXPECT_TRUE(found.second.isEmpty());
        EXPECT_EQ(prompts.asked().size(), 2u);
    }
    // The file is put in place while the question is open: Retry finds it.
    const QString late = QDir(m_folder).filePath(QStringLiteral("late.jpg"));
    int asked = 0;
    // Creates the missing file as if the user had done so with the box open. The file is closed
    // when the lambda returns, before the search goes on.
    PromptBy prompt([&](const QString&) {
        ++asked;
        QFile file(late);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return IDRETRY;
    });
    const QPair<int, QString> found = findImportFile(QStringLiteral("background"), folders, QStringLiteral("late"));
    // One question only: the search after Retry finds the file by adding ".jpg" to "late".
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(found.first, 0);
    EXPECT_EQ(found.second, QFileInfo(late).canonicalFilePath());
}

// A file outside the import folder is used only when the user allows its folder; each
// folder is asked about once per import, and No falls back to the file name in the import
// folder.
TEST_F(ImportImageFiles, FilesOutsideTheImportFolderAreConfirmedOncePerFolder)
{
    const QString outsideShared = Canonical("outside/shared.jpg");
    const QString outsideFar = Canonical("outside/far.jpg");
    {
        ScriptedPrompts prompts;
        prompts.answer(IDYES);
        OutsideFolders folders(m_folder);
        // Three spellings lead to the same outside folder: an absolute path, a path relative to
        // the import folder, and one with Windows separators whose suffix comes as a separate
        // argument. The first asks and the other two use the remembered Yes.
        EXPECT_EQ(resolveImportFile(folders, outsideShared, QString()), outsideShared);
        EXPECT_EQ(resolveImportFile(folders, QStringLiteral("../outside/far.jpg"), QString()), outsideFar);
        EXPECT_EQ(resolveImportFile(folders, QStringLiteral("..\\outside\\far"), QStringLiteral("jpg")), outsideFar);
        ASSERT_EQ(prompts.asked().size(), 1u);
        // The user is shown the folder, written with the platform's separators, since the answer
        // holds for the folder and not for one file.
        EXPECT_TRUE(prompts.asked()[0].text.contains(QDir::toNativeSeparators(QFileInfo(outsideShared).absolutePath())));
        EXPECT_EQ(prompts.asked()[0].style, UINT(MB_YESNO | MB_ICONQUESTION));
    }
    {
        ScriptedPrompts prompts;
        prompts.answer(IDNO);
        OutsideFolders folders(m_folder);
        // After No, just the name shared.jpg is looked up in the import folder, where another file
        // has it.
        EXPECT_EQ(resolveImportFile(folders, outsideShared, QString()), Canonical("import/shared.jpg"));
        // far.jpg has no namesake in the import folder, so the result is empty. The refusal is
        // remembered as well, so no second question comes.
        EXPECT_EQ(resolveImportFile(folders, QStringLiteral("../outside/far.jpg"), QString()), QString());
        EXPECT_EQ(prompts.asked().size(), 1u);
    }
    {
        // An absolute path inside the import folder asks nothing.
        ScriptedPrompts prompts;
        OutsideFolders folders(m_folder);
        EXPECT_EQ(resolveImportFile(folders, Canonical("import/sub/p3.jpg"), QString()), Canonical("import/sub/p3.jpg"));
        EXPECT_TRUE(prompts.asked().empty());
    }
}

TEST_F(ImportImageFiles, ALinkLeadingOutOfTheImportFolderIsConfirmedToo)
{
    // The link itself lies in the import folder, but its target is in the outside one, so the
    // question depends on where the path really ends.
    ASSERT_TRUE(QFile::link(m_root.filePath(QStringLiteral("outside/far.jpg")), QDir(m_folder).filePath(QStringLiteral("link.jpg"))));
    ScriptedPrompts prompts;
    prompts.answer(IDNO);
    OutsideFolders folders(m_folder);
    // Looking up the name in the import folder after No leads to the same link again, which must
    // not get round the refusal.
    EXPECT_EQ(resolveImportFile(folders, QStringLiteral("link.jpg"), QString()), QString());
    EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST_F(ImportImageFiles, NoImportFolderFindsNothing)
{
    ScriptedPrompts prompts;
    OutsideFolders folders{QString()};
    // here.jpg exists in the current folder, so an empty result shows that a missing import folder
    // is not taken to mean the current one.
    EXPECT_EQ(resolveImportFile(folders, QStringLiteral("here.jpg"), QString()), QString());
    EXPECT_TRUE(prompts.asked().empty());
}

// What a row says about its images, without a job: poses, primary mark, background code
// and the owner list by row kind.
TEST(RowImageSpecsTest, PosesAndPrimaryMarksOfARow)
{
    // The text of two pose cells and one primary cell, and what the row must give for them.
    struct Case {
        const char* pose1;
        const char* pose2;
        const char* primary;
        QStringList poses;
        bool isPrimary;
    };
    // Poses are separated by a blank followed by a semicolon: "1 ;2 ; ;3" gives 1, 2 and 3 without
    // the empty part, while "1;2" stays one pose. Repeats are dropped regardless of case and the
    // first spelling stays, so "b ;A" with "a ;B ;c" gives b, A, c. Any text but blanks sets the
    // primary mark, even "0".
    const Case cases[] = {
        {"1 ;2 ; ;3", "", "", {"1", "2", "3"}, false},
        {"1;2", "", "", {"1;2"}, false},
        {"A", "a", "", {"A"}, false},
        {"b ;A", "a ;B ;c", "", {"b", "A", "c"}, false},
        {"", "", "   ", {}, false},
        {"", "", "0", {}, true},
        {"", "", " x ", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pose1) + "|" + c.pose2 + "|" + c.primary);
        auto model = ModelOf(QStringLiteral("File\tPose\tPose2\tPrimary\tName\tBackground\tx\n"
                                            "p.jpg\t%1\t%2\t%3\tDesc\tblue\t1\n")
                                 .arg(QLatin1String(c.pose1), QLatin1String(c.pose2), QLatin1String(c.primary)));
        M::Mapping file, pose, primary, name, background;
        file.setImageFilename();
        pose.setImagePose();
        primary.setImagePrimary();
        // This column supplies the image's name, here "Desc", through two settings: it holds image
        // data, and that data is the name.
        name.setProcess(M::ImageData);
        name.setAsName();
        background.setImageBackground();
        model->setMapping(0, file);
        model->setMapping(1, pose);
        // Both pose columns use the same mapping, and their poses are gathered into one list in
        // column order.
        model->setMapping(2, pose);
        model->setMapping(3, primary);
        model->setMapping(4, name);
        model->setMapping(5, background);
        ImportPlan plan = buildImportPlan(*model, {}, nullptr);
        // Entered by hand, as no preparation has run here. The cell's text "blue" is the key, and
        // the image receives the value "blue.png".
        plan.backgroundCodes.insert(QStringLiteral("blue"), QStringLiteral("blue.png"));
        const RowImageSpecs rowImages = rowImageSpecs(*model, 0, plan, SubjectRow);
        ASSERT_EQ(rowImages.subjectImages.size(), 1);
        const ImageSpec& named = rowImages.subjectImages[0];
        EXPECT_EQ(named.poses, c.poses);
        EXPECT_EQ(named.primary, c.isPrimary);
        EXPECT_EQ(named.filename, "p.jpg");
        EXPECT_EQ(named.name, "Desc");
        EXPECT_EQ(named.background, "blue.png");
    }
}

TEST(RowImageSpecsTest, TheRowKindChoosesTheListAndEveryFileCellNamesAnImage)
{
    // The second row has an empty first file cell and no background, which the last check relies
    // on.
    auto model = ModelOf(QStringLiteral("A,B,Background\na.jpg,b.jpg,unknown\n,c.jpg,\n"));
    M::Mapping file, background;
    file.setImageFilename();
    background.setImageBackground();
    model->setMapping(0, file);
    model->setMapping(1, file);
    model->setMapping(2, background);
    const ImportPlan plan = buildImportPlan(*model, {}, nullptr);
    // The cell's text can be read even though the plan holds no code for it.
    EXPECT_EQ(rowBackgroundText(*model, 0, plan), "unknown");
    struct Case {
        ImportRowKind kind;
        // Pointer to the list that this kind of row must fill, so one loop body can check all four
        // kinds.
        QList<ImageSpec> RowImageSpecs::*list;
    };
    for (const Case& c : {Case{SubjectRow, &RowImageSpecs::subjectImages}, Case{FamilyRow, &RowImageSpecs::familyImages},
                          Case{FolderRow, &RowImageSpecs::folderImages}, Case{JobRow, &RowImageSpecs::jobImages}}) {
        SCOPED_TRACE(int(c.kind));
        const RowImageSpecs rowImages = rowImageSpecs(*model, 0, plan, c.kind);
        const QList<ImageSpec>& images = rowImages.*c.list;
        ASSERT_EQ(images.size(), 2);
        EXPECT_EQ(images[0].filename, "a.jpg");
        EXPECT_EQ(images[1].filename, "b.jpg");
        // A background text the preparation never saw gives no code.
        EXPECT_TRUE(images[0].background.isEmpty());
        // The sum over all four lists is still 2, so the other three are empty.
        EXPECT_EQ(rowImages.subjectImages.size() + rowImages.familyImages.size() + rowImages.folderImages.size() +
                      rowImages.jobImages.size(),
                  2);
    }
    // An empty file cell names no image, which leaves c.jpg alone.
    EXPECT_EQ(rowImageSpecs(*model, 1, plan, SubjectRow).subjectImages.size(), 1);
}

} // namespace
