#pragma once

// The image strip of the Poses mode: the images of the current object (a subject, family or
// folder) as thumbnail cells with their poses, a status of the object's primary image,
// poses and retouching, and the row of poses to give. Shift-click gives the selected pose,
// Ctrl-click makes the primary image. When an object becomes current the strip takes a
// snapshot of its primary image and poses, which Undo restores; the snapshots of the object
// changed before and the one after serve the previous and next subject commands.

#include "controls/ownercellctl.h"
#include "document/store/orderobject.h"
#include "document/store/peopletypes.h"
#include "foundation/event.h"
#include "foundation/geometry.h"
#include "modes/common/commandtable.h"
#include "modes/common/shownstate.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class CPosesAssignCtl;
class CTheDocument;
class QLabel;
class QToolBar;
struct MatchStatus;

class CPosesImagesViewOwner {
public:
    virtual ~CPosesImagesViewOwner() = default;
    // The strip moved to another object by itself (previous or next subject).
    virtual void OnShowObject(const CObjectRef& object) = 0;
};

// The state of an object as the strip first showed it.
struct ObjectSnapshot {
    bool Changed = false;
    CObjectRef Object;
    CObjectID PrimaryImage;
    std::map<CObjectID, CPoseSet> Poses;
    bool RetouchPending = false;

    void Reset() { *this = ObjectSnapshot(); }
    bool HasObject() const { return Object.kind != 0 && !Object.key.IsEmpty(); }
};

class CPosesImagesView : public QWidget, public COwnerCellCtlOwner, public EventSink {
public:
    class CStatusCtl;
    class CListCtl;

    static constexpr const char* ProfileSubsection = "\\PosesImageList";

    CPosesImagesView(CTheDocument& document, EventSource* appEvents, CPosesImagesViewOwner* owner,
                     QWidget* parent = nullptr);
    ~CPosesImagesView() override;

    static QString GetProfileSection();

    void SetActive(bool active);
    void ShowObject(const CObjectRef& object);
    void ClearObject();
    CObjectID GetSelectedImage() const;
    void SelectImage(const CObjectID& image);

    std::optional<bool> OnUpdateCommand(int id);
    // The mark of a command of the strip; none for one without a mark.
    std::optional<bool> IsCommandChecked(int id);
    bool OnCommand(int id);
    // The strip's commands; the menus take their texts and keys from them.
    const CommandHandlers& Rows() const { return m_commands; }

    // Shift-click, Ctrl-click and the other commands of the strip.
    void AssignPose(const CObjectID& image);
    void MakePrimary(const CObjectID& image);
    void OnUndo();
    void OnPreviousSubject();
    void OnNextSubject();
    void OnRetouching();
    void OnRemovePose();
    void OnRemoveImages();
    void OnEditImage();

    long OnEvent(EventSource* source, Event& event) override;

    // The owner callbacks of the cell list.
    void OnDeleteCellItem(COwnerCellCtl* ctl, CellItem item) override;
    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                    int pass) override;
    int OnCompareCells(COwnerCellCtl* ctl, int a, CellItem itemA, int b, CellItem itemB) override;
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index) override;
    void OnSelectionChanged(COwnerCellCtl* ctl, int index) override;
    void OnCellChar(COwnerCellCtl* ctl, UINT character, UINT repeat, UINT flags) override;

    // For the frame and the tests.
    const CObjectRef& CurrentObject() const { return m_object; }
    const ObjectSnapshot& Snapshot(int which) const; // -1 previous, 0 current, 1 next
    CPosesAssignCtl& AssignCtl() const { return *m_assign; }
    COwnerCellCtl& List() const;
    CStatusCtl& Status() const { return *m_status; }
    QToolBar& ToolBar() const { return *m_toolBar; }
    CObjectID CellImage(int index) const;
    int CellOf(const CObjectID& image) const;
    const CCellArrange& Arrange() const { return m_arrange; }
    bool ShowsNumbers() const { return m_showNumbers; }
    bool ShowsTags() const { return m_showTags; }
    bool IsReloadPending() const { return m_shown.IsPending(); }
    // The pose label text of an image: its pose names joined by " · ".
    QString PoseLabel(const CObjectID& image);
    // The status values: match status (0 to 3), pose missing, retouch pending.
    int StatusMatch() const;
    bool StatusPoseMissing() const;
    bool StatusRetouch() const;

    void ApplyCellLayout();
    // How Get next is posted once the current object is done; it runs after the click.
    void SetPostCommand(std::function<void(int)> post) { m_postCommand = std::move(post); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct ObjectState;

    void LoadObject(const CObjectRef& object, bool takeSnapshot);
    // Shows the object one step `ahead`, the current one becoming the one `behind`; nothing
    // when there is none ahead.
    void StepTo(ObjectSnapshot& ahead, ObjectSnapshot& behind);
    void Reload(bool takeSnapshot);
    void Reset();
    void RebuildCellIndex();
    void UpdateStatus();
    void UpdateStatusIcons();
    void RebuildPoseList();
    void RedrawImage(const CObjectID& image);
    void ForgetObject(const CObjectRef& object);
    ObjectState GetObjectState();
    CObjectID FindPrimaryImage(const CObjectRef& object);
    void CheckAutoFindNext();
    void SelectedImagesOff(bool off);
    QList<CObjectID> SelectedImages() const;
    bool ListHasFocus() const;
    static bool IsFocusCommand(int id);
    // The strip's commands with their enabling.
    CommandHandlers StripCommands();
    void LayoutChildren();

    // Drawing (posesimagesdraw.cpp).
    bool DrawImage(QPainter& dc, const QRect& area, const CObjectID& image, bool quick);
    void DrawPoseLabel(QPainter& dc, const QRect& label, const CObjectID& image);

    CTheDocument& m_document;
    CPosesImagesViewOwner* m_owner;
    CStatusCtl* m_status;
    CPosesAssignCtl* m_assign;
    QToolBar* m_toolBar;
    CListCtl* m_list;
    QLabel* m_focusMarker;
    QFont m_labelFont;
    QFont m_numberFont;
    QFont m_tagFont;
    CObjectRef m_object;
    std::map<CObjectID, int> m_cellIndex;
    QStringList m_poseList;
    ObjectSnapshot m_previous;
    ObjectSnapshot m_current;
    ObjectSnapshot m_next;
    CCellArrange m_arrange;
    bool m_showNumbers = false;
    bool m_showTags = false;
    // Shown while the Poses mode is current; a reload waits while it is not.
    CShownState m_shown;
    bool m_unmatching = false;
    bool m_matchMoving = false;
    bool m_imageReplaced = false;
    CObjectID m_lastClicked;
    std::function<void(int)> m_postCommand;
    const CommandHandlers m_commands = StripCommands();
};
