// The "Merge setup" dialog over a set of merge settings.

#include "document/merge/mergesettings.h"
#include "document/ui/mergesetupdlg.h"
#include "platform/profile.h"
#include "support/dialogcontrols.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::Control;

// Opens the merge setup on a settings object, changes it through the buttons and checks what OK
// and Cancel leave in that object. The fixture points the profile at a file in a temporary folder,
// so the test does not touch the user's own.
class MergeSettingsTest : public ::testing::Test {
protected:
    // Must stay above m_profile, whose path is taken from it, since members are built in the order
    // they are declared.
    QTemporaryDir m_dir;
    ProfileFileOverride m_profile{m_dir.filePath(QStringLiteral("profile.ini"))};
};

TEST_F(MergeSettingsTest, SetupDialogShowsTheSettingsAndOkWritesThem)
{
    FileMergeSettings settings;
    settings.different = 1;
    settings.primaryImage = 2;
    settings.order = 3; // no button: kept
    CFileMergeSetupDlg dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Merge setup"));
    // The buttons of a group have consecutive ids, so the value 1 is the button at
    // IdDifferentFirst + 1.
    EXPECT_TRUE(Control<QRadioButton>(dialog, CFileMergeSetupDlg::IdDifferentFirst + 1)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CFileMergeSetupDlg::IdPrimaryImageFirst + 2)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CFileMergeSetupDlg::IdDefaultSet)->isChecked());
    QLineEdit* name = Control<QLineEdit>(dialog, CFileMergeSetupDlg::IdSetName);
    EXPECT_FALSE(name->isEnabled()) << "the name belongs to \"To this set:\"";
    EXPECT_FALSE(name->text().isEmpty()) << "an empty name is proposed as today's date";

    Control<QRadioButton>(dialog, CFileMergeSetupDlg::IdDifferentFirst + 3)->setChecked(true);
    Control<QRadioButton>(dialog, CFileMergeSetupDlg::IdNamedSet)->setChecked(true);
    EXPECT_TRUE(name->isEnabled());
    name->setText(QStringLiteral("Retakes"));
    // The chosen values reach the settings object here, and the untouched ones keep theirs.
    dialog.accept();
    EXPECT_EQ(settings.different, 3);
    EXPECT_EQ(settings.primaryImage, 2);
    EXPECT_EQ(settings.order, 3);
    EXPECT_TRUE(settings.useOrderSet);
    EXPECT_EQ(settings.orderSetName, QStringLiteral("Retakes"));

    // The stored name is no longer empty, so it is shown instead of a date.
    CFileMergeSetupDlg again(settings);
    EXPECT_EQ(Control<QLineEdit>(again, CFileMergeSetupDlg::IdSetName)->text(), QStringLiteral("Retakes"));
    Control<QRadioButton>(again, CFileMergeSetupDlg::IdDifferentFirst)->setChecked(true);
    again.reject();
    EXPECT_EQ(settings.different, 3) << "Cancel changes nothing";
}

} // namespace
