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

// A levels curve: a gamma between an input and an output range (input high above input low).
struct LevelsCurve {
    float Gamma = 1;
    int InputLow = 0;
    int InputHigh = 255;
    int OutputLow = 0;
    int OutputHigh = 255;
};

// Fills 256 entries indexed by the input level; each entry is clamped to 0..255.
void BuildLevelsCurve(BYTE table[256], const LevelsCurve& curve);
