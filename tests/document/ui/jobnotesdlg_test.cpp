// The notes dialog and the notes command.

#include "../core/documentwkz_testing.h"

#include "document/core/jobnotes.h"
#include "document/ui/jobnotesdlg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace wkztest;

namespace {

CStringW W(const QString& text) { return text.toStdU16String(); }

// Runs `answer` on the notes dialog once it shows modally.
void WhenNotesDialogShows(std::function<void(CNotesDlg&)> answer)
{
    // A zero timer fires only once an event loop runs, so this has to be called before
    // EditJobNotes. That call blocks in the dialog's modal loop, which then delivers the timer.
    // The lambda holds its own copy of `answer`, because it runs after this function has returned.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<CNotesDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no notes dialog";
            return;
        }
        // The answer has to press one of the buttons, since the modal call returns only when the
        // dialog closes.
        answer(*dialog);
    });
}

} // namespace

// Each test starts from a job file that was just created and saved. A fatal failure in SetUp makes
// the test framework skip the test body, so the tests can rely on an open document.
class JobNotes : public JobFileTest {
protected:
    void SetUp() override
    {
        JobFileTest::SetUp();
        const CStringW file = W(path("notes.wkz"));
        ASSERT_TRUE(document.NewFile(&file, 0, nullptr, false));
        ASSERT_TRUE(document.SaveFile());
    }

    CTheDocument document{CTheDocument::StoreJobFile};
};

TEST_F(JobNotes, OkWithoutAChangeStillMarksTheJobModified)
{
    // Setting notes and saving them first clears the modified flag, so the flag seen after the
    // dialog can only come from pressing OK.
    document.SetJobNotes(u"as they were");
    ASSERT_TRUE(document.SaveFile());
    ASSERT_FALSE(document.IsModified());
    WhenNotesDialogShows([](CNotesDlg& dialog) { QTest::mouseClick(dialog.okButton(), Qt::LeftButton); });
    EXPECT_TRUE(EditJobNotes(document, nullptr));
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetJobNotes(), u"as they were");
}

TEST_F(JobNotes, TheCommandStoresWhatWasTypedAndCancelStoresNothing)
{
    document.SetJobNotes(u"first");
    ASSERT_TRUE(document.SaveFile());
    // The typed word reaches only the edit control. Cancel makes the command return false, and the
    // document keeps both its text and its unmodified state.
    WhenNotesDialogShows([](CNotesDlg& dialog) {
        EXPECT_EQ(dialog.edit()->toPlainText(), QStringLiteral("first"));
        QTest::keyClicks(dialog.edit(), QStringLiteral("ignored"));
        dialog.cancelButton()->click();
    });
    EXPECT_FALSE(EditJobNotes(document, nullptr));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.GetJobNotes(), u"first");

    WhenNotesDialogShows([](CNotesDlg& dialog) {
        // Nothing moves the cursor first: the dialog opens with it at the end, so Return and the
        // typed word are appended to "first". The edit holds a bare "\n" there, which is stored as
        // "\r\n".
        QTest::keyClick(dialog.edit(), Qt::Key_Return);
        QTest::keyClicks(dialog.edit(), QStringLiteral("second"));
        dialog.okButton()->click();
    });
    EXPECT_TRUE(EditJobNotes(document, nullptr));
    EXPECT_EQ(document.GetJobNotes(), u"first\r\nsecond");
}

TEST(NotesDialog, EditableDialogStartsAtTheEndAndReturnsTheEditedText)
{
    // Line ends are converted both ways: the "\r\n" passed in shows as "\n" in the edit, and
    // GetText() gives "\r\n" again, also for the line added by typing.
    CNotesDlg dialog(QStringLiteral("line one\r\nline two"), true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_TRUE(dialog.okButton()->isVisible());
    // Return normally triggers a dialog's default button, but the focused edit consumes the key
    // and inserts a line break instead.
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_FALSE(dialog.edit()->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), dialog.edit());
    EXPECT_EQ(dialog.edit()->toPlainText(), QStringLiteral("line one\nline two"));
    // With a selection, the first key typed would replace the existing notes.
    EXPECT_FALSE(dialog.edit()->textCursor().hasSelection());
    EXPECT_TRUE(dialog.edit()->textCursor().atEnd());

    QTest::keyClick(dialog.edit(), Qt::Key_Return); // a line break, not OK
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(dialog.edit(), QStringLiteral("three"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetText(), QStringLiteral("line one\r\nline two\r\nthree"));
}

TEST(NotesDialog, ReadOnlyDialogHasNoOkAndKeepsItsText)
{
    CNotesDlg dialog(QStringLiteral("from the portal"), false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.okButton()->isVisible());
    EXPECT_TRUE(dialog.edit()->isReadOnly());
    // A read-only edit drops the keystrokes, so GetText() still gives the original text after the
    // dialog is rejected.
    QTest::keyClicks(dialog.edit(), QStringLiteral("typed"));
    EXPECT_EQ(dialog.edit()->toPlainText(), QStringLiteral("from the portal"));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetText(), QStringLiteral("from the portal"));
}
