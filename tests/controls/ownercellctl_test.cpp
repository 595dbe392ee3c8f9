/*
 * Tests a grid control that scrolls and selects numbered cells but leaves drawing, comparing and
 * reacting to an owner object. RecordingOwner writes down what the control tells it, and Grid puts
 * such an owner, a window and a control of 100 x 100 cells together; the tests act through calls,
 * keys, mouse or wheel and then compare the owner's notes with the control's state. Three numbers
 * must be kept apart: an index is a cell's place in the list, a position is a place on the visible
 * page, and a key stays with its cell when indices shift.
 */
#include "controls/celllayout.h"
#include "controls/ownercellctl.h"

#include "foundation/idletimeevent.h"
#include "foundation/myexception.h"
#include "support/screenshot.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using CellId = COwnerCellCtl::CellId;

// The owner of the tests: draws each cell as its own colour and writes down what it is told.
class RecordingOwner : public COwnerCellCtlOwner {
public:
    std::vector<int> selectionChanges;
    // The index is -1 for an empty position. As the tests below show, pass 0 draws a cell in full,
    // pass 1 is the quick pass and pass 2 finishes what a quick pass left open.
    std::vector<std::pair<int, int>> draws; // index, pass
    std::vector<CellItem> deleted;
    int firstVisibleChanges = 0;
    // The answer to a quick pass; false means the cell is not finished, and the control has to
    // come back to it when idle.
    bool quickPassDone = true;
    struct Click {
        int index;
        QRect cell;
    };
    std::vector<Click> clicks;
    std::vector<int> opened;
    std::vector<int> hovered;
    int refreshes = 0;
    // Makes the next comparison throw, to see what a sorted insertion does with a failure in its
    // owner.
    bool failCompare = false;

    bool OnDrawCell(COwnerCellCtl*, QPainter& dc, int index, const QRect& cell, const QRect&, int pass) override
    {
        draws.emplace_back(index, pass);
        // Steps of 37 degrees give neighbouring cells clearly different hues. An index of -1 would
        // make a negative hue, which is no valid colour, so empty positions are white.
        dc.fillRect(cell, index < 0 ? Qt::white : QColor::fromHsv(index * 37 % 360, 200, 220));
        return pass != CELL_PASS_QUICK || quickPassDone;
    }
    void OnSelectionChanged(COwnerCellCtl*, int index) override { selectionChanges.push_back(index); }
    void OnDeleteCellItem(COwnerCellCtl*, CellItem item) override { deleted.push_back(item); }
    void OnFirstVisibleChanged(COwnerCellCtl*) override { ++firstVisibleChanges; }
    void OnCellLButtonDown(COwnerCellCtl*, int index, const QRect& cell, UINT, int, int) override
    {
        clicks.push_back({index, cell});
    }
    void OnCellOpen(COwnerCellCtl*, int index) override { opened.push_back(index); }
    void OnCellHover(COwnerCellCtl*, int index) override { hovered.push_back(index); }
    // Counts the request and still passes it on to the control, so that recording does not stop
    // the refresh from happening.
    void OnRefresh(COwnerCellCtl* ctl) override
    {
        ++refreshes;
        ctl->Refresh();
    }
    // Orders by the item, the cells' owner value.
    int OnCompareCells(COwnerCellCtl* ctl, int, CellItem a, int, CellItem b) override
    {
        (void)ctl;
        if (failCompare)
            THROW_HR(E_FAIL);
        return a < b ? -1 : a > b ? 1 : 0;
    }
};

// A control of 3 cells a row and 2 rows, 300 x 200 of client area (100 x 100 cells), shown
// in a window of its own.
struct Grid {
    // The owner is declared before the window, so it is destroyed after it. The control is created
    // in that window and reports to the owner, which must therefore live longer.
    RecordingOwner owner;
    QWidget window;
    COwnerCellCtl* ctl;

    Grid(int cells, DWORD cellStyle, DWORD scroll = WS_VSCROLL, int perRow = 3, int rows = 2)
    {
        ctl = new COwnerCellCtl(perRow, rows, cellStyle, &owner, nullptr);
        ctl->Create(WS_VISIBLE | scroll, QRect(0, 0, 300, 200), &window, 1000);
        ctl->SetCells(cells);
        // The client area stays 300 x 200 beside the bar.
        ctl->resize(300 + (ctl->width() - ctl->ClientRect().width()), 200 + (ctl->height() - ctl->ClientRect().height()));
        window.resize(ctl->size());
    }

    void Show()
    {
        // Mouse and wheel tests call this first; key and layout tests work on a control that is
        // not on screen.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Takes a position, not an index: with first visible cell 12, position 0 is the centre of cell
    // 12.
    QPoint CenterOf(int position) const { return ctl->GetPositionRect(position).center(); }

    void Click(int position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(ctl, Qt::LeftButton, modifiers, CenterOf(position));
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Delivered directly to the control, so no focus and no visible window are needed.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(ctl, &press);
    }

    // Pairs of index and selection order, in rising index. The search includes the index it starts
    // from, so each step asks from one past the last hit; without the + 1 it would find the same
    // cell forever.
    std::vector<std::pair<int, int>> Selection() const
    {
        std::vector<std::pair<int, int>> selected;
        for (CellId id = ctl->GetFirstSelected(); id.index >= 0; id = ctl->GetNextSelected(id.index + 1))
            selected.emplace_back(id.index, ctl->GetSelectionOrder(id.index));
        return selected;
    }
};

std::vector<int> Indices(const std::vector<std::pair<int, int>>& selection)
{
    std::vector<int> indices;
    for (const auto& entry : selection)
        indices.push_back(entry.first);
    return indices;
}

// Layout arithmetic.

struct LargestFirstCase {
    const char* name;
    int count;
    int perRow;
    int rows;
    bool horizontal;
    // The largest first visible index. A free position behind the last cell has to stay on the
    // page: with 12 cells of 3 a row it lies in row 4, so a page of 2 rows starts at row 3, cell
    // 9, and ends with an empty row. With 10 cells the last row has room already, and the page
    // starts at cell 6. A strip of 10 with 4 on a page gives 10 - 4 + 1 = 7.
    int largest;
};

void PrintTo(const LargestFirstCase& c, std::ostream* os)
{
    *os << c.name;
}

class LargestFirstVisibleCases : public ::testing::TestWithParam<LargestFirstCase> {};

TEST_P(LargestFirstVisibleCases, KeepsTheLastCellsOnThePage)
{
    const LargestFirstCase& c = GetParam();
    EXPECT_EQ(LargestFirstVisible(c.count, c.perRow, c.rows, c.horizontal), c.largest);
    // The control scrolls no further, however far it is asked to.
    Grid grid(c.count, 0, c.horizontal ? WS_HSCROLL : WS_VSCROLL, c.perRow, c.rows);
    // Asks for the last cell as the first visible one, which lies at or beyond the limit in these
    // cases.
    grid.ctl->SetFirstVisible(c.count - 1);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), std::max(0, c.largest));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LargestFirstVisibleCases,
    ::testing::Values(LargestFirstCase{"TenCellsEndWithALoneCellInTheLastRow", 10, 3, 2, false, 6},
                      LargestFirstCase{"TwelveCellsEndWithAnEmptyRow", 12, 3, 2, false, 9},
                      LargestFirstCase{"FewerCellsThanAPageDoNotScroll", 4, 3, 2, false, 0},
                      LargestFirstCase{"AStripEndsOnePositionPastItsLastCell", 10, 4, 1, true, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellLayout, PositionsTileTheClientAndEveryPointFindsItsPosition)
{
    // 301 x 203 does not divide evenly by these grids, and the corner is not at 0,0, so rounding
    // gaps or a forgotten offset would show up.
    const QRect client(5, 7, 301, 203);
    for (const auto& [perRow, rows] : {std::pair{3, 2}, std::pair{7, 5}, std::pair{1, 1}}) {
        EXPECT_EQ(CellPositionRect(client, perRow, rows, 0).topLeft(), client.topLeft());
        EXPECT_EQ(CellPositionRect(client, perRow, rows, perRow * rows - 1).bottomRight(), client.bottomRight());
        // Goes 40 pixels below the client area, where the tiling has to continue with rows past
        // the page: in the 3 x 2 grid a point just below it belongs to position 6 or higher. Only
        // the columns one pixel outside on the left and right must give -1.
        for (int y = client.top(); y <= client.bottom() + 40; y += 3) {
            for (int x = client.left() - 1; x <= client.right() + 1; ++x) {
                const int position = CellPositionAt(client, perRow, rows, QPoint(x, y));
                if (!client.adjusted(0, 0, 0, 40).contains(x, y)) {
                    ASSERT_EQ(position, -1) << x << "," << y;
                } else {
                    ASSERT_GE(position, 0) << x << "," << y;
                    ASSERT_TRUE(CellPositionRect(client, perRow, rows, position).contains(x, y))
                        << perRow << "x" << rows << " " << x << "," << y << " -> " << position;
                }
            }
        }
    }
}

TEST(CellLayout, ScrollBarCountsRowsOrCells)
{
    // Rows 0..3 for 10 cells of 3 a row; a page of one cell leaves the extra position out.
    const CellScrollInfo rows = CellScrollInfoFor(10, 6, 3, 2, false);
    EXPECT_EQ(rows.maximum, 3);
    EXPECT_EQ(rows.position, 2);
    EXPECT_EQ(rows.page, 2);
    // Along a strip the bar counts cells: 10 cells give 0 to 9, and the position is the first
    // visible cell itself. For rows the same index is divided by the cells in a row, 6 / 3 = 2.
    // With no cells the maximum is -1.
    const CellScrollInfo strip = CellScrollInfoFor(10, 4, 1, 1, true);
    EXPECT_EQ(strip.maximum, 9);
    EXPECT_EQ(strip.position, 4);
    EXPECT_EQ(CellScrollInfoFor(0, 0, 3, 2, false).maximum, -1);
}

// Cells and keys.

TEST(OwnerCellCtl, KeysAreNeverReusedAndLookupsAnswerEmptyForNoCell)
{
    // SetCells hands out keys from 1, so index 2 has key 3. Deleting the cells does not set the
    // counter back, and the next cell gets key 4. That leaves 0 free to mean "no such cell".
    Grid grid(3, 0);
    EXPECT_EQ(grid.ctl->GetCellKey(2), 3);
    grid.ctl->DeleteAllCells();
    const CellId id = grid.ctl->InsertCell(0, 42, VariantFromI4(7));
    EXPECT_EQ(id, (CellId{0, 4}));
    EXPECT_EQ(grid.ctl->GetCellIndex(4), 0);
    EXPECT_EQ(grid.ctl->GetCellIndex(1), -1);
    EXPECT_EQ(grid.ctl->GetCellData(COwnerCellCtl::CellRef::Key(4)), CellItem(42));
    EXPECT_EQ(grid.ctl->GetCellValue(0).lVal, 7);
    EXPECT_EQ(grid.ctl->GetCellValue(5).vt, VT_EMPTY);
    EXPECT_EQ(grid.ctl->GetCellData(1), CellItem(0));
    EXPECT_EQ(grid.ctl->GetCellKey(1), 0);
    try {
        // GetCell is the strict lookup: an unknown key or index throws E_INVALIDARG, where the
        // other getters answer with -1, 0 or an empty value.
        grid.ctl->GetCell(COwnerCellCtl::CellRef::Key(1));
        ADD_FAILURE() << "no exception";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.code, E_INVALIDARG);
    }
    EXPECT_THROW(grid.ctl->GetCell(1), CMyException);
}

TEST(OwnerCellCtl, InsertingAndDeletingMovesKeysAndSelectionWithTheirCells)
{
    Grid grid(5, COwnerCellCtl::OCS_MULTISELECT);
    // Cell 3 becomes 4 when a cell goes in at index 1, and 3 again when cell 0 is deleted. Its key
    // and its selection have to move along both times.
    grid.ctl->SelectCell(3, false);
    const LONG key3 = grid.ctl->GetCellKey(3);
    grid.ctl->InsertCell(1, 0, VARIANT());
    EXPECT_EQ(grid.ctl->GetCellIndex(key3), 4);
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{4});
    grid.ctl->DeleteCell(0);
    EXPECT_EQ(grid.ctl->GetCellIndex(key3), 3);
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{3});
    EXPECT_EQ(grid.owner.deleted, std::vector<CellItem>{0});
    // Deleting in front of the current cell leaves none, so Right starts again at the first cell.
    EXPECT_EQ(grid.ctl->GetCurrent(), -1);
    grid.Key(Qt::Key_Right);
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{0});
    // One insertion and one deletion have left the count at 5, and an index out of range must
    // neither throw nor change it.
    grid.ctl->DeleteCell(99); // no such cell: nothing happens
    EXPECT_EQ(grid.ctl->GetCellCount(), 5);
}

// The order comes from OnCompareCells alone. The cell of 50 was first and has key 1; after the
// sort it is at index 5, still selected and still found by that key. 35 then goes in between 30
// and 40 at index 4, which makes eight cells, so 99 is added at index 8.
TEST(OwnerCellCtl, SortingAndSortedInsertionFollowTheOwnersOrderAndKeepSelections)
{
    Grid grid(0, COwnerCellCtl::OCS_MULTISELECT);
    const std::vector<CellItem> items{50, 10, 40, 30, 20, 60, 0};
    for (CellItem item : items)
        grid.ctl->InsertCell(grid.ctl->GetCellCount(), item, VARIANT());
    grid.ctl->SelectCell(0, false); // the cell of 50
    grid.ctl->SortCells();
    std::vector<CellItem> sorted;
    for (int i = 0; i < grid.ctl->GetCellCount(); ++i)
        sorted.push_back(grid.ctl->GetCellData(i));
    EXPECT_EQ(sorted, (std::vector<CellItem>{0, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{5});
    EXPECT_EQ(grid.ctl->GetCellIndex(1), 5);
    EXPECT_EQ(grid.ctl->InsertCellSorted(35, VARIANT()).index, 4);
    EXPECT_EQ(grid.ctl->InsertCellSorted(99, VARIANT()).index, 8);
}

// Every key finds its own cell again, whatever happened to the cells in front of it.
void ExpectKeysFindTheirCells(const COwnerCellCtl& ctl)
{
    for (int i = 0; i < ctl.GetCellCount(); ++i)
        EXPECT_EQ(ctl.GetCellIndex(ctl.GetCellKey(i)), i) << "cell " << i;
}

TEST(OwnerCellCtl, EveryKeyFindsItsCellAfterInsertingDeletingAndSorting)
{
    Grid grid(6, COwnerCellCtl::OCS_MULTISELECT);
    grid.ctl->DeleteCell(0);
    ExpectKeysFindTheirCells(*grid.ctl);
    // The keys are 2 to 6 by now, so this removes the cell with key 4 and leaves a gap in the
    // numbers. A lookup that computed the index from the key would fail from here on.
    grid.ctl->DeleteCell(2);
    ExpectKeysFindTheirCells(*grid.ctl);
    grid.ctl->DeleteCell(COwnerCellCtl::CellRef::Key(6)); // the last cell
    ExpectKeysFindTheirCells(*grid.ctl);
    grid.ctl->InsertCell(1, 30, VARIANT());
    grid.ctl->InsertCell(0, 20, VARIANT());
    ExpectKeysFindTheirCells(*grid.ctl);
    grid.ctl->SortCells();
    ExpectKeysFindTheirCells(*grid.ctl);
    EXPECT_EQ(grid.ctl->GetCellCount(), 5);
}

// The control's own hook after an insertion fails: the cell is taken out again.
class FailingInsertCtl : public COwnerCellCtl {
public:
    // Works without an owner. The hook runs when the cell is already in the list, so throwing here
    // forces the control to undo an insertion it has begun.
    FailingInsertCtl() : COwnerCellCtl(3, 2, OCS_MULTISELECT, nullptr, nullptr) {}
    bool fail = false;
    void OnCellInserted(int, CellItem) override
    {
        if (fail)
            THROW_HR(E_OUTOFMEMORY);
    }
};

TEST(OwnerCellCtl, AFailedInsertionLeavesTheCellsAsTheyWere)
{
    QWidget window;
    auto* ctl = new FailingInsertCtl;
    ctl->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 300, 200), &window, 1);
    ctl->SetCells(4);
    ctl->SelectCell(2, false);
    ctl->fail = true;
    // The insertion would have moved the selected cell from index 2 to 3. After the failure it has
    // to be at 2 again with key 3, and the exception must still reach the caller.
    EXPECT_THROW(ctl->InsertCell(1, 77, VARIANT()), CMyException);
    EXPECT_EQ(ctl->GetCellCount(), 4);
    ExpectKeysFindTheirCells(*ctl);
    EXPECT_EQ(ctl->GetFirstSelected(), (CellId{2, 3}));
    ctl->fail = false;
    // The failed cell's key is not given out again.
    EXPECT_EQ(ctl->InsertCell(4, 0, VARIANT()).key, 6);
}

TEST(OwnerCellCtl, AFailingComparisonInsertsNothing)
{
    Grid grid(3, 0);
    grid.owner.failCompare = true;
    // Unlike a failing insertion hook, an owner that throws while comparing does not let the
    // exception out: the result is a default CellId and the list is unchanged.
    EXPECT_EQ(grid.ctl->InsertCellSorted(5, VARIANT()), CellId());
    EXPECT_EQ(grid.ctl->GetCellCount(), 3);
}

TEST(OwnerCellCtl, DeletingTheCellsOfTheLastPageScrollsBackARow)
{
    Grid grid(7, 0);
    // Seven cells allow 3 as the largest first cell, so the request for 6 ends there.
    grid.ctl->SetFirstVisible(6);
    ASSERT_EQ(grid.ctl->GetFirstVisible(), 3);
    // Deletes from the back, so the remaining indices stay valid. With four cells left a new
    // scroll request could only reach 0, yet the page stays at 3 as long as cell 3 is there. Only
    // when that cell goes would the page be empty, and it moves back to 0 with a single notice.
    for (int index : {6, 5, 4})
        grid.ctl->DeleteCell(index);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), 3);
    grid.owner.firstVisibleChanges = 0;
    grid.ctl->DeleteCell(3);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), 0);
    EXPECT_EQ(grid.owner.firstVisibleChanges, 1);
}

TEST(OwnerCellCtl, WhileRedrawIsOffTheScrollBarIsRefreshedOnceAtTheEnd)
{
    Grid grid(0, 0);
    grid.owner.refreshes = 0;
    // SetRedraw returns the state before the call, so true here and false at the end.
    EXPECT_TRUE(grid.ctl->SetRedraw(false));
    for (int i = 0; i < 30; ++i)
        grid.ctl->InsertCell(i, 0, VARIANT());
    grid.ctl->DeleteCell(0);
    EXPECT_EQ(grid.owner.refreshes, 0);
    EXPECT_FALSE(grid.ctl->SetRedraw(true));
    EXPECT_EQ(grid.owner.refreshes, 1);
    // 29 cells make rows 0 to 9, and QScrollBar's maximum is the largest top row: 29 / 3 - 2 + 1 =
    // 8. A bar that missed the last refresh would show an older value.
    EXPECT_EQ(grid.ctl->findChild<QScrollBar*>()->maximum(), 29 / 3 - 2 + 1);
}

struct LayoutCase {
    const char* name;
    int current; // -1: no current cell
    int first;
    int perRow;
    int rows;
    int newFirst;
    int changes;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayoutCases : public ::testing::TestWithParam<LayoutCase> {};

// A new layout cuts the cells into pages of perRow * rows and shows the page with the current
// cell. Cell 13 on pages of 4 x 2 is on page 13 / 8 = 1, which starts at cell 8. Without a current
// cell the first visible one decides: 21 on pages of 10 gives 20. Setting the layout that is
// already in force moves nothing, even if the current cell is out of sight.
TEST_P(LayoutCases, TheNewPageHoldsTheCurrentCell)
{
    const LayoutCase& c = GetParam();
    Grid grid(60, 0);
    if (c.current >= 0)
        grid.ctl->SelectCell(c.current, false);
    // Comes after the selection so that the starting page is the one the case asks for. The
    // counter is cleared next, so that only moves made by the new layout are counted.
    grid.ctl->SetFirstVisible(c.first);
    grid.owner.firstVisibleChanges = 0;
    grid.ctl->SetCellLayout(c.perRow, c.rows);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), c.newFirst);
    EXPECT_EQ(grid.owner.firstVisibleChanges, c.changes);
    EXPECT_EQ(grid.ctl->GetPageSize(), c.perRow * c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutCases,
    ::testing::Values(LayoutCase{"PageOfTheCurrentCell", 13, 3, 4, 2, 8, 1},
                      LayoutCase{"PageOfTheFirstCellWithoutACurrentOne", -1, 21, 5, 2, 20, 1},
                      LayoutCase{"AlreadyOnItsPage", 13, 12, 3, 4, 12, 0},
                      LayoutCase{"UnchangedLayoutDoesNothing", 40, 3, 3, 2, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnsureCase {
    const char* name;
    DWORD scroll;
    int first;
    int target;
    int newFirst;
};

void PrintTo(const EnsureCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnsureVisibleCases : public ::testing::TestWithParam<EnsureCase> {};

// The page has 6 cells. A strip moves by single cells: target 10 becomes the last one on the page,
// 10 - 6 + 1 = 5. With rows the target's row becomes the top one whether it was below or above: 20
// is in row 6, so the page starts at 18. On a page starting at 6, cell 11 is the last one in sight
// and nothing moves.
TEST_P(EnsureVisibleCases, ScrollsOnlyAsFarAsNeeded)
{
    const EnsureCase& c = GetParam();
    Grid grid(30, 0, c.scroll);
    grid.ctl->SetFirstVisible(c.first);
    grid.ctl->EnsureVisible(c.target);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), c.newFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, EnsureVisibleCases,
    ::testing::Values(EnsureCase{"StripCellBehindThePageEndsIt", WS_HSCROLL, 0, 10, 5},
                      EnsureCase{"StripCellBeforeThePageStartsIt", WS_HSCROLL, 10, 4, 4},
                      EnsureCase{"RowBelowThePageBecomesTheTopRow", WS_VSCROLL, 0, 20, 18},
                      EnsureCase{"RowAboveThePageBecomesTheTopRow", WS_VSCROLL, 18, 7, 6},
                      EnsureCase{"AVisibleCellDoesNotScroll", WS_VSCROLL, 6, 11, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Selection.

TEST(OwnerCellCtl, ShiftClickSelectsFromTheAnchorAndShrinksBack)
{
    Grid grid(12, COwnerCellCtl::OCS_MULTISELECT);
    grid.Show();
    grid.Click(2);
    grid.Click(5, Qt::ShiftModifier);
    // The second number tells when a cell was selected: the anchor first, then outwards from it to
    // the clicked cell.
    EXPECT_EQ(grid.Selection(), (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {4, 3}, {5, 4}}));
    EXPECT_EQ(grid.ctl->GetAnchor(), 2);
    EXPECT_EQ(grid.ctl->GetCurrent(), 5);
    grid.Click(3, Qt::ShiftModifier);
    EXPECT_EQ(Indices(grid.Selection()), (std::vector<int>{2, 3}));
    // The owner is told about cells that change, one at a time. The first range reports 3, 4 and
    // 5; shrinking it reports 4 and 5, which lose their selection, but not 2 and 3, which keep
    // theirs.
    EXPECT_EQ(grid.owner.selectionChanges, (std::vector<int>{2, 3, 4, 5, 4, 5}));
}

TEST(OwnerCellCtl, CtrlClickTogglesAndALastSelectedCellBecomesTheAnchor)
{
    Grid grid(12, COwnerCellCtl::OCS_MULTISELECT);
    grid.Show();
    grid.Click(1);
    grid.Click(4, Qt::ControlModifier);
    EXPECT_EQ(Indices(grid.Selection()), (std::vector<int>{1, 4}));
    // Toggling cell 1 off leaves 4 as the only selected cell, and the anchor moves there, while
    // the current cell is still the one clicked. A later Shift range would thus start at 4.
    grid.Click(1, Qt::ControlModifier);
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{4});
    EXPECT_EQ(grid.ctl->GetAnchor(), 4);
    EXPECT_EQ(grid.ctl->GetCurrent(), 1);
    // Ctrl wins over Shift.
    grid.Click(0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Indices(grid.Selection()), (std::vector<int>{0, 4}));
}

TEST(OwnerCellCtl, WithoutMultiSelectModifiersSelectOneCell)
{
    Grid grid(12, 0);
    grid.Show();
    grid.Click(1);
    grid.Click(4, Qt::ShiftModifier);
    grid.Click(5, Qt::ControlModifier);
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{5});
}

// The cell is selected by a call first, and those notices are thrown away, so the empty list
// proves that the click itself reports nothing.
TEST(OwnerCellCtl, ClickingTheOnlySelectedCellChangesNothing)
{
    Grid grid(12, 0);
    grid.Show();
    grid.ctl->SelectCell(2, false);
    grid.owner.selectionChanges.clear();
    grid.Click(2);
    EXPECT_TRUE(grid.owner.selectionChanges.empty());
    EXPECT_EQ(grid.ctl->GetFirstVisible(), 0);
}

struct ClearCase {
    const char* name;
    DWORD style;
    std::vector<int> notified;
};

void PrintTo(const ClearCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectNothingCases : public ::testing::TestWithParam<ClearCase> {};

TEST_P(SelectNothingCases, ClearsTheSelectionAndKeepsCurrentAndAnchor)
{
    Grid grid(6, GetParam().style);
    grid.ctl->SelectCell(3, false);
    grid.owner.selectionChanges.clear();
    // A key that no cell has is the way to select nothing. Current cell and anchor stay at 3, so
    // keys and Shift clicks can go on from there. The owner hears of it, as index -1, only with
    // OCS_NOTIFYCLEAR.
    grid.ctl->SelectCell(COwnerCellCtl::CellRef::Key(999), true);
    EXPECT_EQ(grid.ctl->GetSelectedCount(), 0);
    EXPECT_EQ(grid.ctl->GetCurrent(), 3);
    EXPECT_EQ(grid.ctl->GetAnchor(), 3);
    EXPECT_EQ(grid.owner.selectionChanges, GetParam().notified);
}

INSTANTIATE_TEST_SUITE_P(Styles, SelectNothingCases,
                         ::testing::Values(ClearCase{"Silently", 0, {}},
                                           ClearCase{"WithNotifyClear", COwnerCellCtl::OCS_NOTIFYCLEAR, {-1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keyboard.

struct KeyCase {
    const char* name;
    int count;
    int current;
    int key;
    int selected; // -1: the selection stays as it was
    int first;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class NavigationKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NavigationKeys, MoveTheCurrentCellAndScroll)
{
    const KeyCase& c = GetParam();
    Grid grid(c.count, 0);
    // true scrolls the cell into view, which sets the starting page: cell 13 starts with first
    // visible 12, and PageUp then goes to cell 7 with 6 at the top left.
    grid.ctl->SelectCell(c.current, true);
    grid.Key(c.key);
    // A key with no cell to go to keeps the selection but may still scroll. From cell 9 of 10,
    // Down would lead to cell 12, which does not exist, so 9 stays selected with the page at its
    // end, 6.
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{c.selected < 0 ? c.current : c.selected});
    EXPECT_EQ(grid.ctl->GetFirstVisible(), c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NavigationKeys,
    ::testing::Values(KeyCase{"RightMovesOneCell", 30, 4, Qt::Key_Right, 5, 0},
                      KeyCase{"DownMovesOneRowAndScrollsItToTheTop", 30, 4, Qt::Key_Down, 7, 6},
                      KeyCase{"UpInTheTopRowScrollsToTheTop", 30, 13, Qt::Key_Up, 10, 9},
                      KeyCase{"UpInTheFirstRowSelectsNothing", 30, 1, Qt::Key_Up, -1, 0},
                      KeyCase{"DownInTheLastRowScrollsToTheEnd", 10, 9, Qt::Key_Down, -1, 6},
                      KeyCase{"PageDownScrollsAndMovesAPage", 30, 1, Qt::Key_PageDown, 7, 6},
                      KeyCase{"PageUpScrollsAndMovesAPage", 30, 13, Qt::Key_PageUp, 7, 6},
                      KeyCase{"EndGoesToTheLastCell", 30, 0, Qt::Key_End, 29, 27},
                      KeyCase{"HomeGoesToTheFirstCell", 30, 29, Qt::Key_Home, 0, 0},
                      KeyCase{"OtherKeysDoNothing", 30, 4, Qt::Key_A, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The range always runs between anchor 4 and the current cell. Down and Right lead to 7 and 8; two
// steps up lead to 5 and then 2, so the range shrinks to the anchor and grows out on its other
// side as 2, 3, 4.
TEST(OwnerCellCtl, ShiftArrowsExtendAMultiSelection)
{
    Grid grid(30, COwnerCellCtl::OCS_MULTISELECT);
    grid.ctl->SelectCell(4, true);
    grid.Key(Qt::Key_Down, Qt::ShiftModifier);
    grid.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Indices(grid.Selection()), (std::vector<int>{4, 5, 6, 7, 8}));
    grid.Key(Qt::Key_Up, Qt::ShiftModifier);
    grid.Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Indices(grid.Selection()), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(grid.ctl->GetAnchor(), 4);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), 0);
}

// Mouse.

TEST(OwnerCellCtl, AClickBelowTheLastCellHitsTheFirstFreePositionAndSelectsNothing)
{
    Grid grid(4, 0);
    grid.Show();
    grid.Click(1);
    // Position 5 has no cell, and neither has position 4. The owner gets index -1 with the
    // rectangle of position 4, where a new cell would go, and the selection stays on cell 1.
    grid.Click(5);
    ASSERT_EQ(grid.owner.clicks.size(), 2u);
    EXPECT_EQ(grid.owner.clicks[1].index, -1);
    EXPECT_EQ(grid.owner.clicks[1].cell, grid.ctl->GetPositionRect(4));
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{1});
}

TEST(OwnerCellCtl, DoubleClickOpensTheCell)
{
    Grid grid(4, 0);
    grid.Show();
    QTest::mouseDClick(grid.ctl, Qt::LeftButton, Qt::NoModifier, grid.CenterOf(3));
    QTest::mouseDClick(grid.ctl, Qt::LeftButton, Qt::NoModifier, grid.CenterOf(5));
    EXPECT_EQ(grid.owner.opened, std::vector<int>{3});
}

TEST(OwnerCellCtl, TheRightButtonSelectsAndOpensLikeTheLeft)
{
    Grid grid(4, 0);
    grid.Show();
    QTest::mouseClick(grid.ctl, Qt::RightButton, Qt::NoModifier, grid.CenterOf(2));
    EXPECT_EQ(Indices(grid.Selection()), std::vector<int>{2});
    QTest::mouseDClick(grid.ctl, Qt::RightButton, Qt::NoModifier, grid.CenterOf(3));
    EXPECT_EQ(grid.owner.opened, std::vector<int>{3});
    // Moves with no button held, as the pointer passes over the control.
    for (int position : {1, 5}) { // 5: an empty position
        // Built by hand to be sure that no button is held. The empty position 5 must not be
        // reported as a hover.
        QMouseEvent move(QEvent::MouseMove, grid.CenterOf(position), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.ctl, &move);
    }
    EXPECT_EQ(grid.owner.hovered, std::vector<int>{1});
}

struct WheelCase {
    const char* name;
    DWORD scroll;
    int delta;
    int first;
};

void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.name;
}

class WheelCases : public ::testing::TestWithParam<WheelCase> {};

// A notch is 120 units, and turning toward the user is negative. With rows a notch moves 3 cells:
// -240 goes from 12 to 18. On a strip it moves one cell: -360 goes from 12 to 15. A remainder
// below one notch does not count, so -119 does nothing.
TEST_P(WheelCases, ScrollByNotches)
{
    Grid grid(60, 0, GetParam().scroll);
    grid.Show();
    // Starts away from the beginning, so that scrolling in both directions has room.
    grid.ctl->SetFirstVisible(12);
    const QPoint at = grid.CenterOf(0);
    QWheelEvent wheel(at, grid.ctl->mapToGlobal(at), QPoint(), QPoint(0, GetParam().delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.ctl, &wheel);
    EXPECT_EQ(grid.ctl->GetFirstVisible(), GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(Wheel, WheelCases,
                         ::testing::Values(WheelCase{"TwoNotchesTowardTheUserScrollTwoRows", WS_VSCROLL, -240, 18},
                                           WheelCase{"ANotchAwayScrollsBackOneRow", WS_VSCROLL, 120, 9},
                                           WheelCase{"AStripScrollsByCells", WS_HSCROLL, -360, 15},
                                           WheelCase{"LessThanANotchScrollsNothing", WS_VSCROLL, -119, 12},
                                           WheelCase{"WithoutAScrollBarNothing", 0, -240, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// Scroll bar.

TEST(OwnerCellCtl, TheScrollBarIsDisabledOrHiddenWhenEverythingFits)
{
    Grid fits(5, 0);
    // isHidden is asked and not isVisible, because this window is not shown and isVisible would be
    // false for any child in it.
    EXPECT_FALSE(fits.ctl->findChild<QScrollBar*>()->isHidden());
    EXPECT_FALSE(fits.ctl->findChild<QScrollBar*>()->isEnabled());
    Grid hides(5, COwnerCellCtl::OCS_AUTOHIDESCROLL);
    EXPECT_TRUE(hides.ctl->findChild<QScrollBar*>()->isHidden());
    // A hidden bar takes up no room, so the cells get the whole control.
    EXPECT_EQ(hides.ctl->ClientRect(), hides.ctl->rect());

    Grid scrolls(30, COwnerCellCtl::OCS_AUTOHIDESCROLL);
    QScrollBar* bar = scrolls.ctl->findChild<QScrollBar*>();
    ASSERT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 10 - 2 + 1);
    EXPECT_EQ(bar->pageStep(), 2);
    // The bar counts rows and the control counts cells. One step is one row, to cell 3; a page is
    // two more rows, to row 3 and cell 9; slider row 8 is cell 24.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(scrolls.ctl->GetFirstVisible(), 3);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(scrolls.ctl->GetFirstVisible(), 9);
    EXPECT_EQ(bar->value(), 3);
    bar->setSliderPosition(8);
    EXPECT_EQ(scrolls.ctl->GetFirstVisible(), 24);
}

// Drawing.

TEST(OwnerCellCtl, PaintsOnlyThePageAndEmptyPositionsAsNoCell)
{
    Grid grid(10, 0);
    // Ends at 6, the largest first cell for 10 cells, so the page has cells 6 to 9 and two empty
    // positions. These are drawn too, with index -1, so that the owner can paint their background.
    grid.ctl->SetFirstVisible(9);
    grid.ctl->grab();
    std::vector<std::pair<int, int>> expected{{6, 0}, {7, 0}, {8, 0}, {9, 0}, {-1, 0}, {-1, 0}};
    EXPECT_EQ(grid.owner.draws, expected);
}

TEST(OwnerCellCtl, DeferredCellsAreFinishedOnePerIdleEvent)
{
    EventSource events;
    RecordingOwner owner;
    owner.quickPassDone = false;
    QWidget window;
    auto* ctl = new COwnerCellCtl(3, 2, COwnerCellCtl::OCS_DEFERDRAW, &owner, &events);
    ctl->Create(WS_VISIBLE, QRect(0, 0, 300, 200), &window, 1);
    ctl->SetCells(4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    std::vector<std::pair<int, int>> quick{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {-1, 0}, {-1, 0}};
    ASSERT_GE(owner.draws.size(), quick.size());
    // Showing a window may paint it more than once, so only the last six draws, one full page, are
    // compared. Empty positions are drawn in full at once and leave nothing to finish later.
    const std::vector<std::pair<int, int>> last(owner.draws.end() - 6, owner.draws.end());
    ASSERT_EQ(last, quick);
    owner.draws.clear();
    std::vector<bool> answers;
    for (int round = 0; round < 5; ++round) {
        IdleTimeEvent idle;
        events.FireEvent(idle);
        answers.push_back(idle.moreTime);
    }
    // The control sets moreTime when it has finished a cell, even the last one. Only the fifth
    // event finds nothing to do and answers false, so four cells take five events to settle.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(owner.draws, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
}

TEST(OwnerCellCtl, ScheduledUpdatesDrawEachVisibleCellInFull)
{
    Grid grid(20, COwnerCellCtl::OCS_DEFERDRAW);
    grid.Show();
    QApplication::processEvents();
    grid.owner.draws.clear();
    // Scheduled as 4 and then 1, but drawn in page order as 1 and then 4, both in pass 0 even
    // though this control defers drawing. Cell 15 is outside the page of cells 0 to 5 and is not
    // drawn at all.
    grid.ctl->ScheduleCellUpdate(4, 20);
    grid.ctl->ScheduleCellUpdate(1, 20);
    grid.ctl->ScheduleCellUpdate(15, 20); // not on the page
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.owner.draws.size() >= 2; }, 5000));
    // Leaves time for draws that should not come, such as one for cell 15 or a second one for 1 or
    // 4, before the exact list is compared.
    QTest::qWait(50);
    EXPECT_EQ(grid.owner.draws, (std::vector<std::pair<int, int>>{{1, 0}, {4, 0}}));
}

// A demo of the images view's use: 10,000 thumbnails drawn by their owner from pictures it
// holds, scrolled and multi-selected by keyboard and mouse.
class ThumbnailOwner : public COwnerCellCtlOwner {
public:
    std::vector<QImage> thumbnails;
    int drawn = 0;

    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect&, int) override
    {
        dc.fillRect(cell, QColor(240, 240, 240));
        // Has to return before the picture lookup, since an empty position has no entry in
        // thumbnails. It also keeps such positions out of the count.
        if (index < 0)
            return true;
        ++drawn;
        // The order is 0 for a cell that is not selected and counts from 1 otherwise.
        const bool selected = ctl->GetSelectionOrder(index) != 0;
        if (selected)
            dc.fillRect(cell.adjusted(2, 2, -2, -2), QColor(200, 215, 240));
        const QImage& picture = thumbnails[std::size_t(index)];
        // Leaves 22 pixels at the bottom for the number. The picture is scaled to fit what
        // remains, keeps its proportions and is centred in it.
        const QRect area = cell.adjusted(8, 8, -8, -22);
        const QSize size = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        dc.drawImage(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), picture);
        dc.setPen(Qt::black);
        dc.drawText(cell.adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom, QString::number(index + 1));
        COwnerCellCtl::DrawCellFrame(dc, cell.adjusted(4, 4, -4, -4), true, selected);
        return true;
    }
};

QImage Thumbnail(int i)
{
    QImage picture(48, 36, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 7 % 360, 120, 230));
    QPainter p(&picture);
    p.setBrush(QColor::fromHsv((i * 7 + 180) % 360, 200, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(24, 16), 9, 11);
    p.drawRect(12, 28, 24, 8);
    return picture;
}

TEST(OwnerCellCtl, TenThousandThumbnailsScrollAndMultiSelect)
{
    ThumbnailOwner owner;
    // The owner looks pictures up by cell index, so there must be one for every cell before the
    // control draws.
    for (int i = 0; i < 10000; ++i)
        owner.thumbnails.push_back(Thumbnail(i));
    QWidget window;
    auto* ctl = new COwnerCellCtl(1, 1, COwnerCellCtl::OCS_MULTISELECT, &owner, nullptr);
    ctl->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 640, 480), &window, 1);
    ctl->SetCellLayout(6, 4);
    ctl->SetCells(10000);
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ctl->setFocus();

    QTest::mouseClick(ctl, Qt::LeftButton, Qt::NoModifier, ctl->GetPositionRect(1).center());
    // A page is 6 x 4 = 24 cells, so three of them lead from cell 1 to 1 + 72 = 73, with 72 as the
    // first one visible.
    for (int page = 0; page < 3; ++page)
        QTest::keyClick(ctl, Qt::Key_PageDown);
    EXPECT_EQ(ctl->GetCurrent(), 73);
    EXPECT_EQ(ctl->GetFirstVisible(), 72);
    QTest::keyClick(ctl, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(ctl, Qt::Key_Right, Qt::ShiftModifier);
    // Down and Right have extended the range from 73 over 79 to 80, which is 8 cells. Position 15
    // on a page starting at 72 is cell 87, and Ctrl adds it as the ninth.
    QTest::mouseClick(ctl, Qt::LeftButton, Qt::ControlModifier, ctl->GetPositionRect(15).center());
    EXPECT_EQ(ctl->GetSelectedCount(), 9);
    EXPECT_NE(ctl->GetSelectionOrder(87), 0);
    QTest::keyClick(ctl, Qt::Key_End);
    // 10000 cells fill 1666 rows and part of one more, so the largest top row is 1666 - 4 + 1 =
    // 1663, and 1663 * 6 = 9978.
    EXPECT_EQ(ctl->GetFirstVisible(), 9978);
    EXPECT_EQ(ctl->GetSelectedCount(), 1);
    QTest::keyClick(ctl, Qt::Key_Up);
    // The plain Up before this made 9999 - 6 = 9993 the anchor. Shift with Up and Left then
    // reaches 9987 and 9986, so 9986 to 9993 are selected, 8 cells.
    QTest::keyClick(ctl, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(ctl, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(ctl->GetSelectedCount(), 8);

    owner.drawn = 0;
    const QImage shot = ctl->grab().toImage();
    // However many cells there are, one painting may draw no more than the 24 positions of a page.
    // The counter is cleared just before the grab so that earlier paints do not count.
    EXPECT_LE(owner.drawn, 24);
    EXPECT_EQ(shot.size(), ctl->size());
    testsupport::SaveScreenshot(shot, QStringLiteral("ownercellctl-thumbnails"));
}

} // namespace
