#pragma once

// The crop an image is shown with in a crop view: one rule for both stores, over the view
// crops each store keeps.

#include "document/images/imagetypes.h"

class CTheDocumentImpl;

// The own crop for the empty view. A named view keeps its crop relative to the own crop:
// the two positions added and the two scales multiplied, rounded or clamped as a new crop
// is, without trim.
CCropScale GetEffectiveCropScale(CTheDocumentImpl& store, const CObjectID& image, const CObjectID& view);
