/*
 * Shows the four curves of a look-up table in a square plot and lets a left drag redraw the chosen
 * one. SetLUT fills m_table, a local copy of the curves, and painting and Level read only that
 * copy. A press or a drag goes through LevelsAt to DrawTo, which changes the copy, has WriteTable
 * send it to the table object and asks for a repaint. m_last links the mouse events of one drag.
 */
#include "document/ui/luteditctrl.h"

#include "platform/safearray.h"
#include "platform/variant.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLevels = 256;
constexpr int kCurves = 4;
constexpr int kMargin = 6;

const char* const kCurveNames[kCurves] = {"Master", "Red", "Green", "Blue"};
const QColor kCurveColours[kCurves] = {Qt::black, QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 220)};

void Identity(std::array<BYTE, 1024>& table)
{
    // Each curve is a run of 256 bytes, so curve 2, level 10 sits at index 522 and gets the value
    // 10.
    for (int curve = 0; curve < kCurves; ++curve)
        for (int level = 0; level < kLevels; ++level)
            table[curve * kLevels + level] = BYTE(level);
}

// The table as the object hands it out: 256 x 4 bytes, the level varying fastest.
bool ReadTable(ovuImage::ILookupTable& lut, std::array<BYTE, 1024>& table)
{
    VARIANT value;
    // Only an array of unsigned bytes is accepted. Every failure returns before the copy, so the
    // caller's table is still untouched and can be set to the identity.
    if (FAILED(lut.GetTable(&value)) || value.vt != (VT_ARRAY | VT_UI1) || !value.parray)
        return false;
    void* data = nullptr;
    if (SafeArrayAccessData(value.parray, &data) != S_OK)
        return false;
    std::memcpy(table.data(), data, table.size());
    SafeArrayUnaccessData(value.parray);
    return true;
}

} // namespace

CLUTEditCtrl::CLUTEditCtrl(QWidget* parent) : QWidget(parent), m_curve(new QComboBox(this))
{
    for (const char* name : kCurveNames)
        m_curve->addItem(tr(name));
    // The new index is not needed here: painting and drawing ask the combo box for the curve each
    // time, so a repaint is enough.
    connect(m_curve, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { update(); });
    Identity(m_table);
    setMinimumSize(120, 140);
    setMouseTracking(false);
}

void CLUTEditCtrl::SetLUT(const ovuImage::LookupTablePtr& lut)
{
    m_lut = lut;
    // Ends a drag in progress; otherwise the next move would draw a line from a point of the
    // previous table into the new one.
    m_last = QPoint(-1, -1);
    // The identity goes only into the local copy. The table object keeps its own curves until the
    // first stroke is written.
    if (!m_lut || !ReadTable(*m_lut, m_table))
        Identity(m_table);
    update();
}

int CLUTEditCtrl::GetCurve() const { return m_curve->currentIndex(); }

void CLUTEditCtrl::SetCurve(int curve) { m_curve->setCurrentIndex(std::clamp(curve, 0, kCurves - 1)); }

int CLUTEditCtrl::Level(int curve, int input) const
{
    // Out-of-range arguments take the nearest valid one: curve -1 reads the master curve and input
    // 300 reads level 255.
    return m_table[std::clamp(curve, 0, kCurves - 1) * kLevels + std::clamp(input, 0, kLevels - 1)];
}

QRect CLUTEditCtrl::PlotRect() const
{
    const int top = m_curve->geometry().bottom() + kMargin;
    // The square takes the smaller of the free width and the free height below the combo box, and
    // never goes negative in a tiny widget. With width 180, height 200 and top 29 the side is
    // min(168, 165) = 165.
    const int side = std::max(0, std::min(width() - 2 * kMargin, height() - top - kMargin));
    return QRect(kMargin, top, side, side);
}

QPoint CLUTEditCtrl::LevelsAt(const QPoint& point) const
{
    const QRect plot = PlotRect();
    // The scaling below divides by the side less one, so a plot under two pixels has no usable
    // scale.
    if (plot.width() < 2 || plot.height() < 2)
        return QPoint(0, 0);
    // The first pixel is level 0 and the last is 255. In a plot 165 wide starting at 6, x = 88
    // gives 82 * 255 / 164 = 127. The output counts up from the bottom edge because widget y grows
    // downwards.
    const int input = (point.x() - plot.left()) * (kLevels - 1) / (plot.width() - 1);
    const int output = (plot.bottom() - point.y()) * (kLevels - 1) / (plot.height() - 1);
    return QPoint(std::clamp(input, 0, kLevels - 1), std::clamp(output, 0, kLevels - 1));
}

// Every input level between the last point and this one takes the straight line between
// them, so a quick drag leaves no gaps.
void CLUTEditCtrl::DrawTo(const QPoint& levels)
{
    const int curve = GetCurve();
    // The first point of a drag has no predecessor, so the line starts and ends at it and sets a
    // single input level.
    const QPoint from = m_last.x() < 0 ? levels : m_last;
    const int first = std::min(from.x(), levels.x());
    const int last = std::max(from.x(), levels.x());
    for (int input = first; input <= last; ++input) {
        int output = levels.y();
        // A purely vertical move keeps the new output and avoids a division by zero. Otherwise the
        // line is interpolated: from (10, 100) to (14, 120), input 12 gets 100 + 20 * 2 / 4 = 110.
        // Dragging back gives the same, as the signs cancel.
        if (last != first)
            output = from.y() + (levels.y() - from.y()) * (input - from.x()) / (levels.x() - from.x());
        m_table[curve * kLevels + input] = BYTE(std::clamp(output, 0, kLevels - 1));
    }
    m_last = levels;
    WriteTable();
    update();
}

void CLUTEditCtrl::WriteTable()
{
    if (!m_lut)
        return;
    // The first dimension of a SAFEARRAY varies fastest in memory, so 256 levels by 4 curves
    // matches the layout of m_table and one block copy does.
    SAFEARRAYBOUND bounds[2] = {{kLevels, 0}, {kCurves, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
    if (!array)
        return;
    void* data = nullptr;
    if (SafeArrayAccessData(array, &data) != S_OK) {
        // No VARIANT holds the array yet, so it has to be destroyed here.
        SafeArrayDestroy(array);
        return;
    }
    std::memcpy(data, m_table.data(), m_table.size());
    // The access lock must be released before the array is handed on, since a locked SAFEARRAY
    // cannot be destroyed.
    SafeArrayUnaccessData(array);
    VARIANT value;
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = array; // freed with the value
    m_lut->SetTable(value);
}

void CLUTEditCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect plot = PlotRect();
    painter.fillRect(plot, isEnabled() && m_lut ? palette().base() : palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    for (int quarter = 1; quarter < 4; ++quarter) {
        const int x = plot.left() + plot.width() * quarter / 4;
        const int y = plot.top() + plot.height() * quarter / 4;
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    if (!m_lut || plot.width() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const int chosen = GetCurve();
    // The chosen curve last, so that it lies on top.
    for (int pass = 0; pass < kCurves; ++pass) {
        // With curve 1 chosen the order is 2, 3, 0, 1.
        const int curve = (chosen + 1 + pass) % kCurves;
        QPainterPath path;
        for (int input = 0; input < kLevels; ++input) {
            // The reverse of the scaling in LevelsAt, in floating point so that the antialiased
            // curve is not rounded to whole pixels.
            const QPointF point(plot.left() + input * (plot.width() - 1) / double(kLevels - 1),
                                plot.bottom() - Level(curve, input) * (plot.height() - 1) / double(kLevels - 1));
            if (input == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        QColor colour = kCurveColours[curve];
        if (curve != chosen)
            colour.setAlpha(90);
        painter.setPen(QPen(colour, curve == chosen ? 2 : 1));
        painter.drawPath(path);
    }
}

void CLUTEditCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_lut || !PlotRect().contains(event->pos()))
        return QWidget::mousePressEvent(event);
    m_last = QPoint(-1, -1);
    DrawTo(LevelsAt(event->pos()));
}

void CLUTEditCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // A drag counts only if its press landed in the plot and set m_last. Once begun it may leave
    // the plot, where LevelsAt holds it at the edge levels.
    if (m_last.x() < 0 || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    DrawTo(LevelsAt(event->pos()));
}

void CLUTEditCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_last = QPoint(-1, -1);
    QWidget::mouseReleaseEvent(event);
}

void CLUTEditCtrl::changeEvent(QEvent* event)
{
    // The plot background depends on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
