/*
 * Lays out, scrolls and hit-tests a grid whose leading rows and columns stay fixed, and routes its
 * clipboard commands, drops and colours. Both axes share one set of helpers, chosen by orientation
 * and fed by running totals of the line sizes. A change of layout only marks those totals stale,
 * and the next geometry query rebuilds them. The scroll bars count pixels, yet the view starts at
 * a whole line, so cell positions derive from the first visible line and not from the bar's value.
 * While drawing is off, layout work is put off until SetRedraw turns it on again.
 */
#include "controls/gridctrl.h"

#include "controls/dialogmetrics.h"
#include "controls/dialogunits.h"
#include "controls/titletip.h"
#include "foundation/myexception.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

CGridCtrl::CGridCtrl(QWidget* parent, int id)
    : QAbstractScrollArea(parent), m_wheelLines(QApplication::wheelScrollLines()), m_id(id)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    // Qt no longer clears the background before a paint, so the painting code has to cover every
    // pixel of the region it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A nominal step. OnScrollAction replaces it with the size of a real row or column each time a
    // single step is triggered.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(Qt::Horizontal, action); });
    m_autoScroll.setInterval(m_autoScrollInterval);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] { RunCommand([this] { OnAutoScroll(); }); });
    SetGridFont(QApplication::font());
    if (m_titleTips) {
        m_titleTip = new CTitleTip;
        m_titleTip->Create(viewport());
    }
}

CGridCtrl::~CGridCtrl()
{
    // Drawing goes off first, so that closing the editor below cannot trigger layout or repaint
    // work on a grid that is being destroyed.
    m_allowDraw = false;
    m_autoScroll.stop();
    // The owner hears nothing more, and an editor closed now reports to nobody.
    blockSignals(true);
    if (m_editor) {
        // Blocking signals silences only what the grid itself emits, so the editor's connections
        // to the grid have to be cut separately before it is deleted.
        m_editor->disconnect(this);
        delete m_editor.data();
    }
    delete m_titleTip;
}

// --- Fonts and metrics ---------------------------------------------------------------------

void CGridCtrl::SetGridFont(const QFont& font)
{
    // The core gets the font before the widget does, because setFont may deliver a FontChange to
    // changeEvent at once. The direct UpdateMetrics call is still needed, since setting an equal
    // font raises no such event.
    SetCoreFont(font);
    setFont(font);
    UpdateMetrics();
}

// Derives the margin and the default cell size from the core font, so it has to run after
// SetCoreFont. With an average character of 7 pixels and a space of 4, the default width is 16 * 7
// + 2 * 4 = 120. Columns and rows that already have a size are not touched here.
void CGridCtrl::UpdateMetrics()
{
    const QFontMetrics metrics(GetFont());
    m_margin = metrics.horizontalAdvance(QLatin1Char(' '));
    m_defaultColumnWidth = 16 * metrics.averageCharWidth() + 2 * m_margin;
    m_defaultRowHeight = metrics.height() + metrics.leading() + GetDialogBaseUnits().y * 3 / 8;
}

void CGridCtrl::SetImageList(const QVector<QPixmap>& images)
{
    m_images = images;
    Repaint();
}

// --- Drawing switches and redraws ----------------------------------------------------------

bool CGridCtrl::SetRedraw(bool allow, bool resetScrollBars)
{
    // The earlier state is returned so that a caller can switch drawing off, work, and put back
    // what it found, which keeps nested use correct.
    const bool previous = m_allowDraw;
    m_allowDraw = allow;
    // Only the step from off to on catches up on the work skipped meanwhile. Passing true when
    // drawing is already on does nothing.
    if (allow && !previous) {
        m_offsetsDirty = true;
        if (resetScrollBars) {
            ApplyColumnFitGuarded();
            ResetScrollBars();
        }
        viewport()->update();
    }
    return previous;
}

void CGridCtrl::RedrawCell(int row, int column)
{
    InvalidateCell(row, column);
}

// Asks for a repaint of the row and returns true only if IsCellVisible holds for each of its
// cells, so one column scrolled out of view is enough for false.
bool CGridCtrl::RedrawRow(int row)
{
    if (!m_allowDraw || row < 0 || row >= GetRowCount(true))
        return false;
    bool all = true;
    for (int column = 0; column < GetColumnCount(); ++column)
        all = IsCellVisible(row, column) && all;
    InvalidateRow(row);
    return all;
}

void CGridCtrl::InvalidateCell(int row, int column)
{
    if (!m_allowDraw)
        return;
    // With stale totals the cell's old place on screen is unknown, so one rectangle could miss
    // pixels that need repainting.
    if (m_offsetsDirty) {
        viewport()->update();
        return;
    }
    QRect rect;
    if (IsCellVisible(row, column) && GetCellRect(row, column, &rect))
        viewport()->update(rect.adjusted(0, 0, 1, 1));
}

void CGridCtrl::InvalidateRow(int row)
{
    if (!m_allowDraw || row < 0 || row >= GetRowCount(true))
        return;
    if (m_offsetsDirty) {
        viewport()->update();
        return;
    }
    QRect rect;
    if (GetCellRect(row, 0, &rect))
        viewport()->update(QRect(0, rect.top(), viewport()->width(), rect.height() + 1));
}

// For changes that can alter the total size. The totals are marked stale even while drawing is
// off, and SetRedraw does the rest later. Columns are fitted before the scroll bars are set,
// because the ranges depend on the fitted widths.
void CGridCtrl::LayoutChanged()
{
    m_offsetsDirty = true;
    if (!m_allowDraw)
        return;
    ApplyColumnFitGuarded();
    ResetScrollBars();
    viewport()->update();
}

// Unlike LayoutChanged, this neither refits the columns nor sets the scroll ranges again.
void CGridCtrl::Repaint()
{
    // Rows may have moved with their heights.
    m_offsetsDirty = true;
    if (m_allowDraw)
        viewport()->update();
}

void CGridCtrl::ScrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void CGridCtrl::PassNotify(const GridNotify& notify)
{
    emit Notify(notify);
}

// --- Geometry ------------------------------------------------------------------------------

int CGridCtrl::LineCount(Qt::Orientation along) const
{
    return along == Qt::Vertical ? GetRowCount(true) : GetColumnCount();
}

int CGridCtrl::FixedLineCount(Qt::Orientation along) const
{
    return along == Qt::Vertical ? GetFixedRowCount() : GetFixedColumnCount();
}

int CGridCtrl::LineSize(Qt::Orientation along, int index) const
{
    return along == Qt::Vertical ? GetRowHeight(index) : GetColumnWidth(index);
}

int CGridCtrl::ViewExtent(Qt::Orientation along) const
{
    return along == Qt::Vertical ? viewport()->height() : viewport()->width();
}

QScrollBar* CGridCtrl::ScrollBar(Qt::Orientation along) const
{
    return along == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

std::vector<long long>& CGridCtrl::LineStarts(Qt::Orientation along) const
{
    return along == Qt::Vertical ? m_rowStarts : m_columnStarts;
}

// Entry i of the totals is the distance from the first scrolling line to line fixed + i, and one
// extra entry at the end holds the full length. Scrolling heights of 20, 0 and 30 give 0, 20, 20,
// 50. With no scrolling lines the single 0 remains, so back() stays valid. One flag covers both
// axes, so they are rebuilt together.
void CGridCtrl::RebuildOffsets() const
{
    if (!m_offsetsDirty)
        return;
    for (const Qt::Orientation along : {Qt::Vertical, Qt::Horizontal}) {
        const int count = LineCount(along);
        const int fixed = FixedLineCount(along);
        std::vector<long long>& starts = LineStarts(along);
        starts.assign(size_t(std::max(0, count - fixed)) + 1, 0);
        for (int index = fixed; index < count; ++index)
            starts[index - fixed + 1] = starts[index - fixed] + LineSize(along, index);
    }
    m_offsetsDirty = false;
}

// Turns a pixel position into a line index, rounding up to the next line start and then passing
// over hidden lines. With heights 20, 0 and 30 and the bar at 10, the search lands on the hidden
// second line and the result is the third. The last line is the limit, and the line count is
// returned when nothing scrolls.
int CGridCtrl::FirstVisible(Qt::Orientation along) const
{
    RebuildOffsets();
    const std::vector<long long>& starts = LineStarts(along);
    const int fixed = FixedLineCount(along);
    const int count = LineCount(along);
    const int n = count - fixed;
    if (n <= 0)
        return count;
    // The first one whose start reaches the scroll position.
    const long long position = ScrollBar(along)->value();
    int index = int(std::lower_bound(starts.begin(), starts.end() - 1, position) - starts.begin());
    index = std::min(index, n - 1);
    while (index < n - 1 && LineSize(along, fixed + index) == 0)
        ++index;
    return fixed + index;
}

// Walks down from the given line until the viewport is full, so a line that is cut off at the edge
// still counts. The result is -1 when there are no lines at all.
int CGridCtrl::LastVisible(Qt::Orientation along, int first) const
{
    const int count = LineCount(along);
    const int extent = ViewExtent(along);
    int last = first;
    for (int index = first, at = FixedExtent(along); index < count && at < extent; ++index) {
        last = index;
        at += LineSize(along, index);
    }
    return std::min(last, count - 1);
}

GridCellId CGridCtrl::GetTopleftNonFixedCell() const
{
    return {FirstVisible(Qt::Vertical), FirstVisible(Qt::Horizontal)};
}

int CGridCtrl::FixedExtent(Qt::Orientation along) const
{
    int extent = 0;
    for (int index = 0; index < FixedLineCount(along); ++index)
        extent += LineSize(along, index);
    return extent;
}

int CGridCtrl::GetFixedRowHeight() const
{
    return FixedExtent(Qt::Vertical);
}

int CGridCtrl::GetFixedColumnWidth() const
{
    return FixedExtent(Qt::Horizontal);
}

// The sum is 64-bit because many rows can add up to more pixels than an int holds.
long long CGridCtrl::VirtualExtent(Qt::Orientation along) const
{
    RebuildOffsets();
    return FixedExtent(along) + LineStarts(along).back();
}

long long CGridCtrl::GetVirtualHeight() const
{
    return VirtualExtent(Qt::Vertical);
}

long long CGridCtrl::GetVirtualWidth() const
{
    return VirtualExtent(Qt::Horizontal);
}

// Gives the viewport coordinate of a line. Scrolling lines are measured from the first visible
// one, which sits right after the fixed part. With a fixed extent of 25, scrolling heights of 20
// and 30 and the bar at 10, the second scrolling line is first and starts at 25 + 20 - 20 = 25.
int CGridCtrl::LineStart(Qt::Orientation along, int index) const
{
    const int fixed = FixedLineCount(along);
    if (index < fixed) {
        int start = 0;
        for (int each = 0; each < index; ++each)
            start += LineSize(along, each);
        return start;
    }
    const int first = FirstVisible(along);
    // FirstVisible has just rebuilt the totals if they were stale, so they can be read directly
    // here.
    const std::vector<long long>& starts = LineStarts(along);
    return int(FixedExtent(along) + starts[index - fixed] - starts[first - fixed]);
}

bool CGridCtrl::GetCellRect(int row, int column, QRect* rect) const
{
    if (!IsValid(row, column))
        return false;
    const GridCellId topLeft = GetTopleftNonFixedCell();
    // Lines scrolled off above or to the left would get coordinates inside or before the fixed
    // part, so they are refused. Cells beyond the right or bottom edge still get a rectangle, and
    // callers have to check for that.
    if ((row >= GetFixedRowCount() && row < topLeft.row) || (column >= GetFixedColumnCount() && column < topLeft.column))
        return false;
    *rect = QRect(LineStart(Qt::Horizontal, column), LineStart(Qt::Vertical, row), GetColumnWidth(column),
                  GetRowHeight(row));
    return true;
}

// The bottom edge may overrun the viewport by a fifth of the default height, or by a quarter of
// the vertical dialog base unit when there is no default. With a default of 20 and a viewport 200
// high, a bottom of 204 still passes. On the right, it is enough that the cell starts inside.
bool CGridCtrl::IsCellVisible(int row, int column) const
{
    QRect rect;
    if (!GetCellRect(row, column, &rect))
        return false;
    const int height = viewport()->height();
    const int tolerance = GetDefCellHeight() > 0 ? GetDefCellHeight() / 5 : GetDialogBaseUnits().y * 2 / 8;
    return rect.left() < viewport()->width() && rect.top() < height && rect.bottom() <= height + tolerance;
}

GridCellRange CGridCtrl::GetVisibleNonFixedCellRange() const
{
    const GridCellId topLeft = GetTopleftNonFixedCell();
    return {topLeft.row, topLeft.column, LastVisible(Qt::Vertical, topLeft.row),
            LastVisible(Qt::Horizontal, topLeft.column)};
}

namespace {

// The index along one axis: a fixed part walked from 0, then the scrolled part from its
// first visible index. A size-0 line counts as hit within `zone` pixels after it when nothing
// else is.
template <class SizeOf>
int HitAlong(int position, int fixed, int first, int count, int fixedExtent, int zone, SizeOf sizeOf)
{
    if (position < 0)
        return -1;
    const bool inFixed = position < fixedExtent;
    int start = inFixed ? 0 : fixedExtent;
    const int to = inFixed ? fixed : count;
    int hidden = -1;
    for (int index = inFixed ? 0 : first; index < to; ++index) {
        const int size = sizeOf(index);
        // Testing the far edge is enough, because start moves on only when the position lies at or
        // past the line's end and so never overtakes it. With sizes 50 and 40, position 60 fails
        // against 50 and then matches the second line, which ends at 90.
        if (size > 0 && position < start + size)
            return index;
        if (size == 0 && hidden < 0 && position >= start && position < start + zone)
            hidden = index;
        start += size;
        if (start > position + zone)
            break;
    }
    return hidden;
}

} // namespace

GridCellId CGridCtrl::GetCellFromPt(const QPoint& point, bool allowFixed) const
{
    const GridCellId topLeft = GetTopleftNonFixedCell();
    const auto hit = [&](Qt::Orientation along, int position, int first) {
        return HitAlong(position, FixedLineCount(along), first, LineCount(along), FixedExtent(along), m_resizeZone,
                        [&](int index) { return LineSize(along, index); });
    };
    const int column = hit(Qt::Horizontal, point.x(), topLeft.column);
    const int row = hit(Qt::Vertical, point.y(), topLeft.row);
    // A miss on one axis still reports the index found on the other, so callers must check both
    // values before using the result as a cell.
    if (row < 0 || column < 0)
        return {row, column};
    if (!allowFixed && IsCellFixed(row, column))
        return {};
    return {row, column};
}

// --- Scrolling -----------------------------------------------------------------------------

void CGridCtrl::ResetScrollBars()
{
    for (const Qt::Orientation along : {Qt::Vertical, Qt::Horizontal}) {
        // The fixed lines never scroll, so they are left out of both the content and the page.
        // Content of 500 and a page of 200 give a range of 0 to 300. At the maximum, FirstVisible
        // rounds up to a line start, so the last line can be seen whole if it fits the page.
        const long long content = VirtualExtent(along) - FixedExtent(along);
        const int page = std::max(0, ViewExtent(along) - FixedExtent(along));
        QScrollBar* bar = ScrollBar(along);
        bar->setPageStep(std::max(1, page));
        bar->setRange(0, page < content ? int(content - page) : 0);
    }
}

// Going forward, the step is the size of the first visible line, which moves exactly that line
// out. Going back, it is the size of the nearest line above that is not hidden, or 0 when there is
// none.
int CGridCtrl::LineStep(Qt::Orientation orientation, bool forward) const
{
    const int fixed = FixedLineCount(orientation);
    int index = FirstVisible(orientation);
    if (forward)
        return std::max(0, LineSize(orientation, index));
    for (--index; index >= fixed; --index)
        if (LineSize(orientation, index) > 0)
            return LineSize(orientation, index);
    return 0;
}

void CGridCtrl::OnScrollAction(Qt::Orientation orientation, int action)
{
    QScrollBar* bar = ScrollBar(orientation);
    if (action == QAbstractSlider::SliderSingleStepAdd)
        bar->setSliderPosition(bar->value() + LineStep(orientation, true));
    else if (action == QAbstractSlider::SliderSingleStepSub)
        bar->setSliderPosition(bar->value() - LineStep(orientation, false));
}

void CGridCtrl::ScrollLines(Qt::Orientation orientation, int lines)
{
    QScrollBar* bar = ScrollBar(orientation);
    // The steps go one at a time because each is measured from the line that is first at that
    // moment, and lines may differ in size.
    for (int i = 0; i < std::abs(lines); ++i)
        bar->triggerAction(lines > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

void CGridCtrl::ScrollPage(Qt::Orientation orientation, int pages)
{
    QScrollBar* bar = ScrollBar(orientation);
    for (int i = 0; i < std::abs(pages); ++i)
        bar->triggerAction(pages > 0 ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
}

void CGridCtrl::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The editor was placed for the old scroll position, so the edit is ended before the cells
    // move.
    if (m_editor && m_editor->hasFocus())
        EndEditing();
    if (m_titleTip)
        m_titleTip->Hide();
    // Everything is repainted instead of shifting the old pixels, since the view moves by whole
    // lines and the shift may differ from the bar's change.
    viewport()->update();
}

// Scrolls by the least number of whole lines that shows the cell. A negative column means that
// only the row matters. Positions are limited by the ranges that ResetScrollBars last set.
void CGridCtrl::EnsureVisible(int row, int column)
{
    if (!IsValid(row, column < 0 ? 0 : column))
        return;
    RebuildOffsets();
    const auto bring = [this](Qt::Orientation along, int index) {
        const int fixed = FixedLineCount(along);
        if (index < fixed)
            return;
        const std::vector<long long>& starts = LineStarts(along);
        const int page = ViewExtent(along) - FixedExtent(along);
        QScrollBar* bar = ScrollBar(along);
        const long long start = starts[index - fixed];
        const long long end = starts[index - fixed + 1];
        long long position = bar->value();
        // This is the line start that the view really shows for the bar's value, found with the
        // same rounding as in FirstVisible. Comparing against the raw value would misjudge lines
        // when the bar stands between two starts.
        const long long top = starts[std::min<size_t>(std::lower_bound(starts.begin(), starts.end() - 1, position) - starts.begin(),
                                                      starts.size() - 1)];
        if (start < top) {
            position = start;
        } else if (end - top > page) {
            // The first line start from which the whole line fits, or the line itself.
            const long long wanted = std::min(start, end - page);
            position = *std::lower_bound(starts.begin(), starts.end(), wanted);
        } else {
            return;
        }
        bar->setValue(int(std::min<long long>(position, bar->maximum())));
    };
    bring(Qt::Vertical, row);
    if (column >= 0)
        bring(Qt::Horizontal, column);
}

void CGridCtrl::resizeEvent(QResizeEvent* event)
{
    // The fit may change column widths, so it has to come before the scroll ranges are computed
    // from them.
    QAbstractScrollArea::resizeEvent(event);
    EndEditing();
    ApplyColumnFitGuarded();
    ResetScrollBars();
}

void CGridCtrl::ApplyColumnFitGuarded()
{
    // LayoutChanged also ends up here, so the flag stops a width change made during the fit from
    // starting another fit. Mode 0 turns fitting off.
    if (m_fitting || m_columnFitMode == 0)
        return;
    m_fitting = true;
    FitColumns(viewport()->width());
    m_offsetsDirty = true;
    m_fitting = false;
}

// --- Sizes to content ----------------------------------------------------------------------

QSize CGridCtrl::GetCellExtent(int row, int column) const
{
    const CGridCell* cell = GetCell(row, column);
    // The empty size is -1 by -1, so it loses to any minimum of zero or more when the auto-size
    // methods take the maximum.
    if (!cell)
        return QSize();
    QFont font = cell->font;
    // Fixed cells are measured in a heavier weight, which makes their text wider than the cell's
    // own font would suggest.
    if (IsCellFixed(row, column))
        font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QSize box = GridCheckBoxSize();
    const QRect text = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, cell->text);
    // The check box size is a lower limit for every cell, even one without a box. With text 40 by
    // 14, a box of 13 by 13 and a margin of 4, a plain cell needs 48 by 22. A check or expand cell
    // adds the box again and needs 61 by 35.
    int width = std::max(text.width(), box.width()) + 2 * m_margin;
    int height = std::max(text.height(), box.height()) + 2 * m_margin;
    if (cell->type == GVT_CHECKBOX || cell->type == GVT_EXPANDBOX) {
        width += box.width();
        height += box.height();
    }
    if (cell->image >= 0 && cell->image < m_images.size()) {
        width += m_margin + m_images.at(cell->image).width();
        height = std::max(height, m_images.at(cell->image).height());
    }
    return {width, height};
}

// Measures the column's cell in every row, fixed ones included, so the cost grows with the row
// count. The widest cell or the minimum wins, plus 2 pixels.
bool CGridCtrl::AutoSizeColumn(int column, int minimum)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    int width = minimum;
    for (int row = 0; row < GetRowCount(true); ++row)
        width = std::max(width, GetCellExtent(row, column).width());
    return SetColumnWidth(column, width + 2);
}

void CGridCtrl::AutoSizeColumns()
{
    for (int column = 0; column < GetColumnCount(); ++column)
        AutoSizeColumn(column);
}

bool CGridCtrl::AutoSizeRow(int row, int minimum)
{
    if (row < 0 || row >= GetRowCount(true))
        return false;
    int height = minimum;
    for (int column = 0; column < GetColumnCount(); ++column)
        height = std::max(height, GetCellExtent(row, column).height());
    return SetRowHeight(row, height + 2);
}

// --- Edit commands -------------------------------------------------------------------------

void CGridCtrl::SetClipboardOps(CClipboardOps* ops)
{
    // Takes ownership of the handler and lets go of the previous one. Null brings back the
    // built-in commands.
    m_clipboardOps.reset(ops);
}

// True means that a handler is installed and was called, not that it changed anything. The
// built-in path, including its check of m_editable, is then skipped.
bool CGridCtrl::HandedToClipboardOps(void (CClipboardOps::*command)(CGridCtrl*))
{
    if (!m_clipboardOps)
        return false;
    (m_clipboardOps.get()->*command)(this);
    return true;
}

void CGridCtrl::OnEditCopy()
{
    if (HandedToClipboardOps(&CClipboardOps::Copy))
        return;
    if (QMimeData* data = CopyTextFromGrid())
        QApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::OnEditCut()
{
    if (HandedToClipboardOps(&CClipboardOps::Cut))
        return;
    if (!m_editable)
        return;
    if (QMimeData* data = CopyTextFromGrid()) {
        // The text reaches the clipboard before the cells are emptied, and without copied data
        // nothing is cut.
        QApplication::clipboard()->setMimeData(data);
        CutSelectedText();
    }
}

void CGridCtrl::OnEditPaste()
{
    if (HandedToClipboardOps(&CClipboardOps::Paste))
        return;
    if (!m_editable)
        return;
    // The paste starts at the top left of the selection, else at the focus cell, else at the first
    // visible scrolling cell.
    GridCellId start = GetSelectedCellRange().TopLeft();
    if (!IsValid(start))
        start = GetFocusCell();
    if (!IsValid(start)) {
        const GridCellRange visible = GetVisibleNonFixedCellRange();
        start = visible.TopLeft();
    }
    PasteTextToGrid(start.row, start.column, QApplication::clipboard()->mimeData());
}

void CGridCtrl::OnEditSelectAll()
{
    SelectAll(true);
}

bool CGridCtrl::OnUpdateEditCopy()
{
    return m_clipboardOps ? m_clipboardOps->OnUpdateCopy(this) : GetSelectedCount() > 0;
}

bool CGridCtrl::OnUpdateEditCut()
{
    return m_clipboardOps ? m_clipboardOps->OnUpdateCut(this) : m_editable && GetSelectedCount() > 0;
}

bool CGridCtrl::OnUpdateEditPaste()
{
    if (m_clipboardOps)
        return m_clipboardOps->OnUpdatePaste(this);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return IsCellEditable(GetFocusCell()) && data && data->hasText();
}

// The result tells whether the id belongs to the grid, so it is true even when the command found
// nothing to do.
bool CGridCtrl::OnCommand(int id)
{
    switch (id) {
    case kIdEditCopy:
        return RunCommand([this] { OnEditCopy(); }), true;
    case kIdEditCut:
        return RunCommand([this] { OnEditCut(); }), true;
    case kIdEditPaste:
        return RunCommand([this] { OnEditPaste(); }), true;
    case kIdEditSelectAll:
        return RunCommand([this] { OnEditSelectAll(); }), true;
    default:
        return false;
    }
}

// An empty result means that the id is not the grid's, while false means that the command is known
// but currently disabled.
std::optional<bool> CGridCtrl::OnUpdateCommand(int id)
{
    switch (id) {
    case kIdEditCopy:
        return OnUpdateEditCopy();
    case kIdEditCut:
        return OnUpdateEditCut();
    case kIdEditPaste:
        return OnUpdateEditPaste();
    case kIdEditSelectAll:
        return m_allowSelection;
    default:
        return std::nullopt;
    }
}

// --- Drag and drop -------------------------------------------------------------------------

void CGridCtrl::SetDropCell(GridCellId cell)
{
    if (cell == m_dropCell)
        return;
    if (CGridCell* old = GetCell(m_dropCell.row, m_dropCell.column)) {
        old->state &= ~GVIS_DROPHILITED;
        InvalidateCell(m_dropCell.row, m_dropCell.column);
    }
    m_dropCell = cell;
    if (CGridCell* now = GetCell(cell.row, cell.column)) {
        now->state |= GVIS_DROPHILITED;
        InvalidateCell(cell.row, cell.column);
    }
}

void CGridCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted so that the moves follow; each move says whether the cell under it takes text.
    if (m_dragAndDrop && event->mimeData()->hasText())
        event->accept();
    else
        event->ignore();
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_dragAndDrop || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const GridCellId cell = GetCellFromPt(event->pos(), false);
    if (!IsValid(cell)) {
        SetDropCell({});
        event->ignore();
        return;
    }
    if (!IsCellEditable(cell)) {
        event->ignore();
        return;
    }
    SetDropCell(cell);
    event->setDropAction(event->keyboardModifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropCell({});
    event->accept();
}

void CGridCtrl::dropEvent(QDropEvent* event)
{
    // Copied first because SetDropCell below resets the member. The target is the cell that the
    // last accepted move marked, not one worked out again from the drop position.
    const GridCellId cell = m_dropCell;
    if (!m_dragAndDrop || !IsCellEditable(cell)) {
        SetDropCell({});
        event->ignore();
        return;
    }
    m_mouseMode = MouseMode::None;
    SetDropCell({});
    RunCommand([&] { PasteTextToGrid(cell.row, cell.column, event->mimeData()); });
    // The action tells the drag source what became of its data: a move by default, a copy while
    // Control is held.
    event->setDropAction(event->keyboardModifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

// --- Events --------------------------------------------------------------------------------

bool CGridCtrl::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The grid answers the left button only.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            event->ignore();
            return false;
        }
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CGridCtrl::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    InvalidateCell(GetFocusCell().row, GetFocusCell().column);
}

void CGridCtrl::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateCell(GetFocusCell().row, GetFocusCell().column);
}

void CGridCtrl::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // This also catches fonts that arrive without SetGridFont, such as one inherited from the
        // parent, and keeps the core and the metrics in step with the widget.
        SetCoreFont(font());
        UpdateMetrics();
    }
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::FontChange)
        viewport()->update();
}

// --- Colours -------------------------------------------------------------------------------

QColor CGridCtrl::ColourOf(uint32_t colourRef)
{
    // Red is in the lowest byte, then green, then blue, and the top byte is ignored. For example,
    // 0x00FF8040 gives red 64, green 128 and blue 255.
    return QColor(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

QColor CGridCtrl::GetTextColour() const
{
    // The Inactive group is never chosen, so the text keeps its colour when the window loses
    // activation.
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
}

QColor CGridCtrl::GetTextBkColour() const
{
    return isEnabled() ? palette().color(QPalette::Active, QPalette::Base) : palette().color(QPalette::Button);
}

QColor CGridCtrl::GetFixedTextColour() const
{
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

QColor CGridCtrl::GetFixedBkColour() const
{
    return palette().color(QPalette::Button);
}

QColor CGridCtrl::GetGridLineColour() const
{
    return palette().color(QPalette::Button);
}
