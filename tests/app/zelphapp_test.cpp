// The application object: the rules of its start-up (store kind and database check by
// JobTypes, the job of the command line, the untitled job, the switches), the open by path,
// the exit question, idle processing and the reporting of exceptions that escape handlers.

#include "appfixture.h"

#include "app/appevents.h"
#include "app/mainframe.h"
#include "app/recentfilelist.h"
#include "app/zelphapp.h"
#include "foundation/options.h"
#include "controls/windowplacement.h"
#include "render/printsettings.h"
#include "reports/reportsettings.h"
#include "document/ui/sqlconnectdlg.h"

#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>
#include <vector>

using namespace apptest;

namespace {

// Records the events of the application's source while it lives.
class AppEventLog : public EventSink {
public:
    // Subscribing in the constructor fixes the order in a test: a log made before InitInstance
    // also hears the command-line switches, and one made after it hears just what follows the
    // start.
    AppEventLog() { GetApp()->Subscribe(this); }

    long OnEvent(EventSource*, Event& event) override
    {
        // EventCast gives null for an event of another kind, so the branches sort the events. The
        // frame is looked up while the event is being handled, and the three lists grow together,
        // so one index describes one switch.
        if (const auto* param = EventCast<CmdLineParamEvent>(event)) {
            CMainFrame_Data* frame = GetApp()->GetMainFrame();
            switches << param->param;
            shownAtSwitch.push_back(frame && frame->isVisible());
            frameAtSwitch.push_back(frame != nullptr);
        } else if (auto* exiting = EventCast<ExitingEvent>(event)) {
            ++exitQuestions;
            // The answer travels back in the event itself: with veto set, QueryExit returns false
            // to its caller.
            exiting->veto = veto;
        } else if (auto* idle = EventCast<IdleTimeEvent>(event)) {
            // A time of 0 is noted until a test starts the clock. The sink asks for more time
            // while moreIdle is above zero: with moreIdle = 3 the first three calls ask and the
            // fourth does not, so one burst makes four calls.
            idleTimes.push_back(clock.isValid() ? clock.elapsed() : 0);
            idle->moreTime = moreIdle > 0;
            if (moreIdle > 0)
                --moreIdle;
        }
        return 0;
    }

    QStringList switches;
    std::vector<bool> shownAtSwitch;
    std::vector<bool> frameAtSwitch;
    int exitQuestions = 0;
    bool veto = false;
    int moreIdle = 0;
    QElapsedTimer clock;
    std::vector<qint64> idleTimes;
};

// Cancels every connect dialog the start-up shows, counting them.
class ConnectDialogCanceller {
public:
    ConnectDialogCanceller()
    {
        // InitInstance does not return while a connect dialog is up, so the dialog has to be
        // dismissed from a timer that ticks inside the dialog's own event loop. The lambda holds
        // this, and m_timer is a member, so no tick can come after the canceller is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<CSqlConnectDlg*>(QApplication::activeModalWidget())) {
                ++shown;
                jobLines << (dialog->jobLine()->isVisible() ? dialog->jobLine()->text() : QString());
                dialog->reject();
            }
        });
        m_timer.start(10);
    }
    int shown = 0;
    QStringList jobLines; // what each dialog said of the job, empty where it named none

private:
    QTimer m_timer;
};

class StartUp : public AppTest {
protected:
    // Ends the instance after each test, also when an ASSERT left the body early, so the next test
    // can call InitInstance afresh.
    ~StartUp() override
    {
        GetApp()->ExitInstance();
        // The placement is shared by all tests of the process; left alone, a maximised window
        // stored by one test would shape the frame of the next.
        GetWindowPlacement() = WindowPlacementSettings();
        // The application outlives the test: its recent files must not reach the next one.
        CMyRecentFileList& recent = GetApp()->GetRecentFileList();
        // The count is taken once and entry 0 is removed that many times, because the entries
        // behind it move up after each removal.
        for (int i = recent.GetSize(); i > 0; --i)
            recent.Remove(0);
    }

    // The options as the profile gives them to the start-up.
    void SaveOptions(int jobTypes, bool fileOnNew)
    {
        // Call this before InitInstance, which acts on both values. With FileOnNew true the
        // program starts with no job open, with false it starts with an untitled one.
        GetOptions().JobTypes = jobTypes;
        GetOptions().FileOnNew = fileOnNew;
        GetOptions().Save();
    }

    // Both accessors dereference without a check, so they need a start that got as far as making
    // the object. After a start whose store factory throws, both pointers are null.
    CTheDocument& Document() { return *GetApp()->GetDocument(); }
    CMainFrame_Data& Frame() { return *GetApp()->GetMainFrame(); }
};

// One row of the start-up table: the JobTypes setting and what a start with it must lead to when
// the connect dialog is cancelled.
struct StoreCase {
    const char* name;
    int jobTypes;
    // The expected store type: 1 for JobTypes 0 and 2, whose starts ask for a connection, and 2
    // for JobTypes 1 and 3, whose starts do not.
    int storeKind;
    int connectDialogs;
    // What InitInstance must return, given that no connection was made.
    bool starts;
};

// GoogleTest finds this overload through the argument's type and prints the row's name in place of
// its raw bytes.
void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one that StartUp already has.
class StartUpByJobTypes : public StartUp, public ::testing::WithParamInterface<StoreCase> {};

} // namespace

TEST_P(StartUpByJobTypes, ChoosesTheStoreAndChecksTheDatabase)
{
    // No untitled job, so that only the database check decides.
    SaveOptions(GetParam().jobTypes, true);
    // It has to exist before InitInstance, or the first connect dialog would wait with nobody to
    // close it.
    ConnectDialogCanceller canceller;
    EXPECT_EQ(GetApp()->InitInstance({QStringLiteral("quillmar")}), GetParam().starts);
    EXPECT_EQ(canceller.shown, GetParam().connectDialogs);
    // The document is there even where the start is refused: with JobTypes 2 InitInstance returns
    // false, yet the store type can still be read.
    ASSERT_NE(GetApp()->GetDocument(), nullptr);
    EXPECT_EQ(Document().GetStoreType(), GetParam().storeKind);
    EXPECT_FALSE(Document().IsOpen());
    if (GetParam().starts) {
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar"));
    }
}

// Cancelling the connect has two outcomes: JobTypes 0 goes on without a job, JobTypes 2 ends the
// start. The names become parts of the test names, so they may hold letters and digits but no
// blanks.
INSTANTIATE_TEST_SUITE_P(
    JobTypes, StartUpByJobTypes,
    ::testing::Values(StoreCase{"MainlySqlStartsWhenTheConnectIsCancelled", 0, 1, 1, true},
                      StoreCase{"MainlyJobFilesNeverConnects", 1, 2, 0, true},
                      StoreCase{"OnlySqlEndsWhenTheConnectIsCancelled", 2, 1, 1, false},
                      StoreCase{"OnlyJobFilesNeverConnects", 3, 2, 0, true}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The connect at a start with an SQL job's path is for that job, and its dialog says which.
TEST_F(StartUp, TheConnectOfAStartWithAnSqlJobNamesTheJob)
{
    SaveOptions(0, true);
    ConnectDialogCanceller canceller;
    // The answer is queued ahead because the message box comes up inside InitInstance.
    m_prompts.answer(IDOK);
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar"), QStringLiteral("SQL:Spring 2024:K7M3Q9XZ")}));
    // Comparing the whole list also proves that one dialog came up, not several. Of the path
    // "SQL:Spring 2024:K7M3Q9XZ" the dialog shows just the middle part.
    EXPECT_EQ(canceller.jobLines,
              QStringList({QStringLiteral("To open the job \"Spring 2024\", connect to the database server that "
                                          "holds it.")}));
    EXPECT_FALSE(Document().IsOpen());
    ASSERT_EQ(m_prompts.asked().size(), 1u) << "the start says that the job stays closed";
}

TEST_F(StartUp, WithoutFileOnNewAnUntitledJobIsOpen)
{
    SaveOptions(1, false);
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    EXPECT_TRUE(Document().IsOpen());
    EXPECT_TRUE(Document().IsUntitled());
    // With a job open its title follows the program's name; without one the title is the bare
    // "Quillmar", as the JobTypes test expects.
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - ") + QString::fromStdU16String(Document().GetTitle()));
}

TEST_F(StartUp, ThePrintSheetDialogStartsFromTheReportSettingsPrinter)
{
    SaveOptions(1, false);
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    // The report settings outlive the test, so the printer is put back at the end. The check in
    // between is an EXPECT, which does not leave the function when it fails.
    const CPrinterInfo saved = GetReportSettings().Printer;
    GetReportSettings().Printer = CPrinterInfo(QStringLiteral("Lab 3"));
    EXPECT_EQ(GetReportPrinter().GetName(), QStringLiteral("Lab 3"));
    GetReportSettings().Printer = saved;
}

TEST_F(StartUp, OpensTheJobOfTheCommandLineAndFiresItsSwitchesBeforeShowing)
{
    const QString job = MakeJobFile(QStringLiteral("North school.wkz"));
    SaveOptions(3, false);
    // The log must be listening before the start, as the switches are fired within InitInstance.
    AppEventLog log;
    // The path stands between two switches and holds a blank, so the test shows that the arguments
    // are told apart by their form and not by their position.
    ASSERT_TRUE(GetApp()->InitInstance(
        {QStringLiteral("quillmar"), QStringLiteral("/FIN12"), job, QStringLiteral("-fit")}));

    EXPECT_TRUE(Document().IsOpen());
    EXPECT_FALSE(Document().IsUntitled());
    EXPECT_EQ(QString::fromStdU16String(Document().GetPathName()), job);
    EXPECT_EQ(GetApp()->GetRecentFileList()[0], job);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Quillmar - ") + QString::fromStdU16String(Document().GetTitle()));
    // The sink gets a switch without its first character: "/FIN12" arrives as "FIN12" and "-fit"
    // as "fit".
    EXPECT_EQ(log.switches, (QStringList{"FIN12", "fit"}));
    EXPECT_EQ(log.frameAtSwitch, (std::vector<bool>{true, true}));
    // At both switches the frame exists but is still hidden, so a sink may work on the frame
    // before the user sees it.
    EXPECT_EQ(log.shownAtSwitch, (std::vector<bool>{false, false}));
    EXPECT_TRUE(Frame().isVisible());
}

TEST_F(StartUp, AJobOfTheCommandLineThatFailsToOpenIsReportedAndAnUntitledJobTakesItsPlace)
{
    SaveOptions(3, false);
    m_prompts.answer(IDOK);
    // The start still succeeds: one error box is shown, and since FileOnNew is false an untitled
    // job is opened instead.
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar"), path(QStringLiteral("missing.wkz"))}));
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].style, ERROR_BOX_STYLE);
    EXPECT_TRUE(Document().IsOpen());
    EXPECT_TRUE(Document().IsUntitled());
    // A path that failed to open must not get into the recent files.
    EXPECT_TRUE(GetApp()->GetRecentFileList()[0].isEmpty());
}

TEST_F(StartUp, ASavedMaximisedWindowStartsMaximised)
{
    SaveOptions(3, true);
    {
        // The inner scope destroys this helper window before the start, so the maximised window
        // checked below is the frame's own.
        QMainWindow window;
        window.showMaximized();
        // The window system applies the maximised state after the call, so the window has to be on
        // the screen before its placement is taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        GetWindowPlacement().StoreFrom(&window, 0);
        GetWindowPlacement().Save();
    }
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    EXPECT_TRUE(Frame().isMaximized());
}

TEST(CommandLine, SwitchesBeginWithASlashOrADashAndAreNoPaths)
{
    QTemporaryDir folder;
    EXPECT_TRUE(IsCommandLineSwitch(QStringLiteral("/FIN12")));
    EXPECT_TRUE(IsCommandLineSwitch(QStringLiteral("-fit")));
    // A lone dash or slash names nothing and therefore is no switch.
    EXPECT_FALSE(IsCommandLineSwitch(QStringLiteral("-")));
    EXPECT_FALSE(IsCommandLineSwitch(QStringLiteral("/")));
    EXPECT_FALSE(IsCommandLineSwitch(QStringLiteral("job.wkz")));
    // On Unix an absolute path begins with a slash as well, so the first character alone cannot
    // decide.
    EXPECT_FALSE(IsCommandLineSwitch(folder.filePath(QStringLiteral("job.wkz"))));
    EXPECT_FALSE(IsCommandLineSwitch(QStringLiteral("SQL:Spring:ABCD1234")));
    // A file of that name in the root folder is a path, not a switch.
    EXPECT_FALSE(IsCommandLineSwitch(QStringLiteral("/tmp")));
}

TEST(ScreenSize, BelowEightHundredBySixHundredRefuses)
{
    // One side below its limit is enough to refuse: 599 misses the height by one, 799 the width by
    // one, and 800 x 600 itself passes.
    EXPECT_TRUE(IsScreenTooSmall(QSize(1024, 599)));
    EXPECT_TRUE(IsScreenTooSmall(QSize(799, 1024)));
    EXPECT_FALSE(IsScreenTooSmall(QSize(800, 600)));
    EXPECT_EQ(StartupStoreKind(0), 1);
    EXPECT_EQ(StartupStoreKind(2), 1);
    EXPECT_EQ(StartupStoreKind(1), 2);
    EXPECT_EQ(StartupStoreKind(3), 2);
}

TEST_F(StartUp, OpenByPathKeepsTheSameJobAndDropsARecentFileThatNoLongerOpens)
{
    const QString first = MakeJobFile(QStringLiteral("first.wkz"));
    const QString second = MakeJobFile(QStringLiteral("second.wkz"));
    SaveOptions(3, true);
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    // Opening a job moves the current directory of the whole process to the job's folder, so it is
    // kept here and put back on the last line.
    const QString previous = QDir::currentPath();

    ASSERT_EQ(GetApp()->OpenDocumentFile(first), GetApp()->GetDocument());
    EXPECT_EQ(QDir::currentPath(), QFileInfo(first).absolutePath());
    // The change serves as a marker: had the job been closed and read again, the modified flag
    // would be gone, and closing it would have raised the save question.
    Document().RenewJobKey();
    ASSERT_TRUE(Document().IsModified());
    // The same job by another way of writing its path is neither closed nor opened again.
    const QString again = QFileInfo(first).absolutePath() + QStringLiteral("/./") + QFileInfo(first).fileName();
    EXPECT_EQ(GetApp()->OpenDocumentFile(again), GetApp()->GetDocument());
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(QString::fromStdU16String(Document().GetPathName()), first);

    // The recent files are the File menu's items, the newest first.
    GetOptions().FileOnNew = false;
    // The first job is still modified, so opening the second asks whether to save it. No drops the
    // change and lets the open go on.
    m_prompts.answer(IDNO);
    ASSERT_EQ(GetApp()->OpenDocumentFile(second), GetApp()->GetDocument());
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("Job file has not been saved. Save it now?"));
    // The checks below tie these command numbers to places in the list: 57616 is the newest file
    // and 57617 the one before it.
    QAction* newest = Frame().FindCommand(57616);
    QAction* older = Frame().FindCommand(57617);
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(newest->text(), QStringLiteral("&1 second.wkz"));
    EXPECT_EQ(older->text(), QStringLiteral("&2 first.wkz"));

    // Choosing the older entry opens it and moves it to the front, so the first item now reads
    // first.wkz.
    older->trigger();
    EXPECT_EQ(QString::fromStdU16String(Document().GetPathName()), first);
    EXPECT_EQ(Frame().FindCommand(57616)->text(), QStringLiteral("&1 first.wkz"));
    QDir::setCurrent(previous);
}

TEST_F(StartUp, OpenByPathTakesANameInOtherLettersForAnotherJob)
{
    // The two names make two files only where the file system tells capitals from small letters.
    // Paths that differ in case must then count as different jobs.
    const QString lower = MakeJobFile(QStringLiteral("spring.wkz"));
    const QString upper = MakeJobFile(QStringLiteral("SPRING.wkz"));
    SaveOptions(3, true);
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    ASSERT_EQ(GetApp()->OpenDocumentFile(lower), GetApp()->GetDocument());
    ASSERT_EQ(GetApp()->OpenDocumentFile(upper), GetApp()->GetDocument());
    EXPECT_EQ(QString::fromStdU16String(Document().GetPathName()), upper);
    EXPECT_EQ(Frame().FindCommand(57616)->text(), QStringLiteral("&1 SPRING.wkz"));
    EXPECT_EQ(Frame().FindCommand(57617)->text(), QStringLiteral("&2 spring.wkz"));
}

TEST_F(StartUp, TheExitQuestionCanBeVetoed)
{
    // The exit question needs no started instance: QueryExit asks the sinks and reports whether
    // one of them objected.
    AppEventLog log;
    EXPECT_TRUE(GetApp()->QueryExit());
    log.veto = true;
    EXPECT_FALSE(GetApp()->QueryExit());
    EXPECT_EQ(log.exitQuestions, 2);
}

TEST_F(StartUp, IdleSinksAskingForMoreTimeAreCalledAgainAtOnce)
{
    SaveOptions(3, true);
    ASSERT_TRUE(GetApp()->InitInstance({QStringLiteral("quillmar")}));
    AppEventLog log;
    // Three further rounds after the first one make the four calls that the next wait looks for.
    log.moreIdle = 3;
    log.clock.start();
    // The first tick comes within the 250 ms of the idle timer; the three more rounds
    // asked for follow it at once, not a tick apart.
    QTRY_VERIFY_WITH_TIMEOUT(log.idleTimes.size() >= 4, 2000);
    // Four calls spread over ticks of 250 ms would take about 750 ms, so a gap below 200 ms proves
    // that they ran in one burst.
    EXPECT_LT(log.idleTimes[3] - log.idleTimes[0], 200);
    const size_t afterBurst = log.idleTimes.size();
    // By now the sink no longer asks for more time, so the next call has to wait for the timer,
    // which the lower bound of 200 ms confirms.
    QTRY_VERIFY_WITH_TIMEOUT(log.idleTimes.size() > afterBurst, 2000);
    EXPECT_GE(log.idleTimes.back() - log.idleTimes[3], 200);
}

namespace {

// A widget whose key handler fails as a handler of the program might.
class FailingWidget : public QWidget {
public:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Counted before anything is thrown, so keys also tells of the presses whose handling
        // failed.
        ++keys;
        if (event->key() == Qt::Key_A)
            throw std::runtime_error("The key handler failed");
        if (event->key() == Qt::Key_B)
            throw std::bad_alloc();
    }
    int keys = 0;
};

} // namespace

TEST_F(StartUp, AnExceptionEscapingAHandlerIsReportedAndTheProgramGoesOn)
{
    FailingWidget widget;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Two boxes are expected, one for each key that throws, and both answers must be waiting
    // before the keys are sent.
    m_prompts.answer({IDOK, IDOK});

    // Reaching the next line is part of the test: the exception must be caught on its way out of
    // the event delivery and not come through keyClick.
    QTest::keyClick(&widget, Qt::Key_A);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("The key handler failed"));
    EXPECT_EQ(m_prompts.asked()[0].style, ERROR_BOX_STYLE);

    QTest::keyClick(&widget, Qt::Key_B);
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    // The text is left unchecked, because the wording of std::bad_alloc is up to the standard
    // library.
    EXPECT_EQ(m_prompts.asked()[1].style, ERROR_BOX_STYLE);

    // A key that does not throw shows that the widget still gets its events and that no further
    // box appears.
    QTest::keyClick(&widget, Qt::Key_C);
    EXPECT_EQ(widget.keys, 3);
    EXPECT_EQ(m_prompts.asked().size(), 2u);
}

TEST_F(StartUp, ADocumentThatCannotBeMadeIsReportedBeforeTheProgramEnds)
{
    SaveOptions(3, false);
    CTheDocument::StoreFactory failing;
    failing.create = [](CTheDocument*) -> QSharedPointer<CTheDocumentImpl> {
        throw std::runtime_error("The job store has no memory left");
    };
    // JobTypes 3 makes the start use the job file store, so this is the factory to replace. The
    // call hands back the old one, which is kept to be restored.
    CTheDocument::StoreFactory previous = CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, failing);
    m_prompts.answer(IDOK);

    ::testing::internal::CaptureStderr();
    const bool started = GetApp()->InitInstance({QStringLiteral("quillmar")});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Restored before the first check, so that an ASSERT that fails below cannot leave the
    // throwing factory to later tests.
    CTheDocument::SetStoreFactory(CTheDocument::StoreJobFile, std::move(previous));

    EXPECT_FALSE(started);
    EXPECT_EQ(GetApp()->GetDocument(), nullptr);
    EXPECT_EQ(GetApp()->GetMainFrame(), nullptr);
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, QStringLiteral("The job store has no memory left"));
    EXPECT_EQ(m_prompts.asked()[0].style, ERROR_BOX_STYLE);
    // The message must also reach the standard error stream, not just the box. The capture spans
    // the start alone.
    EXPECT_NE(printed.find("The job store has no memory left"), std::string::npos) << printed;
}
