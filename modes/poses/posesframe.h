#pragma once

// The Poses mode: the folder tree above the subjects view on the left, the image strip on
// the right, the tools bar docked at the left and a small tool bar. The frame is the
// switchboard of its panes: each reports to it through its owner interface and the frame
// tells the others what to show. Subjects, families and images selected elsewhere are
// carried into the mode, at once while it is shown, else when it is next shown.

#include "modes/poses/posescommands.h"
#include "modes/common/framesplitters.h"
#include "modes/common/modeframe.h"
#include "foundation/event.h"
#include "modes/poses/posesfoldersview.h"
#include "modes/poses/posesimagesview.h"
#include "modes/poses/posesitemsview.h"

#include <QList>

#include <optional>

class CMySplitterWnd;
class CPosesToolsDlg;
class CTheDocument;
class QAction;
class QDockWidget;
class QMainWindow;
class QTimer;
class QToolBar;

class CPosesFrame : public CModeFrame,
                    public EventSink,
                    public CPosesFoldersViewOwner,
                    public CPosesItemsViewOwner,
                    public CPosesImagesViewOwner {
public:

    explicit CPosesFrame(const ModeContext& context, QWidget* parent = nullptr);

    void OnModeActivate() override;
    void OnModeDeactivate() override;


    void SelectObject(const CObjectRef& object);
    void SelectImage(const CObjectID& image);
    void OnPoseSets();

    void OnAllFolders() override;
    void OnFoldersChosen(const QList<CObjectID>& folders) override;
    void OnNoCurrentObject() override;
    void OnCurrentObject(const CObjectRef& object) override;
    void OnShowObject(const CObjectRef& object) override;

    long OnEvent(EventSource* source, Event& event) override;

    CPosesFoldersView& Folders() const { return *m_folders; }
    CPosesItemsView& Items() const { return *m_items; }
    CPosesImagesView& Images() const { return *m_images; }
    CPosesToolsDlg& Tools() const { return *m_tools; }
    // The dock of the tools bar and the window that keeps the bars' state.
    QDockWidget& ToolsBar() const { return *m_toolsBar; }
    QMainWindow& Bars() const { return *m_bars; }
    CMySplitterWnd& OuterSplitter() const { return m_splitters.Outer(); }
    CMySplitterWnd& InnerSplitter() const { return m_splitters.Inner(); }
    const CObjectRef& ShownObject() const { return m_shown; }
    const CObjectRef& PendingObject() const { return m_pendingObject; }
    const CObjectID& PendingImage() const { return m_pendingImage; }

protected:
    CommandTable Commands() const override;
    MenuRules CommandRules() override;
    // The pose sets, then the subjects view's and the strip's commands.
    std::vector<CommandHandler> OwnCommands() override;
    std::vector<CommandPane> CommandPanes() override;

private:
    void RestoreBarState();
    void SaveBarState() const;
    void OnSubjectScanned(const CStringW& code);
    // A subject, family or image selected elsewhere: kept for the next showing while the mode
    // is hidden, else selected here when the selection asks the mode to follow.
    void OnObjectSelected(const CObjectRef& object, bool requested);
    void OnImageSelected(const CObjectID& image, bool requested);
    // A subject or family removed is no longer carried into the mode.
    void ForgetPendingObject(const CObjectRef& removed);

    CTheDocument& m_document;
    CPosesToolsDlg* m_tools;
    QMainWindow* m_bars;
    QDockWidget* m_toolsBar;
    CPosesFoldersView* m_folders;
    CPosesItemsView* m_items;
    CPosesImagesView* m_images;
    CObjectRef m_shown;
    CObjectRef m_pendingObject;
    CObjectID m_pendingImage;
    bool m_toolsHiddenWithMode = false;
    // Last, so the bars' state it writes as the frame goes is still whole.
    CFrameSplitters m_splitters;
};

// The Poses mode as the main window lists it.
const ModeDescription& PosesMode();
