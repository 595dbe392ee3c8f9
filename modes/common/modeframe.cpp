#include "modes/common/modeframe.h"

CModeFrame::CModeFrame(QWidget* parent, int resourceNumber) : QWidget(parent), m_resourceNumber(resourceNumber)
{
}

void CModeFrame::Activate()
{
    if (m_active)
        return;
    m_active = true;
    show();
    OnModeActivate();
}

void CModeFrame::Deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    hide();
    OnModeDeactivate();
}

QList<QMenu*> CModeFrame::CreateMenus(QWidget* parent)
{
    return BuildMenus(Commands(), parent, CommandRules());
}

void CModeFrame::SetCommandRouter(std::function<bool(int)> run, std::function<bool(int)> enabled)
{
    m_run = std::move(run);
    m_enabled = std::move(enabled);
}
