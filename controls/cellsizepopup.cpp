/*
 * A pop-up grid in which the mouse or the arrow keys choose a number of columns and rows. The
 * caller sets across and down, and Track opens the window, waits in a nested event loop and leaves
 * the choice in the same two fields. Place fixes one corner and the direction of growth; after
 * that all input goes through ResizeBy, which limits the counts, recomputes the selection and
 * resizes the window. m_fixed and m_selection are in screen coordinates, while the mouse is
 * compared in coordinates inside the frame, so ToClient stands between them.
 */
#include "controls/cellsizepopup.h"

#include "controls/muldiv.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

// Sizes in twips (1440 to the inch).
constexpr int BoxTwips = 450;
constexpr int GapTwips = 16;
constexpr int TwipsPerInch = 1440;

// The pop-up's own frame, on each side.
constexpr int FrameLine = 3;

const QColor SelectedColour(0, 0, 128);

// The cells by which the selection follows the mouse along one axis, growing away from its
// fixed corner (toward high coordinates when forward). It shrinks only once the mouse has
// reached its last cell, so that a first move back inside does not collapse it.
int StepAlong(int mouse, int low, int high, int cell, bool forward, bool& reachedLast)
{
    if (forward) {
        if (mouse > high - cell)
            reachedLast = true;
        // One pixel past the edge already adds a cell: with cells of 31 pixels, 1 past gives 1 and
        // 31 past gives 2.
        if (mouse > high)
            return (mouse - high) / cell + 1;
        // Only whole cells are taken off: with cells of 31 pixels, 30 inside the edge removes none
        // and 31 removes one.
        if (reachedLast && mouse < high)
            return -((high - mouse) / cell);
        return 0;
    }
    // The mirror image: low is now the moving edge and high the fixed one.
    if (mouse < low + cell)
        reachedLast = true;
    if (mouse < low)
        return (low - mouse) / cell + 1;
    if (reachedLast && mouse > low)
        return -((mouse - low) / cell);
    return 0;
}

} // namespace

// Without a primary screen the structure keeps its default values.
CellSizeScreen CellSizeScreen::Current()
{
    CellSizeScreen screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screen.workArea = primary->availableGeometry();
        screen.virtualScreen = primary->virtualSize();
        screen.dpiX = qRound(primary->logicalDotsPerInchX());
        screen.dpiY = qRound(primary->logicalDotsPerInchY());
    }
    return screen;
}

// Starts from the primary screen, so a point on no screen still gets usable values.
CellSizeScreen CellSizeScreen::At(QPoint point)
{
    CellSizeScreen screen = Current();
    if (const QScreen* under = QGuiApplication::screenAt(point)) {
        screen.workArea = under->availableGeometry();
        screen.virtualScreen = under->virtualSize();
        screen.dpiX = qRound(under->logicalDotsPerInchX());
        screen.dpiY = qRound(under->logicalDotsPerInchY());
    }
    return screen;
}

CCellSizeCtl::CCellSizeCtl(const CellSizeScreen& screen) : QFrame(nullptr, Qt::Popup), m_screen(screen)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(FrameLine);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The selection follows the mouse with no button held, and Qt reports such moves only with
    // tracking on.
    setMouseTracking(true);
    // At 96 dots per inch the box is 450 * 96 / 1440 = 30 pixels and the gap, from 1.07, is 1: a
    // cell step of 31.
    m_box = QSize(MulDiv(BoxTwips, screen.dpiX, TwipsPerInch), MulDiv(BoxTwips, screen.dpiY, TwipsPerInch));
    m_gap = QSize(MulDiv(GapTwips, screen.dpiX, TwipsPerInch), MulDiv(GapTwips, screen.dpiY, TwipsPerInch));
    // The upper limit comes from the whole virtual screen; the work area narrows it later. It is
    // at least 1, however small the screen.
    m_maximumAcross = std::max(1, (screen.virtualScreen.width() - screen.frameMetric - m_gap.width()) /
                                      (m_gap.width() + m_box.width()));
    m_maximumDown = std::max(1, (screen.virtualScreen.height() - screen.frameMetric - m_gap.height()) /
                                    (m_gap.height() + m_box.height()));
}

// Only a pop-up made this way takes its work area from the screen under the opening point; one
// given a screen keeps that screen.
CCellSizeCtl::CCellSizeCtl() : CCellSizeCtl(CellSizeScreen::Current())
{
    m_screenOfPoint = true;
}

CCellSizeCtl::~CCellSizeCtl() = default;

// There is one gap more than there are cells, plus the frame on both sides: 4 columns with a gap
// of 1 and a box of 30 take 1 + 31 * 4 + 6 = 131 pixels.
QSize CCellSizeCtl::WindowSize(int columns, int rows) const
{
    return QSize(m_gap.width() + (m_gap.width() + m_box.width()) * columns + 2 * FrameLine,
                 m_gap.height() + (m_gap.height() + m_box.height()) * rows + 2 * FrameLine);
}

// WindowSize solved for the number of columns: a work area 1920 wide gives (1920 - 1 - 6) / 31 =
// 61, if the maximum allows it.
int CCellSizeCtl::GetFittingAcross() const
{
    const int room = (m_screen.workArea.width() - m_gap.width() - 2 * FrameLine) / (m_gap.width() + m_box.width());
    return std::max(1, std::min(m_maximumAcross, room));
}

int CCellSizeCtl::GetFittingDown() const
{
    const int room = (m_screen.workArea.height() - m_gap.height() - 2 * FrameLine) / (m_gap.height() + m_box.height());
    return std::max(1, std::min(m_maximumDown, room));
}

// Returns true however the pop-up was closed; a caller learns of a cancelled choice only from
// across and down being as it set them.
bool CCellSizeCtl::Track(QPoint point, QWidget* owner)
{
    Open(point, owner);
    QEventLoop loop;
    connect(this, &CCellSizeCtl::closed, &loop, &QEventLoop::quit);
    // If the pop-up has closed already, its signal is past and the loop would wait for it in vain.
    if (m_open)
        loop.exec();
    // The loop also ends when the application is told to quit, which reaches the outer
    // loops as well: the pop-up just closes.
    if (m_open)
        close();
    return true;
}

void CCellSizeCtl::Open(QPoint point, QWidget* owner)
{
    if (owner)
        setParent(owner, Qt::Popup);
    // Only the work area is replaced; box and gap keep the pixel sizes from construction.
    if (m_screenOfPoint)
        m_screen.workArea = CellSizeScreen::At(point).workArea;
    // Kept before the limits are applied, so that Escape gives back exactly what the caller set.
    m_givenAcross = across;
    m_givenDown = down;
    // The minimum is applied last and so wins over what fits.
    across = std::max(minimumAcross, std::min(across, GetFittingAcross()));
    down = std::max(minimumDown, std::min(down, GetFittingDown()));
    m_initialAcross = across;
    m_initialDown = down;
    m_shownColumns = across;
    m_shownRows = down;
    m_reachedLastColumn = m_reachedLastRow = false;
    Place(point);
    // Needs the geometry that Place has just set. Remembering the opening point keeps a first
    // mouse report at that spot from counting as a move.
    m_lastMouse = ToClient(point);
    m_changed = false;
    // Set before show, because closeEvent emits closed only while this is true.
    m_open = true;
    show();
    setFocus();
}

namespace {

// The window's start along one side of the work area, and its fixed edge there: the start on
// the near half, the last pixel on the far half. A point outside the work area must not push
// the far edge past it.
struct PlacedAlong {
    int start;
    int fixed;
};

// Puts the pointer at the window's far corner, then pushes the window into the work area. With
// size 131, frame 6 and a work area from 0, point 500 on the near half gives start 372 and last
// pixel 502; point 50 would give -78 and is held at 0.
PlacedAlong PlaceAlong(bool nearHalf, int point, int workStart, int workLength, int size, int frame)
{
    // Work areas are right and bottom exclusive here, as the window system gives them.
    const int workEnd = workStart + workLength;
    if (nearHalf) {
        const int start = std::min(workEnd - size, std::max(workStart, point + frame / 2 - size));
        return {start, start};
    }
    const int end = std::max(workStart + size - 1, std::min(workEnd - 1, point + size - frame / 2 - 1));
    return {end - size + 1, end};
}

} // namespace

// With the pointer over the far corner of the selection, growing towards the screen's middle.
void CCellSizeCtl::Place(QPoint point)
{
    const int frame = 2 * FrameLine;
    const QSize size = WindowSize(across, down);
    const QRect work = m_screen.workArea;
    const bool leftHalf = point.x() < work.left() + work.width() / 2;
    const bool topHalf = point.y() < work.top() + work.height() / 2;
    // 1 stands for growing left and 2 for growing up, so the enumeration must number RightDown 0,
    // LeftDown 1, RightUp 2 and LeftUp 3 to agree with the tests in the other methods.
    m_direction = Direction((leftHalf ? 0 : 1) + (topHalf ? 0 : 2));
    const PlacedAlong x = PlaceAlong(leftHalf, point.x(), work.left(), work.width(), size.width(), frame);
    const PlacedAlong y = PlaceAlong(topHalf, point.y(), work.top(), work.height(), size.height(), frame);
    m_fixed = QPoint(x.fixed, y.fixed);
    setGeometry(x.start, y.start, size.width(), size.height());
    ComputeSelection();
}

// The selection includes the gaps around its cells but not the frame. m_fixed is the last pixel
// inside the window when growing left or up, hence the + 1: a fixed x of 1627 and a width of 125
// give 1627 - 3 - 125 + 1 = 1500.
void CCellSizeCtl::ComputeSelection()
{
    const int a = m_gap.width() + (m_gap.width() + m_box.width()) * across;
    const int b = m_gap.height() + (m_gap.height() + m_box.height()) * down;
    const bool growsLeft = m_direction == LeftDown || m_direction == LeftUp;
    const bool growsUp = m_direction == RightUp || m_direction == LeftUp;
    const int left = growsLeft ? m_fixed.x() - FrameLine - a + 1 : m_fixed.x() + FrameLine;
    const int top = growsUp ? m_fixed.y() - FrameLine - b + 1 : m_fixed.y() + FrameLine;
    m_selection = QRect(left, top, a, b);
}

// Sized by the shown cells, not the selected ones, with the fixed corner staying where Place put
// it.
void CCellSizeCtl::MoveWindow()
{
    const QSize size = WindowSize(m_shownColumns, m_shownRows);
    const bool growsLeft = m_direction == LeftDown || m_direction == LeftUp;
    const bool growsUp = m_direction == RightUp || m_direction == LeftUp;
    const int left = growsLeft ? m_fixed.x() - size.width() + 1 : m_fixed.x();
    const int top = growsUp ? m_fixed.y() - size.height() + 1 : m_fixed.y();
    setGeometry(left, top, size.width(), size.height());
}

// Without a step it returns before setting m_changed, so mouse moves that change nothing do not
// arm the closing release.
void CCellSizeCtl::ResizeBy(int columns, int rows)
{
    if (columns == 0 && rows == 0)
        return;
    across = std::max(minimumAcross, std::min(across + columns, RoomAcross()));
    down = std::max(minimumDown, std::min(down + rows, RoomDown()));
    // The window never shrinks below its opening size; cells given up there stay visible and are
    // only painted plain.
    m_shownColumns = std::max(across, m_initialAcross);
    m_shownRows = std::max(down, m_initialDown);
    ComputeSelection();
    update();
    MoveWindow();
    m_changed = true;
}

// Measures from the fixed edge to the work area's border, where GetFittingAcross takes the whole
// width. Growing left from x = 1627 with the border at 0 leaves 1628 pixels, so (1628 - 1 - 6) /
// 31 = 52 columns.
int CCellSizeCtl::RoomAcross() const
{
    const QRect work = m_screen.workArea;
    const bool growsLeft = m_direction == LeftDown || m_direction == LeftUp;
    const int width = growsLeft ? m_fixed.x() - work.left() + 1 : work.left() + work.width() - m_fixed.x();
    return std::min(m_maximumAcross, (width - m_gap.width() - 2 * FrameLine) / (m_gap.width() + m_box.width()));
}

int CCellSizeCtl::RoomDown() const
{
    const QRect work = m_screen.workArea;
    const bool growsUp = m_direction == RightUp || m_direction == LeftUp;
    const int height = growsUp ? m_fixed.y() - work.top() + 1 : work.top() + work.height() - m_fixed.y();
    return std::min(m_maximumDown, (height - m_gap.height() - 2 * FrameLine) / (m_gap.height() + m_box.height()));
}

// Subtracts the frame as well, so (0, 0) is the first pixel inside it.
QPoint CCellSizeCtl::ToClient(QPoint screen) const
{
    return screen - geometry().topLeft() - contentsRect().topLeft();
}

void CCellSizeCtl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = ToClient(event->globalPos());
    if (p == m_lastMouse)
        return;
    m_lastMouse = p;
    const QRect selection(ToClient(m_selection.topLeft()), m_selection.size());
    const int selLeft = selection.left();
    const int selTop = selection.top();
    // One past the last pixel, unlike QRect::right(); StepAlong counts from this edge.
    const int selRight = selLeft + selection.width();
    const int selBottom = selTop + selection.height();
    const int cellWidth = m_gap.width() + m_box.width();
    const int cellHeight = m_gap.height() + m_box.height();

    const bool rightward = m_direction == RightDown || m_direction == RightUp;
    const bool downward = m_direction == RightDown || m_direction == LeftDown;
    const int dc = StepAlong(p.x(), selLeft, selRight, cellWidth, rightward, m_reachedLastColumn);
    const int dr = StepAlong(p.y(), selTop, selBottom, cellHeight, downward, m_reachedLastRow);
    ResizeBy(dc, dr);
}

// Lets the release of this click close the pop-up even when the size was not changed.
void CCellSizeCtl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_changed = true;
}

// The release of the click that opened the pop-up does nothing.
void CCellSizeCtl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_changed)
        close();
}

// The arrows follow the screen, not the count: Left adds a column when the grid grows left and
// removes one otherwise.
void CCellSizeCtl::keyPressEvent(QKeyEvent* event)
{
    const bool growsLeft = m_direction == LeftDown || m_direction == LeftUp;
    const bool growsUp = m_direction == RightUp || m_direction == LeftUp;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Restored before close, which ends the loop in Track and hands the values to the caller.
        across = m_givenAcross;
        down = m_givenDown;
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return;
    case Qt::Key_Left:
        ResizeBy(growsLeft ? 1 : -1, 0);
        return;
    case Qt::Key_Right:
        ResizeBy(growsLeft ? -1 : 1, 0);
        return;
    case Qt::Key_Up:
        ResizeBy(0, growsUp ? 1 : -1);
        return;
    case Qt::Key_Down:
        ResizeBy(0, growsUp ? -1 : 1);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void CCellSizeCtl::closeEvent(QCloseEvent* event)
{
    QFrame::closeEvent(event);
    // Makes closed go out once for each opening, even if close is called again.
    if (!m_open)
        return;
    m_open = false;
    emit closed();
}

void CCellSizeCtl::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QFrame::paintEvent starts its own; a widget can
        // have only one active painter at a time.
        QPainter painter(this);
        const QRect client = contentsRect();
        painter.fillRect(client, palette().color(QPalette::Button));
        const QColor plain = palette().color(QPalette::Light);
        const bool growsLeft = m_direction == LeftDown || m_direction == LeftUp;
        const bool growsUp = m_direction == RightUp || m_direction == LeftUp;
        int y = client.top();
        for (int r = 0; r < m_shownRows; ++r) {
            y += m_gap.height();
            int x = client.left();
            for (int c = 0; c < m_shownColumns; ++c) {
                x += m_gap.width();
                // Selected cells are counted from the fixed side: growing left with 5 columns
                // shown and 3 selected, columns 2 to 4 are filled.
                const bool column = growsLeft ? c >= m_shownColumns - across : c < across;
                const bool row = growsUp ? r >= m_shownRows - down : r < down;
                painter.fillRect(QRect(x, y, m_box.width(), m_box.height()), column && row ? SelectedColour : plain);
                x += m_box.width();
            }
            y += m_box.height();
        }
    }
    QFrame::paintEvent(event);
}
