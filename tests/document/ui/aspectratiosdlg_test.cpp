// The aspect-ratio dialog driven as a user would: what it shows of a list, the buttons and
// OK it allows, the rows it adds, moves and removes, and what OK and Cancel hand back, also
// through both stores.

#include "controls/gridctrl.h"
#include "document/resources/aspectratio_testing.h"
#include "document/core/sqljobmaker.h"
#include "document/core/wkzjobmaker.h"
#include "document/images/imagetypes.h"
#include "document/store/documentdialogs.h"
#include "document/ui/aspectratiosdlg.h"
#include "document/ui/qtdocumentdialogs.h"
#include "foundation/options.h"
#include "platform/prompt.h"
#include "support/dialogcontrols.h"
#include "support/optionsscope.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using aspecttest::Ratio;
using testsupport::Click;

// An inherited entry above two own ones.
CAspectRatioList Sample()
{
    // Grid row 0 holds the headings, so the ratio at index n shows up in grid row n + 1: "Season
    // 4:5" in row 1, "5:7" in row 2, "2:3" in row 3. The first two carry Ids, so a test can tell
    // whether a row kept its identity after OK. The last one is the row that is switched off.
    CAspectRatioList list;
    CAspectRatio season = Ratio(u"Season 4:5", 4, 5, 0x0000FF, true, true);
    season.Id = CObjectID(u"31");
    list.Append(season);
    CAspectRatio own = Ratio(u"5:7", 5, 7, 0x00FFFF);
    own.Id = CObjectID(u"32");
    list.Append(own);
    list.Append(Ratio(u"2:3", 2, 3, 0x40FF00, false));
    return list;
}

// OK writes to the shared HeadGuideSettings::Current(), so each test starts from default settings
// and puts the earlier ones back afterwards. Without the reset, a test that stores a solid outline
// would change what the next dialog shows.
class AspectRatiosDialog : public ::testing::Test {
protected:
    void SetUp() override { HeadGuideSettings::Current() = HeadGuideSettings(); }
    void TearDown() override { HeadGuideSettings::Current() = m_savedSettings; }

    // The cast is unchecked, so the id must belong to a line edit of the dialog. The same goes for
    // Button, which is also used with the bare ids 1 and 2 for OK and Cancel.
    QLineEdit* Edit(CAspectRatiosDlg& dialog, int id) { return static_cast<QLineEdit*>(dialog.control(id)); }
    QAbstractButton* Button(CAspectRatiosDlg& dialog, int id)
    {
        return static_cast<QAbstractButton*>(dialog.control(id));
    }
    // The old text goes by selecting it and pressing Delete, because an empty text sends no keys
    // and would otherwise leave the field as it was. Real key presses matter here: they pass
    // through the field's input check, which QLineEdit::setText would bypass.
    void Retype(CAspectRatiosDlg& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Edit(dialog, id);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // A click in the middle of a grid cell.
    void ClickCell(CGridCtrl* grid, int row, int column)
    {
        // A failing ASSERT_TRUE leaves only this helper and not the calling test. Tests that
        // depend on the click therefore check the focus cell themselves before they go on.
        QRect rect;
        ASSERT_TRUE(grid->GetCellRect(row, column, &rect));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }

    testsupport::OptionsScope options;
    // Initialised while the fixture is constructed, which is before SetUp runs, so it holds the
    // settings from before the reset.
    HeadGuideSettings m_savedSettings = HeadGuideSettings::Current();
};

TEST_F(AspectRatiosDialog, ShowsTheListTheHeadGuideAndTheSettings)
{
    CAspectRatioList list = Sample();
    // Set before the dialog is built, so that the checked state of the solid-lines button below
    // can only come from the option.
    GetOptions().SolidARLines = true;
    CAspectRatiosDlg dialog(list);
    dialog.show();
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_TOP)->text(), QStringLiteral("8"));
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_BOTTOM)->text(), QStringLiteral("82"));
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_CENTER)->text(), QStringLiteral("50"));
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_OVAL_X)->text(), QStringLiteral("2"));
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_OVAL_Y)->text(), QStringLiteral("3"));
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_FADE_AMOUNT)->text(), QStringLiteral("60"));
    EXPECT_TRUE(Button(dialog, CAspectRatiosDlg::IDC_SOLID_LINES)->isChecked());
    EXPECT_TRUE(Button(dialog, CAspectRatiosDlg::IDC_OUTLINE_DOTTED)->isChecked());
    // The trim is off: its fields are disabled; the head guide is off: so are its fields.
    EXPECT_FALSE(Edit(dialog, CAspectRatiosDlg::IDC_TRIM_X)->isEnabled());
    EXPECT_FALSE(Edit(dialog, CAspectRatiosDlg::IDC_TOP)->isEnabled());

    CGridCtrl* grid = dialog.grid();
    // One heading row and the three ratios.
    ASSERT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetItemText(0, 1), QStringLiteral("Description"));
    EXPECT_EQ(grid->GetItemText(0, 5), QStringLiteral("On"));
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("Season 4:5"));
    // Columns 2 and 3 hold the two sides of the ratio, column 4 the colour and column 5 the on
    // box. Row 2 is "5:7", hence 5 and 7.
    EXPECT_EQ(grid->GetItemValue(2, 2).toInt(), 5);
    EXPECT_EQ(grid->GetItemValue(2, 3).toInt(), 7);
    EXPECT_EQ(grid->GetItemValue(3, 4).toLongLong(), 0x40FF00);
    EXPECT_FALSE(grid->GetItemValue(3, 5).toBool());
    // In the inherited row columns 0 to 4 are locked, and only the on box in column 5 can be
    // edited. An own row such as row 2 is open from column 0 on.
    for (int column = 0; column < 5; ++column)
        EXPECT_TRUE(grid->IsItemReadOnly(1, column)) << column;
    EXPECT_FALSE(grid->IsItemReadOnly(1, 5));
    EXPECT_FALSE(grid->IsItemReadOnly(2, 0));
    testsupport::SaveScreenshot(dialog, QStringLiteral("aspectratiosdlg"));
}

TEST_F(AspectRatiosDialog, OkIsAllowedOnlyWithUsableNumbers)
{
    CAspectRatioList list = Sample();
    CAspectRatiosDlg dialog(list);
    dialog.show();
    // Control 1 is the OK button; the pointer stays valid throughout, as only the enabled state
    // changes.
    QWidget* ok = dialog.control(1);
    EXPECT_TRUE(ok->isEnabled());

    // The trim has to be ticked first: its fields are disabled until then, and an empty width
    // counts against OK only while the trim is on.
    Click(Button(dialog, CAspectRatiosDlg::IDC_TRIM));
    EXPECT_TRUE(Edit(dialog, CAspectRatiosDlg::IDC_TRIM_X)->isEnabled());
    Retype(dialog, CAspectRatiosDlg::IDC_TRIM_X, QString());
    EXPECT_FALSE(ok->isEnabled());
    Retype(dialog, CAspectRatiosDlg::IDC_TRIM_X, QStringLiteral("4"));
    EXPECT_TRUE(ok->isEnabled());

    // 100 is the last allowed amount: 101 blocks OK, although the field itself accepts the three
    // digits.
    Retype(dialog, CAspectRatiosDlg::IDC_FADE_AMOUNT, QStringLiteral("101"));
    EXPECT_FALSE(ok->isEnabled());
    Retype(dialog, CAspectRatiosDlg::IDC_FADE_AMOUNT, QStringLiteral("100"));
    EXPECT_TRUE(ok->isEnabled());

    // The fields take digits only.
    Retype(dialog, CAspectRatiosDlg::IDC_FADE_AMOUNT, QStringLiteral("-3x"));
    // The minus sign and the letter are dropped as they are typed, so "-3x" leaves "3" and a
    // negative number cannot be entered this way.
    EXPECT_EQ(Edit(dialog, CAspectRatiosDlg::IDC_FADE_AMOUNT)->text(), QStringLiteral("3"));
}

TEST_F(AspectRatiosDialog, TickingTheTrimWithAnEmptyWidthDisablesOk)
{
    CAspectRatioList list = Sample();
    // The trim is off with a width of 0 and a height of 5. An unusable width does no harm while
    // the trim is off, so OK starts enabled; the tick alone, with no field edited, must make the
    // dialog judge the numbers again.
    list.ImageTrim = {false, 0, 5};
    CAspectRatiosDlg dialog(list);
    dialog.show();
    EXPECT_TRUE(dialog.control(1)->isEnabled());
    Click(Button(dialog, CAspectRatiosDlg::IDC_TRIM));
    EXPECT_FALSE(dialog.control(1)->isEnabled());
}

TEST_F(AspectRatiosDialog, AnInheritedRowStaysInPlaceButItsOnBoxChanges)
{
    CAspectRatioList list = Sample();
    CAspectRatiosDlg dialog(list);
    dialog.show();
    CGridCtrl* grid = dialog.grid();

    ClickCell(grid, 1, 1);
    // The three buttons follow the focused row, so the checks below mean something only once the
    // click has really moved the focus there.
    ASSERT_EQ(grid->GetFocusCell().row, 1);
    EXPECT_FALSE(dialog.control(CAspectRatiosDlg::IDC_REMOVE)->isEnabled());
    EXPECT_FALSE(dialog.control(CAspectRatiosDlg::IDC_UP)->isEnabled());
    EXPECT_FALSE(dialog.control(CAspectRatiosDlg::IDC_DOWN)->isEnabled());

    // The own row below it cannot move up past it, but down and away.
    ClickCell(grid, 2, 1);
    ASSERT_EQ(grid->GetFocusCell().row, 2);
    // Row 1 above is inherited and keeps its place, which blocks Up. Row 3 below is an own row, so
    // Down is free to swap with it.
    EXPECT_FALSE(dialog.control(CAspectRatiosDlg::IDC_UP)->isEnabled());
    EXPECT_TRUE(dialog.control(CAspectRatiosDlg::IDC_DOWN)->isEnabled());
    EXPECT_TRUE(dialog.control(CAspectRatiosDlg::IDC_REMOVE)->isEnabled());

    // The value is set through the grid rather than with a click on the box; OK has to read the
    // cell either way.
    grid->SetItemValue(1, CAspectRatiosDlg::kOnColumn, false);
    Click(Button(dialog, 1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Grid row 1 comes back as Ratios[0]. Only its on state has changed: the inherited mark and Id
    // 31 must survive the trip through the grid, which shows neither as a text of its own here.
    ASSERT_EQ(list.Ratios.size(), 3);
    EXPECT_TRUE(list.Ratios[0].Inherited);
    EXPECT_FALSE(list.Ratios[0].IsOn);
    EXPECT_EQ(list.Ratios[0].Id, CObjectID(u"31"));
}

TEST_F(AspectRatiosDialog, ANewRowIsABlackSquareSwitchedOnWithItsDescriptionBeingEdited)
{
    CAspectRatioList list = Sample();
    CAspectRatiosDlg dialog(list);
    dialog.show();
    Click(Button(dialog, CAspectRatiosDlg::IDC_NEW));
    CGridCtrl* grid = dialog.grid();
    // The heading row, the three ratios and the new one, which is added at the end as row 4.
    ASSERT_EQ(grid->GetRowCount(), 5);
    EXPECT_EQ(grid->GetFocusCell().row, 4);
    EXPECT_EQ(grid->GetFocusCell().column, CAspectRatiosDlg::kDescriptionColumn);
    EXPECT_TRUE(grid->IsEditing());
    // The keys go to the cell's open editor, and Return ends the edit so that the description is
    // in the cell before OK reads the rows.
    QTest::keyClicks(grid->GetEditor(), QStringLiteral("Square"));
    QTest::keyClick(grid->GetEditor(), Qt::Key_Return);

    Click(Button(dialog, 1));
    ASSERT_EQ(list.Ratios.size(), 4);
    // The untouched cells show the starting values of a new row: 1 by 1, colour 0 and switched on.
    // Its Id is still empty when OK hands the list back, which sets it apart from rows that had
    // one before.
    const CAspectRatio& added = list.Ratios[3];
    EXPECT_EQ(added.Description, u"Square");
    EXPECT_EQ(added.X, 1);
    EXPECT_EQ(added.Y, 1);
    EXPECT_EQ(added.Color, 0u);
    EXPECT_TRUE(added.IsOn);
    EXPECT_FALSE(added.Inherited);
    EXPECT_TRUE(added.Id.IsEmpty());
}

TEST_F(AspectRatiosDialog, OkStoresTheRowsInTheirNewOrderTheGuideAndTheSettings)
{
    CAspectRatioList list = Sample();
    CAspectRatiosDlg dialog(list);
    dialog.show();
    CGridCtrl* grid = dialog.grid();
    // "5:7" moves from row 2 to row 3 and the focus goes with it. That puts "2:3" in row 2, so the
    // next click on row 2 followed by Remove deletes "2:3" and not the row that was just moved.
    ClickCell(grid, 2, 1);
    Click(Button(dialog, CAspectRatiosDlg::IDC_DOWN));
    EXPECT_EQ(grid->GetFocusCell().row, 3);
    ClickCell(grid, 2, 1);
    Click(Button(dialog, CAspectRatiosDlg::IDC_REMOVE));

    // The guide's fields are disabled until this box is ticked, so the click has to come before
    // the retyping.
    Click(Button(dialog, CAspectRatiosDlg::IDC_GUIDE));
    EXPECT_TRUE(Button(dialog, CAspectRatiosDlg::IDC_GUIDE)->isChecked());
    EXPECT_TRUE(Edit(dialog, CAspectRatiosDlg::IDC_TOP)->isEnabled());
    // The two lines are typed in the wrong order on purpose. OK stores the smaller one as Top, so
    // 82 and 8 become 0.08 and 0.82. The centre is not limited to 100, and 120 is stored as 1.2.
    Retype(dialog, CAspectRatiosDlg::IDC_TOP, QStringLiteral("82"));
    Retype(dialog, CAspectRatiosDlg::IDC_BOTTOM, QStringLiteral("8"));
    Retype(dialog, CAspectRatiosDlg::IDC_CENTER, QStringLiteral("120"));
    Click(Button(dialog, CAspectRatiosDlg::IDC_OUTLINE_SOLID));
    // Fading is on in the default settings that SetUp put in place, so one click switches it off.
    Click(Button(dialog, CAspectRatiosDlg::IDC_FADE));
    Click(Button(dialog, CAspectRatiosDlg::IDC_DOTTED_LINES));
    Click(Button(dialog, 1));

    ASSERT_EQ(list.Ratios.size(), 2);
    EXPECT_EQ(list.Ratios[0].Description, u"Season 4:5");
    EXPECT_EQ(list.Ratios[1].Description, u"5:7"); // "2:3" moved up and was removed
    EXPECT_EQ(list.Ratios[1].Id, CObjectID(u"32"));
    EXPECT_TRUE(list.HeadGuide.IsOn);
    EXPECT_FLOAT_EQ(list.HeadGuide.Top, 0.08f);
    EXPECT_FLOAT_EQ(list.HeadGuide.Bottom, 0.82f);
    EXPECT_FLOAT_EQ(list.HeadGuide.Center, 1.2f);
    EXPECT_EQ(HeadGuideSettings::Current().LineType, HeadGuideSettings::LineSolid);
    EXPECT_FALSE(HeadGuideSettings::Current().FadeOn);
    EXPECT_FALSE(GetOptions().SolidARLines);
}

TEST_F(AspectRatiosDialog, CancelLeavesEverythingAsItWas)
{
    CAspectRatioList list = Sample();
    GetOptions().SolidARLines = true;
    CAspectRatiosDlg dialog(list);
    dialog.show();
    Click(Button(dialog, CAspectRatiosDlg::IDC_NEW));
    // New leaves the description editor open; it is ended first so that no edit is pending when a
    // row is deleted underneath it.
    dialog.grid()->EndEditing();
    dialog.grid()->DeleteRow(2);
    Click(Button(dialog, CAspectRatiosDlg::IDC_OUTLINE_NONE));
    Click(Button(dialog, CAspectRatiosDlg::IDC_DOTTED_LINES));
    Click(Button(dialog, 2));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The dialog works on the caller's list by reference, so the comparison with a freshly built
    // one shows that the added and the deleted row stayed in the grid alone.
    EXPECT_EQ(list, Sample());
    EXPECT_EQ(HeadGuideSettings::Current().LineType, HeadGuideSettings::LineDotted);
    EXPECT_TRUE(GetOptions().SolidARLines);
}

TEST_F(AspectRatiosDialog, ARowThatDoesNotConvertLeavesTheListAndTheSettingsAndKeepsTheDialogOpen)
{
    CAspectRatioList list = Sample();
    CAspectRatiosDlg dialog(list);
    dialog.show();
    Click(Button(dialog, CAspectRatiosDlg::IDC_OUTLINE_NONE));
    // A text that is no number goes into the width of row 3, the last ratio, so the rows before it
    // convert and only this one fails.
    dialog.grid()->SetItemValue(3, CAspectRatiosDlg::kWidthColumn, QStringLiteral("wide"));
    // Answers the one message that OK brings up, in place of a user.
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    Click(Button(dialog, 1));
    EXPECT_EQ(prompts.asked().size(), 1u);
    // Nothing may be stored in part. The outline was changed to none before OK, yet the settings
    // still say dotted, so the rows have to be converted before the list or the settings are
    // written. The focus goes to the failing row, where the user can correct it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.grid()->GetFocusCell().row, 3);
    EXPECT_EQ(list, Sample());
    EXPECT_EQ(HeadGuideSettings::Current().LineType, HeadGuideSettings::LineDotted);
}

TEST_F(AspectRatiosDialog, TheColorColumnIsChosenInTheColourDialogAndDrawnAsASwatch)
{
    CAspectRatioList list = Sample();
    CAspectRatiosDlg dialog(list);
    // Stands in for the colour dialog. It receives the cell's present colour, 0x00FFFF for "5:7",
    // changes it in place and returns true to accept the choice.
    dialog.SetColorChooser([](QWidget*, DWORD& color) {
        EXPECT_EQ(color, 0x00FFFFu);
        color = 0x123456;
        return true;
    });
    dialog.resize(500, 420);
    dialog.show();
    ClickCell(dialog.grid(), 2, CAspectRatiosDlg::kColorColumn);
    // The double click needs the cell's position, which the lambda works out on the spot. The
    // single click before it has already put the focus on the cell.
    QTest::mouseDClick(dialog.grid()->viewport(), Qt::LeftButton, {}, [&] {
        QRect rect;
        dialog.grid()->GetCellRect(2, CAspectRatiosDlg::kColorColumn, &rect);
        return rect.center();
    }());
    EXPECT_EQ(dialog.grid()->GetItemValue(2, CAspectRatiosDlg::kColorColumn).toLongLong(), 0x123456);

    QRect cell;
    ASSERT_TRUE(dialog.grid()->GetCellRect(2, CAspectRatiosDlg::kColorColumn, &cell));
    const QImage drawn = dialog.grid()->viewport()->grab().toImage();
    // Red is in the lowest byte of the stored colour, so 0x123456 is drawn with red 0x56, green
    // 0x34 and blue 0x12. The cell's centre is used directly as a pixel position, which fits as
    // long as the grabbed picture has one pixel per viewport unit.
    EXPECT_EQ(drawn.pixelColor(cell.center()), QColor(0x56, 0x34, 0x12));
    Click(Button(dialog, 1));
    EXPECT_EQ(list.Ratios[1].Color, 0x123456u);
}

// Through the program's dialogs, as the stores show it: the edit reaches each store and
// stays after reopening.
template <class Maker>
void EditThroughTheStore()
{
    // A maker that cannot work here gives its reason as text. The skip only leaves this function,
    // which is enough because the tests below do nothing else.
    const std::string missing = Maker::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    testsupport::OptionsScope options;
    Maker maker;
    // Taking the present dialogs out returns them, so they can be put back once the edit is over.
    // In between, the program's own ones are installed and the document opens the real dialog.
    DocumentDialogs* previous = SetDocumentDialogs(nullptr);
    InstallDocumentDialogs();
    // Queued before EditAspectRatios is called, because that call does not return until the modal
    // dialog closes. The timer fires inside the dialog's event loop and plays the user from there.
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<CAspectRatiosDlg*>(QApplication::activeModalWidget());
        if (!shown) {
            ADD_FAILURE() << "no aspect-ratio dialog";
            return;
        }
        Click(static_cast<QAbstractButton*>(shown->control(CAspectRatiosDlg::IDC_NEW)));
        QTest::keyClicks(shown->grid()->GetEditor(), QStringLiteral("Panorama"));
        QTest::keyClick(shown->grid()->GetEditor(), Qt::Key_Return);
        // The new row is the last one. Only its width is set, so the height stays at the 1 of a
        // new row and the stored ratio is 3 by 1.
        shown->grid()->SetItemValue(shown->grid()->GetRowCount() - 1, CAspectRatiosDlg::kWidthColumn, 3);
        Click(static_cast<QAbstractButton*>(shown->control(CAspectRatiosDlg::IDC_GUIDE)));
        Click(static_cast<QAbstractButton*>(shown->control(1)));
    });
    // Only the count is kept, as the document is reopened afterwards. Comparing with before + 1
    // makes the test independent of how many ratios a new job starts with.
    const int before = maker.Document().GetAspectRatios(ImageTypeIndividual).Ratios.size();
    maker.Document().EditAspectRatios(nullptr);
    SetDocumentDialogs(previous);

    // Reopening makes the document read its data again, so the checks see what reached the store
    // and not what was left in memory.
    maker.Reopen();
    const CAspectRatioList& stored = maker.Document().GetAspectRatios(ImageTypeIndividual);
    ASSERT_EQ(stored.Ratios.size(), before + 1);
    EXPECT_EQ(stored.Ratios.last().Description, u"Panorama");
    EXPECT_EQ(stored.Ratios.last().X, 3);
    EXPECT_EQ(stored.Ratios.last().Y, 1);
    EXPECT_TRUE(stored.HeadGuide.IsOn);
}

// The fixture matters although the body uses none of its members: OK also writes the shared
// head-guide settings, and TearDown puts them back.
TEST_F(AspectRatiosDialog, AnEditReachesAJobFile) { EditThroughTheStore<WkzJobMaker>(); }
TEST_F(AspectRatiosDialog, AnEditReachesAnSqlJob) { EditThroughTheStore<SqlJobMaker>(); }

} // namespace
