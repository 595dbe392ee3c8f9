#include "document/core/auxiliary.h"
#include "document/store/documentevents.h"
#include "document/store/matchevents.h"
#include "document/core/documentsql.h"
#include "foundation/base64.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "platform/variant.h"
#include "sql/sqlite.h"
#include "sqljobfixture.h"
#include "imaging/picturehelpers.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using sqljobtest::SqlJobTest;

namespace {

CStringW Path(const char16_t* text) { return CStringW(text); }

CNewImageInfo PictureInfo(int width, int height, const char16_t* path)
{
    CNewImageInfo info;
    info.Bitmap = picturetest::Make(picturetest::Pattern(width, height));
    info.Path = path;
    return info;
}

class SqlJobLifecycleTest : public SqlJobTest {
protected:
    // A new job of the name on a document of its own; the document stays with the test.
    CTheDocument& NewJob(const char16_t* name, const NewJobParameters* parameters = nullptr)
    {
        m_documents.push_back(MakeDocument());
        CStringW path = CStringW(u"SQL:") + name;
        EXPECT_TRUE(m_documents.back()->NewFile(&path, 0, parameters, false));
        return *m_documents.back();
    }

    void TearDown() override
    {
        m_documents.clear();
        SqlJobTest::TearDown();
    }

    std::vector<std::unique_ptr<CTheDocument>> m_documents;
};

TEST_F(SqlJobLifecycleTest, NewJobGetsARowWithAKeyAndReopensByItsPathWithItsNotes)
{
    CTheDocument& first = NewJob(u"Spring 2024");
    const CStringW key = first.GetJobKey();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[2-9A-HJ-NP-Z]{8}$")).match(QString::fromStdU16String(key)).hasMatch());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Jobs"), "1");
    EXPECT_EQ(Single("SELECT JobKey FROM Jobs"), QString::fromStdU16String(key).toStdString());
    EXPECT_EQ(first.GetPathName(), u"SQL:Spring 2024:" + key);
    EXPECT_EQ(first.GetTitle(), Path(u"Spring 2024"));
    EXPECT_TRUE(first.IsOpen());
    EXPECT_FALSE(first.IsReadOnly());

    const CStringW notes = u"Grüße aus Köln — 写真 ✓";
    first.SetJobNotes(notes);
    EXPECT_TRUE(first.CloseFile());
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(first.GetPathName().empty());

    // Another workstation opens it by its key alone, whatever name the path carries.
    auto second = MakeDocument(m_db->Connect());
    EventLog events;
    second->Subscribe(&events);
    ASSERT_TRUE(second->OpenFile(u"SQL:Another name:" + key, 9));
    EXPECT_EQ(second->GetJobName(), Path(u"Spring 2024"));
    EXPECT_EQ(second->GetJobNotes(), notes);
    EXPECT_EQ(events.names, QStringList({"FileOpenEvent", "QueuesSelectedEvent"}));
    EXPECT_FALSE(second->IsReadOnly());

    second->SetJobNotes(CStringW());
    EXPECT_EQ(Single("SELECT Notes FROM Jobs"), "NULL");
    EXPECT_TRUE(second->GetJobNotes().empty());
}

TEST_F(SqlJobLifecycleTest, OpenFileWithoutAKeyOpensNothing)
{
    NewJob(u"Spring 2024");
    auto other = MakeDocument(m_db->Connect());
    EXPECT_FALSE(other->OpenFile(u"SQL:Spring 2024", 9));
    EXPECT_FALSE(other->IsOpen());
    EXPECT_FALSE(other->OpenFile(u"SQL:Spring 2024:ZZZZZZZZ", 9));
    EXPECT_FALSE(other->IsOpen());
}

TEST_F(SqlJobLifecycleTest, NewFileWithoutParametersStoresNullScopeAndAnActivePrepaidJob)
{
    CTheDocument& document = NewJob(u"Plain");
    EXPECT_EQ(Single("SELECT CONCAT_WS(',',IFNULL(SeasonID,'-'),IFNULL(WorkspaceID,'-'),IFNULL(AccountID,'-'),"
                     "IFNULL(OfferID,'-'),IFNULL(Auxiliary,'-'),IsPrePaid,IsActive,LENGTH(JobGID)) FROM Jobs"),
              "-,-,-,-,-,1,1,22");
    EXPECT_EQ(document.GetJobGID(), Single("SELECT JobGID FROM Jobs"));
}

TEST_F(SqlJobLifecycleTest, NewFileTakesTheGivenKeyScopeAndFlagsButNotTheKeyOfThePath)
{
    m_db->Exec("INSERT INTO Seasons (SeasonKey) VALUES ('s')");
    m_db->Exec("INSERT INTO Workspaces (WorkspaceKey) VALUES ('w')");
    GetOptions().PrimaryIsFirst = true;
    NewJobParameters parameters;
    parameters[u"FILEKEY"] = VariantFromQString(QStringLiteral("K7P2M9QX"));
    parameters[u"GlobalID"] = VariantFromQString(QStringLiteral("abc"));
    parameters[u"Season"] = VariantFromI4(1);
    parameters[u"Workspace"] = VariantFromQString(QStringLiteral("1"));
    parameters[u"Active"] = VariantFromBool(false);
    auto document = MakeDocument();
    CStringW path = u"SQL:New Job:AAAAAAAA";
    ASSERT_TRUE(document->NewFile(&path, 0, &parameters, false));
    EXPECT_EQ(Single("SELECT CONCAT_WS(',',JobKey,JobGID,Name,SeasonID,WorkspaceID,IsActive,IsPrimaryImageFirst) "
                     "FROM Jobs"),
              "K7P2M9QX,abc,New Job,1,1,0,1");
    EXPECT_TRUE(document->IsPrimaryImageFirst());
    // A stored id that is not 22 characters long answers the digest id of the text.
    EXPECT_EQ(document->GetJobGID(), GidFromText(QStringLiteral("abc")));
    EXPECT_EQ(document->GetJobGID().size(), 22u);
}

TEST_F(SqlJobLifecycleTest, NullPathDoesNothing)
{
    auto document = MakeDocument();
    EXPECT_TRUE(document->NewFile(nullptr, 0, nullptr, false));
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Jobs"), "0");
}

TEST_F(SqlJobLifecycleTest, NewFileCopiesTheMostSpecificDefaultsOfItsScope)
{
    m_db->Exec("INSERT INTO Seasons (SeasonKey) VALUES ('s1'),('s2')");
    m_db->Exec("INSERT INTO Workspaces (WorkspaceKey) VALUES ('w1')");
    m_db->Exec("INSERT INTO Accounts (AccountKey) VALUES ('a1')");
    // Individual images: any season, this season, another season, this season and workspace.
    m_db->Exec("INSERT INTO ImageTrims (SeasonID,WorkspaceID,ImageType,IsOn,X,Y) VALUES "
               "(NULL,NULL,-2,1,10,10),(1,NULL,-2,1,20,20),(2,1,-2,1,30,30),(1,1,-2,1,40,40),"
               "(NULL,NULL,-1,1,50,50)");
    // Group images: only an any-season guide; an account row is never copied.
    m_db->Exec("INSERT INTO HeadGuides (SeasonID,WorkspaceID,AccountID,ImageType,IsOn,X,Y,Top,Bottom,Center) VALUES "
               "(NULL,NULL,NULL,-1,1,0.4,0.1,80,190,290),(1,NULL,1,-2,1,0.5,0.2,80,190,290)");
    m_db->Exec("INSERT INTO AsTags (SeasonID,WorkspaceID,Type,Code) VALUES (NULL,NULL,1,'any'),(1,NULL,1,'season'),"
               "(NULL,NULL,2,'two'),(1,1,3,'three'),(2,NULL,4,'other')");
    GetOptions().MonitorMismatched = true;

    NewJobParameters parameters;
    parameters[u"Season"] = VariantFromI4(1);
    parameters[u"Workspace"] = VariantFromI4(1);
    parameters[u"Account"] = VariantFromI4(1);
    CTheDocument& document = NewJob(u"Scoped", &parameters);
    const int job = Store(document).GetJobId();
    const std::string of = " WHERE JobID=" + std::to_string(job);

    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(ImageType,':',X) ORDER BY ImageType) FROM ImageTrims" + of), "-2:40,-1:50");
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(ImageType,':',X) ORDER BY ImageType) FROM HeadGuides" + of), "-1:0.4");
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(CONCAT(Type,':',Code) ORDER BY Type) FROM AsTags" + of), "1:season,2:two,3:three");
    EXPECT_EQ(Single("SELECT IntegerValue FROM JobSettings WHERE KeyName='MonitorMismatched' AND JobID=" +
                     std::to_string(job)),
              "1");
}

TEST_F(SqlJobLifecycleTest, NewFileWithoutDefaultsInItsScopeCopiesNothing)
{
    CTheDocument& document = NewJob(u"Bare");
    EXPECT_TRUE(document.IsOpen());
    EXPECT_EQ(Single("SELECT (SELECT COUNT(*) FROM ImageTrims)+(SELECT COUNT(*) FROM HeadGuides)+"
                     "(SELECT COUNT(*) FROM AsTags)+(SELECT COUNT(*) FROM JobSettings)"),
              "0");
}

TEST_F(SqlJobLifecycleTest, AFailingNewFileLeavesNoHalfCreatedJob)
{
    m_db->Exec("INSERT INTO ImageTrims (ImageType,IsOn,X,Y) VALUES (-2,1,1,1)");
    GetOptions().MonitorMismatched = true;
    // A folder below a plain file cannot be made, so the auxiliary file cannot be created,
    // after the job's rows have been written.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NewJobParameters parameters;
    parameters[u"AuxiliaryName"] = VariantFromQString(QStringLiteral("job"));
    parameters[u"AuxiliaryPath"] = VariantFromQString(m_dir.filePath(QStringLiteral("blocker/sub")));
    auto document = MakeDocument();
    CStringW path = u"SQL:Doomed";
    try {
        document->NewFile(&path, 0, &parameters, false);
        ADD_FAILURE() << "NewFile succeeded";
    } catch (const CMyException& error) {
        EXPECT_EQ(error.code, E_CANNOT_CREATE_AUXILIARY);
        EXPECT_TRUE(QString::fromLatin1(error.what()).startsWith(QStringLiteral("Cannot create auxiliary file: ")));
    }
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(Single("SELECT (SELECT COUNT(*) FROM Jobs)+(SELECT COUNT(*) FROM ImageTrims WHERE JobID IS NOT NULL)+"
                     "(SELECT COUNT(*) FROM JobSettings)"),
              "0");

    // The store is usable afterwards.
    parameters.clear();
    ASSERT_TRUE(document->NewFile(&path, 0, &parameters, false));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Jobs"), "1");
}

TEST_F(SqlJobLifecycleTest, NewJobWithAnAuxiliaryFileMakesItAndReopensWithIt)
{
    m_db->Exec("INSERT INTO SubSamples (Type,Description,IsDefault) VALUES (-2,'small',0),(-2,'default',1),(-1,'g',0)");
    m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,320,80),(2,640,85),(2,160,70),(3,1024,90)");
    const QString folder = m_dir.filePath(QStringLiteral("aux"));
    m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + folder.toStdString() + "/@+')");
    NewJobParameters parameters;
    parameters[u"AuxiliaryName"] = VariantFromQString(QStringLiteral("spring"));
    parameters[u"AuxiliaryPath"] = VariantFromQString(folder + QStringLiteral("/@+"));
    CTheDocument& document = NewJob(u"Spring", &parameters);
    const QString file = folder + QStringLiteral("/Spring/spring.auxiliary");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Single("SELECT Auxiliary FROM Jobs"), "spring");
    const auto individual = std::vector<CTheDocumentSQL::ImageSize>{{160, 70}, {640, 85}};
    EXPECT_EQ(Store(document).GetImageSizes(-2), individual);
    EXPECT_EQ(Store(document).GetImageSizes(-1), (std::vector<CTheDocumentSQL::ImageSize>{{1024, 90}}));
    const CStringW key = document.GetJobKey();
    document.CloseFile();

    auto reopened = MakeDocument(m_db->Connect());
    ASSERT_TRUE(reopened->OpenFile(u"SQL::" + key, 9));
    EXPECT_TRUE(Store(*reopened).HasAuxiliary());
    EXPECT_EQ(QString::fromStdU16String(Store(*reopened).GetAuxiliaryPath()), file);
    EXPECT_EQ(Store(*reopened).GetImageSizes(-2), individual);
}

TEST_F(SqlJobLifecycleTest, AMissingAuxiliaryFileIsAskedAbout)
{
    m_db->Exec("INSERT INTO Jobs (JobKey,Name,Auxiliary) VALUES ('K7P2M9QX','Lost','gone')");
    auto document = MakeDocument();
    {
        ScriptedPrompts prompts;
        prompts.answer(IDNO);
        EXPECT_FALSE(document->OpenFile(u"SQL:Lost:K7P2M9QX", 9));
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text,
                  QStringLiteral("Cannot find auxiliary file: gone.auxiliary\n\nDo you want to continue without it?"));
        EXPECT_EQ(prompts.asked()[0].style & MB_TYPEMASK, MB_YESNO);
        EXPECT_FALSE(document->IsOpen());
    }
    {
        ScriptedPrompts prompts;
        prompts.answer(IDYES);
        EXPECT_TRUE(document->OpenFile(u"SQL:Lost:K7P2M9QX", 9));
        EXPECT_FALSE(Store(*document).HasAuxiliary());
        EXPECT_EQ(Store(*document).GetAuxiliaryName(), CStringW(u"gone"));
        EXPECT_EQ(Store(*document).OpenAuxiliary(true, false), nullptr);
    }
    {
        ScriptedPrompts prompts; // flag 0x10: nothing is asked
        EXPECT_TRUE(document->ReopenFile(9 | 0x10));
        EXPECT_TRUE(prompts.asked().empty());
    }
}

TEST_F(SqlJobLifecycleTest, AnAuxiliaryFileThatCannotBeOpenedIsAskedAbout)
{
    const QString folder = m_dir.filePath(QStringLiteral("aux"));
    QDir().mkpath(folder);
    // A folder of the file's name is found but never opens as a database.
    QDir().mkpath(folder + QStringLiteral("/broken.auxiliary"));
    m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + folder.toStdString() + "')");
    m_db->Exec("INSERT INTO Jobs (JobKey,Name,Auxiliary) VALUES ('K7P2M9QX','Broken','broken')");
    auto document = MakeDocument();
    ScriptedPrompts prompts;
    prompts.answer(IDNO);
    EXPECT_FALSE(document->OpenFile(u"SQL::K7P2M9QX", 9));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("Cannot open auxiliary file: broken.auxiliary")));
}

struct MonitorCase {
    const char* row; // the JobSettings row, or none
    int option;
    bool expected;
};

void PrintTo(const MonitorCase& c, std::ostream* out)
{
    *out << (c.row ? "with job row" : "without job row") << ", option " << c.option;
}

class MonitorMismatchedTest : public SqlJobLifecycleTest, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(MonitorMismatchedTest, TheJobSettingOverridesTheOption)
{
    const MonitorCase& c = GetParam();
    m_db->Exec("INSERT INTO Jobs (JobKey,Name) VALUES ('K7P2M9QX','Job')");
    m_db->Exec("INSERT INTO JobSettings (JobID,KeyName,TextValue) VALUES (1,'Other','x'),(1,'monitormismatched',NULL)");
    if (c.row)
        m_db->Exec(c.row);
    GetOptions().MonitorMismatched = c.option != 0;
    auto document = MakeDocument();
    ASSERT_TRUE(document->OpenFile(u"SQL::K7P2M9QX", 9));
    EXPECT_EQ(Store(*document).IsMonitoringMismatched(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MonitorMismatchedTest,
    ::testing::Values(MonitorCase{nullptr, 1, true}, MonitorCase{nullptr, 0, false},
                      MonitorCase{"INSERT INTO JobSettings (JobID,KeyName,IntegerValue) VALUES (1,'MonitorMismatched',0)", 1, false},
                      MonitorCase{"INSERT INTO JobSettings (JobID,KeyName,IntegerValue) VALUES (1,'MonitorMismatched',1)", 0, true}),
    testsupport::PrintedName());

TEST_F(SqlJobLifecycleTest, SettingMonitorMismatchedKeepsOneRowAndAnnouncesItself)
{
    CTheDocument& document = NewJob(u"Monitor");
    struct Sink : EventSink {
        long OnEvent(EventSource*, Event& event) override
        {
            count += IsEvent<MonitorMismatchedChanged>(event) ? 1 : 0;
            return 0;
        }
        int count = 0;
    } sink;
    document.Subscribe(&sink);
    for (bool monitor : {true, false, false}) {
        Store(document).SetMonitorMismatched(monitor);
        EXPECT_EQ(Store(document).GetMonitorMismatched(), monitor);
        EXPECT_EQ(Single("SELECT GROUP_CONCAT(IntegerValue) FROM JobSettings WHERE KeyName='MonitorMismatched'"),
                  monitor ? "1" : "0");
    }
    document.Unsubscribe(&sink);
    EXPECT_EQ(sink.count, 3);
    const CStringW path = document.GetPathName();
    auto reopened = MakeDocument();
    ASSERT_TRUE(reopened->OpenFile(path, 9));
    EXPECT_FALSE(Store(*reopened).GetMonitorMismatched());
}

TEST_F(SqlJobLifecycleTest, DeleteRemovesTheJobsRowsAndItsAuxiliaryFileAfterTheCommit)
{
    m_db->Exec("INSERT INTO Paths (Type,Path) VALUES (0,'" + m_dir.path().toStdString() + "')");
    NewJobParameters parameters;
    parameters[u"AuxiliaryName"] = VariantFromQString(QStringLiteral("doomed"));
    parameters[u"AuxiliaryPath"] = VariantFromQString(m_dir.path());
    CTheDocument& document = NewJob(u"Doomed", &parameters);
    CTheDocument& survivor = NewJob(u"Survivor");
    const std::string doomed = std::to_string(Store(document).GetJobId());
    const std::string kept = std::to_string(Store(survivor).GetJobId());
    for (const std::string& job : {doomed, kept}) {
        m_db->Exec("INSERT INTO Folders (JobID) VALUES (" + job + ")");
        m_db->Exec("INSERT INTO Subjects (JobID,FolderID) VALUES (" + job + ",LAST_INSERT_ID())");
        m_db->Exec("INSERT INTO PreOrders (SubjectID) VALUES (LAST_INSERT_ID())");
        m_db->Exec("INSERT INTO Families (JobID) VALUES (" + job + ")");
        m_db->Exec("INSERT INTO PreOrders (FamilyID) VALUES (LAST_INSERT_ID())");
        m_db->Exec("INSERT INTO PreOrders (FolderID) SELECT MAX(FolderID) FROM Folders WHERE JobID=" + job);
        m_db->Exec("INSERT INTO Orders (JobID,OrderKey) VALUES (" + job + ",'O" + job + "')");
        m_db->Exec("INSERT INTO Offers (JobID) VALUES (" + job + ")");
        m_db->Exec("UPDATE Jobs SET OfferID=LAST_INSERT_ID() WHERE JobID=" + job);
    }
    const QString file = m_dir.filePath(QStringLiteral("doomed.auxiliary"));
    ASSERT_TRUE(QFileInfo::exists(file));

    // The first attempt fails in the database: nothing is deleted, the file stays.
    m_db->Exec("CREATE TRIGGER refuse BEFORE DELETE ON Jobs FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
               "MESSAGE_TEXT='refused'");
    EXPECT_THROW(document.DeleteJob(), sql::MySql::Error);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM PreOrders"), "6");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Orders"), "2");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM Jobs WHERE OfferID IS NOT NULL"), "2");
    m_db->Exec("DROP TRIGGER refuse");

    ASSERT_TRUE(document.OpenFile(u"SQL::" + Store(document).GetJobKey(), 9));
    EXPECT_TRUE(document.DeleteJob());
    EXPECT_FALSE(document.IsOpen());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(JobID) FROM Jobs"), kept);
    EXPECT_EQ(Single("SELECT COUNT(*) FROM PreOrders"), "3");
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(DISTINCT JobID) FROM Orders"), kept);
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(DISTINCT JobID) FROM Subjects"), kept);
    EXPECT_EQ(Single("SELECT GROUP_CONCAT(DISTINCT JobID) FROM Offers"), kept);
}

TEST_F(SqlJobLifecycleTest, DeleteRemovesTheJobsPreviewSizesFromTheCompanionDatabase)
{
    m_db->Exec("INSERT INTO SubSamples (Type,IsDefault) VALUES (-2,1)");
    m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,320,80),(1,640,85)");
    CTheDocument& document = NewJob(u"Companion");
    CTheDocument& other = NewJob(u"Other");
    const CStringA sizes = "SELECT COUNT(*) FROM " + m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String()) +
                           ".ImageSizes WHERE JobID=";
    const int job = Store(document).GetJobId();
    EXPECT_EQ(Single(sizes + std::to_string(job)), "2");
    EXPECT_TRUE(document.DeleteJob());
    EXPECT_EQ(Single(sizes + std::to_string(job)), "0");
    EXPECT_EQ(Single(sizes + std::to_string(Store(other).GetJobId())), "2");
}

// A job read afresh (opened again, its mode chosen again, its session opened anew) keeps its
// auxiliary database: a picture added then gets its preview renditions there, and deleting
// the job takes its file with it.
TEST_F(SqlJobLifecycleTest, ARefreshKeepsTheAuxiliaryDatabaseOfTheJob)
{
    m_db->Exec("INSERT INTO SubSamples (Type,IsDefault) VALUES (-2,1)");
    m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,64,70),(1,16,50)");
    const std::string companion = m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String());
    for (const bool ownFile : {true, false}) {
        SCOPED_TRACE(ownFile ? "auxiliary file" : "companion database");
        NewJobParameters parameters;
        if (ownFile) {
            parameters[u"AuxiliaryName"] = VariantFromQString(QStringLiteral("refreshed"));
            parameters[u"AuxiliaryPath"] = VariantFromQString(m_dir.path());
        }
        CTheDocument& document = NewJob(ownFile ? u"With file" : u"With companion", &parameters);
        const QString file = m_dir.filePath(QStringLiteral("refreshed.auxiliary"));
        ASSERT_EQ(QFileInfo::exists(file), ownFile);
        document.Impl().Refresh();
        EXPECT_TRUE(Store(document).HasAuxiliary());

        const CObjectID image = document.Impl().AddImage(-2, -1, PictureInfo(200, 100, u"/p/a.jpg"),
                                                         0, nullptr);
        if (ownFile) {
            const auto stored = OpenSqliteAuxiliary(file.toStdU16String(), false, false);
            ASSERT_NE(stored, nullptr);
            const std::unique_ptr<sql::Result> rows =
                stored->Database().Query("SELECT GROUP_CONCAT(Size) FROM (SELECT Size FROM Images ORDER BY Size)");
            EXPECT_EQ(sql::Result::GetSingleValue(rows.get()).ToStdString(), "16,64");
        } else {
            EXPECT_EQ(Single("SELECT GROUP_CONCAT(Size ORDER BY Size) FROM " + companion + ".Images WHERE ImageID=" +
                             image.toQString().toStdString()),
                      "16,64");
        }

        const std::string job = std::to_string(Store(document).GetJobId());
        document.Impl().Refresh();
        EXPECT_TRUE(document.DeleteJob());
        EXPECT_FALSE(QFileInfo::exists(file)) << "the deleted job left its auxiliary file";
        EXPECT_EQ(Single("SELECT COUNT(*) FROM " + companion + ".ImageSizes WHERE JobID=" + job), "0");
    }
}

// A user with rights on the job database and none on its companion: the job opens without
// its auxiliary database, and the user hears which database refused and what goes missing.
TEST_F(SqlJobLifecycleTest, AJobWhoseCompanionDatabaseRefusesTheUserOpensWithoutItAndSaysSo)
{
    m_db->Exec("INSERT INTO SubSamples (Type,IsDefault) VALUES (-2,1)");
    m_db->Exec("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,64,70)");
    CTheDocument& made = NewJob(u"Rosenau");
    const CStringW path = made.GetPathName();
    made.CloseFile();

    const sqltest::RestrictedLogin clerk(m_db->Admin(), {{m_db->Name(), "ALL PRIVILEGES"}});
    const std::shared_ptr<sql::MySql> connection = clerk.Connect(m_db->Name());
    ASSERT_NE(connection, nullptr);
    auto document = MakeDocument(connection);
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    ASSERT_TRUE(document->OpenFile(path, 9));
    EXPECT_TRUE(document->IsOpen());
    EXPECT_FALSE(Store(*document).HasAuxiliary());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("The user \"%1\" may not read the auxiliary database \"%2_aux\" on the database server "
                             "\"%3\", which keeps the preview renditions of the job \"Rosenau\". The job opens without "
                             "it: its pictures are shown from their drafts, and pictures imported now get no preview "
                             "renditions.\n\nThe server's administrator gives the user \"%1\" the rights on both the job "
                             "database \"%2\" and its companion \"%2_aux\"; the job then opens with it again.")
                  .arg(clerk.User(), m_db->Name(), connection->ServerName()))
        << prompts.asked()[0].text.toStdString();

    // Pictures go in with their drafts, and nothing reaches the companion.
    const CObjectID image =
        document->Impl().AddImage(-2, -1, PictureInfo(40, 20, u"/p/b.jpg"), 0, nullptr);
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM ImageBitmaps WHERE ImageID=" + image.toQString().toStdString()), "1");
    EXPECT_EQ(Single("SELECT COUNT(*) FROM " + m_db->Admin().QuoteIdentifier(AuxiliaryDatabase().toStdU16String()) +
                     ".Images"),
              "0");
    EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST_F(SqlJobLifecycleTest, CloseWithoutAJobFiresNothingAndRefreshCanBeVetoed)
{
    auto document = MakeDocument();
    EventLog events;
    document->Subscribe(&events);
    EXPECT_TRUE(document->CloseFile());
    EXPECT_TRUE(events.names.empty());

    class Veto : public EventSink {
    public:
        long OnEvent(EventSource*, Event& event) override
        {
            if (auto* request = EventCast<FileOkToRefreshEvent>(event))
                request->refuse = true;
            return 0;
        }
    } veto;
    document->Subscribe(&veto);
    document->Refresh();
    EXPECT_EQ(events.names, QStringList({"FileOkToRefreshEvent"}));
    document->Unsubscribe(&veto);
    events.names.clear();
    document->Refresh();
    EXPECT_EQ(events.names, QStringList({"FileOkToRefreshEvent", "FileRefreshBeginEvent", "FileRefreshEvent",
                                         "FileRefreshEndEvent"}));
}

TEST_F(SqlJobLifecycleTest, CloseAnnouncesItselfInsideOneFrozenSection)
{
    CTheDocument& document = NewJob(u"Closing");
    EventLog events;
    document.Subscribe(&events);
    int closing = 0, closed = 0;
    QObject::connect(&document, &CTheDocument::fileClosing, [&] { ++closing; });
    QObject::connect(&document, &CTheDocument::fileClosed, [&] { ++closed; });
    EXPECT_TRUE(document.CloseFile());
    EXPECT_EQ(events.names, QStringList({"FileFreezeEvent", "FileClosingEvent", "FileCloseEvent", "FileUnfreezeEvent"}));
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(document.IsReadOnly());
}

TEST_F(SqlJobLifecycleTest, KeyRenewalActivityAndJobLookups)
{
    CTheDocument& document = NewJob(u"Keys");
    CTheDocumentSQL& store = Store(document);
    const CStringW before = document.GetJobKey();
    const CStringW after = document.RenewJobKey();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.size(), 8u);
    EXPECT_EQ(document.GetOrCreateJobKey(), after);
    EXPECT_EQ(store.GetJobPath(store.GetJobId()), u"SQL:Keys:" + after);
    EXPECT_TRUE(store.GetJobPath(store.GetJobId() + 100).empty());
    EXPECT_EQ(store.FindJobByKey(after), std::make_pair(u"SQL:Keys:" + after, store.GetJobId()));
    EXPECT_EQ(store.FindJobByKey(before), std::make_pair(CStringW(), 0));

    document.SetJobActive(false);
    EXPECT_EQ(Single("SELECT IsActive FROM Jobs"), "0");
    document.SetJobActive(true);
    EXPECT_EQ(Single("SELECT IsActive FROM Jobs"), "1");
}

struct GidCase {
    const char* stored;   // SQL literal
    const char* digestOf; // the text whose digest id is expected; none: the stored text itself
};

void PrintTo(const GidCase& c, std::ostream* out) { *out << "stored " << c.stored; }

class JobGidTest : public SqlJobLifecycleTest, public ::testing::WithParamInterface<GidCase> {};

TEST_P(JobGidTest, EveryJobAnswersA22CharacterId)
{
    CTheDocument& document = NewJob(u"Gid");
    m_db->Exec(CStringA("UPDATE Jobs SET JobGID=") + GetParam().stored);
    const CStringA expected = GetParam().digestOf ? GidFromText(QString::fromLatin1(GetParam().digestOf))
                                                  : Single("SELECT JobGID FROM Jobs");
    EXPECT_EQ(document.GetJobGID(), expected);
    EXPECT_EQ(document.GetJobGID().size(), 22u);
}

INSTANTIATE_TEST_SUITE_P(Stored, JobGidTest,
                         ::testing::Values(GidCase{"'abcdefghijklmnopqrstuv'", nullptr}, GidCase{"'short'", "short"},
                                           GidCase{"NULL", ""}),
                         testsupport::PrintedName());

} // namespace
