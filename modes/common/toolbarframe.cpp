#include "modes/common/toolbarframe.h"

#include "controls/alphatoolbar.h"
#include "controls/windowcommand.h"

#include <QTimer>
#include <QToolBar>

QToolBar* CToolBarModeFrame::MakeToolBar(const std::vector<CommandItem>& buttons, int resource)
{
    m_toolBar = BuildToolBar(
        this, buttons,
        [this](int id) {
            if (const std::optional<bool> enabled = OnUpdateCommand(id)) {
                if (*enabled)
                    OnCommand(id);
            } else {
                RunMainCommand(id);
            }
            UpdateToolBar();
        },
        resource);
    m_updateTimer = FollowWindowCommands(*this, [this] { UpdateToolBar(); });
    return m_toolBar;
}

void CToolBarModeFrame::FollowCommands(bool shown)
{
    if (!shown) {
        m_updateTimer->stop();
        return;
    }
    m_updateTimer->start();
    UpdateToolBar();
}

MenuRules CToolBarModeFrame::CommandRules()
{
    return MarksWhileChecked([this](int id) { return IsCommandChecked(id); });
}

void CToolBarModeFrame::UpdateToolBar()
{
    // A button of the main window's command follows the window's item, and shows no mark.
    const auto enabled = [this](int id) {
        const std::optional<bool> own = OnUpdateCommand(id);
        return own ? *own : IsMainCommandEnabled(id);
    };
    UpdateToolButtons(*m_toolBar, enabled,
                      MarksWhileChecked([this](int id) { return OnUpdateCommand(id) && IsCommandChecked(id); }));
}
