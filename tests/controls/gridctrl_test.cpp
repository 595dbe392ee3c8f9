/*
 * Drives the grid control through its public calls and hand-made Qt events, then checks what it
 * paints, where its focus and selection go, what it tells its owner and how its edits begin and
 * end. Most tests build a TestGrid, whose cells hold their own coordinates as text, act on it, and
 * read back the notifications, cell draws and edit starts it has recorded. Those records grow
 * until a test clears them, so a check on one step needs the clear just before that step. Keys go
 * to the grid or its editor, while mouse, wheel and drag events go to the viewport in viewport
 * coordinates. Tables of cases cover key moves, the choice of editor and typed values under
 * several locales.
 */
#include "controls/gridctrl.h"

#include "controls/dialogmetrics.h"
#include "controls/inplaceedit.h"
#include "controls/gridcell.h"
#include "controls/titletip.h"
#include "foundation/localehelpers.h"
#include "platform/prompt.h"
#include "support/printers.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

namespace {

// The controls' tests are not linked with QtTest: events are sent as the window system would.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    // sendEvent delivers at once, so the effects can be checked as soon as this returns. The
    // release goes to the same pointer as the press, so a widget that closes itself on the press
    // must still exist when the press has been handled.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Sends one left-button event. The position is taken as local to the widget, so cell positions
// must go with the grid's viewport and not with the grid itself.
void Mouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt reports the buttons still down after the event: the left button for a press, none for the
    // release that lets it go.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Press and release come at the same point with no move between, and no double-click event is
    // ever made here, so two calls in a row are two single clicks.
    Mouse(widget, QEvent::MouseButtonPress, at, modifiers);
    Mouse(widget, QEvent::MouseButtonRelease, at, modifiers);
}

// Known pixel sizes let the tests work out positions: in an unscrolled grid column 3 starts at 3 *
// 60 = 180 and row 2 at 2 * 20 = 40.
constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 60;

// A grid that records what it tells its owner, which cells it draws and how edits start.
class TestGrid : public CGridCtrl {
public:
    // Notifications in the order they arrived, key notifications included.
    std::vector<GridNotify> sent;
    // Calls of DrawCell since the last reset; it adds up over several renders.
    int drawnCells = 0;
    int clicked = 0;
    // Row, column and first character of each call of OnEditCell, whether or not an editor came of
    // it.
    std::vector<std::tuple<int, int, int>> editsStarted;

    TestGrid()
    {
        // Connected before a test can build the grid, so anything told while building or showing
        // lands in the record too. Tests that look at a single step clear the record first.
        connect(this, &CGridCtrl::Notify, [this](const GridNotify& notify) { sent.push_back(notify); });
        connect(this, &CGridCtrl::Clicked, [this] { ++clicked; });
    }

    // rows x columns with one heading row and one heading column, every cell "r,c".
    void Build(int rows, int columns)
    {
        // Redrawing is off while the cells are filled and comes back on as the last step. The
        // total counts are set before the fixed counts, so the heading row and column exist by the
        // time they are made fixed.
        SetRedraw(false);
        SetColumnCount(columns);
        SetRowCount(rows);
        SetFixedRowCount(1);
        SetFixedColumnCount(1);
        for (int row = 0; row < rows; ++row)
            SetRowHeight(row, kRowHeight);
        for (int column = 0; column < columns; ++column) {
            SetColumnWidth(column, kColumnWidth);
            // Text goes into the first 50 rows alone, which keeps huge grids cheap: Build(100000,
            // 6) sets 300 texts instead of 600000. A test that reads the text of row 50 or beyond
            // must set it itself.
            for (int row = 0; row < std::min(rows, 50); ++row)
                SetItemText(row, column, QStringLiteral("%1,%2").arg(row).arg(column));
        }
        SetRedraw(true, true);
    }

    void ShowAndFocus()
    {
        // A known size comes first, since paging and visibility depend on how many rows fit.
        resize(400, 300);
        show();
        activateWindow();
        // Qt gives keyboard focus to a widget in the active window, so the window is activated
        // before setFocus. The event pass afterwards delivers what showing and focusing have
        // queued, before a test sends its first event.
        QApplication::setActiveWindow(this);
        setFocus();
        QApplication::processEvents();
    }

    std::vector<int> Codes(bool skipKeys = true) const
    {
        // Key notifications are left out by default, so a test can compare the exact sequence of
        // the others without listing the keys that led to them.
        std::vector<int> codes;
        for (const GridNotify& each : sent)
            if (!skipKeys || each.code != GVN_KEYDOWN)
                codes.push_back(each.code);
        return codes;
    }

    bool Sent(int code) const
    {
        // Tells whether the code came at least once since the last clear, without regard to order
        // or number.
        for (const GridNotify& each : sent)
            if (each.code == code)
                return true;
        return false;
    }

    QPoint CentreOf(int row, int column) const
    {
        // The result is in viewport coordinates, ready for Mouse and Click. The check is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value; a cell
        // without a rectangle fails the test but the test runs on.
        QRect rect;
        EXPECT_TRUE(GetCellRect(row, column, &rect));
        return rect.center();
    }

    QImage Render()
    {
        // Paints the viewport into an image, which works without the window being shown. The
        // magenta ground makes pixels the grid did not paint stand out from the colours the tests
        // compare with.
        QImage image(viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        viewport()->render(&image);
        return image;
    }

    bool DrawCell(QPainter& painter, int row, int column, QRect rect, bool erase = true) override
    {
        // Counted before the base class draws, so direct calls count as well as those made while
        // painting.
        ++drawnCells;
        return CGridCtrl::DrawCell(painter, row, column, rect, erase);
    }

    using CGridCtrl::keyPressEvent;

    void OnEditCell(int row, int column, int firstChar) override
    {
        // Recorded before the base class acts, so a start that opens no editor, as on an
        // owner-drawn cell, is still in the list.
        editsStarted.emplace_back(row, column, firstChar);
        CGridCtrl::OnEditCell(row, column, firstChar);
    }
};

// --- Painting and geometry -----------------------------------------------------------------

TEST(GridCtrlPaint, CostFollowsTheCellsInViewNotTheRowCount)
{
    TestGrid small;
    small.resize(400, 300);
    // 20 rows of 20 pixels make 400, more than the 300 of the widget's height. Both grids
    // therefore fill their view, and the count of drawn cells can be compared.
    small.Build(20, 6);
    small.Render();
    TestGrid large;
    large.resize(400, 300);
    large.Build(100000, 6);
    large.Render();
    EXPECT_GT(small.drawnCells, 0);
    EXPECT_EQ(large.drawnCells, small.drawnCells);

    // The count adds up over renders, so it is reset before the view is moved to the middle and
    // painted again.
    large.drawnCells = 0;
    large.verticalScrollBar()->setValue(large.verticalScrollBar()->maximum() / 2);
    large.Render();
    EXPECT_EQ(large.drawnCells, small.drawnCells);
}

TEST(GridCtrlGeometry, ScrollPositionPicksTheTopRowAndPointsFindCells)
{
    TestGrid grid;
    grid.resize(400, 300);
    grid.Build(1000, 6);
    // The scroll bar counts pixels: 10 * 20 = 200 passes ten rows. The heading row does not scroll
    // and the first ordinary row is 1, so row 11 comes to the top.
    grid.verticalScrollBar()->setValue(10 * kRowHeight);
    EXPECT_EQ(grid.GetTopleftNonFixedCell(), (GridCellId{11, 1}));
    // The point (61, 21) lies just inside the first cell beyond the headings, whose place is now
    // taken by row 11.
    EXPECT_EQ(grid.GetCellFromPt(QPoint(kColumnWidth + 1, kRowHeight + 1)), (GridCellId{11, 1}));
    EXPECT_EQ(grid.GetCellFromPt(QPoint(1, 1)), (GridCellId{0, 0}));
    // With false as the second argument heading cells do not count as hits, and the result is the
    // invalid cell.
    EXPECT_EQ(grid.GetCellFromPt(QPoint(1, 1), false), GridCellId());
    EXPECT_FALSE(grid.IsCellVisible(5, 1)) << "scrolled above the view";

    grid.EnsureVisible(500, 5);
    EXPECT_TRUE(grid.IsCellVisible(500, 5));
    // Row 3 lies above the view, so the grid scrolls up just far enough to make it the top row.
    grid.EnsureVisible(3, 1);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 3);
}

TEST(GridCtrlGeometry, HiddenColumnIsHitJustAfterItsPosition)
{
    TestGrid grid;
    grid.resize(400, 300);
    grid.Build(5, 4);
    // Column 3 is the last one. With no width it sits at x = 180, after three columns of 60. A
    // point one pixel past that still finds it, while x = 190 is outside the grid and gives column
    // -1.
    grid.SetColumnWidth(3, 0);
    const int end = 3 * kColumnWidth;
    EXPECT_EQ(grid.GetCellFromPt(QPoint(end + 1, kRowHeight + 1)).column, 3);
    EXPECT_EQ(grid.GetCellFromPt(QPoint(end + 10, kRowHeight + 1)).column, -1);
}

TEST(GridCtrlPaint, HeadingsShowTheirPlaceInTheSortList)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemText(0, 1, QStringLiteral("Name"));
    grid.SetItemText(0, 2, QStringLiteral("X"));
    // Each entry is a column and whether it sorts ascending. The heading gets '>' for ascending or
    // '<' for descending, then its place in the list counted from 1, so column 2 as the second,
    // descending key reads "X <2".
    grid.SetSortList({{1, true}, {2, false}});
    EXPECT_EQ(grid.GetFixedCellCaption(0, 1), QStringLiteral("Name >1"));
    EXPECT_EQ(grid.GetFixedCellCaption(0, 2), QStringLiteral("X <2"));
    // With header sorting off the caption loses its mark, though the sort list has not been
    // changed.
    grid.m_headerSort = false;
    EXPECT_EQ(grid.GetFixedCellCaption(0, 1), QStringLiteral("Name"));
}

// The leftmost column of a cell holding a box outline (black), or -1.
int FirstBlackColumn(const QImage& image, const QRect& cell)
{
    // Goes column by column from the left, so the first hit is the leftmost. Any pure black pixel
    // counts, including black text, so the cells looked at here must show no text of their own.
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (image.pixelColor(x, y) == QColor(Qt::black))
                return x;
    return -1;
}

TEST(GridCtrlPaint, CheckBoxIsCentredUntilTextIsSetAndMissingWithoutValue)
{
    TestGrid grid;
    grid.resize(400, 300);
    grid.Build(3, 3);
    grid.SetColumnWidth(1, 100);
    grid.SetItemType(1, 1, GVT_CHECKBOX);
    // Written straight into the cell because a text that was never set differs from one that was:
    // the null flag is what lets the box be centred.
    grid.GetCell(1, 1)->text.clear();
    grid.GetCell(1, 1)->textIsNull = true;
    grid.SetItemValue(1, 1, true);
    QRect cell;
    ASSERT_TRUE(grid.GetCellRect(1, 1, &cell));
    const int box = GridCheckBoxSize().width();
    // For a cell 100 wide starting at x = 60 and a box of 13, this gives 60 + (99 - 13) / 2 - 1 =
    // 102. The check allows one pixel either way. The last pixel column and row of the cell are
    // left out of the scan.
    const int centred = cell.left() + (cell.width() - 1 - box) / 2 - 1;
    EXPECT_NEAR(FirstBlackColumn(grid.Render(), cell.adjusted(0, 0, -1, -1)), centred, 1);

    // Setting a text moves the box from the middle to the left margin, which leaves the space
    // after it for the text.
    grid.SetItemText(1, 1, QStringLiteral(""));
    EXPECT_EQ(FirstBlackColumn(grid.Render(), cell.adjusted(0, 0, -1, -1)), cell.left() + grid.GetMargin());

    // An invalid value means there is no state to show, so no box is drawn at all.
    grid.SetItemValue(1, 1, QVariant());
    EXPECT_EQ(FirstBlackColumn(grid.Render(), cell.adjusted(0, 0, -1, -1)), -1);
}

TEST(GridCtrlPaint, SelectedButtonsAndPrintoutsAreNotHighlighted)
{
    TestGrid grid;
    grid.resize(400, 300);
    grid.Build(3, 3);
    grid.SetItemType(1, 2, GVT_BUTTON);
    // A range reads first row, first column, last row, last column: here cells (1, 1) and (1, 2).
    grid.SetSelectedRange({1, 1, 1, 2});
    const QColor highlight = grid.palette().color(QPalette::Highlight);
    const QImage shown = grid.Render();
    QRect text, button;
    grid.GetCellRect(1, 1, &text);
    grid.GetCellRect(1, 2, &button);
    // The sample points lie a few pixels in from the corner, past the cell's border and before its
    // text.
    EXPECT_EQ(shown.pixelColor(text.left() + 2, text.top() + 2), highlight);
    EXPECT_NE(shown.pixelColor(button.left() + 3, button.top() + 3), highlight);

    // A printout draws with its own painter.
    QImage page(text.size(), QImage::Format_RGB32);
    page.fill(Qt::magenta);
    QPainter painter(&page);
    // Cell (1, 1) is still selected, so the plain background expected below comes from printing
    // mode and not from a changed selection.
    grid.SetPrinting(true);
    grid.DrawCell(painter, 1, 1, QRect(QPoint(0, 0), text.size()));
    grid.SetPrinting(false);
    // Painting on the page is finished before its pixels are read.
    painter.end();
    EXPECT_EQ(page.pixelColor(2, 2), grid.GetTextBkColour());
}

TEST(GridCtrlPaint, EmptyAndHeadingOnlyGridsPaintTheirBackground)
{
    TestGrid empty;
    empty.resize(200, 100);
    const QImage blank = empty.Render();
    // A grid with no cells still fills its view: the middle pixel has the button colour and not
    // the magenta laid down by Render.
    EXPECT_EQ(blank.pixelColor(100, 50), empty.palette().color(QPalette::Button));
    TestGrid headings;
    headings.resize(200, 100);
    headings.Build(1, 3);
    headings.Render();
    // The heading row does not go through DrawCell, so drawnCells counts ordinary cells.
    EXPECT_EQ(headings.drawnCells, 0);
}

// --- Keyboard ------------------------------------------------------------------------------

TEST(GridCtrlKeys, MovesSkipHiddenColumnsAndTabStopsAtTheLastCell)
{
    TestGrid grid;
    grid.Build(3, 4);
    // Column 2 gets no width, so Right from column 1 lands on column 3 and Left comes back to
    // column 1.
    grid.SetColumnWidth(2, 0);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    Key(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 3}));
    Key(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 1}));
    Key(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{2, 1}));
    EXPECT_TRUE(grid.IsCellSelected(2, 1));

    grid.SetFocusCell(2, 3);
    // Handed straight to keyPressEvent, since Key keeps its events to itself and the accepted flag
    // is wanted here. The event is accepted beforehand, so a false flag afterwards can come from
    // the grid alone: from the last cell it leaves Tab to the window and keeps its focus.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    tab.accept();
    grid.keyPressEvent(&tab);
    EXPECT_FALSE(tab.isAccepted()) << "the window's default handling";
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{2, 3}));
    // Tab with Shift goes backwards just as Backtab does.
    Key(&grid, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{2, 1})) << "back over the hidden column";

    grid.SetFocusCell(1, 1);
    QKeyEvent backTab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    backTab.accept();
    grid.keyPressEvent(&backTab);
    EXPECT_FALSE(backTab.isAccepted()) << "the first cell: the window's default handling";
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 1}));
}

// Rows 1 to 6 and columns 1 to 4 under one heading row and column; row 3 and the last row are
// hidden.
struct KeyMoveCase {
    // Also what a failing case is printed as, through PrintTo.
    const char* name;
    // A column of -1 puts the focus on the row as a whole.
    GridCellId from;
    int key;
    Qt::KeyboardModifiers modifiers;
    GridCellId to;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type.
// Without it a failure would show the raw bytes of the case.
void PrintTo(const KeyMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridCtrlKeyMoves : public ::testing::TestWithParam<KeyMoveCase> {};

TEST_P(GridCtrlKeyMoves, MoveTheFocusWithinTheOrdinaryVisibleCells)
{
    const KeyMoveCase& c = GetParam();
    TestGrid grid;
    grid.Build(7, 5);
    // Row 3 tests skipping in the middle, row 6 the end of the grid: the last row the focus can
    // reach is 5.
    grid.SetRowHeight(3, 0);
    grid.SetRowHeight(6, 0);
    grid.m_singleRowSelection = true; // keys work on a row-only focus too
    grid.ShowAndFocus();
    grid.SetFocusCell(c.from);
    Key(&grid, c.key, c.modifiers);
    EXPECT_EQ(grid.GetFocusCell(), c.to);
}

// Short name that keeps the table below readable.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// Arrows stop at the edges, while Tab wraps: from (2, 4) it runs off the row, passes hidden row 3
// and lands on (4, 1). With Ctrl, Home and End change the row and keep the column, so (1, 3) goes
// to (5, 3). From a row focus the column counts as lying outside both ends: Right and Tab enter at
// column 1, Left and Shift+Tab at column 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridCtrlKeyMoves,
    ::testing::Values(KeyMoveCase{"DownSkipsAHiddenRow", {2, 2}, Qt::Key_Down, kNone, {4, 2}},
                      KeyMoveCase{"UpSkipsAHiddenRow", {4, 2}, Qt::Key_Up, kNone, {2, 2}},
                      KeyMoveCase{"UpStopsAboveTheHeadings", {1, 2}, Qt::Key_Up, kNone, {1, 2}},
                      KeyMoveCase{"LeftStopsBeforeTheHeadings", {2, 1}, Qt::Key_Left, kNone, {2, 1}},
                      KeyMoveCase{"RightStopsAtTheLastColumn", {2, 4}, Qt::Key_Right, kNone, {2, 4}},
                      KeyMoveCase{"HomeGoesToTheFirstColumn", {2, 3}, Qt::Key_Home, kNone, {2, 1}},
                      KeyMoveCase{"EndGoesToTheLastColumn", {2, 1}, Qt::Key_End, kNone, {2, 4}},
                      KeyMoveCase{"CtrlHomeGoesToTheFirstRow", {5, 3}, Qt::Key_Home, Qt::ControlModifier, {1, 3}},
                      KeyMoveCase{"CtrlEndGoesToTheLastShownRow", {1, 3}, Qt::Key_End, Qt::ControlModifier, {5, 3}},
                      KeyMoveCase{"TabWrapsPastAHiddenRow", {2, 4}, Qt::Key_Tab, kNone, {4, 1}},
                      KeyMoveCase{"ShiftTabWrapsBackPastAHiddenRow", {4, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {2, 4}},
                      KeyMoveCase{"TabFromARowFocusGoesToTheFirstColumn", {2, -1}, Qt::Key_Tab, kNone, {2, 1}},
                      KeyMoveCase{"ShiftTabFromARowFocusGoesToTheLastColumn", {2, -1}, Qt::Key_Backtab, Qt::ShiftModifier, {2, 4}},
                      KeyMoveCase{"LeftFromARowFocusGoesToTheLastColumn", {2, -1}, Qt::Key_Left, kNone, {2, 4}},
                      KeyMoveCase{"RightFromARowFocusGoesToTheFirstColumn", {2, -1}, Qt::Key_Right, kNone, {2, 1}}));

TEST(GridCtrlKeys, PageKeysMoveTheFocusAsFarAsTheViewAndThenToTheEnd)
{
    TestGrid grid;
    grid.Build(40, 3);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    Key(&grid, Qt::Key_PageDown);
    // The top row starts at 1, so this is how many rows the view has moved. The focus moves by the
    // same number: if the top row became 13, twelve rows were passed and the focus is on row 13 as
    // well.
    const int moved = grid.GetTopleftNonFixedCell().row - 1;
    EXPECT_GT(moved, 1);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1 + moved, 1}));

    // Ten pages are more than 39 rows need. Once the view can scroll no further, the key takes the
    // focus the rest of the way to the last row.
    for (int i = 0; i < 10; ++i)
        Key(&grid, Qt::Key_PageDown);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{39, 1})) << "the view stopped: the last row";
    for (int i = 0; i < 10; ++i)
        Key(&grid, Qt::Key_PageUp);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 1}));
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 1);
}

TEST(GridCtrlKeys, F2EditsWithSpaceAndCtrlASelectsAll)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    Key(&grid, Qt::Key_F2);
    ASSERT_FALSE(grid.editsStarted.empty());
    // F2 starts the edit as if Space had been typed, so OnEditCell sees ' ' and not a code for F2.
    EXPECT_EQ(grid.editsStarted.back(), std::make_tuple(1, 1, int(' ')));
    // The edit is closed and the focus handed back so that Ctrl+A is the grid's to handle. The
    // selection it makes leaves out the heading row and column.
    grid.EndEditing();
    grid.setFocus();
    Key(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.GetSelectedCellRange(), (GridCellRange{1, 1, 2, 2}));
}

TEST(GridCtrlKeys, EveryKeyIsToldToTheOwnerFirst)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.ShowAndFocus();
    Key(&grid, Qt::Key_Down);
    ASSERT_FALSE(grid.sent.empty());
    // The record was not cleared, so being first also means that building and showing the grid
    // told the owner nothing before the key.
    EXPECT_EQ(grid.sent.front().code, GVN_KEYDOWN);
    EXPECT_EQ(grid.sent.front().key, int(kEndKeyDown));
}

// Owners compare the key they are told with the platform's virtual-key numbers (Delete is
// 0x2E to the details page), so the numbering is part of the grid's word to them.
TEST(GridCtrlKeys, OwnersAreToldTheVirtualKeyNumbers)
{
    // Qt's key codes differ from the numbers the owner expects, so the grid translates them. The
    // keypad modifier matters: Plus on the keypad is told as 0x6B, on the main keys as the
    // character '+'. The function keys run on from 0x70, which puts F12 at 0x70 + 11 = 0x7B.
    const struct {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int told;
    } cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, 0x2E},  {Qt::Key_Insert, Qt::NoModifier, 0x2D},
        {Qt::Key_Backspace, Qt::NoModifier, 0x08}, {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Plus, Qt::NoModifier, '+'},     {Qt::Key_F1, Qt::NoModifier, 0x70},
        {Qt::Key_F2, Qt::NoModifier, 0x71},      {Qt::Key_F12, Qt::NoModifier, 0x7B},
    };
    for (const auto& c : cases) {
        // Adds the expected number to a failure's message, since all the cases share the same
        // checks.
        SCOPED_TRACE(c.told);
        // A new grid for each key, because keys such as F2 and Delete can leave an editor open or
        // a cell changed.
        TestGrid grid;
        grid.Build(3, 3);
        grid.ShowAndFocus();
        grid.sent.clear();
        Key(&grid, c.qtKey, c.modifiers);
        ASSERT_FALSE(grid.sent.empty());
        EXPECT_EQ(grid.sent.front().code, GVN_KEYDOWN);
        EXPECT_EQ(grid.sent.front().key, c.told);
    }
}

TEST(GridCtrlKeys, TypingALetterOnAChoiceCellOpensNoEditor)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemType(1, 1, GVT_CHOICE);
    grid.SetColumnChoices(1, {{1, QStringLiteral("One")}});
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    grid.sent.clear();
    Key(&grid, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // The owner hears that an edit begins although no editor opens, so this notification alone
    // does not mean that GetEditor returns something.
    EXPECT_TRUE(grid.Sent(GVN_BEGINLABELEDIT));
    EXPECT_FALSE(grid.IsEditing());
}

// Which editor an edit of cell (1, 1) opens, by the cell's type, format and what started it.
struct EditorCase {
    const char* name;
    int type;
    // Just the horizontal part; the test adds the vertical and single-line flags.
    uint32_t format;
    // A typed character, or kEditStartMouse for an edit begun with the mouse.
    int firstChar;
    const char* editor; // class name, or "" for none
    // Checked when the editor is a QLineEdit; it has no effect in cases that open no editor.
    Qt::Alignment alignment;
    bool begins; // -105 is sent
};

void PrintTo(const EditorCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridCtrlEditors : public ::testing::TestWithParam<EditorCase> {};

TEST_P(GridCtrlEditors, OpenByTheCellsTypeAndFormat)
{
    const EditorCase& c = GetParam();
    TestGrid grid;
    grid.Build(3, 3);
    // Given to the column in each case, whatever the cell's type, so the cases differ in nothing
    // but the row of the table.
    grid.SetColumnChoices(1, {{QVariant(1), QStringLiteral("One")}, {QVariant(2), QStringLiteral("Two")}});
    GridItem item;
    item.row = 1;
    item.column = 1;
    // The mask names the fields this item carries: the type and the format.
    item.mask = GVIF_TYPE | GVIF_FORMAT;
    item.type = c.type;
    item.format = c.format | DT_VCENTER | DT_SINGLELINE;
    grid.SetItem(item);
    grid.ShowAndFocus();
    grid.sent.clear();
    // Called directly, so the table tests the choice of editor apart from the handling of keys and
    // clicks that normally leads to it.
    grid.OnEditCell(1, 1, c.firstChar);
    EXPECT_EQ(grid.Sent(GVN_BEGINLABELEDIT), c.begins);
    QWidget* editor = grid.GetEditor();
    if (!*c.editor) {
        EXPECT_EQ(editor, nullptr);
        return;
    }
    ASSERT_NE(editor, nullptr);
    // The exact class is compared by name, since a cast would also accept a class derived from the
    // expected one.
    EXPECT_STREQ(editor->metaObject()->className(), c.editor);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // The mask removes the vertical flags, which the table does not describe.
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
    }
    grid.EndEditing();
}

// Several types share the plain text editor, multi-line and button cells among them. An
// owner-drawn cell opens no editor of the grid's: a mouse start still tells the owner that an edit
// begins, while a typed character does nothing and tells nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridCtrlEditors,
    ::testing::Values(EditorCase{"TextLeft", GVT_TEXT, DT_LEFT, 'a', "CInPlaceEdit", Qt::AlignLeft, true},
                      EditorCase{"IntegerRight", GVT_INTEGER, DT_RIGHT, '1', "CInPlaceEdit", Qt::AlignRight, true},
                      EditorCase{"RealCentred", GVT_REAL, DT_CENTER, kEditStartMouse, "CInPlaceEdit", Qt::AlignHCenter, true},
                      EditorCase{"MultiLineByMouse", GVT_MULTILINE, DT_LEFT, kEditStartMouse, "CInPlaceEdit", Qt::AlignLeft, true},
                      EditorCase{"DateByMouse", GVT_DATE, DT_RIGHT, kEditStartMouse, "CInPlaceDate", Qt::AlignRight, true},
                      EditorCase{"CurrencyByTyping", GVT_CURRENCY, DT_LEFT, '5', "CInPlaceCurrency", Qt::AlignLeft, true},
                      EditorCase{"ChoiceByMouse", GVT_CHOICE, DT_LEFT, kEditStartMouse, "CInPlaceList", Qt::AlignLeft, true},
                      EditorCase{"ChoiceBySpace", GVT_CHOICE, DT_LEFT, ' ', "CInPlaceList", Qt::AlignLeft, true},
                      EditorCase{"OwnerDrawnByMouseOnlyTells", GVT_OWNERDRAW, DT_LEFT, kEditStartMouse, "", Qt::AlignLeft, true},
                      EditorCase{"OwnerDrawnByTypingDoesNothing", GVT_OWNERDRAW, DT_LEFT, 'a', "", Qt::AlignLeft, false},
                      EditorCase{"ButtonEditsAsText", GVT_BUTTON, DT_LEFT, kEditStartMouse, "CInPlaceEdit", Qt::AlignLeft, true}));

TEST(GridCtrlKeys, TypingADigitOnAnIntegerCellEditsWithIt)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemType(1, 1, GVT_INTEGER);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    // The cell held "1,1" from Build. The editor then reads just "7", so the first digit replaces
    // the old text instead of being added to it.
    Key(&grid, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    ASSERT_TRUE(grid.IsEditing());
    auto* edit = qobject_cast<CInPlaceEdit*>(grid.GetEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    // Return goes to the editor, which has the keyboard during an edit. The event pass lets
    // anything it has queued finish before the grid's state is checked.
    Key(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetItemValue(1, 1), QVariant(7));
    EXPECT_TRUE(grid.GetModified(1, 1));
    EXPECT_TRUE(grid.Sent(GVN_ENDLABELEDIT));
}

// What is typed into a cell of a date, an amount or a number through its editor becomes the
// value the user meant, under the user's locale, or is refused with words.
struct TypedCase {
    const char* name;
    QLocale locale;
    int type;
    // An invalid QVariant is a cell without a value. In the refused cases this is also the value
    // that must remain.
    QVariant initial;
    const char* typed; // nothing: Return at once
    QVariant value;    // the cell's value after Return
    // What the cell shows in the user's locale after the edit, which can differ from what was
    // typed.
    const char16_t* text;
    // Null means that the input is accepted and no prompt may appear.
    const char* refusal = nullptr; // the start of the words the user is told
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class GridCtrlTypedValues : public ::testing::TestWithParam<TypedCase> {};

TEST_P(GridCtrlTypedValues, BecomeTheValueMeantOrAreRefusedWithWords)
{
    const TypedCase& c = GetParam();
    // Declared first so that it is in force while the grid formats and parses, and is destroyed
    // after the grid.
    ScopedUserLocale locale(c.locale);
    ScriptedPrompts prompts;
    // An answer is prepared just for the cases that are refused; the number of prompts is checked
    // further down, so an unexpected one fails the test.
    if (c.refusal)
        prompts.answer(IDOK);
    TestGrid grid;
    grid.Build(3, 3);
    // Real cells get two decimals, which is why 29.5 shows as 29,50 under German.
    grid.SetItemType(1, 1, c.type, c.type == GVT_REAL ? 2 : 0);
    grid.SetItemValue(1, 1, c.initial);
    grid.SetModified(false);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    ASSERT_TRUE(grid.EditFocusCell());
    auto* edit = qobject_cast<QLineEdit*>(grid.GetEditor());
    ASSERT_NE(edit, nullptr);
    // Each character is typed as its own key press. The refusals quote exactly what was typed,
    // even where the cell had a value, so the first character must replace the text the editor
    // opened with. With nothing typed the loop does not run and Return meets the text as it was
    // shown.
    for (const QChar typed : QString::fromLatin1(c.typed))
        Key(edit, typed.toUpper().unicode(), Qt::NoModifier, typed);
    Key(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::processEvents();

    // A refused edit ends too: the editor does not stay open, and the cell keeps its earlier value
    // and text.
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_TRUE(GridSameValue(grid.GetItemValue(1, 1), c.value))
        << grid.GetItemValue(1, 1).toString().toStdString();
    EXPECT_EQ(grid.GetItemText(1, 1), QString::fromUtf16(c.text));
    // Exactly one prompt for a refusal and none otherwise. Its beginning alone is compared, since
    // a date prompt goes on with an example that the table leaves out.
    ASSERT_EQ(prompts.asked().size(), c.refusal ? 1u : 0u);
    if (c.refusal) {
        EXPECT_TRUE(prompts.asked()[0].text.startsWith(QString::fromUtf8(c.refusal)))
            << prompts.asked()[0].text.toStdString();
    }
}

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kDanish(QLocale::Danish, QLocale::Denmark);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The grid's value for midnight at the start of the given day.
QVariant Day(int year, int month, int day) { return GridDateValue(COleDateTime(year, month, day, 0, 0, 0)); }
// CY holds amounts as whole ten-thousandths, so 29.50 is 295000 and 12.25 is 122500.
QVariant Money(qint64 tenThousandths) { return QVariant::fromValue(COleCurrency(CY{tenThousandths})); }

// A decimal point is understood even where the locale writes a comma: "29.50" under German means
// 29.50 and not 2950. Two separators, as in "1.2.3", give no amount and are refused. ISO dates are
// taken under both German and English. The function at the end makes each name part of the gtest
// test name, so the names must be unique and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridCtrlTypedValues,
    ::testing::Values(
        TypedCase{"IsoDateUnderGerman", kGerman, GVT_DATE, QVariant(), "1979-02-28", Day(1979, 2, 28), u"28.02.79"},
        TypedCase{"IsoDateUnderEnglish", kEnglish, GVT_DATE, QVariant(), "1979-02-28", Day(1979, 2, 28), u"2/28/79"},
        TypedCase{"ShortDateUnderDanish", kDanish, GVT_DATE, QVariant(), "28.2.1979", Day(1979, 2, 28), u"28.02.1979"},
        // The editor shows the year in full: Return on it keeps the century.
        TypedCase{"UnchangedOldDate", kGerman, GVT_DATE, Day(1925, 2, 28), "", Day(1925, 2, 28), u"28.02.25"},
        TypedCase{"NoDate", kGerman, GVT_DATE, Day(1925, 2, 28), "31.31.", Day(1925, 2, 28), u"28.02.25",
                  "\"31.31.\" is not a date. Type a date such as "},
        TypedCase{"PricePointedUnderGerman", kGerman, GVT_CURRENCY, QVariant(), "29.50", Money(295000),
                  u"29,50\u00a0\u20ac"},
        TypedCase{"PricePointedUnderDanish", kDanish, GVT_CURRENCY, QVariant(), "12.25", Money(122500),
                  u"12,25\u00a0kr."},
        TypedCase{"PriceUnderEnglish", kEnglish, GVT_CURRENCY, QVariant(), "29.50", Money(295000), u"$29.50"},
        TypedCase{"NoAmount", kGerman, GVT_CURRENCY, Money(295000), "1.2.3", Money(295000), u"29,50\u00a0\u20ac",
                  "\"1.2.3\" is not an amount. Type an amount such as 29,50"},
        TypedCase{"NumberPointedUnderGerman", kGerman, GVT_REAL, QVariant(), "29.5", QVariant(29.5), u"29,50"},
        TypedCase{"NumberWithCommaUnderGerman", kGerman, GVT_REAL, QVariant(), "2,25", QVariant(2.25), u"2,25"},
        TypedCase{"NoNumber", kGerman, GVT_REAL, QVariant(1.5), "1,2,3", QVariant(1.5), u"1,50",
                  "\"1,2,3\" is not a number. Type a number such as 12,5"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// A date column sorts by its dates, not by short dates that lost their century.
TEST(GridCtrlSort, DatesSortByTheirValues)
{
    ScopedUserLocale locale(kGerman);
    TestGrid grid;
    grid.Build(4, 2);
    GridItem dateColumn;
    // The date type is set for the column as well as for each cell below, so the column and its
    // cells agree when it is sorted.
    dateColumn.mask = GVIF_TYPE;
    dateColumn.type = GVT_DATE;
    grid.SetColumnDefaultCell(1, dateColumn);
    // Sorted as shown text, "01.01.20" would come first. By value the order is 1925, 1979, 2020,
    // so that row ends up last.
    const QVariant dates[] = {Day(2020, 1, 1), Day(1925, 2, 28), Day(1979, 2, 28)};
    for (int row = 1; row <= 3; ++row) {
        grid.SetItemType(row, 1, GVT_DATE);
        grid.SetItemValue(row, 1, dates[row - 1]);
    }
    grid.SortByColumn(1, true);
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("28.02.25"));
    EXPECT_EQ(grid.GetItemText(2, 1), QStringLiteral("28.02.79"));
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("01.01.20"));
}

TEST(GridCtrlKeys, CtrlCopiesAndPastesThroughTheClipboard)
{
    TestGrid grid;
    grid.Build(4, 4);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    grid.SetSelectedRange({1, 1, 2, 2});
    Key(&grid, Qt::Key_C, Qt::ControlModifier);
    // Tabs part the cells and line breaks the rows, with no break after the last row.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1,1\t1,2\n2,1\t2,2"));
    // With the selection gone, the focus cell alone says where the paste starts. The block of two
    // by two then fills (2, 2) to (3, 3), which just fits in this grid.
    grid.SetSelectedRange({});
    grid.SetFocusCell(2, 2);
    Key(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemText(2, 2), QStringLiteral("1,1"));
    EXPECT_EQ(grid.GetItemText(3, 3), QStringLiteral("2,2"));
}

TEST(GridCtrlCommands, AnOwnersClipboardOpsTakeTheEditCommands)
{
    struct Ops : CGridCtrl::CClipboardOps {
        // The count lives in the test, so it can be read without keeping hold of the object given
        // to the grid.
        int* copies;
        explicit Ops(int* count) : copies(count) {}
        void Cut(CGridCtrl*) override {}
        void Copy(CGridCtrl*) override { ++*copies; }
        void Paste(CGridCtrl*) override {}
        // Answers the opposite of what the grid said for itself, so the later check shows whose
        // answer is used.
        bool OnUpdateCopy(CGridCtrl*) override { return false; }
        bool OnUpdateCut(CGridCtrl*) override { return true; }
        bool OnUpdatePaste(CGridCtrl*) override { return true; }
    };
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetSelectedRange({1, 1, 1, 1});
    EXPECT_EQ(grid.OnUpdateCommand(kIdEditCopy), std::optional<bool>(true));
    EXPECT_EQ(grid.OnUpdateCommand(kIdEditSelectAll), std::optional<bool>(true));
    // No value means that the command is not one of the grid's, which differs from false, a known
    // command that is disabled. OnCommand returns false for such a number.
    EXPECT_EQ(grid.OnUpdateCommand(1), std::nullopt);
    int copies = 0;
    grid.SetClipboardOps(new Ops(&copies));
    // A marker: if the grid's own copy ran beside the owner's, this text would be replaced.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_TRUE(grid.OnCommand(kIdEditCopy));
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(grid.OnUpdateCommand(kIdEditCopy), std::optional<bool>(false));
    EXPECT_FALSE(grid.OnCommand(1));
}

TEST(GridCtrlCommands, AutoSizedColumnFitsItsLongestText)
{
    TestGrid grid;
    grid.Build(3, 3);
    const QString longText = QStringLiteral("a much longer text than the column");
    grid.SetItemText(2, 1, longText);
    ASSERT_TRUE(grid.AutoSizeColumn(1));
    // A lower bound: the text's width and a margin on both sides, measured in the grid's own font.
    // The grid may make the column wider.
    EXPECT_GE(grid.GetColumnWidth(1), QFontMetrics(grid.GetFont()).horizontalAdvance(longText) + 2 * grid.GetMargin());
    // Column 7 does not exist in a grid of three, and this is reported by the return value.
    EXPECT_FALSE(grid.AutoSizeColumn(7));
}

// --- End of an edit ------------------------------------------------------------------------

GridItem EditResult(int row, int column, const QString& text, int endKey)
{
    // Builds the item handed to OnEndInPlaceEdit when an edit ends, so the tests below can try end
    // keys without opening an editor first. The key that ended the edit travels in param.
    GridItem result;
    result.row = row;
    result.column = column;
    result.mask = GVIF_TEXT | GVIF_TYPE;
    result.text = text;
    // The text counts as given even when a test passes a null string.
    result.textIsNull = false;
    result.param = endKey;
    return result;
}

TEST(GridCtrlEndEdit, ChangedNewEntryRowGetsAFreshRowAfterIt)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetNewEntryRow(true);
    // Build made rows 0 to 2. The new-entry row is row 3, and passing true includes it in the
    // count.
    ASSERT_EQ(grid.GetRowCount(true), 4);
    grid.OnEndInPlaceEdit(EditResult(3, 1, QStringLiteral("new"), kEndKeyReturn));
    // The changed row 3 becomes an ordinary row and a fresh new-entry row appears as row 4, so the
    // count goes from 4 to 5.
    EXPECT_EQ(grid.GetRowCount(true), 5);
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("new"));
    EXPECT_EQ(grid.GetItemText(4, 1), QString());
    grid.OnEndInPlaceEdit(EditResult(4, 1, QString(), kEndKeyReturn));
    EXPECT_EQ(grid.GetRowCount(true), 5) << "unchanged text adds nothing";
}

TEST(GridCtrlEndEdit, TabGoesOnPastReadOnlyCellsAndEditsTheNext)
{
    TestGrid grid;
    grid.Build(3, 4);
    // Column 2 is read-only, so Tab from column 1 must pass over it to column 3, in the same row.
    grid.SetItemReadOnly(1, 2, true);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    grid.OnEndInPlaceEdit(EditResult(1, 1, QStringLiteral("x"), kEndKeyTab));
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 3}));
    ASSERT_FALSE(grid.editsStarted.empty());
    // Tab is passed on as it is, unlike the arrow key in the next test.
    EXPECT_EQ(grid.editsStarted.back(), std::make_tuple(1, 3, int(kEndKeyTab)));
    grid.EndEditing();
}

TEST(GridCtrlEndEdit, NavigationKeyStartsTheNextEditNegated)
{
    TestGrid grid;
    grid.Build(4, 3);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    // The text is the one the cell already holds, so moving on does not depend on a change.
    grid.OnEndInPlaceEdit(EditResult(1, 1, QStringLiteral("1,1"), kEndKeyDown));
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{2, 1}));
    ASSERT_FALSE(grid.editsStarted.empty());
    // The virtual-key number of Down is 0x28, which is also the character '('. EditStartKey turns
    // it into a value that cannot be taken for a typed character, so the next editor opens with
    // the cell's text intact.
    EXPECT_EQ(std::get<2>(grid.editsStarted.back()), EditStartKey(kEndKeyDown));
    auto* edit = qobject_cast<CInPlaceEdit*>(grid.GetEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("2,1")) << "the text was not replaced by a typed character";
    grid.EndEditing();
    EXPECT_FALSE(grid.IsEditing());
}

TEST(GridCtrlEndEdit, ReturnAndEscapeLeaveTheFocus)
{
    TestGrid grid;
    grid.Build(4, 3);
    grid.SetFocusCell(1, 1);
    // Escape neither moves the focus nor starts another edit, even though the item carries a
    // different text.
    grid.OnEndInPlaceEdit(EditResult(1, 1, QStringLiteral("x"), kEndKeyEscape));
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 1}));
    EXPECT_TRUE(grid.editsStarted.empty());
}

TEST(GridCtrlEndEdit, CheckBoxToggledBySpaceTellsBeginAndEnd)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemType(1, 1, GVT_CHECKBOX);
    grid.SetItemValue(1, 1, false);
    grid.resize(400, 300);
    grid.sent.clear();
    // Space flips the value on the spot, without an editor. The owner still hears begin and then
    // end, as for any other edit, while a letter changes nothing and tells nothing.
    grid.OnEditCell(1, 1, ' ');
    EXPECT_EQ(grid.GetItemValue(1, 1), QVariant(true));
    EXPECT_EQ(grid.Codes(), (std::vector<int>{GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT}));
    grid.sent.clear();
    grid.OnEditCell(1, 1, 'a');
    EXPECT_TRUE(grid.sent.empty());
}

TEST(GridCtrlEndEdit, ExpandBoxTakesPlusAndMinus)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemType(1, 1, GVT_EXPANDBOX);
    grid.SetItemValue(1, 1, false);
    grid.resize(400, 300);
    // Plus opens and minus closes, so unlike Space on a check box a repeated key does not flip the
    // value back. The second plus finds the box open already and no notification is sent.
    grid.OnEditCell(1, 1, '+');
    EXPECT_EQ(grid.GetItemValue(1, 1), QVariant(true));
    grid.sent.clear();
    grid.OnEditCell(1, 1, '+');
    EXPECT_TRUE(grid.sent.empty()) << "no change, nothing told";
    grid.OnEditCell(1, 1, '-');
    EXPECT_EQ(grid.GetItemValue(1, 1), QVariant(false));
}

// --- Mouse ---------------------------------------------------------------------------------

TEST(GridCtrlMouse, ClickOnTheFocusCellEditsAndReleaseIsTold)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.ShowAndFocus();
    // The first click only moves the focus. The second finds the cell focused already, and that is
    // what starts the edit.
    Click(grid.viewport(), grid.CentreOf(1, 1));
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 1}));
    EXPECT_TRUE(grid.editsStarted.empty());
    EXPECT_EQ(grid.clicked, 1);
    Click(grid.viewport(), grid.CentreOf(1, 1));
    ASSERT_EQ(grid.editsStarted.size(), 1u);
    EXPECT_EQ(grid.editsStarted.back(), std::make_tuple(1, 1, kEditStartMouse));
    EXPECT_TRUE(grid.IsEditing());
    // Nothing was cleared, so the click notification is the first thing the grid has told since it
    // was built.
    EXPECT_EQ(grid.sent.front().code, GVN_CLICK);
    grid.EndEditing();
}

TEST(GridCtrlMouse, OtherButtonsNeitherTellNorMoveTheFocus)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    grid.sent.clear();
    const QPoint at = grid.CentreOf(2, 2);
    // Built by hand, as Mouse sends the left button alone. Release reports no button held, as Qt
    // does.
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &release);
    EXPECT_TRUE(grid.sent.empty());
    EXPECT_EQ(grid.clicked, 0);
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{1, 1}));
}

TEST(GridCtrlMouse, DraggingFromTheFocusCellAsksTheOwnerToDrag)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.m_dragAndDrop = true;
    grid.ShowAndFocus();
    grid.SetFocusCell(1, 1);
    // The cell is both focused and selected before the press, so the drag starts from the
    // selection instead of making a new one.
    grid.SetSelectedRange({1, 1, 1, 1});
    Mouse(grid.viewport(), QEvent::MouseButtonPress, grid.CentreOf(1, 1));
    // A move is caused by no button but reports the left one as held, which Mouse cannot express.
    QMouseEvent move(QEvent::MouseMove, grid.CentreOf(2, 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    Mouse(grid.viewport(), QEvent::MouseButtonRelease, grid.CentreOf(2, 2));
    EXPECT_TRUE(grid.Sent(GVN_BEGINDRAG));
    // A click on the focus cell would begin an edit on release; after a drag the release must not
    // count as one.
    EXPECT_TRUE(grid.editsStarted.empty());
}

TEST(GridCtrlMouse, CtrlClickOnASelectedRowTakesOnlyThatRowOut)
{
    TestGrid grid;
    grid.m_listMode = true;
    grid.Build(5, 3);
    grid.ShowAndFocus();
    // Selects rows 1 to 3 as the ground for the click, and the clear below keeps that step out of
    // the expected sequence.
    grid.SetSelectedRows(1, 3);
    grid.SetFocusCell(1, -1);
    grid.sent.clear();
    Click(grid.viewport(), grid.CentreOf(2, 1), Qt::ControlModifier);
    // The order is part of the check: the click, then changing before changed for the rows, then
    // the selection as a whole.
    EXPECT_EQ(grid.Codes(), (std::vector<int>{GVN_CLICK, GVN_ROWSCHANGING, GVN_ROWSCHANGED, GVN_SELECTIONCHANGED}));
    EXPECT_TRUE(grid.IsRowSelected(1));
    EXPECT_FALSE(grid.IsRowSelected(2));
    EXPECT_TRUE(grid.IsRowSelected(3));
}

TEST(GridCtrlMouse, HeadingClickSortsInListModeAndSelectsNothingWithSortingOff)
{
    TestGrid grid;
    grid.m_listMode = true;
    grid.Build(4, 3);
    grid.SetItemText(1, 1, QStringLiteral("b"));
    grid.SetItemText(2, 1, QStringLiteral("c"));
    grid.SetItemText(3, 1, QStringLiteral("a"));
    grid.ShowAndFocus();
    // The rows b, c, a become a, b, c, and the heading's caption gains the mark for the first
    // ascending key.
    Click(grid.viewport(), grid.CentreOf(0, 1));
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("a"));
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("c"));
    EXPECT_EQ(grid.GetFixedCellCaption(0, 1), QStringLiteral("0,1 >1"));

    TestGrid plain;
    plain.Build(4, 3);
    // Outside list mode the same flag decides whether a heading click does anything: with it off
    // nothing is selected, with it on the column's ordinary cells, rows 1 to 3, are selected.
    plain.m_headerSort = false;
    plain.ShowAndFocus();
    Click(plain.viewport(), plain.CentreOf(0, 1));
    EXPECT_EQ(plain.GetSelectedCount(), 0);
    plain.m_headerSort = true;
    Click(plain.viewport(), plain.CentreOf(0, 1));
    EXPECT_EQ(plain.GetSelectedCellRange(), (GridCellRange{1, 1, 3, 1})) << "the column";
}

TEST(GridCtrlMouse, WheelScrollsTheUsersLinesPerNotch)
{
    TestGrid grid;
    grid.resize(400, 300);
    grid.Build(200, 3);
    // Set here so that the result does not depend on the desktop's own wheel setting.
    grid.m_wheelLines = 3;
    // One notch is 120 units, negative for turning towards the user. Three lines down from top row
    // 1 give top row 4.
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 4);
}

TEST(GridCtrlMouse, DraggingAcrossCellsSelectsTheRange)
{
    TestGrid grid;
    grid.Build(5, 4);
    grid.ShowAndFocus();
    Mouse(grid.viewport(), QEvent::MouseButtonPress, grid.CentreOf(1, 1));
    // Drag and drop has not been turned on here, so moving with the button held extends the
    // selection from the pressed cell, and the focus follows the pointer.
    QMouseEvent move(QEvent::MouseMove, grid.CentreOf(3, 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    Mouse(grid.viewport(), QEvent::MouseButtonRelease, grid.CentreOf(3, 2));
    EXPECT_EQ(grid.GetSelectedCellRange(), (GridCellRange{1, 1, 3, 2}));
    EXPECT_EQ(grid.GetFocusCell(), (GridCellId{3, 2}));
    // The release must end the selecting mode, or later moves would go on changing the range.
    EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MouseMode::None);
}

TEST(GridCtrlMouse, HeadingDividerSizesTheColumnAndOpensAHiddenOne)
{
    TestGrid grid;
    grid.Build(3, 5);
    grid.m_columnResize = true;
    grid.ShowAndFocus();
    // Halfway down the heading row, where the column dividers can be caught.
    const int y = kRowHeight / 2;
    // The right edge of column 1.
    Mouse(grid.viewport(), QEvent::MouseButtonPress, QPoint(2 * kColumnWidth - 2, y));
    EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MouseMode::SizingColumn);
    // Column 1 starts at 60 and the release is at 148, so the width becomes 88. The two pixels
    // between the press and the true edge are not added. No move event is needed: the release
    // alone sets the width.
    Mouse(grid.viewport(), QEvent::MouseButtonRelease, QPoint(2 * kColumnWidth + 28, y));
    EXPECT_EQ(grid.GetColumnWidth(1), kColumnWidth + 28) << "pointer x less the column's left";

    // Column 2 hidden: just right of column 3's left edge drags it open.
    grid.SetColumnWidth(1, kColumnWidth);
    // With column 2 hidden, columns 2 and 3 both start at x = 120. A press just right of that line
    // takes the hidden column, and releasing at 160 gives it 160 - 120 = 40, while column 3 keeps
    // its width.
    grid.SetColumnWidth(2, 0);
    const int left3 = 2 * kColumnWidth;
    Mouse(grid.viewport(), QEvent::MouseButtonPress, QPoint(left3 + 1, y));
    Mouse(grid.viewport(), QEvent::MouseButtonRelease, QPoint(left3 + 40, y));
    EXPECT_EQ(grid.GetColumnWidth(2), 40);
    EXPECT_EQ(grid.GetColumnWidth(3), kColumnWidth);
}

TEST(GridCtrlStructure, DeleteNonFixedRowsKeepsHeadingsAndScrollsToTheTop)
{
    TestGrid grid;
    grid.resize(400, 300);
    grid.Build(2000, 3);
    // The view is at the bottom and the focus on a row about to go, so both must be reset by the
    // deletion.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.SetFocusCell(1500, 1);
    grid.sent.clear();
    grid.DeleteNonFixedRows();
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(grid.IsRedrawAllowed());
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    // Each of the rows 1 to 1999 is told on its own. The comparison adds 1 for a matching code and
    // 0 otherwise.
    int rowsDeleted = 0;
    for (const GridNotify& each : grid.sent)
        rowsDeleted += each.code == GVN_DELETEROW;
    EXPECT_EQ(rowsDeleted, 1999);
}

TEST(GridCtrlMouse, HoverOverACutOffTextOffersTheTitleTip)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemText(1, 1, QStringLiteral("a text far too long for its narrow cell"));
    grid.ShowAndFocus();
    // The tip exists as a child of the viewport before the pointer has come near a cell.
    auto* tip = grid.viewport()->findChild<CTitleTip*>();
    ASSERT_NE(tip, nullptr);
    // A move with no button held is a hover and starts neither a selection nor a drag.
    QMouseEvent hover(QEvent::MouseMove, grid.CentreOf(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &hover);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->Text().contains(QStringLiteral("narrow cell")));
    tip->Hide();
}

// --- Drag and drop -------------------------------------------------------------------------

TEST(GridCtrlDrop, ReadOnlyCellRefusesAndEditableCellTakesTheText)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.m_dragAndDrop = true;
    grid.SetItemReadOnly(1, 1, true);
    grid.ShowAndFocus();
    QMimeData data;
    // The tab splits the text over two neighbouring cells, as a paste would.
    data.setText(QStringLiteral("dropped\tsecond"));
    QDragEnterEvent enter(grid.CentreOf(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enter);
    // Entering is accepted even over a read-only cell, because the drag may go on to one that can
    // take it. The refusal comes with the move over that cell.
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent overReadOnly(grid.CentreOf(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &overReadOnly);
    EXPECT_FALSE(overReadOnly.isAccepted());

    // Ctrl asks for a copy, so the grid picks CopyAction from the two actions offered. The cell
    // under the pointer is marked while the drag is over it.
    QDragMoveEvent over(grid.CentreOf(2, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(grid.viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(grid.GetItemState(2, 1) & GVIS_DROPHILITED);
    QDropEvent drop(grid.CentreOf(2, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &drop);
    EXPECT_EQ(grid.GetItemText(2, 1), QStringLiteral("dropped"));
    EXPECT_EQ(grid.GetItemText(2, 2), QStringLiteral("second"));
    // Dropping must also take away the mark left by the last move.
    EXPECT_FALSE(grid.GetItemState(2, 1) & GVIS_DROPHILITED);
}

TEST(GridCtrlDrop, NothingIsTakenWithDragAndDropOff)
{
    TestGrid grid;
    grid.Build(3, 3);
    QMimeData data;
    data.setText(QStringLiteral("x"));
    // The flag is left as the grid was constructed. Refusing the enter event is enough, since Qt
    // sends no moves or drop to a widget that did not accept it.
    QDragEnterEvent enter(grid.CentreOf(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
