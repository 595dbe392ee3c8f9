#include "foundation/colorcorrect.h"

#include "foundation/archive.h"
#include "platform/hresult.h"
#include "platform/safearray.h"
#include "platform/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

const WORD kSchemaWithoutSaturation = 0x0100;
const WORD kSchemaWithSaturation = 0x0200;

const int kTableSize = 256;
const int kTableCount = 4; // master, red, green, blue

LONG Clamp(LONG value, LONG low, LONG high)
{
    return std::min(std::max(value, low), high);
}

bool Within(LONG value, LONG low, LONG high)
{
    return value >= low && value <= high;
}

// Half away from zero, in the record's own way; a stored factor far out of range (or not a
// number) saturates instead of overflowing.
LONG RoundToInt(float value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = value > 0 ? double(value + 0.5f) : double(value - 0.5f);
    if (rounded >= double(std::numeric_limits<LONG>::max()))
        return std::numeric_limits<LONG>::max();
    if (rounded <= double(std::numeric_limits<LONG>::min()))
        return std::numeric_limits<LONG>::min();
    return LONG(rounded);
}

// The balance of a channel: its own value against the mean of the other two.
float Balance(LONG own, LONG other1, LONG other2)
{
    return float(0.5 * own - 0.25 * other1 - 0.25 * other2);
}

// Inverses of the stored factors.
float ValueFromGamma(float f)
{
    return f >= 1 ? (f - 1.0f) * 40.0f * 0.5f : (1.0f - f) * -40.0f * 2.0f;
}

float ValueFromContrast(float f)
{
    return f >= 0 ? f * 20.0f / 0.4f : f * -20.0f / -0.4f;
}

float ValueFromSaturation(float f)
{
    return f >= 0 ? f * 40.0f / 0.8f : f * -20.0f / -0.4f;
}

} // namespace

CColorCorrect::CColorCorrect(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation)
    : Red(Clamp(red, BalanceMin, BalanceMax))
    , Green(Clamp(green, BalanceMin, BalanceMax))
    , Blue(Clamp(blue, BalanceMin, BalanceMax))
    , Intensity(Clamp(intensity, BalanceMin, BalanceMax))
    , Contrast(Clamp(contrast, ContrastMin, ContrastMax))
    , Saturation(Clamp(saturation, SaturationMin, SaturationMax))
{
}

bool CColorCorrect::Set(LONG red, LONG green, LONG blue, LONG intensity, LONG contrast, LONG saturation)
{
    if (!Within(intensity, BalanceMin, BalanceMax) || !Within(contrast, ContrastMin, ContrastMax)
        || !Within(saturation, SaturationMin, SaturationMax) || !Within(red, BalanceMin, BalanceMax)
        || !Within(green, BalanceMin, BalanceMax) || !Within(blue, BalanceMin, BalanceMax))
        return false;
    Red = red;
    Green = green;
    Blue = blue;
    Intensity = intensity;
    Contrast = contrast;
    Saturation = saturation;
    return true;
}

void CColorCorrect::SetFromFactors(float gamma, float contrast, float saturation)
{
    Red = 0;
    Green = 0;
    Blue = 0;
    Intensity = Clamp(RoundToInt(ValueFromGamma(gamma)), BalanceMin, BalanceMax);
    Contrast = Clamp(RoundToInt(contrast * 50.0f), ContrastMin, ContrastMax);
    Saturation = Clamp(RoundToInt(saturation * 50.0f), SaturationMin, SaturationMax);
}

bool CColorCorrect::IsZero() const
{
    return Red == 0 && Green == 0 && Blue == 0 && Intensity == 0 && Contrast == 0 && Saturation == 0;
}

bool CColorCorrect::operator==(const CColorCorrect& other) const
{
    return Red == other.Red && Green == other.Green && Blue == other.Blue && Intensity == other.Intensity
        && Contrast == other.Contrast && Saturation == other.Saturation;
}

float CColorCorrect::GammaFactor(float value)
{
    return value >= 0 ? 1.0f + 2.0f * value / 40.0f : 1.0f - 0.5f * value / -40.0f;
}

float CColorCorrect::ContrastFactor(float value)
{
    return value >= 0 ? value / 20.0f * 0.4f : value / -20.0f * -0.4f;
}

float CColorCorrect::SaturationFactor(float value)
{
    return value >= 0 ? value / 40.0f * 0.8f : value / -20.0f * -0.4f;
}

CColorCorrect::Factors CColorCorrect::GetFactors() const
{
    Factors factors;
    factors.Red = GammaFactor(Balance(Red, Green, Blue));
    factors.Green = GammaFactor(Balance(Green, Red, Blue));
    factors.Blue = GammaFactor(Balance(Blue, Red, Green));
    factors.Intensity = GammaFactor(float(Intensity));
    factors.Contrast = ContrastFactor(float(Contrast));
    factors.Saturation = SaturationFactor(float(Saturation));
    return factors;
}

float CColorCorrect::GetSaturationFactor() const
{
    return SaturationFactor(float(Saturation));
}

void CColorCorrect::GetLookupTables(VARIANT& value) const
{
    const Factors factors = GetFactors();
    // A balance of -80 has gamma 0, which no curve can use.
    auto usable = [](float gamma) { return gamma == 0 ? 1.0f : gamma; };

    BYTE tables[kTableCount][kTableSize];
    ToneCurve curve;
    curve.Gamma = usable(factors.Red);
    BuildToneTable(tables[1], curve);
    curve.Gamma = usable(factors.Green);
    BuildToneTable(tables[2], curve);
    curve.Gamma = usable(factors.Blue);
    BuildToneTable(tables[3], curve);

    curve.Gamma = usable(factors.Intensity);
    const float w = factors.Contrast;
    if (w >= -1 && w <= 1) {
        const int k = int(w * 255.0f) / 2;
        if (w >= 0) {
            curve.InputLow = SHORT(k);
            curve.InputHigh = SHORT(255 - k);
        } else {
            curve.OutputLow = SHORT(-k);
            curve.OutputHigh = SHORT(255 + k);
        }
    }
    BuildToneTable(tables[0], curve);

    SAFEARRAYBOUND bounds[2] = {{kTableSize, 0}, {kTableCount, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
    if (!array)
        throw std::bad_alloc();
    if (SafeArrayLock(array) != S_OK) {
        SafeArrayDestroy(array);
        return;
    }
    for (LONG row = 0; row < kTableCount; ++row) {
        const LONG index[2] = {0, row};
        void* data = nullptr;
        if (SafeArrayPtrOfIndex(array, index, &data) != S_OK || !data) {
            SafeArrayUnlock(array);
            SafeArrayDestroy(array);
            return;
        }
        std::memcpy(data, tables[row], kTableSize);
    }
    SafeArrayUnlock(array);

    VariantClear(&value);
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = array;
}

// schema (0x0200 with saturation, else 0x0100) | float red | green | blue | intensity
// (gamma factors of the user's values) | float contrast factor | [0x0200: float saturation factor]
Archive& operator<<(Archive& ar, const CColorCorrect& correction)
{
    const bool withSaturation = correction.Saturation != 0;
    ar.WriteSchema(withSaturation ? kSchemaWithSaturation : kSchemaWithoutSaturation);
    ar << CColorCorrect::GammaFactor(float(correction.Red)) << CColorCorrect::GammaFactor(float(correction.Green))
       << CColorCorrect::GammaFactor(float(correction.Blue))
       << CColorCorrect::GammaFactor(float(correction.Intensity))
       << CColorCorrect::ContrastFactor(float(correction.Contrast));
    if (withSaturation)
        ar << CColorCorrect::SaturationFactor(float(correction.Saturation));
    return ar;
}

Archive& operator>>(Archive& ar, CColorCorrect& correction)
{
    const WORD major = ar.ReadSchema() >> 8;
    if (major != kSchemaWithoutSaturation >> 8 && major != kSchemaWithSaturation >> 8)
        THROW_BAD_SCHEMA();
    // Each value is stored as soon as it is read, so a short record keeps what came before.
    LONG* const gammas[] = {&correction.Red, &correction.Green, &correction.Blue, &correction.Intensity};
    for (LONG* target : gammas) {
        float f = 0;
        ar >> f;
        *target = RoundToInt(ValueFromGamma(f));
    }
    float f = 0;
    ar >> f;
    correction.Contrast = RoundToInt(ValueFromContrast(f));
    if (major == kSchemaWithSaturation >> 8) {
        ar >> f;
        correction.Saturation = RoundToInt(ValueFromSaturation(f));
    }
    return ar;
}

BYTE* BuildToneTable(BYTE table[256], const ToneCurve& curve)
{
    const double exponent = 1.0 / double(curve.Gamma);
    const int inputRange = curve.InputHigh - curve.InputLow;
    for (int i = 0; i < 256; ++i) {
        double level;
        if (i < curve.InputLow) {
            level = curve.OutputLow;
        } else if (i > curve.InputHigh) {
            level = curve.OutputHigh;
        } else {
            // An empty input range is a step to the output high.
            const float ratio = inputRange > 0 ? float(i - curve.InputLow) / float(inputRange) : 1.0f;
            const float power = float(std::pow(double(ratio), exponent));
            level = curve.OutputLow
                + std::trunc(double(power * float(curve.OutputHigh - curve.OutputLow)) + 0.5);
        }
        level += curve.Offset;
        // Clamped in floating point: a gamma out of range may give an infinite or NaN level.
        table[i] = std::isnan(level) ? BYTE(0) : BYTE(std::min(std::max(level, 0.0), 255.0));
    }
    return table;
}
