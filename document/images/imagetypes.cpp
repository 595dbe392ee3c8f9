/*
 * Keeps crop values on a grid of hundredths and inside fixed bounds. Both ways of setting a crop
 * round first and test the rounded values, so an input slightly past a bound can still pass. They
 * differ on failure: construction clamps, while Set refuses and leaves the crop as it was.
 */
#include "document/images/imagetypes.h"

#include <algorithm>
#include <cmath>

namespace {

bool WithinBounds(double x, double y, double scale)
{
    return CropScaleInBounds(scale) && CropOffsetsInBounds(x, y);
}

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

double RoundToHundredths(double value)
{
    // std::round rounds half away from zero without the error of adding 0.5 first.
    return std::round(value * 100) / 100;
}

bool CropOffsetsInBounds(double x, double y)
{
    return std::fabs(x) <= kCropOffsetLimit && std::fabs(y) <= kCropOffsetLimit;
}

bool CropScaleInBounds(double scale)
{
    return scale >= kCropScaleMin && scale <= kCropScaleMax;
}

CCropScale::CCropScale(double x, double y, double scale)
{
    const double rx = RoundToHundredths(x), ry = RoundToHundredths(y), rs = RoundToHundredths(scale);
    // A scale of 0.146 becomes 0.15 and passes; an x of 1.6 sends all three to the clamp, where x
    // becomes 1.5 and a y of 0.333 stays 0.333.
    if (WithinBounds(rx, ry, rs)) {
        CropX = rx;
        CropY = ry;
        Scale = rs;
    } else {
        // Out of bounds, the values are clamped as given, without rounding.
        CropX = Clamp(x, -kCropOffsetLimit, kCropOffsetLimit);
        CropY = Clamp(y, -kCropOffsetLimit, kCropOffsetLimit);
        Scale = Clamp(scale, kCropScaleMin, kCropScaleMax);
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
