#pragma once

// The Poses mode's command ids beside the image commands its strip answers.

#include "modes/common/commandids.h"

#include "foundation/commandenums.h"
#include "modes/poses/posescommands.def"
#include "foundation/commandenumsdone.h"
