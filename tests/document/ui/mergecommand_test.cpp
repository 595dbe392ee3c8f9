// The commands that merge a job into the open one: the job dialog of an SQL job in its open
// form, and the file dialog of job files, each with the merge setup behind a "Setup" button.

#include "../core/sqljobfixture.h"

#include "document/core/documentfile.h"
#include "document/merge/documentmerge.h"
#include "document/ui/jobfiledialog.h"
#include "document/ui/mergesetupdlg.h"
#include "foundation/options.h"
#include "support/screenshot.h"
#include "document/ui/sqljobdlg.h"
#include "platform/prompt.h"
#include "sql/connection.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using sqljobtest::SqlJobTest;

namespace {

using MergeSqlJobCommandTest = SqlJobTest;

// Opens the two merge dialogs, presses their Setup button and cancels everything, to show that the
// setup can be reached and that cancelling gives no result. The SQL command goes through a
// replaced runner that is handed the job dialog, while the file dialog really runs and is worked
// from a timer. Each modal dialog blocks its caller, so the code that will close it is queued
// before the call that opens it. The runner, the server and the file chooser are shared settings
// and are put back afterwards.
TEST_F(MergeSqlJobCommandTest, TheJobDialogOffersTheMergeSetupAndCancelMergesNothing)
{
    ScriptedPrompts prompts; // a failure would show an error box, which has no answer
    std::shared_ptr<sql::MySql> previous = sql::GetMySqlServer();
    sql::GetMySqlServer() = m_connection;
    std::unique_ptr<CTheDocument> target = MakeDocument();
    CStringW path = u"SQL:Target";
    ASSERT_TRUE(target->NewFile(&path, 0, nullptr, false));
    // Subscribed after NewFile, so the log holds only what the merge command causes.
    EventLog events;
    target->Subscribe(&events);

    bool setupShown = false;
    SqlJobDialogRunner runner = SetSqlJobDialogRunner([&setupShown](CSqlJobSelectDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Merge job"));
        EXPECT_EQ(dialog.SetupText()->text(), QStringLiteral("Press to set merge parameters"));
        // Bound to the dialog, so a setup that never shows leaves no timer behind.
        QTimer::singleShot(0, &dialog, [&setupShown] {
            auto* setup = qobject_cast<CFileMergeSetupDlg*>(QApplication::activeModalWidget());
            setupShown = setup != nullptr;
            if (setup)
                setup->reject();
        });
        // Returns only when the setup has closed, which the queued timer sees to.
        dialog.SetupButton()->click();
        return int(QDialog::Rejected);
    });
    // The command counts as handled even though the dialog was cancelled.
    EXPECT_TRUE(target->OnCommand(32843, nullptr));
    SetSqlJobDialogRunner(runner);
    sql::GetMySqlServer() = previous;

    EXPECT_TRUE(setupShown);
    EXPECT_TRUE(events.names.empty()) << "Cancel merges nothing";
    EXPECT_TRUE(prompts.unanswered().empty());
}

TEST(MergeJobFileDialog, ShowsTheSetupButtonThatOpensTheMergeSetup)
{
    QTemporaryDir dir;
    testsupport::OptionsScope options;
    GetOptions().FilesPath = dir.path();
    const JobFileChooser previous = SetJobFileChooser(ChooseJobFileWithDialog);
    bool setupShown = false;
    QString hint;
    // Fires inside the event loop of RunJobFilesDialog below, so the locals captured by reference
    // are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            // Closes whatever other modal window is up, so that the blocked call can return and
            // the failure is reported.
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        QPushButton* setup = nullptr;
        // The button is found by its control id, so its text can be checked separately.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->property("controlId").toInt() == 1508)
                setup = button;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Press Setup")))
                hint = label->text();
        testsupport::SaveScreenshot(*dialog, QStringLiteral("mergejobfile-dialog"));
        if (setup) {
            EXPECT_EQ(setup->text(), QStringLiteral("&Setup"));
            // A second timer is needed because setup->click() blocks in turn; this one fires while
            // the setup is open and closes it.
            QTimer::singleShot(0, dialog, [&setupShown] {
                auto* settings = qobject_cast<CFileMergeSetupDlg*>(QApplication::activeModalWidget());
                setupShown = settings != nullptr;
                if (settings)
                    settings->reject();
            });
            setup->click();
        }
        // Ends the file dialog, which makes RunJobFilesDialog return false.
        dialog->reject();
    });
    QStringList paths;
    EXPECT_FALSE(RunJobFilesDialog(nullptr, QStringLiteral("Merge file"), paths,
                                   CDocumentMerge::MakeFileMergeOpenDialog()));
    SetJobFileChooser(previous);
    EXPECT_EQ(hint, QStringLiteral("Press Setup to set file merge parameters"));
    EXPECT_TRUE(setupShown);
}

} // namespace
