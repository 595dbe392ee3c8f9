#include "app/childframe.h"

CChildFrame::CChildFrame(QWidget* parent) : QWidget(parent)
{
    // Every mode frame starts hidden; the main frame shows the current mode's.
    hide();
}

void CChildFrame::Activate()
{
    if (m_active)
        return;
    m_active = true;
    show();
    OnActivate();
}

void CChildFrame::Deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    hide();
    OnDeactivate();
}
