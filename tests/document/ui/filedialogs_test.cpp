// The text export and import dialogs with their "Setup" button, and the graphic open dialog
// whose reference options reach the graphics settings however it ends.

#include "document/resources/graphicsettings.h"
#include "document/ui/filedialogs.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

// What a using command does: its own parameter dialog, here counted.
template <class Dialog>
class CountingSetup : public Dialog {
public:
    using Dialog::Dialog;
    // Counts the calls of OnSetup, so a test can tell that one click on the button runs the
    // override once.
    int setups = 0;

protected:
    void OnSetup() override { ++setups; }
};

// Copies the shared graphics settings when built and writes the copy back when destroyed, so a
// failed ASSERT that leaves the test early restores them too. It has to be declared before a
// graphic dialog: locals go in reverse order, and that dialog writes to the same settings as it is
// destroyed.
class GraphicSettingsScope {
public:
    GraphicSettingsScope() : m_saved(GraphicSettings::Current()) {}
    ~GraphicSettingsScope() { GraphicSettings::Current() = m_saved; }

private:
    GraphicSettings m_saved;
};

TEST(FileDialogs, TheTextDialogsOfferTheirFilesAndRunTheCommandsSetup)
{
    CountingSetup<CFileExportOpenDlg> save(QStringLiteral("Export"), QDir::tempPath(), nullptr);
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save.defaultSuffix(), QStringLiteral("txt"));
    EXPECT_EQ(save.nameFilters(), (QStringList{QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}));
    // The button lives in the base dialog, and the click reaches the subclass through the virtual
    // OnSetup, which is how a command plugs in its own parameters.
    Control<QPushButton>(save, CFileExportOpenDlg::IdSetup)->click();
    EXPECT_EQ(save.setups, 1);
    EXPECT_TRUE(save.findChild<QLabel*>() != nullptr);

    CountingSetup<CFileImportOpenDlg> open(QStringLiteral("Import"), QDir::tempPath(), nullptr);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open.nameFilters().first(), QStringLiteral("Text Files (*.txt *.csv)"));
    Control<QPushButton>(open, CFileImportOpenDlg::IdSetup)->click();
    EXPECT_EQ(open.setups, 1);
}

TEST(FileDialogs, TheGraphicDialogsReferenceChoiceIsKeptEvenWhenCancelled)
{
    GraphicSettingsScope scope;
    GraphicSettings::Current().Reference = true;
    GraphicSettings::Current().KeepPath = true;
    {
        // The inner block ends the dialog's life before the last two checks, because its
        // destruction is what stores the options.
        CFileGraphicOpenDlg dialog(QStringLiteral("Open Graphic"), QDir::tempPath());
        EXPECT_EQ(dialog.nameFilters().size(), 4);
        auto* reference = Control<QCheckBox>(dialog, CFileGraphicOpenDlg::IdReference);
        auto* discard = Control<QRadioButton>(dialog, CFileGraphicOpenDlg::IdDiscardPath);
        EXPECT_TRUE(reference->isChecked());
        EXPECT_TRUE(discard->isEnabled());
        // The path choice comes first, since unticking the reference box disables this button. Its
        // state still counts while disabled: KeepPath starts true and ends false, just as
        // Reference goes from true to false.
        discard->setChecked(true);
        reference->click();
        EXPECT_FALSE(discard->isEnabled());
        EXPECT_FALSE(Control<QLabel>(dialog, CFileGraphicOpenDlg::IdSearchHint)->isEnabled());
        // Cancelling does not store anything yet, so Reference still reads true on the next line
        // although the box is already unticked.
        dialog.reject();
        EXPECT_TRUE(GraphicSettings::Current().Reference) << "taken when the dialog goes";
    }
    EXPECT_FALSE(GraphicSettings::Current().Reference);
    EXPECT_FALSE(GraphicSettings::Current().KeepPath);
}

TEST(FileDialogsScreenshot, TheThreeDialogs)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen") || testsupport::ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "taken under a display with QUILLMAR_SCREENSHOT_DIR set";
    // Built before the graphic dialog so that it is destroyed after it and undoes what that dialog
    // stores on its way out.
    GraphicSettingsScope scope;
    CountingSetup<CFileExportOpenDlg> save(QStringLiteral("Export subjects"), QDir::tempPath(), nullptr);
    CountingSetup<CFileImportOpenDlg> open(QStringLiteral("Import subjects"), QDir::tempPath(), nullptr);
    CFileGraphicOpenDlg graphic(QStringLiteral("Open Graphic"), QDir::tempPath());
    const std::pair<QFileDialog*, const char*> shots[] = {
        {&save, "file-export"}, {&open, "file-import"}, {&graphic, "file-graphic"}};
    for (const auto& [dialog, name] : shots) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(100);
        testsupport::SaveScreenshot(*dialog, QString::fromLatin1(name));
        // Closes this dialog before the next one is shown, so that the pictures do not overlap.
        dialog->reject();
    }
}

} // namespace
