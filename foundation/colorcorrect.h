#pragma once

// The colour correction of an image: six small integers set with the correction tools, the
// factors image processing derives from them, and their archive record.

#include "platform/wintypes.h"

class Archive;
class VARIANT;

class CColorCorrect {
public:
    // Bounds of the values the correction tools may set.
    static constexpr LONG BalanceMin = -40, BalanceMax = 40; // red, green, blue, intensity
    static constexpr LONG ContrastMin = -20, ContrastMax = 20;
    static constexpr LONG SaturationMin = -20, SaturationMax = 40;

    struct Factors {
        float Red = 1;       // gamma of the red balance
        float Green = 1;     // gamma of the green balance
        float Blue = 1;      // gamma of the blue balance
        float Intensity = 1; // gamma
        float Contrast = 0;
        float Saturation = 0;
    };

    CColorCorrect() = default;
    // Values outside their bounds are clamped into them.
    CColorCorrect(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation);

    // False at the first value out of bounds (intensity, contrast, saturation, red, green,
    // blue in that order), changing nothing; else stores all six.
    bool Set(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation);

    // The correction of a design's image attribute: gamma, contrast factor and saturation
    // factor, the inverses of the factor conversions below, rounded half away from zero and
    // clamped to the bounds. Red, green and blue become 0.
    void SetFromFactors(float gamma, float contrast, float saturation);

    bool IsZero() const;
    bool operator==(const CColorCorrect& other) const;
    bool operator!=(const CColorCorrect& other) const { return !(*this == other); }

    Factors GetFactors() const;
    float GetSaturationFactor() const;
    // Sets value to a VT_ARRAY | VT_UI1 array of 256 x 4 bytes: the master, red, green and
    // blue curves, each 256 consecutive bytes.
    void GetLookupTables(VARIANT& value) const;

    // The user's factor conversions; a gamma of 0 is possible and left to the caller.
    static float GammaFactor(float value);
    static float ContrastFactor(float value);
    static float SaturationFactor(float value);

    LONG Red = 0;
    LONG Green = 0;
    LONG Blue = 0;
    LONG Intensity = 0;
    LONG Contrast = 0;
    LONG Saturation = 0;
};

Archive& operator<<(Archive& ar, const CColorCorrect& correction);
Archive& operator>>(Archive& ar, CColorCorrect& correction);

// One tone table: a gamma curve between an input and an output range (input high above
// input low), lifted or lowered by the offset.
struct ToneCurve {
    float Gamma = 1; // non-zero
    SHORT InputLow = 0;
    SHORT InputHigh = 255;
    SHORT OutputLow = 0;
    SHORT OutputHigh = 255;
    SHORT Offset = 0; // added to every entry
};

// Fills 256 entries indexed by the input level, each clamped to 0..255, and returns the table.
BYTE* BuildToneTable(BYTE table[256], const ToneCurve& curve);
