/*
 * Keeps two panes and a bar laid out in their owner widget. All arithmetic runs along one axis;
 * for panes one above the other, rectangles are transposed on the way in and out. The settings
 * hold proportions, from which the bar position is worked out anew on each resize, while a drag is
 * turned back into proportions. Relayout then derives the children's rectangles from the ones
 * recorded by Init, so Init has to run after the children have their first geometry and before any
 * resize is to be followed.
 */
#include "modes/preorders/panelayout.h"

#include "controls/dialogunits.h"
#include "controls/muldiv.h"
#include "controls/splitters.h"
#include "platform/profile.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

QString ValueName(int pane, const char* what)
{
    return QStringLiteral("Pane%1%2").arg(pane).arg(QLatin1String(what));
}

// Panes one above the other are laid out as panes side by side with x and y swapped.
QRect Transposed(const QRect& r, Qt::Orientation orientation)
{
    // Swapping twice gives the rectangle back, so the same function turns real coordinates into
    // layout coordinates and back.
    return orientation == Qt::Vertical ? QRect(r.y(), r.x(), r.height(), r.width()) : r;
}

} // namespace

void CPaneSettings::Load(const QString& section, int minimum1, int minimum2, const char* extent)
{
    flags = 0;
    SetPane1Visible(GetProfileInt(section, ValueName(1, "Visible"), 1) != 0);
    width1 = GetProfileInt(section, ValueName(1, extent), minimum1);
    SetPane2Visible(GetProfileInt(section, ValueName(2, "Visible"), 1) != 0);
    width2 = GetProfileInt(section, ValueName(2, extent), minimum2);
}

void CPaneSettings::Save(const QString& section, const char* extent) const
{
    WriteProfileInt(section, ValueName(1, "Visible"), Pane1Visible() ? 1 : 0);
    WriteProfileInt(section, ValueName(1, extent), width1);
    WriteProfileInt(section, ValueName(2, "Visible"), Pane2Visible() ? 1 : 0);
    WriteProfileInt(section, ValueName(2, extent), width2);
}

bool CPaneGeometry::SplitterPosition(const CPaneSettings& settings, int low, int high, int* x) const
{
    // With both panes hidden the bar keeps its original place, scaled from the initial extent to
    // the present one, and is not clamped.
    if (!settings.Pane1Visible() && !settings.Pane2Visible()) {
        *x = MulDiv(barCentre, high, initialExtent);
        return false;
    }
    // Widths of 100 and 300 in an extent of 800 put the bar at 100 * 800 / 400 = 200. With pane 1
    // hidden the share is 0 and the bar goes to the low edge; with pane 2 hidden the share is the
    // total and it goes to the high edge.
    const int total = settings.width1 + settings.width2;
    int share = settings.Pane1Visible() ? settings.width1 : 0;
    if (!settings.Pane2Visible())
        share = total;
    // A zero total gives -1, which the clamp turns into the low edge.
    *x = std::clamp(MulDiv(share, high, total), low, std::max(low, high));
    return true;
}

bool CPaneGeometry::ApplyDrag(CPaneSettings& settings, int low, int high, int* x) const
{
    const int dragged = *x;
    int position = std::clamp(*x, low, std::max(low, high));
    int total = settings.width1 + settings.width2;
    // Proportions from before the first drag are too small to keep: start from the bar as
    // created.
    if (total < initialExtent) {
        // With an initial extent of 307 and the bar centred at 153 the widths restart as 153 and
        // 154, both panes visible.
        settings.width1 = barCentre;
        settings.width2 = initialExtent - barCentre;
        settings.flags = 3;
        total = initialExtent;
    }
    // When the extent cannot hold both minimums, a drag leaves the visible flags as they were;
    // otherwise a narrow window would collapse a pane wherever the bar was dropped.
    if (high >= minimum1 + minimum2) {
        settings.SetPane1Visible(position >= minimum1);
        settings.SetPane2Visible(high - position >= minimum2);
    }
    // A collapsed second pane keeps the proportion it had.
    if (!settings.Pane2Visible())
        position = MulDiv(settings.width1, high, total);
    // The inverse of SplitterPosition: a bar at 200 of 800 with a total of 400 gives widths of 100
    // and 300. The total stays the same apart from rounding, so repeated drags do not change the
    // scale.
    settings.width1 = MulDiv(position, total, high);
    settings.width2 = MulDiv(high - position, total, high);
    int share = settings.Pane1Visible() ? settings.width1 : 0;
    if (!settings.Pane2Visible())
        share = total;
    *x = std::clamp(MulDiv(share, high, total), low, std::max(low, high));
    return *x != dragged;
}

CPaneLayout::CPaneLayout(QWidget& owner, QWidget& pane1, QWidget& bar, QWidget& pane2, const QString& section,
                         Qt::Orientation orientation)
    : m_owner(owner), m_children{&pane1, &bar, &pane2}, m_section(section), m_orientation(orientation),
      m_splitter(new CSplitter(kSplitterMessage, &owner))
{
}

CPaneLayout::~CPaneLayout() = default;

bool CPaneLayout::OnEvent(QEvent* event)
{
    return m_splitter->OnMessage(&m_owner, event);
}

void CPaneLayout::OnPaint()
{
    QPainter painter(&m_owner);
    painter.fillRect(m_owner.rect(), m_owner.palette().button());
    const int bar = BarPosition();
    // A bar at either end means a collapsed pane and gets no edges.
    if (bar > 0 && bar < Along()) {
        painter.setPen(m_owner.palette().mid().color());
        if (m_orientation == Qt::Vertical) {
            painter.drawLine(0, bar - 3, m_owner.width(), bar - 3);
            painter.drawLine(0, bar + 3, m_owner.width(), bar + 3);
        } else {
            painter.drawLine(bar - 3, 0, bar - 3, m_owner.height());
            painter.drawLine(bar + 3, 0, bar + 3, m_owner.height());
        }
    }
    m_splitter->OnPaint(&m_owner, painter);
}

int CPaneLayout::Along() const
{
    return m_orientation == Qt::Vertical ? m_owner.height() : m_owner.width();
}

int CPaneLayout::Across() const
{
    return m_orientation == Qt::Vertical ? m_owner.width() : m_owner.height();
}

void CPaneLayout::Init(const QRect& rect)
{
    const QRect turned = Transposed(rect, m_orientation);
    // The right edge, not the width, since bar positions are counted from the owner's origin.
    m_geometry.initialExtent = turned.x() + turned.width();
    m_initialAcross = turned.y() + turned.height();
    // These rectangles are the reference for every later Relayout, which adds differences to them
    // and never to the current geometry, so errors cannot build up.
    for (int i = 0; i < 3; ++i)
        m_initial[i] = Transposed(m_children[i]->geometry(), m_orientation);
    const QRect bar = m_initial[1];
    m_geometry.barCentre = bar.x() + bar.width() / 2;
    // Fifty horizontal dialog units each, also for heights, as the profile's defaults.
    m_geometry.minimum1 = m_geometry.minimum2 = DialogUnitsToPixelsX(50);
    m_settings.Load(m_section, m_geometry.minimum1, m_geometry.minimum2, ExtentName());
    int x = 0;
    m_geometry.SplitterPosition(m_settings, turned.x(), turned.x() + turned.width(), &x);
    SetBar(x);
}

int CPaneLayout::BarPosition() const
{
    const QVector<int> bars = m_orientation == Qt::Vertical ? m_splitter->GetRows() : m_splitter->GetColumns();
    return bars.isEmpty() ? 0 : bars.first();
}

void CPaneLayout::SetBar(int x)
{
    if (m_orientation == Qt::Vertical)
        m_splitter->SetRows({x});
    else
        m_splitter->SetColumns({x});
}

void CPaneLayout::Relayout()
{
    if (!m_pageShown)
        return;
    const int along = Along();
    const int dy = Across() - m_initialAcross;
    const int x = BarPosition();
    // Pane 1 grows by the bar's shift and pane 2 moves by it, taking up the rest. From an extent
    // of 307 with the bar at 153 to one of 507 with the bar at 253, dx is 100 and dw is 200 - 100
    // = 100.
    const int dx = x - m_geometry.barCentre;
    const int dw = (along - m_geometry.initialExtent) - dx;
    const bool show1 = x > 0;
    const bool show2 = x < along;
    m_owner.setUpdatesEnabled(false);
    const QRect& r0 = m_initial[0];
    const QRect& r1 = m_initial[1];
    const QRect& r2 = m_initial[2];
    const auto place = [this](QWidget* child, int x, int y, int w, int h) {
        // A collapsed pane can come out with a negative size, which is cut to zero.
        child->setGeometry(Transposed(QRect(x, y, std::max(0, w), std::max(0, h)), m_orientation));
    };
    place(m_children[0], r0.x(), r0.y(), r0.width() + dx, r0.height() + dy);
    m_children[0]->setVisible(show1);
    // The splitter draws the bar; the control only holds its place.
    place(m_children[1], r1.x() + dx, r1.y(), r1.width(), r1.height() + dy);
    m_children[1]->hide();
    place(m_children[2], r2.x() + dx, r2.y(), r2.width() + dw, r2.height() + dy);
    m_children[2]->setVisible(show2);
    m_owner.setUpdatesEnabled(true);
    m_owner.update();
}

void CPaneLayout::OnSize()
{
    if (Across() <= 0)
        return;
    int x = 0;
    // Worked out from the stored proportions and not from the present bar, so shrinking and
    // enlarging the page brings the panes back. The bar is set even while the page is inactive;
    // Relayout then leaves the children alone until activation.
    m_geometry.SplitterPosition(m_settings, 0, Along(), &x);
    SetBar(x);
    Relayout();
}

void CPaneLayout::OnSplitterMessage(quintptr wParam, qintptr lParam)
{
    // The splitter numbers a column bar in the low word, a row bar in the high word.
    const int bar = int((m_orientation == Qt::Vertical ? lParam >> 16 : lParam) & 0xFFFF);
    if (bar == 2)
        return;
    if (wParam == CSplitter::BarDoubleClicked) {
        if (bar == 1) {
            // Pane 1 is shown whenever it was hidden, so hiding pane 2 cannot leave both panes
            // hidden.
            m_settings.SetPane2Visible(!m_settings.Pane2Visible());
            if (!m_settings.Pane1Visible())
                m_settings.SetPane1Visible(true);
        }
        int x = 0;
        m_geometry.SplitterPosition(m_settings, 0, Along(), &x);
        SetBar(x);
    } else if (wParam == CSplitter::BarsMoved) {
        int x = BarPosition();
        if (m_geometry.ApplyDrag(m_settings, 0, Along(), &x))
            SetBar(x);
    } else {
        return;
    }
    Relayout();
}

void CPanedPage::SetActive(bool active)
{
    if (m_pageShown == active)
        return;
    m_pageShown = active;
    // The layout has its own flag and Relayout returns early without it, so it must be set before
    // the call below.
    Layout().SetActive(active);
    if (active)
        Layout().Relayout();
    OnActiveChange(active);
}

bool CPanedPage::event(QEvent* event)
{
    // The splitter sees each event first; one it takes does not reach the widget's own handling.
    return Layout().OnEvent(event) || QWidget::event(event);
}

void CPanedPage::paintEvent(QPaintEvent*)
{
    Layout().OnPaint();
}

void CPanedPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout().OnSize();
}
