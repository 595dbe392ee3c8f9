// The designer's settings in the profile and its dialogs: new design, design properties and
// the options sheet.

#include "designcanvas.h"

#include "foundation/localehelpers.h"
#include "modes/designer/designerdialogs.h"
#include "platform/profile.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace designtest;

namespace {

const QString kSection = QStringLiteral("Designer Settings");

// The settings are one object shared by the whole program, reached through GetDesignerSettings().
// Each test works on it directly, so a copy is taken before the test and put back after it, and no
// test sees the values another one left.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetDesignerSettings();
        // Blanks what earlier tests stored, so that Load finds nothing to read. TearDown restores
        // the object in memory and not the profile, which makes this step necessary before each
        // test.
        for (const QString& entry : GetProfileEntries(kSection))
            WriteProfileString(kSection, entry, QString());
    }
    void TearDown() override { GetDesignerSettings() = m_saved; }

private:
    DesignerSettings m_saved;
};

} // namespace

TEST_F(SettingsTest, AProfileWithoutTheSectionGivesTheDefaults)
{
    // Both values are set away from their defaults first, so the test shows that Load overwrites
    // them and does not merely leave an untouched object alone.
    GetDesignerSettings().ShowRulers = false;
    GetDesignerSettings().GridAbsoluteSubdivisions = 9;
    GetDesignerSettings().Load();
    const DesignerSettings& s = GetDesignerSettings();
    EXPECT_TRUE(s.ShowRulers);
    EXPECT_TRUE(s.ShowCutMarks);
    EXPECT_FALSE(s.ShowGrid);
    EXPECT_TRUE(s.SnapToGrid);
    EXPECT_TRUE(s.GridAbstractAuto);
    EXPECT_TRUE(s.GridAbsoluteAuto);
    EXPECT_EQ(s.GridAbstractSubdivisions, 2);
    EXPECT_EQ(s.GridAbsoluteSubdivisions, 4);
    EXPECT_FLOAT_EQ(s.GridAbstractSpacing, 1.0f);
    EXPECT_FLOAT_EQ(s.GridAbsoluteSpacing, 1.0f);
    EXPECT_DOUBLE_EQ(s.NudgeAbsoluteX, 0.1);
    EXPECT_DOUBLE_EQ(s.NudgeAbstractY, 0.1);
}

TEST_F(SettingsTest, StoredUnitsMapBothWaysAndNumbersKeepOneDecimal)
{
    // Units are stored as one more than the value in memory. The stored 5 is out of range for the
    // abstract grid and loads as 1, which Save writes as 2; the absolute grid's 3 loads as 2 and
    // is written as 3 again.
    WriteProfileInt(kSection, QStringLiteral("GridAbstractUnits"), 5);
    WriteProfileInt(kSection, QStringLiteral("GridAbsoluteUnits"), 3);
    // Loading keeps 0.26 in full and only saving rounds it, to 0.3, so the value in use changes
    // when the settings are next loaded.
    WriteProfileString(kSection, QStringLiteral("NudgeAbsoluteX"), QStringLiteral("0.26"));
    // Any number but zero is read as true; Save then writes a plain 1.
    WriteProfileInt(kSection, QStringLiteral("ShowGrid"), 7);
    GetDesignerSettings().Load();
    EXPECT_EQ(GetDesignerSettings().GridAbstractUnits, 1) << "anything but 1 is percent";
    EXPECT_EQ(GetDesignerSettings().GridAbsoluteUnits, 2) << "3 is percent";
    EXPECT_DOUBLE_EQ(GetDesignerSettings().NudgeAbsoluteX, 0.26);
    EXPECT_TRUE(GetDesignerSettings().ShowGrid);

    GetDesignerSettings().Save();
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("GridAbstractUnits"), 0), 2);
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("GridAbsoluteUnits"), 0), 3);
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("NudgeAbsoluteX")), QStringLiteral("0.3"));
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("ShowGrid"), 0), 1);
}

TEST_F(SettingsTest, TheGridPageDisablesOnlyItsGroupAndCancelLeavesTheSettings)
{
    // Starts from the defaults, where both grids are automatic and so both groups of fields are
    // disabled.
    GetDesignerSettings() = DesignerSettings();
    CDesignOptionsDlg dialog;
    CDesignOptionsGridPpg& page = *dialog.gridPage;
    EXPECT_FALSE(page.absolute.spacing->isEnabled());
    page.absolute.automatic->setChecked(false);
    EXPECT_TRUE(page.absolute.spacing->isEnabled());
    EXPECT_TRUE(page.absolute.units->isEnabled());
    EXPECT_TRUE(page.absolute.subdivisions->isEnabled());
    EXPECT_FALSE(page.abstract.spacing->isEnabled()) << "the other group keeps its state";
    page.absolute.spacing->setText(QStringLiteral("2.5"));
    page.absolute.units->setCurrentIndex(1);
    // The edits live in the page's controls until the sheet is accepted, so rejecting it drops
    // them and the automatic flag stays on.
    dialog.reject();
    EXPECT_TRUE(GetDesignerSettings().GridAbsoluteAuto);

    // A second sheet reads the unchanged settings anew, so the same edits have to be made again
    // before they are accepted.
    CDesignOptionsDlg again;
    again.gridPage->absolute.automatic->setChecked(false);
    again.gridPage->absolute.spacing->setText(QStringLiteral("2.5"));
    again.gridPage->absolute.units->setCurrentIndex(1);
    testsupport::SaveScreenshot(again, QStringLiteral("designer-options"));
    again.accept();
    EXPECT_FALSE(GetDesignerSettings().GridAbsoluteAuto);
    EXPECT_FLOAT_EQ(GetDesignerSettings().GridAbsoluteSpacing, 2.5f);
    // The index in the list of units is the value kept in memory, so picking entry 1 gives 1.
    EXPECT_EQ(GetDesignerSettings().GridAbsoluteUnits, 1);
}

TEST(DesignDialogs, TheNewDesignDialogAnswersTheKindOfTheButtonPressed)
{
    const std::pair<QString, int> cases[] = {{QStringLiteral("Item Fixed"), DESIGN_PACK_PLATE_SIZED},
                                             {QStringLiteral("Sheet Layout"), DESIGN_SHEET_LAYOUT}};
    for (const auto& [caption, kind] : cases) {
        CDesignNewDlg dialog;
        testsupport::SaveScreenshot(dialog, QStringLiteral("designer-new"));
        QPushButton* button = nullptr;
        for (QPushButton* each : dialog.findChildren<QPushButton*>())
            if (each->text() == caption)
                button = each;
        // Has to stop the test before exec: with no button to press, the modal loop would never
        // end.
        ASSERT_NE(button, nullptr) << caption.toStdString();
        // The click is queued first because exec blocks; the timer fires once the dialog's own
        // loop runs.
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.kind, kind);
    }
}

TEST(DesignDialogs, ThePropertiesDialogWritesTheTextsAndTheComponentFlagOnOkOnly)
{
    std::unique_ptr<CDesignTemplate> design = NewDesign(DESIGN_PACK_PLATE_SIZED);
    // Gives the dialog something to show, which proves that it reads the design as well as writing
    // it.
    design->m_description = u"Class photo";
    {
        CDesignPropertiesDlg dialog(*design);
        EXPECT_EQ(dialog.description->text(), QStringLiteral("Class photo"));
        dialog.key->setText(QStringLiteral("K1"));
        // Closes with a changed key in the edit. The check after the block finds the design's key
        // still empty, so typing alone writes nothing.
        dialog.reject();
    }
    EXPECT_TRUE(design->m_key.empty());
    CDesignPropertiesDlg dialog(*design);
    dialog.key->setText(QStringLiteral("K1"));
    dialog.itemTags->setText(QStringLiteral("8x10;5x7"));
    dialog.defaultItem->setText(QStringLiteral("8x10"));
    dialog.component->setChecked(true);
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-properties"));
    dialog.accept();
    EXPECT_EQ(design->m_key, u"K1");
    EXPECT_EQ(design->m_itemTags, u"8x10;5x7");
    EXPECT_EQ(design->m_defaultItem, u"8x10");
    EXPECT_TRUE(design->m_component);
}

TEST_F(CanvasTest, NewMakesADesignOfTheChosenKindAndAModifiedOneIsAskedAboutFirst)
{
    // Must be called before the command that opens the dialog, since that command does not return
    // until the dialog ends. It goes by the button's caption in whichever dialog is visible. The
    // caption is copied into the timer's lambda, because the outer one has returned by the time
    // the timer fires.
    const auto pressNextDialogButton = [](const QString& caption) {
        QTimer::singleShot(0, [caption] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                    for (QPushButton* each : dialog->findChildren<QPushButton*>())
                        if (each->text() == caption)
                            each->click();
                }
            }
        });
    };
    pressNextDialogButton(QStringLiteral("Sheet Layout"));
    frame->OnCommand(33605);
    ASSERT_NE(View().GetDesign(), nullptr);
    EXPECT_EQ(View().GetDesign()->GetType(), int(DESIGN_SHEET_LAYOUT));
    EXPECT_NE(View().GetCurrentObject(false), nullptr);

    // With the flag set, the next command has to ask about saving before it may replace the
    // design.
    static_cast<CDesignTemplate*>(View().GetDesign())->SetModifiedFlag(true);
    CDesign* before = View().GetDesign();
    {
        // Answers the question with Cancel for as long as this block lasts. No button press is
        // queued this time, so a new design dialog opened after all would hold the test up.
        testsupport::AnsweringPrompt cancel(IDCANCEL);
        frame->OnCommand(33605);
        EXPECT_EQ(cancel.texts, QStringList({"Template design has not been saved. Save?"}));
    }
    // Compares the pointers: the very same design object must still be in the view, not an equal
    // one.
    EXPECT_EQ(View().GetDesign(), before) << "Cancel keeps the design and shows no dialog";
}

// The spacing boxes read as the user types numbers, under the user's locale, and a box that
// holds no number is refused in words before anything is kept.
TEST_F(SettingsTest, TheGridSpacingReadsAsTypedUnderTheUsersLocale)
{
    testsupport::AnsweringPrompt prompt;
    // German writes the decimal mark as a comma, so 0.5 has to appear as 0,5 and "2,5" has to read
    // as 2.5.
    ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
    GetDesignerSettings() = DesignerSettings();
    GetDesignerSettings().GridAbstractSpacing = 0.5f;
    {
        CDesignOptionsDlg dialog;
        EXPECT_EQ(dialog.gridPage->abstract.spacing->text(), QStringLiteral("0,5")) << "shown with the user's mark";
        dialog.gridPage->absolute.automatic->setChecked(false);
        dialog.gridPage->absolute.spacing->setText(QStringLiteral("2,5"));
        // A point is taken as a decimal mark too, although German uses it to group thousands: the
        // result is 0.125 and not 125.
        dialog.gridPage->abstract.spacing->setText(QStringLiteral("0.125"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(prompt.texts.isEmpty());
        EXPECT_FLOAT_EQ(GetDesignerSettings().GridAbsoluteSpacing, 2.5f);
        EXPECT_FLOAT_EQ(GetDesignerSettings().GridAbstractSpacing, 0.125f);
    }
    // Three ways to fail: no digits at all, two decimal marks, and a number below zero. All of
    // them get the same message.
    for (const char* typed : {"abc", "2,5,5", "-1"}) {
        CDesignOptionsDlg dialog;
        dialog.gridPage->absolute.spacing->setText(QString::fromLatin1(typed));
        // A valid change on the same page, made to show that a refusal is all or nothing: the 7
        // must not be stored, and the subdivisions stay at their default of 2.
        dialog.gridPage->abstract.subdivisions->setText(QStringLiteral("7"));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << typed;
        ASSERT_FALSE(prompt.texts.isEmpty()) << typed;
        EXPECT_TRUE(prompt.texts.last().startsWith(QStringLiteral("\"%1\" in \"Gridline every (Layouts)\" is not a number")
                                                       .arg(QString::fromLatin1(typed))))
            << prompt.texts.last().toStdString();
        // 2.5 is the value accepted by the first sheet above; the refused sheets must leave it
        // standing.
        EXPECT_FLOAT_EQ(GetDesignerSettings().GridAbsoluteSpacing, 2.5f) << "a refused page keeps nothing";
        EXPECT_EQ(GetDesignerSettings().GridAbstractSubdivisions, 2);
    }
    CDesignOptionsDlg dialog;
    // Good enough for a spacing, but subdivisions are counted in whole numbers, so the same text
    // is refused here with a message that names the range.
    dialog.gridPage->abstract.subdivisions->setText(QStringLiteral("2,5"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.texts.last().contains(QStringLiteral("is not a whole number from 0 to 1000")))
        << prompt.texts.last().toStdString();
}
