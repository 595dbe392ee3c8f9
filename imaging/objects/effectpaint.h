#pragma once

// Drawing effects around an object drawn alone into a layer (private to the objects).

#include "imaging/objects/imageobject.h"

#include <QColor>
#include <QImage>
#include <QVector>

#include <functional>

namespace ovuImage {

// All values any effect kind keeps; each kind uses its own.
struct EffectValues {
    float opacity = 0;
    float angle = 0;
    COLORREF color = 0;
    COLORREF highlightColor = 0;
    COLORREF shadowColor = 0;
    LONG units = 0;
    float distance = 0;
    float size = 0;
    float spread = 0;
    float choke = 0;
    float depth = 0;
    float soften = 0;
    SHORT mode = 0;
    SHORT mode2 = 0;
};

// The values and kind of an effect made by CreateImageEffect (false for another object).
bool GetEffectValues(IImageEffect* effect, LONG* kind, EffectValues* values);

struct EffectDrawing {
    // A length of the given unit code in layer pixels.
    std::function<double(LONG units, double length)> toPixels;
    // A colour as it is composited (the colour hook).
    std::function<QColor(QColor)> color;
    // The farthest any effect length reaches, in layer pixels: the larger side of the
    // object, the widest range the effects are edited in.
    double reach = 0;
};

// How far, in pixels, the effects reach beyond the object.
double EffectMargin(const QVector<ImageEffectPtr>& effects, const EffectDrawing& drawing);

// The layer (Format_ARGB32_Premultiplied, the object alone) composed with its effects:
// shadows, outer glows and outlines beneath, the object, inner glows and bevels over it.
QImage ComposeEffects(QImage layer, const QVector<ImageEffectPtr>& effects, const EffectDrawing& drawing);

QColor ColorFromRef(COLORREF color);
COLORREF ColorToRef(const QColor& color);

} // namespace ovuImage
