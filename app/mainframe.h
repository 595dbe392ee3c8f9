#pragma once

// The program's one top-level window. It holds the frames of the program's modes, shows the
// current one, builds the menu bar of the current mode, routes commands to the mode frames
// and the document, handles the application-level commands and runs the close sequence.
// What it knows of a mode (its item and key in the Mode menu, the busy rule, its key remaps)
// comes from the mode's description. Its own commands (the File and Help menus) are one row
// each in app/windowcommands.cpp.
//
// A mode takes part once its frame is registered; until then its switch command is
// disabled and switching to it fails, so the window shows no mode at all rather than a
// stand-in.

#include "app/programmodes.h"
#include "modes/common/commandtable.h"
#include "modes/common/modedescription.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CModeFrame;
class CTheDocument;
class EventSink;
class QAction;
struct MainWindowKey;
class QKeySequence;
class QMenu;

class CMainFrame_Data : public QMainWindow {
public:
    // A window of the modes described, whose frames come later.
    explicit CMainFrame_Data(CTheDocument& document, const std::vector<const ModeDescription*>& modes = ProgramModes(),
                             QWidget* parent = nullptr);
    ~CMainFrame_Data() override;

    // Makes the frame of every mode from one context (the job, the application's events and
    // this window's commands), in the order the modes were given, and registers it.
    void CreateModeFrames(EventSource* appEvents);
    // Takes the frame of a mode by its number, owned from now on; it starts hidden. Replaces
    // the frame registered before for the mode only while that mode is not current. A number
    // of no mode is refused.
    void RegisterModeFrame(int mode, CModeFrame* frame);
    CModeFrame* GetModeFrame(int mode) const;

    // Applies the saved placement, builds the menu bar and switches to the saved mode, else
    // to the mode shown first; with neither registered no mode is shown.
    bool Start();
    // False for a number of no mode or a mode without a frame. The current mode again calls
    // its selected-again hook.
    bool SwitchMode(int mode);
    int GetCurrentMode() const { return m_mode; }
    CModeFrame* GetActiveFrame() const { return m_active; }

    // While busy the menus are grey, no command runs, the mode frames are disabled and the
    // window refuses to close.
    void EnableFrame(bool busy);
    bool IsFrameBusy() const { return m_busy; }

    // Commands by id: the frame's own, then the active mode frame, the document and the
    // other mode frames. Runs the first handler found; false when none took it or the
    // command is disabled now.
    bool OnCmdMsg(int id);
    // Whether the command is enabled now; a command nobody handles is disabled.
    bool IsCommandEnabled(int id);
    // The menu item of a command id; null when the current menu bar has none.
    QAction* FindCommand(int id) const;
    // Refreshes the enabled and checked state of every menu item.
    void UpdateCommands();

    // "Quillmar", then " - " and the job's title when it has one.
    void UpdateCaption();
    static QString GetAppTitle();

    // The quick-start help file and the manual beside the program file.
    const QString& GetQuickStartPath() const { return m_quickStartPath; }
    const QString& GetManualPath() const { return m_manualPath; }
    void SetHelpPaths(const QString& quickStart, const QString& manual);

    // What "About" shows (the splash window in its about mode); nothing until set.
    void SetAboutHook(std::function<void(QWidget* owner)> hook) { m_about = std::move(hook); }

    // Rebuilds the recent files in the File menu.
    void UpdateRecentFiles();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ExitSink;
    // A mode the window lists, with its frame once registered.
    struct ModeSlot {
        const ModeDescription* description;
        CModeFrame* frame = nullptr;
    };

    // The modes in the order of their numbers, in which they hear of the program's end and
    // of the command line, and are asked for commands.
    std::vector<const ModeSlot*> ModesByNumber() const;
    ModeSlot* FindMode(int mode);
    const ModeSlot* FindMode(int mode) const;
    // The mode a switch command switches to; none for another command.
    const ModeSlot* ModeOfCommand(int id) const;

    // The rows of the window's own commands, and the File and Help popups named by them
    // (windowcommands.cpp).
    CommandHandlers OwnCommands();
    std::vector<CommandItem> FileMenuItems() const;
    CommandPopup HelpPopup() const;

    bool OnFrameCommand(int id);
    std::optional<bool> OnUpdateFrameCommand(int id);
    std::optional<bool> RouteUpdate(int id);
    bool IsCommandEnabledNow(int id);
    // The frames asked after the active one, in their order.
    std::vector<CModeFrame*> OtherFrames() const;
    // The menu bar of the mode given, with its frame's menus; none: of no mode.
    void BuildMenuBar(const ModeSlot* mode);
    void ConnectMenu(QMenu* menu);
    void UpdateMenu(QMenu* menu);
    void RemoveMissingQuickStart();
    void OpenManual();

    CTheDocument& m_document;
    std::unique_ptr<ExitSink> m_exitSink;
    QWidget* m_client = nullptr;
    // In the order their frames are made.
    std::vector<ModeSlot> m_modes;
    const CommandPopup m_modePopup;
    // The window's own commands.
    const CommandHandlers m_handlers;
    // The File popup's keys and the modes' keys.
    const std::vector<MainWindowKey> m_windowKeys;
    CModeFrame* m_active = nullptr;
    int m_mode = 0;
    bool m_busy = false;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_recentAnchor = nullptr;
    std::map<int, QAction*> m_commands;
    QString m_quickStartPath;
    QString m_manualPath;
    std::function<void(QWidget*)> m_about;
};

// The items the File popup loses for the option JobTypes (0 to 3), after which no two
// separators stand in a row and no sub-popup is empty.
void ApplyFileMenuRules(QMenu* fileMenu, int jobTypes);
