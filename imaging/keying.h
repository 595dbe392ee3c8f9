#pragma once

// The engine's keying: mattes made from a hue key or a keying profile, and the regions that
// override them. A matte is a grey QImage of the picture's size: 255 foreground (kept),
// 0 background (keyed out).

#include "imaging/ovuimage.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace ovuImage {

// A keying profile. Its text is blank- or semicolon-separated "name=value" items:
//   bg=RRGGBB    the background colour to key out (hex, required)
//   inner=0.08   chroma distance up to which a pixel is background
//   outer=0.20   chroma distance from which a pixel is foreground (inner <= outer)
// Distances are measured between the pixel's and the background's (Cb, Cr), each channel
// scaled to -0.5 .. 0.5. Unknown names are skipped, so later profiles stay readable.
struct KeyProfile {
    QRgb background = 0;
    double inner = 0.08;
    double outer = 0.20;
};

// False for a text that is not a profile (no background, a bad number, inner > outer).
bool ParseKeyProfile(const QByteArray& text, KeyProfile* profile);
// The canonical text of a profile: "bg=RRGGBB inner=I outer=O".
QByteArray FormatKeyProfile(const KeyProfile& profile);

// One override region: kind 0 rectangle, 1 ellipse; corners in thousandths.
struct KeyRegion {
    int kind = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Reads a samples text: five integers per region, split at blanks, tabs and line ends; stops
// at an incomplete region (a last region missing only its fifth number takes 0 for it) or at
// one whose kind is not 0 or 1.
std::vector<KeyRegion> ParseKeyRegions(const QByteArray& text);

// The matte of a hue key (see IImage::SetHueKey for the arguments).
QImage HueKeyMatte(const QImage& pixels, float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                   float saturationHigh);
QImage ProfileKeyMatte(const QImage& pixels, const KeyProfile& profile);
// Paints garbage regions as background, then opaque regions as foreground, into the matte.
// The regions were drawn on the picture before it was turned by `turns`.
void ApplyKeyRegions(QImage& matte, const std::vector<KeyRegion>& opaque, const std::vector<KeyRegion>& garbage,
                     float turns);

} // namespace ovuImage
