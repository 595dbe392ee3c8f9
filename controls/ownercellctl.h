#pragma once

// The thumbnail grid: an owner-drawn control whose client area shows a page of equally sized
// cells, a fixed number per row and rows per page, scrolled by whole cells (with WS_HSCROLL)
// or whole rows (with WS_VSCROLL). The control keeps the cells, their selection, the scroll
// position and the keyboard and mouse behaviour; the owner draws every cell, orders cells
// when asked and reacts to clicks, opens, hovering and selection changes.
//
// Only cells of the visible page are drawn. With OCS_DEFERDRAW a paint asks the owner for a
// quick pass; a cell that answers false is drawn in full later, one cell per idle event of
// the control's event source.
//
// To notify an operation is to call the owner's operation of that name when there is an
// owner, else the control's own; every owner default forwards to the control's operation.

#include "controls/ownerctl.h"
#include "platform/variant.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class COwnerCellCtl;

// The owner's value of a cell: pointer-sized, released by the owner in OnDeleteCellItem.
using CellItem = std::uintptr_t;

// Cell drawing passes.
constexpr int CELL_PASS_FULL = 0;
constexpr int CELL_PASS_QUICK = 1;
constexpr int CELL_PASS_DEFERRED = 2;

class COwnerCellCtlOwner : public COwnerCtlOwner {
public:
    // The control calls its own OnCellInserted, never this one.
    virtual void OnCellInserted(COwnerCellCtl* ctl, int index, CellItem item);
    virtual void OnDeleteCellItem(COwnerCellCtl* ctl, CellItem item);
    // index -1: an empty position, whose background the owner paints. Answer false from a
    // quick pass to be called again with the deferred pass at idle time.
    virtual bool OnDrawCell(COwnerCellCtl* ctl, QPainter& dc, int index, const QRect& cell, const QRect& clip,
                            int pass);
    virtual int OnCompareCells(COwnerCellCtl* ctl, int a, CellItem itemA, int b, CellItem itemB);
    virtual void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellLButtonUp(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellRButtonDown(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellRButtonUp(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellRButtonDblClk(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellMouseMove(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, int x, int y);
    // x, y: the pointer in screen coordinates.
    virtual void OnCellMouseWheel(COwnerCellCtl* ctl, int index, const QRect& cell, UINT flags, short delta, int x,
                                  int y);
    virtual void OnCellKeyDown(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags);
    virtual void OnCellKeyUp(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags);
    virtual void OnCellChar(COwnerCellCtl* ctl, UINT character, UINT repeat, UINT flags);
    virtual void OnCellClickSelect(COwnerCellCtl* ctl, UINT flags, int index);
    // Defaults to this owner's OnCellClickSelect.
    virtual void OnCellRClickSelect(COwnerCellCtl* ctl, UINT flags, int index);
    virtual void OnCellOpen(COwnerCellCtl* ctl, int index);
    // Defaults to this owner's OnCellOpen.
    virtual void OnCellROpen(COwnerCellCtl* ctl, int index);
    // index -1: nothing is selected any more (only with OCS_NOTIFYCLEAR).
    virtual void OnSelectionChanged(COwnerCellCtl* ctl, int index);
    virtual void OnCellHover(COwnerCellCtl* ctl, int index);
    virtual void OnFirstVisibleChanged(COwnerCellCtl* ctl);
    virtual void OnRefresh(COwnerCellCtl* ctl);
};

class COwnerCellCtl : public COwnerCtl {
    Q_OBJECT

public:
    // Style bits, fixed at construction.
    enum : DWORD {
        OCS_DEFERDRAW = 1,
        OCS_MULTISELECT = 2,
        OCS_AUTOHIDESCROLL = 4,
        OCS_NOTIFYCLEAR = 8,
    };

    struct Cell {
        // Unique for the control's lifetime, from 1; 0 is no cell.
        LONG key = 0;
        CellItem item = 0;
        VARIANT value;
    };

    // A cell by index (kind 0) or by key (kind 1).
    struct CellRef {
        CellRef(int i) : kind(0), index(i) {}
        static CellRef Key(LONG k);
        int kind = 0;
        int index = -1;
        LONG key = 0;
    };

    struct CellId {
        int index = -1;
        LONG key = 0;
        friend bool operator==(const CellId& a, const CellId& b) { return a.index == b.index && a.key == b.key; }
    };

    COwnerCellCtl(int cellsPerRow, int rowsPerPage, DWORD cellStyle, COwnerCellCtlOwner* owner = nullptr,
                  EventSource* events = GetAppEventSource());
    ~COwnerCellCtl() override;

    bool Create(DWORD style, const QRect& rect, QWidget* parent, int id) override;
    DWORD GetCellStyle() const { return m_cellStyle; }

    // Filling and changing. InsertCell takes a position 0 to the cell count (appending).
    CellId InsertCell(const CellRef& position, CellItem item, const VARIANT& value);
    // Before the first cell the owner's comparison puts behind the new one; (-1, 0) when the
    // comparison or the insertion failed.
    CellId InsertCellSorted(CellItem item, const VARIANT& value);
    // Replaces all cells with count new ones (items and values from the arrays when given;
    // else 0 and a VT_INT 0). Answers how many were appended.
    int SetCells(int count, const CellItem* items = nullptr, const VARIANT* values = nullptr);
    // An invalid reference does nothing. No selection notification.
    void DeleteCell(const CellRef& ref);
    // Keys are not reused after this.
    void DeleteAllCells();
    void SetCellItem(const CellRef& ref, CellItem item);
    void SortCells();
    void SetCellLayout(int cellsPerRow, int rowsPerPage);
    // Answers the previous flag; while off, insertions and deletions neither redraw nor
    // refresh the scroll bar.
    bool SetRedraw(bool redraw);
    void SetFirstVisible(const CellRef& ref);
    void EnsureVisible(const CellRef& ref);
    void ScrollPageUp();
    void ScrollPageDown();
    void ScrollToRowOf(const CellRef& ref);

    void RedrawCell(const CellRef& ref);
    // Draws a visible cell in full at once.
    void DrawCellNow(const CellRef& ref);
    // Draws the cell after delay ms; a burst of cells is drawn one every 10 ms after that.
    void ScheduleCellUpdate(const CellRef& ref, int delay);

    void Redraw() override;
    void RedrawNow() override;
    void RedrawLater(int milliseconds) override;

    // Queries.
    int GetCellCount() const { return int(m_cells.size()); }
    int GetFirstVisible() const { return m_first; }
    int GetCellsPerRow() const { return m_cellsPerRow; }
    int GetRowsPerPage() const { return m_rows; }
    int GetPageSize() const { return m_cellsPerRow * m_rows; }
    int GetCurrent() const { return m_current; }
    int GetAnchor() const { return m_anchor; }
    bool HasPreviousPage() const { return m_first > 0; }
    bool HasNextPage() const { return m_first + GetPageSize() < GetCellCount(); }
    bool IsCellVisible(const CellRef& ref) const;
    // Raises E_INVALIDARG for a reference to no cell.
    const Cell& GetCell(const CellRef& ref) const;
    CellItem GetCellData(const CellRef& ref) const;
    VARIANT GetCellValue(const CellRef& ref) const;
    LONG GetCellKey(int index) const;
    int GetCellIndex(LONG key) const;
    QRect GetPositionRect(int position) const;

    // Selection. The order is the cell's selection number, 0 when it is not selected.
    int GetSelectedCount() const { return int(m_selection.size()); }
    int GetSelectionOrder(const CellRef& ref) const;
    CellId GetFirstSelected() const;
    // The first selected cell at or after ref.
    CellId GetNextSelected(const CellRef& ref) const;
    void SelectCell(const CellRef& ref, bool scroll);
    void SetSelected(const CellRef& ref, bool select);
    void ExtendSelection(const CellRef& ref);

    // A one-pixel frame for owners' cells: darker when selected, light when not framed.
    static void DrawCellFrame(QPainter& dc, const QRect& rect, bool framed, bool selected);

    // The control's own operations (see COwnerCellCtlOwner).
    void OnCtlPaint(QPainter& dc, const QRect& client, const QRect& update) override;
    void OnCtlLButtonDown(UINT flags, int x, int y) override { ButtonDown(kButtons[0], flags, x, y); }
    void OnCtlLButtonUp(UINT flags, int x, int y) override { ButtonUp(kButtons[0], flags, x, y); }
    void OnCtlLButtonDblClk(UINT flags, int x, int y) override { ButtonDblClk(kButtons[0], flags, x, y); }
    void OnCtlRButtonDown(UINT flags, int x, int y) override { ButtonDown(kButtons[1], flags, x, y); }
    void OnCtlRButtonUp(UINT flags, int x, int y) override { ButtonUp(kButtons[1], flags, x, y); }
    void OnCtlRButtonDblClk(UINT flags, int x, int y) override { ButtonDblClk(kButtons[1], flags, x, y); }
    void OnCtlMouseMove(UINT flags, int x, int y) override;
    void OnCtlMouseWheel(UINT flags, short delta, int x, int y) override;
    void OnCtlKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnCtlKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnCtlChar(UINT character, UINT repeat, UINT flags) override;
    void OnCtlTimer(int id) override;
    void OnCtlInit() override;

    virtual void OnCellInserted(int index, CellItem item);
    virtual void OnDeleteCellItem(CellItem item);
    virtual bool OnDrawCell(QPainter& dc, int index, const QRect& cell, const QRect& clip, int pass);
    virtual int OnCompareCells(int a, CellItem itemA, int b, CellItem itemB);
    virtual void OnCellLButtonDown(int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellLButtonUp(int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellLButtonDblClk(int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellRButtonDown(int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellRButtonUp(int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellRButtonDblClk(int index, const QRect& cell, UINT flags, int x, int y);
    virtual void OnCellMouseMove(int index, const QRect& cell, UINT flags, int x, int y);
    // Scrolls a cell (strip) or a row per notch of 120.
    virtual void OnCellMouseWheel(int index, const QRect& cell, UINT flags, short delta, int x, int y);
    // Moves the current cell by the Qt key; MK_SHIFT in flags extends a multi-selection.
    virtual void OnNavigationKey(UINT key, UINT flags);
    virtual void OnCellKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnCellChar(UINT character, UINT repeat, UINT flags);
    // Ctrl toggles and Shift extends a multi-selection; else the cell alone is selected.
    virtual void OnCellClickSelect(UINT flags, int index);
    virtual void OnCellRClickSelect(UINT flags, int index);
    virtual void OnCellOpen(int index);
    virtual void OnCellROpen(int index);
    virtual void OnCellHover(int index);
    virtual void OnSelectionChanged(int index);
    virtual void OnFirstVisibleChanged();
    // Brings the scroll bar up to date with the cells and the first visible cell.
    virtual void Refresh();

    long OnEvent(EventSource* source, Event& event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The index a reference names, as given (kind 0) or looked up (-1 for no such key).
    int IndexOf(const CellRef& ref) const;
    // The same, -1 unless it names a cell.
    int CellIndexOf(const CellRef& ref) const;
    bool IsIndexVisible(int index) const;
    void InvalidateIndex(int index);
    void DrawIndexNow(int index, int pass);
    void ShiftIndices(int from, int by);
    void SwapCells(int a, int b);
    void DropPendingDraws();
    void NotifyRefresh();
    void NotifySelectionChanged(int index);
    void NotifyFirstVisibleChanged();
    void NotifyDeleteCellItem(CellItem item);
    int NotifyCompareCells(int a, CellItem itemA, int b, CellItem itemB);
    // The cell under a client point: its index or -1, and the rectangle of the position reached.
    int HitTest(const QPoint& point, QRect& cell) const;
    // Hit-tests a mouse message and hands it to the owner, or without one to the control's
    // own handler; answers the cell index or -1.
    using OwnerMouseHandler = void (COwnerCellCtlOwner::*)(COwnerCellCtl*, int, const QRect&, UINT, int, int);
    using MouseHandler = void (COwnerCellCtl::*)(int, const QRect&, UINT, int, int);
    int RouteMouse(OwnerMouseHandler toOwner, MouseHandler toSelf, UINT flags, int x, int y);
    // The left or the right button: where each of its messages goes, and what a press on a cell
    // (a click selection) and a double click on one (opening it) lead to after that.
    template <class ToOwner, class ToSelf>
    struct Route {
        ToOwner toOwner;
        ToSelf toSelf;
    };
    struct CellButton {
        Route<OwnerMouseHandler, MouseHandler> down, up, dblClk;
        Route<void (COwnerCellCtlOwner::*)(COwnerCellCtl*, UINT, int), void (COwnerCellCtl::*)(UINT, int)> select;
        Route<void (COwnerCellCtlOwner::*)(COwnerCellCtl*, int), void (COwnerCellCtl::*)(int)> open;
    };
    // The left button, then the right.
    static const CellButton kButtons[2];
    void ButtonDown(const CellButton& button, UINT flags, int x, int y);
    void ButtonUp(const CellButton& button, UINT flags, int x, int y);
    void ButtonDblClk(const CellButton& button, UINT flags, int x, int y);
    bool Horizontal() const { return GetStyle() & WS_HSCROLL; }
    void OnScrollAction(int action);

    COwnerCellCtlOwner* m_cellOwner;
    DWORD m_cellStyle;
    bool m_redraw = true;
    int m_cellsPerRow;
    int m_rows;
    std::vector<Cell> m_cells;
    std::unordered_map<LONG, int> m_keys;
    // Index of each selected cell to its selection number.
    std::map<int, int> m_selection;
    int m_first = 0;
    int m_anchor = -1;
    int m_current = -1;
    LONG m_keyCounter = 0;
    int m_selectionCounter = 0;
    std::set<int> m_deferred;
    std::set<int> m_updates;
    int m_updateTimer = 0;
    // Cells the next paint draws in full with the pass given, instead of the paint's own.
    std::map<int, int> m_fullDraws;
    class QScrollBar* m_bar = nullptr;
    bool m_inScrollAction = false;
};
