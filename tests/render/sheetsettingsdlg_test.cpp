// "Sheet Page Settings": the values shown for one or several records, the enabling rules
// and what OK, "< &Back" and "Save as &Default" write.

#include "render/sheetdesigns.h"
#include "render/sheetsettingsdlg.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"
#include "support/menulistpick.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::Click;
using testsupport::Control;

namespace {

// Drives the settings dialog through its controls and compares the records it was given before and
// after it closes. The dialog takes these lists as the choices to offer, pointers to one or more
// records, and a flag for its wizard form; it loads the controls from the records and writes back
// through the pointers when accepted or left by Back. With several records, a value on which they
// differ is shown as undecided and left alone in each of them unless the user sets it. The default
// settings are one shared object, written by the Save as Default button.
SheetSettingsLists Lists()
{
    SheetSettingsLists lists;
    lists.orderSets = QStringList{QStringLiteral("Spring"), QStringLiteral("Retakes")};
    lists.subjectFields = QStringList{QStringLiteral("Grade"), QStringLiteral("Teacher")};
    lists.folderFields = QStringList{QStringLiteral("Room")};
    return lists;
}

using D = CSheetSettingsDlg;

} // namespace

TEST(SheetSettingsDialog, ShowsTheRecordAndOkWritesTheControls)
{
    SheetSettings record;
    record.Keys[0] = {2, 0, u"room", false}; // matched without regard to case
    // "{height}" is in neither field list. The dialog shows it as "[height]" and writes it back in
    // braces, so the two spellings name the same choice.
    record.Keys[1] = {1, 0, u"{height}", true};
    record.Images = 2;
    record.PageBreak = 2;
    // With OrderFilter on and Ordered left off, the record asks for subjects without an order,
    // which is the second of the two check boxes.
    record.OrderFilter = true;
    record.OrderSet = u"Retakes";
    D dialog(Lists(), {&record}, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sheet Page Settings"));
    EXPECT_EQ(Control<QPushButton>(dialog, IDOK)->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Control<QPushButton>(dialog, D::IdBack)->isHidden());
    EXPECT_EQ(Control<CMenuList>(dialog, D::IdField1)->GetCurText(), QStringLiteral("Room"));
    // A folder key offers "[name]" and the folder fields only; "Grade" and "Teacher" belong to
    // subject keys.
    EXPECT_EQ(MenuListTexts(Control<CMenuList>(dialog, D::IdField1)), (QStringList{"[name]", "Room"}));
    EXPECT_EQ(Control<CMenuList>(dialog, D::IdField2)->GetCurText(), QStringLiteral("[height]"));
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdDescending1)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdPosedImages)->isChecked());
    // The record's folder break (2) is the dialog's second radio.
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdFolderBreak)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdFolderBreak)->isEnabled());
    EXPECT_EQ(Control<QCheckBox>(dialog, D::IdNotOrdered)->checkState(), Qt::Checked);
    EXPECT_EQ(Control<QComboBox>(dialog, D::IdOrderSet)->currentText(), QStringLiteral("Retakes"));
    EXPECT_TRUE(Control<QComboBox>(dialog, D::IdOrderSet)->isEnabled());

    Click(Control<QRadioButton>(dialog, D::IdSubjectBreak));
    Click(Control<QRadioButton>(dialog, D::IdIgnore));
    Click(Control<QRadioButton>(dialog, D::IdAscending1));
    // The two order boxes exclude each other: this click moves the mark away from the other box,
    // so OrderFilter stays on and Ordered turns on.
    Click(Control<QCheckBox>(dialog, D::IdOrdered));
    // Choosing the default set disables the list of sets, and OK then stores kDefaultOrderSet in
    // place of "Retakes".
    Click(Control<QCheckBox>(dialog, D::IdDefaultSet));
    EXPECT_FALSE(Control<QComboBox>(dialog, D::IdOrderSet)->isEnabled());
    QTest::mouseClick(Control<QPushButton>(dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record.PageBreak, 1);
    EXPECT_EQ(record.Unmatched, 1);
    EXPECT_TRUE(record.Keys[0].Ascending);
    // The list's spelling replaces the record's "room", even though the user did not touch this
    // field.
    EXPECT_EQ(record.Keys[0].Name, u"Room");
    EXPECT_EQ(record.Keys[1].Name, u"{height}");
    EXPECT_TRUE(record.OrderFilter);
    EXPECT_TRUE(record.Ordered);
    EXPECT_EQ(record.OrderSet, kDefaultOrderSet);
}

TEST(SheetSettingsDialog, FolderBreakNeedsAFolderFirstKey)
{
    SheetSettings record;
    record.PageBreak = 2; // folder, but the first key sorts subjects
    D dialog(Lists(), {&record}, false);
    // The break loaded from the record is not allowed for a subject key, so its button is disabled
    // and both ways of saving are blocked until another break is chosen.
    EXPECT_FALSE(Control<QRadioButton>(dialog, D::IdFolderBreak)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, IDOK)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, D::IdSaveDefault)->isEnabled());
    Click(Control<QRadioButton>(dialog, D::IdNoBreak));
    EXPECT_TRUE(Control<QPushButton>(dialog, IDOK)->isEnabled());

    // Changing the kind of the first key does two things at once: it makes the folder break
    // available and refills the field list with folder fields.
    PickMenuListText(Control<CMenuList>(dialog, D::IdKind1), QStringLiteral("Folder"));
    EXPECT_TRUE(Control<QRadioButton>(dialog, D::IdFolderBreak)->isEnabled());
    EXPECT_EQ(MenuListTexts(Control<CMenuList>(dialog, D::IdField1)), (QStringList{"[name]", "Room"}));
}

TEST(SheetSettingsDialog, NoneForAKeyClearsAndDisablesTheLaterKeys)
{
    SheetSettings record;
    // Only the later keys are set; the first keeps its default, which is a real kind, or the third
    // key's controls would not be enabled below.
    record.Keys[1] = {1, 0, u"Grade", true};
    record.Keys[2] = {1, 0, u"Teacher", false};
    D dialog(Lists(), {&record}, false);
    EXPECT_TRUE(Control<CMenuList>(dialog, D::IdKind3)->isEnabled());
    PickMenuListText(Control<CMenuList>(dialog, D::IdKind1), QStringLiteral("[none]"));
    // A key can be used only while the one before it has a kind, so "[none]" in the first disables
    // everything after its own kind list.
    for (int id : {D::IdField1, D::IdKind2, D::IdField2, D::IdKind3, D::IdField3})
        EXPECT_FALSE(Control<QWidget>(dialog, id)->isEnabled()) << id;
    EXPECT_EQ(Control<CMenuList>(dialog, D::IdField2)->GetCount(), 0);
    dialog.accept();
    // The later keys are cleared in the record as well, so "Grade" and "Teacher" do not stay
    // behind under a kind of 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record.Keys[k].Kind, 0) << k;
        EXPECT_TRUE(record.Keys[k].Name.empty()) << k;
    }
}

TEST(SheetSettingsDialog, RecordsThatDifferStayUndecidedAndKeepTheirValues)
{
    SheetSettings a;
    a.OrderFilter = true;
    a.Ordered = true;
    a.Images = 1;
    a.Keys[0] = {1, 0, u"Grade", true};
    SheetSettings b;
    b.Images = 2;
    b.Keys[0] = {1, 0, u"Teacher", true};
    D dialog(Lists(), {&a, &b}, false);
    EXPECT_EQ(Control<QCheckBox>(dialog, D::IdOrdered)->checkState(), Qt::PartiallyChecked);
    // Neither record asks for "not ordered", yet this box is undecided too: the pair of boxes
    // stands for one setting, and the records differ in that setting.
    EXPECT_EQ(Control<QCheckBox>(dialog, D::IdNotOrdered)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(Control<QRadioButton>(dialog, D::IdAllImages)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(dialog, D::IdPosedImages)->isChecked());
    // The second keys of both records are equal, but they follow a first key that differs and so
    // cannot be edited on their own.
    EXPECT_FALSE(Control<CMenuList>(dialog, D::IdKind2)->isEnabled()) << "keys after a difference stay undecided";

    // Accepted with nothing touched: every value on which the records differ must come out as it
    // went in.
    dialog.accept();
    EXPECT_EQ(a.Images, 1);
    EXPECT_EQ(b.Images, 2);
    EXPECT_TRUE(a.OrderFilter && a.Ordered);
    EXPECT_FALSE(b.OrderFilter);
    EXPECT_EQ(a.Keys[0].Name, u"Grade");
    EXPECT_EQ(b.Keys[0].Name, u"Teacher");

    // A click on an undecided button checks it and clears the other.
    D again(Lists(), {&a, &b}, false);
    Click(Control<QCheckBox>(again, D::IdOrdered));
    EXPECT_EQ(Control<QCheckBox>(again, D::IdOrdered)->checkState(), Qt::Checked);
    EXPECT_EQ(Control<QCheckBox>(again, D::IdNotOrdered)->checkState(), Qt::Unchecked);
    Click(Control<QCheckBox>(again, D::IdOrdered));
    EXPECT_EQ(Control<QCheckBox>(again, D::IdOrdered)->checkState(), Qt::Unchecked);
    // The click decides the setting for both records: a changes from ordered to not ordered, and
    // b, which had no filter, gets one.
    Click(Control<QCheckBox>(again, D::IdNotOrdered));
    again.accept();
    EXPECT_TRUE(a.OrderFilter);
    EXPECT_FALSE(a.Ordered);
    EXPECT_TRUE(b.OrderFilter);
}

TEST(SheetSettingsDialog, FieldTheJobLostIsShownAndStoredAsTheName)
{
    SheetSettings record;
    // "Gone" is in none of the lists, as after a field was removed from the job. The dialog falls
    // back to "[name]", which a record stores as an empty field name; the sort direction is kept.
    record.Keys[0] = {1, 0, u"Gone", false};
    D dialog(Lists(), {&record}, false);
    EXPECT_EQ(Control<CMenuList>(dialog, D::IdField1)->GetCurText(), QStringLiteral("[name]"));
    dialog.accept();
    EXPECT_TRUE(record.Keys[0].Name.empty());
    EXPECT_FALSE(record.Keys[0].Ascending);
}

TEST(SheetSettingsDialog, WizardBackAndSaveAsDefault)
{
    // The defaults outlive this test, so they are reset before it, to start from known values, and
    // again at its end, so that later tests do not find Images at 1.
    DefaultSheetSettings() = SheetSettings();
    SheetSettings record;
    D dialog(Lists(), {&record}, true);
    EXPECT_EQ(Control<QPushButton>(dialog, IDOK)->text(), QStringLiteral("Finish"));
    EXPECT_FALSE(Control<QPushButton>(dialog, D::IdBack)->isHidden());
    Click(Control<QRadioButton>(dialog, D::IdAllImages));
    QTest::mouseClick(Control<QPushButton>(dialog, D::IdSaveDefault), Qt::LeftButton);
    EXPECT_EQ(DefaultSheetSettings().Images, 1);
    EXPECT_EQ(record.Images, 0) << "saving the default leaves the record";
    // Back closes the dialog with its own result code instead of Accepted, but it still writes the
    // controls to the record, so the choices survive a step back in the wizard.
    QTest::mouseClick(Control<QPushButton>(dialog, D::IdBack), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), D::IdBack);
    EXPECT_EQ(record.Images, 1);
    DefaultSheetSettings() = SheetSettings();
}

TEST(SheetSettingsDialog, Screenshot)
{
    SheetSettings record;
    record.Keys[0] = {2, 0, u"Room", true};
    // An empty name is the "[name]" choice, so the picture shows both a folder field and the plain
    // name.
    record.Keys[1] = {1, 0, u"", true};
    record.PageBreak = 2;
    record.OrderFilter = true;
    record.OrderSet = u"Spring";
    D dialog(Lists(), {&record}, true);
    dialog.show();
    // The window must be on the screen before its picture is taken. The test fails if it does not
    // appear, but nothing here judges what the picture shows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::SaveScreenshot(dialog, QStringLiteral("sheet-page-settings"));
}
