#include "modes/preorders/panelayout.h"

#include "controls/dialogunits.h"
#include "controls/muldiv.h"
#include "controls/splitters.h"
#include "platform/profile.h"

#include <QWidget>

#include <algorithm>

namespace {

QString ValueName(int pane, const char* what)
{
    return QStringLiteral("Pane%1%2").arg(pane).arg(QLatin1String(what));
}

} // namespace

void CPaneSettings::Load(const QString& section, int minimum1, int minimum2)
{
    flags = 0;
    SetPane1Visible(GetProfileInt(section, ValueName(1, "Visible"), 1) != 0);
    width1 = GetProfileInt(section, ValueName(1, "Width"), minimum1);
    SetPane2Visible(GetProfileInt(section, ValueName(2, "Visible"), 1) != 0);
    width2 = GetProfileInt(section, ValueName(2, "Width"), minimum2);
}

void CPaneSettings::Save(const QString& section) const
{
    WriteProfileInt(section, ValueName(1, "Visible"), Pane1Visible() ? 1 : 0);
    WriteProfileInt(section, ValueName(1, "Width"), width1);
    WriteProfileInt(section, ValueName(2, "Visible"), Pane2Visible() ? 1 : 0);
    WriteProfileInt(section, ValueName(2, "Width"), width2);
}

bool CPaneGeometry::SplitterPosition(const CPaneSettings& settings, int low, int high, int* x) const
{
    if (!settings.Pane1Visible() && !settings.Pane2Visible()) {
        *x = MulDiv(barCentre, high, initialExtent);
        return false;
    }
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
        settings.width1 = barCentre;
        settings.width2 = initialExtent - barCentre;
        settings.flags = 3;
        total = initialExtent;
    }
    if (high >= minimum1 + minimum2) {
        settings.SetPane1Visible(position >= minimum1);
        settings.SetPane2Visible(high - position >= minimum2);
    }
    // A collapsed second pane keeps the proportion it had.
    if (!settings.Pane2Visible())
        position = MulDiv(settings.width1, high, total);
    settings.width1 = MulDiv(position, total, high);
    settings.width2 = MulDiv(high - position, total, high);
    int share = settings.Pane1Visible() ? settings.width1 : 0;
    if (!settings.Pane2Visible())
        share = total;
    *x = std::clamp(MulDiv(share, high, total), low, std::max(low, high));
    return *x != dragged;
}

CPaneLayout::CPaneLayout(QWidget& owner, QWidget& pane1, QWidget& bar, QWidget& pane2, const QString& section)
    : m_owner(owner), m_children{&pane1, &bar, &pane2}, m_section(section),
      m_splitter(new CSplitter(kSplitterMessage, &owner))
{
}

CPaneLayout::~CPaneLayout() = default;

void CPaneLayout::Init(const QRect& rect)
{
    m_geometry.initialExtent = rect.x() + rect.width();
    m_initialHeight = rect.y() + rect.height();
    for (int i = 0; i < 3; ++i)
        m_initial[i] = m_children[i]->geometry();
    const QRect bar = m_initial[1];
    m_geometry.barCentre = bar.x() + bar.width() / 2;
    // Fifty dialog units each, as the profile's defaults.
    m_geometry.minimum1 = m_geometry.minimum2 = DialogUnitsToPixelsX(50);
    m_settings.Load(m_section, m_geometry.minimum1, m_geometry.minimum2);
    int x = 0;
    m_geometry.SplitterPosition(m_settings, rect.x(), rect.x() + rect.width(), &x);
    m_splitter->SetColumns({x});
}

int CPaneLayout::BarPosition() const
{
    const QVector<int> columns = m_splitter->GetColumns();
    return columns.isEmpty() ? 0 : columns.first();
}

void CPaneLayout::SetBar(int x)
{
    m_splitter->SetColumns({x});
}

void CPaneLayout::Relayout()
{
    if (!m_active)
        return;
    const QRect client = m_owner.rect();
    const int right = client.width();
    const int dy = client.height() - m_initialHeight;
    const int x = BarPosition();
    const int dx = x - m_geometry.barCentre;
    const int dw = (right - m_geometry.initialExtent) - dx;
    const bool show1 = x > 0;
    const bool show2 = x < right;
    m_owner.setUpdatesEnabled(false);
    const QRect& r0 = m_initial[0];
    const QRect& r1 = m_initial[1];
    const QRect& r2 = m_initial[2];
    m_children[0]->setGeometry(r0.x(), r0.y(), std::max(0, r0.width() + dx), std::max(0, r0.height() + dy));
    m_children[0]->setVisible(show1);
    // The splitter draws the bar; the control only holds its place.
    m_children[1]->setGeometry(r1.x() + dx, r1.y(), r1.width(), std::max(0, r1.height() + dy));
    m_children[1]->hide();
    m_children[2]->setGeometry(r2.x() + dx, r2.y(), std::max(0, r2.width() + dw), std::max(0, r2.height() + dy));
    m_children[2]->setVisible(show2);
    m_owner.setUpdatesEnabled(true);
    m_owner.update();
}

void CPaneLayout::OnSize()
{
    if (m_owner.height() <= 0)
        return;
    int x = 0;
    m_geometry.SplitterPosition(m_settings, 0, m_owner.width(), &x);
    SetBar(x);
    Relayout();
}

void CPaneLayout::OnSplitterMessage(quintptr wParam, qintptr lParam)
{
    const int bar = int(lParam & 0xFFFF);
    if (bar == 2)
        return;
    if (wParam == CSplitter::BarDoubleClicked) {
        if (bar == 1) {
            m_settings.SetPane2Visible(!m_settings.Pane2Visible());
            if (!m_settings.Pane1Visible())
                m_settings.SetPane1Visible(true);
        }
        int x = 0;
        m_geometry.SplitterPosition(m_settings, 0, m_owner.width(), &x);
        SetBar(x);
    } else if (wParam == CSplitter::BarsMoved) {
        int x = BarPosition();
        if (m_geometry.ApplyDrag(m_settings, 0, m_owner.width(), &x))
            SetBar(x);
    } else {
        return;
    }
    Relayout();
}
