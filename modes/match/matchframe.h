#pragma once

// The Match mode: the mode's tool bar at the top, the find-and-match bar at the left and the
// match view beside it, the mode's menus, and the routing of their commands (the bar first,
// then the view). The main window holds it through the shell's mode frame, which forwards
// activation, commands and menus.

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class CFindAndMatchDlg;
class CMatchView;
class CTheDocument;
class QMenu;
class QToolBar;

class CMatchFrame : public QWidget {
    Q_OBJECT

public:
    // The number of the mode's menu and accelerator table.
    static constexpr int ResourceNumber = 537;

    explicit CMatchFrame(CTheDocument& document, QWidget* parent = nullptr);
    ~CMatchFrame() override;

    CMatchView& GetView() const { return *m_view; }
    CFindAndMatchDlg& GetBar() const { return *m_bar; }
    QToolBar* GetToolBar() const { return m_toolBar; }

    // The mode is shown or left: the bar and the view follow.
    void OnModeActivate();
    void OnModeDeactivate();

    // The commands of the bar and the view: enabled or not (none for another id), the check
    // mark, and running one (false for another id).
    std::optional<bool> OnUpdateCommand(int id);
    bool IsCommandChecked(int id);
    bool OnCommand(int id);
    // The mode's popups (Edit, Find, View), made for the menu bar that takes them; their
    // items carry the command ids as data and show their check marks when opened.
    QList<QMenu*> CreateMenus(QWidget* parent);
    // The tool bar's file buttons are the main window's commands: the shell installs how
    // they run and whether they are enabled.
    void SetCommandRouter(std::function<bool(int)> run, std::function<bool(int)> enabled);
    void UpdateToolBar();

private:
    CTheDocument& m_document;
    QToolBar* m_toolBar = nullptr;
    CFindAndMatchDlg* m_bar = nullptr;
    CMatchView* m_view = nullptr;
    class QTimer* m_updateTimer = nullptr;
    std::function<bool(int)> m_run;
    std::function<bool(int)> m_enabled;
};
