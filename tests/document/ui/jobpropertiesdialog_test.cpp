// The properties command of an SQL job: the job dialog in its properties form.

#include "../core/jobpropertiesfixture.h"

#include "document/ui/sqljobdlg.h"
#include "platform/prompt.h"

#include <QLineEdit>
#include <QWidget>

using jobpropertiestest::JobPropertiesTest;

namespace {

TEST_F(JobPropertiesTest, TheDialogRunsInItsPropertiesFormAndCancelChangesNothing)
{
    // The runner stands in for showing the dialog modally: it gets the prepared dialog and returns
    // its result code, so no event loop is needed. The previous runner is kept because the
    // replacement stays in force until another is set.
    SqlJobDialogRunner previous = SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File Properties"));
        EXPECT_EQ(dialog.JobEdit()->text(), QStringLiteral("Original"));
        return int(QDialog::Rejected);
    });
    m_document->EditProperties(nullptr);
    EXPECT_EQ(Row(), "Original,1,-,1,-");
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 0);

    SetSqlJobDialogRunner([](CSqlJobSelectDlg& dialog) {
        // accept() records Accepted as the result, which the runner hands back so that
        // EditProperties stores the new name.
        dialog.JobEdit()->setText(QStringLiteral("Edited"));
        dialog.accept();
        return dialog.result();
    });
    QWidget window;
    m_document->EditProperties(&window);
    EXPECT_EQ(Row(), "Edited,1,-,1,-");
    EXPECT_EQ(window.windowTitle(), ApplicationTitle() + QStringLiteral(" - Edited"));
    // The count was still zero after Cancel, so this one event belongs to the accepted edit.
    EXPECT_EQ(m_events.Count<PropertiesChangeEvent>(), 1);
    SetSqlJobDialogRunner(previous);
}

} // namespace
