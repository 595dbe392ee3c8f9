#include "document/images/imagetypes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScaleMin = 0.15;
constexpr double kScaleMax = 5.0;
constexpr double kOffsetMin = -1.5;
constexpr double kOffsetMax = 1.5;

// To hundredths, half away from zero.
double RoundToHundredths(double value)
{
    const double hundredths = value * 100;
    return (hundredths > 0 ? std::trunc(hundredths + 0.5) : std::trunc(hundredths - 0.5)) / 100;
}

bool Within(double value, double low, double high)
{
    return value >= low && value <= high;
}

bool WithinBounds(double x, double y, double scale)
{
    return Within(scale, kScaleMin, kScaleMax) && Within(x, kOffsetMin, kOffsetMax)
        && Within(y, kOffsetMin, kOffsetMax);
}

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

CCropScale::CCropScale(double x, double y, double scale)
{
    const double rx = RoundToHundredths(x), ry = RoundToHundredths(y), rs = RoundToHundredths(scale);
    if (WithinBounds(rx, ry, rs)) {
        CropX = rx;
        CropY = ry;
        Scale = rs;
    } else {
        // Out of bounds, the values are clamped as given, without rounding.
        CropX = Clamp(x, kOffsetMin, kOffsetMax);
        CropY = Clamp(y, kOffsetMin, kOffsetMax);
        Scale = Clamp(scale, kScaleMin, kScaleMax);
    }
}

bool CCropScale::Set(double x, double y, double scale)
{
    const double rx = RoundToHundredths(x), ry = RoundToHundredths(y), rs = RoundToHundredths(scale);
    if (!WithinBounds(rx, ry, rs))
        return false;
    CropX = rx;
    CropY = ry;
    Scale = rs;
    return true;
}
