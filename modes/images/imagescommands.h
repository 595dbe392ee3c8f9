#pragma once

// The Images mode's command ids: its own image commands (beside those other modes answer
// too, in modes/common/commandids.h), the correction and chroma-key panels', the faces bar's
// and the chroma-key tool's.

#include "modes/common/commandids.h"

#include "foundation/commandenums.h"
#include "modes/images/imagescommands.def"
#include "foundation/commandenumsdone.h"
