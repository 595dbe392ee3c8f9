// The look-up table editor driven as a user would: the rows it shows and selects, new,
// removed and moved tables, curves kept per table, and what OK and Cancel hand back.

#include "controls/gridctrl.h"
#include "document/ui/luteditctrl.h"
#include "document/ui/lutsdlg.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the look-up table editor with simulated clicks and keys, then reads the caller's list to
// see what came back. A list of tables goes into the dialog, edits are made through the grid and
// the curve editor, and the buttons with ids 1 and 2 close it as OK and Cancel. Grid row 0 is the
// header, so the table at list index i sits in row i + 1. Curves are read with Level(), either
// from the dialog's own editor or from a separate one given a table out of the list.
CLUTEntry Entry(const char16_t* id, const char16_t* description)
{
    CLUTEntry entry;
    entry.ID = CObjectID(id);
    entry.Description = description;
    return entry;
}

// The order matters: a, b and c take list indexes 0, 1 and 2 and so grid rows 1, 2 and 3, which
// the tests click by number.
void Fill(CLUTList& list)
{
    list.Add(Entry(u"a", u"Warm"));
    list.Add(Entry(u"b", u"Cool"));
    list.Add(Entry(u"c", u"Contrast"));
}

QStringList Descriptions(const CLUTList& list)
{
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts << QString::fromStdU16String(list.GetAt(i).Description);
    return texts;
}

// The ASSERT leaves only this helper, so when the cell has no rectangle the failure is recorded
// but the calling test goes on.
void ClickCell(CGridCtrl* grid, int row)
{
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(row, 1, &rect));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

// A disabled button ignores click(), so the button must be enabled for the step to have an effect.
void ClickButton(CLUTsDlg& dialog, int id) { static_cast<QPushButton*>(dialog.control(id))->click(); }

// Drags across the whole plot at half height: the chosen curve becomes flat at about 127.
void FlattenCurve(CLUTEditCtrl* editor)
{
    const QRect plot = editor->PlotRect();
    const int y = plot.center().y();
    QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(plot.left(), y));
    // QTest's moves carry no buttons: the drag's move is sent as the window system sends it.
    QMouseEvent move(QEvent::MouseMove, QPointF(plot.right(), y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the move at once, so it is handled between the press and the release.
    QApplication::sendEvent(editor, &move);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(plot.right(), y));
}

// Four rows are the header and three tables. Id b has list index 1 and so row 2, a middle row from
// which both moves are possible.
TEST(LUTsDialog, ShowsTheTablesAndSelectsTheOneAsked)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, false, CObjectID(u"b"));
    dialog.show();
    CGridCtrl* grid = dialog.grid();
    ASSERT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetItemText(0, 1), QStringLiteral("Description"));
    EXPECT_EQ(grid->GetItemText(3, 1), QStringLiteral("Contrast"));
    EXPECT_EQ(grid->GetFocusCell().row, 2);
    EXPECT_EQ(dialog.GetCurrentRow(), 2);
    EXPECT_TRUE(dialog.control(CLUTsDlg::IDC_UP)->isEnabled());
    EXPECT_TRUE(dialog.control(CLUTsDlg::IDC_DOWN)->isEnabled());
    EXPECT_TRUE(dialog.editor()->isEnabled());
    testsupport::SaveScreenshot(dialog, QStringLiteral("lutsdlg"));
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.GetSelectedId(), CObjectID(u"b"));
}

// With no current row there is no table to act on, so the row is -1 and the buttons and the curve
// editor are off. OK still closes the dialog and leaves the list's order alone.
TEST(LUTsDialog, AnUnknownIdSelectsNothingAndOkAnswersNoId)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, false, CObjectID(u"zz"));
    dialog.show();
    EXPECT_EQ(dialog.GetCurrentRow(), -1);
    for (const int id : {int(CLUTsDlg::IDC_REMOVE), int(CLUTsDlg::IDC_UP), int(CLUTsDlg::IDC_DOWN), int(CLUTsDlg::IDC_EDITOR)})
        EXPECT_FALSE(dialog.control(id)->isEnabled()) << id;
    ClickButton(dialog, 1);
    EXPECT_TRUE(dialog.GetSelectedId().IsEmpty());
    EXPECT_EQ(Descriptions(list), (QStringList{"Warm", "Cool", "Contrast"}));
}

TEST(LUTsDialog, MovesAreBoundByTheFirstAndLastRows)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, false, CObjectID());
    dialog.show();
    ClickCell(dialog.grid(), 1);
    EXPECT_FALSE(dialog.control(CLUTsDlg::IDC_UP)->isEnabled());
    EXPECT_TRUE(dialog.control(CLUTsDlg::IDC_DOWN)->isEnabled());
    ClickCell(dialog.grid(), 3);
    EXPECT_TRUE(dialog.control(CLUTsDlg::IDC_UP)->isEnabled());
    EXPECT_FALSE(dialog.control(CLUTsDlg::IDC_DOWN)->isEnabled());

    // Contrast changes places with Cool, and the focus follows it from row 3 to row 2, so OK
    // answers with its id, c.
    ClickButton(dialog, CLUTsDlg::IDC_UP);
    EXPECT_EQ(dialog.grid()->GetFocusCell().row, 2);
    ClickButton(dialog, 1);
    EXPECT_EQ(Descriptions(list), (QStringList{"Warm", "Contrast", "Cool"}));
    EXPECT_EQ(dialog.GetSelectedId(), CObjectID(u"c"));
}

// Leaving a row must keep the curve with the table left and load the one of the row entered. An
// untouched curve gives 0 at input 0 while the flattened one gives about 127 there, which tells
// the two tables apart.
TEST(LUTsDialog, ACurveEditedAndLeftForAnotherRowStaysWithItsTable)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, false, CObjectID(u"a"));
    dialog.resize(dialog.size());
    dialog.show();
    dialog.editor()->SetCurve(CLUTEditCtrl::Red);
    FlattenCurve(dialog.editor());
    EXPECT_NEAR(dialog.editor()->Level(CLUTEditCtrl::Red, 0), 127, 2);

    ClickCell(dialog.grid(), 2);
    EXPECT_EQ(dialog.editor()->Level(CLUTEditCtrl::Red, 0), 0); // the second table is untouched
    ClickCell(dialog.grid(), 1);
    EXPECT_NEAR(dialog.editor()->Level(CLUTEditCtrl::Red, 255), 127, 2);

    ClickButton(dialog, 1);
    CLUTEntry warm = list.GetAt(0);
    ASSERT_TRUE(warm.LUT);
    // A separate editor reads the table from the list, so the check does not rest on the dialog's
    // state. Master still gives 0 at input 0 because the drag changed Red alone.
    CLUTEditCtrl reader;
    reader.SetLUT(warm.LUT);
    EXPECT_NEAR(reader.Level(CLUTEditCtrl::Red, 0), 127, 2);
    EXPECT_EQ(reader.Level(CLUTEditCtrl::Master, 0), 0);
}

TEST(LUTsDialog, ANewTableIsNamedInPlaceAndTakesTheDialogsKind)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, true, CObjectID());
    dialog.show();
    ClickButton(dialog, CLUTsDlg::IDC_NEW);
    CGridCtrl* grid = dialog.grid();
    ASSERT_EQ(grid->GetRowCount(), 5);
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(dialog.GetCurrentRow(), 4);
    // Return on an empty name ends the editing and keeps the row, which comes back as an empty
    // description at index 3.
    QTest::keyClick(grid->GetEditor(), Qt::Key_Return); // left empty

    ClickButton(dialog, CLUTsDlg::IDC_NEW);
    QTest::keyClicks(grid->GetEditor(), QStringLiteral("Sepia"));
    QTest::keyClick(grid->GetEditor(), Qt::Key_Return);
    ClickButton(dialog, 1);

    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(Descriptions(list), (QStringList{"Warm", "Cool", "Contrast", "", "Sepia"}));
    const CLUTEntry added = list.GetAt(4);
    EXPECT_TRUE(added.Kind);
    EXPECT_FALSE(added.ID.IsEmpty());
    // Two tables made in one session need different ids, or the selected id could not tell them
    // apart.
    EXPECT_NE(added.ID, list.GetAt(3).ID);
    EXPECT_EQ(dialog.GetSelectedId(), added.ID);
    ASSERT_TRUE(added.LUT);
    LONG kind = 0;
    added.LUT->GetKind(&kind);
    EXPECT_EQ(kind, 2);
}

// Row 1 is removed twice: first a, then b, which has moved up into its place. The header and
// Contrast are the 2 rows left.
TEST(LUTsDialog, CancelAfterRemovingRowsLeavesTheListWhole)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, false, CObjectID(u"a"));
    dialog.show();
    ClickButton(dialog, CLUTsDlg::IDC_REMOVE);
    ClickCell(dialog.grid(), 1);
    ClickButton(dialog, CLUTsDlg::IDC_REMOVE);
    EXPECT_EQ(dialog.grid()->GetRowCount(), 2);
    ClickButton(dialog, 2);
    EXPECT_EQ(Descriptions(list), (QStringList{"Warm", "Cool", "Contrast"}));
}

// The constructor already made b current, so Remove takes the middle table without a click.
TEST(LUTsDialog, OkAfterRemovingKeepsTheOthersInOrder)
{
    CLUTList list;
    Fill(list);
    CLUTsDlg dialog(list, false, CObjectID(u"b"));
    dialog.show();
    ClickButton(dialog, CLUTsDlg::IDC_REMOVE);
    ClickButton(dialog, 1);
    EXPECT_EQ(Descriptions(list), (QStringList{"Warm", "Contrast"}));
}

} // namespace

// The editor changes the table it edits in place; the caller's tables must not see an edit
// until OK.
TEST(LUTsDialog, ACurveEditedThenCancelledLeavesTheListsTableAsItWas)
{
    CLUTList list;
    CLUTEntry warm = Entry(u"a", u"Warm");
    // The list gets an entry with an existing table, so there is a caller's object that an edit in
    // place could reach.
    ASSERT_EQ(ovuImage::CreateLookupTable(&warm.LUT), S_OK);
    ASSERT_EQ(warm.LUT->SetKind(2), S_OK);
    list.Add(warm);
    // Fetches the entry anew at each call, so it reads whichever table the list holds at that
    // moment.
    const auto redAtBlack = [&] {
        CLUTEditCtrl reader;
        reader.SetLUT(list.GetAt(0).LUT);
        return reader.Level(CLUTEditCtrl::Red, 0);
    };

    {
        CLUTsDlg dialog(list, false, CObjectID(u"a"));
        dialog.show();
        dialog.editor()->SetCurve(CLUTEditCtrl::Red);
        FlattenCurve(dialog.editor());
        ClickButton(dialog, 2);
    }
    // Comparing the pointers shows that Cancel did not swap the table, and the level shows that
    // its contents did not change either.
    EXPECT_EQ(list.GetAt(0).LUT, warm.LUT);
    EXPECT_EQ(redAtBlack(), 0);

    CLUTsDlg dialog(list, false, CObjectID(u"a"));
    dialog.show();
    dialog.editor()->SetCurve(CLUTEditCtrl::Red);
    FlattenCurve(dialog.editor());
    ClickButton(dialog, 1);
    EXPECT_NEAR(redAtBlack(), 127, 2);
    // The table in the list after OK must still report the kind it was given at the start, along
    // with the new curve.
    LONG kind = 0;
    list.GetAt(0).LUT->GetKind(&kind);
    EXPECT_EQ(kind, 2);
}
