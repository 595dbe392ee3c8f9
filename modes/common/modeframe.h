#pragma once

// A mode of the main window, as the window knows every mode: its frame, shown while the mode
// is current, with the mode's menus (made from its command table), its commands and their
// enabling, its activation and the number of its menu and key table. A mode is a room under
// modes/ whose frame derives from this class, made from a ModeContext, and whose description
// (modedescription.h) the program's list of modes names.

#include "controls/alphatoolbar.h"
#include "modes/common/commandtable.h"
#include "modes/common/keypadkeys.h"
#include "modes/common/modedescription.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

class CModeFrame : public QWidget {
    Q_OBJECT

public:
    // router: the main window's commands, as the mode's context gives them.
    explicit CModeFrame(QWidget* parent = nullptr, const ModeCommandRouter& router = {});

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

    // The mode's popups, put between File and Mode on the menu bar that takes them; their
    // items carry the command ids as data. Made from the mode's command table; each item is
    // enabled as the mode answers for its command when its popup opens.
    virtual QList<QMenu*> CreateMenus(QWidget* parent);
    // Runs the mode's handler of a command, looked up in the mode's own rows and then in its
    // panes in order; a row's command that is disabled is taken without running. False when
    // none takes it. The tool bar is brought up to date after it.
    virtual bool OnCommand(int id);
    // Whether a command the mode handles is enabled now, as the same lookup finds it; none for
    // one it does not handle.
    virtual std::optional<bool> OnUpdateCommand(int id);

    // Whether the program may end now as far as the mode goes (its work is saved or the user
    // chose not to).
    virtual bool QueryExit() { return true; }
    // A switch of the command line ("/FIN12") for the mode to act on.
    virtual void OnCommandLineSwitch(const QString& /*param*/) {}

    // The main window's commands a mode's buttons stand for: the window installs how they run
    // and whether they are enabled.
    void SetCommandRouter(std::function<bool(int)> run, std::function<bool(int)> enabled);

    // The mode's (first) tool bar; null for a mode without one.
    QToolBar* GetToolBar() const { return m_toolBars.isEmpty() ? nullptr : m_toolBars.front(); }
    // The mode's tool bars in the order they were made.
    const QList<QToolBar*>& ToolBars() const { return m_toolBars; }
    // Whether a command the mode handles is checked now.
    virtual bool IsCommandChecked(int /*id*/) { return false; }
    // Brings the tool bars' buttons up to date: a button of the mode's own command as the mode
    // answers, one of the main window's (the file buttons) as the window does.
    virtual void UpdateToolBar();

protected:
    // A tool bar of the mode: a button for each of `buttons` with a text, a separator for
    // each without. The mode's first bar begins with its file buttons (FileButtons), then a
    // separator before `buttons`. A click runs the mode's command when it is enabled, or the
    // main window's for a command the mode does not handle. A button named by its command
    // alone takes its text and picture from the rows (NameCommandsFrom, then the mode's own);
    // one with a picture of its own keeps it. A mode with several bars makes each with its
    // caption.
    CAlphaToolBar* MakeToolBar(std::vector<CommandItem> buttons, const QString& caption = QString());
    // The buttons the mode's first tool bar begins with: the job's New, Open and Save, which
    // the main window runs. A mode whose New, Open and Save keys run its own commands names
    // those.
    virtual std::vector<CommandItem> FileButtons() const { return JobFileButtons(); }
    // A pane's rows name the pane's commands in the mode's menus and tool bars: an item named
    // by its command alone takes its text, keys and picture from them. The panes' rows are
    // asked in the order they are named, before the mode's own rows; they last as long as the
    // frame.
    void NameCommandsFrom(const CommandHandlers& rows) { m_paneRows.push_back(&rows); }
    // Fills the items that name only their command (menu items, or with `buttons` a tool
    // bar's) from the panes' rows and the mode's own.
    void TakeTexts(std::vector<CommandItem>& items, bool buttons = false);
    CommandTable TakeTexts(CommandTable table);
    // The buttons follow the commands while the mode is shown: their states change without
    // the mode hearing of it.
    void FollowCommands(bool shown);

    // A pane of the mode with commands of its own: whether it handles one and it is enabled
    // now (none for one it does not handle), and running one (false for one it does not).
    struct CommandPane {
        std::function<std::optional<bool>(int id)> update;
        std::function<bool(int id)> run;
    };
    template <class Pane>
    static CommandPane PaneOf(Pane& pane)
    {
        return {[&pane](int id) { return pane.OnUpdateCommand(id); }, [&pane](int id) { return pane.OnCommand(id); }};
    }
    // The commands every one of `panes` hears, each acting where it has the focus or a
    // selection: enabled while any is.
    static CommandPane HeardByAll(std::vector<int> ids, std::vector<CommandPane> panes);

    // The mode's own commands by id, with their handlers and enabling, and the panes that are
    // offered the commands the mode has no row for. Asked once, on the first lookup.
    virtual std::vector<CommandHandler> OwnCommands() { return {}; }
    virtual std::vector<CommandPane> CommandPanes() { return {}; }
    // The mode's own rows, asked once; the menus and the tool bars take texts from them.
    const CommandHandlers& OwnRows();

    // The mode's menus, and how they are made: an item named by its command alone takes its
    // text and keys from its row, a pane's or the mode's own.
    virtual CommandTable Commands() const { return {}; }
    virtual MenuRules CommandRules() { return {}; }

    // Runs the mode's commands of the keys when Qt leaves a press of them unmatched (keypad
    // keys on X11), as the mode's own command behind its enabling.
    void RouteKeypadKeys(std::vector<KeypadCommandKey> keys);

    // A command of the main window run, or asked after; false without a window.
    bool RunMainCommand(int id) const { return m_run && m_run(id); }
    bool IsMainCommandEnabled(int id) const { return m_enabled && m_enabled(id); }

private:
    bool m_active = false;
    std::function<bool(int)> m_run;
    std::function<bool(int)> m_enabled;
    // The rows and panes of the lookup, once asked.
    void MakeCommandLookup();
    std::vector<const CommandHandlers*> m_paneRows;
    std::optional<CommandHandlers> m_commands;
    std::vector<CommandPane> m_panes;
    bool m_panesMade = false;
    QList<QToolBar*> m_toolBars;
    QTimer* m_updateTimer = nullptr;
};
