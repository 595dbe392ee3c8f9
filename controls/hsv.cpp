/*
 * Converts by splitting the hue circle into six sectors of 60 degrees, each blending between two
 * neighbouring pure colours.
 */
#include "controls/hsv.h"

QRgb HsvToRgb(int hue, double saturation, double value)
{
    const auto level = [](double channel) { return int(channel * 255); };
    if (saturation == 0) {
        const int grey = level(value);
        return qRgb(grey, grey, grey);
    }
    // Brings negative hues into 0 to 359: -30 becomes 330, which is sector 5 with f at 0.5.
    const int h = ((hue % 360) + 360) % 360;
    const int sector = h / 60;
    const double f = h / 60.0 - sector;
    const double v = value, p = v * (1 - saturation), q = v * (1 - saturation * f), t = v * (1 - saturation * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return qRgb(level(r), level(g), level(b));
}
