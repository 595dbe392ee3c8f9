#pragma once

// The Details mode's command ids beside the order, image and Edit ones it answers.

#include "modes/common/commandids.h"

#include "foundation/commandenums.h"
#include "modes/details/detailscommands.def"
#include "foundation/commandenumsdone.h"
