// The "Detail Fields" sheet and the tag text dialog, driven with QTest: the pages and their
// choices, the duplicate checks, rows of fields defined outside the job, ids through renames,
// and the tag texts. With QUILLMAR_SCREENSHOT_DIR set, the sheet and the tag dialog are
// saved there as pictures.

#include "controls/gridctrl.h"
#include "controls/picklist.h"
#include "document/ui/detailsfieldsdlg.h"
#include "document/ui/detailstagsdlg.h"
#include "platform/prompt.h"
#include "resources/qtresources.h"
#include "support/dialogcontrols.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using testsupport::Control;

// Drives a four-page field sheet and a tag text dialog with simulated mouse and key events, then
// checks both the grid on screen and the setup that the sheet hands back. The FieldsSheet fixture
// loads one known setup and shows the window before its tests, and its button helpers act on the
// page that is current. Edits stay in the grids until OK is accepted, so GetSetup() returns the
// old lists until then. Prompts and modal dialogs run inside the click that opens them, so their
// answers are queued beforehand. The tag dialog is also tested alone, where accepting it writes
// into the tag set it was given.
constexpr int kName = 1;
constexpr int kType = 2;
constexpr int kSpecial = 3;

// The defaults describe a plain text field of the job with no special kind, so a call names only
// what differs.
CDetailsField Field(const char* id, const char* name, LONG type = DetailTypeText, LONG special = DetailSpecialNone,
                    LONG scope = DetailScopeJob)
{
    return CDetailsField(CObjectID(QString::fromLatin1(id)), QString::fromLatin1(name), type, special, scope);
}

// Subjects: a job field, one of the season, another job field; families: a phone number;
// the job's own: a school name; images: a backdrop, which has no page.
CDetailsSetup SheetSetup()
{
    CDetailsSetup setup;
    // The order matters to the tests: row 0 of the grid holds the titles, so the field at index n
    // is shown in row n + 1. Age is row 1, Season code row 2 and Email row 3.
    setup.ItemFields.Add(Field("a1", "Age", DetailTypeInteger));
    // This field has a job field on either side, so moving past it can be tried both from above
    // and from below.
    setup.ItemFields.Add(Field("s1", "Season code", DetailTypeText, DetailSpecialNone, DetailScopeSeason));
    setup.ItemFields.Add(Field("e1", "Email", DetailTypeText, DetailSpecialEmail));
    setup.FamilyFields.Add(Field("p1", "Phone"));
    setup.FileFields.Add(Field("f1", "School"));
    // No grid shows this list, so it can only come through OK by being carried over untouched.
    setup.ImageFields.Add(Field("b1", "Backdrop"));
    setup.ItemTags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@Age"));
    return setup;
}

// The texts keep the order of the column's choices, so comparing with a list checks the order as
// well as the content.
QStringList ChoiceTexts(const CGridCtrl& grid, int column)
{
    QStringList texts;
    for (const GridChoice& choice : grid.GetColumnChoices(column))
        texts << choice.text;
    return texts;
}

class FieldsSheet : public ::testing::Test {
protected:
    // The setup is loaded before the sheet is shown, and the wait makes sure that the window can
    // take mouse and key events. A fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        InitQtResources();
        sheet.SetSetup(SheetSetup());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    }

    // Turns to the page as a side effect. A page with duplicates refuses to be left, and then the
    // page returned is not the one that is current.
    CDetailsFieldsPpg& Page(int index)
    {
        sheet.Tabs()->setCurrentIndex(index);
        return *sheet.Page(index);
    }
    // This turns to the page too. Take the reference once and keep it if the test changes pages
    // later.
    CGridCtrl& Grid(int index = 0) { return *Page(index).Grid(); }
    void Focus(int row, int column = kName)
    {
        // Grid() without an index turns to the first page, so the row is always one of the subject
        // fields.
        Grid().SetFocusCell(row, column);
    }
    // The pages share their button ids (IdAsTags is found on pages 0 and 3, for example), so the
    // search is limited to the current page.
    bool Enabled(int id) { return Control<QPushButton>(*sheet.Page(sheet.Tabs()->currentIndex()), id)->isEnabled(); }
    void Click(int id)
    {
        // A mouse event is sent instead of calling click(), so the button gets the press and
        // release that a user would cause, and a disabled button does nothing.
        QPushButton* button = Control<QPushButton>(*sheet.Page(sheet.Tabs()->currentIndex()), id);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // OK belongs to the sheet and not to a page, so it is looked up from the sheet itself.
    void Ok() { QTest::mouseClick(Control<QPushButton>(sheet, IDOK), Qt::LeftButton); }

    // gtest builds a new fixture for each test, so no edit in one test reaches the next.
    CDetailsFieldsDlg sheet;
};

TEST_F(FieldsSheet, PagesListTheirFieldsAndOfferTheirSpecialKinds)
{
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Detail Fields"));
    QStringList captions;
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        captions << sheet.Tabs()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Subject Fields", "Family Fields", "Folder Fields", "File Fields"}));

    CGridCtrl& subjects = Grid(0);
    EXPECT_EQ(subjects.GetItemText(0, kName), QStringLiteral("Name"));
    EXPECT_EQ(subjects.GetItemText(0, kType), QStringLiteral("Type"));
    EXPECT_EQ(subjects.GetItemText(0, kSpecial), QStringLiteral("Special"));
    // One row of titles and three subject fields.
    ASSERT_EQ(subjects.GetRowCount(), 4);
    EXPECT_EQ(subjects.GetItemText(1, kName), QStringLiteral("Age"));
    EXPECT_EQ(subjects.GetItemText(1, kType), QStringLiteral("integer no."));
    EXPECT_EQ(subjects.GetItemText(3, kSpecial), QStringLiteral("email"));
    EXPECT_EQ(ChoiceTexts(subjects, kType), (QStringList{"text", "integer no.", "date", "graphic"}));
    EXPECT_EQ(ChoiceTexts(subjects, kSpecial),
              (QStringList{"[none]", "whole name", "first name", "last name", "middle name", "birthdate",
                           "unique field", "email", "sort", "height", "password", "order field"}));
    EXPECT_GT(subjects.GetColumnWidth(kSpecial), 0);
    // Visibility is asked of the current page only: a widget on a tab that is not current counts
    // as hidden, whatever the page decided about it. Page() turns to the tab first.
    EXPECT_TRUE(Control<QPushButton>(Page(0), CDetailsFieldsPpg::IdAsTags)->isVisible());

    // The lists of the other pages are not just shortened: here "password" comes before "sort",
    // while the subjects have it after.
    EXPECT_EQ(ChoiceTexts(Grid(1), kSpecial),
              (QStringList{"[none]", "unique field", "email", "password", "sort", "order field"}));
    EXPECT_EQ(ChoiceTexts(Grid(2), kSpecial), (QStringList{"[none]", "unique field", "sort", "order field"}));

    CGridCtrl& file = Grid(3);
    EXPECT_EQ(file.GetItemText(1, kName), QStringLiteral("School"));
    // The file page offers no special kinds at all: the column stays in the grid with no choices
    // and no width, so the column numbers remain the same on this page.
    EXPECT_TRUE(file.GetColumnChoices(kSpecial).isEmpty());
    EXPECT_EQ(file.GetColumnWidth(kSpecial), 0) << "the Special column has no width";
    EXPECT_FALSE(Control<QPushButton>(Page(3), CDetailsFieldsPpg::IdAsTags)->isVisible());

    sheet.Tabs()->setCurrentIndex(0);
    Focus(1);
    testsupport::SaveScreenshot(sheet, QStringLiteral("detailfields-sheet"));
}

// The Special list of a field, opened with a click on its cell: every kind in sight, its
// entry found by the letters typed, moved through with the arrow keys, taken with Return. The
// keys reach the sheet's window as a user's do.
TEST_F(FieldsSheet, TheSpecialListShowsEveryKindAndFollowsTypingAndArrowKeys)
{
    CGridCtrl& grid = Grid(0);
    grid.setFocus();
    // The cell gets the focus before the click because the list opens on a click on the cell that
    // is already focused.
    Focus(1, kSpecial);
    QRect cell;
    ASSERT_TRUE(grid.GetCellRect(1, kSpecial, &cell));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QWindow* window = sheet.windowHandle();
    // The cast gives null both when no popup is open and when the popup is of another kind, so the
    // check below covers both.
    auto* list = qobject_cast<CPickList*>(QApplication::activePopupWidget());
    ASSERT_NE(list, nullptr) << "a click on the focused cell opens its list";
    EXPECT_EQ(list->GetCurText(), QStringLiteral("[none]"));
    // "last name" is the only entry that starts with L. Its selection is checked by the first step
    // of the table below.
    QTest::keyClick(window, Qt::Key_L);
    // Eleven special kinds and "[none]".
    EXPECT_EQ(list->GetCount(), 12);
    EXPECT_GE(list->VisibleLines(), list->GetCount()) << "every kind in sight without scrolling";
    testsupport::SaveScreenshot(sheet, QStringLiteral("detailfields-special-list-sheet"));
    testsupport::SaveScreenshot(*list, QStringLiteral("detailfields-special-list"));

    // The steps build on each other, and key 0 sends nothing but checks the L typed above.
    // Counting from 0, L selects entry 3, Down moves to 4 ("middle name"), H jumps to 9 ("height")
    // and Up goes back to 8 ("sort"). A new step has to be worked out from the entry before it.
    const struct {
        int key;
        const char* current;
    } steps[] = {{0, "last name"}, {Qt::Key_Down, "middle name"}, {Qt::Key_H, "height"},
                 {Qt::Key_Up, "sort"},  {Qt::Key_U, "unique field"}, {Qt::Key_End, "order field"},
                 {Qt::Key_Home, "[none]"}, {Qt::Key_B, "birthdate"}};
    for (const auto& step : steps) {
        if (step.key)
            QTest::keyClick(window, Qt::Key(step.key));
        EXPECT_EQ(list->GetCurText(), QString::fromLatin1(step.current)) << step.current;
    }
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(grid.GetItemText(1, kSpecial), QStringLiteral("birthdate"));
    EXPECT_TRUE(sheet.isVisible()) << "Return took the entry, not the sheet's OK";
}

// A row to add on the subject page, with the prompt and the focus that OK should lead to.
struct DuplicateCase {
    const char* name;
    const char* second;      // name of the row added after "Age" and "Email"
    LONG special;            // its special kind
    const char* message;     // empty: accepted
    int column;              // the cell that gets the focus
};

// gtest finds this by the argument's type and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const DuplicateCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface is used because FieldsSheet is already a Test; TestWithParam would bring in a
// second Test base.
class DuplicateRows : public FieldsSheet, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateRows, AreRefusedWithTheFocusOnTheOffendingCell)
{
    const DuplicateCase& c = GetParam();
    CGridCtrl& grid = Grid();
    Click(CDetailsFieldsPpg::IdAdd);
    // Adding a row opens the editor on its name, so editing is ended before the texts are set from
    // code.
    grid.EndEditing();
    // New rows go to the end: with the titles and three fields already there, this is row 4.
    const int row = grid.GetRowCount() - 1;
    grid.SetItemText(row, kName, QString::fromLatin1(c.second));
    // The cell's value is a short inside a QVariant, so the LONG of the case is narrowed first.
    grid.SetItemValue(row, kSpecial, QVariant::fromValue(short(c.special)));

    ScriptedPrompts prompts;
    // An answer is queued only where a prompt is expected. It has to be there before OK, because
    // the prompt is asked while the click is handled.
    if (*c.message)
        prompts.answer(IDOK);
    Ok();

    if (!*c.message) {
        EXPECT_TRUE(prompts.asked().empty());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        // The three fields of the setup and the added one.
        EXPECT_EQ(sheet.GetSetup().ItemFields.GetCount(), 4);
        return;
    }
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QString::fromLatin1(c.message));
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays open";
    // Of the two rows that clash, the later one gets the focus: for "AGE" that is the added row 4,
    // not row 1 with "Age".
    EXPECT_EQ(grid.GetFocusCell().row, row);
    EXPECT_EQ(grid.GetFocusCell().column, c.column);
    EXPECT_EQ(sheet.GetSetup().ItemFields.GetCount(), 3) << "nothing stored";
}

// Names are compared without regard to case, so "AGE" clashes with "Age". A special kind may be
// used once, but "[none]" is exempt: Age and Season code have it already, and Grade is accepted
// with it. The column of an accepted case is not looked at.
INSTANTIATE_TEST_SUITE_P(
    FieldsSheet, DuplicateRows,
    ::testing::Values(DuplicateCase{"NameInOtherCase", "AGE", DetailSpecialNone,
                                    "Duplicate field names are not allowed", kName},
                      DuplicateCase{"SecondEmail", "Mail", DetailSpecialEmail,
                                    "Duplicate special fields are not allowed", kSpecial},
                      DuplicateCase{"AnotherNone", "Grade", DetailSpecialNone, "", 0}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

TEST_F(FieldsSheet, APageWithDuplicatesRefusesToBeLeft)
{
    CGridCtrl& grid = Grid(0);
    // Row 3 was Email and now clashes with Age in row 1.
    grid.SetItemText(3, kName, QStringLiteral("age"));
    ScriptedPrompts prompts;
    // The prompt comes up inside setCurrentIndex(), so its answer has to be queued first.
    prompts.answer(IDOK);
    sheet.Tabs()->setCurrentIndex(1);

    // The refusal shows in the index: the tabs are back on the page with the duplicates when the
    // call returns.
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Duplicate field names are not allowed"));
}

TEST_F(FieldsSheet, RowsOfTheSeasonStayWhereTheyAreAndOnlyJobRowsMovePastThem)
{
    CGridCtrl& grid = Grid();
    // The whole row is locked, column 0 included, and not just the cells with text.
    for (int column = 0; column <= kSpecial; ++column)
        EXPECT_TRUE(grid.IsItemReadOnly(2, column)) << column;
    EXPECT_FALSE(grid.IsItemReadOnly(1, kName));

    struct Expect {
        int row;
        bool remove, up, down;
    };
    // The outer rows also meet the ends of the grid: row 1 has no row above it to pass, and row 3
    // none below it.
    const Expect expects[] = {
        {1, true, false, true},   // the job's row above may move down past the season's
        {2, false, false, false}, // the season's row: locked
        {3, true, false, false},  // the job's row below may not move up past it
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.row);
        // The buttons follow the focused row, so the focus is set before they are read.
        Focus(e.row);
        EXPECT_EQ(Enabled(CDetailsFieldsPpg::IdRemove), e.remove);
        EXPECT_EQ(Enabled(CDetailsFieldsPpg::IdUp), e.up);
        EXPECT_EQ(Enabled(CDetailsFieldsPpg::IdDown), e.down);
    }

    Focus(1);
    // Age and Season code change places, giving Season code, Age, Email.
    Click(CDetailsFieldsPpg::IdDown);
    EXPECT_EQ(grid.GetItemText(1, kName), QStringLiteral("Season code"));
    EXPECT_EQ(grid.GetItemText(2, kName), QStringLiteral("Age"));
    EXPECT_EQ(grid.GetFocusCell().row, 2) << "the moved row keeps the focus";
    // The next row down is Email, a job field, so Age can move on. It cannot go back the way it
    // came: a move down past a season's row is not undone with Up.
    EXPECT_TRUE(Enabled(CDetailsFieldsPpg::IdDown));
    EXPECT_FALSE(Enabled(CDetailsFieldsPpg::IdUp)) << "the season's row is above it now";

    Ok();
    // The stored list takes the order of the grid rows, so the season's field is now first and
    // Age, still with its id, second.
    const CDetailsFields& stored = sheet.GetSetup().ItemFields;
    ASSERT_EQ(stored.GetCount(), 3);
    EXPECT_EQ(stored.GetAt(0).Scope, LONG(DetailScopeSeason));
    EXPECT_EQ(stored.GetAt(1).Id, CObjectID(u"a1"));
}

TEST_F(FieldsSheet, ARenameKeepsTheIdAndARowAddedOnThePageHasNone)
{
    CGridCtrl& grid = Grid();
    grid.SetItemText(1, kName, QStringLiteral("Years"));
    // Email removed, and a row of the same name added again.
    Focus(3);
    // Removing Email leaves the titles and two fields. Its name is free again, so the row added
    // next is no duplicate.
    Click(CDetailsFieldsPpg::IdRemove);
    EXPECT_EQ(grid.GetRowCount(), 3);
    Click(CDetailsFieldsPpg::IdAdd);
    ASSERT_NE(grid.GetEditor(), nullptr) << "the new row's name is being edited";
    grid.EndEditing();
    // The added row is row 3, the place that the removed one had.
    const int added = grid.GetRowCount() - 1;
    EXPECT_EQ(grid.GetFocusCell().row, added);
    EXPECT_EQ(grid.GetItemText(added, kType), QStringLiteral("text"));
    EXPECT_EQ(grid.GetItemText(added, kSpecial), QStringLiteral("[none]"));
    grid.SetItemText(added, kName, QStringLiteral("Email"));
    grid.SetItemValue(added, kType, QVariant::fromValue(short(DetailTypeDate)));

    Ok();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    const CDetailsSetup& setup = sheet.GetSetup();
    ASSERT_EQ(setup.ItemFields.GetCount(), 3);
    // The id goes with the row and not with the name: "a1" is still there although the field is
    // now called "Years".
    EXPECT_EQ(setup.ItemFields.GetAt(0).Id, CObjectID(u"a1"));
    EXPECT_EQ(setup.ItemFields.GetAt(0).Name, QStringLiteral("Years"));
    // The new row has the removed field's name but must not inherit its id "e1". An empty id marks
    // a field that has not been given one yet.
    EXPECT_TRUE(setup.ItemFields.GetAt(2).Id.IsEmpty());
    EXPECT_EQ(setup.ItemFields.GetAt(2).Type, LONG(DetailTypeDate));
    EXPECT_EQ(setup.ItemFields.GetAt(2).Scope, LONG(DetailScopeJob));
    // SheetSetup() builds a fresh copy to compare with, so an accidental change to the list would
    // show.
    EXPECT_TRUE(setup.ImageFields.IsEqual(SheetSetup().ImageFields)) << "no page, unchanged";
    EXPECT_TRUE(setup.FamilyFields.IsEqual(SheetSetup().FamilyFields)) << "a page never opened keeps its list";
}

TEST_F(FieldsSheet, TagsOpenOnlyOverAValidGridAndReachTheSheetWithItsOk)
{
    CGridCtrl& grid = Grid();
    // Clashes with "Age" in row 1, so the page should prompt and not open the tag dialog.
    grid.SetItemText(3, kName, QStringLiteral("AGE"));
    {
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        bool opened = false;
        // If the dialog did open, its own event loop would run this timer, which closes it again
        // so that the test cannot hang.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<CDetailsTagsDlg*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        Click(CDetailsFieldsPpg::IdAsTags);
        // Lets the timer fire while "opened" still exists. Left pending, it would fire later,
        // through a dangling reference, and could reject the dialog opened further down.
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Duplicate field names are not allowed"));
    }

    grid.SetItemText(3, kName, QStringLiteral("Email"));
    QStringList offered;
    // The click below does not return until the modal dialog is closed, so the work on the dialog
    // is queued beforehand and runs inside its event loop.
    QTimer::singleShot(0, [&offered] {
        auto* dialog = qobject_cast<CDetailsTagsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Stands in for the popup menu. The number returned counts from 1, so 3 picks the third
        // name, "Email".
        dialog->SetFieldMenu([&offered](const QStringList& names, const QPoint&) {
            offered = names;
            return 3;
        });
        auto* unique = Control<QPlainTextEdit>(*dialog, CDetailsTagsDlg::IdEdits[0]);
        EXPECT_EQ(unique->toPlainText(), QStringLiteral("@Age"));
        // The field goes into the edit that has the focus, and a widget only has the focus in the
        // active window.
        QApplication::setActiveWindow(dialog);
        unique->setFocus();
        // With all the text selected, the insertion replaces "@Age" instead of adding to it.
        unique->selectAll();
        QTest::mouseClick(Control<QWidget>(*dialog, CDetailsTagsDlg::IdInsertField), Qt::LeftButton);
        // Ends the modal loop, so that Click() below returns.
        dialog->accept();
    });
    Click(CDetailsFieldsPpg::IdAsTags);
    // The names offered follow the grid rows, the season's locked field included.
    EXPECT_EQ(offered, (QStringList{"Age", "Season code", "Email"}));
    EXPECT_EQ(sheet.GetSetup().ItemTags[CDetailsTagSet::SlotUnique].text, QStringLiteral("@Age"))
        << "the sheet has it only after OK";

    Ok();
    EXPECT_EQ(sheet.GetSetup().ItemTags[CDetailsTagSet::SlotUnique].text, QStringLiteral("@<Email>"));
    // The identifying slot has no edit of its own here; it receives the same text as the unique
    // slot.
    EXPECT_EQ(sheet.GetSetup().ItemTags[CDetailsTagSet::SlotIdentifying].text, QStringLiteral("@<Email>"));
}

TEST(DetailsTagsDialog, EditsEachSlotAsSpecificTextAndGivesLineFeedsBack)
{
    // The four texts differ in their line ends: a line feed, a CR with a line feed, none, and a
    // lone CR. This shows what the dialog does with each when it is accepted.
    CDetailsTagSet tags;
    tags[CDetailsTagSet::SlotUnique] = CDetailsTag(QStringLiteral("@First\n@Last"));
    tags[CDetailsTagSet::SlotMatchTable] = CDetailsTag(QStringLiteral("@Last\r\n@First"), 1);
    tags[CDetailsTagSet::SlotSort] = CDetailsTag(QStringLiteral("@Sort"));
    tags[CDetailsTagSet::SlotFriendly] = CDetailsTag(QStringLiteral("Dear\r@First"));
    CDetailsFields fields;
    fields.Add(Field("x", "First"));
    InitQtResources();
    CDetailsTagsDlg dialog(tags, fields);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Details Tag Text"));
    // Each slot starts on its specific text, and the default choice cannot be picked.
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_TRUE(Control<QRadioButton>(dialog, CDetailsTagsDlg::IdSpecificRadios[slot])->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(dialog, CDetailsTagsDlg::IdDefaultRadios[slot])->isEnabled());
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::SaveScreenshot(dialog, QStringLiteral("detailfields-tags"));

    // The first edit has the focus from the start, so a field could be inserted without clicking
    // into it.
    EXPECT_EQ(dialog.focusWidget(), Control<QPlainTextEdit>(dialog, CDetailsTagsDlg::IdEdits[0]));

    auto* sort = Control<QPlainTextEdit>(dialog, CDetailsTagsDlg::IdEdits[2]);
    // Only this edit is changed. QPlainTextEdit reads line ends back as "\n", so the pair given
    // here is stored as a single line feed.
    sort->setPlainText(QStringLiteral("@Last\r\n@First"));
    // Accepting writes into "tags" directly; there is no getter to call afterwards.
    dialog.accept();

    EXPECT_EQ(tags[CDetailsTagSet::SlotUnique].text, QStringLiteral("@First\n@Last"));
    // This slot was empty before and now has the text of the unique slot, although that text was
    // not edited.
    EXPECT_EQ(tags[CDetailsTagSet::SlotIdentifying].text, QStringLiteral("@First\n@Last"));
    EXPECT_EQ(tags[CDetailsTagSet::SlotSort].text, QStringLiteral("@Last\n@First"));
    EXPECT_EQ(tags[CDetailsTagSet::SlotFriendly].text, QStringLiteral("Dear\r@First")) << "a lone CR stays";
    // Reading this text back from its edit would have lost the CR, so an untouched slot has to
    // keep what was stored.
    EXPECT_EQ(tags[CDetailsTagSet::SlotMatchTable].text, QStringLiteral("@Last\r\n@First")) << "a stored CR stays";
    EXPECT_EQ(tags[CDetailsTagSet::SlotMatchTable].flag, 1) << "the flags are left alone";
}

TEST(DetailsTagsDialog, InsertsAFieldOnlyIntoTheEditWithTheFocus)
{
    CDetailsTagSet tags;
    CDetailsFields fields;
    fields.Add(Field("x", "First Name"));
    CDetailsTagsDlg dialog(tags, fields);
    int asked = 0;
    // Counts how often the menu is asked for and picks the first name each time.
    dialog.SetFieldMenu([&asked](const QStringList&, const QPoint&) {
        ++asked;
        return 1;
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    auto* friendly = Control<QPlainTextEdit>(dialog, CDetailsTagsDlg::IdEdits[3]);
    friendly->setFocus();
    friendly->setPlainText(QStringLiteral("Hi "));
    // setPlainText() leaves the cursor at the start, so without this the field would go in front
    // of "Hi ".
    friendly->moveCursor(QTextCursor::End);
    QTest::mouseClick(Control<QWidget>(dialog, CDetailsTagsDlg::IdInsertField), Qt::LeftButton);
    // The name is put in angle brackets, which keep a name with a space in it together.
    EXPECT_EQ(friendly->toPlainText(), QStringLiteral("Hi @<First Name>"));
    // setPlainText() clears the undo history, so the only step to take back is the insertion. Were
    // it made in several steps, part of it would remain.
    friendly->undo();
    EXPECT_EQ(friendly->toPlainText(), QStringLiteral("Hi ")) << "one undoable change";

    // With the focus on a button there is no edit to insert into, so the menu must not even be
    // asked for: the count stays at 1 from the first click.
    Control<QPushButton>(dialog, IDOK)->setFocus();
    QTest::mouseClick(Control<QWidget>(dialog, CDetailsTagsDlg::IdInsertField), Qt::LeftButton);
    EXPECT_EQ(asked, 1) << "no edit has the focus";
}

} // namespace
