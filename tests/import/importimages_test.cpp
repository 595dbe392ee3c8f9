#include "controls/importsettingsholder.h"
#include "document/images/imagetypes.h"
#include "import/csvmodel.h"
#include "import/importobjects.h"
#include "import/importplan.h"
#include "import/textimport.h"
#include "import/textimportcommand.h"
#include "importjob.h"
#include "platform/prompt.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>

namespace {

using M = ImportFileModel;
using importtest::ImportJob;

// Answers each box through a function while it lives.
class PromptBy : public PromptService {
public:
    explicit PromptBy(std::function<int(const QString&)> answer)
        : m_answer(std::move(answer)), m_previous(SetPromptService(this)) {}
    ~PromptBy() override { SetPromptService(m_previous); }
    int MessageBox(const QString& text, const QString&, UINT) override
    {
        texts << text;
        return m_answer(text);
    }

    QStringList texts;

private:
    std::function<int(const QString&)> m_answer;
    PromptService* m_previous;
};

// The columns of the files below: a subject's ID, the row kind, family and folder names,
// then the image columns.
const char* const kHeader = "ID,Kind,Family,Folder,File,Pose,Primary,Background,Desc,Proofed\n";

// Images and backgrounds of a text file imported into an SQL job, with real pictures in
// the import folder and the worker running.
class ImportImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImportJob>(importtest::kSqlJob);
        CDetailsFields images;
        images.Add(CDetailsField(CObjectID(), QStringLiteral("Proofed"), DetailTypeYesNo));
        Document().SetImageDetailFields(images);
        m_folder = m_dir.filePath(QStringLiteral("import"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    void TearDown() override
    {
        m_import.reset();
        m_manager.reset();
        m_job.reset();
    }

    CTheDocument& Document() { return m_job->Document(); }

    void Picture(const QString& name, const QColor& colour = Qt::blue)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QDir(m_folder).filePath(name)));
    }
    void Unreadable(const QString& name)
    {
        QFile file(QDir(m_folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    // The file's rows with the header's columns mapped: ID the subjects' key, Kind marking
    // family, folder and job rows.
    std::unique_ptr<ImportFileModel> ModelOf(const QString& rows)
    {
        m_text = QString::fromLatin1(kHeader) + rows;
        QTextStream stream(&m_text);
        auto* csv = new CsvModel;
        csv->setStream(&stream);
        csv->setHasHeader(true);
        auto model = std::make_unique<ImportFileModel>();
        model->setFileModel(csv);
        M::Mapping id, family, folder, file, pose, primary, background, desc, proofed;
        id.setProcess(M::SubjectData);
        id.setAsField(m_job->Field("ID"));
        family.setProcess(M::FamilyData);
        family.setAsName();
        folder.setProcess(M::FolderData);
        folder.setAsName();
        file.setImageFilename();
        pose.setImagePose();
        primary.setImagePrimary();
        background.setImageBackground();
        desc.setProcess(M::ImageData);
        desc.setAsName();
        proofed.setProcess(M::ImageData);
        proofed.setAsField(Document().GetImageDetailFields().GetByName(QStringLiteral("Proofed")).Id);
        const M::Mapping mappings[] = {id, M::Mapping(), family, folder, file, pose, primary, background, desc, proofed};
        for (int column = 0; column < int(std::size(mappings)); ++column)
            model->setMapping(column, mappings[column]);
        model->setUniqueColumn(3, 0);
        model->setRowRule(M::FamilyRule, M::Contains, 1, QStringLiteral("family"));
        model->setRowRule(M::FolderRule, M::Contains, 1, QStringLiteral("folder"));
        model->setRowRule(M::JobRule, M::Contains, 1, QStringLiteral("job"));
        return model;
    }

    // A new import, as each command makes, run up to the return of the driver's call.
    void Start(const ImportFileModel& model)
    {
        m_import.reset();
        m_manager = std::make_unique<DatabaseManager>(&Document());
        m_import = std::make_unique<ImportFile>(m_settings, *m_manager);
        m_import->runImport(m_folder, model, UpdateNonBlank);
    }
    // Until the worker has finished and its progress dialog is released.
    void WaitForTheWorker()
    {
        if (QProgressDialog* progress = m_import->progressDialog()) {
            QSignalSpy released(progress, &QObject::destroyed);
            ASSERT_TRUE(released.wait(30000));
        }
        EXPECT_FALSE(m_import->isImporting());
    }
    void Import(const ImportFileModel& model)
    {
        Start(model);
        WaitForTheWorker();
    }

    QList<CObjectID> Images() { return Document().GetImagesOfType(ImageTypeIndividual); }
    CObjectID ImageNamed(const char* name)
    {
        const QList<CObjectID> found = Document().FindImageByFileName(QString::fromLatin1(name).toStdU16String(),
                                                                      ImageTypeIndividual);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    QStringList Poses(const CObjectID& image)
    {
        QStringList poses;
        for (const CStringW& pose : Document().GetImagePoses(image))
            poses << AsQString(pose);
        return poses;
    }
    bool IsPrimary(const CObjectID& image)
    {
        return Document().IsMatchPrimary(Document().GetImageMatchEntry(image));
    }

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_text;
    std::unique_ptr<ImportJob> m_job;
    ImportSettingsHolder m_settings;
    std::unique_ptr<DatabaseManager> m_manager;
    std::unique_ptr<ImportFile> m_import;
};

TEST_F(ImportImages, StoresEachImageWithItsNameValuesMatchPrimaryPosesAndBackground)
{
    Picture(QStringLiteral("s1.png"), Qt::red);
    Picture(QStringLiteral("s2.jpg"), Qt::green);
    Picture(QStringLiteral("fam.png"), Qt::yellow);
    Picture(QStringLiteral("room.jpg"), Qt::cyan);
    Picture(QStringLiteral("jobpic.jpg"), Qt::magenta);
    Picture(QStringLiteral("green.png"), Qt::green);
    const auto model = ModelOf(QStringLiteral("S1,,Lee,Room 1,s1,1 ;2,x,green,,Yes\n"
                                              "S2,,Lee,Room 1,s2.jpg,,,green,Second,No\n"
                                              ",family,Lee,,fam.png,,,,,\n"
                                              ",folder,,Room 1,room.jpg,,,,,\n"
                                              ",job,,,jobpic.jpg,,,,,\n"));
    ScriptedPrompts prompts;
    Start(*model);
    EXPECT_EQ(m_import->progressDialog()->labelText(), "Importing backgrounds & images");
    WaitForTheWorker();
    EXPECT_TRUE(prompts.asked().empty());

    CTheDocument& document = Document();
    ASSERT_EQ(Images().size(), 5);
    const CObjectID s1 = ImageNamed("s1"), second = ImageNamed("Second");
    EXPECT_EQ(m_job->MatchOf(s1), "subject S1");
    EXPECT_EQ(m_job->MatchOf(second), "subject S2");
    EXPECT_EQ(m_job->MatchOf(ImageNamed("fam")), "family Lee");
    EXPECT_EQ(m_job->MatchOf(ImageNamed("room")), "folder Room 1");
    EXPECT_EQ(m_job->MatchOf(ImageNamed("jobpic")), "none");
    EXPECT_TRUE(IsPrimary(s1));
    EXPECT_FALSE(IsPrimary(second));
    EXPECT_EQ(Poses(s1), QStringList({"1", "2"}));
    EXPECT_TRUE(Poses(second).isEmpty());

    // Yes/No stays a Yes/No value.
    const CObjectID proofed = document.GetImageDetailFields().GetByName(QStringLiteral("Proofed")).Id;
    const VARIANT yes = document.GetImageDetailValue(s1, proofed);
    ASSERT_EQ(yes.vt, VT_BOOL);
    EXPECT_NE(yes.boolVal, 0);
    const VARIANT no = document.GetImageDetailValue(second, proofed);
    ASSERT_EQ(no.vt, VT_BOOL);
    EXPECT_EQ(no.boolVal, 0);

    // One background, by the code of its file name, on for both images that name it.
    ASSERT_EQ(document.GetBackgrounds().size(), 1);
    const CObjectID green = document.GetBackgrounds().first();
    EXPECT_EQ(AsQString(document.GetBackgroundCode(green)), "green.png");
    for (const CObjectID& image : {s1, second}) {
        EXPECT_EQ(document.GetImageBackgroundId(image), green);
        EXPECT_TRUE(document.IsImageBackgroundOn(image));
    }
    EXPECT_TRUE(document.GetImageBackgroundId(ImageNamed("fam")).IsEmpty());

    // A second import of the file, after reopening, adds nothing.
    m_job->Reopen();
    Import(*ModelOf(QStringLiteral("S1,,Lee,Room 1,s1,1 ;2,x,green,,Yes\n"
                                   "S2,,Lee,Room 1,s2.jpg,,,green,Second,No\n"
                                   ",family,Lee,,fam.png,,,,,\n"
                                   ",folder,,Room 1,room.jpg,,,,,\n"
                                   ",job,,,jobpic.jpg,,,,,\n")));
    EXPECT_EQ(Images().size(), 5);
    EXPECT_EQ(Document().GetBackgrounds().size(), 1);
    EXPECT_EQ(Document().GetItems().size(), 2);
}

// Ten rows name one missing background: it is searched and asked about once, and Ignore
// leaves all ten images without a background. A row that made no subject brings no image
// and asks nothing.
TEST_F(ImportImages, OneBackgroundReferenceIsSearchedOnceAndARowWithoutSubjectAsksNothing)
{
    QString rows;
    for (int n = 1; n <= 10; ++n) {
        Picture(QStringLiteral("p%1.jpg").arg(n));
        rows += QStringLiteral("S%1,,,,p%1.jpg,,,gone,,\n").arg(n);
    }
    rows += QStringLiteral(",,,,nowhere.jpg,,,,,\n");
    ScriptedPrompts prompts;
    prompts.answer(IDIGNORE);
    Import(*ModelOf(rows));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, "Unable to find background 'gone'.");
    ASSERT_EQ(Images().size(), 10);
    for (const CObjectID& image : Images()) {
        EXPECT_TRUE(Document().GetImageBackgroundId(image).IsEmpty());
        EXPECT_FALSE(Document().IsImageBackgroundOn(image));
    }
    EXPECT_TRUE(Document().GetBackgrounds().isEmpty());
}

TEST_F(ImportImages, AbortInTheSecondMissingFileQuestionStoresNoPicture)
{
    Picture(QStringLiteral("blue.png"));
    Picture(QStringLiteral("s1.jpg"));
    const auto model = ModelOf(QStringLiteral("S1,,,,s1.jpg,,,blue,,\nS2,,,,gone2.jpg,,,blue,,\n"
                                              "S3,,,,gone3.jpg,,,blue,,\n"));
    ScriptedPrompts prompts;
    prompts.answer({IDIGNORE, IDABORT});
    Start(*model);
    // Nothing was handed to the worker and the progress dialog is gone at once.
    EXPECT_FALSE(m_import->isImporting());
    EXPECT_EQ(m_import->progressDialog(), nullptr);
    EXPECT_FALSE(Document().IsBusy());
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.asked().size(), 2u);
    EXPECT_TRUE(Images().isEmpty());
    EXPECT_TRUE(Document().GetBackgrounds().isEmpty());
    // The rows of the other steps stay.
    EXPECT_EQ(Document().GetItems().size(), 3);
}

// A picture that does not load is asked about through the worker: Retry loads it again,
// Ignore skips it, and the next picture is stored.
TEST_F(ImportImages, AnUnreadablePictureIsAskedAboutAndIgnored)
{
    Unreadable(QStringLiteral("bad.jpg"));
    Picture(QStringLiteral("good.png"));
    ScriptedPrompts prompts;
    prompts.answer({IDRETRY, IDIGNORE});
    Import(*ModelOf(QStringLiteral("S1,,,,bad.jpg,,,,,\nS2,,,,good.png,,,,,\n")));
    ASSERT_EQ(prompts.asked().size(), 2u);
    const QString bad = QFileInfo(QDir(m_folder).filePath(QStringLiteral("bad.jpg"))).canonicalFilePath();
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Unable to load image '%1'.").arg(bad));
    EXPECT_EQ(prompts.asked()[0].caption, "Import File");
    EXPECT_EQ(prompts.asked()[0].style, UINT(MB_ABORTRETRYIGNORE | MB_ICONWARNING));
    ASSERT_EQ(Images().size(), 1);
    EXPECT_EQ(m_job->MatchOf(ImageNamed("good")), "subject S2");
}

// While the worker runs or waits for an answer the import is the document's busy object:
// the job cannot be closed and the import cannot start again; once it has finished it can.
TEST_F(ImportImages, TheJobStaysOpenWhileTheWorkerRunsOrAsks)
{
    Unreadable(QStringLiteral("bad.jpg"));
    Picture(QStringLiteral("good.png"));
    auto busy = std::make_unique<CImportTextFile>(Document());
    ImportFile& import = busy->GetImport();
    Document().SetBusyObject(std::move(busy));
    bool refusedWhileAsking = false;
    PromptBy prompt([&](const QString&) {
        refusedWhileAsking = Document().IsBusy() && !Document().CloseFile() && Document().IsOpen() &&
                             !Document().UpdateCommand(34925).value_or(true);
        return IDIGNORE;
    });
    import.runImport(m_folder, *ModelOf(QStringLiteral("S1,,,,bad.jpg,,,,,\nS2,,,,good.png,,,,,\n")), UpdateNonBlank);
    // The driver's call has returned; the pictures are still to come.
    EXPECT_TRUE(Document().IsBusy());
    EXPECT_FALSE(Document().CloseFile());
    // Nor is another job opened in its place.
    EXPECT_FALSE(Document().OpenFile(m_dir.filePath(QStringLiteral("other.wkz")).toStdU16String(), 0));
    EXPECT_TRUE(Document().IsOpen());
    EXPECT_EQ(Document().GetStoreType(), CTheDocument::StoreSql);
    QSignalSpy released(import.progressDialog(), &QObject::destroyed);
    ASSERT_TRUE(released.wait(30000));
    EXPECT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(refusedWhileAsking);
    EXPECT_FALSE(Document().IsBusy());
    EXPECT_EQ(Images().size(), 1);
    EXPECT_TRUE(Document().UpdateCommand(34925).value_or(false));
}

// The owner of an image may be deleted while the worker loads its picture: the image is
// still added, matched to nothing.
TEST_F(ImportImages, AnImageWhoseOwnerWasDeletedMeanwhileStaysUnmatched)
{
    Picture(QStringLiteral("s1.jpg"));
    Picture(QStringLiteral("s2.jpg"));
    ScriptedPrompts prompts;
    Start(*ModelOf(QStringLiteral("S1,,,,s1.jpg,,x,,,\nS2,,,,s2.jpg,,,,,\n")));
    Document().RemoveItem(m_job->SubjectsWithId(QStringLiteral("S1")).value(0));
    WaitForTheWorker();
    ASSERT_EQ(Images().size(), 2);
    EXPECT_EQ(m_job->MatchOf(ImageNamed("s1")), "none");
    EXPECT_EQ(m_job->MatchOf(ImageNamed("s2")), "subject S2");
}

// A result the job refuses (a description longer than the job keeps) is reported once; the
// worker stops and the results after it are dropped.
TEST_F(ImportImages, AStoreFailureIsReportedOnceAndStopsTheWorker)
{
    for (int n = 1; n <= 3; ++n)
        Picture(QStringLiteral("p%1.jpg").arg(n));
    const QString tooLong(300, QLatin1Char('d'));
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    Import(*ModelOf(QStringLiteral("S1,,,,p1.jpg,,,,%1,\nS2,,,,p2.jpg,,,,,\nS3,,,,p3.jpg,,,,,\n").arg(tooLong)));
    ASSERT_EQ(prompts.asked().size(), 1u);
    // The words say what was not saved; the server's own text, naming the column, is under Details.
    EXPECT_FALSE(prompts.asked()[0].text.contains(QStringLiteral("MySQL Error"))) << prompts.asked()[0].text.toStdString();
    EXPECT_TRUE(prompts.asked()[0].details.contains(QStringLiteral("Name"))) << prompts.asked()[0].details.toStdString();
    EXPECT_TRUE(Images().isEmpty());
    EXPECT_FALSE(Document().IsBusy());
}

TEST_F(ImportImages, NoImageColumnsStartTheWorkerWithNothingAndReleaseTheDialog)
{
    auto model = ModelOf(QStringLiteral("S1,,,,,,,,,\n"));
    for (int column = 4; column < model->columnCount(); ++column)
        model->setMapping(column, M::Mapping());
    Start(*model);
    ASSERT_NE(m_import->progressDialog(), nullptr);
    EXPECT_TRUE(m_import->progressDialog()->labelText().isEmpty());
    WaitForTheWorker();
    EXPECT_EQ(Document().GetItems().size(), 1);
}

TEST_F(ImportImages, ImageProxiesAndObjectsByKind)
{
    DatabaseManager manager(&Document());
    for (int kind : {0, 1, 5, 6})
        EXPECT_TRUE(manager.GetObject({kind, CObjectID(u"1")}).isNull()) << kind;
    const CObjectID subject = m_job->AddSubject(QStringLiteral("S1"));
    EXPECT_EQ(manager.GetObject({3, subject}), manager.GetSubject(subject));

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const CObjectID id = manager.GetJob()->AddImageFile(QStringLiteral("/lab/IMG_7.final.jpg"),
                                                        QStringLiteral("IMG_7"), picture, QString(), CObjectID());
    const QSharedPointer<marovane::Image> image = manager.GetImage(id);
    EXPECT_EQ(manager.GetImage(id), image);
    EXPECT_EQ(image->GetObjectType(), 5);
    EXPECT_EQ(image->GetObjectID(), id);
    EXPECT_EQ(manager.GetJob()->FindImagesByFileName(QStringLiteral("IMG_7")), QList<CObjectID>{id});
    EXPECT_GT(manager.GetJob()->GetDraftImageSize(), 0);

    // A code no background has: no background, but replacement switched on.
    image->SetBackground(QStringLiteral("nope.png"));
    EXPECT_TRUE(Document().GetImageBackgroundId(id).IsEmpty());
    EXPECT_TRUE(Document().IsImageBackgroundOn(id));
    const CObjectID sky = manager.GetJob()->AddBackground(QStringLiteral("/lab/sky.png"), QStringLiteral("sky.png"),
                                                          picture, QStringLiteral("KEY-SKY"));
    image->SetBackground(QStringLiteral("sky.png"));
    EXPECT_EQ(Document().GetImageBackgroundId(id), sky);

    manager.GetSubject(subject)->MatchImage(id.text());
    image->SetPose(QStringLiteral("B"));
    image->MakePrimary();
    EXPECT_EQ(Poses(id), QStringList({"B"}));
    EXPECT_TRUE(IsPrimary(id));
}

// The progress dialog while the pictures come in, held open by a question of the worker.
TEST_F(ImportImages, ProgressScreenshot)
{
    Picture(QStringLiteral("blue.png"));
    Unreadable(QStringLiteral("bad.jpg"));
    for (int n = 1; n <= 3; ++n)
        Picture(QStringLiteral("p%1.jpg").arg(n));
    QString label;
    PromptBy prompt([&](const QString&) {
        QProgressDialog* progress = m_import->progressDialog();
        progress->show();
        progress->resize(420, progress->sizeHint().height());
        QCoreApplication::processEvents();
        label = progress->labelText();
        testsupport::SaveScreenshot(*progress, QStringLiteral("textimport-images-progress"));
        return IDIGNORE;
    });
    Import(*ModelOf(QStringLiteral("S1,,,,p1.jpg,,,blue,,\nS2,,,,p2.jpg,,,blue,,\nS3,,,,bad.jpg,,,blue,,\n"
                                   "S4,,,,p3.jpg,,,blue,,\n")));
    EXPECT_EQ(label, "Importing backgrounds & images");
    EXPECT_EQ(Images().size(), 3);
}

} // namespace
