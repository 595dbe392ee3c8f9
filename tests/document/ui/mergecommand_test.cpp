// The command that merges an SQL job into the open one: the job dialog in its open form,
// with the merge setup behind its "Setup" button.

#include "../core/sqljobfixture.h"

#include "document/ui/mergesetupdlg.h"
#include "document/ui/sqljobdlg.h"
#include "platform/prompt.h"
#include "sql/connection.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using sqljobtest::EventNames;
using sqljobtest::SqlJobTest;

namespace {

using MergeSqlJobCommandTest = SqlJobTest;

TEST_F(MergeSqlJobCommandTest, TheJobDialogOffersTheMergeSetupAndCancelMergesNothing)
{
    ScriptedPrompts prompts; // a failure would show an error box, which has no answer
    std::shared_ptr<sql::MySql> previous = sql::GetMySqlServer();
    sql::GetMySqlServer() = m_connection;
    std::unique_ptr<CTheDocument> target = MakeDocument();
    CStringW path = u"SQL:Target";
    ASSERT_TRUE(target->NewFile(&path, 0, nullptr, false));
    EventNames events;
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
        dialog.SetupButton()->click();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(target->OnCommand(32843, nullptr));
    SetSqlJobDialogRunner(runner);
    sql::GetMySqlServer() = previous;

    EXPECT_TRUE(setupShown);
    EXPECT_TRUE(events.names.empty()) << "Cancel merges nothing";
    EXPECT_TRUE(prompts.unanswered().empty());
}

} // namespace
