// The yearbook CD and SIMPLEPHOTO writers run over a job file and an SQL job: the CD's text
// files against golden files, its group folders and numbered pictures.

#include "export/exportrun.h"
#include "export/exportto.h"
#include "export/exportwriter.h"
#include "export/yearbookexport.h"
#include "labjob.h"

#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

using namespace exporttest;

namespace {

// Each test body runs once per store kind, so an expected value that depends on the store has to
// be worked out from the job itself, as the README's job number is.
class YearbookExport : public ::testing::TestWithParam<StoreKind> {
protected:
    // The skip returns before a job is made, so a run without a database server leaves m_job null
    // and the test body is not entered.
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<LabJob>(GetParam());
        // The README's date in a known short format.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The CD test runs under this value and expects both pictures of one subject, Bob, to be
        // written.
        GetExportSettings().WhatImages = 2;
    }
    // Called after a skipped SetUp too; resetting the null pointer then does nothing. The default
    // locale belongs to the whole process, so it is put back for the tests that follow.
    void TearDown() override
    {
        m_job.reset();
        QLocale::setDefault(QLocale::system());
    }

    LabJob& Job() { return *m_job; }

    CObjectID Folder(const char16_t* name) { return Job().Document().AddFolder(CObjectID(), name, CDetailsValues()); }

    // Runs the writer of the type; true when the run completed.
    bool Run(const CExportType& type, CExport& exportObject)
    {
        // The writer is made from the type alone, so the test goes through the same choice of
        // writer as a real export. The cast then shows that the choice fell on the yearbook
        // writer.
        std::unique_ptr<CExportTo> writer = CreateExportWriter(type, exportObject);
        auto* yearbook = dynamic_cast<YearbookExportTo*>(writer.get());
        // An ASSERT needs a function returning void, so the failure is recorded with EXPECT and
        // the null pointer is turned away by the check after it.
        EXPECT_TRUE(yearbook);
        if (!yearbook)
            return false;
        // A fixed day keeps text that carries the date equal to its golden file on whatever day
        // the test runs.
        yearbook->SetToday(QDate(2026, 12, 15));
        bool stop = false;
        return RunExportWriter(Job().Document(), *writer, ExportRunView(), stop);
    }

    // Gives each run a fresh export with only the name and ID fields chosen, so a case can add its
    // own subfolder and sources without inheriting those of the case before.
    CExport NamedExport()
    {
        CExport exportObject(&Job().Document());
        exportObject.SetNameFields(Job().Field(QStringLiteral("Last")), Job().Field(QStringLiteral("First")));
        exportObject.idField = Job().Field(QStringLiteral("ID"));
        return exportObject;
    }

    // The path is relative to the job's output folder, in the same form as the names in the
    // expected lists.
    QByteArray Out(const QString& file) const { return ReadAll(m_job->Out() + QLatin1Char('/') + file); }

    std::unique_ptr<LabJob> m_job;
};

// The lines of the index whose image folder column is the group's.
QByteArray RowsOfGroup(const QByteArray& index, const QByteArray& group)
{
    // Splitting at the line feed leaves the carriage return on each line, so adding the line feed
    // again restores the original bytes. The empty piece after the last line end has a single
    // column and is dropped by the size check.
    QByteArray rows;
    for (const QByteArray& line : index.split('\n')) {
        const QList<QByteArray> columns = line.split('\t');
        if (columns.size() > 1 && columns[1] == group)
            rows += line + '\n';
    }
    return rows;
}

// Pictures are numbered through the whole volume, not per folder: Ann has 0001, Bob 0002 and 0003,
// Cid starts the second folder at 0004, and Dee, who is in no folder, comes last with 0005 in
// 00None.
TEST_P(YearbookExport, TheCdHasItsTextFilesAndAFolderPerGroupWithTheNumberedPictures)
{
    const CObjectID grade1 = Folder(u"Grade 1");
    const CObjectID grade2 = Folder(u"Grade 2");
    Job().AddImage(Job().AddSubjectIn(grade1, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1"),
                                      QStringLiteral("Mr Oak")));
    const CObjectID bob = Job().AddSubjectIn(grade1, QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("2"),
                                             QStringLiteral("Mr Oak"));
    Job().AddImage(bob);
    Job().AddImage(bob);
    Job().AddImage(Job().AddSubjectIn(grade2, QStringLiteral("Cid"), QStringLiteral("Sun"), QStringLiteral("3")));
    Job().AddImage(Job().AddSubjectIn(CObjectID(), QStringLiteral("Dee"), QStringLiteral("Fox"), QStringLiteral("4")));
    Job().AddSubjectIn(grade2, QStringLiteral("Eve"), QStringLiteral("Ash"), QStringLiteral("5")); // no picture

    CExportSettings& settings = GetExportSettings();
    settings.LabName = QStringLiteral("North Lab");
    settings.LabContactEmail = QStringLiteral("lab@example.org");
    settings.LabComment = QStringLiteral("Second delivery");
    CExport exportObject = NamedExport();
    exportObject.schoolName = QStringLiteral("Hill School");
    exportObject.subfolder = QStringLiteral("Hill");
    // The home room comes from the folder placeholder and the teacher from the job's Grade field,
    // so both kinds of source are used in one export.
    exportObject.sources[SchoolHomeRoom] = {1, QStringLiteral("{folder}")};
    exportObject.sources[SchoolTeacher] = {2, Job().Field(QStringLiteral("Grade")).toQString()};
    ASSERT_TRUE(Run(*Job().SampleType(0, QStringLiteral("yearbook.xml")), exportObject));

    // Comparing the whole list also shows that nothing else was written, so Eve, who has no
    // picture, adds no file. Both group names are cut to the same "Grade_", and the number in
    // front keeps the two folders apart.
    EXPECT_EQ(Job().Written(),
              (QStringList{"Hill/Vol1/00None/0005.jpg", "Hill/Vol1/00None/00None.TXT", "Hill/Vol1/01Grade_/0001.jpg",
                           "Hill/Vol1/01Grade_/0002.jpg", "Hill/Vol1/01Grade_/0003.jpg",
                           "Hill/Vol1/01Grade_/01Grade_.TXT", "Hill/Vol1/02Grade_/0004.jpg",
                           "Hill/Vol1/02Grade_/02Grade_.TXT", "Hill/Vol1/COPYRIGHT.TXT", "Hill/Vol1/INDEX.TXT",
                           "Hill/Vol1/README.TXT"}));
    const QByteArray index = Out(QStringLiteral("Hill/Vol1/INDEX.TXT"));
    EXPECT_EQ(index, ReadAll(DataDir() + QStringLiteral("/golden/yearbook-index.txt")));
    // The group files need no golden files of their own: each must equal the index rows that name
    // its folder, and the index itself has just been compared.
    for (const char* group : {"00None", "01Grade_", "02Grade_"})
        EXPECT_EQ(Out(QStringLiteral("Hill/Vol1/%1/%1.TXT").arg(QString::fromLatin1(group))), RowsOfGroup(index, group))
            << group;
    // The job number is the job's own file name, which differs between the stores.
    const QString job = QString::fromStdU16String(Job().Document().GetPathName())
                            .section(QRegularExpression(QStringLiteral("[\\\\/:]")), -1);
    EXPECT_EQ(Out(QStringLiteral("Hill/Vol1/README.TXT")),
              ReadAll(DataDir() + QStringLiteral("/golden/yearbook-readme.txt")).replace("@JOB@", job.toUtf8()));
    EXPECT_EQ(Out(QStringLiteral("Hill/Vol1/COPYRIGHT.TXT")),
              ReadAll(DataDir() + QStringLiteral("/golden/yearbook-copyright.txt")));
    // The reader gets the size without the test having to load the whole picture.
    QImageReader reader(Job().Out() + QStringLiteral("/Hill/Vol1/02Grade_/0004.jpg"));
    EXPECT_EQ(reader.size(), QSize(320, 400));
}

TEST_P(YearbookExport, ExtraFieldsLargerGreyPicturesAndUtf8TextFilesFollowTheDefinitionAndSettings)
{
    // The ë takes two bytes in UTF-8 and one in Latin-1, so the index row below shows which
    // encoding was written.
    Job().AddImage(Job().AddSubject(QStringLiteral("Zoë"), QStringLiteral("Lee"), QStringLiteral("77"),
                                    QStringLiteral("5")));
    const std::shared_ptr<CExportType> type = Job().SampleType(1, QStringLiteral("yearbook.xml"));
    // Without a larger size and greyscale in the definition the cases below would prove nothing,
    // so the test ends here if the sample lacks them.
    ASSERT_TRUE(type->HasLargerSize());
    ASSERT_TRUE(type->IsGreyscale());
    const struct {
        bool larger;
        QSize size;
        // Serves as the subfolder, the expected Image Size text and the failure label, so the two
        // runs write to separate folders.
        const char* sizeText;
    } cases[] = {{false, QSize(160, 200), "Small"}, {true, QSize(320, 400), "Large"}};
    for (const auto& c : cases) {
        GetExportSettings().Larger = c.larger;
        GetExportSettings().Utf8TextFiles = true;
        CExport exportObject = NamedExport();
        exportObject.subfolder = QString::fromLatin1(c.sizeText);
        ASSERT_TRUE(Run(*type, exportObject)) << c.sizeText;
        const QString root = QString::fromLatin1(c.sizeText) + QStringLiteral("/Vol2/");
        const QByteArray readme = Out(root + QStringLiteral("README.TXT"));
        // A hex escape takes in every hex digit that follows it. The mark can be joined to this
        // text because "[" is not one; text starting with a digit or a letter from A to F would
        // need a separate literal.
        EXPECT_TRUE(readme.startsWith("\xEF\xBB\xBF[Image Size] = " + QByteArray(c.sizeText) + "\r\n")) << c.sizeText;
        EXPECT_TRUE(readme.contains("[# Fields] = 15\r\n"));
        // Image Size is field 13 and the two extra fields come after it, which makes the 15
        // announced above.
        EXPECT_TRUE(readme.contains("[Field Definition #13] = Image Size\r\n[Field Definition #14] = Student ID\r\n"
                                    "[Field Definition #15] = Grade Level\r\n"));
        // The row has 15 columns to match: six filled up to the first name, six empty ones, then
        // the size in column 13, the ID 77 and the grade 5.
        EXPECT_EQ(Out(root + QStringLiteral("INDEX.TXT")),
                  "\xEF\xBB\xBFVol2\t01Class_\t0001.jpg\tClass 1\tLee\t" + QStringLiteral("Zoë").toUtf8() +
                      "\t\t\t\t\t\t\t" + c.sizeText + "\t77\t5\r\n")
            << c.sizeText;
        EXPECT_TRUE(Out(root + QStringLiteral("01Class_/01Class_.TXT")).startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(Out(root + QStringLiteral("COPYRIGHT.TXT")).startsWith("\xEF\xBB\xBF"));
        const QImage picture(Job().Out() + QLatin1Char('/') + root + QStringLiteral("01Class_/0001.jpg"));
        EXPECT_EQ(picture.size(), c.size) << c.sizeText;
        EXPECT_TRUE(picture.isGrayscale()) << c.sizeText;
    }
}

// Cid has no ID and goes to the 0000 folder, yet his picture keeps its place in the numbering as
// 0003.
TEST_P(YearbookExport, SimplePhotoMakesAFolderPerIdAndNoGroupIndexFiles)
{
    Job().AddImage(Job().AddSubject(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("1001")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("1002")));
    Job().AddImage(Job().AddSubject(QStringLiteral("Cid"), QStringLiteral("Sun"), QString()));
    const std::shared_ptr<CExportType> type = Job().SampleType(2, QStringLiteral("yearbook.xml"));
    ASSERT_EQ(type->GetKind(), CExportType::SimplePhoto);
    // With DOS names (the default) each folder's name is cut to eight characters.
    const struct {
        // The cut turns 0001-1001 into 0001-100 and 0002-1002 into 0002-100. The IDs then look
        // alike, and only the leading number keeps the folders distinct.
        bool dosNames;
        QStringList written;
    } cases[] = {
        {false, {"a/Photos/0000-None/0003.jpg", "a/Photos/0001-1001/0001.jpg", "a/Photos/0002-1002/0002.jpg",
                 "a/Photos/COPYRIGHT.TXT", "a/Photos/INDEX.TXT", "a/Photos/README.TXT"}},
        {true, {"b/Photos/0000-Non/0003.jpg", "b/Photos/0001-100/0001.jpg", "b/Photos/0002-100/0002.jpg",
                "b/Photos/COPYRIGHT.TXT", "b/Photos/INDEX.TXT", "b/Photos/README.TXT"}},
    };
    for (const auto& c : cases) {
        GetExportSettings().DOSFilenames = c.dosNames;
        CExport exportObject = NamedExport();
        exportObject.subfolder = QString::fromLatin1(c.dosNames ? "b" : "a");
        ASSERT_TRUE(Run(*type, exportObject));
        // The second run's list still holds the files of the first, so each case looks only at its
        // own subfolder.
        QStringList written = Job().Written().filter(QRegularExpression(c.dosNames ? "^b/" : "^a/"));
        EXPECT_EQ(written, c.written) << c.dosNames;
    }
    EXPECT_EQ(QImage(Job().Out() + QStringLiteral("/a/Photos/0001-1001/0001.jpg")).size(), QSize(100, 125));
}

// The store's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores and must differ between the stores.
INSTANTIATE_TEST_SUITE_P(Stores, YearbookExport, ::testing::Values(kJobFile, kSqlJob),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
