/*
 * Draws a single row of pose boxes and keeps track of which one is selected and which are already
 * used. Setting the poses measures the boxes and clears the selection; the caller then picks a box
 * through the free-box search or the user clicks one. Used poses are held separately by name, so
 * they outlast a change of the box list. Layout computes the rectangles that both painting and hit
 * testing rely on.
 */
#include "modes/poses/posesassignctl.h"

#include "controls/dialogunits.h"
#include "controls/frameedge.h"
#include "platform/widetext.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Dialog units.
constexpr double kLeftMargin = 3.5;
constexpr double kPadX = 2.5;
constexpr double kPadY = 1.5;
constexpr double kGap = 3;
constexpr double kFontHeight = 7.2;

} // namespace

CPosesAssignCtl::CPosesAssignCtl(QWidget* parent) : QWidget(parent)
{
    m_font = font();
    m_font.setFamily(QStringLiteral("MS Shell Dlg 2"));
    // Qt needs a pixel size above zero, hence the lower bound of 1.
    m_font.setPixelSize(std::max(1, DialogUnitsToPixelsY(kFontHeight)));
    m_font.setWeight(QFont::Normal);
    // Tells Qt not to erase the background first, which obliges paintEvent to fill the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPosesAssignCtl::SetPoses(const QStringList& names)
{
    m_boxes.clear();
    for (const QString& name : names)
        m_boxes.append({name, QRect()});
    Layout();
    m_selected = -1;
    update();
}

void CPosesAssignCtl::ClearPoses()
{
    m_boxes.clear();
    m_selected = -1;
    update();
}

void CPosesAssignCtl::SetUsedPoses(const CPoseSet& used)
{
    m_used = used;
    update();
}

void CPosesAssignCtl::ClearUsedPoses()
{
    m_used.clear();
    update();
}

// Relies on m_selected being -1 or a valid index; whatever replaces or clears the boxes must
// therefore reset it.
QString CPosesAssignCtl::GetSelectedPose() const
{
    return m_selected >= 0 ? m_boxes.at(m_selected).name : QString();
}

QStringList CPosesAssignCtl::Poses() const
{
    QStringList names;
    for (const Box& box : m_boxes)
        names << box.name;
    return names;
}

// Matches by name, so two boxes with the same name are used or free together.
bool CPosesAssignCtl::IsUsed(int index) const
{
    return index >= 0 && index < m_boxes.size() && m_used.count(AsCString(m_boxes.at(index).name)) > 0;
}

bool CPosesAssignCtl::SelectNextFree()
{
    const int n = m_boxes.size();
    int found = -1;
    for (int k = 0; k < n; ++k) {
        // With four boxes and 2 selected, the search tries 3, 0, 1 and finally 2 itself; with -1
        // it starts at 0. An empty list skips the loop and so the division by zero, and if all are
        // used the selection becomes -1.
        const int i = (m_selected + 1 + k) % n;
        if (!IsUsed(i)) {
            found = i;
            break;
        }
    }
    m_selected = found;
    update();
    return true;
}

bool CPosesAssignCtl::SelectFirstFree()
{
    m_selected = -1;
    return SelectNextFree();
}

// Boxes keep their rectangles until the poses are set again, whatever the control's size.
void CPosesAssignCtl::Layout()
{
    const QFontMetrics metrics(m_font);
    const int middle = height() / 2;
    const int padX = DialogUnitsToPixelsX(kPadX);
    const int padY = DialogUnitsToPixelsY(kPadY);
    int x = DialogUnitsToPixelsX(kLeftMargin);
    for (Box& box : m_boxes) {
        const int w = metrics.horizontalAdvance(box.name);
        const int h = metrics.height();
        const int top = middle - (h / 2 + padY);
        // Both corners belong to the rectangle, hence the -1. For a height of 30, text 20 by 13
        // and padding of 4 and 2, top is 15 - (6 + 2) = 7; a box at x = 6 spans 6 to 33 across and
        // 7 to 23 down. A gap of 5 puts the next one at 39.
        box.rect = QRect(QPoint(x, top), QPoint(x + 2 * padX + w - 1, top + 2 * padY + h - 1));
        x += 2 * padX + w + DialogUnitsToPixelsX(kGap);
    }
}

// A new height centres the boxes again; across they keep their places.
void CPosesAssignCtl::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CPosesAssignCtl::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QPalette& palette = this->palette();
    const QRect client = rect();
    dc.fillRect(client, palette.color(QPalette::Button));
    DrawFrameEdge(dc, client, palette.color(QPalette::Light), palette.color(QPalette::Dark));
    dc.setFont(m_font);
    const bool enabled = isEnabled();
    for (int i = 0; i < m_boxes.size(); ++i) {
        const Box& box = m_boxes.at(i);
        const bool free = !IsUsed(i);
        QColor fill = palette.color(QPalette::Button);
        QColor text = palette.color(QPalette::Disabled, QPalette::Text);
        if (enabled) {
            // Selection outranks use, so a used box that is selected is still highlighted.
            fill = i == m_selected ? palette.color(QPalette::Highlight)
                   : free          ? palette.color(QPalette::Base)
                                   : palette.color(QPalette::Button);
            text = i == m_selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        }
        dc.fillRect(box.rect, fill);
        if (enabled)
            DrawFrameEdge(dc, box.rect, free ? palette.color(QPalette::Dark) : palette.color(QPalette::Light),
                          palette.color(QPalette::Light));
        dc.setPen(text);
        dc.drawText(box.rect, Qt::AlignCenter | Qt::TextSingleLine, box.name);
    }
}

void CPosesAssignCtl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A left click beside the boxes leaves -1 and clears the selection. Used boxes can be picked
    // by hand, unlike in the free-box search.
    int hit = -1;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i).rect.contains(event->pos())) {
            hit = i;
            break;
        }
    }
    if (hit != m_selected) {
        m_selected = hit;
        repaint();
    }
}
