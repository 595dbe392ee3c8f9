#pragma once

// How an image's crop, colour and rotation change, one rule for both stores: the change of
// one image, the change applied to several at once, and a view's crop kept relative to the
// own crop. The stores only keep and announce the results.

#include "document/images/imagetypes.h"
#include "foundation/colorcorrect.h"

#include <optional>

namespace images {

// The own crop moved by the change's deltas and scaled by its factor; a result out of
// bounds leaves the crop as it was.
CCropScale MovedCrop(const CCropScale& crop, const CCropScaleChange& change);
// The crop a view keeps for the crop shown: relative to the own crop, the positions
// subtracted and the scales divided.
CCropScale ViewRelativeCrop(const CCropScale& shown, const CCropScale& own);
// The correction with the change's six values added; a sum out of bounds leaves all six.
CColorCorrect ChangedColorCorrection(const CColorCorrect& correction, const CColorCorrect& change);
// Fine rotation, in tenths of a degree. One image turns less than 90 degrees either way:
// none when the turn would reach that.
std::optional<LONG> TurnedRotation(LONG rotation, int delta);
// Several images at once turn modulo a full turn.
LONG TurnedRotationOfMany(LONG rotation, int delta);

} // namespace images
