#pragma once

// Two ways of dividing a window into resizable panes.
//
// CMySplitterWnd is a splitter window whose panes are its columns (horizontal) or its rows
// (vertical); the other direction has the one row or column that spans it. It tells its
// holder after every layout change and keeps its row and column sizes in the profile.
//
// CSplitter is a splitter without a window of its own, for a page that lays out its own
// children: it keeps the positions of vertical bars (columns) and horizontal bars (rows) in
// the host's coordinates, sets the cursor over them and lets the user drag them. The host
// passes it every event (OnMessage, or Attach, which also turns on the mouse tracking the
// cursor needs), calls OnPaint at the end of its painting and re-lays out its panes when
// told that a bar moved.

#include <QObject>
#include <QRect>
#include <QSplitter>
#include <QVector>

class QPainter;

class CMySplitterWnd : public QSplitter {
    Q_OBJECT

public:
    // The control id that the holders' splitters carry.
    static constexpr int FirstPaneId = 59648;

    explicit CMySplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);

    int GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(int id) { m_id = id; }

    int GetRowCount() const;
    int GetColumnCount() const;
    // The ideal size applies to a pane along the splitter at once, the last pane taking what
    // the others leave; the row or column across it always spans the window, so there only
    // the minimum is kept.
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int column, int ideal, int minimum);
    void GetRowInfo(int row, int& current, int& minimum) const;
    void GetColumnInfo(int column, int& current, int& minimum) const;

    // Lays out the panes again, then tells the holder (Notify with code 1).
    void RecalcLayout();

    // Reads "Row%d Size" and "Row%d Minumum" for each row, then the same for each column
    // ("Col%d ..."), from the profile section. Stops at the first missing value and answers
    // false; what was read before it stays applied.
    bool LoadState(const QString& section);
    void SaveState(const QString& section) const;

signals:
    void Notify(int controlId, int code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Info {
        int ideal = 0;
        int minimum = 0;
    };
    void SetInfo(bool rows, int index, int ideal, int minimum);
    void GetInfo(bool rows, int index, int& current, int& minimum) const;
    bool Along(bool rows) const;

    int m_id = FirstPaneId;
    QVector<Info> m_rows;
    QVector<Info> m_columns;
};

// A mode frame's two splitters, an outer one of columns holding an inner one of rows in its
// first column, back from their profile sections. Without saved sizes the first column takes
// a third of the outer splitter's width and the first row two thirds of its height, each at
// least 50 dialog units; the second pane takes what is left.
void RestoreFrameSplitters(CMySplitterWnd& outer, CMySplitterWnd& inner, const QString& outerSection,
                           const QString& innerSection);

// Inserts the position after any equal ones, keeping the list ascending; answers its index.
int InsertSplitterPosition(QVector<int>& positions, int position);

// The bars of a list that a coordinate takes: the first bar less than 4 pixels from it and
// the last of the bars directly after it that are as near (-1 when the run has one bar);
// (-1, -1) when no bar is near.
struct SplitterHit {
    int first = -1;
    int last = -1;
    bool operator==(const SplitterHit& other) const { return first == other.first && last == other.last; }
};
SplitterHit HitTestSplitterBars(const QVector<int>& positions, int coordinate);

class CSplitter : public QObject {
    Q_OBJECT

public:
    // The cursors over a crossing, a column bar and a row bar.
    enum Cursor { NoCursor = 0, CrossCursor = 30979, ColumnCursor = 30980, RowCursor = 30981 };
    // The code of Notify: a drag moved a bar (lParam 0), or a bar was double-clicked
    // (lParam holds the 1-based column in its low word and row in its high word, 0 for none).
    enum Code { BarsMoved = 0, BarDoubleClicked = 1 };

    explicit CSplitter(unsigned message, QObject* parent = nullptr);
    ~CSplitter() override;

    int AddRow(int position);
    int AddColumn(int position);
    void SetRows(const QVector<int>& positions);
    void SetColumns(const QVector<int>& positions);
    QVector<int> GetRows() const { return m_rows; }
    QVector<int> GetColumns() const { return m_columns; }

    // Watches the host's events and tracks the mouse over it.
    void Attach(QWidget* window);
    // True when the event was handled and the host should go no further with it.
    bool OnMessage(QWidget* window, QEvent* event);
    // Draws the tracking lines of a drag in this window over the host's painting.
    void OnPaint(QWidget* window, QPainter& painter);

    bool IsDragging() const { return m_window != nullptr; }
    Cursor CurrentCursor() const { return m_cursor; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Posted, never sent: the host handles it after the event that caused it.
    void Notify(unsigned message, quintptr wParam, qintptr lParam);

private:
    void BeginDrag(QWidget* window, SplitterHit columns, SplitterHit rows, int x, int y);
    bool EndDrag(bool apply);
    void ComputeTracking();
    void InvalidateTracking();
    bool SetCursorAt(QWidget* window, QPoint position);
    void Post(quintptr wParam, qintptr lParam);

    unsigned m_message;
    QVector<int> m_rows;
    QVector<int> m_columns;

    QWidget* m_window = nullptr;
    SplitterHit m_dragColumns;
    SplitterHit m_dragRows;
    QRect m_columnTrack;
    QRect m_rowTrack;
    int m_x = -1;
    int m_y = -1;
    int m_lowX = -1;
    int m_highX = -1;
    int m_lowY = -1;
    int m_highY = -1;
    bool m_moved = false;
    Cursor m_cursor = NoCursor;
};
