#pragma once

// The frame of one mode of the main window. The main frame creates every mode's frame
// hidden, shows the current one and hides the others; a mode overrides the hooks it needs.

#include <QList>
#include <QWidget>

#include <optional>

class QMenu;

class CChildFrame : public QWidget {
public:
    explicit CChildFrame(QWidget* parent = nullptr);

    // Shows the frame and calls the activation hook; nothing when it is already active.
    void Activate();
    // Hides the frame and calls the deactivation hook; nothing when it is not active.
    void Deactivate();
    bool IsActive() const { return m_active; }

    // Called after the frame was hidden.
    virtual void OnDeactivate() {}
    // Called after the frame was shown.
    virtual void OnActivate() {}
    // Called when the frame's mode is chosen while it is already current.
    virtual void OnSelectedAgain() {}
    // The number of the mode's menu and accelerator table; 0 for none.
    virtual int GetResourceNumber() const { return 0; }
    // The mode's own popups, made for the menu bar that takes them, put between File and
    // Mode; their items carry the command ids as data.
    virtual QList<QMenu*> CreateModeMenus(QWidget* /*parent*/) { return {}; }
    // Runs the frame's handler of a command; false when it has none.
    virtual bool OnCommand(int /*id*/) { return false; }
    // Whether a command the frame handles is enabled now; none for one it does not handle.
    virtual std::optional<bool> OnUpdateCommand(int /*id*/) { return std::nullopt; }

private:
    bool m_active = false;
};
