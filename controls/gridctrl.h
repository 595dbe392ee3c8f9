#pragma once

// The program's spreadsheet-like control: the grid data of CGridCore in a scrolling window
// that paints only the cells in view, with keyboard and mouse selection, in-place editing,
// header sorting, the clipboard and drag and drop. Owners hear of what happens through the
// Notify signal (after the OnNotifyParent veto) and Clicked.
//
// Painting (griddraw.cpp), input and editing (gridinput.cpp) and the window's frame here
// (gridctrl.cpp).

#include "controls/gridcore.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class CTitleTip;
class QMimeData;
struct GridPrintInfo;
struct GridPrintState;

// The Edit commands the grid handles.
constexpr int kIdEditCopy = 57634;
constexpr int kIdEditCut = 57635;
constexpr int kIdEditPaste = 57637;
constexpr int kIdEditSelectAll = 57642;

class CGridCtrl : public QAbstractScrollArea, public CGridCore {
    Q_OBJECT

public:
    // An owner's handling of the Edit commands and their enabling; the grid owns it.
    class CClipboardOps {
    public:
        virtual ~CClipboardOps() = default;
        virtual void Cut(CGridCtrl* grid) = 0;
        virtual void Copy(CGridCtrl* grid) = 0;
        virtual void Paste(CGridCtrl* grid) = 0;
        virtual bool OnUpdateCopy(CGridCtrl* grid) = 0;
        virtual bool OnUpdateCut(CGridCtrl* grid) = 0;
        virtual bool OnUpdatePaste(CGridCtrl* grid) = 0;
    };

    enum class MouseMode {
        None,
        SelectAll,
        SelectColumns,
        SelectRows,
        SelectCells,
        OverRowDivider,
        SizingRow,
        OverColumnDivider,
        SizingColumn,
        EditPrepared,
        DragPrepared,
    };

    explicit CGridCtrl(QWidget* parent = nullptr, int id = 0);
    ~CGridCtrl() override;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }

    // Wheel lines per notch; -1 scrolls a page.
    int m_wheelLines;

    // Fonts and metrics.
    void SetGridFont(const QFont& font);
    int GetMargin() const { return m_margin; }
    void SetImageList(const QVector<QPixmap>& images);

    // Drawing.
    bool SetRedraw(bool allow, bool resetScrollBars = false) override;
    bool IsRedrawAllowed() const { return m_allowDraw; }
    void RedrawCell(int row, int column);
    bool RedrawRow(int row);
    // Cells drawn for a printout: no selection highlight, focus frame or drop-target frame.
    void SetPrinting(bool printing) { m_printing = printing; }
    bool IsPrinting() const { return m_printing; }

    // Geometry, in viewport coordinates. A cell rectangle is inclusive of its grid lines.
    bool GetCellRect(int row, int column, QRect* rect) const;
    bool IsCellVisible(int row, int column) const;
    GridCellId GetCellFromPt(const QPoint& point, bool allowFixed = true) const;
    GridCellId GetTopleftNonFixedCell() const;
    GridCellRange GetVisibleNonFixedCellRange() const;
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long long GetVirtualHeight() const;
    long long GetVirtualWidth() const;
    void ResetScrollBars();
    void EnsureVisible(int row, int column);

    // Sizes to content.
    virtual QSize GetCellExtent(int row, int column) const;
    bool AutoSizeColumn(int column, int minimum = 0);
    void AutoSizeColumns();
    bool AutoSizeRow(int row, int minimum = 0);

    // Editing.
    bool EditFocusCell();
    bool IsEditing() const override;
    void EndEditing() override;
    QWidget* GetEditor() const { return m_editor; }
    // Applies what an in-place editor reports (its end key in result.param).
    void OnEndInPlaceEdit(const GridItem& result);

    // Edit commands.
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    virtual bool OnUpdateEditCopy();
    virtual bool OnUpdateEditCut();
    virtual bool OnUpdateEditPaste();
    // Runs an Edit command; false for another id.
    bool OnCommand(int id);
    // Whether an Edit command is enabled; none for another id.
    std::optional<bool> OnUpdateCommand(int id);
    void SetClipboardOps(CClipboardOps* ops);

    MouseMode GetMouseMode() const { return m_mouseMode; }

    // Drawing of one cell with any painter (the printout's too).
    virtual bool DrawCell(QPainter& painter, int row, int column, QRect rect, bool erase = true);
    virtual bool DrawFixedCell(QPainter& painter, int row, int column, QRect rect, bool erase = true);
    virtual void OnDraw(QPainter& painter, const QRect& clip);
    // The focus cell drawn alone (for a drag image); a null pixmap without a focus cell.
    virtual QPixmap CreateDragImage(QSize* size) const;
    // A heading's text with its place in the sort list (" >1" for the first, ascending).
    QString GetFixedCellCaption(int row, int column) const;

    // Colours.
    QColor GetTextColour() const;
    QColor GetTextBkColour() const;
    QColor GetFixedTextColour() const;
    QColor GetFixedBkColour() const;
    QColor GetGridLineColour() const;
    static QColor ColourOf(uint32_t colourRef);

    // Printing (gridprint.cpp, where PrintGrid runs them page by page): the grid scaled to the
    // page width, a header, the heading rows on every page, a footer.
    virtual int OnBeginPrinting(QPainter& painter, GridPrintInfo& info);
    virtual void OnPrint(QPainter& painter, GridPrintInfo& info);
    virtual void OnEndPrinting(QPainter& painter, GridPrintInfo& info);
    virtual void PrintHeader(QPainter& painter, GridPrintInfo& info);
    virtual void PrintColumnHeadings(QPainter& painter, GridPrintInfo& info);
    virtual void PrintFooter(QPainter& painter, GridPrintInfo& info);

signals:
    void Notify(const GridNotify& notify);
    // The left button was released after a press on a cell.
    void Clicked();

protected:
    // What the click on a heading does; in list mode the heading sorts.
    virtual void OnFixedRowClick(GridCellId cell);
    virtual void OnFixedColumnClick(GridCellId cell);
    // Starts an in-place edit; firstChar as EditStartKey and kEditStartMouse say.
    virtual void OnEditCell(int row, int column, int firstChar);
    virtual void OnEndEditCell(int row, int column, const QString& text);
    virtual void OnEndEditCellValue(int row, int column, const QVariant& value);

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Hooks of the core.
    void PassNotify(const GridNotify& notify) override;
    void InvalidateCell(int row, int column) override;
    void InvalidateRow(int row) override;
    void LayoutChanged() override;
    void Repaint() override;
    void ScrollToTop() override;

private:
    void UpdateMetrics();
    void RebuildOffsets() const;
    // Runs an edit command by the clipboard operations set in place of the grid's own; false
    // when none are set.
    bool HandedToClipboardOps(void (CClipboardOps::*command)(CGridCtrl*));
    // The rows (Qt::Vertical) and the columns (Qt::Horizontal) are each a line of sizes whose
    // geometry is worked out alike.
    int LineCount(Qt::Orientation along) const;
    int FixedLineCount(Qt::Orientation along) const;
    int LineSize(Qt::Orientation along, int index) const;
    int FixedExtent(Qt::Orientation along) const;
    long long VirtualExtent(Qt::Orientation along) const;
    int ViewExtent(Qt::Orientation along) const;
    QScrollBar* ScrollBar(Qt::Orientation along) const;
    std::vector<long long>& LineStarts(Qt::Orientation along) const;
    int FirstVisible(Qt::Orientation along) const;
    int LastVisible(Qt::Orientation along, int first) const;
    int LineStart(Qt::Orientation along, int index) const; // of a visible line, fixed ones included
    void ScrollLines(Qt::Orientation orientation, int lines);
    void ScrollPage(Qt::Orientation orientation, int pages);
    int LineStep(Qt::Orientation orientation, bool forward) const;
    void OnScrollAction(Qt::Orientation orientation, int action);
    void ApplyColumnFitGuarded();
    // Reads the cell's fields by the mask for drawing; an answer instead when there is nothing
    // to draw (drawing off, a hidden row or column, no such cell).
    std::optional<bool> ReadCellForDrawing(int row, int column, uint32_t mask, GridItem& item);
    void DrawCheckBox(QPainter& painter, const QRect& box, bool checked, bool expandBox) const;
    void DrawCellText(QPainter& painter, const QRect& rect, const QString& text, uint32_t format, int ellipsis,
                      bool wrapLikeEdit) const;
    GridCellId MoveTarget(GridCellId from, int key, Qt::KeyboardModifiers modifiers, bool* handled);
    bool ApplyKeyMove(int key, Qt::KeyboardModifiers modifiers);
    void FocusOnPoint(GridCellId cell);
    void SelectingStepFor(GridCellId cell, bool oneRow = false);
    bool DividerAt(const QPoint& point, Qt::Orientation orientation, int* sized) const;
    void OnAutoScroll();
    void SendBeginDrag();
    void SetDropCell(GridCellId cell);
    QWidget* CreateEditor(int row, int column, int firstChar, const QRect& rect);

    int m_id;
    bool m_allowDraw = true;
    bool m_printing = false;
    int m_margin = 4;
    QVector<QPixmap> m_images;
    std::unique_ptr<CClipboardOps> m_clipboardOps;
    CTitleTip* m_titleTip = nullptr;
    QPointer<QWidget> m_editor;
    GridCellId m_editCell;

    // Pixel starts of the non-fixed rows and columns (one more than there are: the end),
    // rebuilt when sizes or the order change, so that the first visible row is a binary
    // search and paint costs follow the cells in view.
    mutable std::vector<long long> m_rowStarts;
    mutable std::vector<long long> m_columnStarts;
    mutable bool m_offsetsDirty = true;

    MouseMode m_mouseMode = MouseMode::None;
    QPoint m_pressPoint;
    QPoint m_lastMousePoint;
    GridCellId m_pressCell;
    int m_sizedIndex = -1;
    int m_sizingLine = -1;
    bool m_pressedOnCell = false;
    bool m_hadFocusAtPress = false;
    QTimer m_autoScroll;
    GridCellId m_dropCell;
    bool m_fitting = false;
    // From OnBeginPrinting to OnEndPrinting.
    std::shared_ptr<GridPrintState> m_print;
};
