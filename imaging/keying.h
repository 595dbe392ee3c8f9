#pragma once

// The engine's keying: mattes made from a hue key or a keying profile, the spill removal of a
// profile key, the regions that override a matte, and the profile operations of the profile
// calculator. A matte is a grey QImage of the picture's size: 255 foreground (kept), 0
// background (keyed out).

#include "imaging/ovuimage.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

namespace ovuImage {

// A colour the user tuned in a profile: near it (in chroma) the spill removal, the matte and
// the detail move by the three amounts, each -1 .. 1.
struct KeyTune {
    QRgb colour = 0;
    double spill = 0;
    double matte = 0;
    double detail = 0;
};

// The keying algorithms: distance in (Cb, Cr); in (Cb, Cr) and a quarter of the luma; in
// chromaticity (r, g, b over their sum).
enum KeyAlgorithm : int { KeyChroma = 0, KeyChromaLuma = 1, KeyChromaticity = 2 };
// How removed spill is replaced: by nothing (the colour turns to its complement, grey), by a
// solid colour, or by the picture's mean kept colour (a wholly defocused surround).
enum KeySpillMode : int { SpillComplement = 0, SpillSolid = 1, SpillDefocus = 2 };

// A keying profile. Its text is blank- or semicolon-separated "name=value" items:
//   bg=RRGGBB       the background colour to key out (hex, required)
//   inner=0.08      distance up to which a pixel is background
//   outer=0.20      distance from which a pixel is foreground (inner <= outer)
//   alg=0           KeyAlgorithm
//   spill=0         KeySpillMode; spillcolor=RRGGBB the solid colour of mode 1
//   spillamt=1      how much of the spill goes (0 .. 2)
//   spillmin=0      spill up to this fraction of full scale stays (0 .. 1)
//   tune=RRGGBB,s,m,d  a tuned colour (KeyTune), any number of them
// Spill is how far the background's strongest channel of a pixel stands above the mean of its
// other two. Unknown names are skipped, so later profiles stay readable.
struct KeyProfile {
    QRgb background = 0;
    double inner = 0.08;
    double outer = 0.20;
    int algorithm = KeyChroma;
    int spillMode = SpillComplement;
    QRgb spillColour = qRgb(128, 128, 128);
    double spillAmount = 1;
    double spillMinimum = 0;
    std::vector<KeyTune> tunes;
};

// False for a text that is not a profile (no background, a bad number, inner > outer).
bool ParseKeyProfile(const QByteArray& text, KeyProfile* profile);
// The canonical text of a profile: "bg=RRGGBB inner=I outer=O", then the items that differ
// from their defaults.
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
// The most regions of one kind a picture takes: a person draws a few; more is damage.
constexpr int kMaxKeyRegions = 64;

std::vector<KeyRegion> ParseKeyRegions(const QByteArray& text);

// The matte of a hue key (see IImage::SetHueKey for the arguments).
QImage HueKeyMatte(const QImage& pixels, float keyHue, float hueWidth, float hueSoftness, float saturationLow,
                   float saturationHigh);
// The row kernels a picture is keyed by: the widest the processor runs, those no wider than
// AVX2, or the plain ones every x86-64 processor runs. All make the same bytes; tests check
// each on any machine.
enum class KeyKernels { Widest, Avx2, Plain };
// Keys colour pixels (Format_RGB32 or Format_ARGB32) by the profile: answers the matte and
// removes the spill from the pixels in place. Grey pixels get a matte and keep their values.
// Runs on all cores.
QImage ApplyProfileKey(QImage& pixels, const KeyProfile& profile, KeyKernels kernels = KeyKernels::Widest);
// A profile made ready to key colour pixels a row at a time on any thread, for a reader that
// keys each row as it makes it, while the row is in its core's cache: the rows come out as
// ApplyProfileKey makes them, byte for byte. A profile that replaces the spill by the mean
// colour the picture keeps needs the whole picture first: it keys no rows alone.
class ProfileRowKeyer {
public:
    // matteAsAlpha: each keyed row's alpha bytes get its matte too.
    explicit ProfileRowKeyer(const KeyProfile& profile, KeyKernels kernels = KeyKernels::Widest,
                             bool matteAsAlpha = false);
    ~ProfileRowKeyer();
    ProfileRowKeyer(const ProfileRowKeyer&) = delete;
    ProfileRowKeyer& operator=(const ProfileRowKeyer&) = delete;

    // False for a profile whose rows cannot be keyed before the whole picture is read.
    bool KeysRows() const;
    // Keys `width` colour pixels (Format_RGB32 or Format_ARGB32) from `in` into `out`, which
    // must not overlap, and writes their matte; with matteAsAlpha, `matte` is a row for the
    // keyer's own use, and what it holds after is not the matte.
    void KeyRow(const QRgb* in, QRgb* out, uchar* matte, int width) const;
    // Whether KeyBgrRow keys rows: with the matte as alpha, on processors whose kernels read
    // 24-bit rows themselves.
    bool KeysBgrRows() const;
    // Keys `width` pixels of a 24-bit row (blue, green, red bytes, as a BMP file holds them)
    // into `out` as KeyRow keys their pixels, the matte in the alpha bytes alone; only where
    // KeysBgrRows().
    void KeyBgrRow(const uchar* in, QRgb* out, int width) const;

private:
    struct Prepared;
    std::unique_ptr<const Prepared> m_prepared;
    bool m_matteAsAlpha;
};
// Paints garbage regions as background, then opaque regions as foreground, into the matte.
// The regions were drawn on the picture before it was turned by `turns`.
void ApplyKeyRegions(QImage& matte, const std::vector<KeyRegion>& opaque, const std::vector<KeyRegion>& garbage,
                     float turns);

// A first profile for a picture: its most common saturated colour as the background, inner
// and outer from the spread of that colour. The factors (-0.5 .. 0.5) widen the background
// (backgroundFactor > 0 keys more out) and the foreground (foregroundFactor > 0 keeps more).
KeyProfile ComputeKeyProfile(const QImage& pixels, double backgroundFactor, double foregroundFactor);

// The colours of a region sample (IImage::GetRegionSample): one colour (VT_I4, VT_UI4) or
// a two-dimensional array of them, each 0x00BBGGRR. Empty for anything else.
std::vector<QRgb> SampleColours(const VARIANT& sample);

// The sample operations of the profile calculator (the chroma-key tool's operation numbers).
enum KeySampleOperation : int {
    SampleSelectBackground = 2,
    SampleCleanBackground = 3,
    SampleCleanForeground = 4,
    SampleSpillSponge = 5,
    SampleMatteSponge = 6,
    SampleMakeTransparent = 7,
    SampleRestoreDetail = 8,
    SampleMoreSpill = 10,
    SampleLessSpill = 11,
    SampleMoreMatte = 12,
    SampleLessMatte = 13,
    SampleMoreDetail = 14,
    SampleLessDetail = 15,
};
// Changes the profile by what the sampled colours show; false for an unknown operation or
// an empty sample (the profile is unchanged then).
bool ApplyKeySample(KeyProfile& profile, int operation, const std::vector<QRgb>& sample);

// Adds the amounts to the tuned colour nearest the colour (a new one when none is near),
// each kept within -1 .. 1.
void AddKeyTune(KeyProfile& profile, QRgb colour, double spill, double matte, double detail);

// What one colour becomes under a profile: its colour with the spill removed and its alpha
// (0 .. 1).
struct KeyedColour {
    QRgb colour = 0;
    double alpha = 1;
};
KeyedColour KeyColour(const KeyProfile& profile, QRgb colour);

} // namespace ovuImage
