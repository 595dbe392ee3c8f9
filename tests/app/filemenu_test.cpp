// The File menu as the user meets it: the program started as it starts, each command clicked
// in the main window's menu bar, the dialogs and message boxes answered from scripts, on job
// files and on SQL jobs of the private server.

#include "menufixture.h"

#include "document/core/documentfile.h"
#include "document/core/documentsql.h"
#include "document/core/sqljobpath.h"
#include "document/images/imagetypes.h"
#include "document/store/documentevents.h"
#include "document/store/ordercode.h"
#include "document/store/orderobject.h"
#include "modes/details/detailsfoldersview.h"
#include "modes/preorders/preorderspage.h"
#include "sql/connection.h"
#include "sqltest/silenthost.h"
#include "sqltest/testdatabase.h"

#include "support/cancelleddialogs.h"
#include "support/screenshot.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>
#include <optional>

using namespace apptest;

namespace {

// The numbers by which Click, IsEnabled and Item name a menu entry. They have to agree with the
// ids the main window gives its commands.
constexpr int kNew = 57600;
constexpr int kOpen = 57601;
constexpr int kNewJobFile = 32837;
constexpr int kOpenJobFile = 32838;
constexpr int kNewSqlJob = 32839;
constexpr int kOpenSqlJob = 32840;
constexpr int kClose = 57602;
constexpr int kCloseCompact = 32821;
constexpr int kDelete = 32845;
constexpr int kSave = 57603;
constexpr int kSaveAs = 57604;
constexpr int kMergeJobFile = 32842;
constexpr int kMergeSqlJob = 32843;
constexpr int kImportJobFile = 32844;
constexpr int kExportToJobFile = 32836;
// Recent entries count up from here, so the second one is this id plus 1. With an empty list the
// first entry stays, greyed, under the text "Recent files".
constexpr int kFirstRecentFile = 57616;
constexpr int kNewFromJobFile = 32834;

// Answers of the import dialog of a job file.
constexpr int kImportIntoOpenJob = 901;
// Both answers keep the keys of the file's subjects. This one makes a further SQL job of the file,
// while 901 puts its subjects into the job that is open.
constexpr int kImportAsNewJobKeepingKeys = 903;

// Compared with the whole text of the box, so a change of wording in the program has to be made
// here too.
const QString kSaveNow = QStringLiteral("Job file has not been saved. Save it now?");
const QString kDeleteQuestion = QStringLiteral(
    "Are you sure you wish to delete this job?\n\nIf you continue you will be prompted to save to a backup WKZ "
    "file. You must save to a WKZ file before the job can be deleted from the SQL database.");

// Q and W turn the document's UTF-16 strings into Qt strings and back, for the paths, keys and
// titles that cross between the two.
QString Q(const CStringW& text) { return QString::fromStdU16String(text); }
CStringW W(const QString& text) { return text.toStdU16String(); }

// Sorted, so that two jobs can be compared by the subjects they hold and not by the order in which
// a store returns them.
QStringList SortedKeys(CTheDocument& document)
{
    QStringList keys;
    for (const CObjectID& item : document.GetItems())
        keys << Q(document.GetItemKey(item));
    keys.sort();
    return keys;
}

// The dialogs of the file commands, answered from queues; a dialog nobody scripted fails
// the test and is cancelled.
class ScriptedJobDialogs : public testsupport::UnexpectedDialogsFail<> {
public:
    // An entry without a value is the user's Cancel, while an empty queue means that the chooser
    // was not expected at all.
    std::deque<std::optional<CStringW>> sqlJobs;   // job choosers, new or existing
    std::deque<CStringW> jobsToMerge;              // the chooser of "Merge job"
    std::deque<int> imports;                       // the import dialog of a job file
    QStringList shown;                             // the titles of the choosers, in order

    bool ChooseSqlJob(QWidget*, const QString& title, bool isNew, CStringW& path, NewJobParameters*,
                      const std::function<bool()>&) override
    {
        // Noted before an answer is looked for, so a chooser that nobody scripted appears in the
        // list as well.
        shown << title + (isNew ? QStringLiteral(" (new)") : QString());
        return Take(sqlJobs, path, title);
    }
    bool ChooseSqlJobToMerge(QWidget*, const QString& title, CStringW& path, std::function<void(QWidget*)>) override
    {
        shown << title;
        // This queue has no entry for Cancel: each one is the path of a job to merge.
        if (jobsToMerge.empty())
            return Unexpected(title);
        path = jobsToMerge.front();
        jobsToMerge.pop_front();
        return true;
    }
    int ChooseJobFileImport(QWidget*, bool associated, bool, bool) override
    {
        shown << (associated ? QStringLiteral("import of a known file") : QStringLiteral("import of a new file"));
        // The test fails, yet the command still gets a regular Cancel, so it can unwind instead of
        // running on with a made-up choice.
        if (imports.empty()) {
            Unexpected("import");
            return IDCANCEL;
        }
        const int answer = imports.front();
        imports.pop_front();
        return answer;
    }

private:
    // Three outcomes: an empty queue fails the test, an entry without a value returns false and
    // leaves the path as it was, and a path is handed over with true.
    static bool Take(std::deque<std::optional<CStringW>>& answers, CStringW& path, const QString& title)
    {
        if (answers.empty())
            return Unexpected(title);
        const std::optional<CStringW> answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        path = *answer;
        return true;
    }
};

// Waits until the program has nothing more to tell of a lost server, so that a check that a
// loss was said once sees every box that comes of it.
void WaitUntilTheLossIsTold()
{
    // Waiting runs the event loop, in which the program does its telling. The 20 seconds are an
    // upper limit and the wait ends as soon as the program is done.
    EXPECT_TRUE(QTest::qWaitFor([] { return !GetApp()->IsTellingLoss(); }, 20000)) << "the loss is never told";
    // One more turn of the loop delivers what the last step may have posted, so a late second box
    // is counted too.
    QCoreApplication::processEvents();
}

// Adds the scripted file chooser and job dialogs to the menu fixture. Answers are queued before
// the click that needs them, as a click returns when its command is over, and each queue has to be
// empty at the end.
class FileMenuTest : public MenuTest {
protected:
    FileMenuTest() : m_previousFolder(QDir::currentPath())
    {
        // The chooser hook belongs to the process, so the earlier one is kept and goes back in
        // TearDown. The title of each request is noted even if no answer is left for it.
        m_previousChooser = SetJobFileChooser([this](const JobFileRequest& request, QStringList& chosen) {
            m_fileDialogs << request.title;
            if (m_files.empty()) {
                ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
                return false;
            }
            const std::optional<QString> answer = m_files.front();
            m_files.pop_front();
            // An entry without a value is Cancel: the list of chosen files is left as it came.
            if (!answer)
                return false;
            chosen = QStringList{*answer};
            return true;
        });
    }

    void TearDown() override
    {
        // The base is torn down while the scripted chooser is still installed, so a file dialog
        // coming up in it would be caught as well.
        MenuTest::TearDown();
        SetJobFileChooser(m_previousChooser);
        // Opening a job makes its folder the current one, so the folder from before the test is
        // put back.
        QDir::setCurrent(m_previousFolder);
        EXPECT_TRUE(m_files.empty()) << "file dialogs not shown";
        // Answers left over mean that a dialog the test counted on did not come up, which the
        // other checks might miss.
        EXPECT_TRUE(m_dialogs.sqlJobs.empty() && m_dialogs.jobsToMerge.empty() && m_dialogs.imports.empty())
            << "job dialogs not shown";
        EXPECT_EQ(m_prompts.pendingAnswers(), 0) << "message boxes not shown";
    }

    void Start(int jobTypes) { MenuTest::Start(jobTypes, m_dialogs); }

    // The caption the main window shows for the open job, or for none.
    QString Caption()
    {
        return Document().IsOpen() ? QStringLiteral("Quillmar - ") + Q(Document().GetTitle()) : QStringLiteral("Quillmar");
    }

    // Answers of the next file dialogs: a path, or Cancel.
    void ChooseFile(const QString& file) { m_files.push_back(file); }

    // A saved job file of `count` subjects, made by the program's document; its keys.
    QStringList MakePeopleFile(const QString& name, int count)
    {
        // A document apart from the program's, so the file can be made before the start or while
        // another job is open.
        CTheDocument document(CTheDocument::StoreJobFile);
        const CStringW file = W(path(name));
        EXPECT_TRUE(document.NewFile(&file, 0, nullptr, false));
        for (int i = 0; i < count; ++i)
            document.AddItemWithFlags(CObjectID(), false);
        // Read before the file is closed, while the document still holds its items.
        const QStringList keys = SortedKeys(document);
        EXPECT_TRUE(document.SaveFile());
        EXPECT_TRUE(document.CloseFile());
        return keys;
    }

    // Adds a subject to the open job; its key.
    QString AddSubject()
    {
        // Goes to the document directly, as a change made in a view would, so no dialog comes up
        // for it.
        const CObjectID item = Document().AddItemWithFlags(CObjectID(), false);
        return Q(Document().GetItemKey(item));
    }

    ScriptedJobDialogs m_dialogs;
    std::deque<std::optional<QString>> m_files;
    QStringList m_fileDialogs;

private:
    QString m_previousFolder;
    JobFileChooser m_previousChooser;
};

} // namespace

// Job files

TEST_F(FileMenuTest, AJobFileIsMadeSavedClosedAndOpenedAgainFromTheMenus)
{
    Start(kMainlySql);
    EXPECT_FALSE(IsEnabled(kClose));
    EXPECT_FALSE(IsEnabled(kSaveAs));

    Click(kNewJobFile);
    ASSERT_TRUE(Document().IsOpen());
    // The program was started for mainly SQL jobs, but this command names the kind of job itself.
    EXPECT_EQ(Document().GetStoreType(), CTheDocument::StoreJobFile);
    EXPECT_TRUE(Document().IsUntitled());
    EXPECT_EQ(Frame().windowTitle(), Caption());
    EXPECT_NE(Frame().windowTitle(), QStringLiteral("Quillmar"));
    // Export and import belong to SQL jobs; with a job file open the export is grey.
    EXPECT_FALSE(IsEnabled(kExportToJobFile));

    const QString subject = AddSubject();
    ASSERT_TRUE(Document().IsModified());
    ChooseFile(path(QStringLiteral("Spring.wkz")));
    Click(kSaveAs);
    // Save as uses the dialog titled "New job", the same that names an untitled job at its first
    // save.
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("New job"));
    EXPECT_EQ(Q(Document().GetPathName()), path(QStringLiteral("Spring.wkz")));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Spring.wkz"));
    ASSERT_NE(Item(kFirstRecentFile), nullptr);
    EXPECT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 Spring.wkz"));

    Click(kClose);
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));
    EXPECT_FALSE(IsEnabled(kClose));
    EXPECT_FALSE(IsEnabled(kSave));
    EXPECT_TRUE(m_prompts.asked().empty()) << "a saved job closes without a question";

    ChooseFile(path(QStringLiteral("Spring.wkz")));
    Click(kOpenJobFile);
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("Open job"));
    ASSERT_TRUE(Document().IsOpen());
    // The one key shows that the subject came back from the file, since closing had emptied the
    // program's document.
    EXPECT_EQ(SortedKeys(Document()), QStringList{subject});
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Spring.wkz"));
    // Opening moved the current folder to that of the job. The canonical path is compared because
    // the temporary folder may be reached through a link.
    EXPECT_EQ(QDir::currentPath(), QDir(m_folder.path()).canonicalPath());

    // The recent entry opens the job again once it was closed.
    Click(kClose);
    ASSERT_FALSE(Document().IsOpen());
    Click(kFirstRecentFile);
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Q(Document().GetPathName()), path(QStringLiteral("Spring.wkz")));
    EXPECT_EQ(SortedKeys(Document()), QStringList{subject});
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Spring.wkz"));
    EXPECT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 Spring.wkz")) << "still one entry";
    // Saving and opening the same file three times over must move its entry to the front, not add
    // another.
    EXPECT_EQ(Item(kFirstRecentFile + 1), nullptr);
}

TEST_F(FileMenuTest, AnUntitledJobIsNamedByItsFirstSave)
{
    Start(kMainlySql);
    Click(kNewJobFile);
    const QString subject = AddSubject();
    ChooseFile(path(QStringLiteral("First save.wkz")));
    Click(kSave);
    // A job without a file has to be named first, so Save asks once in the "New job" dialog and
    // then writes.
    EXPECT_EQ(m_fileDialogs, QStringList{QStringLiteral("New job")});
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - First save.wkz"));
    // Just the end is compared, because the entry names a folder in front of the file here.
    EXPECT_TRUE(Item(kFirstRecentFile)->text().endsWith(QStringLiteral("/First save.wkz")));

    Click(kClose);
    // Read by a document of its own, so the subject is proved to be in the file and not merely in
    // the program's memory.
    CTheDocument reread(CTheDocument::StoreJobFile);
    ASSERT_TRUE(reread.OpenFile(W(path(QStringLiteral("First save.wkz"))), 7));
    EXPECT_EQ(SortedKeys(reread), QStringList{subject});
}

TEST_F(FileMenuTest, MergingAJobFileBringsItsSubjectsIntoTheOpenJob)
{
    const QStringList own = MakePeopleFile(QStringLiteral("base.wkz"), 1);
    const QStringList more = MakePeopleFile(QStringLiteral("more.wkz"), 2);
    Start(kMainlySql);
    ChooseFile(path(QStringLiteral("base.wkz")));
    Click(kOpenJobFile);
    ASSERT_TRUE(Document().IsOpen());

    ChooseFile(path(QStringLiteral("more.wkz")));
    Click(kMergeJobFile);
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("Merge file"));
    // A merge from a job file keeps the keys, so the result is the one key of the open job and the
    // two of the file.
    QStringList both = own + more;
    both.sort();
    EXPECT_EQ(SortedKeys(Document()), both);
    EXPECT_EQ(Q(Document().GetPathName()), path(QStringLiteral("base.wkz"))) << "the open job took them";

    // Import on a job file is the same merge.
    const QStringList third = MakePeopleFile(QStringLiteral("third.wkz"), 1);
    ChooseFile(path(QStringLiteral("third.wkz")));
    Click(kImportJobFile);
    // One subject of its own, two from the first merge and one from this import make four.
    EXPECT_EQ(Document().GetItems().size(), 4);
    EXPECT_TRUE(SortedKeys(Document()).contains(third.first()));
}

TEST_F(FileMenuTest, CloseAndCompactSavesWhenAskedAndClosesTheJob)
{
    MakePeopleFile(QStringLiteral("compact.wkz"), 1);
    Start(kMainlySql);
    ChooseFile(path(QStringLiteral("compact.wkz")));
    Click(kOpenJobFile);
    const QString added = AddSubject();

    m_prompts.answer(IDYES);
    Click(kCloseCompact);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, kSaveNow);
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));

    CTheDocument reread(CTheDocument::StoreJobFile);
    ASSERT_TRUE(reread.OpenFile(W(path(QStringLiteral("compact.wkz"))), 7));
    // The subject the file had and the one added before closing: compacting must follow the save,
    // or the second would be lost.
    EXPECT_EQ(reread.GetItems().size(), 2);
    EXPECT_TRUE(SortedKeys(reread).contains(added)) << "compacted with the saved change";
    // The folder holds the job file and the profile of the test, nothing else, so a temporary file
    // of the rewriting would show here.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), (QStringList{"compact.wkz", "profile.ini"}))
        << "no work file is left beside it";
}

// An untitled job has no file to rewrite: Close & Compact keeps it open, with all it holds,
// and says to save it first.
TEST_F(FileMenuTest, CloseAndCompactOfAnUntitledJobKeepsItOpenAndSaysToSaveItFirst)
{
    Start(kMainlySql);
    Click(kNewJobFile);
    AddSubject();
    // These definitions are kept outside the document, for the whole process, which is why the
    // test clears them itself at its end.
    ASSERT_TRUE(COrderCode::ApplyDefinitionText(u"$/P255"));

    // Two boxes in a row: No to saving, then OK to the message that the job has to be saved before
    // it can be compacted.
    m_prompts.answer(IDNO).answer(IDOK);
    Click(kCloseCompact);
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_EQ(m_prompts.asked()[0].text, kSaveNow);
    EXPECT_TRUE(m_prompts.asked()[1].text.contains(QStringLiteral("Save the job first")))
        << m_prompts.asked()[1].text.toStdString();
    EXPECT_FALSE(m_prompts.asked()[1].text.contains(QStringLiteral(".cpp("))) << "no source line in a message";
    EXPECT_TRUE(Document().IsOpen());
    // Answering No must not cost the unsaved subject, since the job was not closed after all.
    EXPECT_EQ(Document().GetItems().size(), 1);
    EXPECT_FALSE(GetOrderCodeDefinitions().empty()) << "the job's scanned order-code defaults stay with it";
    COrderCode::ClearDefinitions();
}

TEST_F(FileMenuTest, CancellingTheSaveQuestionKeepsTheJobOpenWithItsChanges)
{
    // Made without subjects, so the key of the unsaved one is all the job may hold after each
    // Cancel.
    MakePeopleFile(QStringLiteral("kept.wkz"), 0);
    Start(kMainlySql);
    ChooseFile(path(QStringLiteral("kept.wkz")));
    Click(kOpenJobFile);
    const QString added = AddSubject();
    const QString caption = Frame().windowTitle();
    const QStringList fileDialogs = m_fileDialogs;

    // Two commands that close the job and two that would replace it. Each must stop at Cancel and
    // leave the job as the next one needs it.
    for (int id : {kClose, kCloseCompact, kNewJobFile, kOpenJobFile}) {
        SCOPED_TRACE(id);
        m_prompts.answer(IDCANCEL);
        Click(id);
        EXPECT_EQ(m_prompts.asked().back().text, kSaveNow);
        EXPECT_TRUE(Document().IsOpen());
        EXPECT_TRUE(Document().IsModified());
        EXPECT_EQ(SortedKeys(Document()), QStringList{added});
        EXPECT_EQ(Frame().windowTitle(), caption);
    }
    // A command that asked for the file first and for the save afterwards would have lengthened
    // this list.
    EXPECT_EQ(m_fileDialogs, fileDialogs) << "no file was asked for";
}

// SQL jobs on the private server

namespace {

// Gives each test a job database of its own on the private server, so the number of jobs starts
// from none.
class SqlFileMenuTest : public FileMenuTest {
protected:
    void SetUp() override
    {
        // googletest runs TearDown after a skip as well. The database pointer is still null then,
        // and resetting it does nothing.
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_db = std::make_unique<ProgramJobDatabase>(QStringLiteral("filemenu"));
    }
    void TearDown() override
    {
        // The program is torn down before its database is released, as it may still have the job
        // open.
        FileMenuTest::TearDown();
        m_db.reset();
    }

    int JobCount()
    {
        // Asked over the administrator's connection, so the count is what the server holds and not
        // what the program believes.
        const std::unique_ptr<sql::Result> result = m_db->Admin().Query("SELECT COUNT(*) FROM Jobs");
        return sql::Result::GetSingleValue(result.get()).ToInt();
    }

    std::unique_ptr<ProgramJobDatabase> m_db;
};

} // namespace

TEST_F(SqlFileMenuTest, AnSqlJobIsMadeClosedOpenedExportedAndDeletedWithItsBackup)
{
    Start(kMainlyJobFiles);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Autumn"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    ASSERT_EQ(Document().GetStoreType(), CTheDocument::StoreSql);
    EXPECT_EQ(m_dialogs.shown, QStringList{QStringLiteral("New job (new)")});
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Autumn"));
    // Read back from the document, because the path of an existing job holds its key behind the
    // name, where the chooser was given just "SQL:Autumn".
    const QString jobPath = Q(Document().GetPathName());
    const CStringW jobKey = Document().GetJobKey();
    EXPECT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 ") + jobPath);

    QStringList subjects{AddSubject(), AddSubject()};
    subjects.sort();
    // No answer to the save question is queued: an SQL job stores its changes as they are made, so
    // closing has nothing to ask.
    Click(kClose);
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));

    m_dialogs.sqlJobs.push_back(W(jobPath));
    Click(kOpenSqlJob);
    EXPECT_EQ(m_dialogs.shown.last(), QStringLiteral("Open job"));
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(SortedKeys(Document()), subjects);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Autumn"));

    // The export leaves the SQL job open as it was; the file reads as a job of its own.
    ChooseFile(path(QStringLiteral("autumn.wkz")));
    m_prompts.answer(IDOK);
    Click(kExportToJobFile);
    ASSERT_FALSE(m_prompts.asked().empty());
    EXPECT_TRUE(m_prompts.asked().back().text.startsWith(QStringLiteral("The job was exported to ")))
        << m_prompts.asked().back().text.toStdString();
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("Save job"));
    EXPECT_EQ(Q(Document().GetPathName()), jobPath);
    EXPECT_FALSE(Frame().IsFrameBusy()) << "the window is given back after the export";
    EXPECT_TRUE(Frame().menuBar()->actions().first()->isEnabled());
    {
        CTheDocument exported(CTheDocument::StoreJobFile);
        ASSERT_TRUE(exported.OpenFile(W(path(QStringLiteral("autumn.wkz"))), 7));
        // The same job key and the same subject keys, so the file stands for this job and not for
        // a copy under a new identity.
        EXPECT_EQ(exported.GetJobKey(), jobKey);
        EXPECT_EQ(SortedKeys(exported), subjects);
    }

    ASSERT_EQ(JobCount(), 1);
    // Yes to the question, then a file for the backup. Both are needed before the job leaves the
    // database.
    m_prompts.answer(IDYES);
    ChooseFile(path(QStringLiteral("backup.wkz")));
    Click(kDelete);
    // The box that ended the export and the question before the delete.
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_EQ(m_prompts.asked()[1].text, kDeleteQuestion);
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("WKZ backup file"));
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(JobCount(), 0);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));
    {
        CTheDocument backup(CTheDocument::StoreJobFile);
        ASSERT_TRUE(backup.OpenFile(W(path(QStringLiteral("backup.wkz"))), 7));
        // The job is gone from the server by now, so its key and subjects can come from the backup
        // file alone.
        EXPECT_EQ(backup.GetJobKey(), jobKey);
        EXPECT_EQ(SortedKeys(backup), subjects);
    }

    // The recent entry of the deleted job opens nothing and leaves the list.
    ASSERT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 ") + jobPath);
    // No answer is queued for this click, since the entry is to disappear without a box.
    Click(kFirstRecentFile);
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("Recent files"));
    // With its one job gone the list falls back to its greyed placeholder.
    EXPECT_FALSE(IsEnabled(kFirstRecentFile));
}

TEST_F(SqlFileMenuTest, ADeleteAnsweredNoOrWithoutABackupKeepsTheJob)
{
    Start(kMainlyJobFiles);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Kept"));
    Click(kNewSqlJob);
    AddSubject();

    // No ends the command before the file dialog, for which nothing is queued at this point.
    m_prompts.answer(IDNO);
    Click(kDelete);
    m_prompts.answer(IDYES);
    // Second try: Yes to the question, but Cancel in the dialog for the backup file, and without a
    // backup the job stays.
    m_files.push_back(std::nullopt);
    Click(kDelete);
    EXPECT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_TRUE(Document().IsOpen());
    EXPECT_EQ(Document().GetItems().size(), 1);
    EXPECT_EQ(JobCount(), 1);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Kept"));
}

TEST_F(SqlFileMenuTest, AnImportedJobFileBecomesAnSqlJobWithItsKeys)
{
    Start(kMainlySql);
    const QStringList keys = MakePeopleFile(QStringLiteral("stranger.wkz"), 2);

    // New is an SQL job first with this JobTypes.
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Current"));
    Click(kNew);
    ASSERT_EQ(Document().GetStoreType(), CTheDocument::StoreSql);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Current"));

    ChooseFile(path(QStringLiteral("stranger.wkz")));
    m_dialogs.imports.push_back(kImportAsNewJobKeepingKeys);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Imported"));
    Click(kImportJobFile);
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("Import file"));
    // The first title is skipped: it belongs to the chooser of the command New above. The import
    // asks what to do with the file and then for the new job's name.
    EXPECT_EQ(m_dialogs.shown.mid(1),
              (QStringList{QStringLiteral("import of a new file"), QStringLiteral("New job (new)")}));
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Document().GetTitle(), u"Imported");
    EXPECT_EQ(SortedKeys(Document()), keys);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Imported"));
    // The job that was open before and the imported one: the import opens a new job and does not
    // replace the old one in the database.
    EXPECT_EQ(JobCount(), 2);

    // The job database holds it: it opens again from the menu.
    const CStringW imported = Document().GetPathName();
    Click(kClose);
    m_dialogs.sqlJobs.push_back(imported);
    Click(kOpen);
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(SortedKeys(Document()), keys);
}

TEST_F(SqlFileMenuTest, ADeletedJobComesBackFromItsBackupByTheImport)
{
    Start(kMainlySql);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Winter"));
    Click(kNew);
    QStringList subjects{AddSubject(), AddSubject(), AddSubject()};
    subjects.sort();
    const CStringW jobKey = Document().GetJobKey();

    m_prompts.answer(IDYES);
    ChooseFile(path(QStringLiteral("winter.wkz")));
    Click(kDelete);
    // Checked before the import, so the job counted at the end has to come from the file.
    ASSERT_EQ(JobCount(), 0);

    ChooseFile(path(QStringLiteral("winter.wkz")));
    m_dialogs.imports.push_back(kImportAsNewJobKeepingKeys);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Winter"));
    Click(kImportJobFile);
    ASSERT_TRUE(Document().IsOpen());
    // Imported with its keys, the job has the same identity as the one deleted, and other records
    // that name it by key still fit.
    EXPECT_EQ(Document().GetJobKey(), jobKey);
    EXPECT_EQ(SortedKeys(Document()), subjects);
    EXPECT_EQ(JobCount(), 1);
}

TEST_F(SqlFileMenuTest, MergingAnotherSqlJobOrAJobFileBringsItsSubjects)
{
    Start(kMainlySql);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Donor"));
    Click(kNew);
    const QString donated = AddSubject();
    const CStringW donor = Document().GetPathName();

    // New replaces the open job without a question, since the first SQL job has nothing unsaved.
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Taker"));
    Click(kNew);
    const QString own = AddSubject();
    const CStringW taker = Document().GetPathName();

    m_dialogs.jobsToMerge.push_back(donor);
    Click(kMergeSqlJob);
    EXPECT_EQ(m_dialogs.shown.last(), QStringLiteral("Merge job"));
    // The merge leaves the taking job open and does not switch to the one merged from.
    EXPECT_EQ(Document().GetPathName(), taker);
    // Subjects merged from another SQL job take new keys: the job they came from keeps its own.
    QStringList keys = SortedKeys(Document());
    ASSERT_EQ(keys.size(), 2);
    // Two subjects: the job's own under its old key and a second whose key is not the donor's.
    EXPECT_TRUE(keys.contains(own));
    EXPECT_FALSE(keys.contains(donated));

    // A job file merged into an SQL job goes through the import, which keeps the file's keys.
    const QStringList fileKeys = MakePeopleFile(QStringLiteral("extra.wkz"), 1);
    ChooseFile(path(QStringLiteral("extra.wkz")));
    m_dialogs.imports.push_back(kImportIntoOpenJob);
    Click(kMergeJobFile);
    // The command is Merge, yet the title shows that the import has taken over, as the open job is
    // an SQL one.
    EXPECT_EQ(m_fileDialogs.last(), QStringLiteral("Import file"));
    EXPECT_EQ(Document().GetPathName(), taker);
    // The two keys from before and the one of the file, unchanged, make three.
    keys << fileKeys;
    keys.sort();
    EXPECT_EQ(SortedKeys(Document()), keys);
    // Neither merge made a job of its own: the donor and the taker are still the two in the
    // database.
    EXPECT_EQ(JobCount(), 2);
}


// The open job chosen again

TEST_F(FileMenuTest, TheOpenJobChosenInTheRecentFilesStaysOpenWithItsChangesAndComesFirst)
{
    MakePeopleFile(QStringLiteral("kept.wkz"), 1);
    MakePeopleFile(QStringLiteral("other.wkz"), 0);
    Start(kMainlyJobFiles);
    // An added path comes first. After both calls the order is other, kept, and opening kept turns
    // it round.
    GetApp()->GetRecentFileList().Add(path(QStringLiteral("kept.wkz")));
    GetApp()->GetRecentFileList().Add(path(QStringLiteral("other.wkz")));
    Frame().UpdateRecentFiles();
    ASSERT_NE(GetApp()->OpenDocumentFile(path(QStringLiteral("kept.wkz"))), nullptr);
    // Added once more so that the open job stands second. Its move to the front can then be seen
    // after the click.
    GetApp()->GetRecentFileList().Add(path(QStringLiteral("other.wkz")));
    Frame().UpdateRecentFiles();
    ASSERT_EQ(Item(kFirstRecentFile + 1)->text(), QStringLiteral("&2 kept.wkz"));
    const QString added = AddSubject();
    const QStringList keys = SortedKeys(Document());
    int opened = 0;
    struct OpenCounter : EventSink {
        int& count;
        explicit OpenCounter(int& c) : count(c) {}
        long OnEvent(EventSource*, Event& event) override
        {
            // Opening and closing are counted alike, so a job that was closed and opened again
            // would leave 2 here.
            count += IsEvent<FileOpenEvent>(event) || IsEvent<FileCloseEvent>(event);
            return 0;
        }
    } counter(opened);
    Document().Subscribe(&counter);

    // No declines saving, but it does not throw the changes away, because the job chosen is the
    // one already open.
    m_prompts.answer(IDNO);
    Click(kFirstRecentFile + 1);
    // Taken off before the checks, since a failing assertion would leave the test with the counter
    // still subscribed.
    Document().Unsubscribe(&counter);
    EXPECT_EQ(m_prompts.asked().back().text, kSaveNow);
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(opened, 0) << "the job is neither closed nor opened again";
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(SortedKeys(Document()), keys) << "the unsaved subject stays";
    EXPECT_TRUE(keys.contains(added));
    EXPECT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 kept.wkz")) << "the job chosen comes first";
    EXPECT_EQ(Item(kFirstRecentFile + 1)->text(), QStringLiteral("&2 other.wkz"));
}

TEST_F(FileMenuTest, ANewJobFromTheOpenJobFileReadsThatFile)
{
    const QStringList keys = MakePeopleFile(QStringLiteral("source.wkz"), 2);
    Start(kMainlyJobFiles);
    ChooseFile(path(QStringLiteral("source.wkz")));
    Click(kOpen);
    ASSERT_TRUE(Document().IsOpen());

    // With this option off the new job keeps the keys of the job it is made from, which the
    // comparison below relies on.
    GetOptions().JobIndependentFromFrom = false;
    ChooseFile(path(QStringLiteral("source.wkz")));
    Click(kNewFromJobFile);
    // No box is expected. If one came, its text is reported as a failure of its own, which says
    // more than a wrong count.
    for (const auto& asked : m_prompts.asked())
        ADD_FAILURE() << "asked: " << asked.text.toStdString();
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_TRUE(Document().IsUntitled()) << "a new job, not the source again";
    EXPECT_EQ(SortedKeys(Document()), keys) << "with the source's subjects and their keys";
    {
        CTheDocument source(CTheDocument::StoreJobFile);
        // Opened by another document while the new job is still open, which shows the source file
        // is not held and still reads with its subjects.
        ASSERT_TRUE(source.OpenFile(W(path(QStringLiteral("source.wkz"))), 7)) << "the source is left as it was";
        EXPECT_EQ(SortedKeys(source), keys);
    }
}

TEST_F(SqlFileMenuTest, ANewSqlJobFromTheOpenJobFileReadsThatFile)
{
    const QStringList keys = MakePeopleFile(QStringLiteral("source.wkz"), 2);
    Start(kMainlySql);
    ChooseFile(path(QStringLiteral("source.wkz")));
    Click(kOpenJobFile);
    ASSERT_TRUE(Document().IsOpen());

    GetOptions().JobIndependentFromFrom = false;
    ChooseFile(path(QStringLiteral("source.wkz")));
    // This start prefers SQL jobs, so after the source file the command asks for the name of the
    // new SQL job.
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:From source"));
    Click(kNewFromJobFile);
    for (const auto& asked : m_prompts.asked())
        ADD_FAILURE() << "asked: " << asked.text.toStdString();
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Document().GetStoreType(), CTheDocument::StoreSql);
    EXPECT_EQ(SortedKeys(Document()), keys);
    // The source was a job file, so the new job is the one job in the database.
    EXPECT_EQ(JobCount(), 1);
}

TEST_F(SqlFileMenuTest, ChoosingTheCurrentModeAgainShowsWhatAnotherWorkstationChanged)
{
    Start(kMainlyJobFiles);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Shared"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    const QString mine = AddSubject();
    ASSERT_EQ(SortedKeys(Document()), QStringList{mine});

    // A second workstation: a document of its own on the same job database.
    CTheDocument other(CTheDocument::StoreSql);
    ASSERT_TRUE(other.OpenFile(Document().GetPathName(), 9));
    // The second workstation first sees the subject made by the program, so both work on the same
    // job before it adds its own.
    ASSERT_EQ(SortedKeys(other), QStringList{mine});
    const QString theirs = Q(other.GetItemKey(other.AddItemWithFlags(CObjectID(), false)));
    // Closed before the refresh, so the subject it added can reach the program through the
    // database alone.
    ASSERT_TRUE(other.CloseFile());
    QStringList both{mine, theirs};
    both.sort();

    int refreshed = 0;
    struct RefreshCounter : EventSink {
        int& count;
        explicit RefreshCounter(int& c) : count(c) {}
        long OnEvent(EventSource*, Event& event) override
        {
            // Adds 1 for a refresh and 0 for other events, so opening or closing would not be
            // mistaken for one.
            count += IsEvent<FileRefreshEvent>(event);
            return 0;
        }
    } counter(refreshed);
    Document().Subscribe(&counter);
    const int mode = Frame().GetCurrentMode();
    // The key press has to arrive as a shortcut of the main window, which therefore has to be the
    // active one.
    QApplication::setActiveWindow(&Frame());
    QTest::keyClick(&Frame(), Qt::Key_F5);
    Document().Unsubscribe(&counter);
    EXPECT_EQ(Frame().GetCurrentMode(), mode);
    // One refresh for one key press. The mode stays the same, so the reading again comes from
    // choosing it and not from a change of mode.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(SortedKeys(Document()), both) << "the other workstation's subject shows";
}

// Opening the job that is open again, by File, Open SQL job or by its entry of the recent-file
// list, reads it afresh: what another workstation, on a connection of its own, added since
// shows.
TEST_F(SqlFileMenuTest, OpeningTheOpenSqlJobAgainReadsWhatAnotherWorkstationAdded)
{
    Start(kMainlyJobFiles);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Shared"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    const CStringW job = Document().GetPathName();
    QStringList keys{AddSubject()};
    // Both ways run against the same job in turn, so the list of keys grows from one to two and
    // then to three subjects.
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"File, Open SQL job",
         [&] {
             m_dialogs.sqlJobs.push_back(job);
             Click(kOpenSqlJob);
         }},
        {"the recent-file list", [&] { Click(kFirstRecentFile); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        {
            // In a scope of its own, so the second workstation and its connection are gone before
            // the program opens the job again.
            CTheDocumentSQL other(m_db->Connect(), nullptr);
            ASSERT_TRUE(other.OpenFile(job, 9));
            keys << Q(other.GetItemKey(other.AddItemWithFlags(CObjectID(), false)));
        }
        keys.sort();
        way.open();
        EXPECT_TRUE(Document().IsOpen());
        EXPECT_EQ(Document().GetPathName(), job);
        EXPECT_EQ(SortedKeys(Document()), keys) << "the other workstation's subject shows";
    }
    // Opening the open SQL job again asks nothing, as it has no unsaved changes to give up.
    EXPECT_TRUE(m_prompts.asked().empty());
}

// A start with an SQL path that names no job of the database says so before the program ends.
TEST_F(SqlFileMenuTest, StartingWithAnSqlPathThatNamesNoJobSaysSo)
{
    // Stored first, so that the start below reads this choice from the profile as any start does.
    GetOptions().JobTypes = kMainlyJobFiles;
    GetOptions().Save();
    // Formed like the path of an existing job, a name and an 8-character key, but no such job was
    // made in this database.
    const QString path = QStringLiteral("SQL:Nobody:ABCDEFGH");
    m_prompts.answer(IDOK);
    // Called directly instead of through Start, because here the start itself has to fail. It
    // returns false and the box has been shown by then.
    EXPECT_FALSE(GetApp()->InitInstance({QStringLiteral("quillmar"), path}));
    GetApp()->ExitInstance();
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    const QString words = m_prompts.asked()[0].text;
    EXPECT_TRUE(words.startsWith(QStringLiteral("The job \"%1\" is not in the job database \"%2\"")
                                     .arg(path, Q(sql::GetMySqlServer()->GetDatabaseName()))))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("8-character key"))) << words.toStdString();
}

// A pre-order another workstation booked shows on the Orders mode's pre-orders page once the
// mode is chosen again.
TEST_F(SqlFileMenuTest, ChoosingOrdersAgainShowsThePreOrdersAnotherWorkstationBooked)
{
    Start(kMainlyJobFiles);
    m_dialogs.sqlJobs.push_back(CStringW(u"SQL:Shared"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    const CObjectID subject = Document().AddItemWithFlags(CObjectID(), false);
    const COrderObject booked(COrderObject::Subject, subject);
    QApplication::setActiveWindow(&Frame());
    QTest::keyClick(&Frame(), Qt::Key_F4, Qt::ShiftModifier);
    auto* page = Frame().findChild<CPreOrdersPage*>();
    ASSERT_NE(page, nullptr);
    // A negative row means that the page does not list the object. This has to hold first, or the
    // check at the end would prove nothing.
    ASSERT_LT(page->FindRow(booked), 0);

    {
        // Books over a connection of its own, past the program's document, so the page is not told
        // of the change.
        CTheDocumentSQL other(m_db->Connect(), nullptr);
        ASSERT_TRUE(other.OpenFile(Document().GetPathName(), 9));
        COrderCode code;
        ASSERT_TRUE(code.Parse(u"A.2", true));
        other.AddPreOrderItem(booked, code, CStringW(), CObjectID());
    }
    // The page is already there and stays the same object. It reads its rows again when the mode
    // is chosen once more.
    QTest::keyClick(&Frame(), Qt::Key_F4, Qt::ShiftModifier);
    // Row 0 is a valid place, so any row from 0 up means the pre-order is listed.
    EXPECT_GE(page->FindRow(booked), 0) << "the other workstation's pre-order shows";
    EXPECT_TRUE(m_prompts.asked().empty());
}

// Workstations whose job database server goes away under them

namespace {

// Answers the program's connect dialog when it comes: records the fields it shows, types the
// next host and presses OK; with no host left it presses Cancel.
class ConnectDialogAnswers {
public:
    // What the dialog offered, copied before the fields are filled in, so a test can check what
    // the user would have found there.
    struct Shown {
        QString host;
        QString user;
        QString password;
        QString database;
        QString title; // the main window's title while the dialog is up
    };

    ConnectDialogAnswers()
    {
        // The dialog is modal and holds up the command that opened it, so it is answered from a
        // timer that its own event loop serves.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget());
            // A dialog may still be up at the next tick after it was answered. The guarded pointer
            // turns null when that dialog is deleted, so a later one at the same address is still
            // recognised as new.
            if (!dialog || dialog == m_answered)
                return;
            m_answered = dialog;
            QString title;
            // The dialog can come up during the start, before there is a main window, and the
            // title is then left empty.
            if (CMainFrame_Data* frame = GetApp() ? GetApp()->GetMainFrame() : nullptr)
                title = frame->windowTitle();
            shown.push_back({dialog->hostEdit()->text(), dialog->userEdit()->text(), dialog->passwordEdit()->text(),
                             dialog->databaseEdit()->text(), title});
            if (hosts.empty()) {
                dialog->reject();
                return;
            }
            dialog->hostEdit()->setText(hosts.front());
            hosts.pop_front();
            // A password that is not remembered is typed again in a new session.
            if (dialog->passwordEdit()->text().isEmpty())
                dialog->passwordEdit()->setText(password);
            // The other fields keep what the dialog proposed, so the login and the database of the
            // lost connection are used on the next host.
            dialog->accept();
        });
        m_timer.start(10);
    }

    std::deque<QString> hosts;
    QString password;
    std::vector<Shown> shown;

private:
    QTimer m_timer;
    QPointer<CSqlConnectDlg> m_answered;
};

// The job chooser connects first, as the program's does; then the scripted answer.
class ConnectingJobDialogs : public ScriptedJobDialogs {
public:
    bool ChooseSqlJob(QWidget* parent, const QString& title, bool isNew, CStringW& path, NewJobParameters* parameters,
                      const std::function<bool()>& leaveServer) override
    {
        // False when the user gave up the connect dialog. The queued job answer is not used then
        // and stays for a later chooser.
        if (!sql::ConnectSqlServer(parent))
            return false;
        return ScriptedJobDialogs::ChooseSqlJob(parent, title, isNew, path, parameters, leaveServer);
    }
};

// Two servers that hold the same job database under the same login, as a site whose
// workstations can move to another server: the test's own, which it stops, and the
// environment's. The program's connection starts closed, with the settings of the first.
class LostServerTest : public FileMenuTest {
protected:
    void SetUp() override
    {
        if (!sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        // Set once the skip is past. TearDown looks at it, since there is nothing to put back
        // after a skip.
        m_set = true;
        m_savedSettings = sql::GetConnectionSettings();
        m_savedConnection = sql::GetMySqlServer();
        // The settings and the connection belong to the process. Both are kept first, then a
        // closed connection takes the place of the open one.
        sql::GetMySqlServer() = std::make_shared<sql::MySql>();
        m_doomed = std::make_unique<sqltest::OwnServer>();
        ASSERT_TRUE(m_doomed->Running());
        m_other = std::make_unique<sqltest::TestDatabase>(QStringLiteral("lostserver"));
        m_doomedAdmin = m_doomed->Connect(QString());
        ASSERT_TRUE(m_doomedAdmin);
        // Puts a job database of the same name on the first server, so that one setting of the
        // database fits both.
        sqltest::CopyJobDatabase(*m_doomedAdmin, m_other->Name());
        m_doomed->TakeEnvironmentLogin();
        m_login = *sqltest::FindPrivateServer();
        // The settings the program starts with: the password is not remembered.
        sql::ConnectionSettings& settings = sql::GetConnectionSettings();
        settings = sql::ConnectionSettings();
        settings.host = m_doomed->HostText();
        settings.user = m_login.user;
        settings.database = m_other->Name();
        // Written to the profile as well, because the start of the program reads its settings from
        // there.
        sql::SaveConnectionSettings();
        m_connect.password = m_login.password;
    }

    void TearDown() override
    {
        FileMenuTest::TearDown();
        if (!m_set)
            return;
        // A host or a job left over means that a dialog did not come up as often as the test says.
        EXPECT_TRUE(m_connect.hosts.empty()) << "connect dialogs not shown";
        EXPECT_TRUE(m_jobs.sqlJobs.empty()) << "job choosers not shown";
        sql::GetMySqlServer() = m_savedConnection;
        sql::GetConnectionSettings() = m_savedSettings;
        sql::InitMySqlLibrary();
        // The connection and the database go before the server that this fixture started.
        m_doomedAdmin.reset();
        m_other.reset();
        m_doomed.reset();
    }

    void Start(int jobTypes, const QString& job = QString()) { MenuTest::Start(jobTypes, m_jobs, job); }

    QString OtherHost() const
    {
        const std::optional<sqltest::PrivateServer> server = sqltest::FindPrivateServer();
        return QStringLiteral("%1:%2").arg(server->host).arg(server->port);
    }

    // A job made on the other server by the program's SQL store; its path.
    CStringW MakeJobOnOtherServer(const CStringW& name)
    {
        // Uses the other server directly, so the program's own connection stays closed and the job
        // exists before the program starts.
        CTheDocumentSQL store(m_other->Connect(), nullptr);
        const CStringW path = u"SQL:" + name;
        EXPECT_TRUE(store.NewFile(&path, 0, nullptr, false));
        // Read while the job is open: the path returned holds the key, which a path made from the
        // name alone would lack.
        const CStringW opened = store.GetPathName();
        store.CloseFile();
        return opened;
    }

    QString LostText(const QString& job) const
    {
        return QStringLiteral("The connection to the database server \"%1\" was lost, and the server does not "
                              "answer. The job \"%2\" was closed on this workstation; its last change was not saved."
                              "\n\nConnect to this server again, or to another one.")
            .arg(m_doomed->HostText(), job);
    }

    // The fields of the connection that was lost; the password as typed in this session, or
    // none in a new one.
    void ExpectOtherFieldsKept(const ConnectDialogAnswers::Shown& shown, bool passwordTyped = true)
    {
        EXPECT_EQ(shown.host, m_doomed->HostText());
        EXPECT_EQ(shown.user, m_login.user);
        // Within a session the password typed before is offered again. After a new start it is
        // empty, as the settings were saved without it.
        EXPECT_EQ(shown.password, passwordTyped ? m_login.password : QString());
        EXPECT_EQ(shown.database, m_other->Name());
    }

    ConnectingJobDialogs m_jobs;
    ConnectDialogAnswers m_connect;
    std::unique_ptr<sqltest::OwnServer> m_doomed;
    std::unique_ptr<sqltest::TestDatabase> m_other;
    std::shared_ptr<sql::MySql> m_doomedAdmin;
    sqltest::PrivateServer m_login; // the one login of both servers

private:
    bool m_set = false;
    sql::ConnectionSettings m_savedSettings;
    std::shared_ptr<sql::MySql> m_savedConnection;
};

} // namespace

TEST_F(LostServerTest, OpenSqlJobAfterTheServerWentTellsClosesTheJobAndOpensOneOnAnotherServer)
{
    const CStringW summer = MakeJobOnOtherServer(u"Summer");
    Start(kMainlyJobFiles);
    // For the first connect dialog, which the command New SQL job brings up because the program
    // starts without a connection.
    m_connect.hosts = {m_doomed->HostText()};
    m_jobs.sqlJobs.push_back(CStringW(u"SQL:Spring"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Spring"));
    AddSubject();

    // From here on the open job has no server. The program finds out when the next command needs
    // it.
    m_doomed->Stop();
    m_prompts.answer(IDOK);
    // Queued for the second dialog: after OK in the message the user points the program to the
    // other server, then picks a job there.
    m_connect.hosts = {OtherHost()};
    m_jobs.sqlJobs.push_back(summer);
    Click(kOpenSqlJob);

    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, LostText(QStringLiteral("Spring")));
    // The details hold the technical error, apart from the words meant for the user.
    EXPECT_FALSE(m_prompts.asked()[0].details.isEmpty());
    // The first dialog connected to the server that was stopped later, so the second is the one
    // that has to show the lost connection's fields.
    ASSERT_EQ(m_connect.shown.size(), 2u);
    ExpectOtherFieldsKept(m_connect.shown[1]);
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Document().GetPathName(), summer);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Summer"));
    EXPECT_EQ(sql::GetMySqlServer()->ServerName(), OtherHost());
}

TEST_F(LostServerTest, CloseOfAJobWhoseServerWentClosesItSaysWhatWasNotSavedAndNewGoesElsewhere)
{
    Start(kMainlyJobFiles);
    m_connect.hosts = {m_doomed->HostText()};
    m_jobs.sqlJobs.push_back(CStringW(u"SQL:Spring"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    const CObjectID image = Document().AddImage(-2, 0, CNewImageInfo(), 0, nullptr);
    // The turn waits to be written, as the store writes image changes a moment later.
    Document().SetImageRotation(image, 90);

    // Stopped while the turn is still waiting, so closing the job is what tries to write it and
    // meets the loss.
    m_doomed->Stop();
    m_prompts.answer(IDOK);
    Click(kClose);
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));
    // The box does not come from within the command: the job is closed first, and the message
    // follows from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_prompts.asked().empty(); }, 5000));
    WaitUntilTheLossIsTold();
    ASSERT_EQ(m_prompts.asked().size(), 1u) << "the loss is said once";
    EXPECT_EQ(m_prompts.asked()[0].text,
              QStringLiteral("The connection to the database server \"%1\" was lost while the job \"Spring\" was "
                             "open, so its last change was not saved.")
                  .arg(m_doomed->HostText()))
        << m_prompts.asked()[0].text.toStdString();
    // The text names the server and the job in plain words, and the database's own error is found
    // under the details.
    EXPECT_TRUE(m_prompts.asked()[0].details.startsWith(QStringLiteral("MySQL Error (")))
        << m_prompts.asked()[0].details.toStdString();

    // New SQL job finds the server gone and makes the job where the user points it.
    m_prompts.answer(IDOK);
    m_connect.hosts = {OtherHost()};
    m_jobs.sqlJobs.push_back(CStringW(u"SQL:Autumn"));
    Click(kNewSqlJob);
    // The box about the closed job and the one of this command. No job is open any more, so the
    // new text names none.
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_TRUE(m_prompts.asked()[1].text.startsWith(
        QStringLiteral("The connection to the database server \"%1\" was lost, and the server does not answer.")
            .arg(m_doomed->HostText())));
    ASSERT_EQ(m_connect.shown.size(), 2u);
    ExpectOtherFieldsKept(m_connect.shown[1]);
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Autumn"));
    // Counted on the other server, where the job has to have been made after the user changed the
    // host.
    const std::unique_ptr<sql::Result> made = m_other->Admin().Query("SELECT COUNT(*) FROM Jobs WHERE Name='Autumn'");
    EXPECT_EQ(sql::Result::GetSingleValue(made.get()).ToInt(), 1);
}

// A job named on the command line whose server cannot be reached: the user is asked for the
// server, or told that the job was not opened; the program starts either way.
TEST_F(LostServerTest, StartingWithAnSqlJobAsksForItsServer)
{
    const CStringW summer = MakeJobOnOtherServer(u"Summer");
    // Stopped before the start, so the program's very first attempt to connect fails with the host
    // from the profile.
    m_doomed->Stop();
    m_connect.hosts = {OtherHost()};
    Start(kMainlyJobFiles, QString::fromStdU16String(summer));
    ASSERT_EQ(m_connect.shown.size(), 1u);
    ExpectOtherFieldsKept(m_connect.shown[0], false);
    // The connect dialog is enough here. A box would be needed if the user gave it up, which the
    // next test covers.
    EXPECT_TRUE(m_prompts.asked().empty());
    ASSERT_TRUE(Document().IsOpen());
    EXPECT_EQ(Document().GetPathName(), summer);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Summer"));
}

TEST_F(LostServerTest, StartingWithAnSqlJobWhoseServerTheUserGivesUpSaysSoAndStarts)
{
    const CStringW summer = MakeJobOnOtherServer(u"Summer");
    m_doomed->Stop();
    // No host is queued, so the connect dialog is cancelled and the one box is the message that
    // the job was not opened.
    m_prompts.answer(IDOK);
    Start(kMainlyJobFiles, QString::fromStdU16String(summer));
    EXPECT_EQ(m_connect.shown.size(), 1u);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text,
              QStringLiteral("The job \"%1\" was not opened: there is no connection to the job database server.\n\n"
                             "Open it with File, Open SQL job once the server can be reached.")
                  .arg(QString::fromStdU16String(summer)));
    EXPECT_FALSE(Document().IsOpen());
    // Unlike a path that names no job, an unreachable server does not end the program: the window
    // is there without a job.
    EXPECT_TRUE(Frame().isVisible());
}

// The recent entry of an SQL job whose server the user could not reach stays in the list.
TEST_F(LostServerTest, ARecentSqlJobWhoseServerIsGoneStaysInTheList)
{
    Start(kMainlyJobFiles);
    m_connect.hosts = {m_doomed->HostText()};
    m_jobs.sqlJobs.push_back(CStringW(u"SQL:Spring"));
    Click(kNewSqlJob);
    ASSERT_TRUE(Document().IsOpen());
    const QString spring = Q(Document().GetPathName());
    // Closed while the server still answers, so the loss met later concerns the recent entry
    // alone.
    Click(kClose);
    ASSERT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 ") + spring);

    m_doomed->Stop();
    m_prompts.answer(IDOK);
    Click(kFirstRecentFile);
    EXPECT_FALSE(Document().IsOpen());
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_TRUE(m_prompts.asked()[0].text.startsWith(
        QStringLiteral("The connection to the database server \"%1\" was lost").arg(m_doomed->HostText())));
    EXPECT_EQ(m_connect.shown.size(), 2u) << "the connect dialog was offered, and cancelled";
    // The job may well exist, it just could not be looked up. A deleted job's entry would be taken
    // out instead.
    EXPECT_EQ(Item(kFirstRecentFile)->text(), QStringLiteral("&1 ") + spring);
}

// A command inside the open job that finds its server gone (here a refresh, which reads the
// job again): once it has unwound, the job is closed, the user told, and the connect dialog
// offered with the lost connection's fields.
namespace {

// Answers every box with OK and keeps its text: each view the refresh reads the job for
// reports the loss.
class OkToEveryBox : public PromptService {
public:
    // Takes the place of the scripted prompts while it lives, so the boxes it answers do not
    // appear among theirs. The destructor puts the earlier service back.
    OkToEveryBox() : m_previous(SetPromptService(this)) {}
    ~OkToEveryBox() override { SetPromptService(m_previous); }

    int MessageBox(const QString& text, const QString&, UINT) override
    {
        texts << text;
        return IDOK;
    }
    int MessageBoxWithDetails(const QString& text, const QString&, const QString&, UINT) override
    {
        texts << text;
        return IDOK;
    }

    QStringList texts;

private:
    PromptService* m_previous;
};

class LostServerDuringCommandTest : public LostServerTest {
protected:
    // Starts with the job "Spring" made on the server to be stopped; the other server holds
    // the same job, as a second server of the site does. The job's path.
    CStringW StartWithJobOnBothServers()
    {
        Start(kMainlyJobFiles);
        m_connect.hosts = {m_doomed->HostText()};
        m_jobs.sqlJobs.push_back(CStringW(u"SQL:Spring"));
        Click(kNewSqlJob);
        EXPECT_TRUE(Document().IsOpen());
        const CStringW spring = Document().GetPathName();
        // The store gives this job a key of its own, and a path holds name and key. The update
        // below therefore sets the key of the first server's job, so one path finds the job on
        // either server.
        MakeJobOnOtherServer(u"Spring");
        // Keys are letters and digits.
        m_other->Exec("UPDATE Jobs SET JobKey='" + Q(SplitSqlJobPath(spring).second).toStdString() +
                      "' WHERE Name='Spring'");
        return spring;
    }

    // The server goes and the user refreshes the job; the boxes until the program is done
    // with the loss (the job open again, or the last word said).
    QStringList RefreshWithTheServerGone(int boxesAfterTheCommand)
    {
        // The hosts for the connect dialog have to be queued before this method is called, because
        // the dialog comes up during the waits below.
        OkToEveryBox boxes;
        m_doomed->Stop();
        QApplication::setActiveWindow(&Frame());
        QTest::keyClick(&Frame(), Qt::Key_F5);
        // Every view that reads again meets the loss; the command itself says nothing of it, the
        // program says it once the command is over.
        EXPECT_EQ(boxes.texts.size(), 0) << boxes.texts.join(QStringLiteral("\n---\n")).toStdString();
        // The boxes seen during the command are left out of the result, so a test gets just those
        // that came after it.
        const int ofTheCommand = boxes.texts.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == ofTheCommand + boxesAfterTheCommand; }, 20000));
        // The count may be reached while the program is still busy with the loss. It is checked
        // again after this, so one box too many is found as well.
        WaitUntilTheLossIsTold();
        EXPECT_EQ(boxes.texts.size(), ofTheCommand + boxesAfterTheCommand)
            << boxes.texts.join(QStringLiteral("\n---\n")).toStdString();
        return boxes.texts.mid(ofTheCommand);
    }

    QString NotSavedText() const
    {
        return QStringLiteral("The connection to the database server \"%1\" was lost while the job \"Spring\" was "
                              "open, so its last change was not saved.")
            .arg(m_doomed->HostText());
    }
};

} // namespace

TEST_F(LostServerDuringCommandTest, TheJobOpensAgainOnTheServerTheUserChooses)
{
    const CStringW spring = StartWithJobOnBothServers();
    m_connect.hosts = {OtherHost()};
    // One box: the message about the loss. The connect dialog that follows finds a host, and there
    // is nothing further to say.
    const QStringList after = RefreshWithTheServerGone(1);

    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0], LostText(QStringLiteral("Spring")));
    // The job is opened again after the box was counted, so the test has to wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().IsOpen(); }, 20000));
    ASSERT_EQ(m_connect.shown.size(), 2u);
    ExpectOtherFieldsKept(m_connect.shown[1]);
    // The job has to be closed completely before the user is asked for a server, as the title seen
    // during the dialog shows.
    EXPECT_EQ(m_connect.shown[1].title, QStringLiteral("Quillmar")) << "the closed job's name left in the title";
    EXPECT_EQ(Document().GetPathName(), spring);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - Spring"));
    EXPECT_EQ(sql::GetMySqlServer()->ServerName(), OtherHost());
    // The job is the other server's, and takes work there.
    const QString key = AddSubject();
    const std::unique_ptr<sql::Result> made =
        m_other->Admin().Query("SELECT COUNT(*) FROM Subjects WHERE SubjectKey='" + key.toStdString() + "'");
    EXPECT_EQ(sql::Result::GetSingleValue(made.get()).ToInt(), 1);
}

TEST_F(LostServerDuringCommandTest, CancellingTheConnectDialogLeavesNoJobOpenAndSaysSo)
{
    StartWithJobOnBothServers();
    // No host is left, so the connect dialog is cancelled. That makes two boxes: the loss, and
    // then that the job stays closed.
    const QStringList after = RefreshWithTheServerGone(2);

    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], LostText(QStringLiteral("Spring")));
    EXPECT_EQ(after[1],
              QStringLiteral("No job is open: the job \"Spring\" stays closed, since there is no connection to its "
                             "database server.\n\nOpen it again with File, Open SQL job once a server with its "
                             "database can be reached."));
    ASSERT_EQ(m_connect.shown.size(), 2u);
    ExpectOtherFieldsKept(m_connect.shown[1]);
    EXPECT_EQ(m_connect.shown[1].title, QStringLiteral("Quillmar")) << "the closed job's name left in the title";
    EXPECT_FALSE(Document().IsOpen());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));
}

// The server ends the workstation's session (a server restarted, a session killed by its
// administrator) while the job is open: the program opens a new session, keeps the job open
// and reads it afresh into every view, and says so once; the next change is stored.
TEST_F(LostServerDuringCommandTest, AnEndedSessionIsOpenedAnewTheViewsAreWholeAndItIsSaidOnce)
{
    StartWithJobOnBothServers();
    // Folders and families are added to the document itself, to give the folder tree something
    // that a failed reading would lose.
    CTheDocumentImpl& job = Document().Impl();
    const CObjectID folder = job.AddFolder(CObjectID(), u"Class 1", CDetailsValues());
    job.AddItemWithValues(folder, u"Ann", CDetailsValues());
    const CObjectID family = job.AddFamily(CObjectID(), CObjectID(), u"Smith", CDetailsValues());
    QApplication::setActiveWindow(&Frame());
    QTest::keyClick(&Frame(), Qt::Key_F4);
    auto* tree = Frame().findChild<CDetailsFoldersView*>();
    // All three are checked before the loss, so a missing entry at the end cannot have been
    // missing from the start.
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->FolderItem(folder), nullptr);
    ASSERT_NE(tree->FamilyItem(family), nullptr);

    OkToEveryBox boxes;
    const unsigned long session = sql::GetMySqlServer()->GetThreadId();
    // Sent over another session of the same server. Just the program's session ends and the server
    // goes on answering, which sets this case apart from a stopped one.
    m_doomedAdmin->Query("KILL CONNECTION " + std::to_string(session));
    // The Details mode chosen again reads the job: its first statement meets the ended session.
    QTest::keyClick(&Frame(), Qt::Key_F4);
    // The command meets the loss but does not tell of it: the box is shown when the command has
    // unwound.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral("\n---\n")).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 20000));
    WaitUntilTheLossIsTold();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_EQ(boxes.texts[0], NotSavedText() + QStringLiteral("\n\nThe program connected to the database server "
                                                              "again: the job stays open and was read afresh. Make "
                                                              "the change again if it is missing."));
    // The one dialog is that of the first connect. Here the program can connect again by itself
    // with the settings it has.
    EXPECT_EQ(m_connect.shown.size(), 1u) << "no connect dialog for a server that answers";
    ASSERT_TRUE(Document().IsOpen());
    // The server gives each session its own number, so a different one proves a new connection to
    // the same host.
    EXPECT_NE(sql::GetMySqlServer()->GetThreadId(), session);
    EXPECT_EQ(sql::GetMySqlServer()->ServerName(), m_doomed->HostText());
    // The same tree object has both entries again, so the failed reading did not leave the view
    // half empty.
    EXPECT_NE(tree->FolderItem(folder), nullptr) << "the folder tree lacks the folder";
    EXPECT_NE(tree->FamilyItem(family), nullptr) << "the folder tree lacks the family";

    const QString key = AddSubject();
    // The query names the database itself, because the administrator's connection was opened
    // without choosing one.
    const std::unique_ptr<sql::Result> stored = m_doomedAdmin->Query(
        "SELECT COUNT(*) FROM " + m_doomedAdmin->QuoteIdentifier(m_other->Name().toStdU16String()) +
        ".Subjects WHERE SubjectKey='" + key.toStdString() + "'");
    EXPECT_EQ(sql::Result::GetSingleValue(stored.get()).ToInt(), 1);
}

// A server that takes the connection and never answers (a hung server, a network that drops
// what comes back): the connect runs behind the waiting window, the program keeps answering,
// and Cancel gives it back at once, says what happened and brings the connect dialog again.
namespace {

// Points the program at a host that takes connections and does not answer. It needs no database
// server, so it is not skipped where there is none.
class SilentServerTest : public FileMenuTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_silent.Port(), 0);
        // Set after the port check. If that fails, TearDown finds nothing saved and puts nothing
        // back.
        m_set = true;
        m_savedSettings = sql::GetConnectionSettings();
        m_savedConnection = sql::GetMySqlServer();
        // A closed connection, so that the first command in need of the server has to connect.
        sql::GetMySqlServer() = std::make_shared<sql::MySql>();
        sql::ConnectionSettings& settings = sql::GetConnectionSettings();
        settings = sql::ConnectionSettings();
        settings.host = m_silent.HostText();
        settings.user = QStringLiteral("ann");
        settings.password = QStringLiteral("secret");
        settings.database = QStringLiteral("orvalline");
        // The program reads them from the profile at its start.
        sql::SaveConnectionSettings();
    }

    void TearDown() override
    {
        FileMenuTest::TearDown();
        if (!m_set)
            return;
        sql::GetMySqlServer() = m_savedConnection;
        sql::GetConnectionSettings() = m_savedSettings;
        sql::InitMySqlLibrary();
    }

    void Start() { MenuTest::Start(kMainlyJobFiles, m_jobs); }

    ConnectingJobDialogs m_jobs;
    sqltest::SilentHost m_silent;

private:
    bool m_set = false;
    sql::ConnectionSettings m_savedSettings;
    std::shared_ptr<sql::MySql> m_savedConnection;
};

} // namespace

TEST_F(SilentServerTest, CancelOfTheConnectGivesTheProgramBackWithinASecondAndSaysWhatHappened)
{
    Start();
    int dialogs = 0;
    bool waitShown = false;
    QElapsedTimer sinceCancel;
    // Stays at -1 if the connect dialog does not come a second time, which is checked before the
    // time itself.
    qint64 cancelToDialog = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* connect = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget())) {
            // The timer goes on firing while a dialog is being answered, so each dialog carries a
            // mark and is dealt with once.
            if (connect->property("answered").toBool())
                return;
            // Set before the click on OK, because the click can run an event loop in which this
            // function is entered again.
            connect->setProperty("answered", true);
            if (++dialogs == 1) {
                // A password that is not remembered is typed again in a new session.
                if (connect->passwordEdit()->text().isEmpty())
                    connect->passwordEdit()->setText(QStringLiteral("secret"));
                QTest::mouseClick(connect->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                // OK should have closed the dialog. If it is still there, the test would hang in
                // it, so it is cancelled and reported.
                if (connect->isVisible()) {
                    ADD_FAILURE() << "OK did not take the connect dialog's fields";
                    connect->reject();
                }
                return;
            }
            // The second dialog ends the measured time. It is then cancelled, and with it the
            // whole command.
            if (sinceCancel.isValid())
                cancelToDialog = sinceCancel.elapsed();
            connect->reject();
            return;
        }
        // Cancel has been pressed already, and a waiting window that is still visible must not be
        // pressed again.
        if (sinceCancel.isValid())
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<QProgressDialog*>(window);
            if (!wait || !wait->isVisible())
                continue;
            waitShown = true;
            EXPECT_TRUE(wait->labelText().contains(m_silent.HostText())) << wait->labelText().toStdString();
            testsupport::SaveScreenshot(*wait, QStringLiteral("connect-wait"));
            QPushButton* cancel = wait->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            // Started right before the click, so the time taken to handle the click counts as
            // well.
            sinceCancel.start();
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watch.start(10);
    // The box between the two dialogs, which says that the connecting was cancelled.
    m_prompts.answer(IDOK);
    QElapsedTimer command;
    command.start();
    // Returns after the whole round: first dialog, waiting window, Cancel, box, second dialog.
    Click(kOpenSqlJob);
    watch.stop();

    EXPECT_TRUE(waitShown) << "no waiting window with Cancel";
    EXPECT_EQ(dialogs, 2);
    ASSERT_GE(cancelToDialog, 0) << "the connect dialog did not come again after Cancel";
    EXPECT_LT(cancelToDialog, 1000) << "Cancel took " << cancelToDialog << " ms to give the program back";
    RecordProperty("CancelToConnectDialogMs", int(cancelToDialog));
    std::printf("From Cancel to the connect dialog again: %lld ms\n", static_cast<long long>(cancelToDialog));
    // Far less than the connect's own limit, so it was Cancel and not the limit that ended the
    // waiting.
    EXPECT_LT(command.elapsed(), sql::kConnectSeconds * 1000) << "the command waited for the connect's own time";
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_TRUE(m_prompts.asked()[0].text.startsWith(
        QStringLiteral("Connecting to the database server \"%1\" was cancelled: it had not answered after ")
            .arg(m_silent.HostText())))
        << m_prompts.asked()[0].text.toStdString();
    EXPECT_FALSE(Document().IsOpen());
    // The connect that was given up must not open the program's connection afterwards.
    EXPECT_FALSE(sql::GetMySqlServer()->IsOpen());
}
