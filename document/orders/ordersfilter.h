#pragma once

// The orders filter of the orders mode as the stores read it: the mode is the option
// `OrdersFilter` of the application options; the chosen pre-order set lasts for the run only
// and is never stored. The orders mode sets both; GetFilteredOrders reads them.

#include "foundation/objectid.h"

namespace OrdersFilter {

enum Mode : int {
    Every = 0,
    FromPreOrders = 1,   // source group 0
    FromChosenSet = 2,   // source group 0 of the chosen pre-order set
    FirstDownloads = 3,  // source group 1
    SecondDownloads = 4, // source group 2
};

// The empty id is the default set.
CObjectID GetChosenSet();
void SetChosenSet(const CObjectID& set);

} // namespace OrdersFilter
