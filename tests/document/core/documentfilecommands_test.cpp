// The File menu's commands of the document, on job files and on SQL jobs of the private
// server: what each command asks, what it leaves open, the caption and the recent-file list
// it reports to the main window, the export into a job file, the import of one into the job
// database and the new job made of one.

#include "support/screenshot.h"
#include "support/scripteddialogs.h"
#include "busyrecorder.h"
#include "documentwkz_testing.h"

#include "document/core/documentsql.h"
#include "document/core/mergeengine.h"
#include "document/merge/documentmerge.h"
#include "document/merge/mergesettings.h"
#include "document/store/documentdialogs.h"
#include "document/store/framehooks.h"
#include "document/ui/jobfiledialog.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"
#include "platform/storage/storageapi.h"
#include "sql/connection.h"
#include "sql/mysql.h"
#include "sqltest/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <deque>
#include <optional>

#include <sys/stat.h>

using namespace wkztest;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }
QString Q(const CStringW& text) { return QString::fromStdU16String(text); }

const QString kReadOnly = QStringLiteral(
    "This file is read only. You can perform any function except import or edit images.\n"
    "Any changes that you make, however, cannot be saved.");
const QString kSaveNow = QStringLiteral("Job file has not been saved. Save it now?");
const QString kDeleteQuestion = QStringLiteral(
    "Are you sure you wish to delete this job?\n\nIf you continue you will be prompted to save to a backup WKZ "
    "file. You must save to a WKZ file before the job can be deleted from the SQL database.");

// The dialogs of the commands, answered from queues; a dialog without an answer fails the test.
class ScriptedDialogs : public testsupport::UnexpectedDocumentDialogs {
public:

    struct SqlJobRequest {
        QString title;
        bool isNew = false;
        CStringW proposed;
        NewJobParameters parameters;
    };
    struct ImportRequest {
        bool associated = false;
        bool mergeIntoOpen = false;
        bool hasOffer = false;
    };

    std::deque<std::optional<CStringW>> sqlJobAnswers;
    std::vector<SqlJobRequest> sqlJobRequests;
    std::deque<int> importAnswers;
    std::vector<ImportRequest> importRequests;

    bool ChooseSqlJob(QWidget*, const QString& title, bool isNew, CStringW& path, NewJobParameters* parameters,
                      const std::function<bool()>&) override
    {
        sqlJobRequests.push_back({title, isNew, path, parameters ? *parameters : NewJobParameters()});
        if (sqlJobAnswers.empty()) {
            ADD_FAILURE() << "unexpected SQL job chooser: " << title.toStdString();
            return false;
        }
        const std::optional<CStringW> answer = sqlJobAnswers.front();
        sqlJobAnswers.pop_front();
        if (!answer)
            return false;
        path = *answer;
        return true;
    }
    int ChooseJobFileImport(QWidget*, bool associated, bool mergeIntoOpen, bool hasOffer) override
    {
        importRequests.push_back({associated, mergeIntoOpen, hasOffer});
        if (importAnswers.empty()) {
            ADD_FAILURE() << "unexpected import dialog";
            return IDCANCEL;
        }
        const int answer = importAnswers.front();
        importAnswers.pop_front();
        return answer;
    }
};

// The main window as the commands reach it: the captions and the recent-file entries.
class RecordedFrame {
public:
    RecordedFrame()
    {
        FrameHooks hooks;
        hooks.setTitleSuffix = [this](const CStringW& title) { titles << Q(title); };
        hooks.addToRecentFileList = [this](const CStringW& path) { recent << Q(path); };
        m_previous = SetFrameHooks(std::move(hooks));
    }
    ~RecordedFrame() { SetFrameHooks(std::move(m_previous)); }

    QStringList titles;
    QStringList recent;
    BusyRecorder busy;

private:
    FrameHooks m_previous;
};

// A merge engine whose copy fails as it is told, with the import settings it is given; it
// stands in for the real engine while it is installed.
class FailingCopyEngine : public MergeEngine {
public:
    explicit FailingCopyEngine(std::function<void()> fail)
        : m_fail(std::move(fail)), m_previous(SetMergeEngine(this))
    {
    }
    ~FailingCopyEngine() override { SetMergeEngine(m_previous); }

    // What a copy was asked for.
    struct Copy {
        bool newKeys = false;
        bool matchImageKeys = false;
        bool takeOffer = false;
        bool takeAspectRatios = false;
        int parts = 0;
    };

    MergeImportChoices choices;
    int copies = 0;
    Copy last;

    MergeImportChoices GetImportChoices() override { return choices; }
    void CopyFrom(CTheDocument& target, CTheDocument&, bool newKeys, bool matchImageKeys, bool takeOffer,
                  bool takeAspectRatios, int parts) override
    {
        ++copies;
        last = {newKeys, matchImageKeys, takeOffer, takeAspectRatios, parts};
        EXPECT_TRUE(target.IsOpen()) << "the new job is made before the copy";
        m_fail();
    }
    bool MergeFile(CTheDocument&, const CStringW&, bool, bool, bool, bool, bool) override { return Unexpected(); }
    void MergeFrom(CTheDocument&, CTheDocument&, bool, bool, bool, bool) override { Unexpected(); }
    bool MapDetailFields(const CTheDocument&, const CDetailsFields&, CDetailsFields&,
                         std::map<CObjectID, QString>&) override
    {
        return Unexpected();
    }
    std::unique_ptr<MergeSteps> Steps(CTheDocument&, CTheDocument&, MergeData&) override
    {
        Unexpected();
        return nullptr;
    }
    void OnFileMerge(CTheDocument&, QWidget*) override { Unexpected(); }
    void OnFileMergeJobFile(CTheDocument&, QWidget*) override { Unexpected(); }
    void OnFileMergeSqlJob(CTheDocument&, QWidget*) override { Unexpected(); }

private:
    static bool Unexpected() { throw std::logic_error("unexpected merge"); }

    std::function<void()> m_fail;
    MergeEngine* m_previous;
};

QStringList PromptTexts(const ScriptedPrompts& prompts)
{
    QStringList texts;
    for (const ScriptedPrompts::Asked& asked : prompts.asked())
        texts << asked.text;
    return texts;
}

// The store's own message for a job file that does not open.
QString OpenFailureText(const QString& file)
{
    CTheDocument document(CTheDocument::StoreJobFile);
    try {
        document.OpenFile(W(file), 7);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    ADD_FAILURE() << "opened " << file.toStdString();
    return QString();
}

QStringList KeysOf(CTheDocument& document)
{
    QStringList keys;
    for (const CObjectID& item : document.GetItems())
        keys << Q(document.GetItemKey(item));
    keys.sort();
    return keys;
}

class FileCommandsTest : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        m_previousEngine = SetMergeEngine(nullptr);
        InstallMergeEngine();
        m_previousFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        SetMergeEngine(m_previousEngine);
        EXPECT_TRUE(dialogs.sqlJobAnswers.empty()) << "SQL job choosers not shown";
        EXPECT_TRUE(dialogs.importAnswers.empty()) << "import dialogs not shown";
        EXPECT_EQ(prompts.pendingAnswers(), 0) << "message boxes not shown";
        JobFileTest::TearDown();
    }

    // The program's document, whose default store kind comes from "JobTypes" (1: job files).
    std::unique_ptr<CTheDocument> MakeDocument(int jobTypes = 1)
    {
        GetOptions().JobTypes = jobTypes;
        return std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
    }

    // A saved job file of `count` subjects; the keys of its subjects.
    QStringList MakePeopleFile(const QString& name, int count, const CStringW& key = CStringW())
    {
        CTheDocument document(CTheDocument::StoreJobFile);
        const CStringW file = W(path(name));
        NewJobParameters parameters;
        if (!key.empty())
            parameters[u"FileKey"] = VariantFromQString(Q(key));
        EXPECT_TRUE(document.NewFile(&file, 0, &parameters, false));
        for (int i = 0; i < count; ++i)
            document.AddItemWithFlags(CObjectID(), false);
        const QStringList keys = KeysOf(document);
        EXPECT_TRUE(document.SaveFile());
        EXPECT_TRUE(document.CloseFile());
        return keys;
    }

    // An open job with a change not yet saved.
    void OpenChanged(CTheDocument& document, const QString& name)
    {
        MakeJobFile(path(name));
        ASSERT_TRUE(document.OpenFile(W(path(name)), 9));
        document.SetJobNotes(u"unsaved");
        ASSERT_TRUE(document.IsModified());
    }

    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    RecordedFrame frame;

private:
    MergeEngine* m_previousEngine = nullptr;
    QString m_previousFolder;
};

// Routing and enabling

TEST_F(FileCommandsTest, EnablingFollowsTheOpenJobAndItsStore)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    const struct {
        UINT id;
        bool whenClosed;
        bool withJobFile;
    } cases[] = {
        {57600, true, true},  {57601, true, true},  {32837, true, true},   {32838, true, true},
        {32839, true, true},  {32840, true, true},  {32834, true, true},   {32844, true, true},
        {57602, false, true}, {32821, false, true}, {57603, false, true},  {57604, false, true},
        {32828, false, true}, {32842, false, true}, {32843, false, true},  {32845, false, false},
        {32836, false, false}, {32833, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(document->OnUpdateFileCommand(c.id), std::optional<bool>(c.whenClosed)) << c.id;
    }
    MakeJobFile(path("open.wkz"));
    ASSERT_TRUE(document->OpenFile(W(path("open.wkz")), 9));
    for (const auto& c : cases) {
        EXPECT_EQ(document->OnUpdateFileCommand(c.id), std::optional<bool>(c.withJobFile)) << c.id;
    }
    EXPECT_EQ(document->OnUpdateFileCommand(32812), std::nullopt) << "not a File command";
    EXPECT_FALSE(document->OnFileCommand(32812));
    EXPECT_FALSE(document->OnFileCommand(32833)) << "new from a RURO CD is not built";
}

TEST_F(FileCommandsTest, NewAndOpenDoNothingWithoutADefaultStoreKind)
{
    std::unique_ptr<CTheDocument> document = MakeDocument(7);
    ASSERT_EQ(document->GetDefaultStoreType(), CTheDocument::StoreNone);
    EXPECT_TRUE(document->OnFileCommand(57600));
    EXPECT_TRUE(document->OnFileCommand(57601));
    EXPECT_FALSE(document->IsOpen());
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(dialogs.sqlJobRequests.empty());
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_TRUE(frame.titles.isEmpty());
}

// A job file from new to compact

TEST_F(FileCommandsTest, AJobFileGoesThroughNewSaveCloseOpenSaveAsAndCompact)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();

    EXPECT_TRUE(document->OnFileCommand(57600));
    ASSERT_TRUE(document->IsOpen());
    EXPECT_TRUE(document->IsUntitled());
    EXPECT_EQ(frame.titles, QStringList({"<untitled>"}));

    document->SetJobNotes(u"first");
    Choose(path("first.wkz"));
    EXPECT_TRUE(document->OnFileCommand(57603));
    EXPECT_EQ(Q(document->GetPathName()), path("first.wkz"));
    EXPECT_EQ(frame.recent, QStringList({path("first.wkz")}));
    EXPECT_EQ(frame.titles.last(), QStringLiteral("first.wkz"));

    EXPECT_TRUE(document->OnFileCommand(57602));
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(frame.titles.last(), QString()) << "the base title alone";

    Choose(path("first.wkz"));
    EXPECT_TRUE(document->OnFileCommand(57601));
    ASSERT_TRUE(document->IsOpen());
    EXPECT_EQ(document->GetJobNotes(), u"first");
    EXPECT_EQ(m_requests.back().title, QStringLiteral("Open job"));
    EXPECT_EQ(QDir::currentPath(), QDir(m_dir.path()).canonicalPath());
    EXPECT_EQ(frame.recent.last(), path("first.wkz"));

    QDir().mkpath(path("other"));
    Choose(path("other/second.wkz"));
    EXPECT_TRUE(document->OnFileCommand(57604));
    EXPECT_EQ(Q(document->GetPathName()), path("other/second.wkz"));
    EXPECT_EQ(QDir::currentPath(), QDir(path("other")).canonicalPath());
    EXPECT_EQ(frame.recent.last(), path("other/second.wkz"));
    EXPECT_EQ(frame.titles.last(), QStringLiteral("second.wkz"));

    document->SetJobNotes(u"second");
    prompts.answer(IDYES);
    EXPECT_TRUE(document->OnFileCommand(32821));
    EXPECT_EQ(PromptTexts(prompts), QStringList({kSaveNow}));
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(frame.titles.last(), QString());
    CTheDocument reread(CTheDocument::StoreJobFile);
    ASSERT_TRUE(reread.OpenFile(W(path("other/second.wkz")), 9));
    EXPECT_EQ(reread.GetJobNotes(), u"second") << "compacted with the saved change";
    EXPECT_FALSE(QFile::exists(path("other/second.wkz.cmp")));
}

TEST_F(FileCommandsTest, CancellingTheSavePromptKeepsTheJobOpen)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    OpenChanged(*document, QStringLiteral("kept.wkz"));
    for (UINT id : {57602u, 32821u, 32838u, 32837u}) {
        prompts.answer(IDCANCEL);
        EXPECT_TRUE(document->OnFileCommand(id)) << id;
        EXPECT_TRUE(document->IsOpen()) << id;
        EXPECT_TRUE(document->IsModified()) << id;
    }
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(frame.titles.isEmpty());
}

TEST_F(FileCommandsTest, OpeningTheOpenJobFileAgainKeepsItsChanges)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    OpenChanged(*document, QStringLiteral("Same.wkz"));
    prompts.answer(IDNO);
    Choose(path("./Same.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32838));
    EXPECT_EQ(PromptTexts(prompts), QStringList({kSaveNow}));
    EXPECT_TRUE(document->IsOpen());
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetJobNotes(), u"unsaved");
    EXPECT_EQ(Q(document->GetPathName()), path("Same.wkz"));
    EXPECT_TRUE(frame.titles.isEmpty()) << "the caption is not touched";
    EXPECT_TRUE(frame.recent.isEmpty());
}

// Names that differ in letter case are two files here, so the other one is opened.
TEST_F(FileCommandsTest, AJobFileNamedAsTheOpenOneInAnotherCaseIsOpened)
{
    const QStringList keys = MakePeopleFile(QStringLiteral("SAME.WKZ"), 2);
    std::unique_ptr<CTheDocument> document = MakeDocument();
    OpenChanged(*document, QStringLiteral("Same.wkz"));
    prompts.answer(IDNO);
    Choose(path("SAME.WKZ"));
    EXPECT_TRUE(document->OnFileCommand(32838));
    EXPECT_EQ(PromptTexts(prompts), QStringList({kSaveNow}));
    ASSERT_TRUE(document->IsOpen());
    EXPECT_EQ(Q(document->GetPathName()), path("SAME.WKZ"));
    EXPECT_EQ(KeysOf(*document), keys);
    EXPECT_EQ(frame.recent, QStringList({path("SAME.WKZ")}));
}

TEST_F(FileCommandsTest, CloseWithFileOnNewSavesWithoutAsking)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    OpenChanged(*document, QStringLiteral("auto.wkz"));
    GetOptions().FileOnNew = true;
    EXPECT_TRUE(document->OnFileCommand(57602));
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_FALSE(document->IsOpen());
    CTheDocument reread(CTheDocument::StoreJobFile);
    ASSERT_TRUE(reread.OpenFile(W(path("auto.wkz")), 9));
    EXPECT_EQ(reread.GetJobNotes(), u"unsaved") << "the store saved on close";
}

TEST_F(FileCommandsTest, AReadOnlyJobFileSaysSoOnceAfterOpening)
{
    MakeJobFile(path("locked.wkz"));
    CTheDocumentWKZ::FileSystem fileSystem;
    fileSystem.openStorage = [](const QString& file, DWORD mode, StoragePtr* storage) {
        if (mode & STGM_READWRITE)
            return STG_E_ACCESSDENIED;
        return StgOpenStorage(file, mode, storage);
    };
    CTheDocumentWKZ::SetFileSystem(fileSystem);
    std::unique_ptr<CTheDocument> document = MakeDocument();
    prompts.answer(IDOK);
    Choose(path("locked.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32838));
    ASSERT_TRUE(document->IsOpen());
    EXPECT_TRUE(document->IsReadOnly());
    EXPECT_EQ(PromptTexts(prompts), QStringList({kReadOnly}));
    EXPECT_EQ(frame.titles, QStringList({"locked.wkz"}));
}

TEST_F(FileCommandsTest, AFailedOpenIsReportedAndTheCaptionShowsNoJob)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    QFile file(path("garbage.wkz"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();
    const QString message = OpenFailureText(path("garbage.wkz"));
    prompts.answer(IDOK);
    Choose(path("garbage.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32838));
    EXPECT_EQ(PromptTexts(prompts), QStringList({message}));
    EXPECT_EQ(prompts.asked()[0].style, ERROR_BOX_STYLE);
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(frame.titles, QStringList({QString()}));
    EXPECT_TRUE(frame.recent.isEmpty());
}

// The error boxes name the file that the system's text speaks of, and never a source file.
TEST_F(FileCommandsTest, ErrorBoxesNameTheFileTheyAreAbout)
{
    QFile garbage(path("garbage.wkz"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(2048, 'x'));
    garbage.close();
    MakeJobFile(path("gone.wkz"));

    const struct {
        const char* name;
        std::function<void(CTheDocument&)> run;
        QString message;
    } cases[] = {
        {"open a missing file",
         [&](CTheDocument& document) {
             Choose(path("missing.wkz"));
             EXPECT_TRUE(document.OnFileCommand(32838));
         },
         QStringLiteral("Cannot open file. Error: %1 could not be found.").arg(path("missing.wkz"))},
        {"open a file that is no job file",
         [&](CTheDocument& document) {
             Choose(path("garbage.wkz"));
             EXPECT_TRUE(document.OnFileCommand(32838));
         },
         QStringLiteral("Cannot open file. Error: The file %1 is not a valid compound file.").arg(path("garbage.wkz"))},
        {"export into a missing folder",
         [&](CTheDocument& document) {
             ASSERT_TRUE(document.OpenFile(W(path("gone.wkz")), 9));
             EXPECT_FALSE(document.SaveCopyToJobFile(W(path("nowhere/copy.wkz")), true, true, true));
         },
         QStringLiteral("Cannot create file. Error: The path %1 could not be found.").arg(path("nowhere/copy.wkz"))},
        {"compact a file deleted meanwhile",
         [&](CTheDocument& document) {
             ASSERT_TRUE(document.OpenFile(W(path("gone.wkz")), 9));
             ASSERT_TRUE(QFile::remove(path("gone.wkz")));
             EXPECT_TRUE(document.OnFileCommand(32821));
         },
         QStringLiteral("%1 could not be found.").arg(path("gone.wkz"))},
        {"compact an untitled job",
         [&](CTheDocument& document) {
             ASSERT_TRUE(document.OnFileCommand(57600));
             ASSERT_TRUE(document.IsUntitled());
             EXPECT_TRUE(document.OnFileCommand(32821));
             EXPECT_TRUE(document.IsOpen()) << "the job stays open to be saved";
         },
         QStringLiteral("This job has not been saved to a file yet, so there is nothing to compact. Save the job "
                        "first (File > Save As), then choose Close & Compact.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CTheDocument> document = MakeDocument();
        const size_t asked = prompts.asked().size();
        prompts.answer(IDOK);
        c.run(*document);
        ASSERT_EQ(prompts.asked().size(), asked + 1);
        const QString shown = prompts.asked().back().text;
        EXPECT_EQ(shown, c.message);
        EXPECT_FALSE(shown.contains(QStringLiteral(".cpp("))) << "no source file nor line";
    }
}

// The process's umask for one scope.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

mode_t PermissionsOf(const QString& file)
{
    struct stat status = {};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
    return status.st_mode & 07777;
}

// A lab shares its job files in a folder: however a job file is made, it gets the
// permissions the user's umask gives new files.
TEST_F(FileCommandsTest, EveryWayOfMakingAJobFileFollowsTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(007)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const UmaskScope umask(mask);
        const mode_t expected = 0666 & ~mask;
        const QString suffix = QString::number(mask, 8) + QStringLiteral(".wkz");
        std::unique_ptr<CTheDocument> document = MakeDocument();

        EXPECT_TRUE(document->OnFileCommand(57600));
        ASSERT_TRUE(document->IsUntitled());
        document->SetJobNotes(u"notes");
        Choose(path("untitled") + suffix);
        EXPECT_TRUE(document->OnFileCommand(57603));
        EXPECT_EQ(PermissionsOf(path("untitled") + suffix), expected) << "save of an untitled job";
        document->SetJobNotes(u"more notes");
        EXPECT_TRUE(document->OnFileCommand(57603));
        EXPECT_EQ(PermissionsOf(path("untitled") + suffix), expected) << "saved again";

        Choose(path("saveas") + suffix);
        EXPECT_TRUE(document->OnFileCommand(57604));
        EXPECT_EQ(PermissionsOf(path("saveas") + suffix), expected) << "save as";

        EXPECT_TRUE(document->SaveCopyToJobFile(W(path("export") + suffix), true, true, true));
        EXPECT_EQ(PermissionsOf(path("export") + suffix), expected) << "export";

        EXPECT_TRUE(document->OnFileCommand(32821));
        EXPECT_FALSE(document->IsOpen());
        EXPECT_EQ(PermissionsOf(path("saveas") + suffix), expected) << "close and compact";
    }
}

// Export, and a new job from a job file

TEST_F(FileCommandsTest, ACopyInAJobFileKeepsTheJobKeyAndLeavesTheJobAsItWas)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    const QStringList keys = MakePeopleFile(QStringLiteral("source.wkz"), 3, u"SRCKEY22");
    ASSERT_TRUE(document->OpenFile(W(path("source.wkz")), 9));

    EXPECT_TRUE(document->SaveCopyToJobFile(W(path("copy.wkz")), false, false, false));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Q(document->GetPathName()), path("source.wkz"));

    CTheDocument copy(CTheDocument::StoreJobFile);
    ASSERT_TRUE(copy.OpenFile(W(path("copy.wkz")), 7));
    EXPECT_EQ(copy.GetJobKey(), u"SRCKEY22");
    EXPECT_EQ(KeysOf(copy), keys);
    // The export's own saving nests inside its indicator.
    EXPECT_TRUE(frame.busy.log.contains(QStringLiteral("begin Exporting file ... please wait. 1")));
    EXPECT_EQ(frame.busy.log.last(), QStringLiteral("end Exporting file ... please wait."));

    // A folder that does not exist gives the store's failure, and no file.
    prompts.answer(IDOK);
    EXPECT_FALSE(document->SaveCopyToJobFile(W(path("missing/copy.wkz")), true, true, true));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(QStringLiteral("Cannot create file.")));
    EXPECT_FALSE(QFile::exists(path("missing/copy.wkz")));
}

TEST_F(FileCommandsTest, TheExportDialogRemembersItsCheckBoxes)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    GetOptions().ExportToWKZIncludeImages = true;
    GetOptions().ExportToWKZIncludeOrders = false;
    GetOptions().ExportToWKZIncludeOffer = false;
    QList<JobFileCheckState> shown;
    SetJobFileChooser([&](const JobFileRequest& request, QStringList&) {
        EXPECT_EQ(request.title, QStringLiteral("Save job"));
        EXPECT_TRUE(request.save);
        shown = *request.checks;
        (*request.checks)[0].checked = false;
        (*request.checks)[2].checked = true;
        return false;
    });
    CJobFileDialog dialog = MakeExportToJobFileDialog();
    QString chosen;
    EXPECT_FALSE(RunJobFileDialog(nullptr, QStringLiteral("Save job"), true, chosen, dialog));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].id, 4107);
    EXPECT_EQ(shown[0].text, QStringLiteral("Include &images"));
    EXPECT_TRUE(shown[0].checked);
    EXPECT_EQ(shown[1].text, QStringLiteral("Include &orders"));
    EXPECT_FALSE(shown[1].checked);
    EXPECT_EQ(shown[2].text, QStringLiteral("Include o&ffer"));
    EXPECT_FALSE(GetOptions().ExportToWKZIncludeImages) << "written back on Cancel too";
    EXPECT_FALSE(GetOptions().ExportToWKZIncludeOrders);
    EXPECT_TRUE(GetOptions().ExportToWKZIncludeOffer);
}

TEST_F(FileCommandsTest, TheFileDialogShowsTheCheckBoxes)
{
    SetJobFileChooser(ChooseJobFileWithDialog);
    GetOptions().JobIndependentFromFrom = false;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            if (modal)
                modal->close();
            return;
        }
        const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
        if (boxes.size() == 1) {
            EXPECT_EQ(boxes[0]->property("controlId").toInt(), 4075);
            EXPECT_EQ(boxes[0]->text(),
                      QStringLiteral("As independent job (Note: this will allocate new keys to subjects, folders etc.)"));
            boxes[0]->click();
            seen = true;
        }
        testsupport::SaveScreenshot(*dialog, QStringLiteral("newfromjobfile-dialog"));
        dialog->reject();
    });
    QString chosen;
    EXPECT_FALSE(RunJobFileDialog(nullptr, QStringLiteral("Open job"), false, chosen, MakeOpenForNewJobDialog()));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(GetOptions().JobIndependentFromFrom);
}

TEST_F(FileCommandsTest, ANewJobFromAJobFileTakesItsContentAndKeysUnlessIndependent)
{
    const QStringList keys = MakePeopleFile(QStringLiteral("template.wkz"), 2, u"TMPLKEY2");
    for (const bool independent : {false, true}) {
        SCOPED_TRACE(independent);
        std::unique_ptr<CTheDocument> document = MakeDocument();
        frame.titles.clear();
        frame.recent.clear();
        GetOptions().DefaultDraftSize = 777;
        GetOptions().JobIndependentFromFrom = independent;
        Choose(path("template.wkz"));
        EXPECT_TRUE(document->OnFileCommand(32834));
        EXPECT_EQ(m_requests.back().title, QStringLiteral("Open job"));
        ASSERT_TRUE(document->IsOpen());
        EXPECT_TRUE(document->IsUntitled());
        EXPECT_EQ(document->GetItems().size(), 2);
        if (independent)
            EXPECT_NE(KeysOf(*document), keys);
        else
            EXPECT_EQ(KeysOf(*document), keys);
        EXPECT_EQ(GetOptions().DefaultDraftSize, 777);
        EXPECT_EQ(frame.titles.last(), QStringLiteral("<untitled>"));
        EXPECT_TRUE(frame.busy.log.contains(QStringLiteral("begin Importing file ... please wait. 1")));
    }
}

// A job file used as a template that the storage refuses changes nothing: the open job
// stays open with its unsaved change, and the user sees the store's reason.
TEST_F(FileCommandsTest, ADamagedOrNewerTemplateIsRefusedAndTheOpenJobStays)
{
    MakeJobFile(path("good.wkz"), u"notes to give the file some streams");
    const QByteArray good = FileBytes(path("good.wkz"));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("cut.wkz"), good.left(good.size() / 2));
    QByteArray flipped = good;
    for (int i = 0; i < 8; ++i)
        flipped[i] = char(~flipped[i]);
    write(QStringLiteral("flipped.wkz"), flipped);
    {
        // A header of schema 3, which this version does not know.
        QFile::copy(path("good.wkz"), path("newer.wkz"));
        StoragePtr root;
        ASSERT_EQ(StgOpenStorage(path("newer.wkz"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
        QByteArray header = ReadStream(root.get(), QStringLiteral("@Header"));
        header[7] = 3;
        WriteStream(root.get(), QStringLiteral("@Header"), header);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }

    const char* const names[] = {"cut.wkz", "flipped.wkz", "newer.wkz"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString message = OpenFailureText(path(name));
        ASSERT_FALSE(message.isEmpty());
        std::unique_ptr<CTheDocument> document = MakeDocument();
        OpenChanged(*document, QStringLiteral("current.wkz"));
        frame.titles.clear();

        prompts.answer(IDNO).answer(IDOK);
        Choose(path(name));
        EXPECT_TRUE(document->OnFileCommand(32834));
        EXPECT_EQ(PromptTexts(prompts).mid(int(prompts.asked().size()) - 2), QStringList({kSaveNow, message}));
        EXPECT_TRUE(document->IsOpen());
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(document->GetJobNotes(), u"unsaved");
        EXPECT_EQ(Q(document->GetPathName()), path("current.wkz"));

        prompts.answer(IDOK);
        EXPECT_FALSE(document->NewFromJobFile(W(path(name)), false));
        EXPECT_EQ(prompts.asked().back().text, message);
        EXPECT_EQ(Q(document->GetPathName()), path("current.wkz"));
        EXPECT_TRUE(document->IsModified());
    }
    EXPECT_EQ(OpenFailureText(path("newer.wkz")),
              QStringLiteral("Cannot open file as it was created in a more recent version of the application."));
}

TEST_F(FileCommandsTest, ImportIntoAJobFileMergesTheFile)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    MakePeopleFile(QStringLiteral("more.wkz"), 2);
    MakePeopleFile(QStringLiteral("base.wkz"), 1);
    ASSERT_TRUE(document->OpenFile(W(path("base.wkz")), 9));
    Choose(path("more.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32844));
    EXPECT_EQ(m_requests.back().title, QStringLiteral("Merge file"));
    EXPECT_EQ(document->GetItems().size(), 3);
}

TEST_F(FileCommandsTest, SpansAreTakenFromTheFrontOfTheText)
{
    const struct {
        const char* text;
        bool including;
        const char* span;
        const char* rest;
    } cases[] = {
        {"123abc", true, "123", "abc"},   {"abc123", true, "", "abc123"}, {"2024", true, "2024", ""},
        {"name,rest", false, "name", ",rest"}, {",x", false, "", ",x"}, {"plain", false, "plain", ""},
        {"", true, "", ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        const QString span = c.including ? TakeSpanIncluding(text, QStringLiteral("0123456789"))
                                         : TakeSpanExcluding(text, QStringLiteral(",;"));
        EXPECT_EQ(span, QString::fromLatin1(c.span)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.rest)) << c.text;
    }
}

// SQL jobs on the private server

class SqlFileCommandsTest : public FileCommandsTest {
protected:
    void SetUp() override
    {
        FileCommandsTest::SetUp();
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_db = std::make_unique<sqltest::TestDatabase>(QStringLiteral("filecmd"));
        m_connection = m_db->Connect();
        m_previousConnection = sql::GetMySqlServer();
        sql::GetMySqlServer() = m_connection;
        CTheDocument::StoreFactory factory;
        factory.create = [this](CTheDocument* owner) {
            return QSharedPointer<CTheDocumentImpl>(new CTheDocumentSQL(m_connection, owner));
        };
        factory.storeClass = &CTheDocumentSQL::staticMetaObject;
        factory.connectionOpen = [] { return true; };
        m_previousFactory = CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(factory));
    }
    void TearDown() override
    {
        if (m_db) {
            CTheDocument::SetStoreFactory(CTheDocument::StoreSql, std::move(m_previousFactory));
            sql::GetMySqlServer() = m_previousConnection;
            m_db->Exec("DROP DATABASE IF EXISTS " +
                       m_db->Admin().QuoteIdentifier((m_db->Name() + QStringLiteral("_aux")).toStdU16String()));
        }
        FileCommandsTest::TearDown();
    }

    int JobCount()
    {
        const std::unique_ptr<sql::Result> result = m_db->Admin().Query("SELECT COUNT(*) FROM Jobs");
        return sql::Result::GetSingleValue(result.get()).ToInt();
    }

    // An SQL job open in a document of the SQL kind, made with the New SQL job command.
    std::unique_ptr<CTheDocument> NewSqlJob(const CStringW& name, int subjects = 0)
    {
        std::unique_ptr<CTheDocument> document = MakeDocument(0);
        dialogs.sqlJobAnswers.push_back(u"SQL:" + name);
        EXPECT_TRUE(document->OnFileCommand(57600));
        for (int i = 0; i < subjects; ++i)
            document->AddItemWithFlags(CObjectID(), false);
        return document;
    }

    std::unique_ptr<sqltest::TestDatabase> m_db;
    std::shared_ptr<sql::MySql> m_connection;

private:
    std::shared_ptr<sql::MySql> m_previousConnection;
    CTheDocument::StoreFactory m_previousFactory;
};

TEST_F(SqlFileCommandsTest, NewAndOpenSqlJobsThroughTheChooser)
{
    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Fresh");
    ASSERT_EQ(dialogs.sqlJobRequests.size(), 1u);
    EXPECT_EQ(dialogs.sqlJobRequests[0].title, QStringLiteral("New job"));
    EXPECT_TRUE(dialogs.sqlJobRequests[0].isNew);
    ASSERT_EQ(document->GetStoreType(), CTheDocument::StoreSql);
    ASSERT_TRUE(document->IsOpen());
    const CStringW freshPath = document->GetPathName();
    EXPECT_EQ(frame.recent, QStringList({Q(freshPath)}));
    EXPECT_EQ(frame.titles, QStringList({"Fresh"}));

    CTheDocument other(CTheDocument::StoreSql);
    CStringW otherPath = u"SQL:Other";
    ASSERT_TRUE(other.NewFile(&otherPath, 0, nullptr, false));
    otherPath = other.GetPathName();

    dialogs.sqlJobAnswers.push_back(otherPath);
    EXPECT_TRUE(document->OnFileCommand(57601));
    EXPECT_EQ(dialogs.sqlJobRequests.back().title, QStringLiteral("Open job"));
    EXPECT_FALSE(dialogs.sqlJobRequests.back().isNew);
    EXPECT_EQ(document->GetPathName(), otherPath);
    EXPECT_EQ(frame.titles.last(), QStringLiteral("Other"));

    // The open job chosen again, in other letters: nothing is reopened.
    const int titles = frame.titles.size();
    dialogs.sqlJobAnswers.push_back(W(Q(otherPath).toLower()));
    EXPECT_TRUE(document->OnFileCommand(32840));
    EXPECT_EQ(frame.titles.size(), titles);

    dialogs.sqlJobAnswers.push_back(std::nullopt);
    EXPECT_TRUE(document->OnFileCommand(32839));
    EXPECT_EQ(document->GetPathName(), otherPath) << "a cancelled chooser changes nothing";
    EXPECT_EQ(JobCount(), 2);
}

TEST_F(SqlFileCommandsTest, DeleteNeedsYesAndAWrittenBackup)
{
    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Doomed", 2);
    const CStringW key = document->GetJobKey();
    const struct {
        const char* what;
        int answer;
        std::optional<QString> backup;
    } keeps[] = {
        {"answered No", IDNO, std::nullopt},
        {"backup cancelled", IDYES, std::nullopt},
        {"backup not written", IDYES, path("missing/backup.wkz")},
    };
    for (const auto& c : keeps) {
        SCOPED_TRACE(c.what);
        prompts.answer(c.answer);
        if (c.answer == IDYES) {
            if (c.backup)
                Choose(*c.backup);
            else
                Cancel();
        }
        if (c.backup)
            prompts.answer(IDOK);
        EXPECT_TRUE(document->OnFileCommand(32845));
        EXPECT_EQ(prompts.asked()[prompts.asked().size() - (c.backup ? 2 : 1)].text, kDeleteQuestion);
        EXPECT_TRUE(document->IsOpen());
        EXPECT_EQ(JobCount(), 1);
    }
    EXPECT_EQ(m_requests.back().title, QStringLiteral("WKZ backup file"));

    prompts.answer(IDYES);
    Choose(path("backup.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32845));
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(JobCount(), 0);
    EXPECT_EQ(frame.titles.last(), QString());
    CTheDocument backup(CTheDocument::StoreJobFile);
    ASSERT_TRUE(backup.OpenFile(W(path("backup.wkz")), 7));
    EXPECT_EQ(backup.GetJobKey(), key);
    EXPECT_EQ(backup.GetItems().size(), 2);
}

TEST_F(SqlFileCommandsTest, ExportWritesTheSqlJobIntoAJobFile)
{
    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Exported", 3);
    const QStringList keys = KeysOf(*document);
    Choose(path("exported.wkz"));
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    EXPECT_TRUE(document->OnFileCommand(32836));
    EXPECT_EQ(PromptTexts(prompts),
              QStringList{QStringLiteral("The job was exported to %1: 3 subjects, 0 pictures.")
                              .arg(QDir::toNativeSeparators(path("exported.wkz")))})
        << "the export is said, not silent";
    EXPECT_EQ(m_requests.back().title, QStringLiteral("Save job"));
    EXPECT_TRUE(document->IsOpen());
    EXPECT_EQ(document->GetTitle(), u"Exported");

    CTheDocument exported(CTheDocument::StoreJobFile);
    ASSERT_TRUE(exported.OpenFile(W(path("exported.wkz")), 7));
    EXPECT_EQ(exported.GetJobKey(), document->GetJobKey());
    EXPECT_EQ(KeysOf(exported), keys);
}

TEST_F(SqlFileCommandsTest, ImportFindsTheJobTheFileCameFrom)
{
    // A file exported from "Origin" carries its key; one whose key is new but whose subject
    // is one of Origin's is found through the subject.
    std::unique_ptr<CTheDocument> origin = NewSqlJob(u"Origin", 1);
    const CStringW originPath = origin->GetPathName();
    ASSERT_TRUE(origin->SaveCopyToJobFile(W(path("byjob.wkz")), true, true, false));
    {
        CTheDocument bySubject(CTheDocument::StoreJobFile);
        const CStringW file = W(path("bysubject.wkz"));
        ASSERT_TRUE(bySubject.NewFile(&file, 0, nullptr, false));
        const CObjectID item = bySubject.AddItemWithFlags(CObjectID(), false);
        bySubject.SetItemKey(item, origin->GetItemKey(origin->GetItems().first()));
        ASSERT_TRUE(bySubject.SaveFile());
    }
    ASSERT_TRUE(origin->CloseFile());

    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Current");
    for (const char* name : {"byjob.wkz", "bysubject.wkz"}) {
        SCOPED_TRACE(name);
        dialogs.importAnswers.push_back(IDCANCEL);
        EXPECT_FALSE(document->ImportJobFile(W(path(name))));
        ASSERT_FALSE(dialogs.importRequests.empty());
        EXPECT_TRUE(dialogs.importRequests.back().associated);
        EXPECT_TRUE(dialogs.importRequests.back().mergeIntoOpen);
        EXPECT_EQ(document->GetTitle(), u"Current") << "Cancel changes nothing";
    }

    // Merge into the associated job: it is opened and takes the file.
    const int titles = frame.titles.size();
    dialogs.importAnswers.push_back(900);
    EXPECT_TRUE(document->ImportJobFile(W(path("bysubject.wkz"))));
    EXPECT_EQ(document->GetPathName(), originPath);
    EXPECT_EQ(document->GetItems().size(), 1) << "the subject was the job's own";
    EXPECT_EQ(frame.titles.mid(titles), QStringList({"Origin"}));

    // With the associated job open, its own button is off.
    dialogs.importAnswers.push_back(IDCANCEL);
    EXPECT_FALSE(document->ImportJobFile(W(path("byjob.wkz"))));
    EXPECT_FALSE(dialogs.importRequests.back().mergeIntoOpen);
}

TEST_F(SqlFileCommandsTest, ImportOfAnUnknownFileMakesANewSqlJob)
{
    const QStringList keys = MakePeopleFile(QStringLiteral("stranger.wkz"), 2, u"STRANGE2");
    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Current");
    const int jobs = JobCount();

    dialogs.importAnswers.push_back(903);
    dialogs.sqlJobAnswers.push_back(CStringW(u"SQL:Imported"));
    Choose(path("stranger.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32844));
    EXPECT_EQ(m_requests.back().title, QStringLiteral("Import file"));
    EXPECT_EQ(frame.titles.last(), QStringLiteral("Imported"));
    EXPECT_FALSE(dialogs.importRequests.back().associated);
    EXPECT_EQ(dialogs.sqlJobRequests.back().proposed, u"stranger") << "the file's title is proposed";
    EXPECT_EQ(document->GetTitle(), u"Imported");
    EXPECT_EQ(document->GetJobKey(), u"STRANGE2") << "keys preserved";
    EXPECT_EQ(KeysOf(*document), keys);
    EXPECT_EQ(JobCount(), jobs + 1);
    const std::unique_ptr<sql::Result> active =
        m_db->Admin().Query("SELECT IsActive FROM Jobs WHERE JobKey='STRANGE2'");
    EXPECT_EQ(sql::Result::GetSingleValue(active.get()).ToInt(), 1) << "active once the merge finished";
}

TEST_F(SqlFileCommandsTest, ARefusedImportFileLeavesTheOpenSqlJob)
{
    MakeJobFile(path("good.wkz"));
    const QByteArray good = FileBytes(path("good.wkz"));
    QFile cut(path("cut.wkz"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(good.left(good.size() / 3));
    cut.close();
    const QString message = OpenFailureText(path("cut.wkz"));

    std::unique_ptr<CTheDocument> document = NewSqlJob(u"Current", 1);
    const CStringW openPath = document->GetPathName();
    const int jobs = JobCount();
    prompts.answer(IDOK);
    Choose(path("cut.wkz"));
    EXPECT_TRUE(document->OnFileCommand(32844));
    EXPECT_EQ(prompts.asked().back().text, message);
    EXPECT_EQ(document->GetPathName(), openPath);
    EXPECT_EQ(document->GetItems().size(), 1);
    EXPECT_EQ(JobCount(), jobs);
    EXPECT_TRUE(dialogs.importRequests.empty());
}

} // namespace

namespace {

TEST_F(SqlFileCommandsTest, AFailedOrCancelledCopyLeavesNoNewJob)
{
    MakePeopleFile(QStringLiteral("source.wkz"), 1, u"SOURCE22");
    const struct {
        const char* what;
        std::function<void()> fail;
        QStringList messages;
    } cases[] = {
        {"cancelled", [] { throw CMyException(E_ABORT, "cancelled"); }, {}},
        {"failing", [] { throw CMyException(E_FAIL, "copy failed"); }, {"copy failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CTheDocument> document = NewSqlJob(u"Current");
        const int jobs = JobCount();
        FailingCopyEngine engine(c.fail);
        GetOptions().DefaultDraftSize = 4321;
        dialogs.sqlJobAnswers.push_back(CStringW(u"SQL:Copied"));
        const size_t asked = prompts.asked().size();
        for (int i = 0; i < c.messages.size(); ++i)
            prompts.answer(IDOK);
        EXPECT_FALSE(document->NewFromJobFile(W(path("source.wkz")), false));
        EXPECT_EQ(engine.copies, 1);
        EXPECT_EQ(PromptTexts(prompts).mid(int(asked)), c.messages);
        EXPECT_FALSE(document->IsOpen()) << "the open job was closed for the new one";
        EXPECT_EQ(JobCount(), jobs) << "the new job was deleted again";
        EXPECT_EQ(GetOptions().DefaultDraftSize, 4321);
    }
}

TEST_F(SqlFileCommandsTest, NoOfferIsAskedOnlyWhenTheOfferIsImportedAndTheFileHasOne)
{
    {
        CTheDocument withOffer(CTheDocument::StoreJobFile);
        const CStringW file = W(path("offer.wkz"));
        ASSERT_TRUE(withOffer.NewFile(&file, 0, nullptr, false));
        COffer offer;
        offer.Present = true;
        offer.Code = u"SPRING";
        withOffer.SetOffer(offer, COfferScope());
        ASSERT_TRUE(withOffer.SaveFile());
    }
    MakePeopleFile(QStringLiteral("plain.wkz"), 0);
    const struct {
        const char* file;
        bool importOffer;
        bool noOffer;
    } cases[] = {
        {"offer.wkz", true, true},
        {"offer.wkz", false, false},
        {"plain.wkz", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.importOffer ? " importing the offer" : ""));
        std::unique_ptr<CTheDocument> document = MakeDocument(0);
        ASSERT_TRUE(document->SetStoreType(CTheDocument::StoreSql));
        FailingCopyEngine engine([] {});
        engine.choices.importOffer = c.importOffer;
        dialogs.sqlJobAnswers.push_back(std::nullopt);
        EXPECT_FALSE(document->NewFromJobFile(W(path(c.file)), true));
        ASSERT_FALSE(dialogs.sqlJobRequests.empty());
        const NewJobParameters& asked = dialogs.sqlJobRequests.back().parameters;
        EXPECT_EQ(asked.count(u"NoOffer") == 1, c.noOffer);
        EXPECT_EQ(dialogs.sqlJobRequests.back().title, QStringLiteral("New job"));
        EXPECT_EQ(engine.copies, 0) << "a cancelled chooser makes nothing";
    }
}

} // namespace

namespace {

// The parts of an export: images 1, pre-orders 2 and the job's orders 4, the last with the
// offer; the backup of a delete takes images and pre-orders only.
TEST_F(FileCommandsTest, AnExportCopiesThePartsChosen)
{
    std::unique_ptr<CTheDocument> document = MakeDocument();
    MakeJobFile(path("job.wkz"));
    ASSERT_TRUE(document->OpenFile(W(path("job.wkz")), 9));
    FailingCopyEngine engine([] {});
    const struct {
        bool images, orders, offer;
        int parts;
    } cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
        {false, false, true, 4},  {true, true, false, 3},  {true, true, true, 7},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        const QString name = QStringLiteral("copy%1.wkz").arg(index++);
        EXPECT_TRUE(document->SaveCopyToJobFile(W(path(name)), c.images, c.orders, c.offer));
        EXPECT_EQ(engine.last.parts, c.parts);
        EXPECT_EQ(engine.last.takeOffer, c.offer);
        EXPECT_TRUE(engine.last.takeAspectRatios);
        EXPECT_FALSE(engine.last.newKeys);
        EXPECT_FALSE(engine.last.matchImageKeys);
        EXPECT_TRUE(QFile::exists(path(name)));
    }
}

TEST_F(FileCommandsTest, ANewJobFromAJobFileCopiesAllPartsWithTheImportSettings)
{
    MakeJobFile(path("template.wkz"));
    FailingCopyEngine engine([] {});
    engine.choices = {true, false, true};
    for (const bool independent : {false, true}) {
        std::unique_ptr<CTheDocument> document = MakeDocument();
        EXPECT_TRUE(document->NewFromJobFile(W(path("template.wkz")), independent));
        EXPECT_EQ(engine.last.parts, 255);
        EXPECT_EQ(engine.last.newKeys, independent);
        EXPECT_TRUE(engine.last.matchImageKeys);
        EXPECT_FALSE(engine.last.takeOffer);
        EXPECT_TRUE(engine.last.takeAspectRatios);
    }
}

} // namespace
