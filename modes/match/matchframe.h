#pragma once

// The Match mode: the mode's tool bar at the top, the find-and-match bar at the left and the
// match view beside it, the mode's menus, and the routing of their commands (the bar first,
// then the view).

#include "modes/common/toolbarframe.h"
#include "modes/match/matchcommands.h"

class CFindAndMatchDlg;
class CMatchView;
class CTheDocument;

class CMatchFrame : public CToolBarModeFrame {
    Q_OBJECT

public:

    explicit CMatchFrame(const ModeContext& context, QWidget* parent = nullptr);
    ~CMatchFrame() override;

    CMatchView& GetView() const { return *m_view; }
    CFindAndMatchDlg& GetBar() const { return *m_bar; }

    // The mode is shown or left: the bar and the view follow.
    void OnModeActivate() override;
    void OnModeDeactivate() override;

    // The check mark of the view's commands.
    bool IsCommandChecked(int id) override;

protected:
    // The commands of the bar, then the view's. The tool bar's file buttons are the main
    // window's commands.
    std::vector<CommandPane> CommandPanes() override;
    // The mode's popups (Edit, Find, View); their items show their check marks when opened.
    CommandTable Commands() const override;

private:
    CTheDocument& m_document;
    CFindAndMatchDlg* m_bar = nullptr;
    CMatchView* m_view = nullptr;
};

// The Match mode as the main window lists it.
const ModeDescription& MatchMode();
