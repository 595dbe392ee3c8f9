#pragma once

// The rubber-band outline of a selection of rectangles, drawn by inverting pixels, with eight
// sizing handles around the bounding rectangle and the hit tests that tell a mouse press
// which handle, or which ninth of a rectangle, it hit. Drawing twice restores what was there,
// which is how callers erase the frame before a change and show it again after.
//
// Rectangles are half-open: a QRect covers x .. x + width - 1 and y .. y + height - 1, as
// QRect itself says; one without width or height is empty.

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

class QPainter;

class CDragFrame {
public:
    // A horizontal segment at row y covers the pixels x1 .. x2 - 1; a vertical one at column
    // x covers y1 .. y2 - 1.
    struct LINE {
        int32_t x1, y1, x2, y2;
        friend bool operator==(const LINE& a, const LINE& b)
        {
            return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
        }
    };

    enum HandleStyle { NoHandles = 0, InvertedHandles = 1, OutlinedHandles = 2 };

    explicit CDragFrame(HandleStyle style = NoHandles) : m_style(style) {}

    // An empty rectangle is ignored.
    void AddRect(const QRect& rectangle);
    // Removes the first rectangle equal to it; nothing when there is none.
    void RemoveRect(const QRect& rectangle);
    void Clear();

    // Inverts the outline and draws the handles of the style. Inverting needs a raster target
    // (an image, or a widget painted by the raster engine).
    void Draw(QPainter& painter) const;

    // 1 to 8 for a handle (clockwise from the top-left), 9 for the centre square, 0 for none.
    int HitTestHandle(const QPoint& point) const;

    // The point of a handle code of a rectangle: 1 (left, top), 2 (mid x, top), 3 (right,
    // top), 4 (right, mid y), 5 (right, bottom), 6 (mid x, bottom), 7 (left, bottom), 8 (left,
    // mid y), 9 (mid x, mid y), anything else (0, 0). Right and bottom are the exclusive edges.
    static QPoint HandlePoint(const QRect& rectangle, int code);
    // The ninth of the rectangle the point is in, numbered like the handles (9 the centre).
    static int HitTestNinth(const QRect& rectangle, const QPoint& point);
    static bool Contains(const QRect& rectangle, const QPoint& point);

    const QRect& BoundingRect() const { return m_bounds; }
    const std::vector<QRect>& Rects() const { return m_rects; }
    // The horizontal segments (by row, then x1) followed by the vertical ones (by column, then
    // y1); segments on one row or column never touch, so no pixel is covered twice there.
    const std::vector<LINE>& Lines() const { return m_lines; }
    int HorizontalCount() const { return m_horizontalCount; }
    // Handles 1 to 8 at indexes 0 to 7, the centre square at 8.
    const QRect& HandleRect(int index) const { return m_handles[size_t(index)]; }

private:
    void Update();

    HandleStyle m_style;
    QRect m_bounds;
    std::vector<QRect> m_rects;
    std::vector<LINE> m_lines;
    int m_horizontalCount = 0;
    QRect m_handles[9];
};
