#pragma once

// A mode frame with a tool bar of its own above the mode's panes. A click on a button runs
// the frame's command when it is enabled, or the main window's for a command the frame does
// not handle (the file buttons); while the mode is shown the buttons follow the commands'
// enabling and check marks, which change without the frame hearing of it. The menus' items
// show a check mark while their command is checked.

#include "modes/common/modeframe.h"

#include <vector>

class QTimer;
class QToolBar;

class CToolBarModeFrame : public CModeFrame {
    Q_OBJECT

public:
    using CModeFrame::CModeFrame;

    QToolBar* GetToolBar() const { return m_toolBar; }
    // Whether a command the mode handles is checked now.
    virtual bool IsCommandChecked(int /*id*/) { return false; }
    // Brings the tool bar's buttons up to date.
    void UpdateToolBar();

protected:
    // The frame's tool bar of `buttons`, the pictures those of the program's bar `resource`
    // when one is given.
    QToolBar* MakeToolBar(const std::vector<CommandItem>& buttons, int resource = 0);
    // The buttons follow the commands while the mode is shown.
    void FollowCommands(bool shown);
    MenuRules CommandRules() override;

private:
    QToolBar* m_toolBar = nullptr;
    QTimer* m_updateTimer = nullptr;
};
