#pragma once

// The Orders mode's own command ids beside the order commands the Details mode and the
// pre-orders pages answer too (modes/common/commandids.h).

#include "modes/common/commandids.h"

namespace OrderCommand {
enum : int {
    Reprocess = 34409,
    OrderSets = 35410,
    Identify = 35420,
    // The Find menu.
    FindSubject = 34801,
    FindFolder = 34802,
    FindCustomer = 34805,
    FindOrder = 34806,
    FindNext = 34810,
    FindPrevious = 34811,
};
} // namespace OrderCommand
