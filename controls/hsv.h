#pragma once

// The colour swatches and bars that are drawn from hue, saturation and value (the sepia hue
// band, the spill colour's bars) draw through this one conversion, so that they agree.

#include <QRgb>

// The colour of a hue in degrees (any whole number, taken round the circle), a saturation
// and a value from 0 to 1; each channel is cut off to a whole level, not rounded.
QRgb HsvToRgb(int hue, double saturation, double value);
