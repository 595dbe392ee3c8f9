#include "modes/common/modeframe.h"

#include "foundation/myexception.h"

CModeFrame::CModeFrame(QWidget* parent, int resourceNumber, const ModeCommandRouter& router)
    : QWidget(parent), m_resourceNumber(resourceNumber), m_run(router.run), m_enabled(router.enabled)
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

void CModeFrame::RouteKeypadKeys(std::vector<KeypadCommandKey> keys)
{
    if (keys.empty())
        return;
    new CKeypadKeyRouter(this, std::move(keys), [this](int id) {
        bool handled = false;
        RunCommand([&] { handled = RunIfEnabled(OnUpdateCommand(id), [&] { OnCommand(id); }); });
        return handled;
    });
}
