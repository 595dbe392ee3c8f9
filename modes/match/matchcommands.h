#pragma once

// The Match mode's command ids; its Find commands, which the Images mode answers too, are
// in modes/common/commandids.h.

#include "modes/common/commandids.h"

#include "foundation/commandenums.h"
#include "modes/match/matchcommands.def"
#include "foundation/commandenumsdone.h"
