/*
 * Exercises CGridCore without a window: rows and columns, cell values, notifications, selection,
 * sorting and clipboard text. RecordingGrid overrides the hooks through which the grid speaks to
 * the outside; a notification first passes OnNotifyParent, which may veto it, and is then recorded
 * by PassNotify. Tests usually fill a grid, clear the record so that setup leaves no trace, act,
 * and then compare codes, texts and states. Fixed rows and columns come first in the numbering,
 * and the optional new-entry row comes last.
 */
#include "controls/gridcore.h"

#include "foundation/localehelpers.h"
#include "platform/oledatetime.h"
#include "platform/prompt.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// A grid without a window that records what it tells its owner and which cells it redraws.
class RecordingGrid : public CGridCore {
public:
    // Holds the notifications that got past the veto, in the order they were sent.
    std::vector<GridNotify> sent;
    std::vector<std::pair<int, int>> redrawn;
    // Code to be vetoed; 0 leaves the veto off as long as no notification uses that code.
    int vetoCode = 0;
    long vetoResult = 0;

    // Returning false stops the notification, and the number put in *result becomes what
    // SendNotify returns. On the other path *result is left untouched.
    bool OnNotifyParent(GridNotify& notify, long* result) override
    {
        if (notify.code == vetoCode) {
            *result = vetoResult;
            return false;
        }
        return true;
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const GridNotify& each : sent)
            codes.push_back(each.code);
        return codes;
    }

    // Rows of single texts, one column per text.
    void Fill(const std::vector<std::vector<QString>>& rows)
    {
        // The first row decides the number of columns, so no later row should be longer:
        // SetItemText refuses cells outside the grid.
        SetColumnCount(rows.empty() ? 0 : int(rows.front().size()));
        SetRowCount(int(rows.size()));
        for (int row = 0; row < int(rows.size()); ++row)
            for (int column = 0; column < int(rows[row].size()); ++column)
                SetItemText(row, column, rows[row][column]);
    }

    QStringList Column(int column) const
    {
        QStringList texts;
        // Passing true counts the new-entry row as well, so its text comes last in the list.
        for (int row = 0; row < GetRowCount(true); ++row)
            texts << GetItemText(row, column);
        return texts;
    }

protected:
    void PassNotify(const GridNotify& notify) override { sent.push_back(notify); }
    void InvalidateCell(int row, int column) override { redrawn.push_back({row, column}); }
};

QString S(const char* text)
{
    // UTF-8 is decoded so that the pilcrow in some literals survives. An empty literal gives an
    // empty string, not the null one that QString() stands for.
    return QString::fromUtf8(text);
}

// --- Structure -----------------------------------------------------------------------------

TEST(GridCoreStructure, InsertRowBeyondTheOrdinaryRowsChangesNothing)
{
    RecordingGrid grid;
    grid.Fill({{S("a")}, {S("b")}});
    // An index equal to the row count is not an append; appending is done by leaving the index
    // out.
    EXPECT_EQ(grid.InsertRow(S("x"), 2), -1);
    EXPECT_EQ(grid.InsertRow(S("x"), 5), -1);
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.InsertRow(S("x"), 1), 1);
    EXPECT_EQ(grid.Column(0), (QStringList{S("a"), S("x"), S("b")}));
}

TEST(GridCoreStructure, AppendingWithTheNewEntryRowInsertsBeforeIt)
{
    RecordingGrid grid;
    grid.Fill({{S("a")}});
    grid.SetNewEntryRow(true);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetRowCount(true), 2);
    EXPECT_EQ(grid.InsertRow(S("b")), 1);
    // "b" lands at index 1, ahead of the new-entry row, whose text is still empty.
    EXPECT_EQ(grid.Column(0), (QStringList{S("a"), S("b"), QString()}));
    EXPECT_FALSE(grid.DeleteRow(2)) << "the new-entry row stays";
}

TEST(GridCoreStructure, InsertRowMovesTheFocusAndSelectionDown)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("1")}, {S("b"), S("2")}, {S("c"), S("3")}});
    grid.SetFocusCell(1, 1);
    grid.SetSelectedRange({2, 0, 2, 1});
    grid.InsertRow(S("new"), 1);
    // Inserting at row 1 pushes down everything from there on: the focus goes from row 1 to 2 and
    // the selection from 2 to 3.
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{2, 1}));
    EXPECT_EQ(grid.GetSelectedCellRange(), (GridCellRange{3, 0, 3, 1}));
    // The flag kept in the cell must move along with the selected range.
    EXPECT_TRUE(grid.GetItemState(3, 0) & GVIS_SELECTED);
}

TEST(GridCoreStructure, DeleteRowTellsRowThenEveryCellAndMovesTheRest)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("1")}, {S("b"), S("2")}, {S("c"), S("3")}});
    grid.SetFocusCell(2, 0);
    grid.SetSelectedRange({1, 0, 2, 0});
    // Setting the focus and the selection has sent notifications of its own.
    grid.sent.clear();
    ASSERT_TRUE(grid.DeleteRow(1));
    // One for the row, then one for each of its two cells.
    ASSERT_EQ(grid.sent.size(), 3u);
    EXPECT_EQ(grid.sent[0].code, GVN_DELETEROW);
    EXPECT_EQ(grid.sent[0].row, 1);
    EXPECT_EQ(grid.sent[1].code, GVN_DELETEITEM);
    EXPECT_EQ(grid.sent[2].code, GVN_DELETEITEM);
    EXPECT_EQ(grid.sent[2].column, 1);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 0}));
    // Rows 1 and 2 were selected; row 1 is gone and the old row 2 has moved up into its place.
    EXPECT_EQ(grid.GetSelectedCellRange(), (GridCellRange{1, 0, 1, 0}));
    EXPECT_FALSE(grid.DeleteRow(-1));
    EXPECT_FALSE(grid.DeleteRow(2));
}

TEST(GridCoreStructure, ShrinkingTheRowCountDestroysFromTheFirstRemovedRow)
{
    RecordingGrid grid;
    grid.Fill({{S("a")}, {S("b")}, {S("c")}});
    grid.SetFocusCell(2, 0);
    grid.sent.clear();
    grid.SetRowCount(1);
    ASSERT_EQ(grid.Codes(), (std::vector<int>{GVN_DELETEROW, GVN_DELETEITEM, GVN_DELETEROW, GVN_DELETEITEM}));
    // The removed rows are reported under their old numbers, 1 and 2. Deleting row 1 twice would
    // report 1 both times.
    EXPECT_EQ(grid.sent[0].row, 1);
    EXPECT_EQ(grid.sent[2].row, 2);
    // The focus was in a removed row and is dropped, not moved to a remaining one.
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
}

TEST(GridCoreStructure, NewCellsTakeTheFormatAboveThenTheColumnTemplate)
{
    RecordingGrid grid;
    grid.SetColumnCount(2);
    GridItem tmpl;
    // The mask says which fields of the item count; the others are ignored.
    tmpl.mask = GVIF_TYPE | GVIF_STATE;
    tmpl.type = GVT_INTEGER;
    tmpl.state = GVIS_READONLY;
    // Has to come before SetRowCount, since the template is applied when cells are created.
    grid.SetColumnDefaultCell(1, tmpl);
    grid.SetRowCount(1);
    GridItem format;
    format.row = 0;
    format.column = 0;
    format.mask = GVIF_FORMAT;
    format.format = DT_RIGHT | DT_SINGLELINE;
    grid.SetItem(format);
    // The second row combines both sources: column 0 copies its format from the cell above, and
    // column 1 gets type and read-only state from the template.
    grid.SetRowCount(2);
    EXPECT_EQ(grid.GetCell(1, 0)->format, uint32_t(DT_RIGHT | DT_SINGLELINE));
    EXPECT_EQ(grid.GetItemType(1, 1), GVT_INTEGER);
    EXPECT_TRUE(grid.IsItemReadOnly(1, 1));
    EXPECT_EQ(grid.GetColumnType(1), GVT_INTEGER);
    // A column without a template counts as text.
    EXPECT_EQ(grid.GetColumnType(0), GVT_TEXT);
}

TEST(GridCoreStructure, OutOfRangeGivesEmptyAnswers)
{
    RecordingGrid grid;
    grid.Fill({{S("a")}});
    EXPECT_FALSE(grid.GetRowData(-1).isValid());
    // Writing row data outside the grid must do nothing, and there is no result to check.
    grid.SetRowData(5, 1);
    EXPECT_EQ(grid.GetRowHeight(3), -1);
    EXPECT_EQ(grid.GetColumnWidth(-1), -1);
    // Row 0 exists; it is the negative height that is refused.
    EXPECT_FALSE(grid.SetRowHeight(0, -1));
    EXPECT_EQ(grid.GetItemText(0, 9), QString());
    EXPECT_FALSE(grid.SetItemText(9, 0, S("x")));
    EXPECT_EQ(grid.GetColumnFlags(4), 0u);
    EXPECT_TRUE(grid.GetColumnChoices(4).isEmpty());
    GridItem item;
    item.row = 3;
    EXPECT_FALSE(grid.GetItem(item));
}

TEST(GridCoreStructure, SetColumnCountDropsRemovedColumnsFromSortListAndFill)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b"), S("c")}});
    grid.SetSortList({{2, true}, {0, false}});
    grid.SetFillColumn(2);
    grid.SetColumnCount(2);
    // Column 2 led the sort list and was the fill column. Its entry disappears, column 0 moves up
    // with its direction kept, and the fit mode falls back to 0.
    EXPECT_EQ(grid.GetSortList(), (QVector<GridSortEntry>{{0, false}}));
    EXPECT_EQ(grid.m_columnFitMode, 0);
}

TEST(GridCoreStructure, SwapRowsCarriesFocusSelectionAndRowData)
{
    RecordingGrid grid;
    grid.Fill({{S("a")}, {S("b")}, {S("c")}});
    grid.SetRowData(0, S("key a"));
    grid.SetRowHeight(0, 7);
    grid.SetFocusCell(0, 0);
    grid.SetSelectedRange({0, 0, 0, 0});
    grid.SwapRows(0, 2);
    EXPECT_EQ(grid.Column(0), (QStringList{S("c"), S("b"), S("a")}));
    // Row data and height belong to the row, so they travel with it just as the texts, focus and
    // selection do.
    EXPECT_EQ(grid.GetRowData(2), QVariant(S("key a")));
    EXPECT_EQ(grid.GetRowHeight(2), 7);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{2, 0}));
    EXPECT_TRUE(grid.IsCellSelected(2, 0));
    EXPECT_FALSE(grid.IsCellSelected(0, 0));
}

TEST(GridCoreStructure, FillColumnTakesWhatTheOthersLeave)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b"), S("c")}});
    for (int column = 0; column < 3; ++column)
        grid.SetColumnWidth(column, 50);
    grid.SetFillColumn(1);
    grid.FitColumns(300);
    // 300 - 50 - 50 = 200. With 90 the rest would be -10, so the old width stays.
    EXPECT_EQ(grid.GetColumnWidth(1), 200);
    grid.FitColumns(90);
    EXPECT_EQ(grid.GetColumnWidth(1), 200) << "a fill width that is not positive is not applied";
}

TEST(GridCoreStructure, ProportionalColumnsShareTheRestByWeight)
{
    RecordingGrid grid;
    grid.Fill({{S("h"), S("a"), S("b")}});
    grid.SetFixedColumnCount(1);
    grid.SetColumnWidth(0, 20);
    grid.SetColumnWidth(1, 10);
    grid.SetColumnWidth(2, 30);
    // The widths set above serve as the weights, 10 to 30.
    grid.SetProportionalColumns();
    grid.FitColumns(221);
    EXPECT_EQ(grid.GetColumnWidth(0), 20);
    // The fixed column keeps its 20, leaving 221 - 20 = 201. Column 1 gets 201 * 10 / 40, rounded
    // down to 50, and the last column takes the remaining 151, so that no pixel is lost.
    EXPECT_EQ(grid.GetColumnWidth(1), 50);
    EXPECT_EQ(grid.GetColumnWidth(2), 151);
}

// --- Cells ---------------------------------------------------------------------------------

TEST(GridCoreCells, ValueOfAPlainTextCellLeavesTextAndPicture)
{
    RecordingGrid grid;
    grid.Fill({{S("keep")}});
    grid.redrawn.clear();
    // A text cell stores the value without deriving a text from it, so there is nothing new to
    // paint either.
    grid.SetItemValue(0, 0, 5);
    EXPECT_EQ(grid.GetItemText(0, 0), S("keep"));
    EXPECT_EQ(grid.GetItemValue(0, 0), QVariant(5));
    EXPECT_TRUE(grid.redrawn.empty());
}

TEST(GridCoreCells, ChoiceCellShowsTheTextOfTheMatchingChoice)
{
    RecordingGrid grid;
    grid.Fill({{QString()}});
    grid.SetItemType(0, 0, GVT_CHOICE);
    grid.SetColumnChoices(0, {{1, S("One")}, {2, S("Two")}});
    grid.SetItemValue(0, 0, 2);
    EXPECT_EQ(grid.GetItemText(0, 0), S("Two"));
    // No choice has the value 3, so the old text "Two" must not stay behind.
    grid.SetItemValue(0, 0, 3);
    EXPECT_EQ(grid.GetItemText(0, 0), QString());
    // QString treats null and empty as equal, so the flag is needed to show that the text is empty
    // but present.
    EXPECT_FALSE(grid.GetCell(0, 0)->textIsNull);
}

TEST(GridCoreCells, TextConvertsByTheCellsTypeAndNullTextCounts)
{
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    RecordingGrid grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(1);
    // A cell that never got a text differs from one with an empty text.
    EXPECT_TRUE(grid.GetCell(0, 0)->textIsNull);
    grid.SetItemType(0, 0, GVT_REAL, 2);
    grid.SetItemText(0, 0, S("2.5"));
    EXPECT_EQ(grid.GetItemValue(0, 0), QVariant(2.5));
    EXPECT_FALSE(grid.GetCell(0, 0)->textIsNull);
    grid.SetItemValue(0, 0, 3.0);
    // The 2 passed with the type is the number of decimals used when a value is turned into text.
    EXPECT_EQ(grid.GetItemText(0, 0), S("3.00"));
    grid.SetItemText(0, 0, QString());
    EXPECT_TRUE(grid.GetCell(0, 0)->textIsNull);
    // Setting a null text takes the value away too, so 3.0 does not linger behind an empty cell.
    EXPECT_FALSE(grid.GetItemValue(0, 0).isValid());
}

// A subclass that hands out values on demand.
class LazyGrid : public RecordingGrid {
public:
    // Column 0 is computed as row * 10 and never stored; other columns use the stored value.
    QVariant GetItemValue(int row, int column) const override
    {
        return column == 0 ? QVariant(row * 10) : RecordingGrid::GetItemValue(row, column);
    }
};

TEST(GridCoreCells, GetItemRefreshesTheTextOfALazilySuppliedValue)
{
    LazyGrid grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(3);
    // The type matters: in a plain text cell the text does not follow the value.
    grid.SetItemType(2, 0, GVT_INTEGER);
    GridItem item;
    item.row = 2;
    item.column = 0;
    item.mask = GVIF_VALUE | GVIF_TEXT;
    ASSERT_TRUE(grid.GetItem(item));
    // GetItem has to ask the virtual GetItemValue and build the text from its answer, 2 * 10 = 20,
    // as the cell itself holds neither.
    EXPECT_EQ(item.value, QVariant(20));
    EXPECT_EQ(item.text, S("20"));
}

TEST(GridCoreCells, ModifiedMarksOnlyOrdinaryCellsAndClearingClearsAll)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b"), S("c"), S("d")}, {S("e"), S("f"), S("g"), S("h")}});
    // Row 0 stands for the whole grid here: the grid becomes modified, but cell (0, 3) gets no
    // mark.
    grid.SetModified(true, 0, 3);
    EXPECT_TRUE(grid.GetModified());
    EXPECT_FALSE(grid.GetItemState(0, 3) & GVIS_MODIFIED);
    grid.SetModified(true, 1, 2);
    EXPECT_TRUE(grid.GetModified(1, 2));
    // Without a cell given, clearing resets the flag of the grid and the marks of its cells
    // together.
    grid.SetModified(false);
    EXPECT_FALSE(grid.GetModified());
    EXPECT_FALSE(grid.GetModified(1, 2));
}

TEST(GridCoreCells, SetItemStateKeepsTheSelectedSetInStep)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b")}});
    grid.SetItemState(0, 1, GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_EQ(grid.GetSelectedCellRange(), (GridCellRange{0, 1, 0, 1}));
    // Changing the read-only flag must leave the other state bits alone, selection included.
    grid.SetItemReadOnly(0, 1, true);
    EXPECT_TRUE(grid.IsCellSelected(0, 1));
    // SetItemState replaces the state; without GVIS_SELECTED in it the cell must also leave the
    // selected set.
    grid.SetItemState(0, 1, 0);
    EXPECT_EQ(grid.GetSelectedCount(), 0);
}

// --- Notifications and selection -----------------------------------------------------------

TEST(GridCoreNotify, AVetoedNotificationIsNotSentAndReturnsTheVetosResult)
{
    RecordingGrid grid;
    grid.vetoCode = GVN_SORTBEGIN;
    grid.vetoResult = 7;
    EXPECT_EQ(grid.SendNotify(GVN_SORTBEGIN), 7);
    EXPECT_TRUE(grid.sent.empty());
    // Another code is not vetoed: it is sent and gives 0. Its value1 is -1 when the caller passes
    // none.
    EXPECT_EQ(grid.SendNotify(GVN_SORTEND), 0);
    ASSERT_EQ(grid.sent.size(), 1u);
    EXPECT_EQ(grid.sent[0].value1, -1);
}

TEST(GridCoreNotify, KeyAndOwnerDrawNotificationsBypassTheVeto)
{
    RecordingGrid grid;
    grid.vetoCode = GVN_KEYDOWN;
    grid.SendNotify(GVN_KEYDOWN);
    // The veto is set for this very code, yet the notification arrives, so it cannot have been
    // stopped by OnNotifyParent.
    EXPECT_EQ(grid.Codes(), std::vector<int>{GVN_KEYDOWN});
}

TEST(GridCoreNotify, FocusChangeTellsOldAndNewCells)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b")}, {S("c"), S("d")}});
    grid.SetFocusCell(0, 0);
    grid.sent.clear();
    // SetFocusCell returns the cell that had the focus before.
    EXPECT_EQ(grid.SetFocusCell(1, 1), (GridCellId{0, 0}));
    ASSERT_EQ(grid.Codes(), (std::vector<int>{GVN_SELCHANGING, GVN_SELCHANGED}));
    // The two notifications mirror each other: the one before the change names the old cell and
    // carries the new one in value1 and value2, the one after names the new cell and carries the
    // old.
    EXPECT_EQ(grid.sent[0].row, 0);
    EXPECT_EQ(grid.sent[0].value1, 1);
    EXPECT_EQ(grid.sent[0].value2, 1);
    EXPECT_EQ(grid.sent[1].row, 1);
    EXPECT_EQ(grid.sent[1].value1, 0);
    EXPECT_TRUE(grid.GetItemState(1, 1) & GVIS_FOCUSED);
    EXPECT_FALSE(grid.GetItemState(0, 0) & GVIS_FOCUSED);
}

TEST(GridCoreSelection, RangeSelectionAddsToTheCtrlBase)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b")}, {S("c"), S("d")}, {S("e"), S("f")}});
    grid.SetSelectedRange({0, 0, 0, 0});
    // Keeps what is selected now as a base; later ranges are added to it instead of replacing it.
    grid.KeepSelectionBase();
    grid.sent.clear();
    grid.SetSelectedRange({2, 1, 2, 1});
    EXPECT_TRUE(grid.IsCellSelected(0, 0));
    EXPECT_TRUE(grid.IsCellSelected(2, 1));
    // One notification for the whole change, not one per cell.
    EXPECT_EQ(grid.Codes(), std::vector<int>{GVN_SELECTIONCHANGED});
    // Without the base the next range stands alone, so (0, 0) is no longer selected although the
    // range is the same.
    grid.DropSelectionBase();
    grid.sent.clear();
    grid.SetSelectedRange({2, 1, 2, 1});
    EXPECT_FALSE(grid.IsCellSelected(0, 0));
    grid.sent.clear();
    grid.SetSelectedRange({2, 1, 2, 1});
    EXPECT_TRUE(grid.sent.empty()) << "nothing changed";
}

TEST(GridCoreSelection, RowsStepInListModeTellsBeforeAndAfter)
{
    RecordingGrid grid;
    grid.Fill({{S("h")}, {S("a")}, {S("b")}, {S("c")}});
    grid.SetFixedRowCount(1);
    grid.m_listMode = true;
    // Row steps reach from the anchor to the given cell, here rows 1 to 3.
    grid.SetAnchor({1, 0});
    grid.SelectingStep(CGridCore::SelectMode::Rows, {3, 0});
    ASSERT_EQ(grid.Codes(), (std::vector<int>{GVN_ROWSCHANGING, GVN_SELECTIONCHANGED, GVN_ROWSCHANGED}));
    EXPECT_EQ(grid.sent[0].row, 3);
    // Nothing was selected before, so there is no previous row to name.
    EXPECT_EQ(grid.sent[0].value1, -1);
    // Starting from -1 finds the first selected row, and -1 as the result ends the walk.
    EXPECT_EQ(grid.GetNextSelectedRow(-1), 1);
    EXPECT_EQ(grid.GetNextSelectedRow(1), 2);
    EXPECT_EQ(grid.GetNextSelectedRow(3), -1);
    grid.sent.clear();
    grid.SelectingStep(CGridCore::SelectMode::Rows, {3, 0});
    EXPECT_TRUE(grid.sent.empty()) << "the same rows again";
    // With true as the last argument just row 2 is selected, although the anchor was set at row 1.
    grid.SelectingStep(CGridCore::SelectMode::Rows, {2, 0}, true);
    EXPECT_EQ(grid.sent[0].value1, 1) << "the first previously selected row";
    EXPECT_EQ(grid.GetSelectedRowRange(), (GridCellRange{2, 0, 2, 0}));
}

TEST(GridCoreSelection, SelectAllSelectsEveryOrdinaryCellAndOffClearsFocus)
{
    RecordingGrid grid;
    grid.Fill({{S("h"), S("1")}, {S("a"), S("2")}, {S("b"), S("3")}});
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SelectAll(true);
    // One fixed row and one fixed column of a 3 by 2 grid leave rows 1 to 2 in column 1.
    EXPECT_EQ(grid.GetSelectedCellRange(), (GridCellRange{1, 1, 2, 1}));
    grid.SetFocusCell(1, 1);
    grid.SelectAll(false);
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
}

// --- Sorting -------------------------------------------------------------------------------

struct HeadingClickCase {
    // Also serves as the name of the test, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    QVector<GridSortEntry> before;
    int column;
    bool ctrl;
    bool shift;
    QVector<GridSortEntry> after;
};

void PrintTo(const HeadingClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class GridHeadingClick : public ::testing::TestWithParam<HeadingClickCase> {};

TEST_P(GridHeadingClick, EditsTheSortList)
{
    RecordingGrid grid;
    // One row is enough, since only the sort list is looked at.
    grid.Fill({{S("a"), S("b"), S("c"), S("d")}});
    grid.SetSortList(GetParam().before);
    EXPECT_TRUE(grid.ApplyHeadingClick(GetParam().column, GetParam().ctrl, GetParam().shift));
    EXPECT_EQ(grid.GetSortList(), GetParam().after);
}

// An entry is a column and whether it sorts ascending. Without Ctrl the list becomes just the
// clicked column, inverted if it was already the only entry. With Ctrl a new column is appended,
// the last one is inverted, and a click on an earlier one drops the entries behind it: {1, 2}
// clicked on 1 leaves 1 alone.
INSTANTIATE_TEST_SUITE_P(
    Clicks, GridHeadingClick,
    ::testing::Values(HeadingClickCase{"PlainClickStartsAscending", {}, 1, false, false, {{1, true}}},
                      HeadingClickCase{"ShiftStartsDescending", {{2, true}}, 1, false, true, {{1, false}}},
                      HeadingClickCase{"PlainClickOnTheOnlyEntryInverts", {{1, true}}, 1, false, false, {{1, false}}},
                      HeadingClickCase{"PlainClickReplacesALongerList", {{1, true}, {2, true}}, 1, false, false, {{1, true}}},
                      HeadingClickCase{"CtrlOnEmptyList", {}, 2, true, false, {{2, true}}},
                      HeadingClickCase{"CtrlAppends", {{1, true}}, 2, true, false, {{1, true}, {2, true}}},
                      HeadingClickCase{"CtrlOnTheLastInvertsIgnoringShift", {{1, true}, {2, true}}, 2, true, true,
                                       {{1, true}, {2, false}}},
                      HeadingClickCase{"CtrlOnTheFirstTruncates", {{1, true}, {2, true}}, 1, true, true, {{1, false}}}),
    [](const ::testing::TestParamInfo<HeadingClickCase>& info) { return std::string(info.param.name); });

TEST(GridSort, HeadingClickRefusesFixedAndUnsortableColumnsAndHeaderSortOff)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b"), S("c")}});
    grid.SetFixedColumnCount(1);
    grid.SetColumnFlags(2, kColumnNoHeaderSort);
    EXPECT_FALSE(grid.ApplyHeadingClick(0, false, false));
    EXPECT_FALSE(grid.ApplyHeadingClick(2, false, false));
    // Column 1 is neither fixed nor flagged, so only the switch for the whole grid can refuse it.
    grid.m_headerSort = false;
    EXPECT_FALSE(grid.ApplyHeadingClick(1, false, false));
    EXPECT_TRUE(grid.GetSortList().isEmpty());
}

TEST(GridSort, NumericAwareColumnsSortByTheLeadingNumber)
{
    RecordingGrid grid;
    grid.Fill({{S("Name")}, {S("10 b")}, {S("b")}, {S("9 z")}, {QString()}, {S("007")}, {S("a")}});
    grid.SetFixedRowCount(1);
    grid.SetColumnFlags(0, kColumnNumericSort);
    grid.SortByColumn(0, true);
    // The heading stays in place. 7, 9 and 10 go by their number, "a" and "b" follow by text, and
    // the empty cell comes last.
    EXPECT_EQ(grid.Column(0), (QStringList{S("Name"), S("007"), S("9 z"), S("10 b"), S("a"), S("b"), QString()}));
    grid.SetColumnFlags(0, 0);
    grid.SortByColumn(0, true);
    // Without the flag plain text order applies: empty first, then "007" before "10 b" because 0
    // sorts below 1.
    EXPECT_EQ(grid.Column(0).mid(1, 3), (QStringList{QString(), S("007"), S("10 b")}));
}

TEST(GridSort, ResortTellsBeginAndEndAndKeepsTheNewEntryRowLast)
{
    RecordingGrid grid;
    grid.Fill({{S("c")}, {S("a")}, {S("b")}});
    grid.SetNewEntryRow(true);
    // Row 3 is the new-entry row, right after the three ordinary ones.
    grid.SetItemText(3, 0, S("0 first"));
    grid.sent.clear();
    grid.SortByColumn(0, false);
    // Moving the rows sends nothing of its own; listeners hear only of the start and the end.
    EXPECT_EQ(grid.Codes(), (std::vector<int>{GVN_SORTBEGIN, GVN_SORTEND}));
    EXPECT_EQ(grid.Column(0), (QStringList{S("c"), S("b"), S("a"), S("0 first")}));
}

TEST(GridSort, TypedColumnsCompareValuesAndEmptySortsFirst)
{
    RecordingGrid grid;
    grid.Fill({{S("10")}, {QString()}, {S("9")}, {S("-3")}});
    GridItem tmpl;
    tmpl.mask = GVIF_TYPE;
    tmpl.type = GVT_INTEGER;
    // The column's template supplies the type, even though the cells were filled before it was
    // set. As text, "10" would come before "9".
    grid.SetColumnDefaultCell(0, tmpl);
    grid.SortByColumn(0, true);
    EXPECT_EQ(grid.Column(0), (QStringList{QString(), S("-3"), S("9"), S("10")}));
}

TEST(GridSort, TieBreakUsesTheOtherColumnsUnlessFlagged)
{
    RecordingGrid grid;
    grid.Fill({{S("x"), S("2"), S("b")}, {S("x"), S("1"), S("a")}, {S("y"), S("0"), S("c")}});
    grid.SortByColumn(0, true);
    // The two "x" rows tie in column 0, and column 1 decides between them: "1" before "2".
    EXPECT_EQ(grid.Column(1), (QStringList{S("1"), S("2"), S("0")}));
    grid.SetColumnFlags(1, kColumnNoTieBreak);
    // Row 0 is now x, 1, z. With column 1 barred from breaking ties, column 2 decides, so "b" goes
    // before "z" and the row with "1" comes second.
    grid.SetItemText(0, 2, S("z"));
    grid.SortByColumn(0, true);
    EXPECT_EQ(grid.Column(2), (QStringList{S("b"), S("z"), S("c")}));
}

TEST(GridSort, EqualRowsKeepTheirOrder)
{
    RecordingGrid grid;
    grid.Fill({{S("same")}, {S("same")}, {S("same")}});
    // The texts are the same, so the row data is what tells the rows apart after sorting.
    grid.SetRowData(0, 0);
    grid.SetRowData(1, 1);
    grid.SetRowData(2, 2);
    grid.SortByColumn(0, true);
    EXPECT_EQ(grid.GetRowData(0), QVariant(0));
    EXPECT_EQ(grid.GetRowData(2), QVariant(2));
}

TEST(GridSort, TheSelectionAndTheFocusFollowTheirRows)
{
    RecordingGrid grid;
    grid.Fill({{S("h"), S("x")}, {S("c"), S("x")}, {S("a"), S("x")}, {S("b"), S("x")}});
    grid.SetFixedRowCount(1);
    grid.SetRowSelected(1, true); // "c"
    grid.SetFocusCell(3, 1);       // "b"
    grid.SortByColumn(0, true);
    EXPECT_EQ(grid.Column(0), (QStringList{S("h"), S("a"), S("b"), S("c")}));
    // "c" moves from row 1 to 3 and takes its selection along; row 1 now holds "a" and must not
    // inherit it.
    EXPECT_TRUE(grid.IsRowSelected(3));
    EXPECT_FALSE(grid.IsRowSelected(1));
    // "b" had the focus in row 3 and is in row 2 after the sort.
    EXPECT_EQ(grid.GetFocusCell().row, 2);
}

TEST(GridSort, SortRowsUsesTheCallersComparisonSilently)
{
    RecordingGrid grid;
    grid.Fill({{S("h")}, {S("1")}, {S("3")}, {S("2")}});
    grid.SetFixedRowCount(1);
    grid.sent.clear();
    // The comparison gets row numbers and reads the texts from the grid, so these numbers must
    // still match the rows while it runs. It orders ascending; the false turns the result around.
    grid.SortRows([&grid](int64_t, int a, int b) { return grid.GetItemText(a, 0).compare(grid.GetItemText(b, 0)); }, false, 0);
    EXPECT_EQ(grid.Column(0), (QStringList{S("h"), S("3"), S("2"), S("1")}));
    // SortByColumn would have sent a begin and an end notification here.
    EXPECT_TRUE(grid.sent.empty());
}

// --- Clipboard text ------------------------------------------------------------------------

TEST(GridClipboard, SingleUnselectedFocusCellCopiesWithoutSeparators)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("line\rbreak")}});
    grid.SetFocusCell(0, 1);
    // With nothing selected the focus cell is copied, and its carriage return leaves as a pilcrow,
    // so it cannot pass for a row end.
    EXPECT_EQ(grid.CopyText(), S("line\u00B6break"));
    grid.SetFocusCell(-1, -1);
    // Null rather than empty, so a caller can tell nothing to copy from an empty cell.
    EXPECT_TRUE(grid.CopyText().isNull());
    EXPECT_EQ(grid.CopyTextFromGrid(), nullptr);
}

TEST(GridClipboard, TwoByTwoRangeWithOneSelectedCellHasOneTabPerRowAndOneLineFeed)
{
    RecordingGrid grid;
    grid.Fill({{S("a"), S("b")}, {S("c"), S("d")}});
    grid.SetItemState(0, 1, GVIS_SELECTED);
    grid.SetItemState(1, 0, GVIS_SELECTED);
    grid.SetItemState(0, 1, 0);
    // After the second state change (1, 0) alone is selected, so the copied range is one cell.
    EXPECT_EQ(grid.CopyText(), S("c"));
    grid.SetItemState(0, 1, GVIS_SELECTED);
    // The range around both cells is 2 by 2. Unselected cells in it give empty fields, which keeps
    // "b" and "c" in their columns, and no line feed follows the last row.
    EXPECT_EQ(grid.CopyText(), S("\tb\nc\t"));
}

TEST(GridClipboard, PasteKeepsCommasAndEmptyFieldsInPlace)
{
    RecordingGrid grid;
    grid.Fill({{S("1"), S("2"), S("3")}, {S("4"), S("5"), S("6")}});
    // Only tabs separate fields. The empty second field clears its cell, while the short second
    // row leaves the cells to its right as they were.
    ASSERT_TRUE(grid.PasteText(0, 0, S("Smith, Anna\t\tx\ny\n")));
    EXPECT_EQ(grid.Column(0), (QStringList{S("Smith, Anna"), S("y")}));
    EXPECT_EQ(grid.Column(1), (QStringList{QString(), S("5")}));
    EXPECT_EQ(grid.Column(2), (QStringList{S("x"), S("6")}));
    EXPECT_TRUE(grid.GetModified(1, 0));
}

TEST(GridClipboard, PasteTwoTabsFillsThreeCellsWithTheMiddleOneEmptied)
{
    RecordingGrid grid;
    grid.Fill({{S("1"), S("2"), S("3")}});
    // Two tabs make three fields; treating them as one separator would put "b" in the middle cell.
    ASSERT_TRUE(grid.PasteText(0, 0, S("a\t\tb")));
    EXPECT_EQ(grid.GetItemText(0, 0), S("a"));
    EXPECT_EQ(grid.GetItemText(0, 1), QString());
    EXPECT_EQ(grid.GetItemText(0, 2), S("b"));
}

TEST(GridClipboard, PasteSkipsReadOnlyCellsAndTellsEachEditedCell)
{
    RecordingGrid grid;
    grid.Fill({{S("h"), S("h"), S("h")}, {S("1"), S("2"), S("3")}});
    grid.SetItemReadOnly(1, 1, true);
    grid.SetItemState(1, 2, GVIS_SELECTED);
    grid.sent.clear();
    // Blanks around a field are trimmed, and the second line falls below the last row and is
    // dropped.
    ASSERT_TRUE(grid.PasteText(1, 0, S(" a \tb\tc\r\nextra row")));
    EXPECT_EQ(grid.GetItemText(1, 0), S("a"));
    EXPECT_EQ(grid.GetItemText(1, 1), S("2"));
    // The read-only cell uses up its field "b", so "c" still lands in its own column.
    EXPECT_EQ(grid.GetItemText(1, 2), S("c"));
    EXPECT_FALSE(grid.IsCellSelected(1, 2));
    EXPECT_TRUE(grid.GetModified(1, 2));
    // Only edit notifications are picked out, as pasting also changes the selection. Two written
    // cells give two pairs; the read-only cell gives none.
    std::vector<int> edits;
    for (const GridNotify& each : grid.sent)
        if (each.code == GVN_BEGINLABELEDIT || each.code == GVN_ENDLABELEDIT)
            edits.push_back(each.code);
    EXPECT_EQ(edits, (std::vector<int>{GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT, GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT}));
}

TEST(GridClipboard, PasteIsRefusedAtAReadOnlyStartOrWithoutText)
{
    RecordingGrid grid;
    grid.Fill({{S("1"), S("2")}});
    grid.SetItemReadOnly(0, 0, true);
    // A read-only starting cell refuses the whole paste, although the cell next to it could be
    // written.
    EXPECT_FALSE(grid.PasteText(0, 0, S("x")));
    QMimeData image;
    // Clipboard data without any text is refused as well.
    image.setData(QStringLiteral("image/png"), QByteArray("png"));
    EXPECT_FALSE(grid.PasteTextToGrid(0, 1, &image));
    // A grid that is not editable refuses text even at a writable cell.
    grid.m_editable = false;
    QMimeData text;
    text.setText(S("x"));
    EXPECT_FALSE(grid.PasteTextToGrid(0, 1, &text));
    EXPECT_EQ(grid.GetItemText(0, 1), S("2"));
}

TEST(GridClipboard, PastedTextConvertsByTheCellsType)
{
    RecordingGrid grid;
    grid.Fill({{S("1")}});
    grid.SetItemType(0, 0, GVT_INTEGER);
    grid.PasteText(0, 0, S("42"));
    EXPECT_EQ(grid.GetItemValue(0, 0), QVariant(42));
}

// A pasted text a date cell cannot take is refused with a word, not turned into no date.
TEST(GridClipboard, PasteRefusesATextThatIsNoDateAndSaysSo)
{
    // Fixes the month-first order that "12/25/2027" and the expected "3/4/26" depend on.
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    RecordingGrid grid;
    // Row and column 0 stand for the whole grid in the modified flags: the dates sit beyond.
    grid.Fill({{S("h"), S("h"), S("h"), S("h"), S("h")}, {S("1"), S("a"), S("b"), S("c"), S("d")}});
    for (int column = 1; column <= 4; ++column) {
        // The type comes before the value so that setting the value also produces the date text
        // checked below.
        grid.SetItemType(1, column, GVT_DATE);
        grid.SetItemValue(1, column, GridDateValue(COleDateTime(2026, 3, 4, 0, 0, 0)));
    }
    grid.SetModified(false);
    grid.sent.clear();
    ScriptedPrompts prompts;
    // The answer is queued before the paste, which asks while it runs.
    prompts.answer(IDOK);
    ASSERT_TRUE(grid.PasteText(1, 1, S("12/25/2027\tsoon\t\tnext week")));

    EXPECT_EQ(GridDateOf(grid.GetItemValue(1, 1)), COleDateTime(2027, 12, 25, 0, 0, 0));
    // Columns 2 and 4 got "soon" and "next week": text, value and modified flag must all be as
    // before.
    for (int kept : {2, 4}) {
        EXPECT_EQ(grid.GetItemText(1, kept), S("3/4/26")) << kept;
        EXPECT_EQ(GridDateOf(grid.GetItemValue(1, kept)), COleDateTime(2026, 3, 4, 0, 0, 0)) << kept;
        EXPECT_FALSE(grid.GetModified(1, kept)) << kept;
    }
    // An empty field still empties its cell, as typing nothing does.
    EXPECT_EQ(grid.GetItemText(1, 3), QString());
    EXPECT_TRUE(grid.GetModified(1, 3));
    // Two pairs, for columns 1 and 3; a refused cell does not announce an edit.
    EXPECT_EQ(grid.Codes(), (std::vector<int>{GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT, GVN_BEGINLABELEDIT,
                                              GVN_ENDLABELEDIT}));

    // One message covers the whole paste: it quotes the first refused text and counts the rest,
    // here one.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(S("\"soon\" and 1 more pasted values are not dates. Type a date")))
        << prompts.asked()[0].text.toStdString();
    EXPECT_TRUE(prompts.asked()[0].style & MB_ICONWARNING);
}

TEST(GridClipboard, PasteTellsOneRefusedDateAsTypingDoes)
{
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    RecordingGrid grid;
    grid.Fill({{S("a")}});
    grid.SetItemType(0, 0, GVT_DATE);
    grid.SetItemValue(0, 0, GridDateValue(COleDateTime(2026, 3, 4, 0, 0, 0)));
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    // The paste still returns true although its only field was refused.
    ASSERT_TRUE(grid.PasteText(0, 0, S("31/31/2026")));
    EXPECT_EQ(GridDateOf(grid.GetItemValue(0, 0)), COleDateTime(2026, 3, 4, 0, 0, 0));
    ASSERT_EQ(prompts.asked().size(), 1u);
    // A single refusal has its own wording, without a count.
    EXPECT_TRUE(prompts.asked()[0].text.startsWith(S("\"31/31/2026\" is not a date. Type a date such as ")));
    EXPECT_TRUE(prompts.asked()[0].text.endsWith(S("; the cell keeps its date.")));
}

TEST(GridClipboard, CutEmptiesTextKeepsValueAndMarksModified)
{
    RecordingGrid grid;
    grid.Fill({{S("h"), S("h")}, {S("a"), S("b")}});
    // In a text cell this leaves "b" in place, so the value 9 can be checked apart from the text.
    grid.SetItemValue(1, 1, 9);
    grid.SetItemReadOnly(1, 0, true);
    grid.SetSelectedRange({1, 0, 1, 1});
    grid.SetFocusCell(1, 1);
    grid.sent.clear();
    grid.CutSelectedText();
    EXPECT_TRUE(grid.GetItemState(1, 1) & GVIS_FOCUSED) << "the focus cell keeps its frame";
    EXPECT_EQ(grid.GetItemText(1, 0), S("a"));
    EXPECT_EQ(grid.GetItemText(1, 1), QString());
    // Cutting clears the text without converting it, so the stored value stays.
    EXPECT_EQ(grid.GetItemValue(1, 1), QVariant(9));
    EXPECT_TRUE(grid.GetModified(1, 1));
    EXPECT_EQ(grid.Codes(), (std::vector<int>{GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT}));
    // The one left is the read-only cell, which kept both its text and its selection.
    EXPECT_EQ(grid.GetSelectedCount(), 1) << "the emptied cell left the selection";
}

} // namespace
