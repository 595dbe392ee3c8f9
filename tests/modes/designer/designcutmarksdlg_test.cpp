// The cut marks dialog: the record shown, the unit switched, positions added and removed,
// stored in order on OK, and left alone on Cancel.

#include "designdialogdriver.h"

#include "controls/gridctrl.h"
#include "modes/designer/designcutmarksdlg.h"
#include "support/answeringprompt.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace designtest;

namespace {

CCutMarks Marks(bool horizontal, int units, QList<CCutMarks::Position> positions)
{
    CCutMarks marks;
    marks.horizontal = horizontal;
    marks.units = units;
    marks.positions = positions;
    return marks;
}

void ChooseUnit(CDesignCutMarksDlg& dialog, int units)
{
    // findData looks the entry up by the unit stored with it, so the test does not depend on the
    // order of the list. The index has to be set before the signal goes out, because the dialog's
    // handler runs at once and may read the current entry.
    dialog.units->setCurrentIndex(dialog.units->findData(units));
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the signal
    // is sent by hand. Without it the box would show the new unit while the table kept its old
    // offsets.
    emit dialog.units->activated(dialog.units->currentIndex());
}

void Ok(CDesignCutMarksDlg& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

TEST(CutMarksDialog, ShowsTheRecordsAxisUnitAndPositions)
{
    // Row 0 of the table holds the captions and the positions start at row 1, so two positions
    // make three rows. The offset 25.9 tells truncating from rounding: the cell must read 25,
    // where rounding would give 26.
    CDesignCutMarksDlg dialog(Marks(false, CCutMarks::Millimetres, {{25.9, true, false}, {10, false, true}}));
    EXPECT_TRUE(dialog.vertical->isChecked());
    EXPECT_EQ(dialog.units->currentText(), QStringLiteral("mm"));
    ASSERT_EQ(dialog.table->GetRowCount(), 3);
    EXPECT_EQ(dialog.table->GetItemText(0, 1), QStringLiteral("Offset"));
    EXPECT_EQ(dialog.table->GetItemText(0, 2), QStringLiteral("Hard"));
    EXPECT_EQ(dialog.table->GetItemValue(1, 1).toInt(), 25) << "millimetres shown whole";
    EXPECT_TRUE(dialog.table->GetItemValue(1, 2).toBool());
    EXPECT_EQ(dialog.table->GetItemValue(2, 1).toInt(), 10);
    EXPECT_FALSE(dialog.table->GetItemValue(2, 2).toBool());
}

TEST(CutMarksDialog, SwitchingTheUnitConvertsTheOffsets)
{
    // Going to millimetres drops the fraction: 0.5 * 25.4 = 12.7 shows as 12. Going to inches
    // keeps it, so 10 mm stays 10 / 25.4, about 0.3937. The last row picks the unit already in
    // use, which must leave 0.5 as it is.
    const struct {
        int from;
        double offset;
        int to;
        double shown;
    } cases[] = {
        {CCutMarks::Inches, 0.5, CCutMarks::Millimetres, 12},  // 12.7 truncated
        {CCutMarks::Inches, 2.0, CCutMarks::Millimetres, 50},  // 50.8
        {CCutMarks::Millimetres, 10, CCutMarks::Inches, 10 / 25.4},
        {CCutMarks::Millimetres, 254, CCutMarks::Inches, 10},
        {CCutMarks::Inches, 0.5, CCutMarks::Inches, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        CDesignCutMarksDlg dialog(Marks(true, c.from, {{c.offset, true, false}}));
        ChooseUnit(dialog, c.to);
        EXPECT_NEAR(dialog.table->GetItemValue(1, 1).toDouble(), c.shown, 1e-9);
        Ok(dialog);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.marks.units, c.to);
        // Asserted rather than expected, since the next line indexes the list and would read past
        // its end if it were empty.
        ASSERT_EQ(dialog.marks.positions.size(), 1);
        // OK stores what the table shows and not the offset the dialog opened with: half an inch
        // switched to millimetres is stored as 12, not 12.7.
        EXPECT_NEAR(dialog.marks.positions[0].offset, c.shown, 1e-9);
    }
}

TEST(CutMarksDialog, ANewPositionIsHardAndPositionsAreStoredInOrder)
{
    // The offsets are given out of order, 5 before 1, so that the sorting on OK has something to
    // do. The table itself keeps the order given, which is why the new position lands on row 3,
    // after rows 1 and 2.
    CCutMarks marks = Marks(true, CCutMarks::Inches, {{5, false, true}, {1, true, false}});
    // Has to be armed before EditCutMarks, which does not return until the dialog ends; the action
    // runs from inside that call. A failed ASSERT leaves just the lambda, and WhenShown then
    // closes the dialog.
    WhenShown<CDesignCutMarksDlg>([](CDesignCutMarksDlg& dialog) {
        dialog.newButton->click();
        ASSERT_TRUE(dialog.table->IsEditing());
        EXPECT_EQ(dialog.table->GetFocusCell().row, 3);
        EXPECT_TRUE(dialog.removeButton->isEnabled());
        QTest::keyClicks(dialog.table->GetEditor(), QStringLiteral("3.25"));
        // Return ends the cell's edit, so that 3.25 is in the table when OK reads it.
        QTest::keyClick(dialog.table->GetEditor(), Qt::Key_Return);
        dialog.vertical->click();
        Ok(dialog);
    });
    ASSERT_TRUE(EditCutMarks(nullptr, marks));

    EXPECT_FALSE(marks.horizontal);
    ASSERT_EQ(marks.positions.size(), 3);
    // The position at 5 went in with its second flag set and comes back with it cleared: the table
    // offers no column for that flag, and the list is rebuilt from the table on OK.
    const QList<CCutMarks::Position> expected = {{1, true, false}, {3.25, true, false}, {5, false, false}};
    EXPECT_EQ(marks.positions, expected) << "sorted, the new one hard, the second flag gone";
}

TEST(CutMarksDialog, RemoveTakesTheFocusRowAndAnEmptyTableStoresNoPositions)
{
    CDesignCutMarksDlg dialog(Marks(true, CCutMarks::Inches, {{1, true, false}, {2, true, false}}));
    // Shown without a modal loop, so the test can work the controls line by line and look at the
    // state between the steps.
    dialog.show();
    EXPECT_FALSE(dialog.removeButton->isEnabled()) << "no row has the focus";
    dialog.table->SetFocusCell(1, 1);
    dialog.table->SelectRow(1, true);
    EXPECT_TRUE(dialog.removeButton->isEnabled());
    dialog.removeButton->click();
    ASSERT_EQ(dialog.table->GetRowCount(), 2);
    // The row below moves up: the position at 2.0 was on row 2 and is now on row 1.
    EXPECT_DOUBLE_EQ(dialog.table->GetItemValue(1, 1).toDouble(), 2.0);
    // The focus is set anew, so the second removal does not rest on where the first one left it.
    dialog.table->SetFocusCell(1, 1);
    dialog.removeButton->click();
    EXPECT_EQ(dialog.table->GetRowCount(), 1);
    EXPECT_FALSE(dialog.removeButton->isEnabled());
    // A table with just its caption row is valid input: OK accepts it and stores an empty list.
    Ok(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.marks.positions.isEmpty());
}

TEST(CutMarksDialog, CancelLeavesTheMarks)
{
    const CCutMarks before = Marks(true, CCutMarks::Inches, {{1, true, false}});
    CCutMarks marks = before;
    WhenShown<CDesignCutMarksDlg>([](CDesignCutMarksDlg& dialog) {
        dialog.newButton->click();
        QTest::keyClicks(dialog.table->GetEditor(), QStringLiteral("7"));
        QTest::keyClick(dialog.table->GetEditor(), Qt::Key_Return);
        // By now the dialog holds an added position and converted offsets. Neither may reach the
        // caller's record, which is compared as a whole below.
        ChooseUnit(dialog, CCutMarks::Millimetres);
        dialog.reject();
    });
    EXPECT_FALSE(EditCutMarks(nullptr, marks));
    EXPECT_EQ(marks, before);
}

TEST(CutMarksDialog, AnOffsetThatIsNoNumberIsReportedAndTheDialogStaysOpen)
{
    CDesignCutMarksDlg dialog(Marks(true, CCutMarks::Inches, {{1, true, false}}));
    dialog.show();
    // Written straight into the cell, past the editor, so that text which is no number is there
    // when the conversion reads it.
    dialog.table->SetItemValue(1, 1, QStringLiteral("wide"));
    // Collects the texts of the messages and has to exist before the first action that reports
    // one. The unit switch and OK each add one, hence 1 and then 2.
    testsupport::AnsweringPrompt prompt;
    ChooseUnit(dialog, CCutMarks::Millimetres);
    EXPECT_EQ(prompt.texts.size(), 1);
    // A conversion that fails puts the unit box back to inches; otherwise it would name
    // millimetres above offsets still in inches.
    EXPECT_EQ(dialog.units->currentData().toInt(), int(CCutMarks::Inches)) << "the unit the table shows";
    Ok(dialog);
    EXPECT_EQ(prompt.texts.size(), 2);
    EXPECT_TRUE(dialog.isVisible());
    // The refused OK leaves the dialog's record as it was opened, with its single position at 1.0.
    EXPECT_EQ(dialog.marks.positions.size(), 1);
    EXPECT_DOUBLE_EQ(dialog.marks.positions[0].offset, 1.0);
    dialog.reject();
}

TEST(CutMarksDialog, Screenshot)
{
    CDesignCutMarksDlg dialog(Marks(true, CCutMarks::Inches, {{2.5, true, false}, {5, false, false}, {7.5, true, false}}));
    dialog.show();
    testsupport::SaveScreenshot(dialog, QStringLiteral("designer-cut-marks"));
    EXPECT_EQ(dialog.table->GetRowCount(), 4);
}
