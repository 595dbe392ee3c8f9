#pragma once

// Dialog units: a quarter of the dialog font's average character width across, an eighth of
// its character height down. Sizes given in these units grow with the font.
//
// Two roundings are in use, as on the platform the sizes were designed for. Dialog layouts
// (`DialogUnits`) round to the nearest pixel, like the window system's mapping of dialog
// templates. Fixed sizes of controls and views (`DialogUnitsToPixelsX` and `...Y`, and the
// tables of dialogmetrics.h) truncate towards zero: trunc(base x * units * 0.25) across,
// trunc(base y * units * 0.125) down, in double precision.

#include "platform/noncopyable.h"

#include <QFont>
#include <QRect>

// The base units of a font: the average character width and the character height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;

    static DialogBaseUnits Of(const QFont& font);

    // The truncating conversions of fixed sizes.
    int ToPixelsX(double units) const { return int(x * units * 0.25); }
    int ToPixelsY(double units) const { return int(y * units * 0.125); }

    friend bool operator==(DialogBaseUnits a, DialogBaseUnits b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(DialogBaseUnits a, DialogBaseUnits b) { return !(a == b); }
};

// The program's dialog base units: those of the application's font, measured on the first
// call (after the application exists) and kept, so that sizes never change while the program
// runs; a change of the font takes effect at the next start. A `DialogBaseUnitsOverride`
// answers instead while it lives.
DialogBaseUnits GetDialogBaseUnits();

// Fixed sizes in pixels with the program's base units.
int DialogUnitsToPixelsX(double units);
int DialogUnitsToPixelsY(double units);

// Installs base units for its lifetime (tests; the innermost one answers).
class DialogBaseUnitsOverride : private NonCopyable {
public:
    explicit DialogBaseUnitsOverride(DialogBaseUnits units);
    ~DialogBaseUnitsOverride();

private:
    const DialogBaseUnitsOverride* m_previous;
    DialogBaseUnits m_units;

    friend DialogBaseUnits GetDialogBaseUnits();
};

// The layout of one dialog in the units of its own font, rounded to the nearest pixel.
struct DialogUnits {
    explicit DialogUnits(const QFont& font) : base(DialogBaseUnits::Of(font)) {}
    int x(double units) const { return int(base.x * units / 4 + 0.5); }
    int y(double units) const { return int(base.y * units / 8 + 0.5); }
    QRect rect(int left, int top, int width, int height) const { return QRect(x(left), y(top), x(width), y(height)); }

    DialogBaseUnits base;
};
