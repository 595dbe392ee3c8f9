// The internal-error report's dialog, and the report shown through it as the program
// installs it.

#include "document/ui/bugdialog.h"

#include "document/details/internalerror.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(CBugDialog, ShowsCaptionMessageAndDetails)
{
    CBugDialog dialog(QStringLiteral("Quillmar"), QStringLiteral("The message"), QStringLiteral("a.cpp(1): x"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillmar"));
    EXPECT_EQ(dialog.messageLabel()->text(), QStringLiteral("The message"));
    EXPECT_EQ(dialog.detailsEdit()->toPlainText(), QStringLiteral("a.cpp(1): x"));
    EXPECT_TRUE(dialog.detailsEdit()->isReadOnly());
    EXPECT_EQ(dialog.closeButton()->text(), QStringLiteral("Close"));

    // Queued before exec, which blocks until the dialog closes; the click then runs in its event
    // loop. Close ends the dialog as rejected.
    QTimer::singleShot(0, dialog.closeButton(), &QPushButton::click);
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
}

TEST(CBugDialog, ShowsTheReportOfTheInstalledProgram)
{
    // The test main installs the dialogs as the program does; the report goes to a folder
    // of the test's own.
    QTemporaryDir desktop;
    ASSERT_TRUE(desktop.isValid());
    // Setting empty hooks returns the installed ones. Only the folder is changed in that copy, so
    // the report still goes through the program's own dialog, and the unchanged copy is kept for
    // putting back.
    InternalErrorReportHooks hooks = SetInternalErrorReportHooks(InternalErrorReportHooks());
    const InternalErrorReportHooks installed = hooks;
    hooks.desktopFolder = desktop.path();
    SetInternalErrorReportHooks(hooks);

    QString message;
    QString details;
    // Fires again and again until the dialog is up, as the report may take a while before it opens
    // one. The texts are read before the click, because the dialog is gone once
    // ReportInternalError returns.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = dynamic_cast<CBugDialog*>(QApplication::activeModalWidget())) {
            message = dialog->messageLabel()->text();
            details = dialog->detailsEdit()->toPlainText();
            dialog->closeButton()->click();
        }
    });
    closer.start(10);
    ReportInternalError("src/b.cpp", 5, QStringLiteral("broken"));
    // Put back before the checks, so a failing one cannot leave the test's folder installed.
    SetInternalErrorReportHooks(installed);

    EXPECT_EQ(message, InternalErrorMessage(InternalErrorReportFileName(), true));
    // Only the file name of "src/b.cpp" is shown, without its folder.
    EXPECT_EQ(details, QStringLiteral("b.cpp(5): broken"));
}

} // namespace
