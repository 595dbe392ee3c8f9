#pragma once

// Laying out and drawing a formatted text in a frame, at the resolution of whatever device
// the painter draws on. The text is shaped once at a fixed reference size and scaled, so a
// screen preview and a printed page break their lines at the same places.
//
// Character sizes are relative: size 1.0 is one "size unit" whose length the size frame
// gives. With automatic size the whole text is scaled to fill the box instead.

#include "imaging/text/textcontent.h"

#include <QColor>
#include <QRectF>

#include <functional>
#include <memory>

class QPainter;
class QPalette;

namespace ovuImage {

// Turns a colour of the text into the colour composited (colour management); none: as is.
using TextColorHook = std::function<QColor(const QColor&)>;

// The length of character size 1.0: factor times the unit (2: the frame's height,
// 3 inches, 4 millimetres, 5 twips, any other code device pixels).
struct TextSizeFrame {
    LONG units = 2;
    double factor = 0.1;
    bool operator==(const TextSizeFrame& o) const { return units == o.units && factor == o.factor; }
};

enum TextVerticalAlignment : LONG { TEXT_VALIGN_TOP = 0, TEXT_VALIGN_CENTER = 1, TEXT_VALIGN_BOTTOM = 2 };

struct TextLayoutOptions {
    bool autoSize = true;   // scale the text to fill the box, lines unbroken
    double scale = 1.0;     // the box: this share of the frame, about its centre
    TextSizeFrame sizeFrame; // without automatic size
    LONG verticalAlignment = TEXT_VALIGN_TOP;
    LONG fitting = 0;        // non-zero: text that overflows the box shrinks until it fits
    double pixelsPerInch = 96; // of the device, for sizes in inches, millimetres and twips
    TextColorHook color;
};

struct TextPlacement {
    double scale = 0;   // device pixels per reference unit
    QRectF box;         // where the lines are aligned
    QRectF block;       // the lines' extent on the device
};

// Where the text goes in the frame (device coordinates).
TextPlacement PlaceText(const TextContent& text, const QRectF& frame, const TextLayoutOptions& options);

// Draws the text clipped to the frame.
void DrawText(QPainter& painter, const TextContent& text, const QRectF& frame, const TextLayoutOptions& options);

// A text laid out in a frame as DrawText lays it out, for editing it on screen: where the
// caret goes, which character lies under a point, the lines (numbered from 1) and the
// extent, all in device coordinates. Positions are UTF-16 units; a paragraph's mark is the
// position at the end of its last line.
class TextGeometry {
public:
    TextGeometry(const TextContent& text, const QRectF& frame, const TextLayoutOptions& options);
    ~TextGeometry();
    TextGeometry(const TextGeometry&) = delete;
    TextGeometry& operator=(const TextGeometry&) = delete;

    // Nothing laid out: an empty frame or a text too small to place.
    bool IsEmpty() const;
    int LineCount() const;
    // The line holding the position and the line's rectangle across the text's box; 0
    // when nothing is laid out.
    int LineOf(int position, QRectF* rect) const;
    // A zero-wide rectangle as high as the position's line, where the caret stands.
    QRectF CaretRect(int position) const;
    // The character under the point (the nearest line's, the line's last when beyond its
    // end) and that character's rectangle.
    int HitTest(const QPointF& point, QRectF* character) const;
    QRectF Extent() const;
    // Draws the text as DrawText does, the range between the two ends highlighted.
    void Draw(QPainter& painter, int selectionStart, int selectionEnd, const QPalette& palette) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Curved text: one line along the upper arc of the ellipse inside the frame, scaled to
// take the given share of the arc and placed at its start, middle or end (alignment 0, 1,
// 2). Kerning adds that many ems between characters.
struct CurvedTextOptions {
    double scale = 1.0;
    LONG alignment = 1;
    double kerning = 0;
    TextColorHook color;
};

void DrawCurvedText(QPainter& painter, const TextContent& text, const QRectF& frame,
                    const CurvedTextOptions& options);

} // namespace ovuImage
