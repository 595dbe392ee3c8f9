/*
 * Checks that BrowseForFolder returns the folder picked or, after a cancel, the one it was given.
 */
#include "controls/browsefolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the folder picker once it is up.
void answerPicker(const QString& folder)
{
    // The picker blocks its caller, so the answer is queued beforehand and runs in the picker's
    // own event loop. An empty folder stands for a cancel.
    QTimer::singleShot(0, [folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (folder.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(folder);
            dialog->selectFile(folder);
            // QFileDialog declares accept() protected, while it is public in QDialog, hence the
            // cast; the call is virtual and still reaches the file dialog.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
}

TEST(BrowseForFolderTest, GivesTheChosenFolderOrTheInitialOne)
{
    QTemporaryDir dir;
    const QString chosen = dir.path() + QStringLiteral("/chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));

    answerPicker(chosen);
    EXPECT_EQ(BrowseForFolder(nullptr, dir.path(), QStringLiteral("Path to import images from")), chosen);

    answerPicker(QString());
    EXPECT_EQ(BrowseForFolder(nullptr, dir.path(), QStringLiteral("t")), dir.path());

    QString folder = dir.path();
    answerPicker(QString());
    // This form takes the folder as a variable and reports a cancel by false, leaving the variable
    // unchanged.
    EXPECT_FALSE(BrowseForFolder(nullptr, folder, QStringLiteral("t")));
    EXPECT_EQ(folder, dir.path());
}

} // namespace
