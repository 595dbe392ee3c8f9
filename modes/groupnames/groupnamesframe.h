#pragma once

// The frame of the Group names mode: its tool bar above the group-names view. It passes the
// view its commands, chooses the folder whose group page is edited and exports the
// group names, and tells the view when the mode is shown or left; leaving commits the view's
// edits. Its menus and buttons name the commands by id: the view's rows and the frame's own
// give them their texts, keys and pictures.

#include "modes/common/modeframe.h"
#include "modes/groupnames/groupnamescommands.h"

#include <QList>

#include <optional>

class CGroupNamesDataView;
class CTheDocument;
class EventSource;

class CGroupNamesFrame : public CModeFrame {
    Q_OBJECT

public:

    explicit CGroupNamesFrame(const ModeContext& context, QWidget* parent = nullptr);

    void OnModeActivate() override;
    void OnModeDeactivate() override;

    CGroupNamesDataView& View() const { return *m_view; }

protected:
    CommandTable Commands() const override;
    // The folder choice and the export, while a job is open.
    std::vector<CommandHandler> OwnCommands() override;
    std::vector<CommandPane> CommandPanes() override;

private:
    void ChooseFolder();

    CTheDocument& m_document;
    CGroupNamesDataView* m_view;
};

// The Group names mode as the main window lists it.
const ModeDescription& GroupNamesMode();
