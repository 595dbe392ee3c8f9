#pragma once

// The Orders mode's own command ids beside the order commands the Details mode and the
// pre-orders pages answer too (modes/common/commandids.h).

#include "modes/common/commandids.h"

#include "foundation/commandenums.h"
#include "modes/orders/orderscommands.def"
#include "foundation/commandenumsdone.h"
