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

class QPainter;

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
