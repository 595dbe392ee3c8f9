#pragma once

// The template designer's mode frame: the canvas view on the current design, the tool bars
// ("Main", "Components", "Tools", "Layout") and the tools bar above it, and the designer's
// commands in its popups: the design file commands (New, Open, Save, Save As, Close and
// compact), Properties, the designer options, the object effects and the versions. It owns the current
// design through the design proxy it hands to the tools bar and the view.

#include "designer/designuser.h"
#include "modes/common/modeframe.h"
#include "modes/designer/designcommands.h"

#include <memory>
#include <optional>

class CDesignEffectsCommands;
class CDesignImageView;
class CDesignToolsDlg;

// Makes the window's title its base title, followed by " - " and the text when there is one.
// False when there is no window.
bool SetFrameTitleSuffix(QWidget* window, const QString& text);

class CDesignerFrame : public CModeFrame, public CDesignUser {
public:
    // The design's file commands, which take the File menu's keys in this mode.
    static constexpr int CmdNew = DesignCommand::New;
    static constexpr int CmdOpen = DesignCommand::Open;
    static constexpr int CmdSave = DesignCommand::Save;

    explicit CDesignerFrame(const ModeContext& context, QWidget* parent = nullptr);
    ~CDesignerFrame() override;

    CDesignImageView* View() const { return m_view; }
    CDesignToolsDlg* ToolsDialogBar() const { return m_toolsDialogBar; }
    CDesignEffectsCommands& EffectsCommands() const { return *m_effects; }
    // Makes the design (or none) the current one of the frame, its tools bar and its view.
    void SetDesign(std::unique_ptr<CDesign> design);

    // The check mark of a command of the frame or its view.
    bool IsChecked(int id);
    // Shows the design's title; leaving, the window shows the job's again.
    void OnModeActivate() override;
    // Asks to save a modified design before the program ends.
    bool QueryExit() override { return SavePrompt(); }

    long OnEvent(EventSource* source, Event& event) override;

    // Asks to save a modified template: false when the user chose to stay, or the save did
    // not happen.
    bool SavePrompt();

protected:
    CommandTable Commands() const override;
    MenuRules CommandRules() override;
    // The design's New, Open and Save, which the window's keys for them run in this mode.
    std::vector<CommandItem> FileButtons() const override;
    // The design's file commands, properties, options and versions; the effects and the view
    // answer for theirs from their own rows.
    std::vector<CommandHandler> OwnCommands() override;
    std::vector<CommandPane> CommandPanes() override;

private:
    void OnNew();
    void OnOpen();
    bool OnSave(bool as);
    void OnCloseCompact();
    void ShowTitle();
    // The version commands' rows.
    std::vector<CommandHandler> VersionRows();
    // The row of a command of the frame, its effects or its view; null for none.
    const CommandHandler* Row(int id);

    CDesignImageView* m_view;
    CDesignToolsDlg* m_toolsDialogBar;
    std::unique_ptr<CDesignEffectsCommands> m_effects;
};

// The template designer as the main window lists it.
const ModeDescription& DesignerMode();
