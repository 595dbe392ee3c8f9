#pragma once

// A small pop-up in which the user picks how many thumbnail cells a view shows across and
// down, by moving over a grid of boxes (or with the arrow keys), as a table-size picker
// does. The owner sets the current counts (at most the maxima the pop-up computes), calls
// Track at a point and reads the counts back. The pop-up opens with the pointer over the far
// corner of the current selection and grows towards the middle of the screen.

#include <QFrame>
#include <QPoint>
#include <QRect>

// What the pop-up needs to know of the screen: the work area, the size of the virtual
// screen, the resolution and the window frame metric. At() asks the screen a point is on
// (the primary one when the point is on none), Current() the primary screen; tests give
// their own.
struct CellSizeScreen {
    QRect workArea;
    QSize virtualScreen;
    int dpiX = 96;
    int dpiY = 96;
    // The widest of the window system's frames, which bounds the maxima.
    int frameMetric = 4;

    static CellSizeScreen Current();
    static CellSizeScreen At(QPoint point);
};

class CCellSizeCtl : public QFrame {
    Q_OBJECT

public:
    // Which way the pop-up grows: 0 right and down, 1 left and down, 2 right and up, 3 left
    // and up.
    enum Direction { RightDown = 0, LeftDown = 1, RightUp = 2, LeftUp = 3 };

    // Without a screen given, the pop-up keeps to the work area of the screen it opens on.
    CCellSizeCtl();
    explicit CCellSizeCtl(const CellSizeScreen& screen);
    ~CCellSizeCtl() override;

    int across = 2;
    int down = 2;
    int minimumAcross = 1;
    int minimumDown = 1;

    int GetMaximumAcross() const { return m_maximumAcross; }
    int GetMaximumDown() const { return m_maximumDown; }
    // The counts whose window fits on the work area, at most the maxima.
    int GetFittingAcross() const;
    int GetFittingDown() const;
    QSize BoxSize() const { return m_box; }
    QSize GapSize() const { return m_gap; }

    // Shows the pop-up for the point (screen coordinates) and runs until it closes; then
    // across and down hold the choice. Counts beyond what fits on the work area are cut to it,
    // and the pop-up never grows past its edges. When the application is told to quit meanwhile, the
    // pop-up closes and the quit goes on.
    bool Track(QPoint point, QWidget* owner);
    // Opens the pop-up for the point without waiting for it to close.
    void Open(QPoint point, QWidget* owner);
    bool IsOpen() const { return m_open; }

    Direction GetDirection() const { return m_direction; }
    QPoint GetFixedCorner() const { return m_fixed; }
    // The block of selected boxes and their gaps, in screen coordinates (right and bottom
    // exclusive).
    QRect GetSelection() const { return m_selection; }
    int GetShownColumns() const { return m_shownColumns; }
    int GetShownRows() const { return m_shownRows; }
    // The pop-up's size for a number of columns and rows.
    QSize WindowSize(int columns, int rows) const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Place(QPoint point);
    void ComputeSelection();
    void MoveWindow();
    void ResizeBy(int columns, int rows);
    // The most columns and rows the window can show from its fixed corner on the work area.
    int RoomAcross() const;
    int RoomDown() const;
    QPoint ToClient(QPoint screen) const;

    CellSizeScreen m_screen;
    bool m_screenOfPoint = false;
    QSize m_box;
    QSize m_gap;
    int m_maximumAcross = 1;
    int m_maximumDown = 1;
    int m_initialAcross = 2;
    int m_initialDown = 2;
    // What Esc gives back: the counts as the owner set them, before any cut to the screen.
    int m_givenAcross = 2;
    int m_givenDown = 2;
    int m_shownColumns = 2;
    int m_shownRows = 2;
    Direction m_direction = RightDown;
    QPoint m_fixed;
    QRect m_selection;
    bool m_reachedLastColumn = false;
    bool m_reachedLastRow = false;
    QPoint m_lastMouse;
    bool m_changed = false;
    bool m_open = false;
};
