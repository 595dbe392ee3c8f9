// A new job from a yearbook CD that the program's own yearbook writer made, over a job file
// and an SQL job: folders, subjects, fields and values, pictures, and a missing picture.

#include "export/exportrun.h"
#include "export/exportwriter.h"
#include "export/ruroimport.h"
#include "export/yearbookexport.h"
#include "foundation/options.h"
#include "imaging/orientedjpeg.h"
#include "labjob.h"
#include "support/answeringprompt.h"
#include "support/scripteddialogs.h"

#include <QFile>

using namespace exporttest;

namespace {

// The SQL job chooser answered with a new job's path; the name it proposed is kept.
class NewSqlJobDialogs : public testsupport::UnexpectedDocumentDialogs {
public:
    // `path` works both ways: it comes in holding the proposed name and goes out holding the
    // answer, so the proposal has to be copied before the answer overwrites it.
    bool ChooseSqlJob(QWidget*, const QString&, bool isNew, CStringW& path, NewJobParameters*,
                      const std::function<bool()>&) override
    {
        EXPECT_TRUE(isNew);
        proposed = QString::fromStdU16String(path);
        path = u"SQL:Ruro";
        return true;
    }
    QString proposed;
};

// Each test starts from a CD that SetUp exports from one job, and imports it into a second, still
// unopened document of the same store kind. Tests may alter the CD's files before the import,
// since SetUp writes them anew each time.
class RuroImport : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp before anything is made; GoogleTest then leaves out the test
        // body but still runs TearDown, which copes with null pointers.
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<LabJob>(GetParam());
        // Export settings are changed only after LabJob exists, because its constructor resets
        // them all to defaults.
        GetExportSettings().WhatImages = 2;
        GetExportSettings().DOSFilenames = false;
        const CObjectID grade2 = m_job->Document().AddFolder(CObjectID(), u"Grade 2", CDetailsValues());
        m_job->AddImage(m_job->AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("77"),
                                          QStringLiteral("5")));
        // The order of adding matters: pictures are numbered across folders, so Ann gets 0001 in
        // "01Class 1", while Bob and Cid get 0002 and 0003 in "02Grade 2". The tests name these
        // files directly.
        m_job->AddImage(m_job->AddSubjectIn(grade2, QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("78")));
        m_job->AddImage(m_job->AddSubjectIn(grade2, QStringLiteral("Cid"), QStringLiteral("Sun"), QStringLiteral("79")));
        CExport exportObject(&m_job->Document());
        exportObject.SetNameFields(m_job->Field(QStringLiteral("Last")), m_job->Field(QStringLiteral("First")));
        exportObject.idField = m_job->Field(QStringLiteral("ID"));
        exportObject.schoolName = QStringLiteral("Hill School");
        exportObject.subfolder = QStringLiteral("cd");
        // The index counts from zero, so this is the second definition in the file; `at` throws if
        // there are fewer.
        const std::shared_ptr<CExportType> type = m_job->SampleType(1, QStringLiteral("yearbook.xml"));
        std::unique_ptr<CExportTo> writer = CreateExportWriter(*type, exportObject);
        bool stop = false;
        ASSERT_TRUE(RunExportWriter(m_job->Document(), *writer, ExportRunView(), stop));
        m_cd = m_job->Out() + QStringLiteral("/cd/Vol2");

        // The new job is made in the store kind the options name as the default.
        GetOptions().JobTypes = GetParam().kind == CTheDocument::StoreSql ? 2 : 3;
        m_target = std::make_unique<CTheDocument>(GetParam().kind);
    }
    void TearDown() override
    {
        m_target.reset();
        m_job.reset();
    }

    // The subject whose "Lastname" is the name.
    CObjectID SubjectNamed(const QString& last)
    {
        // Looked up in the new job, where the import names the field "Lastname"; the source job
        // calls it "Last".
        const CObjectID field = m_target->GetItemDetailFields().GetByName(QStringLiteral("Lastname")).Id;
        for (const CObjectID& subject : m_target->GetItems())
            if (VariantToQString(m_target->GetItemDetailValue(subject, field)) == last)
                return subject;
        // No match gives an empty id, which a test should rule out before reading the subject's
        // values.
        return CObjectID();
    }

    // Takes the new job's field names, such as "Student ID", not the source job's "ID".
    QString Value(const CObjectID& subject, const QString& field)
    {
        return VariantToQString(
            m_target->GetItemDetailValue(subject, m_target->GetItemDetailFields().GetByName(field).Id));
    }

    std::unique_ptr<LabJob> m_job;
    QString m_cd;
    std::unique_ptr<CTheDocument> m_target;
    // Lives as long as the fixture, so it is there before SetUp and outlasts both documents, which
    // TearDown releases.
    NewSqlJobDialogs m_dialogs;
};

TEST_P(RuroImport, TheCdBecomesANewJobWithItsFoldersSubjectsFieldsAndPictures)
{
    // One picture is missing: Ignore leaves its subject without one.
    ASSERT_TRUE(QFile::remove(m_cd + QStringLiteral("/02Grade 2/0003.jpg")));
    testsupport::AnsweringPrompt prompt(IDIGNORE);
    ASSERT_TRUE(NewFromRuroCd(*m_target, m_cd));

    ASSERT_TRUE(m_target->IsOpen());
    if (GetParam().kind == CTheDocument::StoreSql) {
        EXPECT_EQ(m_dialogs.proposed, QStringLiteral("Hill School")) << "the school's name is proposed";
    }
    EXPECT_EQ(m_target->GetStoreType(), GetParam().kind);
    QStringList folders;
    for (const CObjectID& folder : m_target->GetChildFolders(CObjectID()))
        folders << QString::fromStdU16String(m_target->GetFolderName(folder));
    // Sorted so that the check doesn't depend on the order in which the store lists folders.
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"Class 1", "Grade 2"}));
    // Cid is counted too: ignoring a missing picture drops the picture, not the subject.
    EXPECT_EQ(m_target->GetItems().size(), 3);

    const CObjectID ann = SubjectNamed(QStringLiteral("Lee"));
    ASSERT_FALSE(ann.IsEmpty());
    EXPECT_EQ(Value(ann, QStringLiteral("Firstname")), QStringLiteral("Ann"));
    EXPECT_EQ(Value(ann, QStringLiteral("HomeRoom")), QString());
    EXPECT_EQ(Value(ann, QStringLiteral("Student ID")), QStringLiteral("77")) << "named by the README's definition";
    EXPECT_EQ(Value(ann, QStringLiteral("Grade Level")), QStringLiteral("5"));
    EXPECT_EQ(Value(ann, QStringLiteral("Image Size")), QStringLiteral("Small"));
    EXPECT_EQ(QString::fromStdU16String(m_target->GetFolderName(m_target->GetItemFolder(ann))), QStringLiteral("Class 1"));
    EXPECT_EQ(m_target->GetItemMatchedImages(ann).size(), 1);

    // These are the fields of the job itself, separate from the subject fields checked above.
    const CDetailsFields jobFields = m_target->GetFileDetailFields();
    ASSERT_TRUE(jobFields.HasName(QStringLiteral("School Name")));
    EXPECT_EQ(VariantToQString(m_target->GetJobDetailValues().GetValue(jobFields.GetByName(QStringLiteral("School Name")).Id)),
              QStringLiteral("Hill School"));
    ASSERT_TRUE(jobFields.HasName(QStringLiteral("Lab Name"))) << "an empty value still defines its field";

    // Exactly one question for one missing file, so the other two pictures were found without
    // asking.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("Insert CD containing bitmap image file "))) << prompt.texts[0].toStdString();
    EXPECT_TRUE(m_target->GetItemMatchedImages(SubjectNamed(QStringLiteral("Sun"))).isEmpty());
    // Bob shares Cid's folder, which shows that Ignore affects only the one picture.
    EXPECT_EQ(m_target->GetItemMatchedImages(SubjectNamed(QStringLiteral("Ray"))).size(), 1);
}

TEST_P(RuroImport, AbortKeepsTheSubjectsSoFarAndPicturesNeverComeFromOutsideTheCd)
{
    // A line naming a picture above the CD's folder, before the others.
    QFile index(m_cd + QStringLiteral("/INDEX.TXT"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // Read in full first, because reopening with Truncate empties the file.
    const QByteArray rows = index.readAll();
    index.close();
    const QString outside = m_job->Out() + QStringLiteral("/cd/outside.jpg");
    // The file really exists one level above the CD's folder, so its absence from the job can't be
    // put down to a missing file.
    ASSERT_TRUE(QFile::copy(m_cd + QStringLiteral("/01Class 1/0001.jpg"), outside));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Tab-separated: volume, folder "..", file, class, last name "Out", first name "Side". Being
    // first, this line is reached before Ann's, Bob's and Cid's. The file is opened without text
    // mode, so the line end is written out as \r\n.
    index.write("Vol2\t..\toutside.jpg\tClass 1\tOut\tSide\r\n" + rows);
    index.close();

    testsupport::AnsweringPrompt prompt(IDABORT);
    ASSERT_TRUE(NewFromRuroCd(*m_target, m_cd)) << "a stopped import still made the job";
    // Only "Out" is there: the subject is kept though its picture was refused, and Abort stops the
    // import before the three original lines.
    EXPECT_EQ(m_target->GetItems().size(), 1);
    EXPECT_TRUE(m_target->GetItemMatchedImages(SubjectNamed(QStringLiteral("Out"))).isEmpty());
    // The outside picture raises the same question as a missing one, and after Abort nothing more
    // is asked.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("Insert CD containing bitmap image file ")));
}

// A picture on the CD that a camera held for a portrait comes in upright.
TEST_P(RuroImport, APictureComesInUprightByItsOrientationTag)
{
    const QString path = m_cd + QStringLiteral("/01Class 1/0001.jpg");
    // The replacement keeps the name 0001.jpg, so Ann's line in the index leads to it unchanged.
    ASSERT_TRUE(QFile::remove(path));
    orientedjpeg::WriteJpeg(path, orientedjpeg::Quarters(), 6);
    testsupport::AnsweringPrompt prompt(IDIGNORE);
    ASSERT_TRUE(NewFromRuroCd(*m_target, m_cd));
    const QList<CObjectID> images = m_target->GetItemMatchedImages(SubjectNamed(QStringLiteral("Lee")));
    // Must hold before `first()` below, which needs a list that isn't empty.
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(orientedjpeg::ShowsAs(m_target->Impl().GetThumbnailImage(images.first(), true),
                                      orientedjpeg::Upright(path)));
}

TEST_P(RuroImport, AFolderWithoutAnIndexMakesNoJob)
{
    testsupport::AnsweringPrompt prompt(IDOK);
    // The export's top folder exists but has no index of its own; that lies two levels down, in
    // cd/Vol2.
    EXPECT_FALSE(NewFromRuroCd(*m_target, m_job->Out()));
    EXPECT_FALSE(m_target->IsOpen());
    ASSERT_EQ(prompt.texts.size(), 1);
    // Only the ending is compared, leaving open what the message says before it.
    EXPECT_TRUE(prompt.texts[0].endsWith(QStringLiteral("INDEX.TXT file missing or invalid")));
}

// Runs every test once per store. The store's name becomes the test name's suffix, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, RuroImport, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
