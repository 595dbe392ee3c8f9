#pragma once

// The grid's data without its window: rows and columns with their information, the cells,
// the focus cell, the selection sets, the sort list, sorting, and the text exchanged with
// the clipboard. `CGridCtrl` puts a window on it; the hooks at the end are where the window
// repaints, ends an edit and passes notifications on.

#include "controls/gridcell.h"
#include "platform/noncopyable.h"

#include <QRect>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class QMimeData;
class QPainter;

// A notification to the grid's owner: the cell, two values (-1 when they carry nothing);
// -120 carries the key and its flags, -129 the painter and the text rectangle.
struct GridNotify {
    int code = 0;
    int row = -1;
    int column = -1;
    int value1 = -1;
    int value2 = -1;
    int key = 0;
    int keyFlags = 0;
    QPainter* painter = nullptr;
    QRect textRect;
};
Q_DECLARE_METATYPE(GridNotify)

// Column flags.
enum GridColumnFlag : uint32_t {
    kColumnNoHeaderSort = 0x01,
    kColumnNoTieBreak = 0x02,
    kColumnNumericSort = 0x04,
};

struct GridSortEntry {
    int column = 0;
    bool ascending = true;
    friend bool operator==(GridSortEntry a, GridSortEntry b) { return a.column == b.column && a.ascending == b.ascending; }
};

class CGridCore : private NonCopyable {
public:
    using CompareFunction = std::function<int(int64_t userData, int rowA, int rowB)>;

    CGridCore();
    virtual ~CGridCore();

    // Options, set directly by the owner.
    int m_gridLines = 3; // 0 none, 1 horizontal, 2 vertical, 3 both
    bool m_editable = true;
    bool m_dragAndDrop = false;
    bool m_listMode = false;
    bool m_singleRowSelection = false;
    bool m_allowSelection = true;
    bool m_headerSort = true;
    bool m_handleTab = true;
    bool m_doubleBuffer = true;
    bool m_titleTips = true;
    int m_columnFitMode = 0; // 0 none, 1 fill column, 2 proportional
    int m_fillColumn = -1;
    bool m_noFocusFrame = false;
    bool m_noSelectionHighlight = false;
    bool m_editByTyping = true;
    bool m_editOnSingleClick = false;
    bool m_fullBackground = false;
    bool m_rowResize = false;
    bool m_columnResize = false;
    int m_autoScrollInterval = 25;
    int m_resizeZone = 3;

    // Structure.
    bool SetRowCount(int count);
    int GetRowCount(bool includeNewEntryRow = false) const;
    bool SetColumnCount(int count);
    int GetColumnCount() const { return int(m_columns.size()); }
    bool SetFixedRowCount(int count);
    int GetFixedRowCount() const { return m_fixedRows; }
    bool SetFixedColumnCount(int count);
    int GetFixedColumnCount() const { return m_fixedColumns; }
    int InsertRow(const QString& heading, int position = -1);
    bool DeleteRow(int row);
    void DeleteNonFixedRows();
    void DeleteAllItems();
    bool SwapRows(int rowA, int rowB);
    bool SwapColumns(int columnA, int columnB);
    void SetNewEntryRow(bool on);
    bool GetNewEntryRow() const { return m_newEntryRow; }
    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    void SetDefCellHeight(int height) { m_defaultRowHeight = height; }
    int GetDefCellHeight() const { return m_defaultRowHeight; }
    void SetDefCellWidth(int width) { m_defaultColumnWidth = width; }
    int GetDefCellWidth() const { return m_defaultColumnWidth; }
    bool SetFillColumn(int column);
    void SetProportionalColumns();
    // Applies the column fit mode to the client width.
    void FitColumns(int clientWidth);
    int GetColumnWeight(int column) const;
    void SetRowData(int row, const QVariant& data);
    QVariant GetRowData(int row) const;
    void SetColumnData(int column, const QVariant& data);
    QVariant GetColumnData(int column) const;
    void SetColumnDefaultCell(int column, const GridItem& item);
    void SetColumnChoices(int column, const GridChoices& choices);
    GridChoices GetColumnChoices(int column) const;
    void SetColumnFlags(int column, uint32_t flags);
    uint32_t GetColumnFlags(int column) const;
    // The type the column sorts by: its template's type when the template names one, else 0.
    int GetColumnType(int column) const;
    // The display text of the column's choice with the value; empty when none has it.
    QString GetChoiceText(int column, const QVariant& value) const;

    // Cells.
    bool IsValid(int row, int column) const;
    bool IsValid(GridCellId cell) const { return IsValid(cell.row, cell.column); }
    bool IsValid(const GridCellRange& range) const;
    CGridCell* GetCell(int row, int column) const;
    bool GetItem(GridItem& item, bool restoreLineBreaks = false);
    bool SetItem(const GridItem& item);
    virtual QString GetItemText(int row, int column) const;
    virtual QVariant GetItemValue(int row, int column) const;
    virtual QString GetItemSortText(int row, int column) const;
    // A null QString leaves the cell counted as never given text.
    virtual bool SetItemText(int row, int column, const QString& text);
    virtual bool SetItemValue(int row, int column, const QVariant& value);
    // Text the user typed or pasted: the cell's value read from it as SetItemText reads it,
    // and for a cell of a number, amount or date that read one the text written as the cell
    // writes that value ("29.5" shows "29,50 €" in a currency cell under German).
    bool SetTypedText(int row, int column, const QString& text);
    bool SetItemType(int row, int column, int type, int typeArg = 0);
    int GetItemType(int row, int column) const;
    bool SetItemState(int row, int column, uint32_t state);
    uint32_t GetItemState(int row, int column) const;
    bool SetItemReadOnly(int row, int column, bool on);
    bool IsItemReadOnly(int row, int column) const;
    bool SetItemNoHighlight(int row, int column, bool on);
    bool SetItemBkColour(int row, int column, uint32_t colour);
    bool SetItemFgColour(int row, int column, uint32_t colour);
    bool SetItemFont(int row, int column, const QFont& font);
    QFont GetItemFont(int row, int column) const;
    bool SetItemImage(int row, int column, int image);
    bool SetItemEllipsis(int row, int column, int ellipsis);
    void SetModified(bool modified = true, int row = -1, int column = -1);
    bool GetModified(int row = -1, int column = -1) const;
    bool IsCellEditable(int row, int column) const;
    bool IsCellEditable(GridCellId cell) const { return IsCellEditable(cell.row, cell.column); }
    bool IsCellSelected(int row, int column) const;
    bool IsCellFixed(int row, int column) const { return row < m_fixedRows || column < m_fixedColumns; }
    QFont GetFont() const { return m_font; }

    // Focus and selection.
    GridCellId SetFocusCell(int row, int column);
    GridCellId SetFocusCell(GridCellId cell) { return SetFocusCell(cell.row, cell.column); }
    GridCellId GetFocusCell() const { return m_focus; }
    bool SetSelectedRange(const GridCellRange& range, bool redrawNow = false);
    bool SetSelectedRows(int first, int last, bool redrawNow = false);
    GridCellRange GetSelectedCellRange() const;
    GridCellRange GetSelectedRowRange() const;
    void SetRowSelected(int row, bool selected);
    bool IsRowSelected(int row) const { return m_selectedRows.count(row) > 0; }
    int GetNextSelectedRow(int after) const;
    int GetSelectedCount() const { return int(m_selectedCells.size()); }
    void SelectAll(bool select);
    void SelectRow(int row, bool alone = false);
    // One step of a selecting action towards the cell, from the anchor: every non-fixed cell,
    // the columns, the rows (the selected rows in list mode) or the cells between.
    enum class SelectMode { All, Columns, Rows, Cells };
    void SelectingStep(SelectMode mode, GridCellId cell, bool oneRow = false);
    void SetAnchor(GridCellId cell) { m_anchor = cell; }
    GridCellId GetAnchor() const { return m_anchor; }
    // Keeps the current selection as the base that a Ctrl-press adds to, and drops it.
    void KeepSelectionBase();
    void DropSelectionBase();

    // Sorting.
    const QVector<GridSortEntry>& GetSortList() const { return m_sortList; }
    void SetSortList(const QVector<GridSortEntry>& list) { m_sortList = list; }
    // Edits the sort list as a heading click on the column does; false when it may not sort.
    bool ApplyHeadingClick(int column, bool ctrl, bool shift);
    void Resort();
    void SortByColumn(int column, bool ascending);
    void SortRows(CompareFunction compare, bool ascending, int64_t userData);
    int CompareCells(int rowA, int rowB, int column) const;
    static int CompareSortTexts(const QString& a, const QString& b, bool numericAware);

    // Clipboard text.
    QString CopyText() const;
    virtual QMimeData* CopyTextFromGrid() const;
    virtual bool PasteTextToGrid(int row, int column, const QMimeData* data);
    bool PasteText(int row, int column, const QString& text);
    virtual void CutSelectedText();

    // Drawing, by the window: returns the previous setting; allowing it again repaints once.
    virtual bool SetRedraw(bool /*allow*/, bool /*resetScrollBars*/ = false) { return true; }

    // Editing, by the window; the core has no editor.
    virtual bool IsEditing() const { return false; }
    virtual void EndEditing() {}

    // Notifications: every one but -120 and -129 is offered to OnNotifyParent first; a veto
    // returns its result to the sender.
    long SendNotify(GridNotify notify);
    long SendNotify(int code, int row = -1, int column = -1, int value1 = -1, int value2 = -1);
    virtual bool OnNotifyParent(GridNotify& notify, long* result);

protected:
    virtual CGridCell* CreateCell(int row, int column);
    virtual void DestroyCell(CGridCell* cell, int row, int column);
    virtual void EmptyCell(CGridCell* cell, int row, int column);
    virtual void OnDeletingRow(int row);

    // Hooks of the window.
    virtual void PassNotify(const GridNotify& notify);
    virtual void InvalidateCell(int row, int column);
    virtual void InvalidateRow(int row);
    // Sizes, counts or the order changed: fit columns, reset the scroll bars, repaint.
    virtual void LayoutChanged();
    virtual void Repaint();
    virtual void ScrollToTop() {}

    // Fonts set by the window (its metrics follow).
    void SetCoreFont(const QFont& font) { m_font = font; }

    int m_defaultRowHeight = 20;
    int m_defaultColumnWidth = 80;

    GridCellId m_anchor;
    // The Ctrl-press bases.
    std::set<std::pair<int, int>> m_prevSelectedCells;
    std::set<int> m_prevSelectedRows;
    bool m_hasSelectionBase = false;

private:
    // Sets one field of a cell and redraws it; false when there is no such cell.
    template <class T>
    bool SetCellField(int row, int column, T GridCellFields::*field, const T& value);

    struct RowInfo {
        int height = 0;
        QVariant data;
    };
    struct ColumnInfo {
        int width = 0;
        int weight = 0;
        QVariant data;
        GridItem defaultCell;
        GridChoices choices;
        uint32_t flags = 0;
    };

    // The rows' (true) or the columns' side of a new count: the fixed ones, the focus and the
    // anchor cut to it, and an edit ended when lines go (`old`: the count before).
    void CutToLineCount(bool rows, int count, int old);
    bool SetFixedLineCount(bool rows, int count);
    // A row's or a column's field, by index: set (a size, laid out again; false for no such
    // line or a negative size) or read (`none` for no such line).
    template <class Info>
    bool SetLineSize(std::vector<Info>& lines, int Info::*size, int index, int value);
    template <class Info, class T>
    static T LineField(const std::vector<Info>& lines, T Info::*field, int index, const T& none = T());

    void DestroyRow(int row);
    void ShiftSelectedRows(int from, int by);
    int CompareRowsBySortList(int rowA, int rowB) const;
    // A stable merge sort of the non-fixed rows (the new-entry row stays last), so that
    // sorting a long list costs n log n comparisons and one reordering.
    void SortNonFixedRows(const std::function<bool(int, int)>& outOfOrder);
    // Puts row order[i] at row i, with the selection and the focus following their rows.
    void ApplyRowOrder(const std::vector<int>& order);
    void ClearSelectionSets();
    QVariant SortValue(int type, int row, int column) const;

    std::vector<std::vector<CGridCell*>> m_rows;
    std::vector<RowInfo> m_rowInfo;
    std::vector<ColumnInfo> m_columns;
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    bool m_newEntryRow = false;
    bool m_modified = false;
    GridCellId m_focus;
    std::set<std::pair<int, int>> m_selectedCells;
    std::set<int> m_selectedRows;
    QVector<GridSortEntry> m_sortList;
    QFont m_font;
};
