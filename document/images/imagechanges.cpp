/*
 * Pure arithmetic on an image's crop, colour correction and fine rotation: the current value and a
 * change go in, a new value comes out, and no store is touched.
 */
#include "document/images/imagechanges.h"

#include <cstdlib>

namespace images {

namespace {

constexpr LONG kRotationLimit = 900;
constexpr LONG kFullTurn = 360;

} // namespace

CCropScale MovedCrop(const CCropScale& crop, const CCropScaleChange& change)
{
    // Set works on a copy of the current crop, so values it refuses leave that crop as the result.
    CCropScale moved = crop;
    moved.Set(crop.CropX + change.DeltaX, crop.CropY + change.DeltaY, crop.Scale * change.Factor);
    return moved;
}

CCropScale ViewRelativeCrop(const CCropScale& shown, const CCropScale& own)
{
    return CCropScale(shown.CropX - own.CropX, shown.CropY - own.CropY, shown.Scale / own.Scale);
}

CColorCorrect ChangedColorCorrection(const CColorCorrect& correction, const CColorCorrect& change)
{
    CColorCorrect changed = correction;
    changed.Set(correction.Red + change.Red, correction.Green + change.Green, correction.Blue + change.Blue,
                correction.Intensity + change.Intensity, correction.Contrast + change.Contrast,
                correction.Saturation + change.Saturation);
    return changed;
}

std::optional<LONG> TurnedRotation(LONG rotation, int delta)
{
    const LONG turned = rotation + delta;
    // Both ends are excluded: from 850, a delta of 49 gives 899, but 50 reaches 900 and gives
    // none.
    if (std::labs(turned) >= kRotationLimit)
        return std::nullopt;
    return turned;
}

LONG TurnedRotationOfMany(LONG rotation, int delta)
{
    return (rotation + delta) % kFullTurn;
}

} // namespace images
