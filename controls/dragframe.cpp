#include "controls/dragframe.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <tuple>

namespace {

constexpr int kHandleSize = 7;

// Segments of one direction, keyed by their row (or column) and their start along it.
struct Axis {
    bool horizontal;
    int at(const CDragFrame::LINE& line) const { return horizontal ? line.y1 : line.x1; }
    int from(const CDragFrame::LINE& line) const { return horizontal ? line.x1 : line.y1; }
    int to(const CDragFrame::LINE& line) const { return horizontal ? line.x2 : line.y2; }
    void setFrom(CDragFrame::LINE& line, int value) const { (horizontal ? line.x1 : line.y1) = value; }
    void setTo(CDragFrame::LINE& line, int value) const { (horizontal ? line.x2 : line.y2) = value; }
    CDragFrame::LINE make(int at, int a, int b) const
    {
        return horizontal ? CDragFrame::LINE{a, at, b, at} : CDragFrame::LINE{at, a, at, b};
    }
};

// Merges the span [a, b) at a row (or column) into the sorted segments: a segment it touches
// or overlaps grows to the union and swallows the following ones it now reaches; otherwise
// the span goes in at its sorted place.
void Merge(std::vector<CDragFrame::LINE>& lines, Axis axis, int at, int a, int b)
{
    auto it = std::find_if(lines.begin(), lines.end(), [&](const CDragFrame::LINE& line) {
        return axis.at(line) == at && axis.from(line) <= b && axis.to(line) >= a;
    });
    if (it == lines.end()) {
        const auto place = std::find_if(lines.begin(), lines.end(), [&](const CDragFrame::LINE& line) {
            return std::make_tuple(axis.at(line), axis.from(line)) > std::make_tuple(at, a);
        });
        lines.insert(place, axis.make(at, a, b));
        return;
    }
    axis.setFrom(*it, std::min(axis.from(*it), a));
    axis.setTo(*it, std::max(axis.to(*it), b));
    auto next = it + 1;
    while (next != lines.end() && axis.at(*next) == at && axis.from(*next) <= axis.to(*it)) {
        axis.setTo(*it, std::max(axis.to(*it), axis.to(*next)));
        next = lines.erase(next);
        it = next - 1;
    }
}

void MergeEdges(std::vector<CDragFrame::LINE>& rows, std::vector<CDragFrame::LINE>& columns, const QRect& r)
{
    const int left = r.x();
    const int top = r.y();
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    Merge(rows, Axis{true}, top, left, right);
    Merge(rows, Axis{true}, bottom - 1, left, right);
    Merge(columns, Axis{false}, left, top, bottom);
    Merge(columns, Axis{false}, right - 1, top, bottom);
}

QRect HandleAt(int left, int top)
{
    return QRect(left, top, kHandleSize, kHandleSize);
}

// Every pixel of each rectangle inverted once.
void Invert(QPainter& painter, const QRegion& region)
{
    for (const QRect& rect : region)
        painter.fillRect(rect, Qt::black);
}

} // namespace

void CDragFrame::AddRect(const QRect& rectangle)
{
    if (rectangle.isEmpty())
        return;
    m_rects.push_back(rectangle);
    Update();
}

void CDragFrame::RemoveRect(const QRect& rectangle)
{
    const auto it = std::find(m_rects.begin(), m_rects.end(), rectangle);
    if (it == m_rects.end())
        return;
    m_rects.erase(it);
    Update();
}

void CDragFrame::Clear()
{
    m_rects.clear();
    Update();
}

// The outline of the bounding rectangle and of every rectangle, each edge merged into the
// segments of its row or column.
void CDragFrame::Update()
{
    m_bounds = QRect();
    for (const QRect& rect : m_rects)
        m_bounds = m_bounds.isNull() ? rect : m_bounds.united(rect);

    std::vector<LINE> rows;
    std::vector<LINE> columns;
    if (!m_rects.empty())
        MergeEdges(rows, columns, m_bounds);
    for (const QRect& rect : m_rects)
        MergeEdges(rows, columns, rect);
    m_horizontalCount = int(rows.size());
    m_lines = std::move(rows);
    m_lines.insert(m_lines.end(), columns.begin(), columns.end());

    if (m_rects.empty()) {
        std::fill(std::begin(m_handles), std::end(m_handles), QRect());
        return;
    }
    // Each handle's box centred on its point, one pixel further in on the right and bottom
    // sides (handles 3 to 5 and 5 to 7).
    for (int code = 1; code <= 9; ++code) {
        const QPoint point = HandlePoint(m_bounds, code);
        const int inX = code >= 3 && code <= 5 ? 4 : 3;
        const int inY = code >= 5 && code <= 7 ? 4 : 3;
        m_handles[code - 1] = HandleAt(point.x() - inX, point.y() - inY);
    }
}

void CDragFrame::Draw(QPainter& painter) const
{
    if (m_rects.empty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Where a row and a column meet, the pixel is inverted once, not twice.
    QRegion outline;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const LINE& line = m_lines[size_t(i)];
        outline += i < m_horizontalCount ? QRect(line.x1, line.y1, line.x2 - line.x1, 1)
                                         : QRect(line.x1, line.y1, 1, line.y2 - line.y1);
    }
    Invert(painter, outline);
    for (int i = 0; i < 8; ++i) {
        const QRect& handle = m_handles[i];
        if (m_style == InvertedHandles)
            Invert(painter, QRegion(handle));
        else if (m_style == OutlinedHandles)
            Invert(painter, QRegion(handle) - QRegion(handle.adjusted(1, 1, -1, -1)));
    }
    painter.restore();
}

int CDragFrame::HitTestHandle(const QPoint& point) const
{
    if (m_rects.empty())
        return 0;
    for (int i = 0; i < 9; ++i)
        if (Contains(m_handles[i], point))
            return i + 1;
    return 0;
}

QPoint CDragFrame::HandlePoint(const QRect& rectangle, int code)
{
    const int left = rectangle.x();
    const int top = rectangle.y();
    const int right = rectangle.x() + rectangle.width();
    const int bottom = rectangle.y() + rectangle.height();
    const int mx = (left + right) / 2;
    const int my = (top + bottom) / 2;
    switch (code) {
    case 1: return QPoint(left, top);
    case 2: return QPoint(mx, top);
    case 3: return QPoint(right, top);
    case 4: return QPoint(right, my);
    case 5: return QPoint(right, bottom);
    case 6: return QPoint(mx, bottom);
    case 7: return QPoint(left, bottom);
    case 8: return QPoint(left, my);
    case 9: return QPoint(mx, my);
    default: return QPoint(0, 0);
    }
}

int CDragFrame::HitTestNinth(const QRect& rectangle, const QPoint& point)
{
    // Which third along one side: the remainder pixels go to the first and then the middle third.
    const auto third = [](int start, int length, int at) {
        const int part = length / 3;
        const int rest = length % 3;
        if (at < start + part + (rest == 2 ? 1 : 0))
            return 0;
        if (at < start + 2 * part + (rest > 0 ? 1 : 0))
            return 1;
        return 2;
    };
    static const int codes[3][3] = {{1, 2, 3}, {8, 9, 4}, {7, 6, 5}};
    const int column = third(rectangle.x(), rectangle.width(), point.x());
    const int row = third(rectangle.y(), rectangle.height(), point.y());
    return codes[row][column];
}

bool CDragFrame::Contains(const QRect& rectangle, const QPoint& point)
{
    return point.x() >= rectangle.x() && point.x() < rectangle.x() + rectangle.width() &&
           point.y() >= rectangle.y() && point.y() < rectangle.y() + rectangle.height();
}
