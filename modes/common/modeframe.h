#pragma once

// A mode of the main window, as the window knows every mode: its frame, shown while the mode
// is current, with the mode's menus (made from its command table), its commands and their
// enabling, its activation and the number of its menu and key table. A mode is a room under
// modes/ whose frame derives from this class, made from a ModeContext, and whose description
// (modedescription.h) the program's list of modes names.

#include "modes/common/commandtable.h"
#include "modes/common/keypadkeys.h"
#include "modes/common/modedescription.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CModeFrame : public QWidget {
    Q_OBJECT

public:
    // resourceNumber: the number of the mode's menu and key table; router: the main window's
    // commands, as the mode's context gives them.
    explicit CModeFrame(QWidget* parent = nullptr, int resourceNumber = 0, const ModeCommandRouter& router = {});

    // Shows the frame and calls OnModeActivate; nothing when it is already active.
    void Activate();
    // Hides the frame and calls OnModeDeactivate; nothing when it is not active.
    void Deactivate();
    bool IsActive() const { return m_active; }

    // The mode is shown or left.
    virtual void OnModeActivate() {}
    virtual void OnModeDeactivate() {}
    // The mode is chosen while it is already current.
    virtual void OnSelectedAgain() {}

    // The number of the mode's menu and key table.
    virtual int GetResourceNumber() const { return m_resourceNumber; }
    // The mode's popups, put between File and Mode on the menu bar that takes them; their
    // items carry the command ids as data. Made from the mode's command table.
    virtual QList<QMenu*> CreateMenus(QWidget* parent);
    // Runs the mode's handler of a command; false when it has none.
    virtual bool OnCommand(int id) = 0;
    // Whether a command the mode handles is enabled now; none for one it does not handle.
    virtual std::optional<bool> OnUpdateCommand(int id) = 0;

    // Whether the program may end now as far as the mode goes (its work is saved or the user
    // chose not to).
    virtual bool QueryExit() { return true; }
    // A switch of the command line ("/FIN12") for the mode to act on.
    virtual void OnCommandLineSwitch(const QString& /*param*/) {}

    // The main window's commands a mode's buttons stand for: the window installs how they run
    // and whether they are enabled.
    void SetCommandRouter(std::function<bool(int)> run, std::function<bool(int)> enabled);

protected:
    // The mode's menus, and how they are made.
    virtual CommandTable Commands() const { return {}; }
    virtual MenuRules CommandRules() { return {}; }

    // Runs the mode's commands of the keys when Qt leaves a press of them unmatched (keypad
    // keys on X11), as the mode's own command behind its enabling.
    void RouteKeypadKeys(std::vector<KeypadCommandKey> keys);

    // A command of the main window run, or asked after; false without a window.
    bool RunMainCommand(int id) const { return m_run && m_run(id); }
    bool IsMainCommandEnabled(int id) const { return m_enabled && m_enabled(id); }

private:
    const int m_resourceNumber;
    bool m_active = false;
    std::function<bool(int)> m_run;
    std::function<bool(int)> m_enabled;
};
