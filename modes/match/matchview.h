#pragma once

// The view of the Match mode: the job's match table as a grid of cells, one per entry in
// table order and a last one, the end cell, for the free place behind the last entry. Each
// cell pairs the entry's image with a name plate of what it is matched to. The view shows
// the filter pane above the cells and a tool bar of cell layouts below them, runs the
// mode's commands on the selected entry and follows the document's events; it changes
// matches only through the document's match operations.

#include "controls/ownercellctl.h"
#include "foundation/event.h"
#include "foundation/geometry.h"
#include "foundation/objectid.h"
#include "modes/match/matchcommands.h"
#include "modes/common/commandtable.h"
#include "modes/common/shownstate.h"
#include "modes/match/matchsettings.h"

#include <QFont>
#include <QList>
#include <QSharedPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class CMatchFilterDlg;
class CTheDocument;
class Faces;
class QLabel;
class QToolBar;

class CMatchView : public QWidget, public COwnerCellCtlOwner, public EventSink {
    Q_OBJECT

public:
    explicit CMatchView(CTheDocument& document, QWidget* parent = nullptr);
    ~CMatchView() override;

    CTheDocument& GetDocument() const { return m_document; }
    COwnerCellCtl& GetList() const { return *m_list; }
    CMatchFilterDlg* GetFilterPane() const { return m_filterPane; }
    QToolBar* GetToolBar() const { return m_toolBar; }

    // The Match mode is shown (true) or left; the pending rebuild and selection run when it
    // is shown.
    void OnActive(bool active);
    bool IsActive() const { return m_shown.IsShown(); }
    bool IsLoaded() const { return m_loaded; }

    void RebuildCells();
    void LoadJob();
    void ClearJob();
    void ReloadJob();
    // The entry of the first selected cell; without one the empty key while active and the
    // pending entry while not.
    CObjectID GetCurrentEntry() const;
    // The selected cell's entry, or the one before it when the end cell is selected.
    CObjectID GetPrimaryCandidate() const;
    void SelectEntry(const CObjectID& entry);
    void SelectNextCell();
    // Tells the other modes the current entry's image and subject.
    void AnnounceEntry();
    void RedrawItemCells(const CObjectID& subject);
    void RedrawFamilyCells(const CObjectID& family);
    // Redraws the cells of the entries listed, while the view is loaded.
    void RedrawEntryCells(const std::function<QList<CObjectID>()>& entries);
    // The cell key of the entry, 0 when it has none.
    LONG GetEntryCell(const CObjectID& entry) const;
    // The entry of the cell at the index: the empty key for the end cell or no cell.
    CObjectID GetCellEntry(int index) const;
    void ApplyCellLayout();
    bool PassesFilter(const CObjectID& entry, const QSharedPointer<Faces>& faces);
    const CObjectID& GetWorkingEntry() const { return m_workingEntry; }
    const CObjectID& GetPendingEntry() const { return m_pendingEntry; }
    const CCellArrange& GetCellArrange() const { return m_cellArrange; }
    bool IsViewingNumbers() const { return m_settings.ViewImageNumbers; }
    bool IsViewingTags() const { return m_settings.ViewImageTags; }
    bool IsViewingCameraCards() const { return m_settings.ViewCameraCards; }

    // The view's commands: enabled or not (none for an id that is not the view's), the check
    // mark, and running one (false for an id that is not the view's).
    std::optional<bool> OnUpdateCommand(int id);
    bool IsCommandChecked(int id);
    bool OnCommand(int id);
    // The view's commands, each with its menu item.
    const CommandHandlers& Rows() const { return m_commands; }

    long OnEvent(EventSource* source, Event& event) override;

    // The owner interface of the cell list.
    bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                    int pass) override;
    int OnCompareCells(COwnerCellCtl* ctl, int a, CellItem itemA, int b, CellItem itemB) override;
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellLButtonUp(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellMouseMove(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y) override;
    void OnCellMouseWheel(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, short delta, int x,
                          int y) override;
    void OnCellKeyDown(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags) override;
    void OnCellKeyUp(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags) override;
    void OnCellChar(COwnerCellCtl* ctl, UINT character, UINT repeat, UINT flags) override;
    void OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index) override;
    void OnSelectionChanged(COwnerCellCtl* ctl, int index) override;

    // The picture part and the name plate of a cell (matchcelldrawing.cpp).
    bool DrawCellImage(QPainter& dc, const QRect& picture, const CObjectID& entry, bool quick);
    void DrawCellLabel(QPainter& dc, const QRect& band, const CObjectID& entry);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class CListCtl;

    // Every event but the job's coming and going.
    void OnJobEvent(Event& event);
    void ShowFocusMark(bool show);
    void SelectIndex(int index);
    // Selects the first cell whose entry is unmatched (the end cell counts).
    void SelectFirstUnmatched();
    void SelectCellBefore();
    void MarkPrimary(const CObjectID& entry);
    // The arrangement is written as soon as the user changes it, so that a session that
    // does not end in order keeps it too.
    void SaveCellArrange() const;
    bool IsTableLocked();
    bool IsOpen();
    // The subject the working entry is matched to; empty when a scan does not apply.
    CObjectID GetScanSubject();
    void OnOrderScan(const CStringW& text);
    void RedrawMatchedCells(const CObjectID& entry);
    void SaveSettings() const;

    CTheDocument& m_document;
    COwnerCellCtl* m_list = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_focusMark = nullptr;
    CMatchFilterDlg* m_filterPane = nullptr;
    QFont m_labelFont;
    QFont m_numberFont;
    QFont m_tagFont;
    // Shown while the Match mode is current; a rebuild of the cells waits while it is not.
    CShownState m_shown;
    bool m_loaded = false;
    bool m_selectFirstPending = false;
    MatchSettings m_settings;
    bool m_keyNavigation = false;
    CObjectID m_pendingEntry;
    CObjectID m_workingEntry;
    CCellArrange m_cellArrange;
    std::map<CObjectID, LONG> m_entryCells;
    std::map<LONG, CObjectID> m_cellEntries;
    // The view's commands by id: handler, enabling and check mark.
    CommandHandlers ViewCommands();
    const CommandHandlers m_commands = ViewCommands();
};
