/*
 * Two kinds of splitter are implemented: a QSplitter that counts, sizes and saves its panes as
 * rows and columns, and an event filter that lets bars at plain positions be dragged over a
 * widget. For the second, a press hit-tests the sorted position lists and starts a drag, moves
 * only shift a tracking line, and the release writes the new position and posts a notice. The
 * widget's own painting has to call OnPaint for that line to show. The last function restores a
 * nested pair of QSplitters from the profile or from default shares.
 */
#include "controls/splitters.h"

#include "controls/dialogunits.h"
#include "platform/profile.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// A bar is taken by a coordinate less than this many pixels away.
constexpr int BarReach = 4;

// The rows and the columns as the saved state holds them: "Row0 Size", "Col0 Minumum"...
struct SplitterLines {
    const char* entryPrefix;
    int (CMySplitterWnd::*count)() const;
    void (CMySplitterWnd::*get)(int, int&, int&) const;
    void (CMySplitterWnd::*set)(int, int, int);
};
// The member pointers let LoadState and SaveState run one loop for both directions, rows before
// columns.
const SplitterLines kSplitterLines[] = {
    {"Row", &CMySplitterWnd::GetRowCount, &CMySplitterWnd::GetRowInfo, &CMySplitterWnd::SetRowInfo},
    {"Col", &CMySplitterWnd::GetColumnCount, &CMySplitterWnd::GetColumnInfo, &CMySplitterWnd::SetColumnInfo},
};

QString SizeEntry(const SplitterLines& lines, int i)
{
    return QLatin1String(lines.entryPrefix) + QString::number(i) + QLatin1String(" Size");
}

// The misspelling is the entry's stored name.
QString MinimumEntry(const SplitterLines& lines, int i)
{
    return QLatin1String(lines.entryPrefix) + QString::number(i) + QLatin1String(" Minumum");
}

QPoint LocalPosition(QWidget* window, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->pos();
    case QEvent::HoverMove:
        return static_cast<QHoverEvent*>(event)->pos();
    default:
        return window->mapFromGlobal(QCursor::pos());
    }
}

bool IsLeftButton(QEvent* event)
{
    return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The drag limits of one direction: the taken run may move between its neighbours (their
// positions included) and within the window.
void Limits(const QVector<int>& bars, SplitterHit hit, int extent, int& low, int& high)
{
    // Both stay -1 when no bar is taken. With bars at 100, 200 and 300 in a window 500 wide,
    // taking the middle one gives 100 ... 300 and taking the last gives 200 ... 500.
    low = high = -1;
    if (hit.first < 0)
        return;
    low = 0;
    high = extent;
    const int before = hit.first - 1;
    if (before >= 0)
        low = bars[before];
    const int after = (hit.last >= 0 ? hit.last : hit.first) + 1;
    if (after < bars.size())
        high = bars[after];
}

// With both limits at -1, the mark for no bar, a position of 50 comes out as -1.
int Clamp(int v, int low, int high)
{
    return v < low ? low : std::min(v, high);
}

// Of bars lying on top of each other, a move towards the start separates the first, a move
// towards the end the last. Answers whether the position changed.
bool MoveBar(QVector<int>& bars, SplitterHit hit, int to)
{
    if (hit.first < 0)
        return false;
    int moved = hit.first;
    // This keeps the list sorted: from 100, 100 a move to 150 gives 100, 150 and a move to 50
    // gives 50, 100.
    if (hit.last >= 0 && to >= bars[hit.first])
        moved = hit.last;
    if (bars[moved] == to)
        return false;
    bars[moved] = to;
    return true;
}

} // namespace

// --- CMySplitterWnd ---

CMySplitterWnd::CMySplitterWnd(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    connect(this, &QSplitter::splitterMoved, this, [this] { emit Notify(m_id, 1); });
}

// A vertical QSplitter stacks its panes as rows, a horizontal one sets them side by side as
// columns. Across its direction there is a single line, which the counts below give as 1.
bool CMySplitterWnd::Along(bool rows) const
{
    return rows == (orientation() == Qt::Vertical);
}

int CMySplitterWnd::GetRowCount() const
{
    return Along(true) ? count() : 1;
}

int CMySplitterWnd::GetColumnCount() const
{
    return Along(false) ? count() : 1;
}

void CMySplitterWnd::SetInfo(bool rows, int index, int ideal, int minimum)
{
    QVector<Info>& infos = rows ? m_rows : m_columns;
    if (index < 0 || index >= (rows ? GetRowCount() : GetColumnCount()))
        return;
    if (infos.size() <= index)
        infos.resize(index + 1);
    infos[index] = {ideal, minimum};
    // A size given for the last pane, or across the splitter, is only recorded.
    if (Along(rows) && index < count() - 1) {
        // As in a frame's splitter, the last pane takes what the others leave.
        QList<int> list = sizes();
        while (list.size() < count())
            list.append(0);
        int total = 0;
        for (int size : list)
            total += size;
        list[index] = std::max(0, ideal);
        int others = 0;
        for (int i = 0; i < list.size() - 1; ++i)
            others += list[i];
        // With sizes 100, 200, 300 and 150 wanted for the first, the last becomes 600 - (150 +
        // 200) = 250. A total of 0 leaves nothing to share out, so the last pane is not touched.
        if (total > 0)
            list.last() = std::max(0, total - others);
        setSizes(list);
    }
}

void CMySplitterWnd::GetInfo(bool rows, int index, int& current, int& minimum) const
{
    const QVector<Info>& infos = rows ? m_rows : m_columns;
    minimum = index >= 0 && index < infos.size() ? infos[index].minimum : 0;
    if (Along(rows)) {
        const QList<int> list = sizes();
        current = index >= 0 && index < list.size() ? list[index] : 0;
    } else {
        current = rows ? height() : width();
    }
}

void CMySplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    SetInfo(true, row, ideal, minimum);
}

void CMySplitterWnd::SetColumnInfo(int column, int ideal, int minimum)
{
    SetInfo(false, column, ideal, minimum);
}

void CMySplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    GetInfo(true, row, current, minimum);
}

void CMySplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const
{
    GetInfo(false, column, current, minimum);
}

void CMySplitterWnd::RecalcLayout()
{
    refresh();
    emit Notify(m_id, 1);
}

void CMySplitterWnd::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    emit Notify(m_id, 1);
}

// Loading stops at the first missing entry, but lines already set stay set, so on false the caller
// has to supply its own sizes, as RestoreFrameSplitters does. The line across counts too: two
// columns need entries for Row0, Col0 and Col1, six in all. A stored -1 counts as missing.
bool CMySplitterWnd::LoadState(const QString& section)
{
    for (const SplitterLines& lines : kSplitterLines) {
        for (int i = 0; i < (this->*lines.count)(); ++i) {
            const int size = GetProfileInt(section, SizeEntry(lines, i), -1);
            const int minimum = GetProfileInt(section, MinimumEntry(lines, i), -1);
            if (size == -1 || minimum == -1)
                return false;
            (this->*lines.set)(i, size, minimum);
        }
    }
    return true;
}

void CMySplitterWnd::SaveState(const QString& section) const
{
    for (const SplitterLines& lines : kSplitterLines) {
        for (int i = 0; i < (this->*lines.count)(); ++i) {
            // The current size is saved, not the one last asked for, together with the minimum as
            // it was set.
            int current = 0;
            int minimum = 0;
            (this->*lines.get)(i, current, minimum);
            WriteProfileInt(section, SizeEntry(lines, i), current);
            WriteProfileInt(section, MinimumEntry(lines, i), minimum);
        }
    }
}

// --- positions ---

int InsertSplitterPosition(QVector<int>& positions, int position)
{
    // The list has to be sorted already. An equal position goes after those present: 20 put into
    // 10, 20, 20, 30 gets index 3.
    const auto at = std::upper_bound(positions.begin(), positions.end(), position);
    const int index = int(at - positions.begin());
    positions.insert(index, position);
    return index;
}

// In a sorted list the bars within reach are neighbours, so first and last describe a run. With
// 100, 102, 200 a coordinate of 103 gives first 0 and last 1, while 200 gives first 2 and does not
// set last.
SplitterHit HitTestSplitterBars(const QVector<int>& positions, int coordinate)
{
    SplitterHit hit;
    for (int i = 0; i < positions.size(); ++i) {
        if (std::abs(positions[i] - coordinate) >= BarReach)
            continue;
        hit.first = i;
        for (int j = i + 1; j < positions.size() && std::abs(positions[j] - coordinate) < BarReach; ++j)
            hit.last = j;
        break;
    }
    return hit;
}

// --- CSplitter ---

CSplitter::CSplitter(unsigned message, QObject* parent) : QObject(parent), m_message(message) {}

CSplitter::~CSplitter()
{
    EndDrag(false);
}

// A running drag holds indexes into the lists, which an insertion could shift, so it is dropped
// first. Indexes returned earlier can likewise be out of step after a later insertion.
int CSplitter::AddRow(int position)
{
    EndDrag(false);
    return InsertSplitterPosition(m_rows, position);
}

int CSplitter::AddColumn(int position)
{
    EndDrag(false);
    return InsertSplitterPosition(m_columns, position);
}

void CSplitter::SetRows(const QVector<int>& positions)
{
    EndDrag(false);
    m_rows.clear();
    // Inserting one at a time sorts the input: 300, 100 is stored as 100, 300.
    for (int p : positions)
        InsertSplitterPosition(m_rows, p);
}

void CSplitter::SetColumns(const QVector<int>& positions)
{
    EndDrag(false);
    m_columns.clear();
    for (int p : positions)
        InsertSplitterPosition(m_columns, p);
}

void CSplitter::Attach(QWidget* window)
{
    // Without tracking, moves arrive only while a button is down, and the cursor would not change
    // over a bar.
    window->setMouseTracking(true);
    window->installEventFilter(this);
}

bool CSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType())
        return OnMessage(static_cast<QWidget*>(watched), event);
    return false;
}

bool CSplitter::OnMessage(QWidget* window, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The drag limits were taken from the old size, so the drag is given up.
        EndDrag(false);
        return false;
    case QEvent::HoverMove:
        SetCursorAt(window, LocalPosition(window, event));
        return false;
    case QEvent::MouseMove:
        if (!m_window) {
            SetCursorAt(window, LocalPosition(window, event));
            return false;
        } else {
            const QPoint p = LocalPosition(window, event);
            InvalidateTracking();
            m_x = Clamp(p.x(), m_lowX, m_highX);
            m_y = Clamp(p.y(), m_lowY, m_highY);
            ComputeTracking();
            InvalidateTracking();
            m_moved = true;
            return true;
        }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!IsLeftButton(event))
            return false;
        EndDrag(false);
        const QPoint p = LocalPosition(window, event);
        const SplitterHit columns = HitTestSplitterBars(m_columns, p.x());
        const SplitterHit rows = HitTestSplitterBars(m_rows, p.y());
        if (columns.first < 0 && rows.first < 0)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            BeginDrag(window, columns, rows, p.x(), p.y());
        } else {
            // The indexes are one-based, the row in the high word and the column in the low: row
            // index 0 and column index 1 give 1 * 65536 + 2 = 65538.
            const int column = columns.first + 1;
            const int row = rows.first + 1;
            Post(BarDoubleClicked, qintptr((row & 0xFFFF) << 16 | (column & 0xFFFF)));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!IsLeftButton(event))
            return false;
        // A release without a move applies nothing, so the first click of a double click leaves
        // the bars where they are.
        return EndDrag(m_moved);
    // The window stands for the mouse capture: losing it ends a drag unapplied.
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return EndDrag(false);
    default:
        return false;
    }
}

bool CSplitter::SetCursorAt(QWidget* window, QPoint position)
{
    SplitterHit columns = m_dragColumns;
    SplitterHit rows = m_dragRows;
    if (!m_window) {
        columns = HitTestSplitterBars(m_columns, position.x());
        rows = HitTestSplitterBars(m_rows, position.y());
    }
    Cursor wanted = NoCursor;
    if (columns.first >= 0 && rows.first >= 0)
        wanted = CrossCursor;
    else if (columns.first >= 0)
        wanted = ColumnCursor;
    else if (rows.first >= 0)
        wanted = RowCursor;

    if (wanted == m_cursor)
        return wanted != NoCursor;
    m_cursor = wanted;
    switch (wanted) {
    case CrossCursor:
        window->setCursor(Qt::SizeAllCursor);
        break;
    case ColumnCursor:
        window->setCursor(Qt::SplitHCursor);
        break;
    case RowCursor:
        window->setCursor(Qt::SplitVCursor);
        break;
    case NoCursor:
        window->unsetCursor();
        break;
    }
    return wanted != NoCursor;
}

void CSplitter::BeginDrag(QWidget* window, SplitterHit columns, SplitterHit rows, int x, int y)
{
    // This must come first, because it clears the drag fields that are filled below.
    EndDrag(false);
    const QRect client = window->rect();
    m_window = window;
    m_dragColumns = columns;
    m_dragRows = rows;
    Limits(m_columns, columns, client.width(), m_lowX, m_highX);
    Limits(m_rows, rows, client.height(), m_lowY, m_highY);
    m_x = Clamp(x, m_lowX, m_highX);
    m_y = Clamp(y, m_lowY, m_highY);
    ComputeTracking();
    InvalidateTracking();
    m_moved = false;
}

// The answer tells whether a drag was running, not whether a bar moved.
bool CSplitter::EndDrag(bool apply)
{
    if (!m_window)
        return false;
    bool changed = false;
    if (apply) {
        // The single | evaluates both sides; with || a moved column would keep the row from moving
        // when a crossing is dragged.
        changed = MoveBar(m_columns, m_dragColumns, m_x) | MoveBar(m_rows, m_dragRows, m_y);
    }
    // This needs m_window and the track rectangles, so it runs before they are cleared.
    InvalidateTracking();
    QWidget* window = m_window;
    m_window = nullptr;
    m_dragColumns = m_dragRows = SplitterHit();
    m_columnTrack = m_rowTrack = QRect();
    m_moved = false;
    if (changed) {
        window->update();
        Post(BarsMoved, 0);
    }
    return true;
}

void CSplitter::ComputeTracking()
{
    const QRect client = m_window->rect();
    // The line is two pixels wide, the position and the one before it: 120 covers 119 and 120. A
    // direction with no bar taken gets an empty rectangle, which InvalidateTracking and OnPaint
    // skip.
    m_columnTrack = m_dragColumns.first >= 0 ? QRect(m_x - 1, client.top(), 2, client.height()) : QRect();
    m_rowTrack = m_dragRows.first >= 0 ? QRect(client.left(), m_y - 1, client.width(), 2) : QRect();
}

// The lines are drawn by the host's painting (OnPaint); here their places are repainted.
void CSplitter::InvalidateTracking()
{
    if (!m_window)
        return;
    if (!m_columnTrack.isEmpty())
        m_window->update(m_columnTrack);
    if (!m_rowTrack.isEmpty())
        m_window->update(m_rowTrack);
}

void CSplitter::OnPaint(QWidget* window, QPainter& painter)
{
    if (!m_window || window != m_window)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::white, Qt::Dense4Pattern));
    // XOR works on what the window has already painted, so this belongs after its own drawing and
    // once per paint; a second pass would restore the pixels.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const QRect& track : {m_columnTrack, m_rowTrack}) {
        if (!track.isEmpty())
            painter.drawRect(track);
    }
    painter.restore();
}

// The call is queued, so receivers run from the event loop after the mouse handling has returned.
// With this object as context, Qt drops the call if the object is destroyed first.
void CSplitter::Post(quintptr wParam, qintptr lParam)
{
    QMetaObject::invokeMethod(
        this, [this, wParam, lParam] { emit Notify(m_message, wParam, lParam); }, Qt::QueuedConnection);
}

// The panes get their sizes here, before the splitters have laid out anything of their own.
void RestoreFrameSplitters(CMySplitterWnd& outer, CMySplitterWnd& inner, const QString& outerSection,
                           const QString& innerSection)
{
    const QSize client = outer.size();
    int left = client.width() / 3;
    if (outer.LoadState(outerSection)) {
        left = GetProfileInt(outerSection, QStringLiteral("Col0 Size"), left);
    } else {
        // This also runs after a load that stopped halfway and replaces the column values it had
        // set.
        outer.SetColumnInfo(0, left, DialogUnitsToPixelsX(50));
        outer.SetColumnInfo(1, 0, 0);
    }
    // The outer height serves for the inner splitter as well; 600 pixels give 400 for the upper
    // pane.
    int upper = client.height() * 2 / 3;
    if (inner.LoadState(innerSection)) {
        upper = GetProfileInt(innerSection, QStringLiteral("Row0 Size"), upper);
    } else {
        inner.SetRowInfo(0, upper, DialogUnitsToPixelsY(50));
        inner.SetRowInfo(1, 0, 0);
    }
    // With a width of 900, a handle of 5 and left at 300 the right pane gets 595. A saved size
    // larger than the window gives 0 here, not a negative number.
    outer.setSizes({left, std::max(0, client.width() - outer.handleWidth() - left)});
    inner.setSizes({upper, std::max(0, client.height() - inner.handleWidth() - upper)});
    outer.RecalcLayout();
}
