#pragma once

// The frame of the Details mode: the folder tree above the other-details grid on the left,
// the details data view with its pages on the right, and the Details tool bar. It keeps the
// splitter positions in the profile, routes commands to its panes and connects them: the
// tree's selection decides what the pages show, and subjects selected by scans or in other
// modes are shown in the tree and the pages.

#include "modes/common/framesplitters.h"
#include "modes/common/modeframe.h"
#include "foundation/event.h"
#include "modes/details/detailscommands.h"
#include "modes/details/detailsfoldersview.h"

#include <QList>

#include <optional>

class CDetailsDataView;
class CMySplitterWnd;
class COtherDetailsView;
class CTheDocument;
class QToolBar;

class CDetailsFrame : public CModeFrame, public EventSink, public CDetailsFoldersViewOwner {
    Q_OBJECT

public:

    explicit CDetailsFrame(const ModeContext& context, QWidget* parent = nullptr);

    // The mode is shown or left.
    void OnModeActivate() override;
    void OnModeDeactivate() override;

    CDetailsFoldersView& Tree() const { return *m_tree; }
    COtherDetailsView& OtherDetails() const { return *m_other; }
    CDetailsDataView& DataView() const { return *m_dataView; }
    CMySplitterWnd& OuterSplitter() const { return m_splitters.Outer(); }
    CMySplitterWnd& InnerSplitter() const { return m_splitters.Inner(); }
    const CObjectID& PendingSubject() const { return m_pendingSubject; }

    void SelectSubject(const CObjectID& subject);

    // The tree's selection: the pages list and the other-details pane shows what it chose.
    void OnItemSelected(int kind, const CObjectID& id) override;

    long OnEvent(EventSource* source, Event& event) override;

protected:
    CommandTable Commands() const override;
    // The document's import of subject details, then Delete, Rename and Delete with images
    // heard by both panes, then the tree's and the data view's commands.
    std::vector<CommandHandler> OwnCommands() override;
    std::vector<CommandPane> CommandPanes() override;

private:
    void SelectSubjectFromScan(const CObjectID& subject);
    static void NothingFound();

    CTheDocument& m_document;
    CFrameSplitters m_splitters;
    CDetailsFoldersView* m_tree;
    COtherDetailsView* m_other;
    CDetailsDataView* m_dataView;
    CObjectID m_pendingSubject;
};

// The Details mode as the main window lists it.
const ModeDescription& DetailsMode();
