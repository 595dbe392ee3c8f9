#pragma once

// The template designer's command ids: its design file commands, versions and orientations,
// the canvas view's commands, the text dialog's tool bar and the object effects.

#include "modes/common/commandids.h"

#include "foundation/commandenums.h"
#include "modes/designer/designcommands.def"
#include "foundation/commandenumsdone.h"
